// ItemTable: the one data model behind every list (a folder, the device list, an FTP listing, an
// archive, the cache view, the FTP transfers). A handler declares the columns, then adds rows as
// (column name, value) pairs; list views draw the rows; the directory cache keeps copies.
//
// Rows are kept in two orders at once:
// - the name order: the folder block, then the file block, each sorted by the key column (ASCII
//   case ignored, exact bytes breaking ties), used to find rows by name;
// - the display order: the same two blocks, each sorted by the sort column in its direction.
// A row with Parent (the ".." row, which must also have Folder) stays at position 0 of both.
// Rows with Append are put at the very end of both orders in the order they come, unsorted and
// without the duplicate check; a handler that uses them keeps the table unsorted.
//
// Identity: two rows of one block are the same entry when their keys are equal. By default keys are
// equal only when their bytes are ("README" and "readme" are two rows); with
// KeyIdentity::IgnoreCase they are equal when they differ in ASCII case only. Choose the identity
// before adding rows. The key is a Text column; a table without one treats every row as the same
// entry.
//
// Sorting: every comparison breaks ties with the key, so each order is total and the same rows
// always come out in the same order. Text sorts ignoring ASCII case; Int and Int64 by value; Time
// newest first when ascending. An absent Time or Int64 value (null) sorts as the smallest and
// oldest value (last when a Time column is ascending) and counts as 0 in the totals.
//
// Threads and lock: every public operation takes the table's recursive mutex for its whole
// duration, so a worker filling the table and the thread drawing it never see a half-made row.
// A caller that needs several reads to agree (a value pointer and its use, a loop over rows)
// holds the lock around them: `auto hold = table.Hold();` or Lock()/Unlock().
//
// Ownership: Text, Time and Int64 values are copies the table owns, allocated from ItemHeap and
// freed with their row. Pointers returned by GetValue, GetText, RowAt... point into the table and
// stay valid only until that row is removed or changed, or the table is cleared, redefined or
// copied over: hold the lock while using them. Icon and Hidden values are stored as given and
// never owned.
//
// Indexes are display positions unless said otherwise. Out-of-range indexes and unknown column
// names are answered with 0 / null / nothing done.
#pragma once

#include "core/ItemValues.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace moraine {

enum class KeyIdentity {
    Exact, // keys are the same entry only when their bytes are equal (local files, FTP)
    IgnoreCase, // keys that differ only in ASCII case are the same entry
};

// The answer of FindByName: a name-order position, and whether a row with that key is there
// (otherwise the position is where such a row would be inserted).
struct NamePosition {
    int position = 0;
    bool found = false;
};

class ItemTable {
public:
    ItemTable();
    ~ItemTable();
    ItemTable(const ItemTable&) = delete;
    ItemTable& operator=(const ItemTable&) = delete;

    // --- Schema -----------------------------------------------------------------------------------
    // Replaces the schema. Widths are multiplied by CharWidth except for Icon and Hidden columns
    // (pixels); a Time column is made at least MinimumTimeWidth wide, an Int64 one MinimumSizeWidth. Rows already in the table cannot be
    // read under another schema, so they are cleared first. The key stays the same column name when the new
    // schema has it as a Text column, else it becomes the first Text column.
    void DefineColumns(std::span<const ColumnDef> columns);
    void DefineColumns(std::initializer_list<ColumnDef> columns);
    // Makes `column` (a Text column) the key and the sort column, ascending. Answers its index,
    // or -1 (nothing changed) when there is no such Text column.
    int SetKeyColumn(std::string_view column);
    void SetKeyIdentity(KeyIdentity identity);
    KeyIdentity Identity() const;
    int ColumnCount() const;
    ColumnDef Column(int index) const;
    std::vector<ColumnDef> Columns() const;
    // The index of the column named `name` (ASCII case ignored), or -1.
    int FindColumn(std::string_view name) const;
    std::string KeyColumn() const;
    int KeyIndex() const;
    // Sets a column's width in pixels (a resized header item); call RecalcWidth afterwards.
    void SetColumnWidth(int index, int pixels);
    int TotalWidth() const;
    void RecalcWidth();
    int CharWidth() const;
    void SetCharWidth(int pixels);
    // The pixels a Time column needs to show its whole date and time in the view's font and
    // locale (a font wider than the one the character widths were made for would cut the time
    // off); set by the view, used by the next DefineColumns.
    int MinimumTimeWidth() const;
    void SetMinimumTimeWidth(int pixels);
    // Likewise the pixels an Int64 (size) column needs for a size of some hundred gigabytes.
    int MinimumSizeWidth() const;
    void SetMinimumSizeWidth(int pixels);
    // A new list font: every column but the icon and hidden ones takes its width times
    // `to` / `from` (the old and new CharWidth), and at least the minimum of its kind.
    void ScaleWidths(int from, int to);
    bool CopySelection() const;
    void SetCopySelection(bool on);

    // --- Adding and changing rows -------------------------------------------------------------------
    // Adds a row made of `cells` (columns not named get 0, "" or null). `position` is -1 for a new
    // entry, or the display index of a row the new row replaces (a renamed entry). A row whose key
    // is already in its block replaces that row. Answers the new row's display index, or minus
    // that index when it replaced a row and landed at the replaced row's position.
    int AddRow(std::uint16_t flags, int position, std::span<const Cell> cells);
    int AddRow(std::uint16_t flags, int position, std::initializer_list<Cell> cells);
    // The same with all values copied from `row`, a row of a table with the same schema. The
    // caller holds that table's lock.
    int AddRowFrom(const ItemRow& row, int position);
    // Sets the row's flags (its Folder and Parent bits stay: they decide its block; re-add the row
    // to change them) and the given values. A new key or a new value of the sort column moves the
    // row to its place in both orders (so its display index may change), and a new key replaces
    // any other row with that key; the totals follow a changed size or HasSize. Answers 1, or 0
    // for an index outside the table.
    int UpdateRow(int index, std::uint16_t flags, std::span<const Cell> cells);
    int UpdateRow(int index, std::uint16_t flags, std::initializer_list<Cell> cells);
    // Answers 1 when a row was removed, else 0.
    int RemoveRowAt(int index);
    // Removes the row with that key, looking in the folder block first. Answers 1 or 0.
    int RemoveRowByName(std::string_view key);
    // Removes every row; the schema, key, sort column and direction stay.
    void Clear();
    // Makes this table a copy of `other` (schema, rows in both orders, counters, sort). The
    // selection is copied when CopySelection is on, else cleared. Takes both tables' locks.
    void CopyFrom(const ItemTable& other);

    // --- Filling a fresh table fast ------------------------------------------------------------------
    // Between BeginBulkFill and EndBulkFill, AddRow and AddRowFrom with position -1 collect their
    // rows instead of placing each one; EndBulkFill places them all at once (one sort), with the
    // same result as adding them one by one. Until then the collected rows are invisible to every
    // other operation and AddRow answers the row's ordinal in the fill, not a display index. An
    // AddRow with Append, Parent or a position places the collected rows first. Clear and
    // CopyFrom drop collected rows; CopyFrom copies the placed rows of its source only. Meant for
    // a handler filling a table the list shows in its loading state (between BeginNewCache and
    // EndNewCache), where one-by-one placement would cost a shift of both arrays per row.
    void BeginBulkFill();
    void EndBulkFill();
    bool InBulkFill() const;

    // --- Filter ---------------------------------------------------------------------------------------
    // A filter keeps rows out of sight. Every operation that takes or answers a display index and
    // the counters (RowCount, FolderCount, FileCount, TotalBytes, HasParentRow, RowAt, SetSelected,
    // DisplayIndexOf, ...) see the shown rows only, so whatever walks the list acts on what the
    // user sees. The name order (FindByName, NameRowAt, SetValueAtName, RemoveNameRowAt,
    // EntryCount) keeps every row, and so does CopyFrom when this table is the source. The parent
    // row and Append rows always show. A hidden row is never selected: hiding deselects it.
    // `shown` is asked with a row's key and whether it is a folder, under the table's lock, when
    // the filter is set, when a row comes in and when its key changes; it must not call the table.
    // The filter belongs to this table: Clear, DefineColumns and CopyFrom keep it (copied rows pass
    // through it) and it is not copied to another table. An empty function removes it.
    using RowFilter = std::function<bool(std::string_view key, bool folder)>;
    void SetFilter(RowFilter shown);
    bool Filtered() const;
    // Rows the filter hides now.
    int HiddenCount() const;
    // Every row, hidden ones too (the length of the name order).
    int EntryCount() const;
    // Removes the row at name-order position `position`; answers 1 or 0.
    int RemoveNameRowAt(int position);
    // What AddRow and AddRowFrom answer for a row the filter hides.
    static constexpr int kHiddenRow = INT_MIN;

    // --- Sorting --------------------------------------------------------------------------------------
    // A header click: a new column sorts ascending; the same column toggles the direction and,
    // unless `force`, just reverses both blocks.
    void SortBy(std::string_view column, bool force);
    void SortByIndex(int column, bool force);
    // Sorts both blocks by the sort column. A numeric (Int, Int64) sort column leaves the folder
    // block as it is.
    void Resort();
    // Reverses both blocks and turns the direction (Ascending) with them.
    void Reverse();
    int SortColumn() const;
    bool Ascending() const;

    // --- Selection ------------------------------------------------------------------------------------
    // The parent row ".." never takes a selection: it is no entry of the folder it stands in.
    void SetSelected(int index, bool on);
    bool IsSelected(int index) const;

    // --- Finding and reading --------------------------------------------------------------------------
    // Looks `key` up in the folder block or the file block of the name order.
    NamePosition FindByName(std::string_view key, bool folderBlock) const;
    // The display index of the row with that key (folder block first), or -1.
    int DisplayIndexOf(std::string_view key) const;
    // The display index of `row`, or -1.
    int DisplayIndexOf(const ItemRow* row) const;
    // Rows by display index and by name-order position; null outside the table.
    const ItemRow* RowAt(int index) const;
    const ItemRow* NameRowAt(int position) const;
    // Raw slots; 0 outside the table or for an unknown column.
    ItemSlot GetValue(int index, std::string_view column) const;
    ItemSlot GetValueAt(int index, int column) const;
    // Stores one value by the column's kind (replacing and freeing the old copy).
    void SetValueAt(int index, int column, const CellValue& value);
    // The same for the row at name-order position `position` (a pass over every row that must
    // not be thrown off by a sort in between, like the icon pass).
    void SetValueAtName(int position, int column, const CellValue& value);
    // Typed reads of the same slots: "" / 0 / null where there is no value.
    const char* GetText(int index, std::string_view column) const;
    std::int32_t GetInt(int index, std::string_view column) const;
    const ItemTime* GetTime(int index, std::string_view column) const;
    const std::uint64_t* GetInt64(int index, std::string_view column) const;
    // The row's key text.
    const char* Key(int index) const;
    std::uint16_t GetFlags(int index) const;
    // As UpdateRow without values: Folder and Parent stay, the totals follow HasSize.
    void SetFlags(int index, std::uint16_t flags);

    // --- Counters (each read under the lock) -------------------------------------------------------
    int RowCount() const;
    // Rows of the folder block, the parent row ".." included (the block's size).
    int FolderCount() const;
    // Whether display row 0 is the parent row "..".
    bool HasParentRow() const;
    int FileCount() const;
    int SelectedCount() const;
    int SelectedFolders() const;
    int SelectedFiles() const;
    std::uint64_t TotalBytes() const;
    std::uint64_t SelectedBytes() const;
    // Entries the two order arrays have room for: 1 when empty, growing and shrinking in steps of 50.
    int Capacity() const;
    // Recounts TotalBytes and SelectedBytes from the rows (nothing without a "Size" column).
    void RecalcTotals();

    // --- Lock --------------------------------------------------------------------------------------------
    void Lock() const;
    void Unlock() const;
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Hold() const;

private:
    struct Block {
        int begin;
        int end;
    };
    using RowLess = bool (*)(const ItemTable&, const ItemRow*, const ItemRow*);

    // Rows and values.
    ItemRow* AssemblePendingRow(std::uint16_t flags, std::span<const Cell> cells) const;
    ItemRow* BuildRow(std::uint16_t flags, const CellValue* const* values) const;
    ItemRow* CloneRow(const ItemRow& source, bool keepSelection) const;
    std::size_t RowHeadBytes() const;
    void FreeRow(ItemRow* row) const;
    void FreeSlot(const ItemRow& row, int column) const;
    void StoreValue(ItemRow& row, int column, const CellValue& value) const;
    int FindColumnFrom(std::string_view name, int hint) const;
    std::uint64_t SizeOf(const ItemRow& row) const;
    std::uint64_t CountedSize(const ItemRow& row) const;
    const char* KeyOf(const ItemRow& row) const;

    // Placement.
    int PlaceRow(ItemRow* row, int position, bool& inconsistent);
    int AppendRow(ItemRow* row);
    int ReplaceByKey(ItemRow* row, bool& inconsistent);
    int InsertRow(ItemRow* row);
    void Unlink(ItemRow* row, int namePosition, int displayIndex);
    void DropRow(ItemRow* row, int namePosition, int displayIndex);
    void Grow();
    void Shrink();
    void Forget(const ItemRow& row);
    int RemoveAt(int displayIndex, bool shrink);

    // Searches.
    Block NameBlock(bool folders) const;
    Block DisplayBlock(bool folders) const;
    NamePosition SearchName(std::string_view key, bool folders) const;
    int NamePositionOf(const ItemRow* row) const;
    int DisplayIndexInBlock(const ItemRow* row) const;
    int DisplayInsertPoint(const ItemRow* row) const;
    int CompareIdentity(const char* a, const char* b) const;
    int CompareRows(int column, bool ascending, const ItemRow* x, const ItemRow* y) const;
    int CompareFolderRows(const ItemRow* x, const ItemRow* y) const;
    int CompareFileRows(const ItemRow* x, const ItemRow* y) const;
    void AfterValueChange(ItemRow& row, std::uint64_t oldCounted, const char* oldKey, bool sortValueChanged);
    // Takes `row` out of both orders and puts it back where its values now place it; with
    // `keyChanged`, another row of its block with the same key goes.
    void Replace(ItemRow* row, bool keyChanged);
    void RepositionInNameOrder(ItemRow* row);

    // Sorting.
    void SortBlock(Block block, int column, bool ascending);
    void SortRows(ItemRow** first, ItemRow** last, int column, bool ascending) const;
    std::uint64_t SortPrefix(int column, const ItemRow* row) const;
    void ReverseBlock(Block block);
    void SortNameOrder();
    bool HasPinnedRow() const;

    // Bulk fill.
    void FlushStaged(ItemRow** follow = nullptr);
    void DedupeStaged(std::vector<ItemRow*>& rows) const;
    std::vector<ItemRow*> MergeNames(Block existing, const std::vector<ItemRow*>& staged,
        std::vector<ItemRow*>& replaced, ItemRow** follow) const;
    std::vector<ItemRow*> MergeDisplay(Block existing, std::vector<ItemRow*> staged, bool folders,
        const std::vector<ItemRow*>& replaced) const;

    // Copy.
    void CopySchema(const ItemTable& other);
    void CopyRows(const ItemTable& other);

    // The filter's view of the display order (ItemTableFilter.cpp); the lock is held.
    bool Filtering() const { return static_cast<bool>(m_filter); }
    void Admit(ItemRow& row);
    void Stale() { m_shownStale = true; }
    void EnsureShown() const;
    ItemRow* ShownAt(int index) const;
    int ShownCount() const;
    // A display index of the whole order as the public index it is (kHiddenRow for a hidden
    // row), and the other way round (-1 outside).
    int PublicIndex(int internal) const;
    int InternalIndex(int index) const;

    int Rows() const { return m_folderCount + m_fileCount; }
    void ClearRows();
    void ResetCounters();
    void UpdateSizeColumn();

    mutable std::recursive_mutex m_mutex;

    std::vector<ColumnDef> m_columns;
    std::vector<ItemRow*> m_nameOrder; // owns the rows
    std::vector<ItemRow*> m_displayOrder; // the same rows
    std::vector<ItemRow*> m_staged; // rows of an open bulk fill, in arrival order; owned
    // The pending row: per column, the value AddRow was given for it (scratch, under the lock).
    mutable std::vector<const CellValue*> m_pending;
    bool m_bulkFill = false;

    int m_capacity = 1;
    int m_folderCount = 0;
    int m_fileCount = 0;
    int m_selectedFolders = 0;
    int m_selectedFiles = 0;
    std::uint64_t m_totalBytes = 0;
    std::uint64_t m_selectedBytes = 0;

    int m_totalWidth = 0;
    int m_charWidth = 1;
    int m_minimumTimeWidth = 0;
    int m_minimumSizeWidth = 0;
    bool m_copySelection = true;
    KeyIdentity m_identity = KeyIdentity::Exact;

    std::string m_keyColumn;
    int m_keyIndex = -1;
    int m_sizeIndex = -1;
    int m_sortColumn = -1;
    bool m_ascending = true;
    // What the folder block is ordered by: a numeric sort leaves it as it was, so new folders are
    // placed by the order the block really has.
    int m_folderColumn = -1;
    bool m_folderAscending = true;

    // The filter and the shown rows it leaves, rebuilt from the display order when stale.
    RowFilter m_filter;
    mutable std::vector<ItemRow*> m_shown;
    mutable bool m_shownStale = true;
    mutable int m_shownFolders = 0;
    mutable int m_shownFiles = 0;
    mutable std::uint64_t m_shownBytes = 0;
};

} // namespace moraine
