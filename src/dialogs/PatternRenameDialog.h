// The pattern-rename dialog of Group Rename: a From and a To extension, each behind a fixed "*.".
#pragma once

#include <QDialog>

#include <string>

namespace moraine {

class NameEdit;

// Modal, main thread only. OK with a wildcard in either field, or an empty field, shows the
// refusal through ReportMessage and keeps the dialog open; exec() answers Accepted only for a
// usable pair.
class PatternRenameDialog : public QDialog {
public:
    PatternRenameDialog(const std::string& from, const std::string& to, QWidget* parent = nullptr);

    std::string From() const;
    std::string To() const;

    void accept() override;

private:
    NameEdit* m_from;  // owned by the dialog
    NameEdit* m_to;    // owned by the dialog
};

// Shows the dialog; true on OK with the accepted pair in `from` and `to`.
bool ShowPatternRename(QWidget* parent, std::string& from, std::string& to);

}  // namespace moraine
