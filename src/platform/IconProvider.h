// The system's small-icon list: an index per kind of file, so item rows can store an int and the
// list view can paint the icon that the desktop's icon theme gives that kind.
#pragma once

#include <QIcon>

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

    // Main thread (icons are paint resources). The icon at `index`, falling back to the kind's
    // generic icon; a null icon when the theme has neither.
    QIcon Icon(int index) const;

    static constexpr int kFolderIndex = 0;
    static constexpr int kFileIndex = 1;

private:
    struct Kind {
        std::string name;
        std::string generic;
    };
    int IndexOf(const std::string& name, const std::string& generic);

    mutable std::mutex m_mutex;
    std::vector<Kind> m_kinds;
    std::unordered_map<std::string, int> m_byName;
};

}  // namespace moraine::platform
