// A real lister showing a real pyftpdlib site: from the device list to an address typed into the
// path box (the password asked for), into a folder and back up, and a drop onto the site that
// uploads a copy and leaves the dropped file where it was.
#include "core/DirCache.h"
#include "core/Report.h"
#include "handlers/BaseHandler.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "lister/ZKListView.h"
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

}  // namespace
}  // namespace moraine
