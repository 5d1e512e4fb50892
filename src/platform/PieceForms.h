// What the "Split file" and "File filter" dialogs hand back: the fields as the user left them.
#pragma once

#include <cstdint>
#include <string>

namespace moraine {

// "Split file": the file it asks about, and the piece size as typed (handlers/fileops/Pieces.h
// reads it; the dialog accepts only text that reads as a size).
struct SplitForm {
    std::string fileName;      // shown, not edited
    std::uint64_t fileSize = 0;
    std::string pieceSize = "100 MiB";
};

// "File filter": the wildcard patterns (several separated by ";"), whether the matching rows are
// shown or hidden, and whether folders are filtered too (otherwise they always show).
struct FilterForm {
    std::string pattern;
    bool hideMatching = false;  // "Hide matching" (else "Show only matching")
    bool foldersToo = false;    // "Folders too"
};

}  // namespace moraine
