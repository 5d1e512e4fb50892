// The rebar: rows by break flags, band widths within a row, grippers shown or not, a band dragged
// to another width and into other rows, and a band layout stored and restored.
#include "frame/CReBar.h"

#include "frame/BandLayout.h"
#include "platform/Store.h"
#include "settings/Profile.h"
#include "support/TempTree.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace moraine;

namespace {

constexpr int kWidth = 600;

// The child heights of the frame's pieces, by band id.
struct Piece {
    int minHeight;
    int childHeight;
};
const std::map<int, Piece> kPieces = { { 21, { 20, 20 } }, { 20, { 16, 16 } }, { 50, { 0, 350 } },
    { 51, { 0, 350 } }, { 12, { 50, 50 } }, { 22, { 16, 16 } } };

class CReBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        desk.setGeometry(QGuiApplication::primaryScreen()->geometry());
        desk.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&desk));
    }

    std::unique_ptr<CReBar> MakeBar()
    {
        auto bar = std::make_unique<CReBar>(
            &desk, RBS_BANDBORDERS, CControlBarEx::kAlignTop | CControlBarEx::kBorderBottom);
        bar->setGeometry(0, 50, kWidth, 600);
        bar->show();
        return bar;
    }

    // The modular layout as stored in `profile`, one plain child per band.
    std::unique_ptr<CReBar> ModularBar(const Profile& profile, bool grippers)
    {
        auto bar = MakeBar();
        // The six bands of the pieces below (the Bookmarks Bar's seventh is the frame tests').
        for (int i = 0; i < kModularBandCount - 1; ++i) {
            const BandSetting setting = ReadBand(profile, true, i);
            auto* child = new QWidget;
            child->setObjectName(QString::number(setting.id));
            const Piece piece = kPieces.at(setting.id);
            bar->InsertBand(i, BandFromSetting(setting, child, piece.minHeight, piece.childHeight, grippers));
        }
        return bar;
    }

    std::vector<std::vector<int>> Rows(const CReBar& bar) const
    {
        std::vector<std::vector<int>> rows(static_cast<size_t>(bar.RowCount()));
        for (int i = 0; i < bar.BandCount(); ++i) {
            BandInfo band;
            bar.GetBandInfo(i, band);
            rows[static_cast<size_t>(bar.RowOf(i))].push_back(band.id);
        }
        return rows;
    }

    QRect Rect(const CReBar& bar, int id) const { return bar.GetRect(bar.IdToIndex(id)); }
    QPoint Gripper(const CReBar& bar, int id) const { return Rect(bar, id).topLeft() + QPoint(5, 5); }

    QWindow* Window() { return desk.windowHandle(); }
    // A press on `from`, moves through `path` and a release at its end (bar coordinates).
    void Drag(CReBar& bar, QPoint from, const std::vector<QPoint>& path)
    {
        QTest::mouseMove(Window(), bar.mapTo(&desk, from));
        QTest::mousePress(Window(), Qt::LeftButton, {}, bar.mapTo(&desk, from));
        for (QPoint p : path)
            QTest::mouseMove(Window(), bar.mapTo(&desk, p));
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, bar.mapTo(&desk, path.back()));
    }

    QWidget desk;
    test::TempTree tree;
    platform::Store store { tree.Path("Moraine.conf") };
    Profile profile { store };
};

} // namespace

TEST_F(CReBarTest, TheDefaultModularLayoutHasFiveRowsWithTheListersSideBySide)
{
    auto bar = ModularBar(profile, true);
    EXPECT_EQ(Rows(*bar), (std::vector<std::vector<int>> { { 21 }, { 20 }, { 50, 51 }, { 12 }, { 22 } }));
    // Rows follow each other with the 2-pixel line between them.
    EXPECT_EQ(Rect(*bar, 21), QRect(0, 0, kWidth, 20));
    EXPECT_EQ(Rect(*bar, 20), QRect(0, 22, kWidth, 16));
    EXPECT_EQ(Rect(*bar, 50), QRect(0, 40, 290, 350));
    EXPECT_EQ(Rect(*bar, 51), QRect(290, 40, kWidth - 290, 350)); // the last band takes the rest
    EXPECT_EQ(Rect(*bar, 12), QRect(0, 392, kWidth, 50));
    EXPECT_EQ(Rect(*bar, 22), QRect(0, 444, kWidth, 16));
    EXPECT_EQ(bar->CalcFixedLayout(false, true), QSize(kWidth, 460 + CControlBarEx::kBorderWidth));
    EXPECT_EQ(bar->CalcFixedLayout(true, true), QSize(0x7FFF, 460 + CControlBarEx::kBorderWidth));

    // A child sits right of its band's header, as high as its band.
    QWidget* lister = bar->findChild<QWidget*>(QStringLiteral("51"));
    ASSERT_NE(lister, nullptr);
    EXPECT_EQ(lister->parentWidget(), bar.get());
    EXPECT_EQ(
        lister->geometry(), QRect(290 + bar->HeaderWidth(3), 40, kWidth - 290 - bar->HeaderWidth(3), 350));
    EXPECT_TRUE(lister->isVisible());

    // A hidden band takes no room, and its child is hidden with it.
    BandInfo band;
    ASSERT_TRUE(bar->GetBandInfo(1, band));
    band.style |= RBBS_HIDDEN;
    bar->SetBandInfo(1, band);
    EXPECT_EQ(bar->GetRect(1), QRect());
    EXPECT_FALSE(band.child->isVisible());
    EXPECT_EQ(Rect(*bar, 50).top(), 22);
    EXPECT_FALSE(bar->GetBandInfo(6, band));
    EXPECT_EQ(bar->IdToIndex(77), -1);
}

TEST_F(CReBarTest, BandsInARowTakeTheirWidthsWithinTheBar)
{
    struct Case {
        const char* name;
        std::vector<int> widths; // cx of the bands of one row
        std::vector<int> expected;
    };
    // Minimum band width: a 10-pixel gripper header + 100.
    const std::vector<Case> cases = {
        { "zero widths take the minimum, the last the rest", { 0, 0 }, { 110, kWidth - 110 } },
        { "a row too wide narrows from the right", { 300, 300, 300 }, { 300, 190, 110 } },
        { "a width below the minimum is raised to it", { 50, 200 }, { 110, kWidth - 110 } },
        { "one band fills the row", { 120 }, { kWidth } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = MakeBar();
        for (size_t i = 0; i < c.widths.size(); ++i)
            bar->InsertBand(-1,
                BandFromSetting(
                    { static_cast<int>(i) + 1, i == 0 ? 1 : 0, c.widths[i] }, nullptr, 16, 16, true));
        ASSERT_EQ(bar->RowCount(), 1);
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(bar->GetRect(static_cast<int>(i)).width(), c.expected[i]) << i;
    }
}

TEST_F(CReBarTest, GrippersShowAndDragOnlyWhenTurnedOn)
{
    for (bool grippers : { true, false }) {
        SCOPED_TRACE(grippers ? "grippers" : "no grippers");
        auto bar = ModularBar(profile, grippers);
        const int status = bar->IdToIndex(20);
        EXPECT_EQ(bar->HasGripper(status), grippers);
        EXPECT_EQ(bar->HeaderWidth(status), grippers ? 10 : 4);
        const QRect band = bar->GetRect(status);
        const QImage image = bar->grab().toImage();
        const QRgb light = bar->palette().color(QPalette::Light).rgb();
        EXPECT_EQ(image.pixel(band.left() + 3, band.top() + 3) == light, grippers);

        QSignalSpy begin(bar.get(), &CReBar::BeginDrag);
        Drag(*bar, band.topLeft() + QPoint(2, 5), { QPoint(5, Rect(*bar, 12).top() + 5) });
        EXPECT_EQ(begin.count(), grippers ? 1 : 0);
        EXPECT_EQ(Rows(*bar)[1], (grippers ? std::vector<int> { 50, 51 } : std::vector<int> { 20 }));
    }
}

TEST_F(CReBarTest, ADraggedBandChangesItsWidthAndItsRowAndTheLayoutRoundTrips)
{
    auto bar = ModularBar(profile, true);
    QSignalSpy begin(bar.get(), &CReBar::BeginDrag);
    QSignalSpy end(bar.get(), &CReBar::EndDrag);
    QSignalSpy heights(bar.get(), &CReBar::HeightChange);
    QSignalSpy childSizes(bar.get(), &CReBar::ChildSize);

    // The right lister's gripper 40 pixels left: the left lister narrows by as much.
    const QPoint right = Gripper(*bar, 51);
    Drag(*bar, right, { right - QPoint(20, 0), right - QPoint(40, 0) });
    EXPECT_EQ(Rect(*bar, 50).width(), 250);
    EXPECT_EQ(Rect(*bar, 51), QRect(250, 40, kWidth - 250, 350));
    EXPECT_EQ(begin.count(), 1);
    EXPECT_EQ(end.count(), 1);
    EXPECT_GE(childSizes.count(), 2);
    EXPECT_EQ(heights.count(), 0);

    // The button panel dragged into the listers' row, right of both: its row goes, the listers'
    // row keeps its height.
    Drag(*bar, Gripper(*bar, 12), { QPoint(kWidth - 20, 100) });
    EXPECT_EQ(Rows(*bar), (std::vector<std::vector<int>> { { 21 }, { 20 }, { 50, 51, 12 }, { 22 } }));
    EXPECT_EQ(Rect(*bar, 12).height(), 350);
    EXPECT_EQ(heights.count(), 1);

    // The status bar dragged above the first row becomes the first row; the menu bar follows.
    Drag(*bar, Gripper(*bar, 20), { QPoint(50, 10), QPoint(50, -8) });
    EXPECT_EQ(Rows(*bar), (std::vector<std::vector<int>> { { 20 }, { 21 }, { 50, 51, 12 }, { 22 } }));
    // The progress strip dragged to the start of the listers' row.
    Drag(*bar, Gripper(*bar, 22), { QPoint(3, 200) });
    EXPECT_EQ(Rows(*bar), (std::vector<std::vector<int>> { { 20 }, { 21 }, { 22, 50, 51, 12 } }));

    std::vector<QRect> rects;
    for (int i = 0; i < bar->BandCount(); ++i) {
        WriteBand(profile, true, i, SettingOfBand(*bar, i));
        rects.push_back(bar->GetRect(i));
    }
    auto restored = ModularBar(profile, true);
    EXPECT_EQ(Rows(*restored), Rows(*bar));
    for (int i = 0; i < restored->BandCount(); ++i)
        EXPECT_EQ(restored->GetRect(i), rects[static_cast<size_t>(i)]) << i;
}
