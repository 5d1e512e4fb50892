// Input box layout: 200 by 58 dialog units, prompt, edit field, then OK and Cancel.
#include "dialogs/InputBoxDialog.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/NameEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace moraine {

// The edit is built from the raw bytes before the layout exists. Its constructor selects the text,
// so typing at once replaces the suggestion.
InputBoxDialog::InputBoxDialog(const std::string& caption, const std::string& prompt, const std::string& text,
                               QWidget* parent)
    : QDialog(parent), m_edit(new NameEdit(text, this))
{
    setWindowTitle(QString::fromStdString(caption));
    auto* label = new QLabel(QString::fromStdString(prompt), this);
    label->setBuddy(m_edit);

    QHBoxLayout* buttons = OkCancelRow(*this);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);

    // The dialog units are a minimum: a long prompt or a large font makes sizeHint() win in either
    // direction.
    resize(DialogUnitsToPixels(*this, 200, 58).expandedTo(sizeHint()));
    m_edit->setFocus();
}

std::string InputBoxDialog::Text() const
{
    return m_edit->Bytes();
}

bool ShowInputBox(QWidget* parent, const std::string& caption, const std::string& prompt, std::string& text)
{
    InputBoxDialog dialog(caption, prompt, text, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written only after OK, which is what leaves the caller's string alone on Cancel.
    text = dialog.Text();
    return true;
}

}  // namespace moraine
