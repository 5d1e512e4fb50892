// Icons by extension: shared for ordinary files, asked individually for folders, programs, icon
// files, shortcuts, names without or with long extensions.
#include "core/IconCache.h"

#include <gtest/gtest.h>

#include <string>

using namespace moraine;

namespace {
struct IconCacheTest : testing::Test {
    platform::IconProvider imageList;
    IconCache cache;
    IconHandle Icon(const std::string& path, bool folder = false)
    {
        return cache.IconForFile(imageList, folder, path);
    }
};
} // namespace

TEST_F(IconCacheTest, FilesOfOneExtensionShareOneIcon)
{
    IconHandle a = Icon("/t/a.txt");
    EXPECT_EQ(Icon("/elsewhere/b.txt"), a);
    EXPECT_EQ(a->index, imageList.IconIndex("/t/a.txt", false));
    EXPECT_NE(Icon("/t/c.png"), a);
    EXPECT_EQ(cache.ExtensionCount(), 2u);
}

TEST_F(IconCacheTest, SomeEntriesAreAskedIndividually)
{
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        bool folder;
    } cases[] = {
        { "programs", "/t/a.exe", "/t/b.exe", false },
        { "any letter case", "/t/a.EXE", "/t/b.Ico", false },
        { "shortcuts, cursors, icon libraries", "/t/a.lnk", "/t/b.ani", false },
        { "icon library", "/t/a.icl", "/t/b.icl", false },
        { "folders", "/t/one.txt/", "/t/two.txt/", true },
        { "no extension", "/t/README", "/t/LICENSE", false },
        { "a dot only in the folder's name", "/t/my.txt/README", "/t/my.txt/NOTES", false },
        { "eight characters", "/t/a.longext", "/t/b.longext", false },
    };
    for (const Case& c : cases) {
        IconHandle first = Icon(c.first, c.folder);
        EXPECT_NE(first, Icon(c.second, c.folder)) << c.name;
        EXPECT_EQ(first, Icon(c.first, c.folder)) << c.name << ": one icon per file, not one per pass";
    }
    EXPECT_EQ(cache.ExtensionCount(), 0u);
    EXPECT_EQ(Icon("/t/a.longex")->index, Icon("/t/b.longex")->index) << "seven characters are cached";
    EXPECT_EQ(cache.ExtensionCount(), 1u);
}

TEST_F(IconCacheTest, ExtensionsAreComparedExactly)
{
    EXPECT_NE(Icon("/t/a.c"), Icon("/t/b.C"));
    EXPECT_EQ(cache.ExtensionCount(), 2u);
}

TEST_F(IconCacheTest, TheArrayGrowsByTenAndKeepsItsIcons)
{
    EXPECT_EQ(cache.Capacity(), 10u);
    IconHandle first = Icon("/t/f.e0");
    for (int i = 1; i <= 10; ++i)
        Icon("/t/f.e" + std::to_string(i));
    EXPECT_EQ(cache.ExtensionCount(), 11u);
    EXPECT_EQ(cache.Capacity(), 20u);
    EXPECT_EQ(Icon("/t/g.e0"), first);
}
