// Every question a handler or engine puts to the user. The frame answers with Qt dialogs on the
// main thread; tests give scripted answers and record the questions asked.
#pragma once

#include "platform/AttributeForms.h"
#include "platform/CertificateFacts.h"
#include "platform/HostKeyFacts.h"
#include "platform/Messages.h"
#include "platform/PieceForms.h"
#include "platform/SearchForms.h"

#include <string>
#include <vector>

namespace moraine {

// One entry of a popup menu a handler shows (the right-click menus): the text with its "&"
// mnemonic, the id a choice answers, or a separator, or a submenu of its own entries.
struct MenuEntry {
    std::string text;  // UTF-8 for display
    int id = 0;        // 0 for separators and submenus
    bool separator = false;
    bool disabled = false;
    std::vector<MenuEntry> submenu;

    static MenuEntry Separator()
    {
        MenuEntry entry;
        entry.separator = true;
        return entry;
    }
};

// The answers of the error prompt, read as bits by the file operations: bit 1 retries the item
// now (overwriting, or forcing, where that was the cause), bit 2 also answers the same cause for
// the rest of the command, bit 4 skips this item and every later one of the same cause, bit 8
// skips this item only, bit 16 stops the whole command.
enum ErrorAnswer : int {
    kAnswerOk = 1,    // "Retry", "Overwrite" or "Delete"
    kAnswerAll = 3,   // "Overwrite All" or "Delete All"
    kAnswerNone = 4,  // "Overwrite None" or "Delete None"
    kAnswerSkip = 8,  // "Skip", and the Escape key
    kAnswerAbort = 16,
};

// What the error prompt shows, all filled in by the caller (handlers/fileops/ErrorPrompt.h builds it from
// a failure). The All and None buttons are enabled and labelled only when their text is given.
struct ErrorQuestion {
    std::string caption;   // "Error Copying a.txt"
    std::string message;   // two lines: the item's path, then the system's text for the error
    std::string okText;    // "Retry", "Overwrite" or "Delete"
    std::string allText;   // "" keeps All disabled
    std::string noneText;  // "" keeps None disabled
};

// The protocols of the connect dialog's choice, in its order.
enum ConnectProtocol : int { kProtocolFtp = 0, kProtocolFtpTls = 1, kProtocolSftp = 2 };

// The fields of the "Open FTP connection" dialog, as it opens and as OK leaves them. The dialog
// only edits them; whoever asks copies them from and back to the connect defaults.
struct ConnectForm {
    std::string host;
    int anonymous = 1;
    std::string userName;
    std::string password;  // a secret: never traced or logged
    std::string port = "21";
    int useProxy = 0;
    std::string retries = "15";
    std::string retryDelay = "30";
    int encryption = 0;  // an index of the encryption choices (FTPEncryption)
    int protocol = 0;    // ConnectProtocol: FTP, FTP over TLS or SFTP
    // Not edited: whether a proxy is configured (the proxy box is disabled without one), and the
    // e-mail address an anonymous login gives as its password.
    bool proxyAvailable = false;
    std::string email;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box: `style` is made of the MB_ flags (MB_OK, MB_YESNO, MB_ICONSTOP, ...);
    // answers the pressed button (IDOK, IDYES, IDNO, ...). Called on the main thread only.
    virtual int ReportMessage(const std::string& text, unsigned style) = 0;

    // The one-line input box: `caption` and `prompt` above an edit field holding `text`. True on
    // OK with the typed text (an empty one too) in `text`; false on Cancel, `text` untouched.
    // Main thread only; other threads ask through core/Report.h. The default answers Cancel.
    virtual bool InputBox(const std::string& caption, const std::string& prompt, std::string& text)
    {
        return false;
    }

    // The rename prompt: as the input box, with an Abort button that is enabled only when
    // `abortEnabled`. Answers IDOK (1, the typed text in `text`), IDCANCEL (2) or IDABORT (3).
    // Main thread only. The default answers IDCANCEL.
    virtual int RenamePrompt(const std::string& caption, const std::string& prompt, std::string& text,
                             bool abortEnabled)
    {
        return IDCANCEL;
    }

    // The "Open FTP connection" dialog opened with `form`: true on OK with the fields in `form`;
    // false on Cancel, `form` untouched. Main thread only. The default answers Cancel.
    virtual bool ConnectDialog(ConnectForm& form) { return false; }

    // A password question for `prompt` (a login), the typed text hidden: true on OK with it in
    // `password`; false on Cancel. Main thread only. The default answers Cancel.
    virtual bool PasswordBox(const std::string& caption, const std::string& prompt, std::string& password)
    {
        return false;
    }

    // A server certificate that could not be checked (or that changed since the user trusted the
    // site): answers a CertificateAnswer. Main thread only. The default answers kCertRefuse.
    virtual int CertificateQuestion(const CertificateFacts& facts) { return kCertRefuse; }

    // An SSH server's host key that is not recorded in known_hosts: answers a HostKeyAnswer. With
    // facts.changed, a warning that the recorded key differs (the connection is refused whatever
    // is answered). Main thread only. The default answers kHostKeyRefuse.
    virtual int HostKeyQuestion(const HostKeyFacts& facts) { return kHostKeyRefuse; }

    // The pattern-rename dialog: two extensions, From and To, without the "*." in front. True on
    // OK with both fields filled and free of wildcards (the dialog refuses anything else); false on
    // Cancel. Main thread only. The default answers Cancel.
    virtual bool PatternRename(std::string& from, std::string& to) { return false; }

    // The error prompt: an icon, the message and one row of buttons OK (default), All, None, Skip,
    // Abort. Answers one ErrorAnswer; Escape and closing the window answer kAnswerSkip, and so
    // does a press of All or None while they are disabled (they cannot be pressed). Main thread
    // only; other threads ask through core/Report.h. The default answers kAnswerSkip.
    virtual int ErrorPrompt(const ErrorQuestion& question) { return kAnswerSkip; }

    // A popup menu of `entries` at the screen point (x, y): answers the chosen entry's id, 0 when
    // the menu was dismissed. Disabled entries cannot be chosen. Main thread only. The default
    // answers 0.
    virtual int PopupMenu(const std::vector<MenuEntry>& entries, int x, int y) { return 0; }

    // The Properties dialog of the entry at `path` (absolute): shown until the user closes it.
    // Main thread only. The default shows nothing.
    virtual void Properties(const std::string& path) {}

    // --- Find and Synchronize -------------------------------------------------------------------
    // The "Find" dialog, opened with `form` as it is: true on OK with the accepted fields in
    // `form`; false on Cancel, `form` untouched. Main thread only; other threads ask through
    // core/Report.h. The default answers Cancel.
    virtual bool FindDialog(FindForm& form) { return false; }

    // The "Synchronize folders" dialog: true on OK (at least one of the two comparisons chosen)
    // with the modes in `modes`; false on Cancel. Main thread only. The default answers Cancel.
    virtual bool SynchronizeDialog(SynchronizeModes& modes) { return false; }
    // --- end of Find and Synchronize -----------------------------------------------------------

    // --- Split file and Filter -------------------------------------------------------------------
    // "Split file" for `form.fileName`: true on OK with a piece size that reads as one in
    // `form.pieceSize`; false on Cancel. Main thread only. The default answers Cancel.
    virtual bool SplitDialog(SplitForm& form) { return false; }
    // "File filter", opened with `form` as it is: true on OK with the fields in `form` (an empty
    // pattern clears the filter); false on Cancel. Main thread only. The default answers Cancel.
    virtual bool FilterDialog(FilterForm& form) { return false; }
    // --- end of Split file and Filter --------------------------------------------------------------

    // --- Attributes and times -------------------------------------------------------------------
    // "Set Attributes", opened with `form` as it is: answers IDOK (the boxes as left in `form`),
    // IDCANCEL or IDABORT (only while Abort is enabled); Escape and closing the window answer
    // IDCANCEL. Main thread only; other threads ask through core/Report.h. The default answers
    // IDCANCEL.
    virtual int AttributesDialog(AttributesForm& form) { return IDCANCEL; }
    // "TimeStamp", opened with `form` as it is: answers kStampOk or kStampDoAll (only while it is
    // enabled) with the groups as left in `form`, kStampCancel, or kStampAbort (only while it is
    // enabled); Escape and closing the window answer kStampCancel. Main thread only. The default
    // answers kStampCancel.
    virtual int TimeStampDialog(TimeStampForm& form) { return kStampCancel; }
    // --- end of attributes and times -----------------------------------------------------------

    // The bug-report dialog, offered at start-up for a trace log that a run which did not end
    // cleanly left behind. `reportPath` is where the report will be appended. True when the user
    // chose Save, with `description` set to what they wrote (lines ended by "\n"); false for
    // Cancel. Called on the main thread before any window exists.
    virtual bool BugReport(const std::string& reportPath, std::string& description) { return false; }

    // A copy, move or delete that an earlier run did not finish (it was killed, the power went,
    // or it was kept when the program quit): `text` says what it was doing and how far it came.
    // Answers a ResumeAnswer: Resume, Discard, or Later (the box closed: asked again at the next
    // start). Main thread only. The default answers Later.
    enum ResumeAnswer : int { kResumeLater = 0, kResumeJob = 1, kDiscardJob = 2 };
    virtual int ResumeQuestion(const std::string& text) { return kResumeLater; }
};

}  // namespace moraine
