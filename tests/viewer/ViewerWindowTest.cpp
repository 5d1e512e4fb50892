// The viewer window as a user meets it: a text file from its top and its end, wrapped or not,
// a binary file in hex, a picture and the next one of its folder, a search, and the keys that
// close it.
#include "support/TempTree.h"
#include "viewer/ViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace moraine::viewer {
namespace {

using test::TempTree;

// Each test writes its files into its own TempTree, opens a real window on one of them through
// Open, drives it with key clicks or public calls, and reads back rows, numbers, mode and status
// text. Nothing is shared between tests, and the tree is declared before the windows so that it
// outlives them. Line counting and searching finish while the event loop runs, so those tests wait
// for Counts() or for SearchEnded before they look at a result. Expected match offsets are taken
// from the text itself.
std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

std::unique_ptr<ViewerWindow> Open(const std::string& path)
{
    auto window = std::make_unique<ViewerWindow>(path);
    // The unique_ptr owns the window. If closing also deleted it, isVisible() after Escape or F3
    // would read a dead object and the pointer would delete it again.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(600, 400);
    window->show();
    // Its menu keys (1, 2, 3, W, F3, Escape...) are the active window's.
    QApplication::setActiveWindow(window.get());
    // EXPECT, because ASSERT macros return without a value and so cannot be used in a function
    // that returns one. A failure is recorded and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
}

// The menu item whose text, without its '&', is the given one.
QAction* MenuItem(ViewerWindow& window, const QString& text)
{
    // Only the direct entries of each top menu are searched, and each top action must have a menu,
    // since it is dereferenced unchecked.
    for (QAction* top : window.menuBar()->actions())
        for (QAction* item : top->menu()->actions())
            if (QString(item->text()).remove(QLatin1Char('&')) == text)
                return item;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    static QAction none(nullptr);
    return &none;
}

TEST(ViewerWindow, ATextFileShowsItsTopAndItsEnd)
{
    TempTree tree;
    tree.Make("lines.txt", NumberedLines(5000));
    auto window = Open(tree.Path("lines.txt"));
    ASSERT_EQ(window->Mode(), ViewMode::Text);
    EXPECT_EQ(window->Encoding(), TextEncoding::Utf8);
    TextPane* pane = window->Pane();
    EXPECT_EQ(pane->ShownRows().front(), QStringLiteral("line 1"));
    // The leading space matters: a bare "0%" would also match "50%" or "100%".
    EXPECT_TRUE(window->StatusText().endsWith(QStringLiteral(" 0%"))) << window->StatusText().toStdString();
    QTest::keyClick(pane, Qt::Key_End);
    const QStringList end = pane->ShownRows();
    EXPECT_EQ(end.back(), QStringLiteral("line 5000"));
    // The share of the file read down to the page's last row: all of it at the end.
    EXPECT_TRUE(window->StatusText().endsWith(QStringLiteral(" 100%"))) << window->StatusText().toStdString();
    // The last page is a full one: End stops with the last line on the bottom row and does not
    // scroll past it.
    EXPECT_EQ(end.size(), pane->VisibleRows());
    QTest::keyClick(pane, Qt::Key_Down); // nothing below the last page
    EXPECT_EQ(pane->ShownRows().back(), QStringLiteral("line 5000"));
    QTest::keyClick(pane, Qt::Key_Up);
    EXPECT_EQ(pane->ShownRows().back(), QStringLiteral("line 4999"));
    QTest::keyClick(pane, Qt::Key_Home);
    QTest::keyClick(pane, Qt::Key_PageDown);
    EXPECT_EQ(pane->ShownRows().front(), QStringLiteral("line %1").arg(pane->VisibleRows()));
    tree.Make("short.txt", "all of it on one page\n");
    auto whole = Open(tree.Path("short.txt"));
    // The whole file fits on the first page, so it reads 100% without any scrolling.
    EXPECT_TRUE(whole->StatusText().endsWith(QStringLiteral(" 100%"))) << whole->StatusText().toStdString();
}

TEST(ViewerWindow, LongLinesWrapOrScrollSideways)
{
    TempTree tree;
    const std::string longLine(250, 'a');
    tree.Make("wide.txt", longLine + "\nshort\n");
    auto window = Open(tree.Path("wide.txt"));
    TextPane* pane = window->Pane();
    EXPECT_EQ(pane->ShownRows().first().size(), 250);
    window->SetWrap(true);
    const QStringList rows = pane->ShownRows();
    ASSERT_GT(rows.size(), 2);
    EXPECT_LT(rows[0].size(), 250);
    // The index equals the number of rows the long line takes, rounded up. If the first row holds
    // 70 characters, (250 + 69) / 70 gives 4, so rows 0 to 3 are the long line and "short" is row
    // 4.
    EXPECT_EQ(rows.indexOf(QStringLiteral("short")), static_cast<int>((250 + rows[0].size() - 1) / rows[0].size()));
}

TEST(ViewerWindow, LineNumbersComeFromTheCountOfTheWholeFile)
{
    TempTree tree;
    tree.Make("lines.txt", NumberedLines(3000));
    auto window = Open(tree.Path("lines.txt"));
    window->SetLineNumbers(true);
    // Counts() can be empty at first, so it is tested before Complete() is called on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Counts() && window->Counts()->Complete(); }));
    QTest::keyClick(window->Pane(), Qt::Key_End);
    TextPane* pane = window->Pane();
    EXPECT_EQ(pane->ShownRows().back(), QStringLiteral("line 3000"));
    const std::vector<std::uint64_t> numbers = pane->ShownNumbers();
    EXPECT_EQ(numbers.back(), 3000u);
    // The numbers run without gaps up to the last line: a page of 20 rows starts at 3000 - 20 + 1
    // = 2981.
    EXPECT_EQ(numbers.front(), 3000u - numbers.size() + 1);
    window->SetLineNumbers(false);
    // With numbering off the list still has entries, but they are 0.
    EXPECT_EQ(pane->ShownNumbers().back(), 0u);
}

TEST(ViewerWindow, BinaryFilesOpenInHexAndTextCanBeChosen)
{
    TempTree tree;
    // The literal is split because a hex escape takes every hex digit after it, and the E of "ELF"
    // is one. The length is given because the first zero byte would otherwise end the string.
    tree.Make("prog.bin", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0", 20));
    auto window = Open(tree.Path("prog.bin"));
    ASSERT_EQ(window->Mode(), ViewMode::Hex);
    const QStringList rows = window->Pane()->ShownRows();
    // Sixteen bytes to a row: the 20 bytes make one full row and a second with four, at offset 10
    // hex.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("00000000  7F 45 4C 46 02 01 01 00  00 00")));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("00000010  03 00 3E 00")));
    QTest::keyClick(window.get(), Qt::Key_1);
    EXPECT_EQ(window->Mode(), ViewMode::Text);
}

TEST(ViewerWindow, TheEncodingCanBeSwitched)
{
    TempTree tree;
    // A lone E9 byte before a newline is not valid UTF-8, which is why Latin-1 is expected.
    tree.Make("latin.txt", "caf\xE9\n");
    auto window = Open(tree.Path("latin.txt"));
    EXPECT_EQ(window->Encoding(), TextEncoding::Latin1);
    EXPECT_EQ(window->Pane()->ShownRows().front(), QString::fromUtf8("caf\xC3\xA9"));
    window->SetEncoding(TextEncoding::Utf8);
    // Read as UTF-8, the bad byte shows as one replacement character, U+FFFD, and the text before
    // it is kept.
    EXPECT_EQ(window->Pane()->ShownRows().front(), QString::fromUtf8("caf\xEF\xBF\xBD"));
}

TEST(ViewerWindow, PicturesFitAndStepThroughTheirFolder)
{
    TempTree tree;
    QImage red(1200, 900, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(tree.Path("a.png"))));
    QImage blue(40, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(tree.Path("b.png"))));
    tree.Make("c.txt", "not a picture");
    auto window = Open(tree.Path("a.png"));
    ASSERT_EQ(window->Mode(), ViewMode::Image);
    EXPECT_EQ(window->Picture()->Image().size(), QSize(1200, 900));
    // The height limits the fit: 400 / 900 is about 0.44, against 600 / 1200 = 0.5 for the width.
    EXPECT_LT(window->Picture()->Scale(), 1.0); // fitted into the 600 x 400 window
    QTest::keyClick(window->Picture(), Qt::Key_PageDown);
    EXPECT_EQ(window->Path(), tree.Path("b.png"));
    EXPECT_EQ(window->Picture()->Image().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_DOUBLE_EQ(window->Picture()->Scale(), 1.0); // small pictures are not blown up
    // False also means that stepping does not wrap round to a.png.
    EXPECT_FALSE(window->StepImage(1)); // the text file is no picture
    QTest::keyClick(window->Picture(), Qt::Key_PageUp);
    EXPECT_EQ(window->Path(), tree.Path("a.png"));
}

TEST(ViewerWindow, MenuItemsThatDoNothingInAModeAreGrayedInIt)
{
    TempTree tree;
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(tree.Path("a.png"))));
    tree.Make("b.txt", "some text\n");
    const QStringList pictureItems { QStringLiteral("Previous image"), QStringLiteral("Next image"),
        QStringLiteral("Fit image"), QStringLiteral("Zoom in"), QStringLiteral("Zoom out") };
    // "Find next" is left out because it stays enabled in both kinds of mode; it is checked on its
    // own below.
    const QStringList searchItems { QStringLiteral("Find..."), QStringLiteral("Find previous") };
    struct Case {
        std::string file;
        Qt::Key modeKey; // 0: the mode it opens in
        bool picture;
    };
    // Each file is tried in its opening mode and after key 2. The picture in its second mode shows
    // that the items follow the mode, not the file type.
    for (const Case& c : { Case { "a.png", Qt::Key(0), true }, Case { "a.png", Qt::Key_2, false },
             Case { "b.txt", Qt::Key(0), false }, Case { "b.txt", Qt::Key_2, false } }) {
        auto window = Open(tree.Path(c.file));
        if (c.modeKey)
            QTest::keyClick(window.get(), c.modeKey);
        ASSERT_EQ(window->Mode() == ViewMode::Image, c.picture) << c.file;
        for (const QString& item : pictureItems)
            EXPECT_EQ(MenuItem(*window, item)->isEnabled(), c.picture) << c.file << " " << c.modeKey << " " << item.toStdString();
        for (const QString& item : searchItems)
            EXPECT_EQ(MenuItem(*window, item)->isEnabled(), !c.picture) << c.file << " " << c.modeKey << " " << item.toStdString();
        // F3 still closes a picture.
        EXPECT_TRUE(MenuItem(*window, QStringLiteral("Find next"))->isEnabled());
    }
}

TEST(ViewerWindow, ASearchFindsTheWordAndShowsItsLine)
{
    TempTree tree;
    std::string text = NumberedLines(4000);
    text += "the hidden needle\n";
    text += NumberedLines(10);
    tree.Make("find.txt", text);
    auto window = Open(tree.Path("find.txt"));
    QSignalSpy ended(window.get(), &ViewerWindow::SearchEnded);
    // The file holds the word in small letters, so this search matches only if case is ignored.
    ASSERT_TRUE(window->StartSearch(QStringLiteral("NEEDLE"), false, false));
    // wait() sees only signals emitted after it starts, so SearchEnded has to arrive from the
    // event loop and not from within StartSearch.
    ASSERT_TRUE(ended.wait(10000));
    ASSERT_TRUE(window->LastMatch());
    EXPECT_EQ(*window->LastMatch(), text.find("needle"));
    EXPECT_TRUE(window->Pane()->ShownRows().contains(QStringLiteral("the hidden needle")));
    // Again: nothing after it, so the search goes round and meets the same one.
    ASSERT_TRUE(window->FindAgain(false));
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(*window->LastMatch(), text.find("needle"));
    EXPECT_TRUE(window->StatusText().contains(QStringLiteral("searched from the top again")));
    // From the end of the file, a word earlier in it is found by going round.
    QTest::keyClick(window->Pane(), Qt::Key_End);
    ASSERT_TRUE(window->StartSearch(QStringLiteral("line 17"), true, false));
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(*window->LastMatch(), text.find("line 17\n"));
    // A word the file does not hold.
    ASSERT_TRUE(window->StartSearch(QStringLiteral("absent word"), false, false));
    ASSERT_TRUE(ended.wait(10000));
    // The spy is not cleared between searches, so last() picks the report of this one.
    EXPECT_EQ(ended.last().at(0).toLongLong(), kNotFound);
    EXPECT_TRUE(window->StatusText().contains(QStringLiteral("was not found")));
}

TEST(ViewerWindow, EscapeAndF3CloseItUntilASearchWasMade)
{
    TempTree tree;
    tree.Make("a.txt", "needle\nneedle\n");
    // The key closes the window, so each one gets a fresh window in which no search has been made.
    for (const Qt::Key key : { Qt::Key_Escape, Qt::Key_F3 }) {
        auto window = Open(tree.Path("a.txt"));
        QTest::keyClick(window->Pane(), key);
        EXPECT_FALSE(window->isVisible()) << key;
    }
    auto window = Open(tree.Path("a.txt"));
    QSignalSpy ended(window.get(), &ViewerWindow::SearchEnded);
    ASSERT_TRUE(window->StartSearch(QStringLiteral("needle"), true, false));
    ASSERT_TRUE(ended.wait(10000));
    // Offset 0 is a real match at the start of the file, not a sign that nothing was found.
    EXPECT_EQ(*window->LastMatch(), 0u);
    QTest::keyClick(window->Pane(), Qt::Key_F3); // now the next match
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_TRUE(window->isVisible());
    // The second word starts after six letters and a newline, at offset 7.
    EXPECT_EQ(*window->LastMatch(), 7u);
}

TEST(ViewerWindow, AFileThatCannotBeOpenedSaysWhy)
{
    TempTree tree;
    auto window = Open(tree.Path("missing.txt"));
    // A failed open still gives a window that shows; the failure is read from IsOpen() and the
    // status text.
    EXPECT_FALSE(window->IsOpen());
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("Cannot open")));
    tree.Make("folder/");
    auto folder = Open(tree.Path("folder"));
    EXPECT_TRUE(folder->StatusText().contains(QStringLiteral("It is a folder")));
}

} // namespace
} // namespace moraine::viewer
