// FTP site passwords against a real Secret Service: gnome-keyring in a private session bus.
#include "platform/Secrets.h"
#include "platform/Store.h"
#include "settings/BookmarkStore.h"
#include "settings/Preferences.h"
#include "support/HungSecretService.h"
#include "support/KeyringSession.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace moraine;
using platform::SecretStatus;

namespace {

constexpr const char* kPassword = "k3yring-Only!";

BookmarkNode* AddSite(
    BookmarkNode& parent, const char* name, const char* address, const char* user, const char* password)
{
    auto node = std::make_unique<BookmarkNode>();
    node->name = name;
    node->path = address;
    node->isFTP = 1;
    node->userName = user;
    node->password = password;
    return parent.AppendChild(std::move(node));
}

TEST(Keyring, APasswordIsKeptByHostAndUser)
{
    MORAINE_IN_KEYRING_SESSION();
    std::string found;
    EXPECT_EQ(platform::LookupFtpPassword("host.example.org", "bob", found), SecretStatus::NotFound);
    ASSERT_EQ(platform::StoreFtpPassword("host.example.org", "bob", "one"), SecretStatus::Ok);
    ASSERT_EQ(platform::StoreFtpPassword("host.example.org", "bob", "two"), SecretStatus::Ok);
    ASSERT_EQ(platform::StoreFtpPassword("host.example.org", "carol", "three"), SecretStatus::Ok);
    ASSERT_EQ(platform::LookupFtpPassword("host.example.org", "bob", found), SecretStatus::Ok);
    EXPECT_EQ(found, "two") << "a second store replaces the entry";
    ASSERT_EQ(platform::LookupFtpPassword("host.example.org", "carol", found), SecretStatus::Ok);
    EXPECT_EQ(found, "three");
    EXPECT_EQ(platform::ClearFtpPassword("host.example.org", "bob"), SecretStatus::Ok);
    EXPECT_EQ(platform::LookupFtpPassword("host.example.org", "bob", found), SecretStatus::NotFound);
    EXPECT_EQ(platform::ClearFtpPassword("host.example.org", "bob"), SecretStatus::NotFound);
}

// The whole way through the preferences: saved into the keyring and not the store file, back at
// the next start, and gone from the keyring when the site goes.
TEST(Keyring, SitePasswordsLiveInTheKeyringAndNeverInTheStore)
{
    MORAINE_IN_KEYRING_SESSION();
    test::TempTree tree;
    const std::string path = tree.Path("Moraine.conf");
    {
        platform::Store store(path);
        Preferences prefs(store);
        prefs.LoadPreferences();
        BookmarkNode* folder = prefs.bookmarks->AppendChild(std::make_unique<BookmarkNode>());
        folder->name = "Sites";
        folder->isFolder = 1;
        AddSite(*folder, "Files", "ftp://Files.Example.org/pub/", "alice", kPassword);
        AddSite(*prefs.bookmarks, "Mirror", "mirror.example.org", "anonymous", "me@example.org");
        prefs.SavePreferences();
        ASSERT_TRUE(prefs.WaitForKeyring(std::chrono::seconds(60)));
    }
    const std::string bytes = tree.Read("Moraine.conf");
    EXPECT_EQ(bytes.find(kPassword), std::string::npos) << "the store file holds the password";
    EXPECT_NE(bytes.find("me@example.org"), std::string::npos) << "an anonymous e-mail stays readable";
    std::string found;
    ASSERT_EQ(platform::LookupFtpPassword("files.example.org", "alice", found), SecretStatus::Ok);
    EXPECT_EQ(found, kPassword);
    EXPECT_EQ(platform::LookupFtpPassword("mirror.example.org", "anonymous", found), SecretStatus::NotFound);

    platform::Store store(path);
    Preferences prefs(store);
    prefs.LoadPreferences();
    ASSERT_TRUE(prefs.WaitForKeyring(std::chrono::seconds(60)));
    ASSERT_EQ(prefs.bookmarks->ChildCount(), 2);
    BookmarkNode* site = prefs.bookmarks->Child(0)->Child(0);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->password, kPassword);
    EXPECT_EQ(store.ReadString(std::string(kBookmarkKey) + "\\0\\0", "Password", "x"), "");
    EXPECT_EQ(prefs.bookmarks->Child(1)->password, "me@example.org");

    prefs.bookmarks->RemoveChild(0);
    prefs.SavePreferences();
    ASSERT_TRUE(prefs.WaitForKeyring(std::chrono::seconds(60)));
    EXPECT_EQ(platform::LookupFtpPassword("files.example.org", "alice", found), SecretStatus::NotFound);
    EXPECT_EQ(tree.Read("Moraine.conf").find(kPassword), std::string::npos);
}

// A keyring that never answers (one waiting for a prompt nobody answers) costs a call no more than
// its time limit, and a start with bookmarked sites does not wait for it at all.
TEST(Keyring, AKeyringThatNeverAnswersHoldsNothingUp)
{
    MORAINE_IN_BUS_SESSION();
    test::HungSecretService service;
    ASSERT_TRUE(service.Ready()) << service.Problem();
    // Far below the bus's own 25 seconds for an unanswered call.
    constexpr auto kGenerous = std::chrono::seconds(15);

    auto lookup = std::async(std::launch::async, [] {
        std::string found;
        return platform::LookupFtpPassword("files.example.org", "alice", found, std::chrono::milliseconds(500));
    });
    ASSERT_EQ(lookup.wait_for(kGenerous), std::future_status::ready) << "the call waited past its limit";
    EXPECT_EQ(lookup.get(), SecretStatus::Unavailable);
    ASSERT_TRUE(service.WaitForCalls(1, kGenerous)) << "the keyring was never asked";

    test::TempTree tree;
    platform::Store store(tree.Path("Moraine.conf"));
    const std::string site = std::string(kBookmarkKey) + "\\0";
    store.WriteString(site, "Path", "ftp://other.example.org/");
    store.WriteInt(site, "IsFTP", 1);
    store.WriteString(site, "Username", "bob");
    Preferences prefs(store);
    auto start = std::async(std::launch::async, [&] { prefs.LoadPreferences(); });
    ASSERT_EQ(start.wait_for(kGenerous), std::future_status::ready) << "the start waited for the keyring";
    start.get();
    // The look-up is still waiting for the keyring (until its time limit): the start did not
    // make it itself.
    EXPECT_FALSE(prefs.WaitForKeyring(std::chrono::milliseconds(0))) << "the start made the keyring call";
    ASSERT_EQ(prefs.bookmarks->ChildCount(), 1);
    EXPECT_EQ(prefs.bookmarks->Child(0)->password, "");
    EXPECT_TRUE(service.WaitForCalls(2, kGenerous)) << "the site's password was never looked up";
    prefs.SavePreferences(); // queued behind the look-up; the save itself does not wait
}

} // namespace
