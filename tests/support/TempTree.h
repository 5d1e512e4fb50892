// A temporary folder tree for one test: files and folders made from a short list, removed when
// the fixture goes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace moraine::test {

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The tree's root, ending with "/".
    const std::string& Root() const { return m_root; }
    std::string Path(std::string_view relative) const { return m_root + std::string(relative); }

    // Makes a file (and its parent folders) holding `contents`. A name ending in "/" makes a folder.
    void Make(std::string_view relative, std::string_view contents = {});
    std::string Read(std::string_view relative) const;
    // Makes a named pipe: reading it (Read, ReadFile) waits until a program has written it and
    // closed it, so a test waits for a program it started by that event, not by time.
    void MakePipe(std::string_view relative);
    bool Exists(std::string_view relative) const;

private:
    std::string m_root;
};

// The whole contents of the file at `path` ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Every name in a folder, hidden ones too, sorted: a temporary file left behind shows here.
std::vector<std::string> NamesIn(const std::string& folder);
// Writes `contents` to the file at `path`, making its parent folders.
void WriteFile(const std::string& path, std::string_view contents);
// `size` bytes that differ at every 4 KiB block (`seed` makes another such series), so that a
// copy put together wrongly shows.
std::string BlockPattern(std::size_t size, char seed);

}  // namespace moraine::test
