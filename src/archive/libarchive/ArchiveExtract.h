// Extracting members of an archive read through libarchive into a folder, in one pass over the
// archive. Everything is first written into a private staging folder made inside the destination
// (so on its volume, see archive/staging), through file descriptors that never follow a link, and
// PlaceStaged then puts each entry in place, replacing nothing unless the user says so. A file at
// the top goes straight in where the file system makes unnamed files: written as one and linked
// to its name when complete, which never replaces anything either. What is never written:
// names with "..", links whose target is absolute or leads out of the destination, devices, pipes
// and sockets, hard links to members not extracted with them, and encrypted members. Set-user-id,
// set-group-id and sticky bits are dropped, ownership is not restored, the umask applies.
#pragma once

#include "archive/staging/StagedPlacement.h"

#include <functional>
#include <string>
#include <vector>

namespace moraine {

struct ArchiveExtractRequest {
    std::string archive;                // the archive file
    std::string destination;            // the folder to extract into
    // The folder inside the archive whose members land in `destination` ("" the top): a member
    // "base/x/y" becomes "destination/x/y". Members outside it are passed over.
    std::string base;
    // Clean member names (folders bring everything below them); empty: everything below `base`.
    std::vector<std::string> members;
};

struct ArchiveExtractCallbacks {
    // `name` (relative to the destination) exists: answers an ErrorAnswer (kAnswerOk, kAnswerAll,
    // kAnswerNone, kAnswerSkip, kAnswerAbort). Without it nothing is replaced.
    std::function<int(const std::string& name)> askReplace;
    // A member was written (its name below the destination).
    std::function<void(const std::string& name)> progress;
    // Checked between members and while placing: true stops; what is in place stays.
    std::function<bool()> aborted;
    // Entry `name` came into `folder` (absolute, trailing "/"), a folder that was there before.
    std::function<void(const std::string& folder, const std::string& name)> added;
};

struct ArchiveExtractResult {
    std::string failure;                   // nothing could be done: the archive or the folder
    std::string damage;                    // libarchive stopped reading partway: its message
    int written = 0;                       // members written
    std::vector<std::string> refusedNames; // stored names with ".." parts
    std::vector<std::string> refusedLinks; // "name -> target" of links not made
    std::vector<std::string> specials;     // devices, pipes, sockets
    std::vector<std::string> encrypted;    // members that need a password
    std::vector<std::string> failed;       // "name: reason"
    PlacementResult placement;             // what putting the entries in place left to say
    bool aborted = false;
};

ArchiveExtractResult ExtractArchive(const ArchiveExtractRequest& request, const ArchiveExtractCallbacks& callbacks);

// The message for the user about what was not extracted and why; "" when all went well.
std::string ArchiveExtractReport(const ArchiveExtractResult& result);

}  // namespace moraine
