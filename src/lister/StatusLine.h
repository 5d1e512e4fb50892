// The lister's status line: the selected and total counts of files, folders and bytes of its
// table, as "Files:   1 /  3  Folders:   0 /  2  KBytes:        0 /       1". Pure functions of
// their arguments (the locale is passed in), so any thread.
#pragma once

#include <QLocale>

#include <cstdint>
#include <string>

namespace moraine {

class ItemTable;

struct StatusFigures {
    int selectedFiles = 0;
    int files = 0;
    int selectedFolders = 0;
    int folders = 0;
    std::uint64_t selectedBytes = 0;
    std::uint64_t bytes = 0;
};

// The table's counters, read under its lock so that they agree with each other.
StatusFigures FiguresOf(const ItemTable& table);

// The text: "Files: %3s", " /%3s", "  Folders: %3s", " /%3s", then "  KBytes: %8s" (with
// `numberAsKB`, both byte figures shifted right by 10) or "  Bytes: %8s", and " /%8s". Each figure
// is a whole number grouped the locale's way; the widths count characters. UTF-8.
std::string BuildStatusText(const StatusFigures& figures, bool numberAsKB, const QLocale& locale);

} // namespace moraine
