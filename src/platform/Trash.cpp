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

std::string DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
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

struct TrashPlace {
    Folder root;
    std::string recordedPath;
};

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

// Where the item goes, and the path its .trashinfo records. An item on the home trash's volume
// goes there or nowhere: its volume's own trash would be the same volume's root.
TrashPlace ChooseTrash(const EntryInfo& item, const std::string& path, SystemError* error)
{
    const std::string itemPath = WithoutTrailingSlash(path);
    const std::string home = HomeTrashFolder();
    TrashPlace place;
    if (!home.empty() && HomeTrashDevice(home) == item.device) {
        place.root = OpenTrashRoot(home, error);
        if (place.root.IsOpen() && place.root.Self().device != item.device) {
            *error = SystemError::FromErrno(EXDEV);
            place.root = Folder();
        }
        place.recordedPath = EncodeTrashPath(itemPath);
        return place;
    }
    std::optional<Volume> volume = VolumeOf(ParentPath(itemPath));
    if (!volume) {
        *error = SystemError::FromErrno(EXDEV);
        return place;
    }
    const std::string topdir = WithTrailingSlash(volume->root);
    place.root = OpenTrashRoot(VolumeTrashFolder(topdir), error);
    if (!place.root.IsOpen())
        return place;
    if (place.root.Self().device != item.device) {
        *error = SystemError::FromErrno(EXDEV);
        place.root = Folder();
        return place;
    }
    place.recordedPath = itemPath.compare(0, topdir.size(), topdir) == 0
        ? EncodeTrashPath(itemPath.substr(topdir.size()))
        : EncodeTrashPath(itemPath);
    return place;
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
    SystemError error;
    const EntryInfo item = folder.Info(name, &error);
    if (!item.Exists())
        return error;
    TrashPlace place = ChooseTrash(item, path, &error);
    if (!place.root.IsOpen())
        return error ? error : SystemError::FromErrno(EXDEV);
    Folder files = PrivateChild(place.root, "files", &error);
    Folder info = files.IsOpen() ? PrivateChild(place.root, "info", &error) : Folder();
    if (!info.IsOpen())
        return error;

    const std::string record = "[Trash Info]\nPath=" + place.recordedPath + "\nDeletionDate=" + DeletionDate() + "\n";
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string candidate = Candidate(name, attempt);
        const std::string infoName = candidate + std::string(kInfoSuffix);
        // The .trashinfo is made exclusively first: it claims the name against other programs.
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

}  // namespace moraine::platform
