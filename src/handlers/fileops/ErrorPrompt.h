// The error prompt of the file operations: how a failed item is put to the user, and the batch
// answers a command keeps so that "All" and "None" answer later items of the same cause.
//
// A cause is the kind of failure the buttons are about. Each cause has its own buttons and its own
// batch bits, so "Overwrite All" never forces a deletion and "Delete None" never skips an existing
// target:
//   Exists    the target exists (copy, move): "Overwrite", "Overwrite All", "Overwrite None"
//   ReadOnly  Delete meets a read-only item: "Delete", "Delete All", "Delete None"
//   NoTrash   an item cannot go to the Trash; OK deletes it for good: "Delete", "Delete All",
//             "Delete None"
//   Other     anything else (permission, full disk, a device, a refusal): "Retry" only
#pragma once

#include "platform/Prompts.h"
#include "platform/SystemError.h"

#include <atomic>
#include <string>

namespace moraine {

enum class ErrorCause { Exists, ReadOnly, NoTrash, Other };

// The question for `path` failing with `error` in `operation` (JobCode::Copy, Move or Delete; any
// other code reads as Copy): caption "Error Copying %s" / "Error Moving %s" / "Error Deleting %s"
// with the last name of the path, the path and the system's text as the message, the cause's
// buttons. ReadOnly outside Delete has nothing to force and gets "Retry" only.
//
// Exists with a `source` names both entries below the path: "Folder exists" in place of the
// system's text when the target is a folder, then the target's and the source's size and
// modification time (DescribeEntry), so the user sees which is newer.
// A command that runs as a background job names itself: `job` ("job 3") is appended to the
// caption in parentheses, so a question that comes while the user does something else says
// which of the jobs asks.
ErrorQuestion MakeErrorQuestion(const std::string& path, int operation, ErrorCause cause,
                                const platform::SystemError& error, const std::string& source = {},
                                const std::string& job = {});

// "1,234 bytes, modified 2027-01-03 22:10:05" (local time), "folder, modified ..." for a folder,
// "link, ..." for a symbolic link; "not found" when it cannot be examined.
std::string DescribeEntry(const std::string& path);

// Puts the question to the user from any thread (core/Report.h) and answers the ErrorAnswer.
int ErrorPrompt(const std::string& path, int operation, ErrorCause cause, const platform::SystemError& error,
                const std::string& source = {}, const std::string& job = {});

// The batch answers of one command, shared by every recursion level of it. Not thread-safe: one
// command runs on one worker. The abort flag is the handler's (set by Abort from the lister's
// thread too) and outlives this object.
class BatchAnswers {
public:
    explicit BatchAnswers(std::atomic<int>& abort) : m_abort(abort) {}

    // What the earlier answers decide for an item failing for `cause` without asking again.
    enum class Decision { Ask, Force, Skip };
    Decision Decide(ErrorCause cause) const;

    // Records `answer` for `cause`: its All and None bits replace that cause's earlier ones (a
    // plain OK or Skip clears them); Abort sets the abort flag. Other has no batch bits.
    void Store(ErrorCause cause, int answer);

    // Asks (through ErrorPrompt) unless Decide already knows, stores the answer and reads it:
    // Retry means try the item again (forcing/overwriting where the cause is about that); Skip
    // means leave it (the abort flag tells whether the command goes on).
    enum class Next { Retry, Skip };
    Next Answer(const std::string& path, int operation, ErrorCause cause, const platform::SystemError& error,
                const std::string& source = {});

    bool Aborted() const { return m_abort.load() != 0; }

    // The name the questions' captions give the command (MakeErrorQuestion's `job`).
    void SetJobName(std::string name) { m_jobName = std::move(name); }

private:
    struct Bits {
        bool all = false;
        bool none = false;
    };
    Bits& For(ErrorCause cause);
    const Bits& For(ErrorCause cause) const;

    std::atomic<int>& m_abort;  // not owned
    Bits m_exists;
    Bits m_readOnly;
    Bits m_noTrash;
    Bits m_other;  // never set
    std::string m_jobName;
};

}  // namespace moraine
