// The hierarchical settings store that stands in for the per-user registry: a tree of keys named
// by backslash paths ("Software\Vorlund\Moraine\Bookmarks\0"), each holding named values of two
// types, 32-bit integers and strings. The tree lives in memory and is kept in one file, rewritten
// as a whole and atomically, so a crash or a full disk during a save leaves the previous file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moraine::platform {

class Store {
public:
    // How the file looked when it was last read.
    enum class FileState { Missing, Loaded, Unreadable, Corrupt };

    // Stages of a save that a test may interrupt (by killing the process there).
    enum class SaveStage { TempFileOpened, HalfWritten, TempFileSynced, Replaced };

    // Reads the store kept in `filePath` (which need not exist). A file that cannot be read or
    // does not parse gives an empty store; FileState() and Problem() say why. The file is left
    // as it is until the next successful save.
    explicit Store(std::string filePath);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& FilePath() const { return m_path; }
    FileState State() const;
    // A readable sentence on why the file was not loaded; empty when it was (or did not exist).
    std::string Problem() const;

    // --- Keys. A key path is a backslash-separated list of at most 256 names; "" is the root.
    // Names are compared exactly. A name may not be empty, hold a backslash or a control character.
    bool KeyExists(std::string_view key) const;
    // Creates the key and every missing parent; false for an invalid path.
    bool CreateKey(std::string_view key);
    // Deletes the key with all its subkeys and values; false when it did not exist.
    bool DeleteKey(std::string_view key);
    // The names of the key's direct subkeys, in ascending order of their bytes.
    std::vector<std::string> SubKeys(std::string_view key) const;
    // The names of the key's values, in ascending order of their bytes.
    std::vector<std::string> ValueNames(std::string_view key) const;

    // --- Values. Reads never create anything.
    // An integer value, or a string value that holds a whole decimal (or 0x hexadecimal) number
    // fitting 32 bits; anything else, or a missing value or key, gives `fallback`.
    int32_t ReadInt(std::string_view key, std::string_view name, int32_t fallback) const;
    // A string value; an integer value or a missing value gives `fallback`.
    std::string ReadString(std::string_view key, std::string_view name, std::string_view fallback) const;
    bool HasValue(std::string_view key, std::string_view name) const;
    bool IsIntValue(std::string_view key, std::string_view name) const;

    // Writes create the key where missing and save at once, unless a Batch is open or a save
    // scheduler is set; false for an invalid key path or a failed save (the value is still held
    // and goes with the next save).
    bool WriteInt(std::string_view key, std::string_view name, int32_t value);
    bool WriteString(std::string_view key, std::string_view name, std::string_view value);
    // Removes a value; false when there was none.
    bool DeleteValue(std::string_view key, std::string_view name);

    // Writes the store to its file now if anything changed since the last save. A store that is a
    // symbolic link stays one: the file it leads to is replaced, atomically, in its own folder.
    // Missing folders are made readable by this user only. Changes another
    // process saved meanwhile are kept: the file is read again, this store's own changes since
    // its last save are applied to it, and the result is written and becomes this store's tree.
    // A file that had become corrupt is first copied to "<file>.bad". False on failure, with
    // the previous file untouched.
    bool Save();

    // Groups many writes into one save, made when the outermost Batch of the store ends.
    class Batch {
    public:
        explicit Batch(Store& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Store& m_store;
    };

    // Why the last save failed (a readable sentence); empty after a successful one.
    std::string SaveProblem() const;
    // Called once per store, at the first save that fails, with SaveProblem(); later failures
    // are only kept in SaveProblem(). Runs on the saving thread with the store's lock held: it
    // must not block (post the message to the user's thread).
    void SetSaveFailureHandler(std::function<void(const std::string&)> handler);

    // With a scheduler, a write outside a Batch saves nothing itself: it calls `schedule` (once,
    // until the next save) and the scheduler arranges for Save() to run soon, so that all the
    // writes of one command become one atomic write. `schedule` runs with the store's lock held
    // and must not block (the program posts the save to its main thread).
    void SetSaveScheduler(std::function<void()> schedule);

    // Test seam: called at each stage of a save (a test kills its child process there).
    void SetSaveObserver(std::function<void(SaveStage)> observer);

    struct Value {
        bool isInt = false;
        int32_t number = 0;
        std::string text;
        bool operator==(const Value&) const = default;
    };
    struct Key;
    struct Change;

private:
    Key* Find(std::string_view key) const;
    Key* Make(std::string_view key);
    bool Changed(Change change);
    bool SaveLocked();
    bool WriteFile(std::string& reason);
    void ReadFile();

    std::string m_path;
    mutable std::recursive_mutex m_mutex;
    std::unique_ptr<Key> m_root;
    std::vector<Change> m_changes; // since the last save, replayed onto a file another process wrote
    FileState m_state = FileState::Missing;
    std::string m_problem;
    std::string m_loadedStamp; // identity of the file as last read or written
    int m_batchDepth = 0;
    std::function<void(SaveStage)> m_observer;
    std::string m_saveProblem;
    std::function<void(const std::string&)> m_saveFailureHandler;
    bool m_saveFailureShown = false;
    std::function<void()> m_saveScheduler;
    bool m_saveScheduled = false;
};

// The store file of this user: $XDG_CONFIG_HOME/Vorlund/Moraine.conf (default ~/.config).
std::string UserStorePath();

// The process-wide store of this user, read from UserStorePath() at first use.
Store& UserStore();

// "<executable name without extension>.INI" for the running program ("moraine.INI").
std::string ProfileName();
// The same for a given executable path ("/usr/bin/moraine" -> "moraine.INI").
std::string ProfileNameFor(std::string_view executablePath);

// "Software\Vorlund\Moraine": the application's key.
inline constexpr const char* kApplicationKey = "Software\\Vorlund\\Moraine";

} // namespace moraine::platform
