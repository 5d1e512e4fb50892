// The trace log's writing side: one record per call, from any thread, never buffered.
#pragma once

#include <string_view>

namespace moraine {

// Appends "<source>, line <line>: <text>\r\n" to the open trace log with a single write.
// Callable from any thread without a lock; does nothing while no log is open; a failed write
// is ignored.
void Trace(const char* source, int line, std::string_view text);

// Where records go: a descriptor opened for appending, or -1 for nowhere. Set by TraceLog.
void SetTraceDescriptor(int fd);
int TraceDescriptor();

}  // namespace moraine

// In a source file: `constexpr const char* kTraceSource = "DirHandler";` then TRACE("UpdateDir()").
#define TRACE(text) ::moraine::Trace(kTraceSource, __LINE__, (text))
