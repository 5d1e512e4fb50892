// Icons from the MIME database and the desktop's icon theme, with Moraine's own drawings under
// them.
#include "platform/IconProvider.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace moraine::platform {

namespace {

// Themes with icons for file types, devices and the network, in the order they are tried.
constexpr const char* kThemesToTry[] = { "Adwaita", "breeze", "gnome", "oxygen", "Tango" };

bool ThemeInstalled(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QString& folder : QIcon::themeSearchPaths()) {
        if (QFileInfo::exists(folder + u'/' + name + QStringLiteral("/index.theme")))
            return true;
    }
    return false;
}

// The icon folders of the XDG base directories, in their order. Without a desktop session (no
// platform theme, as offscreen) Qt searches none of them.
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

void SearchXdgIconFolders()
{
    QStringList paths = QIcon::themeSearchPaths();
    const qsizetype before = paths.size();
    for (const QString& folder : XdgIconFolders()) {
        if (!paths.contains(folder))
            paths << folder;
    }
    if (paths.size() != before)
        QIcon::setThemeSearchPaths(paths);
}

// Whether a theme named by the session is worth keeping: installed, and more than the bare base.
bool UsefulTheme(const QString& name)
{
    return name != QStringLiteral("hicolor") && ThemeInstalled(name);
}

// A theme icon that has pictures (the theme may know the name and have nothing to show).
bool HasPictures(const QIcon& icon)
{
    return !icon.isNull() && !icon.availableSizes().isEmpty();
}

} // namespace

IconProvider::IconProvider()
{
    AddFixed("folder", "folder", DrawnIcon::Folder);
    AddFixed("application-x-generic", "text-x-generic", DrawnIcon::File);
    AddFixed("drive-harddisk", "drive-harddisk", DrawnIcon::Drive);
    AddFixed("drive-removable-media", "drive-harddisk", DrawnIcon::Drive);
    AddFixed("network-workgroup", "network-server", DrawnIcon::Network);
    AddFixed("network-server", "network-workgroup", DrawnIcon::Server);
}

void IconProvider::AddFixed(const std::string& name, const std::string& generic, DrawnIcon drawn)
{
    m_byName.emplace(name, static_cast<int>(m_kinds.size()));
    m_kinds.push_back({ name, generic, drawn });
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
        m_kinds.push_back({ name, generic, DrawnIconFor(name, generic) });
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

QIcon IconProvider::Icon(int index) const
{
    Kind kind;
    {
        std::lock_guard lock(m_mutex);
        if (index < 0 || index >= static_cast<int>(m_kinds.size()))
            return Drawn(DrawnIcon::File);
        kind = m_kinds[index];
    }
    for (const std::string& name : { kind.name, kind.generic }) {
        QIcon themed = QIcon::fromTheme(QString::fromStdString(name));
        if (HasPictures(themed))
            return themed;
    }
    return Drawn(kind.drawn);
}

QIcon IconProvider::Drawn(DrawnIcon kind) const
{
    QIcon& icon = m_drawn[static_cast<std::size_t>(kind)];
    if (icon.isNull())
        icon = QIcon(DrawIcon(kind));
    return icon;
}

void IconProvider::UseInstalledTheme()
{
    SearchXdgIconFolders();
    const bool keepTheme = UsefulTheme(QIcon::themeName());
    const bool keepFallback = UsefulTheme(QIcon::fallbackThemeName());
    if (keepTheme && keepFallback)
        return;
    for (const char* candidate : kThemesToTry) {
        const QString name = QString::fromLatin1(candidate);
        if (!ThemeInstalled(name))
            continue;
        if (!keepTheme)
            QIcon::setThemeName(name);
        if (!keepFallback)
            QIcon::setFallbackThemeName(name);
        return;
    }
}

} // namespace moraine::platform
