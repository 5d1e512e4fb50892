// Splitter drags: the tracking bar follows the pointer inside the owner, pins at the edge it left
// by, and the release reports the bar's left edge + 1; a right click asks for the middle.
#include "frame/Splitter.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace moraine;

namespace {

constexpr int kOwnerWidth = 400;
constexpr int kSplitterLeft = 198;

class OwnerView : public QWidget, public Window {
public:
    LRESULT OnMessage(unsigned message, WPARAM, LPARAM lparam) override
    {
        if (message == UM_SPLITTER)
            reports.push_back(static_cast<int>(lparam));
        return 0;
    }
    std::vector<int> reports;
};

class SplitterTest : public testing::Test {
protected:
    SplitterTest()
    {
        owner.resize(kOwnerWidth, 200);
        splitter = new Splitter(&owner, owner.Handle());
        splitter->setGeometry(kSplitterLeft, 0, 5, 200);
        owner.show();
    }

    // A left-button drag through these points of the owner, released at the last one.
    void Drag(const std::vector<QPoint>& ownerPoints)
    {
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(2, 100));
        QPoint at(2, 100);
        for (QPoint point : ownerPoints) {
            at = point - QPoint(kSplitterLeft, 0);
            QTest::mouseMove(splitter, at);
        }
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, at);
        ProcessMessages();
    }

    OwnerView owner;
    Splitter* splitter; // owned by owner
};

} // namespace

TEST_F(SplitterTest, DragReportsTheBarsLeftEdgePlusOne)
{
    struct Case {
        const char* name;
        std::vector<QPoint> path;
        int reported;
    } const cases[] = {
        { "inside", { { 250, 100 }, { 300, 120 } }, 301 },
        { "beyond the right edge", { { 350, 100 }, { 500, 100 } }, kOwnerWidth + 1 },
        { "further moves outside change nothing", { { 350, 50 }, { 500, 50 }, { 700, 50 }, { -20, 50 } },
            kOwnerWidth + 1 },
        { "beyond the left edge", { { 100, 100 }, { -30, 100 } }, 1 },
        { "first move already outside", { { -5, 100 } }, 1 },
        { "back inside after pinning", { { 500, 100 }, { 120, 100 } }, 121 },
        { "above or below the view only x counts", { { 260, -40 }, { 270, 900 } }, 271 },
    };
    for (const Case& c : cases) {
        owner.reports.clear();
        Drag(c.path);
        EXPECT_EQ(owner.reports, std::vector<int> { c.reported }) << c.name;
    }
}

TEST_F(SplitterTest, PressAndReleaseWithoutMovingReportsNothing)
{
    Drag({});
    EXPECT_TRUE(owner.reports.empty());
}

TEST_F(SplitterTest, RightClickAsksForTheMiddle)
{
    QTest::mouseClick(splitter, Qt::RightButton, {}, QPoint(2, 100));
    ProcessMessages();
    EXPECT_EQ(owner.reports, std::vector<int> { -1 });
}
