// ReportMessage: the one way any thread shows a message box. The question is sent (UM_REPORT) to
// the main frame's window, whose thread shows it; the caller waits for the answer.
#pragma once

#include "platform/MessageQueue.h"
#include "platform/Prompts.h"

#include <string>

namespace moraine {

// The main frame's window; 0 while there is none. Set by the frame's constructor.
void SetMainFrame(WindowHandle frame);
WindowHandle MainFrame();

// Answers questions while no main frame exists (start-up, headless tests); called directly on the
// calling thread. Not owned.
void SetFallbackPrompts(Prompts* prompts);

// Shows `text` with the MB_ style and answers the pressed button (IDOK, IDYES, IDNO...). Blocks
// the calling thread until the user answers. With neither a frame nor fallback prompts it answers
// IDOK without asking.
int ReportMessage(std::string text, unsigned style);

// The main frame's UM_REPORT handler: shows the question carried by a UM_REPORT message.
LRESULT AnswerReport(Prompts& prompts, WPARAM wparam, LPARAM lparam);

}  // namespace moraine
