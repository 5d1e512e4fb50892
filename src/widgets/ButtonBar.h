// ButtonBar: a strip or grid of buttons that the bar lays out, paints and tracks itself. The main
// frame shows one as its button panel (function buttons, some with a drop-down list of further
// functions) and one in menu mode as its menu bar (the top-level items of a menu, each opening its
// popup).
#pragma once

#include "widgets/Menu.h"
#include "widgets/MenuBarKeys.h"
#include "widgets/NeatMenu.h"
#include "settings/ButtonPanelLayout.h"

#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moraine {

// Main thread only. A completed click is reported with the Command signal, queued like a posted
// command, so a receiver may rebuild or delete the bar.
class ButtonBar : public QWidget, public PopupOwner, private MenuBarKeys::Bar {
    Q_OBJECT
public:
    enum StyleFlag : int {
        kMenuMode = 0x01, // top-level items of a menu in one row; a press opens the item's popup
        kRaisedBorder = 0x02, // raised frame around the bar, inset 1 pixel; no icons
        kShowIcons = 0x04, // icon left of each label
        kNoIcons = 0x10,
        kPostPosition = 0x20, // a click reports the button's position + 1 instead of its id
        kRadio = 0x40, // releasing on a button selects it; the selected one is shown sunk
        kSingleColumn = 0x80, // kept by the bar: one full-width button per row is in force
    };

    enum State : std::uint8_t {
        kRaised = 1, // under the pointer
        kPressed = 2, // frame sunk, label shifted one pixel right and down
        kFlat = 3, // at rest: no frame, grey icon
        kArrowPressed = 4, // main part raised, arrow part sunk
    };

    // The arrow part of a button with a drop-down list: its rightmost pixels.
    static constexpr int kArrowWidth = 16;
    // A press held this long on the main part of a button with a drop-down list opens the list.
    static constexpr int kHoldToOpenMs = 400;

    // Creates the bar 200 pixels wide and 0 high. Menu mode takes the application's menu font.
    ButtonBar(QWidget* parent, int style, int id);
    ~ButtonBar() override;

    int Id() const { return m_id; }
    int Style() const { return m_style; }

    // The text font; with `redraw` the bar repaints. Then the bar is laid out again (as Relayout).
    void SetFont(const QFont& font, bool redraw);
    const QFont& TextFont() const { return m_font; }

    // Replaces every button by `count` blank ones: no label, id 0, no icons, no list, enabled,
    // flat. No button is hot or selected afterwards.
    void SetCount(int count);
    // Columns of the grid; less than 1 is taken as 1.
    void SetColumns(int columns);
    // Refused (false) for an index not below the count or in menu mode. The bar keeps the images.
    bool SetButton(int index, const std::string& label, int commandId, int mnemonic, const QPixmap& grey,
        const QPixmap& colour);
    // Replaces the button's drop-down list with a copy (at most 255 entries); refused as SetButton.
    bool SetDropList(int index, const std::vector<DropEntry>& entries);
    // The text shown when the pointer rests on the button ("" for none); refused as SetButton.
    bool SetToolTip(int index, const std::string& text);
    std::string ToolTip(int index) const;
    // Repaints the button only when the flag changed; an index out of range is refused.
    bool SetEnabled(int index, bool enabled);
    // The commands whose drop-down entries show grayed (and cannot be chosen) from the next
    // opening of a list on.
    void SetGrayedCommands(std::vector<int> ids) { m_grayedCommands = std::move(ids); }
    // Radio style: `index` becomes the selected button, shown in `state`.
    void Select(int index, State state);
    // Menu mode (refused unless the style is 0 or 1): one button per top-level item of `menu`,
    // labelled with the item's text, with its id and the mnemonic after its first "&".
    bool LoadMenu(std::shared_ptr<Menu> menu);
    // Lays the buttons out with no new size, which always ends in the grid.
    void Relayout();
    // The height the bar wants, computed by the last layout.
    int Height() const { return m_height; }
    // The width at which the grid shows every label whole (its widest button in every column).
    int WidthForWholeLabels() const;

    // Menu mode: opens the hot item's popup below it; with `byKeyboard` its first item is hot.
    void OpenPopup(bool byKeyboard);
    // Menu mode: the release of Alt or F10 (character 0) toggles keyboard-menu mode; Alt with a
    // character opens the item with that mnemonic.
    void MenuKey(char32_t character);
    // Menu mode: a key of the main window (a Qt key code and its character, 0 when none) while
    // KeysActive(); whether the bar used it.
    bool KeyDown(int key, char32_t character);
    // Whether keys belong to the bar: a popup is open or keyboard-menu mode is on.
    bool KeysActive() const { return m_keys.Active(); }
    bool KeyboardMenuMode() const { return m_keys.KeyboardMenuMode(); }
    // Ends keyboard-menu mode (a click elsewhere in the window), as Escape would.
    void LeaveKeyboardMenu();

    // What a test or the frame may read of the buttons; an index out of range gives blanks.
    int Count() const { return static_cast<int>(m_buttons.size()); }
    int Columns() const { return m_columns; }
    QRect ButtonRect(int index) const;
    State ButtonState(int index) const;
    std::string ButtonLabel(int index) const;
    int ButtonId(int index) const;
    std::vector<DropEntry> DropList(int index) const;
    bool IsEnabled(int index) const;
    int HotIndex() const { return m_hot; }
    int SelectedIndex() const { return m_selected; }
    bool PopupOpen() const override { return m_popupOpen; }
    // A press on a button with a drop-down list is being held (its list opens when it lasts).
    bool HoldPending() const { return m_hold.isActive(); }
    // The popup window of the bar (closed unless PopupOpen()).
    NeatMenu& Popup() { return m_popup; }

    QSize sizeHint() const override;

    // The popup's answer (UM_POPUP_RESULT).
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override;

    // From the open popup.
    void PopupLoopEntered() override;
    void PopupLoopExited() override;
    void PopupMouseMove(QPoint global) override;
    void PopupKey(QKeyEvent& event) override;

Q_SIGNALS:
    // A click: the command id (with kPostPosition, the position + 1). Queued.
    void Command(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Button {
        std::string label;
        int id = 0;
        int mnemonic = 0;
        QPixmap grey;
        QPixmap colour;
        std::vector<DropEntry> drops;
        QRect rect;
        bool enabled = true;
        State state = kFlat;
        std::string toolTip;
    };

    // MenuBarKeys::Bar
    int ItemCount() const override { return Count(); }
    char32_t ItemMnemonic(int index) const override;
    int HotItem() const override { return m_hot; }
    void SetHotItem(int index) override { m_hot = index; }
    void ShowItemState(int index, BarItemState state) override;
    int ItemUnderPointer() const override;
    void OpenItemPopup(bool byKeyboard) override { OpenPopup(byKeyboard); }
    void DestroyPopup() override;

    void Layout(int newHeight);
    void LayoutMenu();
    void LayoutGrid();
    void LayoutSingleColumn();
    int RowHeight() const;
    int Inset() const { return (m_style & kRaisedBorder) ? 1 : 0; }

    void PaintButton(QPainter& painter, int index) const;
    void PaintFrames(QPainter& painter, const Button& button) const;
    void PaintLabel(QPainter& painter, const Button& button, QRect label) const;
    bool IconsShown() const;

    bool ValidIndex(int index) const { return index >= 0 && index < Count(); }
    // Buttons a pointer may make hot: outside radio style, not the empty or disabled ones.
    bool Tracked(int index) const;
    int ButtonAt(QPoint pos) const;
    bool InArrowPart(int index, QPoint pos) const;
    bool InMainPart(int index, QPoint pos) const;
    void SetState(int index, State state);
    void PointerMoved(QPoint pos, bool leftHeld);
    void MoveWithoutButton(int over);
    void OpenDropDown(int index);
    void PostCommand(int index);
    void CloseDropDownMenu();

    const int m_id;
    int m_style;
    QFont m_font;
    QFont m_menuFont;
    QPixmap m_dropArrow;
    int m_columns = 1;
    std::vector<Button> m_buttons;
    int m_hot = -1;
    int m_selected = -1;
    QPoint m_lastPos { -1, -1 };
    bool m_pressed = false; // the left button went down on the hot button and is not yet up
    int m_height = 0;

    std::shared_ptr<Menu> m_menu; // menu mode: the loaded menu
    std::shared_ptr<Menu> m_dropMenu; // the drop-down list built for one press
    std::vector<int> m_grayedCommands;
    NeatMenu m_popup;
    bool m_popupOpen = false;
    QTimer m_hold; // a press held on a button with a drop-down list
    MenuBarKeys m_keys { *this };
};

} // namespace moraine
