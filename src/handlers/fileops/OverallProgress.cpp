// The whole command's figures: the tally before, the shares while it runs, the texts.
#include "handlers/fileops/OverallProgress.h"

#include "platform/Folder.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/TreeWalk.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstdio>

namespace moraine {

namespace {
constexpr auto kShowInterval = std::chrono::milliseconds(100);

std::string SizeText(std::uint64_t bytes)
{
    static const char* const kUnits[] = { "B", "KB", "MB", "GB", "TB" };
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string TimeText(int seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

class Tally : public platform::WalkVisitor {
public:
    explicit Tally(const std::atomic<int>& abort) : m_abort(abort) {}
    bool Stopped() override { return m_abort.load() != 0; }
    void Entry(const platform::WalkEntry& entry) override
    {
        ++files;
        if (entry.Kind() == platform::WalkKind::File) {
            if (const auto stat = entry.Stat())
                bytes += stat->size;
        }
    }
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;

private:
    const std::atomic<int>& m_abort;
};
}  // namespace

std::string ProgressText(const ProgressFigures& f)
{
    std::string text = "Files " + std::to_string(f.files) + " of " + std::to_string(f.filesTotal);
    if (f.bytesTotal > 0)
        text += ", " + SizeText(f.bytes) + " of " + SizeText(f.bytesTotal);
    if (f.secondsLeft >= 0)
        text += ", " + TimeText(f.secondsLeft) + " left";
    return text;
}

std::string StoppedText(const ProgressFigures& f)
{
    return "Stopped after " + std::to_string(f.files) + " of " + std::to_string(f.filesTotal) + " items";
}

void OverallProgress::Add(const std::string& path, bool deep, const std::atomic<int>& abort)
{
    Share share;
    const std::string plain = platform::WithoutTrailingSlash(path);
    if (deep && !abort.load()) {
        Tally tally(abort);
        platform::VisitEntry(platform::ParentPath(plain), std::string(platform::LastComponent(plain)), tally);
        share = { tally.files, tally.bytes };
    } else {
        const platform::EntryInfo info = platform::Folder::Open(platform::ParentPath(plain))
                                             .Info(std::string(platform::LastComponent(plain)));
        share.bytes = info.kind == platform::EntryType::File ? info.size : 0;
    }
    share.files = std::max<std::uint64_t>(share.files, 1);
    m_items.push_back(share);
    m_total.files += share.files;
    m_total.bytes += share.bytes;
}

void OverallProgress::Add(std::uint64_t bytes)
{
    m_items.push_back({ 1, bytes });
    m_total.files += 1;
    m_total.bytes += bytes;
}

void OverallProgress::Start()
{
    m_start = Clock::now();
    m_current = 0;
    m_before = m_inside = {};
    m_fileBytes = 0;
    Show(true);
}

void OverallProgress::FileDone(std::uint64_t size)
{
    if (m_current >= m_items.size())
        return;
    const Share& share = m_items[m_current];
    m_inside.files = std::min(m_inside.files + 1, share.files);
    m_inside.bytes = std::min(m_inside.bytes + size, share.bytes);
    m_fileBytes = 0;
    Show(false);
}

void OverallProgress::FileBytes(std::uint64_t done)
{
    m_fileBytes = done;
    Show(false);
}

void OverallProgress::ItemDone()
{
    if (m_current >= m_items.size())
        return;
    m_before.files += m_items[m_current].files;
    m_before.bytes += m_items[m_current].bytes;
    m_inside = {};
    m_fileBytes = 0;
    ++m_current;
    Show(m_current == m_items.size());
}

ProgressFigures OverallProgress::Figures(Clock::time_point now) const
{
    ProgressFigures f;
    f.filesTotal = m_total.files;
    f.bytesTotal = m_total.bytes;
    f.files = m_before.files + m_inside.files;
    std::uint64_t inside = m_inside.bytes;
    if (m_current < m_items.size())
        inside = std::min(inside + m_fileBytes, m_items[m_current].bytes);
    f.bytes = m_before.bytes + inside;
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    if (elapsed < 1.0)
        return f;
    // By the rate of bytes and by the rate of files, the longer of the two: many small files
    // take their time however few bytes they hold, and one large file however few files it is.
    double left = -1;
    auto by = [&](std::uint64_t done, std::uint64_t total) {
        if (done > 0 && total > 0)
            left = std::max(left, elapsed * static_cast<double>(total - std::min(done, total)) / static_cast<double>(done));
    };
    by(f.bytes, f.bytesTotal);
    by(f.files, f.filesTotal);
    if (left >= 0)
        f.secondsLeft = static_cast<int>(std::min(left + 0.5, 359999.0));
    return f;
}

void OverallProgress::Show(bool always)
{
    if (!m_to && !m_shown)
        return;
    const Clock::time_point now = Clock::now();
    if (!always && now - m_lastShown < kShowInterval)
        return;
    m_lastShown = now;
    const ProgressFigures figures = Figures(now);
    if (m_shown)
        m_shown(figures);
    if (m_to)
        Send(m_to, UM_PROGRESS_OVERALL, 0, reinterpret_cast<LPARAM>(&figures));
}

}  // namespace moraine
