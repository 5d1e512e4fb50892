// Changing what an entry's attribute letters and times show ("A H R S C", last access and last
// write); FolderReader.h reads them. Each setter looks at what is there first and writes nothing
// when the entry already is as asked, so a change touches only what it changes.
//
// Every function is thread-safe and may block on a slow file system: call it from a worker.
// Links are followed (the row of a link shows what it leads to), except by SetHiddenListed, which
// is about the name.
#pragma once

#include "platform/FolderReader.h"
#include "platform/SystemError.h"

#include <cstdint>
#include <optional>
#include <string>

namespace moraine::platform {

// R: true takes every write bit out of the mode, false gives the owner's write bit back (the
// group's and others' stay as they are).
SystemError SetReadOnly(const std::string& path, bool readOnly);

// H for `name` of `folder`: listed in the folder's ".hidden" or not. The list is replaced in one
// step (written beside it, then renamed over it, keeping its mode and owner) and every other line
// stays byte for byte; a name listed already, or not listed, is not written again. A dot-name
// stays hidden whatever the list says. A name that is not a plain name or holds a newline cannot
// be listed (EINVAL); a ".hidden" that is a link or not a regular file is left alone (EPERM).
SystemError SetHiddenListed(const std::string& folder, const std::string& name, bool hidden);

// A and S: the bits of `mask` (AttrArchive, AttrSystem) become those of `bits`. They live in the
// extended attribute kDosAttributesXattr (other bits its value holds are kept; it is written in
// the text form); on a FAT volume in the file system's own attributes. A file whose mode keeps
// even its owner from writing gets the owner's write bit for the moment of the change, since a
// user's extended attributes need write access.
SystemError SetDosAttributes(const std::string& path, std::uint32_t bits, std::uint32_t mask);

// C: the file system's per-file compression flag (FS_COMPR_FL), changed by reading the inode
// flags and writing them back with that one bit changed, so that immutable, append-only, no-dump
// and the others stay. Fails where the file system has no such flag.
SystemError SetCompressed(const std::string& path, bool compressed);

// The entry's times, as FolderReader reads them.
struct FileTimes {
    FileTime born; // meaningful only when hasBirthTime
    bool hasBirthTime = false;
    FileTime accessed;
    FileTime modified;
};
SystemError ReadFileTimes(const std::string& path, FileTimes& times);

// Sets last access and last write to the times given, to the nanosecond; a time not given is left
// exactly as it is. Ownership is enough: read-only files and folders take it too. The birth time
// cannot be set on this system.
SystemError SetFileTimes(const std::string& path, const std::optional<FileTime>& accessed,
    const std::optional<FileTime>& modified);

// Now, to the nanosecond.
FileTime TimeNow();

} // namespace moraine::platform
