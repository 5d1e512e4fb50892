// Icons, times and function rules of archive members.
#include "handlers/ArchiveMembers.h"

#include "core/IconCache.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "platform/LocalTime.h"

#include <limits>

namespace moraine {

IconHandle MemberIcon(ListControl& list, const std::string& name, bool folder)
{
    if (folder)
        return list.Icons().IconForKind(platform::IconProvider::kFolderIndex);
    if (!IconCache::IsCacheable(IconCache::ExtensionOf(name)))
        return list.Icons().IconForKind(platform::IconProvider::kFileIndex);
    return list.Icons().IconForFile(list.ImageList(), false, name);
}

std::optional<ItemTime> ModifiedTime(const platform::FileTime& time)
{
    platform::CalendarTime local;
    if (!platform::ToLocalCalendar(time, local) || local.year < 0
        || local.year > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    ItemTime t;
    t.year = static_cast<std::uint16_t>(local.year);
    t.month = local.month;
    t.weekday = local.weekday;
    t.day = local.day;
    t.hour = local.hour;
    t.minute = local.minute;
    t.second = local.second;
    t.milliseconds = local.milliseconds;
    return t;
}

bool ArchiveAllows(int code)
{
    switch (code) {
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
        return false;
    default:
        return true;
    }
}

}  // namespace moraine
