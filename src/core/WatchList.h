// Change watches: a handler asks for a folder to be watched, and every change the system reports
// for it reaches a window as a message carrying the folder's path. Watches are shared and counted
// by exact path text.
#pragma once

#include "platform/Event.h"
#include "platform/FolderWatch.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"

#include <atomic>
#include <condition_variable>
#include <functional>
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
// from any thread. One reader thread per list serves every watch of it (no thread per watch):
// for a change it calls the watch's change callback, by default a send (synchronous) of the
// watch's message with wparam 0 and lparam a `const std::string*` to the watched path, valid for
// the duration of the send. Changes made while the callback runs come as one further call.
//
// Watches nobody holds are not kept for ever: one released without stop-when-idle keeps running
// only while the keep-idle test says its folder is still needed (a cached copy that a change must
// drop); the next AddNotify or ReleaseNotify stops the others. A folder the system will not watch
// (no such folder, no permission, the system's limit) is traced, and listed by Unwatched() while
// someone holds it, so it can be refreshed another way.
class WatchList {
public:
    // Called on the list's reader thread with the watched path, each time the folder changed.
    using ChangeCallback = std::function<void(const std::string& path)>;

    // `target` receives the messages; 0 sends each to MainFrame() as it is at that moment (and
    // drops it while there is no main frame).
    explicit WatchList(WindowHandle target = 0);
    // Stops every watch and waits for the reader, answering sends meanwhile; call it on the
    // thread that owns the target window (the main thread).
    ~WatchList();
    WatchList(const WatchList&) = delete;
    WatchList& operator=(const WatchList&) = delete;

    // The watch for exactly this path text (letter case counts), shared with earlier callers
    // (use count + 1), or a new one, armed before this returns. A folder the system cannot watch
    // still gets an identity; its watch ends at once and sends nothing.
    WatchId AddNotify(const std::string& path, unsigned message, std::uint32_t filter);
    // The same with a callback of the caller's instead of the message; a watch is shared only
    // between callers of the same kind (message, or callback).
    WatchId AddNotify(const std::string& path, std::uint32_t filter, ChangeCallback onChange);

    // One holder fewer. With `stopWhenIdle`, the last holder's release stops the watch; without
    // it the watch keeps running at use count 0, for a later AddNotify to take up, while the
    // keep-idle test holds. An unknown or ended watch is ignored.
    void ReleaseNotify(WatchId id, bool stopWhenIdle);

    // Whether an idle watch of this folder is still needed; empty (the default): every idle
    // watch is kept. Called under the list's lock: it must not call the list.
    void SetKeepIdle(std::function<bool(const std::string& path)> keep);

    // The folders that someone holds a watch for but that the system does not watch.
    std::vector<std::string> Unwatched() const;

    // The watch's use count, or -1 when it is not listed.
    int UseCount(WatchId id) const;
    // Records listed, ended ones included until the next AddNotify or ReleaseNotify clears them.
    std::size_t Count() const;
    // Waits until the watch has ended, answering sends meanwhile. True when it ended within the
    // limit (or is no longer listed).
    bool WaitFinished(WatchId id, std::chrono::milliseconds limit);

private:
    struct Watch {
        std::string path;
        WatchId id = 0;
        unsigned message = 0;
        std::uint32_t filter = 0;
        ChangeCallback onChange;               // empty: send `message`
        int useCount = 1;                      // under the list's lock
        bool stopping = false;                 // under the list's lock
        bool unwatched = false;                // the system gave no watch; set at creation
        std::atomic<bool> forwarding{true};
        std::atomic<bool> finished{false};     // set by the reader once the watch has ended
        Event ended{Event::Reset::Manual};     // set with `finished`
        platform::FolderWatch notification;    // Stop() is the watch's stop signal
    };

    WatchId Add(const std::string& path, unsigned message, std::uint32_t filter, ChangeCallback onChange);
    void RunReader();
    void Wake();
    void Deliver(Watch& watch);
    // Under m_mutex: drops ended records (an unwatched one only once nobody holds it), stops idle
    // watches nobody needs, and answers the record with `id` (or null).
    std::shared_ptr<Watch> ScanFor(WatchId id);

    const WindowHandle m_target;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Watch>> m_watches;
    std::function<bool(const std::string&)> m_keepIdle;  // under m_mutex

    // The reader's wake-ups; a leaf lock (the watches' notices take it).
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCv;
    bool m_woken = false;
    bool m_quit = false;
    bool m_readerStarted = false;  // under m_mutex
    Thread m_reader;  // started with the first watch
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
