// The folder handler's navigation: opening a row, going to the parent, the labels and the volume
// query they share with the device list.
#include "handlers/dir/DirHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/dir/DirLocation.h"
#include "handlers/dir/DirValues.h"
#include "handlers/HandlerJob.h"
#include "archive/infozip/InfoZip.h"
#include "archive/libarchive/ArchiveNames.h"
#include "handlers/ListControl.h"
#include "handlers/SiteRecord.h"
#include "platform/Files.h"
#include "platform/Opener.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "settings/BookmarkNode.h"

#include <memory>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "DirHandler";

// What OpenItem needs of a row, read under the table's lock.
struct RowFacts {
    bool valid = false;
    std::uint16_t flags = 0;
    std::string key; // Name, or Path in the container
    const void* node = nullptr; // ItemId: a bookmark row's node
};

RowFacts ReadRow(const ItemTable& table, int row)
{
    auto hold = table.Hold();
    RowFacts facts;
    if (row < 0 || row >= table.RowCount())
        return facts;
    facts.valid = true;
    facts.flags = table.GetFlags(row);
    facts.key = table.Key(row);
    facts.node = reinterpret_cast<const void*>(table.GetValue(row, "ItemId"));
    return facts;
}

// Where a link leads: nothing when it leads nowhere (missing target, a loop).
struct LinkTargetPath {
    std::string path;
    bool folder = false;
};
std::optional<LinkTargetPath> ResolveLink(const std::string& linkPath)
{
    platform::FolderEntry entry;
    const std::string folder = platform::ParentPath(linkPath);
    const std::string name(platform::LastComponent(linkPath));
    if (platform::ReadEntry(folder, name, platform::ReadExtras::None, entry)
        || entry.linkTarget == platform::LinkTarget::Dangling)
        return std::nullopt;
    std::optional<std::string> target = platform::RealPath(linkPath);
    if (!target)
        return std::nullopt;
    return LinkTargetPath { *target, entry.IsFolderLike() };
}

} // namespace

void DirHandler::OpenItem(int row)
{
    TRACE("OpenItem()");
    if (!List())
        return;
    const RowFacts facts = ReadRow(List()->Table(), row);
    if (!facts.valid || (facts.flags & RowFlag::Separator))
        return;
    if (facts.flags & DirRowFlag::Bookmark) {
        OpenBookmark(facts.flags, facts.node);
        return;
    }
    if (facts.flags & RowFlag::NoOp) {
        GoParent();
        return;
    }
    bool folder = (facts.flags & RowFlag::Folder) != 0;
    std::string target;
    if (facts.flags & RowFlag::OverlayA) {
        std::optional<LinkTargetPath> resolved = ResolveLink(ChildPath(facts.key));
        if (!resolved)
            return;
        folder = resolved->folder;
        if (folder)
            target = resolved->path;
    }
    if (!folder) {
        OpenFile(ChildPath(facts.key));
        return;
    }
    if (facts.key.empty()) {
        // The device list's network entry.
        Refresh(std::string(kNetworkPath), 0);
        return;
    }
    Refresh(target.empty() ? ChildPath(facts.key) : target, 0);
}

std::string DirHandler::ChildPath(const std::string& name) const
{
    if (containerMode || sharesMode || deviceMode)
        return name; // a full path, a mount folder, a volume's mount root
    const std::string path = CurrentPath();
    if (networkMode)
        return ServerLocation(name);
    return platform::JoinPath(path, name);
}

void DirHandler::OpenFile(const std::string& path)
{
    if (!platform::IsAbsolutePath(path))
        return;
    // An archive is shown as a folder: the lister hands it to the handler that takes it once this
    // job has ended.
    if ((infozip::IsZipName(path) || IsArchiveName(path)) && platform::IsReadableFile(path)) {
        RequestGotoPath(ListerWindow(), path, 0);
        return;
    }
    if (!platform::OpenWithDefaultProgram(path))
        ReportMessage(platform::CannotOpenText(path), MB_OK | MB_ICONEXCLAMATION);
}

void DirHandler::OpenBookmark(std::uint16_t flags, const void* node)
{
    if (flags & DirRowFlag::FtpBookmark) {
        // The lister takes the site as a record of its own, copied where the tree lives.
        std::unique_ptr<SiteRecord> site;
        OnListerThread([&] {
            if (InTree(node))
                site = std::make_unique<SiteRecord>(
                    SiteRecord::FromBookmark(*static_cast<const BookmarkNode*>(node)));
        });
        if (!site) {
            Refresh({}, 0);
            return;
        }
        SetBusy(0);
        if (Post(ListerWindow(), UM_OPENSITE, reinterpret_cast<WPARAM>(site.get()), 0))
            site.release(); // the lister's now
        return;
    }
    if (flags & RowFlag::Folder) {
        bool deviceList = false;
        BookmarkLevel level = CopyLevel([&]() -> const BookmarkNode* {
            if (!(flags & RowFlag::Parent))
                return static_cast<const BookmarkNode*>(node);
            const BookmarkNode* shown = m_bookmarkNode.load();
            // Up from a folder right below the root: the whole device list again.
            if (!InTree(shown) || !shown->parent || !shown->parent->parent) {
                deviceList = true;
                return nullptr;
            }
            return shown->parent;
        });
        if (deviceList || !level.node) {
            Refresh({}, 0);
            return;
        }
        m_bookmarkNode = level.node;
        ShowBookmarkFolder(level);
        return;
    }
    std::optional<std::string> path;
    OnListerThread([&] {
        if (InTree(node))
            path = static_cast<const BookmarkNode*>(node)->path;
    });
    // A row of a tree that has been replaced since: show the device list as it is now.
    Refresh(path.value_or(std::string()), 0);
}

void DirHandler::ShowBookmarkFolder(const BookmarkLevel& level)
{
    List()->BeginNewCache({}, true, true);
    DefineView(DirView::BookmarkFolder);
    List()->RebuildHeader();
    AddBookmarkRows(List()->Table(), level, IconFor(std::string(), true));
    List()->EndNewCache();
    Post(ListerWindow(), UM_RECOUNT);
}

void DirHandler::GoParent()
{
    TRACE("GoParent()");
    if (containerMode) {
        SetBusy(0);
        Send(ListerWindow(), UM_GOBACK);
        return;
    }
    const std::string path = CurrentPath();
    if (path.empty())
        return;
    Refresh(ParentLocation(path, Shares()), 0);
}

void DirHandler::UpdateStatus()
{
    if (containerMode) {
        SetStatusText("Container", {});
        return;
    }
    const std::string path = CurrentPath();
    if (path.empty()) {
        SetStatusText(computerName, {});
        return;
    }
    if (StartsWithNetworkPrefix(path)) {
        SetStatusText(networkName, {});
        return;
    }
    std::optional<std::uint64_t> free;
    std::string label;
    std::string fsName;
    QueryVolume(path, &free, &label, &fsName);
    SetStatusText(DisplayLabel(label, fsName), FreeLabelText(free));
}

void DirHandler::QueryVolume(
    const std::string& path, std::optional<std::uint64_t>* freeBytes, std::string* label, std::string* fsName)
{
    if (freeBytes) {
        std::optional<platform::VolumeSpace> space = platform::QueryVolumeSpace(path);
        *freeBytes = space ? std::optional<std::uint64_t>(space->freeBytes) : std::nullopt;
    }
    if (!label && !fsName)
        return;
    std::optional<platform::Volume> volume = platform::VolumeOf(path);
    compressible = volume && volume->compressible ? 1 : 0;
    // A volume without a label (the root file system, usually) is named by its mount root.
    if (label)
        *label = !volume ? std::string() : volume->label.empty() ? volume->root : volume->label;
    if (fsName)
        *fsName = volume ? volume->fsType : std::string();
}

} // namespace moraine
