// The extraction conversation with unzip.
#include "archive/infozip/ZipExtract.h"

#include "core/Trace.h"
#include "archive/infozip/InfoZip.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "ZipHandler";

// unzip's question before it replaces an existing file, and the one after a failed write. Both
// are recognised by their whole fixed text: a name may hold ":" and "?" itself.
constexpr std::string_view kReplacePrefix = "replace ";
constexpr std::string_view kReplaceSuffix = "? [y]es, [n]o, [A]ll, [N]one, [r]ename: ";
constexpr std::string_view kDiskFullSuffix = ":  write error (disk full?).  Continue? (y/n/^C) ";
constexpr std::string_view kNoPassword = "unable to get password";

enum class Overwrite { Ask, Always, Never };

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

// Takes the complete lines from the front of `buffer`.
std::vector<std::string> TakeLines(std::string& buffer)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(buffer.substr(start, end - start));
    buffer.erase(0, start);
    return lines;
}

// A result line of unzip: "  inflating: a.txt", " extracting: b", "   creating: d/", aligned so
// that the colon is the twelfth character.
bool IsResultLine(const std::string& line)
{
    return line.size() > 13 && line[11] == ':' && line[12] == ' ' && line[0] == ' '
           && line.find_first_not_of(' ') < 11;
}

// The member a "skipping: name   unable to get password" line is about.
std::optional<std::string> EncryptedMember(const std::string& line)
{
    const std::size_t reason = line.rfind(kNoPassword);
    const std::size_t colon = line.find("skipping: ");
    if (reason == std::string::npos || colon == std::string::npos || colon > reason)
        return std::nullopt;
    return Trim(std::string_view(line).substr(colon + 10, reason - colon - 10));
}

// A name unzip wrote into the destination that may be removed: inside it, never above it.
bool InsideDestination(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

// The runs of one request: each list of member patterns fits the argument limit.
std::vector<std::vector<std::string>> Runs(const std::vector<std::string>& members, std::size_t fixedBytes,
                                           std::size_t limit)
{
    std::vector<std::vector<std::string>> runs;
    if (members.empty()) {
        runs.emplace_back();
        return runs;
    }
    std::size_t used = fixedBytes;
    for (const std::string& member : members) {
        std::string pattern = infozip::LiteralMember(member);
        const std::size_t cost = pattern.size() + 1 + sizeof(char*);
        if (runs.empty() || (used + cost > limit && !runs.back().empty())) {
            runs.emplace_back();
            used = fixedBytes;
        }
        runs.back().push_back(std::move(pattern));
        used += cost;
    }
    return runs;
}

class Conversation {
public:
    Conversation(const ExtractRequest& request, const ExtractCallbacks& callbacks, ExtractResult& result)
        : m_request(request), m_callbacks(callbacks), m_result(result)
    {
        if (request.neverOverwrite || !callbacks.askReplace)
            m_overwrite = Overwrite::Never;
    }

    // One run of unzip over `patterns`; false when the extraction must not go on.
    bool Run(const std::vector<std::string>& patterns)
    {
        platform::ChildProcess child;
        platform::ChildLaunch launch = infozip::Launch(infozip::kUnzip);
        platform::SystemError error;
        std::string archive;
        if (launch.program.empty() || !infozip::PassArchive(child, m_request.archive, archive, &error)) {
            m_result.startFailure = launch.program.empty() ? infozip::StartFailure(infozip::kUnzip, error)
                                                         : m_request.archive + "\n\n" + error.text;
            return false;
        }
        m_archiveArgument = archive;
        launch.workingFolder = m_request.destination;
        launch.inputPipe = true;
        // A never-overwrite request hears each question and answers no, so that the files it
        // kept can be named; -n would keep them without a word.
        if (m_overwrite == Overwrite::Never && !m_request.neverOverwrite)
            launch.arguments.push_back("-n");
        else if (m_overwrite == Overwrite::Always)
            launch.arguments.push_back("-o");
        launch.arguments.push_back(archive);
        launch.arguments.insert(launch.arguments.end(), patterns.begin(), patterns.end());
        if (!child.Start(launch, &error)) {
            m_result.startFailure = infozip::StartFailure(infozip::kUnzip, error);
            return false;
        }
        m_result.started = true;
        TRACE("unzip run");
        const bool goOn = Talk(child);
        const platform::ExitStatus status = child.Wait();
        Handle(child);
        if (status.Exited())
            m_result.exitCode = std::max(m_result.exitCode, status.code);
        else if (!m_result.aborted)
            m_result.exitCode = std::max(m_result.exitCode, 128 + status.signal);
        RemovePartial();
        return goOn && !m_result.aborted && !m_result.diskFull;
    }

private:
    bool Talk(platform::ChildProcess& child)
    {
        using namespace std::chrono_literals;
        while (true) {
            if (m_callbacks.aborted && m_callbacks.aborted()) {
                // unzip may be in the middle of a file: it is stopped first, and the file it was
                // writing goes with it.
                child.Pause();
                m_halfWritten = child.FilesOpenForWriting();
                Stop(child);
                return false;
            }
            const platform::ChildProcess::ReadState state = child.Read(100ms);
            Handle(child);
            if (std::optional<std::string> answer = Question(child.Errors())) {
                if (answer->empty()) {
                    Stop(child);
                    return false;
                }
                child.Errors().clear();
                child.Write(*answer);
            }
            if (state == platform::ChildProcess::ReadState::Ended)
                return true;
        }
    }

    void Stop(platform::ChildProcess& child)
    {
        // unzip waits at a question before it opens the file: killed there, it leaves nothing half
        // written.
        TRACE("unzip aborted");
        m_result.aborted = true;
        child.Kill();
    }

    // The lines that came so far.
    void Handle(platform::ChildProcess& child)
    {
        for (const std::string& line : TakeLines(child.Output())) {
            if (IsResultLine(line)) {
                if (m_callbacks.progress)
                    m_callbacks.progress(TrimmedLine(line));
            } else if (!line.starts_with("Archive:  ") && !Trim(line).empty()) {
                Note(line);
            }
        }
        for (const std::string& line : TakeLines(child.Errors())) {
            // The answer to a question ends its line: what is left of it is no message.
            std::string rest = line;
            if (rest.starts_with(kReplacePrefix) && rest.find(kReplaceSuffix) != std::string::npos)
                continue;
            if (const std::size_t at = rest.find(kDiskFullSuffix); at != std::string::npos)
                rest = rest.substr(0, at) + ":  write error (disk full?)";
            if (!Trim(rest).empty())
                Note(rest);
        }
    }

    void Note(const std::string& line)
    {
        if (std::optional<std::string> member = EncryptedMember(line)) {
            m_result.encrypted.push_back(*member);
            return;
        }
        if (line.find("probably truncated") != std::string::npos)
            return;  // the partial file is removed; the write error says why
        m_result.lines.push_back(infozip::ToolLines(Trim(line), m_archiveArgument, m_request.archive));
    }

    // The answer to a question waiting in `pending` (what is left after the complete lines); no
    // answer while there is no question; an empty answer stops unzip.
    std::optional<std::string> Question(const std::string& pending)
    {
        if (pending.starts_with(kReplacePrefix) && EndsWith(pending, kReplaceSuffix)) {
            const std::string name = pending.substr(
                kReplacePrefix.size(), pending.size() - kReplacePrefix.size() - kReplaceSuffix.size());
            return Replace(name);
        }
        if (EndsWith(pending, kDiskFullSuffix)) {
            m_result.diskFull = true;
            m_partial = pending.substr(0, pending.size() - kDiskFullSuffix.size());
            m_result.lines.push_back(m_partial + ":  write error (disk full?)");
            return std::string("n\n");
        }
        return std::nullopt;
    }

    std::string Replace(const std::string& name)
    {
        switch (m_overwrite) {
        case Overwrite::Always:
            return "y\n";
        case Overwrite::Never:
            if (m_request.neverOverwrite)
                m_result.placement.kept.push_back(name);
            return "n\n";
        case Overwrite::Ask:
            break;
        }
        const int answer = m_callbacks.askReplace(name);
        switch (answer) {
        case kAnswerOk:
            return "y\n";
        case kAnswerAll:
            m_overwrite = Overwrite::Always;
            return "A\n";
        case kAnswerNone:
            // unzip goes on with the rest and keeps every existing file.
            m_overwrite = Overwrite::Never;
            return "N\n";
        case kAnswerAbort:
            return std::string();
        default:
            return "n\n";
        }
    }

    // A file unzip could not finish because the disk was full goes: a truncated copy is no copy.
    void RemovePartial()
    {
        if (!m_halfWritten.empty()) {
            const std::optional<std::string> real = platform::RealPath(m_request.destination);
            const std::string inside = real ? platform::WithTrailingSlash(*real) : std::string();
            for (const std::string& file : m_halfWritten) {
                if (!inside.empty() && file.starts_with(inside))
                    platform::RemoveRegularFile(file);
            }
            m_halfWritten.clear();
        }
        if (m_partial.empty() || !InsideDestination(m_partial))
            return;
        platform::RemoveRegularFile(platform::JoinPath(m_request.destination, m_partial));
        m_partial.clear();
    }

    const ExtractRequest& m_request;
    const ExtractCallbacks& m_callbacks;
    ExtractResult& m_result;
    Overwrite m_overwrite = Overwrite::Ask;
    std::string m_archiveArgument;
    std::string m_partial;
    std::vector<std::string> m_halfWritten;  // files unzip was writing when it was stopped
};

}  // namespace

std::string ErrorCodeText(const char* program, int code, const std::string& lines)
{
    return std::string(program) + " returned errorcode " + std::to_string(code) + ".\n\n" + lines;
}

std::string ExtractReport(const ExtractResult& result)
{
    auto joined = [](const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    };
    std::string text;
    if (!result.startFailure.empty())
        return result.startFailure;
    const bool onlyPasswords = result.lines.empty() && !result.encrypted.empty();
    if (((result.exitCode >= 1 && !result.aborted) || result.diskFull) && !onlyPasswords)
        text = ErrorCodeText(infozip::kUnzip, result.exitCode, joined(result.lines));
    if (!result.encrypted.empty()) {
        if (!text.empty())
            text += "\n";
        text += "Skipped, as they need a password:\n" + joined(result.encrypted);
    }
    if (const std::string placed = PlacementReport(result.placement); !placed.empty()) {
        if (!text.empty())
            text += "\n";
        text += placed;
    }
    return text;
}

std::string TrimmedLine(const std::string& line)
{
    return Trim(line);
}

ExtractResult ExtractMembers(const ExtractRequest& request, const ExtractCallbacks& callbacks)
{
    TRACE("ExtractMembers()");
    ExtractResult result;
    Conversation conversation(request, callbacks, result);
    // The program, its options, the archive argument and the environment come on top of the names.
    const std::size_t limit = request.argumentLimit ? request.argumentLimit : platform::ArgumentSpace();
    const std::size_t fixedBytes = request.argumentLimit ? 0 : 4096;
    for (const std::vector<std::string>& patterns : Runs(request.members, fixedBytes, limit)) {
        if (!conversation.Run(patterns))
            break;
    }
    TRACE("ExtractMembers() done");
    return result;
}

ExtractResult ExtractAndPlace(const ExtractRequest& request, const ExtractCallbacks& callbacks)
{
    TRACE("ExtractAndPlace()");
    platform::SystemError error;
    StagingFolder staging = StagingFolder::Make(request.destination, &error);
    if (!staging.IsMade()) {
        ExtractResult result;
        result.startFailure = "Cannot make a folder to unpack into in " + platform::WithTrailingSlash(request.destination)
                              + "\n\n" + error.text;
        return result;
    }
    // The staging folder is new and empty: unzip meets nothing there, and asks nothing.
    ExtractRequest staged = request;
    staged.destination = staging.Path();
    staged.neverOverwrite = false;
    ExtractCallbacks extracting;
    extracting.progress = callbacks.progress;
    extracting.aborted = callbacks.aborted;
    ExtractResult result = ExtractMembers(staged, extracting);
    if (!result.startFailure.empty() || result.aborted)
        return result;
    PlacementCallbacks placing;
    if (!request.neverOverwrite)
        placing.askReplace = callbacks.askReplace;
    placing.aborted = callbacks.aborted;
    placing.added = callbacks.added;
    result.placement = PlaceStaged(platform::WithTrailingSlash(staging.Path()) + request.within, request.destination,
                                   placing);
    result.aborted = result.placement.aborted;
    TRACE("ExtractAndPlace() done");
    return result;
}

}  // namespace moraine
