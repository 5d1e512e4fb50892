// The history of visited paths.
#include "lister/ListerHistory.h"

#include <algorithm>

namespace moraine {

void ListerHistory::Add(const std::string& path)
{
    auto found = std::find(m_entries.begin(), m_entries.end(), path);
    if (found == m_entries.end())
        found = m_entries.end() - 1;
    std::rotate(m_entries.begin(), found, found + 1);
    m_entries[0] = path;
}

} // namespace moraine
