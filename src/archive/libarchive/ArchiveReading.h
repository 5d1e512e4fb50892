// An archive opened for reading with every filter and format libarchive knows, and the texts of
// an entry as bytes: the names as the platform's own, falling back to UTF-8 where the archive's
// names do not convert.
#pragma once

#include <string>

struct archive;
struct archive_entry;

namespace moraine {

class ArchiveReader {
public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    bool Open(const std::string& path);
    archive* Get() const { return m_archive; }
    // libarchive's message for the last failure, or a plain one when it has none.
    std::string Error() const;

private:
    archive* m_archive = nullptr;
};

std::string EntryName(archive_entry* entry);
std::string EntryLinkTarget(archive_entry* entry);
std::string EntryHardlink(archive_entry* entry);

}  // namespace moraine
