// BandRows: a plain band bar that places its bands in rows (a band with the break style starts a
// row; a row is as high as its tallest band + 2; the last band of a row takes the rest of the
// width). The frame's pieces live in it where no movable bar is wanted.
#pragma once

#include "frame/BandHost.h"

#include <QWidget>

#include <vector>

namespace moraine {

// Main thread only.
class BandRows : public QWidget, public BandHost {
public:
    explicit BandRows(QWidget* parent);

    QWidget* Widget() override { return this; }
    int BandCount() const override { return static_cast<int>(m_bands.size()); }
    bool InsertBand(int index, const BandInfo& band) override;
    bool DeleteBand(int index) override;
    std::optional<BandInfo> Band(int index) const override;
    bool SetBand(int index, const BandInfo& band) override;
    int IdToIndex(int id) const override;
    QRect BandRect(int index) const override;
    int BarHeight() const override;

    QSize sizeHint() const override { return QSize(width(), BarHeight()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placed {
        BandInfo info;
        QRect rect;
    };
    void Arrange();
    static int RowHeightOf(const BandInfo& band);

    std::vector<Placed> m_bands;
};

} // namespace moraine
