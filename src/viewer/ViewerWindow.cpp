// The viewer window, its text/hex page and its image page.
#include "viewer/ViewerWindow.h"

#include "core/Trace.h"
#include "platform/QueuedCall.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace moraine::viewer {

namespace {

constexpr const char* kTraceSource = "Viewer";
constexpr int kTabWidth = 8;
// Bytes at the start of a file that decide its encoding and whether it is text.
constexpr std::size_t kSampleBytes = 64 * 1024;
// Rows kept above a search match when it is shown.
constexpr int kRowsAboveMatch = 3;

// Makes a line of text printable in a fixed grid, so that the length of the result can serve as
// its width in columns. Control characters become one visible symbol each, and only tabs change
// the count. Callers also use the length of a converted prefix as the column where the rest
// begins.
QString Shown(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\t')) {
            // The padding depends on the columns already written, so conversion must start at the
            // beginning of a line. For "ab" and a tab, 8 - 2 % 8 gives 6 spaces and the next
            // character lands in column 8; a tab already at column 8 gives 8 spaces.
            const auto spaces = kTabWidth - out.size() % kTabWidth;
            out += QString(spaces, QLatin1Char(' '));
        } else if (c.unicode() < 0x20) {
            out += QChar(0x2400 + c.unicode()); // the control character's picture
        } else if (c.unicode() == 0x7F) {
            out += QChar(0x2421);
        } else {
            out += c;
        }
    }
    return out;
}

QFont ViewerFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Turns the formats Qt can read here into patterns such as "*.png". StepImage uses them to list a
// folder, so stepping goes by file name, while LoadImage goes by content.
QStringList ImageNameFilters()
{
    QStringList filters;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        filters << QStringLiteral("*.") + QString::fromLatin1(format);
    return filters;
}

} // namespace

// --- Text and hex page ---------------------------------------------------------------------------------

TextPane::TextPane(ViewerWindow& owner)
    : QAbstractScrollArea(&owner)
    , m_owner(owner)
{
    setFont(ViewerFont());
    viewport()->setFont(font());
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("ViewerText"));
}

// Puts the page at the start of the text. m_top is a byte offset into the file, not a row number,
// and m_topPiece selects the wrapped piece of that line shown first. m_lines must already match
// the current file and encoding, because TextStart() comes from it.
void TextPane::Reset()
{
    m_top = m_owner.m_lines ? m_owner.m_lines->TextStart() : 0;
    m_topPiece = 0;
    m_leftColumn = 0;
    UpdateScrollBar();
    viewport()->update();
}

// Counts only rows that fit completely, and at least one, so that callers can subtract one row
// without going negative. paintEvent asks for one more to fill a partly visible last row.
int TextPane::VisibleRows() const
{
    const int height = QFontMetrics(font()).height();
    return std::max(1, viewport()->height() / std::max(1, height));
}

// Gives the width of the page in characters, after a 4 pixel margin and, when numbers are shown, a
// gutter nine characters wide that paintEvent also reserves. The minimum of 8 keeps the wrapping
// loop in LineRows moving forward in a very narrow window.
int TextPane::Columns() const
{
    const QFontMetrics metrics(font());
    int width = viewport()->width() - 4;
    if (m_owner.m_mode == ViewMode::Text && m_owner.m_lineNumbers)
        width -= metrics.horizontalAdvance(QLatin1Char('0')) * 9;
    return std::max(8, width / std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))));
}

// Gives the number of file bytes that one scroll bar step stands for. Scroll bars hold an int, so
// large files are scaled down: 5,000,000,000 bytes give a scale of 6 and a range of about 833
// million. Below 1,000,000,000 bytes the scale is 1.
std::uint64_t TextPane::Scale() const
{
    const std::uint64_t span = m_owner.m_file.Size();
    return span / 1000000000ULL + 1;
}

// Lays out one line that starts at the byte offset start, as one row or as several wrapped pieces.
// There is at least one row, even for an empty line, and callers rely on that when they use
// front().
std::vector<TextPane::Row> TextPane::LineRows(std::uint64_t start)
{
    std::vector<Row> rows;
    TextLines& lines = *m_owner.m_lines;
    const std::uint64_t next = lines.NextLine(start);
    const QString text = Shown(lines.LineText(start, next));
    const int columns = Columns();
    if (m_owner.m_wrap && text.size() > columns) {
        // With 80 columns, 200 characters become pieces of 80, 80 and 40. Every piece carries the
        // start and end of the whole line, not of its own part, so front().end is where the next
        // line begins.
        for (int piece = 0; piece * columns < text.size(); ++piece)
            rows.push_back(Row { start, next, piece, text.mid(piece * columns, columns), 0 });
    } else {
        rows.push_back(Row { start, next, 0, text, 0 });
    }
    return rows;
}

// Finds a line's number from the nearest count at or before it, so only the bytes since that step
// are read. With 1200 newlines counted up to the step and 34 more before lineStart, the result is
// 1235. Zero means the number is not known.
std::uint64_t TextPane::LineNumberOf(std::uint64_t lineStart)
{
    const LineCounts* counts = m_owner.m_counts.get();
    if (!counts)
        return 0;
    const std::size_t step = static_cast<std::size_t>(lineStart / LineCounts::kLineCountStep);
    // The counting thread may still be filling the table, so an entry is used only once Known()
    // has passed it. Until then the page shows no number.
    if (counts->Known() <= step)
        return 0;
    const std::uint64_t stepStart = step * LineCounts::kLineCountStep;
    std::string bytes;
    if (!ReadAt(m_owner.m_file.Descriptor(), stepStart, static_cast<std::size_t>(lineStart - stepStart), bytes))
        return 0;
    const TextEncoding encoding = m_owner.m_encoding;
    const std::uint64_t textStart = m_owner.m_lines->TextStart();
    // In the step that holds the start of the text, two-byte units are aligned to that start
    // rather than to the step, so the parity of the distance between them is passed on.
    const std::size_t phase = stepStart < textStart ? static_cast<std::size_t>(textStart - stepStart) % 2 : 0;
    return counts->Entry(step)
        + CountNewlines(bytes.data(), bytes.size(), UnitSize(encoding), encoding == TextEncoding::Utf16LE, phase) + 1;
}

// Produces up to count rows from the current top, and is the one place that decides what the page
// shows. Painting, the scroll bars, the status line and the Shown methods all go through it. It
// reads the file on each call and changes no position.
std::vector<TextPane::Row> TextPane::Layout(int count)
{
    std::vector<Row> rows;
    if (!m_owner.m_file.IsOpen() || !m_owner.m_lines)
        return rows;
    const std::uint64_t end = m_owner.m_file.Size();
    if (m_owner.m_mode == ViewMode::Hex) {
        const int digits = HexOffsetDigits(end);
        for (std::uint64_t at = m_top; at < end && static_cast<int>(rows.size()) < count; at += kHexRowBytes) {
            const std::string bytes = m_owner.m_file.Read(at, kHexRowBytes);
            // The end of the row comes from the bytes actually read, so a short last row ends
            // where the file does.
            rows.push_back(Row { at, at + bytes.size(), 0, HexRow(at, bytes, digits), 0 });
        }
        return rows;
    }
    TextLines& lines = *m_owner.m_lines;
    const int unit = UnitSize(lines.Encoding());
    // Tells whether the code unit just before next is a newline. In UTF-16 both bytes must fit: 0A
    // 00 for little endian, 00 0A for big endian. A lone 0A byte may belong to another character.
    const auto endsWithNewline = [&](std::uint64_t next) {
        if (next < lines.TextStart() + static_cast<std::uint64_t>(unit))
            return false;
        const std::uint64_t at = next - static_cast<std::uint64_t>(unit);
        const int first = m_owner.m_file.ByteAt(at);
        if (unit == 1)
            return first == '\n';
        const int second = m_owner.m_file.ByteAt(at + 1);
        return lines.Encoding() == TextEncoding::Utf16LE ? first == '\n' && second == 0 : first == 0 && second == '\n';
    };
    // The number is looked up once for the top and then counted along. If it is not known yet it
    // stays 0 for the whole page, because the increment below skips 0.
    std::uint64_t number = m_owner.m_lineNumbers ? LineNumberOf(m_top) : 0;
    bool continuation = m_top > lines.TextStart() && !endsWithNewline(m_top);
    std::uint64_t at = m_top;
    int piece = m_topPiece;
    while (static_cast<int>(rows.size()) < count && at < end) {
        std::vector<Row> line = LineRows(at);
        const std::uint64_t next = line.front().end;
        if (!continuation)
            line.front().lineNumber = number;
        // Only the first line starts at m_topPiece. The clamp is needed because a resize or a
        // change of gutter can leave the line with fewer pieces than when m_topPiece was set.
        for (std::size_t i = static_cast<std::size_t>(std::clamp(piece, 0, static_cast<int>(line.size()) - 1));
             i < line.size() && static_cast<int>(rows.size()) < count; ++i)
            rows.push_back(line[i]);
        piece = 0;
        continuation = !endsWithNewline(next);
        if (number && !continuation)
            ++number;
        // Without progress in the offset the loop would repeat the same line until the page was
        // full.
        if (next <= at)
            break;
        at = next;
    }
    return rows;
}

QStringList TextPane::ShownRows()
{
    QStringList shown;
    for (const Row& row : Layout(VisibleRows()))
        shown << row.text;
    return shown;
}

// Gives the offset just past the last row laid out, which UpdateStatus turns into a percentage.
// With no rows it falls back to the top.
std::uint64_t TextPane::BottomOffset()
{
    const std::vector<Row> rows = Layout(VisibleRows());
    return rows.empty() ? m_top : rows.back().end;
}

// Holds one entry for each shown row, with 0 for wrapped pieces, for continued lines and for
// numbers not known yet.
std::vector<std::uint64_t> TextPane::ShownNumbers()
{
    std::vector<std::uint64_t> numbers;
    for (const Row& row : Layout(VisibleRows()))
        numbers.push_back(row.piece == 0 ? row.lineNumber : 0);
    return numbers;
}

// Moves the top by a number of rows, down when positive and up when negative, and stops at either
// end. Nearly every relative movement, from keys and wheel to the context rows above a match,
// comes through here.
void TextPane::ScrollRows(int rows)
{
    if (!m_owner.m_lines || rows == 0)
        return;
    const std::uint64_t end = m_owner.m_file.Size();
    if (m_owner.m_mode == ViewMode::Hex) {
        // The sum is signed so that scrolling up past the start gives a negative value, which the
        // clamp turns into 0. In unsigned arithmetic it would wrap to a huge offset.
        const std::int64_t moved = static_cast<std::int64_t>(m_top) + static_cast<std::int64_t>(rows) * kHexRowBytes;
        const std::uint64_t lastRow = end ? (end - 1) / kHexRowBytes * kHexRowBytes : 0;
        const std::uint64_t pageRows = static_cast<std::uint64_t>(VisibleRows() - 1) * kHexRowBytes;
        // With 100 rows of data and 30 visible, the last row is number 99 and the top may go no
        // further than row 70, which leaves a full last page.
        const std::uint64_t lastTop = lastRow > pageRows ? lastRow - pageRows : 0;
        m_top = static_cast<std::uint64_t>(std::clamp<std::int64_t>(moved, 0, static_cast<std::int64_t>(lastTop)));
    } else {
        TextLines& lines = *m_owner.m_lines;
        // Text has no fixed row size, so the top moves one row at a time: first through the pieces
        // of a wrapped line, then on to the next line. The last line is never left.
        for (; rows > 0; --rows) {
            const std::vector<Row> line = LineRows(m_top);
            if (m_topPiece + 1 < static_cast<int>(line.size())) {
                ++m_topPiece;
            } else if (line.front().end < end && line.front().end > m_top) {
                m_top = line.front().end;
                m_topPiece = 0;
            } else {
                break;
            }
        }
        for (; rows < 0; ++rows) {
            if (m_topPiece > 0) {
                --m_topPiece;
            } else if (m_top > lines.TextStart()) {
                m_top = lines.PreviousLine(m_top);
                // Going up enters the previous line at its last piece, the one directly above the
                // old top row.
                m_topPiece = static_cast<int>(LineRows(m_top).size()) - 1;
            } else {
                break;
            }
        }
        // The page never starts below the top of the last page.
        if (static_cast<int>(Layout(VisibleRows()).size()) < VisibleRows() && m_top > lines.TextStart()) {
            // GoEnd fills the page from the bottom and refreshes the bars itself, so nothing is
            // left to do here. A text shorter than the page ends up at its start, where this test
            // no longer applies.
            GoEnd();
            return;
        }
    }
    UpdateScrollBar();
    viewport()->update();
}

void TextPane::PageRows(int pages)
{
    // One row of the old page stays visible as a point of reference; a page of a single row still
    // moves by one.
    ScrollRows(pages * std::max(1, VisibleRows() - 1));
}

void TextPane::GoHome()
{
    Reset();
}

// Finds the top of the last full page. Hex rows have a fixed size, so there it is computed; in
// text the lines are walked backwards until their rows fill the page.
void TextPane::GoEnd()
{
    if (!m_owner.m_lines)
        return;
    const std::uint64_t end = m_owner.m_file.Size();
    const int needed = VisibleRows();
    if (m_owner.m_mode == ViewMode::Hex) {
        const std::uint64_t lastRow = end ? (end - 1) / kHexRowBytes * kHexRowBytes : 0;
        const std::uint64_t pageRows = static_cast<std::uint64_t>(needed - 1) * kHexRowBytes;
        m_top = lastRow > pageRows ? lastRow - pageRows : 0;
    } else {
        TextLines& lines = *m_owner.m_lines;
        std::uint64_t at = lines.LastLine();
        int rows = static_cast<int>(LineRows(at).size());
        while (rows < needed && at > lines.TextStart()) {
            at = lines.PreviousLine(at);
            rows += static_cast<int>(LineRows(at).size());
        }
        m_top = at;
        // Rows beyond the page are cut from the top line. If 28 rows are collected and the next
        // line up wraps into 5, there are 33 for a page of 30, so the page starts at piece 3 of
        // that line and shows its last two.
        m_topPiece = std::max(0, rows - needed);
    }
    UpdateScrollBar();
    viewport()->update();
}

// Brings a byte offset into view with a few rows above it. Near the start or the end fewer rows,
// or more, may stand above it, because ScrollRows keeps the page within the file.
void TextPane::Reveal(std::uint64_t offset, std::size_t)
{
    if (!m_owner.m_lines)
        return;
    if (m_owner.m_mode == ViewMode::Hex) {
        m_top = offset / kHexRowBytes * kHexRowBytes;
        ScrollRows(-kRowsAboveMatch);
    } else {
        m_top = m_owner.m_lines->LineStart(offset);
        m_topPiece = 0;
        if (m_owner.m_wrap) {
            // The piece that holds the match.
            const QString before = Shown(m_owner.m_lines->LineText(m_top, offset));
            // The text before the match is converted as it is shown, so tabs count at their full
            // width. With 170 columns before the match and 80 per row, the match starts in piece
            // 2.
            m_topPiece = static_cast<int>(before.size() / std::max(1, Columns()));
        } else {
            const QString before = Shown(m_owner.m_lines->LineText(m_top, offset));
            const int columns = Columns();
            // A match beyond the first screenful is placed near the middle: with 200 columns
            // before it and 80 visible, the left column becomes 160 and the match appears at
            // column 40. Otherwise the page goes back to column 0.
            m_leftColumn = before.size() >= columns ? static_cast<int>(before.size()) - columns / 2 : 0;
        }
        ScrollRows(-kRowsAboveMatch);
    }
    UpdateScrollBar();
    viewport()->update();
}

// Carries the page's position over to the scroll bars and then refreshes the status line. Call it
// after any change to the top, the size, the mode, wrapping or the gutter.
void TextPane::UpdateScrollBar()
{
    // Setting a bar's range or value calls scrollContentsBy. Without this flag that call would
    // take the rounded bar value for a user's move and shift m_top.
    m_settingBar = true;
    const std::uint64_t start = m_owner.m_lines ? m_owner.m_lines->TextStart() : 0;
    const std::uint64_t size = m_owner.m_file.Size();
    const std::uint64_t scale = Scale();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>((size > start ? size - start : 0) / scale));
    // The bar counts bytes but a page is a number of rows, so each row is taken as 64 bytes for
    // the page step: 40 rows give 2560 at scale 1.
    bar->setPageStep(std::max(1, static_cast<int>(static_cast<std::uint64_t>(VisibleRows()) * 64 / scale)));
    bar->setValue(static_cast<int>((m_top > start ? m_top - start : 0) / scale));
    QScrollBar* across = horizontalScrollBar();
    if (m_owner.m_mode == ViewMode::Text && !m_owner.m_wrap) {
        int widest = 0;
        for (const Row& row : Layout(VisibleRows()))
            widest = std::max(widest, static_cast<int>(row.text.size()));
        // The range follows the widest row now shown, but always includes m_leftColumn. Otherwise,
        // scrolling down to shorter lines would make setValue clamp the bar below the column in
        // use.
        across->setRange(0, std::max(std::max(0, widest - Columns() + 1), m_leftColumn));
        across->setPageStep(Columns());
        across->setValue(m_leftColumn);
    } else {
        m_leftColumn = 0;
        across->setRange(0, 0);
    }
    m_settingBar = false;
    m_owner.UpdateStatus();
}

// Handles moves of the bars made by the user. The deltas are ignored: the new position is read
// from the bars, and the base class's shifting of the viewport is replaced by a full repaint.
void TextPane::scrollContentsBy(int, int)
{
    if (m_settingBar || !m_owner.m_lines)
        return;
    m_leftColumn = horizontalScrollBar()->value();
    const std::uint64_t start = m_owner.m_lines->TextStart();
    const std::uint64_t wanted = start + static_cast<std::uint64_t>(verticalScrollBar()->value()) * Scale();
    const std::uint64_t current = (m_top > start ? m_top - start : 0) / Scale();
    // The top moves only if the vertical bar really changed. A horizontal move must not send m_top
    // through the rounding: at scale 6 an offset of 100 gives bar value 16, which would come back
    // as 96.
    if (static_cast<std::uint64_t>(verticalScrollBar()->value()) != current) {
        if (m_owner.m_mode == ViewMode::Hex) {
            m_top = wanted / kHexRowBytes * kHexRowBytes;
        } else {
            m_top = m_owner.m_lines->LineStart(wanted);
            m_topPiece = 0;
        }
        // The bar's maximum stands for the end of the file, not for the top of the last page, so
        // reaching it shows the last full page. GoEnd then sets the bar back to match the actual
        // top.
        if (verticalScrollBar()->value() == verticalScrollBar()->maximum()) {
            GoEnd();
            return;
        }
    }
    viewport()->update();
    m_owner.UpdateStatus();
}

void TextPane::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int height = metrics.height();
    const int charWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    // After a failed Load there are no rows to draw, so the message takes the whole page.
    if (!m_owner.m_error.isEmpty()) {
        painter.setPen(palette().text().color());
        painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::TextWordWrap, m_owner.m_error);
        return;
    }
    const bool numbers = m_owner.m_mode == ViewMode::Text && m_owner.m_lineNumbers;
    const int gutter = numbers ? charWidth * 9 : 0;
    const std::vector<Row> rows = Layout(VisibleRows() + 1);
    const std::optional<std::uint64_t> match = m_owner.m_match;
    const int columns = Columns();
    int y = 0;
    for (const Row& row : rows) {
        if (numbers) {
            painter.setPen(palette().placeholderText().color());
            if (row.lineNumber && row.piece == 0)
                painter.drawText(QRect(0, y, gutter - charWidth, height), Qt::AlignRight | Qt::AlignVCenter,
                    QString::number(row.lineNumber));
        }
        QString text = row.text;
        if (m_owner.m_mode == ViewMode::Text && !m_owner.m_wrap)
            text = text.mid(m_leftColumn);
        // All pieces of a wrapped line share the same start and end, so each of them passes this
        // test. The column test further down decides which pieces get a highlight.
        if (match && *match >= row.start && *match < row.end && m_owner.m_matchLength > 0) {
            // The match's columns in this row.
            int from = 0;
            int length = 0;
            if (m_owner.m_mode == ViewMode::Hex) {
                const int digits = HexOffsetDigits(m_owner.m_file.Size());
                const int index = static_cast<int>(*match - row.start);
                // A match that runs past the end of its hex row is highlighted only up to that
                // end.
                const int count = std::min<int>(static_cast<int>(m_owner.m_matchLength), kHexRowBytes - index);
                // These columns must agree with the text made by HexRow: the offset digits, two
                // columns of gap, three columns for each byte and one extra before the second
                // half. With 8 digits, a match of 2 bytes at index 1 in the first half starts at
                // column 13 and is 5 wide.
                from = digits + 2 + index * 3 + (index >= kHexRowBytes / 2 ? 1 : 0);
                length = count * 3 - 1 + (index < kHexRowBytes / 2 && index + count > kHexRowBytes / 2 ? 1 : 0);
            } else {
                const QString before = Shown(m_owner.m_lines->LineText(row.start, *match));
                const QString found = DecodeText(m_owner.m_file.Read(*match, m_owner.m_matchLength), m_owner.m_encoding);
                // The result is relative to what this row shows and may be negative. With 80
                // columns, a match of 5 at column 78 gives 78 in piece 0 and -2 in piece 1, where
                // the three columns from 0 are filled.
                from = static_cast<int>(before.size()) - (m_owner.m_wrap ? row.piece * columns : m_leftColumn);
                length = static_cast<int>(found.size());
            }
            if (from + length > 0 && from < text.size() + 1) {
                const int left = std::max(0, from);
                painter.fillRect(QRect(gutter + 2 + left * charWidth, y, (from + length - left) * charWidth, height),
                    palette().highlight());
            }
        }
        painter.setPen(palette().text().color());
        // The text is drawn after the highlight, which would otherwise cover it.
        painter.drawText(QPoint(gutter + 2, y + metrics.ascent()), text);
        y += height;
    }
}

void TextPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
}

// Handled keys return without calling the base class, which would scroll by its own steps as well.
// Other keys go on to it.
void TextPane::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down: ScrollRows(1); return;
    case Qt::Key_Up: ScrollRows(-1); return;
    case Qt::Key_PageDown: PageRows(1); return;
    case Qt::Key_PageUp: PageRows(-1); return;
    case Qt::Key_Home: GoHome(); return;
    case Qt::Key_End: GoEnd(); return;
    case Qt::Key_Right:
        if (m_owner.m_mode == ViewMode::Text && !m_owner.m_wrap) {
            m_leftColumn += 4;
            UpdateScrollBar();
            viewport()->update();
        }
        return;
    case Qt::Key_Left:
        if (m_owner.m_mode == ViewMode::Text && !m_owner.m_wrap) {
            m_leftColumn = std::max(0, m_leftColumn - 4);
            UpdateScrollBar();
            viewport()->update();
        }
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TextPane::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch reports 120, which makes three rows. A positive delta means the wheel
    // was turned away from the user, so the sign is reversed to scroll up.
    const int steps = event->angleDelta().y() / 40;
    if (steps != 0)
        ScrollRows(-steps);
    event->accept();
}

// --- Image page ----------------------------------------------------------------------------------------

ImagePane::ImagePane(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ViewerImage"));
    setFocusPolicy(Qt::StrongFocus);
}

// Replaces the picture, or clears it when given a null image. Fit and zoom are kept, so stepping
// through a folder stays at the chosen scale.
void ImagePane::SetImage(QImage image)
{
    m_image = std::move(image);
    UpdateBars();
    viewport()->update();
}

void ImagePane::SetFit()
{
    m_fit = true;
    UpdateBars();
    viewport()->update();
}

void ImagePane::Zoom(double factor)
{
    // The scale is read before fitting is switched off, so zooming continues from the size on
    // screen. A picture fitted at 0.4 goes to 0.5 with a factor of 1.25, rather than jumping to an
    // older m_zoom.
    const double current = Scale();
    m_fit = false;
    m_zoom = std::clamp(current * factor, 0.02, 32.0);
    UpdateBars();
    viewport()->update();
}

// Gives the scale in use. Fitting only ever shrinks: a 4000 x 3000 picture in a 1000 x 600
// viewport gives the smallest of 1, 0.25 and 0.2, while a small picture stays at 1. The null test
// also prevents a division by zero.
double ImagePane::Scale() const
{
    if (m_image.isNull())
        return 1.0;
    if (!m_fit)
        return m_zoom;
    const double across = static_cast<double>(viewport()->width()) / m_image.width();
    const double down = static_cast<double>(viewport()->height()) / m_image.height();
    return std::min({ 1.0, across, down });
}

// Sets each bar's range to the part of the scaled picture that does not fit: 1600 pixels in a
// viewport of 1000 leave 600 to scroll. It must run after each change of picture, scale or size.
void ImagePane::UpdateBars()
{
    const double scale = Scale();
    const int width = static_cast<int>(std::lround(m_image.width() * scale));
    const int height = static_cast<int>(std::lround(m_image.height() * scale));
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

void ImagePane::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(60, 60, 60));
    if (m_image.isNull())
        return;
    const double scale = Scale();
    const QSizeF size(m_image.width() * scale, m_image.height() * scale);
    // Each direction is treated on its own: a side that fits is centred, and one that does not is
    // shifted by its scroll bar.
    const double x = size.width() < viewport()->width() ? (viewport()->width() - size.width()) / 2
                                                        : -horizontalScrollBar()->value();
    const double y = size.height() < viewport()->height() ? (viewport()->height() - size.height()) / 2
                                                          : -verticalScrollBar()->value();
    // Smoothing is used only when shrinking, so an enlarged picture shows its pixels with sharp
    // edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1.0);
    painter.drawImage(QRectF(QPointF(x, y), size), m_image);
}

void ImagePane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateBars();
}

void ImagePane::keyPressEvent(QKeyEvent* event)
{
    // Page Up and Page Down step through the folder's images (the window's keys).
    if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) {
        // An ignored key event goes on to the parent widgets and so reaches
        // ViewerWindow::keyPressEvent; the base class would have used these keys to scroll.
        event->ignore();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// --- The window ----------------------------------------------------------------------------------------

ViewerWindow::ViewerWindow(const std::string& path, QWidget* parent)
    : QMainWindow(parent)
{
    // Closing deletes the window, so it must be created with new, and pointers to it end with the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Viewer"));
    m_pages = new QStackedWidget(this);
    m_text = new TextPane(*this);
    m_image = new ImagePane(this);
    m_pages->addWidget(m_text);
    m_pages->addWidget(m_image);
    setCentralWidget(m_pages);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("ViewerStatus"));
    statusBar()->addWidget(m_status, 1);
    BuildMenus();
    // Load sets the page, the label and the menu checks, so the panes, the label and the actions
    // must exist before it runs.
    Load(path);
    if (QScreen* shownOn = screen()) {
        const QRect area = shownOn->availableGeometry();
        resize(std::min(area.width(), 900), std::min(area.height(), 700));
    } else {
        resize(900, 700);
    }
}

ViewerWindow::~ViewerWindow()
{
    // The workers use this window's members, and destroying a std::thread that is still joinable
    // ends the program, so both are joined before any member goes away.
    StopThreads();
}

// Stops both workers and waits for them. It must run on the window's thread, since a worker cannot
// join itself, and it may be called when nothing is running.
void ViewerWindow::StopThreads()
{
    // Both flags are raised before the first join, so the workers wind down at the same time. They
    // are lowered only after both joins, because a new worker would otherwise stop at once.
    m_stopSearch = true;
    m_stopCount = true;
    if (m_searchThread.joinable())
        m_searchThread.join();
    if (m_countThread.joinable())
        m_countThread.join();
    m_stopSearch = false;
    m_stopCount = false;
}

void ViewerWindow::Load(const std::string& path)
{
    TRACE("ViewerWindow::Load()");
    // The workers read through the descriptor of m_file, so they must be finished before Open
    // replaces the file.
    StopThreads();
    m_path = path;
    m_error.clear();
    m_match.reset();
    m_searching = false;
    setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName() + QStringLiteral(" - Viewer"));
    std::string error;
    if (!m_file.Open(path, &error)) {
        m_error = QStringLiteral("Cannot open %1: %2").arg(QString::fromStdString(path), QString::fromStdString(error));
        // With no lines, the text page's methods return early or lay out nothing, and only the
        // message is shown.
        m_lines.reset();
        m_counts.reset();
        m_mode = ViewMode::Text;
        m_pages->setCurrentWidget(m_text);
        m_text->viewport()->update();
        UpdateStatus();
        UpdateChecks();
        return;
    }
    m_detected = DetectText(m_file.Read(0, kSampleBytes));
    m_encoding = m_detected.encoding;
    // The picture is tried before the mode is chosen, as SetMode accepts the image page only when
    // m_imageReadable is set. The lines are also built first, since SetMode resets the text page,
    // which needs them.
    m_imageReadable = LoadImage();
    RebuildLines();
    // A readable picture goes first, then binary content opens as hex, and the rest as text.
    SetMode(m_imageReadable ? ViewMode::Image : m_detected.binary ? ViewMode::Hex : ViewMode::Text);
}

bool ViewerWindow::LoadImage()
{
    QImageReader reader(QString::fromStdString(m_path));
    // The format is taken from the content, so a picture with a wrong extension still opens. The
    // automatic transform applies the orientation stored in the file.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        m_image->SetImage({});
        return false;
    }
    QImage image = reader.read();
    m_image->SetImage(image);
    // A file may pass canRead and still fail to decode, so the decoded image has the last word.
    return !image.isNull();
}

// Starts afresh for the current file and encoding. The old match is dropped because its length was
// measured in the encoding used for the search, and the counts are redone because newlines differ
// between encodings.
void ViewerWindow::RebuildLines()
{
    StopThreads();
    // The byte order mark is skipped only in the encoding it was detected for. A UTF-8 file with a
    // 3-byte mark starts at 3, but at 0 when the user switches it to Latin-1, where those bytes
    // are ordinary characters.
    const std::uint64_t start
        = m_detected.bomLength && m_encoding == m_detected.encoding ? m_detected.bomLength : 0;
    m_lines = std::make_unique<TextLines>(m_file, m_encoding, start);
    m_match.reset();
    m_text->Reset();
    StartLineCount();
}

// Counts newlines in the background for LineNumberOf. The previous counting thread must already be
// joined: it writes through a raw pointer into m_counts, which is replaced here, and assigning to
// a joinable std::thread ends the program.
void ViewerWindow::StartLineCount()
{
    m_counts = std::make_unique<LineCounts>();
    LineCounts* counts = m_counts.get();
    const int fd = m_file.Descriptor();
    const std::uint64_t size = m_file.Size();
    const std::uint64_t start = m_lines->TextStart();
    const int unit = UnitSize(m_encoding);
    const bool little = m_encoding == TextEncoding::Utf16LE;
    // The inputs are copied into the lambda, so the worker does not read members that the window
    // may change. Of those it shares only the counts and the stop flag.
    m_countThread = std::thread([this, counts, fd, size, start, unit, little] {
        counts->Count(fd, size, start, unit, little, m_stopCount);
        // Widgets may be touched only on their own thread, so the refresh is queued. It fills in
        // numbers that were not known when the page was last painted.
        platform::QueueCall(this, [this] {
            if (m_lineNumbers)
                m_text->viewport()->update();
            UpdateStatus();
        });
    });
}

void ViewerWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* previous = file->addAction(QStringLiteral("&Previous image"), this, [this] { StepImage(-1); });
    previous->setShortcut(QKeySequence(Qt::Key_Backspace));
    QAction* next = file->addAction(QStringLiteral("&Next image"), this, [this] { StepImage(1); });
    next->setShortcut(QKeySequence(Qt::Key_Space));
    // This assignment sets the list that the fit and zoom actions are appended to below, so it has
    // to come first.
    m_pictureActions = { previous, next };
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("&Close"), this, [this] {
        // Escape first stops a running search and closes the window only when there is none. The
        // flag just asks the worker to stop; SearchDone reports the end and lowers it.
        if (m_searching)
            m_stopSearch = true;
        else
            this->close();
    });
    close->setShortcut(QKeySequence(Qt::Key_Escape));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    // The position in this list is cast to ViewMode, and UpdateChecks compares it in the same way,
    // so the order must follow the enumeration. The shortcuts are the keys 1, 2 and 3.
    const char* modes[] = { "&Text", "&Hex", "&Image" };
    auto* modeGroup = new QActionGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_modeActions[i] = view->addAction(QString::fromLatin1(modes[i]), this, [this, i] { SetMode(static_cast<ViewMode>(i)); });
        m_modeActions[i]->setCheckable(true);
        m_modeActions[i]->setShortcut(QKeySequence(Qt::Key_1 + i));
        modeGroup->addAction(m_modeActions[i]);
    }
    view->addSeparator();
    // The action passes its new check state when the user triggers it. setChecked in UpdateChecks
    // does not trigger it, so SetWrap is not called again from there.
    m_wrapAction = view->addAction(QStringLiteral("&Wrap lines"), this, [this](bool on) { SetWrap(on); });
    m_wrapAction->setCheckable(true);
    m_wrapAction->setShortcut(QKeySequence(Qt::Key_W));
    m_numbersAction = view->addAction(QStringLiteral("&Line numbers"), this, [this](bool on) { SetLineNumbers(on); });
    m_numbersAction->setCheckable(true);
    m_numbersAction->setShortcut(QKeySequence(Qt::Key_L));
    view->addSeparator();
    m_pictureActions.push_back(view->addAction(QStringLiteral("Fit image"), this, [this] { m_image->SetFit(); }));
    m_pictureActions.back()->setShortcut(QKeySequence(Qt::Key_F));
    m_pictureActions.push_back(view->addAction(QStringLiteral("Zoom in"), this, [this] { m_image->Zoom(1.25); }));
    m_pictureActions.back()->setShortcut(QKeySequence(Qt::Key_Plus));
    m_pictureActions.push_back(view->addAction(QStringLiteral("Zoom out"), this, [this] { m_image->Zoom(0.8); }));
    m_pictureActions.back()->setShortcut(QKeySequence(Qt::Key_Minus));

    QMenu* encoding = menuBar()->addMenu(QStringLiteral("&Encoding"));
    m_encodingGroup = new QActionGroup(this);
    // UpdateChecks repeats this order to find the action for the current encoding, so the two
    // lists must change together.
    const TextEncoding encodings[] = { TextEncoding::Utf8, TextEncoding::Latin1, TextEncoding::Utf16LE, TextEncoding::Utf16BE };
    for (int i = 0; i < 4; ++i) {
        const TextEncoding value = encodings[i];
        m_encodingActions[i]
            = encoding->addAction(QString::fromLatin1(EncodingName(value)), this, [this, value] { SetEncoding(value); });
        m_encodingActions[i]->setCheckable(true);
        m_encodingGroup->addAction(m_encodingActions[i]);
    }

    QMenu* search = menuBar()->addMenu(QStringLiteral("&Search"));
    QAction* find = search->addAction(QStringLiteral("&Find..."), this, [this] { AskSearch(); });
    find->setShortcuts({ QKeySequence(Qt::Key_F7), QKeySequence(QKeySequence::Find) });
    QAction* again = search->addAction(QStringLiteral("Find &next"), this, [this] {
        // F3 closes the viewer, as it opened it, until something was searched for.
        if (m_searchText.isEmpty())
            this->close();
        else
            FindAgain(false);
    });
    again->setShortcut(QKeySequence(Qt::Key_F3));
    QAction* back = search->addAction(QStringLiteral("Find &previous"), this, [this] { FindAgain(true); });
    back->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // "Find next" stays: F3 closes a picture as it opened it.
    m_textSearchActions = { find, back };
}

// Brings the menus in line with the window's state. Disabling an action also turns off its
// shortcut, so plain keys such as Space, F or W act only in the modes where they apply.
void ViewerWindow::UpdateChecks()
{
    const bool open = m_file.IsOpen();
    for (int i = 0; i < 3; ++i) {
        m_modeActions[i]->setChecked(static_cast<int>(m_mode) == i);
        m_modeActions[i]->setEnabled(open && (i != static_cast<int>(ViewMode::Image) || m_imageReadable));
    }
    m_wrapAction->setChecked(m_wrap);
    m_wrapAction->setEnabled(open && m_mode == ViewMode::Text);
    m_numbersAction->setChecked(m_lineNumbers);
    m_numbersAction->setEnabled(open && m_mode == ViewMode::Text);
    for (QAction* action : m_pictureActions)
        action->setEnabled(open && m_mode == ViewMode::Image);
    for (QAction* action : m_textSearchActions)
        action->setEnabled(open && m_mode != ViewMode::Image);
    const TextEncoding encodings[] = { TextEncoding::Utf8, TextEncoding::Latin1, TextEncoding::Utf16LE, TextEncoding::Utf16BE };
    for (int i = 0; i < 4; ++i) {
        m_encodingActions[i]->setChecked(m_encoding == encodings[i]);
        m_encodingActions[i]->setEnabled(open && m_mode == ViewMode::Text);
    }
}

// Switches the page, falling back to text when no picture could be read. m_mode must be set before
// Reset, which lays out rows by mode. Changing between text and hex therefore returns to the
// start.
void ViewerWindow::SetMode(ViewMode mode)
{
    if (mode == ViewMode::Image && !m_imageReadable)
        mode = ViewMode::Text;
    m_mode = mode;
    m_pages->setCurrentWidget(mode == ViewMode::Image ? static_cast<QWidget*>(m_image) : m_text);
    if (mode != ViewMode::Image) {
        m_text->Reset();
        m_text->setFocus();
    } else {
        m_image->setFocus();
    }
    UpdateChecks();
    UpdateStatus();
}

void ViewerWindow::SetEncoding(TextEncoding encoding)
{
    // Choosing the current encoding again does nothing, which keeps the position, the match and
    // the line counts.
    if (!m_file.IsOpen() || encoding == m_encoding)
        return;
    m_encoding = encoding;
    RebuildLines();
    UpdateChecks();
}

void ViewerWindow::SetWrap(bool wrap)
{
    m_wrap = wrap;
    // Wrapping changes how lines divide into pieces and whether a left column applies, so the page
    // returns to the start instead of converting the position.
    m_text->Reset();
    UpdateChecks();
}

void ViewerWindow::SetLineNumbers(bool on)
{
    m_lineNumbers = on;
    // The gutter changes the number of columns, so the bars are set again. The position stays, and
    // Layout clamps a piece number that no longer fits.
    m_text->UpdateScrollBar();
    m_text->viewport()->update();
    UpdateChecks();
}

void ViewerWindow::AskSearch()
{
    if (!m_file.IsOpen() || m_mode == ViewMode::Image)
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Find"));
    dialog.setObjectName(QStringLiteral("ViewerFind"));
    auto* field = new QLineEdit(m_searchText, &dialog);
    field->setObjectName(QStringLiteral("FindText"));
    field->selectAll();
    auto* matchCase = new QCheckBox(QStringLiteral("Match case"), &dialog);
    matchCase->setObjectName(QStringLiteral("MatchCase"));
    matchCase->setChecked(m_matchCase);
    auto* backward = new QCheckBox(QStringLiteral("Backwards"), &dialog);
    backward->setObjectName(QStringLiteral("Backwards"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Find what:"), &dialog));
    layout->addWidget(field);
    layout->addWidget(matchCase);
    layout->addWidget(backward);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(320);
    if (dialog.exec() != QDialog::Accepted || field->text().isEmpty())
        return;
    // Without a match, StartSearch begins at the top of the page, so a search from the dialog
    // starts from what the user sees, while FindAgain goes on from the last match.
    m_match.reset();
    StartSearch(field->text(), matchCase->isChecked(), backward->isChecked());
}

// Starts a search on its own thread and returns at once; true means it has started, and the
// outcome comes through SearchDone. Only one search runs at a time, so a second request is
// refused.
bool ViewerWindow::StartSearch(const QString& text, bool matchCase, bool backward)
{
    if (!m_file.IsOpen() || !m_lines || text.isEmpty() || m_searching)
        return false;
    if (m_searchThread.joinable())
        m_searchThread.join();
    m_searchText = text;
    m_matchCase = matchCase;
    SearchRequest request;
    // Hex rows are searched as the text of the encoding shown last, so both pages find the same.
    request.needle = EncodeText(text, m_encoding);
    if (request.needle.empty())
        return false;
    request.matchCase = matchCase;
    request.foldLatin1 = m_encoding == TextEncoding::Latin1;
    request.backward = backward;
    m_lastBackward = backward;
    request.textStart = m_lines->TextStart();
    request.unit = UnitSize(m_encoding);
    if (m_match)
        request.from = backward ? *m_match : *m_match + static_cast<std::uint64_t>(request.unit);
    else
        request.from = m_text->TopOffset();
    m_matchLength = request.needle.size();
    m_searching = true;
    m_status->setText(QStringLiteral("Searching for \"%1\"... (Escape stops)").arg(text));
    const int fd = m_file.Descriptor();
    const std::uint64_t size = m_file.Size();
    m_searchThread = std::thread([this, fd, size, request] {
        std::int64_t result = FindInFile(fd, size, request, &m_stopSearch);
        // Nothing between here and the end (or the start): the search goes round once, from the
        // other end up to where it began.
        bool wrapped = false;
        // A search that began at the edge has already covered everything. Otherwise only kNotFound
        // leads to a second round; a stopped or failed search is reported as it is.
        const bool atEdge = request.backward ? request.from >= size : request.from <= request.textStart;
        if (result == kNotFound && !atEdge) {
            SearchRequest round = request;
            round.from = request.backward ? size : request.textStart;
            result = FindInFile(fd, size, round, &m_stopSearch);
            wrapped = result >= 0;
        }
        // SearchDone joins this very thread and updates widgets, so it has to be queued to the
        // window instead of being called here.
        platform::QueueCall(this, [this, result, wrapped] { SearchDone(result, wrapped); });
    });
    return true;
}

// Repeats the last search in the given direction. Before any search it opens the dialog and
// returns true, even if the user cancels it.
bool ViewerWindow::FindAgain(bool backward)
{
    if (m_searchText.isEmpty()) {
        AskSearch();
        return true;
    }
    return StartSearch(m_searchText, m_matchCase, backward);
}

void ViewerWindow::SearchDone(qint64 result, bool wrapped)
{
    if (m_searchThread.joinable())
        m_searchThread.join();
    // Cleared before the status is updated, because UpdateStatus leaves the label alone while a
    // search runs. The stop flag is lowered too, or the next search would end at once after an
    // Escape.
    m_searching = false;
    m_stopSearch = false;
    if (result >= 0) {
        m_match = static_cast<std::uint64_t>(result);
        m_text->Reveal(*m_match, m_matchLength);
        UpdateStatus();
        if (wrapped)
            m_status->setText(m_status->text() + QStringLiteral("   (searched from the %1 again)")
                .arg(m_lastBackward ? QStringLiteral("end") : QStringLiteral("top")));
    } else {
        const QString why = result == kSearchStopped ? QStringLiteral("Search stopped")
            : result == kSearchFailed               ? QStringLiteral("The file could not be read")
                                                    : QStringLiteral("\"%1\" was not found").arg(m_searchText);
        m_status->setText(why);
    }
    Q_EMIT SearchEnded(result);
}

// Loads the neighbouring picture in name order, ignoring case, and returns false at either end
// instead of going round. The folder is read anew each time, so added and removed files are
// noticed.
bool ViewerWindow::StepImage(int direction)
{
    if (m_mode != ViewMode::Image)
        return false;
    const QFileInfo current(QString::fromStdString(m_path));
    QDir folder = current.dir();
    const QStringList names
        = folder.entryList(ImageNameFilters(), QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    const auto at = names.indexOf(current.fileName());
    const auto next = at + direction;
    // indexOf gives -1 when the current file is not in the list, for example because its extension
    // is not a known picture format. Without this test a step forward would then load the first
    // picture.
    if (at < 0 || next < 0 || next >= names.size())
        return false;
    Load(folder.filePath(names[next]).toStdString());
    return true;
}

QString ViewerWindow::StatusText() const
{
    return m_status->text();
}

void ViewerWindow::UpdateStatus()
{
    // The panes are created before the label, and UpdateScrollBar ends with a call to this method.
    if (!m_status)
        return;
    if (!m_error.isEmpty()) {
        m_status->setText(m_error);
        return;
    }
    // The message about the running search stays until SearchDone, even if the user scrolls
    // meanwhile.
    if (m_searching)
        return;
    const QString name = QFileInfo(QString::fromStdString(m_path)).fileName();
    QString text = QStringLiteral("%1   %2 bytes").arg(name).arg(m_file.Size());
    if (m_mode == ViewMode::Image) {
        const QImage& image = m_image->Image();
        text += QStringLiteral("   %1 x %2   %3%").arg(image.width()).arg(image.height()).arg(std::lround(m_image->Scale() * 100));
    } else {
        text += QStringLiteral("   %1").arg(m_mode == ViewMode::Hex ? QStringLiteral("Hex") : QString::fromLatin1(EncodingName(m_encoding)));
        const std::uint64_t size = m_file.Size();
        // How much of the file the page has reached: 100% once its last byte is shown.
        const std::uint64_t bottom = std::min(m_text->BottomOffset(), size);
        // The division rounds down, so 100% appears only when the bottom reaches the size: 500 of
        // 2000 bytes give 25%. An empty file counts as fully shown, which also avoids dividing by
        // zero.
        text += QStringLiteral("   %1%").arg(size ? static_cast<int>(bottom * 100 / size) : 100);
    }
    m_status->setText(text);
}

// Receives Page Up and Page Down after the image page has ignored them. On the text page they are
// used up for scrolling and do not arrive here.
void ViewerWindow::keyPressEvent(QKeyEvent* event)
{
    if (m_mode == ViewMode::Image) {
        switch (event->key()) {
        case Qt::Key_PageDown: StepImage(1); return;
        case Qt::Key_PageUp: StepImage(-1); return;
        default: break;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void ViewerWindow::closeEvent(QCloseEvent* event)
{
    // The workers are stopped as soon as the window closes. The destructor calls this again, which
    // then finds no thread to join.
    StopThreads();
    QMainWindow::closeEvent(event);
}

} // namespace moraine::viewer
