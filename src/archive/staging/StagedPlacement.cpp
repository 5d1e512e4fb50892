// Placing staged entries into their target folder.
#include "archive/staging/StagedPlacement.h"

#include "platform/Folder.h"
#include "platform/Prompts.h"
#include "platform/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine {

namespace {

using platform::EntryType;
using platform::Folder;
using platform::SystemError;

std::string Slashed(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string Unslashed(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string_view LastName(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path.substr(path.rfind('/') + 1);
}

std::vector<std::string> Components(const std::string& text)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : "/") + part;
    return out;
}

// Where the link at `at` (components below the staging root) leads when it is followed through the
// staging tree, the archive's own links expanded on the way: false when it leaves the root or
// names an absolute path at any step. Entries that are not there are taken as plain names.
class LinkCheck {
public:
    explicit LinkCheck(std::string root) : m_root(Slashed(std::move(root))) {}

    bool StaysInside(std::vector<std::string> folder, const std::string& target)
    {
        return Resolve(folder, target, 0);
    }

private:
    bool Resolve(std::vector<std::string>& folder, const std::string& target, int depth)
    {
        if (target.empty() || target.front() == '/' || depth > 40)
            return false;
        for (const std::string& part : Components(target)) {
            if (part == ".")
                continue;
            if (part == "..") {
                if (folder.empty())
                    return false;
                folder.pop_back();
                continue;
            }
            folder.push_back(part);
            const std::string path = m_root + Joined(folder);
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
                continue;
            std::string next(PATH_MAX, '\0');
            const ssize_t n = ::readlink(path.c_str(), next.data(), next.size());
            if (n < 0)
                return false;
            next.resize(static_cast<std::size_t>(n));
            // The rest of the walk goes on from where the link leads.
            folder.pop_back();
            if (!Resolve(folder, next, depth + 1))
                return false;
        }
        return true;
    }

    std::string m_root;
};

bool RemoveInside(const Folder& folder)
{
    bool all = true;
    folder.MakeWritable();
    for (const std::string& name : folder.Names()) {
        if (folder.Info(name).kind == EntryType::Folder) {
            Folder child = folder.OpenChild(name);
            if (child.IsOpen())
                all = RemoveInside(child) && all;
            all = !folder.RemoveFolder(name) && all;
        } else {
            all = !folder.RemoveFile(name) && all;
        }
    }
    return all;
}

enum class Overwrite { Ask, Always, Never };

class Placer {
public:
    Placer(const std::string& target, const PlacementCallbacks& callbacks, PlacementResult& result)
        : m_target(Slashed(target)), m_callbacks(callbacks), m_result(result)
    {
        if (!callbacks.askReplace)
            m_overwrite = Overwrite::Never;
    }

    // Removes the links that must not be made, anywhere below the staging folder `root` (at `at`
    // below it). The staging folder is this process's own (mode 0700): paths are safe in it, and
    // the entries' kinds come with the listing.
    void DropLinks(const std::string& root, const std::vector<std::string>& at, LinkCheck& check)
    {
        const std::string folder = root + (at.empty() ? std::string() : Joined(at) + "/");
        DIR* dir = ::opendir(folder.c_str());
        if (!dir && errno == EACCES) {
            OpenUp(folder);
            dir = ::opendir(folder.c_str());
        }
        if (!dir)
            return;
        std::vector<std::pair<std::string, unsigned char>> entries;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                entries.emplace_back(std::string(name), entry->d_type);
        }
        ::closedir(dir);
        std::sort(entries.begin(), entries.end());
        for (auto& [name, type] : entries) {
            const std::string path = folder + name;
            if (type == DT_UNKNOWN) {
                struct stat st;
                type = ::lstat(path.c_str(), &st) != 0 ? DT_UNKNOWN : S_ISDIR(st.st_mode) ? DT_DIR
                                                                     : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            std::vector<std::string> here = at;
            here.push_back(name);
            if (type == DT_DIR) {
                DropLinks(root, here, check);
            } else if (type == DT_LNK) {
                std::string target(PATH_MAX, '\0');
                const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
                target.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
                if (!check.StaysInside(at, target)) {
                    m_result.refusedLinks.push_back(Joined(here) + " -> " + target);
                    if (::unlink(path.c_str()) != 0 && errno == EACCES) {
                        OpenUp(folder);
                        ::unlink(path.c_str());
                    }
                }
            }
        }
    }

    // Moves the entries of `from` into `to` (`prefix` is their place relative to the target).
    bool Place(const Folder& from, const Folder& to, const std::string& prefix)
    {
        std::vector<std::string> names = from.Names();
        std::sort(names.begin(), names.end());
        from.MakeWritable();
        for (const std::string& name : names) {
            if (m_callbacks.aborted && m_callbacks.aborted()) {
                m_result.aborted = true;
                return false;
            }
            if (!PlaceEntry(from, to, prefix, name))
                return false;
        }
        return true;
    }

private:
    bool PlaceEntry(const Folder& from, const Folder& to, const std::string& prefix, const std::string& name)
    {
        const std::string relative = prefix + name;
        // Most entries are new to the target: one rename puts each in place, never over anything.
        const SystemError first = from.Rename(name, to, name, platform::Replace::No);
        if (!first) {
            Added(name);
            return true;
        }
        if (first.code != EEXIST && first.code != ENOTEMPTY && first.code != EACCES && first.code != EPERM) {
            Fail(relative, first);
            return true;
        }
        const platform::EntryInfo staged = from.Info(name);
        if (!staged.Exists())
            return true;
        const bool folder = staged.kind == EntryType::Folder;
        platform::EntryInfo there = to.Info(name);
        if (folder && there.kind == EntryType::Folder) {
            // Both have the folder: its entries go in one by one. The folder in the target is
            // opened without following a link, so a link there is never gone through.
            Folder inner = from.OpenChild(name);
            SystemError error;
            Folder existing = to.OpenChild(name, &error);
            if (!inner.IsOpen() || !existing.IsOpen()) {
                Fail(relative, error.code ? error : SystemError::FromErrno(EACCES));
                return true;
            }
            m_folders.push_back(m_target + relative + "/");
            const bool goOn = Place(inner, existing, relative + "/");
            m_folders.pop_back();
            return goOn;
        }
        platform::Replace replace = platform::Replace::No;
        if (there.Exists()) {
            if (there.kind == EntryType::Folder) {
                // A folder is never replaced by a file or a link.
                m_result.kept.push_back(relative);
                return true;
            }
            switch (Decide(relative)) {
            case Decision::Keep:
                return true;
            case Decision::Stop:
                m_result.aborted = true;
                return false;
            case Decision::Replace:
                break;
            }
            if (folder) {
                // A rename puts a folder over nothing but an empty folder: the file or link goes
                // first (it was agreed to), then the folder takes its name.
                if (const SystemError error = to.RemoveFile(name)) {
                    Fail(relative, error);
                    return true;
                }
            } else {
                replace = platform::Replace::Yes;
            }
        }
        SystemError error = MoveOver(from, to, name, staged, replace);
        if (error.code == EEXIST && replace == platform::Replace::No) {
            // Made in the meantime by another program: asked about like any other.
            m_result.kept.push_back(relative);
            return true;
        }
        if (error) {
            Fail(relative, error);
            return true;
        }
        Added(name);
        return true;
    }

    void Added(const std::string& name)
    {
        if (m_callbacks.added)
            m_callbacks.added(m_folders.empty() ? m_target : m_folders.back(), name);
    }

    // Gives this process's own staging folder `path` back the owner's rights an archive took.
    static void OpenUp(const std::string& path)
    {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            ::chmod(path.c_str(), (st.st_mode & 07777) | 0700);
    }

    SystemError MoveOver(const Folder& from, const Folder& to, const std::string& name,
                         const platform::EntryInfo& staged, platform::Replace replace)
    {
        // A folder moved to another parent must be writable (its ".." changes): a read-only
        // folder of the archive is opened for the move and gets its mode back after it.
        const bool narrowed = staged.kind == EntryType::Folder && (staged.mode & 0200) == 0;
        if (narrowed)
            from.SetMode(name, staged.mode | 0700);
        SystemError error = from.Rename(name, to, name, replace);
        if (narrowed)
            (error ? from : to).SetMode(name, staged.mode);
        return error;
    }

    enum class Decision { Keep, Replace, Stop };
    Decision Decide(const std::string& relative)
    {
        switch (m_overwrite) {
        case Overwrite::Always:
            return Decision::Replace;
        case Overwrite::Never:
            m_result.kept.push_back(relative);
            return Decision::Keep;
        case Overwrite::Ask:
            break;
        }
        switch (m_callbacks.askReplace(relative)) {
        case kAnswerOk:
            return Decision::Replace;
        case kAnswerAll:
            m_overwrite = Overwrite::Always;
            return Decision::Replace;
        case kAnswerNone:
            m_overwrite = Overwrite::Never;
            return Decision::Keep;
        case kAnswerAbort:
            return Decision::Stop;
        default:
            return Decision::Keep;
        }
    }

    void Fail(const std::string& relative, const SystemError& error)
    {
        m_result.failures.push_back(relative + ": " + error.text);
    }

    const std::string m_target;
    const PlacementCallbacks& m_callbacks;
    PlacementResult& m_result;
    Overwrite m_overwrite = Overwrite::Ask;
    std::vector<std::string> m_folders;  // the merged folders the walk is in, innermost last
};

}  // namespace

StagingFolder::~StagingFolder()
{
    Remove();
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, std::string())), m_target(std::exchange(other.m_target, -1))
{
}

StagingFolder& StagingFolder::operator=(StagingFolder&& other) noexcept
{
    if (this != &other) {
        Remove();
        m_path = std::exchange(other.m_path, std::string());
        m_target = std::exchange(other.m_target, -1);
    }
    return *this;
}

void StagingFolder::Remove()
{
    if (!m_path.empty()) {
        RemoveTree(m_path);
        if (m_target >= 0)
            platform::TemporaryFiles::Instance().Gone(m_target, std::string(LastName(m_path)));
        m_path.clear();
    }
    if (m_target >= 0)
        ::close(m_target);
    m_target = -1;
}

StagingFolder StagingFolder::Make(const std::string& target, SystemError* error)
{
    StagingFolder staging;
    std::string pattern = Slashed(target) + kStagingPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        if (error)
            *error = SystemError::FromErrno(errno);
        return staging;
    }
    staging.m_path = pattern + "/";
    staging.m_target = ::open(Slashed(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (staging.m_target >= 0)
        platform::TemporaryFiles::Instance().Made(staging.m_target, std::string(LastName(pattern)));
    return staging;
}

bool RemoveTree(const std::string& path)
{
    const std::string folder = Unslashed(path);
    const std::string parentPath = folder.substr(0, std::max<std::size_t>(folder.rfind('/'), 1));
    const std::string name = folder.substr(folder.rfind('/') + 1);
    SystemError error;
    Folder parent = Folder::Open(parentPath, &error);
    if (!parent.IsOpen() || name.empty())
        return false;
    const platform::EntryInfo info = parent.Info(name);
    if (!info.Exists())
        return true;
    if (info.kind != EntryType::Folder)
        return false;
    Folder self = parent.OpenChild(name);
    if (self.IsOpen())
        RemoveInside(self);
    return !parent.RemoveFolder(name);
}

PlacementResult PlaceStaged(const std::string& staging, const std::string& target, const PlacementCallbacks& callbacks)
{
    PlacementResult result;
    SystemError error;
    Folder from = Folder::Open(Unslashed(staging), &error);
    Folder to = from.IsOpen() ? Folder::Open(Unslashed(target), &error) : Folder();
    if (!from.IsOpen() || !to.IsOpen()) {
        result.failures.push_back(Slashed(from.IsOpen() ? target : staging) + ": " + error.text);
        return result;
    }
    Placer placer(target, callbacks, result);
    LinkCheck check(staging);
    placer.DropLinks(Slashed(staging), {}, check);
    placer.Place(from, to, {});
    return result;
}

std::string PlacementReport(const PlacementResult& result)
{
    // A long list is cut: the box must fit on the screen.
    auto listed = [](const std::vector<std::string>& lines) {
        constexpr std::size_t kShown = 20;
        std::string out;
        for (std::size_t i = 0; i < lines.size() && i < kShown; ++i)
            out += lines[i] + "\n";
        if (lines.size() > kShown)
            out += "and " + std::to_string(lines.size() - kShown) + " more\n";
        return out;
    };
    std::string text;
    auto add = [&](const char* heading, const std::vector<std::string>& lines) {
        if (lines.empty())
            return;
        if (!text.empty())
            text += "\n";
        text += std::string(heading) + "\n" + listed(lines);
    };
    add("Not unpacked, as files of these names are there already:", result.kept);
    add("These links were not made, as they point outside the folder unpacked into:", result.refusedLinks);
    add("These entries could not be put in place:", result.failures);
    return text;
}

}  // namespace moraine
