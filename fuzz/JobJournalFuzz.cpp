// A job's journal read back at the start (a file a crash, a full disk or another program may have
// spoilt): any bytes give a job or a reason why not, never a crash, and a job read is one the
// program can run: absolute paths, items done among its items, temporaries with plain names.
#include "handlers/HandlerJob.h"
#include "handlers/fileops/JobJournal.h"
#include "platform/Paths.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <string>

using namespace moraine;
using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    InterruptedJob job;
    if (!ParseJournal(input, job, "boot")) {
        Require(!job.problem.empty());
        return 0;
    }
    for (const JournalJob::Item& item : job.job.items) {
        Require(platform::IsAbsolutePath(item.source));
        Require(job.job.operation == JobCode::Delete ? item.target.empty() : platform::IsAbsolutePath(item.target));
    }
    for (const std::size_t index : job.itemsDone)
        Require(index < job.job.items.size());
    for (const auto& [cause, answer] : job.answers)
        Require(cause >= 0 && cause <= 3 && answer >= 0 && answer < 32);
    for (const JournalTemporary& t : job.temporaries)
        Require(platform::IsPlainName(t.name) && platform::IsAbsolutePath(t.target));
    return 0;
}
