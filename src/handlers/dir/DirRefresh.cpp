// The folder handler's reading: Refresh with its five branches, and bringing a cached folder up to
// date after it changed on disk.
#include "handlers/dir/DirHandler.h"

#include "core/DirCache.h"
#include "core/Trace.h"
#include "core/WatchList.h"
#include "handlers/dir/DirLocation.h"
#include "handlers/dir/DirValues.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/Files.h"
#include "platform/IconProvider.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "settings/BookmarkNode.h"

#include <algorithm>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "DirHandler";

// What a folder row shows of an entry: every attribute letter the system keeps. Asking a file for
// its compression flag costs an open per entry, so it is asked only where files can be compressed.
platform::ReadExtras ExtrasFor(const std::string& folder)
{
    // No volume found leaves the optional empty, and the full set of extras is then read: the
    // cheaper reading needs a volume known not to compress.
    std::optional<platform::Volume> volume = platform::VolumeOf(folder);
    return volume && !volume->compressible ? platform::ReadExtras::DosAttributes : platform::ReadExtras::All;
}

// The view kinds under which the lister keeps column widths.
constexpr int kDeviceKind = 1;
constexpr int kFolderKind = 2;
constexpr int kSharesKind = 3;
constexpr int kContainerKind = 4;

} // namespace

// Common entry for showing a location. The old watch and the mode flags go first, because the
// loaders set just their own flag and OpenDirtySlot later relies on these flags. Device list,
// network and container loaders finish by themselves; the shares and folder loaders answer an
// Outcome, and FinishLoad runs here only for Shown. It gets CurrentPath(), since those two store a
// normalised path that may differ from the one passed in.
void DirHandler::Refresh(const std::string& path, int reread)
{
    TRACE("DirHandler::Refresh()");
    ReleaseWatch();
    StorePath(path);
    sharesMode = 0;
    containerMode = 0;
    deviceMode = 0;
    networkMode = 0;
    if (!List())
        return;
    // Must come before the loaders replace the table's contents; FinishLoad sends the matching
    // UM_RESTOREVIEW under the same condition.
    if (reread)
        Send(List(), UM_SAVEVIEW);
    switch (ClassifyLocation(path)) {
    case LocationKind::DeviceList:
        LoadDeviceList(path, reread);
        break;
    case LocationKind::Network:
        LoadNetwork(path, reread);
        break;
    case LocationKind::Container:
        LoadContainer(path, reread);
        break;
    case LocationKind::Server:
        if (LoadShares(path, reread) == Outcome::Shown)
            FinishLoad(CurrentPath(), reread);
        break;
    case LocationKind::NetworkPath:
        // Shares are entered at the folders they are mounted on; nothing else lies below a server.
        TRACE("Loading directory");
        CannotRead("no share is mounted there");
        break;
    case LocationKind::Folder:
        if (LoadFolder(path, reread) == Outcome::Shown)
            FinishLoad(CurrentPath(), reread);
        break;
    case LocationKind::Unknown:
        break;
    }
}

// The id is taken and zeroed in one step, so a second call finds 0 and does not release the same
// watch again. It is cleared even when there is no watch list to tell.
void DirHandler::ReleaseWatch()
{
    const WatchId id = watchId.exchange(0);
    if (WatchList* watches = DirWatches(); watches && id != 0)
        watches->ReleaseNotify(id, false);
}

// Callers must return Outcome::Stopped or leave right after this, and call it before
// BeginNewCache, so that no cache is left begun without its EndNewCache. The notice is a local
// string, hence Send: a posted message could be handled after the string is gone.
void DirHandler::CannotRead(const std::string& why)
{
    SetBusy(0);
    const std::string notice = "Cannot read " + CurrentPath() + ": " + why;
    Send(ListerWindow(), UM_GOBACK, 0, TextArg(notice));
}

// Columns and key column change under one hold, so no other user of the table sees new columns
// with the old key. Rows may be added only after this, as they name their cells by column.
void DirHandler::DefineView(DirView view)
{
    ItemTable& table = List()->Table();
    auto hold = table.Hold();
    table.DefineColumns(DirColumns(view));
    table.SetKeyColumn(DirKeyColumn(view));
}

// Belongs between DefineView and RebuildHeader: the widths need the new columns, and the header is
// then built with them. A reread takes the list's own widths back; a first visit has the lister
// load those kept for the view kind.
void DirHandler::SendWidths(int reread, int viewKind)
{
    if (reread)
        Send(List(), UM_RESTOREWIDTHS);
    else
        Send(ListerWindow(), UM_LOADWIDTHS, static_cast<WPARAM>(viewKind));
}

// Builds the list in a fixed order: home, volumes, network entry, separator, bookmarks. The answer
// of BeginNewCache is not consulted, so the rows are built anew on each visit.
void DirHandler::LoadDeviceList(const std::string& path, int reread)
{
    TRACE("Loading devicelist");
    browseList = 1;
    fileSystem = 0;
    deviceMode = 1;
    List()->SetSingleSelect(false);
    List()->SetSortOnClick(false);
    List()->BeginNewCache(path, true, true);
    Send(ListerWindow(), UM_ADDHISTORY, static_cast<WPARAM>(TextArg(path)));
    DefineView(DirView::DeviceList);
    SendWidths(reread, kDeviceKind);
    List()->RebuildHeader();

    ItemTable& table = List()->Table();
    // Home first, as the folder tree has it.
    if (const std::string home = platform::HomeFolder(); platform::IsAbsolutePath(home)) {
        // Stays empty when the query yields no figure, so the text function can tell "unknown"
        // from zero megabytes free.
        std::optional<std::uint64_t> free;
        QueryVolume(home, &free, nullptr, nullptr);
        AddHomeRow(table, platform::WithTrailingSlash(home), FreeMegabytesText(free),
            KindIcon(platform::IconProvider::kFolderIndex));
    }
    for (const platform::Volume& volume : platform::ListVolumes()) {
        // Removable media are never woken up for a figure.
        std::optional<std::uint64_t> free;
        if (!volume.removable)
            QueryVolume(volume.root, &free, nullptr, nullptr);
        AddVolumeRow(table, volume, volume.removable ? std::string() : FreeMegabytesText(free),
            KindIcon(volume.removable ? platform::IconProvider::kRemovableIndex
                                      : platform::IconProvider::kVolumeIndex));
    }
    TRACE("Adding nethood");
    AddNetworkEntryRow(table, networkName, KindIcon(platform::IconProvider::kNetworkIndex));
    AddSeparatorRow(table);
    // The root is fetched inside the callable, not beforehand, which leaves it to CopyLevel when
    // and where the tree is touched. Without a root callback the answer is null, and a level
    // without a node adds no bookmark rows.
    BookmarkLevel level = CopyLevel([this] { return m_bookmarkRoot ? m_bookmarkRoot() : nullptr; });
    m_bookmarkNode = level.node;
    AddBookmarkRows(table, level, IconFor(std::string(), true));
    TRACE("Load done");
    FinishLoad(path, reread);
}

// Servers are derived from the mounted shares, not looked up: shares of servers A, B and A again
// give two rows, A then B, in order of first appearance. A cached list is shown without reaching
// FinishLoad, so that branch sets path, status and recount itself.
void DirHandler::LoadNetwork(const std::string& path, int reread)
{
    TRACE("Browsing network");
    networkMode = 1;
    Send(ListerWindow(), UM_ADDHISTORY, static_cast<WPARAM>(TextArg(path)));
    SetStatusText("Browsing Network", {});
    List()->SetSingleSelect(true);
    List()->SetSortOnClick(false);
    browseList = 1;
    fileSystem = 0;
    if (List()->BeginNewCache(path, reread != 0, false) == 1) {
        SetPath(path);
        SetStatusText(networkName, {});
        Post(ListerWindow(), UM_RECOUNT);
        return;
    }
    DefineView(DirView::Network);
    if (reread)
        Send(List(), UM_RESTOREWIDTHS);
    List()->RebuildHeader();
    ItemTable& table = List()->Table();
    AddParentRow(table, DirView::Network);
    std::vector<std::string> servers;
    for (const platform::NetworkShare& share : Shares()) {
        if (std::find(servers.begin(), servers.end(), share.server) == servers.end())
            servers.push_back(share.server);
    }
    for (const std::string& server : servers)
        AddServerRow(table, server, KindIcon(platform::IconProvider::kServerIndex));
    SetStatusText(networkName, {});
    TRACE("Load done");
    FinishLoad(path, reread);
}

// Adds no row but "..", so the view starts out empty. Widths are loaded by kind even on a reread,
// which is why SendWidths is not used.
void DirHandler::LoadContainer(const std::string& path, int reread)
{
    List()->SetSingleSelect(false);
    List()->SetSortOnClick(true);
    List()->BeginNewCache(path, true, true);
    DefineView(DirView::Container);
    Send(ListerWindow(), UM_LOADWIDTHS, static_cast<WPARAM>(kContainerKind));
    List()->RebuildHeader();
    containerMode = 1;
    browseList = 0;
    fileSystem = 0;
    AddParentRow(List()->Table(), DirView::Container);
    FinishLoad(path, reread);
}

// True means the view is complete and the caller must stop, without FinishLoad. False means a new
// cache has been begun, and the caller has to define the view, fill it and reach FinishLoad to end
// it. The history entry is added in both cases.
bool DirHandler::ShownFromCache(const std::string& path, int reread)
{
    Send(ListerWindow(), UM_ADDHISTORY, static_cast<WPARAM>(TextArg(path)));
    if (List()->BeginNewCache(path, reread != 0, false) != 1)
        return false;
    SetPath(path);
    UpdateStatus();
    Post(ListerWindow(), UM_RECOUNT);
    return true;
}

// The location is reduced to its server and stored in that form before anything reads
// CurrentPath(), including the notice in CannotRead. Having no share mounted is treated as a
// failed read, so it is tested before the cache is tried.
DirHandler::Outcome DirHandler::LoadShares(const std::string& location, int reread)
{
    TRACE("Loading directory");
    SetStatusText("Reading directory", {});
    const std::string path(ServerLocation(ServerName(location)));
    StorePath(path);
    sharesMode = 1;
    List()->SetSingleSelect(false);
    List()->SetSortOnClick(true);
    browseList = 0;
    fileSystem = 1;
    std::vector<platform::NetworkShare> shares;
    for (platform::NetworkShare& share : Shares()) {
        if (share.server == ServerName(path))
            shares.push_back(std::move(share));
    }
    if (shares.empty()) {
        CannotRead("no share of that server is mounted");
        return Outcome::Stopped;
    }
    if (ShownFromCache(path, reread))
        return Outcome::Stopped;
    DefineView(DirView::Shares);
    SendWidths(reread, kSharesKind);
    List()->RebuildHeader();
    ItemTable& table = List()->Table();
    AddParentRow(table, DirView::Shares);
    for (const platform::NetworkShare& share : shares)
        AddShareRow(table, share, 0, true);
    return Outcome::Shown;
}

// The path gets its trailing slash before it is stored, watched or read; UpdateDir later joins it
// with entry names as it stands.
DirHandler::Outcome DirHandler::LoadFolder(std::string path, int reread)
{
    TRACE("Loading directory");
    SetStatusText("Reading directory", {});
    path = platform::WithTrailingSlash(path);
    StorePath(path);
    // The watch is set before the folder is read, so a change made during the reading is reported
    // too. It covers folders shown from the cache as well, and stays until the next Refresh
    // releases it.
    if (WatchList* watches = DirWatches()) {
        TRACE("Adding notify");
        watchId = watches->AddNotify(path, UM_FOLDER_CHANGED, kFolderWatchFilter);
        TRACE("notify added");
    }
    List()->SetSingleSelect(false);
    List()->SetSortOnClick(true);
    browseList = 0;
    fileSystem = 1;
    // Tested ahead of the cache: a folder that can no longer be read is reported, even if its rows
    // are still cached.
    if (const platform::SystemError error = platform::CheckFolderReadable(path)) {
        CannotRead(error.text);
        return Outcome::Stopped;
    }
    if (ShownFromCache(path, reread))
        return Outcome::Stopped;
    DefineView(DirView::Folder);
    SendWidths(reread, kFolderKind);
    List()->RebuildHeader();
    FillFolder(path);
    return Outcome::Shown;
}

// Rows go in with deferred icons and "Checked" 0. That zero matters later: UpdateDir marks what it
// finds on disk, and a row still at 0 is taken for deleted.
void DirHandler::FillFolder(const std::string& path)
{
    ItemTable& table = List()->Table();
    AddParentRow(table, DirView::Folder);
    // One sort for the whole folder; the list shows nothing until EndNewCache anyway. A folder
    // that goes away while it is read shows what was read of it.
    table.BeginBulkFill();
    platform::ReadFolder(path, ExtrasFor(path),
        [&table](const platform::FolderEntry& entry) { AddFolderRow(table, entry, 0, true, 0); });
    table.EndBulkFill();
}

// Last step of a load that filled the table, and the counterpart of BeginNewCache. On a reread the
// saved view is restored before EndNewCache.
void DirHandler::FinishLoad(const std::string& path, int reread)
{
    if (reread)
        Send(List(), UM_RESTOREVIEW);
    List()->EndNewCache();
    if (reread)
        List()->EndLoading();
    TRACE("Completed EndNewCache");
    UpdateStatus();
    SetPath(path);
    // The container too: the status line would keep the figures of the folder shown before.
    Post(ListerWindow(), UM_RECOUNT);
}

// --- A cached folder that changed on disk ------------------------------------------------------------

CacheSlot* DirHandler::OpenDirtySlot(int slot, SlotLockRef& lock)
{
    const std::string path = CurrentPath();
    DirCache* cache = Cache();
    if (sharesMode || deviceMode || containerMode || path == kNetworkPath || !cache || !cache->Slot(slot))
        return nullptr;
    TRACE("Opening slot");
    cache->LockSlot(slot, lock);
    // The slot is fetched again under the lock, since the earlier look was made without it; the
    // dirty count is read only now for the same reason.
    CacheSlot* cached = cache->Slot(slot);
    if (cached->DirtyCount == 0) {
        TRACE("Not dirty");
        cache->UnlockSlot(lock);
        return nullptr;
    }
    return cached;
}

// Takes one off the count instead of clearing it: from 2 it goes to 1, and the slot still counts
// as dirty at the next OpenDirtySlot. The test keeps it from going below zero. The slot is not
// touched after the unlock.
void DirHandler::CloseUpdatedSlot(CacheSlot& cached, SlotLockRef& lock)
{
    if (cached.DirtyCount > 0)
        --cached.DirtyCount;
    Cache()->UnlockSlot(lock);
    UpdateStatus();
    Post(ListerWindow(), UM_RECOUNT);
}

// Compares the disk with the table instead of rebuilding it, so rows that still exist stay in
// place. With rows a and b and a disk holding b and c, b is updated and marked, c is added marked,
// and the sweep removes a and resets the marks of b and c to 0.
void DirHandler::UpdateDir(int slot)
{
    TRACE("UpdateDir()");
    SlotLockRef lock;
    CacheSlot* cached = OpenDirtySlot(slot, lock);
    if (!cached)
        return;
    TRACE("dirty, updating");
    const std::string path = CurrentPath();
    List()->BeginLoading();
    SetStatusText("Updating directory", {});

    std::vector<platform::FolderEntry> entries;
    // A failed reading is not merged: entries missing from a partial list would be swept away as
    // deleted. This way out does not reach CloseUpdatedSlot, so it clears the count and unlocks
    // itself before loading afresh.
    if (platform::ReadFolder(path, ExtrasFor(path), entries)) {
        cached->DirtyCount = 0;
        Cache()->UnlockSlot(lock);
        Refresh({}, 0);
        return;
    }
    ItemTable& table = List()->Table();
    {
        auto hold = table.Hold();
        for (const platform::FolderEntry& entry : entries) {
            // Name and kind are both part of the lookup. A row found but without a display index
            // gives a negative number and is added anew; the old one keeps its mark of 0 and goes
            // in the sweep.
            const NamePosition found = table.FindByName(entry.name, entry.IsFolderLike());
            const int row = found.found ? table.DisplayIndexOf(table.NameRowAt(found.position)) : -1;
            if (row >= 0)
                UpdateFolderRow(table, row, entry);
            else
                AddFolderRow(table, entry, IconFor(path + entry.name, entry.IsFolderLike()), false, 1);
        }
        SweepUnchecked(table);
    }
    // The merged table is written back while the slot is still locked, so the next reader of the
    // slot gets the new rows.
    Cache()->SaveToSlot(slot, table, lock);
    CloseUpdatedSlot(*cached, lock);
    List()->EndLoading();
}

// The counterpart of UpdateDir without any disk access: the table takes over the slot's rows. It
// is right only when the slot already holds the new contents.
void DirHandler::UpdateDirFromCache(int slot)
{
    TRACE("UpdateDirFromCache()");
    SlotLockRef lock;
    CacheSlot* cached = OpenDirtySlot(slot, lock);
    if (!cached)
        return;
    TRACE("dirty, updating from cache");
    List()->BeginLoading();
    SetStatusText("Updating directory", {});
    Cache()->LoadFromSlot(slot, List()->Table(), lock);
    CloseUpdatedSlot(*cached, lock);
    List()->EndLoading();
}

} // namespace moraine
