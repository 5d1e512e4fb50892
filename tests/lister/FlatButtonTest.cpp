// Flat button: a click is a press and release inside; hot tracking raises it under the pointer;
// the hot icon shows while raised.
#include "lister/FlatButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moraine;

namespace {

// Feeds a FlatButton mouse, enter and leave events and compares its state(), its Clicked signal
// and the pixels it paints. The fixture gives each test a fresh 20 by 20 button in a shown parent.
// Mouse points are in the button's own coordinates, so (5, 5) is inside and (40, 5) is outside.
// Enter and Leave deliver their event before they return, so the state can be read at once.
QIcon SolidIcon(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

void Enter(QWidget* widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(widget, &enter);
}

void Leave(QWidget* widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

class FlatButtonTest : public testing::Test {
protected:
    FlatButtonTest()
    {
        parent.resize(100, 100);
        button = new FlatButton("T", 1003, &parent);
        button->setGeometry(10, 10, 20, 20);
        parent.show();
    }
    QWidget parent;
    FlatButton* button; // owned by parent
};

} // namespace

TEST_F(FlatButtonTest, PressAndReleaseInsideClicksWithTheButtonId)
{
    QSignalSpy clicked(button, &FlatButton::Clicked);
    EXPECT_EQ(button->state(), FlatButton::kFlat);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button->state(), FlatButton::kPressed);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(6, 6));
    // The pointer is still inside after the release, so the button rests raised, not flat.
    EXPECT_EQ(button->state(), FlatButton::kRaised);
    // wait() counts only signals that arrive after it is called, so Clicked has to come later from
    // the event loop; one emitted inside mouseRelease would make this time out.
    ASSERT_TRUE(clicked.wait(10000));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), 1003);
}

TEST_F(FlatButtonTest, ReleasingOutsideDoesNotClick)
{
    for (bool hot : { true, false }) {
        SCOPED_TRACE(hot ? "hot tracking" : "no hot tracking");
        button->SetHotTracking(hot);
        QSignalSpy clicked(button, &FlatButton::Clicked);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(button, QPoint(40, 5));
        EXPECT_EQ(button->state(), hot ? FlatButton::kRaised : FlatButton::kFlat);
        QTest::mouseMove(button, QPoint(8, 5));
        EXPECT_EQ(button->state(), FlatButton::kPressed);
        QTest::mouseMove(button, QPoint(40, 5));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 5));
        // Clicked arrives through the event loop, so pending events are run first; otherwise a
        // count of 0 would prove nothing.
        QCoreApplication::processEvents();
        EXPECT_EQ(clicked.count(), 0);
        EXPECT_EQ(button->state(), FlatButton::kFlat);
    }
}

TEST_F(FlatButtonTest, HotTrackingRaisesUnderThePointerAndShowsTheHotIcon)
{
    button->SetIcons(SolidIcon(Qt::red), SolidIcon(Qt::blue));
    // 20 pixels: the 16-pixel icon is centred, 2 pixels in.
    QImage image = button->grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), QColor(Qt::red).rgb());
    // One pixel outside the icon's corner, so the button's background shows here.
    EXPECT_EQ(image.pixelColor(1, 1).rgb(), button->palette().color(QPalette::Button).rgb());

    Enter(button);
    EXPECT_EQ(button->state(), FlatButton::kRaised);
    image = button->grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 10).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), button->palette().color(QPalette::Light).rgb());

    Leave(button);
    EXPECT_EQ(button->state(), FlatButton::kFlat);

    button->SetHotTracking(false);
    Enter(button);
    EXPECT_EQ(button->state(), FlatButton::kFlat);
}
