// The "Listview Layout" values the lists read at every paint.
#pragma once

#include <string>

namespace moraine {

inline constexpr const char* kDefaultCustomTime = "%d-%m-%Y %H:%M";
inline constexpr size_t kCustomTimeLength = 31;

struct ListLayoutSettings {
    int NumberAsKB = 0;
    int UseDenomination = 0;
    int UseWinDefaultTime = 1;
    std::string CustomTime = kDefaultCustomTime; // strftime syntax, at most 31 characters
    int RefreshRememberSort = 1;
    int RefreshRememberFieldSizes = 1;
    int RefreshRememberOffsets = 0;
    int CacheRememberOffsets = 1;
    int CacheRememberSel = 1;
    int EntrySpacing = 7;
    // Set by the menu command "Explorer", cleared by "Normal" and at every load; never stored.
    int ExplorerMode = 0;
};

} // namespace moraine
