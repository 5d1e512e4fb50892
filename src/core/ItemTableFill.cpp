// The item table's bulk fill: rows collected during a fill are placed with one sort and one merge
// per order, instead of one shift of both arrays per row. The result is the one that adding the
// rows one by one gives: a later row replaces an earlier row or a present row of the same entry.
#include "core/ItemTable.h"

#include "core/ItemCompare.h"

#include <algorithm>
#include <functional>

namespace moraine {

void ItemTable::BeginBulkFill()
{
    std::lock_guard lock(m_mutex);
    m_bulkFill = true;
}

void ItemTable::EndBulkFill()
{
    std::lock_guard lock(m_mutex);
    FlushStaged();
    m_bulkFill = false;
}

bool ItemTable::InBulkFill() const
{
    std::lock_guard lock(m_mutex);
    return m_bulkFill;
}

// `follow`, when given, is a present row the caller keeps: if a collected row replaces it, it is
// changed to that row.
void ItemTable::FlushStaged(ItemRow** follow)
{
    if (m_staged.empty())
        return;
    std::vector<ItemRow*> folders;
    std::vector<ItemRow*> files;
    for (ItemRow* row : m_staged)
        (row->Has(RowFlag::Folder) ? folders : files).push_back(row);
    m_staged.clear();
    DedupeStaged(folders);
    DedupeStaged(files);

    std::vector<ItemRow*> replaced;
    ItemRow* pinned = HasPinnedRow() ? m_displayOrder.front() : nullptr;
    std::vector<ItemRow*> nameFolders = MergeNames(NameBlock(true), folders, replaced, follow);
    std::vector<ItemRow*> nameFiles = MergeNames(NameBlock(false), files, replaced, follow);
    std::sort(replaced.begin(), replaced.end(), std::less<ItemRow*>());
    std::vector<ItemRow*> shownFolders = MergeDisplay(DisplayBlock(true), folders, true, replaced);
    std::vector<ItemRow*> shownFiles = MergeDisplay(DisplayBlock(false), files, false, replaced);

    for (ItemRow* row : replaced)
        Forget(*row);
    for (const auto* block : { &folders, &files }) {
        for (const ItemRow* row : *block) {
            (row->Has(RowFlag::Folder) ? m_folderCount : m_fileCount) += 1;
            m_totalBytes += CountedSize(*row);
        }
    }
    auto assemble = [pinned](std::vector<ItemRow*>& order, const std::vector<ItemRow*>& first,
                        const std::vector<ItemRow*>& second) {
        order.clear();
        if (pinned)
            order.push_back(pinned);
        order.insert(order.end(), first.begin(), first.end());
        order.insert(order.end(), second.begin(), second.end());
    };
    while (m_capacity < Rows())
        m_capacity += 50;
    m_nameOrder.reserve(m_capacity);
    m_displayOrder.reserve(m_capacity);
    assemble(m_nameOrder, nameFolders, nameFiles);
    assemble(m_displayOrder, shownFolders, shownFiles);
    Stale();
    for (ItemRow* row : replaced)
        FreeRow(row);
}

// Sorts collected rows by key; of rows that are the same entry only the last one added stays.
void ItemTable::DedupeStaged(std::vector<ItemRow*>& rows) const
{
    struct Entry {
        std::uint64_t prefix;
        ItemRow* row;
        std::size_t arrival;
    };
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        entries.push_back({ FoldedPrefix(KeyOf(*rows[i])), rows[i], i });
    std::sort(entries.begin(), entries.end(), [this](const Entry& x, const Entry& y) {
        if (x.prefix != y.prefix)
            return x.prefix < y.prefix;
        int order = CompareIdentity(KeyOf(*x.row), KeyOf(*y.row));
        return order != 0 ? order < 0 : x.arrival < y.arrival;
    });
    rows.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool replacedLater = i + 1 < entries.size() && entries[i].prefix == entries[i + 1].prefix
            && CompareIdentity(KeyOf(*entries[i].row), KeyOf(*entries[i + 1].row)) == 0;
        if (replacedLater)
            FreeRow(entries[i].row);
        else
            rows.push_back(entries[i].row);
    }
}

// Merges key-sorted new rows into a block of the name order; present rows that are the same
// entry as a new row are left out and listed in `replaced`.
std::vector<ItemRow*> ItemTable::MergeNames(Block existing, const std::vector<ItemRow*>& staged,
    std::vector<ItemRow*>& replaced, ItemRow** follow) const
{
    std::vector<ItemRow*> merged;
    merged.reserve(staged.size() + std::max(0, existing.end - existing.begin));
    int j = existing.begin;
    std::size_t i = 0;
    while (i < staged.size() && j < existing.end) {
        ItemRow* present = m_nameOrder[j];
        int order = CompareIdentity(KeyOf(*staged[i]), KeyOf(*present));
        if (order == 0) {
            replaced.push_back(present);
            if (follow && *follow == present)
                *follow = staged[i];
            ++j;
        } else if (order > 0) {
            merged.push_back(present);
            ++j;
            continue;
        }
        merged.push_back(staged[i++]);
    }
    merged.insert(merged.end(), staged.begin() + i, staged.end());
    merged.insert(merged.end(), m_nameOrder.begin() + std::min(j, existing.end),
        m_nameOrder.begin() + std::max(j, existing.end));
    return merged;
}

// Merges new rows into a block of the display order by the block's comparison, present rows first
// among equals (as one-by-one insertion puts a new row behind its equals).
std::vector<ItemRow*> ItemTable::MergeDisplay(
    Block existing, std::vector<ItemRow*> staged, bool folders, const std::vector<ItemRow*>& replaced) const
{
    auto before = [this, folders](const ItemRow* x, const ItemRow* y) {
        return (folders ? CompareFolderRows(x, y) : CompareFileRows(x, y)) < 0;
    };
    std::vector<ItemRow*> kept;
    kept.reserve(std::max(0, existing.end - existing.begin));
    for (int k = existing.begin; k < existing.end; ++k) {
        ItemRow* row = m_displayOrder[k];
        if (!std::binary_search(replaced.begin(), replaced.end(), row, std::less<ItemRow*>()))
            kept.push_back(row);
    }
    // Collected rows come sorted by key: that is already the display order when the key sorts it.
    int column = folders ? m_folderColumn : m_sortColumn;
    bool ascending = folders ? m_folderAscending : m_ascending;
    if (column != m_keyIndex)
        SortRows(staged.data(), staged.data() + staged.size(), column, ascending);
    else if (!ascending)
        std::reverse(staged.begin(), staged.end());
    std::vector<ItemRow*> merged(kept.size() + staged.size());
    std::merge(kept.begin(), kept.end(), staged.begin(), staged.end(), merged.begin(), before);
    return merged;
}

} // namespace moraine
