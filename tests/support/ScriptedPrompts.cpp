// Scripted answers.
#include "support/ScriptedPrompts.h"

namespace moraine::test {

void ScriptedPrompts::AnswerNext(int button)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(button);
}

int ScriptedPrompts::ReportMessage(const std::string& text, unsigned style)
{
    std::lock_guard lock(m_mutex);
    m_asked.push_back({text, style});
    if (m_answers.empty())
        return IDOK;
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::vector<ScriptedPrompts::Asked> ScriptedPrompts::Questions() const
{
    std::lock_guard lock(m_mutex);
    return m_asked;
}

}  // namespace moraine::test
