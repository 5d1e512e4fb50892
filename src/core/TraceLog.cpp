// The trace log's life: the left-over check, the bug report, the session header, the clean exit.
#include "core/TraceLog.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "Zelkor";
constexpr std::string_view kReportName = "Bugreport.txt";
constexpr std::string_view kReportHeader = "\r\n\r\n\r\nNew bug report\r\n\r\n";
constexpr std::string_view kReportSeparator = "\r\n\r\n\r\n";
constexpr std::string_view kSessionHeader = "\r\nNew session started ";
constexpr std::size_t kChunk = 16384;
// A bound on instance numbers, so a folder we cannot write never makes us loop for long.
constexpr int kMaxInstances = 1000;

// The description as the report keeps it: every line ended by "\r\n".
std::string withCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::string localTimeText()
{
    std::time_t now = std::time(nullptr);
    char text[128] = {};
    if (const std::tm* local = std::localtime(&now))
        std::strftime(text, sizeof text, "%c", local);
    return text;
}

}  // namespace

std::string TraceLog::LogName(int number)
{
    return number <= 1 ? std::string("Moraine.Log") : "Moraine-" + std::to_string(number) + ".Log";
}

int TraceLog::LogNumber(std::string_view name)
{
    if (name == "Moraine.Log")
        return 1;
    constexpr std::string_view prefix = "Moraine-", suffix = ".Log";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return 0;
    std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    int number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || digits[0] == '0' || number < 2)
        return 0;
    return number;
}

TraceLog::TraceLog(Prompts& prompts, std::string folder)
    : m_prompts(prompts)
    , m_folder(std::move(folder))
{
    if (m_folder.empty())
        return;
    m_reportPath = m_folder + std::string(kReportName);
    ConsumeLeftOvers();
    if (!m_log.IsOpen())
        OpenOwnLog();
    if (!m_log.IsOpen())
        return;
    SetTraceDescriptor(m_log.Descriptor());
    platform::WriteOnce(m_log.Descriptor(), std::string(kSessionHeader) + localTimeText() + "\r\n");
}

TraceLog::~TraceLog()
{
    if (!m_log.IsOpen())
        return;
    if (TraceDescriptor() == m_log.Descriptor())
        SetTraceDescriptor(-1);
    // The name goes while the lock is still held, so no other start can take this log for a crash.
    m_log.Remove();
    m_log.Close();
}

// Every log in the folder that no running instance holds is a crashed run's.
void TraceLog::ConsumeLeftOvers()
{
    std::vector<int> numbers;
    for (const std::string& name : platform::FolderNames(m_folder))
        if (int number = LogNumber(name))
            numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end());
    for (int number : numbers) {
        platform::LockedFile old;
        auto result = old.Acquire(
            m_folder + LogName(number), platform::LockedFile::Open::Existing, platform::LockedFile::Wait::No);
        if (result != platform::LockedFile::Result::Locked)
            continue;  // a live run's, gone meanwhile, or unreadable
        if (OfferReport(old) == Outcome::Kept)
            m_kept.push_back(number);
        else if (!m_log.IsOpen())
            Adopt(old);  // the lowest consumed name becomes ours, without ever letting go of its lock
        else
            old.Remove();
    }
}

void TraceLog::OpenOwnLog()
{
    using platform::LockedFile;
    int retries = 0;
    for (int number = 1; number <= kMaxInstances; ++number) {
        if (std::find(m_kept.begin(), m_kept.end(), number) != m_kept.end())
            continue;
        const std::string path = m_folder + LogName(number);
        LockedFile file;
        // A new log is locked before its name appears, so a second instance starting meanwhile
        // never takes it for a crashed run's.
        auto result = file.Create(path);
        if (result == LockedFile::Result::Exists)
            result = file.Acquire(path, LockedFile::Open::Existing, LockedFile::Wait::No);
        if (result == LockedFile::Result::HeldElsewhere)
            continue;
        if (result == LockedFile::Result::Missing && ++retries < 16) {
            --number;  // the name went away between the two looks: try it again
            continue;
        }
        if (result != LockedFile::Result::Locked)
            return;
        // Non-empty: a run that was alive during our check has died since; its log is a crash log too.
        if (file.Size() > 0 && OfferReport(file) == Outcome::Kept) {
            m_kept.push_back(number);
            continue;
        }
        Adopt(file);
        return;
    }
}

void TraceLog::Adopt(platform::LockedFile& file)
{
    file.Truncate(0);
    m_log = std::move(file);
}

TraceLog::Outcome TraceLog::OfferReport(platform::LockedFile& old)
{
    std::string description;
    if (!m_prompts.BugReport(m_reportPath, description))
        return Outcome::Consumed;  // Cancel: the old log is given up
    // A report that could not be saved keeps its log for the next start rather than losing it.
    return AppendReport(old, withCrLf(description)) ? Outcome::Consumed : Outcome::Kept;
}

bool TraceLog::AppendReport(const platform::LockedFile& old, const std::string& description)
{
    platform::LockedFile report;
    auto result = report.Acquire(
        m_reportPath, platform::LockedFile::Open::CreateIfMissing, platform::LockedFile::Wait::Yes);
    if (result != platform::LockedFile::Result::Locked) {
        ReportMessage("Error opening bugreport file", MB_OK);
        return false;
    }
    const std::int64_t before = report.Size();
    int fd = report.Descriptor();
    bool ok = before >= 0 && platform::WriteAll(fd, kReportHeader) && platform::WriteAll(fd, description)
        && platform::WriteAll(fd, kReportSeparator);
    std::string chunk(kChunk, '\0');
    for (std::int64_t offset = 0; ok;) {
        long n = old.ReadAt(offset, chunk.data(), chunk.size());
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = platform::WriteAll(fd, std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        offset += n;
    }
    if (!ok) {
        int error = errno;
        // No half report: the file goes back to what it was.
        report.Truncate(std::max<std::int64_t>(before, 0));
        ReportMessage("Error writing bugreport file: " + platform::SystemErrorText(error), MB_OK);
    }
    return ok;
}

}  // namespace moraine
