// A main frame for tests: its own settings store in a temporary folder, scripted prompts, and
// listers that record what the frame sends them.
#pragma once

#include "core/DirCache.h"
#include "core/Report.h"
#include "frame/FrameLister.h"
#include "frame/ListerPane.h"
#include "frame/ZKServerWnd.h"
#include "platform/IconProvider.h"
#include "platform/Store.h"
#include "platform/Window.h"
#include "settings/Preferences.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace moraine::test {

// Handles what the frame and the listers posted and Qt's events, a few rounds.
inline void DeliverAll()
{
    for (int i = 0; i < 3; ++i) {
        ProcessMessages();
        QCoreApplication::processEvents();
    }
}

// A lister window without handlers that keeps every message it is sent or posted and the frame's
// calls on its list; a click activates it as a lister's does.
class TestLister : public QWidget, public Window, public FrameLister {
public:
    struct Received {
        unsigned message;
        WPARAM wparam;
        LPARAM lparam;
        std::string path; // UM_GOTOPATH's path
    };

    TestLister(QWidget* parent, int)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }

    QWidget* Widget() override { return this; }
    WindowHandle Handle() const override { return Window::Handle(); }
    WindowHandle ListHandle() const override { return Window::Handle(); }
    LPARAM SelfParam() const override
    {
        return reinterpret_cast<LPARAM>(static_cast<const FrameLister*>(this));
    }
    std::string CurrentPath() const override { return m_path; }
    bool ShowsTree() const override { return m_tree; }
    bool OffersUserFunctions() const override { return offersUserFunctions; }
    void ToggleTree() override { m_tree = !m_tree; }
    bool IsActive() const override { return m_active; }
    void Activate() override
    {
        m_active = true;
        Send(MainFrame(), UM_LISTER_ACTIVATED, 0, SelfParam());
    }
    void Deactivate() override { m_active = false; }
    void AbortJob() override { ++aborts; }
    bool WaitForJobs(std::chrono::milliseconds) override { return true; }
    int FirstVisibleRow() const override { return m_firstRow; }
    int FullyVisibleRows() const override { return rows; }
    void ScrollToRow(int row) override { m_firstRow = row < 0 ? 0 : row; }
    int HorizontalOffset() const override { return m_offset; }
    void ScrollToOffset(int pixels) override { m_offset = pixels < 0 ? 0 : pixels; }
    void TypeAhead(char32_t character) override { typed += character; }
    void RecomputePage() override { }
    void SetInBand(bool inBand) override { m_inBand = inBand; }
    bool InBand() const { return m_inBand; }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        Received r { message, wparam, lparam, {} };
        if (message == UM_GOTOPATH && lparam)
            r.path = *reinterpret_cast<const std::string*>(lparam);
        received.push_back(r);
        return 0;
    }

    // The messages with this number, in arrival order.
    std::vector<Received> Of(unsigned message) const
    {
        std::vector<Received> found;
        for (const Received& r : received)
            if (r.message == message)
                found.push_back(r);
        return found;
    }
    void SetPath(std::string path) { m_path = std::move(path); }
    void SetFirstRow(int row) { m_firstRow = row; }

    std::vector<Received> received;
    std::u32string typed;
    int rows = 10;
    int aborts = 0;
    bool offersUserFunctions = true;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!m_active)
            Activate();
        QWidget::mousePressEvent(event);
    }

private:
    std::string m_path;
    bool m_tree = false;
    bool m_active = false;
    bool m_inBand = false;
    int m_firstRow = 0;
    int m_offset = 0;
};

// Opens a frame on a store and a directory cache of its own;
// Close stores what the frame stores at its end, and a later Open uses the same store.
class TestFrame {
public:
    TestFrame()
        : m_store(std::make_unique<platform::Store>(m_tree.Path("Moraine.conf")))
    {
    }
    ~TestFrame() { Close(); }

    // `before` may change the loaded settings before the frame is made.
    template <typename Setup>
    ZKServerWnd& Open(Setup before, Prompts* framePrompts = nullptr, bool realListers = false)
    {
        m_prefs = std::make_unique<Preferences>(*m_store);
        m_prefs->LoadPreferences();
        before(*m_prefs);
        m_cache = std::make_unique<DirCache>(m_prefs->cache.CacheSize);
        ListerFactory make = [this](QWidget* parent, int number) -> std::unique_ptr<FrameLister> {
            auto lister = std::make_unique<TestLister>(parent, number);
            m_listers[static_cast<size_t>(number)] = lister.get();
            return lister;
        };
        if (realListers)
            make = MakeListerFactory(*m_prefs, *m_cache, m_images, m_handlerMaker);
        m_frame = std::make_unique<ZKServerWnd>(
            framePrompts ? *framePrompts : prompts, ProductInfo::Moraine(), *m_prefs, make, m_cache.get());
        return *m_frame;
    }
    ZKServerWnd& Open()
    {
        return Open([](Preferences&) {});
    }
    // A frame whose questions go to `framePrompts` instead of the scripted ones.
    ZKServerWnd& OpenWith(Prompts& framePrompts)
    {
        return Open([](Preferences&) {}, &framePrompts);
    }
    void Close()
    {
        m_frame.reset();
        SetQuitting(false);
        m_cache.reset();
        m_listers = { nullptr, nullptr };
        m_prefs.reset();
    }

    // A frame with the program's own lister windows (Lister() is not for these).
    template <typename Setup> ZKServerWnd& OpenWithListers(Setup before)
    {
        return Open(before, nullptr, true);
    }
    // The program's own lister windows, whose handlers `makeHandler` makes where it gives one.
    ZKServerWnd& OpenWithHandlers(HandlerMaker makeHandler)
    {
        m_handlerMaker = std::move(makeHandler);
        return Open([](Preferences&) {}, nullptr, true);
    }
    ZKServerWnd& Frame() { return *m_frame; }
    Preferences& Prefs() { return *m_prefs; }
    DirCache* Cache() { return m_cache.get(); }
    platform::Store& Store() { return *m_store; }
    TestLister& Lister(int i) { return *m_listers[static_cast<size_t>(i)]; }
    const TempTree& Tree() const { return m_tree; }

    ScriptedPrompts prompts;

private:
    TempTree m_tree;
    std::unique_ptr<platform::Store> m_store;
    std::unique_ptr<Preferences> m_prefs;
    platform::IconProvider m_images;
    std::unique_ptr<DirCache> m_cache;
    std::unique_ptr<ZKServerWnd> m_frame;
    std::array<TestLister*, 2> m_listers {};
    HandlerMaker m_handlerMaker;
};

} // namespace moraine::test
