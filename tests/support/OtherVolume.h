// A scratch folder on another volume than the tests' temporary folder (/dev/shm), removed at the
// end; not usable where /dev/shm is missing or is the same volume.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <sys/stat.h>

namespace moraine::test {

class OtherVolume {
public:
    OtherVolume()
    {
        char pattern[] = "/dev/shm/moraine-volume-XXXXXX";
        if (::mkdtemp(pattern))
            m_root = std::string(pattern) + "/";
    }
    ~OtherVolume()
    {
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }
    OtherVolume(const OtherVolume&) = delete;
    OtherVolume& operator=(const OtherVolume&) = delete;

    // Whether the folder exists and lies on another volume than `path`.
    bool UsableBeside(const std::string& path) const
    {
        struct stat a {}, b {};
        return !m_root.empty() && ::lstat(m_root.c_str(), &a) == 0 && ::lstat(path.c_str(), &b) == 0
            && a.st_dev != b.st_dev;
    }
    // The folder, ending with "/"; empty when it could not be made.
    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& relative) const { return m_root + relative; }

private:
    std::string m_root;
};

}  // namespace moraine::test
