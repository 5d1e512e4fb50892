// The standard and the modular layout's arithmetic.
#include "frame/FrameLayout.h"

#include <algorithm>

namespace moraine {

namespace {

// The left width kept inside the bounds that leave both listers a few columns.
int BoundedLeft(int left, int width)
{
    // The widest left part that still leaves the right lister its minimum: a view of 800 gives 800
    // - 5 - 120 = 675.
    const int most = width - kSplitterWidth - kMinListerWidth;
    // Below 245 pixels two minimum widths do not fit, and std::clamp is undefined when its low
    // bound exceeds its high one. The space is halved instead: 205 gives 100.
    if (most < kMinListerWidth)
        return std::max(0, (width - kSplitterWidth) / 2);
    return std::clamp(left, kMinListerWidth, most);
}

} // namespace

StandardGeometry StandardLayout(int width, int height, int percent, bool logShown)
{
    StandardGeometry g;
    width = std::max(0, width);
    // With width 800 and 50 percent, left is 398, the splitter starts there and the right lister
    // gets the remaining 397.
    const int left = BoundedLeft(width * percent / 100 - 2, width);
    const int listerHeight = std::max(0, logShown ? height - kLogHeight : height);
    g.lister0 = QRect(0, 0, left, listerHeight);
    g.splitter = QRect(left, 0, kSplitterWidth, listerHeight);
    g.lister1 = QRect(left + kSplitterWidth, 0, std::max(0, width - left - kSplitterWidth), listerHeight);
    if (logShown)
        g.log = QRect(0, listerHeight, width, kLogHeight);
    return g;
}

int SplitterPercentage(int leftWidth, int viewWidth)
{
    if (leftWidth == -1 || viewWidth <= 0)
        return 50;
    // The same limits as in BoundedLeft, so the stored share matches what the layout can show. A
    // divider dropped at 20 in a view of 800 counts as 120 and gives 15.
    const int most = viewWidth - kSplitterWidth - kMinListerWidth;
    if (most < kMinListerWidth)
        return 50;
    return std::clamp(leftWidth, kMinListerWidth, most) * 100 / viewWidth;
}

namespace {

bool IsLister(int id)
{
    return id >= kFirstListerId;
}

// The bands of one row of the bar.
struct Row {
    int firstMinHeight = 0;
    bool hasLister = false;
    bool hasPanel = false;
    int otherWidths = 0; // widths of the bands that are not listers
    int listerCount = 0;
};

std::vector<Row> RowsOf(const std::vector<BandMeasure>& bands)
{
    std::vector<Row> rows;
    for (const BandMeasure& band : bands) {
        // The first band opens a row even without its break flag, so rows.back() below is valid.
        if (rows.empty() || band.brk) {
            rows.emplace_back();
            rows.back().firstMinHeight = band.minHeight;
        }
        Row& row = rows.back();
        if (IsLister(band.id)) {
            row.hasLister = true;
            ++row.listerCount;
        } else {
            row.otherWidths += band.width;
        }
        if (band.id == kPanelId)
            row.hasPanel = true;
    }
    return rows;
}

// The result points into `bands` and lasts only as long as that vector is unchanged.
const BandMeasure* FindBand(const std::vector<BandMeasure>& bands, int id)
{
    auto it = std::find_if(bands.begin(), bands.end(), [id](const BandMeasure& b) { return b.id == id; });
    return it == bands.end() ? nullptr : &*it;
}

} // namespace

std::optional<ModularSizing> SizeModularBands(
    const std::vector<BandMeasure>& bands, int clientWidth, int clientHeight, int percent, bool dragging)
{
    const std::vector<Row> rows = RowsOf(bands);
    int listerRows = 0;
    int fixedHeight = 0; // rows without a lister, each as its first band's minimum height + 2
    int besideListers = 0;
    ModularSizing sizing;
    bool listersShareRow = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (row.hasLister) {
            ++listerRows;
            besideListers += row.otherWidths;
            sizing.panelBesideLister = sizing.panelBesideLister || row.hasPanel;
            listersShareRow = listersShareRow || row.listerCount >= 2;
        } else {
            fixedHeight += row.firstMinHeight + 2;
        }
    }
    // Also keeps the division below from dividing by zero.
    if (listerRows == 0)
        return std::nullopt;
    sizing.listerHeight = std::max(0, (clientHeight - fixedHeight) / listerRows);

    // If the other bands take exactly the whole width, the full client width is used as the free
    // width.
    int free = clientWidth - besideListers;
    if (free == 0)
        free = clientWidth;
    sizing.percent = percent;
    const BandMeasure* first = FindBand(bands, kFirstListerId);
    // With 700 free and 40 percent the listers get 280 and 420; the second takes the remainder, so
    // rounding loses no pixel. During a drag, or when the listers are in separate rows, the widths
    // stay unset and the percentage is read back from band 50: 350 of 700 gives 50.
    if (listersShareRow && !dragging) {
        sizing.firstListerWidth = free * percent / 100;
        sizing.secondListerWidth = free - *sizing.firstListerWidth;
    } else if (first && free > 0) {
        sizing.percent = first->width * 100 / free;
    }
    return sizing;
}

} // namespace moraine
