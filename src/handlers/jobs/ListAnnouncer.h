// ListAnnouncer: a background job tells the lists and the cache of its changes through the list
// control of the lister it was started from, as that lister's own command would.
#pragma once

#include "handlers/jobs/FileJob.h"
#include "platform/MessageQueue.h"

namespace moraine {

class ListControl;

class ListAnnouncer : public JobAnnouncer {
public:
    // `list` must outlive the job (the main frame ends the jobs before the listers go); `listers`
    // count their rows again when the job ends.
    ListAnnouncer(ListControl& list, std::vector<WindowHandle> listers);

    void Added(const std::string& name, const std::string& folder) override;
    void Gone(const std::string& path, bool folder) override;
    void Follow(FileOps& ops) override;
    void DrivesChanged(const std::vector<std::string>& paths) override;

private:
    ListControl& m_list;
    const std::vector<WindowHandle> m_listers;
};

}  // namespace moraine
