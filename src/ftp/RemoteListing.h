// What the FTP and SFTP handlers share in showing a remote site: its columns, a folder's rows put
// into the lister's list, the question for a new remote name and the delete question.
#pragma once

#include "core/ItemTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace moraine {

class ListControl;

// One entry of a remote folder as the list shows it.
struct RemoteRow {
    std::string name;
    std::uint64_t size = 0;
    std::string permissions;  // "drwxr-xr-x"
    std::string time, date;   // "14:05" or the year, "Jan 12"
    std::string target;       // of a link
    bool folder = false;      // a folder, or a link to one
    bool link = false;
};

// Icon, Name, Size, Permissions, Time, Date, Target.
const std::array<ColumnDef, 7>& RemoteColumns();

// Puts `rows` into the list as the folder `folder` of a site shown under `location` (a ".." row
// first unless `folder` is "/"); with `reread` the view (selection, scrolling, widths) is kept.
void FillRemoteList(ListControl& list, const std::string& location, const std::string& folder,
                    const std::vector<RemoteRow>& rows, int reread);

// Asks with the input box until the answer is a plain remote name (IsPlainRemoteName), saying why
// another one is refused; false on Cancel.
bool AskRemoteName(const std::string& caption, const std::string& prompt, std::string& name);
extern const char* const kNotARemoteName;

// Copy As from a site: the name the remote entry `name` gets at the local target, asked until it
// is a plain name; false when the user cancelled.
bool AskLocalCopyName(const std::string& name, std::string& chosen);

// "Delete "name" from host?" for one entry (a folder "and all it holds"), the counts of files and
// folders for more; `entries` are the names with whether each is a folder (not a link to one).
std::string RemoteDeleteQuestion(const std::vector<std::pair<std::string, bool>>& entries, const std::string& host);

}  // namespace moraine
