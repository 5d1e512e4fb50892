// The handler base's working defaults: selecting all, none and by pattern, the path and the labels.
#include "HandlerFixtures.h"

#include "core/ItemTable.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <optional>

using namespace moraine;
using namespace moraine::test;

namespace {

// A lister showing "..", two text files and a document, with the base handler current.
class Selection : public testing::Test {
protected:
    Selection()
    {
        // The registration points at a member of this fixture, so the destructor has to take it
        // back; its body runs before the members are destroyed.
        SetFallbackPrompts(&prompts);
        handler = &lister.Install<BaseHandler>();
        Fill(true);
    }
    ~Selection() override { SetFallbackPrompts(nullptr); }

    // Appends rows without clearing the table, so a second call needs Clear() first. With false
    // the same names go under "Path" and the table has no "Name" column.
    void Fill(bool withName)
    {
        ItemTable& table = lister.List().Table();
        if (withName)
            table.DefineColumns({{"Name", ColumnKind::Text, 20, 0}});
        else
            table.DefineColumns({{"Path", ColumnKind::Text, 20, 0}});
        const char* column = withName ? "Name" : "Path";
        // These flags mark the row that SelectAll and the pattern "*" leave unselected in the
        // tests below.
        table.AddRow(RowFlag::Folder | RowFlag::Parent | RowFlag::NoOp, -1, {{column, ".."}});
        for (const char* name : {"a.txt", "B.TXT", "c.doc"})
            table.AddRow(0, -1, {{column, name}});
    }

    // The display names of the selected rows, in display order.
    std::vector<std::string> Selected()
    {
        const ItemTable& table = lister.List().Table();
        std::vector<std::string> names;
        for (int row = 0; row < table.RowCount(); ++row) {
            if (table.IsSelected(row))
                names.push_back(table.Key(row));
        }
        return names;
    }

    void SelectByName(const std::string& name)
    {
        ItemTable& table = lister.List().Table();
        // The name has to be in the table already; an unknown one is not reported here.
        table.SetSelected(table.DisplayIndexOf(name), true);
    }

    int Recounts()
    {
        // Pumps the queue first so that posted notices are in the log before they are counted. The
        // count runs from the start of the test and is not reset between calls.
        ProcessMessages();
        return static_cast<int>(log.Of("L", UM_RECOUNT).size());
    }

    ScriptedPrompts prompts;
    // Declared before the lister, which logs into it, so that it is also destroyed after it.
    MessageLog log;
    TestLister lister{log, "L"};
    BaseHandler* handler = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(Selection, AllAndNoneCoverEveryRowAndRecount)
{
    handler->SelectAll();
    EXPECT_EQ(Selected(), (Names{"a.txt", "B.TXT", "c.doc"})) << "\"..\" is never selected";
    handler->SelectNone();
    EXPECT_EQ(Selected(), Names{});
    EXPECT_EQ(Recounts(), 2);
}

TEST_F(Selection, SingleSelectListIgnoresAllButStillRecounts)
{
    lister.List().SetSingleSelect(true);
    SelectByName("c.doc");
    // In a single-select list neither call touches the selection, so "c.doc" survives SelectNone
    // as well, yet both send their recount.
    handler->SelectAll();
    handler->SelectNone();
    EXPECT_EQ(Selected(), Names{"c.doc"});
    EXPECT_EQ(Recounts(), 2);
}

struct PatternCase {
    const char* label;
    const char* preselected;  // null: nothing
    // An empty optional is Cancel, which is not the same as confirming an empty text.
    std::optional<std::string> typed;  // nothing: Cancel
    Names selected;
    int recounts;
};

// For "*t" against "a.txt" the first "t" comes right after the dot and leaves "xt" over, so the
// star has to go on to the last "t". A pattern without a match still recounts once; Cancel does
// not.
const PatternCase kPatternCases[] = {
    {"StarSelectsEveryRowButTheParent", nullptr, "*", {"a.txt", "B.TXT", "c.doc"}, 1},
    {"CaseIgnored", nullptr, "*.txt", {"a.txt", "B.TXT"}, 1},
    {"StarTakesMoreThanItsFirstChance", nullptr, "*t", {"a.txt", "B.TXT"}, 1},
    {"OnlyAddsToTheSelection", "c.doc", "*.txt", {"a.txt", "B.TXT", "c.doc"}, 1},
    {"NoMatchKeepsEarlierSelection", "a.txt", "*.xyz", {"a.txt"}, 1},
    {"CancelChangesNothing", "a.txt", std::nullopt, {"a.txt"}, 0},
};

// GoogleTest finds this overload through the parameter's type and prints the label instead of the
// raw bytes.
void PrintTo(const PatternCase& c, std::ostream* out)
{
    *out << c.label;
}

class SelectPatternCases : public Selection, public testing::WithParamInterface<PatternCase> {};

TEST_P(SelectPatternCases, AddsMatchingRows)
{
    const PatternCase& c = GetParam();
    if (c.preselected)
        SelectByName(c.preselected);
    prompts.AnswerInputBox(c.typed);
    handler->SelectPattern();

    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(Recounts(), c.recounts);
    auto asked = prompts.NameQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, ScriptedPrompts::NameAsked::InputBox);
    EXPECT_EQ(asked[0].caption, "Select Pattern");
    EXPECT_EQ(asked[0].prompt, "Enter pattern:");
    EXPECT_EQ(asked[0].text, "");
}

INSTANTIATE_TEST_SUITE_P(Table, SelectPatternCases, testing::ValuesIn(kPatternCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Selection, PatternWithoutNameColumnAsksNothing)
{
    // The constructor has already filled the table under "Name", so those rows and columns have to
    // go first.
    lister.List().Table().Clear();
    Fill(false);
    prompts.AnswerInputBox("*");
    handler->SelectPattern();
    EXPECT_TRUE(prompts.NameQuestions().empty());
    EXPECT_EQ(Selected(), Names{});
    EXPECT_EQ(Recounts(), 0);
}

// The path box and the labels hear of the path and the status texts; once the lister window is
// gone the handler sends nothing (and touches nothing of the lister).
TEST(BaseHandlerNotices, PathAndLabelsReachTheLister)
{
    MessageLog log;
    // Held by pointer so that the lister can be destroyed while the handler still exists.
    auto lister = std::make_unique<TestLister>(log, "L");
    BaseHandler handler(lister.get(), nullptr);
    EXPECT_EQ(handler.CurrentPath(), "");

    handler.SetPath("/srv/data/");
    handler.SetStatusText("Reading directory", "12 MB");
    EXPECT_EQ(handler.CurrentPath(), "/srv/data/");
    auto path = log.Of("L", UM_SETPATHTEXT);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].text, "/srv/data/");
    auto labels = log.Of("L", UM_SETLABELS);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "Reading directory|12 MB");

    lister.reset();
    // The log keeps its single label entry from before, while the handler's own path still
    // changes.
    handler.SetStatusText("late", "");
    handler.SetPath("/srv/");
    EXPECT_EQ(log.Of("L", UM_SETLABELS).size(), 1u);
    EXPECT_EQ(handler.CurrentPath(), "/srv/");
}

}  // namespace
