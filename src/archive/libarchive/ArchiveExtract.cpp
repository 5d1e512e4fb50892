// One pass over the archive into a staging folder, then the entries put in place.
#include "archive/libarchive/ArchiveExtract.h"

#include "archive/libarchive/ArchiveNames.h"
#include "archive/libarchive/ArchiveReading.h"
#include "archive/staging/StagedPlacement.h"
#include "platform/Prompts.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine {

namespace {

// The text is copied out of strerror's buffer, which a later call may overwrite. Callers pass
// errno at once, before another system call can change it.
std::string Errno(int error)
{
    return std::strerror(error);
}

// Owns one descriptor and closes it when leaving scope, so the early returns below need no cleanup
// of their own. A negative value means none is held and nothing is closed. What Get returns stays
// owned here and must not be closed by the caller.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice, and by the second time it could belong to another
    // file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Whether `name` or one of the folders above it is among `chosen`.
bool Chosen(const std::unordered_set<std::string>& chosen, std::string name)
{
    for (;;) {
        if (chosen.count(name))
            return true;
        // Cuts one path part per turn: "docs/sub/a.txt" is looked up first, then "docs/sub", then
        // "docs". Whole parts are compared, so choosing "docs" does not take "docs2/a.txt". The
        // shortened names have no ending slash, so a chosen folder has to be given without one.
        const std::size_t slash = name.rfind('/');
        if (slash == std::string::npos)
            return false;
        name.resize(slash);
    }
}

// Writes members into the staging folder by file descriptors: every folder on a member's way is
// opened without following links (a link the archive made earlier stops the member: nothing is
// written through a link), files are created new with the mode's nine bits (the umask applies),
// and nothing is ever given an owner.
class StagingWriter {
public:
    // The descriptor is borrowed: the caller keeps it open as long as the writer lives and closes
    // it afterwards.
    explicit StagingWriter(int staging) : m_staging(staging) {}
    ~StagingWriter() { CloseCached(); }

    // Each answers "" when written, else why not.
    std::string Folder(const std::string& name, const timespec& time)
    {
        std::string leaf;
        std::string error;
        const int parent = ParentOf(name, leaf, error);
        if (parent < 0)
            return error;
        // The folder may exist already, made by ParentOf for a member that came before its
        // folder's own entry, so EEXIST is no failure here. The open that follows decides whether
        // what exists is really a folder.
        if (::mkdirat(parent, leaf.c_str(), 0777) != 0 && errno != EEXIST)
            return Errno(errno);
        FileDescriptor fd(::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.Get() < 0)
            return "a file or link of that name is in the way";
        // Setting the time now would be useless, as each entry made in the folder later changes it
        // again. Finish applies the recorded times. Folders that ParentOf makes on the way,
        // without an entry of their own, are not recorded.
        m_folderTimes.push_back({name, time});
        return {};
    }

    // A file at the top goes straight into `destination` when its file system makes unnamed files:
    // written as one and given its name only when complete, by a link that never replaces
    // anything (`placed` is then true). Otherwise, or when the name is taken, into the staging
    // folder like every other member.
    std::string File(archive* in, const std::string& name, std::uint32_t mode, std::int64_t size,
                     const timespec& time, std::string& damage, int destination, bool& placed)
    {
        placed = false;
        std::string leaf;
        std::string error;
        const int parent = ParentOf(name, leaf, error);
        if (parent < 0)
            return error;
        int fd = -1;
        bool unnamed = false;
        // ParentOf returns m_staging just for names without a slash, so this test picks the
        // members at the top. A negative `destination` turns the direct way off.
        if (parent == m_staging && destination >= 0 && m_unnamedFiles) {
            // O_TMPFILE makes a file with no name in the destination's file system. O_EXCL must
            // not be added here, since it would forbid giving the file a name later. The mask
            // drops set-user-ID, set-group-ID and sticky bits: 04755 becomes 0755, and the umask
            // then applies.
            fd = ::openat(destination, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, mode & 0777);
            if (fd >= 0)
                unnamed = true;
            else
                m_unnamedFiles = false;  // the file system makes none: staged from now on
        }
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        if (fd < 0) {
            fd = ::openat(parent, leaf.c_str(), flags, mode & 0777);
            // O_EXCL refuses an existing name, so an earlier member is unlinked and the file made
            // afresh instead of being written into. This also keeps the data of a hard link made
            // to the earlier member. A folder is not removed by unlinkat without flags, so it
            // stays and the member fails.
            if (fd < 0 && errno == EEXIST && ::unlinkat(parent, leaf.c_str(), 0) == 0)
                fd = ::openat(parent, leaf.c_str(), flags, mode & 0777);  // a later member of the same name
        }
        if (fd < 0)
            return Errno(errno);
        FileDescriptor file(fd);
        error = CopyData(in, fd, size, damage);
        const timespec times[2] = {time, time};
        // Comes after the last write, because writing would move the modification time again.
        if (error.empty())
            ::futimens(fd, times);
        if (!unnamed) {
            if (!error.empty())
                ::unlinkat(parent, leaf.c_str(), 0);  // no partial file is left to be put in place
            return error;
        }
        if (!error.empty())
            return error;  // the unnamed file goes with its descriptor
        // The link fails with EEXIST instead of replacing, so an existing file in the destination
        // is untouched and no partly written file is seen under the name.
        if (Name(fd, destination, leaf)) {
            placed = true;
            return {};
        }
        // Only a taken name leads to staging; another failure is reported and the unnamed file
        // vanishes when `file` closes it. The staged name is again a link to the same file, so
        // nothing is copied, which requires the staging folder to be on the destination's file
        // system. If an earlier member holds the name there, it is unlinked and the link tried
        // once more.
        if (errno != EEXIST)
            return Errno(errno);
        // Something is in the way: the file waits in the staging folder for the question.
        if (!Name(fd, parent, leaf) && (errno != EEXIST || ::unlinkat(parent, leaf.c_str(), 0) != 0 || !Name(fd, parent, leaf)))
            return Errno(errno);
        return {};
    }

    std::string Link(const std::string& name, const std::string& target, const timespec& time)
    {
        std::string leaf;
        std::string error;
        const int parent = ParentOf(name, leaf, error);
        if (parent < 0)
            return error;
        // symlinkat does not replace anything, so for a repeated name the earlier entry is
        // unlinked and the link made again; a folder in the way stays and makes this fail. The
        // target text is stored as given, so the caller has to check it with LinkTargetStaysInside
        // first.
        if (::symlinkat(target.c_str(), parent, leaf.c_str()) != 0) {
            if (errno != EEXIST || ::unlinkat(parent, leaf.c_str(), 0) != 0
                || ::symlinkat(target.c_str(), parent, leaf.c_str()) != 0)
                return Errno(errno);
        }
        // AT_SYMLINK_NOFOLLOW puts the time on the link itself; without it the file the link
        // points at would be changed.
        const timespec times[2] = {time, time};
        ::utimensat(parent, leaf.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return {};
    }

    // `target` is a member written as a file in this pass, below `from` (the staging folder, or
    // the destination for a file placed there already).
    std::string HardLink(const std::string& name, const std::string& target, int from)
    {
        std::string leaf;
        std::string error;
        const int parent = ParentOf(name, leaf, error);
        if (parent < 0)
            return error;
        // Both names share one file afterwards, so no data is written. `from` has to be the folder
        // in which `target` has its name now, or the link fails. A taken name is handled as in
        // Link: unlinked, then one more try.
        if (::linkat(from, target.c_str(), parent, leaf.c_str(), 0) != 0) {
            if (errno != EEXIST || ::unlinkat(parent, leaf.c_str(), 0) != 0
                || ::linkat(from, target.c_str(), parent, leaf.c_str(), 0) != 0)
                return Errno(errno);
        }
        return {};
    }

    // The folders' times, set once everything is in them; the deepest first.
    void Finish()
    {
        // Must run after the last member is written and before the entries are placed, since the
        // folders are looked up by their names below the staging folder. A folder that cannot be
        // opened merely keeps its present time.
        CloseCached();
        for (auto it = m_folderTimes.rbegin(); it != m_folderTimes.rend(); ++it) {
            FileDescriptor fd(::openat(m_staging, it->first.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            const timespec times[2] = {it->second, it->second};
            if (fd.Get() >= 0)
                ::futimens(fd.Get(), times);
        }
    }

private:
    // The member's data into `fd` at its offsets (a sparse member's holes stay holes); "" or why not.
    static std::string CopyData(archive* in, int fd, std::int64_t size, std::string& damage)
    {
        const void* block = nullptr;
        std::size_t length = 0;
        la_int64_t offset = 0;
        std::int64_t end = 0;
        for (;;) {
            const int read = archive_read_data_block(in, &block, &length, &offset);
            if (read == ARCHIVE_EOF)
                break;
            // Warnings still deliver a block and are written like good data. Below that the member
            // is given up, but only ARCHIVE_FATAL fills `damage`, which makes the caller end the
            // whole pass; after a lesser error the next member is tried.
            if (read < ARCHIVE_WARN) {
                const char* text = archive_error_string(in);
                const std::string error = text && *text ? text : "cannot be read";
                if (read == ARCHIVE_FATAL)
                    damage = error;
                return error;
            }
            if (!WriteAt(fd, static_cast<const char*>(block), length, offset))
                return Errno(errno);
            // Tracks the furthest byte written. With size 1000 and blocks at 0 to 100 and 400 to
            // 500, `end` is 500: the gap from 100 to 400 stays a hole, and ftruncate below extends
            // the file to 1000. A size smaller than what was written does not cut the file.
            end = std::max<std::int64_t>(end, offset + static_cast<std::int64_t>(length));
        }
        // A sparse member ends in a hole.
        if (size > end && ::ftruncate(fd, size) != 0)
            return Errno(errno);
        return {};
    }

    // Gives the unnamed file `fd` the name `leaf` in `folder`; false (errno EEXIST) when taken.
    static bool Name(int fd, int folder, const std::string& leaf)
    {
        // Directly where the process may (as root); through /proc for everyone else.
        if (::linkat(fd, "", folder, leaf.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        // A taken name would be taken for the second try as well; returning now keeps EEXIST in
        // errno, which File tests.
        if (errno == EEXIST)
            return false;
        // The entry under /proc/self/fd is itself a link, so AT_SYMLINK_FOLLOW is needed to reach
        // the open file behind it.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        return ::linkat(AT_FDCWD, self.c_str(), folder, leaf.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }

    // pwrite may take fewer bytes than asked, so the rest is written from where it stopped: if 4
    // of 10 bytes at offset 100 are taken, the next call writes 6 at 104. A call interrupted by a
    // signal is repeated. On false the caller reads errno.
    static bool WriteAt(int fd, const char* data, std::size_t length, la_int64_t offset)
    {
        while (length > 0) {
            const ssize_t n = ::pwrite(fd, data, length, offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            length -= static_cast<std::size_t>(n);
            offset += n;
        }
        return true;
    }

    // Closes just what ParentOf opened; the staging descriptor belongs to the caller. The name is
    // cleared with it so that the pair stays in step.
    void CloseCached()
    {
        if (m_cached >= 0 && m_cached != m_staging)
            ::close(m_cached);
        m_cached = -1;
        m_cachedName.clear();
    }

    // The folder that holds `name`, every folder on the way opened without following links and
    // made where missing; the last one is kept open for the members after it. -1 with `error`.
    int ParentOf(const std::string& name, std::string& leaf, std::string& error)
    {
        // The returned descriptor stays the writer's: callers must not close it, and it is valid
        // only until ParentOf is asked for another folder.
        const std::size_t slash = name.rfind('/');
        leaf = slash == std::string::npos ? name : name.substr(slash + 1);
        if (slash == std::string::npos)
            return m_staging;
        const std::string parent = name.substr(0, slash);
        // Members of one folder usually follow each other, so the walk is skipped while the folder
        // stays the same.
        if (m_cached >= 0 && parent == m_cachedName)
            return m_cached;
        CloseCached();
        int at = m_staging;
        std::size_t start = 0;
        // Walks one part at a time, because O_NOFOLLOW guards only the last part of a path. For
        // "docs/sub" the first turn opens "docs" (stop 4, start 5), the second opens "sub" from
        // there (stop 8, start 9), and 9 is past the length 8, which ends the loop.
        while (start <= parent.size()) {
            const std::size_t stop = std::min(parent.find('/', start), parent.size());
            const std::string part = parent.substr(start, stop - start);
            int fd = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // EEXIST means the name came into being after the first open; the second open then
            // judges what it is.
            if (fd < 0 && errno == ENOENT && (::mkdirat(at, part.c_str(), 0777) == 0 || errno == EEXIST))
                fd = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // Kept before close, which may change errno. ELOOP and ENOTDIR are what opening a link
            // or a plain file as a folder gives, and the message names the path up to that part.
            const int failure = errno;
            if (at != m_staging)
                ::close(at);
            if (fd < 0) {
                error = failure == ELOOP || failure == ENOTDIR
                            ? "not written through the link or file \"" + parent.substr(0, stop) + "\""
                            : Errno(failure);
                return -1;
            }
            at = fd;
            start = stop + 1;
        }
        // Only a completed walk is cached; a failed one has closed its descriptors and leaves the
        // cache empty.
        m_cached = at;
        m_cachedName = parent;
        return at;
    }

    const int m_staging;
    // Cleared by the first failed O_TMPFILE open, so the attempt is not repeated for each later
    // member.
    bool m_unnamedFiles = true;
    // Open descriptor of the folder named by m_cachedName, or -1 when none is kept.
    int m_cached = -1;
    std::string m_cachedName;
    std::vector<std::pair<std::string, timespec>> m_folderTimes;
};

// UTIME_NOW in the nanosecond field tells futimens and utimensat to use the current time and
// ignore the seconds, so an entry without a time does not end up dated 1970.
timespec TimeOf(archive_entry* entry)
{
    if (!archive_entry_mtime_is_set(entry))
        return {0, UTIME_NOW};
    return {static_cast<time_t>(archive_entry_mtime(entry)), archive_entry_mtime_nsec(entry)};
}

}  // namespace

// Checks the destination and opens the staging folder, reads the archive once from front to back,
// then has PlaceStaged move the staged entries. `failure` is set only when the pass could not
// begin, and nothing is placed then. Trouble with single members goes into the lists of the result
// and the pass goes on; `damage` ends the pass but not the placing.
ArchiveExtractResult ExtractArchive(const ArchiveExtractRequest& request, const ArchiveExtractCallbacks& callbacks)
{
    ArchiveExtractResult result;
    std::error_code error;
    // Resolves links in the destination's own path once, and fails when the folder does not exist.
    const std::filesystem::path real = std::filesystem::canonical(request.destination, error);
    if (error || !std::filesystem::is_directory(real, error)) {
        result.failure = request.destination + ": " + (error ? error.message() : "not a folder");
        return result;
    }
    std::string destination = real.string();
    // The root is "/" already; others gain the slash, "/home/x" becoming "/home/x/".
    if (destination.back() != '/')
        destination += '/';
    FileDescriptor destinationFd(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    platform::SystemError stagingError;
    StagingFolder staging = StagingFolder::Make(destination, &stagingError);
    if (destinationFd.Get() < 0 || !staging.IsMade()) {
        result.failure = "Cannot make a folder in " + destination + " to extract into: "
                         + (destinationFd.Get() < 0 ? Errno(errno) : stagingError.text);
        return result;
    }
    // Members are written relative to this descriptor, not by the folder's path.
    FileDescriptor stagingFd(::open(staging.Path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));

    ArchiveReader reader;
    if (stagingFd.Get() < 0) {
        result.failure = "Cannot open " + staging.Path() + ": " + Errno(errno);
    } else if (!reader.Open(request.archive)) {
        result.failure = request.archive + ": " + reader.Error();
    } else {
        // Uses stagingFd, which outlives this block, and closes its cached folder at the block's
        // end, before placing starts.
        StagingWriter writer(stagingFd.Get());
        const std::unordered_set<std::string> chosen(request.members.begin(), request.members.end());
        // Written regular files, for the hard links to them: true for those placed already.
        std::unordered_map<std::string, bool> files;
        // The slash keeps base "docs" from matching "docs2/a.txt". With an empty base the prefix
        // is empty and matches each name.
        const std::string basePrefix = request.base.empty() ? std::string() : request.base + "/";
        archive* in = reader.Get();
        for (;;) {
            // Read between members only, so a long member is finished before an abort takes
            // effect.
            if (callbacks.aborted && callbacks.aborted()) {
                result.aborted = true;
                break;
            }
            archive_entry* entry = nullptr;
            const int status = archive_read_next_header(in, &entry);
            if (status == ARCHIVE_EOF)
                break;
            // Lesser errors that still deliver an entry go on to the checks below; a fatal one, or
            // an error without an entry, leaves nothing to continue from.
            if (status == ARCHIVE_FATAL || (status < ARCHIVE_WARN && !entry)) {
                result.damage = reader.Error();
                break;
            }
            const std::string stored = EntryName(entry);
            const std::optional<std::string> clean = CleanMemberName(stored);
            if (!clean) {
                // Reported only when the whole archive was asked for. With a selection or a base,
                // the user did not necessarily mean this entry, so it is passed over silently.
                if (request.members.empty() && request.base.empty())
                    result.refusedNames.push_back(stored);
                continue;
            }
            if (clean->empty() || clean->compare(0, basePrefix.size(), basePrefix) != 0 || *clean == request.base)
                continue;
            // From here on names are relative to the base, as are the chosen ones: with base
            // "docs", "docs/sub/a.txt" becomes "sub/a.txt". An empty selection takes every member
            // below the base.
            const std::string name = clean->substr(basePrefix.size());
            if (!chosen.empty() && !Chosen(chosen, name))
                continue;
            if (archive_entry_is_data_encrypted(entry) || archive_entry_is_metadata_encrypted(entry)) {
                result.encrypted.push_back(name);
                // The data left unread is skipped by the next archive_read_next_header, here and
                // at the other skips.
                continue;
            }
            const std::string hardlink = EntryHardlink(entry);
            const auto type = archive_entry_filetype(entry);
            std::string failure;
            if (!hardlink.empty()) {
                const std::optional<std::string> target = CleanMemberName(hardlink);
                // The target goes through the same cleaning and base prefix as member names, then
                // has to be a regular file already written in this pass. A target that was not
                // chosen, was skipped or failed is therefore refused, and so is one that comes
                // later in the archive.
                if (!target || target->compare(0, basePrefix.size(), basePrefix) != 0
                    || !files.count(target->substr(basePrefix.size()))) {
                    result.refusedLinks.push_back(name + " => " + hardlink);
                    continue;
                }
                const std::string linked = target->substr(basePrefix.size());
                // The target's flag tells which folder holds its name now: the destination if it
                // was placed directly, else staging.
                failure = writer.HardLink(name, linked, files[linked] ? destinationFd.Get() : stagingFd.Get());
            } else if (type == AE_IFLNK) {
                const std::string target = EntryLinkTarget(entry);
                // Checked against the link's own name, since a relative target is resolved from
                // the folder the link is in.
                if (!LinkTargetStaysInside(name, target)) {
                    result.refusedLinks.push_back(name + " -> " + target);
                    continue;
                }
                failure = writer.Link(name, target, TimeOf(entry));
            } else if (type == AE_IFDIR) {
                failure = writer.Folder(name, TimeOf(entry));
            } else if (type == AE_IFREG) {
                bool placed = false;
                failure = writer.File(in, name, archive_entry_perm(entry), archive_entry_size(entry), TimeOf(entry),
                                      result.damage, destinationFd.Get(), placed);
                // This file is not in the staging folder, so PlaceStaged will not come across it;
                // `added`, the count and the progress call are therefore done here.
                if (failure.empty() && placed) {
                    files.emplace(name, true);
                    if (callbacks.added)
                        callbacks.added(destination, name);
                    ++result.written;
                    if (callbacks.progress)
                        callbacks.progress(name);
                    continue;
                }
            } else {
                result.specials.push_back(name);
                continue;
            }
            if (!failure.empty()) {
                result.failed.push_back(name + ": " + failure);
                // A fatal read error leaves the reader unusable, so the pass ends; the member is
                // listed as failed as well.
                if (!result.damage.empty())
                    break;
                continue;
            }
            // False marks a file whose name is in the staging folder, so later hard links start
            // from there.
            if (type == AE_IFREG && hardlink.empty())
                files.emplace(name, false);
            ++result.written;
            if (callbacks.progress)
                callbacks.progress(name);
        }
        writer.Finish();
    }

    // Damage does not prevent placing: members staged before it are still handed over. The flag
    // below is only ever raised, so an abort during reading is not lost.
    if (stagingFd.Get() >= 0 && result.failure.empty()) {
        PlacementCallbacks placing;
        placing.askReplace = callbacks.askReplace;
        placing.aborted = callbacks.aborted;
        placing.added = callbacks.added;
        result.placement = PlaceStaged(staging.Path(), destination, placing);
        if (result.placement.aborted)
            result.aborted = true;
    }
    return result;
}

// A failure stands alone, since nothing was extracted then. Otherwise each list that holds
// something gets its own section, and the result is empty when there is nothing to tell.
std::string ArchiveExtractReport(const ArchiveExtractResult& result)
{
    if (!result.failure.empty())
        return result.failure;
    std::string text;
    auto section = [&text](const char* heading, const std::vector<std::string>& names) {
        if (names.empty())
            return;
        // The text so far ends in a line break, so one more gives an empty line between sections
        // and none before the first.
        text += text.empty() ? "" : "\n";
        text += heading;
        text += "\n";
        for (const std::string& name : names)
            text += name + "\n";
    };
    if (!result.damage.empty())
        text += "The archive is damaged; what came before the damage was extracted:\n" + result.damage + "\n";
    section("Not extracted, as their names lead outside the folder:", result.refusedNames);
    section("Links not made, as they point outside the folder or at a member not extracted:", result.refusedLinks);
    section("Devices, pipes and sockets are not made:", result.specials);
    section("Skipped, as they need a password:", result.encrypted);
    section("Could not be extracted:", result.failed);
    const std::string placing = PlacementReport(result.placement);
    if (!placing.empty())
        text += (text.empty() ? "" : "\n") + placing;
    return text;
}

}  // namespace moraine
