// The freedesktop.org trash: trash folders, .trashinfo files and the one rename into "files/".
#include "platform/Trash.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

namespace moraine::platform {

namespace {

constexpr std::size_t kNameMax = 255;
constexpr std::string_view kInfoSuffix = ".trashinfo";

// A folder made when missing and then opened; a link in its place is refused, and so is a folder
// of another user (someone could read what we throw away).
Folder PrivateChild(const Folder& parent, const std::string& name, SystemError* error)
{
    SystemError made = parent.MakeFolder(name);
    if (made && made.code != EEXIST) {
        *error = made;
        return {};
    }
    Folder child = parent.OpenChild(name, error);
    if (child.IsOpen() && child.Self().owner != ::geteuid()) {
        *error = SystemError::FromErrno(EPERM);
        return {};
    }
    return child;
}

// Makes the missing folders of `path` (mode 0700), leaving those that exist as they are.
void MakeMissingFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
}

Folder OpenTrashRoot(const std::string& root, SystemError* error)
{
    std::string parent = ParentPath(WithoutTrailingSlash(root));
    MakeMissingFolders(WithoutTrailingSlash(parent));
    Folder holder = Folder::Open(parent, error);
    if (!holder.IsOpen())
        return {};
    return PrivateChild(holder, std::string(LastComponent(root)), error);
}

// The name in the trash: the item's own, else "name.2", "name.3"... cut so that the .trashinfo
// name still fits.
std::string Candidate(const std::string& name, int attempt)
{
    std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
    std::string base = name;
    const std::size_t room = kNameMax - kInfoSuffix.size() - suffix.size();
    if (base.size() > room)
        base.resize(room);
    return base + suffix;
}

// The device of the home trash: of its folder, or of the nearest folder above it that exists.
std::optional<std::uint64_t> HomeTrashDevice(const std::string& trash)
{
    for (std::string path = WithoutTrailingSlash(trash); !path.empty(); path = WithoutTrailingSlash(ParentPath(path))) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0)
            return static_cast<std::uint64_t>(st.st_dev);
        if (IsRootPath(path))
            break;
    }
    return std::nullopt;
}

// Claims a name in the trash with the .trashinfo made exclusively (against other programs), then
// renames the item into "files/" under that name, never replacing anything there.
SystemError PutInTrash(const Folder& folder, const std::string& name, const Folder& files, const Folder& info,
                       const std::string& record)
{
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string candidate = Candidate(name, attempt);
        const std::string infoName = candidate + std::string(kInfoSuffix);
        SystemError written = info.WriteNewFile(infoName, record);
        if (written.code == EEXIST)
            continue;
        if (written)
            return written;
        SystemError moved = folder.Rename(name, files, candidate, Replace::No);
        if (!moved)
            return {};
        info.RemoveFile(infoName);
        if (moved.code != EEXIST)
            return moved;
    }
    return SystemError::FromErrno(EEXIST);
}

}  // namespace

std::string HomeTrashFolder()
{
    std::string data = DataHomeFolder();
    return data.empty() ? data : data + "Trash/";
}

std::string VolumeTrashFolder(const std::string& topdir)
{
    const std::string uid = std::to_string(::geteuid());
    Folder top = Folder::Open(topdir);
    if (top.IsOpen()) {
        EntryInfo shared = top.Info(".Trash");
        if (shared.kind == EntryType::Folder && (shared.mode & 01000) != 0)
            return WithTrailingSlash(topdir) + ".Trash/" + uid + "/";
    }
    return WithTrailingSlash(topdir) + ".Trash-" + uid + "/";
}

std::string EncodeTrashPath(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

SystemError MoveToTrash(const Folder& folder, const std::string& name, const std::string& path)
{
    TrashBin bin;
    return bin.Move(folder, name, path);
}

const std::string& TrashBin::DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    if (now != m_dateSecond) {
        std::tm local{};
        ::localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
        m_date = text;
        m_dateSecond = now;
    }
    return m_date;
}

// Where items of the item's volume go. An item on the home trash's volume goes there or nowhere:
// its volume's own trash would be the same volume's root.
TrashBin::Place TrashBin::OpenPlace(const EntryInfo& item, const std::string& path)
{
    Place place;
    place.device = item.device;
    const std::string home = HomeTrashFolder();
    if (!m_homeKnown) {
        m_homeDevice = home.empty() ? std::nullopt : HomeTrashDevice(home);
        m_homeKnown = true;
    }
    Folder root;
    if (m_homeDevice == item.device) {
        root = OpenTrashRoot(home, &place.error);
    } else {
        std::optional<Volume> volume = VolumeOf(ParentPath(WithoutTrailingSlash(path)));
        if (!volume) {
            place.error = SystemError::FromErrno(EXDEV);
            return place;
        }
        place.topdir = WithTrailingSlash(volume->root);
        root = OpenTrashRoot(VolumeTrashFolder(place.topdir), &place.error);
    }
    if (root.IsOpen() && root.Self().device != item.device) {
        place.error = SystemError::FromErrno(EXDEV);
        return place;
    }
    if (!root.IsOpen()) {
        if (!place.error)
            place.error = SystemError::FromErrno(EXDEV);
        return place;
    }
    place.files = PrivateChild(root, "files", &place.error);
    if (place.files.IsOpen())
        place.info = PrivateChild(root, "info", &place.error);
    return place;
}

TrashBin::Place& TrashBin::PlaceFor(const EntryInfo& item, const std::string& path)
{
    // One volume may be mounted in several places (bind mounts): the recorded path is relative to
    // the mount the item was reached through.
    const std::string itemPath = WithoutTrailingSlash(path);
    for (Place& place : m_places) {
        if (place.device == item.device
            && (place.topdir.empty() || itemPath.compare(0, place.topdir.size(), place.topdir) == 0))
            return place;
    }
    m_places.push_back(OpenPlace(item, path));
    return m_places.back();
}

SystemError TrashBin::Move(const Folder& folder, const std::string& name, const std::string& path)
{
    SystemError error;
    const EntryInfo item = folder.Info(name, &error);
    if (!item.Exists())
        return error;
    return Move(folder, name, path, item);
}

SystemError TrashBin::Move(const Folder& folder, const std::string& name, const std::string& path, const EntryInfo& item)
{
    SystemError error;
    const std::string itemPath = WithoutTrailingSlash(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Place& place = PlaceFor(item, path);
        if (!place.info.IsOpen())
            return place.error ? place.error : SystemError::FromErrno(EXDEV);
        const bool relative = !place.topdir.empty() && itemPath.compare(0, place.topdir.size(), place.topdir) == 0;
        const std::string recorded = EncodeTrashPath(relative ? itemPath.substr(place.topdir.size()) : itemPath);
        const std::string record = "[Trash Info]\nPath=" + recorded + "\nDeletionDate=" + DeletionDate() + "\n";
        error = PutInTrash(folder, name, place.files, place.info, record);
        // A trash folder removed while the command runs (emptied by another program) is made anew.
        if (error.code != ENOENT || !folder.Info(name).Exists())
            return error;
        m_places.erase(m_places.begin() + (&place - m_places.data()));
    }
    return error;
}

}  // namespace moraine::platform
