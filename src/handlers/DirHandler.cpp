// The folder handler: the paths it takes, Group Rename.
#include "handlers/DirHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/Folded.h"
#include "handlers/GroupRename.h"
#include "handlers/ListControl.h"
#include "platform/Paths.h"

namespace moraine {

namespace {
// Decides which locations the folder handler takes, and runs Group Rename on the list. GroupRename
// asks for the two extensions, puts the list into its loading state and passes its table to
// GroupRenameRows, which reports each rename back through ListAnnouncer. The announcer turns those
// reports into list broadcasts and, for the container, into changes of the handler's own rows.
constexpr const char* kTraceSource = "DirHandler";
constexpr std::string_view kNetworkPrefix = "\\\\";
constexpr std::string_view kContainer = "container:";

// Group Rename's announcements: broadcasts through the list (for the list's own folder when no
// folder is named), and the container's own rows through the handler.
class ListAnnouncer : public GroupRenameHost {
public:
    ListAnnouncer(BaseHandler& handler, ListControl& list) : m_handler(handler), m_list(list) {}

    void AnnounceRemoval(const std::string& name, const std::string& folder) override
    {
        folder.empty() ? m_list.BroadcastDelete(name) : m_list.BroadcastDelete(name, folder);
    }
    void AnnounceAddition(const std::string& name, const std::string& folder) override
    {
        folder.empty() ? m_list.BroadcastAdd(name) : m_list.BroadcastAdd(name, folder);
    }
    void RemoveOwnRow(const std::string& path) override { m_handler.RemoveEntry(path); }
    void AddOwnRow(const std::string& path) override { m_handler.addSourceEntry(path, -1, 1); }

private:
    BaseHandler& m_handler;
    ListControl& m_list;
};
}  // namespace

void DirHandler::Activate()
{
    // StorePath rather than SetPath: the stored location is emptied without a change to the path
    // box.
    StorePath({});
}

int DirHandler::CanHandle(const std::string& path)
{
    // The container token must match whole: "CONTAINER:" is taken here, while "container:x" goes
    // on to the absolute path test.
    if (path.empty() || path.starts_with(kNetworkPrefix) || EqualsFolded(path, kContainer))
        return 1;
    return platform::IsAbsolutePath(path) ? 1 : 0;
}

void DirHandler::GroupRename()
{
    const std::string path = CurrentPath();
    const bool container = EqualsFolded(path, kContainer);
    if (!List() || (!container && !platform::IsAbsolutePath(path)))
        return;
    TRACE("GroupRename()");
    std::string from;
    std::string to;
    if (!AskPatternRename(from, to)) {
        Post(ListerWindow(), UM_RECOUNT);
        return;
    }
    ListAnnouncer announcer(*this, *List());
    // Begun only after the prompt, so Cancel leaves no loading state open; from here to EndLoading
    // there is no early return.
    List()->BeginLoading();
    GroupRenameRows(List()->Table(), container ? GroupRenameMode::Container : GroupRenameMode::Folder, path,
                    from, to, announcer);
    List()->EndLoading();
    Post(ListerWindow(), UM_RECOUNT);
}

}  // namespace moraine
