// "Split file" (the piece size of one file) and "File filter" (what the list shows).
#pragma once

#include "platform/PieceForms.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace moraine {

// Modal, main thread only. An editable list of the usual sizes (100 MiB, 650 MiB, 700 MiB,
// 4095 MiB for FAT volumes, 4.7 GB) that takes any number with B, KiB, MiB or GiB; beside it how
// many pieces the file makes. OK is enabled only while the text reads as a size.
class SplitDialog : public QDialog {
public:
    SplitDialog(const SplitForm& form, QWidget* parent = nullptr);
    std::string PieceSize() const;

private:
    void UpdateStates();

    std::uint64_t m_fileSize;
    QComboBox* m_size;
    QLabel* m_pieces;
    QPushButton* m_ok = nullptr;
};

bool ShowSplitDialog(QWidget* parent, SplitForm& form);

// Modal, main thread only. "Pattern:" (wildcards, several separated by ";"), "Show only
// matching" or "Hide matching", and "Folders too". An empty pattern clears the filter.
class FilterDialog : public QDialog {
public:
    FilterDialog(const FilterForm& form, QWidget* parent = nullptr);
    FilterForm Form() const;

private:
    QLineEdit* m_pattern;
    QRadioButton* m_show;
    QRadioButton* m_hide;
    QCheckBox* m_folders;
};

bool ShowFilterDialog(QWidget* parent, FilterForm& form);

}  // namespace moraine
