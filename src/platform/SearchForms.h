// What the "Find" and "Synchronize folders" dialogs hand back: the fields as the user left them.
// The folder handler turns them into what it searches and compares with.
#pragma once

#include <cstdint>
#include <string>

namespace moraine {

// The "Find" dialog's fields. The texts are what was typed; the dialog has accepted them (see
// handlers/dir/FindCriteria.h for the rules), but a caller checks them again.
struct FindForm {
    std::string pattern;        // "Pattern": a wildcard pattern for the name, empty for every name
    std::string text;           // "Containing text", empty for no text search
    bool ignoreCase = true;     // "Ignore case"
    bool matchSize = false;     // "Match Size"
    bool greater = true;        // "Greater" (else "Less")
    std::string sizeKB;         // the kilobyte edit
    bool matchDate = false;     // "Match Date Modified"
    bool between = true;        // "Between" (else "During previous")
    std::string date1;          // "d.m.yyyy"
    std::string date2;
    bool byMonths = true;       // the months "During previous" (else the days one)
    std::string months;
    std::string days;
};

// The "Synchronize folders" choices: what a source entry is compared with its namesake by.
// Time: 0 not compared, 1 the source is newer, 2 older, 3 the same second. Size: 0 not compared,
// 1 the source is smaller, 2 larger, 3 the same size.
struct SynchronizeModes {
    std::uint8_t timeMode = 0;
    std::uint8_t sizeMode = 0;
    // "Entries without a counterpart": also select what exists only on this side, so that a Copy
    // afterwards brings the other folder up to date.
    bool unmatched = false;
};

}  // namespace moraine
