// The "Synchronize folders" dialog: which namesakes Synchronize selects, by time and by size.
#pragma once

#include "platform/SearchForms.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace moraine {

// Modal, main thread only. Opens with "Select files with newer time" and "Select files with
// larger size" chosen, the six choices disabled until their box is ticked, and OK disabled while
// neither "Match times" nor "Match sizes" is ticked.
class SynchronizeDialog : public QDialog {
public:
    explicit SynchronizeDialog(QWidget* parent = nullptr);

    // The time mode (0 when "Match times" is off, else 1 newer, 2 older, 3 same) and the size mode
    // (0, else 1 smaller, 2 larger, 3 equal), and whether "Entries without a counterpart" is on.
    SynchronizeModes Modes() const;

    // Closes with OK only while a box is ticked (OK is disabled otherwise).
    void accept() override;

private:
    void UpdateStates();

    QCheckBox* m_matchTimes;
    QCheckBox* m_matchSizes;
    QCheckBox* m_unmatched;
    QRadioButton* m_time[3];
    QRadioButton* m_size[3];
    QPushButton* m_ok = nullptr;
};

// Shows the dialog; true on OK with the modes in `modes`.
bool ShowSynchronizeDialog(QWidget* parent, SynchronizeModes& modes);

}  // namespace moraine
