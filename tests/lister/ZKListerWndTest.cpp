// The lister window: creation, the busy drops, the start folder, history and go-back, widths per
// view kind, drops from other programs, and the status line.
#include "lister/ZKListerWnd.h"
#include "core/DirCache.h"
#include "handlers/DirHandler.h"
#include "handlers/HandlerFixtures.h"
#include "handlers/HandlerJob.h"
#include "lister/FlatButton.h"
#include "platform/IconProvider.h"
#include "platform/UriList.h"
#include "settings/ListerSettings.h"
#include "settings/Preferences.h"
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

// The folder handler, taking drops and recording what was dropped on it.
class DropRecordingDirHandler : public DirHandler {
public:
    using DirHandler::DirHandler;
    int AcceptsDrop() const override { return 1; }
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

private:
    void Record(int code, const std::vector<std::string>& paths)
    {
        std::lock_guard lock(m_mutex);
        m_drops.emplace_back(code, paths);
    }
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, std::vector<std::string>>> m_drops;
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
    // Lets the lister's jobs (and the start folder's refresh) run to their end.
    static void Settle(ZKListerWnd& lister) { lister.Workers().WaitAll(); }
    static LRESULT Goto(ZKListerWnd& lister, const std::string& path, int reread = 0)
    {
        return Send(&lister, UM_GOTOPATH, static_cast<WPARAM>(reread), reinterpret_cast<LPARAM>(&path));
    }
};

TEST_F(ListerTest, CreationTracesInOrderAndStartsOnTheDeviceList)
{
    TraceCapture trace;
    auto lister = MakeLister();
    Settle(*lister);
    EXPECT_EQ(trace.Texts("ZKListerWnd"),
        (std::vector<std::string> { "ZKListerWnd initialized", "Listview opened", "Pathbox opened",
            "FreeBox colors", "Droptarget registered" }));
    EXPECT_EQ(lister->Handler(), lister->HandlerAt(1)); // the folder handler took ""
    EXPECT_EQ(lister->Id(), 50);
    ASSERT_NE(lister->PathLabel(), nullptr);
    for (int id : { kTreeButtonId, kHistoryButtonId, kDevicesButtonId })
        EXPECT_NE(lister->Button(id), nullptr) << id;
    EXPECT_EQ(lister->Button(kTreeButtonId)->geometry(), QRect(400 - 54, 0, 18, 18));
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
    // A new list is loading until its first table is in.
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
    // The folder handler has no view kind yet: nothing is stored.
    EXPECT_EQ(Send(lister.get(), UM_SAVEWIDTHS), 0);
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
    DropRecordingDirHandler* recorder = nullptr;
    ListerOptions options;
    options.makeHandler
        = [&](int index, ZKListerWnd& lister, ListControl& list) -> std::unique_ptr<BaseHandler> {
        if (index != 1)
            return nullptr;
        auto handler = std::make_unique<DropRecordingDirHandler>(&lister, &list);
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

} // namespace
} // namespace moraine
