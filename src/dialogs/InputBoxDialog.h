// The one-line input box: a caption, a prompt above one edit field, OK and Cancel.
#pragma once

#include <QDialog>

#include <string>

namespace moraine {

class NameEdit;

// Modal, main thread only. exec() answers QDialog::Accepted on OK, Rejected on Cancel.
class InputBoxDialog : public QDialog {
public:
    InputBoxDialog(const std::string& caption, const std::string& prompt, const std::string& text,
                   QWidget* parent = nullptr);

    // The text after OK (any text, also an empty one).
    std::string Text() const;

private:
    NameEdit* m_edit;  // owned by the dialog
};

// Shows the box; true on OK with the typed text in `text`, false on Cancel with `text` untouched.
bool ShowInputBox(QWidget* parent, const std::string& caption, const std::string& prompt, std::string& text);

}  // namespace moraine
