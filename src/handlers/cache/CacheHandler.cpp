// The cache view's handler.
#include "handlers/cache/CacheHandler.h"

#include "core/DirCache.h"
#include "core/IconCache.h"
#include "core/Trace.h"
#include "handlers/dir/DirLocation.h"
#include "handlers/Folded.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "platform/IconProvider.h"
#include "platform/Paths.h"

#include <array>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "CacheHandler";

const std::array<ColumnDef, 2> kColumns = { {
    { "Icon", ColumnKind::Icon, 24, 0 },
    { "Path", ColumnKind::Text, 20, 0 },
} };

// Every row is a folder kept in the order it was added (most recent first), not sorted.
constexpr std::uint16_t kRowFlags = RowFlag::Folder | RowFlag::Append;

IconHandle IconOf(ListControl& list, const std::string& path)
{
    if (path == kNetworkPath)
        return list.Icons().IconForKind(platform::IconProvider::kNetworkIndex);
    if (!platform::IsAbsolutePath(path))
        return list.Icons().IconForKind(platform::IconProvider::kServerIndex);
    return list.Icons().IconForFile(list.ImageList(), true, path);
}

} // namespace

bool CacheHandler::Offers(int code) const
{
    switch (code) {
    case JobCode::Copy:
    case JobCode::CopyAs:
    case JobCode::Move:
    case JobCode::MoveAs:
    case JobCode::Rename:
    case JobCode::SetAttributes:
    case JobCode::NewFolder:
    case JobCode::Delete:
    case JobCode::GroupAttributes:
    case JobCode::GroupRename:
    case JobCode::TimeStamp:
    case JobCode::Filter:
        return false;
    default:
        return BaseHandler::Offers(code);
    }
}

int CacheHandler::CanHandle(const std::string& path)
{
    return EqualsFolded(path, "cache:") ? 1 : 0;
}

std::vector<std::string> CacheHandler::CachedPaths(DirCache& cache)
{
    std::vector<std::string> paths;
    CacheLockHandle lock;
    cache.LockCache(lock);
    // The chain's head is the least recently used slot; walking backwards from the slot before
    // it goes from the most recent to the oldest.
    if (CacheSlot* oldest = cache.Oldest()) {
        CacheSlot* slot = oldest->Prev;
        for (int i = 0; slot && i < cache.SlotCount(); ++i, slot = slot->Prev) {
            if (!slot->IsEmpty())
                paths.push_back(slot->Key());
            if (slot == oldest)
                break;
        }
    }
    cache.UnlockCache(lock);
    return paths;
}

void CacheHandler::Refresh(const std::string& requested, int reread)
{
    TRACE("CacheHandler::Refresh()");
    const std::string path = requested;
    StorePath(path);
    ListControl* list = List();
    if (!list)
        return;
    list->SetSingleSelect(true);
    list->SetSortOnClick(false);
    list->BeginNewCache(path, true, true);
    ItemTable& table = list->Table();
    {
        auto hold = table.Hold();
        table.DefineColumns(kColumns);
        table.SetKeyColumn("Path");
    }
    list->RebuildHeader();
    // Icons may ask the file system: the rows are built from a copy of the keys, with the cache
    // lock long released, so no other list's navigation waits for them.
    for (const std::string& folder : CachedPaths(list->Cache())) {
        const IconHandle icon = IconOf(*list, folder);
        auto hold = table.Hold();
        table.AddRow(kRowFlags, -1, { { "Icon", CellValue::Handle(icon) }, { "Path", folder } });
    }
    list->EndNewCache();
    SetPath(path);
    SetStatusText("History", {});
    Post(ListerWindow(), UM_RECOUNT);
    TRACE("CacheHandler::Refresh() done");
}

void CacheHandler::OpenItem(int row)
{
    TRACE("CacheHandler::OpenItem()");
    if (!List())
        return;
    std::string folder;
    {
        const ItemTable& table = List()->Table();
        auto hold = table.Hold();
        if (row < 0 || row >= table.RowCount())
            return;
        folder = table.GetText(row, "Path");
    }
    if (!folder.empty())
        RequestGotoPath(ListerWindow(), folder, 0);
}

}  // namespace moraine
