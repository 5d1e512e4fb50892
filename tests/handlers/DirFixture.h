// What the folder handler's tests drive: a lister window on the test's thread with a real list
// control on a real directory cache and a real folder handler whose jobs run on real job workers,
// recording what the handler tells it; and a main frame that relays the cache's broadcasts and
// records the folder changes that the change watches report.
#pragma once

#include "core/CacheRelay.h"
#include "core/DirCache.h"
#include "core/IconCache.h"
#include "core/Report.h"
#include "handlers/AddToCached.h"
#include "handlers/dir/DirHandler.h"
#include "handlers/HandlerJob.h"
#include "handlers/JobWorkers.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "handlers/SiteRecord.h"
#include "platform/Event.h"
#include "platform/IconProvider.h"
#include "platform/Opener.h"
#include "platform/Window.h"
#include "settings/BookmarkNode.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moraine::test {

inline constexpr std::chrono::seconds kDirLimit { 30 };

// The main frame: relays the broadcasts to the lists, answers questions with scripted prompts,
// and keeps the folder paths of the UM_FOLDER_CHANGED it gets.
class DirFrame : public Window {
public:
    explicit DirFrame(DirCache& cache)
        : relay(cache)
    {
        SetMainFrame(Handle());
    }
    ~DirFrame() override { SetMainFrame(0); }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        LRESULT answer = 0;
        if (relay.Forward(message, wparam, lparam, answer))
            return answer;
        switch (message) {
        case UM_REPORT:
            return AnswerReport(prompts, wparam, lparam);
        case UM_ASK:
            return AnswerAsk(prompts, wparam, lparam);
        case UM_FOLDER_CHANGED: {
            std::lock_guard lock(m_mutex);
            m_changed.push_back(*reinterpret_cast<const std::string*>(lparam));
            folderChanged.Set();
            return 0;
        }
        case UM_DRIVECHANGED: {
            std::lock_guard lock(m_mutex);
            m_drives.push_back(*reinterpret_cast<const std::string*>(wparam));
            return 0;
        }
        case UM_STATUS_TEXT: {
            std::lock_guard lock(m_mutex);
            m_status.push_back(*reinterpret_cast<const std::string*>(lparam));
            return 0;
        }
        case UM_VIEW_FILE: {
            std::lock_guard lock(m_mutex);
            m_viewed.push_back(*reinterpret_cast<const std::string*>(lparam));
            return 0;
        }
        default:
            return 0;
        }
    }

    std::vector<std::string> ChangedFolders() const
    {
        std::lock_guard lock(m_mutex);
        return m_changed;
    }

    // The mount roots of the UM_DRIVECHANGED it got.
    std::vector<std::string> ChangedDrives() const
    {
        std::lock_guard lock(m_mutex);
        return m_drives;
    }

    // The files UM_VIEW_FILE asked a viewer window for.
    std::vector<std::string> Viewed() const
    {
        std::lock_guard lock(m_mutex);
        return m_viewed;
    }

    // The texts of the UM_STATUS_TEXT it got.
    std::vector<std::string> StatusTexts() const
    {
        std::lock_guard lock(m_mutex);
        return m_status;
    }

    CacheRelay relay;
    ScriptedPrompts prompts;
    Event folderChanged { Event::Reset::Manual };

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_changed;
    std::vector<std::string> m_drives;
    std::vector<std::string> m_status;
    std::vector<std::string> m_viewed;
};

// One message the lister got, with its text arguments.
struct ListerNote {
    unsigned message = 0;
    WPARAM wparam = 0;
    std::string text; // the path of UM_SETPATHTEXT, UM_ADDHISTORY, UM_GOTOPATH; "left|right" of UM_SETLABELS
    int busy = 0; // the handler's busy flag when it came
    LPARAM lparam = 0;
};

// A lister on the test's thread showing a real handler `H` on a real list control over a cache of
// its own, its jobs on real job workers: it records what the handler tells it and what the handler
// opens, and keeps its job workers last (destroyed, and so waited for, first). The handler is made
// with this lister, its list and `extra`.
template <class H>
class JobLister : public Window, public Lister {
public:
    template <class... Extra>
    explicit JobLister(Extra... extra)
        : list(cache, imageList, icons)
        , m_handler(std::make_unique<H>(this, &list, extra...))
    {
        list.SetLister(this);
        list.SetHandler(m_handler.get());
        list.SetViewport(20, 400);
        m_previousOpener = platform::SetOpener([this](const std::string& path) {
            std::lock_guard lock(m_mutex);
            m_opened.push_back(path);
            return true;
        });
    }
    ~JobLister() override
    {
        Settle();
        list.SetHandler(nullptr);
        platform::SetOpener(m_previousOpener);
    }

    H& Handler() { return *m_handler; }

    // --- Lister ---------------------------------------------------------------------------------
    WindowHandle Handle() const override { return Window::Handle(); }
    CacheClient* CurrentHandler() const override { return m_handler.get(); }
    ListControl& List() override { return list; }
    int StartJob(int code, std::intptr_t argument = 0, std::intptr_t extra = 0) override
    {
        return moraine::StartJob(m_workers, MakeJob(*this, code, argument, extra));
    }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        ListerNote note { message, wparam, {}, m_handler->Busy(), lparam };
        Annotate(note);
        std::lock_guard lock(m_mutex);
        m_notes.push_back(note);
        return 0;
    }

    // --- Running jobs -----------------------------------------------------------------------------
    // Runs one job of the handler and waits for it and for the cache build it started.
    void Run(int code, std::intptr_t argument = 0, std::intptr_t extra = 0)
    {
        ASSERT_EQ(StartJob(code, argument, extra), 1);
        m_workers.WaitAll();
        ASSERT_TRUE(list.WaitForIdle(kDirLimit));
        ProcessMessages();
    }
    // Waits for the jobs that something else started (a menu's choice) and their cache builds.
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

    // --- What the lister was told ----------------------------------------------------------------
    std::vector<ListerNote> Notes(unsigned message) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<ListerNote> out;
        for (const ListerNote& n : m_notes) {
            if (n.message == message)
                out.push_back(n);
        }
        return out;
    }
    std::string LastText(unsigned message) const
    {
        auto notes = Notes(message);
        return notes.empty() ? std::string("(none)") : notes.back().text;
    }
    void ForgetNotes()
    {
        std::lock_guard lock(m_mutex);
        m_notes.clear();
    }
    std::vector<std::string> Opened() const
    {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

    DirCache cache { 10 };
    platform::IconProvider imageList;
    IconCache icons;
    ListControl list;

protected:
    // Fills in the texts of a message's note: by default the paths and labels the handler sends.
    virtual void Annotate(ListerNote& note)
    {
        switch (note.message) {
        case UM_ADDHISTORY:
            note.text = TextAt(note.wparam);
            break;
        case UM_SETPATHTEXT:
        case UM_GOTOPATH:
            note.text = TextAt(static_cast<std::uintptr_t>(note.lparam));
            break;
        case UM_SETLABELS:
            note.text = TextAt(note.wparam) + "|" + TextAt(static_cast<std::uintptr_t>(note.lparam));
            break;
        default:
            break;
        }
    }
    static std::string TextAt(std::uintptr_t p) { return p ? *reinterpret_cast<const std::string*>(p) : std::string(); }
    JobWorkers& Workers() { return m_workers; }
    // Waits for the running jobs and the list's work; a derived lister calls it before its own
    // members go.
    void Settle()
    {
        m_workers.WaitAll();
        list.WaitForIdle();
    }

private:
    std::unique_ptr<H> m_handler;
    platform::Opener m_previousOpener;
    mutable std::mutex m_mutex;
    std::vector<ListerNote> m_notes;
    std::vector<std::string> m_opened;
    JobWorkers m_workers; // last: waited for first
};

// A lister of the folder handler, with the bookmarks its handler reads and the site records it is
// handed.
class DirLister : public JobLister<DirHandler> {
public:
    DirLister() { Handler().SetBookmarkRoot([this] { return bookmarks.get(); }); }
    ~DirLister() override { Settle(); }

    void Open(int row) { Run(JobCode::OpenItem, row); }
    void Open(const std::string& key) { Open(Row(key)); }
    void GoParent() { Run(JobCode::GoParent); }

    // An entry added to a cached folder it does not show goes into that folder's cached table, as
    // the lister window does it.
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == UM_ADD_TO_CACHED)
            return AddToCached(cache, Handler(), *reinterpret_cast<const std::string*>(wparam),
                               *reinterpret_cast<const std::string*>(lparam));
        return JobLister<DirHandler>::OnMessage(message, wparam, lparam);
    }

    // --- What the list shows ----------------------------------------------------------------------
    int Row(const std::string& key) const
    {
        auto hold = list.Table().Hold();
        for (int i = 0; i < list.Table().RowCount(); ++i) {
            if (list.Table().Key(i) == key)
                return i;
        }
        ADD_FAILURE() << "no row " << key;
        return -1;
    }
    std::vector<std::string> Keys() const
    {
        auto hold = list.Table().Hold();
        std::vector<std::string> keys;
        for (int i = 0; i < list.Table().RowCount(); ++i)
            keys.emplace_back(list.Table().Key(i));
        return keys;
    }
    std::vector<std::string> ColumnNames() const
    {
        std::vector<std::string> names;
        for (const ColumnDef& column : list.Table().Columns())
            names.push_back(column.name);
        return names;
    }
    std::string Text(int row, const char* column) const { return list.Table().GetText(row, column); }
    std::uint16_t Flags(int row) const { return list.Table().GetFlags(row); }

    // The site records posted with UM_OPENSITE, which this lister owns once it got them.
    std::vector<std::unique_ptr<SiteRecord>> sites;
    std::unique_ptr<BookmarkNode> bookmarks;

protected:
    void Annotate(ListerNote& note) override
    {
        JobLister::Annotate(note);
        if (note.message == UM_OPENSITE)
            sites.emplace_back(reinterpret_cast<SiteRecord*>(note.wparam));
    }
};

// A job lister whose rows are found by their names (an archive's members, a site's entries).
template <class H>
class NamedRowsLister : public JobLister<H> {
public:
    using JobLister<H>::JobLister;
    using JobLister<H>::list;

    int Row(const std::string& name) const
    {
        auto hold = list.Table().Hold();
        for (int i = 0; i < list.Table().RowCount(); ++i) {
            if (list.Table().GetText(i, "Name") == name)
                return i;
        }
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
    void Select(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            list.SetRowSelected(Row(name), true);
    }
};

} // namespace moraine::test
