// The user functions' list, its store section and the first start's examples.
#include "settings/UserFunctions.h"

#include "settings/InternalFunctions.h"
#include "settings/Profile.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace moraine {

namespace {

// Keeps the user-defined commands in a vector and carries them to and from numbered values in one
// store section. Ids come from a fixed range and stay with a function, while the number in a
// value's name is just its place in the list at the last save. Load checks each entry and skips
// bad ones; Save writes the list without gaps and removes what a longer earlier list left behind.
// FunctionLabel and KnownCommand join these ids with the built-in commands, so callers can treat
// both kinds alike.
constexpr const char* kSection = "UserFunctions";

// Key(3, "Id") gives "03_Id". Two digits are a minimum width, not a limit.
std::string Key(int index, const char* name)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d_%s", index, name);
    return buffer;
}

// Shared by Add and Load, so entries coming in by either way obey the same lengths, counted in
// chars.
void CutToBounds(UserFunction& f)
{
    if (f.name.size() > kUserFunctionNameLength)
        f.name.resize(kUserFunctionNameLength);
    if (f.program.size() > kUserProgramLength)
        f.program.resize(kUserProgramLength);
    if (f.arguments.size() > kUserArgumentsLength)
        f.arguments.resize(kUserArgumentsLength);
}

// The ten values that make up one stored entry. Save writes them by name and uses this list to
// delete them, so a value added there must be added here as well or it stays behind when the list
// shrinks.
constexpr const char* kValueNames[]
    = { "Id", "Name", "Program", "Arguments", "Folder", "Output", "Ask", "Reread", "VirtualKey", "Modifiers" };

UserFunction Example(int id, const char* name, const char* program, const char* arguments, RunOutput output)
{
    UserFunction f;
    f.id = id;
    f.name = name;
    f.program = program;
    f.arguments = arguments;
    f.output = output;
    return f;
}

} // namespace

// The pointer leads into the vector: adding, removing or loading functions can make it invalid, so
// don't keep it across those calls.
const UserFunction* UserFunctionList::Find(int id) const
{
    const auto it = std::find_if(functions.begin(), functions.end(), [id](const UserFunction& f) { return f.id == id; });
    return it == functions.end() ? nullptr : &*it;
}

UserFunction* UserFunctionList::Find(int id)
{
    // as_const picks the const overload; without it this function would call itself forever.
    // Casting const away is allowed because the object is not const here.
    return const_cast<UserFunction*>(std::as_const(*this).Find(id));
}

// Gives the lowest id not in use, so the id of a removed function is handed out again. 0 means the
// range is full.
int UserFunctionList::FreeId() const
{
    for (int id = kFirstUserFunctionId; id <= kLastUserFunctionId; ++id)
        if (!Find(id))
            return id;
    return 0;
}

int UserFunctionList::Add(UserFunction function)
{
    const int id = FreeId();
    if (id == 0)
        return 0;
    // Whatever id the caller had set is replaced. When no id is free the list stays as it was and
    // 0 is returned.
    function.id = id;
    CutToBounds(function);
    functions.push_back(std::move(function));
    return id;
}

bool UserFunctionList::Remove(int id)
{
    const auto it = std::find_if(functions.begin(), functions.end(), [id](const UserFunction& f) { return f.id == id; });
    if (it == functions.end())
        return false;
    functions.erase(it);
    return true;
}

void UserFunctionList::Load(const Profile& profile)
{
    const int count = profile.ReadInt(kSection, "Count", -1);
    // A missing Count means the list was never saved and brings the examples. A stored 0 is a list
    // the user emptied, and it stays empty.
    if (count < 0) {
        *this = Examples();
        return;
    }
    functions.clear();
    terminal = profile.ReadString(kSection, "Terminal", "");
    // A terminal command that is too long is dropped whole, unlike the other texts, which
    // CutToBounds shortens.
    if (terminal.size() > kUserProgramLength)
        terminal.clear();
    const int n = std::min(count, kMaxUserFunctions);
    for (int i = 0; i < n; ++i) {
        UserFunction f;
        f.id = profile.ReadInt(kSection, Key(i, "Id"), 0);
        // Of two entries with the same id the first one wins. Skipping makes later functions move
        // up in the list, and the next Save numbers them anew.
        if (!IsUserFunctionId(f.id) || Find(f.id))
            continue; // a damaged entry: its buttons and keys show nothing rather than another's
        f.name = profile.ReadString(kSection, Key(i, "Name"), "");
        f.program = profile.ReadString(kSection, Key(i, "Program"), "");
        f.arguments = profile.ReadString(kSection, Key(i, "Arguments"), "");
        const int folder = profile.ReadInt(kSection, Key(i, "Folder"), 0);
        f.folder = folder == 1 ? RunFolder::Destination : RunFolder::Source;
        const int output = profile.ReadInt(kSection, Key(i, "Output"), 0);
        f.output = output >= 0 && output <= 2 ? static_cast<RunOutput>(output) : RunOutput::Log;
        f.askArguments = profile.ReadInt(kSection, Key(i, "Ask"), 0) != 0;
        f.rereadListers = profile.ReadInt(kSection, Key(i, "Reread"), 0) != 0;
        const int key = profile.ReadInt(kSection, Key(i, "VirtualKey"), 0);
        const int modifiers = profile.ReadInt(kSection, Key(i, "Modifiers"), 0);
        // Key and modifiers are checked separately, and 0 stands for none: a key of 300 becomes 0,
        // while a modifiers value of 3 beside it is kept.
        f.virtualKey = key > 0 && key <= 0xFF ? static_cast<std::uint16_t>(key) : 0;
        f.modifiers = modifiers > 0 && modifiers <= 0x0F ? static_cast<std::uint16_t>(modifiers) : 0;
        CutToBounds(f);
        functions.push_back(std::move(f));
    }
}

void UserFunctionList::Save(Profile& profile) const
{
    const int count = static_cast<int>(functions.size());
    // Must be read before the next line overwrites it, as it tells how many old entries to clear:
    // with 5 stored and 3 now, the values of "03_" and "04_" are deleted at the end. The clamp
    // keeps a damaged number from making that loop run far too long.
    const int stored = std::clamp(profile.ReadInt(kSection, "Count", 0), 0, kMaxUserFunctions);
    profile.WriteInt(kSection, "Count", count);
    profile.WriteString(kSection, "Terminal", terminal);
    for (int i = 0; i < count; ++i) {
        const UserFunction& f = functions[static_cast<std::size_t>(i)];
        profile.WriteInt(kSection, Key(i, "Id"), f.id);
        profile.WriteString(kSection, Key(i, "Name"), f.name);
        profile.WriteString(kSection, Key(i, "Program"), f.program);
        profile.WriteString(kSection, Key(i, "Arguments"), f.arguments);
        profile.WriteInt(kSection, Key(i, "Folder"), static_cast<int>(f.folder));
        profile.WriteInt(kSection, Key(i, "Output"), static_cast<int>(f.output));
        profile.WriteInt(kSection, Key(i, "Ask"), f.askArguments ? 1 : 0);
        profile.WriteInt(kSection, Key(i, "Reread"), f.rereadListers ? 1 : 0);
        profile.WriteInt(kSection, Key(i, "VirtualKey"), f.virtualKey);
        profile.WriteInt(kSection, Key(i, "Modifiers"), f.modifiers);
    }
    // Entries a shorter list no longer has leave the store with it.
    for (int i = count; i < stored; ++i)
        for (const char* name : kValueNames)
            profile.DeleteValue(kSection, Key(i, name));
}

UserFunctionList UserFunctionList::Examples()
{
    UserFunctionList list;
    const int first = kFirstUserFunctionId;
    list.functions.push_back(Example(first, "Terminal here", "", "", RunOutput::Terminal));
    list.functions.push_back(Example(first + 1, "SHA-256 sums", "sha256sum", "-- %n", RunOutput::Log));
    list.functions.push_back(Example(first + 2, "Compare (diff)", "diff", "-u -- %s", RunOutput::Log));
    return list;
}

// A user function without a name is shown by its program, cut to the length of a name. A user id
// that is not in the list falls through to InternalFunctionName.
std::string FunctionLabel(int id, const UserFunctionList& user)
{
    if (const UserFunction* f = IsUserFunctionId(id) ? user.Find(id) : nullptr)
        return f->name.empty() ? f->program.substr(0, kUserFunctionNameLength) : f->name;
    return std::string(InternalFunctionName(id));
}

bool KnownCommand(int id, const UserFunctionList& user)
{
    return !InternalFunctionName(id).empty() || (IsUserFunctionId(id) && user.Find(id));
}

} // namespace moraine
