// The libarchive handler against archives made by the real tools: every kind listed and browsed,
// odd names, huge sparse members and links, the index kept while shown, extraction of a member, a
// folder and everything, hostile archives, conflicts, encryption, damage, opening, and Unzip.
#include "archive/ArchiveFixture.h"

#include "core/ItemValues.h"
#include "handlers/dir/DirHandler.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "platform/Files.h"
#include "support/TempTree.h"
#include "support/UnprivilegedUser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>

using namespace moraine;
using namespace moraine::test;

namespace {

class ArchiveHandlerTest : public ArchiveTestBase {
protected:
    std::string Shown() { return arc.Handler().CurrentPath(); }
    std::uint64_t SizeOf(const std::string& name) const
    {
        return *SlotInt64(arc.list.Table().GetValue(arc.Row(name), "Size"));
    }
    std::string Text(const std::string& name, const char* column) const
    {
        return std::string(arc.list.Table().GetText(arc.Row(name), column));
    }
    // An archive made by bsdtar from an mtree description: any name, type and target spelled out.
    std::string FromMtree(const std::string& name, const std::string& entries)
    {
        tree.Make("mtree/data", "data");
        tree.Make("mtree/entries", "#mtree\n" + entries);
        const std::string archive = Archive(name);
        RunTool("bsdtar", {"-P", "-cf", archive, "@entries"}, tree.Path("mtree"));
        return archive;
    }
    // Extracts everything of an archive whose members name another owner and checks that every
    // entry belongs to whoever extracted it.
    void ExtractAndCheckOwners()
    {
        const std::string source = Source({{"top.txt", "t"}, {"dir/in.txt", "i"}});
        RunTool("tar", {"--owner=4321", "--group=4321", "-czf", Archive("own.tar.gz"), "."}, source);
        ShowDest();
        arc.Refresh(Archive("own.tar.gz"));
        arc.SelectAllMembers();
        arc.Copy(dest);
        EXPECT_TRUE(Messages().empty()) << LastMessage();
        EXPECT_EQ(TreeEntries(Dest()), (std::set<std::string>{"top.txt", "dir/", "dir/in.txt"}));
        EXPECT_EQ(ReadFile(Dest() + "top.txt"), "t");
        for (const char* name : {"top.txt", "dir", "dir/in.txt"}) {
            struct stat st {};
            ASSERT_EQ(::lstat((Dest() + name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_uid, ::getuid()) << name;
            EXPECT_EQ(st.st_gid, ::getgid()) << name;
        }
    }
};

std::string ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? std::to_string(st.st_mode & 07777) : "missing";
}

}  // namespace

// Every kind lists its members as folders and files, with folders no member stores; ".." and
// the folders lead about inside, and out at the top.
TEST_F(ArchiveHandlerTest, EveryKindIsBrowsedAsFolders)
{
    for (const ArchiveKind& kind : ArchiveKinds()) {
        SCOPED_TRACE(kind.file);
        const std::string source = Source({{"top.txt", "top data"}, {"dir/a b.txt", "ab"}, {"dir/sub/deep.txt", "deep"}});
        kind.make(Archive(kind.file), source);
        arc.ForgetNotes();
        arc.Refresh(Archive(kind.file));
        EXPECT_TRUE(Messages().empty()) << LastMessage();
        const std::vector<std::string> top = arc.Names();
        ASSERT_FALSE(top.empty());
        EXPECT_EQ(top[0], "..");
        EXPECT_EQ(std::set<std::string>(top.begin() + 1, top.end()), (std::set<std::string>{"top.txt", "dir"}));
        EXPECT_TRUE(arc.list.Table().GetFlags(arc.Row("dir")) & RowFlag::Folder);
        EXPECT_EQ(SizeOf("top.txt"), 8u);
        EXPECT_EQ(Shown(), Archive(kind.file));

        arc.Run(JobCode::OpenItem, arc.Row("dir"));
        ASSERT_EQ(GoneTo().size(), 1u);
        EXPECT_EQ(GoneTo()[0], Archive(kind.file) + "/dir");
        arc.Refresh(GoneTo()[0]);
        const std::vector<std::string> inside = arc.Names();
        EXPECT_EQ(std::set<std::string>(inside.begin(), inside.end()), (std::set<std::string>{"..", "a b.txt", "sub"}));
        arc.Run(JobCode::OpenItem, 0);
        EXPECT_EQ(GoneTo().back(), Archive(kind.file));
        arc.Refresh(Archive(kind.file));
        arc.Run(JobCode::OpenItem, 0);
        EXPECT_EQ(GoneTo().back(), tree.Path("archives/"));
    }
}

// Names keep their bytes; a member over 4 GiB (sparse, so the archive stays small) shows its
// size whole; links show their targets, permissions their letters.
TEST_F(ArchiveHandlerTest, OddNamesHugeMembersAndLinks)
{
    const std::string source = Source({{"plain.txt", "p"}, {"\xff\xfe bytes", "b"}, {"tab\tand\nline", "t"}});
    const int fd = ::open((source + "huge.img").c_str(), O_WRONLY | O_CREAT, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 5000000000LL), 0);
    ::close(fd);
    ASSERT_EQ(::symlink("plain.txt", (source + "ln").c_str()), 0);
    ASSERT_EQ(::link((source + "plain.txt").c_str(), (source + "hard").c_str()), 0);
    RunTool("tar", {"--sparse", "-czf", Archive("odd.tar.gz"), "."}, source);
    ASSERT_LT(std::filesystem::file_size(Archive("odd.tar.gz")), 1u << 20);

    arc.Refresh(Archive("odd.tar.gz"));
    EXPECT_TRUE(Messages().empty()) << LastMessage();
    const std::vector<std::string> names = arc.Names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"..", "plain.txt", "\xff\xfe bytes", "tab\tand\nline", "huge.img", "ln", "hard"}));
    EXPECT_EQ(SizeOf("huge.img"), 5000000000ull);
    EXPECT_EQ(Text("huge.img", "Permissions"), "-rw-r-----");
    EXPECT_EQ(Text("ln", "Target"), "plain.txt");
    EXPECT_TRUE(arc.list.Table().GetFlags(arc.Row("ln")) & RowFlag::OverlayA);
    EXPECT_FALSE(arc.list.Table().GetFlags(arc.Row("ln")) & RowFlag::HasSize);
    const std::string hardTarget = Text("hard", "Target") + Text("plain.txt", "Target");
    EXPECT_NE(hardTarget.find("plain.txt") == std::string::npos, hardTarget.find("hard") == std::string::npos)
        << "one of the two names is the hard link to the other";
}

// Moving about in a shown archive uses the index read when it was opened: a file changed in
// place without its size or time changing is not read again until F5, which then says what
// libarchive found.
TEST_F(ArchiveHandlerTest, TheIndexIsKeptWhileShown)
{
    const std::string source = Source({{"dir/a.txt", std::string(4000, 'a')}, {"b.txt", "b"}});
    RunTool("tar", {"-cf", Archive("kept.tar"), "."}, source);
    arc.Refresh(Archive("kept.tar"));
    struct stat before {};
    ASSERT_EQ(::stat(Archive("kept.tar").c_str(), &before), 0);
    {
        std::fstream file(Archive("kept.tar"), std::ios::in | std::ios::out | std::ios::binary);
        file << std::string(static_cast<std::size_t>(before.st_size), 'X');
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, Archive("kept.tar").c_str(), times, 0), 0);

    arc.Refresh(Archive("kept.tar") + "/dir");
    EXPECT_EQ(arc.Names(), (std::vector<std::string>{"..", "a.txt"}));
    EXPECT_TRUE(Messages().empty()) << LastMessage();

    arc.Refresh(Archive("kept.tar"), 1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(LastMessage().find(Archive("kept.tar")), std::string::npos) << LastMessage();
    EXPECT_EQ(arc.Notes(UM_GOBACK).size(), 1u);
}

// A truncated archive lists what came before the cut, with libarchive's message; extracting it
// writes what could be read and says so. A file that is no archive is said, and the lister goes
// back.
TEST_F(ArchiveHandlerTest, DamagedArchivesShowWhatCouldBeRead)
{
    // Data that does not compress, so that half of the compressed tarball is half of its members.
    std::mt19937 random(33);
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 40; ++i) {
        std::string data(20000, '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        files.push_back({"f" + std::to_string(100 + i), data});
    }
    const std::string source = Source(files);
    for (const auto& [name, option] : {std::pair{"cut.tar", "-cf"}, std::pair{"cut.tar.gz", "-czf"}}) {
        SCOPED_TRACE(name);
        RunTool("tar", {option, Archive(name), "."}, source);
        std::filesystem::resize_file(Archive(name), std::filesystem::file_size(Archive(name)) / 2);
        const std::size_t before = Messages().size();

        arc.Refresh(Archive(name));
        const std::size_t listed = arc.Names().size() - 1;
        EXPECT_GT(listed, 5u);
        EXPECT_LT(listed, 40u);
        ASSERT_EQ(Messages().size(), before + 1);
        EXPECT_NE(LastMessage().find("Truncated"), std::string::npos) << LastMessage();
        EXPECT_NE(LastMessage().find("The members read before that are shown."), std::string::npos);
        EXPECT_TRUE(arc.Notes(UM_GOBACK).empty());

        std::filesystem::remove_all(Dest());
        tree.Make("dest/");
        ShowDest();
        arc.SelectAllMembers();
        arc.Copy(dest);
        ASSERT_EQ(Messages().size(), before + 2);
        EXPECT_NE(LastMessage().find("The archive is damaged"), std::string::npos) << LastMessage();
        const std::set<std::string> written = TreeEntries(Dest());
        EXPECT_GE(written.size() + 1, listed);
        for (const std::string& entry : written)
            EXPECT_EQ(std::filesystem::file_size(Dest() + entry), 20000u) << "no partial file: " << entry;
    }

    tree.Make("archives/bad.tar.gz", "this is no archive at all");
    const std::size_t before = Messages().size();
    arc.Refresh(Archive("bad.tar.gz"));
    ASSERT_EQ(Messages().size(), before + 1);
    EXPECT_NE(LastMessage().find(Archive("bad.tar.gz")), std::string::npos) << LastMessage();
    EXPECT_EQ(arc.Notes(UM_GOBACK).size(), 1u);
    EXPECT_EQ(arc.Notes(UM_GOBACK)[0].busy, 0);
}

// One member, a folder (with everything below it) and everything land in the other lister's
// folder, from the folder shown inside the archive; times are kept, set-user-id bits are not.
TEST_F(ArchiveHandlerTest, CopyExtractsMembersFoldersAndEverything)
{
    const std::string source = Source({{"top.txt", "top"}, {"dir/a.txt", "a"}, {"dir/sub/b.txt", "b"}, {"dir/c.txt", "c"}});
    ASSERT_EQ(::chmod((source + "dir/c.txt").c_str(), 04755), 0);
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (source + "dir/a.txt").c_str(), old, 0), 0);
    for (const char* name : {"x.tar.xz", "x.7z"}) {
        SCOPED_TRACE(name);
        for (const ArchiveKind& kind : ArchiveKinds()) {
            if (std::string(kind.file).substr(1) == std::string(name).substr(1))
                kind.make(Archive(name), source);
        }
        std::filesystem::remove_all(Dest());
        tree.Make("dest/");
        ShowDest();

        arc.Refresh(Archive(name) + "/dir");
        arc.Select({"a.txt"});
        arc.Copy(dest);
        EXPECT_EQ(TreeEntries(Dest()), std::set<std::string>{"a.txt"});
        EXPECT_EQ(std::filesystem::last_write_time(Dest() + "a.txt").time_since_epoch(),
                  std::filesystem::last_write_time(source + "dir/a.txt").time_since_epoch());
        EXPECT_GE(dest.Row("a.txt"), 0) << "the other lister shows it";
        EXPECT_EQ(arc.list.SelectedCounts().rows, 0);

        arc.Select({"sub", "c.txt"});
        arc.Copy(dest);
        EXPECT_EQ(TreeEntries(Dest()), (std::set<std::string>{"a.txt", "sub/", "sub/b.txt", "c.txt"}));
        EXPECT_EQ(ReadFile(Dest() + "sub/b.txt"), "b");
        EXPECT_EQ(ModeOf(Dest() + "c.txt"), std::to_string(0755 & ~0022 & 0755)) << "no set-user-id bit";

        std::filesystem::remove_all(Dest());
        tree.Make("dest/");
        arc.Refresh(Archive(name));
        arc.SelectAllMembers();
        arc.Copy(dest);
        EXPECT_EQ(TreeEntries(Dest()),
                  (std::set<std::string>{"top.txt", "dir/", "dir/a.txt", "dir/sub/", "dir/sub/b.txt", "dir/c.txt"}));
        EXPECT_TRUE(Messages().empty()) << LastMessage();
    }
}

// Nothing is written outside the destination: not by "../", an absolute name (it lands inside),
// a link pointing out or a file under a link, a device or a set-user-id bit; the links that stay
// inside are made. Each refusal is named.
TEST_F(ArchiveHandlerTest, HostileArchivesWriteNothingOutside)
{
    tree.Make("outside/");
    const std::string archive = FromMtree("hostile.tar",
                                         "./ok.txt type=file mode=0644 contents=data\n"
                                         "../up.txt type=file mode=0644 contents=data\n"
                                         "./out type=link link=" + tree.Path("outside") + "\n"
                                         "./out/evil.txt type=file contents=data\n"
                                         "./climb type=link link=../outside\n"
                                         "./sub type=dir mode=0755\n"
                                         "./in type=link link=sub\n"
                                         "./in/through.txt type=file contents=data\n"
                                         "./sub/up type=link link=../ok.txt\n"
                                         "./null type=char device=native,1,3\n"
                                         "./fifo type=fifo\n"
                                         "./suid type=file mode=06755 contents=data\n");
    tree.Make("abs/abs-member.txt", "abs");
    RunTool("tar", {"-rPf", archive, tree.Path("abs/abs-member.txt")});
    std::filesystem::remove_all(tree.Path("abs"));

    ShowDest();
    arc.Refresh(archive);
    EXPECT_GE(arc.Row("../up.txt"), 0);
    EXPECT_TRUE(arc.list.Table().GetFlags(arc.Row("../up.txt")) & ArchiveRowFlag::Refused);
    arc.SelectAllMembers();
    arc.Copy(dest);

    EXPECT_TRUE(TreeEntries(tree.Path("outside")).empty());
    EXPECT_FALSE(tree.Exists("up.txt"));
    EXPECT_FALSE(tree.Exists("abs/abs-member.txt"));
    EXPECT_EQ(ReadFile(Dest() + "ok.txt"), "data");
    EXPECT_EQ(ReadFile(Dest() + tree.Path("abs/abs-member.txt").substr(1)), "abs") << "an absolute name lands inside";
    EXPECT_EQ(std::filesystem::read_symlink(Dest() + "in"), "sub");
    EXPECT_EQ(std::filesystem::read_symlink(Dest() + "sub/up"), "../ok.txt");
    EXPECT_FALSE(std::filesystem::is_symlink(Dest() + "out"));
    for (const char* never : {"climb", "null", "fifo", "sub/through.txt"})
        EXPECT_FALSE(std::filesystem::symlink_status(Dest() + never).type() != std::filesystem::file_type::not_found)
            << never;
    EXPECT_EQ(ModeOf(Dest() + "suid"), std::to_string(0755));
    std::string said;
    for (const auto& message : Messages())
        said += message.text;
    for (const char* named : {"../up.txt", "out -> ", "climb -> ../outside", "null", "fifo", "in/through.txt"})
        EXPECT_NE(said.find(named), std::string::npos) << named << " in: " << said;
    EXPECT_EQ(said.find(".moraine-unpack-"), std::string::npos) << "the staging folder is not named: " << said;
}

// Ownership is never restored: the entries are the extracting user's, root's here.
TEST_F(ArchiveHandlerTest, EntriesBelongToWhoeverExtracts)
{
    ExtractAndCheckOwners();
}

// A user without privileges extracts the same way (the files at the top named when complete
// through /proc).
TEST_F(ArchiveHandlerTest, AUserWithoutPrivilegesExtractsToo)
{
    MORAINE_AS_UNPRIVILEGED_USER();
    ExtractAndCheckOwners();
}

// Two archives in turn: a link the first leaves (pointing inside) is never written through by the
// second; the second's folder of that name replaces the link only when the user says so.
TEST_F(ArchiveHandlerTest, TwoArchivesInTurnNeverWriteThroughALink)
{
    const std::string first = FromMtree("first.tar", "./sub type=dir mode=0755\n./x type=link link=sub\n");
    ASSERT_EQ(::rename(first.c_str(), Archive("one.tar").c_str()), 0);
    const std::string second = FromMtree("second.tar", "./x/evil.txt type=file contents=data\n");
    ShowDest();
    for (int answer : {kAnswerSkip, kAnswerOk}) {
        SCOPED_TRACE(answer);
        std::filesystem::remove_all(Dest());
        tree.Make("dest/");
        arc.Refresh(Archive("one.tar"));
        arc.SelectAllMembers();
        arc.Copy(dest);
        ASSERT_EQ(std::filesystem::read_symlink(Dest() + "x"), "sub");
        arc.Refresh(second);
        arc.SelectAllMembers();
        frame.prompts.AnswerErrorPrompt(answer);
        arc.Copy(dest);
        EXPECT_FALSE(std::filesystem::exists(Dest() + "sub/evil.txt"));
        if (answer == kAnswerSkip) {
            EXPECT_TRUE(std::filesystem::is_symlink(Dest() + "x"));
        } else {
            EXPECT_FALSE(std::filesystem::is_symlink(Dest() + "x"));
            EXPECT_EQ(ReadFile(Dest() + "x/evil.txt"), "data");
        }
        EXPECT_EQ(TreeEntries(Dest()).count(".moraine-unpack-"), 0u);
    }
    ASSERT_EQ(frame.prompts.ErrorQuestions().size(), 2u);
    EXPECT_EQ(frame.prompts.ErrorQuestions()[0].caption, "Error Copying x");
}

// What is in the way is asked about through the error prompt: Overwrite replaces, Skip keeps,
// Overwrite None and All answer the rest; folders are merged, asking about their files; Abort
// stops, the staging folder goes.
TEST_F(ArchiveHandlerTest, ConflictsAskThroughTheErrorPrompt)
{
    const std::string source = Source({{"e1", "new"}, {"e2", "new"}, {"n1", "new"}, {"dir/e3", "new"}, {"dir/n2", "new"}});
    RunTool("tar", {"-czf", Archive("c.tar.gz"), "e1", "e2", "n1", "dir"}, source);
    // The entries in the way are asked about in the order they are met; what each answer does
    // to the one asked and to those after it.
    struct Case {
        std::vector<int> answers;
        std::size_t replaced;
    };
    const Case cases[] = {
        {{kAnswerOk, kAnswerSkip, kAnswerOk}, 2},
        {{kAnswerNone}, 0},
        {{kAnswerAll}, 3},
        {{kAnswerAbort}, 0},
    };
    const std::map<std::string, std::string> inTheWay = {{"e1", "e1"}, {"e2", "e2"}, {"e3", "dir/e3"}};
    ShowDest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.front());
        std::filesystem::remove_all(Dest());
        for (const char* existing : {"dest/e1", "dest/e2", "dest/dir/e3"})
            tree.Make(existing, "old");
        const std::size_t before = frame.prompts.ErrorQuestions().size();
        for (int answer : c.answers)
            frame.prompts.AnswerErrorPrompt(answer);
        arc.Refresh(Archive("c.tar.gz"));
        arc.SelectAllMembers();
        arc.Copy(dest);
        const std::vector<ErrorQuestion> asked = frame.prompts.ErrorQuestions();
        ASSERT_EQ(asked.size(), before + c.answers.size());
        std::set<std::string> replaced;
        bool all = false;
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            const std::string caption = asked[before + i].caption;
            const std::string name = inTheWay.at(caption.substr(caption.rfind(' ') + 1));
            if (c.answers[i] == kAnswerOk || c.answers[i] == kAnswerAll)
                replaced.insert(name);
            all = c.answers[i] == kAnswerAll;
        }
        for (const auto& [shown, name] : inTheWay) {
            if (all)
                replaced.insert(name);
            EXPECT_EQ(ReadFile(Dest() + name), replaced.count(name) ? "new" : "old") << name;
        }
        EXPECT_EQ(replaced.size(), c.replaced);
        if (c.answers.front() != kAnswerAbort) {
            EXPECT_EQ(ReadFile(Dest() + "n1"), "new");
            EXPECT_EQ(ReadFile(Dest() + "dir/n2"), "new");
        }
        for (const std::string& entry : TreeEntries(Dest()))
            EXPECT_EQ(entry.find(".moraine-unpack-"), std::string::npos) << entry;
    }
    EXPECT_EQ(frame.prompts.ErrorQuestions()[0].okText, "Overwrite");
}

// Encrypted 7z members are skipped and named; the others are extracted; no password is asked.
TEST_F(ArchiveHandlerTest, EncryptedMembersAreReportedAsSkipped)
{
    const std::string source = Source({{"secret.txt", "s"}, {"plain.txt", "p"}});
    RunTool("7zz", {"a", "-bd", "-bso0", "-ppw", Archive("e.7z"), "secret.txt"}, source);
    RunTool("7zz", {"a", "-bd", "-bso0", Archive("e.7z"), "plain.txt"}, source);
    ShowDest();
    arc.Refresh(Archive("e.7z"));
    arc.SelectAllMembers();
    arc.Copy(dest);
    EXPECT_EQ(TreeEntries(Dest()), std::set<std::string>{"plain.txt"});
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(LastMessage().find("Skipped, as they need a password:\nsecret.txt"), std::string::npos) << LastMessage();
}

// Opening extracts one member into a fresh private folder of the temp folder each time and hands
// over only a regular file.
TEST_F(ArchiveHandlerTest, OpeningUsesAPrivateCopy)
{
    tree.Make("outside/");
    const std::string source = Source({{"dir/doc.txt", "doc"}});
    ASSERT_EQ(::symlink(tree.Path("outside").c_str(), (source + "dir/ln").c_str()), 0);
    RunTool("tar", {"-cJf", Archive("o.tar.xz"), "."}, source);
    arc.Refresh(Archive("o.tar.xz") + "/dir");
    arc.Open("doc.txt");
    ASSERT_EQ(arc.Opened().size(), 1u);
    const std::string first = arc.Opened()[0];
    EXPECT_EQ(first.rfind(tree.Path("temp/open-"), 0), 0u) << first;
    EXPECT_EQ(ReadFile(first), "doc");
    EXPECT_EQ(std::filesystem::status(std::filesystem::path(first).parent_path()).permissions(),
              std::filesystem::perms::owner_all);
    std::ofstream(first) << "edited";
    arc.Open("doc.txt");
    ASSERT_EQ(arc.Opened().size(), 2u);
    EXPECT_NE(arc.Opened()[1], first);
    EXPECT_EQ(ReadFile(first), "edited");

    arc.Open("ln");
    EXPECT_EQ(arc.Opened().size(), 2u);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(TreeEntries(tree.Path("outside")).empty());
    EXPECT_TRUE(platform::EraseFilesAndFolder(tree.Path("temp/")));
}

// Only the selection, Copy and leaving work in an archive: nothing writes into it. CanHandle
// takes the kinds and paths into them, not a zip or a folder.
TEST_F(ArchiveHandlerTest, NothingWritesIntoTheArchive)
{
    RunTool("tar", {"-cf", Archive("w.tar"), "."}, Source({{"a", "a"}}));
    arc.Refresh(Archive("w.tar"));
    for (int code : {JobCode::CopyAs, JobCode::Move, JobCode::MoveAs, JobCode::Rename, JobCode::SetAttributes,
                     JobCode::NewFolder, JobCode::Delete, JobCode::GroupAttributes, JobCode::GroupRename,
                     JobCode::TimeStamp, JobCode::Unarchive})
        EXPECT_FALSE(arc.Handler().Offers(code)) << code;
    EXPECT_TRUE(arc.Handler().Offers(JobCode::Copy));
    EXPECT_EQ(arc.Handler().GetReceiveKind(), 0);
    EXPECT_EQ(arc.Handler().IsFileSystem(), 0);
    EXPECT_EQ(arc.Handler().CanHandle(Archive("w.tar")), 1);
    EXPECT_EQ(arc.Handler().CanHandle(Archive("w.tar") + "/any/folder"), 1);
    tree.Make("archives/z.zip", "x");
    EXPECT_EQ(arc.Handler().CanHandle(Archive("z.zip")), 0);
    EXPECT_EQ(arc.Handler().CanHandle(tree.Path("archives")), 0);
}

// Unzip in a folder unpacks every selected archive of these kinds (and zips as before) into the
// other lister's folder, asking about what is in the way.
TEST_F(ArchiveHandlerTest, UnzipUnpacksEverySelectedArchive)
{
    RunTool("tar", {"-cJf", Archive("one.tar.xz"), "."}, Source({{"from-xz/a.txt", "xz"}, {"same.txt", "xz"}}));
    RunTool("7zz", {"a", "-bd", "-bso0", Archive("two.7z"), "."}, Source({{"from-7z/b.txt", "7z"}, {"same.txt", "7z"}}));
    ShowDest();
    NamedRowsLister<DirHandler> folder;
    folder.Refresh(tree.Path("archives"));
    folder.Select({"one.tar.xz", "two.7z"});
    frame.prompts.AnswerErrorPrompt(kAnswerOk);
    folder.Run(JobCode::Unarchive, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&dest)));
    EXPECT_EQ(TreeEntries(Dest()), (std::set<std::string>{"from-xz/", "from-xz/a.txt", "from-7z/", "from-7z/b.txt",
                                                           "same.txt"}));
    EXPECT_EQ(ReadFile(Dest() + "same.txt"), "7z");
    ASSERT_EQ(frame.prompts.ErrorQuestions().size(), 1u);
    EXPECT_TRUE(Messages().empty()) << LastMessage();
}
