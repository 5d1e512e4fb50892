// TraceLog: this run's trace log, and the start-up check that turns a log left by a run that did
// not end cleanly into a bug report.
//
// Every running instance writes its own log in the state folder and holds it with an advisory lock
// for its whole life: the first instance's log is "Moraine.Log", one started while that is held
// writes "Moraine-2.Log", then "Moraine-3.Log", and so on (the lowest number nobody holds). A log
// that exists but that no running instance holds was left by a crash or a kill; a held log belongs
// to a live run and is neither reported nor truncated. A clean exit deletes its log.
#pragma once

#include "platform/Files.h"
#include "platform/Prompts.h"

#include <string>
#include <string_view>
#include <vector>

namespace moraine {

class TraceLog {
public:
    // Start-up, on the main thread before any window: offers every left-over log in `folder` (which
    // ends with "/") to the user through `prompts.BugReport`, appends the saved ones to
    // "Bugreport.txt" there, then opens this run's log, writes the session header and points Trace
    // at it. When no log can be made, tracing stays off and nothing is reported.
    TraceLog(Prompts& prompts, std::string folder);
    // Exit: stops tracing, deletes this run's log and closes it.
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // This run's log; empty when none could be made.
    const std::string& LogPath() const { return m_log.Path(); }
    const std::string& ReportPath() const { return m_reportPath; }

    // "Moraine.Log" for 1, "Moraine-<n>.Log" above; LogNumber is its inverse (0 for other names).
    static std::string LogName(int number);
    static int LogNumber(std::string_view name);

private:
    enum class Outcome { Consumed, Kept };

    void ConsumeLeftOvers();
    void OpenOwnLog();
    Outcome OfferReport(platform::LockedFile& old);
    bool AppendReport(const platform::LockedFile& old, const std::string& description);
    void Adopt(platform::LockedFile& file);

    Prompts& m_prompts;
    std::string m_folder;
    std::string m_reportPath;
    platform::LockedFile m_log;
    std::vector<int> m_kept;  // left-over logs whose report could not be saved; offered again next start
};

}  // namespace moraine
