// Icons, times and function rules of archive members.
#include "handlers/ArchiveMembers.h"

#include "core/IconCache.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "platform/Messages.h"
#include "platform/Opener.h"
#include "platform/Window.h"

#include <filesystem>
#include <limits>

namespace moraine {

namespace {
// Serves handlers that list an archive: it picks row icons, converts times, collects selected
// files and says which functions to refuse. The functions share no state of their own and work on
// the list or strings passed in. To open a member, a caller first gets a folder from
// MakeOpeningFolder, extracts into it, then calls UseExtractedMember. That last step removes the
// folder only when the target is not a regular file; otherwise the copy stays, because the program
// or viewer still has to read it.
constexpr const char* kTraceSource = "ArchiveMembers";
}  // namespace

IconHandle MemberIcon(ListControl& list, const std::string& name, bool folder)
{
    if (folder)
        return list.Icons().IconForKind(platform::IconProvider::kFolderIndex);
    // Names whose extension the cache does not take get the plain file icon, so IconForFile is not
    // reached for them.
    if (!IconCache::IsCacheable(IconCache::ExtensionOf(name)))
        return list.Icons().IconForKind(platform::IconProvider::kFileIndex);
    return list.Icons().IconForFile(list.ImageList(), false, name);
}

std::optional<ItemTime> ModifiedTime(const platform::FileTime& time)
{
    platform::CalendarTime local;
    // The year is read only after the conversion succeeded, and must fit 16 bits: 65536 would be
    // cast to 0 and -1 to 65535.
    if (!platform::ToLocalCalendar(time, local) || local.year < 0
        || local.year > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    ItemTime t;
    t.year = static_cast<std::uint16_t>(local.year);
    t.month = local.month;
    t.weekday = local.weekday;
    t.day = local.day;
    t.hour = local.hour;
    t.minute = local.minute;
    t.second = local.second;
    t.milliseconds = local.milliseconds;
    return t;
}

std::string MakeOpeningFolder(const std::string& tempFolder, const std::string& name)
{
    const std::string temp = tempFolder.empty() ? platform::TempFolderPath() : tempFolder;
    // The scratch folder is tried only once the private folder stands. Either failure leaves "",
    // so one message covers both, and callers must test for "" before extracting.
    const std::string folder = platform::MakePrivateFolder(temp) ? platform::MakeScratchFolder(temp) : std::string();
    if (folder.empty())
        ReportMessage("Cannot make a folder in " + temp + " to open \"" + name + "\" in.", MB_OK | MB_ICONSTOP);
    return folder;
}

void UseExtractedMember(const std::string& target, const std::string& report, const std::string& missing,
                        const std::string& folder, MemberUse use)
{
    if (!platform::IsRegularFile(target)) {
        // A link, a folder, a device: nothing of that kind is handed to another program, and
        // nothing of it stays in the scratch folder.
        std::error_code error;
        // The error_code overload does not throw, so the user still gets the message when removal
        // fails. A link is removed itself, not what it points to.
        std::filesystem::remove_all(folder, error);
        ReportMessage(report.empty() ? missing : report, MB_OK | MB_ICONSTOP);
        return;
    }
    // With a regular file in place a report is only a warning, and the member is still used.
    if (!report.empty())
        ReportMessage(report, MB_OK | MB_ICONEXCLAMATION);
    if (use == MemberUse::View) {
        PostText(MainFrame(), UM_VIEW_FILE, 0, target);
        return;
    }
    TRACE("Opening extracted member");
    if (!platform::OpenWithDefaultProgram(target))
        ReportMessage(platform::CannotOpenText(target), MB_OK | MB_ICONEXCLAMATION);
}

std::vector<SelectedFile> SelectedFiles(const ListControl& list)
{
    std::vector<SelectedFile> files;
    const ItemTable& table = list.Table();
    // Held over the count and the reads, so the row numbers stay valid through the loop.
    auto hold = table.Hold();
    for (int i = 0; i < table.RowCount(); ++i) {
        const std::uint16_t flags = table.GetFlags(i);
        if (table.IsSelected(i) && !(flags & (RowFlag::Parent | RowFlag::Folder)))
            files.push_back({ table.GetText(i, "Name"), flags });
    }
    return files;
}

bool ArchiveAllows(int code)
{
    // Codes not listed pass, so a new function that writes into the archive has to be added here.
    // Passing is not the last word: View passes, yet BaseHandler::Offers refuses it.
    switch (code) {
    case JobCode::CopyAs:
    case JobCode::Move:
    case JobCode::MoveAs:
    case JobCode::Rename:
    case JobCode::SetAttributes:
    case JobCode::NewFolder:
    case JobCode::Delete:
    case JobCode::GroupAttributes:
    case JobCode::GroupRename:
    case JobCode::TimeStamp:
    case JobCode::Edit:
        return false;
    default:
        return true;
    }
}

}  // namespace moraine
