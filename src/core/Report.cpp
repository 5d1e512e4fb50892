// Marshalling of message boxes to the main frame's thread.
#include "core/Report.h"

#include "core/Trace.h"
#include "platform/QueuedCall.h"
#include "platform/Window.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace moraine {

namespace {
// Lets any thread put a question to the user and wait for the answer. ReportMessage and AskUser
// first check the quitting flag, then send to the main frame's window, else call the fallback
// prompts on the calling thread, else give a default answer. The messages carry pointers to the
// caller's data, which AnswerReport and AnswerAsk turn back into calls on the frame's prompts.
constexpr const char* kTraceSource = "Global";
std::atomic<WindowHandle> g_mainFrame{0};
std::atomic<Prompts*> g_fallback{nullptr};

// What a UM_ASK carries; lives on the asking thread's stack while it waits.
struct Question {
    const std::function<int(Prompts&)>* ask;
    int answer;
    // Tells a real answer from a message nobody handled, since `answer` may be any int, 0
    // included.
    bool answered;
};
}  // namespace

void SetMainFrame(WindowHandle frame)
{
    g_mainFrame = frame;
}

WindowHandle MainFrame()
{
    return g_mainFrame;
}

void SetFallbackPrompts(Prompts* prompts)
{
    g_fallback = prompts;
}

namespace {
std::atomic<bool> g_quitting { false };

int UnaskedAnswer(unsigned style)
{
    // The mask drops icon and default-button bits, so MB_YESNO with an icon still gives IDNO.
    switch (style & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
    }
}
} // namespace

void SetQuitting(bool quitting)
{
    g_quitting = quitting;
}

bool Quitting()
{
    return g_quitting.load();
}

int ReportMessage(std::string text, unsigned style)
{
    if (Quitting()) {
        TRACE("ReportMessage() while quitting: " + text);
        return UnaskedAnswer(style);
    }
    // Copied once, so the handle checked is the handle used. The address of `text` can travel in
    // the message because the caller waits in Send until the box is answered.
    WindowHandle frame = g_mainFrame;
    if (frame && IsWindow(frame))
        return static_cast<int>(Send(frame, UM_REPORT, style, reinterpret_cast<LPARAM>(&text)));
    if (Prompts* prompts = g_fallback)
        return prompts->ReportMessage(text, style);
    TRACE("ReportMessage() without a frame: " + text);
    return IDOK;
}

void ReportInconsistency()
{
    TRACE(kInconsistencyText);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        ReportMessage(kInconsistencyText, MB_OK);
        return;
    }
    // The lambda captures nothing of the caller's, which may have returned by the time it runs.
    platform::QueueCall(app, [] { ReportMessage(kInconsistencyText, MB_OK); });
}

LRESULT AnswerReport(Prompts& prompts, WPARAM wparam, LPARAM lparam)
{
    const auto* text = reinterpret_cast<const std::string*>(lparam);
    return prompts.ReportMessage(text ? *text : std::string(), static_cast<unsigned>(wparam));
}

int AskUser(const std::function<int(Prompts&)>& question, int unanswered)
{
    if (Quitting())
        return unanswered;
    WindowHandle frame = g_mainFrame;
    if (frame && IsWindow(frame)) {
        // Lives on this stack frame, so Send must not return before the frame's thread is done
        // with it.
        Question q{&question, unanswered, false};
        Send(frame, UM_ASK, 0, reinterpret_cast<LPARAM>(&q));
        return q.answered ? q.answer : unanswered;
    }
    if (Prompts* prompts = g_fallback)
        return question(*prompts);
    TRACE("AskUser() without a frame");
    return unanswered;
}

bool AskInputBox(const std::string& caption, const std::string& prompt, std::string& text)
{
    // The captured references stay valid because AskUser returns only after the question has run.
    // Cancel and nobody to ask both give 0, hence false.
    return AskUser([&](Prompts& p) { return p.InputBox(caption, prompt, text) ? 1 : 0; }, 0) == 1;
}

int AskRenamePrompt(const std::string& caption, const std::string& prompt, std::string& text,
                    bool abortEnabled)
{
    return AskUser([&](Prompts& p) { return p.RenamePrompt(caption, prompt, text, abortEnabled); }, IDCANCEL);
}

bool AskPatternRename(std::string& from, std::string& to)
{
    return AskUser([&](Prompts& p) { return p.PatternRename(from, to) ? 1 : 0; }, 0) == 1;
}

bool AskConnectDialog(ConnectForm& form)
{
    return AskUser([&](Prompts& p) { return p.ConnectDialog(form) ? 1 : 0; }, 0) == 1;
}

bool AskPasswordBox(const std::string& caption, const std::string& prompt, std::string& password)
{
    return AskUser([&](Prompts& p) { return p.PasswordBox(caption, prompt, password) ? 1 : 0; }, 0) == 1;
}

int AskPopupMenu(const std::vector<MenuEntry>& entries, int x, int y)
{
    return AskUser([&](Prompts& p) { return p.PopupMenu(entries, x, y); }, 0);
}

void AskProperties(const std::string& path)
{
    // The 1 only satisfies the int that AskUser expects; the result is dropped.
    AskUser([&](Prompts& p) {
        p.Properties(path);
        return 1;
    }, 0);
}

int AskErrorPrompt(const ErrorQuestion& question)
{
    return AskUser([&](Prompts& p) { return p.ErrorPrompt(question); }, kAnswerSkip);
}

LRESULT AnswerAsk(Prompts& prompts, WPARAM, LPARAM lparam)
{
    auto* q = reinterpret_cast<Question*>(lparam);
    if (!q || !q->ask)
        return 0;
    q->answer = (*q->ask)(prompts);
    // Set last, so AskUser uses its default unless the question has returned an answer.
    q->answered = true;
    return q->answer;
}

}  // namespace moraine
