// OverallProgress: the figures of a whole copy, move or delete for the progress strip: files n of
// N, bytes done of the total, and the time left, and the count the status line gives when the
// command was stopped.
//
// The command first tallies its items (Add): a copy or move walks each selected folder for its
// files and bytes, links never followed; a delete counts each item as one (it goes to the Trash
// whole). While it runs, the engine reports each file it finished and the bytes of a large file
// as they go (FileDone, FileBytes); the command says when an item is over (ItemDone), which puts
// the figures at that item's end whatever happened inside it (a rename, a skip, the Trash). So the
// figures never pass the item's share, and never run backwards.
//
// Threads: one command's object lives on its job worker. The figures go to `to` by Send
// (UM_PROGRESS_OVERALL with a ProgressFigures*), at most about ten times a second and once more
// when the last item is over.
#pragma once

#include "platform/MessageQueue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace moraine {

struct ProgressFigures {
    std::uint64_t files = 0;
    std::uint64_t filesTotal = 0;
    std::uint64_t bytes = 0;
    std::uint64_t bytesTotal = 0;
    // -1: not known yet (less than a second gone, or nothing done); else the longer of the
    // estimates by the rate of bytes and by the rate of files.
    int secondsLeft = -1;
};

// "Files 3 of 120, 1.5 MB of 20.0 MB, 0:12 left"; the bytes are left out while the total is 0 and
// the time while it is not known. Sizes in B, KB, MB, GB (1024 each).
std::string ProgressText(const ProgressFigures& figures);

// "Stopped after 3 of 120 items".
std::string StoppedText(const ProgressFigures& figures);

class OverallProgress {
public:
    using Clock = std::chrono::steady_clock;

    explicit OverallProgress(WindowHandle to) : m_to(to) {}

    // Also hands the figures to `shown` each time they would go to the window (a background job,
    // which has no window, keeps them for its row). On the command's thread.
    void SetShown(std::function<void(const ProgressFigures&)> shown) { m_shown = std::move(shown); }

    // Tallies one item, in the order the command will do them. `deep`: a folder's files and
    // bytes (at least one file per item, so an empty folder counts); otherwise one file of the
    // item's own size. Stops early once `abort` is set.
    void Add(const std::string& path, bool deep, const std::atomic<int>& abort);
    // Tallies one item of one file whose size the caller knows already (a listed row).
    void Add(std::uint64_t bytes);
    // Starts the clock and shows the first figures.
    void Start();

    // A file of the current item is finished (copied, moved, deleted) with `size` bytes.
    void FileDone(std::uint64_t size);
    // `done` bytes of the file being copied now.
    void FileBytes(std::uint64_t done);
    // The current item is over, done or not: the figures go to its end.
    void ItemDone();

    int Items() const { return static_cast<int>(m_items.size()); }
    ProgressFigures Figures(Clock::time_point now) const;
    ProgressFigures Figures() const { return Figures(Clock::now()); }

private:
    struct Share {
        std::uint64_t files = 0;
        std::uint64_t bytes = 0;
    };
    void Show(bool always);

    const WindowHandle m_to;
    std::function<void(const ProgressFigures&)> m_shown;
    std::vector<Share> m_items;
    Share m_total;
    std::size_t m_current = 0;  // the item being done
    Share m_before;             // the items before it
    Share m_inside;             // what of it is finished
    std::uint64_t m_fileBytes = 0;  // of the file being copied
    Clock::time_point m_start{};
    Clock::time_point m_lastShown{};
};

}  // namespace moraine
