// What the handlers that show an archive as a folder share: a member's icon by its name alone, a
// member's time as the row's calendar fields, and the functions an archive leaves out.
#pragma once

#include "core/IconCache.h"
#include "core/ItemValues.h"
#include "platform/FolderReader.h"

#include <optional>
#include <cstdint>
#include <string>
#include <vector>

namespace moraine {

class ListControl;

// The folder icon, or the icon of the name's file type looked up once per extension: members are
// not files to ask about.
IconHandle MemberIcon(ListControl& list, const std::string& name, bool folder);

// A last-write time as the row's "Modified" calendar fields in local time, with the real year.
// Nothing for a moment the system cannot show.
std::optional<ItemTime> ModifiedTime(const platform::FileTime& time);

// Opening a member: a fresh private folder in `temp` (TempFolder when empty) for one opening, so
// a copy still open in an editor is never overwritten; "" after telling the user it cannot be made.
std::string MakeOpeningFolder(const std::string& temp, const std::string& name);
// The selected rows of the list that are files (not folders, not ".."): their names and flags, read
// under the table's lock.
struct SelectedFile {
    std::string name;
    std::uint16_t flags = 0;
};
std::vector<SelectedFile> SelectedFiles(const ListControl& list);

// What an extracted member is for: the desktop's program (opening it), or a viewer window.
enum class MemberUse { Open, View };
// Hands the extracted `target` to the desktop's program or the viewer when it is a regular file
// (a link, a folder, a device is never handed over), telling the user `report` (what the
// extraction left to say) or else `missing` when it is not; then nothing of it stays: `folder`
// (the opening's folder) is removed.
void UseExtractedMember(const std::string& target, const std::string& report, const std::string& missing,
                        const std::string& folder, MemberUse use);

// False for the functions that would write into the archive or name a member anew (Copy As,
// Move, Move As, Rename, the attributes and times, New Folder, Delete, Group Rename) and for Edit
// (a copy's edits would be lost); true for the others, which the handler's base then decides.
bool ArchiveAllows(int code);

}  // namespace moraine
