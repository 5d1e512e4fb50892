// The error prompt's questions for each operation and cause, and the batch answers that let one
// answer decide later items of the same cause only.
#include "core/Report.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "handlers/HandlerJob.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace moraine;
using moraine::platform::SystemError;

namespace {

// One row of the table: what goes into MakeErrorQuestion and the texts expected back. The row text
// only names the case in a failure.
struct QuestionCase {
    const char* row;
    int operation;
    ErrorCause cause;
    int error;
    const char* caption;
    const char* ok;
    const char* all;   // "" = disabled
    const char* none;  // "" = disabled
};

TEST(ErrorPrompt, CaptionAndButtonsFollowOperationAndCause)
{
    // The two batch buttons need a cause that an answer can settle: an existing target, or under
    // Delete a read-only item or a missing Trash. ReadOnly under Copy gets just Retry, so the
    // cause alone does not decide.
    const QuestionCase table[] = {
        { "copy onto an existing file", JobCode::Copy, ErrorCause::Exists, EEXIST, "Error Copying a.txt",
          "Overwrite", "Overwrite All", "Overwrite None" },
        { "move onto an existing file", JobCode::Move, ErrorCause::Exists, EEXIST, "Error Moving a.txt",
          "Overwrite", "Overwrite All", "Overwrite None" },
        { "drop moved onto an existing file", JobCode::MoveIn, ErrorCause::Exists, EEXIST,
          "Error Moving a.txt", "Overwrite", "Overwrite All", "Overwrite None" },
        { "delete a read-only file", JobCode::Delete, ErrorCause::ReadOnly, EACCES, "Error Deleting a.txt",
          "Delete", "Delete All", "Delete None" },
        { "delete what cannot go to the Trash", JobCode::Delete, ErrorCause::NoTrash, EXDEV,
          "Error Deleting a.txt", "Delete", "Delete All", "Delete None" },
        { "copy without permission only retries", JobCode::Copy, ErrorCause::Other, EACCES,
          "Error Copying a.txt", "Retry", "", "" },
        { "read-only cause outside Delete only retries", JobCode::Copy, ErrorCause::ReadOnly, EACCES,
          "Error Copying a.txt", "Retry", "", "" },
        { "full disk while moving", JobCode::Move, ErrorCause::Other, ENOSPC, "Error Moving a.txt", "Retry",
          "", "" },
        { "delete failing otherwise", JobCode::Delete, ErrorCause::Other, EBUSY, "Error Deleting a.txt",
          "Retry", "", "" },
    };
    for (const QuestionCase& c : table) {
        SCOPED_TRACE(c.row);
        ErrorQuestion q = MakeErrorQuestion("/some/folder/a.txt", c.operation, c.cause, SystemError::FromErrno(c.error));
        EXPECT_EQ(q.caption, c.caption);
        EXPECT_EQ(q.okText, c.ok);
        EXPECT_EQ(q.allText, c.all);
        EXPECT_EQ(q.noneText, c.none);
        // The message must begin with the full path, a line break and the system's text for the
        // error; more may follow.
        EXPECT_EQ(q.message.rfind("/some/folder/a.txt\n" + platform::SystemErrorText(c.error), 0), 0u) << q.message;
    }
}

TEST(ErrorPrompt, NonUtf8NamesReachTheCaptionAsBytes)
{
    // The bytes ff and fe cannot occur in UTF-8. The caption must carry them unchanged, neither
    // replaced nor dropped.
    ErrorQuestion q = MakeErrorQuestion("/f/\xff\xfe.bin", JobCode::Copy, ErrorCause::Exists,
                                        SystemError::FromErrno(EEXIST));
    EXPECT_EQ(q.caption, "Error Copying \xff\xfe.bin");
}

class Batch : public ::testing::Test {
protected:
    void SetUp() override { SetFallbackPrompts(&prompts); }
    // The pointer leads to a member of this fixture, so it has to be withdrawn before the fixture
    // is destroyed.
    void TearDown() override { SetFallbackPrompts(nullptr); }

    // Operation and error stay the same in every call, so a different outcome can come only from
    // the cause and the answers given so far.
    BatchAnswers::Next Ask(BatchAnswers& batch, ErrorCause cause)
    {
        return batch.Answer("/f/x", JobCode::Copy, cause, SystemError::FromErrno(EEXIST));
    }

    test::ScriptedPrompts prompts;
    // BatchAnswers is built on this flag and sets it to 1 when the user aborts.
    std::atomic<int> abort{0};
};

TEST_F(Batch, AllAndNoneAnswerLaterItemsOfTheirCauseOnly)
{
    BatchAnswers batch(abort);
    prompts.AnswerErrorPrompt(kAnswerAll);
    EXPECT_EQ(Ask(batch, ErrorCause::Exists), BatchAnswers::Next::Retry);
    // Overwrite All answers later existing targets without a question...
    EXPECT_EQ(Ask(batch, ErrorCause::Exists), BatchAnswers::Next::Retry);
    EXPECT_EQ(batch.Decide(ErrorCause::Exists), BatchAnswers::Decision::Force);
    // ...but never a read-only item, a Trash failure or any other error.
    EXPECT_EQ(batch.Decide(ErrorCause::ReadOnly), BatchAnswers::Decision::Ask);
    // NoTrash is still open here, so the next Ask takes the newly scripted answer, while Exists
    // keeps its own.
    EXPECT_EQ(batch.Decide(ErrorCause::NoTrash), BatchAnswers::Decision::Ask);
    prompts.AnswerErrorPrompt(kAnswerNone);
    EXPECT_EQ(Ask(batch, ErrorCause::NoTrash), BatchAnswers::Next::Skip);
    EXPECT_EQ(Ask(batch, ErrorCause::NoTrash), BatchAnswers::Next::Skip);
    EXPECT_EQ(batch.Decide(ErrorCause::Exists), BatchAnswers::Decision::Force);
    // Four calls of Ask led to two questions, one per cause; the second call for each was answered
    // from the batch.
    EXPECT_EQ(prompts.ErrorQuestions().size(), 2u);
    EXPECT_FALSE(batch.Aborted());
}

TEST_F(Batch, APlainAnswerReplacesAnEarlierAllOrNone)
{
    BatchAnswers batch(abort);
    // Store files an answer without a prompt. All and None stay in force for the cause, whereas OK
    // and Skip settle a single item and put the cause back to Ask.
    batch.Store(ErrorCause::Exists, kAnswerNone);
    EXPECT_EQ(batch.Decide(ErrorCause::Exists), BatchAnswers::Decision::Skip);
    batch.Store(ErrorCause::Exists, kAnswerOk);
    EXPECT_EQ(batch.Decide(ErrorCause::Exists), BatchAnswers::Decision::Ask);
    batch.Store(ErrorCause::Exists, kAnswerAll);
    batch.Store(ErrorCause::Exists, kAnswerSkip);
    EXPECT_EQ(batch.Decide(ErrorCause::Exists), BatchAnswers::Decision::Ask);
}

TEST_F(Batch, SkipAbortAndNobodyToAsk)
{
    BatchAnswers batch(abort);
    prompts.AnswerErrorPrompt(kAnswerSkip);
    EXPECT_EQ(Ask(batch, ErrorCause::Other), BatchAnswers::Next::Skip);
    EXPECT_FALSE(batch.Aborted());
    prompts.AnswerErrorPrompt(kAnswerAbort);
    // Abort returns Skip just as a plain skip does, so a caller has to look at Aborted() to know
    // that the whole run should end.
    EXPECT_EQ(Ask(batch, ErrorCause::Other), BatchAnswers::Next::Skip);
    EXPECT_TRUE(batch.Aborted());
    EXPECT_EQ(abort.load(), 1);

    // Without anyone to ask, nothing is overwritten.
    SetFallbackPrompts(nullptr);
    // A flag of its own is needed, because the abort above has already set the fixture's.
    std::atomic<int> flag{0};
    BatchAnswers alone(flag);
    EXPECT_EQ(Ask(alone, ErrorCause::Exists), BatchAnswers::Next::Skip);
}

}  // namespace
