// Dialogs shown as wide as their titles, whatever their contents ask for.
#include "dialogs/TitleWidth.h"
#include "dialogs/PatternRenameDialog.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace moraine;

namespace {

TEST(TitleWidth, ADialogIsShownWideEnoughForItsTitle)
{
    const TitleWidths widths;
    PatternRenameDialog rename("*.txt", "*.bak");
    rename.resize(60, rename.height());
    // Its contents alone would let it be narrower than its title.
    ASSERT_LT(rename.minimumSizeHint().width(), TitleWidth(rename));
    rename.show();
    EXPECT_GE(rename.width(), TitleWidth(rename));
    EXPECT_GT(TitleWidth(rename), QFontMetrics(rename.font()).horizontalAdvance(rename.windowTitle()));
    rename.hide();

    // One already wide enough keeps its width; one that cannot grow is left alone.
    QDialog wide;
    wide.setWindowTitle(QStringLiteral("x"));
    wide.resize(700, 100);
    wide.show();
    EXPECT_EQ(wide.width(), 700);
    QDialog fixed;
    fixed.setWindowTitle(QStringLiteral("A title much longer than the dialog is allowed to be wide"));
    fixed.setFixedSize(80, 40);
    fixed.show();
    EXPECT_EQ(fixed.width(), 80);
}

TEST(TitleWidth, WithoutTheFilterNothingChanges)
{
    QDialog narrow;
    narrow.setWindowTitle(QStringLiteral("Pattern rename"));
    narrow.resize(60, 40);
    narrow.show();
    EXPECT_EQ(narrow.width(), 60);
}

}  // namespace
