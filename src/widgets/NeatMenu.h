// NeatMenu: a popup that draws a menu's items itself, tracks the pointer and the keys, opens nested
// popups for submenus and reports the chosen command id to its owner. Every popup of the program is
// one: the menu bar's popups and the drop-down lists of the button panel.
#pragma once

#include "widgets/Menu.h"
#include "platform/Window.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QKeyEvent;
class QPainter;

namespace moraine {

class NeatMenu;

// Where a popup opens relative to the point given to Track.
enum class PopupDirection : int {
    RightDown = 0, // the point is the top-left corner
    LeftOf = 1, // the point is the top-right corner
    Upwards = 3, // the point is the bottom-left corner
};

// The window that opened a popup: the menu bar, the button panel, a parent popup.
//
// Messages (Send, so delivered before the popup's handler goes on):
// - UM_POPUP_RESULT, wparam = the chosen command id, 0 when the popup closed without a choice, or
//   -1 (from a nested popup to its parent only) when a nested popup closed alone. The popup has
//   already closed when this arrives, so the owner may Track it again or open a dialog at once.
// - UM_SPLITTER (0x4C8), from a nested popup to its parent: lparam = a screen point packed with
//   PackPoint; the answer is non-zero when the point is outside the parent (and outside the
//   parent's own parents).
// The notifications below are calls on the main thread from inside the popup's event handling.
// They must not Track, Destroy or delete the popup; the result message may.
class PopupOwner : public Window {
public:
    // A popup of this owner opened / closed (for whatever reason).
    virtual void PopupLoopEntered() { }
    virtual void PopupLoopExited() { }
    // The pointer moved while the popup is open.
    virtual void PopupIdle() { }
    // The hot item of the popup changed to `item`.
    virtual void PopupSelect(const MenuItem& item, bool byMouse) { }
    // The pointer moved over no popup of the chain (screen coordinates). The menu bar follows the
    // pointer to another top-level item with this.
    virtual void PopupMouseMove(QPoint global) { }
    // Every key release, and every key press the popup chain did not use, while a popup is open
    // (the popups hold the keyboard). The menu bar's own key handling runs on these; they never
    // need to be passed down to the popup again.
    virtual void PopupKey(QKeyEvent& event) { }
};

// A screen point in an LPARAM and back.
LPARAM PackPoint(QPoint point);
QPoint UnpackPoint(LPARAM lparam);

// The application's menu font, shared by the popups and the menu bar.
QFont MenuFont();

// One popup window, reused: Track opens it (replacing what it showed), a choice, a cancel or
// Destroy closes it. Main thread only.
//
// The window is a Qt popup: while it is open the innermost popup of the chain receives all pointer
// and key input of the application, on X11 through a pointer and keyboard grab. Nested popups are
// owned by their parent and deleted (later, never inside their own handlers) when they close.
// Delete a NeatMenu only outside its own callbacks (deleteLater() from inside them); deleting it
// closes its popups without telling the owner.
class NeatMenu : public QWidget, public PopupOwner {
public:
    explicit NeatMenu(QWidget* parent = nullptr);
    ~NeatMenu() override;

    // Opens the popup at (x, y) in screen coordinates for `menu` (kept alive while shown; the items
    // are read now, later changes show at the next Track). By keyboard, the first item is hot.
    // `nested` is set for a popup opened by another NeatMenu (its owner).
    void Track(PopupDirection direction, bool byKeyboard, int x, int y, PopupOwner* owner,
        std::shared_ptr<const Menu> menu, bool nested = false);

    // Closes this popup and the popups nested in it without a result; the owner hears only
    // PopupLoopExited. Nothing when closed.
    void Destroy();

    // Key handling for the innermost open popup of this chain: a Qt key code and its character
    // (0 when none). Whether the key was used. Normally reached through the popup's own key input.
    bool KeyDown(int key, char32_t character);

    bool IsOpen() const { return m_open; }
    int HotItem() const { return m_hot; }
    // The open nested popup, nullptr when none; the innermost open popup of this chain (this one
    // when no nested popup is open).
    NeatMenu* OpenChild() const;
    NeatMenu* Innermost();
    const Menu* ShownMenu() const { return m_menu.get(); }
    int ItemCount() const { return static_cast<int>(m_records.size()); }
    // An item's rectangle in client coordinates and its mnemonic (0 when none).
    QRect ItemRect(int index) const;
    char32_t ItemMnemonic(int index) const;
    QSize CheckMarkSize() const { return m_checkSize; }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override;
    void PopupMouseMove(QPoint global) override;
    void PopupKey(QKeyEvent& event) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct ItemRecord {
        QRect rect;
        char32_t mnemonic = 0;
        int id = 0;
    };

    void Measure();
    QPoint Placement(PopupDirection direction, int x, int y) const;
    void PaintItem(QPainter& painter, int index) const;
    void PaintFrame(QPainter& painter) const;

    bool HandleKey(int key, char32_t character);
    bool Choose(int index);
    bool ChooseByMnemonic(char32_t character);
    bool Selectable(int index) const;
    int NextItem(int from) const;
    int PreviousItem(int from) const;

    void PointerMoved(QPoint global);
    int ItemAt(QPoint local) const;
    void SetHot(int index, bool byMouse);
    void OpenSubmenu(int index, bool byKeyboard);
    void CloseChild();
    void CloseWithResult(WPARAM result);
    bool IsOutside(QPoint global);

    std::shared_ptr<const Menu> m_menu; // shared: the popup may outlive a rebuild of the menu
    std::vector<MenuItem> m_items; // the menu's items as they were at Track
    std::vector<ItemRecord> m_records;
    PopupOwner* m_owner = nullptr; // not owned
    bool m_nested = false;
    bool m_open = false;
    QFont m_font;
    int m_fontHeight = 0;
    QSize m_checkSize;
    int m_hot = -1;
    bool m_hotByMouse = false;
    QPoint m_lastPos { -1000000, -1000000 };
    QPointer<NeatMenu> m_child; // owned (a Qt child), open while non-null
};

} // namespace moraine
