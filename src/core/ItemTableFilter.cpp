// The item table's filter: which rows show, and the shown rows as the public display order.
#include "core/ItemTable.h"

#include <algorithm>

namespace moraine {

namespace {

// Keeps a filteredOut mark on each row and translates between positions in the full display order
// and positions among the rows that show. Admit sets the mark when the filter changes, and
// PlaceRow and CopyRows call it for rows that arrive later. The list m_shown is rebuilt from the
// marks only when it is needed and stale. Without a filter both numberings are the same and
// m_shown stays empty. Admit, EnsureShown and the index conversions take no lock, so their callers
// must hold m_mutex.
bool AlwaysShown(const ItemRow& row)
{
    return row.Has(RowFlag::Parent) || row.Has(RowFlag::Append);
}

} // namespace

void ItemTable::SetFilter(RowFilter shown)
{
    std::lock_guard lock(m_mutex);
    // Staged rows are not in m_nameOrder yet, so the loop below would leave them with the old
    // filter's marks.
    FlushStaged();
    m_filter = std::move(shown);
    for (ItemRow* row : m_nameOrder)
        Admit(*row);
    // Admit reports a change only when a mark flips. Going from no filter to one that hides
    // nothing flips none, yet m_shown must now be filled.
    Stale();
}

bool ItemTable::Filtered() const
{
    std::lock_guard lock(m_mutex);
    return Filtering();
}

int ItemTable::HiddenCount() const
{
    std::lock_guard lock(m_mutex);
    return Rows() - ShownCount();
}

int ItemTable::EntryCount() const
{
    std::lock_guard lock(m_mutex);
    return Rows();
}

// The position counts in name order and ignores the filter, so a hidden row can be removed too.
int ItemTable::RemoveNameRowAt(int position)
{
    std::lock_guard lock(m_mutex);
    if (position < 0 || position >= Rows())
        return 0;
    ItemRow* row = m_nameOrder[position];
    auto at = std::find(m_displayOrder.begin(), m_displayOrder.end(), row);
    if (at == m_displayOrder.end())
        return 0;
    DropRow(row, position, static_cast<int>(at - m_displayOrder.begin()));
    Shrink();
    return 1;
}

// Decides whether `row` shows; a row that goes out of sight loses its selection.
void ItemTable::Admit(ItemRow& row)
{
    const bool hidden = Filtering() && !AlwaysShown(row) && !m_filter(KeyOf(row), row.Has(RowFlag::Folder));
    if (hidden && row.selected) {
        (row.Has(RowFlag::Folder) ? m_selectedFolders : m_selectedFiles) -= 1;
        m_selectedBytes -= CountedSize(row);
        // Cleared together with the counters, or Forget would subtract this row a second time.
        row.selected = 0;
    }
    if (static_cast<bool>(row.filteredOut) != hidden)
        Stale();
    row.filteredOut = hidden ? 1 : 0;
}

void ItemTable::EnsureShown() const
{
    if (!m_shownStale)
        return;
    m_shown.clear();
    m_shownFolders = m_shownFiles = 0;
    m_shownBytes = 0;
    if (Filtering()) {
        m_shown.reserve(m_displayOrder.size());
        for (ItemRow* row : m_displayOrder) {
            if (row->filteredOut)
                continue;
            m_shown.push_back(row);
            (row->Has(RowFlag::Folder) ? m_shownFolders : m_shownFiles) += 1;
            m_shownBytes += CountedSize(*row);
        }
    }
    m_shownStale = false;
}

ItemRow* ItemTable::ShownAt(int index) const
{
    if (!Filtering())
        return index >= 0 && index < Rows() ? m_displayOrder[index] : nullptr;
    EnsureShown();
    return index >= 0 && index < static_cast<int>(m_shown.size()) ? m_shown[index] : nullptr;
}

int ItemTable::ShownCount() const
{
    if (!Filtering())
        return Rows();
    EnsureShown();
    return static_cast<int>(m_shown.size());
}

// Counts the showing rows ahead of `internal`: with marks 0, 1, 0, position 2 becomes 1 and
// position 1 becomes kHiddenRow.
int ItemTable::PublicIndex(int internal) const
{
    if (!Filtering() || internal < 0)
        return internal;
    if (internal >= Rows() || m_displayOrder[internal]->filteredOut)
        return kHiddenRow;
    int index = 0;
    for (int k = 0; k < internal; ++k)
        index += m_displayOrder[k]->filteredOut ? 0 : 1;
    return index;
}

int ItemTable::InternalIndex(int index) const
{
    if (!Filtering())
        return index >= 0 && index < Rows() ? index : -1;
    // An index outside the shown rows yields null here and so -1.
    const ItemRow* row = ShownAt(index);
    if (!row)
        return -1;
    auto at = std::find(m_displayOrder.begin(), m_displayOrder.end(), row);
    return at == m_displayOrder.end() ? -1 : static_cast<int>(at - m_displayOrder.begin());
}

} // namespace moraine
