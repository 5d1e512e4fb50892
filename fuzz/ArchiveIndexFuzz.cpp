// An archive's headers read through libarchive into the index of its folders: any bytes give
// members and folders, never a crash; every member with a clean name sits in its folder, clean
// names hold no ".." and no empty part, and a link the extraction would make never climbs out.
#include "archive/libarchive/ArchiveIndex.h"
#include "archive/libarchive/ArchiveNames.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

using namespace moraine;
using fuzz::Require;

namespace {

bool Contains(const std::vector<ArchiveChild>* children, const std::string& name)
{
    if (!children)
        return false;
    for (const ArchiveChild& child : *children) {
        if (child.name == name)
            return true;
    }
    return false;
}

// Follows `target` from the folder of `link` by its names alone: false when it climbs above the
// top.
bool StaysBelowTheTop(const std::string& link, const std::string& target)
{
    long depth = static_cast<long>(std::count(link.begin(), link.end(), '/'));
    std::string_view rest = target;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('/'), rest.size());
        const std::string_view part = rest.substr(0, end);
        if (part == "..")
            --depth;
        else if (!part.empty() && part != ".")
            ++depth;
        if (depth < 0)
            return false;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = fuzz::WriteStoreFile("moraine-fuzz-archive", data, size);
    const std::shared_ptr<const ArchiveIndex> index = ReadArchiveIndex(path);
    Require(index->Folder("") != nullptr);
    for (const ArchiveMember& member : index->members) {
        if (member.name.empty())
            continue;
        Require(member.name.front() != '/' && member.name.back() != '/');
        Require(member.name.find("//") == std::string::npos);
        Require(CleanMemberName(member.name) == member.name);
        const std::size_t slash = member.name.rfind('/');
        const std::string parent = slash == std::string::npos ? std::string() : member.name.substr(0, slash);
        Require(Contains(index->Folder(parent), member.name.substr(slash == std::string::npos ? 0 : slash + 1)));
        if (member.kind == MemberKind::Link && LinkTargetStaysInside(member.name, member.target))
            Require(StaysBelowTheTop(member.name, member.target));
    }
    return 0;
}
