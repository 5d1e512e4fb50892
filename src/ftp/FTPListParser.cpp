// UNIX, MS-DOS and MLSD listing lines. Nothing here trusts the line: every field is bounded and
// a line that does not fit a form is no entry, never a guess.
#include "ftp/FTPListParser.h"

#include <array>
#include <cstring>
#include <vector>

namespace moraine {

namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool AllDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!IsDigit(c))
            return false;
    return true;
}
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool EqualFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// A decimal number of at most 18 digits (any 64-bit size), else -1.
int64_t Number(std::string_view s)
{
    if (!AllDigits(s) || s.size() > 18)
        return -1;
    int64_t value = 0;
    for (char c : s)
        value = value * 10 + (c - '0');
    return value;
}

// 1..12 for a three-letter month name in any letter case, else 0.
int MonthNumber(std::string_view s)
{
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (EqualFolded(s, kMonths[i]))
            return static_cast<int>(i) + 1;
    return 0;
}

bool IsTimeOfDay(std::string_view s)
{
    return s.size() == 5 && IsDigit(s[0]) && IsDigit(s[1]) && s[2] == ':' && IsDigit(s[3]) && IsDigit(s[4]);
}

bool IsUsableName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

struct Token {
    std::size_t begin, end;
};

std::vector<Token> Tokens(std::string_view line, std::size_t limit)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size() && tokens.size() < limit) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        std::size_t begin = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        tokens.push_back({begin, i});
    }
    return tokens;
}

bool IsModeField(std::string_view s)
{
    if (s.size() < 10 || std::strchr("-dlbcpsD", s[0]) == nullptr)
        return false;
    for (std::size_t i = 1; i < 10; ++i)
        if (std::strchr("rwxsStTlL-", s[i]) == nullptr)
            return false;
    return true;
}

std::string MonthDay(int month, std::string_view day)
{
    std::string date = kMonths[static_cast<std::size_t>(month - 1)];
    date += ' ';
    date += day;
    return date;
}

// Commits a parsed entry after the checks every form shares.
bool Commit(ListEntry& entry, ListEntry&& parsed)
{
    if (!IsUsableName(parsed.name))
        return false;
    parsed.listId = entry.listId;
    entry = std::move(parsed);
    return true;
}

// "drwxr-xr-x  2 owner group  512 Jan 12 10:00 name" and its relatives (no group, no link
// count): the date is a month, a day and a time or year, and the size is the number just before
// it; the name starts one blank after the time or year.
bool ParseUnixLine(std::string_view line, ListEntry& entry)
{
    std::vector<Token> tokens = Tokens(line, 12);
    if (tokens.size() < 5)
        return false;
    auto text = [&](std::size_t i) { return line.substr(tokens[i].begin, tokens[i].end - tokens[i].begin); };
    std::string_view mode = text(0);
    if (!IsModeField(mode))
        return false;
    for (std::size_t m = 2; m + 2 < tokens.size(); ++m) {
        int month = MonthNumber(text(m));
        std::string_view day = text(m + 1), clock = text(m + 2);
        int64_t size = Number(text(m - 1));
        if (month == 0 || size < 0 || day.size() > 2 || Number(day) < 1 || Number(day) > 31)
            continue;
        if (!IsTimeOfDay(clock) && !(clock.size() == 4 && AllDigits(clock)))
            continue;
        std::size_t nameStart = tokens[m + 2].end + 1;
        if (nameStart >= line.size())
            return false;
        ListEntry parsed;
        parsed.permissions = std::string(mode.substr(0, 10));
        parsed.isFolder = mode[0] == 'd';
        parsed.isLink = mode[0] == 'l';
        parsed.size = size;
        parsed.date = MonthDay(month, day);
        parsed.time = std::string(clock);
        parsed.name = std::string(line.substr(nameStart));
        if (parsed.isLink) {
            std::size_t arrow = parsed.name.find(" -> ");
            if (arrow != std::string::npos) {
                parsed.linkTarget = parsed.name.substr(arrow + 4);
                parsed.name.resize(arrow);
            }
        }
        return Commit(entry, std::move(parsed));
    }
    return false;
}

// "01-12-23  10:00AM       <DIR>          docs", "02-03-1997  09:15PM  1234 two words".
bool ParseDosLine(std::string_view line, ListEntry& entry)
{
    std::vector<Token> tokens = Tokens(line, 3);
    if (tokens.size() < 3)
        return false;
    auto text = [&](std::size_t i) { return line.substr(tokens[i].begin, tokens[i].end - tokens[i].begin); };
    std::string_view date = text(0), clock = text(1), sizeOrDir = text(2);
    bool dateOk = (date.size() == 8 || date.size() == 10) && date[2] == '-' && date[5] == '-' &&
                  AllDigits(date.substr(0, 2)) && AllDigits(date.substr(3, 2)) && AllDigits(date.substr(6));
    if (!dateOk || clock.size() < 5 || !IsTimeOfDay(clock.substr(0, 5)))
        return false;
    std::string_view suffix = clock.substr(5);
    if (!suffix.empty() && !EqualFolded(suffix, "AM") && !EqualFolded(suffix, "PM"))
        return false;
    int month = static_cast<int>(Number(date.substr(0, 2)));
    if (month < 1 || month > 12)
        return false;
    ListEntry parsed;
    if (sizeOrDir == "<DIR>") {
        parsed.isFolder = 1;
    } else {
        parsed.size = Number(sizeOrDir);
        if (parsed.size < 0)
            return false;
    }
    int hour = static_cast<int>(Number(clock.substr(0, 2)));
    if (!suffix.empty()) {
        hour %= 12;
        if (EqualFolded(suffix, "PM"))
            hour += 12;
    }
    char hhmm[16];
    std::snprintf(hhmm, sizeof hhmm, "%02d:%.2s", hour % 24, clock.data() + 3);
    parsed.time = hhmm;
    std::string_view day = date.substr(3, 2);
    if (day[0] == '0')
        day.remove_prefix(1);
    parsed.date = MonthDay(month, day);
    std::size_t nameStart = tokens[2].end;
    while (nameStart < line.size() && IsBlank(line[nameStart]))
        ++nameStart;
    parsed.name = std::string(line.substr(nameStart));
    return Commit(entry, std::move(parsed));
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// "modify=YYYYMMDDHHMMSS[.sss]" into the entry's exact time, date and time of day.
void TakeModify(std::string_view value, ListEntry& parsed)
{
    if (value.size() < 14 || !AllDigits(value.substr(0, 14)))
        return;
    auto field = [&](std::size_t at, std::size_t n) { return static_cast<int>(Number(value.substr(at, n))); };
    int year = field(0, 4), month = field(4, 2), day = field(6, 2);
    int hour = field(8, 2), minute = field(10, 2), second = field(12, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return;
    parsed.modified = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                      hour * 3600 + minute * 60 + second;
    parsed.date = MonthDay(month, std::to_string(day));
    char hhmm[32];
    std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", hour, minute);
    parsed.time = hhmm;
}

std::string ModeText(char type, std::string_view octal)
{
    if (octal.empty() || octal.size() > 4)
        return {};
    unsigned mode = 0;
    for (char c : octal) {
        if (c < '0' || c > '7')
            return {};
        mode = mode * 8 + static_cast<unsigned>(c - '0');
    }
    std::string text(1, type);
    const char* letters = "rwxrwxrwx";
    for (int bit = 8; bit >= 0; --bit)
        text += (mode >> bit) & 1 ? letters[8 - bit] : '-';
    return text;
}

}  // namespace

bool ParseListLine(std::string_view line, ListEntry& entry)
{
    if (line.empty())
        return false;
    return IsDigit(line[0]) ? ParseDosLine(line, entry) : ParseUnixLine(line, entry);
}

bool ParseMlsdLine(std::string_view line, ListEntry& entry)
{
    std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return false;
    std::string_view facts = line.substr(0, blank);
    ListEntry parsed;
    parsed.name = std::string(line.substr(blank + 1));
    bool typed = false;
    std::string_view mode;
    while (!facts.empty()) {
        std::size_t semicolon = facts.find(';');
        std::string_view fact = facts.substr(0, semicolon);
        facts = semicolon == std::string_view::npos ? std::string_view() : facts.substr(semicolon + 1);
        std::size_t equals = fact.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = fact.substr(0, equals), value = fact.substr(equals + 1);
        if (EqualFolded(key, "type")) {
            typed = true;
            if (EqualFolded(value, "cdir") || EqualFolded(value, "pdir"))
                return false;
            if (EqualFolded(value, "dir"))
                parsed.isFolder = 1;
            else if (value.size() > 8 && value[7] == '=' && EqualFolded(value.substr(0, 7), "OS.unix")) {
                std::size_t colon = value.find(':');
                std::string_view kind = colon == std::string_view::npos ? value.substr(8) : value.substr(8, colon - 8);
                if (EqualFolded(kind, "slink") || EqualFolded(kind, "symlink")) {
                    parsed.isLink = 1;
                    if (colon != std::string_view::npos)
                        parsed.linkTarget = std::string(value.substr(colon + 1));
                }
            }
        } else if (EqualFolded(key, "size") || EqualFolded(key, "sizd")) {
            int64_t size = Number(value);
            if (size >= 0)
                parsed.size = size;
        } else if (EqualFolded(key, "modify")) {
            TakeModify(value, parsed);
        } else if (EqualFolded(key, "UNIX.mode")) {
            mode = value;
        }
    }
    if (!typed)
        return false;
    parsed.permissions = ModeText(parsed.isFolder ? 'd' : parsed.isLink ? 'l' : '-', mode);
    return Commit(entry, std::move(parsed));
}

bool ListingText::Next(ListEntry& entry)
{
    while (m_position < m_text.size()) {
        std::size_t end = m_text.find('\n', m_position);
        if (end == std::string::npos)
            end = m_text.size();
        std::string_view line(m_text.data() + m_position, end - m_position);
        m_position = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        ListEntry parsed;
        parsed.listId = entry.listId;
        if (m_mlsd ? ParseMlsdLine(line, parsed) : ParseListLine(line, parsed)) {
            // No local file system takes a longer name; such an entry could be neither shown
            // whole nor downloaded.
            if (parsed.name.size() > kMaxEntryName) {
                ++m_tooLong;
                ++m_skipped;
                continue;
            }
            entry = std::move(parsed);
            ++m_entries;
            return true;
        }
        ++m_skipped;
    }
    return false;
}

}  // namespace moraine
