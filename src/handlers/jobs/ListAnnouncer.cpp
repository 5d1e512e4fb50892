// A background job's broadcasts, through a lister's list control.
#include "handlers/jobs/ListAnnouncer.h"

#include "handlers/ListControl.h"
#include "handlers/fileops/FileOps.h"
#include "platform/Paths.h"
#include "platform/Window.h"

namespace moraine {

ListAnnouncer::ListAnnouncer(ListControl& list, std::vector<WindowHandle> listers)
    : m_list(list), m_listers(std::move(listers))
{
}

void ListAnnouncer::Added(const std::string& name, const std::string& folder)
{
    m_list.BroadcastAdd(name, folder);
}

void ListAnnouncer::Gone(const std::string& path, bool folder)
{
    // The path may come with or without its slash. For the folder "/a/b/" the cached slot "/a/b/"
    // goes first, then the entry "b" is taken out of "/a/".
    const std::string plain = platform::WithoutTrailingSlash(path);
    if (folder)
        m_list.BroadcastRemoveSlot(platform::WithTrailingSlash(plain));
    m_list.BroadcastDelete(std::string(platform::LastComponent(plain)),
                           platform::WithTrailingSlash(platform::ParentPath(plain)));
}

void ListAnnouncer::Follow(FileOps& ops)
{
    AnnounceThrough(ops, m_list);
}

void ListAnnouncer::DrivesChanged(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        AnnounceDriveChanged(path);
    // The recount is posted once to each lister after all drives were announced, however many
    // paths there are: three paths and two listers make two messages.
    for (WindowHandle lister : m_listers)
        Post(lister, UM_RECOUNT);
}

}  // namespace moraine
