// The lister window behind the frame's FrameLister calls.
#include "frame/ListerPane.h"

#include "core/Report.h"
#include "handlers/BaseHandler.h"
#include "handlers/ListControl.h"
#include "lister/FolderTree.h"
#include "lister/ZKListView.h"
#include "lister/ZKListerWnd.h"

#include <QTreeWidget>

namespace moraine {

namespace {
// The lister's "T" command, which the frame hears as a change of tree mode.
constexpr int kTreeModeCommand = kTreeButtonId;
} // namespace

// Adapts one lister window to the calls the frame makes: most methods hand the call straight to
// the window, its list or its tree. The other direction runs through the connections made here,
// which turn the window's signals into WM_COMMAND messages posted to the main frame, with the
// lister itself as the argument. Since they are posted, the frame handles them later, not inside
// the signal. The window is also the context of each connection, so they end when it does. The
// factory at the end builds the window from its options and wraps it in a pane.
ListerPane::ListerPane(std::unique_ptr<ZKListerWnd> lister)
    : m_lister(std::move(lister))
{
    ZKListerWnd* wnd = m_lister.get();
    const LPARAM self = SelfParam();
    QObject::connect(
        wnd, &ZKListerWnd::Command, wnd, [self](int id) { Post(MainFrame(), WM_COMMAND, id, self); });
    QObject::connect(wnd, &ZKListerWnd::TreeModeChanged, wnd,
        [self](bool) { Post(MainFrame(), WM_COMMAND, kTreeModeCommand, self); });
    QObject::connect(wnd, &ZKListerWnd::LocationShown, wnd,
        [self] { Post(MainFrame(), WM_COMMAND, kLocationShownCommand, self); });
}

// Deletes the window although it also has a Qt parent. Qt takes a deleted child off its parent's
// list, so it is freed once, provided the pane goes before the parent does.
ListerPane::~ListerPane() = default;

QWidget* ListerPane::Widget()
{
    return m_lister.get();
}

WindowHandle ListerPane::Handle() const
{
    return m_lister->Handle();
}

WindowHandle ListerPane::ListHandle() const
{
    return m_lister->List().Handle();
}

LPARAM ListerPane::SelfParam() const
{
    // The cast to Lister comes first because the number must hold the address of that base, which
    // can differ from the window's own. A receiver has to cast it back to the same type.
    return reinterpret_cast<LPARAM>(static_cast<moraine::Lister*>(m_lister.get()));
}

std::string ListerPane::CurrentPath() const
{
    return m_lister->CurrentPath();
}

bool ListerPane::Offers(int code) const
{
    const BaseHandler* handler = m_lister->Handler();
    // Without a handler nothing is offered.
    return handler && handler->Offers(code);
}

bool ListerPane::OffersUserFunctions() const
{
    return m_lister->OffersUserFunctions();
}

bool ListerPane::ShowsTree() const
{
    return m_lister->ShowsTree();
}

void ListerPane::ToggleTree()
{
    m_lister->ToggleTree();
}

bool ListerPane::IsActive() const
{
    return m_lister->IsActive();
}

void ListerPane::Activate()
{
    m_lister->Activate();
}

void ListerPane::Deactivate()
{
    m_lister->Deactivate();
}

int ListerPane::WidthForColumns() const
{
    return m_lister->WidthForColumns();
}

void ListerPane::FocusList()
{
    // The focus goes to whichever of the two is in use, the tree in tree mode and the list
    // otherwise.
    if (m_lister->ShowsTree())
        m_lister->Tree()->setFocus();
    else
        m_lister->ListWidget()->setFocus();
}

void ListerPane::AbortJob()
{
    m_lister->AbortJob();
}

void ListerPane::AbortAllJobs()
{
    m_lister->AbortAllJobs();
}

bool ListerPane::WaitForJobs(std::chrono::milliseconds limit)
{
    // This only waits. The main view calls AbortAllJobs on both listers first, and passes the
    // largest duration when it wants no limit.
    return m_lister->WaitForAllJobs(limit);
}

int ListerPane::FirstVisibleRow() const
{
    return m_lister->List().FirstVisibleRow();
}

int ListerPane::FullyVisibleRows() const
{
    return m_lister->List().VisibleRows();
}

void ListerPane::ScrollToRow(int row)
{
    m_lister->List().ScrollToRow(row);
}

int ListerPane::HorizontalOffset() const
{
    return m_lister->List().HorizontalOffset();
}

void ListerPane::ScrollToOffset(int pixels)
{
    m_lister->List().ScrollToOffset(pixels);
}

void ListerPane::TypeAhead(char32_t character)
{
    // The length 1 is needed because a single character has no terminator. One above U+FFFF
    // becomes two QChars in the string.
    m_lister->ListWidget()->TypeAhead(QString::fromUcs4(&character, 1));
}

bool ListerPane::CursorKey(int key, Qt::KeyboardModifiers modifiers)
{
    return m_lister->ListWidget()->KeyCommand(key, modifiers);
}

ListerFactory MakeListerFactory(Preferences& prefs, DirCache& cache, platform::IconProvider& images,
    HandlerMaker makeHandler, std::array<std::optional<std::string>, 2> startFolders,
    std::array<std::string, 2> startEntries)
{
    // The folders, entries and handler maker are copied since the factory runs after this function
    // has returned, once for each lister. The first three are held by reference.
    return [&prefs, &cache, &images, makeHandler, startFolders, startEntries](
               QWidget* parent, int number) -> std::unique_ptr<FrameLister> {
        ListerOptions options;
        options.number = number;
        options.makeHandler = makeHandler;
        // Guards the two-element arrays; another number gets no start folder or entry.
        if (number >= 0 && number < 2) {
            options.startFolder = startFolders[static_cast<size_t>(number)];
            options.startEntry = startEntries[static_cast<size_t>(number)];
        }
        options.otherSide = number == 0 ? OtherSideButton::Right : OtherSideButton::Left;
        return std::make_unique<ListerPane>(
            std::make_unique<ZKListerWnd>(parent, prefs, cache, images, options));
    };
}

} // namespace moraine
