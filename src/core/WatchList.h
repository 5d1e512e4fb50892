// Change watches: a handler asks for a folder to be watched, and every change the system reports
// for it reaches a window as a message carrying the folder's path. Watches are shared and counted
// by exact path text.
#pragma once

#include "platform/FolderWatch.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moraine {

// A watch's identity; 0 names no watch. Identities are never reused within a process.
using WatchId = std::uint64_t;

// The filters of the two users: the folder handler's (file and folder names, attributes, size,
// last write) and the tree handler's (folder names only).
constexpr std::uint32_t kFolderWatchFilter = platform::CHANGE_FILE_NAME | platform::CHANGE_DIR_NAME |
                                             platform::CHANGE_ATTRIBUTES | platform::CHANGE_SIZE |
                                             platform::CHANGE_LAST_WRITE;
constexpr std::uint32_t kTreeWatchFilter = platform::CHANGE_DIR_NAME;

// Watches in creation order under one lock; AddNotify, ReleaseNotify and the queries may come
// from any thread. Each running watch has its own watcher thread, which sends (synchronously)
// the watch's message with wparam 0 and lparam a `const std::string*` to the watched path, valid
// for the duration of the send; it re-arms only after the receiver has answered, and changes made
// meanwhile come as one further message.
class WatchList {
public:
    // `target` receives the messages; 0 sends each to MainFrame() as it is at that moment (and
    // drops it while there is no main frame).
    explicit WatchList(WindowHandle target = 0);
    // Stops every watch and waits for its thread, answering sends meanwhile; call it on the
    // thread that owns the target window (the main thread).
    ~WatchList();
    WatchList(const WatchList&) = delete;
    WatchList& operator=(const WatchList&) = delete;

    // The watch for exactly this path text (letter case counts), shared with earlier callers
    // (use count + 1), or a new one with its own thread, armed before this returns. A folder the
    // system cannot watch still gets an identity; its watch ends at once and sends nothing.
    WatchId AddNotify(const std::string& path, unsigned message, std::uint32_t filter);

    // One holder fewer. With `stopWhenIdle`, the last holder's release stops the watch's thread;
    // without it the watch keeps running at use count 0 for a later AddNotify to take up. An
    // unknown or ended watch is ignored.
    void ReleaseNotify(WatchId id, bool stopWhenIdle);

    // The watch's use count, or -1 when it is not listed.
    int UseCount(WatchId id) const;
    // Records listed, ended ones included until the next AddNotify or ReleaseNotify clears them.
    std::size_t Count() const;
    // Waits until the watch's thread has ended, answering sends meanwhile. True when it ended
    // within the limit (or is no longer listed).
    bool WaitFinished(WatchId id, std::chrono::milliseconds limit);

private:
    struct Watch {
        std::string path;
        WatchId id = 0;
        unsigned message = 0;
        std::uint32_t filter = 0;
        int useCount = 1;                      // under the list's lock
        bool stopping = false;                 // under the list's lock
        std::atomic<bool> forwarding{true};
        std::atomic<bool> finished{false};     // written by the watcher thread as its last act
        platform::FolderWatch notification;    // Stop() is the watch's stop signal
        Thread thread;                         // declared last: joined before the rest goes
    };

    static void RunWatch(Watch& watch, WindowHandle target, bool armed);
    // Under m_mutex: drops ended records, and answers the record with `id` (or null).
    std::shared_ptr<Watch> ScanFor(WatchId id);

    const WindowHandle m_target;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Watch>> m_watches;
};

// The process's two lists: the folder handler's and the tree handler's. The application object
// owns one of these for its whole run; DirWatches() and TreeWatches() answer its lists while it
// lives and null otherwise.
class ProcessWatchLists {
public:
    ProcessWatchLists();
    ~ProcessWatchLists();  // main thread; stops every watch of both lists
    ProcessWatchLists(const ProcessWatchLists&) = delete;
    ProcessWatchLists& operator=(const ProcessWatchLists&) = delete;

    WatchList dir;
    WatchList tree;
};

WatchList* DirWatches();
WatchList* TreeWatches();

}  // namespace moraine
