// The start's question about unfinished jobs: each answer does what its button says, and a journal
// that cannot be read is reported and set aside without touching a file.
#include "handlers/HandlerJob.h"
#include "handlers/fileops/ResumeOffer.h"
#include "support/ScriptedPrompts.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

using namespace moraine;
using moraine::test::NamesIn;
using moraine::test::TempTree;
namespace fs = std::filesystem;

namespace {

// The same name has to stand on the file in dst/ and in the journal's record of it, so both take
// it from here.
constexpr const char* kTemporary = ".moraine-00000000000000c1.part";

// A copy of two files that stopped in the second, its temporary copy in dst/.
void LeaveUnfinishedCopy(TempTree& tree, bool kept)
{
    tree.Make("src/a", "a");
    tree.Make("src/b", "bb");
    tree.Make("dst/a", "a");
    tree.Make(std::string("dst/") + kTemporary, "b");
    JournalJob job{ JobCode::Copy, tree.Path("dst/"), { { tree.Path("src/a"), tree.Path("dst/a") },
                                                       { tree.Path("src/b"), tree.Path("dst/b") } } };
    // Nothing tells the journal that the job ended before it goes out of scope, so its file stays
    // in state/ as that of an unfinished job.
    std::unique_ptr<JobJournal> journal = JobJournal::Create(tree.Path("state/"), job);
    // ASSERT leaves only this helper, not the test that called it; the tests then fail at their
    // count of questions.
    ASSERT_TRUE(journal);
    journal->ItemDone(0);
    // The journal's record carries the temporary file's device and inode beside its name, so they
    // are read from the real file.
    struct stat st {};
    ::stat(tree.Path(std::string("dst/") + kTemporary).c_str(), &st);
    journal->TemporaryMade({ tree.Path("dst/b"), kTemporary, st.st_dev, st.st_ino, {}, 0 });
    if (kept)
        journal->Keep();
}

}  // namespace

TEST(ResumeOffer, EachAnswerDoesWhatItsButtonSays)
{
    struct Case {
        const char* what;
        int answer;
        bool resumed;
        bool temporaryStays;
        bool askedAgain;
    };
    // Resume leaves the temporary copy for the job to go on with, Discard removes it, and Later
    // changes nothing, so that the next start asks again.
    const Case cases[] = {
        { "Resume", Prompts::kResumeJob, true, true, false },
        { "Discard", Prompts::kDiscardJob, false, false, false },
        { "Later", Prompts::kResumeLater, false, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        LeaveUnfinishedCopy(tree, false);
        test::ScriptedPrompts prompts;
        prompts.AnswerResume(c.answer);
        // resumed has to outlive the second offer below: it owns the journal, and a held journal
        // is not offered again.
        std::vector<ResumedJob> resumed = OfferInterruptedJobs(prompts, tree.Path("state/"));
        ASSERT_EQ(prompts.ResumeQuestions().size(), 1u);
        const std::string question = prompts.ResumeQuestions().front();
        EXPECT_NE(question.find("Moraine stopped before this file operation was done"), std::string::npos);
        EXPECT_NE(question.find("Copy 2 items from " + tree.Path("src/") + " to " + tree.Path("dst/")), std::string::npos)
            << question;
        EXPECT_NE(question.find("1 item of 2 done"), std::string::npos) << question;
        ASSERT_EQ(resumed.size(), c.resumed ? 1u : 0u);
        if (c.resumed) {
            ASSERT_TRUE(resumed[0].journal);
            // Item 0 is src/a, marked done before the stop; the temporary copy is looked up by its
            // target, dst/b.
            EXPECT_TRUE(resumed[0].journal->ItemWasDone(0));
            EXPECT_TRUE(resumed[0].journal->TakeLeft(tree.Path("dst/b")));
        }
        EXPECT_EQ(tree.Exists(std::string("dst/") + kTemporary), c.temporaryStays);
        // Checked for each answer: even Discard leaves the finished dst/a and the source alone.
        EXPECT_EQ(tree.Read("dst/a"), "a");
        EXPECT_EQ(tree.Read("src/b"), "bb");
        // Held by the job that resumes it; asked again only when it was left for later.
        test::ScriptedPrompts next;
        OfferInterruptedJobs(next, tree.Path("state/"));
        EXPECT_EQ(next.ResumeQuestions().size(), c.askedAgain ? 1u : 0u);
    }
}

TEST(ResumeOffer, AJobKeptAtTheQuitIsOfferedAsKept)
{
    TempTree tree;
    LeaveUnfinishedCopy(tree, true);
    test::ScriptedPrompts prompts;
    OfferInterruptedJobs(prompts, tree.Path("state/"));
    ASSERT_EQ(prompts.ResumeQuestions().size(), 1u);
    EXPECT_NE(prompts.ResumeQuestions()[0].find("kept for this start when Moraine quit"), std::string::npos);
}

TEST(ResumeOffer, AnUnreadableJournalIsReportedAndSetAside)
{
    TempTree tree;
    tree.Make("dst/" + std::string(kTemporary), "b");
    // The first line is complete and one byte follows it, so the journal ends before it describes
    // a job.
    tree.Make("state/jobs/job-1.journal", "MORAINE-JOB-JOURNAL 1\n\x05");
    test::ScriptedPrompts prompts;
    EXPECT_TRUE(OfferInterruptedJobs(prompts, tree.Path("state/")).empty());
    EXPECT_TRUE(prompts.ResumeQuestions().empty());
    // The report comes as a plain message, since with no job to read there is nothing to resume or
    // discard.
    ASSERT_EQ(prompts.Questions().size(), 1u);
    const std::string message = prompts.Questions()[0].text;
    EXPECT_NE(message.find("cannot be read: The journal was cut short before its job was written."), std::string::npos)
        << message;
    EXPECT_NE(message.find(tree.Path("state/jobs/job-1.journal.unreadable")), std::string::npos) << message;
    EXPECT_NE(message.find("It is kept under that name; no other file was touched."), std::string::npos);
    EXPECT_EQ(NamesIn(tree.Path("state/jobs")), std::vector<std::string>{ "job-1.journal.unreadable" });
    // Without a readable journal nothing says which job the temporary copy belongs to, so it has
    // to stay.
    EXPECT_TRUE(tree.Exists("dst/" + std::string(kTemporary)));
}
