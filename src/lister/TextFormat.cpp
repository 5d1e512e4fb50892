// Mapping of text-format bits onto Qt's text flags.
#include "lister/TextFormat.h"

#include <QFontMetrics>

namespace moraine {

int QtTextFlags(unsigned format)
{
    // DT_LEFT is 0 and cannot be tested for, so it is what remains when neither other bit is set;
    // with both set, centring wins.
    int flags = (format & DT_CENTER) ? Qt::AlignHCenter
        : (format & DT_RIGHT)        ? Qt::AlignRight
                                     : Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter
            : (format & DT_BOTTOM)     ? Qt::AlignBottom
                                       : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    return flags;
}

QString ElideForFormat(const QString& text, unsigned format, const QFontMetrics& metrics, int width)
{
    // Text that may run over several lines is never shortened, whatever ellipsis bits it carries.
    if (!(format & DT_SINGLELINE))
        return text;
    // The middle ellipsis is tested first and wins when both bits are set.
    if (format & DT_PATH_ELLIPSIS)
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    if (format & DT_END_ELLIPSIS)
        return metrics.elidedText(text, Qt::ElideRight, width);
    return text;
}

QString VisibleText(const char* utf8)
{
    // Null reads as empty text.
    QString text = QString::fromUtf8(utf8 ? utf8 : "");
    // Each character is replaced in place by a single one, so the length stays the same; a tab
    // (0x09) becomes U+2409. The newline is tested before the range, which would give it U+240A.
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        if (code == u'\n')
            c = QChar(static_cast<char16_t>(0x2424)); // the newline's own symbol
        else if (code < 0x20)
            c = QChar(static_cast<char16_t>(0x2400 + code));
        else if (code == 0x7F)
            c = QChar(static_cast<char16_t>(0x2421));
    }
    return text;
}

} // namespace moraine
