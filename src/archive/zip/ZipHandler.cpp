// The zip handler: listing, leaving the archive, opening a member, extracting, adding.
#include "archive/zip/ZipHandler.h"

#include "archive/infozip/ZipExtract.h"
#include "archive/zip/ZipListing.h"
#include "archive/zip/ZipTree.h"
#include "handlers/ArchiveMembers.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "handlers/fileops/FileOps.h"
#include "handlers/HandlerJob.h"
#include "archive/infozip/InfoZip.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/ChildProcess.h"
#include "platform/Files.h"
#include "platform/Opener.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "platform/Messages.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>

namespace moraine {

namespace {

// Shows one folder of a zip archive as a list and runs unzip and zip as child processes for the
// work on the archive. Refresh splits the path into archive and inner folder, reads unzip's
// listing and fills the table. It also keeps the location and the entries, both under m_mutex, and
// opening, viewing and extracting build the members' stored names from them. Opening extracts into
// a private folder, copying goes through ExtractAndPlace, and adding runs zip once per source
// folder and then refreshes. Refresh has to come first, as the other methods take the archive's
// path from the location it stored.
constexpr const char* kTraceSource = "ZipHandler";

// Cells are filled and read by these names: Refresh adds rows with them and makes "Name" the key
// column, and SelectedMembers reads "Name" back. A renamed column has to change there too.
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

// The test SplitZipLocation is given to find which part of a path is the archive. The name is
// checked first, so the file system is asked only about names that look like a zip.
bool IsArchiveFile(const std::string& path)
{
    return infozip::IsZipName(path) && platform::IsReadableFile(path);
}

// The stored name of the row `name` of `folder` ("" the top): the folder's path and the name, a
// sub-folder's with "/". The names that the tree cannot place are at the top, whole.
std::string MemberOf(const std::string& folder, const std::string& name, bool isFolder)
{
    // No slash is put between the two, so a folder other than "" must bring its own: "docs/" and
    // the file "a.txt" give "docs/a.txt", "docs/" and the folder "img" give "docs/img/".
    return folder + name + (isFolder ? "/" : "");
}

// Names that only look escaped ("report^Final.txt" as it is stored) are members' own names.
void MarkStoredAsShown(const std::string& archive, ZipListing& listing)
{
    std::vector<std::string> shown;
    for (const ZipEntry& entry : listing.entries) {
        if (entry.escaped)
            shown.push_back(entry.name);
    }
    // Without a name that looks escaped there is nothing to ask the archive about.
    if (shown.empty())
        return;
    const std::vector<std::string> stored = infozip::StoredAsShown(archive, shown);
    const std::set<std::string> plain(stored.begin(), stored.end());
    for (ZipEntry& entry : listing.entries) {
        // Only the flag goes, the name stays as it is. From here on the member can be opened and
        // extracted like any other, while those still flagged are refused by OpenMember and
        // SelectedMembers.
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
    // View is offered whatever the base class says; any other code needs the consent of both
    // ArchiveAllows and the base class.
    return code == JobCode::View || (ArchiveAllows(code) && BaseHandler::Offers(code));
}

int ZipHandler::CanHandle(const std::string& path)
{
    return SplitZipLocation(path, IsArchiveFile) ? 1 : 0;
}

ZipLocation ZipHandler::Location() const
{
    // A copy is handed out, so a caller goes on with an archive and folder that belong together
    // even when a Refresh stores another location meanwhile.
    std::lock_guard lock(m_mutex);
    return m_location;
}

std::string ZipHandler::ArchivePath() const
{
    return Location().archive;
}

// --- Listing -----------------------------------------------------------------------------------------

void ZipHandler::Refresh(const std::string& requested, int reread)
{
    TRACE("ZipHandler::Refresh()");
    std::string path = requested;
    // A relative path that cannot be resolved is kept as it came and goes through the same steps.
    if (!platform::IsAbsolutePath(path)) {
        if (std::optional<std::string> real = platform::RealPath(path))
            path = *real;
    }
    // When no part of the path is an archive file, the whole path is taken for the archive, at its
    // top folder, so the steps below still have a path to name in their message.
    ZipLocation location = SplitZipLocation(path, IsArchiveFile).value_or(ZipLocation{path, {}});
    // Put together again from the two parts, so that the stored path, the history and the list's
    // cache all get the same text.
    path = ZipLocationPath(location);
    StorePath(path);
    {
        std::lock_guard lock(m_mutex);
        m_location = location;
    }
    // The location is stored before this test, so a handler without a list still knows its
    // archive, which Add needs.
    if (!List())
        return;

    platform::ChildProcess child;
    platform::ChildLaunch launch = infozip::Launch(infozip::kUnzip);
    platform::SystemError error;
    // The name unzip is given, filled in by PassArchive. ToolLines later gets it together with the
    // archive's real path.
    std::string archive;
    std::string failure;
    if (launch.program.empty()) {
        failure = infozip::StartFailure(infozip::kUnzip, error);
    } else if (!infozip::PassArchive(child, location.archive, archive, &error)) {
        failure = std::string(infozip::kErrorStarting) + "\n\n" + location.archive + ": " + error.text;
    } else {
        // -v lists the members with their sizes and ratio, -qq leaves out the heading and the
        // totals, so ParseZipListing gets the member lines alone.
        launch.arguments = {"-vqq", archive};
        if (!child.Start(launch, &error))
            failure = infozip::StartFailure(infozip::kUnzip, error);
    }
    if (!failure.empty()) {
        TRACE("Error starting unzip");
        ReportMessage(failure, MB_OK | MB_ICONSTOP);
        // The failures that end this method all go the same way: message, busy state cleared,
        // lister sent back. They come before the first change to the table.
        SetBusy(0);
        Send(ListerWindow(), UM_GOBACK);
        return;
    }
    SetStatusText("Reading archive", {});
    const platform::ExitStatus status = child.Wait();
    const std::string errors = infozip::ToolLines(child.Errors(), archive, location.archive);
    // A child ended by a signal has no exit code and gets the shell's form of one: signal 9 gives
    // 137, which the test below takes for an error.
    const int code = status.Exited() ? status.code : 128 + status.signal;
    // Code 1 is unzip's warning and the listing can still be used, so it passes this test;
    // `errors` is kept for the message at the end.
    if (code >= 2) {
        // unzip's own lines say what is wrong with the archive.
        std::string lines = errors + infozip::ToolLines(child.Output(), archive, location.archive);
        ReportMessage(ErrorCodeText(infozip::kUnzip, code, lines), MB_OK | MB_ICONSTOP);
        SetBusy(0);
        Send(ListerWindow(), UM_GOBACK);
        return;
    }
    ZipListing listing = ParseZipListing(child.Output());
    // The flags have to be settled here, as both the rows and the stored entries are made from
    // this listing.
    MarkStoredAsShown(location.archive, listing);
    for (std::size_t i = 0; i < listing.skipped.size() && i < kTracedSkips; ++i)
        TRACE("Listing line skipped: " + listing.skipped[i]);
    const std::vector<ZipTreeRow> rows = ZipFolderRows(listing.entries, location.folder);
    // A folder without rows is refused only if it has no entry of its own either. An empty "docs/"
    // that is stored in the archive is shown as an empty list, and so is the top of an archive
    // without members.
    if (!location.folder.empty() && rows.empty()
        && std::none_of(listing.entries.begin(), listing.entries.end(),
                        [&](const ZipEntry& e) { return e.name == location.folder; })) {
        ReportMessage("The archive " + location.archive + " has no folder " + location.folder + ".",
                      MB_OK | MB_ICONSTOP);
        SetBusy(0);
        Send(ListerWindow(), UM_GOBACK);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // The move takes the entries out of `listing`, so the rows and the folder test, which read
        // them, must come before it.
        m_entries = std::move(listing.entries);
    }

    // A reread keeps the user's view in three steps whose order counts: saved before the new cache
    // is begun, widths put back before the header is rebuilt, the rest once the new rows are in.
    if (reread)
        Send(List(), UM_SAVEVIEW);
    List()->SetSingleSelect(false);
    List()->SetSortOnClick(true);
    List()->BeginNewCache(path, true, true);
    Send(ListerWindow(), UM_ADDHISTORY, static_cast<WPARAM>(TextArg(path)));
    ItemTable& table = List()->Table();
    {
        // The hold covers the whole refill and ends with this block, before the header is rebuilt
        // and the view restored.
        auto hold = table.Hold();
        table.DefineColumns(kColumns);
        table.SetKeyColumn("Name");
        table.Clear();
        const std::uint64_t zero = 0;
        // The ".." row must be the first one added: GoParent opens row 0 and counts on finding it
        // there.
        table.AddRow(RowFlag::ParentRow, -1, {{"Name", ".."}, {"Size", &zero}, {"CSize", &zero}, {"Ratio", ""}});
        table.BeginBulkFill();
        for (const ZipTreeRow& row : rows) {
            const IconHandle icon = MemberIcon(*List(), row.name, row.folder);
            // Folders get no size cells, so HasSize is for files alone. The Escaped flag travels
            // with the row, which lets OpenItem and SelectedMembers act on it without looking the
            // entry up again.
            std::uint16_t flags = row.folder ? RowFlag::Folder : RowFlag::HasSize;
            if (row.escaped)
                flags |= ZipRowFlag::Escaped;
            if (row.folder) {
                table.AddRow(flags, -1, {{"Icon", CellValue::Handle(icon)}, {"Name", row.name}, {"Ratio", ""}});
            } else {
                table.AddRow(flags, -1,
                             {{"Icon", CellValue::Handle(icon)}, {"Name", row.name}, {"Size", &row.size},
                              {"CSize", &row.compressed}, {"Ratio", row.ratio}});
            }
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
    SetStatusText(std::string(platform::LastComponent(location.archive)), {});
    TRACE("ZipHandler::Refresh() done");
    if (code == 1) {
        // A warning (extra bytes before the archive, say): the members are listed all the same.
        ReportMessage(ErrorCodeText(infozip::kUnzip, code, errors), MB_OK | MB_ICONEXCLAMATION);
    }
}

std::vector<std::string> ZipHandler::MemberNames() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    // The names come from the whole archive, not just from the folder shown, in the order of the
    // listing.
    for (const ZipEntry& entry : m_entries)
        names.push_back(entry.name);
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
    const std::string member = MemberOf(Location().folder, name, (flags & RowFlag::Folder) != 0);
    // The parent flag is tested before the folder flag, so ".." is never joined to the folder and
    // requested as a member.
    if (flags & RowFlag::Parent)
        LeaveArchive();
    else if (flags & RowFlag::Folder)
        // The folder inside the archive, as a location of its own (the lister takes the request up
        // once this job has ended).
        RequestGotoPath(ListerWindow(), ZipLocationPath({ArchivePath(), member}), 0);
    else
        OpenMember(member, flags);
}

void ZipHandler::GoParent()
{
    TRACE("ZipHandler::GoParent()");
    // In a table without a parent row, row 0 would be a member, and going up would open it.
    if (List() && List()->Table().HasParentRow())
        OpenItem(0);
}

void ZipHandler::LeaveArchive()
{
    // One folder up inside the archive; from its top, the archive's own folder. The lister takes
    // the request up once this job has ended.
    const ZipLocation location = Location();
    if (const std::optional<ZipLocation> parent = ZipParent(location))
        RequestGotoPath(ListerWindow(), ZipLocationPath(*parent), 0);
    else
        RequestGotoPath(ListerWindow(), platform::ParentPath(location.archive), 0);
}

// Extracts one member into a folder made for it alone and hands the file on to be used. Both
// refusals come before that folder is made, so they leave nothing to remove.
void ZipHandler::OpenMember(const std::string& name, std::uint16_t flags, MemberUse use)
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
    const std::string folder = MakeOpeningFolder(m_tempFolder, name);
    if (folder.empty())
        return;
    ExtractRequest request;
    request.archive = ArchivePath();
    request.destination = folder;
    request.members = {name};
    request.neverOverwrite = true;
    const ExtractResult result = ExtractMembers(request, {});
    // The member keeps its inner folders, as `within` is not set here, unlike in Copy:
    // "docs/a.txt" lands at "docs/a.txt" below the folder, whose path must therefore end in a
    // slash.
    const std::string target = folder + name;
    if (!result.startFailure.empty()) {
        // Without a started tool there is no file to use, so the folder is removed here; in the
        // other case it is passed on to UseExtractedMember along with the report.
        RemoveTree(folder);
        ReportMessage(result.startFailure, MB_OK | MB_ICONSTOP);
        return;
    }
    UseExtractedMember(target, ExtractReport(result), "\"" + name + "\" is not a file and is not opened.", folder, use);
}

void ZipHandler::View()
{
    TRACE("ZipHandler::View()");
    // The selected files of the folder shown (the lister selects the cursor row when nothing is).
    const std::string folder = Location().folder;
    std::vector<SelectedFile> members = SelectedFiles(*List());
    // The rows hold names as shown in the current folder, while OpenMember needs the stored name,
    // so the folder is put in front.
    for (SelectedFile& member : members)
        member.name = MemberOf(folder, member.name, false);
    if (members.empty())
        StatusNotice("View: nothing is selected");
    // Each member from a private copy of its own, as opening one does.
    for (const SelectedFile& member : members)
        OpenMember(member.name, member.flags, MemberUse::View);
}

// --- Extracting --------------------------------------------------------------------------------------

ZipHandler::Selection ZipHandler::SelectedMembers() const
{
    Selection selection;
    const ZipLocation location = Location();
    std::vector<ZipEntry> entries;
    {
        // The entries are copied so that m_mutex is free again before the table is held; the two
        // are not nested here.
        std::lock_guard lock(m_mutex);
        entries = m_entries;
    }
    const ItemTable& table = List()->Table();
    auto hold = table.Hold();
    int rows = 0;
    for (int i = 0; i < table.RowCount(); ++i) {
        const std::uint16_t flags = table.GetFlags(i);
        if (flags & RowFlag::Parent)
            continue;
        // Counts the selected and the unselected rows alike, for the comparison with the selection
        // at the end.
        ++rows;
        if (!table.IsSelected(i))
            continue;
        ZipTreeRow row;
        row.name = table.GetText(i, "Name");
        row.folder = (flags & RowFlag::Folder) != 0;
        row.member = MemberOf(location.folder, row.name, row.folder);
        if (flags & ZipRowFlag::Escaped) {
            // A refused row gets into neither `members` nor `rows`, so Copy names it in a message
            // and leaves it selected.
            selection.refused.push_back(row.member);
            continue;
        }
        // A folder goes whole: its own entry and every member below it.
        for (std::string& member : MembersOf(entries, row))
            selection.members.push_back(std::move(member));
        selection.rows.push_back(i);
        selection.names.push_back(row.name);
    }
    // True only at the archive's top with each row taken. With 5 rows selected and one of them
    // refused, `rows` holds 4, so the members are named one by one and the refused one stays out.
    selection.everything = location.folder.empty() && rows > 0 && static_cast<int>(selection.rows.size()) == rows;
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
    // From here on the lister the job claimed counts, not the one passed in: the additions and the
    // recount below must reach the lister whose folder is written to.
    otherLister = target.lister;
    const std::string destination = platform::WithTrailingSlash(target.path);
    // Uses up an abort left over from earlier, which would otherwise stop this copy at the first
    // check.
    AbortEvent().TryConsume();
    const ZipLocation location = Location();
    Selection selection = SelectedMembers();
    // Progress is counted in members, not rows: a folder row that yields 10 members and one
    // refused row make 11.
    const int count = static_cast<int>(selection.members.size() + selection.refused.size());
    static const std::string title;
    Send(ListerWindow(), UM_PROGRESS_BEGIN, static_cast<WPARAM>(count), TextArg(title));

    if (!selection.refused.empty()) {
        ReportMessage("These members are not extracted: their names hold control characters, which unzip "
                      "shows in another form, so they cannot be named to it.\n\n" + Joined(selection.refused),
                      MB_OK | MB_ICONSTOP);
    }
    ExtractResult result;
    // This test also guards the meaning of an empty list: a request without members stands for the
    // whole archive, so a selection in which every row was refused must not get that far.
    if (!selection.members.empty()) {
        ExtractRequest request;
        request.archive = ArchivePath();
        request.destination = destination;
        // From a folder inside the archive, its entries land by the names shown there.
        request.within = location.folder;
        if (!selection.everything)
            request.members = selection.members;
        bool aborted = false;
        ExtractCallbacks callbacks;
        // A name that exists already is asked about like a copy that failed with EEXIST, with its
        // full path in the target; the answer decides what happens to the entry.
        callbacks.askReplace = [&](const std::string& name) {
            return ErrorPrompt(destination + name, JobCode::Copy, ErrorCause::Exists,
                               platform::SystemError::FromErrno(EEXIST));
        };
        callbacks.progress = [&](const std::string& line) {
            Send(ListerWindow(), UM_PROGRESS_STEP, 1, TextArg(line));
        };
        // TryConsume takes the signal away as it reports it, so `aborted` remembers it; otherwise
        // the next check would answer false and the work would go on.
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
        // After an abort the rows stay selected, so the same copy can be started again.
        if (!result.aborted) {
            for (int row : selection.rows)
                List()->SetRowSelected(row, false);
        }
    }
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    Post(otherLister->Handle(), UM_RECOUNT);
    Send(MainFrame(), UM_DRIVECHANGED, static_cast<WPARAM>(TextArg(destination)));
    // A tool that did not start leaves no result to tell of, so its message stands alone.
    // Otherwise exit codes from 2 up and a full disk get the stop sign, and milder reports, such
    // as kept files, the exclamation mark.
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

// Sorts the paths by source folder and runs zip for one folder after the other. A run that fails
// does not keep the next folder from its turn, but a zip that cannot be started ends the loop. The
// answer is 1 in either case; failures reach the user through the message alone.
int ZipHandler::Add(const std::vector<std::string>& paths, bool move)
{
    TRACE(move ? "ZipHandler::MoveIn()" : "ZipHandler::CopyIn()");
    const std::string archive = ArchivePath();
    static const std::string title = "Adding: ";
    Send(ListerWindow(), UM_PROGRESS_BEGIN, static_cast<WPARAM>(paths.size()), TextArg(title));

    // One zip per source folder, in the order the folders first come, standing in that folder:
    // the names it stores are the names the user sees there.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    std::vector<std::string> refused;
    for (const std::string& path : paths) {
        const std::string name(platform::LastComponent(path));
        // zip reads one name a line, so a name with a line break in it would be taken for two.
        if (name.empty() || name.find('\n') != std::string::npos) {
            refused.push_back(path);
            continue;
        }
        // The trailing slash goes first, so that "/d/sub/" is grouped under "/d", the folder in
        // which zip finds "sub".
        const std::string folder = platform::ParentPath(platform::WithoutTrailingSlash(path));
        // The paths "/a/x", "/b/y" and "/a/z" make two groups: "/a" with x and z, then "/b" with
        // y. The plain search keeps the order of first appearance, which a sorted map would lose.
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
        // With -m zip deletes the originals itself once the archive is written, so a move needs no
        // removing step here.
        if (move)
            launch.arguments.push_back("-m");
        launch.arguments.push_back("-@");
        // zip runs in the source folder and would look for a relative archive path there, so this
        // one has to be absolute.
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
            // A step means that the name was handed to zip, not that it is stored yet; the outcome
            // is known only after Wait.
            Send(ListerWindow(), UM_PROGRESS_STEP, 1, TextArg(full));
        }
        const platform::ExitStatus status = child.Wait();
        // No code is let through as a mere warning here, unlike in Refresh. What zip wrote on both
        // of its outputs goes into the message, and an end by signal 15 shows as 143.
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
    // Done after failures too, as some of the groups may have gone in. The 1 makes it a reread,
    // which keeps the view.
    Refresh(CurrentPath(), 1);
    return 1;
}

}  // namespace moraine
