// The start's question about unfinished jobs.
#include "handlers/fileops/ResumeOffer.h"

#include "core/Trace.h"
#include "platform/Messages.h"

namespace moraine {

namespace {
// Builds the question for each unfinished job and acts on the answer. Jobs come from the journals
// in the state folder; an unreadable one is set aside and reported without a question. A resumed
// job goes to the caller together with its reopened journal, a discarded one is cleaned up here,
// and any other answer falls through, leaving the journal as it is.
constexpr const char* kTraceSource = "ResumeOffer";
}  // namespace

std::string ResumeQuestionText(const InterruptedJob& job)
{
    std::string text = job.kept ? "This file operation was kept for this start when Moraine quit:\n\n"
                                : "Moraine stopped before this file operation was done:\n\n";
    text += DescribeInterruptedJob(job);
    text += "\n\nResume goes on where it stopped: files already complete are passed over, and a large file"
            " goes on from its temporary copy when its source is unchanged.\n"
            "Discard removes its temporary files; what it had done stays, and so does every source.";
    return text;
}

std::vector<ResumedJob> OfferInterruptedJobs(Prompts& prompts, const std::string& stateFolder)
{
    TRACE("OfferInterruptedJobs()");
    std::vector<ResumedJob> resumed;
    for (InterruptedJob& job : FindInterruptedJobs(stateFolder)) {
        if (!job.readable) {
            // Set aside before the report, so that the message can give the name the record now
            // has; an empty result means there is no new name, and the old path is shown.
            const std::string aside = SetAsideJournal(job);
            prompts.ReportMessage("The record of an unfinished file operation cannot be read: " + job.problem + "\n"
                                      + (aside.empty() ? job.path : aside)
                                      + "\nIt is kept under that name; no other file was touched.",
                                  MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        const int answer = prompts.ResumeQuestion(ResumeQuestionText(job));
        if (answer == Prompts::kDiscardJob) {
            TRACE("Discarding " + job.path);
            DiscardJob(job);
        } else if (answer == Prompts::kResumeJob) {
            platform::SystemError error;
            // The journal is taken before the job joins the result, so every returned entry has a
            // journal that is not null.
            std::unique_ptr<JobJournal> journal = JobJournal::Resume(job, &error);
            if (!journal) {
                prompts.ReportMessage("The file operation cannot be resumed: " + error.text + "\n" + job.path,
                                      MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
            TRACE("Resuming " + job.path);
            // The move comes last: the path is still needed for the messages above.
            resumed.push_back({ std::move(job), std::move(journal) });
        }
    }
    return resumed;
}

}  // namespace moraine
