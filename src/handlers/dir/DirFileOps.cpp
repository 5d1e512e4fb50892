// The folder handler's Copy, Copy As, Move, Move As and Delete of the selection, the files dropped
// onto it, and the paths dragged out of it: the selection walks around the file-operation engine.
#include "handlers/dir/DirHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/dir/EntryCommands.h"
#include "handlers/fileops/FileOps.h"
#include "handlers/fileops/OverallProgress.h"
#include "platform/Folder.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/Paths.h"
#include "platform/Thread.h"
#include "platform/Volumes.h"
#include "platform/Window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "DirHandler";

// The other lister's handler and folder for this job: what the job's worker read when it started,
// else (an operation called directly) what the other lister shows now.
struct Target {
    BaseHandler* handler = nullptr;
    std::string path;
    bool folder = false;
};

Target TargetOf(const BaseHandler& self, Lister* other)
{
    const JobDestination& job = self.Destination();
    const JobDestination destination
        = job.handler && job.lister == other ? job : DestinationAt(other, CurrentBaseHandler(other));
    Target target{ destination.handler, destination.path, destination.folderTarget };
    if (target.folder)
        target.path = platform::WithTrailingSlash(target.path);
    return target;
}

void SendText(WindowHandle window, unsigned message, WPARAM wparam, const std::string& text)
{
    Send(window, message, wparam, reinterpret_cast<LPARAM>(&text));
}

// A copy or move that cannot start says why in the status line rather than doing nothing.
const std::string kNotAFolder = kTargetNotAFolder;
const std::string kSameFolder = "Source and target are the same folder";

// How often Delete's steps and removed rows are passed to the window thread.
constexpr auto kToldInterval = std::chrono::milliseconds(50);

// Hands batches of T to `tell` on a thread of its own, in order.
template <class T>
class Teller {
public:
    explicit Teller(std::function<void(const std::vector<T>&)> tell) : m_tell(std::move(tell))
    {
        m_thread.Start([this] { Run(); }, "Delete rows");
    }
    ~Teller()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        m_thread.Join();
    }
    void Pass(std::vector<T> batch)
    {
        if (batch.empty())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_batches.push_back(std::move(batch));
        }
        m_wake.notify_all();
    }
    // Until every batch passed so far has been told.
    void Drain()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_batches.empty() && !m_telling; });
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_ending || !m_batches.empty(); });
            if (m_batches.empty())
                return;
            std::vector<T> batch = std::move(m_batches.front());
            m_batches.pop_front();
            m_telling = true;
            lock.unlock();
            m_tell(batch);
            lock.lock();
            m_telling = false;
            m_wake.notify_all();
        }
    }

    std::function<void(const std::vector<T>&)> m_tell;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<T>> m_batches;
    bool m_telling = false;
    bool m_ending = false;
    Thread m_thread;  // last: started once the rest is there
};

// What Delete has yet to tell the window thread of an item: its step (before it is tried), that
// it is gone, or that its turn is over (the overall figures move on).
struct Told {
    std::size_t index;
    enum Kind { Step, Gone, Over } kind;  // Over: the item's turn is over, done or not
};

// Delete of a selection into the Trash. Two threads take the items in turn while no question is
// needed (an item there, not read-only, taken by the Trash): the command's own and one beside it,
// each with its own engine. An item that needs a question stops both (the other finishes the item
// it holds); it is then asked about on the command's thread, in order, and the two go on after it.
// Steps and removed rows reach the window thread in batches, about twenty times a second, from a
// thread of their own while the deleting goes on; all of them have arrived before any question
// and at the end. Thousands of selected files would otherwise each wait twice for the window.
class SelectionDeleter {
public:
    SelectionDeleter(const std::vector<std::string>& sources, std::atomic<int>& abort, WindowHandle progressTo,
                     std::function<void(const std::vector<Told>&)> tell)
        : m_sources(sources), m_abort(abort), m_ops(JobCode::Delete, abort, progressTo),
          m_beside(JobCode::Delete, abort, 0), m_over(sources.size(), 0), m_teller(std::move(tell))
    {
        m_ops.SetBeforeQuestion([this] { TellAll(); });
    }

    void Run()
    {
        while (!m_abort && m_next < m_sources.size()) {
            m_stop = false;
            if (m_sources.size() - m_next > 1)
                m_thread.Start([this] { Quietly(m_beside); }, "Delete beside");
            Quietly(m_ops);
            m_thread.Join();
            std::sort(m_asking.begin(), m_asking.end());
            for (const std::size_t i : m_asking) {
                if (m_abort)
                    break;
                if (m_ops.Delete(m_sources[i]).sourceGone)
                    Note({ i, Told::Gone });
                Note({ i, Told::Over });
            }
            m_asking.clear();
        }
        TellAll();
    }

private:
    void Quietly(FileOps& ops)
    {
        while (!m_abort && !m_stop) {
            const std::size_t i = m_next++;
            if (i >= m_sources.size())
                return;
            {
                // An item starts only once every item two places before it is over: the other
                // thread is never more than the one item it holds ahead of a question, so an
                // answer (Abort) still finds everything after that item where it was.
                std::unique_lock lock(m_orderMutex);
                m_turn.wait(lock, [&] { return m_stop || m_abort || m_lowestOpen + 1 >= i; });
                if (m_stop || m_abort) {
                    m_next = i; // not started: the next round begins with it
                    return;
                }
            }
            Note({ i, Told::Step });
            bool question = false;
            const FileOps::Result r = ops.DeleteQuietly(m_sources[i], question);
            if (question) {
                {
                    std::lock_guard lock(m_mutex);
                    m_asking.push_back(i);
                }
                Over(i, true);
                return;
            }
            if (r.sourceGone)
                Note({ i, Told::Gone });
            Note({ i, Told::Over });
            Over(i, false);
        }
    }

    // Item i's quiet turn is over (asked about later when `stop`); the thread waiting for it goes on.
    void Over(std::size_t i, bool stop)
    {
        {
            std::lock_guard lock(m_orderMutex);
            m_over[i] = 1;
            while (m_lowestOpen < m_over.size() && m_over[m_lowestOpen])
                ++m_lowestOpen;
            if (stop)
                m_stop = true;
        }
        m_turn.notify_all();
    }

    void Note(Told told)
    {
        std::lock_guard lock(m_mutex);
        m_untold.push_back(told);
        if (std::chrono::steady_clock::now() - m_told >= kToldInterval)
            PassLocked();
    }
    void PassLocked()
    {
        m_teller.Pass(std::move(m_untold));
        m_untold.clear();
        m_told = std::chrono::steady_clock::now();
    }
    void TellAll()
    {
        {
            std::lock_guard lock(m_mutex);
            PassLocked();
        }
        m_teller.Drain();
    }

    const std::vector<std::string>& m_sources;
    std::atomic<int>& m_abort;
    FileOps m_ops;     // the command's thread: asks
    FileOps m_beside;  // the thread beside it: never asks
    std::atomic<std::size_t> m_next{ 0 };
    std::atomic<bool> m_stop{ false };
    std::mutex m_orderMutex; // guards the two that follow
    std::vector<char> m_over; // the items whose quiet turn is over
    std::size_t m_lowestOpen = 0;
    std::condition_variable m_turn;
    std::mutex m_mutex;  // guards what follows
    std::vector<std::size_t> m_asking;
    std::vector<Told> m_untold;
    std::chrono::steady_clock::time_point m_told = std::chrono::steady_clock::now();
    Teller<Told> m_teller;
    Thread m_thread;  // last: joined first
};

void Refuse(const std::string& why)
{
    SendText(MainFrame(), UM_STATUS_TEXT, 0, why);
}

// The end of a copy or move: the progress display closes and both lists count their rows again.
void EndTransfer(WindowHandle lister, Lister* other)
{
    Send(lister, UM_PROGRESS_END);
    Post(lister, UM_RECOUNT);
    if (other)
        Post(other->Handle(), UM_RECOUNT);
}

// The device of the entry `path` (0 when it cannot be examined).
std::uint64_t DeviceOf(const std::string& path)
{
    const std::string plain = platform::WithoutTrailingSlash(path);
    return platform::Folder::Open(platform::ParentPath(plain)).Info(std::string(platform::LastComponent(plain))).device;
}

// Whether the entries of the folder `from` go to the folder `target` on one file system: a move
// there is a rename and goes in one step, so its figures need no walk.
bool OnOneVolume(const std::string& from, const std::string& target)
{
    const std::uint64_t device = DeviceOf(from);
    return device != 0 && device == DeviceOf(target);
}

// The whole command's figures over `sources` (with the sizes the list shows, 0 for a folder): each
// walked for its files when `deep` says so, else counted as one item of that size without looking
// at it (a move on one volume asks the disk nothing more per item); then the clock starts.
void Tally(OverallProgress& overall, const std::vector<std::string>& sources, const std::vector<std::uint64_t>& sizes,
           const std::function<bool(const std::string&)>& deep, const std::atomic<int>& abort)
{
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (deep(sources[i]))
            overall.Add(sources[i], true, abort);
        else
            overall.Add(i < sizes.size() ? sizes[i] : 0);
    }
    overall.Start();
}

// Ends an item's share of the figures however its turn of the loop ends, done or skipped; an item
// the command stopped in counts only with what was finished of it.
struct ItemTurn {
    OverallProgress& overall;
    const std::atomic<int>& abort;
    ~ItemTurn()
    {
        if (!abort.load())
            overall.ItemDone();
    }
};

// A command stopped by Escape or Abort says how far it came: the lister's notice, which its
// status line shows over the figures of the recounts that follow, until the next key or click.
void SayIfStopped(WindowHandle lister, const std::atomic<int>& abort, const OverallProgress& overall)
{
    if (abort.load())
        PostText(lister, UM_LISTER_NOTICE, 0, StoppedText(overall.Figures()));
}

template <typename Picked>
std::vector<std::string> SourcesOf(const std::vector<Picked>& picked)
{
    std::vector<std::string> sources;
    for (const Picked& p : picked)
        sources.push_back(p.source);
    return sources;
}

template <typename Picked>
std::vector<std::uint64_t> SizesOf(const std::vector<Picked>& picked)
{
    std::vector<std::uint64_t> sizes;
    for (const Picked& p : picked)
        sizes.push_back(p.folder ? 0 : p.size);
    return sizes;
}

// The journal of a copy or move of the selection into a folder under the names it has (not As:
// the names are asked as it goes), so that a crash can be taken up at the next start.
template <typename Picked>
std::unique_ptr<JobJournal> SelectionJournal(int code, const std::vector<Picked>& picked, const std::string& into)
{
    if (code != JobCode::Copy && code != JobCode::Move)
        return nullptr;
    JournalJob job{ code, into, {} };
    for (const Picked& entry : picked)
        job.items.push_back({ platform::WithoutTrailingSlash(entry.source), platform::JoinPath(into, entry.name) });
    return JobJournal::Start(job);
}

}  // namespace

std::string DeleteQuestion(int files, int folders, const DeleteConfirmations& confirm)
{
    std::string text = "You are about to delete";
    bool appended = false;
    if (files > 1 && confirm.multiFile) {
        text += " multiple files";
        appended = true;
    } else if (files == 1 && confirm.singleFile) {
        text += " a file";
        appended = true;
    }
    const char* folderText = folders > 1 && confirm.multiFolder ? " multiple folders"
        : folders == 1 && confirm.singleFolder                   ? " a folder"
                                                                 : nullptr;
    if (folderText) {
        if (appended)
            text += " and";
        text += folderText;
        appended = true;
    }
    return appended ? text + "! Are you sure?" : std::string();
}

void DirHandler::SetDeleteConfirmations(std::function<DeleteConfirmations()> confirmations)
{
    m_deleteConfirmations = std::move(confirmations);
}

bool DirHandler::InFolderOrContainer() const
{
    return List() && (containerMode || IsFileSystem());
}

std::vector<DirHandler::Picked> DirHandler::PickSelection() const
{
    std::vector<Picked> picked;
    const ItemTable& table = List()->Table();
    const bool container = containerMode != 0;
    const std::string folder = CurrentPath();
    auto hold = table.Hold();
    for (int i = 0; i < table.RowCount(); ++i) {
        const ItemRow* row = table.RowAt(i);
        if (!row || !row->selected || row->Has(RowFlag::Parent))
            continue;
        Picked p;
        p.key = table.Key(i);
        if (container) {
            p.source = table.GetText(i, "Path");
            p.name = std::string(platform::LastComponent(p.source));
        } else {
            p.name = table.GetText(i, "Name");
            p.source = platform::JoinPath(folder, p.name);
        }
        p.folder = row->Has(RowFlag::Folder);
        if (const std::uint64_t* size = table.GetInt64(i, "Size"))
            p.size = *size;
        picked.push_back(std::move(p));
    }
    return picked;
}

void DirHandler::DeselectKey(const std::string& key)
{
    const int row = List()->Table().DisplayIndexOf(key);
    if (row >= 0)
        List()->SetRowSelected(row, false);
}

void DirHandler::DriveChanged(const std::string& path)
{
    AnnounceDriveChanged(path);
}

// The source left its folder: its row goes from every list showing that folder, a folder's cache
// slot (and those below it) goes too, and the container drops its own row.
void DirHandler::AnnounceGone(const Picked& entry, bool folder)
{
    if (folder)
        List()->BroadcastRemoveSlot(platform::WithTrailingSlash(entry.source));
    if (containerMode) {
        List()->BroadcastDelete(entry.name, platform::ParentPath(entry.source));
        RemoveEntry(entry.source);
    } else {
        List()->BroadcastDelete(entry.name);
    }
}

// --- Copy -------------------------------------------------------------------------------------------

void DirHandler::Copy(Lister* otherLister)
{
    TRACE("Copy()");
    askName = 0;
    CopySelection(otherLister, JobCode::Copy);
}

void DirHandler::CopyAs(Lister* otherLister)
{
    TRACE("CopyAs()");
    askName = 1;
    CopySelection(otherLister, JobCode::CopyAs);
    askName = 0;
}

void DirHandler::CopySelection(Lister* otherLister, int code)
{
    abort = 0;
    if (!InFolderOrContainer())
        return;
    const char* function = code == JobCode::CopyAs ? "Copy As" : "Copy";
    if (NothingSelected(function))
        return;
    const Target target = TargetOf(*this, otherLister);
    if (!target.handler)
        return;
    const std::string here = platform::WithTrailingSlash(CurrentPath());
    const bool local = target.folder;
    if (local && target.path == here && !askName) {
        Refuse(kSameFolder);
        return;
    }
    const int kind = local ? 0 : target.handler->IsBrowseList() ? 0 : target.handler->GetReceiveKind();
    if (!local && kind != 1 && kind != 2) {
        Refuse(kNotAFolder);
        return;
    }

    const std::vector<Picked> picked = PickSelection();
    SendText(ListerWindow(), UM_PROGRESS_BEGIN, picked.size(), "Copying: ");
    OverallProgress overall(ListerWindow());
    Tally(overall, SourcesOf(picked), SizesOf(picked), [local](const std::string&) { return local; }, abort);
    FileOps ops(code, abort, ListerWindow());
    ops.SetOverall(&overall);
    AnnounceThrough(ops, *List());
    const std::unique_ptr<JobJournal> journal = local ? SelectionJournal(code, picked, target.path) : nullptr;
    ops.SetJournal(journal.get());
    std::vector<std::string> batchPaths;
    std::vector<std::uint64_t> batchSizes;
    for (const Picked& entry : picked) {
        if (abort)
            break;
        const ItemTurn turn{ overall, abort };
        std::string name = entry.name;
        if (askName && !AskTargetName("Copy", name))
            continue;
        SendText(ListerWindow(), UM_PROGRESS_STEP, 1, entry.source);
        if (local) {
            const FileOps::Result r = ops.Copy(entry.source, platform::JoinPath(target.path, name));
            if (r.targetExists)
                List()->BroadcastAdd(name, target.path);
            if (r.Done())
                DeselectKey(entry.key);
            if (r.Done() && journal)
                journal->ItemDone(static_cast<std::size_t>(&entry - picked.data()));
        } else if (kind == 2) {
            // A batch takes folders too: the receiver copies them whole.
            batchPaths.push_back(entry.source);
            batchSizes.push_back(entry.size);
            DeselectKey(entry.key);
        } else if (target.handler->AddReference(entry.source, entry.size)) {
            DeselectKey(entry.key);
        }
    }
    if (journal)
        journal->Finish();
    if (!batchPaths.empty() && !abort)
        target.handler->CopyIn(batchPaths, batchSizes);
    EndTransfer(ListerWindow(), otherLister);
    SayIfStopped(ListerWindow(), abort, overall);
    DriveChanged(here);
    if (local)
        DriveChanged(target.path);
}

// --- Move -------------------------------------------------------------------------------------------

void DirHandler::Move(Lister* otherLister)
{
    TRACE("Move()");
    askName = 0;
    MoveSelection(otherLister, JobCode::Move);
}

void DirHandler::MoveAs(Lister* otherLister)
{
    TRACE("MoveAs()");
    askName = 1;
    MoveSelection(otherLister, JobCode::MoveAs);
    askName = 0;
}

void DirHandler::MoveSelection(Lister* otherLister, int code)
{
    if (!InFolderOrContainer())
        return;
    const char* function = code == JobCode::MoveAs ? "Move As" : "Move";
    if (NothingSelected(function))
        return;
    const Target target = TargetOf(*this, otherLister);
    const std::string here = platform::WithTrailingSlash(CurrentPath());
    if (!target.folder || target.path == here) {
        if (target.handler)
            Refuse(target.folder ? kSameFolder : kNotAFolder);
        return;
    }
    abort = 0;
    const std::vector<Picked> picked = PickSelection();
    SendText(ListerWindow(), UM_PROGRESS_BEGIN, picked.size(), "Moving: ");
    OverallProgress overall(ListerWindow());
    // The selection's folder (each entry's own in the container) against the target, once a folder.
    std::map<std::string, bool> across;
    const std::string into = target.path;
    Tally(
        overall, SourcesOf(picked), SizesOf(picked),
        [&](const std::string& source) {
            const std::string from = platform::ParentPath(platform::WithoutTrailingSlash(source));
            auto [at, fresh] = across.try_emplace(from, false);
            if (fresh)
                at->second = !OnOneVolume(from, into);
            return at->second;
        },
        abort);
    FileOps ops(code, abort, ListerWindow());
    ops.SetOverall(&overall);
    AnnounceThrough(ops, *List());
    const std::unique_ptr<JobJournal> journal = SelectionJournal(code, picked, target.path);
    ops.SetJournal(journal.get());
    for (const Picked& entry : picked) {
        if (abort)
            break;
        const ItemTurn turn{ overall, abort };
        std::string name = entry.name;
        if (askName && !AskTargetName("Move", name))
            continue;
        SendText(ListerWindow(), UM_PROGRESS_STEP, 1, entry.source);
        const FileOps::Result r = ops.Move(entry.source, platform::JoinPath(target.path, name));
        if (r.sourceGone)
            AnnounceGone(entry, entry.folder);
        if (r.targetExists)
            List()->BroadcastAdd(name, target.path);
        if (!r.sourceGone && r.Done())
            DeselectKey(entry.key);
        if (r.Done() && journal)
            journal->ItemDone(static_cast<std::size_t>(&entry - picked.data()));
    }
    if (journal)
        journal->Finish();
    EndTransfer(ListerWindow(), otherLister);
    SayIfStopped(ListerWindow(), abort, overall);
    UpdateStatus();
    DriveChanged(here);
    DriveChanged(target.path);
}

// --- Delete -----------------------------------------------------------------------------------------

void DirHandler::Delete()
{
    TRACE("Delete()");
    if (!InFolderOrContainer())
        return;
    ItemTable& table = List()->Table();
    if (const ItemRow* first = table.RowAt(0); first && first->Has(RowFlag::Parent) && first->selected)
        List()->SetRowSelected(0, false);
    if (NothingSelected("Delete"))
        return;
    DeleteConfirmations confirm;
    if (m_deleteConfirmations)
        OnListerThread([&] { confirm = m_deleteConfirmations(); });
    if (!ConfirmDelete(table.SelectedFiles(), table.SelectedFolders(), confirm))
        return;

    abort = 0;
    const std::vector<Picked> picked = PickSelection();
    // The list stays as it is (not in its loading state) while Delete runs: a question about an
    // item is asked with the item in sight, and each deleted row leaves it as it goes.
    SendText(ListerWindow(), UM_PROGRESS_BEGIN, picked.size(), "Deleting: ");
    // Each item goes into the Trash whole: one step, no walk; the list knows the files' sizes.
    OverallProgress overall(ListerWindow());
    for (const Picked& entry : picked)
        overall.Add(entry.folder ? 0 : entry.size);
    overall.Start();
    const std::vector<std::string> sources = SourcesOf(picked);
    SelectionDeleter deleter(sources, abort, ListerWindow(), [&](const std::vector<Told>& batch) {
        OnListerThread([&] {
            for (const Told& t : batch) {
                const Picked& entry = picked[t.index];
                if (t.kind == Told::Gone)
                    AnnounceGone(entry, entry.folder);
                else if (t.kind == Told::Step)
                    SendText(ListerWindow(), UM_PROGRESS_STEP, 1, entry.source);
                else if (!abort)
                    overall.ItemDone();
            }
        });
    });
    deleter.Run();
    Post(ListerWindow(), UM_RECOUNT);
    Send(ListerWindow(), UM_PROGRESS_END);
    SayIfStopped(ListerWindow(), abort, overall);
    DriveChanged(CurrentPath());
}

// --- Dropped files and drags ------------------------------------------------------------------------

int DirHandler::CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t>)
{
    TRACE("CopyIn()");
    if (!List() || containerMode || !IsFileSystem())
        return 0;
    ReceiveDropped(paths, JobCode::CopyIn);
    return 1;
}

int DirHandler::MoveIn(const std::vector<std::string>& paths, std::span<const std::uint64_t>)
{
    TRACE("MoveIn()");
    if (!List() || containerMode || !IsFileSystem())
        return 0;
    const std::string here = platform::WithTrailingSlash(CurrentPath());
    if (!paths.empty() && platform::ParentPath(platform::WithoutTrailingSlash(paths.front())) == here)
        return 0;
    ReceiveDropped(paths, JobCode::MoveIn);
    return 1;
}

void DirHandler::ReceiveDropped(const std::vector<std::string>& paths, int code)
{
    const bool move = code == JobCode::MoveIn;
    const std::string here = platform::WithTrailingSlash(CurrentPath());
    abort = 0;
    SendText(ListerWindow(), UM_PROGRESS_BEGIN, paths.size(), move ? "Moving: " : "Copying: ");
    OverallProgress overall(ListerWindow());
    Tally(overall, paths, {}, [&](const std::string& source) { return !move || !OnOneVolume(source, here); }, abort);
    FileOps ops(code, abort, ListerWindow());
    ops.SetOverall(&overall);
    AnnounceThrough(ops, *List());
    for (const std::string& dropped : paths) {
        if (abort)
            break;
        const ItemTurn turn{ overall, abort };
        SendText(ListerWindow(), UM_PROGRESS_STEP, 1, dropped);
        // The engine refuses a path that is not absolute, and a folder dropped into itself.
        const std::string source = platform::WithoutTrailingSlash(dropped);
        const std::string name(platform::LastComponent(source));
        const platform::EntryInfo before = platform::Folder::Open(platform::ParentPath(source)).Info(name);
        const FileOps::Result r
            = move ? ops.Move(source, platform::JoinPath(here, name)) : ops.Copy(source, platform::JoinPath(here, name));
        if (r.sourceGone) {
            if (before.kind == platform::EntryType::Folder)
                List()->BroadcastRemoveSlot(platform::WithTrailingSlash(source));
            List()->BroadcastDelete(name, platform::ParentPath(source));
        }
        if (r.targetExists)
            List()->BroadcastAdd(name);
    }
    EndTransfer(ListerWindow(), nullptr);
    SayIfStopped(ListerWindow(), abort, overall);
    DriveChanged(here);
    if (move && !paths.empty())
        DriveChanged(paths.front());
}

int DirHandler::FillDropFiles(std::vector<std::string>& paths)
{
    if (!InFolderOrContainer())
        return 0;
    for (const Picked& entry : PickSelection())
        paths.push_back(entry.source);
    return paths.empty() ? 0 : 1;
}

}  // namespace moraine
