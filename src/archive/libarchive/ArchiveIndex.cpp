// Reading an archive's headers with libarchive and the folders of its members.
#include "archive/libarchive/ArchiveIndex.h"

#include "archive/libarchive/ArchiveNames.h"
#include "archive/libarchive/ArchiveReading.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

namespace moraine {

namespace {

// The hard link test must come first, since such an entry can also carry the type of a regular
// file and the switch would then call it one. Both the plain and the UTF-8 form are asked, as a
// name may be available in just one of them. A type not listed, such as a device or a pipe,
// becomes Special.
MemberKind KindOf(archive_entry* entry)
{
    if (archive_entry_hardlink(entry) || archive_entry_hardlink_utf8(entry))
        return MemberKind::HardLink;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        return MemberKind::File;
    case AE_IFDIR:
        return MemberKind::Folder;
    case AE_IFLNK:
        return MemberKind::Link;
    default:
        return MemberKind::Special;
    }
}

}  // namespace

// Creates the folder when it is not there yet, which is how an empty folder comes to exist for
// Folder().
ArchiveIndex::FolderNode& ArchiveIndex::Node(const std::string& folder)
{
    return m_folders[folder];
}

void ArchiveIndex::Add(const std::string& folder, const std::string& name, int member, bool isFolder)
{
    FolderNode& node = Node(folder);
    // The number stored is the position the child is about to take. If the name is already known,
    // emplace changes nothing and `at` leads to the existing child, which is updated in place and
    // so keeps its position in the listing.
    auto [at, fresh] = node.byName.emplace(name, node.children.size());
    if (fresh) {
        node.children.push_back({name, member, isFolder});
        return;
    }
    ArchiveChild& child = node.children[at->second];
    // A call with -1 never overwrites a stored folder, so "a" keeps its time and permissions when
    // "a/b" follows. If "a" was stored as a file, the name below it turns it into a folder without
    // a member.
    if (member >= 0)
        child = {name, member, isFolder};  // a later member replaces the earlier
    else if (!child.folder)
        child = {name, -1, true};          // names below it make it a folder
}

void ArchiveIndex::BuildFolders()
{
    m_folders.clear();
    // The top exists even for an archive without members, so Folder("") does not return null once
    // this has run.
    Node("");
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ArchiveMember& m = members[i];
        const int index = static_cast<int>(i);
        // Listed under the stored name with no folders made from it: "../x" becomes one entry at
        // the top, slash included.
        if (m.name.empty()) {
            Add("", m.stored, index, false);
            continue;
        }
        // Every folder on the way, made where the archive stores none.
        std::size_t slash = m.name.find('/');
        // For "a/b/c.txt" the first round adds "a" to the top, the second adds "b" to "a", and the
        // code after the loop adds "c.txt" to "a/b".
        while (slash != std::string::npos) {
            const std::string folder = m.name.substr(0, slash);
            const std::size_t up = folder.rfind('/');
            Add(up == std::string::npos ? std::string() : folder.substr(0, up),
                up == std::string::npos ? folder : folder.substr(up + 1), -1, true);
            Node(folder);
            slash = m.name.find('/', slash + 1);
        }
        const std::size_t up = m.name.rfind('/');
        const std::string parent = up == std::string::npos ? std::string() : m.name.substr(0, up);
        const std::string leaf = up == std::string::npos ? m.name : m.name.substr(up + 1);
        const bool isFolder = m.kind == MemberKind::Folder;
        Add(parent, leaf, index, isFolder);
        // Without this a stored folder with nothing below it would be listed but could not be
        // entered.
        if (isFolder)
            Node(m.name);
    }
}

const std::vector<ArchiveChild>* ArchiveIndex::Folder(const std::string& inner) const
{
    const auto found = m_folders.find(inner);
    return found == m_folders.end() ? nullptr : &found->second.children;
}

// The result is never null. A file that cannot be opened gives an index with an empty top folder,
// `complete` false and the reason in `error`. Only headers are kept; libarchive passes over the
// contents between them.
std::shared_ptr<const ArchiveIndex> ReadArchiveIndex(const std::string& path, const std::function<bool()>& aborted)
{
    auto index = std::make_shared<ArchiveIndex>();
    ArchiveReader reader;
    if (!reader.Open(path)) {
        index->error = reader.Error();
        index->BuildFolders();  // the top, empty
        return index;
    }
    archive* a = reader.Get();
    for (;;) {
        if (aborted && aborted()) {
            index->error = "Reading was stopped.";
            break;
        }
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a, &entry);
        // The one place that sets `complete`; stopping by request or by damage leaves it false.
        if (status == ARCHIVE_EOF) {
            index->complete = true;
            break;
        }
        // These end the reading, and the message replaces that of any earlier warning. After a
        // mere warning the entry is still usable and is taken in below.
        if (status == ARCHIVE_FATAL || (status == ARCHIVE_FAILED && !entry)) {
            index->error = reader.Error();
            break;
        }
        // The first warning is the one kept.
        if (status == ARCHIVE_WARN && index->error.empty())
            index->error = reader.Error();
        if (index->format.empty() && archive_format_name(a))
            index->format = archive_format_name(a);
        ArchiveMember m;
        m.stored = EntryName(entry);
        std::optional<std::string> clean = CleanMemberName(m.stored);
        // An empty result, from a name like "./", differs from no result: the first is skipped,
        // the second is kept with an empty `name` to be shown as refused.
        if (clean && clean->empty())
            continue;  // the top folder itself
        if (clean)
            m.name = std::move(*clean);
        m.kind = KindOf(entry);
        // libarchive's size is signed and may be unset; both an unset and a negative size become
        // 0, so the conversion cannot yield a huge number.
        m.size = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
                     ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
        if (archive_entry_mtime_is_set(entry)) {
            m.hasTime = true;
            m.seconds = archive_entry_mtime(entry);
            m.nanoseconds = static_cast<std::uint32_t>(archive_entry_mtime_nsec(entry));
        }
        m.mode = archive_entry_mode(entry);
        if (m.kind == MemberKind::Link)
            m.target = EntryLinkTarget(entry);
        else if (m.kind == MemberKind::HardLink)
            m.target = EntryHardlink(entry);
        m.encrypted = archive_entry_is_encrypted(entry) != 0;
        index->members.push_back(std::move(m));
    }
    // Covers an archive that ended before any header set the format. The name can be null, hence
    // the test before it is assigned.
    if (index->format.empty() && archive_format_name(a))
        index->format = archive_format_name(a);
    index->BuildFolders();
    return index;
}

}  // namespace moraine
