// Finding, cutting and showing the user's guide.
#include "frame/UserGuide.h"

#include "core/Report.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace moraine {

namespace {
// The leading newline ties the match to the start of a line, so "### Dependencies" or a mention
// within a sentence does not cut the guide.
constexpr std::string_view kDevelopersPart = "\n## Dependencies";

// Returned by reference so that ShowUserGuide can store the new window. The QPointer turns null by
// itself once the dialog is deleted.
QPointer<QDialog>& GuideWindow()
{
    static QPointer<QDialog> window;
    return window;
}
}  // namespace

std::string UserGuidePath()
{
    QStringList candidates;
    // applicationDirPath needs an application object; without one only the source tree's README is
    // tried.
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/moraine/README.md");
#ifdef MORAINE_SOURCE_DIR
    candidates << QStringLiteral(MORAINE_SOURCE_DIR "/README.md");
#endif
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        // The first readable regular file wins, so the installed guide goes before the source
        // tree's.
        if (info.isFile() && info.isReadable())
            return QDir::cleanPath(info.absoluteFilePath()).toStdString();
    }
    return {};
}

std::string UserGuideText(std::string_view readme)
{
    const std::size_t end = readme.find(kDevelopersPart);
    // The + 1 keeps the newline that ends the guide's last line: in "Intro\n## Dependencies" the
    // match is at 5, and the 6 characters "Intro\n" are returned.
    return std::string(end == std::string_view::npos ? readme : readme.substr(0, end + 1));
}

bool ShowUserGuide(QWidget* parent)
{
    if (QPointer<QDialog>& open = GuideWindow(); open) {
        open->show();
        open->raise();
        open->activateWindow();
        return true;
    }
    const std::string path = UserGuidePath();
    QFile file(QString::fromStdString(path));
    // The empty path is tested first, so no open is tried without a file name.
    if (path.empty() || !file.open(QIODevice::ReadOnly)) {
        ReportMessage(path.empty() ? std::string("The user's guide (README.md) is not installed with this program.")
                                   : "The user's guide cannot be read: " + path,
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const QByteArray bytes = file.readAll();
    auto* window = new QDialog(parent);
    // Closing deletes the dialog, which empties GuideWindow(); the next call then reads the file
    // afresh.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Moraine user's guide"));
    auto* text = new QTextBrowser(window);
    text->setObjectName(QStringLiteral("guide"));
    text->setOpenExternalLinks(true);  // the desktop's browser
    // Pictures the guide names (docs/screenshot.png) are found beside it.
    text->setSearchPaths({QFileInfo(file).absolutePath()});
    // The closing slash marks a folder; without it relative links would resolve against its
    // parent.
    text->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath() + QStringLiteral("/")));
    text->setMarkdown(QString::fromStdString(UserGuideText(std::string_view(bytes.constData(), bytes.size()))));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    window->resize(820, 640);
    GuideWindow() = window;
    window->show();
    return true;
}

}  // namespace moraine
