// Type-ahead: the characters typed in quick succession, and the row whose "Name" begins with
// them (ASCII case ignored), searched from the cursor and round from the top.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace moraine {

class ItemTable;

// The display index of the first row at or after `from`, wrapping round to the top, whose "Name"
// begins with `prefix` (bytes, ASCII letters in either case), or -1 without a "Name" column, with
// an empty prefix or without a match. The parent row ".." is never a match. Takes the table's
// lock.
//
// Cost: when the table shows its key column "Name" in ascending order (the usual listing), the
// display order is the name order and the search is binary searches in the folder and the file
// block; otherwise it walks the rows.
int FindPrefixRow(const ItemTable& table, std::string_view prefix, int from);

// The text typed so far. A character typed more than kIntervalMs after the one before starts a
// new text. Lister's thread.
class TypeAheadText {
public:
    static constexpr std::int64_t kIntervalMs = 1000;
    static constexpr std::size_t kMaxBytes = 255;

    // Adds a typed character (UTF-8) at time `nowMs` (any steady clock in milliseconds).
    void Add(std::string_view character, std::int64_t nowMs);
    void Clear();
    const std::string& Text() const { return m_text; }
    // Whether the text is one character typed again and again: the search then steps on to the
    // next row that begins with it, as a single letter would.
    bool Repeated() const;
    // The character that was repeated (the first one of the text).
    std::string_view First() const;

private:
    std::string m_text;
    std::size_t m_firstSize = 0;
    std::int64_t m_last = 0;
    bool m_any = false;
};

} // namespace moraine
