// Unpacking through a staging folder: an archive handler extracts everything into a fresh private
// folder on the target's volume, and PlaceStaged then puts each entry into the target as the copy
// engine would: no link standing in the target is ever followed (every step goes from opened
// folder to opened folder), an existing entry is replaced only when the user said so, and a link
// from the archive that points to an absolute place or out of the target is not made at all.
// Whatever the archive holds and whatever the target already holds, nothing is written outside
// the target.
//
// Threads: any one thread (a job worker); the callbacks are called on it.
#pragma once

#include "platform/SystemError.h"
#include "platform/TemporaryFiles.h"

#include <functional>
#include <string>
#include <vector>

namespace moraine {

// A fresh private folder (mode 0700, a hidden name of its own) inside a target folder, so on the
// target's volume: entries leave it by rename. The destructor removes it with whatever is left in
// it (links are removed, never followed). While it exists it is listed with the program's
// temporary files (platform/TemporaryFiles.h): one a killed run left is removed by the next start.
class StagingFolder {
public:
    StagingFolder() = default;
    ~StagingFolder();
    StagingFolder(StagingFolder&& other) noexcept;
    StagingFolder& operator=(StagingFolder&& other) noexcept;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Makes the folder inside `target`; not made (IsMade false, `error` set) when the target
    // refuses it.
    static StagingFolder Make(const std::string& target, platform::SystemError* error = nullptr);
    bool IsMade() const { return !m_path.empty(); }
    // Its absolute path, with a trailing "/".
    const std::string& Path() const { return m_path; }

private:
    void Remove();

    std::string m_path;
    int m_target = -1;  // the target folder, opened
};

// The hidden names staging folders get: kStagingPrefix and six random characters.
inline constexpr const char* kStagingPrefix = platform::kStagingFolderPrefix;

// Removes `path` (a folder) with everything in it; links inside are removed, never followed, and a
// link in the place of `path` itself is left alone. True when it is gone.
bool RemoveTree(const std::string& path);

struct PlacementCallbacks {
    // An entry of this name (relative to the target, "d/a.txt") is there already: answers an
    // ErrorAnswer (kAnswerOk, kAnswerAll, kAnswerNone, kAnswerSkip or kAnswerAbort). Without it,
    // nothing is replaced and the entries kept are named in `kept`.
    std::function<int(const std::string& name)> askReplace;
    // Read between entries: true stops the placing (what is placed stays, the rest goes with the
    // staging folder).
    std::function<bool()> aborted;
    // Entry `name` has come into `folder` (absolute, with a trailing "/"), a folder that was there
    // before: the target itself or a folder of it the archive's entries went into. Not called for
    // the entries of a folder that came whole.
    std::function<void(const std::string& folder, const std::string& name)> added;
};

struct PlacementResult {
    bool aborted = false;
    std::vector<std::string> kept;          // entries left as they were, as they were there already
    std::vector<std::string> refusedLinks;  // "name -> where it points": links not made
    std::vector<std::string> failures;      // "name: the system's text"
};

// Moves every entry of `staging` into `target` (both absolute folders on one volume), merging
// folders that exist in both. An entry that exists is replaced (a file, a link as a link) only
// after askReplace said so, and a folder is never replaced by a file; a folder of the archive
// replaces an existing file or link only after askReplace too. Links that point to an absolute
// path or, followed through the archive's own links, out of the target are removed from the
// staging folder first and named in `refusedLinks`.
PlacementResult PlaceStaged(const std::string& staging, const std::string& target, const PlacementCallbacks& callbacks);

// The message lines for what placing left to tell (kept entries, links not made, failures);
// empty when there is nothing.
std::string PlacementReport(const PlacementResult& result);

}  // namespace moraine
