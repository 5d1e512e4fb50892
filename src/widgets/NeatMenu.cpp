// Owner-drawn popup menus: layout, painting, pointer and key tracking, nested popups.
#include "widgets/NeatMenu.h"

#include "core/Trace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace moraine {

namespace {

// Runs a popup menu as a window of its own, from layout through painting and input to the result.
// Track copies the menu's items, Measure turns them into records with the same indexes, and
// painting, hit testing and key handling go by those indexes. Pointer and key events change the
// hot item through SetHot or end in CloseWithResult, which closes the popup and then sends the
// owner a command id or 0. A nested popup is another NeatMenu whose owner is its parent, so
// results, outside tests, pointer moves and unused keys climb the chain one popup at a time.
constexpr const char* kTraceSource = "NeatMenu";

// The popup's question to its parent shares its number with the splitter's report.
constexpr unsigned kAskOutside = UM_SPLITTER;

constexpr int kSeparatorHeight = 10;
constexpr int kItemPadding = 4; // added to the text height
constexpr int kAcceleratorGap = 16; // between an item's text and its accelerator text
constexpr int kItemLeft = 3;
// With a widest item of 100, items cover x = 3 to 104 and the window is 108 wide, which leaves 3
// pixels free on either side.
constexpr int kItemsRightExtra = 5; // item right edge = widest + this
constexpr int kWindowExtraWidth = 8; // window width = widest + this
constexpr int kWindowExtraHeight = 2;
constexpr int kPointerMargin = 4; // the client area shrunk by this picks items

constexpr int kTextFlags = Qt::TextShowMnemonic | Qt::TextSingleLine | Qt::AlignVCenter;

QString DisplayText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The part before the first tab and the part after it.
std::pair<QString, QString> SplitAtTab(const std::string& text)
{
    const QString display = DisplayText(text);
    const qsizetype tab = display.indexOf(u'\t');
    if (tab < 0)
        return { display, QString() };
    // "Open\tCtrl+O" gives "Open" and "Ctrl+O"; a second tab would stay in the accelerator part.
    return { display.left(tab), display.mid(tab + 1) };
}

char32_t KeyCharacter(const QKeyEvent& event)
{
    const QList<uint> code = event.text().toUcs4();
    // Enter, Escape and Delete can carry control characters as text; they become 0 so that they
    // are never looked up as mnemonics.
    if (code.isEmpty() || code[0] < 0x20 || code[0] == 0x7F)
        return 0;
    return code[0];
}

// A frame one pixel wide: top and left edges in one colour, bottom and right in the other.
void Draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    // The top and left strips stop one pixel short, which leaves the top-right and bottom-left
    // corners to the other colour.
    painter.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
    painter.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
    painter.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
    painter.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
}

void DrawCheckMark(QPainter& painter, const QRect& box, const QColor& colour)
{
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath path;
    path.moveTo(box.left() + w * 0.2, box.top() + h * 0.5);
    path.lineTo(box.left() + w * 0.42, box.top() + h * 0.72);
    path.lineTo(box.left() + w * 0.8, box.top() + h * 0.28);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The stroke grows with the box but stays at least 2 wide: a 13-pixel box gives 13 / 7 = 1.86,
    // so 2, and a 21-pixel box gives 3.
    painter.setPen(QPen(colour, std::max(2.0, w / 7.0)));
    painter.drawPath(path);
    painter.restore();
}

void DrawSubmenuArrow(QPainter& painter, const QRect& box, const QColor& colour)
{
    // A box 13 high gives half = 3, a triangle 3 wide and 6 high pointing right; the minimum of 2
    // keeps it visible in tiny boxes.
    const int half = std::max(2, box.height() / 4);
    const int cx = box.left() + box.width() / 2 - half / 2;
    const int cy = box.top() + box.height() / 2;
    const QPoint triangle[3] = { { cx, cy - half }, { cx + half, cy }, { cx, cy + half } };
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(triangle, 3);
    painter.restore();
}

} // namespace

LPARAM PackPoint(QPoint point)
{
    // x fills the low 32 bits and y the high 32. Going through unsigned 32-bit values stops a
    // negative x from spreading its sign into y: (-1, 2) packs as 0x2FFFFFFFF, and UnpackPoint
    // restores the signs.
    const auto x = static_cast<std::uint32_t>(point.x());
    const auto y = static_cast<std::uint64_t>(static_cast<std::uint32_t>(point.y()));
    return static_cast<LPARAM>((y << 32) | x);
}

QPoint UnpackPoint(LPARAM lparam)
{
    const auto bits = static_cast<std::uint64_t>(lparam);
    return { static_cast<std::int32_t>(bits & 0xFFFFFFFFu), static_cast<std::int32_t>(bits >> 32) };
}

QFont MenuFont()
{
    return QApplication::font("QMenu");
}

NeatMenu::NeatMenu(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu);
    // This promises Qt that paintEvent covers every pixel, so the full background fill there must
    // stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and items would not light up
    // under a hovering pointer.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
}

NeatMenu::~NeatMenu()
{
    // The nested popups go first, while this object is whole; the owner may be dying too, so it
    // hears nothing.
    delete m_child.data();
    m_open = false;
    hide();
}

// Track

void NeatMenu::Track(PopupDirection direction, bool byKeyboard, int x, int y, PopupOwner* owner,
    std::shared_ptr<const Menu> menu, bool nested)
{
    TRACE("Track()");
    // Closing comes before m_owner is replaced, so that the owner of the previous showing is the
    // one told that it ended.
    Destroy();
    m_menu = std::move(menu);
    m_items = m_menu ? m_menu->Items() : std::vector<MenuItem>();
    m_owner = owner;
    m_nested = nested;
    m_hot = -1;
    m_hotByMouse = false;
    // A position no screen has, so that the first real pointer move is not taken for a repeat.
    m_lastPos = QPoint(-1000000, -1000000);

    m_font = MenuFont();
    setFont(m_font);
    m_fontHeight = QFontMetrics(m_font).height();
    m_checkSize = QSize(style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this),
        style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this));
    Measure();

    // Measure gave every record the same right edge, so the first one is enough to get the widest
    // width back. An empty menu yields a window of 8 by 2.
    const int widest = m_records.empty() ? 0 : m_records.front().rect.right() + 1 - kItemsRightExtra;
    const QSize size(widest + kWindowExtraWidth,
        (m_records.empty() ? 0 : m_records.back().rect.bottom() + 1) + kWindowExtraHeight);
    resize(size);
    move(Placement(direction, x, y));
    // Set before the owner is told and the window shown, so that anything they set off already
    // finds the popup open.
    m_open = true;
    if (m_owner)
        m_owner->PopupLoopEntered();
    show();
    if (byKeyboard) {
        const int first = NextItem(-1);
        if (first >= 0)
            SetHot(first, false);
    }
}

// Items top to bottom from y = 0; every item gets the width of the widest.
void NeatMenu::Measure()
{
    const QFontMetrics metrics(m_font);
    m_records.clear();
    int y = 0;
    int widest = 0;
    for (const MenuItem& item : m_items) {
        ItemRecord record;
        int height = kSeparatorHeight;
        if (!item.separator) {
            const auto [text, accelerator] = SplitAtTab(item.text);
            // One check-mark width is reserved on the left for the mark and one on the right for
            // the submenu arrow. A text of 60, marks of 13 and an accelerator of 30 make 60 + 26 +
            // 30 + 16 = 132.
            int width = metrics.size(Qt::TextShowMnemonic, text).width() + 2 * m_checkSize.width();
            if (!accelerator.isEmpty())
                width += metrics.horizontalAdvance(accelerator) + kAcceleratorGap;
            height = m_fontHeight + kItemPadding;
            widest = std::max(widest, width);
            record.mnemonic = MnemonicOf(item.text);
        }
        record.id = item.id;
        // The width stays 0 until the widest item is known; the loop below then sets all the right
        // edges.
        record.rect = QRect(kItemLeft, y, 0, height);
        y += height;
        m_records.push_back(record);
    }
    for (ItemRecord& record : m_records)
        record.rect.setRight(widest + kItemsRightExtra - 1);
}

// The window's top-left corner for the direction, kept on the screen that holds the point.
QPoint NeatMenu::Placement(PopupDirection direction, int x, int y) const
{
    if (direction == PopupDirection::LeftOf)
        x -= width();
    else if (direction == PopupDirection::Upwards)
        y -= height();
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // On a screen spanning 0 to 1919, a popup 200 wide asked for at 1800 moves to 1720. The
        // outer max wins when the popup is larger than the area, so its left and top edges stay
        // visible.
        x = std::max(area.left(), std::min(x, area.right() + 1 - width()));
        y = std::max(area.top(), std::min(y, area.bottom() + 1 - height()));
    }
    return { x, y };
}

void NeatMenu::Destroy()
{
    if (!m_open)
        return;
    // Cleared first, so that a call coming back in through hiding or the child returns at once and
    // the owner hears of the closing only once.
    m_open = false;
    CloseChild();
    hide();
    m_hot = -1;
    // Let go of the menu, so that a rebuild frees what it removed.
    m_items.clear();
    m_records.clear();
    m_menu.reset();
    PopupOwner* owner = m_owner;
    if (owner)
        owner->PopupLoopExited();
}

// The popup closes first, so that the owner may open another popup or a dialog on the result.
void NeatMenu::CloseWithResult(WPARAM result)
{
    PopupOwner* owner = m_owner;
    Destroy();
    // Nothing of this popup is used after the send, because the owner may already have opened it
    // again with another menu.
    if (owner)
        Send(owner, UM_POPUP_RESULT, result);
}

NeatMenu* NeatMenu::OpenChild() const
{
    return m_child && m_child->IsOpen() ? m_child.data() : nullptr;
}

NeatMenu* NeatMenu::Innermost()
{
    NeatMenu* popup = this;
    while (NeatMenu* child = popup->OpenChild())
        popup = child;
    return popup;
}

QRect NeatMenu::ItemRect(int index) const
{
    return index >= 0 && index < ItemCount() ? m_records[index].rect : QRect();
}

char32_t NeatMenu::ItemMnemonic(int index) const
{
    return index >= 0 && index < ItemCount() ? m_records[index].mnemonic : 0;
}

// Hot item and nested popups

void NeatMenu::SetHot(int index, bool byMouse)
{
    const int old = m_hot;
    m_hot = index;
    m_hotByMouse = byMouse;
    // With an index of -1 ItemRect is empty and nothing is repainted.
    update(ItemRect(old));
    update(ItemRect(index));
    CloseChild();
    if (index < 0)
        return;
    if (m_owner)
        m_owner->PopupSelect(m_items[index], byMouse);
    // Under the pointer a submenu opens at once; by keyboard it waits for Right, Enter or its
    // mnemonic.
    if (byMouse && m_items[index].submenu)
        OpenSubmenu(index, false);
}

void NeatMenu::OpenSubmenu(int index, bool byKeyboard)
{
    CloseChild();
    const QPoint corner = mapToGlobal(QPoint(m_records[index].rect.right() + 1, m_records[index].rect.top()));
    // The new popup has this one both as Qt parent, which frees it at the latest with this object,
    // and as owner, which receives its result.
    auto* child = new NeatMenu(this);
    m_child = child;
    child->Track(
        PopupDirection::RightDown, byKeyboard, corner.x(), corner.y(), this, m_items[index].submenu, true);
}

// A nested popup may be closing from inside its own event handler: it is deleted later.
void NeatMenu::CloseChild()
{
    NeatMenu* child = m_child.data();
    if (!child)
        return;
    // Forgotten before it is closed, so that calls made during the closing no longer find it as
    // the open child.
    m_child = nullptr;
    child->Destroy();
    child->deleteLater();
}

// Messages from a nested popup

LRESULT NeatMenu::OnMessage(unsigned message, WPARAM wparam, LPARAM lparam)
{
    if (message == UM_POPUP_RESULT) {
        CloseChild();
        // The signed cast tells -1, where only the nested popup closed, from 0 and the ids. A
        // cancel (0) passes as well, so Escape in a nested popup closes the whole chain.
        if (static_cast<LPARAM>(wparam) >= 0)
            CloseWithResult(wparam);
        return 0;
    }
    if (message == kAskOutside)
        return IsOutside(UnpackPoint(lparam)) ? 1 : 0;
    return 0;
}

bool NeatMenu::IsOutside(QPoint global)
{
    if (m_open && frameGeometry().contains(global))
        return false;
    // The question climbs to the outermost popup; one popup on the way that contains the point
    // makes the answer 0.
    if (m_nested && m_owner)
        return Send(m_owner, kAskOutside, 0, PackPoint(global)) != 0;
    return true;
}

// Pointer

void NeatMenu::mouseMoveEvent(QMouseEvent* event)
{
    PointerMoved(event->globalPosition().toPoint());
}

void NeatMenu::PopupMouseMove(QPoint global)
{
    PointerMoved(global);
}

void NeatMenu::PointerMoved(QPoint global)
{
    // A repeated event at the same position is dropped, so that a resting pointer does not take
    // the hot item back from the keys.
    if (!m_open || global == m_lastPos)
        return;
    m_lastPos = global;
    if (m_owner)
        m_owner->PopupIdle();
    const QPoint local = mapFromGlobal(global);
    const QRect picking = rect().adjusted(kPointerMargin, kPointerMargin, -kPointerMargin, -kPointerMargin);
    if (picking.contains(local)) {
        const int index = ItemAt(local);
        if (index != m_hot)
            SetHot(index, true);
        return;
    }
    // Leaving the items clears only a highlight the pointer made. One set by the keys stays, and
    // so does the item whose nested popup is open.
    if (!OpenChild() && m_hotByMouse && m_hot >= 0)
        SetHot(-1, true);
    // Comes last: a parent popup may react by making another item hot, which closes this one.
    if (m_owner)
        m_owner->PopupMouseMove(global);
}

int NeatMenu::ItemAt(QPoint local) const
{
    for (int i = 0; i < ItemCount(); ++i) {
        if (m_records[i].rect.contains(local))
            return i;
    }
    return -1;
}

void NeatMenu::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || rect().contains(event->position().toPoint()))
        return;
    const QPoint global = event->globalPosition().toPoint();
    // An answer of 0 means the press landed on a popup further up the chain, so the chain stays
    // open.
    if (m_nested && m_owner && Send(m_owner, kAskOutside, 0, PackPoint(global)) == 0)
        return;
    CloseWithResult(0);
}

void NeatMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = ItemAt(event->position().toPoint());
    // The choice is made on release, so a press begun elsewhere can end on an item. Separators,
    // inactive items and submenu items leave the popup open.
    if (index >= 0 && m_items[index].Choosable())
        CloseWithResult(static_cast<WPARAM>(m_items[index].id));
}

// Qt closes popups itself when the application loses the pointer or the focus: a cancel.
void NeatMenu::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Destroy has already cleared m_open when the popup closed by itself, so no second result is
    // sent.
    if (m_open)
        CloseWithResult(0);
}

// Keys

void NeatMenu::keyPressEvent(QKeyEvent* event)
{
    PopupOwner* owner = m_owner;
    if (!KeyDown(event->key(), KeyCharacter(*event)) && owner)
        owner->PopupKey(*event);
}

void NeatMenu::keyReleaseEvent(QKeyEvent* event)
{
    if (m_owner)
        m_owner->PopupKey(*event);
}

void NeatMenu::PopupKey(QKeyEvent& event)
{
    if (m_owner)
        m_owner->PopupKey(event);
}

bool NeatMenu::KeyDown(int key, char32_t character)
{
    // Whichever popup of the chain gets the key event, the innermost open one handles it.
    NeatMenu* popup = Innermost();
    return popup->m_open && popup->HandleKey(key, character);
}

bool NeatMenu::HandleKey(int key, char32_t character)
{
    // Right without a submenu and Left in a top-level popup fall through to the mnemonic test.
    // With character 0 it reports them unused, and the owner gets them through PopupKey; a menu
    // bar can then move to its next item.
    switch (key) {
    case Qt::Key_Escape:
        CloseWithResult(0);
        return true;
    case Qt::Key_Down:
        if (const int next = NextItem(m_hot); next >= 0)
            SetHot(next, false);
        return true;
    case Qt::Key_Up:
        if (const int previous = PreviousItem(m_hot); previous >= 0)
            SetHot(previous, false);
        return true;
    case Qt::Key_Right:
        if (m_hot >= 0 && m_items[m_hot].submenu) {
            OpenSubmenu(m_hot, true);
            return true;
        }
        break;
    case Qt::Key_Left:
        if (m_nested) {
            PopupOwner* parent = m_owner;
            Destroy();
            // -1 makes the parent drop just this popup and keep its own hot item.
            if (parent)
                Send(parent, UM_POPUP_RESULT, static_cast<WPARAM>(-1));
            return true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_hot >= 0)
            Choose(m_hot);
        return true;
    default:
        break;
    }
    return ChooseByMnemonic(character);
}

// Chooses a plain item or opens a submenu item's popup; a disabled item stays as it is.
bool NeatMenu::Choose(int index)
{
    const MenuItem& item = m_items[index];
    if (item.submenu && !item.disabled && !item.grayed) {
        OpenSubmenu(index, true);
        return true;
    }
    if (!item.Choosable())
        return false;
    // The id is passed by value before the close empties m_items; after this call `item` refers to
    // nothing.
    CloseWithResult(static_cast<WPARAM>(item.id));
    return true;
}

bool NeatMenu::ChooseByMnemonic(char32_t character)
{
    if (character == 0)
        return false;
    const char32_t wanted = MnemonicKey(character);
    for (int i = 0; i < ItemCount(); ++i) {
        if (m_records[i].mnemonic != wanted)
            continue;
        // Calling SetHot for the item that is already hot would close its nested popup and
        // announce it to the owner again.
        if (i != m_hot)
            SetHot(i, false);
        Choose(i);
        return true;
    }
    return false;
}

// The keys pass over separators and over items that cannot be chosen (disabled or grayed).
bool NeatMenu::Selectable(int index) const
{
    const auto& item = m_items[static_cast<std::size_t>(index)];
    return !item.separator && !item.disabled && !item.grayed;
}

int NeatMenu::NextItem(int from) const
{
    const int count = ItemCount();
    for (int step = 1; step <= count; ++step) {
        // Wraps past the end: from 2 of 3 items the order is 0, 1, 2, so the current item is tried
        // last. From -1 the search starts at 0, and an empty menu skips the loop.
        const int i = ((from < 0 ? -1 : from) + step) % count;
        if (Selectable(i))
            return i;
    }
    return -1;
}

int NeatMenu::PreviousItem(int from) const
{
    const int count = ItemCount();
    // From the first item, or with none hot, the search starts at the last. From 1 of 3 it tries
    // 0, then -1, which wraps to 2, then 1.
    const int start = from <= 0 ? count - 1 : from - 1;
    for (int step = 0; step < count; ++step) {
        const int i = ((start - step) % count + count) % count;
        if (Selectable(i))
            return i;
    }
    return -1;
}

// Painting

void NeatMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    for (int i = 0; i < ItemCount(); ++i)
        PaintItem(painter, i);
    // Last, so that the first item (which starts at the top edge) never covers the frame.
    PaintFrame(painter);
}

void NeatMenu::PaintFrame(QPainter& painter) const
{
    const QPalette& colours = palette();
    // Two nested one-pixel frames: the outer one shows black at the bottom and right, the inner
    // one light and dark edges for a raised look.
    Draw3dRect(painter, rect(), colours.color(QPalette::Button), Qt::black);
    Draw3dRect(painter, rect().adjusted(1, 1, -1, -1), colours.color(QPalette::Light),
        colours.color(QPalette::Dark));
}

void NeatMenu::PaintItem(QPainter& painter, int index) const
{
    const QPalette& colours = palette();
    const MenuItem& item = m_items[index];
    const QRect r = m_records[index].rect;
    if (item.separator) {
        // A dark line above a light one looks like a groove; at offsets 3 and 4 they sit near the
        // middle of the 10-pixel row.
        painter.fillRect(r.left(), r.top() + 3, r.width(), 1, colours.color(QPalette::Dark));
        painter.fillRect(r.left(), r.top() + 4, r.width(), 1, colours.color(QPalette::Light));
        return;
    }
    const bool hot = index == m_hot;
    const bool inactive = item.disabled || item.grayed;
    painter.fillRect(r, colours.color(hot ? QPalette::Highlight : QPalette::Button));
    QColor ink = colours.color(hot ? QPalette::HighlightedText : QPalette::WindowText);
    // On the highlight an inactive item is drawn once, in the button colour, instead of with the
    // embossed pair used below.
    if (inactive && hot)
        ink = colours.color(QPalette::Button);

    const int cw = m_checkSize.width();
    const QRect textRect = r.adjusted(cw, 0, -cw, 0);
    const auto [text, accelerator] = SplitAtTab(item.text);
    auto drawTexts = [&](const QRect& box, const QColor& colour) {
        painter.setPen(colour);
        painter.drawText(box, kTextFlags | Qt::AlignLeft, text);
        if (!accelerator.isEmpty())
            painter.drawText(box, kTextFlags | Qt::AlignRight, accelerator);
    };
    if (inactive && !hot) {
        // The light copy, one pixel down and right, goes first so that the dark text covers it and
        // only its edge shows as embossing.
        drawTexts(textRect.translated(1, 1), colours.color(QPalette::Light));
        drawTexts(textRect, colours.color(QPalette::Dark));
    } else {
        drawTexts(textRect, ink);
    }

    // Centres the mark in the row: a 20-pixel row with a 13-pixel mark leaves 7 / 2 = 3 pixels
    // above it.
    const int markTop = r.top() + (r.height() - m_checkSize.height()) / 2;
    if (item.checked)
        DrawCheckMark(painter, QRect(QPoint(r.left(), markTop), m_checkSize), ink);
    if (item.submenu)
        DrawSubmenuArrow(painter, QRect(QPoint(r.right() + 1 - cw, markTop), m_checkSize), ink);
}

} // namespace moraine
