// A file system of a test's own: a small tmpfs mounted in a private mount namespace, for cases
// that need another volume, a full disk or a read-only file system. Only for a child process (a
// death test's, which runs the test program again with a filter): the namespace and the mount
// end with that process, so nothing is left behind and no other test sees it.
#pragma once

#include <string>

namespace moraine::test {

// Moves this process into a mount namespace of its own (under root; otherwise into a user
// namespace first, where the caller keeps its uid) and mounts a tmpfs with `options` ("size=1m",
// "ro") on the existing folder `folder`. False with the system's reason in `error`.
bool MountPrivateTmpfs(const std::string& folder, const std::string& options, std::string* error);

// Remounts the tmpfs at `folder` read-only (its files stay as they were).
bool RemountReadOnly(const std::string& folder, std::string* error);

}  // namespace moraine::test
