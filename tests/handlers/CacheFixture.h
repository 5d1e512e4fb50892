// What the cache tests drive: a main frame that relays the broadcasts, and listers whose folder
// handler reads real folders into its list control on a real job worker.
#pragma once

#include "core/CacheRelay.h"
#include "core/DirCache.h"
#include "core/IconCache.h"
#include "core/Report.h"
#include "handlers/AddToCached.h"
#include "handlers/CacheClient.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/FolderReader.h"
#include "platform/IconProvider.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace moraine::test {

using namespace std::chrono_literals;
inline constexpr auto kLimit = 20s;

// The main frame's cache side: relays broadcasts, answers message boxes with scripted prompts.
class TestFrame : public Window {
public:
    explicit TestFrame(DirCache& cache)
        : relay(cache)
    {
        SetMainFrame(Handle());
    }
    ~TestFrame() override { SetMainFrame(0); }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        LRESULT answer = 0;
        if (relay.Forward(message, wparam, lparam, answer))
            return answer;
        if (message == UM_FOLDER_CHANGED)
            relay.FolderChanged(*reinterpret_cast<const std::string*>(lparam), active);
        if (message == UM_REPORT)
            return AnswerReport(prompts, wparam, lparam);
        return 0;
    }

    CacheRelay relay;
    ScriptedPrompts prompts;
    bool active = false;
};

// Columns of a folder: icon, icon index, name, size.
inline void DefineFolderColumns(ItemTable& table)
{
    table.DefineColumns({ { "Icon", ColumnKind::Icon, 20, 0 }, { "IconIndex", ColumnKind::IconSlot, 0, 0 },
        { "Name", ColumnKind::Text, 30, 0 }, { "Size", ColumnKind::Int64, 10, 2 } });
}

inline int AddEntryRow(ItemTable& table, const platform::FolderEntry& entry, int iconIndex)
{
    std::uint64_t size = entry.size;
    std::uint16_t flags = entry.IsFolderLike() ? RowFlag::Folder : RowFlag::HasSize;
    return table.AddRow(flags, -1, { { "IconIndex", iconIndex }, { "Name", entry.name }, { "Size", &size } });
}

// A folder handler: reads a real folder with the platform's reader into its list's table.
class FolderHandler : public CacheClient {
public:
    FolderHandler(ListControl& list, platform::IconProvider& imageList)
        : m_list(list)
        , m_imageList(imageList)
    {
    }

    // Optional steps of a fill, run on the worker after BeginNewCache answered 0: before the
    // rows are read, and before EndNewCache.
    std::function<void()> beforeFill;
    std::function<void()> beforeEnd;
    // Run in addSourceEntry once the entry has been read, before its row goes in.
    std::function<void()> beforeAdd;

    // The handler's Refresh, on the job worker. "" is the device list (not cached).
    int Refresh(const std::string& path, bool force)
    {
        SetPath(path);
        int restored = m_list.BeginNewCache(path, force, path.empty());
        if (restored)
            return restored;
        if (beforeFill)
            beforeFill();
        ItemTable& table = m_list.Table();
        DefineFolderColumns(table);
        table.BeginBulkFill();
        if (!path.empty()) {
            platform::ReadFolder(path, platform::ReadExtras::None, [&](const platform::FolderEntry& entry) {
                AddEntryRow(table, entry, IconIndexOf(path, entry));
            });
        }
        table.EndBulkFill();
        m_list.RebuildHeader();
        if (beforeEnd)
            beforeEnd();
        m_list.EndNewCache();
        return 0;
    }

    std::string CurrentPath() const override
    {
        std::lock_guard guard(m_mutex);
        return m_path;
    }

    int addSourceEntry(const std::string& name, int, int show) override
    {
        const std::string folder = CurrentPath();
        platform::FolderEntry entry;
        if (platform::ReadEntry(folder, name, platform::ReadExtras::None, entry))
            return -1;
        if (beforeAdd)
            beforeAdd();
        int result = AddEntryRow(m_list.Table(), entry, IconIndexOf(folder, entry));
        if (show)
            m_list.ShowAddedRow(result);
        return result < 0 ? -result : result;
    }

    void RemoveEntry(const std::string& name) override { m_list.RemoveRowByName(name); }

    int AddEntryToTable(ItemTable& table, const std::string& folder, const std::string& name) override
    {
        platform::FolderEntry entry;
        if (platform::ReadEntry(folder, name, platform::ReadExtras::None, entry))
            return -1;
        int result = AddEntryRow(table, entry, IconIndexOf(folder, entry));
        return result < 0 ? -result : result;
    }

private:
    void SetPath(const std::string& path)
    {
        std::lock_guard guard(m_mutex);
        m_path = path;
    }
    int IconIndexOf(const std::string& folder, const platform::FolderEntry& entry)
    {
        return m_imageList.IconIndex(folder + entry.name, entry.IsFolderLike());
    }

    ListControl& m_list;
    platform::IconProvider& m_imageList;
    mutable std::mutex m_mutex;
    std::string m_path;
};

// A list control that counts the icon redraws it was asked for.
class CountingList : public ListControl {
public:
    using ListControl::ListControl;
    int cellRedraws = 0;

protected:
    void CellChanged(int, int) override { ++cellRedraws; }
};

// A lister window on the test's thread with its list control and folder handler.
class TestLister : public Window, public Lister {
public:
    TestLister(DirCache& cache, platform::IconProvider& imageList, IconCache& icons)
        : list(cache, imageList, icons)
        , handler(list, imageList)
        , m_cache(cache)
    {
        list.SetLister(this);
        list.SetHandler(&handler);
        list.SetViewport(3, 60);
    }
    ~TestLister() override { m_worker.Join(); }

    WindowHandle Handle() const override { return Window::Handle(); }
    CacheClient* CurrentHandler() const override { return const_cast<FolderHandler*>(&handler); }
    ListControl& List() override { return list; }
    int StartJob(int code, std::intptr_t argument, std::intptr_t) override
    {
        jobs.emplace_back(code, argument);
        return 1;
    }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        const auto* first = reinterpret_cast<const std::string*>(wparam);
        const auto* second = reinterpret_cast<const std::string*>(lparam);
        switch (message) {
        case UM_GOTOPATH:
            gotoPaths.push_back(*second);
            Start(*second, wparam != 0);
            return 1;
        case UM_ADD_TO_CACHED:
            return AddToCached(m_cache, handler, *first, *second);
        default:
            return 0;
        }
    }

    // Starts the handler's Refresh on the lister's job worker.
    void Start(const std::string& path, bool force)
    {
        m_worker.Join();
        m_worker.Start([this, path, force] { lastResult = handler.Refresh(path, force); }, "job worker");
    }
    // Waits for the job and the cache build it started (answering sends meanwhile).
    void Finish()
    {
        ASSERT_TRUE(PumpingWait(m_worker.Finished(), kLimit));
        m_worker.Join();
        ASSERT_TRUE(list.WaitForIdle(kLimit));
        ProcessMessages();
    }
    // Shows `path` as a double-click or a typed path would; answers BeginNewCache's answer.
    int Navigate(const std::string& path, bool force = false)
    {
        Start(path, force);
        Finish();
        return lastResult;
    }

    CountingList list;
    FolderHandler handler;
    std::vector<std::pair<int, std::intptr_t>> jobs;
    std::vector<std::string> gotoPaths;
    std::atomic<int> lastResult { -1 };

private:
    DirCache& m_cache;
    Thread m_worker;
};

// Rows' names in display order.
inline std::vector<std::string> Names(const ItemTable& table)
{
    auto hold = table.Hold();
    std::vector<std::string> names;
    for (int i = 0; i < table.RowCount(); ++i)
        names.emplace_back(table.GetText(i, "Name"));
    return names;
}

} // namespace moraine::test
