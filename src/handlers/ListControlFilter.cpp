// The list's filter: which rows of the table show, set by the Filter command and kept across
// re-reads of the same location.
#include "handlers/ListControl.h"

#include "core/Trace.h"
#include "handlers/CacheClient.h"
#include "handlers/Wildcards.h"
#include "platform/Paths.h"

#include <algorithm>
#include <memory>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "ListControl";

// Splits at ";" and trims spaces, dropping empty parts: " *.txt ;; *.h" gives "*.txt" and "*.h".
// Only blanks and semicolons give an empty list, which SetFilter treats as a request to clear.
std::vector<std::string> PatternsOf(const std::string& text)
{
    std::vector<std::string> patterns;
    std::size_t at = 0;
    // `at` may equal the size (empty text or a trailing ";"): that last round yields an empty
    // part, and `at` then passes the size and ends the loop.
    while (at <= text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(at, end - at);
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        if (!part.empty())
            patterns.push_back(part);
        at = end + 1;
    }
    return patterns;
}

// Lets a path given with and without its trailing slash compare equal; a path that isn't absolute
// is kept as it is.
std::string Unslashed(const std::string& path)
{
    return platform::IsAbsolutePath(path) ? platform::WithoutTrailingSlash(path) : path;
}

} // namespace

void ListControl::SetFilter(const FilterForm& form)
{
    TRACE("SetFilter()");
    const std::vector<std::string> texts = PatternsOf(form.pattern);
    if (texts.empty()) {
        ClearFilter();
        return;
    }
    // Shared with the lambda, which the table goes on calling after SetFilter has returned.
    auto patterns = std::make_shared<std::vector<WildcardPattern>>();
    for (const std::string& text : texts)
        patterns->emplace_back(text);
    const bool hide = form.hideMatching;
    const bool foldersToo = form.foldersToo;
    ItemTable::RowFilter shown = [patterns, hide, foldersToo](std::string_view key, bool folder) {
        if (folder && !foldersToo)
            return true;
        const std::string_view name = platform::LastComponent(key);
        const bool matched = std::any_of(
            patterns->begin(), patterns->end(), [name](const WildcardPattern& p) { return p.Matches(name); });
        // With "*.txt", a.txt matches: shown when `hide` is false (true != false), hidden when it
        // is true.
        return matched != hide;
    };
    CacheClient* handler = m_handler;
    auto hold = m_table.Hold();
    const int before = m_table.RowCount();
    m_filter = form;
    // KeepFilterFor compares this with the next location, so both sides go through Unslashed.
    m_filterPath = handler ? Unslashed(handler->CurrentPath()) : std::string();
    m_table.SetFilter(std::move(shown));
    AfterFilter(before);
}

void ListControl::ClearFilter()
{
    auto hold = m_table.Hold();
    if (!m_table.Filtered())
        return;
    TRACE("ClearFilter()");
    const int before = m_table.RowCount();
    m_filter = {};
    m_filterPath.clear();
    m_table.SetFilter({});
    AfterFilter(before);
}

FilterForm ListControl::Filter() const
{
    auto hold = m_table.Hold();
    return m_filter;
}

void ListControl::AfterFilter(int rowsBefore)
{
    // Runs after the table has its new filter, so the limits come from the rows now shown. With
    // none left the cursor's upper limit stays 0, as std::clamp needs a range that isn't reversed.
    m_top = std::clamp(m_top, 0, LastPageTop());
    m_cursor = std::clamp(m_cursor, 0, std::max(0, m_table.RowCount() - 1));
    Layout();
    Mark(&Pending::layout);
    // The rows that went out of sight are repainted too (as empty space).
    RowsDirty(0, std::max(rowsBefore, m_table.RowCount()));
}

const ItemRow* ListControl::FilteredOutRow(const std::string& name) const
{
    if (!m_table.Filtered())
        return nullptr;
    // The lookup takes folders and files separately, and its position counts in name order, hence
    // NameRowAt rather than RowAt.
    for (bool folders : { true, false }) {
        const NamePosition found = m_table.FindByName(name, folders);
        if (found.found)
            return m_table.NameRowAt(found.position);
    }
    return nullptr;
}

// Called by BeginNewCache: a filter belongs to the location it was set in.
void ListControl::KeepFilterFor(const std::string& path)
{
    // ClearFilter takes this lock again on the same thread, so Hold has to nest.
    auto hold = m_table.Hold();
    if (m_table.Filtered() && Unslashed(path) != m_filterPath)
        ClearFilter();
}

} // namespace moraine
