// The Properties dialog of one file or folder: name, kind, link target, size, permissions, owner
// and group, the three times, the volume and its free space. A folder's size is counted on a
// worker thread while the dialog stays open and answers the user; closing it stops the count.
#pragma once

#include "platform/EntryProperties.h"
#include "platform/Thread.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <string>

class QFormLayout;
class QLabel;

namespace moraine {

class PropertiesDialog : public QDialog {
    Q_OBJECT

public:
    // How a folder is counted (platform::CountFolder unless a test gives another). Called on the
    // dialog's worker thread.
    using Counter = std::function<platform::SystemError(const std::string& path, platform::FolderCount& count,
        const std::function<bool()>& stopped, const std::function<void(const platform::FolderCount&)>& progress)>;

    // Reads the entry at `path` at once; a folder's count starts on the worker. Main thread.
    explicit PropertiesDialog(const std::string& path, QWidget* parent = nullptr, Counter counter = {});
    // Asks a running count to stop and waits for its worker.
    ~PropertiesDialog() override;

    // The text shown beside `label` ("Size:", "Owner:", ...); "" for a row the dialog lacks.
    QString Value(const QString& label) const;
    // Whether the folder count is still running.
    bool Counting() const { return m_counting; }

Q_SIGNALS:
    // The count has ended (finished, failed, or stopped); the Size row shows its result.
    void CountFinished();

private:
    void AddRow(const QString& label, const QString& value);
    void SetRow(const QString& label, const QString& value);
    void Fill(const platform::EntryProperties& entry);
    void StartCount(const std::string& folder, Counter counter);
    void ShowCount(const platform::FolderCount& count, bool done, const platform::SystemError& error);

    QFormLayout* m_form;                  // owned by the dialog
    std::map<QString, QLabel*> m_values;  // owned by the dialog
    bool m_counting = false;
    std::atomic<bool> m_stop { false };
    Thread m_worker;  // last: joined before the rest goes
};

// Shows the dialog for `path` until the user closes it. Main thread.
void ShowProperties(QWidget* parent, const std::string& path);

} // namespace moraine
