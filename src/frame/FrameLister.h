// FrameLister: what the main frame and its view need of a lister window, whichever window class
// provides it. The frame reaches a lister by these calls and by the messages its handles take.
#pragma once

#include "platform/MessageQueue.h"
#include "platform/Messages.h"

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>


namespace moraine {

// Main thread only, like the lister itself.
class FrameLister {
public:
    virtual ~FrameLister() = default;

    // The lister's window (child id 50 + its number); owned by the lister, parented to MainView or
    // to a band of the frame's bar.
    virtual QWidget* Widget() = 0;
    // Where the lister's messages go (UM_ACTION, UM_GOTOPATH, UM_DRIVE_UPDATE, ...).
    virtual WindowHandle Handle() const = 0;
    // Where its list view's messages go (UM_CACHE_ADD, UM_SLOT_REMOVE, UM_ACTIVATED).
    virtual WindowHandle ListHandle() const = 0;
    // How messages name this lister: the lparam of UM_LISTER_ACTIVATED and of the commands it
    // posts to the frame, and what UM_ACTION carries when this lister is the destination.
    virtual LPARAM SelfParam() const = 0;

    // The current handler's path; empty before a handler took one.
    virtual std::string CurrentPath() const = 0;
    // Whether internal function `code` (101..126) does something where the lister is now.
    virtual bool Offers(int /*code*/) const { return true; }
    // Whether a user function can run where the lister is now (it shows a folder).
    virtual bool OffersUserFunctions() const { return false; }
    // Whether the folder tree shows in place of the list.
    virtual bool ShowsTree() const = 0;
    // Switches between the list and the tree (the lister's "T" command).
    virtual void ToggleTree() = 0;

    // The active mark. Activate makes the lister the active one (its own activation, which tells
    // the frame with UM_LISTER_ACTIVATED); Deactivate redraws it as inactive.
    virtual bool IsActive() const = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;

    // Gives the keyboard focus to what the lister shows (its list, or its tree).
    virtual void FocusList() { Widget()->setFocus(); }

    // Asks the current handler to stop its running operation.
    virtual void AbortJob() = 0;
    // As AbortJob, and every handler's jobs that run on without the lister (FTP transfers) too:
    // what quitting and teardown ask before they wait.
    virtual void AbortAllJobs() { AbortJob(); }
    // Waits for the lister's running jobs to end, answering their notices meanwhile; true when
    // none runs any more within `limit`.
    virtual bool WaitForJobs(std::chrono::milliseconds limit) = 0;

    // The list's scrolling, as the frame's navigation keys use it.
    virtual int FirstVisibleRow() const = 0;
    virtual int FullyVisibleRows() const = 0;
    virtual void ScrollToRow(int row) = 0; // -1: the last page
    virtual int HorizontalOffset() const = 0;
    virtual void ScrollToOffset(int pixels) = 0;
    // A typed character for the list's type-ahead.
    virtual void TypeAhead(char32_t character) = 0;
    // A key for the list's keyboard cursor (Qt key and modifiers), when the list itself did not
    // receive it; whether the list used it. A lister without a cursor uses none.
    virtual bool CursorKey(int /*key*/, Qt::KeyboardModifiers /*modifiers*/) { return false; }
    // The list recomputes its page after a layout change.
    virtual void RecomputePage() = 0;
    // The width at which the lister shows every default column of its views (0: no wish).
    virtual int WidthForColumns() const { return 0; }

    // Whether the lister sits in MainView (standard layout) or in a band (modular layout).
    virtual void SetInBand(bool inBand) = 0;
};

// Makes lister `number` (0 or 1) as a child of `parent`, telling it whether it is the first.
using ListerFactory = std::function<std::unique_ptr<FrameLister>(QWidget* parent, int number)>;

} // namespace moraine
