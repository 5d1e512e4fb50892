// ListerHistory: the 15 paths a lister showed most recently, newest first, each once. Paths are
// compared exactly (two folders that differ in letter case are two places). Lister's thread.
#pragma once

#include <array>
#include <string>

namespace moraine {

class ListerHistory {
public:
    static constexpr int kSize = 15;

    // Moves `path` to position 0: from where it already stands, else from the oldest position,
    // whose path is dropped. The entries before that position move down by one.
    void Add(const std::string& path);
    // Drops `path` (a place that could not be shown); the later entries move up by one.
    void Remove(const std::string& path);

    // Position 0 is the newest; an entry never filled is "".
    const std::string& At(int position) const { return m_entries.at(static_cast<std::size_t>(position)); }
    // The newest entry, "" when the history is empty.
    const std::string& Newest() const { return m_entries[0]; }

private:
    std::array<std::string, kSize> m_entries;
};

} // namespace moraine
