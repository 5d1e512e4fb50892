// Temporary folder trees.
#include "support/TempTree.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace moraine::test {

TempTree::TempTree()
{
    // mkdtemp replaces the six X's in this string itself, so afterwards it holds the folder's real
    // name.
    std::string pattern = (fs::temp_directory_path() / "moraine-tree-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    m_root = pattern + "/";
}

TempTree::~TempTree()
{
    // Errors go into ec, since an exception leaving the destructor would end the test program.
    std::error_code ec;
    // Undo read-only folders a test may have made, so the tree can go.
    for (auto it = fs::recursive_directory_iterator(m_root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The mode is changed before increment opens the folder, so its contents can be reached.
        // Links are left out because permissions() follows them and could change a folder outside
        // the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_root, ec);
}

void TempTree::Make(std::string_view relative, std::string_view contents)
{
    fs::path path = m_root + std::string(relative);
    if (!relative.empty() && relative.back() == '/') {
        fs::create_directories(path);
        return;
    }
    WriteFile(path.string(), contents);
}

std::string TempTree::Read(std::string_view relative) const
{
    return ReadFile(m_root + std::string(relative));
}

bool TempTree::Exists(std::string_view relative) const
{
    std::error_code ec;
    // symlink_status looks at the name itself, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(m_root + std::string(relative), ec));
}

void TempTree::MakePipe(std::string_view relative)
{
    ::mkfifo(Path(relative).c_str(), 0600);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, as an empty folder does.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::string& path, std::string_view contents)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string BlockPattern(std::size_t size, char seed)
{
    std::string s(size, '\0');
    // i % 251 alone would repeat regardless of blocks; the 7 added per block shifts it. Byte 0 is
    // seed, byte 4096 is seed + 7 + 80, wrapped to a char.
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(seed + (i / 4096) * 7 + i % 251);
    return s;
}

}  // namespace moraine::test
