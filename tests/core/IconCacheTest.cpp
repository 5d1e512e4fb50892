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

// Entries asked individually get the image the system gives that very entry, and share its
// handle with every entry of the same image: the cache keeps one icon per image, not one per
// path of every folder and extension-less file ever seen.
TEST_F(IconCacheTest, SomeEntriesAreAskedIndividuallyAndShareTheirImagesIcon)
{
    struct Case {
        const char* name;
        const char* path;
        bool folder;
    } cases[] = {
        { "programs", "/t/a.exe", false },
        { "any letter case", "/t/a.EXE", false },
        { "icons", "/t/b.Ico", false },
        { "shortcuts", "/t/a.lnk", false },
        { "cursors", "/t/b.ani", false },
        { "icon libraries", "/t/a.icl", false },
        { "folders", "/t/one.txt/", true },
        { "no extension", "/t/README", false },
        { "a dot only in the folder's name", "/t/my.txt/README", false },
        { "eight characters", "/t/a.longext", false },
    };
    for (const Case& c : cases) {
        IconHandle icon = Icon(c.path, c.folder);
        EXPECT_EQ(icon->index, imageList.IconIndex(c.path, c.folder)) << c.name;
        EXPECT_EQ(icon, Icon(c.path, c.folder)) << c.name << ": one icon per file, not one per pass";
    }
    EXPECT_EQ(cache.ExtensionCount(), 0u);
    EXPECT_EQ(Icon("/t/a.longex")->index, Icon("/t/b.longex")->index) << "seven characters are cached";
    EXPECT_EQ(cache.ExtensionCount(), 1u);

    const std::size_t kept = cache.ImageIconCount();
    IconHandle folder = Icon("/t/one.txt/", true);
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(Icon("/srv/folder" + std::to_string(i) + "/", true), folder);
        Icon("/srv/file" + std::to_string(i), false);
    }
    EXPECT_EQ(cache.ImageIconCount(), kept);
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
