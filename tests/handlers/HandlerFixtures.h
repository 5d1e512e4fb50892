// Headless stand-ins for the windows handlers and their jobs talk to: a main frame and listers on
// the test's thread, recording every message they get in one shared log (so the order across
// windows shows), and a capture of the trace log.
#pragma once

#include "core/Report.h"
#include "core/Trace.h"
#include "core/DirCache.h"
#include "handlers/BaseHandler.h"
#include "handlers/HandlerJob.h"
#include "handlers/JobWorkers.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/Prompts.h"
#include "platform/Window.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moraine::test {

struct Received {
    std::string window;
    unsigned message;
    WPARAM wparam;
    std::string text;  // the message's text arguments, "|" between two
};

class MessageLog {
public:
    void Add(Received r)
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back(std::move(r));
    }
    std::vector<Received> All() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // "window:message" for every message of the given numbers, in arrival order.
    std::vector<std::string> Sequence(std::initializer_list<unsigned> messages) const
    {
        std::vector<std::string> out;
        for (const Received& r : All()) {
            for (unsigned m : messages) {
                if (r.message == m)
                    out.push_back(r.window + ":" + Name(r.message, r.wparam));
            }
        }
        return out;
    }
    std::vector<Received> Of(const std::string& window, unsigned message) const
    {
        std::vector<Received> out;
        for (const Received& r : All()) {
            if (r.window == window && r.message == message)
                out.push_back(r);
        }
        return out;
    }

    static std::string Name(unsigned message, WPARAM wparam)
    {
        switch (message) {
        case UM_BUSY: return wparam ? "busy+" : "busy-";
        case UM_JOB_START: return "start";
        case UM_JOB_END: return "end";
        case UM_RECOUNT: return "recount";
        case UM_GOTOPATH: return "goto";
        case UM_BCAST_ADD: return "add";
        case UM_BCAST_DEL: return "del";
        case WM_CLOSE: return "close";
        default: return std::to_string(message);
        }
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
};

inline std::string TextOf(WPARAM pointer)
{
    const auto* text = reinterpret_cast<const std::string*>(pointer);
    return text ? *text : std::string("(null)");
}

// The main frame: counts nothing, answers questions with `prompts`, and relays the broadcasts to
// the lists given with Relay, in that order, answering the last list's answer.
class TestFrame : public Window {
public:
    TestFrame(MessageLog& log, Prompts& prompts) : m_log(log), m_prompts(prompts) { SetMainFrame(Handle()); }
    ~TestFrame() override { SetMainFrame(0); }

    void Relay(ListControl* list) { m_lists.push_back(list); }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        switch (message) {
        case UM_REPORT: return AnswerReport(m_prompts, wparam, lparam);
        case UM_ASK: return AnswerAsk(m_prompts, wparam, lparam);
        case UM_BCAST_ADD:
        case UM_BCAST_DEL: {
            m_log.Add({"frame", message, 0, TextOf(wparam) + "|" + TextOf(static_cast<WPARAM>(lparam))});
            LRESULT answer = 0;
            for (ListControl* list : m_lists)
                answer = Send(list, message == UM_BCAST_ADD ? UM_CACHE_ADD : UM_CACHE_REMOVE, wparam, lparam);
            return answer;
        }
        default: m_log.Add({"frame", message, wparam, {}}); return 0;
        }
    }

private:
    MessageLog& m_log;
    Prompts& m_prompts;
    std::vector<ListControl*> m_lists;
};

// A lister: owns its list control (on a cache of its own) and its handlers, records what it is
// sent, and keeps its job workers as its last member so that it waits for its jobs before anything
// they use goes.
class TestLister : public Window, public Lister {
public:
    TestLister(MessageLog& log, std::string name) : m_log(log), m_name(std::move(name)), m_list(m_cache, m_icons)
    {
        m_list.SetLister(this);
    }
    ~TestLister() override { m_list.SetHandler(nullptr); }

    // Creates a handler owned by this lister and makes it current.
    template <class H, class... Args>
    H& Install(Args&&... args)
    {
        auto handler = std::make_unique<H>(this, &m_list, std::forward<Args>(args)...);
        H& installed = *handler;
        m_handlers.push_back(std::move(handler));
        m_current = &installed;
        m_list.SetHandler(&installed);
        return installed;
    }

    WindowHandle Handle() const override { return Window::Handle(); }
    CacheClient* CurrentHandler() const override { return m_current; }
    ListControl& List() override { return m_list; }
    int StartJob(int code, std::intptr_t argument = 0, std::intptr_t extra = 0) override
    {
        return moraine::StartJob(m_workers, MakeJob(*this, code, argument, extra));
    }
    JobWorkers& Workers() { return m_workers; }
    JobWorkers* BackgroundJobs() override { return m_background ? &m_workers : nullptr; }
    // Whether handlers may leave work running after their jobs (off: they do it within the job).
    void KeepBackgroundJobs(bool keep) { m_background = keep; }
    const std::string& Name() const { return m_name; }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        std::string text;
        switch (message) {
        case UM_SETPATHTEXT:
        case UM_GOTOPATH: text = TextOf(static_cast<WPARAM>(lparam)); break;
        case UM_SETLABELS: text = TextOf(wparam) + "|" + TextOf(static_cast<WPARAM>(lparam)); break;
        default: break;
        }
        m_log.Add({m_name, message, wparam, text});
        return 0;
    }

private:
    MessageLog& m_log;
    std::string m_name;
    DirCache m_cache{4};
    platform::IconProvider m_icons;
    ListControl m_list;
    std::vector<std::unique_ptr<BaseHandler>> m_handlers;
    std::atomic<BaseHandler*> m_current{nullptr};
    bool m_background = true;
    JobWorkers m_workers;  // last: destroyed (and waited for) first
};

// Collects the trace records written while it lives.
class TraceCapture {
public:
    TraceCapture() : m_file(std::tmpfile()) { SetTraceDescriptor(m_file ? fileno(m_file) : -1); }
    ~TraceCapture()
    {
        SetTraceDescriptor(-1);
        if (m_file)
            std::fclose(m_file);
    }
    // The record texts (behind "<source>, line <n>: ") of `source`, in order.
    std::vector<std::string> Texts(const std::string& source) const
    {
        std::vector<std::string> out;
        if (!m_file)
            return out;
        std::fflush(m_file);
        std::rewind(m_file);
        char line[1024];
        while (std::fgets(line, sizeof line, m_file)) {
            std::string record(line);
            if (record.rfind(source + ", line ", 0) != 0)
                continue;
            auto colon = record.find(": ");
            auto end = record.find("\r\n");
            out.push_back(record.substr(colon + 2, end - colon - 2));
        }
        return out;
    }

private:
    std::FILE* m_file;
};

}  // namespace moraine::test
