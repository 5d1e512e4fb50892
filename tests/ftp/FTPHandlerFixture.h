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
        if (message == UM_REPORT) {
            // What the transfer window shows while the message is up: each row's last state.
            std::lock_guard lock(m_rowMutex);
            std::vector<std::string> states;
            for (const Row& row : m_rows)
                states.push_back(row.states.empty() ? "Waiting" : row.states.back());
            statesAtReport.push_back(states);
        }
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

    std::vector<std::vector<std::string>> statesAtReport;  // the rows' states at each message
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

// The settings an FTP lister's handler reads, made before the handler and gone after it.
struct FtpListerSettings {
    FtpListerSettings() { defaults.host.clear(); }
    FTPSettings settings;
    ConnectDefaults defaults;
};

// A lister showing sites through its FTP handler; its workers also run the transfer jobs.
class FtpLister : public FtpListerSettings, public NamedRowsLister<FTPHandler> {
public:
    FtpLister() : NamedRowsLister(&settings, &defaults) {}
    ~FtpLister() override
    {
        Handler().StopBackgroundJobs();
        Settle();
    }

    JobWorkers* BackgroundJobs() override { return background ? &Workers() : nullptr; }

    void Open(const std::string& name) { Run(JobCode::OpenItem, Row(name)); }
    void Open(const SiteRecord& site) { Run(JobCode::OpenSite, reinterpret_cast<std::intptr_t>(&site)); }

    std::uint16_t Flags(const std::string& name) const { return list.Table().GetFlags(Row(name)); }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> out;
        for (const ListerNote& note : Notes(UM_SETLABELS))
            out.push_back(note.text.substr(0, note.text.find('|')));
        return out;
    }

    bool background = true;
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
