// Extracting members of a zip archive with unzip: the conversation with it (its replace and
// disk-full questions answered, its result lines reported), split into runs that fit the system's
// argument limit, and what it left to tell the user.
#pragma once

#include "archive/staging/StagedPlacement.h"
#include "platform/ChildProcess.h"

#include <functional>
#include <string>
#include <vector>

namespace moraine {

struct ExtractRequest {
    std::string archive;                // absolute path of the archive
    std::string destination;            // absolute path of the folder to extract into
    std::vector<std::string> members;   // names as the listing shows them; empty: every member
    bool neverOverwrite = false;        // existing files are kept without asking, and named as kept
    std::size_t argumentLimit = 0;      // bytes of member arguments per run; 0: the system's
    // ExtractAndPlace: the folder inside the archive ("docs/sub/") the members are taken from; its
    // entries are put into the destination by their names in it, without the folder's path.
    std::string within;
};

struct ExtractCallbacks {
    // unzip asks whether to replace `name` (relative to the destination): answers an ErrorAnswer
    // (kAnswerOk, kAnswerAll, kAnswerNone, kAnswerSkip or kAnswerAbort). Without it, nothing is
    // replaced.
    std::function<int(const std::string& name)> askReplace;
    // A member is done: unzip's result line, its blanks trimmed.
    std::function<void(const std::string& line)> progress;
    // Read between unzip's lines: true stops the extraction (unzip is killed while it waits).
    std::function<bool()> aborted;
    // ExtractAndPlace: an entry has come into a folder that was there before (PlacementCallbacks).
    std::function<void(const std::string& folder, const std::string& name)> added;
};

struct ExtractResult {
    bool started = false;
    std::string startFailure;         // the message when unzip could not be started
    int exitCode = 0;                 // the worst of the runs (0 when all went well)
    bool aborted = false;             // stopped by Abort or by the abort flag
    bool diskFull = false;            // a write failed; the partial file was removed
    std::vector<std::string> lines;   // unzip's lines other than results and questions
    std::vector<std::string> encrypted;  // members skipped because they need a password
    // What putting the entries in place left to say: files kept as they were (also those of
    // never-overwrite runs of ExtractMembers), links not made, entries that could not be placed.
    PlacementResult placement;
};

// Extracts on the calling thread, blocking until unzip has ended. Member names go to unzip as
// literal patterns; members of a long selection go in several runs, each under the argument limit.
ExtractResult ExtractMembers(const ExtractRequest& request, const ExtractCallbacks& callbacks);

// Extracts into a staging folder made inside the destination and then puts every entry in place
// (archive/staging): no link in the destination is followed, an existing entry is replaced only
// after askReplace (never with neverOverwrite: it is kept and named), links that lead out of the
// destination are not made. After an abort or a start failure nothing is placed.
ExtractResult ExtractAndPlace(const ExtractRequest& request, const ExtractCallbacks& callbacks);

// The message for what unzip left to say (errors, warnings, members skipped for a password,
// files kept as they were, links not made); empty when there is nothing to tell.
std::string ExtractReport(const ExtractResult& result);

// "<program> returned errorcode <code>.\n\n" and `lines`.
std::string ErrorCodeText(const char* program, int code, const std::string& lines);

// The text of a result line for the user: "inflating: a.txt" and the like.
std::string TrimmedLine(const std::string& line);

}  // namespace moraine
