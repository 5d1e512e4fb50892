// The bookmark tree in the store: nesting, ids, renumbering at a save, finding by id, and the
// passwords that never reach the store (this program has no keyring; see the keyring peer test).
#include "settings/BookmarkStore.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

using namespace moraine;
using platform::Store;

namespace {

std::unique_ptr<BookmarkNode> Node(const char* name, const char* path = "", int isFolder = 0)
{
    auto node = std::make_unique<BookmarkNode>();
    node->name = name;
    node->path = path;
    node->isFolder = isFolder;
    return node;
}

BookmarkNode* Site(
    BookmarkNode& parent, const char* name, const char* address, const char* user, const char* password)
{
    BookmarkNode* site = parent.AppendChild(Node(name, address));
    site->isFTP = 1;
    site->userName = user;
    site->password = password;
    return site;
}

// Bookmarks
//   Home            2001
//   Work (folder)   2002
//     Sites (folder)  2003
//       Mirror          2004  (anonymous FTP)
//     Reports         2005
//   Server          2006  (FTP with a named login)
std::unique_ptr<BookmarkNode> SampleTree()
{
    auto root = Node("Bookmarks", "", 1);
    root->AppendChild(Node("Home", "/home/me/"));
    BookmarkNode* work = root->AppendChild(Node("Work", "", 1));
    BookmarkNode* sites = work->AppendChild(Node("Sites", "", 1));
    BookmarkNode* mirror
        = Site(*sites, "Mirror", "ftp://mirror.example.org/pub/", "anonymous", "me@example.org");
    mirror->port = 2121;
    mirror->useProxy = 1;
    work->AppendChild(Node("Reports", "/srv/reports/"));
    Site(*root, "Server", "files.example.org", "alice", "s3cret-Pa55");
    return root;
}

class BookmarkStoreTest : public testing::Test {
protected:
    std::string Path() const { return m_tree.Path("Moraine.conf"); }
    test::TempTree m_tree;
};

TEST_F(BookmarkStoreTest, ANestedTreeRoundTripsWithDepthFirstIds)
{
    {
        Store store(Path());
        EXPECT_TRUE(BookmarkStore(store).Save(*SampleTree()));
    }
    Store store(Path());
    auto root = BookmarkStore(store).Load();

    EXPECT_EQ(root->name, "Bookmarks");
    EXPECT_EQ(root->isFolder, 1);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->id, 2007) << "the root holds the next free id";
    ASSERT_EQ(root->ChildCount(), 3);
    BookmarkNode* work = root->Child(1);
    ASSERT_EQ(work->ChildCount(), 2);
    BookmarkNode* sites = work->Child(0);
    ASSERT_EQ(sites->ChildCount(), 1);
    BookmarkNode* mirror = sites->Child(0);

    const std::pair<BookmarkNode*, std::pair<const char*, int>> expected[]
        = { { root->Child(0), { "Home", 2001 } }, { work, { "Work", 2002 } }, { sites, { "Sites", 2003 } },
              { mirror, { "Mirror", 2004 } }, { work->Child(1), { "Reports", 2005 } },
              { root->Child(2), { "Server", 2006 } } };
    for (const auto& [node, nameAndId] : expected) {
        EXPECT_EQ(node->name, nameAndId.first);
        EXPECT_EQ(node->id, nameAndId.second) << node->name;
    }
    EXPECT_EQ(mirror->parent, sites);
    EXPECT_EQ(sites->parent, work);
    EXPECT_EQ(work->parent, root.get());
    EXPECT_EQ(root->Child(0)->path, "/home/me/");
    EXPECT_EQ(root->Child(0)->port, 21);
    EXPECT_EQ(mirror->path, "ftp://mirror.example.org/pub/");
    EXPECT_EQ(mirror->isFTP, 1);
    EXPECT_EQ(mirror->port, 2121);
    EXPECT_EQ(mirror->useProxy, 1);
    EXPECT_EQ(mirror->userName, "anonymous");
    EXPECT_EQ(mirror->password, "me@example.org");
    EXPECT_EQ(root->Child(2)->userName, "alice");
    EXPECT_EQ(root->Child(2)->password, "") << "no keyring here: the password was kept nowhere";
}

TEST_F(BookmarkStoreTest, OnlyTheAnonymousEmailReachesTheStore)
{
    Store store(Path());
    BookmarkStore bookmarks(store);
    auto root = SampleTree();
    bookmarks.Save(*root);
    EXPECT_EQ(store.ReadString(std::string(kBookmarkKey) + "\\1\\0\\0", "Password", ""), "me@example.org");
    EXPECT_TRUE(store.HasValue(std::string(kBookmarkKey) + "\\2", "Password"));
    EXPECT_EQ(store.ReadString(std::string(kBookmarkKey) + "\\2", "Password", "x"), "");
    EXPECT_EQ(m_tree.Read("Moraine.conf").find("s3cret-Pa55"), std::string::npos);
    EXPECT_EQ(root->Child(2)->password, "s3cret-Pa55") << "the session keeps it in memory";
}

TEST_F(BookmarkStoreTest, APasswordFoundInAnEditedStoreLeavesItAtTheNextSave)
{
    Store store(Path());
    BookmarkStore bookmarks(store);
    bookmarks.Save(*SampleTree());
    store.WriteString(std::string(kBookmarkKey) + "\\2", "Password", "typed-in");
    auto root = bookmarks.Load();
    EXPECT_EQ(root->Child(2)->password, "typed-in");
    bookmarks.Save(*root);
    EXPECT_EQ(m_tree.Read("Moraine.conf").find("typed-in"), std::string::npos);
}

// A password typed into a site's address ("ftp://user:secret@host/") is a password like the
// site's own: it leaves the address, at the save and when an edited store is read.
TEST_F(BookmarkStoreTest, APasswordInsideTheAddressLeavesTheStore)
{
    Store store(Path());
    BookmarkStore bookmarks(store);
    auto root = Node("Bookmarks", "", 1);
    Site(*root, "Typed", "ftp://bob:hunter2@files.example.org/pub/", "", "");
    Site(*root, "Other user", "ftp://carol:t0ps3cret@files.example.org/", "dave", "");
    Site(*root, "Plain", "ftp://files.example.org/a:b@c/", "erin", "");
    // An SFTP folder bookmark (no site of its own) holds a login in its address just the same.
    root->AppendChild(Node("Shell", "sftp://frank:s3ssh@shell.example.org:2222/srv", 0));
    bookmarks.Save(*root);
    EXPECT_EQ(m_tree.Read("Moraine.conf").find("s3ssh"), std::string::npos);
    EXPECT_EQ(root->Child(3)->path, "sftp://frank@shell.example.org:2222/srv");
    EXPECT_EQ(root->Child(3)->userName, "frank");
    EXPECT_EQ(m_tree.Read("Moraine.conf").find("hunter2"), std::string::npos);
    EXPECT_EQ(m_tree.Read("Moraine.conf").find("t0ps3cret"), std::string::npos);
    EXPECT_EQ(root->Child(0)->path, "ftp://bob@files.example.org/pub/");
    EXPECT_EQ(root->Child(0)->userName, "bob");
    EXPECT_EQ(root->Child(0)->password, "hunter2") << "the session keeps it in memory";
    EXPECT_EQ(root->Child(1)->path, "ftp://carol@files.example.org/");
    EXPECT_EQ(root->Child(1)->password, "") << "another login's password is not dave's";
    EXPECT_EQ(root->Child(2)->path, "ftp://files.example.org/a:b@c/") << "a path is no login";

    store.WriteString(std::string(kBookmarkKey) + "\\0", "Path", "ftp://bob:edited-in@files.example.org/");
    auto loaded = bookmarks.Load();
    EXPECT_EQ(loaded->Child(0)->path, "ftp://bob@files.example.org/");
    EXPECT_EQ(loaded->Child(0)->password, "edited-in");
    bookmarks.Save(*loaded);
    EXPECT_EQ(m_tree.Read("Moraine.conf").find("edited-in"), std::string::npos);
}

// Values of an edited store are bounded where they are read.
TEST_F(BookmarkStoreTest, StoredValuesAreBounded)
{
    Store store(Path());
    const std::string key = std::string(kBookmarkKey) + "\\0";
    store.WriteString(key, "Name", std::string(5000, 'n'));
    store.WriteInt(key, "Port", 70000);
    store.WriteInt(key, "IsFTP", 7);
    store.WriteString(key, "Path", "ftp://example.org/");
    BookmarkStore bookmarks(store);
    auto root = bookmarks.Load();
    ASSERT_EQ(root->ChildCount(), 1);
    EXPECT_EQ(root->Child(0)->name.size(), 299u);
    EXPECT_EQ(root->Child(0)->port, 21);
    EXPECT_EQ(root->Child(0)->isFTP, 1);
}

TEST_F(BookmarkStoreTest, DeletingAMiddleChildRenumbersTheSubkeys)
{
    Store store(Path());
    BookmarkStore bookmarks(store);
    auto root = SampleTree();
    bookmarks.Save(*root);
    ASSERT_TRUE(store.KeyExists(std::string(kBookmarkKey) + "\\1\\0\\0"));
    ASSERT_TRUE(root->RemoveChild(1));
    bookmarks.Save(*root);

    EXPECT_EQ(store.SubKeys(kBookmarkKey), (std::vector<std::string> { "0", "1" }));
    EXPECT_EQ(store.ReadString(std::string(kBookmarkKey) + "\\1", "Name", ""), "Server");
    EXPECT_TRUE(store.SubKeys(std::string(kBookmarkKey) + "\\1").empty());
    auto reloaded = bookmarks.Load();
    EXPECT_EQ(reloaded->ChildCount(), 2);
    EXPECT_EQ(reloaded->id, 2003);
}

TEST_F(BookmarkStoreTest, FindingByIdNeverAnswersAFolder)
{
    Store store(Path());
    BookmarkStore bookmarks(store);
    bookmarks.Save(*SampleTree());
    auto root = bookmarks.Load();
    const std::pair<int, const char*> cases[] = { { 2001, "Home" }, { 2002, nullptr }, { 2003, nullptr },
        { 2004, "Mirror" }, { 2006, "Server" }, { 2007, nullptr }, { 2000, nullptr }, { 0, nullptr } };
    for (auto [id, name] : cases) {
        SCOPED_TRACE(id);
        BookmarkNode* found = root->FindById(id);
        if (name) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->name, name);
        } else {
            EXPECT_EQ(found, nullptr);
        }
    }
}

TEST_F(BookmarkStoreTest, NoBookmarkKeyGivesAnEmptyFolder)
{
    Store store(Path());
    auto root = BookmarkStore(store).Load();
    EXPECT_EQ(root->name, "Bookmarks");
    EXPECT_EQ(root->isFolder, 1);
    EXPECT_EQ(root->ChildCount(), 0);
    EXPECT_EQ(root->id, 2000);
}

TEST(FtpSiteHost, IsTheHostOfTheAddress)
{
    const std::pair<const char*, const char*> cases[] = {
        { "ftp://Files.Example.org/pub/", "files.example.org" },
        { "files.example.org", "files.example.org" },
        { "FTP://host:2121/a/b", "host:2121" },
        { "ftp://bob@host/x", "host" },
        { "SFTP://bob@Host:2222/srv", "sftp://host:2222" },
        { "sftp://host:22/", "sftp://host" },
        { "", "" },
    };
    for (auto [address, host] : cases)
        EXPECT_EQ(FtpSiteHost(address), host) << address;
}

} // namespace
