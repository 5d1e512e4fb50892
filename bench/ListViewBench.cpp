// The list view against itself at two sizes, in one run: painting one page of a 1M-row table
// against a 100-row one (the same window, the page in the middle), and type-ahead to the last file
// of 100k rows against 100 rows. Both ratios should stay near 1: the work must not grow with the
// row count.
#include "lister/ZKListView.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace moraine;

namespace {

constexpr int kPageSmall = 100;
constexpr int kPageLarge = 1000000;
constexpr int kTypeSmall = 100;
constexpr int kTypeLarge = 100000;

// Made on the first call, which must come after the QApplication exists, as a QPixmap needs it.
// Being static, it keeps one address, and the rows hold that address as their icon handle.
QPixmap& FileIcon()
{
    static QPixmap icon = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::darkCyan);
        return pixmap;
    }();
    return icon;
}

// A folder listing's columns, filled with `rows` files named "file-0000000.txt" and up, and a last
// file "zz-last.txt".
struct Shared {
    DirCache cache { 2 };
    platform::IconProvider imageList;
};

// Shared by the views of all benchmarks and static, so it outlives each of them.
Shared& Services()
{
    static Shared shared;
    return shared;
}

std::unique_ptr<ZKListView> MakeView(int rows)
{
    auto view = std::make_unique<ZKListView>(nullptr, Services().cache, Services().imageList);
    // A fixed today, one day after the files' date of 29 February 2024, keeps the drawn dates the
    // same whenever the benchmark runs.
    view->SetToday(QDate(2024, 3, 1));
    view->SetIconResolver([](ItemSlot) { return FileIcon(); });
    ItemTable& table = view->Table();
    table.DefineColumns({
        { "Icon", ColumnKind::Icon, 24, 0 },
        { "Name", ColumnKind::Text, 15, 0 },
        { "Ext", ColumnKind::Text | ColumnKind::Joined, 5, 0 },
        { "Size", ColumnKind::Int64, 10, 2 },
        { "Attributes", ColumnKind::Text, 5, 0 },
        { "Modified", ColumnKind::Time, 11, 0 },
    });
    ItemTime modified;
    modified.year = 2024;
    modified.month = 2;
    modified.day = 29;
    modified.hour = 12;
    table.BeginBulkFill();
    char name[32];
    for (int i = 0; i < rows; ++i) {
        // The last file is the one name that starts with z. With 100 rows the others run from
        // file-0000000 to file-0000098, so typing z has a single target at the far end.
        if (i + 1 == rows)
            std::snprintf(name, sizeof name, "zz-last.txt");
        else
            std::snprintf(name, sizeof name, "file-%07d.txt", i);
        // The cell is given this variable's address, so it has to live until AddRow returns.
        const std::uint64_t size = 1000u + static_cast<unsigned>(i);
        table.AddRow(RowFlag::HasSize, -1,
            { { "Icon", CellValue::Handle(&FileIcon()) }, { "Name", name }, { "Ext", "txt" },
                { "Size", &size }, { "Attributes", "A" }, { "Modified", modified } });
    }
    table.EndBulkFill();
    view->RebuildHeader();
    // The height depends on the row height and not on the row count, so small and large tables
    // paint the same page. A row height of 20 gives 818 pixels.
    view->resize(800, 18 + 40 * view->RowHeight());
    view->show();
    view->EndLoading();
    // Handles the events from showing the view now, so they do not land in the first timed
    // iteration.
    ProcessMessages();
    return view;
}

void PaintPage(benchmark::State& state, int rows)
{
    auto view = MakeView(rows);
    // The middle row, 50 of 100 or 500000 of a million, so finding the page cannot profit from
    // being near the start.
    view->ScrollToRow(rows / 2);
    ProcessMessages();
    QImage image(view->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        // render draws the whole view each time, whether or not anything in it has changed.
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["visible_rows"] = view->VisibleRows();
}

void TypeAhead(benchmark::State& state, int rows)
{
    auto view = MakeView(rows);
    // sendEvent delivers at once and does not take ownership, so one event on the stack serves
    // every iteration.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    for (auto _ : state) {
        // Going back to the top makes each key press cover the full distance. This scroll is part
        // of the measured time.
        view->ScrollToRow(0);
        QApplication::sendEvent(view.get(), &press);
        ProcessMessages(); // the repaints the moves asked for
        // Reaching the last file means the last page is showing: with 100 rows and 40 visible, the
        // first visible row must be 60.
        if (view->FirstVisibleRow() != rows - view->VisibleRows())
            state.SkipWithError("type-ahead did not reach the last file");
    }
}

void BM_PaintPage100(benchmark::State& state)
{
    PaintPage(state, kPageSmall);
}
void BM_PaintPage1M(benchmark::State& state)
{
    PaintPage(state, kPageLarge);
}
void BM_TypeAhead100(benchmark::State& state)
{
    TypeAhead(state, kTypeSmall);
}
void BM_TypeAhead100k(benchmark::State& state)
{
    TypeAhead(state, kTypeLarge);
}

// main finds the times by these function names, so renaming one means changing the strings there.
BENCHMARK(BM_PaintPage100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPage1M)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAhead100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAhead100k)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which picks the platform then. Offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    moraine::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Gives 0.0 when there is no time for the small run, so a printed 0.00 can mean it was
    // filtered out.
    auto ratio = [&](const char* large, const char* small) {
        const double base = reporter.times[small];
        return base > 0 ? reporter.times[large] / base : 0.0;
    };
    std::printf("paint one page, 1M rows / 100 rows: %.2f\n", ratio("BM_PaintPage1M", "BM_PaintPage100"));
    std::printf("type-ahead to the last file, 100k rows / 100 rows: %.2f\n",
        ratio("BM_TypeAhead100k", "BM_TypeAhead100"));
    benchmark::Shutdown();
    return 0;
}
