// The rename prompt: a caption, a prompt, one edit field and the buttons OK, Cancel and Abort.
#pragma once

#include <QDialog>

#include <string>

namespace moraine {

class NameEdit;

// Modal, main thread only. exec() answers IDOK (1), IDCANCEL (2) or IDABORT (3); Escape and
// closing the window count as Cancel. Abort is enabled only when asked for.
class RenamePromptDialog : public QDialog {
public:
    RenamePromptDialog(const std::string& caption, const std::string& prompt, const std::string& text,
                       bool abortEnabled, QWidget* parent = nullptr);

    // The text after OK.
    std::string Text() const;

    void reject() override;

private:
    NameEdit* m_edit;  // owned by the dialog
};

// Shows the prompt; answers IDOK with the typed text in `text`, IDCANCEL or IDABORT.
int ShowRenamePrompt(QWidget* parent, const std::string& caption, const std::string& prompt,
                     std::string& text, bool abortEnabled);

}  // namespace moraine
