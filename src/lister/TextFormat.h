// Text-format bits of a label's style (the values the settings and callers use) and their Qt form.
#pragma once

#include <QString>
#include <Qt>

class QFontMetrics;

namespace moraine {

enum : unsigned {
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004, // with DT_SINGLELINE only
    DT_BOTTOM = 0x0008, // with DT_SINGLELINE only
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_NOPREFIX = 0x0800, // accepted; "&" is never taken as a mnemonic marker anyway
    DT_PATH_ELLIPSIS = 0x4000,
    DT_END_ELLIPSIS = 0x8000,
};

// Alignment and wrapping flags for QPainter::drawText.
int QtTextFlags(unsigned format);

// The text as drawn in `width` pixels: single-line texts with an ellipsis bit are elided (at the
// end, or in the middle for DT_PATH_ELLIPSIS); anything else is returned as it is.
QString ElideForFormat(const QString& text, unsigned format, const QFontMetrics& metrics, int width);

// A name as the lists draw it: control characters become their visible pictures (U+2424 for a
// newline, U+2400 to U+241F for the others, U+2421 for DEL), so that "a\nb" never looks like "a b"; bytes that
// are no UTF-8 show as U+FFFD.
QString VisibleText(const char* utf8);

} // namespace moraine
