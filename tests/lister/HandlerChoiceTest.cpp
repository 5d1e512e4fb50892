// Choosing a lister's handler for a path: the path rules of the handlers, asked in the lister's
// order, and what a switch (or a path nobody takes) does to the current handler.
#include "ftp/FTPHandler.h"
#include "handlers/cache/CacheHandler.h"
#include "handlers/dir/DirHandler.h"
#include "handlers/HandlerSet.h"
#include "handlers/ListControl.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace moraine;

namespace {

// Counts its switches; takes the paths of the handler it stands for.
template <class Base>
class Counted : public Base {
public:
    using Base::Base;
    void Activate() override
    {
        ++activated;
        Base::Activate();
    }
    void Deactivate() override
    {
        ++deactivated;
        Base::Deactivate();
    }
    int activated = 0;
    int deactivated = 0;
};

// The lister's five handlers in its order; the archive and tree handlers come with later work and
// take no path yet (the tree handler never takes one).
struct Five {
    DirCache dirCache{4};
    platform::IconProvider icons;
    ListControl list{dirCache, icons};
    HandlerSet set{&list};
    BaseHandler* zip = set.Add(std::make_unique<Counted<BaseHandler>>(nullptr, &list));
    Counted<DirHandler>* dir = Add<DirHandler>();
    Counted<FTPHandler>* ftp = Add<FTPHandler>();
    Counted<CacheHandler>* cache = Add<CacheHandler>();
    BaseHandler* tree = set.Add(std::make_unique<Counted<BaseHandler>>(nullptr, nullptr));

    template <class H>
    Counted<H>* Add()
    {
        return static_cast<Counted<H>*>(set.Add(std::make_unique<Counted<H>>(nullptr, &list)));
    }
    const char* NameOf(BaseHandler* h) const
    {
        return h == dir ? "dir" : h == ftp ? "ftp" : h == cache ? "cache" : h ? "other" : "none";
    }
};

struct ChoiceCase {
    const char* label;
    const char* path;
    const char* taker;
};

const ChoiceCase kChoices[] = {
    {"DeviceList", "", "dir"},
    {"Network", "\\\\", "dir"},
    {"Server", "\\\\fileserver", "dir"},
    {"LocalFolder", "/home/user/", "dir"},
    {"Root", "/", "dir"},
    {"Container", "container:", "dir"},
    {"ContainerCapitals", "Container:", "dir"},
    {"Cache", "cache:", "cache"},
    {"CacheCapitals", "CACHE:", "cache"},
    {"CacheWithMore", "cache:x", "none"},
    {"FtpSite", "ftp://host/pub/", "ftp"},
    {"FtpCapitals", "FTP://x", "ftp"},
    {"FtpAloneSixCharacters", "ftp://", "ftp"},
    {"FtpFiveCharacters", "ftp:/", "none"},
    {"Word", "x", "none"},
    {"RelativePath", "docs/notes", "none"},
    {"DriveLetterPath", "C:\\", "none"},
};

void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.label;
}

class Choice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, FirstHandlerThatTakesThePathWins)
{
    const ChoiceCase& c = GetParam();
    Five five;
    BaseHandler* winner = five.set.Choose(c.path);
    EXPECT_STREQ(five.NameOf(winner), c.taker);
    EXPECT_EQ(five.set.Current(), winner);
    EXPECT_EQ(five.list.Handler(), winner);
}

INSTANTIATE_TEST_SUITE_P(Paths, Choice, testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(HandlerSwitch, DeactivatesTheOldAndActivatesTheNew)
{
    Five five;
    five.set.Choose("/srv/");
    five.dir->SetPath("/srv/");
    five.set.Choose("ftp://host/");
    EXPECT_EQ(five.dir->deactivated, 1);
    EXPECT_EQ(five.ftp->activated, 1);
    EXPECT_EQ(five.list.Handler(), five.ftp);

    // Back to a folder: the folder handler starts again from no location.
    five.set.Choose("/tmp/");
    EXPECT_EQ(five.ftp->deactivated, 1);
    EXPECT_EQ(five.dir->activated, 2);
    EXPECT_EQ(five.dir->CurrentPath(), "");

    // A new path for the current handler activates it again without a switch.
    five.set.Choose("/var/");
    EXPECT_EQ(five.dir->deactivated, 1);
    EXPECT_EQ(five.dir->activated, 3);
}

TEST(HandlerSwitch, PathNobodyTakesKeepsTheCurrentHandlerAndLocation)
{
    Five five;
    five.set.Choose("/srv/");
    five.dir->SetPath("/srv/");
    EXPECT_EQ(five.set.Choose("x"), nullptr);
    EXPECT_EQ(five.set.Current(), five.dir);
    EXPECT_EQ(five.list.Handler(), five.dir);
    EXPECT_EQ(five.dir->CurrentPath(), "/srv/");
    EXPECT_EQ(five.dir->deactivated, 0);
    EXPECT_EQ(five.dir->activated, 1);
}

// A job worker asks which handler its lister (or the destination lister) shows while that
// lister's thread switches handlers: every answer is a whole handler of the set. The reads race
// with the switches, which the ThreadSanitizer build (scripts/run-tsan) reports unless they are
// made safe.
TEST(HandlerSwitch, WorkersReadTheCurrentHandlerWhileTheListerSwitches)
{
    Five five;
    five.set.Choose("/srv/");
    std::atomic<bool> stop { false };
    std::atomic<int> strangers { 0 };
    std::atomic<int> reads { 0 };
    Thread worker;
    worker.Start([&] {
        while (!stop.load()) {
            BaseHandler* current = five.set.Current();
            if (current != five.dir && current != five.ftp)
                ++strangers;
            ++reads;
        }
    }, "job worker");
    for (int i = 0; i < 200 || reads.load() == 0; ++i)
        five.set.Choose(i % 2 ? "/srv/" : "ftp://host/pub/");
    stop = true;
    worker.Join();
    EXPECT_EQ(strangers.load(), 0);
}

}  // namespace
