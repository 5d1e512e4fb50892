// Trace records: built in one string, written with one call.
#include "core/Trace.h"

#include "platform/Files.h"

#include <atomic>
#include <string>

namespace moraine {

namespace {
// Formats trace records and writes each with one call to a shared descriptor, held in an atomic so
// that threads need no lock; while it is -1, Trace returns before building anything.
std::atomic<int> g_traceFd{-1};
}

void SetTraceDescriptor(int fd)
{
    g_traceFd = fd;
}

int TraceDescriptor()
{
    return g_traceFd;
}

void Trace(const char* source, int line, std::string_view text)
{
    int fd = g_traceFd;
    if (fd < 0)
        return;
    std::string record;
    record.reserve(text.size() + 48);
    record += source;
    record += ", line ";
    record += std::to_string(line);
    record += ": ";
    record += text;
    record += "\r\n";
    platform::WriteOnce(fd, record);
}

}  // namespace moraine
