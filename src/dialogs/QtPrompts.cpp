// Message boxes and the bug-report dialog.
#include "dialogs/QtPrompts.h"

#include "dialogs/BugReportDialog.h"
#include "settings/Profile.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include <utility>
#include <vector>

namespace moraine {

namespace {

std::vector<std::pair<QMessageBox::StandardButton, int>> buttonsFor(unsigned style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return { { QMessageBox::Ok, IDOK }, { QMessageBox::Cancel, IDCANCEL } };
    case MB_ABORTRETRYIGNORE:
        return { { QMessageBox::Abort, IDABORT }, { QMessageBox::Retry, IDRETRY },
            { QMessageBox::Ignore, IDIGNORE } };
    case MB_YESNOCANCEL:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO }, { QMessageBox::Cancel, IDCANCEL } };
    case MB_YESNO:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO } };
    case MB_RETRYCANCEL:
        return { { QMessageBox::Retry, IDRETRY }, { QMessageBox::Cancel, IDCANCEL } };
    default:
        return { { QMessageBox::Ok, IDOK } };
    }
}

QMessageBox::Icon iconFor(unsigned style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

}  // namespace

int QtPrompts::ReportMessage(const std::string& text, unsigned style)
{
    // Plain text: a server's reply or a name is never taken for markup. A text taller than the box
    // may be shows its beginning, the whole in the details (which scroll); the box never grows
    // past the screen.
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QStringList lines = all.split(QLatin1Char('\n'));
    constexpr int kShownLines = 12;
    constexpr qsizetype kShownCharacters = 1200;
    QString shown = all;
    if (lines.size() > kShownLines || all.size() > kShownCharacters) {
        shown = QStringList(lines.mid(0, kShownLines)).join(QLatin1Char('\n')).left(kShownCharacters);
        shown += QString::fromUtf8("\n\xE2\x80\xA6");
    }
    QMessageBox box(iconFor(style), QApplication::applicationName(), shown);
    box.setTextFormat(Qt::PlainText);
    if (shown != all)
        box.setDetailedText(all);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box.setMaximumSize(screen->availableGeometry().size());
    auto buttons = buttonsFor(style);
    for (auto [button, id] : buttons)
        box.addButton(button);
    box.setDefaultButton(buttons.front().first);
    // Escape and the close button answer Cancel, No or the one OK, as QMessageBox picks them.
    box.exec();
    auto clicked = box.standardButton(box.clickedButton());
    for (auto [button, id] : buttons)
        if (button == clicked)
            return id;
    return buttons.back().second;
}

int QtPrompts::ResumeQuestion(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    box.setTextFormat(Qt::PlainText);
    QPushButton* resume = box.addButton(QStringLiteral("&Resume"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QStringLiteral("&Later"), QMessageBox::RejectRole);
    box.setDefaultButton(resume);
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == resume)
        return kResumeJob;
    if (box.clickedButton() == discard)
        return kDiscardJob;
    return kResumeLater;
}

bool QtPrompts::BugReport(const std::string& reportPath, std::string& description)
{
    // Read from the store itself: the dialog comes before the preferences are loaded.
    BugReportDialog dialog(reportPath, MaintainerAddress());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    description = dialog.Description();
    return true;
}

}  // namespace moraine
