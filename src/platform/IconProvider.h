// The system's small-icon list: an index per kind of file, so item rows can store an int and the
// list view can paint the icon that the desktop's icon theme gives that kind, or Moraine's own
// drawing of the kind when the theme has none.
#pragma once

#include "platform/DrawnIcons.h"

#include <QIcon>

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace moraine::platform {

class IconProvider {
public:
    IconProvider();
    IconProvider(const IconProvider&) = delete;
    IconProvider& operator=(const IconProvider&) = delete;

    // Any thread. The index of the icon for the entry at `path`, decided by the name alone (no file
    // is read): folders share one index, files one per kind of content. Indexes stay valid for the
    // provider's life.
    int IconIndex(const std::string& path, bool isFolder);

    // Any thread. The theme's name of the icon at `index`; empty for an unknown index.
    std::string IconName(int index) const;
    int Count() const;

    // Main thread (icons are paint resources). The theme's icon at `index`, else the theme's
    // generic icon of the kind, else Moraine's drawing of the kind; never a null icon (an unknown
    // index gets the blank page).
    QIcon Icon(int index) const;

    // Main thread, at start-up, before any icon is asked for. Adds the XDG icon folders to Qt's
    // theme search paths where missing; then, when no desktop session names an installed icon
    // theme (a bare X server, a window manager without settings), or it names only "hicolor", the
    // base theme that holds no file-type icons, makes the first installed theme of a short list
    // ("Adwaita" first) the theme, and likewise the fallback theme. A theme the desktop chose is
    // kept.
    static void UseInstalledTheme();

    static constexpr int kFolderIndex = 0;
    static constexpr int kFileIndex = 1; // files of no known kind
    // The device list's and the network's rows.
    static constexpr int kVolumeIndex = 2;
    static constexpr int kRemovableIndex = 3;
    static constexpr int kNetworkIndex = 4;
    static constexpr int kServerIndex = 5;

private:
    struct Kind {
        std::string name;
        std::string generic;
        DrawnIcon drawn = DrawnIcon::File;
    };
    int IndexOf(const std::string& name, const std::string& generic);
    void AddFixed(const std::string& name, const std::string& generic, DrawnIcon drawn);
    QIcon Drawn(DrawnIcon kind) const;

    mutable std::mutex m_mutex;
    std::vector<Kind> m_kinds;
    std::unordered_map<std::string, int> m_byName;
    mutable std::array<QIcon, kDrawnIconCount> m_drawn; // main thread only; each drawn once
};

} // namespace moraine::platform
