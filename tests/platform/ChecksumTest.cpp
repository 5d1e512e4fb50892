// SHA-256 of stretches of files read ahead on a thread of their own: the digest sha256sum gives for
// the same bytes, across block edges, several files and stretches that pass a file's end; a stop
// and a file that is not there.
#include "platform/Checksum.h"
#include "platform/Folder.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace moraine::platform;
using moraine::test::TempTree;

namespace {

// Bytes that differ block to block, so that a block hashed twice or out of order shows.
std::string Pattern(std::size_t size, int seed)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(seed + (i >> 12) * 13 + i % 253);
    return s;
}

std::string Sha256sumOf(const std::string& path)
{
    std::string line(64, '\0');
    FILE* out = ::popen(("sha256sum '" + path + "'").c_str(), "r");
    const std::size_t n = out ? std::fread(line.data(), 1, line.size(), out) : 0;
    if (out)
        ::pclose(out);
    line.resize(n);
    return line;
}

constexpr std::uint64_t kMiB = 1u << 20;

}  // namespace

TEST(HashParts, GivesSha256sumsDigestOfTheStretchesPutTogether)
{
    TempTree tree;
    const std::string a = Pattern(9 * kMiB + 777, 1);  // more blocks than are read ahead at once
    const std::string b = Pattern(kMiB / 2 + 5, 2);
    tree.Make("a", a);
    tree.Make("b", b);
    const Folder folder = Folder::Open(tree.Path(""));
    struct Case {
        const char* what;
        std::vector<HashPart> parts;
        std::string bytes;
    };
    const Case cases[] = {
        { "a whole file", { { &folder, "a" } }, a },
        { "a stretch across block edges", { { &folder, "a", kMiB - 3, 3 * kMiB + 10 } }, a.substr(kMiB - 3, 3 * kMiB + 10) },
        { "a stretch past the end", { { &folder, "a", 8 * kMiB, 5 * kMiB } }, a.substr(8 * kMiB) },
        { "two files, an empty stretch between",
          { { &folder, "b" }, { &folder, "a", 10, 0 }, { &folder, "a", 4 * kMiB + 1, 2 * kMiB } },
          b + a.substr(4 * kMiB + 1, 2 * kMiB) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Make("expected", c.bytes);
        std::string hex;
        const SystemError e = HashParts(c.parts, hex);
        EXPECT_FALSE(e) << e.text;
        EXPECT_EQ(hex, Sha256sumOf(tree.Path("expected")));
    }
}

TEST(HashParts, AStopOrAMissingFileEndsItWithoutADigest)
{
    TempTree tree;
    tree.Make("a", Pattern(6 * kMiB, 3));
    const Folder folder = Folder::Open(tree.Path(""));
    const std::atomic<bool> stop{ true };
    std::string hex;
    EXPECT_EQ(HashParts({ { &folder, "a" } }, hex, &stop).code, kErrorAborted);
    EXPECT_EQ(HashParts({ { &folder, "a" }, { &folder, "gone" } }, hex).code, ENOENT);
    EXPECT_EQ(hex, "");
}
