// Help > Help topics: the README's guide for users, found for this build and shown in a window.
#include "frame/UserGuide.h"

#include <QApplication>
#include <QDialog>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

using namespace moraine;

namespace {

TEST(UserGuide, TheGuideIsTheReadmeUpToItsDevelopersPart)
{
    EXPECT_EQ(UserGuideText("# M\n\n## Using\n\ntext\n## Dependencies\n\n| x |\n## Where\n"), "# M\n\n## Using\n\ntext\n");
    EXPECT_EQ(UserGuideText("# M\n\nno such part\n"), "# M\n\nno such part\n");
}

// This build finds its own README; the window shows the guide's sections and none of the
// developers' ones, and a second Help topics raises the same window.
TEST(UserGuide, HelpTopicsShowsTheGuideInAWindow)
{
    ASSERT_FALSE(UserGuidePath().empty());
    QWidget frame;
    ASSERT_TRUE(ShowUserGuide(&frame));
    QDialog* window = frame.findChild<QDialog*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Moraine user's guide"));
    EXPECT_TRUE(window->isVisible());
    const QString text = window->findChild<QTextBrowser*>(QStringLiteral("guide"))->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Using Moraine")));
    EXPECT_TRUE(text.contains(QStringLiteral("Copy, move and delete")));
    EXPECT_FALSE(text.contains(QStringLiteral("Running one test")));
    ASSERT_TRUE(ShowUserGuide(&frame));
    EXPECT_EQ(frame.findChildren<QDialog*>().size(), 1);
    window->close();
}

}  // namespace
