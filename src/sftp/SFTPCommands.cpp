// The SFTP handler's commands: opening rows, new folders, renaming, deleting, permissions and times.
#include "sftp/SFTPHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "ftp/FTPAddress.h"
#include "ftp/RemoteListing.h"
#include "handlers/dir/TimeStampFields.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/EntryProperties.h"
#include "platform/LocalTime.h"

#include <sys/stat.h>

namespace moraine {

namespace {

// Carries out the lister's commands on a remote folder over the handler's one session. Each
// command that changes entries first makes sure of the connection, copies the selection out of the
// table and then works through that copy one entry at a time. Outside deletion, the changing calls
// go through Command, which can offer to reconnect and run the call again; deletion talks to the
// session directly and ends when the connection is gone. After a change the folder is listed again
// with the cursor on an entry concerned, except that deletion takes out the rows itself.
constexpr const char* kTraceSource = "SFTPHandler";
// A row with OverlayA is not treated as a folder even when it carries the Folder flag, so deleting
// it takes RemoveFile and never empties what lies behind it.
bool IsFolderRow(std::uint16_t flags)
{
    return (flags & RowFlag::Folder) && !(flags & RowFlag::OverlayA);
}

// Packs a session result in the form the error prompt takes. A result of 0 becomes code 1, so the
// error never carries a zero code, and the result's general text steps in where the session has no
// sentence of its own.
platform::SystemError SessionError(SFTPSession& session, int result)
{
    platform::SystemError error;
    error.code = result ? result : 1;
    error.text = session.Error().empty() ? SFTPResultText(result) : session.Error();
    return error;
}

}  // namespace

// Copies names, flags and row numbers while the table is held, so callers can show dialogs and
// remove rows without walking a table that changes under them. The parent row is left out even
// when it is selected, which means the result can be empty.
std::vector<SFTPHandler::Picked> SFTPHandler::PickSelection() const
{
    std::vector<Picked> picked;
    const ItemTable& table = List()->Table();
    auto hold = table.Hold();
    for (int i = 0; i < table.RowCount(); ++i) {
        const std::uint16_t flags = table.GetFlags(i);
        if (table.IsSelected(i) && !(flags & RowFlag::Parent))
            picked.push_back({table.GetText(i, "Name"), flags, i});
    }
    return picked;
}

void SFTPHandler::OpenItem(int row)
{
    TRACE("SFTPHandler::OpenItem()");
    std::string name;
    std::uint16_t flags = 0;
    // Rows that are not folders are ignored here.
    if (!NameAndFlags(row, name, flags) || !(flags & RowFlag::Folder))
        return;
    // A link to a folder is entered by its own name: the server follows it from there.
    RefreshRelative(flags & RowFlag::Parent ? std::string("..") : FolderOf(name), 0);
}

void SFTPHandler::GoParent()
{
    TRACE("SFTPHandler::GoParent()");
    std::string here = RemoteFolder();
    // Trailing slashes go first, or the name after the last slash would be empty: "/home/ann/"
    // becomes "/home/ann" and the cursor is set to "ann". A lone "/" is kept, and the root has no
    // parent to go to.
    while (here.size() > 1 && here.back() == '/')
        here.pop_back();
    if (here == "/")
        return;
    // The cursor lands on the folder left.
    List()->SetCursorAfterLoad(here.substr(here.rfind('/') + 1));
    RefreshRelative("..", 0);
}

void SFTPHandler::NewFolder()
{
    TRACE("SFTPHandler::NewFolder()");
    if (!List() || !EnsureConnected())
        return;
    std::string name;
    if (!AskRemoteName("New folder", "Enter folder name:", name))
        return;
    // The path is fixed before the call, so a repeat after a reconnect makes the folder in the
    // same place.
    const std::string path = FolderOf(name);
    const int result = Command([&] { return m_session.MakeDir(path); });
    if (result != kSftpOk) {
        ReportFailure("Error creating directory " + path, result);
        return;
    }
    List()->SetCursorAfterLoad(name);
    RefreshRelative(".", 1);
}

void SFTPHandler::Rename()
{
    TRACE("SFTPHandler::Rename()");
    if (!List() || NothingSelected("Rename") || !EnsureConnected())
        return;
    bool renamed = false;
    for (const Picked& entry : PickSelection()) {
        std::string text = entry.name;
        // Asks again until the name is acceptable, or ends when the prompt is cancelled or the
        // name is left as it was. The typed text stays in the prompt for correction.
        for (;;) {
            const int answer = AskRenamePrompt("Rename " + entry.name, "To:", text, false);
            if (answer != IDOK || text == entry.name)
                break;
            if (!IsPlainRemoteName(text)) {
                ReportMessage(kNotARemoteName, MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
            // A name that is taken is never replaced: said, and asked again.
            SFTPEntry existing;
            // This look-up bypasses Command on purpose of order: when it fails the rename below is
            // still tried, and a lost connection is then handled there, with one question.
            if (m_session.Lstat(FolderOf(text), existing) == kSftpOk) {
                ReportMessage("\"" + text + "\" exists already.", MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
            const int result = Command([&] { return m_session.Rename(FolderOf(entry.name), FolderOf(text)); });
            if (result == kSftpOk) {
                renamed = true;
                List()->SetCursorAfterLoad(text);  // the cursor stays with the entry
            }
            else
                ReportFailure("Error renaming " + entry.name, result);
            break;
        }
        // With the connection gone the remaining entries would only bring more prompts that lead
        // nowhere.
        if (!Connected())
            break;
    }
    if (renamed && Connected())
        RefreshRelative(".", 1);
}

void SFTPHandler::Delete()
{
    TRACE("SFTPHandler::Delete()");
    if (!List() || NothingSelected("Delete") || !EnsureConnected())
        return;
    // Nothing deleted on a server comes back: always asked, whatever the local confirmations say.
    const std::vector<Picked> picked = PickSelection();
    std::vector<std::pair<std::string, bool>> named;
    for (const Picked& entry : picked)
        named.emplace_back(entry.name, IsFolderRow(entry.flags));
    if (picked.empty() || ReportMessage(RemoteDeleteQuestion(named, Login().host), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    static const std::string title = "Deleting: ";
    Send(ListerWindow(), UM_PROGRESS_BEGIN, picked.size(), TextArg(title));
    // Clears an abort left over from earlier, which would otherwise end this run before its first
    // entry.
    AbortEvent().TryConsume();
    int answer = 0;
    for (const Picked& entry : picked) {
        // The answer is carried from entry to entry: an Abort given for one of them, however deep
        // in its tree, ends the whole run here.
        if ((answer & kAnswerAbort) || AbortEvent().TryConsume() || !Connected())
            break;
        Send(ListerWindow(), UM_PROGRESS_STEP, 1, TextArg(entry.name));
        // Only the selected entries have rows in this list. Each row goes as soon as its entry is
        // gone, so after an abort the list still shows what was left.
        if (DeleteEntry(FolderOf(entry.name), IsFolderRow(entry.flags), answer))
            List()->RemoveRowByName(entry.name);
    }
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    UpdateStatus();
}

// One entry by its absolute path; each failure goes to the user (Retry, Skip, Abort). True when gone.
bool SFTPHandler::DeleteEntry(const std::string& path, bool folder, int& answer)
{
    for (;;) {
        // A folder must be emptied before RemoveDir. When that fails, the answer decides: abort or
        // skip leaves the loop, while kAnswerOk starts over and reads the folder afresh, so
        // entries already deleted are not met again.
        if (folder && !DeleteTree(path, answer)) {
            if (answer & kAnswerAbort)
                return false;
            if (!(answer & kAnswerOk))
                return false;
            continue;  // Retry
        }
        const int result = folder ? m_session.RemoveDir(path) : m_session.RemoveFile(path);
        if (result == kSftpOk)
            return true;
        const platform::SystemError error = SessionError(m_session, result);
        // Retrying makes no sense without a connection, so the abort bit is set, which also stops
        // the callers up to Delete.
        if (!Connected()) {
            if (result != kSftpAborted)
                ReportMessage("Error deleting " + path + ":\n" + error.text, MB_OK | MB_ICONSTOP);
            answer |= kAnswerAbort;
            return false;
        }
        // From here kAnswerOk without kAnswerAbort means another pass through the loop; any other
        // answer leaves the entry where it is.
        answer = AskErrorPrompt(MakeErrorQuestion(path, JobCode::Delete, ErrorCause::Other, error));
        if (!(answer & kAnswerOk) || (answer & kAnswerAbort))
            return false;
    }
}

// Empties `folder`: its listing read whole first, then each entry; links go as links, never
// entered. False when something stayed; `answer` then says whether to retry (kAnswerOk).
bool SFTPHandler::DeleteTree(const std::string& folder, int& answer)
{
    std::vector<SFTPEntry> entries;
    const int result = m_session.List(folder, entries);
    if (result != kSftpOk) {
        if (!Connected()) {
            answer |= kAnswerAbort;
            return false;
        }
        answer = AskErrorPrompt(
            MakeErrorQuestion(folder, JobCode::Delete, ErrorCause::Other, SessionError(m_session, result)));
        // DeleteEntry reads the answer just given: with kAnswerOk it calls this method again for
        // the same folder.
        return false;
    }
    bool all = true;
    for (const SFTPEntry& entry : entries) {
        if ((answer & kAnswerAbort) || AbortEvent().TryConsume()) {
            answer |= kAnswerAbort;
            return false;
        }
        // Each entry works on its own copy of the answer, begun without kAnswerOk. Only the abort
        // bit is merged back below, since a Retry given for one entry must not repeat the folder
        // around it.
        int inner = answer & ~kAnswerOk;
        if (!DeleteEntry(RemoteJoin(folder, entry.name), entry.isFolder && !entry.isLink, inner))
            all = false;
        answer = (answer & ~kAnswerAbort) | (inner & kAnswerAbort);
    }
    // If one of three files was skipped, the folder cannot be removed. Clearing kAnswerOk makes
    // DeleteEntry give up on the folder too; left set, it would count as Retry and the same
    // questions would come round again.
    if (!all)
        answer &= ~kAnswerOk;
    return all;
}

// --- Permissions and times ------------------------------------------------------------------------------------

void SFTPHandler::SetAttributes()
{
    TRACE("SFTPHandler::SetAttributes()");
    if (!List() || NothingSelected("Attribute") || !EnsureConnected())
        return;
    bool changed = false;
    for (const Picked& entry : PickSelection()) {
        const std::string path = FolderOf(entry.name);
        SFTPEntry now;
        int result = Command([&] { return m_session.Lstat(path, now); });
        if (result != kSftpOk) {
            ReportFailure("Cannot read " + path, result);
            if (!Connected())
                break;
            continue;
        }
        if (now.isLink) {
            // The server would change what the link points to.
            StatusNotice("Attribute: \"" + entry.name + "\" is a link; its target's permissions are left as they are");
            continue;
        }
        char octal[8];
        // The mask drops the file type bits and leaves at most four octal digits, such as 4755,
        // which fit the buffer with room to spare.
        std::snprintf(octal, sizeof octal, "%03o", now.mode & 07777);
        std::string text = octal;
        // Stays -1 when the box is cancelled, also after a refused text, because ParsePermissions
        // gives -1 for that as well.
        int mode = -1;
        for (;;) {
            if (!AskInputBox("Set Attributes",
                             "Permissions of \"" + entry.name + "\" (" + platform::ModeText(now.mode) +
                                 "), in octal as 644 or as letters as rw-r--r--:",
                             text))
                break;
            mode = ParsePermissions(text);
            if (mode >= 0)
                break;
            ReportMessage("\"" + text + "\" is not a set of permissions: write three octal digits (644) or nine letters (rw-r--r--).",
                          MB_OK | MB_ICONEXCLAMATION);
        }
        // Cancelled or unchanged permissions send nothing to the server, and the loop goes on with
        // the next entry.
        if (mode < 0 || static_cast<std::uint32_t>(mode) == (now.mode & 07777))
            continue;
        result = Command([&] { return m_session.SetPermissions(path, static_cast<std::uint32_t>(mode)); });
        if (result != kSftpOk) {
            ReportFailure("Cannot change the permissions of " + path, result);
            if (!Connected())
                break;
            continue;
        }
        changed = true;
        // The last entry changed gets the cursor after the listing below.
        List()->SetCursorAfterLoad(entry.name);
    }
    if (changed && Connected())
        RefreshRelative(".", 1);
}

void SFTPHandler::TimeStamp()
{
    TRACE("SFTPHandler::TimeStamp()");
    if (!List() || NothingSelected("TimeStamp") || !EnsureConnected())
        return;
    const std::vector<Picked> picked = PickSelection();
    // Once set, the times chosen in the dialog go to the remaining entries without reading or
    // asking again.
    bool doAll = false;
    bool changed = false;
    StampTimes chosen;
    for (const Picked& entry : picked) {
        const std::string path = FolderOf(entry.name);
        if (!doAll) {
            SFTPEntry now;
            const int result = Command([&] { return m_session.Lstat(path, now); });
            if (result != kSftpOk) {
                ReportFailure("Cannot read " + path, result);
                break;
            }
            TimeStampForm form;
            form.name = entry.name;
            form.doAllEnabled = picked.size() > 1;
            form.groups[TimeStampForm::Creation].enabled = false;  // SFTP has no creation time to set
            // A negative time is shown as 0, the start of 1970.
            auto fill = [](TimeStampGroup& group, std::int64_t seconds) {
                const platform::FileTime time{seconds < 0 ? 0 : seconds, 0};
                group.date = StampDateText(time);
                group.time = StampTimeText(time);
            };
            fill(form.groups[TimeStampForm::Accessed], now.accessed);
            fill(form.groups[TimeStampForm::Modified], now.modified);
            int answer;
            // The dialog comes back with the same form until its fields pass TimeStampRefusal or
            // the user leaves it.
            for (;;) {
                answer = AskUser([&](Prompts& p) { return p.TimeStampDialog(form); }, kStampCancel);
                if (answer != kStampOk && answer != kStampDoAll)
                    break;
                const std::string refusal = TimeStampRefusal(form);
                if (refusal.empty())
                    break;
                ReportMessage(refusal, MB_OK | MB_ICONSTOP);
            }
            // Abort ends the run, though entries already stamped still cause the new listing
            // below; other ways out of the dialog pass over this entry only.
            if (answer == kStampAbort)
                break;
            if (answer != kStampOk && answer != kStampDoAll)
                continue;
            chosen = TimesToApply(form, platform::FileTime{static_cast<std::int64_t>(std::time(nullptr)), 0});
            doAll = answer == kStampDoAll;
        }
        // Nothing chosen means nothing to send. This stands outside the dialog's block because it
        // also holds for entries reached under doAll.
        if (!chosen.accessed && !chosen.modified)
            continue;
        // A time that was not chosen is passed as -1, which no chosen time should be confused
        // with.
        const std::int64_t modified = chosen.modified ? chosen.modified->seconds : -1;
        const std::int64_t accessed = chosen.accessed ? chosen.accessed->seconds : -1;
        const int result = Command([&] { return m_session.SetTimes(path, modified, accessed); });
        if (result != kSftpOk) {
            ReportFailure("Cannot set the times of " + path, result);
            if (!Connected())
                break;
            continue;
        }
        changed = true;
        List()->SetCursorAfterLoad(entry.name);
    }
    if (changed && Connected())
        RefreshRelative(".", 1);
}

}  // namespace moraine
