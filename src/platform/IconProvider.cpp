// Icons from the MIME database and the desktop's icon theme.
#include "platform/IconProvider.h"

#include <QFile>
#include <QMimeDatabase>

namespace moraine::platform {

IconProvider::IconProvider()
{
    IndexOf("folder", "folder");
    IndexOf("text-x-generic", "text-x-generic");
}

int IconProvider::IconIndex(const std::string& path, bool isFolder)
{
    if (isFolder)
        return kFolderIndex;
    // The name only: reading each file's contents would make listing a folder crawl.
    static const QMimeDatabase database;
    QMimeType type = database.mimeTypeForFile(
        QFile::decodeName(QByteArray::fromStdString(path)), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return kFileIndex;
    return IndexOf(type.iconName().toStdString(), type.genericIconName().toStdString());
}

int IconProvider::IndexOf(const std::string& name, const std::string& generic)
{
    std::lock_guard lock(m_mutex);
    auto [it, added] = m_byName.emplace(name, static_cast<int>(m_kinds.size()));
    if (added)
        m_kinds.push_back({ name, generic });
    return it->second;
}

std::string IconProvider::IconName(int index) const
{
    std::lock_guard lock(m_mutex);
    return index >= 0 && index < static_cast<int>(m_kinds.size()) ? m_kinds[index].name : std::string();
}

int IconProvider::Count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_kinds.size());
}

namespace {
// Without a desktop session (no platform theme, as under Xvfb or offscreen) Qt looks for icon
// themes nowhere and knows no theme: the XDG icon folders are searched then, with the desktop's
// stock theme standing in for the missing one.
constexpr const char* kStockTheme = "Adwaita";

QStringList XdgIconFolders()
{
    QStringList folders;
    const QByteArray home = qgetenv("HOME");
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (dataHome.isEmpty() && !home.isEmpty())
        dataHome = home + "/.local/share";
    if (!dataHome.isEmpty())
        folders << QFile::decodeName(dataHome + "/icons");
    QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = "/usr/local/share:/usr/share";
    for (const QByteArray& dir : dataDirs.split(':')) {
        if (!dir.isEmpty())
            folders << QFile::decodeName(dir + "/icons");
    }
    if (!home.isEmpty())
        folders << QFile::decodeName(home + "/.icons");
    return folders;
}

void FindThemesWithoutADesktop()
{
    static const bool done = [] {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder : XdgIconFolders()) {
            if (!paths.contains(folder))
                paths << folder;
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QString::fromLatin1(kStockTheme));
        const QString fallback = QIcon::fallbackThemeName();
        if (fallback.isEmpty() || fallback == QStringLiteral("hicolor"))
            QIcon::setFallbackThemeName(QString::fromLatin1(kStockTheme));
        return true;
    }();
    (void)done;
}
} // namespace

QIcon IconProvider::Icon(int index) const
{
    FindThemesWithoutADesktop();
    Kind kind;
    {
        std::lock_guard lock(m_mutex);
        if (index < 0 || index >= static_cast<int>(m_kinds.size()))
            return {};
        kind = m_kinds[index];
    }
    return QIcon::fromTheme(
        QString::fromStdString(kind.name), QIcon::fromTheme(QString::fromStdString(kind.generic)));
}

} // namespace moraine::platform
