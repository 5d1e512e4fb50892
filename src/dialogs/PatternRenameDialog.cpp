// Pattern-rename dialog: "From" and "To" rows, OK checks the pair before it closes.
#include "dialogs/PatternRenameDialog.h"

#include "core/Report.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/NameEdit.h"
#include "handlers/PatternRename.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace moraine {

PatternRenameDialog::PatternRenameDialog(const std::string& from, const std::string& to, QWidget* parent)
    : QDialog(parent), m_from(new NameEdit(from, this)), m_to(new NameEdit(to, this))
{
    setWindowTitle(QStringLiteral("Pattern rename"));

    auto* fields = new QGridLayout;
    // Builds one row of label, fixed "*." and edit. The "*." is a label and not part of the edit,
    // so From() and To() return the extension without it.
    auto addRow = [&](int row, const QString& name, NameEdit* edit) {
        auto* label = new QLabel(name, this);
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(new QLabel(QStringLiteral("*."), this), row, 1);
        fields->addWidget(edit, row, 2);
    };
    addRow(0, QStringLiteral("From"), m_from);
    addRow(1, QStringLiteral("To"), m_to);

    QHBoxLayout* buttons = OkCancelRow(*this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    m_from->setFocus();
}

std::string PatternRenameDialog::From() const
{
    // NameEdit hands back the original bytes for an untouched field, so an extension that is not
    // valid UTF-8 keeps its bytes.
    return m_from->Bytes();
}

std::string PatternRenameDialog::To() const
{
    return m_to->Bytes();
}

void PatternRenameDialog::accept()
{
    // A null refusal means the pair is usable. Otherwise the base accept() is skipped, which keeps
    // exec() running with both fields as typed so that the user can correct them.
    if (const char* refusal = PatternRenameRefusal(From(), To())) {
        ReportMessage(refusal, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    QDialog::accept();
}

bool ShowPatternRename(QWidget* parent, std::string& from, std::string& to)
{
    PatternRenameDialog dialog(from, to, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Both strings are replaced together, and only with a pair that passed the check in accept();
    // after Cancel neither changes.
    from = dialog.From();
    to = dialog.To();
    return true;
}

}  // namespace moraine
