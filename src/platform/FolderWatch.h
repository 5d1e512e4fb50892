// Change notification for one folder (not its subfolders), on the system's file-change events.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <mutex>
#include <string>

namespace moraine::platform {

// The filter bits of a watch: which kinds of change in the folder wake it.
enum : std::uint32_t {
    CHANGE_FILE_NAME = 0x01,   // a file created, deleted or renamed
    CHANGE_DIR_NAME = 0x02,    // a folder created, deleted or renamed
    CHANGE_ATTRIBUTES = 0x04,  // permissions, owner, times or extended attributes of an entry
    CHANGE_SIZE = 0x08,        // an entry's contents written (its size may have changed)
    CHANGE_LAST_WRITE = 0x10,  // an entry's contents written (its last-write time changed)
};

// One folder's watch. All watches of the process share one system instance and one reader
// thread, which exist only while some watch is open; a watch costs no CPU while nothing changes.
// Open, WaitForChange (or Poll) and Close one after another (not concurrently), from any thread;
// Stop and ChangePending from any thread at any time. A watch can be waited for on its own
// (WaitForChange), or many can be served by one thread: each calls its notice when it has
// something to report, and that thread then collects it with Poll.
class FolderWatch {
public:
    enum class Wake {
        Changed,  // something the filter covers happened since the last wake
        Stopped,  // Stop() was called
        Gone,     // the folder was deleted, moved away or unmounted; nothing more will come
    };

    FolderWatch() = default;
    ~FolderWatch();  // closes
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts watching `path` for the changes in `filter`. False when the system gives no
    // notification for it (missing folder, not a folder, no permission, the system's limit).
    bool Open(const std::string& path, std::uint32_t filter);
    void Close();
    // The system's error (errno) of the last Open that failed; 0 after one that worked.
    int OpenError() const { return m_openError; }

    // Called whenever the watch has a wake to report (a change, the folder's end, Stop), on the
    // thread that noticed it, with no lock of the caller's held by the watch; it must only note
    // the fact and return (set a flag, wake a thread). Set before Open; empty: none.
    void SetNotice(std::function<void()> notice);
    // What WaitForChange would answer now, without waiting; nothing when there is nothing to
    // report. Consumes a change or a stop as WaitForChange does.
    std::optional<Wake> Poll();

    // Blocks without a time limit until a change, Stop() or the folder's end. Changes that
    // happen before the caller waits again are folded into one wake. A pending change is reported
    // before a stop, so the change that came first is not lost.
    Wake WaitForChange();

    // Wakes the waiter with Stopped (now, or at its next wait). Any thread.
    void Stop();

    // Whether a change is waiting to be reported by the next WaitForChange. Any thread.
    bool ChangePending() const;

private:
    friend class ChangeHub;

    // The report that is due, consumed: a change before a stop before the end; nothing when none
    // is. Called with m_mutex held.
    std::optional<Wake> TakeWake();

    // Guarded by m_mutex; set by the hub's reader thread and by Stop.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_changed = false;
    bool m_stopped = false;
    bool m_gone = false;
    std::function<void()> m_notice; // set before Open, then only read
    int m_openError = 0;

    // Written by Open/Close under the hub's lock.
    std::uint32_t m_filter = 0;
    int m_wd = -1;
    bool m_open = false;
};

}  // namespace moraine::platform
