// The user's own functions ("UserFunctions"): a program run on the source lister's selection,
// with arguments written with placeholders, from a panel button, a drop-down list, the Tools menu
// or a hotkey, exactly where an internal function could be. Each has a command id of its own,
// kFirstUserFunctionId and up, kept with it: deleting one never renumbers the others, so the
// buttons and keys that name them stay right. User-interface threads only.
#pragma once

#include "settings/InternalFunctions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moraine {

class Profile;

// Clear of every id the frame knows already: the functions (101..126), the lister's and view's
// own controls (1001..1025), the hotkey commands (1124..1224) and the bookmarks (2000 on).
inline constexpr int kFirstUserFunctionId = 1301;
inline constexpr int kMaxUserFunctions = 99;
inline constexpr int kLastUserFunctionId = kFirstUserFunctionId + kMaxUserFunctions - 1;

// Bounds of the stored texts: a name is a button label; a program is one path; the arguments
// one line.
inline constexpr std::size_t kUserFunctionNameLength = 19;
inline constexpr std::size_t kUserProgramLength = 4096;
inline constexpr std::size_t kUserArgumentsLength = 4096;

constexpr bool IsUserFunctionId(int id)
{
    return id >= kFirstUserFunctionId && id <= kLastUserFunctionId;
}

// Whether a button or menu entry of `id` can run something: an internal function with an
// operation, or a user function (one that no longer exists does nothing when run).
constexpr bool CommandRuns(int id)
{
    return FunctionHasOperation(id) || IsUserFunctionId(id);
}

// Where the program runs: the source lister's folder or the destination's.
enum class RunFolder : int { Source = 0, Destination = 1 };
// What becomes of the program's output: into the log view (the lister waits for it, Escape stops
// it), in a terminal window of its own, or nowhere (a program with windows of its own).
enum class RunOutput : int { Log = 0, Terminal = 1, Detached = 2 };

struct UserFunction {
    int id = 0;
    std::string name; // the button label, at most 19 characters
    std::string program; // a name looked up on PATH, or a path; empty in a terminal: the terminal alone
    std::string arguments; // with placeholders (handlers/UserRun.h)
    RunFolder folder = RunFolder::Source;
    RunOutput output = RunOutput::Log;
    bool askArguments = false; // asks for more arguments before each run (%a, else at the end)
    bool rereadListers = false; // both listers read their folders again when it has ended (Log)
    std::uint16_t virtualKey = 0; // its hotkey, as the internal functions' (0 = none)
    std::uint16_t modifiers = 0;

    bool operator==(const UserFunction&) const = default;
};

class UserFunctionList {
public:
    // The functions in the order the lists show them.
    std::vector<UserFunction> functions;
    // The terminal program the user chose; empty: $TERMINAL, else x-terminal-emulator.
    std::string terminal;

    const UserFunction* Find(int id) const;
    UserFunction* Find(int id);
    // The lowest id no function has; 0 when all kMaxUserFunctions are taken.
    int FreeId() const;
    // Appends `function` under a free id (its own id is ignored) with its texts cut to their
    // bounds; the new id, or 0 when the list is full.
    int Add(UserFunction function);
    // False when no function has `id`.
    bool Remove(int id);

    // "UserFunctions": "Count", and per function i "%02d_Id", "%02d_Name", "%02d_Program",
    // "%02d_Arguments", "%02d_Folder", "%02d_Output", "%02d_Ask", "%02d_Reread",
    // "%02d_VirtualKey", "%02d_Modifiers"; "Terminal". Without a stored count (a first start)
    // the examples. A value out of range gives its default; an entry whose id is out of range or
    // taken already is dropped; at most kMaxUserFunctions are read.
    void Load(const Profile& profile);
    // Writes the list and deletes the values of entries past its end.
    void Save(Profile& profile) const;

    // What a first start offers: a terminal in the source folder, SHA-256 sums of the selection
    // and a diff of two selected files, both into the log view.
    static UserFunctionList Examples();

    bool operator==(const UserFunctionList&) const = default;
};

// The label a button, a drop-down entry or a menu item shows for `id`: an internal function's
// name, a user function's name, or "" for an id nobody has.
std::string FunctionLabel(int id, const UserFunctionList& user);

// Whether `id` names an internal function or one of `user`.
bool KnownCommand(int id, const UserFunctionList& user);

} // namespace moraine
