// The listing parser: one line of a LIST or MLSD listing into one ListEntry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace moraine {

// One entry of a remote folder. The caller owns it; NextEntry fills it.
struct ListEntry {
    std::string name;         // exactly as the server gave it, leading blanks included
    std::string linkTarget;   // for a link: where it points; empty otherwise
    std::string time;         // "hh:mm", or the year when the listing gives one instead
    std::string date;         // month and day: "Jan 12"
    std::string permissions;  // the ten mode characters, "drwxr-xr-x"; empty when not given
    int64_t size = 0;
    int isFolder = 0;
    int isLink = 0;
    int listId = 0;           // which listing to read (set by the caller)
    int64_t modified = -1;    // seconds since 1970 (UTC) when the server gave the exact time
};

// The forms of listing lines understood.
enum class ListForm { Unix, Dos, Mlsd };

// Parses one listing line (without its line end) as a UNIX "ls -l" line or an MS-DOS line
// (the form is recognised per line). False for a line that is neither (a "total" line, a blank
// line, text), and for an entry that must not be used: a name that is empty, ".", ".." or holds
// "/". On false `entry` is unchanged.
bool ParseListLine(std::string_view line, ListEntry& entry);

// Parses one MLSD line ("fact=value;...; name"). False as above, and for the folder itself and
// its parent (type cdir, pdir).
bool ParseMlsdLine(std::string_view line, ListEntry& entry);

// The longest name an entry may have, in bytes (what local file systems take).
inline constexpr std::size_t kMaxEntryName = 255;

// A raw listing and the position of the next line to parse.
class ListingText {
public:
    ListingText(std::string text, bool mlsd) : m_text(std::move(text)), m_mlsd(mlsd) {}

    // The next entry of the listing into `entry`: true with an entry, false at the end. Lines
    // that do not parse are skipped and counted, and so are entries whose name is longer than
    // kMaxEntryName bytes.
    bool Next(ListEntry& entry);

    const std::string& Text() const { return m_text; }
    bool IsMlsd() const { return m_mlsd; }
    int Entries() const { return m_entries; }
    int Skipped() const { return m_skipped; }
    int TooLong() const { return m_tooLong; }  // of those skipped, names too long
    bool AtEnd() const { return m_position >= m_text.size(); }

private:
    std::string m_text;
    bool m_mlsd;
    std::size_t m_position = 0;
    int m_entries = 0;
    int m_skipped = 0;
    int m_tooLong = 0;
};

}  // namespace moraine
