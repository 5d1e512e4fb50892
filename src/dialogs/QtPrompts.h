// QtPrompts: the Prompts seam answered with Qt dialogs on the main thread.
#pragma once

#include "dialogs/DialogPrompts.h"

#include <string>

namespace moraine {

// The name prompts (input box, rename prompt, pattern rename) come from DialogPrompts.
class QtPrompts : public DialogPrompts {
public:
    // A QMessageBox titled with the application's name: the MB_ type bits choose the buttons (the
    // first one is the default), the icon bits the icon; answers the pressed button's ID.
    int ReportMessage(const std::string& text, unsigned style) override;

    // A question box with the buttons "Resume" (the default), "Discard" and "Later" (also Escape
    // and the close button).
    int ResumeQuestion(const std::string& text) override;

    // BugReportDialog with the maintainers' address from the store ("Main" "MaintainerAddress").
    bool BugReport(const std::string& reportPath, std::string& description) override;
};

}  // namespace moraine
