// The small-icon list: one index per kind of entry, the same from any thread.
#include "platform/IconProvider.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

using moraine::Thread;
using moraine::platform::IconProvider;

TEST(IconProvider, OneIndexPerKindFromAnyThread)
{
    IconProvider icons;
    EXPECT_EQ(icons.IconIndex("/no/such/folder", true), IconProvider::kFolderIndex);
    EXPECT_EQ(icons.IconName(IconProvider::kFolderIndex), "folder");
    int text = icons.IconIndex("/tmp/notes.txt", false);
    int image = icons.IconIndex("/tmp/photo.png", false);
    EXPECT_NE(text, image);
    EXPECT_NE(text, IconProvider::kFolderIndex);
    EXPECT_EQ(icons.IconIndex("/elsewhere/other.png", false), image);
    EXPECT_EQ(icons.IconIndex("/tmp/no-extension-at-all", false), IconProvider::kFileIndex);
    int fromWorker = -1;
    Thread worker;
    worker.Start([&] { fromWorker = icons.IconIndex("/x/y/third.png", false); });
    worker.Join();
    EXPECT_EQ(fromWorker, image);
    EXPECT_EQ(icons.IconName(icons.Count()), "");
}
