// IconCache: the process-wide icons by file extension, so a folder of a thousand ".txt" files asks
// the system image list once. Every list's cache-build thread uses it.
//
// An icon handle, stored inline in a row's Icon column, is a `const FileIcon*`. The cache owns every
// FileIcon it hands out, for its whole life (the process's, for Instance()): rows never own their
// icons, and a handle copied into a cached table stays valid. A FileIcon never changes after it is
// made, so the drawing side may read it without a lock; it paints the system image list's icon at
// `index` (IconProvider::Icon, main thread).
#pragma once

#include "platform/IconProvider.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace moraine {

struct FileIcon {
    int index = 0; // in the system image list
};
using IconHandle = const FileIcon*;

class IconCache {
public:
    static constexpr std::size_t kMaxExtension = 7; // with its dot
    static constexpr std::size_t kGrowBy = 10;

    IconCache();
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    // The process's cache, destroyed at exit.
    static IconCache& Instance();

    // The icon for the entry at `fullPath`. Files whose name has an extension of at most 7
    // characters are served from the cache, one icon per extension (compared exactly: the
    // system's file types tell ".C" from ".c"). Folders, names without an extension, longer
    // extensions and ".exe", ".ico", ".lnk", ".ani", ".icl" (any letter case) are asked of
    // `imageList` every time; what it answers is one of its images, and every entry shown with
    // the same image shares one handle (all folders share one), so the cache holds one icon per
    // image, however many files and folders it has seen. Any thread.
    IconHandle IconForFile(platform::IconProvider& imageList, bool isFolder, const std::string& fullPath);
    // The icon of one of the image list's fixed kinds (IconProvider::kVolumeIndex and the like),
    // for rows that are no file: one handle per index. Any thread.
    IconHandle IconForKind(int index);

    // The extension of the last name in `path`, from its last "." ("" when it has none).
    static std::string_view ExtensionOf(std::string_view path);
    // Whether files with this extension share a cached icon.
    static bool IsCacheable(std::string_view extension);

    std::size_t ExtensionCount() const;
    // Icons kept for entries asked individually and for the fixed kinds: one per image.
    std::size_t ImageIconCount() const;
    std::size_t Capacity() const; // 10 at first, grown 10 at a time, never shrunk

private:
    struct Entry {
        std::string extension;
        std::unique_ptr<FileIcon> icon;
    };
    IconHandle FindExtension(std::string_view extension) const; // with m_mutex held
    IconHandle ImageIcon(int index);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    // Icons of entries asked individually and of the fixed kinds, by image: a handle never
    // changes once made, so rows in cached tables keep valid ones.
    std::unordered_map<int, std::unique_ptr<FileIcon>> m_byImage;
};

} // namespace moraine
