// The desktop Trash in the freedesktop.org layout, written by our own code: an item goes into a
// trash folder's "files/" in one rename, with a "<name>.trashinfo" in "info/" that records where
// it came from, so that any file manager of the desktop can list and restore it.
#pragma once

#include "platform/Folder.h"
#include "platform/SystemError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moraine::platform {

// The user's own trash: $XDG_DATA_HOME/Trash/ (default ~/.local/share/Trash/), ending with "/".
std::string HomeTrashFolder();

// The trash folder that takes items of the volume mounted at `topdir` (ending with "/") when that
// volume is not the home trash's: "$topdir/.Trash/$uid/" when the administrator made a sticky
// ".Trash" there, else "$topdir/.Trash-$uid/".
std::string VolumeTrashFolder(const std::string& topdir);

// The trash folders one command puts its items into, opened once for the whole command (per
// volume) rather than for each item: a Delete of thousands of selected files does for each little
// more than write its .trashinfo and rename it. One thread at a time.
class TrashBin {
public:
    // Moves entry `name` of `folder` (whose full path is `path`) into the Trash, as MoveToTrash;
    // `item` is what the caller found there just now.
    SystemError Move(const Folder& folder, const std::string& name, const std::string& path);
    SystemError Move(const Folder& folder, const std::string& name, const std::string& path, const EntryInfo& item);

private:
    struct Place {
        std::uint64_t device = 0;
        Folder files;
        Folder info;
        std::string topdir;  // the recorded paths are relative to it; "" for absolute ones
        SystemError error;   // why this volume's items cannot go to the Trash
    };
    Place& PlaceFor(const EntryInfo& item, const std::string& path);
    Place OpenPlace(const EntryInfo& item, const std::string& path);
    const std::string& DeletionDate();

    std::vector<Place> m_places;
    bool m_homeKnown = false;
    std::optional<std::uint64_t> m_homeDevice;
    std::int64_t m_dateSecond = -1;
    std::string m_date;
};

// Moves entry `name` of `folder` (whose full path is `path`) into the Trash as one item, a
// folder with everything in it: into the home trash when it is on the home trash's volume, else
// into its own volume's trash folder (made when missing). Nothing is copied: an item that no
// trash on its volume can take fails (EXDEV, or the system's error of the trash folder), and is
// then still where it was. The recorded path is percent-encoded from the name's bytes: absolute
// in the home trash, relative to the volume's mount root elsewhere.
SystemError MoveToTrash(const Folder& folder, const std::string& name, const std::string& path);

// `bytes` with every byte other than A-Z a-z 0-9 - _ . ~ and "/" written as %XX.
std::string EncodeTrashPath(std::string_view bytes);

}  // namespace moraine::platform
