// Button bar: grid and single-column layout, painting by button state, and the pointer tracking
// that turns a press and release on one button into a command.
#include "widgets/ButtonBar.h"

#include "widgets/FunctionIcons.h"
#include "settings/UserFunctions.h"
#include "lister/Edges.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace moraine {

namespace {

// Lays out, paints and tracks a bar of buttons that works either as a button panel or, in menu
// mode, as a menu bar. Pointer moves settle which button is hot (m_hot), a press changes its state
// or opens a popup, and a release on the same button posts its command. Popups report back through
// PopupLoopEntered, PopupLoopExited and OnMessage, which bring the bar's flags and states back in
// line. SetCount replaces the whole button list, so labels, drop lists and tool tips have to be
// set after it, and a layout has to follow before the buttons have places to paint and hit.
constexpr int kInitialWidth = 200;
constexpr int kSingleColumnSlack = 10; // a bar this much taller than its layout goes single-column
constexpr int kMenuItemPadding = 10;
constexpr int kMenuHeightPadding = 9;
constexpr int kRowPadding = 6;
constexpr int kLabelMargin = 5;
constexpr int kIconLabelShift = 20;

// TextShowMnemonic underlines the character after an "&" instead of drawing the "&" itself.
constexpr int kLabelFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

QString Display(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The first pixel right of the rectangle and the first one below it.
int RightOf(const QRect& r)
{
    // QRect::right() would give the last pixel inside, one less than this; the same holds for
    // bottom() and BottomOf.
    return r.x() + r.width();
}

int BottomOf(const QRect& r)
{
    return r.y() + r.height();
}

QRect Span(int left, int top, int right, int bottom)
{
    // Right and bottom are exclusive, to match RightOf and BottomOf: Span(5, 0, 25, 10) is 20 wide
    // and 10 high.
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

ButtonBar::ButtonBar(QWidget* parent, int style, int id)
    : QWidget(parent)
    , m_id(id)
    , m_style(style)
    , m_font(QWidget::font())
    , m_menuFont(MenuFont())
    , m_dropArrow(LoadIconResource(kDropArrowIcon))
    , m_popup(this)
{
    // Without tracking, Qt would send moves only while a button is held, and nothing would rise
    // under a passing pointer.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kInitialWidth, 0);
    m_hold.setSingleShot(true);
    m_hold.setInterval(kHoldToOpenMs);
    // The press that started the timer may be over by now, so everything is checked again: a
    // release clears m_pressed, and sliding off the button turns it from kPressed to kRaised.
    connect(&m_hold, &QTimer::timeout, this, [this] {
        // Still held on the main part: the list opens, as the arrow opens it.
        if (m_pressed && !m_popupOpen && ValidIndex(m_hot) && ButtonState(m_hot) == kPressed
            && !m_buttons[static_cast<size_t>(m_hot)].drops.empty()) {
            SetState(m_hot, kArrowPressed);
            OpenDropDown(m_hot);
        }
    });
}

ButtonBar::~ButtonBar()
{
    // The popup was given a pointer to this bar, so it is taken down while the bar's members still
    // exist.
    m_popup.Destroy();
}

// Fonts and buttons

void ButtonBar::SetFont(const QFont& font, bool redraw)
{
    m_font = font;
    if (redraw)
        update();
    // Row height comes from the font, so the rectangles are computed again. With buttons present
    // this repaints too, whatever `redraw` says. Menu mode draws with m_menuFont and is not
    // affected by the new font.
    Relayout();
}

void ButtonBar::SetCount(int count)
{
    // An open drop list belongs to a button that is about to go. The indices below are reset for
    // the same reason: an old m_hot could point past the end of the new list. A negative count
    // gives an empty bar.
    CloseDropDownMenu();
    m_buttons.assign(static_cast<size_t>(std::max(0, count)), Button {});
    m_hot = -1;
    m_selected = -1;
    m_pressed = false;
    update();
}

void ButtonBar::SetColumns(int columns)
{
    // LayoutGrid divides by this value, so it must not fall below 1. The new count takes effect
    // with the next layout.
    m_columns = std::max(1, columns);
}

bool ButtonBar::SetButton(int index, const std::string& label, int commandId, int mnemonic,
    const QPixmap& grey, const QPixmap& colour)
{
    // In menu mode the buttons mirror the items of m_menu and are not set one by one.
    if (!ValidIndex(index) || (m_style & kMenuMode))
        return false;
    Button& button = m_buttons[static_cast<size_t>(index)];
    button.label = label;
    button.id = commandId;
    button.mnemonic = mnemonic;
    button.grey = grey;
    button.colour = colour;
    // The enabled flag, drop list, tool tip and rectangle of the button are left as they were.
    button.state = kFlat;
    update(button.rect);
    return true;
}

bool ButtonBar::SetDropList(int index, const std::vector<DropEntry>& entries)
{
    if (!ValidIndex(index) || (m_style & kMenuMode))
        return false;
    // Entries beyond kMaxDropEntries are left out without an error. An empty list turns the button
    // back into a plain one with no arrow part.
    std::vector<DropEntry>& drops = m_buttons[static_cast<size_t>(index)].drops;
    drops.assign(
        entries.begin(), entries.begin() + static_cast<ptrdiff_t>(std::min(entries.size(), kMaxDropEntries)));
    return true;
}

bool ButtonBar::SetEnabled(int index, bool enabled)
{
    if (!ValidIndex(index))
        return false;
    Button& button = m_buttons[static_cast<size_t>(index)];
    if (button.enabled != enabled) {
        button.enabled = enabled;
        update(button.rect);
    }
    return true;
}

void ButtonBar::Select(int index, State state)
{
    // The dark fill of a radio bar depends on m_selected and not on the state, so the button
    // losing the selection needs its own repaint. An invalid index such as -1 just clears the
    // selection.
    if (ValidIndex(m_selected))
        update(m_buttons[static_cast<size_t>(m_selected)].rect);
    m_selected = index;
    if (ValidIndex(index))
        SetState(index, state);
}

bool ButtonBar::LoadMenu(std::shared_ptr<Menu> menu)
{
    // Refuses a bar that has any style bit besides kMenuMode. A bar already in menu mode passes
    // and gets its menu replaced.
    if ((m_style & ~kMenuMode) != 0 || !menu)
        return false;
    m_style |= kMenuMode;
    // An open popup may be showing a submenu of the old menu, so it goes before m_menu is
    // replaced.
    DestroyPopup();
    m_menu = std::move(menu);
    m_buttons.clear();
    // Every item gets a button, in the same order, because OpenPopup uses the button's index to
    // find the item.
    for (const MenuItem& item : m_menu->Items()) {
        Button button;
        button.label = item.text;
        button.id = item.id;
        button.mnemonic = static_cast<int>(MnemonicOf(item.text));
        m_buttons.push_back(std::move(button));
    }
    m_hot = -1;
    m_selected = -1;
    Relayout();
    return true;
}

void ButtonBar::SetState(int index, State state)
{
    // The index is not checked here; callers have to pass a valid one.
    Button& button = m_buttons[static_cast<size_t>(index)];
    if (button.state == state)
        return;
    button.state = state;
    update(button.rect);
}

// Reading

QRect ButtonBar::ButtonRect(int index) const
{
    return ValidIndex(index) ? m_buttons[static_cast<size_t>(index)].rect : QRect();
}

ButtonBar::State ButtonBar::ButtonState(int index) const
{
    return ValidIndex(index) ? m_buttons[static_cast<size_t>(index)].state : kFlat;
}

std::string ButtonBar::ButtonLabel(int index) const
{
    return ValidIndex(index) ? m_buttons[static_cast<size_t>(index)].label : std::string();
}

int ButtonBar::ButtonId(int index) const
{
    return ValidIndex(index) ? m_buttons[static_cast<size_t>(index)].id : 0;
}

std::vector<DropEntry> ButtonBar::DropList(int index) const
{
    return ValidIndex(index) ? m_buttons[static_cast<size_t>(index)].drops : std::vector<DropEntry>();
}

bool ButtonBar::SetToolTip(int index, const std::string& text)
{
    if (!ValidIndex(index) || (m_style & kMenuMode))
        return false;
    m_buttons[static_cast<size_t>(index)].toolTip = text;
    return true;
}

std::string ButtonBar::ToolTip(int index) const
{
    return ValidIndex(index) ? m_buttons[static_cast<size_t>(index)].toolTip : std::string();
}

bool ButtonBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int over = ButtonAt(help->pos());
        const std::string text = ToolTip(over);
        // ToolTip gives an empty string for -1, so in the other branch `over` is a valid index.
        // Ignoring the event lets Qt offer it to the parent widget.
        if (text.empty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // With the button's rectangle passed along, Qt hides the tip as soon as the pointer
            // leaves that button.
            QToolTip::showText(help->globalPos(), QString::fromStdString(text), this,
                m_buttons[static_cast<size_t>(over)].rect);
        }
        return true;
    }
    return QWidget::event(event);
}

bool ButtonBar::IsEnabled(int index) const
{
    return ValidIndex(index) && m_buttons[static_cast<size_t>(index)].enabled;
}

QSize ButtonBar::sizeHint() const
{
    // Only the height is a real wish, taken from the last layout; updateGeometry in Layout makes
    // the parent's layout ask again.
    return QSize(width(), m_height);
}

// Layout

void ButtonBar::Relayout()
{
    // A height of 0 never passes the single-column test, so this brings the bar back to the grid.
    // The next resize decides again from the real height.
    Layout(0);
}

void ButtonBar::resizeEvent(QResizeEvent*)
{
    Layout(height());
}

// A panel made much taller than its grid (it shares a row with the listers) shows one button per
// row; it returns to the grid only when it is no taller than one row and the slack.
void ButtonBar::Layout(int newHeight)
{
    if (m_buttons.empty())
        return;
    if (m_style & kMenuMode) {
        LayoutMenu();
    } else {
        // The current arrangement is laid out first because it sets the m_height to compare with.
        // Take rows of 20 pixels and four buttons in two columns: the grid is 42 high and gives
        // way above 52, while the single column counts as 20 and gives way at 30 or less. Between
        // 31 and 52 the bar keeps what it has, so small resizes do not make it flip back and
        // forth.
        const bool single = (m_style & kSingleColumn) != 0;
        if (single)
            LayoutSingleColumn();
        else
            LayoutGrid();
        if (newHeight > m_height + kSingleColumnSlack) {
            LayoutSingleColumn();
            m_style |= kSingleColumn;
        } else if (single) {
            LayoutGrid();
            m_style &= ~kSingleColumn;
        }
    }
    updateGeometry();
    update();
}

void ButtonBar::LayoutMenu()
{
    const QFontMetrics metrics(m_menuFont);
    int x = 0;
    for (Button& button : m_buttons) {
        const int right
            = x + metrics.size(Qt::TextShowMnemonic, Display(button.label)).width() + kMenuItemPadding;
        // Uses the widget's present height, not the m_height worked out below; if the parent then
        // resizes the bar, resizeEvent lays the items out again.
        button.rect = Span(x, 1, right, height() - 2);
        x = right;
    }
    m_height = metrics.height() + kMenuHeightPadding;
}

int ButtonBar::RowHeight() const
{
    return QFontMetrics(m_font).size(Qt::TextSingleLine, QStringLiteral("I")).height() + kRowPadding;
}

int ButtonBar::WidthForWholeLabels() const
{
    const QFontMetrics metrics(m_font);
    int widest = 0;
    for (const Button& button : m_buttons) {
        const int right = button.drops.empty() ? kLabelMargin : 17;
        const int icon = IconsShown() ? kIconLabelShift : 0;
        const int text = metrics.horizontalAdvance(Display(button.label));
        // Uses the same margins as PaintButton, plus 2 spare pixels. A 40-pixel text needs 5 + 40
        // + 5 + 2 = 52 in a plain button, and 5 + 20 + 40 + 17 + 2 = 84 with an icon and a drop
        // list.
        widest = std::max(widest, kLabelMargin + icon + text + right + 2);
    }
    // Columns are equally wide, so the widest button sets the width of them all.
    return widest * std::max(1, m_columns) + 2 * Inset();
}

void ButtonBar::LayoutGrid()
{
    const int inset = Inset();
    // Integer division: pixels that do not divide evenly stay empty at the right edge.
    const int columnWidth = (width() - 2 * inset) / m_columns;
    const int rowHeight = RowHeight();
    int x = inset;
    int y = 1;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (i > 0 && i % static_cast<size_t>(m_columns) == 0) {
            x = inset;
            y += rowHeight;
        }
        m_buttons[i].rect = QRect(x, y, columnWidth, rowHeight);
        x += columnWidth;
    }
    // Rounds up, so a last row that is only partly filled counts: 7 buttons in 3 columns give (7 +
    // 2) / 3 = 3 rows. The 2 pixels added are the one above the first row and one below the last.
    const int rows = (Count() + m_columns - 1) / m_columns;
    m_height = rows * rowHeight + 2;
}

void ButtonBar::LayoutSingleColumn()
{
    const int inset = Inset();
    const int rowHeight = RowHeight();
    int y = 1;
    for (Button& button : m_buttons) {
        button.rect = QRect(inset, y, width() - 2 * inset, rowHeight);
        y += rowHeight;
    }
    // One row, not the height of the column: Layout compares against it to decide on the return to
    // the grid, and sizeHint reports it.
    m_height = rowHeight;
}

void ButtonBar::changeEvent(QEvent* event)
{
    // The desktop's metrics changed: the menu font follows them.
    if (event->type() == QEvent::ApplicationFontChange && (m_style & kMenuMode)) {
        m_menuFont = MenuFont();
        Relayout();
    }
    QWidget::changeEvent(event);
}

// Painting

bool ButtonBar::IconsShown() const
{
    // Icons need kShowIcons, and either kRaisedBorder or kNoIcons overrides it.
    return (m_style & kShowIcons) && !(m_style & (kRaisedBorder | kNoIcons));
}

void ButtonBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (m_style & kRaisedBorder)
        DrawRaisedFrame(painter, rect(), palette());
    painter.setFont((m_style & kMenuMode) ? m_menuFont : m_font);
    for (int i = 0; i < Count(); ++i)
        PaintButton(painter, i);
}

void ButtonBar::PaintButton(QPainter& painter, int index) const
{
    const Button& button = m_buttons[static_cast<size_t>(index)];
    const QRect& r = button.rect;
    // Drawn before the frame and the label so that both stay visible on top; the one-pixel inset
    // leaves the button's edge free.
    if ((m_style & kRadio) && index == m_selected)
        painter.fillRect(r.adjusted(1, 1, -1, -1), palette().color(QPalette::Dark));
    // A disabled button gets no frame, whatever its state.
    if (button.enabled)
        PaintFrames(painter, button);

    QRect label;
    if (!button.drops.empty()) {
        if (!m_dropArrow.isNull())
            painter.drawPixmap(RightOf(r) - 12, r.y() + r.height() / 2 - 1, m_dropArrow);
        label = Span(r.x() + kLabelMargin, r.y(), RightOf(r) - 17, BottomOf(r));
    } else {
        label = Span(r.x() + kLabelMargin, r.y(), RightOf(r) - kLabelMargin, BottomOf(r));
    }
    // The label moves by a pixel to look pushed in. The icon is placed from the button's rectangle
    // and stays where it is.
    if (button.state == kPressed)
        label.translate(1, 1);
    if (IconsShown()) {
        // The colour icon marks a button that is raised or pressed; a button without one keeps its
        // grey icon in those states.
        const QPixmap& icon = (button.state == kFlat || button.colour.isNull()) ? button.grey : button.colour;
        if (!icon.isNull())
            painter.drawPixmap(QRect(r.x() + 4, r.y() + 2, kIconSize, kIconSize), icon);
        // Moves only the left edge, so the right margin holds. The shift applies even when the
        // button has no icon, which keeps the labels lined up.
        label.setLeft(label.left() + kIconLabelShift);
    }
    PaintLabel(painter, button, label);
}

void ButtonBar::PaintFrames(QPainter& painter, const Button& button) const
{
    const QRect& r = button.rect;
    if (button.drops.empty()) {
        if (button.state == kRaised)
            DrawRaisedFrame(painter, r, palette());
        else if (button.state == kPressed)
            DrawSunkenFrame(painter, r, palette());
        return;
    }
    // A button with a drop list is framed as two, the main part and a strip kArrowWidth wide at
    // the right, so that the part being pressed is the one that looks sunken.
    const QRect main = r.adjusted(0, 0, -kArrowWidth, 0);
    const QRect arrow = Span(RightOf(r) - kArrowWidth, r.y(), RightOf(r), BottomOf(r));
    switch (button.state) {
    case kRaised:
        DrawRaisedFrame(painter, main, palette());
        DrawRaisedFrame(painter, arrow, palette());
        break;
    case kPressed:
        DrawSunkenFrame(painter, main, palette());
        DrawRaisedFrame(painter, arrow, palette());
        break;
    case kArrowPressed:
        DrawRaisedFrame(painter, main, palette());
        DrawSunkenFrame(painter, arrow, palette());
        break;
    case kFlat:
        break;
    }
}

void ButtonBar::PaintLabel(QPainter& painter, const Button& button, QRect label) const
{
    const QString text = Display(button.label);
    if (button.enabled) {
        painter.setPen(Qt::black);
        painter.drawText(label, kLabelFlags, text);
        return;
    }
    // Gives the etched look of a disabled label: a light copy first, then a dark one a pixel up
    // and to the left. The order matters, as the dark copy has to lie on top.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(label, kLabelFlags, text);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(label.translated(-1, -1), kLabelFlags, text);
}

// Pointer

bool ButtonBar::Tracked(int index) const
{
    if (!ValidIndex(index))
        return false;
    // A radio bar tracks its buttons even when they are disabled or have no id; PostCommand still
    // refuses a disabled one.
    if (m_style & kRadio)
        return true;
    const Button& button = m_buttons[static_cast<size_t>(index)];
    // Id 0 means no command, so such a button does not react. Menu items are exempt because they
    // open a submenu instead.
    return button.enabled && (button.id != 0 || (m_style & kMenuMode));
}

int ButtonBar::ButtonAt(QPoint pos) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_buttons[static_cast<size_t>(i)].rect.contains(pos))
            return i;
    return -1;
}

bool ButtonBar::InArrowPart(int index, QPoint pos) const
{
    const Button& button = m_buttons[static_cast<size_t>(index)];
    return !button.drops.empty() && button.rect.contains(pos)
        && pos.x() >= RightOf(button.rect) - kArrowWidth;
}

bool ButtonBar::InMainPart(int index, QPoint pos) const
{
    return m_buttons[static_cast<size_t>(index)].rect.contains(pos) && !InArrowPart(index, pos);
}

// The bar's own record of the pointer: the last position it saw over itself.
int ButtonBar::ItemUnderPointer() const
{
    return ButtonAt(m_lastPos);
}

void ButtonBar::mouseMoveEvent(QMouseEvent* event)
{
    PointerMoved(event->position().toPoint(), (event->buttons() & Qt::LeftButton) != 0);
}

void ButtonBar::PopupMouseMove(QPoint global)
{
    // Positions come from the popup in screen coordinates. The left button is reported as up, so
    // sliding over a menu bar counts as hovering and can switch popups.
    PointerMoved(mapFromGlobal(global), false);
}

void ButtonBar::PointerMoved(QPoint pos, bool leftHeld)
{
    // A move event at an unchanged position is no movement, and must not take the hot item back
    // from the keys.
    if (pos == m_lastPos)
        return;
    // While a drop list is open, the panel behind it stays as it is.
    if (m_popupOpen && !(m_style & kMenuMode))
        return;
    m_lastPos = pos;
    m_keys.PointerMoved();
    const int over = ButtonAt(pos);
    if (leftHeld && !(m_style & kMenuMode)) {
        // The left button went down somewhere else, so dragging over the bar raises nothing.
        if (!m_pressed || !ValidIndex(m_hot))
            return;
        // During a press m_hot does not change: sliding off shows the button raised, and coming
        // back presses it again. The pressed part is picked only on coming back, so moving from
        // the main part straight into the arrow part does not switch it.
        if (over == m_hot) {
            const State current = ButtonState(m_hot);
            if (current != kPressed && current != kArrowPressed)
                SetState(m_hot, InArrowPart(m_hot, pos) ? kArrowPressed : kPressed);
        } else {
            SetState(m_hot, kRaised);
        }
        return;
    }
    MoveWithoutButton(Tracked(over) ? over : -1);
}

void ButtonBar::MoveWithoutButton(int over)
{
    // While a popup is open its item stays hot, so that the keys still move on from it.
    if (over == m_hot || (over < 0 && m_popupOpen))
        return;
    if (ValidIndex(m_hot))
        SetState(m_hot, kFlat);
    // Set before OpenPopup, which takes the item to open from m_hot.
    m_hot = over;
    if (over < 0)
        return;
    if (m_popupOpen) {
        // Sliding along a menu bar with a popup open opens each item's popup in turn.
        SetState(over, kPressed);
        OpenPopup(false);
    } else {
        SetState(over, kRaised);
    }
}

void ButtonBar::leaveEvent(QEvent*)
{
    // The pointer went to another window: as if it moved over no button.
    if (m_pressed || m_popupOpen)
        return;
    // No button lies at this position, and it differs from any point inside the bar, so the
    // pointer coming back at the same pixel counts as a move.
    m_lastPos = QPoint(-1, -1);
    MoveWithoutButton(-1);
}

void ButtonBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int over = ButtonAt(pos);
    if (m_popupOpen) {
        // A press while a popup is open just closes it; another press is needed to open something
        // or run a command.
        DestroyPopup();
        if (ValidIndex(over))
            SetState(over, over == m_hot ? kRaised : kFlat);
        return;
    }
    // A press may come without a move before it (a click from another window).
    if (over != m_hot) {
        m_lastPos = pos;
        MoveWithoutButton(Tracked(over) ? over : -1);
    }
    if (!ValidIndex(m_hot))
        return;
    if (m_style & kMenuMode) {
        SetState(m_hot, kPressed);
        OpenPopup(false);
        return;
    }
    // The release handler ignores a release unless this is set, so a press that began off the
    // buttons cannot run a command.
    m_pressed = true;
    if (InArrowPart(m_hot, pos)) {
        SetState(m_hot, kArrowPressed);
        OpenDropDown(m_hot);
    } else {
        SetState(m_hot, kPressed);
        // Holding the main part long enough opens the list as well. A quick click stops the timer
        // in the release handler and runs the button's own command.
        if (!m_buttons[static_cast<size_t>(m_hot)].drops.empty())
            m_hold.start();
    }
}

void ButtonBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || (m_style & kMenuMode) || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    m_hold.stop();
    if (m_popupOpen)
        return; // the press opened the list: the release runs nothing (an entry is chosen there)
    const QPoint pos = event->position().toPoint();
    const int over = ButtonAt(pos);
    if (!ValidIndex(m_hot))
        return;
    if (over == m_hot) {
        if (m_style & kRadio)
            Select(m_hot, kRaised);
        else
            SetState(m_hot, kRaised);
        // A release on the arrow part runs nothing, even if the press began on the main part.
        if (InMainPart(m_hot, pos))
            PostCommand(m_hot);
        return;
    }
    // Released away from the pressed button: no command is posted, and the button now under the
    // pointer is raised as if by a plain move.
    SetState(m_hot, kFlat);
    m_hot = -1;
    m_lastPos = pos;
    MoveWithoutButton(Tracked(over) ? over : -1);
}

void ButtonBar::PostCommand(int index)
{
    const Button& button = m_buttons[static_cast<size_t>(index)];
    const bool byPosition = (m_style & kPostPosition) != 0;
    if (!button.enabled || (button.id == 0 && !byPosition))
        return;
    // Positions count from 1, so the third button (index 2) sends 3. In that mode a button with id
    // 0 may send a command too.
    const int command = byPosition ? index + 1 : button.id;
    // Queued, so the handler runs after the mouse event is finished and may rebuild the bar. The
    // number is captured by value and does not depend on the button still being there.
    QMetaObject::invokeMethod(
        this, [this, command] { Q_EMIT Command(command); }, Qt::QueuedConnection);
}

// Popups

void ButtonBar::OpenDropDown(int index)
{
    const Button& button = m_buttons[static_cast<size_t>(index)];
    auto menu = std::make_shared<Menu>();
    for (const DropEntry& entry : button.drops) {
        // Grayed when CommandRuns turns the id down or when m_grayedCommands holds it. The menu is
        // built anew at each opening, so it follows the current state of both.
        const bool grayed = !CommandRuns(entry.id)
            || std::find(m_grayedCommands.begin(), m_grayedCommands.end(), entry.id) != m_grayedCommands.end();
        menu->AppendItem(entry.label, entry.id).grayed = grayed;
    }
    // Besides keeping the menu, a set m_dropMenu tells CloseDropDownMenu that the open popup is a
    // drop list and not a submenu of the menu bar.
    m_dropMenu = menu;
    const QPoint below = mapToGlobal(QPoint(button.rect.x(), BottomOf(button.rect)));
    m_popup.Track(PopupDirection::RightDown, false, below.x(), below.y(), this, menu);
}

void ButtonBar::OpenPopup(bool byKeyboard)
{
    if (!(m_style & kMenuMode) || !ValidIndex(m_hot) || !m_menu)
        return;
    const Button& button = m_buttons[static_cast<size_t>(m_hot)];
    const MenuItem& item = m_menu->Item(static_cast<size_t>(m_hot));
    const QPoint below = mapToGlobal(QPoint(button.rect.x(), BottomOf(button.rect)));
    m_popup.Track(PopupDirection::RightDown, byKeyboard, below.x(), below.y(), this, item.submenu);
}

void ButtonBar::DestroyPopup()
{
    m_popup.Destroy();
    m_popupOpen = false;
    m_dropMenu.reset();
}

void ButtonBar::CloseDropDownMenu()
{
    if (m_dropMenu)
        DestroyPopup();
}

void ButtonBar::PopupLoopEntered()
{
    // This is where the flag is set; OpenDropDown and OpenPopup leave it alone.
    m_popupOpen = true;
}

void ButtonBar::PopupLoopExited()
{
    m_popupOpen = false;
    // The release belonging to the press that opened the popup may still arrive, and
    // mouseReleaseEvent then ignores it.
    m_pressed = false;
}

LRESULT ButtonBar::OnMessage(unsigned message, WPARAM wparam, LPARAM)
{
    if (message != UM_POPUP_RESULT)
        return 0;
    m_popupOpen = false;
    m_dropMenu.reset();
    m_pressed = false;
    // Made signed again so that the tests below can tell a chosen command (above 0) from other
    // results.
    const auto command = static_cast<LPARAM>(wparam);
    // A chosen command leaves the bar flat, as a desktop menu bar does: the last position the bar
    // saw is where the pointer went down into the popup, not where it is now.
    if (command > 0)
        m_lastPos = QPoint(-1, -1);
    const int over = ItemUnderPointer();
    // Goes through all the buttons because sliding and keys may have left a state on one that is
    // not m_hot. After a command no button matches, so the bar ends up flat; otherwise the tracked
    // button at the last known position is raised.
    for (int i = 0; i < Count(); ++i)
        SetState(i, i == over && Tracked(i) ? kRaised : kFlat);
    m_hot = Tracked(over) ? over : -1;
    if (command > 0) {
        const int id = static_cast<int>(command);
        // The entry's own id is sent here, even on a bar whose buttons send their positions.
        QMetaObject::invokeMethod(
            this, [this, id] { Q_EMIT Command(id); }, Qt::QueuedConnection);
    }
    return 0;
}

// Keys (menu mode)

char32_t ButtonBar::ItemMnemonic(int index) const
{
    return ValidIndex(index) ? static_cast<char32_t>(m_buttons[static_cast<size_t>(index)].mnemonic) : 0;
}

void ButtonBar::ShowItemState(int index, BarItemState state)
{
    if (ValidIndex(index))
        SetState(index, static_cast<State>(state));
}

void ButtonBar::LeaveKeyboardMenu()
{
    if (m_keys.KeyboardMenuMode())
        m_keys.Leave();
}

void ButtonBar::MenuKey(char32_t character)
{
    if (m_style & kMenuMode)
        m_keys.MenuKey(character);
}

bool ButtonBar::KeyDown(int key, char32_t character)
{
    // Outside menu mode the answer is false and m_keys does not see the key.
    return (m_style & kMenuMode) && m_keys.KeyDown(key, character);
}

void ButtonBar::PopupKey(QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress || !(m_style & kMenuMode))
        return;
    // Converted to whole code points, so a character made of a surrogate pair arrives as one
    // value.
    const QList<uint> code = event.text().toUcs4();
    // Control characters become 0: Enter, for example, has the text 0x0D, and is then known by its
    // key code alone.
    const char32_t character = code.isEmpty() || code[0] < 0x20 || code[0] == 0x7F ? 0 : code[0];
    m_keys.KeyDown(event.key(), character);
}

} // namespace moraine
