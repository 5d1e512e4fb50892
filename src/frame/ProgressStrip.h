// ProgressStrip: the bar of the main frame with two progress bars side by side, the first (byte
// progress of a transfer) taking 30 percent of the width, the second the item count of an operation.
#pragma once

#include <QProgressBar>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <string>

namespace moraine {

// A progress bar with the stepping operations the listers drive it with. Positions are 64-bit
// (byte counts of large files) and scaled onto the widget's int range. Main thread only.
class ProgressBar : public QProgressBar {
public:
    ProgressBar(int id, QWidget* parent);

    int Id() const { return m_id; }

    // The position is kept inside the new range.
    void SetRange(std::int64_t low, std::int64_t high);
    void SetStep(std::int64_t step) { m_step = step; }
    // Advances by the step; past the end of the range the bar starts again from the low end.
    void StepIt();
    void SetPos(std::int64_t position);
    std::int64_t Pos() const { return m_position; }
    std::int64_t Low() const { return m_low; }
    std::int64_t High() const { return m_high; }
    // Text drawn on the bar (the figures of a whole operation); empty draws none.
    void SetText(const std::string& text);
    std::string Text() const;

private:
    void display(std::int64_t position);

    int m_id;
    std::int64_t m_low = 0;
    std::int64_t m_high = 100;
    std::int64_t m_step = 10;
    std::int64_t m_position = 0;
    int m_shift = 0; // positions are shifted right by this many bits to fit an int
};

// Geometry of the strip for a width: the etched divider and the two bars (each 14 pixels high).
struct ProgressStripLayout {
    int dividerX;
    QRect bars[2];
};
ProgressStripLayout LayOutProgressStrip(int width);

// Main thread only. Both bars start hidden.
class ProgressStrip : public QWidget {
public:
    static constexpr int kSplitPercent = 30;
    static constexpr int kBarIds[2] = { 17234, 17235 };

    explicit ProgressStrip(QWidget* parent);

    // index 0 (bytes) or 1 (items).
    ProgressBar& Bar(int index) { return *m_bars[index]; }
    // Showing a hidden bar repaints the strip at once; a bar already in that state is left alone.
    void ShowBar(int index, bool show);
    bool IsBarShown(int index) const { return m_shown[index]; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ProgressBar* m_bars[2]; // children, owned by Qt
    bool m_shown[2] = { false, false };
};

} // namespace moraine
