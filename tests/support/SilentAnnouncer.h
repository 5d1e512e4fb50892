// A background job's announcer that tells nobody: for tests of the job queue without lists.
#pragma once

#include "handlers/jobs/FileJob.h"

namespace moraine::test {

class SilentAnnouncer : public JobAnnouncer {
public:
    void Added(const std::string&, const std::string&) override { }
    void Gone(const std::string&, bool) override { }
    void Follow(FileOps&) override { }
    void DrivesChanged(const std::vector<std::string>&) override { }
};

}  // namespace moraine::test
