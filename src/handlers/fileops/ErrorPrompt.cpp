// Error prompt questions and the batch answers.
#include "handlers/fileops/ErrorPrompt.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/HandlerJob.h"
#include "platform/FileAttributes.h"
#include "platform/Folder.h"
#include "platform/Paths.h"

#include <ctime>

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
    case JobCode::SplitFile:
        return "Error Splitting ";
    case JobCode::CombineFiles:
        return "Error Combining ";
    default:
        return "Error Copying ";
    }
}
std::string Grouped(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}
}  // namespace

std::string DescribeEntry(const std::string& path)
{
    const std::string plain = platform::WithoutTrailingSlash(path);
    const platform::EntryInfo info
        = platform::Folder::Open(platform::ParentPath(plain)).Info(std::string(platform::LastComponent(plain)));
    if (!info.Exists())
        return "not found";
    std::string text;
    switch (info.kind) {
    case platform::EntryType::Folder:
        text = "folder";
        break;
    case platform::EntryType::Link:
        text = "link";
        break;
    default:
        text = Grouped(info.size) + (info.size == 1 ? " byte" : " bytes");
        break;
    }
    platform::FileTimes times;
    if (!platform::ReadFileTimes(plain, times)) {
        const std::time_t seconds = static_cast<std::time_t>(times.modified.seconds);
        std::tm local{};
        char stamp[32];
        if (localtime_r(&seconds, &local) && std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local))
            text += std::string(", modified ") + stamp;
    }
    return text;
}

ErrorQuestion MakeErrorQuestion(const std::string& path, int operation, ErrorCause cause,
                                const platform::SystemError& error, const std::string& source,
                                const std::string& job)
{
    ErrorQuestion q;
    q.caption = CaptionFormat(operation) + std::string(platform::LastComponent(path));
    if (!job.empty())
        q.caption += " (" + job + ")";
    std::string text = error.text.empty() ? platform::SystemErrorText(error.code) : error.text;
    q.message = path + "\n" + text;
    if (cause == ErrorCause::ReadOnly && operation != JobCode::Delete)
        cause = ErrorCause::Other;
    switch (cause) {
    case ErrorCause::Exists:
        if (!source.empty()) {
            const bool folder = DescribeEntry(path).rfind("folder", 0) == 0;
            q.message = path + "\n" + (folder ? std::string("Folder exists") : text) + "\nExisting: "
                + DescribeEntry(path) + "\nNew: " + DescribeEntry(source);
        }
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

int ErrorPrompt(const std::string& path, int operation, ErrorCause cause, const platform::SystemError& error,
                const std::string& source, const std::string& job)
{
    TRACE("ErrorPrompt() " + path);
    return AskErrorPrompt(MakeErrorQuestion(path, operation, cause, error, source, job));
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
                                        const platform::SystemError& error, const std::string& source)
{
    switch (Decide(cause)) {
    case Decision::Force:
        return Next::Retry;
    case Decision::Skip:
        return Next::Skip;
    case Decision::Ask:
        break;
    }
    const int answer = ErrorPrompt(path, operation, cause, error, source, m_jobName);
    Store(cause, answer);
    return (answer & kAnswerOk) && !(answer & kAnswerAbort) ? Next::Retry : Next::Skip;
}

}  // namespace moraine
