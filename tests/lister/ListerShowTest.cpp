// A lister in a window of its own showing a real folder: the header, the rows with their icons,
// the path box, the labels and (in a status bar fed by the lister's status messages) the status
// line. The picture is saved for a look when MORAINE_SHOT names a file.
#include "core/DirCache.h"
#include "core/Report.h"
#include "lister/LabelWnd.h"
#include "lister/ListHeader.h"
#include "lister/ZKListView.h"
#include "lister/ZKListerWnd.h"
#include "platform/IconProvider.h"
#include "settings/Preferences.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace moraine {
namespace {

// The main frame's status bar, as far as a lister reaches it.
class StatusFrame : public Window {
public:
    explicit StatusFrame(LabelWnd& bar)
        : m_bar(bar)
    {
        SetMainFrame(Handle());
    }
    ~StatusFrame() override { SetMainFrame(0); }
    LRESULT OnMessage(unsigned message, WPARAM, LPARAM lparam) override
    {
        if (message == UM_STATUS_TEXT && lparam)
            m_bar.SetText(*reinterpret_cast<const std::string*>(lparam));
        return 0;
    }

private:
    LabelWnd& m_bar;
};

// Counts the pixels of an area that differ from its background (its top-left pixel).
int DrawnPixels(const QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return 0;
    const QRgb background = image.pixel(inside.topLeft());
    int drawn = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            drawn += image.pixel(x, y) != background ? 1 : 0;
    }
    return drawn;
}

TEST(ListerShow, ARealFolderIsDrawnWithHeaderRowsIconsPathBoxLabelsAndStatusLine)
{
    test::TempTree tree;
    tree.Make("Documents/");
    tree.Make("Pictures/");
    tree.Make("notes.txt", "twelve bytes");
    tree.Make("report.pdf", std::string(3000, 'x'));
    tree.Make("script.sh", "#!/bin/sh\n");

    Preferences prefs;
    DirCache cache(4);
    platform::IconProvider icons;
    QWidget window;
    window.resize(520, 360);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* status = new LabelWnd(&window);
    status->setFixedHeight(18);
    StatusFrame frame(*status);
    ListerOptions options;
    options.otherSide = OtherSideButton::Right;
    auto* lister = new ZKListerWnd(&window, prefs, cache, icons, options);
    layout->addWidget(status);
    layout->addWidget(lister, 1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    lister->Workers().WaitAll();

    const std::string folder = tree.Root();
    ASSERT_EQ(Send(lister, UM_GOTOPATH, 0, reinterpret_cast<LPARAM>(&folder)), 1);
    lister->Workers().WaitAll();
    ASSERT_TRUE(lister->List().WaitForIdle(std::chrono::seconds(30))); // the icon pass is done
    QApplication::processEvents();
    lister->Activate();
    QApplication::processEvents();

    ItemTable& table = lister->List().Table();
    EXPECT_EQ(table.FileCount(), 3);
    EXPECT_EQ(table.FolderCount(), 3); // with the parent row
    EXPECT_EQ(lister->PathBox()->text().toStdString(), folder);
    // The path label names the volume (which may have no label); the free label its free space.
    EXPECT_FALSE(lister->FreeLabel()->Text().empty());
    EXPECT_EQ(status->Text(), lister->StatusText());
    EXPECT_EQ(status->Text().rfind("Files:   0 /  3  Folders:   0 /  ", 0), 0u) << status->Text();

    const QImage shot = window.grab().toImage();
    if (const char* file = std::getenv("MORAINE_SHOT"))
        shot.save(QString::fromLocal8Bit(file));
    ZKListView* list = lister->ListWidget();
    const QPoint origin = list->mapTo(&window, QPoint(0, 0));
    // The header, every row (icon and name), the path box, both labels and the status line have
    // something drawn on them.
    EXPECT_GT(DrawnPixels(shot, QRect(origin, QSize(list->width(), kHeaderHeight))), 50);
    const int iconColumn = table.FindColumn("Icon");
    ASSERT_GE(iconColumn, 0);
    int withIcons = 0;
    for (int row = 0; row < table.RowCount(); ++row) {
        const QRect rect = list->RowRect(row).translated(origin);
        ASSERT_FALSE(rect.isEmpty()) << row;
        EXPECT_GT(DrawnPixels(shot, rect), 5) << "row " << row;
        if (table.GetValueAt(row, iconColumn) == 0)
            continue; // the parent row
        ++withIcons;
        EXPECT_GT(DrawnPixels(shot, QRect(rect.left() + 2, rect.top(), 20, rect.height())), 20)
            << "icon " << row;
    }
    EXPECT_EQ(withIcons, 5);
    for (QWidget* part : { static_cast<QWidget*>(lister->PathBox()),
             static_cast<QWidget*>(lister->FreeLabel()), static_cast<QWidget*>(status) }) {
        const QRect rect(part->mapTo(&window, QPoint(0, 0)), part->size());
        EXPECT_GT(DrawnPixels(shot, rect.adjusted(3, 2, -3, -2)), 20) << part->metaObject()->className();
    }
}

} // namespace
} // namespace moraine
