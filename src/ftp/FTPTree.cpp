// The trees of a folder transfer, remote and local.
#include "ftp/FTPTree.h"

#include "ftp/FTPAddress.h"
#include "ftp/FTPConnection.h"
#include "platform/Folder.h"
#include "platform/Paths.h"

#include <algorithm>

namespace moraine {

namespace {

// Turns a folder tree, on the server or on disk, into a flat list in which a folder stands before
// what it holds. The remote walk enters a folder, reads its listing to the end and only then
// descends; the local walk descends as it goes, opening each sub-folder from its parent. Entries
// that cannot be used become lines of text and the walk goes on, while a lost connection or an
// abort ends the remote walk with its result. A separate check tells from the text alone whether a
// link's target stays inside the tree.
std::string ReplyText(FTPConnection& connection)
{
    std::string reply = connection.LastReply();
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.pop_back();
    return reply.empty() ? "The server refused it" : reply;
}

// Results that end the whole walk: Read hands them up through each level. Another code, such as
// kFtpUnavailable, costs only the one folder, provided the connection still stands.
bool Lost(int result)
{
    return result == kFtpServerClosed || result == kFtpNoConnection || result == kFtpProtocolError
           || result == kFtpTimedOut || result == 421 || result == kFtpAborted || result == kFtpUserAbort;
}

// A name the server listed that is safe as one local entry and in one command.
bool UsableName(const std::string& name)
{
    return IsPlainRemoteName(name) && platform::IsPlainName(name);
}

}  // namespace

namespace {

// Holds references to the caller's containers, so what was found before a walk ended early stays
// with the caller.
struct RemoteWalk {
    FTPConnection& connection;
    std::vector<FTPTreeEntry>& entries;
    std::string& failures;
    Event* abort;

    // Reads the folder `remote` (its entry, `relative`, is the last one of `entries`) and what it
    // holds; its listing is read whole before the sub-folders send commands of their own.
    int Read(const std::string& remote, const std::string& relative)
    {
        // Looked at once per folder: a listing already under way is finished before an abort takes
        // effect.
        if (abort && abort->IsSet())
            return kFtpUserAbort;
        // `remote` is a full path, so it does not matter in which folder the walk of a sibling
        // left the server.
        int result = connection.ChangeDir(remote);
        int id = -1;
        if (result == kFtpOk)
            result = connection.StartList(id, true);
        if (result != kFtpOk) {
            if (Lost(result) || !connection.IsConnected())
                return result;
            // The folder goes with what it holds.
            failures += relative + ": " + ReplyText(connection) + "\n";
            // Relies on this folder's entry being the last: it is pushed right before the call,
            // and nothing is added until the listing has been read.
            entries.pop_back();
            return kFtpOk;
        }
        std::vector<FTPTreeEntry> here;
        ListEntry entry;
        entry.listId = id;
        while (connection.NextEntry(entry) == kFtpOk) {
            const std::string below = relative + "/" + entry.name;
            if (!UsableName(entry.name))
                failures += below + ": a name that cannot be used here\n";
            else if (entry.isLink)
                here.push_back({FTPTreeEntry::Kind::Link, below, -1, entry.linkTarget});
            else if (entry.isFolder)
                here.push_back({FTPTreeEntry::Kind::Folder, below, -1, {}});
            else
                here.push_back({FTPTreeEntry::Kind::File, below, entry.size, {}});
            // A fresh entry carries nothing over from the one before, such as a link's target; the
            // reset also clears the list id, which has to be set again.
            entry = ListEntry{};
            entry.listId = id;
        }
        // Freed before the descent, so the recursion holds no list open per level; `here` has all
        // it needs.
        connection.FreeList(id);
        for (FTPTreeEntry& item : here) {
            const bool folder = item.kind == FTPTreeEntry::Kind::Folder;
            // With `relative` "docs/sub" (8 characters), "docs/sub/a.txt" is cut at 9 and gives
            // "a.txt". Taken before the next line moves the item away.
            const std::string name = item.relative.substr(relative.size() + 1);
            entries.push_back(std::move(item));
            if (folder) {
                // A copy, because the recursion grows and shrinks `entries`, which would leave a
                // reference into it dangling.
                const std::string sub = entries.back().relative;
                result = Read(RemoteJoin(remote, name), sub);
                if (result != kFtpOk)
                    return result;
            }
        }
        return kFtpOk;
    }
};

}  // namespace

int ReadRemoteTree(FTPConnection& connection, const std::string& parent, const std::string& name,
                   std::vector<FTPTreeEntry>& entries, std::string& failures, Event* abort)
{
    // If the server refuses this top folder, Read takes the entry out again and still returns
    // kFtpOk; only `failures` then shows that nothing was read.
    entries.push_back({FTPTreeEntry::Kind::Folder, name, -1, {}});
    return RemoteWalk{connection, entries, failures, abort}.Read(RemoteJoin(parent, name), name);
}

bool ReadLocalTree(const std::string& path, std::vector<FTPTreeEntry>& entries, std::string& failures)
{
    platform::SystemError error;
    platform::Folder top = platform::Folder::Open(path, &error);
    if (!top.IsOpen())
        return false;
    // Without its trailing slash "/data/docs/" ends in "docs", the name that begins every relative
    // path.
    const std::string name(platform::LastComponent(platform::WithoutTrailingSlash(path)));
    struct Walk {
        std::vector<FTPTreeEntry>& entries;
        std::string& failures;
        void Read(const platform::Folder& folder, const std::string& relative)
        {
            platform::SystemError readError;
            std::vector<std::string> names = folder.Names(&readError);
            if (readError) {
                failures += relative + ": " + readError.text + "\n";
                return;
            }
            // Makes the order of the entries independent of the order in which the file system
            // gives the names.
            std::sort(names.begin(), names.end());
            for (const std::string& child : names) {
                const std::string below = relative + "/" + child;
                const platform::EntryInfo info = folder.Info(child);
                switch (info.kind) {
                case platform::EntryType::File:
                    entries.push_back({FTPTreeEntry::Kind::File, below, static_cast<std::int64_t>(info.size), {}});
                    break;
                case platform::EntryType::Link:
                    entries.push_back({FTPTreeEntry::Kind::Link, below, -1, {}});
                    break;
                case platform::EntryType::Folder: {
                    platform::SystemError openError;
                    platform::Folder sub = folder.OpenChild(child, &openError);
                    if (!sub.IsOpen()) {
                        failures += below + ": " + openError.text + "\n";
                        break;
                    }
                    // Added only once the sub-folder is open, so one that cannot be opened leaves
                    // a line in `failures` and no entry.
                    entries.push_back({FTPTreeEntry::Kind::Folder, below, -1, {}});
                    Read(sub, below);
                    break;
                }
                // Gone between the reading of the names and this look at it: no failure, just
                // nothing to list.
                case platform::EntryType::Missing:
                    break;
                default:
                    failures += below + ": not a file, folder or link\n";
                    break;
                }
            }
        }
    };
    entries.push_back({FTPTreeEntry::Kind::Folder, name, -1, {}});
    Walk{entries, failures}.Read(top, name);
    return true;
}

// Counts levels in the text, without asking disk or server. For "docs/sub/l" the depth is 2:
// "../a" brings it to 1 and passes, "../../a" brings it to 0 and fails.
bool LinkStaysInside(std::string_view relative, std::string_view target)
{
    if (target.empty() || target.front() == '/')
        return false;
    // The depth of the folder that holds the link; the top folder is 1.
    int depth = 0;
    for (char c : relative)
        depth += c == '/' ? 1 : 0;
    // ".." only at the start, where it climbs from the real folder the link stands in; after a
    // name it would climb from wherever that name (perhaps another link) leads.
    bool named = false;
    std::size_t from = 0;
    // With "<=" a target ending in "/" gets one last, empty part; `end + 1` then passes the size
    // and ends the loop.
    while (from <= target.size()) {
        std::size_t end = target.find('/', from);
        if (end == std::string_view::npos)
            end = target.size();
        const std::string_view part = target.substr(from, end - from);
        if (part == "..") {
            // The first test refuses "a/../b" whatever the depth; the second takes one level off
            // and refuses a climb above the top folder.
            if (named || --depth < 1)
                return false;
        } else if (!part.empty() && part != ".") {
            // Empty parts and "." never get here, so "./../a" still counts as having its ".." at
            // the start.
            named = true;
        }
        from = end + 1;
    }
    return true;
}

}  // namespace moraine
