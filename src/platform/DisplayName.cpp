// Names for display.
#include "platform/DisplayName.h"

namespace moraine::platform {

QString DisplayName(std::string_view bytes)
{
    // Qt's UTF-8 decoder already puts U+FFFD in place of every malformed sequence.
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace moraine::platform
