// File services of the host that the core needs before anything else: single unbuffered writes
// for the trace log.
#pragma once

#include <string_view>

namespace moraine::platform {

// Writes `data` with one write call at the file's end (the descriptor is opened for appending).
// Returns false on failure; the caller decides whether that matters.
bool WriteOnce(int fd, std::string_view data);

}  // namespace moraine::platform
