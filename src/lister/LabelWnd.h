// LabelWnd: a one-text label with an optional gradient background, used as the status bar, as the
// listers' path and free-space labels and as the preferences' sample.
#pragma once

#include "lister/ColorRef.h"
#include "lister/Gradient.h"
#include "lister/TextFormat.h"

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <string>

namespace moraine {

// Whether a label paints its gradient: only for the linear and exponential styles, only while its
// background is its gradient colour (so a lister's label shows the gradient exactly while it wears
// its highlighted colours), and only on displays of more than 8 bits per pixel. Else it is a plain
// fill in the background colour.
bool LabelShowsGradient(int style, ColorRef background, ColorRef gradient, int displayDepth);

// Main thread only. Colours are 0x00BBGGRR values; the text is bytes, shown as UTF-8.
class LabelWnd : public QWidget {
public:
    // `format` holds text-format bits (DT_...), which choose the alignment of the text.
    explicit LabelWnd(QWidget* parent, unsigned format = DT_SINGLELINE | DT_VCENTER);

    void SetColors(ColorRef text, ColorRef background); // repaints
    ColorRef TextColor() const { return m_textColor; }
    ColorRef BackgroundColor() const { return m_backgroundColor; }

    // The colour the gradient is drawn in; kNoColor (the start) never matches a background.
    void SetGradientColor(ColorRef color);
    // kGradientLinear, kGradientExponential or kGradientNone (the start).
    void SetGradientStyle(int style);
    // A picture shown in place of the gradient while set (a null pixmap drops it).
    void SetBitmap(const QPixmap& bitmap);

    void SetRaisedBorder(bool raised);
    void SetFormat(unsigned format);
    unsigned Format() const { return m_format; }

    void SetFont(const QFont& font, bool redraw = true);
    void SetText(std::string text); // repaints
    const std::string& Text() const { return m_text; }

    // The height a caller gives the label: the font's character height + 4.
    int Height() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A right-button release goes on to the parent as its own (Qt hands on what is ignored).
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QPixmap& gradientFor(const QRect& area);

    int m_gradientStyle = kGradientNone;
    bool m_raisedBorder = false;
    QPixmap m_gradient; // cached gradient for m_gradientArea
    QPixmap m_bitmap; // set by the owner, replaces the gradient
    QRect m_gradientArea; // the rectangle m_gradient was made for
    ColorRef m_textColor = 0;
    ColorRef m_backgroundColor;
    ColorRef m_gradientColor = kNoColor;
    unsigned m_format;
    std::string m_text;
};

} // namespace moraine
