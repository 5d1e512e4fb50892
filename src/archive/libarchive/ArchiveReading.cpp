// Opening archives for reading and an entry's names.
#include "archive/libarchive/ArchiveReading.h"

#include <archive.h>
#include <archive_entry.h>

namespace moraine {

namespace {

// Ties a libarchive read handle to the life of one object and turns an entry's names into strings.
// Open has to succeed before entries are read through Get, and Error gives the text the handle
// keeps for its last failure.
constexpr std::size_t kBlockSize = 256 * 1024;

std::string Text(const char* local, const char* utf8)
{
    // libarchive gives null for a name that is not set or does not convert, so the UTF-8 form is
    // tried next; an entry that is no link ends up as "".
    if (local)
        return local;
    return utf8 ? utf8 : "";
}

}  // namespace

ArchiveReader::ArchiveReader() : m_archive(archive_read_new())
{
    archive_read_support_filter_all(m_archive);
    archive_read_support_format_all(m_archive);
}

ArchiveReader::~ArchiveReader()
{
    archive_read_free(m_archive);
}

bool ArchiveReader::Open(const std::string& path)
{
    return archive_read_open_filename(m_archive, path.c_str(), kBlockSize) == ARCHIVE_OK;
}

std::string ArchiveReader::Error() const
{
    const char* text = archive_error_string(m_archive);
    return text && *text ? text : "The archive cannot be read.";
}

std::string EntryName(archive_entry* entry)
{
    return Text(archive_entry_pathname(entry), archive_entry_pathname_utf8(entry));
}

std::string EntryLinkTarget(archive_entry* entry)
{
    return Text(archive_entry_symlink(entry), archive_entry_symlink_utf8(entry));
}

std::string EntryHardlink(archive_entry* entry)
{
    return Text(archive_entry_hardlink(entry), archive_entry_hardlink_utf8(entry));
}

}  // namespace moraine
