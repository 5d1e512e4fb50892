// A user function's argument line expanded, and its program run on the lister's worker.
#include "handlers/UserRun.h"

#include "core/ConnectionLog.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/BaseHandler.h"
#include "handlers/HandlerJob.h"
#include "platform/ChildProcess.h"
#include "platform/Window.h"
#include "platform/Paths.h"

#include <algorithm>
#include <chrono>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "UserRun";
constexpr std::chrono::milliseconds kReadSlice { 100 };

// A word of the line: its text with each placeholder kept as a 0 byte and its letter in `marks`.
struct Word {
    std::string text;
    std::string marks;
};

bool SplitWords(std::string_view line, bool placeholders, std::vector<Word>& words, std::string& error)
{
    Word word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote == 0 && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(std::move(word));
            word = {};
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '%' && placeholders) {
            if (i + 1 >= line.size()) {
                error = "the arguments end with a lone %";
                return false;
            }
            const char what = line[++i];
            if (what == '%') {
                word.text += '%';
                continue;
            }
            if (std::string_view("snSdDa").find(what) == std::string_view::npos) {
                error = std::string("unknown placeholder %") + what;
                return false;
            }
            word.text += '\0';
            word.marks += what;
            continue;
        }
        if (quote == 0 && (c == '\'' || c == '"')) {
            quote = c;
            continue;
        }
        if (quote != 0 && c == quote) {
            quote = 0;
            continue;
        }
        if (c == '\\' && quote != '\'' && i + 1 < line.size()) {
            word.text += line[++i];
            continue;
        }
        word.text += c;
    }
    if (quote != 0) {
        error = "a quote in the arguments is not closed";
        return false;
    }
    if (inWord)
        words.push_back(std::move(word));
    return true;
}

bool IsList(char what)
{
    return what == 's' || what == 'n' || what == 'S';
}

// The word with every placeholder replaced; the list placeholder (if any) by `item`.
std::string Fill(const Word& word, const UserRunContext& context, std::string_view extra, const std::string& item)
{
    std::string out;
    std::size_t mark = 0;
    for (const char c : word.text) {
        if (c != '\0') {
            out += c;
            continue;
        }
        const char what = word.marks[mark++];
        if (IsList(what))
            out += item;
        else if (what == 'd')
            out += platform::WithoutTrailingSlash(context.sourceFolder);
        else if (what == 'D')
            out += platform::WithoutTrailingSlash(context.destinationFolder);
        else if (what == 'a')
            out += extra;
    }
    return out;
}

std::vector<std::string> NamesOf(const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    for (const std::string& path : paths)
        names.emplace_back(platform::LastComponent(path));
    return names;
}

bool ExpandWord(const Word& word, const UserRunContext& context, std::string_view extra,
    const std::vector<std::string>& extraWords, ExpandedArguments& out)
{
    char list = 0;
    for (const char what : word.marks) {
        if (IsList(what)) {
            if (list != 0) {
                out.error = "a word of the arguments may hold only one of %s, %n and %S";
                return false;
            }
            list = what;
        }
        if (what == 'd' && context.sourceFolder.empty()) {
            out.error = "the source lister shows no folder (%d)";
            return false;
        }
        if (what == 'D' && context.destinationFolder.empty()) {
            out.error = "the destination lister shows no folder (%D)";
            return false;
        }
    }
    // %a standing alone is the asked-for words, as many arguments as they are.
    if (word.marks == "a" && word.text.size() == 1) {
        out.arguments.insert(out.arguments.end(), extraWords.begin(), extraWords.end());
        return true;
    }
    if (list == 0) {
        out.arguments.push_back(Fill(word, context, extra, {}));
        return true;
    }
    const std::vector<std::string> items
        = list == 'S' ? context.destinationSelected : list == 'n' ? NamesOf(context.selected) : context.selected;
    if (items.empty()) {
        out.error = list == 'S' ? "nothing is selected in the destination lister" : "nothing is selected";
        return false;
    }
    for (const std::string& item : items)
        out.arguments.push_back(Fill(word, context, extra, item));
    return true;
}

// --- Running -------------------------------------------------------------------------------------

// What the user reads of an argument vector: arguments with blanks, quotes or control characters
// shown in single quotes, control characters as \n, \t or \xNN.
std::string Shown(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string out = program;
    for (const std::string& a : arguments) {
        const bool plain = !a.empty()
            && a.find_first_of(" \t'\"\\$`") == std::string::npos
            && std::none_of(a.begin(), a.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        out += ' ';
        if (plain) {
            out += a;
            continue;
        }
        out += '\'';
        for (const char c : a) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '\n')
                out += "\\n";
            else if (c == '\t')
                out += "\\t";
            else if (u < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\x";
                out += kHex[u >> 4];
                out += kHex[u & 15];
            } else if (c == '\'')
                out += "'\\''";
            else
                out += c;
        }
        out += '\'';
    }
    return out;
}

// Said on the status line and in the log view.
void Tell(const std::string& text)
{
    Send(MainFrame(), UM_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(&text));
    AppendToConnectionLog(text + "\n");
}

// The program as a path: a name is looked up on PATH; a relative path is taken from the folder the
// program runs in. Empty when there is no such executable file.
std::string ProgramPath(const std::string& program, const std::string& folder)
{
    if (program.find('/') == std::string::npos)
        return platform::FindProgram(program);
    const std::string path = platform::IsAbsolutePath(program) ? program : platform::JoinPath(folder, program);
    return platform::IsExecutable(path) ? path : std::string();
}

class ProgressText {
public:
    ProgressText(const BaseHandler& handler, const std::string& name)
        : m_lister(handler.ListerWindow())
    {
        const std::string title = "Running ";
        const std::string item = name + " (Escape stops it)";
        Send(m_lister, UM_PROGRESS_BEGIN, 0, reinterpret_cast<LPARAM>(&title));
        Send(m_lister, UM_PROGRESS_STEP, 0, reinterpret_cast<LPARAM>(&item));
    }
    ~ProgressText() { Send(m_lister, UM_PROGRESS_END); }

private:
    WindowHandle m_lister;
};

// Runs the child to its end, its output into the log view; Abort ends its process group.
// Answers whether it was stopped.
bool RunIntoLog(BaseHandler& handler, platform::ChildProcess& child)
{
    bool stopped = false;
    for (;;) {
        const platform::ChildProcess::ReadState state = child.Read(kReadSlice);
        for (std::string* text : { &child.Output(), &child.Errors() }) {
            if (!text->empty()) {
                AppendToConnectionLog(std::move(*text));
                text->clear();
            }
        }
        if (state == platform::ChildProcess::ReadState::Ended)
            return stopped;
        if (!stopped && handler.AbortEvent().TryConsume()) {
            TRACE("Stopping the program");
            stopped = child.Kill();
        }
    }
}

std::string EndText(const std::string& name, const std::string& program, const platform::ExitStatus& status, bool stopped)
{
    if (stopped)
        return name + ": stopped (" + program + " was ended)";
    if (status.kind == platform::ExitStatus::Kind::Signalled)
        return name + ": " + program + " was killed by signal " + std::to_string(status.signal) + " ("
            + platform::SignalText(status.signal) + ")";
    if (status.code != 0)
        return name + ": " + program + " ended with exit status " + std::to_string(status.code);
    return name + ": done";
}

void Reread(const BaseHandler& handler, const UserRun& run)
{
    const std::string source = handler.CurrentPath();
    RequestGotoPath(handler.ListerWindow(), source, 1);
    if (run.context.destinationLister != 0 && !run.context.destinationFolder.empty())
        RequestGotoPath(run.context.destinationLister, run.context.destinationFolder, 1);
}

} // namespace

ExpandedArguments ExpandArguments(std::string_view line, const UserRunContext& context, std::string_view extra)
{
    ExpandedArguments out;
    std::vector<Word> words;
    if (!SplitWords(line, true, words, out.error))
        return out;
    // What was typed before the run is split as the line is, but taken as text: a % in it is no
    // placeholder.
    std::vector<Word> extraSplit;
    std::string error;
    if (!SplitWords(extra, false, extraSplit, error)) {
        out.error = "the added arguments: " + error;
        return out;
    }
    std::vector<std::string> extraWords;
    for (Word& w : extraSplit)
        extraWords.push_back(std::move(w.text));
    const bool hasA = UsesPlaceholder(line, 'a');
    for (const Word& word : words)
        if (!ExpandWord(word, context, extra, extraWords, out))
            return out;
    if (!hasA)
        out.arguments.insert(out.arguments.end(), extraWords.begin(), extraWords.end());
    out.ok = true;
    return out;
}

bool UsesPlaceholder(std::string_view line, char what)
{
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != '%')
            continue;
        if (line[i + 1] == what)
            return true;
        ++i; // %% and the others: the next character is theirs
    }
    return false;
}

std::string TerminalProgram(const std::string& configured)
{
    if (!configured.empty())
        return configured;
    if (std::string terminal = platform::EnvironmentValue("TERMINAL"); !terminal.empty())
        return terminal;
    return "x-terminal-emulator";
}

void RunUserFunction(BaseHandler& handler, const UserRun& run)
{
    TRACE("RunUserFunction()");
    const UserFunction& f = run.function;
    const std::string& name = f.name.empty() ? f.program : f.name;
    std::string extra;
    if (f.askArguments && !AskInputBox(name, "Arguments for " + (f.program.empty() ? name : f.program), extra))
        return;
    const ExpandedArguments expanded = ExpandArguments(f.arguments, run.context, extra);
    if (!expanded.ok) {
        Tell(name + ": " + expanded.error);
        return;
    }
    const std::string folder
        = f.folder == RunFolder::Destination ? run.context.destinationFolder : run.context.sourceFolder;
    if (folder.empty()) {
        Tell(name + ": the " + std::string(f.folder == RunFolder::Destination ? "destination" : "source")
            + " lister shows no folder to run in");
        return;
    }
    platform::ChildLaunch launch;
    launch.workingFolder = folder;
    if (f.output == RunOutput::Terminal) {
        const std::string terminal = TerminalProgram(run.terminal);
        launch.program = ProgramPath(terminal, folder);
        if (launch.program.empty()) {
            Tell(name + ": the terminal program " + terminal + " was not found");
            return;
        }
        if (!f.program.empty()) {
            const std::string program = ProgramPath(f.program, folder);
            if (program.empty()) {
                Tell(name + ": the program " + f.program + " was not found");
                return;
            }
            launch.arguments = { "-e", program };
            launch.arguments.insert(launch.arguments.end(), expanded.arguments.begin(), expanded.arguments.end());
        }
    } else {
        launch.program = f.program.empty() ? std::string() : ProgramPath(f.program, folder);
        if (launch.program.empty()) {
            Tell(name + ": " + (f.program.empty() ? std::string("no program is set") : "the program " + f.program + " was not found"));
            return;
        }
        launch.arguments = expanded.arguments;
    }
    AppendToConnectionLog("> " + Shown(launch.program, launch.arguments) + "\n");
    platform::SystemError error;
    if (f.output != RunOutput::Log) {
        if (!platform::StartDetached(launch, &error))
            Tell(name + ": " + launch.program + " could not be started: " + error.text);
        return;
    }
    platform::ChildProcess child;
    if (!child.Start(launch, &error)) {
        Tell(name + ": " + launch.program + " could not be started: " + error.text);
        return;
    }
    handler.AbortEvent().ResetEvent(); // an Escape from before the start is not for this run
    bool stopped = false;
    platform::ExitStatus status;
    {
        ProgressText progress(handler, name);
        stopped = RunIntoLog(handler, child);
        status = child.Wait();
        for (std::string* text : { &child.Output(), &child.Errors() })
            if (!text->empty())
                AppendToConnectionLog(std::move(*text));
    }
    Tell(EndText(name, f.program, status, stopped));
    if (f.rereadListers)
        Reread(handler, run);
}

} // namespace moraine
