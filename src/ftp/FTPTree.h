// The trees of a folder transfer: a remote folder read through a connection, a local folder read
// without following links, each as a list of entries, every folder before what it holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moraine {

class Event;
class FTPConnection;

struct FTPTreeEntry {
    enum class Kind { Folder, File, Link };
    Kind kind = Kind::File;
    // The path below the folder that holds the tree's top, "/"-separated: the top folder is "docs",
    // a file in it "docs/a.txt".
    std::string relative;
    std::int64_t size = -1;
    std::string target;  // a link's target, as the listing or the system gives it
};

// Reads the remote folder `name` of `parent` (absolute) and everything below it on `connection`,
// entering each folder and listing it with LIST, which shows links as links; links are listed,
// never entered. `entries` gets the top folder first. A folder that cannot be entered or listed
// adds a line "<relative>: <reply>" to `failures` and is left out with what it holds; names that
// could not be used in a local path or a command ("/", CR, LF, NUL, "." and "..") add a line
// too. The server stands in an unspecified folder afterwards. Returns kFtpOk, or the result that
// ended the walk (a lost connection, `abort` set).
int ReadRemoteTree(FTPConnection& connection, const std::string& parent, const std::string& name,
                   std::vector<FTPTreeEntry>& entries, std::string& failures, Event* abort = nullptr);

// The local folder `path` and everything below it, read without following a link (a link is an
// entry of its own; devices, pipes and sockets are left out with a line in
// `failures`, as a sub-folder that cannot be read is). False when `path` itself is no folder that
// can be read.
bool ReadLocalTree(const std::string& path, std::vector<FTPTreeEntry>& entries, std::string& failures);

// Whether the link `relative` pointing to `target` stays inside the tree's top folder (the first
// name of `relative`): a relative target whose ".." come first and never climb above the top.
bool LinkStaysInside(std::string_view relative, std::string_view target);

}  // namespace moraine
