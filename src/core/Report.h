// ReportMessage: the one way any thread shows a message box. The question is sent (UM_REPORT) to
// the main frame's window, whose thread shows it; the caller waits for the answer.
#pragma once

#include "platform/MessageQueue.h"
#include "platform/Prompts.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace moraine {

// The main frame's window; 0 while there is none. Set by the frame's constructor.
void SetMainFrame(WindowHandle frame);
WindowHandle MainFrame();

// Answers questions while no main frame exists (start-up, headless tests); called directly on the
// calling thread. Not owned.
void SetFallbackPrompts(Prompts* prompts);

// Once a quit is confirmed nobody is asked anything any more: ReportMessage and every question
// of AskUser answer at once, as if the user had cancelled (No for a Yes/No box, Abort for
// Abort/Retry/Ignore, OK for a plain box). Set on the main thread, read from any.
void SetQuitting(bool quitting);
bool Quitting();

// Shows `text` with the MB_ style and answers the pressed button (IDOK, IDYES, IDNO...). Blocks
// the calling thread until the user answers. With neither a frame nor fallback prompts it answers
// IDOK without asking. The text is bounded first (BoundedText).
int ReportMessage(std::string text, unsigned style);

// `text` cut to what a message box can show: a run of more than kMessageWordLimit characters
// without a blank (a long name, a path, a server's text) keeps its beginning and end around an
// ellipsis, a line keeps at most kMessageLineLimit characters and the text its first
// kMessageLines lines ("…" says more was there). Never cuts inside a UTF-8 character.
inline constexpr std::size_t kMessageWordLimit = 100;
inline constexpr std::size_t kMessageLineLimit = 600;
inline constexpr std::size_t kMessageLines = 30;
std::string BoundedText(std::string_view text);

// The box an item table shows when a row it has just found by name is missing from its display
// order: a fault of ours, not of the user's files.
inline constexpr const char* kInconsistencyText =
    "Ooops! What have you done?!? We're somewhere in the code where we should never really be. Better "
    "tell somebody :)";

// Shows kInconsistencyText (style MB_OK) and traces it. Never waits for the user on a thread other
// than the main one: the caller may hold a table lock that the main thread needs in order to paint,
// so there the box is handed to the main thread and the caller goes on at once.
void ReportInconsistency();

// The main frame's UM_REPORT handler: shows the question carried by a UM_REPORT message.
LRESULT AnswerReport(Prompts& prompts, WPARAM wparam, LPARAM lparam);

// Puts any other question of the Prompts seam from any thread, the way ReportMessage does: sent
// (UM_ASK) to the main frame, whose thread runs `question` with its prompts while the caller waits;
// without a frame it runs on the calling thread with the fallback prompts. Answers what `question`
// answered, or `unanswered` when nobody could be asked (no frame, no fallback, or a frame that does
// not handle UM_ASK).
int AskUser(const std::function<int(Prompts&)>& question, int unanswered);

// The input box, the rename prompt and the pattern-rename dialog of Prompts, from any thread.
// Nobody to ask counts as Cancel.
bool AskInputBox(const std::string& caption, const std::string& prompt, std::string& text);
int AskRenamePrompt(const std::string& caption, const std::string& prompt, std::string& text,
                    bool abortEnabled);
bool AskPatternRename(std::string& from, std::string& to);
bool AskConnectDialog(ConnectForm& form);
bool AskPasswordBox(const std::string& caption, const std::string& prompt, std::string& password);
// The certificate question from any thread; nobody to ask counts as kCertRefuse.
int AskCertificateQuestion(const CertificateFacts& facts);
// The SSH host-key question (or the changed-key warning) from any thread; nobody to ask counts as
// kHostKeyRefuse.
int AskHostKeyQuestion(const HostKeyFacts& facts);
// The error prompt from any thread; nobody to ask counts as Skip (nothing is overwritten or
// deleted on a question nobody saw). Its caption and message are bounded as ReportMessage's.
int AskErrorPrompt(const ErrorQuestion& question);

// The popup menu of Prompts from any thread; nobody to ask counts as a dismissed menu (0).
int AskPopupMenu(const std::vector<MenuEntry>& entries, int x, int y);

// The Properties dialog of Prompts from any thread; returns when it is closed.
void AskProperties(const std::string& path);

// The main frame's UM_ASK handler: runs the question carried by a UM_ASK message with `prompts`.
LRESULT AnswerAsk(Prompts& prompts, WPARAM wparam, LPARAM lparam);

}  // namespace moraine
