// The copy, move and delete walks, their prompts and their progress.
#include "handlers/fileops/FileOps.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/ListControl.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "platform/Window.h"
#include "platform/Trash.h"

#include <algorithm>
#include <cerrno>

namespace moraine {

using platform::EntryInfo;
using platform::EntryType;
using platform::Folder;
using platform::Replace;
using platform::SystemError;

namespace {
constexpr const char* kTraceSource = "BaseHandler";
constexpr std::uint64_t kBlock = 32768;  // files longer than this show their bytes
// The shortest time between two progress messages. Step drops a path that comes sooner instead of
// queuing it, so a folder of thousands of small files does not flood the progress window.
constexpr auto kStepInterval = std::chrono::milliseconds(50);
// The crew beside the worker, and the largest file it copies (a larger one shows its bytes).
constexpr int kHelpers = 3;
constexpr std::size_t kAhead = 32;
// 1u << 20 is 1048576 bytes. CopyQuietly tests with ">", so a file of exactly that size still goes
// to a helper and one byte more sends it to the worker.
constexpr std::uint64_t kQuietSize = 1u << 20;
constexpr const char* kNotAName = "A name may not be empty, \".\" or \"..\", and may not hold \"/\".";
}  // namespace

// Asks again until the text is a plain name or the prompt is cancelled. The rejected text stays in
// the field for correction while the caption keeps the old name, and "name" changes only on
// success, so a caller that gets false still holds what it passed in.
bool AskTargetName(const char* verb, std::string& name)
{
    std::string text = name;
    for (;;) {
        if (AskRenamePrompt(std::string(verb) + " " + name, "As:", text, false) != IDOK)
            return false;
        if (platform::IsPlainName(text)) {
            name = text;
            return true;
        }
        ReportMessage(kNotAName, MB_OK | MB_ICONEXCLAMATION);
    }
}

// Posts the root of the volume that holds the path, not the path itself. A relative path, a path
// with no volume found, or no main frame ends it silently.
void AnnounceDriveChanged(const std::string& path)
{
    if (!platform::IsAbsolutePath(path))
        return;
    std::optional<platform::Volume> volume = platform::VolumeOf(path);
    if (volume && MainFrame())
        PostTextW(MainFrame(), UM_DRIVECHANGED, volume->root);
}

// The announcer keeps a reference to the list, so the list must live as long as "ops" may still
// announce. The callback gets the folder first and the name second, while the list takes them the
// other way round.
void AnnounceThrough(FileOps& ops, ListControl& list)
{
    ops.SetAnnouncer([&list](FileOps::Change change, const std::string& folder, const std::string& name) {
        change == FileOps::Change::Added ? list.BroadcastAdd(name, folder) : list.BroadcastDelete(name, folder);
    });
}

// What one top-level command works on: OpenEnds fills it and OnEnds keeps it in its frame while
// the work runs. For a single item, itemFolder points at the folder FileOps caches, and toFolder
// stays unopened, so To() is of use only to a copy or a move.
struct FileOps::Ends {
    Folder fromFolder;
    const Folder* itemFolder = nullptr;  // instead of fromFolder, for a single item
    Folder toFolder;
    std::string fromName;
    std::string toName;
    std::string fromPath;
    std::string toPath;
    Place From() const { return { itemFolder ? *itemFolder : fromFolder, fromName, fromPath }; }
    Place To() const { return { toFolder, toName, toPath }; }
};

// The answers get the same abort flag as the walks, so both see one interruption. Without a
// progress window, Step and the byte display send nothing.
FileOps::FileOps(int operation, std::atomic<int>& abort, WindowHandle progressTo)
    : m_operation(operation), m_abort(abort), m_answers(abort), m_progressTo(progressTo)
{
}

// --- Shared steps -----------------------------------------------------------------------------------

bool FileOps::Retry(const std::string& path, ErrorCause cause, const SystemError& error, const std::string& source)
{
    // Retry is the one place where a failure turns into a question. True means "try the same step
    // again"; after false the callers mostly return GaveUp, which reads the abort flag once more
    // to tell a skip from an interruption.
    if (Aborted())
        return false;
    TRACE("File operation failed: " + path + ": " + error.text);
    // What the user skipped before the job was interrupted stays skipped.
    if (m_journal && m_journal->WasSkipped(path))
        return false;
    if (m_beforeQuestion)
        m_beforeQuestion();
    const bool retry = m_answers.Answer(path, m_operation, cause, error, source) == BatchAnswers::Next::Retry;
    // An interrupted job must not record its unanswered item as skipped: a continuation would then
    // pass over it at the WasSkipped test above.
    if (m_journal && !Aborted()) {
        if (!retry)
            m_journal->Skipped(path);
        // What the answers now decide for this cause, for a continuation to start from.
        const BatchAnswers::Decision decided = m_answers.Decide(cause);
        // This stores what Decide now says for the cause, not the answer just given. If one item
        // was retried but Decide gives neither Force nor Skip, kAnswerSkip is written.
        m_journal->Answered(static_cast<int>(cause), decided == BatchAnswers::Decision::Force ? kAnswerAll
                                                     : decided == BatchAnswers::Decision::Skip ? kAnswerNone
                                                                                               : kAnswerSkip);
    }
    // The abort may come while the question is open, so a "retry" given then no longer counts.
    return retry && !Aborted();
}

// The result after a failure that was not retried. sourceGone is false here, so a move or delete
// that gave up does not have its source reported as gone.
FileOps::Result FileOps::GaveUp(bool targetExists) const
{
    return { Aborted() ? Outcome::Aborted : Outcome::Skipped, targetExists, false };
}

// An abort outranks completeness: a walk whose entries all succeeded still ends as Aborted if the
// flag is set by now.
FileOps::Outcome FileOps::Ended(bool complete) const
{
    return Aborted() ? Outcome::Aborted : complete ? Outcome::Done : Outcome::Partial;
}

void FileOps::Step(const std::string& path)
{
    if (!m_progressTo)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastStep < kStepInterval)
        return;
    m_lastStep = now;
    // The message carries the address of the caller's string, which is often a local of the walk,
    // so the receiver may use it only while it handles the message.
    Send(m_progressTo, UM_PROGRESS_STEP, 0, reinterpret_cast<LPARAM>(&path));
}

void FileOps::Announce(Change change, const std::string& folder, const std::vector<std::string>& names)
{
    if (!m_announce)
        return;
    const std::string slashed = platform::WithTrailingSlash(folder);
    for (const std::string& name : names)
        m_announce(change, slashed, name);
}

// m_bytesPercent doubles as the switch of the byte display: -1 means none is shown, and both the
// progress hook and BytesEnd then do nothing. A file of 32768 bytes shows none, one of 32769 does.
void FileOps::BytesBegin(std::uint64_t size)
{
    m_bytesPercent = -1;
    if (!m_progressTo || size <= kBlock)
        return;
    Send(m_progressTo, UM_BYTES_BEGIN, 100);
    m_bytesPercent = 0;
}

void FileOps::BytesEnd(bool complete)
{
    if (m_bytesPercent < 0)
        return;
    // A small jump to 100 covers a copy whose last progress call did not reach it. A failed copy
    // closes the display where it stopped.
    if (complete && m_bytesPercent != 100)
        Send(m_progressTo, UM_BYTES_POS, 100);
    Send(m_progressTo, UM_BYTES_END);
    m_bytesPercent = -1;
}

platform::CopyHooks FileOps::Hooks(bool durable)
{
    platform::CopyHooks hooks;
    hooks.aborted = [this] { return Aborted(); };
    hooks.progress = [this](std::uint64_t done, std::uint64_t total) {
        // Before the early return below, so that files too small for a byte display still move the
        // overall figures.
        if (m_overall)
            m_overall->FileBytes(done);
        if (m_bytesPercent < 0 || total == 0)
            return;
        // "done" is capped at "total", so a source that grows during the copy cannot pass 100. The
        // division rounds down: 50000 of 65536 bytes gives 76, and 100 appears only once "done"
        // has reached "total". The next test sends nothing while the whole percent stays the same.
        const int percent = static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
        if (percent == m_bytesPercent)
            return;
        m_bytesPercent = percent;
        Send(m_progressTo, UM_BYTES_POS, static_cast<WPARAM>(percent));
    };
    hooks.durable = durable;
    return hooks;
}

// Ties a long copy to the journal, so that a later run can go on with its temporary. The hooks
// hold "this" and copies of the strings; CopyFileEntry calls this only when there is a journal,
// which the hooks use without a test.
void FileOps::FollowCopy(platform::ContinuableCopy& continuable, const std::string& target)
{
    // The name of the temporary an earlier run left, which lists of the folder may show: once it
    // is gone (in place under the target's name, or removed), they hear of it.
    const std::string folderPath(platform::ParentPath(target));
    // Shared because two hooks need it: "left" stores the name it handed over and "gone" reads it
    // later, both after this function has returned. It stays empty when the copy starts from
    // nothing, and "gone" then announces nothing.
    auto taken = std::make_shared<std::string>();
    // True hands back the temporary's name and the number of bytes to keep. That number is what
    // the journal noted as synced, so bytes written after the last sync are not relied on. False
    // starts the copy from the beginning.
    continuable.left = [this, target, folderPath, taken](const platform::SourceIdentity& source, std::string& name,
                                                        std::uint64_t& bytes) {
        std::optional<JournalTemporary> left = m_journal->TakeLeft(target);
        if (!left)
            return false;
        if (!(left->source == source)) {
            // The source changed since: the copy starts again, the old temporary goes.
            platform::Folder folder = Folder::Open(folderPath);
            const EntryInfo info = folder.Info(left->name);
            // The name alone does not prove that this is the journal's temporary. Kind, device and
            // inode must match as well, or a different file that has since taken the name would be
            // deleted.
            if (info.kind == EntryType::File && info.device == left->device && info.inode == left->inode
                && !folder.RemoveFile(left->name))
                Announce(Change::Removed, folderPath, { left->name });
            m_journal->TemporaryGone(target);
            return false;
        }
        name = left->name;
        bytes = left->synced;
        *taken = left->name;
        return true;
    };
    continuable.made = [this, target](const std::string& name, std::uint64_t device, std::uint64_t inode,
                                        const platform::SourceIdentity& source, std::uint64_t synced) {
        m_journal->TemporaryMade({ target, name, device, inode, source, synced });
    };
    continuable.synced = [this, target](std::uint64_t bytes) { m_journal->TemporarySynced(target, bytes); };
    continuable.gone = [this, target, folderPath, taken] {
        m_journal->TemporaryGone(target);
        if (!taken->empty())
            Announce(Change::Removed, folderPath, { *taken });
    };
    continuable.keep = [this] { return m_journal->Kept(); };
}

// Tells whether an earlier run of the same job already made this copy. It goes by kind, size and
// modification time down to the nanosecond and does not compare contents. Two files of 5000 bytes
// whose times differ by one nanosecond do not match, and the file is copied again. A target that
// is the source itself never counts as its copy.
bool FileOps::CopiedBefore(const Place& to, const EntryInfo& info) const
{
    if (!m_journal || !m_journal->Resumed())
        return false;
    const EntryInfo there = to.folder.Info(to.name);
    return there.kind == info.kind && !there.SameAs(info) && there.size == info.size
        && there.modified.tv_sec == info.modified.tv_sec && there.modified.tv_nsec == info.modified.tv_nsec;
}

// Splits the paths, opens the parent folders and refuses pairs that cannot work. Each retry goes
// through all the tests again, so a folder that has become reachable is picked up. A malformed
// path fails the same way each time, since the paths do not change, and the loop then ends only by
// giving up.
bool FileOps::OpenEnds(const std::string& source, const std::string& target, Ends& ends, bool pair)
{
    ends.fromPath = platform::WithoutTrailingSlash(source);
    ends.toPath = platform::WithoutTrailingSlash(target);
    ends.fromName = std::string(platform::LastComponent(ends.fromPath));
    ends.toName = std::string(platform::LastComponent(ends.toPath));
    for (;;) {
        SystemError e;
        if (!platform::IsAbsolutePath(ends.fromPath) || !platform::IsAbsolutePath(ends.toPath))
            e = SystemError::FromErrno(platform::kErrorNotAbsolute);
        else if (!platform::IsPlainName(ends.fromName) || !platform::IsPlainName(ends.toName))
            e = SystemError::FromErrno(platform::kErrorNotPlainName);
        if (!e && !pair)
            ends.itemFolder = &ItemFolder(platform::ParentPath(ends.fromPath), e);
        else if (!e)
            ends.fromFolder = Folder::Open(platform::ParentPath(ends.fromPath), &e);
        if (!e && pair)
            ends.toFolder = Folder::Open(platform::ParentPath(ends.toPath), &e);
        // A single item (Delete) is looked at by the caller, which takes one that is gone for done.
        if (!pair && (!e || e.code == ENOENT))
            return true;
        EntryInfo info;
        if (!e)
            info = ends.fromFolder.Info(ends.fromName, &e);
        if (!e && info.SameAs(ends.toFolder.Info(ends.toName)))
            e = SystemError::FromErrno(platform::kErrorSameFile);
        // Copying /a to /a/b/a opens /a/b as the target folder, which lies below the source. The
        // walk would come upon its own output, so this is refused before anything is made.
        if (!e && info.kind == EntryType::Folder && ends.toFolder.IsSameOrBelow(info))
            e = SystemError::FromErrno(platform::kErrorIntoItself);
        if (!e)
            return true;
        if (!Retry(ends.fromPath, ErrorCause::Other, e))
            return false;
    }
}

// Keeps the last parent folder open, so deleting 200 items of one folder one after another opens
// it once. A failed open clears the stored path, and the next call tries again. The reference is
// to the member: a call for another folder replaces what an earlier caller still refers to. On a
// cache hit "error" is left as it was.
const Folder& FileOps::ItemFolder(const std::string& folderPath, SystemError& error)
{
    if (!m_itemFolder.IsOpen() || folderPath != m_itemFolderPath) {
        m_itemFolder = Folder::Open(folderPath, &error);
        m_itemFolderPath = m_itemFolder.IsOpen() ? folderPath : std::string();
    }
    return m_itemFolder;
}

// Runs "work" once, and only after OpenEnds has succeeded. The ends live in this frame, so the
// folders stay open until the work has returned.
FileOps::Result FileOps::OnEnds(const std::string& source, const std::string& target, bool pair,
                                const std::function<Result(const Ends&)>& work)
{
    Ends ends;
    if (!OpenEnds(source, target, ends, pair))
        return GaveUp();
    return work(ends);
}

// A folder that is not open means that the user skipped it or the job was aborted. The question
// has been dealt with by then, so callers only test IsOpen and return GaveUp.
Folder FileOps::OpenChild(const Place& item)
{
    for (;;) {
        SystemError e;
        Folder folder = item.folder.OpenChild(item.name, &e);
        if (folder.IsOpen() || !Retry(item.path, ErrorCause::Other, e))
            return folder;
    }
}

// When the error is not retried, whatever was read is returned. An empty list therefore does not
// prove that the folder is empty, and nothing may be removed on its strength except by a call that
// fails on a filled folder.
std::vector<std::string> FileOps::NamesOf(const Folder& folder, const std::string& path)
{
    for (;;) {
        SystemError e;
        std::vector<std::string> names = folder.Names(&e);
        if (!e || !Retry(path, ErrorCause::Other, e))
            return names;
    }
}

// An empty optional means that both folders are open and the walk may start; a value is the result
// to return. The source is opened first, so one that cannot be read leaves no empty target behind.
// If the target was made but could not be opened, the result still says that it exists.
std::optional<FileOps::Result> FileOps::OpenWalk(const Place& from, const Place& to, Folder& source, Folder& target,
                                                 bool& made)
{
    source = OpenChild(from);
    if (!source.IsOpen())
        return GaveUp();
    target = TargetFolder(from, to, made);
    if (!target.IsOpen())
        return GaveUp(made);
    return std::nullopt;
}

// Makes the target folder or goes into the one that is there. "made" decides what the caller does
// afterwards: only a new folder takes over the source's attributes, and only in an existing one
// are the new entries announced one by one. EEXIST with something other than a folder in the way
// is asked about as ErrorCause::Other, since there is nothing to merge into.
Folder FileOps::TargetFolder(const Place& from, const Place& to, bool& made)
{
    made = false;
    bool merge = false;
    for (;;) {
        SystemError e = to.folder.MakeFolder(to.name);
        if (!e) {
            made = true;
            break;
        }
        if (e.code == EEXIST && to.folder.Info(to.name).kind == EntryType::Folder) {
            // Overwrite on a folder lets the entries go in, each asked for on its own. A job run
            // again goes into the folders it made (or was let into) before.
            if (merge || m_answers.Decide(ErrorCause::Exists) == BatchAnswers::Decision::Force
                || (m_journal && m_journal->Resumed() && !m_journal->WasSkipped(to.path)))
                break;
            if (!Retry(to.path, ErrorCause::Exists, e, from.path))
                return {};
            // The loop tries MakeFolder once more instead of going straight in. If the folder
            // vanished while the question was open, it is made now; if it is still there, "merge"
            // ends the loop without a second question.
            merge = true;
            continue;
        }
        if (!Retry(to.path, ErrorCause::Other, e))
            return {};
    }
    return OpenChild(to);
}

// An entry that is already missing counts as removed, because the aim is that it be gone. False
// means that it was left in place after a skip or an abort.
bool FileOps::RemoveSource(const Place& item, bool folder)
{
    for (;;) {
        SystemError e = folder ? item.folder.RemoveFolder(item.name) : item.folder.RemoveFile(item.name);
        if (!e || e.code == ENOENT)
            return true;
        if (!Retry(item.path, ErrorCause::Other, e))
            return false;
    }
}

// Runs "quiet" on the crew and "take" on the worker. "take" may come back in here for a subfolder,
// on the same crew, so a crew must cope with nested walks. The callbacks refer to locals of this
// frame and of the caller, and are valid only until Crew::Walk returns.
void FileOps::Walk(const std::vector<std::string>& names, const std::string& path,
                   const std::function<Crew::Turn(std::size_t index)>& quiet,
                   const std::function<void(std::size_t index, const std::string& path, Crew::Turn turn)>& take)
{
    if (!m_crew)
        m_crew = std::make_unique<Crew>(kHelpers, kAhead);
    // What the answers say of existing targets, for the crew (the answers change on this thread).
    // A job run again keeps what the earlier run copied: its files go through CopyFileEntry.
    const auto answered = [this] {
        m_overwriteAll = m_answers.Decide(ErrorCause::Exists) == BatchAnswers::Decision::Force
            && !(m_journal && m_journal->Resumed());
    };
    // Once before the crew starts, because CopyQuietly reads the flag, and again after each entry,
    // because a question in "take" may just have been answered with "all".
    answered();
    m_crew->Walk(
        names.size(),
        [&](std::size_t i) { return Aborted() ? Crew::Turn::Held : quiet(i); },
        [&](std::size_t i, Crew::Turn turn) {
            if (Aborted())
                return false;
            const std::string entryPath = platform::JoinPath(path, names[i]);
            Step(entryPath);
            take(i, entryPath, turn);
            answered();
            return true;
        },
        [&](std::size_t i) { Step(platform::JoinPath(path, names[i])); });
}

// Writes one file without asking anything. Done leaves a finished copy in "copy", which gets its
// name only when CopyFolder calls Place. "look" is false for a target folder this job has just
// made, where no older file is expected. "size" is set before the first return.
Crew::Turn FileOps::CopyQuietly(const Folder& source, const Folder& target, const std::string& name, bool look,
                                platform::PendingCopy& copy, std::uint64_t& size)
{
    const EntryInfo info = source.Info(name);
    size = info.size;
    // A file with other names is linked to its earlier copy, a large one shows its bytes: both
    // are the worker's, as is anything that is not a plain file.
    if (info.kind != EntryType::File || info.links > 1 || info.size > kQuietSize)
        return Crew::Turn::Later;
    platform::CopyHooks hooks;
    hooks.aborted = [this] { return Aborted(); };
    // Overwrite All replaces an existing file here too; otherwise an existing target is the
    // worker's to ask about or decide. After any other failure nothing behind it is started until
    // the worker has been through it.
    const Replace replace = look && m_overwriteAll ? Replace::Yes : Replace::No;
    const SystemError e = source.WriteCopy(name, target, name, replace, look, hooks, copy);
    // EEXIST is a matter for a question about this one file, so it is Later and the others may go
    // on. Another error, such as a full disk, would probably hit the following files too, so it is
    // Held.
    return !e ? Crew::Turn::Done : e.code == EEXIST ? Crew::Turn::Later : Crew::Turn::Held;
}

Crew::Turn FileOps::RemoveQuietly(const Folder& folder, const std::string& name)
{
    const SystemError e = folder.RemoveFile(name);
    if (!e || e.code == ENOENT)
        return Crew::Turn::Done;
    // A folder is deleted whole on the helper, beside the other folders: each has a lock of its own
    // in the system, where the entries of one folder go one at a time. Whatever stops it is the
    // worker's again, from where it stopped.
    return e.code == EISDIR && RemoveTreeQuietly(folder, name) ? Crew::Turn::Done : Crew::Turn::Held;
}

// Deletes without a question and stops at the first obstacle. False may leave the tree half
// deleted; the worker's DeleteTree then lists what remains and goes on from there, this time with
// questions. Entries that are already missing count as deleted at each level.
bool FileOps::RemoveTreeQuietly(const Folder& parent, const std::string& name)
{
    SystemError e;
    const Folder folder = parent.OpenChild(name, &e);
    if (!folder.IsOpen())
        return e.code == ENOENT;
    // Removing an entry needs write permission on the folder that holds it, so this comes before
    // the first RemoveFile.
    folder.MakeWritable();
    const std::vector<std::string> names = folder.Names(&e);
    if (e)
        return false;
    for (const std::string& entry : names) {
        if (Aborted())
            return false;
        const SystemError removed = folder.RemoveFile(entry);
        if (removed && removed.code != ENOENT && !(removed.code == EISDIR && RemoveTreeQuietly(folder, entry)))
            return false;
    }
    e = parent.RemoveFolder(name);
    return !e || e.code == ENOENT;
}

// --- Copy -------------------------------------------------------------------------------------------

FileOps::Result FileOps::Copy(const std::string& source, const std::string& target)
{
    TRACE("Copy one item()");
    return OnEnds(source, target, true, [this](const Ends& ends) { return CopyEntry(ends.From(), ends.To()); });
}

// Takes one entry of whatever kind and calls CopyFolder for folders, which comes back here for
// entries the crew did not finish. The copy is not flushed, since the source stays.
FileOps::Result FileOps::CopyEntry(const Place& from, const Place& to)
{
    if (Aborted())
        return { Outcome::Aborted };
    EntryInfo info;
    for (;;) {
        SystemError e;
        info = from.folder.Info(from.name, &e);
        if (info.Exists())
            break;
        if (!Retry(from.path, ErrorCause::Other, e))
            return GaveUp();
    }
    if (info.kind == EntryType::Folder)
        return CopyFolder(from, to);
    return CopyFileEntry(from, to, info, false);
}

// True means that the matter is settled and "error" holds the outcome; false means that the caller
// must write a copy of its own, whatever "error" holds. If "a" and "b" are two names of one file,
// "a" is copied and remembered, and "b" becomes a hard link to that copy, so the target keeps one
// file with two names.
bool FileOps::LinkToEarlierCopy(const Place& to, const EntryInfo& info, bool replace, bool durable, SystemError& error)
{
    if (info.kind != EntryType::File || info.links < 2)
        return false;
    const auto found = m_linkedCopies.find({ info.device, info.inode });
    if (found == m_linkedCopies.end())
        return false;
    const LinkedCopy& earlier = found->second;
    // The same file still (an inode number is used again once a file is gone), and its copy still
    // the one this command made.
    const bool same = earlier.source.size == info.size && earlier.source.modified.tv_sec == info.modified.tv_sec
        && earlier.source.modified.tv_nsec == info.modified.tv_nsec;
    const std::string folder(platform::ParentPath(earlier.path));
    const EntryInfo copy = Folder::Open(folder).Info(std::string(platform::LastComponent(earlier.path)));
    if (!same || !copy.SameAs(earlier.copy))
        return false;
    error = to.folder.LinkTo(earlier.path, to.name, replace ? Replace::Yes : Replace::No);
    if (error.code == EEXIST)
        return true;  // asked about as any existing target
    if (error || !to.folder.Info(to.name).SameAs(copy))
        return false;  // no hard links here (exFAT, FAT): a copy of its own
    if (durable)
        error = to.folder.Sync();
    return true;
}

// Notes the copy of a file that has further names, under the source's device and inode. The target
// is looked at again for the copy's own identity, which LinkToEarlierCopy compares before it
// links, so a copy replaced in the meantime is not used.
void FileOps::RememberCopy(const Place& to, const EntryInfo& info)
{
    if (info.kind != EntryType::File || info.links < 2)
        return;
    const EntryInfo copy = to.folder.Info(to.name);
    if (copy.kind == EntryType::File)
        m_linkedCopies[{ info.device, info.inode }] = { to.path, info, copy };
}

// Tries the cheapest way first: keep an earlier run's copy, link to an earlier copy of the same
// file, then write the bytes. "durable" is set when the source is to be deleted right after this
// one file, and a failed flush must then not end as Done.
FileOps::Result FileOps::CopyFileEntry(const Place& from, const Place& to, const EntryInfo& info, bool durable)
{
    if (CopiedBefore(to, info)) {
        // A move deletes the source next: the earlier run's copy must be on the disk first.
        if (durable && to.folder.SyncFileSystem())
            return GaveUp(true);
        if (m_overall)
            m_overall->FileDone(info.size);
        return { Outcome::Done, true, false };
    }
    bool overwrite = false;
    for (;;) {
        const bool replace = overwrite || m_answers.Decide(ErrorCause::Exists) == BatchAnswers::Decision::Force;
        SystemError e;
        if (LinkToEarlierCopy(to, info, replace, durable, e)) {
            if (!e) {
                if (m_overall)
                    m_overall->FileDone(info.size);
                return { Outcome::Done, true, false };
            }
        } else {
            BytesBegin(info.kind == EntryType::File ? info.size : 0);
            platform::CopyHooks hooks = Hooks(durable);
            platform::ContinuableCopy continuable;
            if (m_journal && info.kind == EntryType::File && info.size >= continuable.minimumSize) {
                FollowCopy(continuable, to.path);
                // The hooks hold only a pointer, so "continuable" must live until CopyFile
                // returns; both belong to the same round of the loop.
                hooks.continuable = &continuable;
            }
            e = from.folder.CopyFile(from.name, to.folder, to.name, replace ? Replace::Yes : Replace::No, hooks);
            BytesEnd(!e);
            if (!e) {
                RememberCopy(to, info);
                CountCopied(info.size);
                return { Outcome::Done, true, false };
            }
        }
        if (Aborted() || e.code == platform::kErrorAborted)
            return { Outcome::Aborted };
        const ErrorCause cause = e.code == EEXIST ? ErrorCause::Exists : ErrorCause::Other;
        // A question about an existing target names the target and gives the source beside it. Any
        // other failure is reported under the source's path.
        if (cause == ErrorCause::Exists ? !Retry(to.path, cause, e, from.path) : !Retry(from.path, cause, e))
            return GaveUp();
        // Consent to overwrite lasts for this file. If the next round fails for another reason and
        // is retried, the user is not asked about the existing target again.
        overwrite = overwrite || cause == ErrorCause::Exists;
    }
}

// For files whose bytes were written in this run. Links and copies kept from an earlier run go to
// m_overall alone and do not raise the journal's figures.
void FileOps::CountCopied(std::uint64_t size)
{
    if (m_overall)
        m_overall->FileDone(size);
    if (m_journal)
        m_journal->Figures(++m_filesDone, m_bytesDone += size);
}

FileOps::Result FileOps::CopyFolder(const Place& from, const Place& to)
{
    Folder source;
    Folder target;
    bool made = false;
    if (const std::optional<Result> failed = OpenWalk(from, to, source, target, made))
        return *failed;
    const std::vector<std::string> names = NamesOf(source, from.path);
    // The copies the crew writes, each named in turn here; and whether each entry's copy is there.
    std::vector<platform::PendingCopy> copies(names.size());
    // Like "copies", sized in full before the walk: helpers write to their own index while the
    // worker reads others, and growing a vector meanwhile would move the elements under them.
    std::vector<std::uint64_t> sizes(names.size(), 0);
    std::vector<char> there(names.size(), 0);
    bool complete = true;
    Walk(
        names, from.path,
        [&](std::size_t i) { return CopyQuietly(source, target, names[i], !made, copies[i], sizes[i]); },
        [&](std::size_t i, const std::string& fromPath, Crew::Turn turn) {
            // Place gives the finished copy its name, and only then does the entry count. If it
            // fails, the file goes through CopyEntry like any other, where the error can be asked
            // about.
            if (turn == Crew::Turn::Done && !copies[i].Place()) {
                there[i] = 1;
                CountCopied(sizes[i]);
                return;
            }
            // Anything else, an existing target found only now included, as one entry on its own.
            const Result r = CopyEntry({ source, names[i], fromPath },
                                       { target, names[i], platform::JoinPath(to.path, names[i]) });
            complete = complete && r.Done();
            there[i] = r.targetExists;
        });
    std::vector<std::string> added;
    // In a folder made by this job nothing is collected: the folder itself is new, and a parent
    // walk reports it through its own list.
    for (std::size_t i = 0; i < names.size() && !made; ++i) {
        if (there[i])
            added.push_back(names[i]);
    }
    // Last, so that a read-only folder was still writable while it was filled.
    if (made)
        source.CopyAttributesTo(target);
    Announce(Change::Added, to.path, added);
    return { Ended(complete), true, false };
}

// --- Move -------------------------------------------------------------------------------------------

FileOps::Result FileOps::Move(const std::string& source, const std::string& target)
{
    TRACE("Move one item()");
    return OnEnds(source, target, true, [this](const Ends& ends) { return MoveEntry(ends.From(), ends.To()); });
}

// Tries a rename first, which moves a whole tree in one step, and falls back to copy and delete
// only on EXDEV, when the two ends are on different file systems. Both entries are read afresh in
// each round, because they may have changed while a question was open.
FileOps::Result FileOps::MoveEntry(const Place& from, const Place& to)
{
    if (Aborted())
        return { Outcome::Aborted };
    bool overwrite = false;
    for (;;) {
        SystemError e;
        const EntryInfo info = from.folder.Info(from.name, &e);
        const EntryInfo there = to.folder.Info(to.name);
        if (!info.Exists()) {
            if (!Retry(from.path, ErrorCause::Other, e))
                return GaveUp();
            continue;
        }
        const bool folder = info.kind == EntryType::Folder;
        const bool folderThere = there.kind == EntryType::Folder;
        if (info.SameAs(there)) {
            e = SystemError::FromErrno(platform::kErrorSameFile);
        } else {
            // A folder is renamed only where nothing has its name; a file may replace a file.
            const bool replace = !folder && there.Exists() && !folderThere
                && (overwrite || m_answers.Decide(ErrorCause::Exists) == BatchAnswers::Decision::Force);
            e = from.folder.Rename(from.name, to.folder, to.name, replace ? Replace::Yes : Replace::No);
            if (!e)
                return { Outcome::Done, true, true };
            if (e.code == EXDEV)
                return folder ? MoveFolderAcross(from, to) : MoveFileAcross(from, to, info);
        }
        // A file meeting a file, or a folder meeting a folder, can be agreed to. A file in the way
        // of a folder, or the reverse, goes to the general question below and is not replaced.
        if ((e.code == EEXIST || e.code == ENOTEMPTY) && folder == folderThere) {
            // After a "yes" for a folder the rename is tried once more and normally fails again
            // with EEXIST or ENOTEMPTY; this line then merges the two.
            if (folder && (overwrite || m_answers.Decide(ErrorCause::Exists) == BatchAnswers::Decision::Force))
                return MoveIntoFolder(from, to);
            if (!Retry(to.path, ErrorCause::Exists, SystemError::FromErrno(EEXIST), from.path))
                return GaveUp();
            overwrite = true;
            continue;
        }
        if (!Retry(from.path, ErrorCause::Other, e))
            return GaveUp();
    }
}

FileOps::Result FileOps::MoveFileAcross(const Place& from, const Place& to, const EntryInfo& info)
{
    // The copy is flushed to the disk before its source goes.
    Result copied = CopyFileEntry(from, to, info, true);
    if (!copied.Done())
        return copied;
    // An abort between copy and removal leaves both files in place, and the result says so: target
    // there, source not gone.
    if (Aborted())
        return { Outcome::Aborted, true, false };
    const bool gone = RemoveSource(from, false);
    return { gone ? Outcome::Done : GaveUp().outcome, true, gone };
}

// Recreates the folder on the other file system and works on one entry at a time, without the
// crew. Subfolders finish their own files, flush included, before the call returns. This folder's
// own files are only collected in the loop, and their sources are removed after it.
FileOps::Result FileOps::MoveFolderAcross(const Place& from, const Place& to)
{
    Folder source;
    Folder target;
    bool made = false;
    if (const std::optional<Result> failed = OpenWalk(from, to, source, target, made))
        return *failed;
    // The source's times before the walk takes its entries away.
    const Folder::Attributes attributes = source.SaveAttributes();
    bool complete = true;
    std::vector<std::string> copiedFiles;
    std::vector<std::string> added;
    std::vector<std::string> removed;
    for (const std::string& name : NamesOf(source, from.path)) {
        if (Aborted())
            break;
        const std::string fromPath = platform::JoinPath(from.path, name);
        const std::string toPath = platform::JoinPath(to.path, name);
        const Place child{ source, name, fromPath };
        const Place childTarget{ target, name, toPath };
        Step(fromPath);
        SystemError e;
        const EntryInfo info = source.Info(name, &e);
        Result r;
        if (info.kind == EntryType::Folder) {
            r = MoveFolderAcross(child, childTarget);
        } else if (info.Exists()) {
            r = CopyFileEntry(child, childTarget, info, false);
            if (r.Done())
                copiedFiles.push_back(name);
        } else {
            complete = false;  // gone meanwhile
            continue;
        }
        complete = complete && r.Done();
        // A subfolder counts only if its source has disappeared too. Otherwise this folder is not
        // empty and must stay.
        if (info.kind == EntryType::Folder) {
            complete = complete && r.sourceGone;
            if (r.sourceGone)
                removed.push_back(name);
        }
        if (!made && r.targetExists)
            added.push_back(name);
    }
    // The sources of this folder's copied files go only once the copies are on the disk: one
    // flush of the target's file system for the whole folder, not one per file.
    if (!copiedFiles.empty()) {
        if (SystemError e = target.SyncFileSystem()) {
            // The answer is not used: without the flush no source may go, so the list is emptied
            // and the folder ends as incomplete.
            Retry(to.path, ErrorCause::Other, e);
            copiedFiles.clear();
            complete = false;
        }
    }
    // Reached after an abort as well. Files copied before it have been flushed by now, so their
    // move is finished instead of leaving them in both places.
    for (const std::string& name : copiedFiles) {
        const std::string fromPath = platform::JoinPath(from.path, name);
        if (RemoveSource({ source, name, fromPath }, false))
            removed.push_back(name);
        else
            complete = false;
    }
    if (made)
        source.CopyAttributesTo(target, attributes);
    return EndFolderMove(from, to, complete, added, removed);
}

// Removes the source folder only if all its entries have left and no abort came. If two of three
// entries moved and one was skipped, the folder stays, the two are announced as removed and the
// outcome is Partial. Once the folder itself is gone, its entries need no announcement.
FileOps::Result FileOps::EndFolderMove(const Place& from, const Place& to, bool complete,
                                       const std::vector<std::string>& added,
                                       const std::vector<std::string>& removed)
{
    Announce(Change::Added, to.path, added);
    const bool gone = complete && !Aborted() && RemoveSource(from, true);
    if (!gone)
        Announce(Change::Removed, from.path, removed);
    return { Ended(gone), true, gone };
}

// Merges a folder into an existing one on the same file system. Each entry goes through MoveEntry,
// so files that meet are asked about one by one and subfolders may merge in turn.
FileOps::Result FileOps::MoveIntoFolder(const Place& from, const Place& to)
{
    Folder source = OpenChild(from);
    if (!source.IsOpen())
        return GaveUp();
    SystemError e;
    Folder target = to.folder.OpenChild(to.name, &e);
    if (!target.IsOpen()) {
        Retry(to.path, ErrorCause::Other, e);
        return GaveUp();
    }
    bool complete = true;
    std::vector<std::string> added;
    std::vector<std::string> removed;
    for (const std::string& name : NamesOf(source, from.path)) {
        if (Aborted())
            break;
        const std::string fromPath = platform::JoinPath(from.path, name);
        Step(fromPath);
        Result r = MoveEntry({ source, name, fromPath }, { target, name, platform::JoinPath(to.path, name) });
        // Being Done is not enough here: the source folder may be removed only when each entry has
        // also left it.
        complete = complete && r.Done() && r.sourceGone;
        if (r.targetExists)
            added.push_back(name);
        if (r.sourceGone)
            removed.push_back(name);
    }
    return EndFolderMove(from, to, complete, added, removed);
}

// --- Delete -----------------------------------------------------------------------------------------

FileOps::Result FileOps::Delete(const std::string& path)
{
    TRACE("Delete one item()");
    return OnEnds(path, path, false, [this](const Ends& ends) { return DeleteEntry(ends.From(), true); });
}

// Moves an item to the Trash only if that needs no question. When "question" comes back true, the
// returned Result is a mere default and says nothing; the caller has to go through a call that can
// ask, such as Delete.
FileOps::Result FileOps::DeleteQuietly(const std::string& path, bool& question)
{
    TRACE("Delete one item()");
    question = false;
    const Result gone{ Outcome::Done, false, true };
    const std::string item = platform::WithoutTrailingSlash(path);
    const std::string name(platform::LastComponent(item));
    SystemError e;
    if (platform::IsAbsolutePath(item) && platform::IsPlainName(name)) {
        const Folder& folder = ItemFolder(platform::ParentPath(item), e);
        if (e.code == ENOENT)
            return gone;
        const EntryInfo info = e ? EntryInfo{} : folder.Info(name, &e);
        if (!info.Exists() && e.code == ENOENT)
            return gone;
        // A link is taken whatever its permissions, as in DeleteEntry, while a read-only file or
        // folder is left for the question.
        if (info.Exists() && (info.kind == EntryType::Link || !info.ReadOnly())) {
            e = m_trash.Move(folder, name, item, info);
            // ENOENT from the Trash may concern something other than the item, so it counts as
            // deleted only if a second look finds the item missing.
            if (!e || (e.code == ENOENT && !folder.Info(name).Exists()))
                return gone;
        }
    }
    question = true;
    return {};
}

FileOps::Result FileOps::DeleteForGood(const std::string& path)
{
    TRACE("Delete for good()");
    return OnEnds(path, path, false, [this](const Ends& ends) { return DeleteEntry(ends.From(), false); });
}

// Up to two questions stand before a permanent deletion: one for a read-only item, one if the
// Trash refuses it. DeleteForGood comes in with toTrash false and meets only the first.
FileOps::Result FileOps::DeleteEntry(const Place& item, bool toTrash)
{
    if (Aborted())
        return { Outcome::Aborted };
    SystemError e = SystemError::FromErrno(ENOENT);  // its folder is gone too
    const EntryInfo info = item.folder.IsOpen() ? item.folder.Info(item.name, &e) : EntryInfo{};
    if (!info.Exists()) {
        if (e.code == ENOENT)
            return { Outcome::Done, false, true };  // someone else was quicker
        Retry(item.path, ErrorCause::Other, e);
        return GaveUp();
    }
    // Nothing was refused: the question says what "Delete" would do with a read-only item.
    if (info.kind != EntryType::Link && info.ReadOnly()
        && !Retry(item.path, ErrorCause::ReadOnly,
                  { EACCES, toTrash ? "It is read-only. Move it to the Trash anyway?"
                                    : "It is read-only. Delete it for good anyway?" }))
        return GaveUp();
    if (toTrash) {
        e = m_trash.Move(item.folder, item.name, item.path, info);
        if (!e || (e.code == ENOENT && !item.folder.Info(item.name).Exists()))
            return { Outcome::Done, false, true };
        // Nothing is deleted for good unless the user says so.
        if (!Retry(item.path, ErrorCause::NoTrash, e))
            return GaveUp();
    }
    // Reached either because the Trash was not wanted or because the user agreed after it failed.
    return DeleteTree(item);
}

// Deletes for good, contents before the folder, since a folder must be empty to be removed. A link
// is removed as an entry and not followed. The kind is read again here, as the item may have
// changed while a question was open.
FileOps::Result FileOps::DeleteTree(const Place& item)
{
    const EntryInfo info = item.folder.Info(item.name);
    if (info.kind != EntryType::Folder) {
        const bool gone = RemoveSource(item, false);
        return { gone ? Outcome::Done : GaveUp().outcome, false, gone };
    }
    Folder folder = OpenChild(item);
    if (!folder.IsOpen())
        return GaveUp();
    folder.MakeWritable();
    const std::vector<std::string> names = NamesOf(folder, item.path);
    bool complete = true;
    Walk(
        names, item.path, [&](std::size_t i) { return RemoveQuietly(folder, names[i]); },
        [&](std::size_t i, const std::string& path, Crew::Turn turn) {
            // The recursive call stands before "&& complete" on purpose: the other way round, one
            // failed entry would short-circuit the expression and the remaining ones would not be
            // deleted.
            if (turn != Crew::Turn::Done)
                complete = DeleteTree({ folder, names[i], path }).sourceGone && complete;
        });
    const bool gone = complete && !Aborted() && RemoveSource(item, true);
    return { Ended(gone), false, gone };
}

}  // namespace moraine
