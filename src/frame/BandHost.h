// BandHost: what the main frame needs of the bar that holds its pieces as bands (the band
// operations of a rebar: insert, delete, read and change a band, find it by id, its rectangle).
#pragma once

#include <QRect>

#include <optional>

class QWidget;

namespace moraine {

// Band style bits.
enum BandStyle : unsigned {
    RBBS_BREAK = 0x01, // the band starts a new row
    RBBS_GRIPPERALWAYS = 0x80,
    RBBS_NOGRIPPER = 0x100,
};

struct BandInfo {
    int id = 0; // the child's window id
    QWidget* child = nullptr; // not owned; may be null (a band without a child)
    unsigned style = 0;
    int width = 0; // 0: the bar chooses
    int minWidth = 0; // the child's minimum width
    int minHeight = 0; // the child's minimum height
    int childHeight = 0;
};

// Main thread only.
class BandHost {
public:
    virtual ~BandHost() = default;

    virtual QWidget* Widget() = 0;
    virtual int BandCount() const = 0;
    // Inserts at `index` (-1 or past the end: at the end); the child becomes a child of the bar.
    virtual bool InsertBand(int index, const BandInfo& band) = 0;
    // Removes the band; its child stays a child of the bar until given another parent.
    virtual bool DeleteBand(int index) = 0;
    // The band as it is now (its width the band rectangle's); nothing for an index out of range.
    virtual std::optional<BandInfo> Band(int index) const = 0;
    virtual bool SetBand(int index, const BandInfo& band) = 0;
    virtual int IdToIndex(int id) const = 0; // -1 when none
    virtual QRect BandRect(int index) const = 0;
    // The height of all rows.
    virtual int BarHeight() const = 0;
};

} // namespace moraine
