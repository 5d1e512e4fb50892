// The transfer window's list and buttons: rows found by their id, never by position.
#include "frame/FTPStatusPanel.h"

#include "core/Trace.h"
#include "lister/ListView.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace moraine {

namespace {

// Keeps one list row per transferred file and leads the abort buttons to the right transfer. A row
// is known by its id, which sits in the hidden "Context" cell; m_rows maps that id to the shared
// abort object and the ended and moving flags, while the table holds what is displayed. Reports
// come in by id and pass through SetCells, which drops them for unknown or ended rows. Button
// commands start from display indexes and get back to the id through the same cell. m_running
// falls in EndRow, not on an abort, so an aborted row still counts until its end is reported.
constexpr const char* kTraceSource = "FtpStatus";

// Rows go at the end in the order they come, and carry sizes.
constexpr std::uint16_t kRowFlags = RowFlag::Append | RowFlag::HasSize;

const char* StateText(FTPRowState state)
{
    return state == FTPRowState::Receiving ? "Receiving" : "Sending";
}

const char* EndText(FTPRowEnd end)
{
    switch (end) {
    case FTPRowEnd::Complete:
        return "Complete";
    case FTPRowEnd::Aborted:
        return "Aborted";
    default:
        return "Failed";
    }
}

// A negative count becomes 0; the cast alone would turn -1 into 18446744073709551615.
std::uint64_t Bytes(std::int64_t value)
{
    return static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0));
}

} // namespace

FTPStatusPanel::FTPStatusPanel(QWidget* parent)
    : QWidget(parent)
    , m_font(QStringLiteral("Arial"), 9)
{
    setObjectName(QStringLiteral("Ftp Status"));
    m_list = new ListView(this, m_cache, m_images);
    m_list->SetListFont(m_font, kDefaultEntrySpacing);
    m_list->SetSortOnClick(false); // the rows stay in the order the files come
    // 64-bit sizes: files past 4 GiB are common.
    m_list->Table().DefineColumns({
        { "Status", ColumnKind::Text, 10, 0 },
        { "Url", ColumnKind::Text, 20, 0 },
        { "Transferred", ColumnKind::Int64, 10, 2 },
        { "Total", ColumnKind::Int64, 10, 2 },
        { "KB/sec", ColumnKind::Text, 10, 2 }, // room for "99999.99" and more
        { "Remaining", ColumnKind::Text, 8, 0 },
        { "Context", ColumnKind::Hidden, 0, 0 },
        { "Abort", ColumnKind::Hidden, 0, 0 },
    });
    m_list->Table().SetKeyColumn("Url");
    m_list->RebuildHeader();
    m_list->EndLoading();
    m_list->show();

    // The order has to follow Command: button i sends i + 1, so index 0 sends kAbort (1) and index
    // 2 sends kHide (3).
    const char* texts[] = { "Abort", "Abort All", "Hide" };
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QPushButton(QString::fromUtf8(texts[i]), this);
        m_buttons[i]->setFont(m_font);
        m_buttons[i]->setFocusPolicy(Qt::NoFocus);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { OnCommand(i + 1); });
    }
}

FTPStatusPanel::~FTPStatusPanel()
{
    delete m_list; // it refers to m_cache, which goes before the children would
    m_list = nullptr;
}

int FTPStatusPanel::WidthForColumns() const
{
    return m_list->Table().TotalWidth() + kListMargin + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

QPushButton* FTPStatusPanel::Button(Command command) const
{
    return command >= kAbort && command <= kHide ? m_buttons[command - 1] : nullptr;
}

void FTPStatusPanel::resizeEvent(QResizeEvent* event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    // The last button takes what the division leaves over: at a width of 200 the first two get 66
    // each and the third 68.
    const int third = w / 3;
    m_list->setGeometry(0, 0, w, std::max(0, h - kButtonStrip));
    const int y = std::max(0, h - kButtonStrip);
    m_buttons[0]->setGeometry(0, y, third, kButtonStrip);
    m_buttons[1]->setGeometry(third, y, third, kButtonStrip);
    m_buttons[2]->setGeometry(2 * third, y, w - 2 * third, kButtonStrip);
}

int FTPStatusPanel::AddRow(const RowInfo& info)
{
    const int id = m_rowCounter;
    // The two size cells are handed over as pointers to these locals.
    const std::uint64_t done = Bytes(info.done);
    const std::uint64_t total = Bytes(info.total);
    ItemTable& table = m_list->Table();
    const int index = table.AddRow(kRowFlags, -1,
        { { "Status", "Waiting" }, { "Url", info.name }, { "Transferred", &done }, { "Total", &total },
            { "KB/sec", info.rate }, { "Remaining", "" }, { "Context", id },
            { "Abort", CellValue::Handle(info.abort.get()) } });
    // The scroll below makes the new row the last one in view: with row 10 on top, 5 visible rows
    // and index 15 it goes to row 11. Where VisibleRows gives 0, the max with 1 keeps the target
    // at index instead of index + 1.
    m_list->ShowAddedRow(index);
    // Just enough scrolling to show the new row.
    if (index >= m_list->FirstVisibleRow() + std::max(1, m_list->VisibleRows()))
        m_list->ScrollToRow(index - std::max(1, m_list->VisibleRows()) + 1);
    // This share of the abort object keeps the bare pointer in the "Abort" cell valid; entries
    // stay in m_rows after their row has ended.
    m_rows[id] = Row { info.abort, false };
    ++m_rowCounter;
    ++m_running;
    return id;
}

int FTPStatusPanel::IndexOf(int id) const
{
    const ItemTable& table = m_list->Table();
    auto hold = table.Hold();
    for (int i = 0; i < table.RowCount(); ++i) {
        if (table.GetInt(i, "Context") == id)
            return i;
    }
    return -1;
}

// The one way in for reports by id. The ended check keeps a late progress report from overwriting
// the final status.
void FTPStatusPanel::SetCells(int id, std::initializer_list<Cell> cells)
{
    const auto row = m_rows.find(id);
    if (row == m_rows.end() || row->second.ended)
        return;
    const int index = IndexOf(id);
    if (index < 0)
        return;
    m_list->Table().UpdateRow(index, kRowFlags, cells);
    RedrawRow(index);
}

void FTPStatusPanel::RedrawRow(int index)
{
    const QRect rect = m_list->RowRect(index);
    if (!rect.isEmpty())
        m_list->update(rect);
}

void FTPStatusPanel::SetState(int id, FTPRowState state)
{
    const auto row = m_rows.find(id);
    if (row != m_rows.end() && !row->second.ended)
        row->second.moving = true;
    SetCells(id, { { "Status", StateText(state) } });
}

void FTPStatusPanel::SetProgress(int id, const FTPRowProgress& progress)
{
    const std::uint64_t done = Bytes(progress.done);
    const std::uint64_t total = Bytes(progress.total);
    SetCells(id,
        { { "Transferred", &done }, { "Total", &total }, { "KB/sec", progress.rate },
            { "Remaining", progress.remaining } });
}

bool FTPStatusPanel::EndRow(int id, FTPRowEnd end)
{
    const auto row = m_rows.find(id);
    if (row == m_rows.end() || row->second.ended)
        return false;
    // Has to run before the ended flag is set, because SetCells ignores ended rows.
    SetCells(id, { { "Status", EndText(end) }, { "Remaining", "" } });
    row->second.ended = true;
    // True just when the count reaches 0. A second end for the same row has already returned
    // above, so no row is counted down twice.
    return --m_running == 0;
}

// A row without an abort object counts as running until EndRow; one with it stops counting as soon
// as the abort is requested.
bool FTPStatusPanel::Running(int index) const
{
    const auto row = m_rows.find(m_list->Table().GetInt(index, "Context"));
    return row != m_rows.end() && !row->second.ended && !(row->second.abort && row->second.abort->requested);
}

// Requests the stop and marks the row, but leaves ended and m_running alone: the row is finished
// only when EndRow is called for it.
void FTPStatusPanel::AbortRow(int index)
{
    const int id = m_list->Table().GetInt(index, "Context");
    const auto row = m_rows.find(id);
    if (row == m_rows.end() || row->second.ended)
        return;
    if (row->second.abort)
        row->second.abort->Request();
    m_list->Table().UpdateRow(index, kRowFlags, { { "Status", "Aborted" } });
    RedrawRow(index);
}

void FTPStatusPanel::OnCommand(int command)
{
    switch (command) {
    case kAbort:
    case kAbortAll: {
        TRACE(command == kAbort ? "Abort" : "Abort All");
        const ItemTable& table = m_list->Table();
        std::vector<int> chosen;
        bool selected = false;
        for (int i = 0; i < table.RowCount(); ++i) {
            // Notes a selected row even if it has ended, so Abort with only ended rows selected
            // does nothing rather than falling back to the moving ones.
            selected = selected || table.IsSelected(i);
            if (command == kAbortAll || (table.IsSelected(i) && Running(i)))
                chosen.push_back(i);
        }
        // Abort with no row selected stops what moves now (or, between files, the next one).
        if (command == kAbort && !selected) {
            for (int i = 0; i < table.RowCount(); ++i)
                if (Running(i) && m_rows[table.GetInt(i, "Context")].moving)
                    chosen.push_back(i);
            // The empty test in the loop condition limits this to one row, the first in list
            // order: with row 0 ended and rows 1 and 2 waiting, only row 1 is chosen.
            for (int i = 0; i < table.RowCount() && chosen.empty(); ++i)
                if (Running(i))
                    chosen.push_back(i);
        }
        // The indexes stay good through this loop because AbortRow changes cells but neither adds
        // nor removes rows.
        for (int i : chosen)
            AbortRow(i);
        break;
    }
    case kHide:
        if (onHide)
            onHide();
        break;
    default:
        break;
    }
}

} // namespace moraine
