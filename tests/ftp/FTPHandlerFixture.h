// What the FTP handler's tests drive: a lister on the test's thread showing sites through a real
// FTP handler on a real list control, its jobs and transfers on real workers; a folder lister
// beside it; a main frame that relays broadcasts, answers with scripted prompts and records the
// transfer rows; a log view that records the connection log; and real servers over a fixture.
#pragma once

#include "ftp/FTPHandler.h"
#include "ftp/FTPTransferRow.h"
#include "FTPTestSupport.h"
#include "core/ConnectionLog.h"
#include "handlers/DirFixture.h"
#include "settings/ConnectDefaults.h"
#include "settings/FTPSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace moraine::test {

// The transfer window's side of the row messages, and the rest of what the frame gets.
class FtpFrame : public DirFrame {
public:
    using DirFrame::DirFrame;

    struct Row {
        std::string name;
        std::int64_t total = 0;
        std::vector<std::string> states;  // "Receiving", "Sending", then how it ended
        std::int64_t done = 0;
        std::shared_ptr<FTPRowAbort> abort;
    };

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        if (message < UM_BUSY || message > UM_FTP_DONE)
            return DirFrame::OnMessage(message, wparam, lparam);
        std::lock_guard lock(m_rowMutex);
        switch (message) {
        case UM_FTP_ADDROW: {
            auto* info = reinterpret_cast<RowInfo*>(lparam);
            info->id = static_cast<int>(m_rows.size());
            m_rows.push_back({info->name, info->total, {}, 0, info->abort});
            rowAdded.Set();
            return 1;
        }
        case UM_FTP_STATE:
            m_rows.at(wparam).states.push_back(static_cast<FTPRowState>(lparam) == FTPRowState::Receiving ? "Receiving"
                                                                                                       : "Sending");
            return 1;
        case UM_FTP_PROGRESS:
            m_rows.at(wparam).done = reinterpret_cast<FTPRowProgress*>(lparam)->done;
            progress.Set();
            return 1;
        case UM_FTP_DONE: {
            const auto end = static_cast<FTPRowEnd>(lparam);
            m_rows.at(wparam).states.push_back(end == FTPRowEnd::Complete  ? "Complete"
                                               : end == FTPRowEnd::Aborted ? "Aborted"
                                                                           : "Failed");
            return 1;
        }
        case UM_BUSY:
            busy += wparam ? 1 : -1;
            busyChanges.push_back(wparam ? 1 : -1);
            return busy;
        default:
            return 0;
        }
    }

    std::vector<Row> Rows()
    {
        std::lock_guard lock(m_rowMutex);
        return m_rows;
    }

    Event rowAdded{Event::Reset::Auto};
    Event progress{Event::Reset::Auto};
    int busy = 0;
    std::vector<int> busyChanges;

private:
    std::mutex m_rowMutex;
    std::vector<Row> m_rows;
};

// The connection log view: keeps every text and signals when one holding `awaited` arrives.
class LogRecorder : public Window {
public:
    LogRecorder() { SetConnectionLogView(Handle()); }
    ~LogRecorder() override { SetConnectionLogView(0); }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM) override
    {
        if (message != UM_LOG_APPEND || !wparam)
            return 0;
        const std::string& text = *reinterpret_cast<const std::string*>(wparam);
        std::lock_guard lock(m_mutex);
        m_text += text;
        if (!awaited.empty() && m_text.find(awaited, m_searchFrom) != std::string::npos)
            arrived.Set();
        return 1;
    }
    // How much the log holds now, for WaitFor.
    std::size_t Mark()
    {
        std::lock_guard lock(m_mutex);
        return m_text.size();
    }
    // Waits (answering messages) until the log holds `text` after `from` (default: after what it
    // holds now).
    bool WaitFor(const std::string& text, std::size_t from = std::string::npos,
                 std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        {
            std::lock_guard lock(m_mutex);
            awaited = text;
            m_searchFrom = from == std::string::npos ? m_text.size() : from;
            arrived.ResetEvent();
        }
        // The log comes posted: this thread takes its posted messages whenever it is woken.
        const auto queue = MessageQueue::Current();
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const std::uint64_t seen = queue->WakeCount();
            ProcessMessages();
            {
                std::lock_guard lock(m_mutex);
                if (m_text.find(awaited, m_searchFrom) != std::string::npos)
                    return true;
            }
            if (!queue->WaitForWake(seen, deadline))
                return false;
        }
    }
    std::string Text()
    {
        ProcessMessages();
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    int Count(const std::string& needle)
    {
        const std::string text = Text();
        int count = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++count;
        return count;
    }

private:
    std::mutex m_mutex;
    std::string m_text;
    std::string awaited;
    std::size_t m_searchFrom = 0;
    Event arrived{Event::Reset::Manual};
};

// A lister showing sites through its FTP handler; its workers also run the transfer jobs.
class FtpLister : public Window, public Lister {
public:
    FtpLister() : list(cache, imageList, icons)
    {
        defaults.host.clear();
        m_handler = std::make_unique<FTPHandler>(this, &list, &settings, &defaults);
        list.SetLister(this);
        list.SetHandler(m_handler.get());
        list.SetViewport(20, 400);
    }
    ~FtpLister() override
    {
        m_handler->StopBackgroundJobs();
        m_workers.WaitAll();
        list.WaitForIdle();
        list.SetHandler(nullptr);
    }

    FTPHandler& Handler() { return *m_handler; }
    WindowHandle Handle() const override { return Window::Handle(); }
    CacheClient* CurrentHandler() const override { return m_handler.get(); }
    ListControl& List() override { return list; }
    JobWorkers* BackgroundJobs() override { return background ? &m_workers : nullptr; }
    int StartJob(int code, std::intptr_t argument = 0, std::intptr_t extra = 0) override
    {
        return moraine::StartJob(m_workers, MakeJob(*this, code, argument, extra));
    }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        auto text = [](std::uintptr_t p) { return p ? *reinterpret_cast<const std::string*>(p) : std::string(); };
        ListerNote note{message, wparam, {}, m_handler->Busy(), lparam};
        switch (message) {
        case UM_ADDHISTORY: note.text = text(wparam); break;
        case UM_SETPATHTEXT:
        case UM_GOTOPATH: note.text = text(static_cast<std::uintptr_t>(lparam)); break;
        case UM_SETLABELS: note.text = text(wparam) + "|" + text(static_cast<std::uintptr_t>(lparam)); break;
        default: break;
        }
        std::lock_guard lock(m_mutex);
        m_notes.push_back(note);
        return 0;
    }

    // Runs one job and waits for it (and for transfers it left running) and its cache build.
    void Run(int code, std::intptr_t argument = 0, std::intptr_t extra = 0)
    {
        ASSERT_EQ(StartJob(code, argument, extra), 1);
        WaitForJobs();
    }
    void WaitForJobs()
    {
        m_workers.WaitAll();
        ASSERT_TRUE(list.WaitForIdle(kDirLimit));
        ProcessMessages();
    }
    void Refresh(const std::string& path, int reread = 0)
    {
        Run(JobCode::Refresh, reinterpret_cast<std::intptr_t>(&path), reread);
    }
    void Open(const std::string& name) { Run(JobCode::OpenItem, Row(name)); }
    void Open(const SiteRecord& site) { Run(JobCode::OpenSite, reinterpret_cast<std::intptr_t>(&site)); }

    int Row(const std::string& name) const
    {
        auto hold = list.Table().Hold();
        for (int i = 0; i < list.Table().RowCount(); ++i)
            if (list.Table().GetText(i, "Name") == name)
                return i;
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
    std::vector<std::string> Names() const
    {
        auto hold = list.Table().Hold();
        std::vector<std::string> names;
        for (int i = 0; i < list.Table().RowCount(); ++i)
            names.emplace_back(list.Table().GetText(i, "Name"));
        return names;
    }
    std::uint16_t Flags(const std::string& name) const { return list.Table().GetFlags(Row(name)); }
    void Select(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            list.SetRowSelected(Row(name), true);
    }
    std::vector<ListerNote> Notes(unsigned message) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<ListerNote> out;
        for (const ListerNote& n : m_notes)
            if (n.message == message)
                out.push_back(n);
        return out;
    }
    std::string LastText(unsigned message) const
    {
        auto notes = Notes(message);
        return notes.empty() ? std::string("(none)") : notes.back().text;
    }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> out;
        for (const ListerNote& note : Notes(UM_SETLABELS))
            out.push_back(note.text.substr(0, note.text.find('|')));
        return out;
    }

    FTPSettings settings;
    ConnectDefaults defaults;
    bool background = true;
    DirCache cache{10};
    platform::IconProvider imageList;
    IconCache icons;
    ListControl list;

private:
    std::unique_ptr<FTPHandler> m_handler;
    mutable std::mutex m_mutex;
    std::vector<ListerNote> m_notes;
    JobWorkers m_workers;  // last: waited for first
};

// The fixture site (a few files, a folder with a file, a link to a folder and one to a file) and
// a local folder, with both listers, the frame and the log.
class FtpHandlerTestBase : public testing::Test {
protected:
    void SetUp() override
    {
        tree.Make("site/a.txt", "alpha");
        tree.Make("site/b.bin", std::string(70000, 'b'));
        tree.Make("site/sub/inner.txt", "inner");
        tree.Make("site/upload/");
        tree.Make("local/");
        std::filesystem::create_directory_symlink("sub", tree.Path("site/sublink"));
        std::filesystem::create_symlink("a.txt", tree.Path("site/alink"));
        frame.relay.SetListViews({dest.list.Handle()});
        ftp.settings.SetEmail("guest@example.org");
        ftp.settings.SetRetryDelay(0);
    }
    void TearDown() override { ProcessMessages(); }

    // The connect dialog's answer for a login to `port` at 127.0.0.1.
    void AnswerLogin(uint16_t port, const std::string& user, const std::string& password, const std::string& retries = "1")
    {
        frame.prompts.AnswerConnect([=](ConnectForm& form) {
            form.host = "127.0.0.1";
            form.port = std::to_string(port);
            form.anonymous = 0;
            form.userName = user;
            form.password = password;
            form.retries = retries;
            form.retryDelay = "0";
        });
    }
    std::string Site(uint16_t port, const std::string& folder = "/") const
    {
        return "ftp://127.0.0.1:" + std::to_string(port) + folder;
    }
    std::string Read(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto& asked : frame.prompts.Questions())
            out.push_back(asked.text);
        return out;
    }

    TempTree tree;
    LogRecorder log;
    DirLister dest;
    FtpFrame frame{dest.cache};
    FtpLister ftp;
};

}  // namespace moraine::test
