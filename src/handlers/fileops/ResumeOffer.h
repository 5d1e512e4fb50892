// The start's question about the copies, moves and deletes an earlier run did not finish: each
// one is put to the user with what it was doing and how far it came, to Resume (its journal is
// taken over for the job that runs it again), Discard (its temporary files go; what it had put in
// place stays, and so does every source) or decide Later (the box closed: asked again at the next
// start). A journal that cannot be read is reported and set aside whole.
#pragma once

#include "handlers/fileops/JobJournal.h"
#include "platform/Prompts.h"

#include <memory>
#include <string>
#include <vector>

namespace moraine {

struct ResumedJob {
    InterruptedJob interrupted;
    std::unique_ptr<JobJournal> journal;  // taken over and held: hand it to the job that runs it
};

// Asks about every job in `stateFolder`'s journals that no running Moraine holds. Main thread
// (the questions go through `prompts`).
std::vector<ResumedJob> OfferInterruptedJobs(Prompts& prompts, const std::string& stateFolder);

// The question's text for `job`.
std::string ResumeQuestionText(const InterruptedJob& job);

}  // namespace moraine
