// Icons by extension, and the individually asked icons it keeps alive for the rows.
#include "core/IconCache.h"

#include "platform/Paths.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace moraine {

namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Kinds whose every file may look different (programs, icons, shortcuts, cursors, icon libraries).
constexpr std::array<std::string_view, 5> kOwnIconExtensions = { ".exe", ".ico", ".lnk", ".ani", ".icl" };

} // namespace

IconCache::IconCache()
{
    m_entries.reserve(kGrowBy);
}

IconCache& IconCache::Instance()
{
    static IconCache cache;
    return cache;
}

std::string_view IconCache::ExtensionOf(std::string_view path)
{
    // From the last name only: a dot in a folder's name is no extension of the file inside it.
    std::string_view name = platform::LastComponent(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool IconCache::IsCacheable(std::string_view extension)
{
    if (extension.empty() || extension.size() > kMaxExtension)
        return false;
    return std::none_of(kOwnIconExtensions.begin(), kOwnIconExtensions.end(),
        [&](std::string_view own) { return EqualsIgnoringAsciiCase(extension, own); });
}

IconHandle IconCache::FindExtension(std::string_view extension) const
{
    for (const Entry& entry : m_entries) {
        if (entry.extension == extension)
            return entry.icon.get();
    }
    return nullptr;
}

IconHandle IconCache::IconForFile(
    platform::IconProvider& imageList, bool isFolder, const std::string& fullPath)
{
    const std::string_view extension = ExtensionOf(fullPath);
    const bool cacheable = !isFolder && IsCacheable(extension);
    if (cacheable) {
        std::lock_guard guard(m_mutex);
        if (IconHandle icon = FindExtension(extension))
            return icon;
    }
    // Asked outside the lock, so lists building at once do not queue behind each other.
    const int index = imageList.IconIndex(fullPath, isFolder);
    if (!cacheable)
        return ImageIcon(index);

    std::lock_guard guard(m_mutex);
    if (IconHandle icon = FindExtension(extension)) // another list was quicker
        return icon;
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(m_entries.capacity() + kGrowBy);
    m_entries.push_back({ std::string(extension), std::make_unique<FileIcon>(FileIcon { index }) });
    return m_entries.back().icon.get();
}

IconHandle IconCache::ImageIcon(int index)
{
    std::lock_guard guard(m_mutex);
    auto& icon = m_byImage[index];
    if (!icon)
        icon = std::make_unique<FileIcon>(FileIcon { index });
    return icon.get();
}

IconHandle IconCache::IconForKind(int index)
{
    return ImageIcon(index);
}

std::size_t IconCache::ImageIconCount() const
{
    std::lock_guard guard(m_mutex);
    return m_byImage.size();
}

std::size_t IconCache::ExtensionCount() const
{
    std::lock_guard guard(m_mutex);
    return m_entries.size();
}

std::size_t IconCache::Capacity() const
{
    std::lock_guard guard(m_mutex);
    return m_entries.capacity();
}

} // namespace moraine
