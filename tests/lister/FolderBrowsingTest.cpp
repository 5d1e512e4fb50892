// A real lister browsing the real file system with the folder handler, driven by the mouse as a
// user would: the device list first, double-clicks down into a volume and its folders, the parent
// row and GoParent back up, and the labels showing the volume's label and free space.
#include "core/DirCache.h"
#include "handlers/dir/DirHandler.h"
#include "handlers/dir/DirValues.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "lister/LabelWnd.h"
#include "lister/SettleLister.h"
#include "lister/ZKListView.h"
#include "lister/ZKListerWnd.h"
#include "settings/ListerSettings.h"
#include "platform/IconProvider.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "settings/Preferences.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace moraine {
namespace {

using namespace std::chrono_literals;

class FolderBrowsingTest : public testing::Test {
protected:
    FolderBrowsingTest()
    {
        SetStartupDir(prefs.profile(), 0, ""); // the device list, not a first start's home folder
        lister = std::make_unique<ZKListerWnd>(nullptr, prefs, cache, icons, ListerOptions {});
        lister->resize(500, 400);
        lister->show();
        Settle();
    }
    ~FolderBrowsingTest() override { lister.reset(); }

    // Lets the job that runs and the list's cache build come to their end.
    void Settle() { test::SettleLister(*lister); }

    int RowNamed(const std::string& name)
    {
        const ItemTable& table = lister->List().Table();
        auto hold = table.Hold();
        for (int row = 0; row < table.RowCount(); ++row) {
            if (table.GetText(row, "Name") == name)
                return row;
        }
        return -1;
    }

    // A double-click on the row named `name`, scrolled into view first.
    void DoubleClick(const std::string& name)
    {
        const int row = RowNamed(name);
        ASSERT_GE(row, 0) << "no row " << name << " in " << lister->CurrentPath();
        lister->List().ScrollToRow(row);
        QApplication::processEvents();
        ZKListView* view = lister->ListWidget();
        const QRect rect = view->RowRect(row);
        ASSERT_FALSE(rect.isEmpty()) << name;
        QTest::mouseDClick(view, Qt::LeftButton, {}, rect.center());
        Settle();
    }

    std::string PathLabel() const { return lister->PathLabel()->Text(); }
    std::string FreeLabel() const { return lister->FreeLabel()->Text(); }

    test::TempTree tree;
    Preferences prefs;
    DirCache cache { 10 };
    platform::IconProvider icons;
    std::unique_ptr<ZKListerWnd> lister;
};

TEST_F(FolderBrowsingTest, DownFromTheDeviceListAndBackUp)
{
    tree.Make("outer/inner/file.txt", "x");
    auto* folders = dynamic_cast<DirHandler*>(lister->HandlerAt(1));
    ASSERT_NE(folders, nullptr);
    ASSERT_EQ(lister->Handler(), folders);
    EXPECT_EQ(lister->CurrentPath(), "");
    EXPECT_EQ(PathLabel(), DirHandler::kComputerName);
    ASSERT_GE(RowNamed("/"), 0);

    // Into the root volume and down the components of the tree's path, one double-click each.
    DoubleClick("/");
    EXPECT_EQ(lister->CurrentPath(), "/");
    const std::optional<platform::Volume> root = platform::VolumeOf("/");
    ASSERT_TRUE(root);
    // No volume's path label is empty: without a label it names the mount root.
    EXPECT_EQ(PathLabel(), root->label.empty() ? std::string("/") : DisplayLabel(root->label, root->fsType));
    EXPECT_FALSE(PathLabel().empty());
    const std::string rootFree = FreeLabel();
    EXPECT_EQ(rootFree.substr(rootFree.size() - 2), "MB");
    EXPECT_GT(std::stod(rootFree), 0.0);

    const std::string target = *platform::RealPath(tree.Path("outer/inner")) + "/";
    std::string walked = "/";
    for (std::string_view rest = std::string_view(target).substr(1); !rest.empty();) {
        const std::size_t slash = rest.find('/');
        const std::string component(rest.substr(0, slash));
        rest.remove_prefix(slash + 1);
        DoubleClick(component);
        walked += component + "/";
        ASSERT_EQ(lister->CurrentPath(), walked);
    }
    EXPECT_EQ(lister->PathBox()->text().toStdString(), target);
    ASSERT_GE(RowNamed("file.txt"), 0);
    const std::optional<platform::Volume> volume = platform::VolumeOf(target);
    ASSERT_TRUE(volume);
    EXPECT_EQ(PathLabel(), volume->label.empty() ? volume->root : DisplayLabel(volume->label, volume->fsType));
    EXPECT_EQ(FreeLabel().substr(FreeLabel().size() - 2), "MB");

    // The parent row, then GoParent as the keypad's slash does, back to the device list.
    DoubleClick("..");
    EXPECT_EQ(lister->CurrentPath(), platform::ParentPath(target));
    ASSERT_GE(RowNamed("inner"), 0);
    int climbs = 0;
    while (!lister->CurrentPath().empty() && climbs++ < 64) {
        ASSERT_EQ(lister->StartJob(JobCode::GoParent), 1);
        Settle();
    }
    EXPECT_EQ(lister->CurrentPath(), "");
    EXPECT_EQ(folders->deviceMode, 1);
    EXPECT_EQ(PathLabel(), DirHandler::kComputerName);
    EXPECT_GE(RowNamed("/"), 0);
}

} // namespace
} // namespace moraine
