// The OK and Cancel row of the small name dialogs.
#include "dialogs/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace moraine {

QHBoxLayout* OkCancelRow(QDialog& dialog)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    ok->setDefault(true);
    // The slot is virtual, so OK reaches a dialog's own accept(), as in ConnectDialog and
    // FindDialog, where a refused form keeps the dialog open. Cancel likewise reaches an
    // overridden reject().
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

}  // namespace moraine
