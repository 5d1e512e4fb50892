// Rename prompt layout: 200 by 55 dialog units, prompt, edit field, OK, Cancel and Abort in a row.
#include "dialogs/RenamePromptDialog.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/NameEdit.h"
#include "platform/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace moraine {

// Asks for one name in a modal dialog that can end in three ways. Each button calls done() with
// its own ID, so exec() returns IDOK, IDCANCEL or IDABORT directly. ShowRenamePrompt builds the
// dialog, runs it and reads the edit field back through Text() after OK.
RenamePromptDialog::RenamePromptDialog(const std::string& caption, const std::string& prompt,
                                       const std::string& text, bool abortEnabled, QWidget* parent)
    : QDialog(parent), m_edit(new NameEdit(text, this))
{
    setWindowTitle(QString::fromStdString(caption));
    auto* label = new QLabel(QString::fromStdString(prompt), this);
    label->setBuddy(m_edit);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* abort = new QPushButton(QStringLiteral("Abort"), this);
    ok->setDefault(true);
    abort->setEnabled(abortEnabled);
    connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(abort, &QPushButton::clicked, this, [this] { done(IDABORT); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(abort);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);

    // 200 by 55 units is the least size; a long prompt makes sizeHint() larger and the dialog
    // grows to it.
    resize(DialogUnitsToPixels(*this, 200, 55).expandedTo(sizeHint()));
    m_edit->setFocus();
}

std::string RenamePromptDialog::Text() const
{
    return m_edit->Bytes();
}

void RenamePromptDialog::reject()
{
    // QDialog's own reject() would end exec() with 0, which is none of the three answers.
    done(IDCANCEL);
}

int ShowRenamePrompt(QWidget* parent, const std::string& caption, const std::string& prompt,
                     std::string& text, bool abortEnabled)
{
    RenamePromptDialog dialog(caption, prompt, text, abortEnabled, parent);
    const int answer = dialog.exec();
    // After Cancel or Abort the caller's string stays as it was.
    if (answer == IDOK)
        text = dialog.Text();
    // Any other result, such as 0, is answered as Cancel.
    return answer == IDOK || answer == IDABORT ? answer : IDCANCEL;
}

}  // namespace moraine
