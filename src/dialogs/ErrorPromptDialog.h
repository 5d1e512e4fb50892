// The error prompt: an icon and a two-line message above one row of buttons OK, All, None, Skip
// and Abort, through which every failed file operation asks the user.
#pragma once

#include "platform/Prompts.h"

#include <QDialog>

class QPushButton;

namespace moraine {

// Modal, main thread only. exec() answers one ErrorAnswer (kAnswerOk, kAnswerAll, kAnswerNone,
// kAnswerSkip, kAnswerAbort); Escape and closing the window answer kAnswerSkip. OK is the default
// button; All and None are enabled only when the question gives them a text.
class ErrorPromptDialog : public QDialog {
public:
    explicit ErrorPromptDialog(const ErrorQuestion& question, QWidget* parent = nullptr);

    void reject() override;

private:
    QPushButton* AddButton(const QString& text, int answer);
};

// Shows the prompt and answers what was pressed.
int ShowErrorPrompt(QWidget* parent, const ErrorQuestion& question);

}  // namespace moraine
