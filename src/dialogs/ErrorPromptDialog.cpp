// Error prompt layout: 257 by 66 dialog units, icon and message on top, five buttons in a row.
#include "dialogs/ErrorPromptDialog.h"

#include "dialogs/DialogUnits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace moraine {

namespace {
// Names are bytes: the message shows them as UTF-8, with what is not UTF-8 replaced.
QString Text(const std::string& bytes)
{
    // Passing the size keeps text that follows a zero byte, which a plain char pointer would cut
    // off.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
}  // namespace

ErrorPromptDialog::ErrorPromptDialog(const ErrorQuestion& question, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(question.caption.empty() ? QStringLiteral("Error") : Text(question.caption));

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* message = new QLabel(Text(question.message), this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(message, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* ok = AddButton(Text(question.okText.empty() ? std::string("OK") : question.okText), kAnswerOk);
    // The fallback labels of All and None are seen only on disabled buttons, because the same
    // empty text disables them below.
    QPushButton* all = AddButton(question.allText.empty() ? QStringLiteral("All") : Text(question.allText), kAnswerAll);
    QPushButton* none = AddButton(question.noneText.empty() ? QStringLiteral("None") : Text(question.noneText),
                                  kAnswerNone);
    QPushButton* skip = AddButton(QStringLiteral("Skip"), kAnswerSkip);
    QPushButton* abort = AddButton(QStringLiteral("Abort"), kAnswerAbort);
    all->setEnabled(!question.allText.empty());
    none->setEnabled(!question.noneText.empty());
    ok->setDefault(true);
    for (QPushButton* b : { ok, all, none, skip, abort })
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // Takes the larger of the nominal size and what the contents need, so a long message still
    // fits. With an average character width of 6 and a height of 13 pixels the nominal size is 257
    // * 6 / 4 = 385 by 66 * 13 / 8 = 107. The layout must be filled first for sizeHint() to count
    // it.
    resize(DialogUnitsToPixels(*this, 257, 66).expandedTo(sizeHint()));
    ok->setFocus();
}

QPushButton* ErrorPromptDialog::AddButton(const QString& text, int answer)
{
    auto* button = new QPushButton(text, this);
    // Without auto-default, a focused button does not become the default, so Enter keeps meaning
    // OK.
    button->setAutoDefault(false);
    // The answer code becomes the result of exec().
    connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
    return button;
}

// Escape and closing the window end up here. The inherited version would finish with
// QDialog::Rejected instead of an answer code.
void ErrorPromptDialog::reject()
{
    done(kAnswerSkip);
}

int ShowErrorPrompt(QWidget* parent, const ErrorQuestion& question)
{
    ErrorPromptDialog dialog(question, parent);
    const int answer = dialog.exec();
    // Skip and any unexpected result share the default branch, so callers get nothing but the five
    // answers.
    switch (answer) {
    case kAnswerOk:
    case kAnswerAll:
    case kAnswerNone:
    case kAnswerAbort:
        return answer;
    default:
        return kAnswerSkip;
    }
}

}  // namespace moraine
