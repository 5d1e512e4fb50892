// The zip handler: listing, leaving the archive, opening a member, extracting, adding.
#include "archive/zip/ZipHandler.h"

#include "archive/infozip/ZipExtract.h"
#include "archive/zip/ZipListing.h"
#include "core/IconCache.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "handlers/HandlerJob.h"
#include "archive/infozip/InfoZip.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/ChildProcess.h"
#include "platform/Files.h"
#include "platform/Opener.h"
#include "platform/Paths.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "ZipHandler";

const std::array<ColumnDef, 5> kColumns = {{
    {"Icon", ColumnKind::Icon, 24, 0},
    {"Name", ColumnKind::Text, 25, 0},
    {"Size", ColumnKind::Int64, 10, 2},
    {"CSize", ColumnKind::Int64, 10, 2},
    {"Ratio", ColumnKind::Text, 5, 2},
}};

// Skipped listing lines are traced, a few of them: a broken listing must not flood the log.
constexpr int kTracedSkips = 10;

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// Absolute names and names that climb out with ".." are never extracted for opening.
bool StaysInside(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (end - start == 2 && name.compare(start, 2, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// A member's icon by its name alone, once per extension: members are not files to ask about.
IconHandle MemberIconOf(ListControl& list, const std::string& name, bool folder)
{
    if (folder)
        return list.Icons().IconForKind(platform::IconProvider::kFolderIndex);
    if (!IconCache::IsCacheable(IconCache::ExtensionOf(name)))
        return list.Icons().IconForKind(platform::IconProvider::kFileIndex);
    return list.Icons().IconForFile(list.ImageList(), false, name);
}

// Names that only look escaped ("report^Final.txt" as it is stored) are members' own names.
void MarkStoredAsShown(const std::string& archive, ZipListing& listing)
{
    std::vector<std::string> shown;
    for (const ZipEntry& entry : listing.entries) {
        if (entry.escaped)
            shown.push_back(entry.name);
    }
    if (shown.empty())
        return;
    const std::vector<std::string> stored = infozip::StoredAsShown(archive, shown);
    const std::set<std::string> plain(stored.begin(), stored.end());
    for (ZipEntry& entry : listing.entries) {
        if (entry.escaped && plain.count(entry.name))
            entry.escaped = false;
    }
}

}  // namespace

ZipHandler::ZipHandler(Lister* lister, ListControl* list) : BaseHandler(lister, list) {}

ZipHandler::~ZipHandler() = default;

void ZipHandler::SetTempFolder(std::string folder)
{
    m_tempFolder = std::move(folder);
}

bool ZipHandler::Offers(int code) const
{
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
        return false;
    default:
        return BaseHandler::Offers(code);
    }
}

int ZipHandler::CanHandle(const std::string& path)
{
    return infozip::IsZipName(path) && platform::IsReadableFile(path);
}

// --- Listing -----------------------------------------------------------------------------------------

void ZipHandler::Refresh(const std::string& requested, int reread)
{
    TRACE("ZipHandler::Refresh()");
    std::string path = requested;
    if (!platform::IsAbsolutePath(path)) {
        if (std::optional<std::string> real = platform::RealPath(path))
            path = *real;
    }
    StorePath(path);
    if (!List())
        return;

    platform::ChildProcess child;
    platform::ChildLaunch launch = infozip::Launch(infozip::kUnzip);
    platform::SystemError error;
    std::string archive;
    std::string failure;
    if (launch.program.empty()) {
        failure = infozip::StartFailure(infozip::kUnzip, error);
    } else if (!infozip::PassArchive(child, path, archive, &error)) {
        failure = std::string(infozip::kErrorStarting) + "\n\n" + path + ": " + error.text;
    } else {
        launch.arguments = {"-vqq", archive};
        if (!child.Start(launch, &error))
            failure = infozip::StartFailure(infozip::kUnzip, error);
    }
    if (!failure.empty()) {
        TRACE("Error starting unzip");
        ReportMessage(failure, MB_OK | MB_ICONSTOP);
        SetBusy(0);
        Send(ListerWindow(), UM_GOBACK);
        return;
    }
    SetStatusText("Reading archive", {});
    const platform::ExitStatus status = child.Wait();
    const std::string errors = infozip::ToolLines(child.Errors(), archive, path);
    const int code = status.Exited() ? status.code : 128 + status.signal;
    if (code >= 2) {
        // unzip's own lines say what is wrong with the archive.
        std::string lines = errors + infozip::ToolLines(child.Output(), archive, path);
        ReportMessage(ErrorCodeText(infozip::kUnzip, code, lines), MB_OK | MB_ICONSTOP);
        SetBusy(0);
        Send(ListerWindow(), UM_GOBACK);
        return;
    }
    ZipListing listing = ParseZipListing(child.Output());
    MarkStoredAsShown(path, listing);
    for (std::size_t i = 0; i < listing.skipped.size() && i < kTracedSkips; ++i)
        TRACE("Listing line skipped: " + listing.skipped[i]);

    if (reread)
        Send(List(), UM_SAVEVIEW);
    List()->SetSingleSelect(false);
    List()->SetSortOnClick(true);
    List()->BeginNewCache(path, true, true);
    Send(ListerWindow(), UM_ADDHISTORY, static_cast<WPARAM>(TextArg(path)));
    ItemTable& table = List()->Table();
    auto MemberIcon = [this](const std::string& name, bool folder) { return MemberIconOf(*List(), name, folder); };
    {
        auto hold = table.Hold();
        table.DefineColumns(kColumns);
        table.SetKeyColumn("Name");
        table.Clear();
        const std::uint64_t zero = 0;
        table.AddRow(RowFlag::ParentRow, -1, {{"Name", ".."}, {"Size", &zero}, {"CSize", &zero}, {"Ratio", ""}});
        table.BeginBulkFill();
        for (const ZipEntry& entry : listing.entries) {
            const bool folder = entry.IsFolder();
            const IconHandle icon = MemberIcon(entry.name, folder);
            std::uint16_t flags = folder ? 0 : RowFlag::HasSize;
            if (entry.escaped)
                flags |= ZipRowFlag::Escaped;
            table.AddRow(flags, -1,
                         {{"Icon", CellValue::Handle(icon)}, {"Name", entry.name}, {"Size", &entry.size},
                          {"CSize", &entry.compressed}, {"Ratio", entry.ratio}});
        }
        table.EndBulkFill();
    }
    if (reread)
        Send(List(), UM_RESTOREWIDTHS);
    List()->RebuildHeader();
    List()->EndNewCache();
    if (reread)
        Send(List(), UM_RESTOREVIEW);
    Post(ListerWindow(), UM_RECOUNT);
    SetPath(path);
    SetStatusText(std::string(platform::LastComponent(path)), {});
    TRACE("ZipHandler::Refresh() done");
    if (code == 1) {
        // A warning (extra bytes before the archive, say): the members are listed all the same.
        ReportMessage(ErrorCodeText(infozip::kUnzip, code, errors), MB_OK | MB_ICONEXCLAMATION);
    }
}

std::vector<std::string> ZipHandler::MemberNames() const
{
    std::vector<std::string> names;
    if (!List())
        return names;
    const ItemTable& table = List()->Table();
    auto hold = table.Hold();
    for (int i = 0; i < table.RowCount(); ++i) {
        if (!(table.GetFlags(i) & RowFlag::Parent))
            names.emplace_back(table.GetText(i, "Name"));
    }
    return names;
}

// --- Opening -----------------------------------------------------------------------------------------

void ZipHandler::OpenItem(int row)
{
    TRACE("ZipHandler::OpenItem()");
    std::string name;
    std::uint16_t flags = 0;
    if (!NameAndFlags(row, name, flags))
        return;
    if (flags & RowFlag::Parent)
        LeaveArchive();
    else
        OpenMember(name, flags);
}

void ZipHandler::GoParent()
{
    TRACE("ZipHandler::GoParent()");
    if (List() && List()->Table().HasParentRow())
        OpenItem(0);
}

void ZipHandler::LeaveArchive()
{
    // The lister takes the request up once this job has ended.
    RequestGotoPath(ListerWindow(), platform::ParentPath(CurrentPath()), 0);
}

void ZipHandler::OpenMember(const std::string& name, std::uint16_t flags)
{
    if (flags & ZipRowFlag::Escaped) {
        ReportMessage("\"" + name + "\" cannot be opened: its name holds a control character, which unzip "
                      "shows in another form, so the member cannot be named to it.",
                      MB_OK | MB_ICONSTOP);
        return;
    }
    if (!StaysInside(name)) {
        ReportMessage("\"" + name + "\" cannot be opened: its name leads outside the folder it would be "
                      "extracted into.",
                      MB_OK | MB_ICONSTOP);
        return;
    }
    const std::string temp = m_tempFolder.empty() ? platform::TempFolderPath() : m_tempFolder;
    // A fresh folder per opening: a copy still open in an editor is never overwritten.
    const std::string folder = platform::MakePrivateFolder(temp) ? platform::MakeScratchFolder(temp) : std::string();
    if (folder.empty()) {
        ReportMessage("Cannot make a folder in " + temp + " to open \"" + name + "\" in.", MB_OK | MB_ICONSTOP);
        return;
    }
    ExtractRequest request;
    request.archive = CurrentPath();
    request.destination = folder;
    request.members = {name};
    request.neverOverwrite = true;
    const ExtractResult result = ExtractMembers(request, {});
    const std::string target = folder + name;
    if (!result.startFailure.empty()) {
        RemoveTree(folder);
        ReportMessage(result.startFailure, MB_OK | MB_ICONSTOP);
        return;
    }
    const std::string report = ExtractReport(result);
    if (!platform::IsRegularFile(target)) {
        // A link, a folder, a device: nothing of that kind is handed to another program, and
        // nothing of it stays in the scratch folder.
        RemoveTree(folder);
        ReportMessage(report.empty() ? "\"" + name + "\" is not a file and is not opened." : report,
                      MB_OK | MB_ICONSTOP);
        return;
    }
    if (!report.empty())
        ReportMessage(report, MB_OK | MB_ICONEXCLAMATION);
    TRACE("Opening extracted member");
    if (!platform::OpenWithDefaultProgram(target))
        ReportMessage(platform::CannotOpenText(target), MB_OK | MB_ICONEXCLAMATION);
}

// --- Extracting --------------------------------------------------------------------------------------

ZipHandler::Selection ZipHandler::SelectedMembers() const
{
    Selection selection;
    const ItemTable& table = List()->Table();
    auto hold = table.Hold();
    int members = 0;
    for (int i = 0; i < table.RowCount(); ++i) {
        const std::uint16_t flags = table.GetFlags(i);
        if (flags & RowFlag::Parent)
            continue;
        ++members;
        if (!table.IsSelected(i))
            continue;
        const std::string name = table.GetText(i, "Name");
        if (flags & ZipRowFlag::Escaped) {
            selection.refused.push_back(name);
        } else {
            selection.members.push_back(name);
            selection.rows.push_back(i);
        }
    }
    selection.everything = members > 0 && static_cast<int>(selection.members.size()) == members;
    return selection;
}

void ZipHandler::Copy(Lister* otherLister)
{
    TRACE("ZipHandler::Copy()");
    // The other lister's folder as the job read it when it claimed that lister.
    const JobDestination target = JobOrCurrentDestination(*this, otherLister);
    if (!List() || NothingSelected("Copy"))
        return;
    if (!target.handler || !target.folderTarget) {
        StatusNotice(kTargetNotAFolder);
        return;
    }
    otherLister = target.lister;
    const std::string destination = platform::WithTrailingSlash(target.path);
    AbortEvent().TryConsume();
    Selection selection = SelectedMembers();
    const int count = static_cast<int>(selection.members.size() + selection.refused.size());
    static const std::string title;
    Send(ListerWindow(), UM_PROGRESS_BEGIN, static_cast<WPARAM>(count), TextArg(title));

    if (!selection.refused.empty()) {
        ReportMessage("These members are not extracted: their names hold control characters, which unzip "
                      "shows in another form, so they cannot be named to it.\n\n" + Joined(selection.refused),
                      MB_OK | MB_ICONSTOP);
    }
    ExtractResult result;
    if (!selection.members.empty()) {
        ExtractRequest request;
        request.archive = CurrentPath();
        request.destination = destination;
        if (!selection.everything)
            request.members = selection.members;
        bool aborted = false;
        ExtractCallbacks callbacks;
        callbacks.askReplace = [&](const std::string& name) {
            return ErrorPrompt(destination + name, JobCode::Copy, ErrorCause::Exists,
                               platform::SystemError::FromErrno(EEXIST));
        };
        callbacks.progress = [&](const std::string& line) {
            Send(ListerWindow(), UM_PROGRESS_STEP, 1, TextArg(line));
        };
        callbacks.aborted = [&] { return aborted = aborted || AbortEvent().TryConsume(); };
        // Every name the extraction made or replaced in a folder that was there shows in the
        // listers and cached copies of that folder.
        callbacks.added = [&](const std::string& folder, const std::string& name) {
            otherLister->List().BroadcastAdd(name, folder);
        };
        result = ExtractAndPlace(request, callbacks);
    }
    {
        ItemTable& table = List()->Table();
        auto hold = table.Hold();
        if (!result.aborted) {
            for (int row : selection.rows)
                List()->SetRowSelected(row, false);
        }
    }
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    Post(otherLister->Handle(), UM_RECOUNT);
    Send(MainFrame(), UM_DRIVECHANGED, static_cast<WPARAM>(TextArg(destination)));
    if (!result.startFailure.empty())
        ReportMessage(result.startFailure, MB_OK | MB_ICONSTOP);
    else if (const std::string report = ExtractReport(result); !report.empty())
        ReportMessage(report, result.exitCode >= 2 || result.diskFull ? MB_OK | MB_ICONSTOP : MB_OK | MB_ICONEXCLAMATION);
    TRACE("ZipHandler::Copy() done");
}

// --- Adding ------------------------------------------------------------------------------------------

int ZipHandler::CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t>)
{
    return Add(paths, false);
}

int ZipHandler::MoveIn(const std::vector<std::string>& paths, std::span<const std::uint64_t>)
{
    return Add(paths, true);
}

int ZipHandler::Add(const std::vector<std::string>& paths, bool move)
{
    TRACE(move ? "ZipHandler::MoveIn()" : "ZipHandler::CopyIn()");
    const std::string archive = CurrentPath();
    static const std::string title = "Adding: ";
    Send(ListerWindow(), UM_PROGRESS_BEGIN, static_cast<WPARAM>(paths.size()), TextArg(title));

    // One zip per source folder, in the order the folders first come, standing in that folder:
    // the names it stores are the names the user sees there.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    std::vector<std::string> refused;
    for (const std::string& path : paths) {
        const std::string name(platform::LastComponent(path));
        if (name.empty() || name.find('\n') != std::string::npos) {
            refused.push_back(path);
            continue;
        }
        const std::string folder = platform::ParentPath(platform::WithoutTrailingSlash(path));
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == folder; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {folder, {}});
        group->second.push_back(name);
    }
    std::string failures;
    for (const auto& [folder, names] : groups) {
        platform::ChildLaunch launch = infozip::Launch(infozip::kZip);
        if (launch.program.empty()) {
            failures = infozip::StartFailure(infozip::kZip, {});
            break;
        }
        // -r: folders with their contents; -y: links stored as links, never followed out of the
        // folder; -@: the names come on standard input, one a line, never read as options.
        launch.arguments = {"-r", "-y"};
        if (move)
            launch.arguments.push_back("-m");
        launch.arguments.push_back("-@");
        launch.arguments.push_back(archive);
        launch.workingFolder = folder;
        launch.inputPipe = true;
        platform::ChildProcess child;
        platform::SystemError error;
        if (!child.Start(launch, &error)) {
            failures = infozip::StartFailure(infozip::kZip, error);
            break;
        }
        for (const std::string& name : names) {
            // "./" keeps a name like "-" from meaning standard input; zip stores it without.
            child.Write("./" + name + "\n");
            const std::string full = platform::JoinPath(folder, name);
            Send(ListerWindow(), UM_PROGRESS_STEP, 1, TextArg(full));
        }
        const platform::ExitStatus status = child.Wait();
        if (!status.Success()) {
            const int code = status.Exited() ? status.code : 128 + status.signal;
            failures += ErrorCodeText(infozip::kZip, code, child.Errors() + child.Output());
        }
    }
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    if (!refused.empty())
        failures += "These names cannot be given to zip (they hold a line break):\n" + Joined(refused);
    if (!failures.empty())
        ReportMessage(failures, MB_OK | MB_ICONSTOP);
    // The archive has grown: listers showing its folder show its new size.
    if (List())
        List()->BroadcastAdd(std::string(platform::LastComponent(archive)), platform::ParentPath(archive));
    Refresh(archive, 1);
    return 1;
}

}  // namespace moraine
