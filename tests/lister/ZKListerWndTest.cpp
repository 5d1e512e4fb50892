// The lister window: creation, the busy drops, the start folder, history and go-back, widths per
// view kind, drops from other programs, and the status line.
#include "lister/ZKListerWnd.h"
#include "core/DirCache.h"
#include "handlers/dir/DirHandler.h"
#include "handlers/HandlerFixtures.h"
#include "handlers/HandlerJob.h"
#include "handlers/SiteRecord.h"
#include "lister/FlatButton.h"
#include "lister/FolderTree.h"
#include "lister/LabelWnd.h"
#include "lister/ZKListView.h"
#include "platform/Files.h"
#include "platform/IconProvider.h"
#include "platform/Paths.h"
#include "platform/UriList.h"
#include "settings/ListerSettings.h"
#include "settings/Preferences.h"
#include "platform/Volumes.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace moraine {
namespace {

using test::TraceCapture;

// The folder handler on a real file system location, recording the paths it was asked to show
// and what was dropped on it (its own reading and copying are tested with it).
class RecordingDirHandler : public DirHandler {
public:
    using DirHandler::DirHandler;
    int IsFileSystem() const override { return 1; }
    int AcceptsDrop() const override { return 1; }
    void Refresh(const std::string& path, int reread) override
    {
        std::lock_guard lock(m_mutex);
        m_refreshed.push_back(path);
    }
    int CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t>) override
    {
        Record(JobCode::CopyIn, paths);
        return 1;
    }
    int MoveIn(const std::vector<std::string>& paths, std::span<const std::uint64_t>) override
    {
        Record(JobCode::MoveIn, paths);
        return 1;
    }
    std::vector<std::pair<int, std::vector<std::string>>> Drops() const
    {
        std::lock_guard lock(m_mutex);
        return m_drops;
    }
    // Run inside Copy and Delete on the job's worker, when set.
    std::function<void()> duringCopy;
    std::function<void()> duringDelete;
    void Copy(Lister*) override
    {
        if (duringCopy)
            duringCopy();
    }
    void Delete() override
    {
        if (duringDelete)
            duringDelete();
    }
    void ItemContextmenu(int row, ScreenPoint) override { menus.push_back(row); }
    void ListerContextmenu(ScreenPoint) override { menus.push_back(-1); }
    std::vector<int> menus; // the lister's thread: the row of each item menu, -1 for the list's
    std::vector<std::string> Refreshed() const
    {
        std::lock_guard lock(m_mutex);
        return m_refreshed;
    }

private:
    void Record(int code, const std::vector<std::string>& paths)
    {
        std::lock_guard lock(m_mutex);
        m_drops.emplace_back(code, paths);
    }
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, std::vector<std::string>>> m_drops;
    std::vector<std::string> m_refreshed;
};

// The main frame as listers see it: records the status texts, activations and progress requests.
class RecordingFrame : public Window {
public:
    RecordingFrame() { SetMainFrame(Handle()); }
    ~RecordingFrame() override { SetMainFrame(0); }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        switch (message) {
        case UM_STATUS_TEXT:
            statusTexts.push_back(*reinterpret_cast<const std::string*>(lparam));
            break;
        case UM_LISTER_ACTIVATED:
            activated.push_back(reinterpret_cast<Lister*>(lparam));
            break;
        case UM_PROGRESSBAR_SHOW:
        case UM_PROGRESSBAR_RANGE:
        case UM_PROGRESSBAR_SETSTEP:
        case UM_PROGRESSBAR_STEPIT:
        case UM_PROGRESSBAR_POS:
            progress.push_back(Name(message) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
            break;
        default:
            break;
        }
        return 0;
    }
    static std::string Name(unsigned message)
    {
        switch (message) {
        case UM_PROGRESSBAR_SHOW:
            return "show";
        case UM_PROGRESSBAR_RANGE:
            return "range";
        case UM_PROGRESSBAR_SETSTEP:
            return "setstep";
        case UM_PROGRESSBAR_STEPIT:
            return "stepit";
        default:
            return "pos";
        }
    }

    std::vector<std::string> statusTexts;
    std::vector<Lister*> activated;
    std::vector<std::string> progress;
};

class ListerTest : public ::testing::Test {
protected:
    Preferences prefs;
    DirCache cache { 4 };
    platform::IconProvider icons;

    std::unique_ptr<ZKListerWnd> MakeLister(ListerOptions options = {})
    {
        auto lister = std::make_unique<ZKListerWnd>(nullptr, prefs, cache, icons, options);
        lister->resize(400, 300);
        lister->show();
        return lister;
    }
    // A lister whose folder handler is a RecordingDirHandler, put in `recorder`.
    std::unique_ptr<ZKListerWnd> MakeRecordingLister(RecordingDirHandler*& recorder, int number = 0)
    {
        ListerOptions options;
        options.number = number;
        options.makeHandler
            = [&recorder](int index, ZKListerWnd& lister, ListControl& list) -> std::unique_ptr<BaseHandler> {
            if (index != 1)
                return nullptr;
            auto handler = std::make_unique<RecordingDirHandler>(&lister, &list);
            recorder = handler.get();
            return handler;
        };
        return MakeLister(options);
    }
    // Lets the lister's jobs (and the start folder's refresh) run to their end.
    static void Settle(ZKListerWnd& lister) { lister.Workers().WaitAll(); }
    static LRESULT Goto(ZKListerWnd& lister, const std::string& path, int reread = 0)
    {
        return Send(&lister, UM_GOTOPATH, static_cast<WPARAM>(reread), reinterpret_cast<LPARAM>(&path));
    }
};

// A site handler that records what it is asked to show: for the routing of site addresses.
class RecordingSiteHandler : public BaseHandler {
public:
    RecordingSiteHandler(Lister* lister, ListControl* list, std::string scheme)
        : BaseHandler(lister, list), m_scheme(std::move(scheme))
    {
    }
    int CanHandle(const std::string& path) override { return path.rfind(m_scheme, 0) == 0 ? 1 : 0; }
    void Refresh(const std::string& path, int) override
    {
        std::lock_guard lock(m_mutex);
        shown.push_back(path);
    }
    void OpenSite(const SiteRecord& site) override
    {
        std::lock_guard lock(m_mutex);
        shown.push_back("site " + site.address);
    }
    std::vector<std::string> Shown() const
    {
        std::lock_guard lock(m_mutex);
        return shown;
    }

private:
    std::string m_scheme;
    mutable std::mutex m_mutex;
    std::vector<std::string> shown;
};

// sftp:// addresses typed or given go to the SFTP handler, and so do SFTP site records (a
// bookmark, the connect dialog's SFTP choice); every other site record is an FTP site.
TEST_F(ListerTest, SftpAddressesAndSiteRecordsGoToTheSftpHandler)
{
    RecordingSiteHandler* ftp = nullptr;
    RecordingSiteHandler* sftp = nullptr;
    ListerOptions options;
    options.makeHandler = [&](int index, ZKListerWnd& lister, ListControl& list) -> std::unique_ptr<BaseHandler> {
        if (index != 2 && index != 6)
            return nullptr;
        auto handler = std::make_unique<RecordingSiteHandler>(&lister, &list, index == 2 ? "ftp://" : "sftp://");
        (index == 2 ? ftp : sftp) = handler.get();
        return handler;
    };
    auto lister = MakeLister(options);
    Settle(*lister);
    ASSERT_TRUE(ftp && sftp);
    Goto(*lister, "sftp://me@127.0.0.1:2222/srv");
    Settle(*lister);
    EXPECT_EQ(lister->Handler(), sftp);
    for (const char* address : {"sftp://127.0.0.1/x", "ftp.example.org/pub"}) {
        auto site = std::make_unique<SiteRecord>();
        site->address = address;
        Send(lister.get(), UM_OPENSITE, reinterpret_cast<WPARAM>(site.release()), 0);
        Settle(*lister);
    }
    EXPECT_EQ(sftp->Shown(), (std::vector<std::string>{"sftp://me@127.0.0.1:2222/srv", "site sftp://127.0.0.1/x"}));
    EXPECT_EQ(ftp->Shown(), (std::vector<std::string>{"site ftp.example.org/pub"}));
}

TEST_F(ListerTest, CreationTracesInOrderAndStartsOnTheDeviceList)
{
    SetStartupDir(prefs.profile(), 0, "");
    TraceCapture trace;
    auto lister = MakeLister();
    Settle(*lister);
    EXPECT_EQ(trace.Texts("ZKListerWnd"),
        (std::vector<std::string> { "ZKListerWnd initialized", "Listview opened", "Pathbox opened",
            "FreeBox colors", "Droptarget registered" }));
    EXPECT_EQ(lister->Handler(), lister->HandlerAt(1)); // the folder handler took ""
    EXPECT_EQ(lister->Id(), 50);
    ASSERT_NE(lister->PathLabel(), nullptr);
    for (int id : { kTreeButtonId, kHistoryButtonId, kDevicesButtonId }) {
        ASSERT_NE(lister->Button(id), nullptr) << id;
        EXPECT_FALSE(lister->Button(id)->toolTip().isEmpty()) << "a one-letter button says what it does: " << id;
    }
    EXPECT_EQ(lister->Button(kTreeButtonId)->geometry(), QRect(400 - 54, 0, 18, 18));
}

// With no start folder stored, the left lister shows the home folder and the right one the device
// list; a stored empty start folder is the device list, also for the left one.
TEST_F(ListerTest, AFirstStartShowsTheHomeFolderOnTheLeft)
{
    RecordingDirHandler* left = nullptr;
    RecordingDirHandler* right = nullptr;
    {
        auto first = MakeRecordingLister(left, 0);
        auto second = MakeRecordingLister(right, 1);
        Settle(*first);
        Settle(*second);
        EXPECT_EQ(left->Refreshed(), std::vector<std::string>{ platform::WithTrailingSlash(platform::HomeFolder()) });
        EXPECT_EQ(right->Refreshed(), std::vector<std::string>{ "" });
    }
    SetStartupDir(prefs.profile(), 0, "");
    auto again = MakeRecordingLister(left, 0);
    Settle(*again);
    EXPECT_EQ(left->Refreshed(), std::vector<std::string>{ "" });
}

TEST_F(ListerTest, ASecondGotoDuringARefreshIsDropped)
{
    auto lister = MakeLister();
    Settle(*lister);
    // The worker's UM_JOB_START waits for this thread, so the first refresh runs until we pump.
    EXPECT_EQ(Goto(*lister, "/tmp/"), 1);
    BaseHandler* folders = lister->HandlerAt(1);
    EXPECT_TRUE(folders->Busy());
    EXPECT_EQ(Goto(*lister, "cache:"), 0);
    EXPECT_EQ(lister->Handler(), folders); // the cache handler was never asked to take over
    Settle(*lister);
    EXPECT_FALSE(folders->Busy());
    EXPECT_EQ(Goto(*lister, "cache:"), 1);
    EXPECT_EQ(lister->Handler(), lister->HandlerAt(3));
    Settle(*lister);
    EXPECT_EQ(Goto(*lister, "x"), 0); // nobody takes it: the lister stays where it was
    EXPECT_EQ(lister->Handler(), lister->HandlerAt(3));
}

TEST_F(ListerTest, ActionsAreDroppedWhileBusyAndCopyWaitsForALoadingDestination)
{
    TraceCapture trace;
    auto source = MakeLister();
    ListerOptions second;
    second.number = 1;
    auto destination = MakeLister(second);
    Settle(*source);
    Settle(*destination);
    // A destination that is loading (between its handler's BeginNewCache and EndNewCache).
    destination->List().BeginLoading();
    EXPECT_EQ(Send(source.get(), UM_ACTION, JobCode::Copy,
                  reinterpret_cast<LPARAM>(static_cast<Lister*>(destination.get()))),
        0);
    EXPECT_FALSE(source->Handler()->Busy());
    destination->List().EndLoading();
    const LPARAM other = reinterpret_cast<LPARAM>(static_cast<Lister*>(destination.get()));
    EXPECT_EQ(Send(source.get(), UM_ACTION, JobCode::Copy, other), 1);
    EXPECT_EQ(Send(source.get(), UM_ACTION, JobCode::Delete, other), 0);
    Settle(*source);
    const std::vector<std::string> texts = trace.Texts("HandlerJob");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Busy!"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Spawning handler code"), 1);
}

// A command that meets a busy lister is not run, and the status line says so.
TEST_F(ListerTest, ACommandMeetingABusyListerSaysItWasNotRun)
{
    RecordingFrame frame;
    auto source = MakeLister();
    ListerOptions second;
    second.number = 1;
    auto destination = MakeLister(second);
    Settle(*source);
    Settle(*destination);
    QTest::mouseClick(source->PathLabel(), Qt::LeftButton);
    const LPARAM other = reinterpret_cast<LPARAM>(static_cast<Lister*>(destination.get()));
    // The worker's UM_JOB_START waits for this thread, so the first job runs until we pump.
    ASSERT_EQ(Send(source.get(), UM_ACTION, JobCode::Copy, other), 1);
    EXPECT_EQ(Send(source.get(), UM_ACTION, JobCode::Delete, other), 0);
    ASSERT_FALSE(frame.statusTexts.empty());
    EXPECT_EQ(frame.statusTexts.back(), std::string("Delete ") + kNotRunWhileBusy);
    Settle(*source);
    // The job's own recount keeps the notice in sight until the user acts in the lister.
    Send(source.get(), UM_RECOUNT);
    EXPECT_EQ(frame.statusTexts.back(), std::string("Delete ") + kNotRunWhileBusy);
}

// The user's own path request that meets a busy lister is dropped and says so; one that meets
// only the activation's folder check waits for it.
TEST_F(ListerTest, AGotoMeetingABusyListerSaysSo)
{
    test::TempTree tree;
    tree.Make("a/");
    RecordingFrame frame;
    auto lister = MakeLister();
    Settle(*lister);
    QTest::mouseClick(lister->PathLabel(), Qt::LeftButton);
    ASSERT_EQ(Goto(*lister, tree.Root()), 1); // runs until we pump
    EXPECT_EQ(Goto(*lister, tree.Path("a/")), 0);
    ASSERT_FALSE(frame.statusTexts.empty());
    EXPECT_EQ(frame.statusTexts.back(), "Going to " + tree.Path("a/") + " " + kNotRunWhileBusy);
    Settle(*lister);
    ASSERT_EQ(lister->StartJob(JobCode::UpdateDir, lister->List().SlotIndex()), 1);
    EXPECT_EQ(Goto(*lister, tree.Path("a/")), 1);
    Settle(*lister);
    EXPECT_EQ(lister->Handler()->CurrentPath(), tree.Path("a/"));
}

// The check of the shown folder that activating the program starts is waited for: the click that
// activated the window runs its command.
TEST_F(ListerTest, ACommandWaitsForTheActivationsFolderCheck)
{
    auto source = MakeLister();
    ListerOptions second;
    second.number = 1;
    auto destination = MakeLister(second);
    Settle(*source);
    Settle(*destination);
    const LPARAM other = reinterpret_cast<LPARAM>(static_cast<Lister*>(destination.get()));
    ASSERT_EQ(source->StartJob(JobCode::UpdateDir, 0), 1);
    EXPECT_TRUE(source->Handler()->Busy());
    EXPECT_EQ(Send(source.get(), UM_ACTION, JobCode::Copy, other), 1);
    Settle(*source);
}

// A job aimed at the other lister keeps that lister busy until it ends: the user's path change
// meets a busy lister, and the destination sees the source's location as it was at the start.
TEST_F(ListerTest, TheDestinationOfAJobIsBusyUntilTheJobEnds)
{
    RecordingDirHandler* a = nullptr;
    RecordingDirHandler* b = nullptr;
    auto source = MakeRecordingLister(a, 0);
    auto destination = MakeRecordingLister(b, 1);
    Settle(*source);
    Settle(*destination);
    destination->List().EndLoading(); // the recording handler reads nothing
    b->SetPath("/srv/target/");
    Event inCopy { Event::Reset::Manual };
    Event release { Event::Reset::Manual };
    std::string seenPath;
    bool seenTarget = false;
    a->duringCopy = [&] {
        seenPath = a->Destination().path;
        seenTarget = a->Destination().folderTarget;
        inCopy.Set();
        release.Wait();
    };
    const LPARAM other = reinterpret_cast<LPARAM>(static_cast<Lister*>(destination.get()));
    ASSERT_EQ(Send(source.get(), UM_ACTION, JobCode::Copy, other), 1);
    ASSERT_TRUE(PumpingWait(inCopy, std::chrono::seconds(10)));
    EXPECT_TRUE(destination->IsBusy());
    EXPECT_EQ(Goto(*destination, "/tmp/"), 0);
    release.Set();
    Settle(*source);
    EXPECT_EQ(seenPath, "/srv/target/");
    EXPECT_TRUE(seenTarget);
    EXPECT_FALSE(destination->IsBusy());
    EXPECT_FALSE(b->Busy());
    EXPECT_EQ(Goto(*destination, "/tmp/"), 1);
    Settle(*destination);
}

// Path requests from jobs are posted and wait for the job they meet: OpenInOther's destination
// goes to the source's folder once the job is over, and a job's request to its own lister is
// taken up when that job has ended (sending it would have waited for the lister, which waits for
// the job).
TEST_F(ListerTest, AJobsPathRequestIsTakenUpWhenTheJobEnds)
{
    RecordingDirHandler* a = nullptr;
    RecordingDirHandler* b = nullptr;
    auto source = MakeRecordingLister(a, 0);
    auto destination = MakeRecordingLister(b, 1);
    Settle(*source);
    Settle(*destination);
    destination->List().EndLoading(); // the recording handler reads nothing
    a->SetPath("/srv/source/");
    const LPARAM other = reinterpret_cast<LPARAM>(static_cast<Lister*>(destination.get()));
    ASSERT_EQ(Send(source.get(), UM_ACTION, JobCode::OpenInOther, other), 1);
    Settle(*source);
    ProcessMessages();
    Settle(*destination);
    ASSERT_FALSE(b->Refreshed().empty());
    EXPECT_EQ(b->Refreshed().back(), "/srv/source/");

    a->duringDelete = [&] { RequestGotoPath(source->Handle(), "/srv/elsewhere/", 1); };
    ASSERT_EQ(Send(source.get(), UM_ACTION, JobCode::Delete, other), 1);
    Settle(*source);
    ProcessMessages();
    Settle(*source);
    ASSERT_FALSE(a->Refreshed().empty());
    EXPECT_EQ(a->Refreshed().back(), "/srv/elsewhere/");
}

// A cached copy of a folder the lister does not show gains an entry added to that folder.
TEST_F(ListerTest, AnEntryAddedToACachedFolderGoesIntoItsSlot)
{
    test::TempTree tree;
    tree.Make("shown/");
    tree.Make("cached/");
    tree.Make("cached/old", "x");
    auto lister = MakeLister();
    Settle(*lister);
    for (const std::string& folder : { tree.Path("cached/"), tree.Path("shown/") }) {
        ASSERT_EQ(Goto(*lister, folder), 1);
        Settle(*lister);
        ASSERT_TRUE(lister->List().WaitForIdle(std::chrono::seconds(10)));
    }
    tree.Make("cached/new", "xy");
    const std::string folder = tree.Path("cached/");
    const std::string name = "new";
    EXPECT_GE(Send(lister.get(), UM_ADD_TO_CACHED, reinterpret_cast<WPARAM>(&folder),
                  reinterpret_cast<LPARAM>(&name)),
        0);
    SlotSearch found = cache.FindSlot(folder);
    ASSERT_TRUE(found.found);
    SlotLockRef lock;
    ASSERT_TRUE(cache.LockSlot(found.index, lock));
    ItemTable* table = cache.SlotTable(found.index, lock);
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table->DisplayIndexOf("new"), 0);
    EXPECT_GE(table->DisplayIndexOf("old"), 0);
    cache.UnlockSlot(lock);
}

TEST_F(ListerTest, StartFolderFollowsRememberFoldersAndTheExitFolderIsStored)
{
    Profile& profile = prefs.profile();
    SetExitFolder(profile, 0, "cache:");
    SetStartupDir(profile, 0, "x"); // no handler takes it

    prefs.cache.RememberFolders = 0;
    {
        auto lister = MakeLister();
        Settle(*lister);
        EXPECT_EQ(lister->Handler(), lister->HandlerAt(1)); // the device list instead
    }
    prefs.cache.RememberFolders = 1;
    {
        auto lister = MakeLister();
        Settle(*lister);
        EXPECT_EQ(lister->Handler(), lister->HandlerAt(3));
        lister->Handler()->SetPath("cache:");
        ASSERT_EQ(Goto(*lister, "/srv/data/"), 1);
        Settle(*lister);
        lister->Handler()->SetPath("/srv/data/"); // what the folder handler's refresh records
    }
    EXPECT_EQ(ExitFolder(profile, 0), "/srv/data/");
}

// A folder given on the command line wins over the stored start folder.
TEST_F(ListerTest, AStartFolderOfTheCommandLineWinsOverTheStoredOne)
{
    SetStartupDir(prefs.profile(), 0, "x"); // no handler takes it
    prefs.cache.RememberFolders = 0;
    ListerOptions options;
    options.startFolder = "cache:";
    auto lister = MakeLister(options);
    Settle(*lister);
    EXPECT_EQ(lister->Handler(), lister->HandlerAt(3));
}

TEST_F(ListerTest, HistoryKeepsFifteenAndGoBackShowsTheNewest)
{
    auto lister = MakeLister();
    Settle(*lister);
    for (int n = 1; n <= 16; ++n) {
        const std::string path = "/data/f" + std::to_string(n) + "/";
        Send(lister.get(), UM_ADDHISTORY, reinterpret_cast<WPARAM>(&path));
    }
    const std::string again = "/data/f9/";
    Send(lister.get(), UM_ADDHISTORY, reinterpret_cast<WPARAM>(&again));
    const auto entries = lister->HistoryMenuEntries();
    ASSERT_EQ(entries.size(), 15u);
    EXPECT_EQ(entries[0], (std::pair<int, std::string> { 5000, "/data/f9/" }));
    EXPECT_EQ(entries[1], (std::pair<int, std::string> { 5001, "/data/f16/" }));
    EXPECT_EQ(entries[14], (std::pair<int, std::string> { 5014, "/data/f2/" }));

    // Go-back goes to the newest path once the job that asked for it has ended.
    EXPECT_EQ(Send(lister.get(), UM_GOBACK), 0);
    EXPECT_FALSE(lister->Handler()->Busy());
    QApplication::processEvents(); // the posted go-back
    EXPECT_TRUE(lister->Handler()->Busy());
    Settle(*lister);
}

TEST_F(ListerTest, WidthsStoredForOneViewKindAreNotAppliedToAnother)
{
    auto lister = MakeLister();
    Settle(*lister);
    ItemTable& table = lister->List().Table();
    table.DefineColumns({ { "Name", ColumnKind::Text, 15, 0 }, { "Size", ColumnKind::Int64, 10, 2 } });
    const int builtIn = table.Column(0).width;
    SetColumnWidth(prefs.profile(), 0, 2, 0, 321);
    Send(lister.get(), UM_LOADWIDTHS, 1);
    EXPECT_EQ(table.Column(0).width, builtIn);
    Send(lister.get(), UM_LOADWIDTHS, 2);
    EXPECT_EQ(table.Column(0).width, 321);
    // The folder handler shows the device list: its widths go under view kind 1 only.
    EXPECT_EQ(Send(lister.get(), UM_SAVEWIDTHS), 1);
    EXPECT_EQ(ColumnWidth(prefs.profile(), 0, 2, 0), 321);
}

// A drop carrying `paths` as other programs send it, with the keys held.
void Drop(QWidget& target, const std::vector<std::string>& paths, Qt::KeyboardModifiers keys)
{
    QMimeData data;
    const std::string list = platform::ToUriList(paths);
    data.setData(platform::kUriListMime, QByteArray(list.data(), static_cast<qsizetype>(list.size())));
    const QPointF at(100, 100);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // A drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(at.toPoint(), offered, &data, Qt::NoButton, keys);
    QApplication::sendEvent(&target, &enter);
    QDropEvent drop(at, offered, &data, Qt::NoButton, keys);
    QApplication::sendEvent(&target, &drop);
}

TEST_F(ListerTest, ADropFromOutsideRunsCopyInOrMoveInByTheKeys)
{
    test::TempTree tree;
    const std::vector<std::string> paths { tree.Path("a.txt"), tree.Path("odd \xff name") };
    RecordingDirHandler* recorder = nullptr;
    ListerOptions options;
    options.makeHandler
        = [&](int index, ZKListerWnd& lister, ListControl& list) -> std::unique_ptr<BaseHandler> {
        if (index != 1)
            return nullptr;
        auto handler = std::make_unique<RecordingDirHandler>(&lister, &list);
        recorder = handler.get();
        return handler;
    };
    auto lister = MakeLister(options);
    Settle(*lister);
    ASSERT_EQ(lister->Handler(), recorder);

    struct Case {
        const char* name;
        Qt::KeyboardModifiers keys;
        int code;
    };
    const Case cases[] = {
        { "no key moves", Qt::NoModifier, JobCode::MoveIn },
        { "ctrl copies", Qt::ControlModifier, JobCode::CopyIn },
        { "ctrl+shift links, which copies", Qt::ControlModifier | Qt::ShiftModifier, JobCode::CopyIn },
        { "shift alone moves", Qt::ShiftModifier, JobCode::MoveIn },
    };
    for (const Case& c : cases) {
        Drop(*lister, paths, c.keys);
        Settle(*lister);
    }
    const auto drops = recorder->Drops();
    ASSERT_EQ(drops.size(), std::size(cases));
    for (std::size_t i = 0; i < drops.size(); ++i) {
        EXPECT_EQ(drops[i].first, cases[i].code) << cases[i].name;
        EXPECT_EQ(drops[i].second, paths) << cases[i].name;
    }

    // While a job runs the drop is refused; a list without file URIs drops nothing.
    ASSERT_EQ(Goto(*lister, tree.Root()), 1);
    Drop(*lister, paths, Qt::NoModifier);
    Settle(*lister);
    Drop(*lister, { "relative/only" }, Qt::NoModifier);
    Settle(*lister);
    EXPECT_EQ(recorder->Drops().size(), std::size(cases));
}

TEST_F(ListerTest, TreeModeSwapsInTheTreeHandlerAndBack)
{
    auto lister = MakeLister();
    Settle(*lister);
    BaseHandler* folders = lister->Handler();
    folders->SetPath("/srv/");
    int changes = 0;
    QObject::connect(lister.get(), &ZKListerWnd::TreeModeChanged, [&](bool) { ++changes; });
    lister->OnCommand(kTreeButtonId);
    EXPECT_TRUE(lister->ShowsTree());
    EXPECT_EQ(lister->Handler(), lister->HandlerAt(4));
    EXPECT_TRUE(lister->ListWidget()->isHidden());
    EXPECT_FALSE(lister->Tree()->isHidden());
    lister->OnCommand(kTreeButtonId); // the tree's refresh still runs: the switch waits
    EXPECT_TRUE(lister->ShowsTree());
    Settle(*lister);
    lister->OnCommand(kTreeButtonId);
    EXPECT_FALSE(lister->ShowsTree());
    EXPECT_EQ(lister->Handler(), folders);
    EXPECT_EQ(folders->CurrentPath(), "/srv/");
    EXPECT_EQ(lister->PathBox()->text(), QStringLiteral("/srv/"));
    EXPECT_EQ(changes, 2);
}

// Three files of 512 bytes (one selected) and two folders, as a handler leaves the table.
void FillThreeFilesTwoFolders(ListControl& list)
{
    ItemTable& table = list.Table();
    table.DefineColumns({ { "Name", ColumnKind::Text, 15, 0 }, { "Size", ColumnKind::Int64, 10, 2 } });
    table.SetKeyColumn("Name");
    for (const char* name : { "a", "b", "c" })
        table.AddRow(RowFlag::HasSize, -1, { { "Name", name }, { "Size", std::uint64_t { 512 } } });
    for (const char* name : { "d1", "d2" })
        table.AddRow(RowFlag::Folder, -1, { { "Name", name } });
    table.SetSelected(table.DisplayIndexOf("b"), true);
    list.EndLoading();
}

TEST_F(ListerTest, TheActiveListerPostsItsStatusLine)
{
    RecordingFrame frame;
    RecordingDirHandler* recorder = nullptr;
    SetStartupDir(prefs.profile(), 0, ""); // both on the device list
    auto lister = MakeRecordingLister(recorder);
    auto other = MakeLister();
    Settle(*lister);
    Settle(*other);
    FillThreeFilesTwoFolders(lister->List());

    Send(lister.get(), UM_RECOUNT);
    EXPECT_EQ(lister->StatusText(), "Files:   1 /  3  Folders:   0 /  2  KBytes:        0 /       1");
    EXPECT_TRUE(frame.statusTexts.empty()); // not the active lister yet

    // A click anywhere on the lister makes it the active one, which shows its figures.
    QTest::mouseClick(lister->PathLabel(), Qt::LeftButton);
    EXPECT_TRUE(lister->IsActive());
    ASSERT_EQ(frame.activated.size(), 1u);
    EXPECT_EQ(frame.activated[0], static_cast<Lister*>(lister.get()));
    ASSERT_EQ(frame.statusTexts.size(), 1u);
    EXPECT_EQ(frame.statusTexts[0], lister->StatusText());
    EXPECT_EQ(lister->PathLabel()->BackgroundColor(), prefs.appearance.LabelBackgroundHi);
    QTest::mouseClick(lister->PathBox(), Qt::LeftButton);
    EXPECT_EQ(frame.activated.size(), 1u); // already active

    prefs.StatusNumberAsKB = 0;
    Send(lister.get(), UM_RECOUNT);
    const std::string total = QStringLiteral("%1").arg(QLocale::system().toString(1536), 8).toStdString();
    EXPECT_EQ(frame.statusTexts.back(), "Files:   1 /  3  Folders:   0 /  2  Bytes:      512 /" + total);

    // The device list's handler shows no counts; nor does a list still loading.
    Send(other.get(), UM_RECOUNT);
    EXPECT_EQ(other->StatusText(), "");
    lister->List().BeginLoading();
    Send(lister.get(), UM_RECOUNT);
    EXPECT_EQ(frame.statusTexts.back(), "");
    lister->Deactivate();
    EXPECT_EQ(lister->PathLabel()->BackgroundColor(), prefs.appearance.LabelBackground);
}

TEST_F(ListerTest, AChangedVolumeBringsBackTheActiveListersStatusLine)
{
    test::TempTree tree;
    tree.Make("shown/a.txt", "x");
    RecordingFrame frame;
    auto lister = MakeLister();
    Settle(*lister);
    ASSERT_EQ(Goto(*lister, tree.Path("shown/")), 1);
    Settle(*lister);
    QTest::mouseClick(lister->PathLabel(), Qt::LeftButton);
    ASSERT_TRUE(lister->IsActive());
    // A job of the other lister wrote its progress there meanwhile.
    const std::string progress = "Moving: /elsewhere/b.txt";
    Send(MainFrame(), UM_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(&progress));
    const std::string root = platform::VolumeOf(tree.Root())->root;
    Send(lister.get(), UM_DRIVE_UPDATE, reinterpret_cast<WPARAM>(&root));
    ASSERT_FALSE(frame.statusTexts.empty());
    EXPECT_EQ(frame.statusTexts.back(), lister->StatusText());
    EXPECT_NE(lister->StatusText().find("Files:"), std::string::npos);
}

// The search results count their own rows: the figures of the folder shown before never stay on
// the status line.
TEST_F(ListerTest, TheContainerCountsItsOwnRows)
{
    test::TempTree tree;
    tree.Make("shown/a.txt", "x");
    tree.Make("shown/b.txt", "y");
    RecordingFrame frame;
    auto lister = MakeLister();
    Settle(*lister);
    QTest::mouseClick(lister->PathLabel(), Qt::LeftButton);
    ASSERT_EQ(Goto(*lister, tree.Path("shown/")), 1);
    Settle(*lister);
    ProcessMessages();
    ASSERT_NE(lister->StatusText().find("Files:   0 /  2"), std::string::npos) << lister->StatusText();

    ASSERT_EQ(Goto(*lister, "container:"), 1);
    Settle(*lister);
    ProcessMessages();
    EXPECT_NE(lister->StatusText().find("Files:   0 /  0"), std::string::npos) << lister->StatusText();
    ASSERT_FALSE(frame.statusTexts.empty());
    EXPECT_EQ(frame.statusTexts.back(), lister->StatusText());
}

TEST_F(ListerTest, ARightClickOpensTheRowsOrTheListsMenuUnlessBusy)
{
    RecordingDirHandler* recorder = nullptr;
    auto lister = MakeRecordingLister(recorder);
    Settle(*lister);
    FillThreeFilesTwoFolders(lister->List());
    ZKListView* list = lister->ListWidget();
    QApplication::processEvents(); // the list takes in its new rows
    const QPoint onRow = list->RowRect(1).center();
    ASSERT_FALSE(list->RowRect(1).isEmpty());
    const QPoint belowRows(10, list->RowRect(4).bottom() + 20);
    QTest::mouseClick(list, Qt::RightButton, {}, onRow);
    QTest::mouseClick(list, Qt::RightButton, {}, belowRows);
    const std::string path = "/srv/";
    ASSERT_EQ(Goto(*lister, path), 1); // a job runs until we pump
    QTest::mouseClick(list, Qt::RightButton, {}, onRow);
    Settle(*lister);
    EXPECT_EQ(recorder->menus, (std::vector<int> { 1, -1 }));
}

TEST_F(ListerTest, EnterInThePathBoxGoesToItsPathAsBytes)
{
    RecordingDirHandler* recorder = nullptr;
    SetStartupDir(prefs.profile(), 0, ""); // the device list first
    auto lister = MakeRecordingLister(recorder);
    Settle(*lister);
    QTest::keyClicks(lister->PathBox(), "/srv/typed/");
    QTest::keyClick(lister->PathBox(), Qt::Key_Return);
    Settle(*lister);
    // A path the handler showed goes back unchanged, even when it is not UTF-8.
    const std::string odd = "/srv/caf\xe9/";
    Send(lister.get(), UM_SETPATHTEXT, 0, reinterpret_cast<LPARAM>(&odd));
    QTest::keyClick(lister->PathBox(), Qt::Key_Enter);
    Settle(*lister);
    EXPECT_EQ(recorder->Refreshed(), (std::vector<std::string> { "", "/srv/typed/", odd }));

    // "D" goes to the device list; typing "cache:" switches to the cache handler.
    lister->OnCommand(kDevicesButtonId);
    Settle(*lister);
    EXPECT_EQ(recorder->Refreshed().back(), "");
    lister->PathBox()->clear();
    QTest::keyClicks(lister->PathBox(), "CACHE:");
    QTest::keyClick(lister->PathBox(), Qt::Key_Return);
    EXPECT_EQ(lister->Handler(), lister->HandlerAt(3));
    Settle(*lister);
}

TEST_F(ListerTest, ProgressDrivesTheFramesItemBarForOneListerAtATime)
{
    RecordingFrame frame;
    auto first = MakeLister();
    ListerOptions second;
    second.number = 1;
    auto other = MakeLister(second);
    Settle(*first);
    Settle(*other);
    const std::string copying = "Copying: ";
    const std::string a = "a.txt";
    const std::string b = "b.txt";
    auto text = [](const std::string& s) { return reinterpret_cast<LPARAM>(&s); };
    Send(first.get(), UM_PROGRESS_BEGIN, 2, text(copying));
    Send(other.get(), UM_PROGRESS_BEGIN, 9, text(copying)); // another lister has the bar: text only
    Send(first.get(), UM_PROGRESS_STEP, 1, text(a)); // the first step does not move the bar
    Send(other.get(), UM_PROGRESS_STEP, 1, text(b));
    Send(first.get(), UM_PROGRESS_STEP, 1, text(b));
    Send(first.get(), UM_PROGRESS_STEP, 0, text(a)); // text only
    Send(other.get(), UM_PROGRESS_END);
    Send(first.get(), UM_PROGRESS_END);
    Send(first.get(), UM_BYTES_BEGIN, 1000);
    Send(first.get(), UM_BYTES_POS, 500);
    Send(first.get(), UM_BYTES_END);
    EXPECT_EQ(frame.progress,
        (std::vector<std::string> { "range 1 2", "setstep 1 1", "pos 1 0", "show 1 1", "stepit 1 0",
            "stepit 1 0", "pos 1 0", "show 1 0", "range 0 1000", "pos 0 0", "show 0 1", "pos 0 500",
            "pos 0 0", "show 0 0" }));
    EXPECT_EQ(frame.statusTexts,
        (std::vector<std::string> {
            "Copying: a.txt", "Copying: b.txt", "Copying: b.txt", "Copying: a.txt" }));

    // Once the first has ended, the other may drive the bar.
    Send(other.get(), UM_PROGRESS_BEGIN, 3, text(copying));
    EXPECT_EQ(frame.progress.back(), "show 1 1");
    Send(other.get(), UM_PROGRESS_END);
}

TEST_F(ListerTest, LabelsShowTheHandlersTextsAndTheMultiWindowTitleJoinsThem)
{
    auto lister = MakeLister();
    Settle(*lister);
    const std::string path = "/home/user/";
    const std::string free = "1.5 GB";
    Send(lister.get(), UM_SETLABELS, reinterpret_cast<WPARAM>(&path), reinterpret_cast<LPARAM>(&free));
    EXPECT_EQ(lister->PathLabel()->Text(), path);
    EXPECT_EQ(lister->FreeLabel()->Text(), free);

    QWidget frame;
    ListerOptions options;
    options.multiWindow = true;
    auto own = std::make_unique<ZKListerWnd>(&frame, prefs, cache, icons, options);
    Settle(*own);
    EXPECT_EQ(own->PathLabel(), nullptr);
    Send(own.get(), UM_SETLABELS, reinterpret_cast<WPARAM>(&path), reinterpret_cast<LPARAM>(&free));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("/home/user/   (1.5 GB free)"));
    const std::string none;
    Send(own.get(), UM_SETLABELS, reinterpret_cast<WPARAM>(&path), reinterpret_cast<LPARAM>(&none));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("/home/user/"));
    own.reset();
}

} // namespace
} // namespace moraine
