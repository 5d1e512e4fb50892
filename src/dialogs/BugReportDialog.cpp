// The bug-report dialog's layout and texts.
#include "dialogs/BugReportDialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace moraine {

namespace {

// Builds a label that wraps and shows its text literally, so a path or address holding "<b>"
// appears as written instead of being taken for rich text. The parent owns the label.
QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

BugReportDialog::BugReportDialog(
    const std::string& reportPath, const std::string& maintainerAddress, QWidget* parent)
    : QDialog(parent)
    , m_reportPath(reportPath)
{
    setWindowTitle("Moraine 98 - Bug report");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(
        "Moraine has detected that it was not properly shut down last time. If this was due to a Moraine "
        "bug, please follow the steps below to fill out this form and submit it. Otherwise click cancel.",
        this));
    layout->addWidget(wrappedLabel("Write down exactly what you did:", this));
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName("description");
    // Tab moves on to the next control instead of typing a tab character, so the buttons stay
    // within reach of the keyboard.
    m_description->setTabChangesFocus(true);
    // The stretch of 1 hands spare height to this field when the dialog grows, ahead of the
    // labels.
    layout->addWidget(m_description, 1);
    layout->addWidget(
        wrappedLabel("Clicking save will append this report, along with the session log, to:", this));
    // The path is bytes in the file system's encoding, which need not be UTF-8, so decodeName()
    // turns it into text.
    auto* path = wrappedLabel(QFile::decodeName(QByteArray::fromStdString(reportPath)), this);
    path->setObjectName("reportPath");
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(path);
    const QString sendTo = maintainerAddress.empty()
        ? QString("Please send that file to Moraine's maintainers.")
        : QString("Please send that file by e-mail to %1.").arg(QString::fromStdString(maintainerAddress));
    layout->addWidget(wrappedLabel(
        sendTo + " Do not post it on the public mailing list, since it holds log data.", this));
    layout->addWidget(wrappedLabel(
        "And remember to delete the bugreport (or move it someplace else) after you have submitted it.",
        this));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton("Save", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    save->setDefault(true);
    // Save writes no file here. It ends the dialog with Accepted, and the text stays readable
    // through Description() while the dialog object lives.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // 351 by 250 dialog units of an 8-point dialog font.
    resize(527, 406);
    m_description->setFocus();
}

// An untouched field gives an empty string, since Save is not held back for a missing description.
std::string BugReportDialog::Description() const
{
    return m_description->toPlainText().toStdString();
}

}  // namespace moraine
