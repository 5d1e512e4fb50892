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
// Lets code on one thread put a question to the user and wait for the answer. ReportMessage and
// AskUser check the quitting flag first, then send to the main frame's window, then turn to the
// fallback prompts, and last give a fixed answer. On the receiving side AnswerReport and AnswerAsk
// unpack the message and call the Prompts object. The frame, the fallback and the flag are atomics
// because one thread may set them while another reads. The typed Ask functions wrap their dialog
// in a lambda for AskUser.
constexpr const char* kTraceSource = "Global";
std::atomic<WindowHandle> g_mainFrame{0};
std::atomic<Prompts*> g_fallback{nullptr};

// What a UM_ASK carries; lives on the asking thread's stack while it waits.
struct Question {
    const std::function<int(Prompts&)>* ask;
    int answer;
    // Tells a question that was run from a message nobody handled, which the number returned by
    // Send could not show.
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

// The mask drops icon and default-button bits, so MB_YESNO with an icon still gives IDNO. The
// default covers the box types that have a Cancel button.
int UnaskedAnswer(unsigned style)
{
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

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

bool ContinuationByte(char c)
{
    // In UTF-8 the second and later bytes of a character have the form 10xxxxxx; counting the
    // other bytes counts characters.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first `count` characters of `text` and its last `count` (at character boundaries).
std::size_t HeadLength(std::string_view text, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t n = 0; at < text.size() && n < count; ++n) {
        ++at;
        // Takes the rest of the character along: for a two-byte "é" and a count of 1 the result is
        // 2, not 1.
        while (at < text.size() && ContinuationByte(text[at]))
            ++at;
    }
    return at;
}

// Walks back from the end until it stands on a character's first byte. The result is a byte
// offset, and 0 when the text has no more than `count` characters.
std::size_t TailStart(std::string_view text, std::size_t count)
{
    std::size_t at = text.size();
    for (std::size_t n = 0; at > 0 && n < count; ++n) {
        --at;
        while (at > 0 && ContinuationByte(text[at]))
            --at;
    }
    return at;
}

std::size_t Characters(std::string_view text)
{
    std::size_t n = 0;
    for (char c : text)
        n += !ContinuationByte(c);
    return n;
}

std::string BoundedLine(std::string_view line)
{
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t blank = line.find_first_of(" \t", i);
        const std::size_t end = blank == std::string_view::npos ? line.size() : blank;
        std::string_view word = line.substr(i, end - i);
        if (Characters(word) > kMessageWordLimit) {
            // One character is set aside for the ellipsis and the rest is halved: (100 - 1) / 2 =
            // 49, so a word of 101 characters becomes 49 + 1 + 49 = 99.
            const std::size_t keep = (kMessageWordLimit - 1) / 2;
            out.append(word.substr(0, HeadLength(word, keep)));
            out.append(kEllipsis);
            out.append(word.substr(TailStart(word, keep)));
        } else {
            out.append(word);
        }
        // The blank is copied as it was, so tabs and runs of spaces survive; two blanks in a row
        // just give an empty word between them.
        if (end < line.size())
            out.push_back(line[end]);
        i = end + 1;
    }
    // Measured after the words are shortened, so a line that is long only through one huge path
    // keeps its other words. A cut line has 599 characters plus the ellipsis.
    if (Characters(out) > kMessageLineLimit) {
        out.resize(HeadLength(out, kMessageLineLimit - 1));
        out.append(kEllipsis);
    }
    return out;
}

}  // namespace

std::string BoundedText(std::string_view text)
{
    std::string out;
    std::size_t lines = 0, i = 0;
    while (i < text.size()) {
        const std::size_t newline = text.find('\n', i);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        // Tested only when more text follows, so exactly 30 lines, even with a final newline, get
        // no ellipsis. With a 31st line the ellipsis stands on a line of its own.
        if (lines == kMessageLines) {
            out.append(kEllipsis);
            break;
        }
        out.append(BoundedLine(text.substr(i, end - i)));
        if (newline != std::string_view::npos)
            out.push_back('\n');
        ++lines;
        i = end + 1;
    }
    return out;
}

int ReportMessage(std::string text, unsigned style)
{
    text = BoundedText(text);
    if (Quitting()) {
        TRACE("ReportMessage() while quitting: " + text);
        return UnaskedAnswer(style);
    }
    // Read once, so that the check and the Send use the same handle even if SetMainFrame runs in
    // between. The message carries the address of this call's own `text`, which must stay alive
    // until Send returns.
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
    // Without an application object there is no main thread to hand the box to, so it is reported
    // right here.
    if (!app || QThread::currentThread() == app->thread()) {
        ReportMessage(kInconsistencyText, MB_OK);
        return;
    }
    // The lambda captures nothing, because it may run after the caller has returned.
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
        // Lives on this stack and points at the caller's function, which holds only because Send
        // does not return before the handler is done.
        Question q{&question, unanswered, false};
        Send(frame, UM_ASK, 0, reinterpret_cast<LPARAM>(&q));
        return q.answered ? q.answer : unanswered;
    }
    if (Prompts* prompts = g_fallback)
        return question(*prompts);
    TRACE("AskUser() without a frame");
    return unanswered;
}

// The lambda may capture by reference since AskUser waits for it; the dialog works on the caller's
// own `text`. The other Ask functions rely on the same.
bool AskInputBox(const std::string& caption, const std::string& prompt, std::string& text)
{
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

int AskCertificateQuestion(const CertificateFacts& facts)
{
    return AskUser([&](Prompts& p) { return p.CertificateQuestion(facts); }, kCertRefuse);
}

int AskHostKeyQuestion(const HostKeyFacts& facts)
{
    return AskUser([&](Prompts& p) { return p.HostKeyQuestion(facts); }, kHostKeyRefuse);
}

int AskPopupMenu(const std::vector<MenuEntry>& entries, int x, int y)
{
    return AskUser([&](Prompts& p) { return p.PopupMenu(entries, x, y); }, 0);
}

// AskUser needs a number from its question, so the lambda returns 1 and the result is dropped.
void AskProperties(const std::string& path)
{
    AskUser([&](Prompts& p) {
        p.Properties(path);
        return 1;
    }, 0);
}

int AskErrorPrompt(const ErrorQuestion& asked)
{
    // Bounding works on a copy, since the caller's question is const and keeps its full text.
    ErrorQuestion question = asked;
    question.caption = BoundedText(question.caption);
    question.message = BoundedText(question.message);
    return AskUser([&](Prompts& p) { return p.ErrorPrompt(question); }, kAnswerSkip);
}

// Runs on the thread that handles the message and writes into the waiting thread's Question.
// `answered` is set only after the question has returned; a null pointer leaves it false, and
// AskUser then gives its `unanswered` value.
LRESULT AnswerAsk(Prompts& prompts, WPARAM, LPARAM lparam)
{
    auto* q = reinterpret_cast<Question*>(lparam);
    if (!q || !q->ask)
        return 0;
    q->answer = (*q->ask)(prompts);
    q->answered = true;
    return q->answer;
}

}  // namespace moraine
