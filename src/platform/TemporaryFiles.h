// The hidden temporary files (".moraine-<hex>.part") a copy makes in its target folder, and the
// staging folders an unpacking makes there, listed while they exist, so that what a killed run
// left behind is removed later and nothing else is (a listed folder goes with everything in it,
// links removed, never followed).
//
// Each run lists its temporaries in a file of its own in the state folder ("temporaries-<pid>"),
// held with an advisory lock (flock) for the run's whole life. At the next start the lists that no
// running Moraine holds are read: each listed file that is still the one listed (the same name in
// the same folder, the same device and inode) is removed; a file the program did not make is
// never touched. A listed folder that cannot be reached then (a volume not mounted) is kept in
// this run's list and cleaned by the next copy into that folder.
//
// Any thread. Until Open nothing is listed (the tests' engines, a run without a state folder).
#pragma once

#include "platform/Folder.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace moraine::platform {

inline constexpr const char* kStagingFolderPrefix = ".moraine-unpack-";

class TemporaryFiles {
public:
    // The process's list.
    static TemporaryFiles& Instance();

    // Starts this run's list in `stateFolder` (ending with "/"), then cleans the lists of runs no
    // longer running: on a thread of its own unless `wait` (a hung mount holds up nothing).
    void Open(const std::string& stateFolder, bool wait = false);

    // The temporary `name` of the opened folder `folder` was made / is gone (renamed into place or
    // removed).
    void Made(int folder, const std::string& name);
    void Gone(int folder, const std::string& name);

    // Removes what earlier runs left in the opened folder `folder` and could not be removed at the
    // start (its volume was not there). Cheap when there is nothing of the kind.
    void CleanFolder(int folder);

    // Whether `name` is a name the copy engine gives its temporaries.
    static bool IsTemporaryName(const std::string& name);
    // Whether `name` is a name an unpacking gives its staging folders: kStagingFolderPrefix and
    // mkdtemp's six letters and digits.
    static bool IsStagingName(const std::string& name);

    struct Entry {
        std::uint64_t folderDevice = 0;
        std::uint64_t folderInode = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::string folder;  // its path when it was listed
        std::string name;
    };

private:
    TemporaryFiles() = default;
    void Rewrite();  // the list file anew from m_live and m_pending (m_mutex held)
    void CleanOldLists(const std::string& stateFolder);
    // Removes `entry`'s file when it is still the one listed; false when its folder is not there.
    static bool Remove(const Entry& entry);

    std::mutex m_mutex;
    int m_list = -1;  // this run's list file, locked
    std::map<std::tuple<std::uint64_t, std::uint64_t, std::string>, Entry> m_live;
    std::vector<Entry> m_pending;  // of earlier runs, folders not reached yet
    std::atomic<bool> m_anyPending{ false };
};

}  // namespace moraine::platform
