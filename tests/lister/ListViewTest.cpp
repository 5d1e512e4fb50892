// The list view on the offscreen platform: what its rows look like (grabbed pixels), the loading
// state, selection by mouse, the right-button drag start, scrolling refusals, column resizing and
// sorting by the header, sizes only on rows that have them, and type-ahead.
#include "lister/ListFormat.h"
#include "lister/ListHeader.h"
#include "lister/TextFormat.h"
#include "lister/TypeAhead.h"
#include "lister/ZKListView.h"

#include "support/TempTree.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace moraine;

namespace {

const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// The lister's side: every message the list sends or posts.
class Recorder : public Window {
public:
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM) override
    {
        messages.push_back({ message, wparam });
        return 0;
    }
    int Count(unsigned message) const
    {
        return static_cast<int>(std::count_if(
            messages.begin(), messages.end(), [message](const auto& m) { return m.first == message; }));
    }
    std::vector<std::pair<unsigned, WPARAM>> messages;
};

QColor Pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Whether any pixel of the area has the colour.
bool AreaHas(const QImage& image, const QRect& area, const QColor& color)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

// Whether every pixel of the area has the colour.
bool AreaIs(const QImage& image, const QRect& area, const QColor& color)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != color)
                return false;
    return true;
}

class ListViewTest : public testing::Test {
protected:
    ListViewTest()
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        font.setStyleStrategy(QFont::NoAntialias); // exact text colours in the grabbed pixels
        view.SetListFont(font, 7);
        view.setLocale(kUs);
        view.SetToday(QDate(2024, 3, 1));
        // Widths in characters of 8 pixels (80 percent of the 11-pixel font).
        view.Table().DefineColumns({
            { "Name", ColumnKind::Text, 20, 0 },
            { "Size", ColumnKind::Int64, 10, 2 },
            { "Modified", ColumnKind::Time, 15, 0 },
        });
        view.RebuildHeader();
        view.resize(400, kHeaderHeight + 10 * 18 + 5);
        view.show();
        Settle();
    }

    // The list's repaints and layout follow its operations at the next turn of the thread.
    static void Settle() { ProcessMessages(); }
    void EndLoading()
    {
        view.EndLoading();
        Settle();
    }

    void AddFile(const std::string& name, std::uint64_t size = 1000, std::uint16_t flags = RowFlag::HasSize)
    {
        view.Table().AddRow(flags, -1, { { "Name", name }, { "Size", &size } });
    }
    void AddFiles(int count)
    {
        char name[32];
        for (int i = 0; i < count; ++i) {
            std::snprintf(name, sizeof name, "file%03d", i);
            AddFile(name);
        }
    }
    QPoint RowPoint(int position, int x = 40) const { return QPoint(x, kHeaderHeight + position * 18 + 9); }
    QImage Grab()
    {
        Settle();
        return view.grab().toImage();
    }

    Recorder recorder;
    DirCache cache { 2 };
    platform::IconProvider imageList;
    IconCache icons;
    ZKListView view { nullptr, cache, imageList, recorder.Handle(), icons };
};

} // namespace

TEST_F(ListViewTest, RowStripsOfSelectedAndUnselectedFoldersAndFiles)
{
    const std::uint64_t size = 10;
    view.Table().AddRow(RowFlag::Folder, -1, { { "Name", "MMMM" } });
    view.Table().AddRow(RowFlag::Folder, -1, { { "Name", "NNNN" } });
    view.Table().AddRow(RowFlag::HasSize, -1, { { "Name", "MMMM.txt" }, { "Size", &size } });
    view.Table().AddRow(RowFlag::HasSize, -1, { { "Name", "NNNN.txt" }, { "Size", &size } });
    view.Table().AddRow(RowFlag::Separator, -1, { { "Name", "zzzz" } });
    view.SetRowSelected(0, true, false);
    view.SetRowSelected(2, true, false);
    EndLoading();
    ASSERT_EQ(view.RowHeight(), 18); // font height + EntrySpacing

    const ListColors& c = view.Colors();
    const QImage image = Grab();
    const int right = view.VisibleWidth() + 1; // the strip runs from x 2 to the visible width + 1
    struct Row {
        const char* name;
        ColorRef back;
        ColorRef text;
    };
    const Row rows[] = {
        { "selected-folder", 0xBE0000, 0xFFFFFF },
        { "folder", c.folderBack, 0xBE0000 },
        { "selected-file", 0x505050, 0xFFFFFF },
        { "file", c.fileBack, 0x000000 },
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].name);
        const int top = kHeaderHeight + i * 18;
        EXPECT_EQ(Pixel(image, 2, top), ToQColor(rows[i].back));
        EXPECT_EQ(Pixel(image, right, top + 17), ToQColor(rows[i].back));
        EXPECT_EQ(Pixel(image, 1, top), ToQColor(c.fileBack)); // the gap left of the strip
        EXPECT_EQ(Pixel(image, right + 1, top), ToQColor(c.fileBack)); // and right of it
        EXPECT_TRUE(AreaHas(image, QRect(2, top, 100, 18), ToQColor(rows[i].text)));
    }
    // A separator: the background with an etched line across the middle.
    const int separator = kHeaderHeight + 4 * 18;
    EXPECT_EQ(Pixel(image, 2, separator), ToQColor(c.fileBack));
    EXPECT_EQ(Pixel(image, 3, separator + 8).rgb(), view.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(Pixel(image, 100, separator + 9).rgb(), view.palette().color(QPalette::Light).rgb());
    // Past the last row: the file background.
    EXPECT_TRUE(AreaIs(image, QRect(2, kHeaderHeight + 5 * 18, right - 1, 18), ToQColor(c.fileBack)));
    // The line under the header: button face while the lister is inactive, shadow while active.
    EXPECT_EQ(Pixel(image, 100, kHeaderItemsHeight).rgb(), view.palette().color(QPalette::Button).rgb());
    view.SetActive(true);
    EXPECT_EQ(Pixel(Grab(), 100, kHeaderItemsHeight).rgb(), view.palette().color(QPalette::Dark).rgb());
}

// What one row draws in its Name cell.
QImage NameCell(const QImage& image, int row)
{
    return image.copy(2, kHeaderHeight + row * 18, 20 * 8, 18);
}

// A file's extension shows in the Ext column's own place and its name without it; a folder, a
// dot-name and a name without extension use both places. Sizes of hundreds of gigabytes fit
// their column, and the columns grow with the list's font.
TEST_F(ListViewTest, TheExtColumnShowsTheExtensionAndColumnsFitTheirValues)
{
    view.Table().DefineColumns({
        { "Name", ColumnKind::Text, 10, 0 },
        { "Ext", ColumnKind::Text | ColumnKind::Joined, 5, 0 },
        { "Size", ColumnKind::Int64, 10, 2 },
    });
    view.RebuildHeader();
    const std::uint64_t big = 987654321098ull;
    view.Table().AddRow(RowFlag::HasSize, -1, { { "Name", "MMMMMM.txt" }, { "Ext", "txt" }, { "Size", &big } });
    view.Table().AddRow(RowFlag::Folder, -1, { { "Name", "MMMMMM.d" }, { "Ext", "d" } });
    view.Table().AddRow(RowFlag::HasSize, -1, { { "Name", "MMMMMMMMMMMM" }, { "Ext", "" }, { "Size", &big } });
    EndLoading();
    const QImage image = Grab();
    const ListColors& c = view.Colors();
    const int nameEnd = 2 + 10 * 8;  // the Ext column's own place starts here
    const QColor fileInk = ToQColor(c.fileText);
    const QColor folderInk = ToQColor(c.folderText);
    auto rowTop = [&](const char* key) { return kHeaderHeight + view.Table().DisplayIndexOf(key) * 18; };
    // "MMMMMM" ends inside its own place; "txt" begins at the Ext place.
    const QFontMetrics metrics(view.ListFont());
    const int stem = metrics.horizontalAdvance(QStringLiteral("MMMMMM"));
    ASSERT_LT(2 + stem, nameEnd);
    EXPECT_TRUE(AreaHas(image, QRect(2, rowTop("MMMMMM.txt"), stem, 18), fileInk));
    EXPECT_FALSE(AreaHas(image, QRect(2 + stem + 1, rowTop("MMMMMM.txt"), nameEnd - stem - 3, 18), fileInk))
        << "the name without its extension";
    EXPECT_TRUE(AreaHas(image, QRect(nameEnd, rowTop("MMMMMM.txt"), 20, 18), fileInk));
    // The folder's whole name: its ".d" right after the stem, before the Ext place.
    EXPECT_TRUE(AreaHas(image, QRect(2 + stem, rowTop("MMMMMM.d"), 10, 18), folderInk));
    EXPECT_FALSE(AreaHas(image, QRect(nameEnd, rowTop("MMMMMM.d"), 40, 18), folderInk));
    // A long name without extension runs on into the Ext place.
    EXPECT_TRUE(AreaHas(image, QRect(nameEnd, rowTop("MMMMMMMMMMMM"), 20, 18), fileInk));

    // The size column holds 987,654,321,098 whole (no "…").
    const QString figure = QLocale(kUs).toString(static_cast<qulonglong>(big));
    EXPECT_GE(view.Table().Column(2).width, metrics.horizontalAdvance(figure) + 13);
    EXPECT_EQ(view.Table().Column(2).width, SizeColumnMinimum(metrics, view.Formats(), kUs));

    // A font twice as tall: every column but the icons grows with it.
    const int name = view.Table().Column(0).width;
    const int size = view.Table().Column(2).width;
    QFont larger = view.ListFont();
    larger.setPixelSize(22);
    view.SetListFont(larger, 7);
    const int grown = name * (22 * 80 / 100) / 8;  // the width in characters of the new font
    EXPECT_EQ(view.Table().Column(0).width, grown);
    EXPECT_GT(view.Table().Column(2).width, size);
    EXPECT_GE(view.Header()->Items()[0].width, grown - 4) << "the header follows";
}

TEST_F(ListViewTest, ControlCharactersShowAndLongNamesEndWithAnEllipsis)
{
    EXPECT_EQ(VisibleText("a\nb\tc\x7f"), QString::fromUtf8("a\u2424b\u2409c\u2421"));
    EXPECT_EQ(VisibleText("caf\xc3\xa9"), QString::fromUtf8("caf\u00e9"));

    const std::string longName = "a-name-much-too-long-for-its-column-of-twenty.txt";
    const QRect text = CellTextRect(RowCells(view.Table().Columns(), 2)[0], 0, 18, 0);
    const QString elided = QFontMetrics(view.ListFont()).elidedText(QString::fromStdString(longName), Qt::ElideRight, text.width());
    ASSERT_TRUE(elided.endsWith(QChar(0x2026)));
    for (const std::string& name : { std::string("a\nb"), std::string("a b"), longName, elided.toStdString() })
        AddFile(name);
    EndLoading();
    const QImage image = Grab();
    auto cell = [&](const std::string& name) { return NameCell(image, view.Table().DisplayIndexOf(name)); };
    EXPECT_NE(cell("a\nb"), cell("a b")) << "a newline is not drawn as a space";
    EXPECT_EQ(cell(longName), cell(elided.toStdString())) << "cut at a whole character, with \"\u2026\"";
}

TEST_F(ListViewTest, IconsWithTheirOverlays)
{
    view.Table().DefineColumns({ { "Icon", ColumnKind::Icon, 24, 0 }, { "Name", ColumnKind::Text, 20, 0 } });
    view.RebuildHeader();
    QPixmap green(16, 16);
    green.fill(Qt::green);
    view.SetIconResolver([&](ItemSlot) { return green; });
    const auto handle = CellValue::Handle(&green);
    view.Table().AddRow(0, -1, { { "Icon", handle }, { "Name", "a" } });
    view.Table().AddRow(RowFlag::OverlayA, -1, { { "Icon", handle }, { "Name", "b-link" } });
    view.Table().AddRow(RowFlag::OverlayB, -1, { { "Icon", handle }, { "Name", "c-shared" } });
    view.Table().AddRow(0, -1, { { "Name", "d-no-icon" } });
    EndLoading();
    const QImage image = Grab();
    auto at = [&](int row, int x, int y) { return Pixel(image, 2 + 3 + x, kHeaderHeight + row * 18 + y); };
    EXPECT_EQ(at(0, 0, 0), QColor(Qt::green)); // 16x16 at the cell's x + 3, on the row's top
    EXPECT_EQ(at(0, 15, 15), QColor(Qt::green));
    EXPECT_EQ(at(0, 7, 14), QColor(Qt::green));
    EXPECT_EQ(at(1, 7, 14), QColor(Qt::white)); // the shortcut arrow's box
    EXPECT_EQ(at(1, 15, 0), QColor(Qt::green));
    EXPECT_EQ(at(2, 1, 13), QColor(0, 0, 0x80)); // the sharing hand's sleeve
    EXPECT_EQ(at(3, 7, 7), ToQColor(view.Colors().fileBack));
}

TEST_F(ListViewTest, AFolderShowsAnIconWithoutAnyIconTheme)
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    test::TempTree noThemes;
    QIcon::setThemeSearchPaths({ QString::fromStdString(noThemes.Root()) });
    view.Table().DefineColumns({ { "Icon", ColumnKind::Icon, 24, 0 }, { "Name", ColumnKind::Text, 20, 0 } });
    view.RebuildHeader();
    const auto handle = CellValue::Handle(icons.IconForFile(imageList, true, "/t/sub"));
    view.Table().AddRow(RowFlag::Folder, -1, { { "Icon", handle }, { "Name", "sub" } });
    EndLoading();
    const QImage image = Grab();
    QIcon::setThemeSearchPaths(searchPaths);
    const QColor back = ToQColor(view.Colors().folderBack);
    const QRect iconCell(2 + 3, kHeaderHeight, 16, 16);
    ASSERT_EQ(Pixel(image, 2, kHeaderHeight), back);
    EXPECT_FALSE(AreaIs(image, iconCell, back));
}

// A list squeezed to a few pixels (a splitter dragged to the window's edge) lays out once and is
// done: a visible width below 0 against a viewport kept at 0 laid it out again for ever.
TEST_F(ListViewTest, TheLayoutSettlesAtAnyWidth)
{
    struct Counting : ZKListView {
        using ZKListView::ZKListView;
        void LayoutChanged() override
        {
            ++layouts;
            ZKListView::LayoutChanged();
        }
        int layouts = 0;
    };
    Counting list { nullptr, cache, imageList, recorder.Handle(), icons };
    list.Table().DefineColumns({ { "Name", ColumnKind::Text, 20, 0 } });
    for (int i = 0; i < 50; ++i)
        list.Table().AddRow(0, -1, { { "Name", "row" + std::to_string(i) } });
    list.RebuildHeader();
    list.EndLoading();
    list.show();
    for (int width : { 0, 1, 3, 10, 400 }) {
        list.resize(width, 300);
        for (int round = 0; round < 3; ++round)
            Settle();
        const int settled = list.layouts;
        for (int round = 0; round < 5; ++round)
            Settle();
        EXPECT_EQ(list.layouts, settled) << width;
        EXPECT_GE(list.VisibleWidth(), 0);
    }
}

TEST_F(ListViewTest, TheLoadingStatePaintsBlank)
{
    AddFiles(30);
    view.SetRowSelected(1, true, false);
    const QColor blank = ToQColor(view.Colors().fileBack);
    auto rowsAreBlank = [&] {
        const QImage image = Grab(); // lays the list out first
        return AreaIs(
            image, QRect(0, kHeaderHeight, view.VisibleWidth() + 3, view.VisibleRows() * 18), blank);
    };
    EXPECT_TRUE(rowsAreBlank()); // created loading
    EXPECT_FALSE(view.AcceptsInput());

    EndLoading();
    EXPECT_TRUE(view.AcceptsInput());
    EXPECT_FALSE(rowsAreBlank());

    // Loading or busy, the list takes no clicks and no keys, but it stays enabled: a disabled
    // widget would give the keyboard focus away.
    view.setFocus();
    for (bool busy : { false, true }) {
        if (busy)
            view.SetBusy(true);
        else
            view.BeginLoading();
        Settle();
        if (!busy) {
            EXPECT_TRUE(rowsAreBlank());
        }
        EXPECT_FALSE(view.AcceptsInput());
        EXPECT_TRUE(view.isEnabled());
        QTest::mouseClick(&view, Qt::LeftButton, {}, RowPoint(3));
        QTest::keyClick(&view, Qt::Key_Space);
        EXPECT_FALSE(view.Table().IsSelected(3));
        EXPECT_EQ(view.CursorRow(), 0);
        if (busy)
            view.SetBusy(false);
        else
            view.EndLoading();
        Settle();
    }
    EXPECT_TRUE(view.AcceptsInput());
}

TEST_F(ListViewTest, AFolderRowShowsNoSizeUntilItHasOne)
{
    const std::uint64_t size = 4096;
    view.Table().AddRow(RowFlag::Folder, -1, { { "Name", "docs" }, { "Size", &size } });
    EndLoading();
    const QRect sizeCell(2 + 160, kHeaderHeight, 80, 18);
    const QColor back = ToQColor(view.Colors().folderBack);
    EXPECT_TRUE(AreaIs(Grab(), sizeCell, back));

    view.Table().SetFlags(0, RowFlag::Folder | RowFlag::HasSize); // after a size calculation
    view.update();
    EXPECT_TRUE(AreaHas(Grab(), sizeCell, ToQColor(view.Colors().folderText)));
}

// The folder view's Modified column is 11 characters of 80 percent of the font height: in a font
// wider than the one those widths were made for, the time after the date column was cut to its
// first digit. Every locale's whole time must fit behind the date.
TEST_F(ListViewTest, AFileModifiedTodayShowsItsWholeTimeAfterTheDateColumn)
{
    const std::pair<const char*, QLocale> locales[] = {
        { "C", QLocale::c() },
        { "en_US", kUs },
        { "de_DE", QLocale(QLocale::German, QLocale::Germany) },
        { "en_GB", QLocale(QLocale::English, QLocale::UnitedKingdom) },
    };
    ItemTime modified;
    modified.year = 2024;
    modified.month = 3;
    modified.day = 1; // the fixture's today
    modified.hour = 14;
    modified.minute = 5;
    modified.second = 37;
    const QColor ink = ToQColor(view.Colors().fileText);
    for (const auto& [name, locale] : locales) {
        SCOPED_TRACE(name);
        view.setLocale(locale);
        view.BeginLoading();
        view.Table().DefineColumns({
            { "Name", ColumnKind::Text, 15, 0 },
            { "Size", ColumnKind::Int64, 10, 2 },
            { "Modified", ColumnKind::Time, 11, 0 },
        });
        view.RebuildHeader();
        view.Table().AddRow(RowFlag::HasSize, -1, { { "Name", "notes.txt" }, { "Modified", modified } });
        EndLoading();

        const QString time = FormatLocaleTime(modified, QDate(2024, 3, 1), locale).time;
        const int timeLeft = 2 + 15 * 8 + 10 * 8 + view.DateColumnWidth();
        const int timeWidth = QFontMetrics(view.ListFont()).horizontalAdvance(time);
        const QImage image = Grab();
        int inkRight = -1;
        for (int x = timeLeft; x < image.width(); ++x) {
            if (AreaHas(image, QRect(x, kHeaderHeight, 1, 18), ink))
                inkRight = x;
        }
        EXPECT_GE(inkRight, timeLeft + timeWidth - 4) << time.toStdString();
        EXPECT_LT(timeLeft + timeWidth, 2 + 15 * 8 + 10 * 8 + view.Table().Column(2).width - 5);
    }
}

TEST_F(ListViewTest, ClickTogglesDragSetsTheClickedStateAndDoubleClickOpens)
{
    AddFiles(6);
    EndLoading();
    view.SelectRange(true, 0, 5);

    // Clicking a selected row deselects it.
    QTest::mouseClick(&view, Qt::LeftButton, {}, RowPoint(3));
    EXPECT_FALSE(view.Table().IsSelected(3));
    QTest::mouseClick(&view, Qt::LeftButton, {}, RowPoint(3));
    EXPECT_TRUE(view.Table().IsSelected(3));

    // Dragging from a selected row deselects every row passed over.
    QTest::mousePress(&view, Qt::LeftButton, {}, RowPoint(1));
    QTest::mouseMove(&view, RowPoint(2));
    QTest::mouseMove(&view, RowPoint(4));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, RowPoint(4));
    const bool expected[] = { true, false, false, false, false, true };
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(view.Table().IsSelected(row), expected[row]) << row;
    ProcessMessages();
    EXPECT_EQ(recorder.Count(UM_RECOUNT), 3);

    // Below the last row a click does nothing.
    QTest::mouseClick(&view, Qt::LeftButton, {}, RowPoint(8));
    EXPECT_EQ(view.Table().SelectedCount(), 2);

    // A double click opens the row and leaves it unselected.
    QTest::mousePress(&view, Qt::LeftButton, {}, RowPoint(2));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, RowPoint(2));
    QTest::mouseDClick(&view, Qt::LeftButton, {}, RowPoint(2));
    EXPECT_FALSE(view.Table().IsSelected(2));
    ASSERT_EQ(recorder.Count(UM_ROWDBLCLK), 1);
    EXPECT_EQ(std::find_if(recorder.messages.begin(), recorder.messages.end(),
                  [](const auto& m) { return m.first == UM_ROWDBLCLK; })
                  ->second,
        2u);
}

TEST_F(ListViewTest, DragSelectionScrollsOnBelowTheRows)
{
    AddFiles(40);
    EndLoading();
    QTest::mousePress(&view, Qt::LeftButton, {}, RowPoint(0));
    QTest::mouseMove(&view, QPoint(40, view.height() - 1)); // below the last visible row
    // The list scrolls a row every 10 ms until the last row is in view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.FirstVisibleRow() == 40 - view.VisibleRows(); }, 10000));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(40, view.height() - 1));
    EXPECT_EQ(view.Table().SelectedCount(), 40);
}

TEST_F(ListViewTest, ARightButtonWiggleStartsNoDragALargerMoveDoes)
{
    AddFiles(6);
    EndLoading();
    const QPoint origin = RowPoint(2);
    QTest::mousePress(&view, Qt::RightButton, {}, origin);
    EXPECT_TRUE(view.Table().IsSelected(2));
    QTest::mouseMove(&view, origin + QPoint(2, 2));
    QTest::mouseMove(&view, origin + QPoint(-2, -2));
    EXPECT_EQ(recorder.Count(UM_BEGINDRAG), 0);
    QTest::mouseMove(&view, origin + QPoint(3, 0));
    ASSERT_EQ(recorder.Count(UM_BEGINDRAG), 1);
    EXPECT_EQ(recorder.messages.back().second, 0u); // every effect allowed
    EXPECT_TRUE(view.Dragging());
    QTest::mouseMove(&view, origin + QPoint(10, 0));
    QTest::mouseRelease(&view, Qt::RightButton, {}, origin + QPoint(10, 0));
    EXPECT_EQ(recorder.Count(UM_BEGINDRAG), 1);
    ProcessMessages();
    EXPECT_EQ(recorder.Count(UM_RECOUNT), 1);
}

TEST_F(ListViewTest, ScrollingRefusesToLeaveTheRows)
{
    AddFiles(100);
    EndLoading();
    const int lastPage = 100 - view.VisibleRows();
    ASSERT_TRUE(view.VerticalBar()->isVisible());

    view.ScrollVertical(ScrollCode::LineUp);
    EXPECT_EQ(view.FirstVisibleRow(), 0); // above row 0: refused
    view.ScrollToRow(lastPage - 3);
    view.VerticalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view.FirstVisibleRow(), lastPage); // not past the last full page
    // Page down on the last page does nothing; neither does a line down.
    view.VerticalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view.FirstVisibleRow(), lastPage);
    view.ScrollVertical(ScrollCode::LineDown);
    EXPECT_EQ(view.FirstVisibleRow(), lastPage);
    EXPECT_EQ(view.VerticalBar()->value(), lastPage);
    view.ScrollToRow(-1);
    EXPECT_EQ(view.FirstVisibleRow(), lastPage);
    view.ScrollVertical(ScrollCode::PageUp);
    EXPECT_EQ(view.FirstVisibleRow(), lastPage - view.VisibleRows());

    // A wheel notch down moves the desktop's lines per notch.
    view.ScrollToRow(0);
    QWheelEvent wheel(RowPoint(1), view.mapToGlobal(RowPoint(1)), {}, QPoint(0, -120), Qt::NoButton, {},
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_EQ(view.FirstVisibleRow(), QApplication::wheelScrollLines());

    // The scrolled rows are the ones drawn.
    view.ScrollToRow(lastPage - view.VisibleRows());
    view.SetRowSelected(lastPage - view.VisibleRows(), true, true);
    EXPECT_EQ(Pixel(Grab(), 2, kHeaderHeight), ToQColor(view.Colors().fileBackHi));
}

TEST_F(ListViewTest, HorizontalScrollingMovesTheHeaderAndStopsAtTheEnds)
{
    AddFiles(3);
    view.resize(200, view.height());
    EndLoading();
    ASSERT_TRUE(view.HorizontalBar()->isVisible());
    view.ScrollHorizontal(ScrollCode::LineUp);
    EXPECT_EQ(view.HorizontalOffset(), 0); // past the left edge: refused
    view.HorizontalBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    const int end = view.Table().TotalWidth() - view.VisibleWidth();
    EXPECT_EQ(view.HorizontalOffset(), end);
    view.ScrollHorizontal(ScrollCode::LineDown);
    EXPECT_EQ(view.HorizontalOffset(), end); // past the end of the columns: refused
    Settle();
    EXPECT_EQ(view.Header()->x(), -end - 2);
    EXPECT_EQ(view.HorizontalBar()->value(), end);
    view.ScrollHorizontal(ScrollCode::PageUp);
    EXPECT_EQ(view.HorizontalOffset(), std::max(0, end - view.VisibleWidth()));
}

TEST_F(ListViewTest, DividerDragsResizeColumnsButTheLastKeepsItsWidth)
{
    AddFiles(3);
    EndLoading();
    ListHeader* header = view.Header();
    auto drag = [header](int item, int dx) {
        const int divider = header->ItemLeft(item + 1);
        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(divider, 8));
        QTest::mouseMove(header, QPoint(divider + dx, 8));
        QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(divider + dx, 8));
    };
    const int total = view.Table().TotalWidth();

    ASSERT_EQ(header->Items().size(), view.HeaderItems().size());
    EXPECT_EQ(header->Items()[1].width, view.HeaderItems()[1].width);
    EXPECT_EQ(header->Items()[1].align, 2);
    drag(0, 20); // "Name"
    EXPECT_EQ(view.Table().Column(0).width, 180);
    EXPECT_EQ(view.Table().TotalWidth(), total + 20);
    EXPECT_EQ(header->Items()[0].width, 160 + 5 - 4 + 20);

    drag(2, 30); // "Modified", the last column
    EXPECT_EQ(view.Table().Column(2).width, 120);
    EXPECT_EQ(header->Items()[2].width, 120 + 10 - 4);

    // A drag to no width at all is refused while it is tracked.
    const int width = header->Items()[1].width;
    const int divider = header->ItemLeft(2);
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(divider, 8));
    QTest::mouseMove(header, QPoint(divider - width - 5, 8));
    EXPECT_GT(header->Items()[1].width, 0);
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(divider - width - 5, 8));
    EXPECT_GT(view.Table().Column(1).width, 0);
}

TEST_F(ListViewTest, AHeaderClickSortsUnlessSwitchedOff)
{
    AddFile("b", 1);
    AddFile("a", 3);
    AddFile("c", 2);
    EndLoading();
    ListHeader* header = view.Header();
    const QPoint sizeItem(header->ItemLeft(1) + 20, 8);
    QTest::mouseClick(header, Qt::LeftButton, {}, sizeItem);
    EXPECT_EQ(view.Table().SortColumn(), 1);
    EXPECT_STREQ(view.Table().Key(0), "b"); // ascending by size
    view.SetSortOnClick(false);
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, 8));
    EXPECT_EQ(view.Table().SortColumn(), 1);
}

// The sorted column's header item shows an arrow at its right end: up while ascending, down after
// a second click; the other items show none.
TEST_F(ListViewTest, TheSortedColumnsHeaderShowsItsDirection)
{
    AddFile("b", 1);
    AddFile("a", 3);
    EndLoading();
    ListHeader* header = view.Header();
    const QColor ink = header->palette().color(QPalette::ButtonText);
    // The arrow's rows: ink in the upper half only where it points up is wider at the bottom.
    auto arrowRows = [&](int item) {
        Settle();
        const QImage image = header->grab().toImage();
        const int right = header->ItemLeft(item + 1) - 6; // inside the text padding
        std::vector<int> widths;
        for (int y = 0; y < kHeaderItemsHeight; ++y) {
            int ink_ = 0;
            for (int x = right - 8; x <= right; ++x)
                ink_ += image.pixelColor(x, y) == ink ? 1 : 0;
            if (ink_)
                widths.push_back(ink_);
        }
        return widths;
    };
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->ItemLeft(1) + 20, 8));
    const std::vector<int> up = arrowRows(1);
    EXPECT_EQ(header->SortItem(), 1);
    ASSERT_GE(up.size(), 3u);
    EXPECT_LT(up.front(), up.back()); // the tip at the top
    EXPECT_TRUE(arrowRows(2).empty()); // Modified: no arrow
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->ItemLeft(1) + 20, 8));
    const std::vector<int> down = arrowRows(1);
    EXPECT_FALSE(header->SortAscending());
    ASSERT_GE(down.size(), 3u);
    EXPECT_GT(down.front(), down.back()); // the tip at the bottom
}

TEST_F(ListViewTest, TypeAheadMovesTheCursorToThePrefixInFoldersAndFilesRoundFromTheTop)
{
    view.Table().AddRow(RowFlag::Folder | RowFlag::Parent | RowFlag::NoOp, -1, { { "Name", ".." } });
    view.Table().AddRow(RowFlag::Folder, -1, { { "Name", "mfolder" } });
    for (const char* prefix : { "a", "M", "m", "z", "2026-", "_" }) {
        for (int i = 0; i < 20; ++i)
            AddFile(prefix + std::to_string(100 + i));
    }
    EndLoading();
    auto cursorName = [&] { return std::string(view.Table().Key(view.CursorRow())); };
    QTest::keyClicks(&view, "m1");
    EXPECT_EQ(view.TypedText(), "m1");
    EXPECT_EQ(cursorName(), "M100"); // "m" found the folder, "m1" the first file, either case
    QTest::keyClick(&view, 'z'); // "m1z" matches nothing: the key is used, nothing moves
    EXPECT_EQ(cursorName(), "M100");
    // The same letter again steps on, round from the top.
    QTest::keyClick(&view, Qt::Key_Home);
    QTest::keyClicks(&view, "mmm");
    EXPECT_EQ(cursorName(), "m100");
    for (int i = 0; i < 41; ++i)
        QTest::keyClick(&view, 'm');
    EXPECT_EQ(cursorName(), "m100") << "round the 41 rows that begin with m";

    // Another key ends the text: digits and other characters begin a new one, and the cursor
    // is kept on screen.
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.TypedText(), "");
    EXPECT_TRUE(view.TypeAhead(QStringLiteral("2")));
    EXPECT_EQ(cursorName(), "2026-100");
    Settle();
    const int cursor = view.CursorRow();
    EXPECT_TRUE(cursor >= view.FirstVisibleRow() && cursor < view.FirstVisibleRow() + view.VisibleRows());
    QTest::keyClick(&view, Qt::Key_Home);
    QTest::keyClicks(&view, "_11");
    EXPECT_EQ(cursorName(), "_110");
    EXPECT_FALSE(view.TypeAhead(QStringLiteral(" "))) << "space toggles the selection";
    EXPECT_FALSE(view.TypeAhead(QStringLiteral("/")));

    // The quick search over the name order agrees with a walk round the rows in every order.
    for (const char* sort : { "Name", "Size", "Name" }) {
        view.SortByHeader(sort);
        const ItemTable& table = view.Table();
        const int rows = table.RowCount();
        for (const char* prefix : { "a", "m", "M1", "mf", "q", "z11", "_1", "2026-10", "MFOLDERX", "." }) {
            for (int from = 0; from <= rows; ++from) {
                int expected = -1;
                for (int step = 0; step < rows && expected < 0; ++step) {
                    const int row = (from + step) % rows;
                    const std::string key = table.Key(row);
                    std::string head = key.substr(0, std::strlen(prefix));
                    std::string want = prefix;
                    for (std::string* text : { &head, &want })
                        std::transform(text->begin(), text->end(), text->begin(), ::tolower);
                    if (key != ".." && head == want)
                        expected = row;
                }
                ASSERT_EQ(FindPrefixRow(table, prefix, from), expected) << sort << " " << prefix << " " << from;
            }
        }
    }
}

TEST(TypeAheadText, APauseOfMoreThanASecondStartsANewTextAndOneCharacterAgainIsARepeat)
{
    TypeAheadText typed;
    typed.Add("a", 0);
    typed.Add("b", 999);
    EXPECT_EQ(typed.Text(), "ab");
    EXPECT_FALSE(typed.Repeated());
    typed.Add("\xc3\xa9", 2000); // a pause: a new text of one character (two bytes)
    EXPECT_EQ(typed.Text(), "\xc3\xa9");
    EXPECT_FALSE(typed.Repeated());
    typed.Add("\xc3\xa9", 2500);
    typed.Add("\xc3\xa9", 3000);
    EXPECT_TRUE(typed.Repeated());
    EXPECT_EQ(typed.First(), "\xc3\xa9");
    typed.Add("x", 3100);
    EXPECT_FALSE(typed.Repeated());
}

TEST_F(ListViewTest, EnterOpensTheCursorRowAndCtrlLAsksForThePathBox)
{
    AddFiles(5);
    EndLoading();
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(recorder.Count(UM_ROWDBLCLK), 1);
    EXPECT_EQ(recorder.messages.back().second, 2u);
    EXPECT_EQ(recorder.Count(UM_FOCUSPATH), 0);
    QTest::keyClick(&view, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(recorder.Count(UM_FOCUSPATH), 1);
}
