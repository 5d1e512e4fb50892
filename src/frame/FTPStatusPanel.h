// FTPStatusPanel: the inside of the FTP transfer window: one list row per file of the running
// downloads and uploads (its state, bytes so far, size, rate and remaining time) and the three
// buttons "Abort", "Abort All" and "Hide". Main thread only: transfer jobs reach it through the
// main frame's messages (ftp/FTPTransferRow.h).
#pragma once

#include "core/DirCache.h"
#include "core/ItemValues.h"
#include "ftp/FTPTransferRow.h"
#include "platform/IconProvider.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>

class QPushButton;

namespace moraine {

class ListView;

class FTPStatusPanel : public QWidget {
public:
    // Button commands.
    enum Command { kAbort = 1, kAbortAll = 2, kHide = 3 };
    static constexpr int kButtonStrip = 22; // the buttons' height at the bottom
    static constexpr int kListMargin = 4; // what the list keeps beside its columns

    explicit FTPStatusPanel(QWidget* parent);
    ~FTPStatusPanel() override;

    // Appends a "Waiting" row and makes it visible; answers its id (0, 1, ... in this panel).
    // The panel keeps `info.abort` until the row goes with the panel.
    int AddRow(const RowInfo& info);
    // "Receiving" or "Sending"; nothing for an unknown or ended row.
    void SetState(int id, FTPRowState state);
    // Transferred, Total, KB/sec and Remaining; nothing for an unknown or ended row.
    void SetProgress(int id, const FTPRowProgress& progress);
    // Ends a running row: Status "Complete", "Aborted" or "Failed", Remaining emptied, Transferred
    // as last reported. Answers true when that was the last running row.
    bool EndRow(int id, FTPRowEnd end);

    // Abort signals the abort event of every selected running row and marks it "Aborted"; with
    // none selected it stops the rows that are moving now (between files, the next one). Abort All
    // does so for every running row; rows that have ended stay as they are. Hide calls the hide
    // request.
    void OnCommand(int command);
    std::function<void()> onHide;

    // The width that shows every column whole, with a vertical scroll bar.
    int WidthForColumns() const;

    int RowsAdded() const { return m_rowCounter; }
    int RunningRows() const { return m_running; }
    ListView& List() const { return *m_list; }
    QPushButton* Button(Command command) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        std::shared_ptr<FTPRowAbort> abort;
        bool ended = false;
        bool moving = false;  // "Receiving" or "Sending" was set
    };
    bool Running(int index) const;  // neither ended nor aborted
    int IndexOf(int id) const; // display index of the row with that id, or -1
    void SetCells(int id, std::initializer_list<Cell> cells);
    void AbortRow(int index);
    void RedrawRow(int index);

    DirCache m_cache { DirCache::kMinSlots }; // never used: the transfer list is not cached
    platform::IconProvider m_images;
    QFont m_font;
    ListView* m_list = nullptr; // deleted before the cache it refers to
    QPushButton* m_buttons[3] = {};
    std::map<int, Row> m_rows; // by id
    int m_rowCounter = 0;
    int m_running = 0;
};

} // namespace moraine
