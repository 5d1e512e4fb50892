// The libarchive handler: listing and moving between folders, opening a member, extracting.
#include "archive/libarchive/ArchiveHandler.h"

#include "archive/libarchive/ArchiveExtract.h"
#include "archive/libarchive/ArchiveIndex.h"
#include "archive/libarchive/ArchiveNames.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/ArchiveMembers.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "platform/EntryProperties.h"
#include "platform/Files.h"
#include "platform/Opener.h"
#include "platform/Paths.h"

#include <array>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "ArchiveHandler";

// The keys tie this table to the cells Refresh passes to AddRow, so renaming one means changing
// both. "Name" is also the key column and the cell Copy reads back to learn which members to
// extract.
const std::array<ColumnDef, 6> kColumns = {{
    {"Icon", ColumnKind::Icon, 24, 0},
    {"Name", ColumnKind::Text, 25, 0},
    {"Size", ColumnKind::Int64, 10, 2},
    {"Modified", ColumnKind::Time, 11, 0},
    {"Permissions", ColumnKind::Text, 10, 0},
    {"Target", ColumnKind::Text, 12, 0},
}};

// Gives no time both for a null member, which stands for a folder that no member stores, and for a
// member whose header carried no time. Refresh turns that into an empty cell.
std::optional<ItemTime> TimeOf(const ArchiveMember* member)
{
    return member && member->hasTime ? ModifiedTime({member->seconds, member->nanoseconds}) : std::nullopt;
}

// Puts a line break after each entry, the last one included; an empty list gives "".
std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// Works on paths inside the archive, which have no leading slash: "src/lib" gives "src", and "src"
// gives "", the top.
std::string ParentOf(const std::string& inner)
{
    const std::size_t slash = inner.rfind('/');
    return slash == std::string::npos ? std::string() : inner.substr(0, slash);
}

// At the top no slash is put in front, because the index keys its folders without one: "" and
// "src" give "src", while "src" and "lib" give "src/lib".
std::string Below(const std::string& inner, const std::string& name)
{
    return inner.empty() ? name : inner + "/" + name;
}

// Searches the children of one folder in order and returns null when either the folder or the name
// is missing. The pointer leads into the index, so the caller must hold the index for as long as
// it uses the result.
const ArchiveChild* FindChild(const ArchiveIndex& index, const std::string& inner, const std::string& name)
{
    if (const std::vector<ArchiveChild>* children = index.Folder(inner)) {
        for (const ArchiveChild& child : *children) {
            if (child.name == name)
                return &child;
        }
    }
    return nullptr;
}

}  // namespace

ArchiveHandler::ArchiveHandler(Lister* lister, ListControl* list) : BaseHandler(lister, list) {}

ArchiveHandler::~ArchiveHandler() = default;

void ArchiveHandler::SetTempFolder(std::string folder)
{
    m_tempFolder = std::move(folder);
}

// View is offered here whatever BaseHandler says; every other function must pass both
// ArchiveAllows and BaseHandler.
bool ArchiveHandler::Offers(int code) const
{
    return code == JobCode::View || (ArchiveAllows(code) && BaseHandler::Offers(code));
}

// SplitArchivePath has to find a regular file on disk along the path, so a fitting name alone is
// not enough. The folder inside the archive is not checked here: a path to one that does not exist
// still gives 1, and Refresh then reports it and goes back.
int ArchiveHandler::CanHandle(const std::string& path)
{
    if (!platform::IsAbsolutePath(path))
        return 0;
    const std::optional<ArchivePath> split = SplitArchivePath(path);
    return split && platform::IsReadableFile(split->archive) ? 1 : 0;
}

// Returns a copy made under the lock. The copy shares ownership of the index, so a job can go on
// using it, and pointers into it, even if Deactivate empties m_shown meanwhile.
ArchiveHandler::Shown ArchiveHandler::CurrentShown() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

void ArchiveHandler::Deactivate()
{
    // Another location is shown: the index goes with the archive.
    {
        std::lock_guard lock(m_mutex);
        // Without an index, the comparison in Refresh cannot succeed, so coming back to this
        // archive reads its headers again. The memory goes once the last copy handed out by
        // CurrentShown is gone.
        m_shown = {};
    }
    // Called after the block above has released the mutex, so the base class never runs with it
    // held.
    BaseHandler::Deactivate();
}

// --- Listing -----------------------------------------------------------------------------------------

void ArchiveHandler::Refresh(const std::string& path, int reread)
{
    TRACE("ArchiveHandler::Refresh()");
    const std::optional<ArchivePath> split = SplitArchivePath(path);
    // The common way out when there is nothing to list: tell the user, clear the busy state, and
    // have the lister go back. Each caller must return right after it.
    auto goBack = [this](const std::string& text) {
        ReportMessage(text, MB_OK | MB_ICONSTOP);
        SetBusy(0);
        Send(ListerWindow(), UM_GOBACK);
    };
    // Also the case when the archive was deleted or renamed since the path was made, because the
    // split looks for the file on disk.
    if (!split) {
        goBack(path + "\n\nThe archive cannot be read.");
        return;
    }
    struct stat st {};
    if (::stat(split->archive.c_str(), &st) != 0) {
        goBack(split->archive + "\n\n" + platform::SystemError::FromErrno(errno).text);
        return;
    }
    Shown shown = CurrentShown();
    // The kept index counts as current only if path, device, inode, size and modification time all
    // agree. A file renamed over the archive shows by its inode, one rewritten in place by its
    // size or time. The time is compared as whole nanoseconds: 5 s and 20 ns become 5000000020.
    const bool same = shown.index && shown.archive == split->archive && st.st_dev == m_device && st.st_ino == m_inode
                      && st.st_size == m_size && st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec == m_modified;
    std::string warning;
    if (!same || reread) {
        SetStatusText("Reading archive", {});
        // Escape stops a long read (a huge compressed tarball); what was read is shown.
        AbortEvent().TryConsume();
        // TryConsume takes the abort event away, so asking again could answer false. The flag
        // remembers the first yes and keeps the answer true from then on.
        bool stopped = false;
        std::shared_ptr<const ArchiveIndex> index
            = ReadArchiveIndex(split->archive, [&] { return stopped = stopped || AbortEvent().TryConsume(); });
        // Going back needs both conditions. An intact archive without members is complete and is
        // shown as an empty top folder, and a damaged one with some members read is shown as far
        // as it goes. Stopping before the first member also ends here.
        if (index->members.empty() && !index->complete) {
            goBack(split->archive + "\n\n" + index->error);
            return;
        }
        // An error can come with a complete index, when libarchive only warned about a header.
        // Then the message is shown without the sentence about a partial listing.
        if (!index->error.empty()) {
            warning = split->archive + "\n\n" + index->error;
            if (!index->complete)
                warning += "\n\nThe members read before that are shown.";
        }
        shown.index = std::move(index);
        shown.archive = split->archive;
        m_device = st.st_dev;
        m_inode = st.st_ino;
        m_size = st.st_size;
        m_modified = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    }
    // The pointer leads into the index that the local copy holds, so it stays good to the end of
    // this method.
    const std::vector<ArchiveChild>* children = shown.index->Folder(split->inner);
    // A path that ends at a file inside the archive lands here too, since only folders have an
    // entry to find.
    if (!children) {
        goBack("\"" + split->inner + "\" is no folder of " + split->archive + ".");
        return;
    }
    shown.inner = split->inner;
    {
        // Index, archive and inner folder are replaced together under the lock, so CurrentShown
        // cannot return a mix of two listings.
        std::lock_guard lock(m_mutex);
        m_shown = shown;
    }
    // Built from the split parts instead of the path given, which drops doubled and trailing
    // slashes: "/a/x.tar//src/" is stored and cached as "/a/x.tar/src".
    const std::string location = JoinArchivePath(shown.archive, shown.inner);
    StorePath(location);
    if (!List())
        return;

    if (reread)
        Send(List(), UM_SAVEVIEW);
    List()->SetSingleSelect(false);
    List()->SetSortOnClick(true);
    List()->BeginNewCache(location, true, true);
    Send(ListerWindow(), UM_ADDHISTORY, static_cast<WPARAM>(TextArg(location)));
    ItemTable& table = List()->Table();
    {
        // Held for the whole refill, from the new columns to the last row, and released at the end
        // of this block, before the list is told to rebuild its header.
        auto hold = table.Hold();
        table.DefineColumns(kColumns);
        table.SetKeyColumn("Name");
        table.Clear();
        // The cell takes an address, so the value needs a variable that lives until AddRow
        // returns; the size of each member below is handled the same way.
        const std::uint64_t zero = 0;
        table.AddRow(RowFlag::ParentRow, -1,
                     {{"Name", ".."}, {"Size", &zero}, {"Modified", nullptr}, {"Permissions", ""}, {"Target", ""}});
        table.BeginBulkFill();
        for (const ArchiveChild& child : *children) {
            // A child with index -1 is a folder known only from the names below it. It has no
            // member, so its size is 0 and its time, permissions and target stay empty.
            const ArchiveMember* member = child.member >= 0 ? &shown.index->members[static_cast<std::size_t>(child.member)] : nullptr;
            std::uint16_t flags = 0;
            if (child.folder)
                flags |= RowFlag::Folder;
            else if (member && (member->kind == MemberKind::File || member->kind == MemberKind::HardLink))
                flags |= RowFlag::HasSize;
            if (member && member->kind == MemberKind::Link)
                flags |= RowFlag::OverlayA;
            // An empty clean name marks a member whose stored name had a ".." part. The flag
            // travels with the row, and OpenMember and Copy turn the member away by it without
            // looking at the name again.
            if (member && member->name.empty())
                flags |= ArchiveRowFlag::Refused;
            const std::uint64_t size = member && !child.folder ? member->size : 0;
            // The cell points at the time while the row is made.
            const std::optional<ItemTime> time = TimeOf(member);
            table.AddRow(flags, -1,
                         {{"Icon", CellValue::Handle(MemberIcon(*List(), child.name, child.folder))},
                          {"Name", child.name},
                          {"Size", &size},
                          {"Modified", time ? CellValue(*time) : CellValue(nullptr)},
                          {"Permissions", member ? platform::ModeText(member->mode) : std::string()},
                          {"Target", member ? member->target : std::string()}});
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
    SetPath(location);
    SetStatusText(std::string(platform::LastComponent(shown.archive)), shown.inner);
    TRACE("ArchiveHandler::Refresh() done");
    // Reported last, when the rows are in place and the path is set, so the message appears over
    // the finished listing.
    if (!warning.empty())
        ReportMessage(warning, MB_OK | MB_ICONEXCLAMATION);
}

// --- Moving about and opening ------------------------------------------------------------------------

void ArchiveHandler::LeaveFolder()
{
    // Three cases: without an index the parent of the current path is asked for; at the top of
    // "/home/me/src.tar" it is "/home/me"; in "src/lib" of that archive it is
    // "/home/me/src.tar/src".
    const Shown shown = CurrentShown();
    const std::string path = CurrentPath();
    // The lister takes the request up once this job has ended.
    if (!shown.index)
        RequestGotoPath(ListerWindow(), platform::ParentPath(path), 0);
    else if (shown.inner.empty())
        RequestGotoPath(ListerWindow(), platform::ParentPath(shown.archive), 0);
    else
        RequestGotoPath(ListerWindow(), JoinArchivePath(shown.archive, ParentOf(shown.inner)), 0);
}

void ArchiveHandler::GoParent()
{
    TRACE("ArchiveHandler::GoParent()");
    LeaveFolder();
}

void ArchiveHandler::OpenItem(int row)
{
    TRACE("ArchiveHandler::OpenItem()");
    std::string name;
    std::uint16_t flags = 0;
    if (!NameAndFlags(row, name, flags))
        return;
    if (flags & RowFlag::Parent) {
        LeaveFolder();
        return;
    }
    const Shown shown = CurrentShown();
    if (!shown.index)
        return;
    // Entering a folder is an ordinary path request that comes back through Refresh, which finds
    // the archive unchanged and lists from the kept index.
    if (flags & RowFlag::Folder) {
        RequestGotoPath(ListerWindow(), JoinArchivePath(shown.archive, Below(shown.inner, name)), 0);
        return;
    }
    OpenMember(shown, name, flags);
}

// Extracts one member of the folder shown into a folder made for it alone and hands the resulting
// file on, to be opened or viewed as `use` says. The checks come first, so a member that is turned
// away leaves no folder behind.
void ArchiveHandler::OpenMember(const Shown& shown, const std::string& name, std::uint16_t flags, MemberUse use)
{
    if (flags & ArchiveRowFlag::Refused) {
        ReportMessage("\"" + name + "\" cannot be opened: its name leads outside the folder it would be "
                      "extracted into.",
                      MB_OK | MB_ICONSTOP);
        return;
    }
    // The kind is taken from the index, as the row does not tell a file from a hard link. A hard
    // link is turned away as well: extraction writes none without the member it refers to, and
    // this request names a single member.
    const ArchiveChild* child = FindChild(*shown.index, shown.inner, name);
    const ArchiveMember* member = child && child->member >= 0 ? &shown.index->members[static_cast<std::size_t>(child->member)] : nullptr;
    if (!member || member->kind != MemberKind::File) {
        // A link, a device: nothing of that kind is handed to another program.
        ReportMessage("\"" + name + "\" is not a file and is not opened.", MB_OK | MB_ICONSTOP);
        return;
    }
    const std::string folder = MakeOpeningFolder(m_tempFolder, name);
    if (folder.empty())
        return;
    ArchiveExtractRequest request;
    request.archive = shown.archive;
    request.destination = folder;
    // With the folder shown as base, "src/lib/a.c" lands as "a.c" directly in the new folder,
    // which is the path `target` is built from below.
    request.base = shown.inner;
    request.members = {name};
    ArchiveExtractCallbacks callbacks;
    callbacks.aborted = [this] { return AbortEvent().TryConsume(); };
    const ArchiveExtractResult result = ExtractArchive(request, callbacks);
    const std::string target = folder + name;
    UseExtractedMember(target, ArchiveExtractReport(result), "\"" + name + "\" could not be extracted.", folder, use);
}

void ArchiveHandler::View()
{
    TRACE("ArchiveHandler::View()");
    const Shown shown = CurrentShown();
    if (!shown.index)
        return;
    // The selected files of the folder shown (the lister selects the cursor row when nothing is).
    const std::vector<SelectedFile> members = SelectedFiles(*List());
    if (members.empty())
        StatusNotice("View: nothing is selected");
    // Each member gets its own pass over the archive and its own folder, and one that cannot be
    // opened does not stop the rest. All of them use the copy of the listing taken above.
    for (const SelectedFile& member : members)
        OpenMember(shown, member.name, member.flags, MemberUse::View);
}

// --- Extracting --------------------------------------------------------------------------------------

void ArchiveHandler::Copy(Lister* otherLister)
{
    TRACE("ArchiveHandler::Copy()");
    // The other lister's folder as the job read it when it claimed that lister.
    const JobDestination target = JobOrCurrentDestination(*this, otherLister);
    if (!List() || NothingSelected("Copy"))
        return;
    if (!target.handler || !target.folderTarget) {
        StatusNotice(kTargetNotAFolder);
        return;
    }
    const Shown shown = CurrentShown();
    if (!shown.index)
        return;
    // From here on the lister of the job's destination counts, which may differ from the one
    // passed in. The `added` callback and the final recount both rely on this.
    otherLister = target.lister;
    // The slash is needed because the replace prompt forms full paths by simply appending the
    // member name.
    const std::string destination = platform::WithTrailingSlash(target.path);
    // Discards an abort left over from before, which would otherwise stop this extraction at its
    // first check.
    AbortEvent().TryConsume();

    std::vector<std::string> members;
    std::vector<std::string> refused;
    std::vector<int> rows;
    // Counts every row but "..", selected or not. With 5 such rows at the top and all 5 selected,
    // the request names no members and so takes everything; with 4 of 5 selected it lists the 4
    // names.
    int memberRows = 0;
    {
        const ItemTable& table = List()->Table();
        auto hold = table.Hold();
        for (int i = 0; i < table.RowCount(); ++i) {
            const std::uint16_t flags = table.GetFlags(i);
            if (flags & RowFlag::Parent)
                continue;
            ++memberRows;
            if (!table.IsSelected(i))
                continue;
            const std::string name = table.GetText(i, "Name");
            if (flags & ArchiveRowFlag::Refused) {
                refused.push_back(name);
            } else {
                members.push_back(name);
                rows.push_back(i);
            }
        }
    }
    static const std::string title;
    Send(ListerWindow(), UM_PROGRESS_BEGIN, static_cast<WPARAM>(members.size() + refused.size()), TextArg(title));
    if (!refused.empty()) {
        ReportMessage("These members are not extracted: their names lead outside the folder they would be "
                      "extracted into.\n\n" + Joined(refused),
                      MB_OK | MB_ICONSTOP);
    }
    ArchiveExtractResult result;
    // When only refused members were selected, nothing is read and the result stays empty, yet the
    // closing steps below still run.
    if (!members.empty()) {
        ArchiveExtractRequest request;
        request.archive = shown.archive;
        request.destination = destination;
        request.base = shown.inner;
        // Every member of the folder selected: all below it, without a name to look up.
        if (static_cast<int>(members.size()) != memberRows || !shown.inner.empty() || !refused.empty())
            request.members = members;
        ArchiveExtractCallbacks callbacks;
        callbacks.askReplace = [&](const std::string& name) {
            return ErrorPrompt(destination + name, JobCode::Copy, ErrorCause::Exists,
                               platform::SystemError::FromErrno(EEXIST));
        };
        // Entries that came into folders the other listers may show (or keep in the cache).
        callbacks.added = [&](const std::string& folder, const std::string& name) {
            otherLister->List().BroadcastAdd(name, folder);
        };
        // Names below a folder only change the text shown, and a name without a slash also moves
        // the bar: "readme" counts 1, "src/a.c" counts 0.
        callbacks.progress = [&](const std::string& name) {
            Send(ListerWindow(), UM_PROGRESS_STEP, name.find('/') == std::string::npos ? 1 : 0, TextArg(name));
        };
        // Remembers the first yes, because consuming the event clears it while extraction goes on
        // asking.
        bool aborted = false;
        callbacks.aborted = [&] { return aborted = aborted || AbortEvent().TryConsume(); };
        result = ExtractArchive(request, callbacks);
    }
    // After an abort the selection is left as it was. Otherwise the rows handed to the extraction
    // are deselected, while refused ones, which are not in `rows`, stay selected.
    if (!result.aborted) {
        ItemTable& table = List()->Table();
        auto hold = table.Hold();
        for (int row : rows)
            List()->SetRowSelected(row, false);
    }
    // Every early return of this method lies before UM_PROGRESS_BEGIN, so the two messages stay
    // paired; a return added in between would have to send this one too.
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    Post(otherLister->Handle(), UM_RECOUNT);
    Send(MainFrame(), UM_DRIVECHANGED, static_cast<WPARAM>(TextArg(destination)));
    // The stop icon is for an archive or folder that could not be used and for reading that broke
    // off; members merely left out get the exclamation mark.
    if (const std::string report = ArchiveExtractReport(result); !report.empty())
        ReportMessage(report, result.failure.empty() && result.damage.empty() ? MB_OK | MB_ICONEXCLAMATION : MB_OK | MB_ICONSTOP);
    TRACE("ArchiveHandler::Copy() done");
}

}  // namespace moraine
