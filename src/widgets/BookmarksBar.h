// BookmarksBar: one button per bookmark of the bookmark tree's top level, a bookmark folder as a
// button with a drop-down list of what it holds (nested folders as nested lists). A click asks for
// the bookmark to open in the source lister, a click with Ctrl held in the destination; a folder
// dropped on the bar asks to become a bookmark. The bar only reports: the frame opens and adds.
#pragma once

#include "settings/BookmarksBarSettings.h"

#include <QWidget>

#include <string>
#include <vector>

class QHBoxLayout;
class QMenu;
class QMimeData;
class QToolButton;

namespace moraine {

class BookmarkNode;

// Main thread only.
class BookmarksBar : public QWidget {
    Q_OBJECT
public:
    explicit BookmarksBar(QWidget* parent);

    // Replaces the buttons with the children of `root`, as they are now.
    void SetBookmarks(const BookmarkNode& root);
    void SetButtonStyle(BarButtonStyle style);
    BarButtonStyle ButtonStyle() const { return m_style; }
    // The bar's height for its font and style.
    int Height() const;

    // The buttons, in order; a folder's carries its list as its menu.
    std::vector<QToolButton*> Buttons() const { return m_buttons; }
    // Reports the bookmark as a click (or a choice from a list) would, Ctrl held or not.
    void Choose(int id, bool ctrl);

    // The folders among the local paths of a drop (text/uri-list), as the drop would add them.
    static std::vector<std::string> DroppedFolders(const QMimeData& data);

Q_SIGNALS:
    // The bookmark with command id `id`: to the destination lister when `destination`.
    void Open(int id, bool destination);
    // A local folder was dropped on the bar.
    void FolderDropped(const std::string& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QToolButton* MakeButton(const BookmarkNode& node);
    void FillMenu(QMenu& menu, const BookmarkNode& folder);
    void ApplyStyle(QToolButton& button) const;

    QHBoxLayout* m_layout;
    std::vector<QToolButton*> m_buttons; // children, owned by Qt
    BarButtonStyle m_style = BarButtonStyle::TextAndIcons;
};

} // namespace moraine
