// POSIX path helpers.
#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace moraine::platform {

namespace {

// Length of `path` without its trailing slashes.
std::size_t TrimmedLength(std::string_view path)
{
    // "/a//" gives 2, while "//" and "" both give 0, so callers must tell the root from the empty
    // path themselves.
    std::size_t n = path.size();
    while (n > 0 && path[n - 1] == kSeparator)
        --n;
    return n;
}

} // namespace

bool IsAbsolutePath(std::string_view path)
{
    return !path.empty() && path.front() == kSeparator;
}

bool IsPlainName(std::string_view name)
{
    // A NUL would cut the name short in system calls that take C strings.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

bool IsRootPath(std::string_view path)
{
    return !path.empty() && TrimmedLength(path) == 0;
}

std::string ParentPath(std::string_view path)
{
    std::string_view trimmed = path.substr(0, TrimmedLength(path));
    std::size_t slash = trimmed.rfind(kSeparator);
    if (trimmed.empty() || slash == std::string_view::npos)
        return {};
    // Steps back over repeated slashes: in "/a//b" `slash` is 3 and `end` becomes 2, giving "/a/".
    // For "/a" `end` is 0 and only the added slash remains.
    std::size_t end = slash;
    while (end > 0 && trimmed[end - 1] == kSeparator)
        --end;
    return std::string(trimmed.substr(0, end)) + kSeparator;
}

std::string WithTrailingSlash(std::string_view path)
{
    if (path.empty())
        return {};
    std::string result(path);
    if (result.back() != kSeparator)
        result += kSeparator;
    return result;
}

std::string WithoutTrailingSlash(std::string_view path)
{
    // Trimming would turn the root into an empty string, so it is answered first.
    if (IsRootPath(path))
        return std::string(kRootPath);
    return std::string(path.substr(0, TrimmedLength(path)));
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string result(folder);
    if (!result.empty() && result.back() != kSeparator)
        result += kSeparator;
    // With an empty folder the name keeps its leading slashes, so an absolute name stays absolute.
    while (!result.empty() && !name.empty() && name.front() == kSeparator)
        name.remove_prefix(1);
    result += name;
    return result;
}

// The result is a view into `path` and must not outlive it.
std::string_view LastComponent(std::string_view path)
{
    std::string_view trimmed = path.substr(0, TrimmedLength(path));
    std::size_t slash = trimmed.rfind(kSeparator);
    return slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
}

std::optional<std::string> RealPath(const std::string& path, SystemError* error)
{
    // Given a null buffer, realpath allocates the result with malloc, so it has to be released
    // with free.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        if (error)
            *error = SystemError::FromErrno(errno);
        return std::nullopt;
    }
    // Clears an error left from an earlier call with the same variable.
    if (error)
        *error = {};
    return std::string(resolved.get());
}

} // namespace moraine::platform
