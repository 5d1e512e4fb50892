// The item table: placing, replacing, finding and removing rows in both orders.
#include "core/ItemTable.h"

#include "core/ItemCompare.h"
#include "core/ItemHeap.h"
#include "core/Report.h"

#include <algorithm>
#include <cstring>

namespace moraine {

namespace {

// Moves rows in and out of two parallel arrays: m_nameOrder, searched by key, and m_displayOrder,
// laid out by the sort columns. Both hold folders ahead of files, with a pinned parent row in
// front. A new row gets its filter mark, then is either staged during a bulk fill or put into both
// arrays after the row it replaces is dropped. The arrays and counters must change together,
// because m_folderCount is the border between the two blocks that the searches rely on. Helpers
// such as PlaceRow, DropRow and SearchName expect m_mutex to be held.
constexpr int kCapacityStep = 50;

bool IsPinned(const ItemRow& row)
{
    return row.Has(RowFlag::Parent) && row.Has(RowFlag::Folder);
}

} // namespace

// --- Adding -------------------------------------------------------------------------------------------

int ItemTable::AddRow(std::uint16_t flags, int position, std::initializer_list<Cell> cells)
{
    return AddRow(flags, position, std::span<const Cell>(cells.begin(), cells.size()));
}

int ItemTable::AddRow(std::uint16_t flags, int position, std::span<const Cell> cells)
{
    bool inconsistent = false;
    int result;
    {
        std::lock_guard lock(m_mutex);
        // The row is assembled under the lock as well, because AssemblePendingRow works in the
        // shared m_pending.
        result = PlaceRow(AssemblePendingRow(flags, cells), position, inconsistent);
    }
    if (inconsistent) // outside the lock: on the main thread the box waits for the user
        ReportInconsistency();
    return result;
}

// CloneRow reads the source with this table's column layout, so `row` must come from a table with
// the same columns. The copy starts unselected, which leaves the selection counters right as they
// are.
int ItemTable::AddRowFrom(const ItemRow& row, int position)
{
    bool inconsistent = false;
    int result;
    {
        std::lock_guard lock(m_mutex);
        result = PlaceRow(CloneRow(row, false), position, inconsistent);
    }
    if (inconsistent) // outside the lock: on the main thread the box waits for the user
        ReportInconsistency();
    return result;
}

int ItemTable::PlaceRow(ItemRow* row, int position, bool& inconsistent)
{
    Admit(*row);
    // Callers count shown rows, the code below counts all of them. A position out of range becomes
    // -1 and is treated as if none were given.
    position = position < 0 ? -1 : InternalIndex(position);
    if (m_bulkFill && position < 0 && !row->Has(RowFlag::Append | RowFlag::Parent)) {
        m_staged.push_back(row);
        // This is the place among the staged rows, not a display index.
        return static_cast<int>(m_staged.size()) - 1;
    }
    if (!m_staged.empty() && position >= 0 && position < Rows()) {
        // Placing the collected rows moves the row at `position`, or replaces it by a later row of
        // the same entry: follow it.
        ItemRow* target = m_displayOrder[position];
        FlushStaged(&target);
        position = static_cast<int>(
            std::find(m_displayOrder.begin(), m_displayOrder.end(), target) - m_displayOrder.begin());
    }
    // ReplaceByKey searches only m_nameOrder, so a staged row with the same key would be missed if
    // it were not placed first.
    FlushStaged();
    if (row->Has(RowFlag::Append))
        return PublicIndex(AppendRow(row));
    int replacedAt = -1;
    if (position >= 0 && position < Rows()) {
        replacedAt = position;
        // No shrinking here, since InsertRow needs the room again at once.
        RemoveAt(position, false);
    }
    // A renamed entry may take the name of another row of its block: that row goes too, as the
    // entry it names no longer exists apart from this one.
    int replacedByKey = ReplaceByKey(row, inconsistent);
    if (replacedAt < 0)
        replacedAt = replacedByKey;
    int index = InsertRow(row);
    const int shown = PublicIndex(index);
    // Tested before the sign is applied, so that kHiddenRow reaches the caller unchanged.
    if (shown == kHiddenRow)
        return kHiddenRow;
    // A negative answer means the new row took the replaced row's place: replacing internal row 4
    // and landing on 4 gives -4 without a filter, landing on 7 gives 7.
    return replacedAt >= 0 && index == replacedAt ? -shown : shown;
}

// Puts the row last in both arrays without searching for its key, so an appended row may share a
// key with another row and may break the key order.
int ItemTable::AppendRow(ItemRow* row)
{
    Grow();
    m_nameOrder.push_back(row);
    m_displayOrder.push_back(row);
    (row->Has(RowFlag::Folder) ? m_folderCount : m_fileCount) += 1;
    m_totalBytes += CountedSize(*row);
    Stale();
    return Rows() - 1;
}

// Removes the row that `row` is the same entry as, if any; answers its display index or -1.
int ItemTable::ReplaceByKey(ItemRow* row, bool& inconsistent)
{
    if (IsPinned(*row)) {
        if (!HasPinnedRow())
            return -1;
        // The pinned row is at the front of the display order, so its index is known without a
        // search.
        RemoveAt(0, false);
        return 0;
    }
    NamePosition found = SearchName(KeyOf(*row), row->Has(RowFlag::Folder));
    if (!found.found)
        return -1;
    ItemRow* old = m_nameOrder[found.position];
    int index = DisplayIndexInBlock(old);
    // The name order knows a row that the display order lacks. Nothing is removed, and the flag
    // lets the caller report it once the lock is released.
    if (index < 0) {
        inconsistent = true;
        return -1;
    }
    DropRow(old, found.position, index);
    return index;
}

// Expects any row of the same key to be gone already. Both places are worked out before either
// array or counter changes, because the searches need block borders that match the arrays. A
// pinned row skips the searches and goes to the front.
int ItemTable::InsertRow(ItemRow* row)
{
    Grow();
    int namePosition = 0;
    int displayIndex = 0;
    if (!IsPinned(*row)) {
        namePosition = SearchName(KeyOf(*row), row->Has(RowFlag::Folder)).position;
        displayIndex = DisplayInsertPoint(row);
    }
    m_nameOrder.insert(m_nameOrder.begin() + namePosition, row);
    m_displayOrder.insert(m_displayOrder.begin() + displayIndex, row);
    (row->Has(RowFlag::Folder) ? m_folderCount : m_fileCount) += 1;
    m_totalBytes += CountedSize(*row);
    Stale();
    return displayIndex;
}

// One step is enough because the callers here add a single row per call. From a capacity of 1, the
// second row raises it to 51 and the 52nd to 101.
void ItemTable::Grow()
{
    if (m_capacity < Rows() + 1)
        m_capacity += kCapacityStep;
    // The arrays themselves grow geometrically, so that filling stays linear in pointer moves.
    if (m_nameOrder.capacity() < static_cast<std::size_t>(m_capacity)) {
        std::size_t room = std::max<std::size_t>(m_capacity, m_nameOrder.capacity() * 2);
        m_nameOrder.reserve(room);
        m_displayOrder.reserve(room);
    }
}

// Gives back at most one step per call: with capacity 151, falling to 100 rows lowers it to 101.
// The arrays are trimmed only when far too large, here above 2 * 101 + 256 = 458 slots, so that
// alternating adds and removals do not keep reallocating.
void ItemTable::Shrink()
{
    if (Rows() < m_capacity - kCapacityStep)
        m_capacity -= kCapacityStep;
    if (m_nameOrder.capacity() > 2 * static_cast<std::size_t>(m_capacity) + 256) {
        m_nameOrder.shrink_to_fit();
        m_displayOrder.shrink_to_fit();
    }
}

// --- Removing -----------------------------------------------------------------------------------------

// Takes a row out of the counters, as if unselected and then removed.
void ItemTable::Forget(const ItemRow& row)
{
    // The subtraction cancels the earlier addition only if CountedSize still gives the number that
    // was added for this row.
    std::uint64_t counted = CountedSize(row);
    if (row.selected) {
        (row.Has(RowFlag::Folder) ? m_selectedFolders : m_selectedFiles) -= 1;
        m_selectedBytes -= counted;
    }
    m_totalBytes -= counted;
    (row.Has(RowFlag::Folder) ? m_folderCount : m_fileCount) -= 1;
}

// Forget reads the row's flags and size, so it has to run before FreeRow. Both positions must
// belong to `row`, and the pointer is dead afterwards.
void ItemTable::DropRow(ItemRow* row, int namePosition, int displayIndex)
{
    Forget(*row);
    Unlink(row, namePosition, displayIndex);
    FreeRow(row);
}

// Leaves the row allocated and the counters alone. The positions are not checked, so they must be
// valid.
void ItemTable::Unlink(ItemRow* row, int namePosition, int displayIndex)
{
    m_nameOrder.erase(m_nameOrder.begin() + namePosition);
    m_displayOrder.erase(m_displayOrder.begin() + displayIndex);
    Stale();
}

// Takes a position in the full display order. Anything out of range answers 0, so RemoveRowAt can
// pass on the -1 of a failed InternalIndex.
int ItemTable::RemoveAt(int displayIndex, bool shrink)
{
    if (displayIndex < 0 || displayIndex >= Rows())
        return 0;
    ItemRow* row = m_displayOrder[displayIndex];
    int namePosition = NamePositionOf(row);
    if (namePosition < 0)
        return 0;
    DropRow(row, namePosition, displayIndex);
    if (shrink)
        Shrink();
    return 1;
}

int ItemTable::RemoveRowAt(int index)
{
    std::lock_guard lock(m_mutex);
    return RemoveAt(InternalIndex(index), true);
}

// A folder wins over a file of the same key, and one call removes one row. The filter plays no
// part, so a hidden row is found too.
int ItemTable::RemoveRowByName(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    NamePosition found = SearchName(key, true);
    if (!found.found)
        found = SearchName(key, false);
    if (!found.found)
        return 0;
    ItemRow* row = m_nameOrder[found.position];
    auto at = std::find(m_displayOrder.begin(), m_displayOrder.end(), row);
    if (at == m_displayOrder.end())
        return 0;
    DropRow(row, found.position, static_cast<int>(at - m_displayOrder.begin()));
    Shrink();
    return 1;
}

void ItemTable::Clear()
{
    std::lock_guard lock(m_mutex);
    ClearRows();
}

// m_displayOrder holds the same pointers as m_nameOrder, so rows are freed through one of them
// only. FreeRow reads m_columns, which is why CopyFrom calls this before it replaces the columns.
void ItemTable::ClearRows()
{
    for (ItemRow* row : m_staged)
        FreeRow(row);
    for (ItemRow* row : m_nameOrder)
        FreeRow(row);
    m_staged.clear();
    m_nameOrder.clear();
    m_displayOrder.clear();
    m_nameOrder.shrink_to_fit();
    m_displayOrder.shrink_to_fit();
    m_capacity = 1;
    ResetCounters();
    Stale();
}

// --- Searching -----------------------------------------------------------------------------------------

bool ItemTable::HasPinnedRow() const
{
    return !m_displayOrder.empty() && IsPinned(*m_displayOrder.front());
}

// Blocks are half open, and the pinned row counts as a folder but lies outside the folder block.
// With a pinned row, two folders and three files, m_folderCount is 3, the folder block is 1 to 3
// and the file block 3 to 6.
ItemTable::Block ItemTable::NameBlock(bool folders) const
{
    if (folders)
        return { !m_nameOrder.empty() && IsPinned(*m_nameOrder.front()) ? 1 : 0, m_folderCount };
    return { m_folderCount, Rows() };
}

ItemTable::Block ItemTable::DisplayBlock(bool folders) const
{
    if (folders)
        return { HasPinnedRow() ? 1 : 0, m_folderCount };
    return { m_folderCount, Rows() };
}

int ItemTable::CompareIdentity(const char* a, const char* b) const
{
    return m_identity == KeyIdentity::Exact ? CompareNames(a, b) : CompareFolded(a, b);
}

NamePosition ItemTable::SearchName(std::string_view key, bool folders) const
{
    Block block = NameBlock(folders);
    // For an empty block m_folderCount is also the insertion place: behind the pinned row, if any,
    // for a folder, and behind the folders for a file.
    if (block.begin >= block.end)
        return { m_folderCount, false };
    auto compare = [this, key](const ItemRow* row) {
        const char* rowKey = KeyOf(*row);
        return m_identity == KeyIdentity::Exact ? CompareNames(key, rowKey) : CompareFolded(key, rowKey);
    };
    auto first = m_nameOrder.begin() + block.begin;
    auto last = m_nameOrder.begin() + block.end;
    // Stops at the first row whose key is not below `key`. With b, d, f at positions 1 to 3, d
    // gives 2 and found, while e gives 3 and not found, which is where e would be inserted.
    auto at = std::partition_point(first, last, [&](const ItemRow* row) { return compare(row) > 0; });
    bool found = at != last && compare(*at) == 0;
    return { static_cast<int>(at - m_nameOrder.begin()), found };
}

// The answer is a position in name order, which is not a display index.
NamePosition ItemTable::FindByName(std::string_view key, bool folderBlock) const
{
    std::lock_guard lock(m_mutex);
    return SearchName(key, folderBlock);
}

int ItemTable::NamePositionOf(const ItemRow* row) const
{
    NamePosition found = SearchName(KeyOf(*row), row->Has(RowFlag::Folder));
    // Another row may carry an equal key, so a hit counts only if it is this very row.
    if (found.found && m_nameOrder[found.position] == row)
        return found.position;
    // Appended rows are not in key order: look for the row itself.
    auto at = std::find(m_nameOrder.begin(), m_nameOrder.end(), row);
    return at == m_nameOrder.end() ? -1 : static_cast<int>(at - m_nameOrder.begin());
}

int ItemTable::DisplayIndexInBlock(const ItemRow* row) const
{
    Block block = DisplayBlock(row->Has(RowFlag::Folder));
    // The folder block begins behind the pinned row; starting at 0 covers that row as well.
    auto first = m_displayOrder.begin() + (row->Has(RowFlag::Folder) ? 0 : block.begin);
    auto last = m_displayOrder.begin() + block.end;
    auto at = std::find(first, last, row);
    if (at == last) // an appended row sits behind the blocks
        at = std::find(m_displayOrder.begin(), m_displayOrder.end(), row);
    return at == m_displayOrder.end() ? -1 : static_cast<int>(at - m_displayOrder.begin());
}

int ItemTable::DisplayInsertPoint(const ItemRow* row) const
{
    bool folders = row->Has(RowFlag::Folder);
    Block block = DisplayBlock(folders);
    auto first = m_displayOrder.begin() + block.begin;
    // Keeps the range valid should the block's end lie before its begin.
    auto last = m_displayOrder.begin() + std::max(block.begin, block.end);
    auto at = std::partition_point(first, last, [&](const ItemRow* other) {
        // Folders have their own column and direction, because Resort leaves them as they were
        // when sorting by a number. With files sorted by descending size as 90, 50, 10, a new 60
        // passes 90 and stops at 50.
        int order = folders ? CompareFolderRows(row, other) : CompareFileRows(row, other);
        return order >= 0;
    });
    return static_cast<int>(at - m_displayOrder.begin());
}

int ItemTable::DisplayIndexOf(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    NamePosition found = SearchName(key, true);
    if (!found.found)
        found = SearchName(key, false);
    // The other overload locks m_mutex again, which works because the mutex is recursive.
    return found.found ? DisplayIndexOf(m_nameOrder[found.position]) : -1;
}

// Counts shown rows only, so a hidden row answers -1 like one that is not in the table.
int ItemTable::DisplayIndexOf(const ItemRow* row) const
{
    std::lock_guard lock(m_mutex);
    if (Filtering()) {
        EnsureShown();
        auto at = std::find(m_shown.begin(), m_shown.end(), row);
        return at == m_shown.end() ? -1 : static_cast<int>(at - m_shown.begin());
    }
    auto at = std::find(m_displayOrder.begin(), m_displayOrder.end(), row);
    return at == m_displayOrder.end() ? -1 : static_cast<int>(at - m_displayOrder.begin());
}

// Moves a row whose values have already changed to its new places. It leaves the byte totals alone
// and takes no lock.
void ItemTable::Replace(ItemRow* row, bool keyChanged)
{
    // The parent row stays first, appended rows stay behind the blocks: only a new name counts.
    if (IsPinned(*row) || row->Has(RowFlag::Append)) {
        if (keyChanged)
            RepositionInNameOrder(row);
        return;
    }
    // Found by pointer, as the changed key or sort value would mislead a binary search.
    auto nameAt = std::find(m_nameOrder.begin(), m_nameOrder.end(), row);
    auto displayAt = std::find(m_displayOrder.begin(), m_displayOrder.end(), row);
    if (nameAt == m_nameOrder.end() || displayAt == m_displayOrder.end())
        return;
    const bool folder = row->Has(RowFlag::Folder);
    m_nameOrder.erase(nameAt);
    m_displayOrder.erase(displayAt);
    // A reference, because DropRow may lower the same counter below: four folders become 3 with
    // the row taken out, 2 if a namesake is dropped, and 3 once the row is back.
    int& blockCount = folder ? m_folderCount : m_fileCount;
    blockCount -= 1;
    if (keyChanged) {
        // A rename onto the name of another entry of the block: that entry is this one now.
        NamePosition same = SearchName(KeyOf(*row), folder);
        if (same.found) {
            ItemRow* other = m_nameOrder[same.position];
            int index = DisplayIndexInBlock(other);
            if (index >= 0)
                DropRow(other, same.position, index);
        }
    }
    // Searched only now, since dropping the other row may have shifted the positions.
    const int namePosition = SearchName(KeyOf(*row), folder).position;
    const int displayIndex = DisplayInsertPoint(row);
    m_nameOrder.insert(m_nameOrder.begin() + namePosition, row);
    m_displayOrder.insert(m_displayOrder.begin() + displayIndex, row);
    blockCount += 1;
    Stale();
}

// Touches the name order only; the display order keeps its rows, so Stale is not needed. The
// pinned row is left alone because NameBlock looks for it at the front.
void ItemTable::RepositionInNameOrder(ItemRow* row)
{
    if (IsPinned(*row))
        return;
    auto at = std::find(m_nameOrder.begin(), m_nameOrder.end(), row);
    if (at == m_nameOrder.end())
        return;
    m_nameOrder.erase(at);
    // Searching needs the block sizes without the row.
    (row->Has(RowFlag::Folder) ? m_folderCount : m_fileCount) -= 1;
    int position = SearchName(KeyOf(*row), row->Has(RowFlag::Folder)).position;
    (row->Has(RowFlag::Folder) ? m_folderCount : m_fileCount) += 1;
    m_nameOrder.insert(m_nameOrder.begin() + position, row);
}

} // namespace moraine
