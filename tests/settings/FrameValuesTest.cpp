// The values the main frame, the listers and the colour dialog keep themselves: band layouts,
// custom colours, lister folders and column widths.
#include "settings/BandSettings.h"
#include "settings/CustomColors.h"
#include "settings/ListerSettings.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

using namespace moraine;
using platform::Store;

namespace {

// Checks the band, custom colour and lister accessors against a real store: some values are
// planted raw and read through the accessor, others go through a setter and are looked up under
// their section and name. The profile works on the store, and the store on a path in the temporary
// tree, so the members have to stay declared in the order tree, store, profile.
class FrameValuesTest : public testing::Test {
protected:
    test::TempTree m_tree;
    Store m_store { m_tree.Path("Moraine.conf") };
    Profile m_profile { m_store };
};

TEST_F(FrameValuesTest, BandsDefaultByIndexAndTheBreakFollowsTheId)
{
    const BandSetting defaults[] = { { 21, 1, 0 }, { 20, 1, 0 }, { 50, 1, 290 }, { 51, 0, 290 }, { 12, 1, 0 },
        { 22, 1, 0 }, { 23, 1, 0 } };
    for (int i = 0; i < kModularBandCount; ++i)
        EXPECT_EQ(ReadBand(m_profile, true, i), defaults[i]) << i;
    // The standard layout: the menu bar, the status bar and the Bookmarks Bar, each a row.
    const BandSetting standard[] = { { 21, 1, 0 }, { 20, 1, 0 }, { 23, 1, 0 } };
    for (int i = 0; i < kStandardBandCount; ++i)
        EXPECT_EQ(ReadBand(m_profile, false, i), standard[i]) << i;

    m_store.WriteInt(Profile::SectionKey("StdBars"), "ID0", 51);
    EXPECT_EQ(ReadBand(m_profile, false, 0), (BandSetting { 51, 0, 0 }));
    WriteBand(m_profile, false, 1, { 12, 0, 333 });
    EXPECT_EQ(ReadBand(m_profile, false, 1), (BandSetting { 12, 0, 333 }));
    EXPECT_EQ(ReadBand(m_profile, true, 1), defaults[1]) << "the modular layout is a section of its own";
}

TEST_F(FrameValuesTest, CustomColoursWriteOnlyChangesAndWhiteDeletes)
{
    const std::string key = Profile::SectionKey("Custom Colors");
    m_store.WriteInt(key, "5", 0x00FF00);
    CustomColorArray previous = ReadCustomColors(m_profile);
    EXPECT_EQ(previous[0], 0xFFFFFFu);
    EXPECT_EQ(previous[5], 0x00FF00u);

    CustomColorArray colors = previous;
    colors[3] = 0x0000FF;
    colors[5] = 0xFFFFFF;
    // Slot 3 changed and is written, slot 5 turned white and loses its stored value, and the
    // untouched white slots leave no name. The call also brings previous up to date.
    WriteChangedCustomColors(m_profile, colors, previous);
    EXPECT_EQ(m_store.ValueNames(key), (std::vector<std::string> { "3" }));
    EXPECT_EQ(m_store.ReadInt(key, "3", 0), 0x0000FF);
    EXPECT_EQ(previous, colors);
}

TEST_F(FrameValuesTest, ListerValuesUseTheirSectionsAndDefaults)
{
    EXPECT_EQ(ExitFolder(m_profile, 0), "");
    EXPECT_EQ(ColumnWidth(m_profile, 1, 2, 3), kBuiltInWidth);
    EXPECT_EQ(LeftListviewPercentage(m_profile), 50);
    EXPECT_EQ(LeftModListPercentage(m_profile), 50);
    SetExitFolder(m_profile, 1, "/srv/data/");
    SetStartupDir(m_profile, 0, "/home/me/");
    SetColumnWidth(m_profile, 1, 2, 3, 144);
    SetLeftListviewPercentage(m_profile, 30);
    EXPECT_EQ(m_store.ReadString(Profile::SectionKey("Cache"), "ExitFolder1", ""), "/srv/data/");
    EXPECT_EQ(m_store.ReadString(Profile::SectionKey("Listview Layout"), "StartupDir0", ""), "/home/me/");
    // The three indices are joined in argument order to form the name.
    EXPECT_EQ(m_store.ReadInt(Profile::SectionKey("Listview Columns"), "Width1_2_3", 0), 144);
    EXPECT_EQ(LeftListviewPercentage(m_profile), 30);
}

} // namespace
