// TextView: the scrolling FTP connection log below the listers. Text arrives with UM_LOG_APPEND
// (from any thread; core/ConnectionLog.h posts it) and the view keeps its last line in sight. Only
// the last kKeptBytes are kept: a long session does not grow the program without end.
#pragma once

#include "platform/Window.h"

#include <QFont>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QScrollBar;

namespace moraine {

// Created and used on the main thread; other threads reach it only through Send.
class TextView : public QWidget, public Window {
public:
    explicit TextView(QWidget* parent);

    // At most this much text is kept; older lines go first.
    static constexpr std::size_t kKeptBytes = 4 * 1024 * 1024;

    // UM_LOG_APPEND: wparam = a const std::string*, read during the call (a posted text the queue
    // owns, or a sent one). Answers 1 when handled.
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override;

    // Appends bytes (shown as UTF-8; CR before LF is dropped when drawing) and scrolls down until
    // the last line is visible.
    void Append(std::string_view text);
    // Scrolls so that the last line is at the bottom (or everything shows from the top).
    void ScrollToLastLine();

    const std::string& Text() const { return m_text; }
    // Lines end at line feeds; text after the last line feed is one more line.
    int LineCount() const;
    int FirstLine() const { return m_firstLine; }
    // (client height - 4) / line height: 2-pixel margins at the top and bottom.
    int VisibleLines() const;
    // The font's character height + 4.
    int LineHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The first line that shows the last line at the bottom (with at least one line shown).
    int lastFirstLine() const { return std::max(0, LineCount() - std::max(1, VisibleLines())); }
    void setFirstLine(int line);
    void updateScrollBar();
    void DropOldLines();
    std::string_view line(int index) const;

    std::string m_text;
    std::vector<std::size_t> m_lineStarts { 0 }; // offset of every line's first byte
    int m_firstLine = 0;
    QFont m_font;
    QScrollBar* m_scrollBar; // child, owned by Qt
};

} // namespace moraine
