// JobJournal: what a copy, move or delete job has done, kept in a small file of the state folder
// ("jobs/job-XXXXXX.journal") while it runs, so that a run that is killed (or a machine that loses
// its power) can be continued at the next start, or its traces removed.
//
// The journal holds the job (its operation and its items, source and target), then records as the
// job goes: the items that ended, the figures done, the answers that skip an entry, the large
// file's temporary copy in progress with the identity of its source (device, inode, size,
// modification time), and the bytes of that copy known to be on the disk. Records are appended;
// cheap ones (figures, items) are gathered and written at most about once a second, those that
// matter for a continuation (a temporary made, a checkpoint, a state) go to the disk at once.
//
// File format: a first line "MORAINE-JOB-JOURNAL 1\n", then records, each a 4-byte length (little
// endian), an 8-byte FNV-1a checksum of its payload, and the payload: one letter and NUL-ended
// fields. A record cut short at the end is what a kill leaves and is ignored; a damaged record
// ends the reading there (what came before holds).
//
// The file is held with an advisory lock (platform::LockedFile) while a job has it open, so that
// another running Moraine never offers it. Any thread: the job's thread records, the window's
// thread may Keep it or set its state meanwhile.
#pragma once

#include "platform/Files.h"
#include "platform/Folder.h"
#include "platform/SystemError.h"

#include <chrono>
#include <cstdint>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace moraine {

// A job as its journal keeps it: enough to run it again.
struct JournalJob {
    int operation = 0;         // JobCode::Copy, CopyAs, CopyIn, Move, MoveAs, MoveIn, Delete
    std::string targetFolder;  // "" for a delete
    struct Item {
        std::string source;  // full paths
        std::string target;  // "" for a delete
    };
    std::vector<Item> items;
};

enum class JournalState { Running, Paused, Queued };

// A large file's temporary copy in progress.
struct JournalTemporary {
    std::string target;  // the full path it is to become
    std::string name;    // the temporary's name in the target's folder
    std::uint64_t device = 0;  // the temporary's
    std::uint64_t inode = 0;
    platform::SourceIdentity source;
    std::uint64_t synced = 0;  // bytes of it on the disk at the last checkpoint
};

// What the journal of a job no run holds tells.
struct InterruptedJob {
    std::string path;      // the journal file
    bool readable = false;
    std::string problem;   // why it cannot be read, or what part of it was lost
    JournalJob job;
    JournalState state = JournalState::Running;
    bool kept = false;     // kept on purpose when the program quit (not a crash)
    bool sameBoot = false; // the machine was not restarted since
    std::set<std::size_t> itemsDone;
    std::uint64_t filesDone = 0;
    std::uint64_t bytesDone = 0;
    std::set<std::string> skipped;            // entries the user chose to skip
    // The error prompt's answers for the rest of the job (Overwrite All, Delete None, ...), in the
    // order given: a cause (ErrorCause as a number) and the answer's bits.
    std::vector<std::pair<int, int>> answers;
    std::vector<JournalTemporary> temporaries; // still in progress when it stopped
};

class JobJournal {
public:
    // The state folder the program keeps its jobs' journals in (set once at the start; empty, as
    // in the tests and the benchmarks, keeps none). Any thread.
    static void SetStateFolder(const std::string& stateFolder);
    static std::string StateFolder();
    // A journal for `job` in that folder; null when there is none or it cannot be made (the job
    // runs without: it only cannot be taken up again after a crash).
    static std::unique_ptr<JobJournal> Start(const JournalJob& job);

    // Starts a journal for `job` in `stateFolder` (ending with "/"); null with `error` set when
    // it cannot be made.
    static std::unique_ptr<JobJournal> Create(const std::string& stateFolder, const JournalJob& job,
                                              platform::SystemError* error = nullptr);
    // Takes over the journal of `interrupted` to run the job again: what it recorded (items done,
    // skipped entries, temporaries) is what Resumed() and LeftFor() answer. Null when the file is
    // held by another run, gone or unreadable.
    static std::unique_ptr<JobJournal> Resume(const InterruptedJob& interrupted, platform::SystemError* error = nullptr);

    // Writes what is gathered; the file stays for the next start (a job that ends calls Finish).
    ~JobJournal();
    JobJournal(const JobJournal&) = delete;
    JobJournal& operator=(const JobJournal&) = delete;

    const std::string& Path() const { return m_file.Path(); }
    const JournalJob& Job() const { return m_job; }

    // --- As the job goes ---------------------------------------------------------------------------
    // Gathered, written within about a second.
    void ItemDone(std::size_t index);
    void Figures(std::uint64_t files, std::uint64_t bytes);
    // The user chose to skip `path` (a source or a target): a continuation skips it too.
    void Skipped(const std::string& path);
    // The user's answer `answer` (ErrorAnswer bits) for `cause` (ErrorCause as a number) holds for
    // the rest of the job, or (a plain answer) ends such an earlier one.
    void Answered(int cause, int answer);
    // On the disk before they return.
    void SetState(JournalState state);
    // The job is kept for the next start (the user quits with it paused or queued): stopped now,
    // its large file's temporary copy stays for the next start.
    void Keep();
    bool Kept() const { return m_kept.load(); }
    // A temporary copy for the large file `target` was made / reached `synced` bytes on the disk /
    // is gone (put in place or removed).
    void TemporaryMade(const JournalTemporary& temporary);
    void TemporarySynced(const std::string& target, std::uint64_t synced);
    void TemporaryGone(const std::string& target);
    // Writes and flushes what is gathered.
    void Flush();
    // The job ended: the journal is removed.
    void Finish();

    // --- A job run again ---------------------------------------------------------------------------
    bool Resumed() const { return m_resumed; }
    // The figures the earlier runs reached.
    std::uint64_t FilesBefore() const { return m_filesBefore; }
    std::uint64_t BytesBefore() const { return m_bytesBefore; }
    bool ItemWasDone(std::size_t index) const { return m_doneBefore.count(index) != 0; }
    bool WasSkipped(const std::string& path) const { return m_skippedBefore.count(path) != 0; }
    const std::vector<std::pair<int, int>>& AnswersBefore() const { return m_answersBefore; }
    // The temporary an earlier run left for `target`, with the bytes of it to trust, when it is
    // still the file that run made; nothing otherwise. It is taken: asked again, nothing.
    std::optional<JournalTemporary> TakeLeft(const std::string& target);
    // Removes the temporaries earlier runs left that no copy took (a job at its end).
    void RemoveUntaken();

private:
    JobJournal() = default;
    // Both with m_mutex held.
    void Append(char kind, const std::vector<std::string>& fields, bool now);
    void WriteGathered(bool sync);
    void RemoveLeft();

    mutable std::mutex m_mutex;
    std::atomic<bool> m_kept{ false };
    platform::LockedFile m_file;
    JournalJob m_job;
    std::string m_gathered;
    std::chrono::steady_clock::time_point m_lastWrite{};
    bool m_resumed = false;
    bool m_failed = false;  // a write failed: the journal says no more (the job goes on)
    std::set<std::size_t> m_doneBefore;
    std::set<std::string> m_skippedBefore;
    std::vector<std::pair<int, int>> m_answersBefore;
    std::map<std::string, JournalTemporary> m_left;
    bool m_sameBoot = false;
    std::uint64_t m_files = 0;
    std::uint64_t m_bytes = 0;
    bool m_figuresPending = false;
    std::uint64_t m_filesBefore = 0;
    std::uint64_t m_bytesBefore = 0;
};

// The journals in `stateFolder` that no running Moraine holds: jobs a killed run left, and jobs
// kept on purpose. Unreadable ones are among them (readable false, `problem` says why).
std::vector<InterruptedJob> FindInterruptedJobs(const std::string& stateFolder);

// Reads the journal `text` into `job` (all but its path); false with `job.problem` set when even
// its job cannot be read. `thisBoot` is the running system's boot id (sameBoot compares it).
bool ParseJournal(const std::string& text, InterruptedJob& job, const std::string& thisBoot);

// Discard: removes the temporaries the journal names (only when they are still the files it made)
// and the journal. What the job had put in place stays, and so does every source.
void DiscardJob(const InterruptedJob& job);

// An unreadable journal is renamed to "<name>.unreadable" beside it, so it is not offered again
// and nothing in it is lost. Answers the new path ("" when it could not be renamed).
std::string SetAsideJournal(const InterruptedJob& job);

// The journals' folder in `stateFolder`.
std::string JournalFolder(const std::string& stateFolder);

// The offer's text for one interrupted job: what it was doing and how far it came.
std::string DescribeInterruptedJob(const InterruptedJob& job);

}  // namespace moraine
