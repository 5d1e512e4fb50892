// The handler interface's defaults: selection, path, labels and abort; nothing for the rest.
#include "handlers/BaseHandler.h"
#include "handlers/HandlerJob.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "handlers/Wildcards.h"
#include "platform/Paths.h"

namespace moraine {

// Gives a handler its behaviour where a derived one supplies none: most operations do nothing or
// answer 0 or -1, while selection, filtering, path and status text really work. Selection and
// filter changes go to the list control, after which the lister window is posted a recount. The
// path is shared between threads under m_pathMutex, and texts for the windows are sent by address.
// Either the list or the lister may be absent, so methods that use the list test it first.
bool IsFolderTarget(const BaseHandler* handler, const std::string& path)
{
    return handler && handler->IsFileSystem() && platform::IsAbsolutePath(path);
}

// The window handle is taken once, here, and is 0 without a lister; later messages go to this
// stored handle.
BaseHandler::BaseHandler(Lister* lister, ListControl* list)
    : m_lister(lister), m_list(list), m_listerWindow(lister ? lister->Handle() : 0)
{
}

BaseHandler::~BaseHandler() = default;

void BaseHandler::Activate() {}
void BaseHandler::Deactivate() {}

int BaseHandler::CanHandle(const std::string& path)
{
    return 0;
}

void BaseHandler::Abort()
{
    // Only signals and returns at once; it does not wait for running work to end.
    m_abortEvent.Set();
}

void BaseHandler::StopBackgroundJobs() {}

void BaseHandler::SelectAll()
{
    // Both ends belong to the range: 5 rows give 0 to 4. An empty table gives 0 to -1, which
    // SelectRange must take as no rows.
    if (m_list)
        m_list->SelectRange(true, 0, m_list->Table().RowCount() - 1);
    Post(m_listerWindow, UM_RECOUNT);
}

void BaseHandler::SelectNone()
{
    if (m_list)
        m_list->SelectRange(false, 0, m_list->Table().RowCount() - 1);
    Post(m_listerWindow, UM_RECOUNT);
}

void BaseHandler::SelectPattern()
{
    if (!m_list)
        return;
    ItemTable& table = m_list->Table();
    // Looked up before the prompt, so the user is not asked for a pattern that has no column to
    // match.
    int nameColumn = table.FindColumn("Name");
    if (nameColumn < 0)
        return;
    std::string pattern;
    if (!AskInputBox("Select Pattern", "Enter pattern:", pattern))
        return;
    const WildcardPattern match(pattern);
    // The count is read anew for each row, since the table may change while the lock is free.
    for (int row = 0; row < table.RowCount(); ++row) {
        std::string name;
        {
            auto hold = table.Hold();
            // The loop's own test ran without the lock. If row 9 of 10 passed it and the table
            // then shrank to 9 rows, reading row 9 would be out of range. Leaving the loop still
            // posts the recount.
            if (row >= table.RowCount())
                break;
            name = SlotText(table.GetValueAt(row, nameColumn));
        }
        // Matched without the lock: the list keeps drawing meanwhile.
        if (match.Matches(name))
            m_list->SetRowSelected(row, true, true);
    }
    Post(m_listerWindow, UM_RECOUNT);
}

void BaseHandler::GroupRename() {}
void BaseHandler::OpenInOther(Lister* otherLister) {}
void BaseHandler::OpenItem(int row) {}
void BaseHandler::ItemContextmenu(int row, ScreenPoint point) {}
void BaseHandler::ListerContextmenu(ScreenPoint point) {}
void BaseHandler::NewFolder() {}
void BaseHandler::Rename() {}
void BaseHandler::Delete() {}
void BaseHandler::NewFromTemplate(int) {}
void BaseHandler::CreateShortcut() {}
void BaseHandler::ListerMenu() {}
void BaseHandler::View() {}
void BaseHandler::Edit() {}
void BaseHandler::SetAttributes() {}
void BaseHandler::GroupAttributes() {}
void BaseHandler::TimeStamp() {}
void BaseHandler::Copy(Lister* otherLister) {}
void BaseHandler::CopyAs(Lister* otherLister) {}
void BaseHandler::MoveAs(Lister* otherLister) {}
void BaseHandler::Move(Lister* otherLister) {}
void BaseHandler::Unarchive(Lister* otherLister) {}
void BaseHandler::Find(Lister* otherLister) {}
void BaseHandler::GoParent() {}
void BaseHandler::Refresh(const std::string& path, int reread) {}
void BaseHandler::OpenSite(const SiteRecord& site) {}
void BaseHandler::UpdateDir(int slot) {}
void BaseHandler::UpdateDirFromCache(int slot) {}
void BaseHandler::CalculateSizes() {}
void BaseHandler::Synchronize(Lister* otherLister) {}
void BaseHandler::Spare32() {}
void BaseHandler::Spare33() {}

std::uint8_t BaseHandler::GetViewKind() const
{
    return 0;
}

void BaseHandler::UpdateStatus() {}

int BaseHandler::CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes)
{
    return 0;
}

int BaseHandler::MoveIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes)
{
    return 0;
}

int BaseHandler::LinkIn(const std::vector<std::string>&)
{
    return 0;
}

int BaseHandler::AddReference(const std::string& path, std::uint64_t size)
{
    return 0;
}

int BaseHandler::FillDropFiles(std::vector<std::string>& paths)
{
    return 0;
}

int BaseHandler::PruneMissing()
{
    return 0;
}

int BaseHandler::IsFileSystem() const
{
    // With this answer IsFolderTarget is false for every path, until a derived handler reports a
    // file system.
    return 0;
}

int BaseHandler::ShowsCounts() const
{
    return 0;
}

int BaseHandler::IsBrowseList() const
{
    return 0;
}

int BaseHandler::AcceptsDrop() const
{
    return 0;
}

int BaseHandler::GetReceiveKind() const
{
    return 0;
}

int BaseHandler::GetReceiveKind2() const
{
    return 0;
}

// Changes the stored path without telling the window; SetPath does both.
void BaseHandler::StorePath(const std::string& path)
{
    std::lock_guard lock(m_pathMutex);
    m_path = path;
}

void BaseHandler::SetPath(const std::string& path)
{
    StorePath(path);
    // Sent, not posted, because the message carries the address of the caller's string, which must
    // still exist when it is handled. The path lock is already released here, so a receiver may
    // call CurrentPath.
    Send(m_listerWindow, UM_SETPATHTEXT, 0, reinterpret_cast<LPARAM>(&path));
}

void BaseHandler::SetStatusText(const std::string& text, const std::string& text2)
{
    if (!IsWindow(m_listerWindow))
        return;
    // Both texts travel as addresses, so the call must not return before the window has read them.
    Send(m_listerWindow, UM_SETLABELS, reinterpret_cast<WPARAM>(&text), reinterpret_cast<LPARAM>(&text2));
}

void BaseHandler::StatusNotice(const std::string& text)
{
    Send(MainFrame(), UM_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(&text));
}

bool BaseHandler::NothingSelected(const char* function) const
{
    // Without a list the answer is false, so the caller carries on; true means that the user has
    // been told and the function should stop.
    if (!m_list || m_list->Table().SelectedCount() > 0)
        return false;
    StatusNotice(std::string(function) + ": nothing is selected");
    return true;
}

bool BaseHandler::NameAndFlags(int row, std::string& name, std::uint16_t& flags) const
{
    if (!m_list)
        return false;
    const ItemTable& table = m_list->Table();
    // One hold covers the range check and both reads, so flags and name belong to the same row. On
    // false neither output has been touched.
    auto hold = table.Hold();
    if (row < 0 || row >= table.RowCount())
        return false;
    flags = table.GetFlags(row);
    name = table.GetText(row, "Name");
    return true;
}

int BaseHandler::addSourceEntry(const std::string& path, int ignored, int show)
{
    return -1;
}

void BaseHandler::RemoveEntry(const std::string& name) {}
void BaseHandler::RemoveRow(int row) {}

int BaseHandler::AddEntryToTable(ItemTable& table, const std::string& folder, const std::string& name)
{
    // Not 0, which would be the index of a table's first row.
    return -1;
}

bool BaseHandler::Offers(int code) const
{
    // Unzip, FolderSize, Find, Synchronize, Split file and Combine files work on folders only.
    // Filter needs a list (the folder tree has none).
    if (code == JobCode::Filter)
        return m_list != nullptr;
    // Codes not named here are offered, so a new function that needs a folder must be added. View
    // and Edit are refused as well; a handler that supports them has to say so itself.
    return code != JobCode::Unarchive && code != JobCode::CalculateSizes && code != JobCode::Find
        && code != JobCode::Synchronize && code != JobCode::SplitFile && code != JobCode::CombineFiles
        && code != JobCode::View && code != JobCode::Edit;
}

void BaseHandler::FilterRows()
{
    if (!m_list || m_list->Table().KeyIndex() < 0)
        return;
    // A copy: the dialog edits it, and the list keeps its present filter unless the answer is 1.
    FilterForm form = m_list->Filter();
    if (AskUser([&](Prompts& p) { return p.FilterDialog(form) ? 1 : 0; }, 0) != 1)
        return;
    m_list->SetFilter(form);
    Post(m_listerWindow, UM_RECOUNT);
}
void BaseHandler::SplitFile(Lister*) {}
void BaseHandler::CombineFiles(Lister*) {}

std::string BaseHandler::CurrentPath() const
{
    // The copy returned is made under the lock, so a StorePath on another thread cannot change it
    // while the caller reads it.
    std::lock_guard lock(m_pathMutex);
    return m_path;
}

bool BaseHandler::TryMarkBusy()
{
    // The expected value needs a variable of its own, because a failed exchange overwrites it with
    // what was found.
    int idle = 0;
    // Test and set are one atomic step: if two threads call at once while m_busy is 0, one gets
    // true and the other false, without waiting. Further calls answer false until m_busy is 0
    // again.
    return m_busy.compare_exchange_strong(idle, 1);
}

}  // namespace moraine
