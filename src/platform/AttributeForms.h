// What the "Set Attributes" and "TimeStamp" dialogs show and hand back. The folder handler fills
// them from an entry and turns the answers into changes of that entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace moraine {

// The state of one of the dialog's check boxes.
enum CheckState : int {
    kCheckOff = 0,
    kCheckOn = 1,
    kCheckMixed = 2, // group mode only: some of the entries have it
};

// "Set Attributes": the four attribute boxes and "Compressed", for one entry or (group mode) for
// many at once. The dialog answers IDOK (1), IDCANCEL (2) or IDABORT (3), with the boxes as the
// user left them.
struct AttributesForm {
    std::string text; // UTF-8 for display: the entry's name, or "%d files, %d folders"
    int archived = kCheckOff;
    int readOnly = kCheckOff;
    int hidden = kCheckOff;
    int system = kCheckOff;
    int compressed = kCheckOff; // read only when `compressible`
    bool compressible = false; // enables "Compressed"
    bool groupMode = false; // three-state boxes
    bool abortEnabled = false;
    std::vector<int> icons; // up to three indexes of the system image list, drawn overlapping
};

// One of the TimeStamp dialog's three groups.
struct TimeStampGroup {
    bool apply = false; // "Apply this time"
    bool now = false; // "Set to current time"
    std::string date; // "d.m.yyyy"
    std::string time; // "hh:mm:ss"
    bool enabled = true; // false: shown, but nothing in it can be changed
};

// "TimeStamp": the entry's three times. The dialog answers kStampOk, kStampCancel, kStampAbort or
// kStampDoAll, with the groups as the user left them; it accepts OK and "Do All" only when every
// date and time it is to apply reads as one (handlers/dir/TimeStampFields.h).
struct TimeStampForm {
    enum Group { Creation = 0, Accessed = 1, Modified = 2 };
    std::string name; // UTF-8 for display; the caption is "TimeStamp " and the name
    std::array<TimeStampGroup, 3> groups;
    bool doAllEnabled = false; // enables "Do All" and Abort
};

// The groups' titles, in the order of TimeStampForm::Group.
inline constexpr const char* kStampGroupTitles[3]
    = { "Creation time", "Last accessed time", "Last modified time" };

inline constexpr int kStampOk = 1;
inline constexpr int kStampCancel = 2;
inline constexpr int kStampAbort = 3;
inline constexpr int kStampDoAll = 4;

} // namespace moraine
