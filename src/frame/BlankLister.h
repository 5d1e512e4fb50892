// BlankLister: a lister window without handlers, which shows the path it was sent to and takes
// the activation clicks. It stands in where no folder is browsed (a frame without listers of its
// own kind) and is the base of the frame's test listers.
#pragma once

#include "frame/FrameLister.h"
#include "platform/Window.h"

#include <QWidget>

#include <string>

namespace moraine {

// Main thread only.
class BlankLister : public QWidget, public Window, public FrameLister {
public:
    BlankLister(QWidget* parent, int number);

    int Number() const { return m_number; }

    QWidget* Widget() override { return this; }
    WindowHandle Handle() const override { return Window::Handle(); }
    WindowHandle ListHandle() const override { return Window::Handle(); }
    LPARAM SelfParam() const override
    {
        return reinterpret_cast<LPARAM>(static_cast<const FrameLister*>(this));
    }
    std::string CurrentPath() const override { return m_path; }
    bool ShowsTree() const override { return m_tree; }
    void ToggleTree() override;
    bool IsActive() const override { return m_active; }
    // Marks itself active and tells the main frame (UM_LISTER_ACTIVATED).
    void Activate() override;
    void Deactivate() override;
    void AbortJob() override { }
    int FirstVisibleRow() const override { return m_firstRow; }
    int FullyVisibleRows() const override { return 0; }
    void ScrollToRow(int row) override { m_firstRow = row < 0 ? 0 : row; }
    int HorizontalOffset() const override { return m_offset; }
    void ScrollToOffset(int pixels) override { m_offset = pixels < 0 ? 0 : pixels; }
    void TypeAhead(char32_t) override { }
    void RecomputePage() override { }
    void SetInBand(bool inBand) override { m_inBand = inBand; }
    bool InBand() const { return m_inBand; }

    // UM_GOTOPATH (lparam: a const std::string* path) shows the path; everything else is answered 0.
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    std::string m_path;
    bool m_tree = false;
    bool m_active = false;
    bool m_inBand = false;
    int m_firstRow = 0;
    int m_offset = 0;

private:
    int m_number;
};

} // namespace moraine
