// Every custom window message of Moraine, with its fixed number, and the standard values that go
// with message boxes and commands. One header, so that a number is defined exactly once.
#pragma once

#include <cstdint>

namespace moraine {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Messages handled by listers (L), list views (V) and the main frame (F).
enum : unsigned {
    UM_LOG_APPEND = 0x401,        // text view: wparam = text to append
    UM_LISTER_ACTIVATED = 0x40C,  // F: lparam = lister
    UM_STATUS_TEXT = 0x40D,       // F: wparam centred flag, lparam text
    UM_RECOUNT = 0x410,           // L (posted): rebuild the status line
    UM_PROGRESS_BEGIN = 0x414,    // L: count, title
    UM_PROGRESS_STEP = 0x415,     // L: advance flag, item text
    UM_PROGRESS_END = 0x416,      // L
    UM_SETPATHTEXT = 0x417,       // L: -, path
    UM_SETLABELS = 0x418,         // L: path text, free text
    UM_FOCUSPATH = 0x419,         // L
    UM_GOTOPATH = 0x41D,          // L: flags (bit 0 reread), path; jobs post it (RequestGotoPath)
    UM_JOB_START = 0x41E,         // L (sent by the worker): wparam 1 as the destination of a job
    UM_JOB_END = 0x41F,           // L (sent by the worker): wparam 1 as the destination of a job
    UM_BUSY = 0x420,              // F: wparam non-zero adds one job, zero removes one
    UM_PLACEFRAME = 0x421,        // F
    // The FTP transfer window's rows; arguments in ftp/FTPTransferRow.h.
    UM_FTP_ADDROW = 0x422,        // F (sent): 0, RowInfo*; adds a row, its id written back
    UM_FTP_STATE = 0x423,         // F (sent): row id, FTPRowState
    UM_FTP_PROGRESS = 0x424,      // F (sent): row id, FTPRowProgress*
    UM_FTP_DONE = 0x425,          // F: row id, FTPRowEnd
    UM_BYTES_BEGIN = 0x42B,       // L: total
    UM_BYTES_POS = 0x42C,         // L: position
    UM_BYTES_END = 0x42D,         // L
    UM_BCAST_ADD = 0x42E,         // F: folder path, entry name
    UM_BCAST_DEL = 0x42F,         // F: folder path, entry name
    UM_CACHE_ADD = 0x430,         // V: folder path, entry name
    UM_CACHE_REMOVE = 0x431,      // V: folder path, entry name
    UM_DRIVECHANGED = 0x432,      // F (posted, PostTextW): wparam the mount root whose contents changed
    UM_DRIVE_UPDATE = 0x433,      // L: the volume whose contents changed
    UM_BEGINDRAG = 0x434,         // L: allowed effects
    UM_RELOAD_HOTKEYS = 0x435,    // F: rebuild the accelerator table
    UM_ACTION = 0x436,            // L: function code, destination lister
    UM_OPENSITE = 0x437,          // L (posted): site record, flag
    UM_ADD_TO_CACHED = 0x43C,     // L (sent): folder path, entry name
    UM_ADDHISTORY = 0x43D,        // L: path
    UM_GOBACK = 0x43E,            // L
    UM_SAVEVIEW = 0x43F,          // V
    UM_RESTOREWIDTHS = 0x440,     // V
    UM_RESTOREVIEW = 0x441,       // V
    UM_REDRAW_CELL = 0x442,       // V (posted): row, column
    UM_APPLYCOLORS = 0x443,       // L
    UM_APPLYFONTS = 0x444,        // L
    UM_BCAST_REMSLOT = 0x445,     // F: slot index, folder path
    UM_SLOT_REMOVE = 0x446,       // V: slot index, folder path
    UM_FOLDER_CHANGED = 0x447,    // F: 0, folder path (from a change watch)
    UM_TREE_CHANGED = 0x448,      // F: lparam path (from a tree watch)
    UM_ACTIVATED = 0x449,         // V: the program became active
    UM_UPDATETREE = 0x44A,        // L: -, path
    UM_BUILD_BARS = 0x44C,        // F: lparam = main view
    UM_SAVESTARTDIR = 0x44D,      // L
    UM_SAVEWIDTHS = 0x44E,        // L
    UM_LOADWIDTHS = 0x44F,        // L: view kind
    UM_REPORT = 0x463,            // F: wparam style, lparam text; answers the pressed button
    UM_ASK = 0x464,               // F: lparam question for the frame's prompts (core/Report.h)
    // The main frame's progress strip, driven by the listers: wparam is the bar (0 the bytes of
    // one file, 1 the items of an operation).
    UM_PROGRESSBAR_SHOW = 0x468,  // F: wparam bar, lparam 1 show / 0 hide
    UM_PROGRESSBAR_RANGE = 0x469, // F: wparam bar, lparam upper end (the range is 0..upper)
    UM_PROGRESSBAR_SETSTEP = 0x46A, // F: wparam bar, lparam step
    UM_PROGRESSBAR_STEPIT = 0x46B, // F: wparam bar; advances by the step
    UM_PROGRESSBAR_POS = 0x46C,   // F: wparam bar, lparam position
    UM_PROGRESSBAR_TEXT = 0x46D,  // F: wparam bar, lparam text (std::string*) shown on it; empty shows none
    UM_APPLYLAYOUT = 0x4A4,       // L: the "Listview Layout" settings changed (preferences OK)
    UM_VIEW_CHANGED = 0x4C0,      // V (posted by a list control to itself): repaint what its operations changed
    UM_OPEN_IN_OTHER = 0x4D1,     // F (posted, PostText): wparam the asking lister's window, lparam the path to show in the other lister
    UM_THREAD_CALL = 0x4D0,       // a handler's own window (sent): lparam = std::function<void()>* to run there
    UM_TREE_FILLED = 0x4D2,       // a tree handler's own window (posted): sub-folders read on a reader wait to go into the tree
    UM_STATUS_RESTORE = 0x4D3,    // F (sent): a lister's progress text is over; the status line shows the active lister's text again
    UM_PROGRESS_OVERALL = 0x4D4,  // L (sent): lparam the whole command's ProgressFigures* (handlers/fileops/OverallProgress.h)
    UM_LISTER_NOTICE = 0x4D5,     // L (posted, PostText): lparam a text the status line shows until the next key or click in the lister
    UM_VIEW_FILE = 0x4E0,         // F (posted, PostText): lparam a local file for a viewer window
    UM_SPLITTER = 0x4C8,          // splitter to owner: lparam left width or -1; popup to parent: outside?
    UM_ROWDBLCLK = 0x5F6,         // L (sent): row
    UM_POPUP_RESULT = 0x83E8,     // popup to its owner: chosen command id, 0 none, -1 child closed
};

// Standard window messages.
enum : unsigned {
    WM_CLOSE = 0x0010,    // F (posted): the close request, which asks first while jobs run
    WM_COMMAND = 0x0111,  // F: wparam = command id, lparam = the sending lister or 0
};

// Message-box styles and the pressed-button answers of ReportMessage.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_TYPEMASK = 0xF,
    MB_ICONMASK = 0xF0,
};

enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

}  // namespace moraine
