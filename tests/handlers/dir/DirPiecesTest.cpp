// Split file and Combine files as the folder handler's jobs: the selection of one lister into the
// folder of the other, the size dialog, the messages, and where the commands do nothing.
#include "handlers/BulkFixture.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace moraine;
using namespace moraine::test;

namespace {

std::string Pattern(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i / 4096) * 7 + i % 251);
    return s;
}

class DirPieces : public testing::Test {
protected:
    DirPieces()
        : frame(source.cache)
    {
        frame.relay.SetListViews({ source.list.Handle() });
        tree.Make("src/big", Pattern(5u << 20));
        tree.Make("src/small", "tiny");
        tree.Make("dst/", "");
        source.Refresh(tree.Path("src"));
        target.Refresh(tree.Path("dst"));
    }
    void RunOn(int code) { source.Run(code, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&target))); }

    TempTree tree;
    DirLister source;
    DirLister target;
    BulkFrame frame;
};

TEST_F(DirPieces, SplitAsksThePieceSizeThenCombineJoinsThePiecesBack)
{
    SelectRows(source, { "big" });
    frame.prompts.AnswerSplit("2 MiB");
    RunOn(JobCode::SplitFile);
    ASSERT_EQ(frame.prompts.SplitFormsShown().size(), 1u);
    EXPECT_EQ(frame.prompts.SplitFormsShown()[0].fileName, "big");
    EXPECT_EQ(frame.prompts.SplitFormsShown()[0].fileSize, 5u << 20);
    EXPECT_EQ(NamesIn(tree.Path("dst")), (Names { "big.001", "big.002", "big.003", "big.sha256" }));
    EXPECT_TRUE(SelectedKeys(source).empty());
    EXPECT_TRUE(frame.prompts.Questions().empty());

    // Combine from the pieces' folder back into the first one, under a new name there.
    std::filesystem::rename(tree.Path("src/big"), tree.Path("src/original"));
    target.Refresh(tree.Path("dst"), 1);
    source.Refresh(tree.Path("src"), 1);
    SelectRows(target, { "big.002" });  // any piece stands for the set
    target.Run(JobCode::CombineFiles, reinterpret_cast<std::intptr_t>(static_cast<Lister*>(&source)));
    EXPECT_TRUE(frame.prompts.Questions().empty());
    EXPECT_EQ(ReadFile(tree.Path("src/big")), Pattern(5u << 20));
}

TEST_F(DirPieces, TheMessagesOfWhatCannotBeDone)
{
    // A file not larger than one piece.
    SelectRows(source, { "small" });
    frame.prompts.AnswerSplit("100 MiB");
    RunOn(JobCode::SplitFile);
    ASSERT_EQ(frame.prompts.Questions().size(), 1u);
    EXPECT_NE(frame.prompts.Questions()[0].text.find("not larger than one piece"), std::string::npos);
    // A text that is no size is refused and asked again; Cancel then ends the command.
    frame.prompts.AnswerSplit("lots");
    frame.prompts.AnswerSplit(std::nullopt);
    RunOn(JobCode::SplitFile);
    ASSERT_EQ(frame.prompts.Questions().size(), 2u);
    EXPECT_NE(frame.prompts.Questions()[1].text.find("\"lots\" is no piece size"), std::string::npos);
    // A gap is named before anything is written.
    tree.Make("src/p.001", "1");
    tree.Make("src/p.003", "3");
    source.Refresh(tree.Path("src"), 1);
    source.Run(JobCode::SelectNone);
    SelectRows(source, { "p.001" });
    RunOn(JobCode::CombineFiles);
    ASSERT_EQ(frame.prompts.Questions().size(), 3u);
    EXPECT_NE(frame.prompts.Questions()[2].text.find("p.002 is missing"), std::string::npos);
    EXPECT_EQ(NamesIn(tree.Path("dst")), Names {});
    // Nothing selected is said on the status line.
    source.Run(JobCode::SelectNone);
    RunOn(JobCode::SplitFile);
    ASSERT_FALSE(frame.StatusTexts().empty());
    EXPECT_EQ(frame.StatusTexts().back(), "Split file: nothing is selected");
}

TEST_F(DirPieces, OfferedInFoldersOnly)
{
    EXPECT_TRUE(source.Handler().Offers(JobCode::SplitFile));
    EXPECT_TRUE(source.Handler().Offers(JobCode::CombineFiles));
    source.Refresh("");
    EXPECT_FALSE(source.Handler().Offers(JobCode::SplitFile));
    EXPECT_FALSE(source.Handler().Offers(JobCode::CombineFiles));
    EXPECT_FALSE(source.Handler().Offers(JobCode::Filter));
}

}  // namespace
