// The preferences and bookmarks read from a fuzzed store, and the values the main frame, the
// listers and the button panel build from them: any stored bytes give a start within bounds,
// never a crash, a hang or a value the windows cannot lay out.
#include "settings/BandSettings.h"
#include "settings/ListerSettings.h"
#include "settings/Preferences.h"
#include "settings/WindowPlacement.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace moraine;
using platform::Store;
using fuzz::Require;
using fuzz::WriteStoreFile;

namespace {

// Walks the tree depth first and returns the number of nodes including this one, so that the
// caller can bound the total: a folder with two leaves gives 3.
int CheckBookmarks(const BookmarkNode& node, int depth)
{
    // The root is at depth 0. This also bounds the recursion of the check itself.
    Require(depth <= 64);
    Require(node.name.size() <= 299 && node.path.size() <= 299 && node.userName.size() <= 299);
    Require(node.port >= 1 && node.port <= 65535);
    Require(node.isFolder == 0 || node.isFolder == 1);
    std::string path = node.path, user, password;
    // An FTP bookmark's path must have no user or password left in it to split off. The split
    // works on a copy because the node is const.
    Require(!node.isFTP || !SplitPathPassword(path, user, password));
    int count = 1;
    for (int i = 0; i < node.ChildCount(); ++i) {
        // Each child must point back to the very node that lists it, not to an equal copy.
        Require(node.Child(i)->parent == &node);
        count += CheckBookmarks(*node.Child(i), depth + 1);
    }
    return count;
}

void CheckPreferences(Preferences& prefs)
{
    const ButtonPanelLayout& panel = prefs.buttonPanel;
    Require(panel.Count() <= kMaxButtons);
    Require(panel.Columns >= 1 && panel.Columns <= kMaxButtons);
    for (int i = 0; i < panel.Count(); ++i) {
        const ButtonRecord* button = panel.Button(i);
        Require(button != nullptr);
        Require(button->label.size() <= kButtonLabelLength && button->drops.size() <= kMaxDropEntries);
        // Action 0 passes as it is; any other number must be one that has a function name. The
        // tools menu follows the same rule.
        Require(button->action == 0 || !InternalFunctionName(button->action).empty());
    }
    for (int command : prefs.toolsMenu.commands)
        Require(command == 0 || !InternalFunctionName(command).empty());
    Require(prefs.listLayout.EntrySpacing >= 0 && prefs.listLayout.EntrySpacing <= 100);
    Require(prefs.listLayout.CustomTime.size() <= kCustomTimeLength);
    for (const FontDescription* font : { &prefs.appearance.StatusFont, &prefs.appearance.LabelFont,
             &prefs.appearance.ListerFont, &prefs.appearance.PathboxFont, &prefs.appearance.ButtonPanelFont }) {
        // The height must be negative and above -2000: -12 passes, while 0 and 12 fail.
        Require(font->height < 0 && font->height > -2000);
        Require(font->weight >= 0 && font->weight <= 1000);
    }
    Require(prefs.ftp.RetryCount() >= 0 && prefs.ftp.RetryDelay() >= 0);
    // The pointer is tested first, so a missing tree ends the run here and is not dereferenced.
    // The count includes the root, so 10,001 allows 10,000 nodes below it.
    Require(prefs.bookmarks && CheckBookmarks(*prefs.bookmarks, 0) <= 10001);

    Profile& profile = prefs.profile();
    // These values are computed from the profile at each call, so it is the reading functions that
    // must keep the bounds.
    for (int percent : { LeftListviewPercentage(profile), LeftModListPercentage(profile) })
        Require(percent >= kMinListerPercentage && percent <= kMaxListerPercentage);
    for (bool modular : { false, true })
        for (int i = 0; i < kModularBandCount; ++i) {
            const BandSetting band = ReadBand(profile, modular, i);
            Require(band.width >= 0 && band.width <= 16384 && (band.brk == 0 || band.brk == 1));
        }
    for (int lister = 0; lister < 2; ++lister) {
        Require(ExitFolder(profile, lister).size() <= kMaxLocationPath);
        Require(StartupDir(profile, lister).size() <= kMaxLocationPath);
        for (int column = 0; column < 8; ++column) {
            const int width = ColumnWidth(profile, lister, 0, column);
            // kBuiltInWidth is accepted on its own, whether or not it lies between 0 and the
            // maximum.
            Require(width == kBuiltInWidth || (width >= 0 && width <= kMaxColumnWidth));
        }
    }
    for (const char* section : { "Main", "FTPWindow" }) {
        WindowPlacement placement;
        RestorePlacement(profile, placement, section, kMainDefaultRect);
        const PlacementRect& r = placement.normal;
        // The edges must be in order as well as apart: left 100 with right 150 passes, right 149
        // fails, and a right edge before the left one fails too.
        Require(r.right - r.left >= 50 && r.bottom - r.top >= 50);
        Require(r.left >= -32768 && r.right <= 32768 && r.top >= -32768 && r.bottom <= 32768);
    }
}

} // namespace

// libFuzzer calls this once before the first input, so the environment is set before any
// Preferences object exists.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // No keyring is reached from here: bookmark passwords are looked up on a bus that is not there.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/moraine-fuzz-bus", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every input overwrites the same file, so the store must be opened after this call. The store
    // is also declared before the preferences built on it and therefore outlives them.
    const std::string& path = WriteStoreFile("moraine-fuzz-prefs", data, size);
    Store store(path);
    Preferences prefs(store);
    prefs.LoadPreferences();
    CheckPreferences(prefs);
    return 0;
}
