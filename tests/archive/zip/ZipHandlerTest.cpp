// The zip handler against the real unzip and zip: the listing, leaving the archive, opening
// members, extracting, adding, and failures of the archive and of the programs.
#include "archive/ZipFixture.h"

#include "core/ItemValues.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "support/UnprivilegedUser.h"

#include <sys/stat.h>

using namespace moraine;
using namespace moraine::test;

namespace {

constexpr std::uint32_t kLink = S_IFLNK | 0777;

class ScopedPath {
public:
    explicit ScopedPath(const std::string& value) : m_old(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        ::setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

class ZipHandlerTest : public ZipTestBase {
protected:
    std::vector<ScriptedPrompts::Asked> Messages() const { return frame.prompts.Questions(); }
    std::string LastMessage() const
    {
        const auto asked = Messages();
        return asked.empty() ? std::string("(none)") : asked.back().text;
    }
    std::vector<std::string> GoneTo() const
    {
        std::vector<std::string> out;
        for (const ListerNote& note : zip.Notes(UM_GOTOPATH))
            out.push_back(note.text);
        return out;
    }
};

}  // namespace

// Every kind of name an archive can hold shows as it is stored, sizes over 4 GiB whole, the
// parent row first; a control character is shown escaped and the row marked.
TEST_F(ZipHandlerTest, ListingShowsEveryMemberByItsStoredName)
{
    const std::vector<std::string> plain = {"space name.txt", "a[1].txt", "a1.txt", "a?.txt", "a*.txt", "-x",
                                            "c:d?.txt", "x\\y.txt", "  lead.txt", "dir/", "dir/sub.txt",
                                            "\xc3\xbc.txt", "../up.txt", "/abs/x.txt"};
    std::vector<ZipMember> members;
    for (const std::string& name : plain)
        members.push_back({name, name.back() == '/' ? "" : "data of " + name});
    members.push_back({"ln", "/etc", kLink});
    members.push_back({"ctl\x01.txt", "c"});
    members.push_back({"big.bin", "x", 0100644, 5000000000ull});
    ASSERT_TRUE(WriteZip(Archive(), members));

    zip.Refresh(Archive());

    EXPECT_TRUE(Messages().empty()) << LastMessage();
    const std::vector<std::string> names = zip.Names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "..");
    EXPECT_EQ(zip.list.Table().GetFlags(0), 0x45);
    std::set<std::string> expected(plain.begin(), plain.end());
    expected.insert({"ln", "ctl^A.txt", "big.bin"});
    // "dir/" and "dir/sub.txt" are the folder "dir"; names that leave the archive's folder stay
    // whole at the top.
    expected.erase("dir/");
    expected.erase("dir/sub.txt");
    expected.insert("dir");
    EXPECT_EQ(std::set<std::string>(names.begin() + 1, names.end()), expected);
    EXPECT_EQ(names.size(), expected.size() + 1);

    const ItemTable& table = zip.list.Table();
    const int big = zip.Row("big.bin");
    EXPECT_EQ(*SlotInt64(table.GetValue(big, "Size")), 5000000000ull);
    EXPECT_EQ(*SlotInt64(table.GetValue(zip.Row("a1.txt"), "Size")), std::string("data of a1.txt").size());
    EXPECT_EQ(std::string(table.GetText(zip.Row("a1.txt"), "Ratio")), "0%");
    EXPECT_TRUE(table.GetFlags(zip.Row("ctl^A.txt")) & ZipRowFlag::Escaped);
    EXPECT_FALSE(table.GetFlags(zip.Row("a1.txt")) & ZipRowFlag::Escaped);
    EXPECT_EQ(zip.Handler().CurrentPath(), Archive());
}

// A program stub before the archive is a warning: the members are listed and the warning shown.
// An empty archive shows the parent row alone. A file that is no archive is unzip's error, with
// its own lines, and the lister goes back.
TEST_F(ZipHandlerTest, WarningsListErrorsGoBack)
{
    ASSERT_TRUE(WriteZip(Archive("stub.zip"), {{"inside.txt", "x"}}, std::string(300, '#')));
    zip.Refresh(Archive("stub.zip"));
    EXPECT_EQ(zip.Names(), (std::vector<std::string>{"..", "inside.txt"}));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text.rfind("unzip returned errorcode 1.\n\n", 0), 0u) << Messages()[0].text;
    EXPECT_NE(Messages()[0].text.find("extra bytes"), std::string::npos);
    EXPECT_NE(Messages()[0].text.find(Archive("stub.zip")), std::string::npos) << "the archive by its own name";

    ASSERT_TRUE(WriteZip(Archive("empty.zip"), {}));
    zip.Refresh(Archive("empty.zip"));
    EXPECT_EQ(zip.Names(), std::vector<std::string>{".."});

    tree.Make("archives/bad.zip", "this is no archive");
    const std::size_t before = Messages().size();
    zip.Refresh(Archive("bad.zip"));
    ASSERT_EQ(Messages().size(), before + 1);
    EXPECT_EQ(LastMessage().rfind("unzip returned errorcode 9.\n\n", 0), 0u) << LastMessage();
    EXPECT_NE(LastMessage().find("End-of-central-directory signature not found"), std::string::npos);
    EXPECT_EQ(zip.Notes(UM_GOBACK).size(), 1u);
    EXPECT_EQ(zip.Notes(UM_GOBACK)[0].busy, 0);
}

TEST_F(ZipHandlerTest, MissingUnzipSaysSo)
{
    ASSERT_TRUE(WriteZip(Archive(), {{"a.txt", "x"}}));
    {
        ScopedPath path(tree.Path("archives"));
        zip.Refresh(Archive());
    }
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text.rfind("Error starting unzip\n", 0), 0u);
    EXPECT_NE(Messages()[0].text.find("not found"), std::string::npos);
    EXPECT_EQ(zip.Notes(UM_GOBACK).size(), 1u);
}

// The archive is the one named, even when its name is a pattern that matches a sibling.
TEST_F(ZipHandlerTest, ArchiveNamesAreNeverPatterns)
{
    ASSERT_TRUE(WriteZip(Archive("arc1.zip"), {{"sibling.txt", "no"}}));
    ASSERT_TRUE(WriteZip(Archive("arc[1].zip"), {{"mine.txt", "yes"}}));
    ASSERT_TRUE(WriteZip(Archive("-arc?.zip"), {{"dash.txt", "yes"}}));
    zip.Refresh(Archive("arc[1].zip"));
    EXPECT_EQ(zip.Names(), (std::vector<std::string>{"..", "mine.txt"}));
    zip.Refresh(Archive("-arc?.zip"));
    EXPECT_EQ(zip.Names(), (std::vector<std::string>{"..", "dash.txt"}));
    EXPECT_TRUE(Messages().empty()) << LastMessage();
}

TEST_F(ZipHandlerTest, CanHandleTakesReadableZipFilesInAnyCase)
{
    ASSERT_TRUE(WriteZip(Archive("UPPER.ZIP"), {{"a", "x"}}));
    tree.Make("archives/folder.zip/");
    EXPECT_EQ(zip.Handler().CanHandle(Archive("UPPER.ZIP")), 1);
    EXPECT_EQ(zip.Handler().CanHandle(Archive("absent.zip")), 0);
    EXPECT_EQ(zip.Handler().CanHandle(Archive("folder.zip")), 0);
    EXPECT_EQ(zip.Handler().CanHandle(tree.Path("archives/")), 0);
    EXPECT_EQ(zip.Handler().CanHandle(Archive("UPPER.ZIP.txt")), 0);
}

TEST_F(ZipHandlerTest, ParentRowLeavesForTheArchivesFolder)
{
    ASSERT_TRUE(WriteZip(Archive(), {{"a.txt", "x"}}));
    zip.Refresh(Archive());
    zip.Run(JobCode::OpenItem, 0);
    EXPECT_EQ(GoneTo(), std::vector<std::string>{tree.Path("archives/")});
    EXPECT_EQ(zip.Handler().Busy(), 0);
}

// Selected members, and only they, land in the other lister's folder, even when their names are
// patterns of their siblings or look like options; the other lister shows them.
TEST_F(ZipHandlerTest, CopyExtractsTheLiteralMembersOnly)
{
    const std::vector<std::string> all = {"a1.txt", "a[1].txt", "a?.txt", "ab.txt", "a*.txt", "-x", "-d",
                                          "x\\y.txt", "dir/", "dir/in.txt", "dirt.txt"};
    std::vector<ZipMember> members;
    for (const std::string& name : all)
        members.push_back({name, name.back() == '/' ? "" : "content " + name});
    ASSERT_TRUE(WriteZip(Archive(), members));
    ShowDest();
    zip.Refresh(Archive());
    zip.Select({"a[1].txt", "a?.txt", "a*.txt", "-x", "x\\y.txt", "dir"});

    zip.Copy(dest);

    EXPECT_TRUE(Messages().empty()) << LastMessage();
    EXPECT_EQ(TreeEntries(Dest()),
              (std::set<std::string>{"a[1].txt", "a?.txt", "a*.txt", "-x", "x\\y.txt", "dir/", "dir/in.txt"}));
    EXPECT_EQ(ReadFile(Dest() + "a*.txt"), "content a*.txt");
    for (const char* shown : {"a[1].txt", "-x", "dir"})
        EXPECT_GE(dest.Row(shown), 0) << shown;
    EXPECT_EQ(zip.list.SelectedCounts().rows, 0);
}

// Extraction writes nothing outside the destination: not through "../", an absolute name, or a
// link stored before a member below it.
TEST_F(ZipHandlerTest, NothingLandsOutsideTheDestination)
{
    tree.Make("outside/");
    ASSERT_TRUE(WriteZip(Archive(), {{"../up.txt", "up"},
                                     {"/abs-moraine-test.txt", "abs"},
                                     {"ln", tree.Path("outside"), kLink},
                                     {"ln/evil.txt", "evil"},
                                     {"ok.txt", "ok"}}));
    ShowDest();
    zip.Refresh(Archive());
    zip.SelectAllMembers();
    zip.Copy(dest);

    EXPECT_TRUE(TreeEntries(tree.Path("outside")).empty());
    EXPECT_FALSE(tree.Exists("up.txt"));
    EXPECT_FALSE(std::filesystem::exists("/abs-moraine-test.txt"));
    EXPECT_EQ(ReadFile(Dest() + "ok.txt"), "ok");
    for (const std::string& entry : TreeEntries(Dest()))
        EXPECT_EQ(entry.find(".."), std::string::npos) << entry;
}

// Two extractions into one folder, the first archive holding a link that points outside and the
// second a member below it, or a link the folder had before: nothing is written outside. The
// archive's link is not made (and said so); the link that was there is asked about and stays.
TEST_F(ZipHandlerTest, SecondArchiveNeverWritesThroughALink)
{
    tree.Make("outside/");
    ASSERT_TRUE(WriteZip(Archive("first.zip"), {{"link", tree.Path("outside"), kLink}}));
    ASSERT_TRUE(WriteZip(Archive("second.zip"), {{"link/x", "through the link"}, {"y.txt", "y"}}));
    for (const bool byArchive : {true, false}) {
        SCOPED_TRACE(byArchive ? "link from the first archive" : "link made before");
        std::filesystem::remove_all(Dest());
        tree.Make("dest/");
        const std::size_t messages = Messages().size();
        ShowDest();
        if (byArchive) {
            zip.Refresh(Archive("first.zip"));
            zip.SelectAllMembers();
            zip.Copy(dest);
            ASSERT_EQ(Messages().size(), messages + 1);
            EXPECT_NE(LastMessage().find("link -> " + tree.Path("outside")), std::string::npos) << LastMessage();
        } else {
            std::filesystem::create_directory_symlink(tree.Path("outside"), Dest() + "link");
        }
        ShowDest();
        zip.Refresh(Archive("second.zip"));
        zip.SelectAllMembers();
        const std::size_t asked = frame.prompts.ErrorQuestions().size();
        zip.Copy(dest);
        EXPECT_TRUE(TreeEntries(tree.Path("outside")).empty());
        EXPECT_EQ(ReadFile(Dest() + "y.txt"), "y");
        if (byArchive) {
            EXPECT_EQ(ReadFile(Dest() + "link/x"), "through the link");
            EXPECT_EQ(frame.prompts.ErrorQuestions().size(), asked);
        } else {
            EXPECT_TRUE(std::filesystem::is_symlink(Dest() + "link"));
            ASSERT_EQ(frame.prompts.ErrorQuestions().size(), asked + 1);
            EXPECT_EQ(frame.prompts.ErrorQuestions().back().caption, "Error Copying link");
        }
    }
}

// A link member that points to an absolute place or out of the destination is not made, and is
// named; one that stays inside is made as it is stored.
TEST_F(ZipHandlerTest, LinksLeadingOutAreNotMade)
{
    ASSERT_TRUE(WriteZip(Archive(), {{"a.txt", "a"},
                                     {"abs", "/etc", kLink},
                                     {"up", "../x", kLink},
                                     {"d/ok", "../a.txt", kLink}}));
    ShowDest();
    zip.Refresh(Archive());
    zip.SelectAllMembers();
    zip.Copy(dest);
    EXPECT_EQ(TreeEntries(Dest()), (std::set<std::string>{"a.txt", "d/", "d/ok"}));
    EXPECT_EQ(std::filesystem::read_symlink(Dest() + "d/ok"), "../a.txt");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(LastMessage().find("abs -> /etc\n"), std::string::npos) << LastMessage();
    EXPECT_NE(LastMessage().find("up -> ../x\n"), std::string::npos) << LastMessage();
}

// Entries that go into a folder the destination had already show in that folder's list when it
// is shown next, without a refresh.
TEST_F(ZipHandlerTest, EntriesInExistingFoldersShowAtOnce)
{
    tree.Make("dest/d/old.txt", "old");
    ASSERT_TRUE(WriteZip(Archive(), {{"d/new.txt", "new"}, {"d/e/deep.txt", "deep"}}));
    dest.Refresh(Dest() + "d/");
    ShowDest();
    zip.Refresh(Archive());
    zip.SelectAllMembers();
    zip.Copy(dest);
    dest.Refresh(Dest() + "d/");
    EXPECT_GE(dest.Row("new.txt"), 0);
    EXPECT_GE(dest.Row("e"), 0);
    EXPECT_GE(dest.Row("old.txt"), 0);
}

// unzip's replace questions are recognised by their whole text, so names with ":" and "?" are
// asked about by their names; Overwrite replaces, Skip keeps.
TEST_F(ZipHandlerTest, ReplaceQuestionsNameTheFile)
{
    ASSERT_TRUE(WriteZip(Archive(), {{"c:d?.txt", "new1"}, {"q: what? [y]es.txt", "new2"}, {"fresh.txt", "new3"}}));
    tree.Make("dest/c:d?.txt", "old1");
    tree.Make("dest/q: what? [y]es.txt", "old2");
    ShowDest();
    zip.Refresh(Archive());
    zip.SelectAllMembers();
    frame.prompts.AnswerErrorPrompt(kAnswerOk);
    frame.prompts.AnswerErrorPrompt(kAnswerSkip);

    zip.Copy(dest);

    const std::vector<ErrorQuestion> asked = frame.prompts.ErrorQuestions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, "Error Copying c:d?.txt");
    EXPECT_EQ(asked[0].okText, "Overwrite");
    EXPECT_EQ(asked[0].allText, "Overwrite All");
    EXPECT_EQ(asked[0].noneText, "Overwrite None");
    EXPECT_EQ(asked[1].caption, "Error Copying q: what? [y]es.txt");
    EXPECT_EQ(ReadFile(Dest() + "c:d?.txt"), "new1");
    EXPECT_EQ(ReadFile(Dest() + "q: what? [y]es.txt"), "old2");
    EXPECT_EQ(ReadFile(Dest() + "fresh.txt"), "new3");
    EXPECT_TRUE(Messages().empty()) << LastMessage();
}

// Overwrite None keeps every existing file without asking again, and unzip still extracts the
// rest; Overwrite All replaces them all after one question.
TEST_F(ZipHandlerTest, OverwriteNoneAndAllAnswerTheRest)
{
    for (const auto& [answer, kept] : {std::pair{kAnswerNone, true}, std::pair{kAnswerAll, false}}) {
        SCOPED_TRACE(answer);
        std::filesystem::remove_all(Dest());
        tree.Make("dest/");
        ASSERT_TRUE(WriteZip(Archive(), {{"e1", "new"}, {"n1", "new"}, {"e2", "new"}, {"e3", "new"}, {"n2", "new"}}));
        for (const char* existing : {"dest/e1", "dest/e2", "dest/e3"})
            tree.Make(existing, "old");
        const std::size_t before = frame.prompts.ErrorQuestions().size();
        ShowDest();
        zip.Refresh(Archive());
        zip.SelectAllMembers();
        frame.prompts.AnswerErrorPrompt(answer);
        zip.Copy(dest);
        EXPECT_EQ(frame.prompts.ErrorQuestions().size(), before + 1);
        for (const char* existing : {"e1", "e2", "e3"})
            EXPECT_EQ(ReadFile(Dest() + existing), kept ? "old" : "new") << existing;
        EXPECT_EQ(ReadFile(Dest() + "n1"), "new");
        EXPECT_EQ(ReadFile(Dest() + "n2"), "new");
    }
}

// Abort at a question stops the extraction there: the file asked about is untouched and nothing
// after it (in name order) is put in place.
TEST_F(ZipHandlerTest, AbortAtTheQuestionStops)
{
    ASSERT_TRUE(WriteZip(Archive(), {{"first", "new"}, {"g-asked", "new"}, {"later", "new"}}));
    tree.Make("dest/g-asked", "old");
    ShowDest();
    zip.Refresh(Archive());
    zip.SelectAllMembers();
    frame.prompts.AnswerErrorPrompt(kAnswerAbort);
    zip.Copy(dest);
    EXPECT_EQ(frame.prompts.ErrorQuestions().size(), 1u);
    EXPECT_EQ(ReadFile(Dest() + "first"), "new");
    EXPECT_EQ(ReadFile(Dest() + "g-asked"), "old");
    EXPECT_FALSE(std::filesystem::exists(Dest() + "later"));
    EXPECT_EQ(NamesIn(Dest()), (std::vector<std::string>{"first", "g-asked"}));
    EXPECT_TRUE(Messages().empty()) << LastMessage();
}

// Encrypted members are skipped and said so; nothing asks for a password.
TEST_F(ZipHandlerTest, EncryptedMembersAreReportedAsSkipped)
{
    TempTree source;
    source.Make("secret.txt", "s");
    source.Make("plain.txt", "p");
    platform::ChildLaunch launch;
    launch.program = platform::FindProgram("zip");
    launch.workingFolder = source.Root();
    launch.arguments = {"-q", "-P", "pw", Archive(), "secret.txt"};
    ASSERT_TRUE(platform::RunChild(launch).status.Success());
    launch.arguments = {"-q", Archive(), "plain.txt"};
    ASSERT_TRUE(platform::RunChild(launch).status.Success());
    ShowDest();
    zip.Refresh(Archive());
    zip.SelectAllMembers();
    zip.Copy(dest);
    EXPECT_EQ(TreeEntries(Dest()), std::set<std::string>{"plain.txt"});
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].text.find("Skipped, as they need a password:\nsecret.txt"), std::string::npos)
        << Messages()[0].text;
}

// Members whose names unzip cannot be given are refused with a message, for opening and for
// extraction; the others of the selection are extracted.
TEST_F(ZipHandlerTest, EscapedNamesAreRefused)
{
    ASSERT_TRUE(WriteZip(Archive(), {{"ctl\x01.txt", "c"}, {"ok.txt", "ok"}}));
    ShowDest();
    zip.Refresh(Archive());
    zip.Select({"ctl^A.txt", "ok.txt"});
    zip.Copy(dest);
    EXPECT_EQ(TreeEntries(Dest()), std::set<std::string>{"ok.txt"});
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].text.find("ctl^A.txt"), std::string::npos);

    zip.Open("ctl^A.txt");
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_TRUE(zip.Opened().empty());
}

// A name that holds "^" and a capital letter as it is stored is no escape: it is listed unmarked,
// and it opens and extracts; a control character, which unzip shows the same way, stays refused.
TEST_F(ZipHandlerTest, CaretsThatAreNoEscapesWork)
{
    ASSERT_TRUE(WriteZip(Archive(), {{"report^Final.txt", "report"}, {"hat^^.txt", "hat"}, {"ctl\x06x.txt", "c"},
                                     {"d^[/x^_y.txt", "deep"}}));
    ShowDest();
    zip.Refresh(Archive());
    const ItemTable& table = zip.list.Table();
    for (const char* plain : {"report^Final.txt", "hat^^.txt", "d^["})  // "d^[": the folder of x^_y.txt
        EXPECT_FALSE(table.GetFlags(zip.Row(plain)) & ZipRowFlag::Escaped) << plain;
    EXPECT_TRUE(table.GetFlags(zip.Row("ctl^Fx.txt")) & ZipRowFlag::Escaped);

    zip.Open("report^Final.txt");
    ASSERT_EQ(zip.Opened().size(), 1u);
    EXPECT_EQ(ReadFile(zip.Opened()[0]), "report");
    zip.Select({"report^Final.txt", "hat^^.txt", "d^["});
    zip.Copy(dest);
    EXPECT_TRUE(Messages().empty()) << LastMessage();
    EXPECT_EQ(TreeEntries(Dest()), (std::set<std::string>{"report^Final.txt", "hat^^.txt", "d^[/", "d^[/x^_y.txt"}));
}

// Opening extracts into a fresh private folder of the temp folder each time and hands over only a
// regular file; hostile names are refused without extracting anything.
TEST_F(ZipHandlerTest, OpeningStaysInsideTheTempFolder)
{
    tree.Make("outside/");
    ASSERT_TRUE(WriteZip(Archive(), {{"doc.txt", "doc"},
                                     {"../up.txt", "up"},
                                     {"/abs.txt", "abs"},
                                     {"a/../../b.txt", "b"},
                                     {"ln", tree.Path("outside"), kLink},
                                     {"dir/", ""}}));
    zip.Refresh(Archive());
    zip.Open("doc.txt");
    ASSERT_EQ(zip.Opened().size(), 1u);
    const std::string first = zip.Opened()[0];
    EXPECT_EQ(first.rfind(tree.Path("temp/open-"), 0), 0u) << first;
    EXPECT_EQ(ReadFile(first), "doc");
    EXPECT_EQ(std::filesystem::status(std::filesystem::path(first).parent_path()).permissions(),
              std::filesystem::perms::owner_all);

    // The first copy is being edited; opening again never overwrites it.
    std::ofstream(first) << "edited";
    zip.Open("doc.txt");
    ASSERT_EQ(zip.Opened().size(), 2u);
    EXPECT_NE(zip.Opened()[1], first);
    EXPECT_EQ(ReadFile(first), "edited");
    EXPECT_EQ(ReadFile(zip.Opened()[1]), "doc");

    for (const char* hostile : {"../up.txt", "/abs.txt", "a/../../b.txt", "ln"}) {
        const std::size_t before = Messages().size();
        zip.Open(hostile);
        EXPECT_EQ(Messages().size(), before + 1) << hostile;
    }
    EXPECT_EQ(zip.Opened().size(), 2u);
    EXPECT_TRUE(TreeEntries(tree.Path("outside")).empty());
    EXPECT_FALSE(tree.Exists("up.txt"));
    EXPECT_FALSE(tree.Exists("b.txt"));
    // What was extracted and not opened (a link, a folder) leaves nothing behind.
    EXPECT_EQ(NamesIn(tree.Path("temp/")).size(), 2u);

    // The temp folder's cleanup takes the opened copies with their folders.
    EXPECT_TRUE(platform::EraseFilesAndFolder(tree.Path("temp/")));
}

// The listing is a tree of the members' paths: a folder shows what is right below it, whether or
// not the archive stores an entry of the folder itself; a folder opens as a location of its own
// ("<archive>/<folder>/"), ".." goes one folder up and from the top leaves the archive; a folder
// that is not in the archive is said so and the lister goes back.
TEST_F(ZipHandlerTest, FoldersInsideAnArchiveOpenAsFolders)
{
    ASSERT_TRUE(WriteZip(Archive(), {{"top.txt", "t"},
                                     {"docs/", ""},
                                     {"docs/a.txt", "a"},
                                     {"docs/sub/b.txt", "b"},
                                     {"implied/c.txt", "c"}}));
    auto names = [&] {
        const std::vector<std::string> shown = zip.Names();
        return std::set<std::string>(shown.begin(), shown.end());
    };
    zip.Refresh(Archive());
    EXPECT_EQ(names(), (std::set<std::string>{"..", "docs", "implied", "top.txt"}));
    EXPECT_TRUE(zip.list.Table().GetFlags(zip.Row("implied")) & RowFlag::Folder);
    EXPECT_FALSE(zip.list.Table().GetFlags(zip.Row("top.txt")) & RowFlag::Folder);

    zip.Open("docs");
    ASSERT_FALSE(GoneTo().empty());
    EXPECT_EQ(GoneTo().back(), Archive() + "/docs/");
    EXPECT_TRUE(zip.Opened().empty()) << "a folder is gone into, not extracted";
    EXPECT_EQ(zip.Handler().CanHandle(Archive() + "/docs/sub/"), 1);
    EXPECT_EQ(zip.Handler().CanHandle(Archive() + "/docs/../x/"), 0);

    zip.Refresh(Archive() + "/docs/");
    EXPECT_EQ(zip.Handler().CurrentPath(), Archive() + "/docs/");
    EXPECT_EQ(names(), (std::set<std::string>{"..", "a.txt", "sub"}));
    zip.Open("..");
    EXPECT_EQ(GoneTo().back(), Archive());
    zip.Refresh(Archive() + "/docs//sub");
    EXPECT_EQ(zip.Handler().CurrentPath(), Archive() + "/docs/sub/");
    EXPECT_EQ(names(), (std::set<std::string>{"..", "b.txt"}));
    zip.Open("..");
    EXPECT_EQ(GoneTo().back(), Archive() + "/docs/");
    zip.Open("b.txt");
    ASSERT_EQ(zip.Opened().size(), 1u);
    EXPECT_EQ(ReadFile(zip.Opened()[0]), "b");
    EXPECT_TRUE(Messages().empty()) << LastMessage();

    zip.Refresh(Archive() + "/nothere/");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(LastMessage().find("nothere/"), std::string::npos) << LastMessage();
    EXPECT_EQ(zip.Notes(UM_GOBACK).size(), 1u);
}

// Copy of a folder member extracts it whole; from inside a folder of the archive the entries land
// by their names in that folder, not under its path, and an existing one is asked about.
TEST_F(ZipHandlerTest, CopyOfAFolderMemberExtractsItWhole)
{
    ASSERT_TRUE(WriteZip(Archive(), {{"implied/c.txt", "c"},
                                     {"implied/deeper/d.txt", "d"},
                                     {"docs/a.txt", "new a"},
                                     {"docs/sub/b.txt", "b"},
                                     {"other.txt", "o"}}));
    ShowDest();
    zip.Refresh(Archive());
    zip.Select({"implied"});
    zip.Copy(dest);
    EXPECT_EQ(TreeEntries(Dest()), (std::set<std::string>{"implied/", "implied/c.txt", "implied/deeper/",
                                                           "implied/deeper/d.txt"}));
    EXPECT_GE(dest.Row("implied"), 0);

    tree.Make("dest/a.txt", "old a");
    zip.Refresh(Archive() + "/docs/");
    zip.Select({"sub", "a.txt"});
    frame.prompts.AnswerErrorPrompt(kAnswerOk);
    zip.Copy(dest);
    EXPECT_TRUE(Messages().empty()) << LastMessage();
    ASSERT_EQ(frame.prompts.ErrorQuestions().size(), 1u);
    EXPECT_EQ(frame.prompts.ErrorQuestions()[0].caption, "Error Copying a.txt");
    EXPECT_EQ(ReadFile(Dest() + "a.txt"), "new a");
    EXPECT_EQ(ReadFile(Dest() + "sub/b.txt"), "b");
    EXPECT_FALSE(tree.Exists("dest/docs"));
    dest.Refresh(Dest());
    EXPECT_GE(dest.Row("sub"), 0);
    EXPECT_EQ(TreeEntries(Dest()), (std::set<std::string>{"implied/", "implied/c.txt", "implied/deeper/",
                                                           "implied/deeper/d.txt", "a.txt", "sub/", "sub/b.txt"}))
        << "nothing else of the archive, and no staging folder left";
    EXPECT_EQ(zip.list.SelectedCounts().rows, 0);
}

// Files and folders from two folders go into the archive under their own names, one zip per
// folder; a folder brings its contents; a name that would be an option or standard input is a
// name.
TEST_F(ZipHandlerTest, CopyInAddsFromEveryFolder)
{
    // The archive's own name is a pattern that its sibling matches: only the archive changes.
    const std::string archive = Archive("add[1]?.zip");
    MakeZipWithZip(archive, {{"old.txt", "o"}});
    MakeZipWithZip(Archive("add1x.zip"), {{"sibling.txt", "s"}});
    tree.Make("one/a.txt", "a");
    tree.Make("one/sub/deep.txt", "d");
    tree.Make("two/b[1].txt", "b");
    tree.Make("two/-", "dash");
    tree.Make("two/-m", "option");
    dest.Refresh(tree.Path("archives/"));
    const std::uint64_t sizeBefore = *SlotInt64(dest.list.Table().GetValue(dest.Row("add[1]?.zip"), "Size"));
    zip.Refresh(archive);
    zip.Handler().CopyIn({tree.Path("one/a.txt"), tree.Path("two/b[1].txt"), tree.Path("one/sub"),
                          tree.Path("two/-"), tree.Path("two/-m")},
                         {});
    EXPECT_TRUE(Messages().empty()) << LastMessage();
    EXPECT_EQ(ArchiveNames(archive),
              (std::set<std::string>{"old.txt", "a.txt", "b[1].txt", "sub/", "sub/deep.txt", "-", "-m"}));
    EXPECT_EQ(ArchiveNames(Archive("add1x.zip")), std::set<std::string>{"sibling.txt"});
    // The archive's folder, shown in the other lister, shows the archive's new size.
    EXPECT_EQ(*SlotInt64(dest.list.Table().GetValue(dest.Row("add[1]?.zip"), "Size")),
              std::filesystem::file_size(archive));
    EXPECT_GT(std::filesystem::file_size(archive), sizeBefore);
    EXPECT_TRUE(tree.Exists("one/a.txt"));
    const std::vector<std::string> names = zip.Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "sub"), names.end()) << "shown after adding";
}

// A move lets zip remove each source once it has stored it.
TEST_F(ZipHandlerTest, MoveInRemovesWhatWasStored)
{
    MakeZipWithZip(Archive(), {{"old.txt", "o"}});
    tree.Make("src/m.txt", "m");
    tree.Make("src/folder/inner.txt", "i");
    tree.Make("src/stays.txt", "s");
    zip.Refresh(Archive());
    zip.Handler().MoveIn({tree.Path("src/m.txt"), tree.Path("src/folder")}, {});
    EXPECT_EQ(ArchiveNames(Archive()), (std::set<std::string>{"old.txt", "m.txt", "folder/", "folder/inner.txt"}));
    EXPECT_EQ(TreeEntries(tree.Path("src")), std::set<std::string>{"stays.txt"});
}

// zip that cannot write the archive stores nothing: a move then removes no source, and zip's own
// lines say why.
TEST_F(ZipHandlerTest, FailedMoveKeepsTheSources)
{
    MORAINE_AS_UNPRIVILEGED_USER();
    MakeZipWithZip(Archive(), {{"old.txt", "o"}});
    tree.Make("src/m.txt", "m");
    zip.Refresh(Archive());
    std::filesystem::permissions(tree.Path("archives"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    zip.Handler().MoveIn({tree.Path("src/m.txt")}, {});
    std::filesystem::permissions(tree.Path("archives"), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadFile(tree.Path("src/m.txt")), "m");
    EXPECT_EQ(ArchiveNames(Archive()), std::set<std::string>{"old.txt"});
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text.rfind("zip returned errorcode ", 0), 0u) << Messages()[0].text;
}
