// The members of an archive read through libarchive, header by header (a compressed tarball is
// decompressed as it streams by, nothing is written anywhere), and the folders they make: each
// member's folders exist in the index whether the archive stores them or not.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace moraine {

enum class MemberKind : std::uint8_t { File, Folder, Link, HardLink, Special };

struct ArchiveMember {
    std::string stored;        // the name as the archive holds it
    std::string name;          // CleanMemberName of it; "" when it has none (a ".." part)
    MemberKind kind = MemberKind::File;
    std::uint64_t size = 0;
    bool hasTime = false;
    std::int64_t seconds = 0;  // modification time
    std::uint32_t nanoseconds = 0;
    std::uint32_t mode = 0;    // type and permission bits as stored
    std::string target;        // a link's target, a hard link's member
    bool encrypted = false;
};

// One name in a folder of the index: a member, or a folder that only its members' names make.
struct ArchiveChild {
    std::string name;
    int member = -1;           // index into ArchiveIndex::members; -1 a folder no member stores
    bool folder = false;
};

struct ArchiveIndex {
    std::vector<ArchiveMember> members;
    // Reading stopped before the end (damage, truncation) or warned: libarchive's own words.
    std::string error;
    bool complete = false;     // read to its end
    std::string format;        // libarchive's name of the format, "" when none was recognised

    // The names in the folder `inner` ("" the top, else clean folder names joined by "/"), in the
    // archive's order; a later member of the same name replaces an earlier one. Null for a folder
    // the archive does not have. Members without a clean name are listed at the top by their
    // stored names.
    const std::vector<ArchiveChild>* Folder(const std::string& inner) const;

    // Builds the folders from `members`; ReadArchiveIndex does it.
    void BuildFolders();

private:
    struct FolderNode {
        std::vector<ArchiveChild> children;
        std::unordered_map<std::string, std::size_t> byName;
    };
    FolderNode& Node(const std::string& folder);
    void Add(const std::string& folder, const std::string& name, int member, bool isFolder);
    std::unordered_map<std::string, FolderNode> m_folders;
};

// Reads every header of the archive at `path`, checking `aborted` between members. On damage
// the members read so far stay and `error` says what libarchive said.
std::shared_ptr<const ArchiveIndex> ReadArchiveIndex(const std::string& path, const std::function<bool()>& aborted = {});

}  // namespace moraine
