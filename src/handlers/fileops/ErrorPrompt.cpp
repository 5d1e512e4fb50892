// Error prompt questions and the batch answers.
#include "handlers/fileops/ErrorPrompt.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/HandlerJob.h"
#include "platform/Paths.h"

namespace moraine {

namespace {
constexpr const char* kTraceSource = "BaseHandler";

const char* CaptionFormat(int operation)
{
    switch (operation) {
    case JobCode::Delete:
        return "Error Deleting ";
    case JobCode::Move:
    case JobCode::MoveAs:
    case JobCode::MoveIn:
        return "Error Moving ";
    default:
        return "Error Copying ";
    }
}
}  // namespace

ErrorQuestion MakeErrorQuestion(const std::string& path, int operation, ErrorCause cause,
                                const platform::SystemError& error)
{
    ErrorQuestion q;
    q.caption = CaptionFormat(operation) + std::string(platform::LastComponent(path));
    std::string text = error.text.empty() ? platform::SystemErrorText(error.code) : error.text;
    q.message = path + "\n" + text;
    if (cause == ErrorCause::ReadOnly && operation != JobCode::Delete)
        cause = ErrorCause::Other;
    switch (cause) {
    case ErrorCause::Exists:
        q.okText = "Overwrite";
        q.allText = "Overwrite All";
        q.noneText = "Overwrite None";
        break;
    case ErrorCause::NoTrash:
        q.message = path + "\n" + text + " (it cannot go to the Trash: Delete removes it for good)";
        [[fallthrough]];
    case ErrorCause::ReadOnly:
        q.okText = "Delete";
        q.allText = "Delete All";
        q.noneText = "Delete None";
        break;
    case ErrorCause::Other:
        q.okText = "Retry";
        break;
    }
    return q;
}

int ErrorPrompt(const std::string& path, int operation, ErrorCause cause, const platform::SystemError& error)
{
    TRACE("ErrorPrompt() " + path);
    return AskErrorPrompt(MakeErrorQuestion(path, operation, cause, error));
}

BatchAnswers::Bits& BatchAnswers::For(ErrorCause cause)
{
    switch (cause) {
    case ErrorCause::Exists:
        return m_exists;
    case ErrorCause::ReadOnly:
        return m_readOnly;
    case ErrorCause::NoTrash:
        return m_noTrash;
    case ErrorCause::Other:
        break;
    }
    return m_other;
}

const BatchAnswers::Bits& BatchAnswers::For(ErrorCause cause) const
{
    return const_cast<BatchAnswers*>(this)->For(cause);
}

BatchAnswers::Decision BatchAnswers::Decide(ErrorCause cause) const
{
    const Bits& bits = For(cause);
    if (bits.all)
        return Decision::Force;
    if (bits.none)
        return Decision::Skip;
    return Decision::Ask;
}

void BatchAnswers::Store(ErrorCause cause, int answer)
{
    if (answer & kAnswerAbort)
        m_abort.store(1);
    if (cause == ErrorCause::Other)
        return;
    Bits& bits = For(cause);
    bits.all = (answer & 2) != 0;
    bits.none = (answer & kAnswerNone) != 0;
}

BatchAnswers::Next BatchAnswers::Answer(const std::string& path, int operation, ErrorCause cause,
                                        const platform::SystemError& error)
{
    switch (Decide(cause)) {
    case Decision::Force:
        return Next::Retry;
    case Decision::Skip:
        return Next::Skip;
    case Decision::Ask:
        break;
    }
    const int answer = ErrorPrompt(path, operation, cause, error);
    Store(cause, answer);
    return (answer & kAnswerOk) && !(answer & kAnswerAbort) ? Next::Retry : Next::Skip;
}

}  // namespace moraine
