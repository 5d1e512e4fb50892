// The history of visited paths.
#include "lister/ListerHistory.h"

#include <algorithm>

namespace moraine {

void ListerHistory::Add(const std::string& path)
{
    auto found = std::find(m_entries.begin(), m_entries.end(), path);
    // A new path takes over the last slot, which is rotated to the front and overwritten.
    if (found == m_entries.end())
        found = m_entries.end() - 1;
    // With found at C, A B C D becomes C A B D.
    std::rotate(m_entries.begin(), found, found + 1);
    m_entries[0] = path;
}

void ListerHistory::Remove(const std::string& path)
{
    // Unfilled entries are empty strings, so an empty path would match one.
    if (path.empty())
        return;
    auto found = std::find(m_entries.begin(), m_entries.end(), path);
    if (found == m_entries.end())
        return;
    std::rotate(found, found + 1, m_entries.end());
    m_entries.back().clear();
}

} // namespace moraine
