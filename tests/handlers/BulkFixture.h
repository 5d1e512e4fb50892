// What the tests of Synchronize, folder sizes and Find share: a main frame that also keeps the
// status-line texts it is sent, a lister that can act on a progress notice while the job waits
// for it, and small helpers for times and selections on real folders.
#pragma once

#include "DirFixture.h"

#include "core/ItemTable.h"
#include "platform/Paths.h"
#include "support/TempTree.h"

#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace moraine::test {

class BulkFrame : public DirFrame {
public:
    using DirFrame::DirFrame;

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == UM_STATUS_TEXT) {
            std::lock_guard lock(m_statusMutex);
            m_status.push_back(lparam ? *reinterpret_cast<const std::string*>(lparam) : std::string());
            return 1;
        }
        return DirFrame::OnMessage(message, wparam, lparam);
    }

    std::vector<std::string> StatusTexts() const
    {
        std::lock_guard lock(m_statusMutex);
        return m_status;
    }

private:
    mutable std::mutex m_statusMutex;
    std::vector<std::string> m_status;
};

// A lister that calls `onStep` for every UM_PROGRESS_STEP (advance flag, text) it is sent, while
// the job that sent it waits.
class StepLister : public DirLister {
public:
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == UM_PROGRESS_STEP && onStep)
            onStep(wparam != 0, lparam ? *reinterpret_cast<const std::string*>(lparam) : std::string());
        return DirLister::OnMessage(message, wparam, lparam);
    }
    std::function<void(bool, const std::string&)> onStep;
};

// Seconds since 1970 of a local wall-clock time.
inline std::int64_t LocalSeconds(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    std::tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

inline void SetMtime(const TempTree& tree, const std::string& relative, std::int64_t seconds)
{
    struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << relative;
}

inline void SelectRows(DirLister& lister, std::initializer_list<std::string> names)
{
    for (const std::string& name : names) {
        const int row = lister.Row(name);
        ASSERT_GE(row, 0) << name;
        lister.list.SetRowSelected(row, true);
    }
}

inline std::vector<std::string> SelectedKeys(const DirLister& lister)
{
    const ItemTable& table = lister.list.Table();
    auto hold = table.Hold();
    std::vector<std::string> keys;
    for (int i = 0; i < table.RowCount(); ++i) {
        if (table.IsSelected(i))
            keys.emplace_back(table.Key(i));
    }
    return keys;
}

using Names = std::vector<std::string>;

} // namespace moraine::test
