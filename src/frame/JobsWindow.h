// JobsWindow: the top-level window "Moraine jobs" with one row per background copy, move or
// delete (its operation, source and target, files and bytes done, rate, time left and state) and
// the buttons that steer them: Pause, Resume, Cancel, Move up, Move down, Clear (the ended rows),
// Hide, and "Start paused", which makes new jobs wait until they are resumed. The main frame owns
// it and opens it from Window > Jobs; its placement is kept under "JobsWindow". Main thread only:
// it reads the queue's rows a few times a second.
#pragma once

#include "core/DirCache.h"
#include "handlers/jobs/JobQueue.h"
#include "platform/IconProvider.h"

#include <QFont>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QPushButton;

namespace moraine {

class ListView;
class Profile;

// "12.3 MB/s" (B, KB, MB, GB of 1024); "" for nothing moving.
std::string RateText(double bytesPerSecond);
// "0:01:05"; "" when not known.
std::string TimeLeftText(int seconds);
// "Copy", "Move", "Delete".
const char* OperationText(int operation);

class JobsWindow : public QWidget {
public:
    static constexpr const char* kPlacementSection = "JobsWindow";
    enum Command { kPause, kResume, kCancel, kMoveUp, kMoveDown, kClear, kHide, kCommandCount };
    static constexpr int kButtonStrip = 24;
    static constexpr int kRefreshMs = 250;

    JobsWindow(QWidget* owner, JobQueue& queue, const Profile& profile);
    ~JobsWindow() override;

    void ShowPlaced();
    void SavePlacementTo(Profile& profile) const;

    // Pause, Resume and Cancel act on the selected rows (Pause and Resume with none selected: every
    // job, Resume in the queue's order); Move up and Move down on the first selected row, which stays
    // selected where it went.
    void OnCommand(int command);
    // Reads the queue's rows into the list now (the timer does it while the window shows).
    void Refresh();

    ListView& List() const { return *m_list; }
    QPushButton* Button(Command command) const { return m_buttons[command]; }
    QCheckBox* StartPausedBox() const { return m_startPaused; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<int> SelectedIds() const;
    void SelectIds(const std::vector<int>& ids);

    JobQueue& m_queue;
    DirCache m_cache { DirCache::kMinSlots };  // never used: the job list is not cached
    platform::IconProvider m_images;
    QFont m_font;
    ListView* m_list = nullptr;  // deleted before the cache it refers to
    QPushButton* m_buttons[kCommandCount] = {};
    QCheckBox* m_startPaused = nullptr;
    QTimer m_timer;
    bool m_maximized = false;
};

}  // namespace moraine
