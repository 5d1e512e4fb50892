// The Jobs window: the queue's rows in a list of the listers' kind, and its buttons.
#include "frame/JobsWindow.h"

#include "core/Trace.h"
#include "frame/WindowPlacing.h"
#include "handlers/HandlerJob.h"
#include "lister/ListView.h"
#include "settings/Profile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstdio>

namespace moraine {

namespace {
// Mirrors a JobQueue in a list and turns the buttons into calls on that queue. The queue holds the
// truth: Refresh copies its rows into the table, in place while ids and order match, otherwise by
// rebuilding the list and restoring the selection by id. A timer drives Refresh while the window
// is shown; showEvent starts it and hideEvent stops it. Commands read the selection as job ids,
// act on the queue, and then refresh at once, except Hide. Placement is read from the profile in
// the constructor and written back by SavePlacementTo.
constexpr const char* kTraceSource = "Jobs";
// Passed to ReadInt as the default, so getting it back means that no width is stored; no real
// window width equals it.
constexpr int kNothingStored = -0x7FFFFFFF;
constexpr PlacementRect kJobsWindowDefaultRect = { 80, 60, 820, 260 };
constexpr std::uint16_t kRowFlags = RowFlag::Append | RowFlag::HasSize;
constexpr int kStartPausedWidth = 110;

// Divides by 1024 until the value fits or GB is reached: 500 gives "500 B", 1536 gives "1.5 KB",
// and 2048 GB stays "2048.0 GB". The unit is picked before rounding, so one byte short of 1 MB
// reads "1024.0 KB".
std::string Scaled(double value, const char* unit)
{
    static const char* const units[] = { "B", "KB", "MB", "GB" };
    int u = 0;
    while (value >= 1024 && u < 3) {
        value /= 1024;
        ++u;
    }
    char text[32];
    std::snprintf(text, sizeof text, u == 0 ? "%.0f %s%s" : "%.1f %s%s", value, units[u], unit);
    return text;
}

std::string FilesText(const ProgressFigures& f)
{
    return std::to_string(f.files) + " of " + std::to_string(f.filesTotal);
}

std::string BytesText(const ProgressFigures& f)
{
    return Scaled(static_cast<double>(f.bytes), "") + " of " + Scaled(static_cast<double>(f.bytesTotal), "");
}
}  // namespace

// Zero or less gives an empty text, which Refresh uses to blank the cell of a job that is not
// running.
std::string RateText(double bytesPerSecond)
{
    return bytesPerSecond > 0 ? Scaled(bytesPerSecond, "/s") : std::string();
}

// A negative value means no estimate and gives an empty text. 3725 seconds give "1:02:05"; hours
// do not wrap, so 90000 gives "25:00:00".
std::string TimeLeftText(int seconds)
{
    if (seconds < 0)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

const char* OperationText(int operation)
{
    switch (operation) {
    case JobCode::Copy: return "Copy";
    case JobCode::Move: return "Move";
    case JobCode::Delete: return "Delete";
    default: return "";
    }
}

JobsWindow::JobsWindow(QWidget* owner, JobQueue& queue, const Profile& profile)
    : QWidget(owner,
          Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
              | Qt::WindowCloseButtonHint)
    , m_queue(queue)
    , m_font(QStringLiteral("Arial"), 9)
{
    setObjectName(QStringLiteral("JobsWindow"));
    setWindowTitle(QStringLiteral("Moraine jobs"));
    m_list = new ListView(this, m_cache, m_images);
    m_list->SetListFont(m_font, kDefaultEntrySpacing);
    m_list->SetSortOnClick(false);  // the rows are the queue, in its order
    m_list->Table().DefineColumns({
        { "Operation", ColumnKind::Text, 8, 0 },
        { "Source", ColumnKind::Text, 26, 0 },
        { "Target", ColumnKind::Text, 20, 0 },
        { "Files", ColumnKind::Text, 9, 2 },
        { "Bytes", ColumnKind::Text, 17, 2 },
        { "Rate", ColumnKind::Text, 10, 2 },
        { "Time left", ColumnKind::Text, 8, 2 },
        { "State", ColumnKind::Text, 18, 0 },
        { "Context", ColumnKind::Hidden, 0, 0 },
    });
    m_list->Table().SetKeyColumn("Context");
    m_list->RebuildHeader();
    m_list->EndLoading();
    m_list->show();

    // The order has to match the command codes: the index is what OnCommand receives, and
    // m_buttons is also indexed by kClear below.
    const char* texts[kCommandCount] = { "Pause", "Resume", "Cancel", "Move up", "Move down", "Clear", "Hide" };
    for (int i = 0; i < kCommandCount; ++i) {
        m_buttons[i] = new QPushButton(QString::fromUtf8(texts[i]), this);
        m_buttons[i]->setObjectName(QString::fromUtf8(texts[i]));
        m_buttons[i]->setFont(m_font);
        m_buttons[i]->setFocusPolicy(Qt::NoFocus);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { OnCommand(i); });
    }
    m_buttons[kClear]->setToolTip(QStringLiteral("Removes the rows of the jobs that have ended"));
    m_startPaused = new QCheckBox(QStringLiteral("Start paused"), this);
    m_startPaused->setObjectName(QStringLiteral("StartPaused"));
    m_startPaused->setFont(m_font);
    m_startPaused->setFocusPolicy(Qt::NoFocus);
    m_startPaused->setToolTip(QStringLiteral("New jobs wait, paused, until you resume them"));
    // Set before the signal is connected, so showing the queue's present setting does not write it
    // back.
    m_startPaused->setChecked(queue.StartPaused());
    connect(m_startPaused, &QCheckBox::toggled, this, [this](bool on) { m_queue.SetStartPaused(on); });

    WindowPlacement placement;
    RestorePlacement(profile, placement, kPlacementSection, kJobsWindowDefaultRect);
    QRect normal = NormalGeometry(placement.normal);
    // Widens the default rectangle only while no width is stored, so a width the user left is
    // kept. TotalWidth needs the columns defined above.
    if (profile.ReadInt(kPlacementSection, "PosNorCX", kNothingStored) == kNothingStored)
        normal.setWidth(std::max(normal.width(),
            m_list->Table().TotalWidth() + 4 + style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    // Never wider than the screen it opens on (the buttons share what there is, "Start paused" stays
    // in sight); a narrower list scrolls.
    if (const QScreen* shown = owner ? owner->screen() : screen()) {
        const QRect room = shown->availableGeometry();
        normal.setWidth(std::min(normal.width(), room.width()));
        // The width is cut to the screen first, or the upper bound could fall below the lower one,
        // which std::clamp does not allow. The + 1 is there because QRect::right() is left + width
        // - 1: on a screen from 0 to 1919, a window 820 wide at 1500 moves to 1100.
        normal.moveLeft(std::clamp(normal.left(), room.left(), room.right() + 1 - normal.width()));
    }
    setGeometry(normal);
    // Only remembered here; ShowPlaced applies it, so the geometry set above remains the normal
    // rectangle.
    m_maximized = placement.showCmd == kShowMaximized;

    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    Refresh();
}

JobsWindow::~JobsWindow()
{
    delete m_list;  // it refers to m_cache, which goes before the children would
    m_list = nullptr;
}

void JobsWindow::ShowPlaced()
{
    if (m_maximized)
        showMaximized();
    else
        show();
}

void JobsWindow::SavePlacementTo(Profile& profile) const
{
    SavePlacement(profile, CurrentPlacement(*this), kPlacementSection);
}

// Ignoring the event keeps Qt from closing the window; hiding it leads to hideEvent, which stops
// the timer. The queue is not touched, so its jobs are unaffected.
void JobsWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

void JobsWindow::showEvent(QShowEvent* event)
{
    // The first timer tick comes a full interval after the start, so without this call the window
    // would open with the rows from before it was hidden.
    Refresh();
    m_timer.start();
    QWidget::showEvent(event);
}

void JobsWindow::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void JobsWindow::resizeEvent(QResizeEvent* event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    const int y = std::max(0, h - kButtonStrip);
    m_list->setGeometry(0, 0, w, y);
    // A fixed strip at the right is kept for "Start paused" and the buttons share the rest. At a
    // width of 840 that leaves 730: 104 for each button and 106 for the last, which takes the
    // remainder.
    const int buttons = std::max(0, w - kStartPausedWidth);
    const int each = buttons / kCommandCount;
    for (int i = 0; i < kCommandCount; ++i)
        m_buttons[i]->setGeometry(i * each, y, i + 1 == kCommandCount ? buttons - i * each : each, kButtonStrip);
    m_startPaused->setGeometry(buttons + 6, y, w - buttons - 6, kButtonStrip);
}

// The ids come in display order, which is the queue's order, so the first is the topmost selected
// job.
std::vector<int> JobsWindow::SelectedIds() const
{
    std::vector<int> ids;
    const ItemTable& table = m_list->Table();
    auto hold = table.Hold();
    for (int i = 0; i < table.RowCount(); ++i)
        if (table.IsSelected(i))
            ids.push_back(table.GetInt(i, "Context"));
    return ids;
}

// Makes the selection exactly these ids: rows not named are deselected, and ids no longer in the
// list are passed over.
void JobsWindow::SelectIds(const std::vector<int>& ids)
{
    const ItemTable& table = m_list->Table();
    for (int i = 0; i < table.RowCount(); ++i) {
        const bool on = std::find(ids.begin(), ids.end(), table.GetInt(i, "Context")) != ids.end();
        if (table.IsSelected(i) != on)
            m_list->SetRowSelected(i, on);
    }
}

void JobsWindow::Refresh()
{
    const std::vector<JobRow> rows = m_queue.Rows();
    ItemTable& table = m_list->Table();
    // The order counts as the same only if the row count and the id at each position agree; a
    // moved, added or removed job forces a rebuild.
    bool sameOrder = table.RowCount() == static_cast<int>(rows.size());
    for (int i = 0; sameOrder && i < table.RowCount(); ++i)
        sameOrder = table.GetInt(i, "Context") == rows[static_cast<std::size_t>(i)].id;
    // Has to be read before the rows are removed below, as the selection lives in the table. Ids
    // are kept rather than indexes because the positions may have changed.
    const std::vector<int> selected = sameOrder ? std::vector<int> {} : SelectedIds();
    if (!sameOrder)
        while (table.RowCount() > 0)
            m_list->RemoveRowAt(table.RowCount() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const JobRow& r = rows[i];
        const bool deleting = r.operation == JobCode::Delete;
        // A job that has not run has not counted its files yet.
        const std::string files = r.started ? FilesText(r.figures) : std::string();
        const std::string bytes = deleting || !r.started ? std::string() : BytesText(r.figures);
        // Only a running job shows a rate and a time left; for other states the 0 here and the -1
        // below turn into empty cells instead of old figures.
        const std::string rate = deleting ? std::string() : RateText(r.state == JobState::Running ? r.bytesPerSecond : 0);
        const std::string left = TimeLeftText(r.state == JobState::Running ? r.secondsLeft : -1);
        const Cell cells[] = { { "Operation", OperationText(r.operation) }, { "Source", r.source },
            { "Target", r.target }, { "Files", files }, { "Bytes", bytes }, { "Rate", rate }, { "Time left", left },
            { "State", JobStateText(r.state) }, { "Context", r.id } };
        if (sameOrder) {
            table.UpdateRow(static_cast<int>(i), kRowFlags, cells);
            const QRect rect = m_list->RowRect(static_cast<int>(i));
            if (!rect.isEmpty())
                m_list->update(rect);
        } else {
            m_list->ShowAddedRow(table.AddRow(kRowFlags, -1, cells));
        }
    }
    if (!sameOrder)
        SelectIds(selected);
}

void JobsWindow::OnCommand(int command)
{
    const std::vector<int> ids = SelectedIds();
    switch (command) {
    case kPause:
        TRACE("Pause");
        // With no row selected, everything stops where it is.
        for (const JobRow& row : ids.empty() ? m_queue.Rows() : std::vector<JobRow> {})
            m_queue.Pause(row.id);
        // One of the two loops has work: the one above walks a copy of the queue's rows when
        // nothing is selected, this one the selected ids.
        for (int id : ids)
            m_queue.Pause(id);
        break;
    case kResume:
        TRACE("Resume");
        if (ids.empty())
            m_queue.ResumeAll();
        for (int id : ids)
            m_queue.Resume(id);
        break;
    case kCancel:
        // Unlike Pause and Resume, Cancel with no row selected does nothing.
        TRACE("Cancel");
        for (int id : ids)
            m_queue.Cancel(id);
        break;
    case kMoveUp:
    case kMoveDown:
        // With several rows selected only the topmost moves, one call per click.
        if (!ids.empty())
            command == kMoveUp ? m_queue.MoveUp(ids.front()) : m_queue.MoveDown(ids.front());
        break;
    case kClear:
        m_queue.ClearEnded();
        break;
    case kHide:
        hide();
        // Skips the refresh at the end; showEvent brings the rows up to date when the window is
        // shown again.
        return;
    default:
        return;
    }
    Refresh();
}

}  // namespace moraine
