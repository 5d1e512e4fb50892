// A real lister showing a real pyftpdlib site: from the device list to an address typed into the
// path box (the password asked for), into a folder and back up, and a drop onto the site that
// uploads a copy and leaves the dropped file where it was; a connection given up on returns to
// the folder shown before.
#include "core/DirCache.h"
#include "core/Report.h"
#include "handlers/BaseHandler.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "lister/ZKListView.h"
#include "lister/LabelWnd.h"
#include "lister/ZKListerWnd.h"
#include "platform/IconProvider.h"
#include "platform/UriList.h"
#include "settings/Preferences.h"
#include "support/FtpServers.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace moraine {
namespace {

using namespace std::chrono_literals;

// The main frame as far as the lister and its handler reach it: the questions.
class PromptFrame : public Window {
public:
    PromptFrame() { SetMainFrame(Handle()); }
    ~PromptFrame() override { SetMainFrame(0); }
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == UM_REPORT)
            return AnswerReport(prompts, wparam, lparam);
        if (message == UM_ASK)
            return AnswerAsk(prompts, wparam, lparam);
        return 0;
    }
    test::ScriptedPrompts prompts;
};

class FtpLister : public testing::Test {
protected:
    void Settle()
    {
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
            lister->WaitForAllJobs(std::chrono::milliseconds::max());
            ASSERT_TRUE(lister->List().WaitForIdle(30s));
        }
        QApplication::processEvents();
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        const ItemTable& table = lister->List().Table();
        auto hold = table.Hold();
        for (int row = 0; row < table.RowCount(); ++row)
            names.emplace_back(table.GetText(row, "Name"));
        return names;
    }
    int Row(const std::string& name)
    {
        const std::vector<std::string> names = Names();
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }

    test::TempTree tree;
    PromptFrame frame;
    Preferences prefs;
    DirCache cache{10};
    platform::IconProvider icons;
    std::unique_ptr<ZKListerWnd> lister;
};

TEST_F(FtpLister, FromTheDeviceListToASiteIntoAFolderAndBack)
{
    tree.Make("site/sub/inner.txt", "inner");
    tree.Make("site/top.txt", "top");
    tree.Make("drop/dropped.txt", "dropped");
    test::PyFtpServer server;
    if (!server.Start(tree.Path("site"))) {
        if (test::ServersRequired())
            FAIL() << server.Error();
        GTEST_SKIP() << server.Error();
    }
    ListerOptions options;
    options.startFolder = "";
    lister = std::make_unique<ZKListerWnd>(nullptr, prefs, cache, icons, options);
    lister->resize(500, 400);
    lister->show();
    Settle();
    ASSERT_EQ(lister->CurrentPath(), "");

    const std::string root = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/";
    frame.prompts.AnswerPassword(std::string(test::kFtpPassword));
    lister->PathBox()->setFocus();
    lister->PathBox()->setText(QString::fromStdString("ftp://tester@127.0.0.1:" + std::to_string(server.Port()) + "/"));
    QTest::keyClick(lister->PathBox(), Qt::Key_Return);
    Settle();
    ASSERT_EQ(lister->CurrentPath(), root) << testing::PrintToString(frame.prompts.Questions().size());
    EXPECT_EQ(lister->PathBox()->text().toStdString(), root);
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "top.txt"}));

    ASSERT_EQ(lister->StartJob(JobCode::OpenItem, Row("sub")), 1);
    Settle();
    EXPECT_EQ(lister->CurrentPath(), root + "sub");
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "inner.txt"}));
    ASSERT_EQ(lister->StartJob(JobCode::OpenItem, Row("..")), 1);
    Settle();
    EXPECT_EQ(lister->CurrentPath(), root);

    // A drop that would move copies: the site gets the file, the folder keeps it.
    const std::string dropped = tree.Path("drop/dropped.txt");
    QMimeData data;
    const std::string uris = platform::ToUriList({dropped});
    data.setData(platform::kUriListMime, QByteArray(uris.data(), static_cast<qsizetype>(uris.size())));
    QWidget* target = lister.get();
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
    // A drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    Settle();
    Settle();
    std::ifstream uploaded(tree.Path("site/dropped.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(uploaded), {}), "dropped");
    EXPECT_TRUE(std::filesystem::exists(dropped));
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "dropped.txt", "top.txt"}));
    EXPECT_TRUE(frame.prompts.Questions().empty()) << frame.prompts.Questions().front().text;
    lister.reset();
}

// The connect dialog cancelled, or a login the server refuses: the lister shows the folder it
// showed before, through the folder handler again, with that folder's labels.
TEST_F(FtpLister, AConnectionGivenUpOnReturnsToTheFolder)
{
    tree.Make("here/file.txt", "x");
    tree.Make("site/top.txt", "top");
    test::PyFtpServer server;
    if (!server.Start(tree.Path("site"))) {
        if (test::ServersRequired())
            FAIL() << server.Error();
        GTEST_SKIP() << server.Error();
    }
    ListerOptions options;
    options.startFolder = tree.Path("here/");
    lister = std::make_unique<ZKListerWnd>(nullptr, prefs, cache, icons, options);
    lister->resize(500, 400);
    lister->show();
    Settle();
    ASSERT_EQ(lister->CurrentPath(), tree.Path("here/"));
    const std::string folderLabel = lister->PathLabel()->Text();
    ASSERT_FALSE(lister->FreeLabel()->Text().empty());

    const std::string refused =
        "ftp://" + std::string(test::kFtpUser) + "@127.0.0.1:" + std::to_string(server.Port()) + "/";
    for (const std::string& typed : {std::string("ftp://"), refused}) {
        SCOPED_TRACE(typed);
        frame.prompts.AnswerPassword(std::string("wrong"));  // asked for the refused login only
        lister->PathBox()->setFocus();
        lister->PathBox()->setText(QString::fromStdString(typed));
        QTest::keyClick(lister->PathBox(), Qt::Key_Return);
        // As the window's own loop runs: events only, never a wait for the job, so that what the
        // job asks for at its end meets the job still running.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        bool started = false;
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            started = started || lister->Workers().Running() > 0;
        } while ((!started || lister->Workers().Running() > 0) && std::chrono::steady_clock::now() < deadline);
        Settle();
        EXPECT_EQ(lister->CurrentPath(), tree.Path("here/"));
        EXPECT_EQ(lister->Handler(), lister->HandlerAt(1)) << "the folder handler shows it again";
        EXPECT_EQ(lister->PathLabel()->Text(), folderLabel);
        EXPECT_FALSE(lister->FreeLabel()->Text().empty()) << "the free space, not a site's state";
        EXPECT_EQ(Names(), (std::vector<std::string>{"..", "file.txt"}));
    }
    lister.reset();
}

}  // namespace
}  // namespace moraine
