// Showing remote folders, shared by the FTP and SFTP handlers.
#include "ftp/RemoteListing.h"

#include "core/Report.h"
#include "ftp/FTPAddress.h"
#include "handlers/ListControl.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

namespace moraine {

// Fills the lister's list with the rows of a remote folder and words the questions that go with
// it. The fill runs in a fixed order: save the view on a reread, start a new cache, define the
// columns, add the rows, rebuild the header, restore the view. The name prompts repeat until the
// answer passes their check or the user cancels, and write to the caller's string only on success.
const char* const kNotARemoteName =
    "A name may not be empty, \".\" or \"..\", and may not hold \"/\", a line break or a NUL.";

// One table, built on the first call and shared by all callers. The names here are the ones
// FillRemoteList uses for its cells and its key column, so a column renamed here must be renamed
// there too.
const std::array<ColumnDef, 7>& RemoteColumns()
{
    static const std::array<ColumnDef, 7> columns = {{
        {"Icon", ColumnKind::Icon, 24, 0},
        {"Name", ColumnKind::Text, 20, 0},
        {"Size", ColumnKind::Int64, 10, 2},
        {"Permissions", ColumnKind::Text, 8, 0},
        {"Time", ColumnKind::Text, 6, 0},
        {"Date", ColumnKind::Text, 6, 0},
        {"Target", ColumnKind::Text, 12, 0},
    }};
    return columns;
}

void FillRemoteList(ListControl& list, const std::string& location, const std::string& folder,
                    const std::vector<RemoteRow>& rows, int reread)
{
    // Has to come before the old rows go; the matching UM_RESTOREVIEW comes last, when rows and
    // header are in place again.
    if (reread)
        Send(&list, UM_SAVEVIEW);
    list.SetSingleSelect(false);
    list.SetSortOnClick(true);
    list.BeginNewCache(location, true, true);
    ItemTable& table = list.Table();
    {
        // Lives to the end of this block, so it is released before the header is rebuilt.
        auto hold = table.Hold();
        table.DefineColumns(RemoteColumns());
        table.SetKeyColumn("Name");
        table.Clear();
        // The Size cell is given by address, so the value needs a variable that outlives the
        // AddRow call.
        const std::uint64_t zero = 0;
        const IconHandle folderIcon = list.Icons().IconForKind(platform::IconProvider::kFolderIndex);
        const IconHandle fileIcon = list.Icons().IconForKind(platform::IconProvider::kFileIndex);
        // The root has no parent to go to; elsewhere the ".." row goes in ahead of the bulk fill.
        if (folder != "/")
            table.AddRow(RowFlag::ParentRow, -1,
                         {{"Icon", CellValue::Handle(folderIcon)}, {"Name", ".."}, {"Size", &zero}, {"Permissions", ""},
                          {"Time", ""}, {"Date", ""}, {"Target", ""}});
        table.BeginBulkFill();
        for (const RemoteRow& row : rows) {
            // A link to a folder has both `folder` and `link` set and gets Folder with OverlayA; a
            // link to a file gets HasSize with OverlayA.
            std::uint16_t flags = row.folder ? RowFlag::Folder : RowFlag::HasSize;
            if (row.link)
                flags |= RowFlag::OverlayA;
            // A folder's own size, as the server lists it, is not shown: its cell holds 0.
            const std::uint64_t size = row.folder ? 0 : row.size;
            table.AddRow(flags, -1,
                         {{"Icon", CellValue::Handle(row.folder ? folderIcon : fileIcon)},
                          {"Name", row.name},
                          {"Size", &size},
                          {"Permissions", row.permissions},
                          {"Time", row.time},
                          {"Date", row.date},
                          {"Target", row.target}});
        }
        table.EndBulkFill();
    }
    if (reread)
        Send(&list, UM_RESTOREWIDTHS);
    list.RebuildHeader();
    list.EndNewCache();
    if (reread)
        Send(&list, UM_RESTOREVIEW);
}

// Works on a copy, so a refused answer comes back into the box to be corrected, and `name` keeps
// its old value on Cancel.
bool AskRemoteName(const std::string& caption, const std::string& prompt, std::string& name)
{
    std::string text = name;
    for (;;) {
        if (!AskInputBox(caption, prompt, text))
            return false;
        if (IsPlainRemoteName(text)) {
            name = text;
            return true;
        }
        ReportMessage(kNotARemoteName, MB_OK | MB_ICONEXCLAMATION);
    }
}

std::string RemoteDeleteQuestion(const std::vector<std::pair<std::string, bool>>& entries, const std::string& host)
{
    std::string what;
    if (entries.size() == 1) {
        const bool folder = entries[0].second;
        what = std::string(folder ? "the folder \"" : "\"") + entries[0].first + "\"" + (folder ? " and all it holds" : "");
    } else {
        int folders = 0;
        // Adds each bool as 0 or 1: three entries of which one is a folder give "2 files and 1
        // folder with all they hold".
        for (const auto& entry : entries)
            folders += entry.second;
        const int files = static_cast<int>(entries.size()) - folders;
        auto count = [](int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
        if (files > 0)
            what = count(files, "file", "files");
        if (folders > 0)
            what += (what.empty() ? "" : " and ") + count(folders, "folder", "folders") + " with all they hold";
    }
    return "Delete " + what + " from " + host + "?\nA deletion on the server cannot be undone.";
}

// The answer names something at the local target, so the platform's rule for names decides here,
// not the one for remote names.
bool AskLocalCopyName(const std::string& name, std::string& chosen)
{
    std::string text = name;
    while (AskRenamePrompt("Copy " + name, "As:", text, false) == IDOK) {
        if (platform::IsPlainName(text)) {
            chosen = text;
            return true;
        }
        ReportMessage("A name may not be empty, \".\" or \"..\", and may not hold \"/\".", MB_OK | MB_ICONEXCLAMATION);
    }
    return false;
}

}  // namespace moraine
