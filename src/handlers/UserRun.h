// Running a user function: its argument line turned into an argument vector, and the program run
// through the platform's child processes, never a shell (unless the user's program is one).
//
// The argument line is split into words at blanks; 'single' and "double" quotes group blanks into
// a word and a backslash takes the next character as it is (outside single quotes). Placeholders
// are replaced after the split, so what they put in is data, byte for byte, whatever it holds
// (blanks, quotes, $, backticks, newlines, a leading -):
//
//   %s  the source lister's selected entries, full paths, one argument each (the cursor row when
//       nothing is selected)
//   %n  the same entries by their names only
//   %S  the destination lister's selected entries, full paths
//   %d  the source folder            %D  the destination folder
//   %a  the arguments asked for before the run (words split as above); without %a they go last
//   %%  a literal %
//
// A word holding %s, %n or %S becomes one argument per entry (the rest of the word repeated with
// each); a word may hold only one of them.
//
// Threads: ExpandArguments anywhere; RunUserFunction on the source lister's job worker.
#pragma once

#include "platform/MessageQueue.h"
#include "settings/UserFunctions.h"

#include <string>
#include <string_view>
#include <vector>

namespace moraine {

class BaseHandler;

// What the placeholders stand for, read from both listers when the command was given.
struct UserRunContext {
    std::vector<std::string> selected; // full paths
    std::string sourceFolder; // ends with "/"; empty when the source shows no folder
    std::string destinationFolder; // likewise for the destination
    std::vector<std::string> destinationSelected;
    WindowHandle destinationLister = 0; // re-read after the run when the function asks for it
};

struct ExpandedArguments {
    bool ok = false;
    std::string error; // why not, for the status line (after the function's name)
    std::vector<std::string> arguments;
};

// The argument vector `line` stands for with `context` and the asked-for `extra` words.
ExpandedArguments ExpandArguments(std::string_view line, const UserRunContext& context, std::string_view extra = {});

// Whether `line` uses a placeholder (%a counts) that names `what` ('s', 'n', 'S', 'd', 'D', 'a').
bool UsesPlaceholder(std::string_view line, char what);

// One run, as the lister hands it to its worker.
struct UserRun {
    UserFunction function;
    UserRunContext context;
    std::string terminal; // the configured terminal program ("" for $TERMINAL or x-terminal-emulator)
};

// The terminal a run in a terminal uses: the configured one, else $TERMINAL, else
// x-terminal-emulator (each called as `terminal -e program arguments...`).
std::string TerminalProgram(const std::string& configured);

// The worker's part. Asks for the extra arguments when the function wants them (Cancel ends the
// run), expands the line, finds the program and runs it in the chosen folder:
//  - into the log view: the job lasts until the program ends; its output and errors go to the log
//    view as they come; Abort (Escape) ends its process group; then the listers are re-read when
//    asked for;
//  - in a terminal or on its own: started and left to run; the job ends at once.
// Every failure (nothing to run on, a placeholder that has nothing, a program that is not
// there, a non-zero exit status, a signal, a stop) is said on the status line and in the log view.
void RunUserFunction(BaseHandler& handler, const UserRun& run);

} // namespace moraine
