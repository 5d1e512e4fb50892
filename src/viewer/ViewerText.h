// What the viewer needs to show a file as text: its encoding (recognised from its first bytes,
// switchable), its lines found around any offset without reading the file from the start, and
// the hex rows of its binary form.
#pragma once

#include "viewer/ViewerFile.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moraine::viewer {

enum class TextEncoding { Utf8, Latin1, Utf16LE, Utf16BE };

// The encoding's name as the viewer's menu and status line show it.
const char* EncodingName(TextEncoding encoding);
// Bytes per code unit: 2 for UTF-16, else 1.
int UnitSize(TextEncoding encoding);

struct DetectedText {
    TextEncoding encoding = TextEncoding::Utf8;
    std::size_t bomLength = 0; // the byte-order mark at the file's start, skipped in the text
    bool binary = false;       // looks like no text at all: shown in hex first
};

// Looks at the first bytes of a file: a byte-order mark, then the zero bytes that UTF-16 text
// has in every other place, then whether the bytes are valid UTF-8 (a sequence cut off at the
// sample's end counts as valid); anything else is Latin-1. NUL bytes or many control characters
// in a sample without UTF-16's pattern mark the file as binary.
DetectedText DetectText(std::string_view sample);

QString DecodeText(std::string_view bytes, TextEncoding encoding);
std::string EncodeText(const QString& text, TextEncoding encoding);

// Lines of a file in one encoding, found from any offset: a line ends after its newline (LF, in
// code units: LF 00 for UTF-16LE), and a line longer than kMaxLineBytes is shown in pieces of
// that length. Offsets are byte offsets of the file; in UTF-16 they stay on code-unit borders
// counted from the end of the byte-order mark.
class TextLines {
public:
    static constexpr std::uint64_t kMaxLineBytes = 16 * 1024;

    TextLines(ViewerFile& file, TextEncoding encoding, std::uint64_t textStart);

    std::uint64_t TextStart() const { return m_start; }
    std::uint64_t End() const { return m_file.Size(); }
    TextEncoding Encoding() const { return m_encoding; }

    // The start of the line that holds `offset` (the text's start at most kMaxLineBytes back
    // when no newline comes first).
    std::uint64_t LineStart(std::uint64_t offset);
    // The start of the line after the one starting at `lineStart`; End() for the last line.
    std::uint64_t NextLine(std::uint64_t lineStart);
    // The start of the line before; the text's start for the first line.
    std::uint64_t PreviousLine(std::uint64_t lineStart);
    // The start of the last line (the last page is shown from the lines before it).
    std::uint64_t LastLine();
    // The text of the line from `lineStart` up to `next`, without its LF or CR LF.
    QString LineText(std::uint64_t lineStart, std::uint64_t next);

private:
    std::uint64_t Align(std::uint64_t offset) const;
    bool IsNewlineAt(std::uint64_t offset);

    ViewerFile& m_file;
    TextEncoding m_encoding;
    std::uint64_t m_start;
    int m_unit;
};

// One hex row: the offset (eight hex digits, more for a file past 4 GiB), sixteen bytes in two
// groups of eight, and the bytes as characters (printable ASCII, "." for the others).
QString HexRow(std::uint64_t offset, std::string_view bytes, int offsetDigits);
// Digits the offsets of a file of `size` bytes need (at least eight).
int HexOffsetDigits(std::uint64_t size);
inline constexpr int kHexRowBytes = 16;

} // namespace moraine::viewer
