// The settings store: the tree in memory, its text file, and the atomic save.
//
// The file is plain text, one line each:
//   ; Moraine settings store, format 1
//   [Software\Vorlund\Moraine\moraine.INI\Main]
//   "CacheSize"=dword:0000000a
//   "CustomTime"="%d-%m-%Y %H:%M"
//   ; end
// The closing line lets a truncated file be told from a complete one.
#include "platform/Store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine::platform {

// Keeps settings as a tree of keys in memory and mirrors it to one text file. Reads and edits work
// on the tree under m_mutex; an edit that alters something is also queued in m_changes, which
// passes through Changed to SaveLocked and WriteFile, at once, at the end of a batch or when a
// scheduled save runs. WriteFile replays the queue over the file if another process replaced it
// meanwhile, then swaps in a finished temporary file. The queue is emptied only after that swap,
// so a failed save is retried by the next one.
struct Store::Key {
    std::map<std::string, Value, std::less<>> values;
    std::map<std::string, std::unique_ptr<Key>, std::less<>> subkeys;

    std::unique_ptr<Key> Clone() const
    {
        auto copy = std::make_unique<Key>();
        copy->values = values;
        for (const auto& [name, sub] : subkeys)
            copy->subkeys.emplace(name, sub->Clone());
        return copy;
    }
};

// One edit as data, so that WriteFile can repeat it on a tree freshly read from disk. `name` and
// `value` stay empty for the kinds that don't use them: AddKey and RemoveKey carry only `key`,
// RemoveValue carries no value.
struct Store::Change {
    enum class Kind { SetValue, RemoveValue, AddKey, RemoveKey } kind;
    std::string key;
    std::string name;
    Value value;
};

namespace {

// Parse compares this line as a whole, so any change to its text makes it refuse every store
// written before the change.
constexpr std::string_view kHeader = "; Moraine settings store, format 1";
constexpr std::string_view kTrailer = "; end";
// Far beyond any real store; a bigger file is not read into memory.
constexpr off_t kMaxFileSize = 16 << 20;
// Far deeper than any real key; bounds the recursion over a damaged file's tree.
constexpr size_t kMaxKeyDepth = 256;

using Key = Store::Key;
using Value = Store::Value;

// A backslash would split the name in two, and a line break would cut the file's "[...]" line,
// which is written without escapes. Bytes from 0x80 up pass, so UTF-8 names are allowed.
bool ValidName(std::string_view name)
{
    if (name.empty())
        return false;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be negative
    // and count as a control character.
    return std::none_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return c == '\\' || u < 0x20 || u == 0x7F;
    });
}

// Splits "a\b\c" into its names; nullopt when a name is invalid. "" is the root.
std::optional<std::vector<std::string_view>> SplitPath(std::string_view path)
{
    std::vector<std::string_view> names;
    if (path.empty())
        return names;
    size_t start = 0;
    while (true) {
        size_t end = path.find('\\', start);
        std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (!ValidName(name))
            return std::nullopt;
        names.push_back(name);
        // Checked after the push, so 256 names pass and the 257th is refused.
        if (names.size() > kMaxKeyDepth)
            return std::nullopt;
        if (end == std::string_view::npos)
            return names;
        // After a trailing backslash `start` equals the length, the next name is empty and
        // ValidName refuses it: "a\" is invalid, and so are "\a" and "a\\b" with two separators in
        // a row.
        start = end + 1;
    }
}

// Walks down without creating anything; null means either an invalid path or a missing key. The
// pointer belongs to the tree and dies with the key or any key above it. The empty path gives the
// root itself.
Key* FindIn(Key* root, std::string_view path)
{
    auto names = SplitPath(path);
    if (!names)
        return nullptr;
    Key* key = root;
    for (std::string_view name : *names) {
        // The maps compare with std::less<>, so a string_view is looked up without building a
        // std::string.
        auto it = key->subkeys.find(name);
        if (it == key->subkeys.end())
            return nullptr;
        key = it->second.get();
    }
    return key;
}

// Like FindIn, but fills in each missing level. The whole path is checked before the first
// insertion, so an invalid one leaves the tree untouched and gives null.
Key* MakeIn(Key* root, std::string_view path)
{
    auto names = SplitPath(path);
    if (!names)
        return nullptr;
    Key* key = root;
    for (std::string_view name : *names) {
        // operator[] inserts an empty pointer for a new name; it must be filled before the walk
        // goes on, since the other functions follow these pointers without a null check.
        auto& slot = key->subkeys[std::string(name)];
        if (!slot)
            slot = std::make_unique<Key>();
        key = slot.get();
    }
    return key;
}

// Removes the key with everything below it; true only when something was there to remove.
bool RemoveIn(Key* root, std::string_view path)
{
    // The root has no parent to be erased from, so it is emptied in place and the pointer to it
    // stays valid.
    if (path.empty()) {
        bool had = !root->values.empty() || !root->subkeys.empty();
        root->values.clear();
        root->subkeys.clear();
        return had;
    }
    size_t cut = path.rfind('\\');
    // For "a\b\c" the parent is "a\b" and the leaf "c"; for "a" there is no separator and the
    // parent is the root.
    Key* parent = cut == std::string_view::npos ? root : FindIn(root, path.substr(0, cut));
    if (!parent)
        return false;
    std::string_view leaf = cut == std::string_view::npos ? path : path.substr(cut + 1);
    auto it = parent->subkeys.find(leaf);
    if (it == parent->subkeys.end())
        return false;
    parent->subkeys.erase(it);
    return true;
}

// --- Text form

void AppendQuoted(std::string& out, std::string_view text)
{
    // Used for control characters without a short escape: byte 0x1b is written as \x1b, 1 from the
    // high four bits and b from the low four. TakeQuoted must understand every escape produced
    // here.
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                out += "\\x";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The digit's value from 0 to 15, or -1 for any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted string at the start of `line`; returns the text and removes it from `line`.
std::optional<std::string> TakeQuoted(std::string_view& line)
{
    // `line` is shortened only when the closing quote is found; after a failure it still holds the
    // whole input.
    if (line.empty() || line[0] != '"')
        return std::nullopt;
    std::string text;
    size_t i = 1;
    while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
            line.remove_prefix(i);
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the string is unfinished.
        if (i >= line.size())
            return std::nullopt;
        char e = line[i++];
        switch (e) {
        case '\\':
            text += '\\';
            break;
        case '"':
            text += '"';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        case 'x': {
            // Both digits must be there before they are read; "\x1" at the end of the line is
            // refused.
            if (i + 2 > line.size())
                return std::nullopt;
            int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            text += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        // An unknown escape makes the line unreadable instead of being kept as plain text, so a
        // damaged file is noticed.
        default:
            return std::nullopt;
        }
    }
    // The line ended before the closing quote.
    return std::nullopt;
}

// Writes the key's own lines first and then its subkeys, depth first. Values must directly follow
// their own "[...]" line, because Parse assigns a value to the last key line it saw.
void AppendKey(std::string& out, const std::string& path, const Key& key)
{
    // A key without values that has subkeys is implied by their lines; writing it anyway would
    // repeat every long path once per level, and a deep tree would grow past what can be read.
    if (!key.values.empty() || (!path.empty() && key.subkeys.empty())) {
        // Values directly in the root come under "[]", which Parse turns back into the empty path.
        // A key with neither values nor subkeys still gets its line, or it would vanish on the
        // next load; an empty root gets none.
        out += '[';
        out += path;
        out += "]\n";
    }
    for (const auto& [name, value] : key.values) {
        AppendQuoted(out, name);
        out += '=';
        if (value.isInt) {
            // "dword:" takes 6 characters, the digits 8 and the terminator 1, so 15 of the 16
            // bytes are used. The unsigned cast writes -1 as ffffffff, and ParseValue casts it
            // back.
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<uint32_t>(value.number));
            out += buffer;
        } else {
            AppendQuoted(out, value.text);
        }
        out += '\n';
    }
    for (const auto& [name, sub] : key.subkeys)
        AppendKey(out, path.empty() ? name : path + '\\' + name, *sub);
}

std::string Serialize(const Key& root)
{
    std::string out;
    out += kHeader;
    out += '\n';
    AppendKey(out, {}, root);
    out += kTrailer;
    out += '\n';
    return out;
}

std::optional<Value> ParseValue(std::string_view text)
{
    Value value;
    if (text.starts_with("dword:")) {
        text.remove_prefix(6);
        uint32_t number = 0;
        // Exactly eight digits, as AppendKey writes them: a number that lost some digits is
        // refused instead of being read as a smaller one.
        if (text.size() != 8)
            return std::nullopt;
        // from_chars stops quietly at the first character that is no digit, so `end` has to be
        // compared too; "0000000g" fails there.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
        if (ec != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        value.isInt = true;
        value.number = static_cast<int32_t>(number);
        return value;
    }
    auto quoted = TakeQuoted(text);
    // TakeQuoted removed what it read, so anything still in `text` stands behind the closing quote
    // and makes the value invalid.
    if (!quoted || !text.empty())
        return std::nullopt;
    value.text = std::move(*quoted);
    return value;
}

// Parses the whole file; nullopt with a reason on the first fault.
std::unique_ptr<Key> Parse(std::string_view data, std::string& reason)
{
    // The tree is built apart from the store's own and handed over only when the whole file was
    // good, so a fault halfway never leaves half the settings in use.
    auto root = std::make_unique<Key>();
    Key* current = nullptr;
    bool sawHeader = false, sawTrailer = false;
    size_t lineNumber = 0;
    while (!data.empty()) {
        size_t end = data.find('\n');
        // Serialize ends each line with a line feed, so a last line without one was cut off.
        if (end == std::string_view::npos) {
            reason = "the last line is incomplete";
            return nullptr;
        }
        std::string_view line = data.substr(0, end);
        data.remove_prefix(end + 1);
        ++lineNumber;
        // Accepts a file whose lines end in CR LF, as some editors save them.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        auto fail = [&](const char* what) {
            reason = std::string(what) + " in line " + std::to_string(lineNumber);
            return nullptr;
        };
        if (!sawHeader) {
            if (line != kHeader)
                return fail("not a settings store: unknown first line");
            sawHeader = true;
            continue;
        }
        // Blank lines may follow the end mark, but any text there is a fault.
        if (sawTrailer) {
            if (!line.empty())
                return fail("text after the end mark");
            continue;
        }
        if (line == kTrailer) {
            sawTrailer = true;
            continue;
        }
        // This must come after the test for the end mark, which itself begins with a semicolon and
        // would otherwise be skipped as a comment.
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                return fail("a key line without its closing bracket");
            // MakeIn returns the existing key when a key line appears twice, so both blocks fill
            // the same key.
            current = MakeIn(root.get(), line.substr(1, line.size() - 2));
            if (!current)
                return fail("an invalid key name");
            continue;
        }
        if (!current)
            return fail("a value outside any key");
        auto name = TakeQuoted(line);
        if (!name || line.empty() || line[0] != '=')
            return fail("a value line without a quoted name and '='");
        line.remove_prefix(1);
        auto value = ParseValue(line);
        if (!value)
            return fail("an unreadable value");
        // If a name appears twice in a key, the later line wins.
        current->values[std::move(*name)] = std::move(*value);
    }
    if (!sawHeader) {
        reason = "the file is empty";
        return nullptr;
    }
    if (!sawTrailer) {
        reason = "the file is truncated (its end mark is missing)";
        return nullptr;
    }
    return root;
}

// --- Files

std::string Stamp(const std::string& path)
{
    // Device, inode, size and modification time in one string, compared only for equality. A save
    // renames a new file into place, so the inode normally tells it apart even at equal size and
    // time. stat follows a symbolic link, so the stamp describes the file the link leads to. An
    // empty result means that the file could not be examined, usually because it is missing.
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size)
        + ':' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
}

enum class ReadResult { Ok, Missing, Failed };

// A missing file has its own result because it is the normal first start, while Failed comes with
// a reason for the user.
ReadResult ReadWhole(const std::string& path, std::string& data, std::string& reason)
{
    // Non-blocking, so a FIFO or a device in the store's place is refused at once instead of
    // holding the start until some other program writes to it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        reason = std::strerror(errno);
        return ReadResult::Failed;
    }
    struct stat st { };
    // Asked of the open descriptor, not of the path, so the file checked is the one read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        reason = "not a regular file of a plausible size";
        ::close(fd);
        return ReadResult::Failed;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    data.clear();
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = std::strerror(errno);
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
        // Checked again while reading, since the file may grow after fstat reported its size.
        if (data.size() > static_cast<size_t>(kMaxFileSize)) {
            reason = "the file is too big";
            ::close(fd);
            return ReadResult::Failed;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

// write may take only part of the data, so the loop continues with the rest. A result of 0 counts
// as a failure, as repeating it might never end.
bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string ParentFolder(const std::string& path)
{
    size_t cut = path.rfind('/');
    // "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".". The results "/" and "." are
    // their own parents, which is what ends the recursion in MakePrivateFolders.
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut == 0 ? 1 : cut);
}

// The file a save replaces: the store itself, or where its symbolic link leads (a store kept with
// the user's other dotfiles elsewhere stays a link, and the file it names is replaced there).
std::string WriteTarget(const std::string& path)
{
    std::string current = path;
    // The limit ends the walk on links that point at each other.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st { };
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        // Some file systems report size 0 for a link, hence the 4096. The extra byte reveals
        // truncation: readlink cuts silently, so a result that fills the buffer may be incomplete
        // and is not followed.
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size())
            return current;
        link.resize(static_cast<size_t>(n));
        // A relative link counts from the folder holding it: "/c/x.conf" leading to "../d/x.conf"
        // becomes "/c/../d/x.conf".
        current = link.front() == '/' ? link : ParentFolder(current) + '/' + link;
    }
    return current;
}

// Makes the folders up to `folder` that are missing, each readable by this user only (whatever
// the umask says): the settings are nobody else's business.
bool MakePrivateFolders(const std::string& folder, std::string& reason)
{
    struct stat st { };
    // A folder that already exists is accepted as it is, with its permissions unchanged.
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        reason = folder + " is not a folder";
        return false;
    }
    std::string parent = ParentFolder(folder);
    if (parent != folder && !MakePrivateFolders(parent, reason))
        return false;
    // EEXIST is no failure: another process may have made the folder since the stat above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = folder + ": " + std::strerror(errno);
        return false;
    }
    ::chmod(folder.c_str(), 0700);
    return true;
}

// A save writes only into a folder and a file of this user's own: a store (or its folder) linked
// into another user's folder must not replace that user's file, nor leave files there. A path
// that does not exist (a file not made yet) is no one else's.
bool OwnedHere(const std::string& path, std::string& reason)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || st.st_uid == ::geteuid())
        return true;
    reason = path + " belongs to another user: the settings are not saved there and stay in memory";
    return false;
}

// Holds an advisory lock on "<store>.lock" while it lives, so two processes never interleave
// their read-modify-write of the same store.
class FileLock {
public:
    explicit FileLock(const std::string& path)
    {
        // The lock sits on a file of its own because each save replaces the store: a lock on the
        // store would stay with the old inode, and the next process would lock the new one without
        // waiting.
        m_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
        }
    }
    ~FileLock()
    {
        // Closing the descriptor releases the lock. The lock file itself stays, since removing it
        // could leave two processes holding locks on different files of the same name.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

// A save writes "<store>.tmp-XXXXXX" (mkostemp's six letters and digits) and renames it over the
// store. Only names of exactly that form are ours; anything else beside the store (the user's own
// "Moraine.conf.backup") is left alone.
constexpr std::string_view kTempInfix = ".tmp-";

// For the store "Moraine.conf" this accepts "Moraine.conf.tmp-a1B2c3" but neither
// "Moraine.conf.tmp-old" nor "Moraine.conf.backup". The length is compared first, so the substr
// calls below stay in range.
bool IsOwnTempName(std::string_view name, std::string_view storeName)
{
    if (name.size() != storeName.size() + kTempInfix.size() + 6 || !name.starts_with(storeName)
        || name.substr(storeName.size(), kTempInfix.size()) != kTempInfix)
        return false;
    std::string_view tail = name.substr(storeName.size() + kTempInfix.size());
    return std::all_of(tail.begin(), tail.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Temporary files left by a save that was killed; safe to remove while the lock is held, since
// no other save can be running.
void RemoveStaleTempFiles(const std::string& path)
{
    namespace fs = std::filesystem;
    std::string storeName = fs::path(path).filename().string();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ParentFolder(path), ec)) {
        if (IsOwnTempName(entry.path().filename().string(), storeName) && entry.is_regular_file(ec)
            && !entry.is_symlink(ec))
            fs::remove(entry.path(), ec);
    }
}

// Keeps a copy of a store that could not be read before it is replaced.
void KeepBadFile(const std::string& path)
{
    // One bad copy is kept. The previous one must go first, because link refuses an existing name;
    // the copy below serves file systems without hard links.
    std::string bad = path + ".bad";
    ::unlink(bad.c_str());
    if (::link(path.c_str(), bad.c_str()) == 0)
        return;
    std::error_code ec;
    std::filesystem::copy_file(path, bad, ec);
}

// Repeats an edit on a tree that may differ from the one it was made on, so nothing is assumed to
// exist: setting a value creates its key, while removing something already gone does nothing.
void ApplyChange(Key* root, const Store::Change& change)
{
    using Kind = Store::Change::Kind;
    switch (change.kind) {
    case Kind::SetValue:
        if (Key* key = MakeIn(root, change.key))
            key->values[change.name] = change.value;
        break;
    case Kind::RemoveValue:
        if (Key* key = FindIn(root, change.key))
            key->values.erase(change.name);
        break;
    case Kind::AddKey:
        MakeIn(root, change.key);
        break;
    case Kind::RemoveKey:
        RemoveIn(root, change.key);
        break;
    }
}

} // namespace

// The empty root exists before the file is read, so when reading fails the lookups find nothing
// and callers get their fallbacks.
Store::Store(std::string filePath)
    : m_path(std::move(filePath))
    , m_root(std::make_unique<Key>())
{
    ReadFile();
}

Store::~Store()
{
    // Writes out changes still waiting for a scheduled save, or left behind by one that failed.
    std::lock_guard lock(m_mutex);
    if (!m_changes.empty())
        SaveLocked();
}

void Store::ReadFile()
{
    std::string data, reason;
    // The stamp is taken before the reading. If another process replaces the file in between, the
    // stamp is the older one, and the next save sees a difference and reads the file again.
    m_loadedStamp = Stamp(m_path);
    switch (ReadWhole(m_path, data, reason)) {
    case ReadResult::Missing:
        m_state = FileState::Missing;
        return;
    case ReadResult::Failed:
        m_state = FileState::Unreadable;
        m_problem = "The settings store " + m_path + " cannot be read (" + reason + "); defaults are used.";
        return;
    case ReadResult::Ok:
        break;
    }
    auto root = Parse(data, reason);
    if (!root) {
        m_state = FileState::Corrupt;
        m_problem = "The settings store " + m_path + " is damaged (" + reason + "); defaults are used.";
        return;
    }
    m_root = std::move(root);
    m_state = FileState::Loaded;
}

Store::FileState Store::State() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

std::string Store::Problem() const
{
    std::lock_guard lock(m_mutex);
    return m_problem;
}

// Find and Make take no lock themselves: the caller must hold m_mutex, and keep it while it uses
// the pointer.
Store::Key* Store::Find(std::string_view key) const
{
    return FindIn(m_root.get(), key);
}

Store::Key* Store::Make(std::string_view key)
{
    return MakeIn(m_root.get(), key);
}

bool Store::KeyExists(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    return Find(key) != nullptr;
}

bool Store::CreateKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    // An existing key counts as success without recording a change, so nothing is saved.
    if (Find(key))
        return true;
    if (!Make(key))
        return false;
    return Changed({ Change::Kind::AddKey, std::string(key), {}, {} });
}

bool Store::DeleteKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    if (!Find(key) || !RemoveIn(m_root.get(), key))
        return false;
    // The result of the save is dropped on purpose of the return value: true says that the key
    // existed and is gone from memory. A failed save is reported through SaveProblem and the
    // failure handler.
    Changed({ Change::Kind::RemoveKey, std::string(key), {}, {} });
    return true;
}

std::vector<std::string> Store::SubKeys(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    // An unknown or invalid key gives an empty list, the same as a key without subkeys. The map
    // yields the names sorted by bytes.
    if (Key* k = Find(key))
        for (const auto& entry : k->subkeys)
            names.push_back(entry.first);
    return names;
}

std::vector<std::string> Store::ValueNames(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    if (Key* k = Find(key))
        for (const auto& entry : k->values)
            names.push_back(entry.first);
    return names;
}

namespace {

// Reads a whole text as a 32-bit number, decimal or with 0x, with an optional minus; spaces, a
// plus sign or trailing characters give nullopt.
std::optional<int32_t> NumberInText(std::string_view text)
{
    bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    // Parsed into 64 bits so that values just past the 32-bit range can be recognised and refused
    // below instead of wrapping.
    uint64_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // Unsigned hexadecimal covers all 32 bits, as in the file's dword form: "0xFFFFFFFF" gives -1,
    // while the decimal "4294967295" is refused.
    if (base == 16 && !negative && number <= 0xFFFFFFFFu)
        return static_cast<int32_t>(static_cast<uint32_t>(number));
    // The negative side reaches one further than the positive: "-2147483648" is valid and
    // "2147483648" is not. The negation is done in 64 bits, because 2147483648 does not fit an
    // int32_t.
    if (negative && number <= 0x80000000u)
        return static_cast<int32_t>(-static_cast<int64_t>(number));
    if (!negative && number <= 0x7FFFFFFFu)
        return static_cast<int32_t>(number);
    return std::nullopt;
}

} // namespace

int32_t Store::ReadInt(std::string_view key, std::string_view name, int32_t fallback) const
{
    std::lock_guard lock(m_mutex);
    Key* k = Find(key);
    if (!k)
        return fallback;
    auto it = k->values.find(name);
    if (it == k->values.end())
        return fallback;
    if (it->second.isInt)
        return it->second.number;
    // A number stored as text still counts, so "0x10" reads as 16; text that is no number gives
    // the fallback. ReadString does not convert the other way: for an integer value it returns its
    // fallback.
    return NumberInText(it->second.text).value_or(fallback);
}

std::string Store::ReadString(std::string_view key, std::string_view name, std::string_view fallback) const
{
    std::lock_guard lock(m_mutex);
    Key* k = Find(key);
    if (!k)
        return std::string(fallback);
    auto it = k->values.find(name);
    if (it == k->values.end() || it->second.isInt)
        return std::string(fallback);
    return it->second.text;
}

bool Store::HasValue(std::string_view key, std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    Key* k = Find(key);
    return k && k->values.find(name) != k->values.end();
}

bool Store::IsIntValue(std::string_view key, std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    Key* k = Find(key);
    if (!k)
        return false;
    auto it = k->values.find(name);
    return it != k->values.end() && it->second.isInt;
}

bool Store::WriteInt(std::string_view key, std::string_view name, int32_t value)
{
    Value v;
    v.isInt = true;
    v.number = value;
    std::lock_guard lock(m_mutex);
    // Creates the key when it is missing, so false here means an invalid path.
    Key* k = Make(key);
    if (!k)
        return false;
    auto it = k->values.find(name);
    // Writing the value already stored records no change and starts no save.
    if (it != k->values.end() && it->second == v)
        return true;
    k->values[std::string(name)] = v;
    // The tree is already updated here. False means that the immediate save failed; the new value
    // stays in memory and in the queue.
    return Changed({ Change::Kind::SetValue, std::string(key), std::string(name), v });
}

bool Store::WriteString(std::string_view key, std::string_view name, std::string_view value)
{
    Value v;
    v.text = value;
    std::lock_guard lock(m_mutex);
    Key* k = Make(key);
    if (!k)
        return false;
    auto it = k->values.find(name);
    if (it != k->values.end() && it->second == v)
        return true;
    k->values[std::string(name)] = v;
    return Changed({ Change::Kind::SetValue, std::string(key), std::string(name), std::move(v) });
}

bool Store::DeleteValue(std::string_view key, std::string_view name)
{
    std::lock_guard lock(m_mutex);
    Key* k = Find(key);
    if (!k)
        return false;
    auto it = k->values.find(name);
    if (it == k->values.end())
        return false;
    k->values.erase(it);
    Changed({ Change::Kind::RemoveValue, std::string(key), std::string(name), {} });
    return true;
}

// Every edit ends here, with m_mutex held and the tree already altered. An open batch comes first
// and delays the save, then a scheduler, and without either the save happens now. True therefore
// means written only in the last case.
bool Store::Changed(Change change)
{
    m_changes.push_back(std::move(change));
    if (m_batchDepth > 0)
        return true;
    if (m_saveScheduler) {
        // Only the first change after a save calls the scheduler; later ones join the save already
        // requested. The call is made with m_mutex held.
        if (!std::exchange(m_saveScheduled, true))
            m_saveScheduler();
        return true;
    }
    return SaveLocked();
}

bool Store::Save()
{
    std::lock_guard lock(m_mutex);
    return SaveLocked();
}

// The caller holds m_mutex, which is also held while the failure handler runs.
bool Store::SaveLocked()
{
    // Cleared before the outcome is known, so that after a failed save the next change can request
    // another one.
    m_saveScheduled = false;
    if (m_changes.empty())
        return true;
    std::string reason;
    bool saved = WriteFile(reason);
    if (saved) {
        m_saveProblem.clear();
        return true;
    }
    m_saveProblem = "The settings cannot be saved to " + m_path + " (" + reason + ").";
    // The handler hears of the first failure only; later ones just update m_saveProblem, so a full
    // disk does not bring a message for every change.
    if (!m_saveFailureShown && m_saveFailureHandler) {
        m_saveFailureShown = true;
        m_saveFailureHandler(m_saveProblem);
    }
    return false;
}

// Does one save under m_mutex and the file lock. Until the rename, a failure leaves the old store
// in place and m_root, m_changes and m_loadedStamp as they were.
bool Store::WriteFile(std::string& reason)
{
    const std::string target = WriteTarget(m_path);
    const std::string folder = ParentFolder(target);
    if (!MakePrivateFolders(folder, reason))
        return false;
    // Three places are written to: the lock file goes beside m_path, the temporary file into the
    // target's folder, and the target is replaced. With a symbolic link the two folders can
    // differ.
    if (!OwnedHere(ParentFolder(m_path), reason) || !OwnedHere(folder, reason) || !OwnedHere(target, reason))
        return false;
    FileLock fileLock(m_path);
    RemoveStaleTempFiles(target);

    // Start from what is on disk now when another process saved since this one last looked.
    std::unique_ptr<Key> merged;
    std::string stamp = Stamp(m_path);
    // The tree in memory is written as it stands only if the file is missing or still the one last
    // loaded or saved. After a failed load the file is read again even with an equal stamp, as it
    // may hold settings this process never saw.
    if (!stamp.empty() && !(stamp == m_loadedStamp && m_state == FileState::Loaded)) {
        std::string data, readReason;
        std::unique_ptr<Key> onDisk;
        if (ReadWhole(m_path, data, readReason) == ReadResult::Ok)
            onDisk = Parse(data, readReason);
        if (onDisk) {
            // Only this process's own edits go on top: if another process changed "A" and this one
            // "B", the result has both. For the same value, the later save wins.
            for (const Change& change : m_changes)
                ApplyChange(onDisk.get(), change);
            merged = std::move(onDisk);
        } else {
            KeepBadFile(target);
        }
    }
    // Without a merge the edits are already in m_root, which received them when they were made.
    const Key& tree = merged ? *merged : *m_root;
    std::string text = Serialize(tree);
    // Never a file the next start would refuse: that would reset every setting.
    if (text.size() > static_cast<size_t>(kMaxFileSize)) {
        reason = "the settings would take " + std::to_string(text.size() >> 20) + " MB, more than a store may hold";
        return false;
    }

    // Placed in the target's own folder because rename replaces a file atomically only within one
    // file system.
    std::string temp = target + std::string(kTempInfix) + "XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    auto observe = [&](SaveStage stage) {
        if (m_observer)
            m_observer(stage);
    };
    auto fail = [&] {
        // The reason must be taken before close and unlink, which may change errno. A write that
        // returned 0 sets no errno, so EIO stands in for it.
        reason = std::strerror(errno ? errno : EIO);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    ::fchmod(fd, 0600);
    observe(SaveStage::TempFileOpened);
    size_t half = text.size() / 2;
    errno = 0;
    if (!WriteAll(fd, std::string_view(text).substr(0, half)))
        return fail();
    observe(SaveStage::HalfWritten);
    // The data must reach the disk before the rename, or a power cut could leave the store's name
    // on an empty or partial file.
    if (!WriteAll(fd, std::string_view(text).substr(half)) || ::fsync(fd) != 0)
        return fail();
    // Some file systems report a write error only on close, so the result still decides whether
    // the old store may be replaced.
    if (::close(fd) != 0) {
        reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    observe(SaveStage::TempFileSynced);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. Its failure is ignored, since the new
    // file is already in place.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    observe(SaveStage::Replaced);

    // Adopted only now, so memory takes over the other process's settings together with a
    // completed save.
    if (merged)
        m_root = std::move(merged);
    m_changes.clear();
    // Taken while the file lock is still held, so it describes the file just written and the next
    // save does not mistake it for another process's.
    m_loadedStamp = Stamp(m_path);
    m_state = FileState::Loaded;
    m_problem.clear();
    return true;
}

std::string Store::SaveProblem() const
{
    std::lock_guard lock(m_mutex);
    return m_saveProblem;
}

void Store::SetSaveScheduler(std::function<void()> schedule)
{
    std::lock_guard lock(m_mutex);
    m_saveScheduler = std::move(schedule);
}

void Store::SetSaveFailureHandler(std::function<void(const std::string&)> handler)
{
    std::lock_guard lock(m_mutex);
    m_saveFailureHandler = std::move(handler);
}

// Batches may nest: each adds one to the depth, and changes only queue up while it is above zero.
Store::Batch::Batch(Store& store)
    : m_store(store)
{
    std::lock_guard lock(m_store.m_mutex);
    ++m_store.m_batchDepth;
}

Store::Batch::~Batch()
{
    std::lock_guard lock(m_store.m_mutex);
    // Leaving an inner batch takes the depth from 2 to 1 and saves nothing; the outermost one
    // saves directly, even when a scheduler is set. A destructor has no result, so a failure shows
    // only in SaveProblem and the handler.
    if (--m_store.m_batchDepth == 0)
        m_store.SaveLocked();
}

void Store::SetSaveObserver(std::function<void(SaveStage)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

std::string UserStorePath()
{
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative path is ignored, because the store's place would then depend on the folder the
    // program was started from. HOME is held to the same rule, with the password database as the
    // next choice.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : "/tmp";
        }
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/Vorlund/Moraine.conf";
}

Store& UserStore()
{
    // Built on first use, once even if several threads arrive together, and destroyed at normal
    // program exit, where the destructor saves what is still queued.
    static Store store(UserStorePath());
    return store;
}

std::string ProfileNameFor(std::string_view executablePath)
{
    size_t slash = executablePath.rfind('/');
    std::string_view name
        = slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
    size_t dot = name.rfind('.');
    // A dot in first place is part of the name, not the start of an extension: "/opt/tool.bin"
    // gives "tool.INI" and ".tool" gives ".tool.INI". A path ending in a slash leaves no name and
    // gives "moraine.INI".
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    if (name.empty())
        name = "moraine";
    return std::string(name) + ".INI";
}

std::string ProfileName()
{
    // Worked out once and kept, so the name stays the same for the whole run even if the program
    // file is renamed meanwhile.
    static const std::string name = [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ProfileNameFor(ec ? std::string("moraine") : exe.string());
    }();
    return name;
}

} // namespace moraine::platform
