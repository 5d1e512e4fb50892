// Encoding recognition, lines around an offset and hex rows.
#include "viewer/ViewerText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace moraine::viewer {

// Recognises the encoding of a sample, finds line borders around any offset of a file, and formats
// bytes as hex rows. TextLines searches for newlines through its ViewerFile, and LineText passes
// the bytes between two borders to DecodeText. Its offsets lie on a grid of UnitSize steps counted
// from m_start, so that a UTF-16 unit is not split. It keeps a reference to the file, which must
// outlive it, and asks for the size anew on each call, while m_start stays as set at construction.
// The hex functions stand apart: HexOffsetDigits gives the width that HexRow takes.
const char* EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Latin1: return "Latin-1";
    case TextEncoding::Utf16LE: return "UTF-16 LE";
    case TextEncoding::Utf16BE: return "UTF-16 BE";
    }
    return "";
}

int UnitSize(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE ? 2 : 1;
}

namespace {

// Valid UTF-8, where a sequence cut off by the end of the sample counts as valid.
bool IsUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        unsigned min = 0;
        // The lead byte gives the number of bytes to follow and the smallest value that needs that
        // many. 0xC0 and 0xC1 are left out because they could only start overlong forms, and leads
        // above 0xF4 because they would pass 0x10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            min = 0x10000;
        } else {
            return false;
        }
        // Keeps the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
        // bytes to follow. E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
        unsigned value = c & (0x3F >> follow);
        for (int k = 1; k <= follow; ++k) {
            if (i + static_cast<std::size_t>(k) >= n)
                return true; // cut off by the sample's end
            const unsigned char f = p[i + static_cast<std::size_t>(k)];
            if ((f & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (f & 0x3F);
        }
        // Refuses what the byte patterns alone let through: E0 80 80 is an overlong zero, F4 90 80
        // 80 is 0x110000, and ED A0 80 is the surrogate 0xD800.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(follow) + 1;
    }
    return true;
}

bool IsControl(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B && c != '\b';
}

} // namespace

// The order of the tests matters: UTF-16 text is full of zero bytes, so its pattern must be tried
// before a NUL is taken as a sign of binary data. A byte-order mark settles the matter at once,
// with `binary` left false.
DetectedText DetectText(std::string_view sample)
{
    DetectedText found;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sample[i]); };
    if (sample.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        found.bomLength = 3;
        return found;
    }
    if (sample.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        found.encoding = TextEncoding::Utf16LE;
        found.bomLength = 2;
        return found;
    }
    if (sample.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        found.encoding = TextEncoding::Utf16BE;
        found.bomLength = 2;
        return found;
    }
    const std::size_t pairs = sample.size() / 2;
    if (pairs >= 2) {
        std::size_t evenZeros = 0;
        std::size_t oddZeros = 0;
        // Zeros are counted apart for the two places of each pair. One side needs at least 40
        // percent and the other at most 5: "Hi!" and a newline in UTF-16LE make 4 pairs with 4 odd
        // zeros and no even ones, so 40 >= 16 and 0 <= 4. A run of plain zeros fills both sides,
        // fits neither test and ends up as binary.
        for (std::size_t i = 0; i + 1 < sample.size(); i += 2) {
            evenZeros += byte(i) == 0;
            oddZeros += byte(i + 1) == 0;
        }
        // Text that is mostly Latin letters in UTF-16 has a zero in every other byte.
        if (oddZeros * 10 >= pairs * 4 && evenZeros * 20 <= pairs) {
            found.encoding = TextEncoding::Utf16LE;
            return found;
        }
        if (evenZeros * 10 >= pairs * 4 && oddZeros * 20 <= pairs) {
            found.encoding = TextEncoding::Utf16BE;
            return found;
        }
    }
    std::size_t controls = 0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        if (byte(i) == 0) {
            found.binary = true;
            break;
        }
        controls += IsControl(byte(i));
    }
    // More than a tenth of control characters; an empty sample gives 0 > 0 and stays text, as
    // UTF-8.
    if (!found.binary && controls * 10 > sample.size())
        found.binary = true;
    // Set for binary data too, so there is an encoding to show it in as text. Latin-1 is the
    // fallback because it has a character for every byte.
    found.encoding = IsUtf8(sample) ? TextEncoding::Utf8 : TextEncoding::Latin1;
    return found;
}

QString DecodeText(std::string_view bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    case TextEncoding::Latin1:
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        QStringDecoder decoder(
            encoding == TextEncoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
            QStringConverter::Flag::Stateless);
        return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    }
    return {};
}

// The result carries no byte-order mark. Characters outside Latin-1 cannot be kept in that
// encoding, so decoding the bytes again need not give the same text.
std::string EncodeText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return text.toStdString();
    case TextEncoding::Latin1: {
        const QByteArray bytes = text.toLatin1();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        QStringEncoder encoder(
            encoding == TextEncoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
            QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(text);
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    }
    return {};
}

// --- Lines -------------------------------------------------------------------------------------------

TextLines::TextLines(ViewerFile& file, TextEncoding encoding, std::uint64_t textStart)
    : m_file(file)
    , m_encoding(encoding)
    , m_start(std::min(textStart, file.Size()))
    , m_unit(UnitSize(encoding))
{
}

// Rounds down to the unit grid: with m_start 2 and two-byte units, 7 becomes 6. The early return
// also keeps the unsigned subtraction from wrapping.
std::uint64_t TextLines::Align(std::uint64_t offset) const
{
    if (offset <= m_start)
        return m_start;
    return offset - (offset - m_start) % static_cast<std::uint64_t>(m_unit);
}

// Both halves of a UTF-16 unit must fit, since 0x0A is also half of other characters (U+010A is 0A
// 01 in little endian). ByteAt's -1 past the end matches neither half.
bool TextLines::IsNewlineAt(std::uint64_t offset)
{
    switch (m_encoding) {
    case TextEncoding::Utf16LE: return m_file.ByteAt(offset) == '\n' && m_file.ByteAt(offset + 1) == 0;
    case TextEncoding::Utf16BE: return m_file.ByteAt(offset) == 0 && m_file.ByteAt(offset + 1) == '\n';
    default: return m_file.ByteAt(offset) == '\n';
    }
}

std::uint64_t TextLines::LineStart(std::uint64_t offset)
{
    offset = Align(std::min(offset, End()));
    const std::uint64_t unit = static_cast<std::uint64_t>(m_unit);
    const std::uint64_t floor = offset - m_start > kMaxLineBytes ? offset - kMaxLineBytes : m_start;
    // The first unit tested is the one before `offset`, so a newline belongs to the line it ends.
    // In "ab\ncd" offset 4 finds the newline at 2 and gives 3, while offset 2 gives 0.
    for (std::uint64_t at = offset; at > floor;) {
        at -= unit;
        if (IsNewlineAt(at))
            return at + unit;
    }
    return Align(floor);
}

std::uint64_t TextLines::NextLine(std::uint64_t lineStart)
{
    const std::uint64_t end = End();
    const std::uint64_t unit = static_cast<std::uint64_t>(m_unit);
    const std::uint64_t limit = std::min(end, lineStart + kMaxLineBytes);
    if (m_unit == 1) {
        // Whole blocks at a time: a long line is searched with memchr, not byte by byte.
        std::uint64_t at = lineStart;
        while (at < limit) {
            const std::string chunk = m_file.Read(at, static_cast<std::size_t>(std::min<std::uint64_t>(limit - at, 4096)));
            // Nothing could be read although the size promised more; the end is returned so that a
            // caller does not stay on this line.
            if (chunk.empty())
                return end;
            if (const void* hit = std::memchr(chunk.data(), '\n', chunk.size()))
                return at + static_cast<std::uint64_t>(static_cast<const char*>(hit) - chunk.data()) + 1;
            at += chunk.size();
        }
        return limit;
    }
    for (std::uint64_t at = lineStart; at + unit <= limit; at += unit)
        if (IsNewlineAt(at))
            return at + unit;
    // Either the end of the file or the border of a piece kMaxLineBytes long, which then counts as
    // the next line's start.
    return limit;
}

std::uint64_t TextLines::PreviousLine(std::uint64_t lineStart)
{
    if (lineStart <= m_start)
        return m_start;
    // One unit back lies on the newline that ends the line before, and LineStart looks only at
    // what precedes it: in "ab\ncd", 3 becomes 2 and gives 0.
    return LineStart(lineStart - static_cast<std::uint64_t>(m_unit));
}

std::uint64_t TextLines::LastLine()
{
    const std::uint64_t end = End();
    if (end <= m_start)
        return m_start;
    // A file that ends with its newline has its last line before it.
    const std::uint64_t unit = static_cast<std::uint64_t>(m_unit);
    // For "ab\n" this gives 0; starting from the end, 3, would give an empty line after the
    // newline.
    if (end - m_start >= unit && IsNewlineAt(end - unit))
        return LineStart(end - unit);
    return LineStart(end);
}

QString TextLines::LineText(std::uint64_t lineStart, std::uint64_t next)
{
    if (next <= lineStart)
        return {};
    std::string bytes = m_file.Read(lineStart, static_cast<std::size_t>(next - lineStart));
    const std::size_t unit = static_cast<std::size_t>(m_unit);
    const auto unitIs = [&](std::size_t at, char c) {
        if (unit == 1)
            return bytes[at] == c;
        return m_encoding == TextEncoding::Utf16LE ? (bytes[at] == c && bytes[at + 1] == 0)
                                                   : (bytes[at] == 0 && bytes[at + 1] == c);
    };
    // The CR is looked for only once an LF has gone, so a CR at the end of a cut piece or of an
    // unfinished line stays in the text. The size checks come first because unitIs reads a whole
    // unit.
    if (bytes.size() >= unit && unitIs(bytes.size() - unit, '\n')) {
        bytes.resize(bytes.size() - unit);
        if (bytes.size() >= unit && unitIs(bytes.size() - unit, '\r'))
            bytes.resize(bytes.size() - unit);
    }
    return DecodeText(bytes, m_encoding);
}

// --- Hex ---------------------------------------------------------------------------------------------

int HexOffsetDigits(std::uint64_t size)
{
    int digits = 8;
    // One digit more for as long as bits remain above those already covered: 0xFFFFFFFF needs 8,
    // 0x100000000 needs 9. The bound of 16 also keeps the shift below 64 bits, where it would be
    // undefined.
    while (digits < 16 && (size >> (4 * digits)) != 0)
        ++digits;
    return digits;
}

QString HexRow(std::uint64_t offset, std::string_view bytes, int offsetDigits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QString row;
    // The second 2 is the gap between the groups and the space before the characters; eight offset
    // digits make a row of 76.
    row.reserve(offsetDigits + 2 + kHexRowBytes * 3 + 2 + kHexRowBytes);
    for (int d = offsetDigits - 1; d >= 0; --d)
        row += QLatin1Char(kDigits[(offset >> (4 * d)) & 0xF]);
    row += QLatin1String("  ");
    for (int i = 0; i < kHexRowBytes; ++i) {
        if (i == kHexRowBytes / 2)
            row += QLatin1Char(' ');
        if (static_cast<std::size_t>(i) < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
            row += QLatin1Char(kDigits[b >> 4]);
            row += QLatin1Char(kDigits[b & 0xF]);
            row += QLatin1Char(' ');
        } else {
            // Blanks as wide as a byte's cell keep the character column in place on a short last
            // row.
            row += QLatin1String("   ");
        }
    }
    row += QLatin1Char(' ');
    for (char c : bytes.substr(0, kHexRowBytes)) {
        // Unsigned, so that bytes from 0x80 up compare as large values and become dots.
        const auto b = static_cast<unsigned char>(c);
        row += QLatin1Char(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
    }
    return row;
}

} // namespace moraine::viewer
