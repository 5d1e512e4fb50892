// ZKServerWnd: the main frame. Receives the cross-thread requests of the whole program (message
// boxes, job counting), owns the scratch folder, and asks before quitting while jobs run.
#pragma once

#include "core/ProductInfo.h"
#include "platform/Prompts.h"
#include "platform/Window.h"

#include <QMainWindow>

#include <string>

namespace moraine {

class ZKServerWnd : public QMainWindow, public Window {
    Q_OBJECT
public:
    // Main thread. Becomes the main frame that ReportMessage and UM_BUSY reach, and makes
    // TempFolder. `prompts` shows every message box sent here; not owned, outlives the frame.
    ZKServerWnd(Prompts& prompts, const ProductInfo& product, QWidget* parent = nullptr);
    // Empties TempFolder (plain files go, a folder that still holds subfolders stays) and hands the
    // directory cache back to the application.
    ~ZKServerWnd() override;

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override;

    // Handler jobs running in workers, as counted by UM_BUSY.
    int BusyCount() const { return m_busyCount; }
    // The scratch folder, ending with "/".
    const std::string& TempFolder() const { return m_tempFolder; }

    static constexpr const char* kBusyQuitText
        = "Moraine is busy, do you want to force a quit (this will kill all file operations)?";

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void EraseTempFolder();

    Prompts& m_prompts;
    int m_busyCount = 0;  // main thread only
    int m_listerCount = 0;
    std::string m_tempFolder;
};

}  // namespace moraine
