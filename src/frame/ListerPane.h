// ListerPane: a lister window (ZKListerWnd) as the main frame sees it. The lister's own commands
// (the other-side button) and its tree-mode changes reach the frame as WM_COMMAND with the lister
// as argument.
#pragma once

#include "frame/FrameLister.h"
#include "lister/ZKListerWnd.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace moraine {

class DirCache;
class Preferences;
class ZKListerWnd;

namespace platform {
class IconProvider;
}

// Main thread only. Owns its lister window.
class ListerPane : public FrameLister {
public:
    explicit ListerPane(std::unique_ptr<ZKListerWnd> lister);
    ~ListerPane() override;

    ZKListerWnd& Lister() { return *m_lister; }

    QWidget* Widget() override;
    WindowHandle Handle() const override;
    WindowHandle ListHandle() const override;
    LPARAM SelfParam() const override;
    std::string CurrentPath() const override;
    bool ShowsTree() const override;
    bool Offers(int code) const override;
    bool OffersUserFunctions() const override;
    void ToggleTree() override;
    bool IsActive() const override;
    void Activate() override;
    void Deactivate() override;
    void AbortJob() override;
    void AbortAllJobs() override;
    bool WaitForJobs(std::chrono::milliseconds limit) override;
    void FocusList() override;
    int FirstVisibleRow() const override;
    int FullyVisibleRows() const override;
    void ScrollToRow(int row) override;
    int HorizontalOffset() const override;
    void ScrollToOffset(int pixels) override;
    void TypeAhead(char32_t character) override;
    bool CursorKey(int key, Qt::KeyboardModifiers modifiers) override;
    void RecomputePage() override { }
    int WidthForColumns() const override;
    void SetInBand(bool) override { }

private:
    std::unique_ptr<ZKListerWnd> m_lister;
};

// Makes the frame's listers: lister 0 with its other-side button on the right, lister 1 on the
// left, with the standard handlers or those `makeHandler` makes, each starting on its folder of
// `startFolders` where one is set (the command line's), with the cursor on its entry of
// `startEntries` where one is named. The references are not owned and outlive the listers.
ListerFactory MakeListerFactory(Preferences& prefs, DirCache& cache, platform::IconProvider& images,
    HandlerMaker makeHandler = {}, std::array<std::optional<std::string>, 2> startFolders = {},
    std::array<std::string, 2> startEntries = {});

} // namespace moraine
