// The sizing rules of the main frame's two layouts, as pure functions of sizes: the standard
// layout's listers and splitter, and the modular layout's band heights and widths.
#pragma once

#include <QRect>

#include <optional>
#include <vector>

namespace moraine {

// Window ids of the frame's pieces; a band's id is its child's id.
enum PieceId : int {
    kPanelId = 12,
    kStatusBarId = 20,
    kMenuBarId = 21,
    kProgressId = 22,
    kBookmarksBarId = 23,
    kFirstListerId = 50,
    kSecondListerId = 51,
};

inline constexpr int kSplitterWidth = 5;
// The narrowest a lister of the standard layout becomes (a few columns), where the view is wide
// enough for two of them.
inline constexpr int kMinListerWidth = 120;
inline constexpr int kLogHeight = 100;

// Where the standard layout puts the pieces of MainView for a client size.
struct StandardGeometry {
    QRect lister0;
    QRect splitter;
    QRect lister1;
    QRect log; // the band reserved below the listers while the log is shown; empty otherwise
};

// Left width L = width x percent / 100 - 2 (integers), kept so that each lister is at least
// kMinListerWidth wide; the listers are as high as the view, less the log's 100 pixels while it is
// shown (never below 0); the splitter is 5 pixels wide at L.
StandardGeometry StandardLayout(int width, int height, int percent, bool logShown);

// The percentage a splitter report gives: left width x 100 / view width, 50 for -1 (a right
// click) or a view without width. A divider dragged to the edge gives the share that leaves the
// lister there kMinListerWidth, so no collapsed divider is kept or stored.
int SplitterPercentage(int leftWidth, int viewWidth);

// One band of the modular top bar as the sizing reads it.
struct BandMeasure {
    int id = 0;
    bool brk = false; // starts a new row
    int width = 0; // the band's current width
    int minHeight = 0; // the child's minimum height
};

// What the modular sizing gives the bands.
struct ModularSizing {
    int listerHeight = 0; // child height of both lister bands (and band 50's minimum)
    std::optional<int> firstListerWidth; // set when both listers share a row and no drag runs
    std::optional<int> secondListerWidth;
    int percent = 50; // the share of the free width of band 50, kept or recomputed
    bool panelBesideLister = false; // the button panel shares a row with a lister
};

// The modular layout for a client size: rows without a lister keep their first band's minimum
// height + 2; the listers share what remains, one share per row holding a lister; the listers'
// row splits its free width (the client width less the other bands of lister rows) by `percent`
// unless a band drag runs, when `percent` is recomputed from band 50's width instead. Nothing
// when no row holds a lister.
std::optional<ModularSizing> SizeModularBands(
    const std::vector<BandMeasure>& bands, int clientWidth, int clientHeight, int percent, bool dragging);

} // namespace moraine
