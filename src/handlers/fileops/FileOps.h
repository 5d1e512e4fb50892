// FileOps: the copy, move and delete engine of the local handlers (the folder handler and the
// tree handler). One object serves one command: it keeps the command's batch answers, shared by
// every level of a folder walk, reads the handler's abort flag, puts every failure to the user
// through the error prompt, and reports progress to the lister.
//
// What it promises:
// - Nothing is lost. A file is copied into a temporary file in the target folder and only then
//   put in place (platform/Folder.h); an error, an abort, a full disk or a killed process leaves
//   the old target as it was and no partial file under the target's name.
// - A move deletes a source only after its copy is complete and on the disk; a move on one volume
//   is a rename that never replaces a folder. A cross-volume move is what rename refuses (EXDEV).
// - The source is never the target: the same file by another name, or a folder into itself or
//   below itself, is refused with a message.
// - No walk follows a symbolic link: a link is copied, moved and deleted as a link. Walks go from
//   opened folder to opened folder.
// - Delete moves a whole item into the Trash in one step; an item that cannot go there is deleted
//   for good only after the user said so.
//
// Threads: a command's object lives on its job worker; only the abort flag is shared (Abort sets
// it from the lister's thread). Inside a folder a crew of helper threads (Crew.h) copies the plain
// small files and unlinks the entries of a delete beside the worker; everything that may ask, and
// every message, stays on the worker, in the folder's order. Progress goes to `progressTo` by
// Send: UM_PROGRESS_STEP (0, path) for the entries inside a folder, at most about 20 times a
// second, and UM_BYTES_BEGIN (100), UM_BYTES_POS (percent, sent when the whole percentage
// changes), UM_BYTES_END for a file longer than one 32 KiB block copied on the worker (the small
// files the crew copies inside a folder, up to 1 MiB, show no bar of their own).
#pragma once

#include "handlers/fileops/Crew.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "handlers/fileops/JobJournal.h"
#include "handlers/fileops/OverallProgress.h"
#include "platform/Folder.h"
#include "platform/MessageQueue.h"
#include "platform/Trash.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace moraine {

class ListControl;

class FileOps {
public:
    enum class Outcome {
        Done,     // everything is in place
        Partial,  // the target (folder) exists, but something in it was skipped or failed
        Skipped,  // nothing was done (the user skipped it, or chose None earlier)
        Aborted,  // the command is to stop; what this item left is as Partial or Skipped says
    };
    struct Result {
        Outcome outcome = Outcome::Skipped;
        bool targetExists = false;  // the target now exists (announce it)
        bool sourceGone = false;    // the source no longer exists (announce its removal)
        bool Done() const { return outcome == Outcome::Done; }
    };

    // `operation` is the job code the prompts are captioned by (JobCode::Copy, Move, Delete, or
    // the As / In variants). `abort` is the handler's flag and outlives this object; `progressTo`
    // is the lister's window (0 sends nothing).
    FileOps(int operation, std::atomic<int>& abort, WindowHandle progressTo);

    // Copies the entry `source` (a file, link, FIFO or a folder with everything in it) to the full
    // path `target`. A folder onto an existing folder asks Overwrite (which merges: the entries go
    // in, each asked for on its own) unless the batch answers decide.
    Result Copy(const std::string& source, const std::string& target);
    // Moves `source` to `target`: a rename on one volume, else a copy of each file followed by the
    // deletion of its source once the copy is on the disk (and of each emptied folder).
    Result Move(const std::string& source, const std::string& target);
    // Moves `path` into the Trash; a read-only item asks first (Delete / Delete All / Delete None),
    // and so does one that cannot go into the Trash before it is deleted for good.
    Result Delete(const std::string& path);
    // Delete without a question, for a thread deleting beside the command's own: the item goes
    // into the Trash when that needs no question (it is there, not read-only, and the Trash takes
    // it); otherwise nothing is done and `question` is set (Delete it then, on the command's thread).
    // An item that is gone is done. Nothing is sent to the lister.
    Result DeleteQuietly(const std::string& path, bool& question);
    // Deletes `path` for good (a folder with everything in it), without the Trash.
    Result DeleteForGood(const std::string& path);

    // Told of the entries a walk adds to a folder that existed before (a merge) and of those it
    // takes from a source folder that stays (a move that skipped something), so that lists and
    // cached copies of those folders follow. `folder` ends with "/". Not called for the item
    // itself, nor inside folders the walk made or removed whole.
    enum class Change { Added, Removed };
    void SetAnnouncer(std::function<void(Change, const std::string& folder, const std::string& name)> announce)
    {
        m_announce = std::move(announce);
    }

    // The whole command's figures (not owned; may be null): each file copied is reported to it,
    // and the bytes of the one being copied.
    void SetOverall(OverallProgress* overall) { m_overall = overall; }
    // Called before each question to the user (a caller that holds back what it tells the window
    // thread passes it on first, so the window is up to date while the question shows).
    void SetBeforeQuestion(std::function<void()> before) { m_beforeQuestion = std::move(before); }

    // The job's journal (not owned; null keeps none): large files are copied so that a later run
    // can continue them, and the entries the user skips are recorded. A job run again from its
    // journal skips what is complete already (a target with the source's kind, size and
    // modification time), continues a large file from its temporary copy when the source is
    // unchanged, goes into the folders it made, and skips again what the user skipped. A job
    // stopped once its journal is kept (JobJournal::Keep) leaves its large file's temporary copy
    // for the next start.
    void SetJournal(JobJournal* journal)
    {
        m_journal = journal;
        m_filesDone = journal ? journal->FilesBefore() : 0;
        m_bytesDone = journal ? journal->BytesBefore() : 0;
        // Overwrite All and the like, given before the job was interrupted, still hold.
        if (journal) {
            for (const auto& [cause, answer] : journal->AnswersBefore())
                m_answers.Store(static_cast<ErrorCause>(cause), answer);
        }
    }
    // Called wherever the engine looks at the abort flag (between entries, and after each block of
    // a file's data): a background job waits there while it is paused, and comes back at once when
    // it is cancelled. Any thread of the command may call it.
    void SetPauseGate(std::function<void()> gate) { m_pauseGate = std::move(gate); }

    BatchAnswers& Answers() { return m_answers; }
    bool Aborted() const
    {
        if (m_pauseGate)
            m_pauseGate();
        return m_abort.load() != 0;
    }

private:
    struct Place {
        const platform::Folder& folder;
        const std::string& name;
        const std::string& path;  // full path, for the prompts and the progress texts
    };

    Result CopyEntry(const Place& from, const Place& to);
    Result CopyFileEntry(const Place& from, const Place& to, const platform::EntryInfo& info, bool durable);
    // A file with more than one name whose other name this command copied already becomes another
    // name of that copy; false when there is none (or the link cannot be made: it is copied then).
    bool LinkToEarlierCopy(const Place& to, const platform::EntryInfo& info, bool replace, bool durable,
                           platform::SystemError& error);
    void RememberCopy(const Place& to, const platform::EntryInfo& info);
    Result CopyFolder(const Place& from, const Place& to);
    // A file copied: the overall figures and the journal's count move on.
    void CountCopied(std::uint64_t size);
    // The quiet part of a folder walk, on the crew: a plain small file copied when no question
    // can come of it, an entry unlinked for good.
    Crew::Turn CopyQuietly(const platform::Folder& source, const platform::Folder& target, const std::string& name,
                           bool look, platform::PendingCopy& copy, std::uint64_t& size);
    Crew::Turn RemoveQuietly(const platform::Folder& folder, const std::string& name);
    // Deletes the folder `name` of `parent` with everything in it without a question; false when
    // something is in the way (left as it is) or the command is to stop.
    bool RemoveTreeQuietly(const platform::Folder& parent, const std::string& name);
    // Walks the entries `names` of the folder at `path`: `quiet` on the crew, ahead, then `take`
    // here for each entry in order with the crew's Turn and the entry's full path, until an abort.
    void Walk(const std::vector<std::string>& names, const std::string& path,
              const std::function<Crew::Turn(std::size_t index)>& quiet,
              const std::function<void(std::size_t index, const std::string& path, Crew::Turn turn)>& take);
    Result MoveEntry(const Place& from, const Place& to);
    Result MoveFileAcross(const Place& from, const Place& to, const platform::EntryInfo& info);
    Result MoveFolderAcross(const Place& from, const Place& to);
    Result MoveIntoFolder(const Place& from, const Place& to);
    // The end of a folder move: the entries put into the target are announced, the emptied source
    // folder is removed, and the entries that left a source folder that stays are announced.
    Result EndFolderMove(const Place& from, const Place& to, bool complete,
                         const std::vector<std::string>& added, const std::vector<std::string>& removed);
    // The target folder of a folder copy or move: made (`made` set), or an existing folder the
    // user let the entries go into. Closed when the user skipped it.
    platform::Folder TargetFolder(const Place& from, const Place& to, bool& made);
    // Opens the source folder of a folder copy or move and its target folder (TargetFolder);
    // what the walk gives back when either cannot be opened, else nothing.
    std::optional<Result> OpenWalk(const Place& from, const Place& to, platform::Folder& source,
                                   platform::Folder& target, bool& made);
    // The folder `item` names, opened (closed when the user gave up on it).
    platform::Folder OpenChild(const Place& item);
    std::vector<std::string> NamesOf(const platform::Folder& folder, const std::string& path);
    // Removes entry `name` (a file or an empty folder), asking to retry on failure.
    bool RemoveSource(const Place& item, bool folder);
    Result DeleteEntry(const Place& item, bool toTrash);
    Result DeleteTree(const Place& item);

    // Opens the folders holding `source` and (with `pair`) `target` and checks they can be worked
    // on: absolute paths, a plain last name, not the same object, not a folder into itself.
    struct Ends;
    // The folder holding the single item `path` (Delete): the one opened for the item before when
    // it is the same folder, as a selection's items are.
    const platform::Folder& ItemFolder(const std::string& folderPath, platform::SystemError& error);
    bool OpenEnds(const std::string& source, const std::string& target, Ends& ends, bool pair);
    // Runs `work` on the opened ends; given up on when they cannot be opened.
    Result OnEnds(const std::string& source, const std::string& target, bool pair,
                  const std::function<Result(const Ends&)>& work);

    // The prompt for a failure; true when the item is to be tried again.
    // `source` (an Exists failure) is the entry that would replace `path`: the question names both.
    bool Retry(const std::string& path, ErrorCause cause, const platform::SystemError& error,
               const std::string& source = {});
    // Result for an item given up on.
    Result GaveUp(bool targetExists = false) const;
    // The outcome of a folder's walk: Done when `complete`, else Partial (Aborted after an abort).
    Outcome Ended(bool complete) const;

    void Step(const std::string& path);
    void Announce(Change change, const std::string& folder, const std::vector<std::string>& names);
    platform::CopyHooks Hooks(bool durable);
    // `continuable` made the hooks of a large file's copy into `target` that the journal follows.
    void FollowCopy(platform::ContinuableCopy& continuable, const std::string& target);
    // A job run again: `to` holds a complete copy of `info` from the earlier run.
    bool CopiedBefore(const Place& to, const platform::EntryInfo& info) const;
    void BytesBegin(std::uint64_t size);
    void BytesEnd(bool complete);

    const int m_operation;
    std::atomic<int>& m_abort;  // not owned
    BatchAnswers m_answers;
    const WindowHandle m_progressTo;
    std::chrono::steady_clock::time_point m_lastStep{};
    int m_bytesPercent = -1;
    std::function<void(Change, const std::string&, const std::string&)> m_announce;
    std::function<void()> m_beforeQuestion;
    std::function<void()> m_pauseGate;
    // The copies this command made of files with several names, by the source's device and inode:
    // the later names become hard links of the first copy, as `cp -a` keeps them.
    struct LinkedCopy {
        std::string path;  // the copy
        platform::EntryInfo source;
        platform::EntryInfo copy;
    };
    std::map<std::pair<std::uint64_t, std::uint64_t>, LinkedCopy> m_linkedCopies;
    OverallProgress* m_overall = nullptr;
    platform::TrashBin m_trash;
    platform::Folder m_itemFolder;
    std::string m_itemFolderPath;
    JobJournal* m_journal = nullptr;
    std::atomic<std::uint64_t> m_filesDone{ 0 };
    std::atomic<std::uint64_t> m_bytesDone{ 0 };
    std::unique_ptr<Crew> m_crew;  // made with the first folder walked
    std::atomic<bool> m_overwriteAll{ false };  // the crew's copy of the Exists answer
};

// What the local handlers share around the engine.

// Asks the new name of an entry for Copy As / Move As: the rename prompt captioned `verb` and the
// name, "As:", until the user gives a plain name (or cancels: false, `name` unchanged). Any thread.
bool AskTargetName(const char* verb, std::string& name);

// Has the main frame tell the listers that the volume holding `path` changed (UM_DRIVECHANGED,
// posted, with its mount root); nothing for a path that is not absolute. Any thread.
void AnnounceDriveChanged(const std::string& path);

// Lists and cached copies of the folders a walk of `ops` changed inside follow it, through the
// broadcasts of `list`.
void AnnounceThrough(FileOps& ops, ListControl& list);

}  // namespace moraine
