// Prompts for tests: answers from a script, in order, and records every question asked.
#pragma once

#include "platform/Prompts.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace moraine::test {

class ScriptedPrompts : public Prompts {
public:
    struct Asked {
        std::string text;
        unsigned style;
    };

    // Queues the answer to the next ReportMessage; with none queued the answer is IDOK.
    void AnswerNext(int button);

    int ReportMessage(const std::string& text, unsigned style) override;

    std::vector<Asked> Questions() const;

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<Asked> m_asked;
};

}  // namespace moraine::test
