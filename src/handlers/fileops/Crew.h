// Crew: a few helper threads that work ahead on the entries of a folder walk while the command's
// own thread takes each entry's result in the folder's order. Thousands of small files are mostly
// waiting on the system, one call after the other; several in flight keep the disk and the file
// system busy meanwhile, and the one thread that names the copies (or asks) never waits for more
// than the entry in front of it.
//
// `work` runs on the helpers (and on the walk's own thread for an entry no helper took yet) and
// says what became of its entry: Done, Later (left for the walk's thread: a folder, a link, a file
// that needs more than the quiet path), or Held (left for it as well, and no entry behind it is
// started until the walk's thread has taken it: something will be asked about, and what comes
// behind it waits for the answer; at most one entry per helper, already started, still ends, and
// the Held entry is taken once those have).
// `take` runs on the walk's thread for every entry in order, with that entry's Turn; false ends the
// walk (an abort): entries started are waited for, the rest are never started.
//
// Helpers work at most `window` entries ahead of the walk's thread. A walk started from inside a
// `take` (a sub-folder) gets the helpers until it ends; the outer walk's entries already under way
// finish meanwhile and wait for their turn.
//
// Threads: the helpers start with the first walk of more than one entry and are joined by the
// destructor. Walk is called on one thread (the command's). `work` must only touch what is its
// entry's own or safe across threads.
#pragma once

#include "platform/Thread.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace moraine {

class Crew {
public:
    enum class Turn { Done, Later, Held };
    using Work = std::function<Turn(std::size_t index)>;
    using Take = std::function<bool(std::size_t index, Turn turn)>;

    Crew(int helpers, std::size_t window);
    ~Crew();
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // `waiting`, when given, is called on the walk's thread each time it is to wait for an entry a
    // helper is still at (a folder deleted whole, say).
    void Walk(std::size_t count, const Work& work, const Take& take,
              const std::function<void(std::size_t index)>& waiting = {});

private:
    struct Lane;
    bool Claimable(const Lane& lane) const;  // m_mutex held
    // Does entry `i` of `lane` (claimed) with `lock` let go meanwhile, and records its Turn.
    void Run(Lane& lane, std::size_t i, std::unique_lock<std::mutex>& lock);
    void Help();

    const int m_helpers;
    const std::size_t m_window;
    std::vector<std::unique_ptr<Thread>> m_threads;

    std::mutex m_mutex;
    std::condition_variable m_wake;  // helpers: an entry can be started, or the crew is ending
    std::condition_variable m_over;  // the walk's thread: an entry it waits for is over
    std::vector<Lane*> m_lanes;      // the walks under way, the innermost last
    int m_idle = 0;                  // helpers waiting on m_wake
    bool m_ending = false;
};

}  // namespace moraine
