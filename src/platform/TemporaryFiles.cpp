// The list of the copy engine's temporaries, and the removal of what killed runs left.
#include "platform/TemporaryFiles.h"

#include "platform/Files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine::platform {

namespace {

// Keeps an on-disk record of temporary files and staging folders while they exist, so that a later
// run can remove what a killed one left. Open creates this process's list and holds a lock on it,
// then goes through the lists whose lock nobody holds. Made appends a record and Gone drops it
// from memory; entries whose folder could not be reached wait in m_pending until CleanFolder is
// given that folder. Nothing is recorded before Open has succeeded. Removal goes by device and
// inode numbers as well as by name, so an outdated record does not delete a different file.
constexpr const char* kListPrefix = "temporaries-";

// Asks the kernel for the path behind an open descriptor through its /proc link. readlink adds no
// terminating NUL, so the string is built from the returned length. On failure the result is
// empty, and Made then records nothing.
std::string FolderPath(int folder)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// A record: six fields, each ended by a NUL (a name may hold any other byte).
std::string Record(const TemporaryFiles::Entry& e)
{
    // For folder 1/2, file 1/9, folder "/a" and name "n" the fields take 2+2+2+2+3+2 = 13 bytes,
    // the NULs included. The order must match the indexes Parse uses.
    std::string out;
    for (const std::string& field : { std::to_string(e.folderDevice), std::to_string(e.folderInode),
                                      std::to_string(e.device), std::to_string(e.inode), e.folder, e.name }) {
        out += field;
        out += '\0';
    }
    return out;
}

// The complete records of a list (one cut short by a kill is left out).
std::vector<TemporaryFiles::Entry> Parse(const std::string& text)
{
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos)
            break;
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<TemporaryFiles::Entry> entries;
    // Only whole groups of six count: with 8 fields the loop takes 0 to 5 and stops, since 6 + 6 >
    // 8.
    for (std::size_t i = 0; i + 6 <= fields.size(); i += 6) {
        TemporaryFiles::Entry e;
        e.folderDevice = std::strtoull(fields[i].c_str(), nullptr, 10);
        e.folderInode = std::strtoull(fields[i + 1].c_str(), nullptr, 10);
        e.device = std::strtoull(fields[i + 2].c_str(), nullptr, 10);
        e.inode = std::strtoull(fields[i + 3].c_str(), nullptr, 10);
        e.folder = fields[i + 4];
        e.name = fields[i + 5];
        // Records lead to deletion, so a name that has neither of the two shapes this program
        // gives its temporaries is dropped.
        if (!e.folder.empty() && (TemporaryFiles::IsTemporaryName(e.name) || TemporaryFiles::IsStagingName(e.name)))
            entries.push_back(std::move(e));
    }
    return entries;
}

// Reads from the descriptor's current position, which is the start for a freshly opened list. A
// read error ends the loop like the end of the file, and what was read so far is returned.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// Empties the sub-folder `name` of `folder`: links in it are removed, never followed.
void EmptyFolder(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat self;
    // Listing and removing entries needs all three owner permissions, so an unpacked folder with
    // mode 0555 becomes 0755 first.
    if (::fstat(fd, &self) == 0 && (self.st_mode & 0700) != 0700)
        ::fchmod(fd, (self.st_mode & 07777) | 0700);
    // From here the stream owns fd, and closedir closes it; only a failed fdopendir leaves it to
    // be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    // Names are collected before anything is removed, because readdir need not give a consistent
    // listing while the folder changes.
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view n = entry->d_name;
        if (n == "." || n == "..")
            continue;
        struct stat st;
        const bool sub = ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        entries.emplace_back(std::string(n), sub);
    }
    for (const auto& [n, sub] : entries) {
        // A folder must be empty before AT_REMOVEDIR works, so its content goes first. A failed
        // removal is passed over, and the folders above it then stay too.
        if (sub)
            EmptyFolder(fd, n.c_str());
        ::unlinkat(fd, n.c_str(), sub ? AT_REMOVEDIR : 0);
    }
    ::closedir(dir);
}

// Removes `name` of the opened folder `folder` when it is still the entry listed: a file, or a
// folder (an unpacking's staging folder) with everything in it.
void RemoveIn(int folder, const TemporaryFiles::Entry& entry)
{
    struct stat st;
    // A name that now belongs to another inode, such as a finished file moved over it, is left
    // alone.
    if (::fstatat(folder, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != entry.device
        || st.st_ino != entry.inode)
        return;
    if (S_ISDIR(st.st_mode))
        EmptyFolder(folder, entry.name.c_str());
    ::unlinkat(folder, entry.name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0);
}

}  // namespace

TemporaryFiles& TemporaryFiles::Instance()
{
    // Never destroyed: the cleaning thread may still be at work on a slow mount at exit.
    static TemporaryFiles* files = new TemporaryFiles;
    return *files;
}

// The length is checked first: 9 + 16 + 5 = 30 characters, with hexadecimal digits in the 16
// between prefix and suffix. That check also keeps the later index and compare positions within
// the name.
bool TemporaryFiles::IsTemporaryName(const std::string& name)
{
    static const std::string prefix = ".moraine-";
    static const std::string suffix = ".part";
    if (name.size() != prefix.size() + 16 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0
        || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + 16; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// Accepts the staging prefix followed by exactly six ASCII letters or digits in the default
// locale.
bool TemporaryFiles::IsStagingName(const std::string& name)
{
    const std::string_view prefix = kStagingFolderPrefix;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// stateFolder must end with "/", since names are appended to it directly. Once a list is open,
// further calls do nothing, not even the cleaning; after a failure a later call tries again.
void TemporaryFiles::Open(const std::string& stateFolder, bool wait)
{
    if (stateFolder.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_list >= 0)
            return;
        // Made under a name the cleaners do not look at, locked, and only then given its name.
        std::string pattern = stateFolder + ".temporaries-XXXXXX";
        // With O_APPEND each write lands at the current end, so after Rewrite truncates the list
        // to 0 the next record starts at byte 0 and leaves no gap.
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC | O_APPEND);
        if (fd < 0)
            return;
        // Skipping the folder and one more character drops the leading dot, so
        // ".temporaries-ab12CD" becomes "temporaries-ab12CD", which kListPrefix matches.
        const std::string name = pattern.substr(stateFolder.size() + 1);
        if (::flock(fd, LOCK_EX) != 0 || ::rename(pattern.c_str(), (stateFolder + name).c_str()) != 0) {
            ::unlink(pattern.c_str());
            ::close(fd);
            return;
        }
        // The descriptor stays open because the lock lives with it: when the process dies the
        // kernel releases the lock, and the next run can take the list over.
        m_list = fd;
    }
    // The mutex is released by now, so copies can call Made and Gone while old lists are worked
    // through, and CleanOldLists can take it itself.
    if (wait)
        CleanOldLists(stateFolder);
    else
        std::thread([this, stateFolder] { CleanOldLists(stateFolder); }).detach();
}

void TemporaryFiles::CleanOldLists(const std::string& stateFolder)
{
    std::vector<Entry> unreached;
    DIR* dir = ::opendir(stateFolder.c_str());
    if (!dir)
        return;
    std::vector<std::string> lists;
    while (const dirent* d = ::readdir(dir)) {
        if (std::strncmp(d->d_name, kListPrefix, std::strlen(kListPrefix)) == 0)
            lists.emplace_back(d->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : lists) {
        const std::string path = stateFolder + name;
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat own, st;
        // This process's own list is in the same folder and is recognised by device and inode, as
        // the name is not kept.
        const bool ours = ::fstat(fd, &st) == 0 && m_list >= 0 && ::fstat(m_list, &own) == 0
            && own.st_dev == st.st_dev && own.st_ino == st.st_ino;
        // A list another running Moraine holds is its own business.
        if (ours || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // Entries that could not be reached are carried over in memory, because the list naming
        // them is deleted next.
        for (const Entry& entry : Parse(ReadAll(fd))) {
            if (!Remove(entry))
                unreached.push_back(entry);
        }
        ::unlink(path.c_str());
        ::close(fd);
    }
    if (unreached.empty())
        return;
    // Locked only after the slow file work. Rewrite then puts the carried-over entries into this
    // process's list, so they outlive this run as well.
    std::lock_guard lock(m_mutex);
    m_pending.insert(m_pending.end(), unreached.begin(), unreached.end());
    m_anyPending = true;
    Rewrite();
}

// True means the recorded folder was reached, not that something was deleted. With a drive
// unmounted, the path may be missing or lead to the bare mount point with another device number;
// both give false and the entry is kept for later.
bool TemporaryFiles::Remove(const Entry& entry)
{
    const int folder = ::open(entry.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    struct stat st;
    const bool same = ::fstat(folder, &st) == 0 && st.st_dev == entry.folderDevice && st.st_ino == entry.folderInode;
    if (same)
        RemoveIn(folder, entry);
    ::close(folder);
    return same;
}

// Call it once the entry exists, because its device and inode are read here; without them nothing
// is recorded.
void TemporaryFiles::Made(int folder, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (m_list < 0)
        return;
    struct stat dir, file;
    if (::fstat(folder, &dir) != 0 || ::fstatat(folder, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    Entry entry{ dir.st_dev, dir.st_ino, file.st_dev, file.st_ino, FolderPath(folder), name };
    if (entry.folder.empty())
        return;
    WriteAll(m_list, Record(entry));
    m_live[{ entry.folderDevice, entry.folderInode, name }] = std::move(entry);
}

// Looks up the folder and name only, as the file itself may already be renamed or removed.
void TemporaryFiles::Gone(int folder, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (m_list < 0)
        return;
    struct stat dir;
    if (::fstat(folder, &dir) != 0)
        return;
    m_live.erase({ dir.st_dev, dir.st_ino, name });
    // The file is not rewritten for each finished temporary, only when none is left. Until then it
    // may hold records of finished ones, which the inode check in RemoveIn makes harmless.
    if (m_live.empty())
        Rewrite();
}

void TemporaryFiles::CleanFolder(int folder)
{
    // Spares the usual case, with nothing pending, the lock and the stat.
    if (!m_anyPending)
        return;
    std::lock_guard lock(m_mutex);
    struct stat dir;
    if (m_pending.empty() || ::fstat(folder, &dir) != 0)
        return;
    const std::size_t before = m_pending.size();
    // An entry of this folder is dropped after one attempt, whether or not the removal worked.
    std::erase_if(m_pending, [&](const Entry& entry) {
        if (entry.folderDevice != dir.st_dev || entry.folderInode != dir.st_ino)
            return false;
        RemoveIn(folder, entry);
        return true;
    });
    m_anyPending = !m_pending.empty();
    if (m_pending.size() != before)
        Rewrite();
}

// Callers hold m_mutex. If truncating fails, the old content stays, which at worst lists too much.
void TemporaryFiles::Rewrite()
{
    if (m_list < 0 || ::ftruncate(m_list, 0) != 0)
        return;
    std::string text;
    for (const Entry& entry : m_pending)
        text += Record(entry);
    // Live entries must be written again too, since truncating removed their records along with
    // the outdated ones.
    for (const auto& [key, entry] : m_live)
        text += Record(entry);
    if (!text.empty())
        WriteAll(m_list, text);
}

}  // namespace moraine::platform
