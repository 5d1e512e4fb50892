// The folder handler's commands on the selection as a whole: Synchronize, CalculateSizes and Find.
#include "handlers/dir/DirHandler.h"

#include "core/ItemTable.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/dir/DirColumns.h"
#include "handlers/dir/DirLocation.h"
#include "handlers/dir/FileMatch.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "handlers/dir/SynchronizeRows.h"
#include "platform/LocalDates.h"
#include "platform/Paths.h"
#include "platform/TreeWalk.h"
#include "platform/Window.h"

#include <chrono>
#include <cstdio>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "DirHandler";

void StatusLine(const std::string& text)
{
    Send(MainFrame(), UM_STATUS_TEXT, 0, TextArg(text));
}

// Progress that names a file or folder without moving the bar goes out at most about 20 times a
// second: a send per file would cost more than the search itself.
class ProgressPacer {
public:
    bool Due()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now < m_next)
            return false;
        m_next = now + std::chrono::milliseconds(50);
        return true;
    }

private:
    std::chrono::steady_clock::time_point m_next {};
};

void ProgressBegin(WindowHandle lister, int count, const std::string& title)
{
    Send(lister, UM_PROGRESS_BEGIN, static_cast<WPARAM>(count < 0 ? 0 : count), TextArg(title));
}

void ProgressStep(WindowHandle lister, bool advance, const std::string& item)
{
    Send(lister, UM_PROGRESS_STEP, advance ? 1 : 0, TextArg(item));
}

// A selected row as the bulk commands take it, read once under the table's lock.
struct Selected {
    std::string name; // the row's key
    std::string path; // its full path
    bool folder = false;
    bool link = false;
};

std::vector<Selected> SelectedRows(const ItemTable& table, const std::string& base, bool deviceList)
{
    std::vector<Selected> rows;
    auto hold = table.Hold();
    const int nameColumn = table.FindColumn("Name");
    if (nameColumn < 0)
        return rows;
    for (int i = 0; i < table.RowCount(); ++i) {
        const ItemRow* row = table.RowAt(i);
        if (!row || !row->selected || row->Has(RowFlag::Parent) || row->Has(RowFlag::Separator)
            || row->Has(DirRowFlag::Bookmark) || row->Has(DirRowFlag::FtpBookmark))
            continue;
        Selected s;
        s.name = SlotText(row->Value(nameColumn));
        s.path = deviceList ? s.name : base + s.name;
        s.folder = row->Has(RowFlag::Folder);
        s.link = row->Has(RowFlag::OverlayA);
        if (deviceList && !platform::IsAbsolutePath(s.path))
            continue;
        rows.push_back(std::move(s));
    }
    return rows;
}

void Deselect(ListControl& list, const std::string& name)
{
    const int row = list.Table().DisplayIndexOf(name);
    if (row >= 0)
        list.SetRowSelected(row, false);
}

bool AskFind(FindForm& form)
{
    return AskUser([&](Prompts& p) { return p.FindDialog(form) ? 1 : 0; }, 0) == 1;
}

bool AskSynchronize(SynchronizeModes& modes)
{
    return AskUser([&](Prompts& p) { return p.SynchronizeDialog(modes) ? 1 : 0; }, 0) == 1;
}

// --- Folder sizes -----------------------------------------------------------------------------------------

// Adds up the sizes of everything below a folder that is not a folder itself (a link counts its
// own length, a hard-linked file each time it is met).
class SizeWalk : public platform::WalkVisitor {
public:
    SizeWalk(std::atomic<int>& abort, WindowHandle lister) : m_abort(abort), m_lister(lister) {}

    bool Stopped() override { return m_abort.load() != 0; }
    void EnterFolder(const std::string& path) override { Step(path); }
    void LeaveFolder(const std::string& path) override { Step(path); }
    void FolderUnlisted(const std::string& path) override { unread.push_back(platform::WithTrailingSlash(path)); }
    void Entry(const platform::WalkEntry& entry) override
    {
        if (const std::optional<platform::WalkStat> stat = entry.Stat())
            total += stat->size;
    }

    std::uint64_t total = 0;
    std::vector<std::string> unread;  // folders below the walked one that could not be read

private:
    void Step(const std::string& path)
    {
        if (m_pacer.Due())
            ProgressStep(m_lister, false, path);
    }

    std::atomic<int>& m_abort;
    WindowHandle m_lister;
    ProgressPacer m_pacer;
};

// --- Find -------------------------------------------------------------------------------------------------

// One Find: where its hits go. Until the first hit inside a searched folder the lister stays
// where it is, keeping the matching selected files selected; that hit switches the lister to the
// search-results container, which then gets every hit: first the files that matched before, then
// each new one, so that no hit is lost.
class FindRun : public platform::WalkVisitor {
public:
    FindRun(DirHandler& handler, const FindCriteria& criteria, std::int64_t now)
        : m_handler(handler), m_matcher(criteria, now)
    {
    }

    int hits = 0;

    void SearchFolder(const Selected& row)
    {
        TRACE("Searching directory");
        platform::WalkTree(row.path, *this);
        if (hits == 0 && !m_inContainer)
            Deselect(*m_handler.List(), row.name);
    }

    void SearchFile(const Selected& row)
    {
        ProgressStep(m_handler.ListerWindow(), true, row.path);
        m_inFolder = false;
        m_fileMatched = false;
        platform::VisitEntry(platform::ParentPath(row.path), std::string(platform::LastComponent(row.path)), *this);
        if (!m_fileMatched && !m_inContainer)
            Deselect(*m_handler.List(), row.name);
    }

    void BeginFolder(const Selected& row)
    {
        ProgressStep(m_handler.ListerWindow(), true, row.path);
        m_inFolder = true;
    }

    bool Stopped() override { return m_handler.abort.load() != 0; }

    void Entry(const platform::WalkEntry& entry) override
    {
        if (m_inFolder && m_pacer.Due())
            ProgressStep(m_handler.ListerWindow(), false, entry.Path());
        if (!m_matcher.Matches(entry))
            return;
        ++hits;
        if (m_inFolder) {
            if (!m_inContainer)
                SwitchToContainer();
            m_handler.addSourceEntry(entry.Path(), -1, 1);
        } else if (m_inContainer) {
            m_fileMatched = true;
            m_handler.addSourceEntry(entry.Path(), -1, 1);
        } else {
            m_fileMatched = true;
            m_earlierHits.push_back(entry.Path());
        }
    }

private:
    void SwitchToContainer()
    {
        ListControl& list = *m_handler.List();
        list.SelectRange(false, 0, list.Table().RowCount() - 1);
        m_handler.Refresh("Container:", 0);
        m_inContainer = true;
        for (const std::string& path : m_earlierHits)
            m_handler.addSourceEntry(path, -1, 1);
        m_earlierHits.clear();
    }

    DirHandler& m_handler;
    FileMatcher m_matcher;
    ProgressPacer m_pacer;
    bool m_inFolder = false;
    bool m_inContainer = false;
    bool m_fileMatched = false;
    std::vector<std::string> m_earlierHits;
};

} // namespace

bool DirHandler::Offers(int code) const
{
    const LocationKind kind = ClassifyLocation(CurrentPath());
    switch (code) {
    case JobCode::Unarchive:
        return kind == LocationKind::Folder || kind == LocationKind::Container;
    case JobCode::CalculateSizes:
    case JobCode::Synchronize:
    case JobCode::SplitFile:
    case JobCode::CombineFiles:
        return kind == LocationKind::Folder;
    case JobCode::Filter:
        return kind == LocationKind::Folder || kind == LocationKind::Container;
    case JobCode::Find:
        return kind == LocationKind::Folder || kind == LocationKind::DeviceList;
    case JobCode::View:
    case JobCode::Edit:
        return kind == LocationKind::Folder || kind == LocationKind::Container;
    default:
        return BaseHandler::Offers(code);
    }
}

// --- Synchronize ------------------------------------------------------------------------------------------

void DirHandler::Synchronize(Lister*)
{
    if (!List() || ClassifyLocation(CurrentPath()) != LocationKind::Folder)
        return;
    TRACE("Synchronize()");
    // The job has claimed the other lister (busy, its location read once) before we run.
    const JobDestination& destination = Destination();
    if (!destination.lister || !destination.folderTarget) {
        StatusLine(kTargetNotAFolder);
        return;
    }
    SynchronizeModes modes;
    if (!AskSynchronize(modes))
        return;
    ListControl& list = *List();
    list.SelectRange(false, 0, list.Table().RowCount() - 1);
    ProgressBegin(ListerWindow(), list.Table().SelectedCount(), "Synchronizing: ");
    abort = 0;
    // The other table is read (and let go) first; our own stays held while its picked rows are
    // selected, so none moves meanwhile.
    SynchronizeRows(
        list.Table(), destination.lister->List().Table(), modes, [this] { return abort.load() != 0; },
        [&list](int row) { list.SetRowSelected(row, true, false); });
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
}

// --- CalculateSizes ---------------------------------------------------------------------------------------

void DirHandler::CalculateSizes()
{
    if (!List() || ClassifyLocation(CurrentPath()) != LocationKind::Folder)
        return;
    TRACE("CalculateSizes()");
    if (NothingSelected("FolderSize"))
        return;
    abort = 0;
    ListControl& list = *List();
    const std::vector<Selected> rows = SelectedRows(list.Table(), platform::WithTrailingSlash(CurrentPath()), false);
    ProgressBegin(ListerWindow(), static_cast<int>(rows.size()), "Calculating sizes: ");
    std::vector<std::string> unread;
    bool anyFolder = false;
    for (const Selected& row : rows) {
        if (abort.load())
            break;
        ProgressStep(ListerWindow(), true, row.path);
        anyFolder = anyFolder || (row.folder && !row.link);
        if (!row.folder || row.link) {
            Deselect(list, row.name);
            continue;
        }
        SizeWalk walk(abort, ListerWindow());
        const platform::SystemError error = platform::WalkTree(row.path, walk);
        if (abort.load())
            break;
        unread.insert(unread.end(), walk.unread.begin(), walk.unread.end());
        if (error) {
            // Nothing of it was counted: no size is shown, and the row stays selected.
            unread.push_back(platform::WithTrailingSlash(row.path));
            continue;
        }
        auto hold = list.Table().Hold();
        const int index = list.Table().DisplayIndexOf(row.name);
        if (index < 0)
            continue; // gone from the list meanwhile
        list.Table().UpdateRow(index, list.Table().GetFlags(index) | RowFlag::HasSize, { { "Size", &walk.total } });
        list.SetRowSelected(index, false);
        const int sizeColumn = list.Table().FindColumn("Size");
        Post(List(), UM_REDRAW_CELL, static_cast<WPARAM>(index), static_cast<LPARAM>(sizeColumn));
    }
    list.Table().RecalcTotals();
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    if (!anyFolder && !abort.load()) {
        // Files and links only: their sizes show already, and nothing was counted.
        StatusLine("FolderSize: no folder is selected");
        return;
    }
    if (!unread.empty()) {
        // A size without the folders it could not read would pass for the whole: they are named.
        constexpr std::size_t kNamed = 5;
        std::string text = "FolderSize: cannot read ";
        for (std::size_t i = 0; i < unread.size() && i < kNamed; ++i)
            text += (i ? ", " : "") + unread[i];
        if (unread.size() > kNamed)
            text += " and " + std::to_string(unread.size() - kNamed) + " more";
        StatusLine(text);
    }
}

// --- Find -------------------------------------------------------------------------------------------------

void DirHandler::Find(Lister*)
{
    const std::string path = CurrentPath();
    const LocationKind kind = ClassifyLocation(path);
    if (!List() || (kind != LocationKind::Folder && kind != LocationKind::DeviceList))
        return;
    TRACE("Find()");
    const bool deviceList = kind == LocationKind::DeviceList;
    const std::string base = deviceList ? std::string() : platform::WithTrailingSlash(path);
    // Nothing selected in a folder: the folder itself is searched.
    const bool wholeFolder = !deviceList && SelectedRows(List()->Table(), base, false).empty();
    if (!wholeFolder && NothingSelected("Find"))
        return;
    FindForm form;
    if (!AskFind(form))
        return;
    if (const char* refusal = FindFormRefusal(form)) {
        ReportMessage(refusal, MB_OK | MB_ICONSTOP);
        return;
    }
    const FindCriteria criteria = MakeFindCriteria(form);
    const std::int64_t now = platform::SecondsNow();
    abort = 0;
    std::vector<Selected> rows = SelectedRows(List()->Table(), base, deviceList);
    if (wholeFolder && rows.empty())
        rows.push_back(Selected { std::string(), path, true, false });
    ProgressBegin(ListerWindow(), static_cast<int>(rows.size()), "Searching: ");
    FindRun run(*this, criteria, now);
    for (const Selected& row : rows) {
        if (abort.load())
            break;
        if (row.folder) {
            run.BeginFolder(row);
            run.SearchFolder(row);
        } else {
            run.SearchFile(row);
        }
    }
    Send(ListerWindow(), UM_PROGRESS_END);
    // The counts first, so that the status line keeps the result.
    Send(ListerWindow(), UM_RECOUNT);
    char text[64];
    std::snprintf(text, sizeof text, "Found %d files", run.hits);
    StatusLine(text);
}

}  // namespace moraine
