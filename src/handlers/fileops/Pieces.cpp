// Split file and Combine files: the pieces, the checksum file and the joined file.
#include "handlers/fileops/Pieces.h"

#include "core/Trace.h"
#include "handlers/HandlerJob.h"
#include "platform/Checksum.h"
#include "platform/Folder.h"
#include "platform/Paths.h"
#include "platform/Window.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

#include <unistd.h>

namespace moraine {

using platform::Folder;
using platform::Replace;
using platform::SystemError;

namespace {

constexpr const char* kTraceSource = "BaseHandler";
constexpr std::size_t kMaxChecksumFile = 1u << 20;

std::string Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "name.NNN": the base and the number's digits; false for any other name.
bool SplitPieceName(const std::string& name, std::string& base, std::string& digits)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot - 1 < 3)
        return false;
    digits = name.substr(dot + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    base = name.substr(0, dot);
    return true;
}

// Runs a hash of `parts` on a thread of its own while the caller copies.
class BackgroundHash {
public:
    explicit BackgroundHash(std::vector<platform::HashPart> parts)
        : m_thread([this, parts = std::move(parts)] { m_error = platform::HashParts(parts, m_hex, &m_stop); })
    {
    }
    ~BackgroundHash() { Stop(); }
    void Stop()
    {
        m_stop = true;
        Join();
    }
    // Waits for the hash; false when it failed (or was stopped).
    bool Wait(std::string& hex)
    {
        Join();
        hex = m_hex;
        return !m_error;
    }

private:
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<bool> m_stop{ false };
    std::string m_hex;
    SystemError m_error;
    std::thread m_thread;  // last: starts once the fields above exist
};

std::string SizeText(std::uint64_t bytes)
{
    char text[64];
    if (bytes >= (1ull << 30))
        std::snprintf(text, sizeof text, "%.2f GiB", static_cast<double>(bytes) / (1ull << 30));
    else if (bytes >= (1ull << 20))
        std::snprintf(text, sizeof text, "%.2f MiB", static_cast<double>(bytes) / (1ull << 20));
    else
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    return text;
}

// The digest the checksum file of `target` in `folder` gives for it; "" when there is none.
std::string ExpectedDigest(const Folder& folder, const std::string& target)
{
    int fd = -1;
    if (folder.OpenForReading(ChecksumName(target), fd))
        return {};
    std::string text(kMaxChecksumFile, '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    ::close(fd);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::optional<platform::ChecksumEntry> entry
            = platform::ParseChecksumLine(std::string_view(text).substr(at, end - at));
        if (entry && std::string(platform::LastComponent(entry->name)) == target)
            return entry->hex;
        at = end + 1;
    }
    return {};
}

}  // namespace

std::optional<std::uint64_t> ParsePieceSize(std::string_view typed)
{
    const std::string text = Trimmed(typed);
    std::size_t at = 0;
    while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.'))
        ++at;
    const std::string number = text.substr(0, at);
    if (number.empty() || std::count(number.begin(), number.end(), '.') > 1 || number == ".")
        return std::nullopt;
    const std::string unit = Lower(Trimmed(text.substr(at)));
    static const std::map<std::string, double> units = {
        { "", 1.0 }, { "b", 1.0 }, { "k", 1024.0 }, { "kib", 1024.0 }, { "m", 1048576.0 }, { "mib", 1048576.0 },
        { "g", 1073741824.0 }, { "gib", 1073741824.0 }, { "kb", 1e3 }, { "mb", 1e6 }, { "gb", 1e9 },
    };
    const auto factor = units.find(unit);
    if (factor == units.end())
        return std::nullopt;
    const double bytes = std::floor(std::strtod(number.c_str(), nullptr) * factor->second);
    if (!(bytes >= 1.0) || bytes > 1e18)
        return std::nullopt;
    return static_cast<std::uint64_t>(bytes);
}

std::string PieceName(const std::string& name, int number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%03d", number);
    return name + digits;
}

std::string ChecksumName(const std::string& target)
{
    return target + ".sha256";
}

std::vector<PieceSet> FindPieceSets(const std::vector<std::string>& selected, const std::vector<std::string>& names,
                                    std::string& problem)
{
    problem.clear();
    std::vector<PieceSet> sets;
    std::vector<std::string> plain;
    std::vector<std::pair<std::string, std::size_t>> groups;  // base and digit count, in selection order
    for (const std::string& name : selected) {
        std::string base;
        std::string digits;
        if (!SplitPieceName(name, base, digits)) {
            plain.push_back(name);
            continue;
        }
        const std::pair<std::string, std::size_t> group{ base, digits.size() };
        if (std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    for (const auto& [base, width] : groups) {
        std::map<long, std::string> numbered;
        for (const std::string& name : names) {
            std::string b;
            std::string digits;
            if (SplitPieceName(name, b, digits) && b == base && digits.size() == width)
                numbered.emplace(std::strtol(digits.c_str(), nullptr, 10), name);
        }
        PieceSet set;
        set.target = base;
        long expected = 1;
        for (const auto& [number, name] : numbered) {
            if (number != expected) {
                char missing[32];
                std::snprintf(missing, sizeof missing, ".%0*ld", static_cast<int>(width), expected);
                problem = base + missing + " is missing: the pieces of " + base + " there are "
                    + numbered.begin()->second + " to " + numbered.rbegin()->second
                    + ". Nothing was joined.";
                return {};
            }
            set.pieces.push_back(name);
            ++expected;
        }
        sets.push_back(std::move(set));
    }
    if (plain.size() == 1 && groups.empty()) {
        problem = "Select the pieces to join (all of them), or one piece named like " + plain.front() + ".001.";
        return {};
    }
    if (!plain.empty()) {
        std::sort(plain.begin(), plain.end());
        PieceSet set;
        set.numbered = false;
        set.pieces = plain;
        sets.push_back(std::move(set));
    }
    return sets;
}

// --- PieceOps ------------------------------------------------------------------------------------------

PieceOps::PieceOps(int operation, std::atomic<int>& abort, WindowHandle progressTo)
    : m_operation(operation), m_abort(abort), m_answers(abort), m_progressTo(progressTo)
{
}

bool PieceOps::Retry(const std::string& path, ErrorCause cause, const SystemError& error)
{
    if (Aborted())
        return false;
    TRACE("File operation failed: " + path + ": " + error.text);
    return m_answers.Answer(path, m_operation, cause, error) == BatchAnswers::Next::Retry && !Aborted();
}

void PieceOps::BytesBegin()
{
    m_percent = 0;
    if (m_progressTo)
        Send(m_progressTo, UM_BYTES_BEGIN, 100);
}

void PieceOps::BytesAt(std::uint64_t done, std::uint64_t total)
{
    if (!m_progressTo || total == 0)
        return;
    const int percent = static_cast<int>(std::min(done, total) * 100 / total);
    if (percent == m_percent)
        return;
    m_percent = percent;
    Send(m_progressTo, UM_BYTES_POS, static_cast<WPARAM>(percent));
}

void PieceOps::BytesEnd()
{
    if (m_progressTo && m_percent >= 0)
        Send(m_progressTo, UM_BYTES_END);
    m_percent = -1;
}

void PieceOps::Step(const std::string& path)
{
    if (m_progressTo)
        Send(m_progressTo, UM_PROGRESS_STEP, 1, reinterpret_cast<LPARAM>(&path));
}

bool PieceOps::OpenFolders(const std::string& from, const std::string& to, Folder& source, Folder& target)
{
    for (auto [path, folder] : { std::pair{ &from, &source }, std::pair{ &to, &target } }) {
        for (;;) {
            SystemError e;
            *folder = Folder::Open(*path, &e);
            if (folder->IsOpen())
                break;
            if (!Retry(*path, ErrorCause::Other, e))
                return false;
        }
    }
    return true;
}

namespace {

// Writes the small file `name` holding `contents` into `folder`: under a hidden name first, then
// renamed into place (EEXIST with Replace::No when the name is taken).
// `mode`: the permission bits the file gets (those of the file it describes).
SystemError WriteSmallFile(const Folder& folder, const std::string& name, const std::string& contents, unsigned mode,
                           Replace replace)
{
    static std::atomic<unsigned> counter{ 0 };
    char hidden[96];
    std::snprintf(hidden, sizeof hidden, ".moraine-%d-%u.part", static_cast<int>(::getpid()), counter++);
    if (SystemError e = folder.WriteNewFile(hidden, contents))
        return e;
    SystemError e = folder.SetMode(hidden, mode);
    if (!e)
        e = folder.Rename(hidden, folder, name, replace);
    if (e)
        folder.RemoveFile(hidden);
    return e;
}

}  // namespace

PieceOps::Result PieceOps::Split(const std::string& from, const std::string& name, const std::string& to,
                                 std::uint64_t pieceSize)
{
    TRACE("SplitFile() " + name);
    Result result;
    const std::string sourcePath = platform::JoinPath(from, name);
    Folder source;
    Folder target;
    if (!OpenFolders(from, to, source, target))
        return result;
    SystemError e;
    const platform::EntryInfo info = source.Info(name, &e);
    if (info.kind != platform::EntryType::File) {
        result.message = sourcePath + " is no file that can be split.";
        return result;
    }
    if (info.size <= pieceSize) {
        result.message = name + " (" + SizeText(info.size) + ") is not larger than one piece (" + SizeText(pieceSize)
            + "): nothing was split.";
        return result;
    }
    const std::uint64_t count = (info.size + pieceSize - 1) / pieceSize;
    if (count > static_cast<std::uint64_t>(kMaxPieces)) {
        result.message = name + " would make " + std::to_string(count) + " pieces of " + SizeText(pieceSize)
            + ", more than " + std::to_string(kMaxPieces) + ": choose a larger piece size.";
        return result;
    }

    BackgroundHash hash({ { &source, name, 0, info.size } });
    BytesBegin();
    bool complete = true;
    for (std::uint64_t k = 0; k < count && complete; ++k) {
        const std::string piece = PieceName(name, static_cast<int>(k + 1));
        const std::string piecePath = platform::JoinPath(to, piece);
        const std::uint64_t offset = k * pieceSize;
        const platform::JoinSource stretch{ &source, name, offset, std::min(pieceSize, info.size - offset) };
        platform::CopyHooks hooks;
        hooks.aborted = [this] { return Aborted(); };
        hooks.progress = [this, offset, &info](std::uint64_t done, std::uint64_t) { BytesAt(offset + done, info.size); };
        Step(piecePath);
        bool overwrite = false;
        for (;;) {
            const bool replace = overwrite || m_answers.Decide(ErrorCause::Exists) == BatchAnswers::Decision::Force;
            e = target.WriteJoined(piece, { stretch }, info.mode & 0666, replace ? Replace::Yes : Replace::No, hooks);
            if (!e) {
                result.made.push_back(piece);
                break;
            }
            if (Aborted() || e.code == platform::kErrorAborted) {
                complete = false;
                break;
            }
            const ErrorCause cause = e.code == EEXIST ? ErrorCause::Exists : ErrorCause::Other;
            if (!Retry(cause == ErrorCause::Exists ? piecePath : sourcePath, cause, e)) {
                complete = false;
                break;
            }
            overwrite = overwrite || cause == ErrorCause::Exists;
        }
    }
    std::string hex;
    if (complete && !hash.Wait(hex)) {
        result.message = "The checksum of " + sourcePath + " could not be computed: it could not be read whole.";
        complete = false;
    }
    const std::string checksum = ChecksumName(name);
    for (bool overwrite = false; complete;) {
        const bool replace = overwrite || m_answers.Decide(ErrorCause::Exists) == BatchAnswers::Decision::Force;
        e = WriteSmallFile(target, checksum, platform::ChecksumLine(hex, name), info.mode & 0666,
                           replace ? Replace::Yes : Replace::No);
        if (!e) {
            result.made.push_back(checksum);
            break;
        }
        const ErrorCause cause = e.code == EEXIST ? ErrorCause::Exists : ErrorCause::Other;
        if (!Retry(platform::JoinPath(to, checksum), cause, e))
            break;  // the pieces stay: they are whole, only their checksum file is missing
        overwrite = overwrite || cause == ErrorCause::Exists;
    }
    hash.Stop();
    BytesEnd();
    if (!complete) {
        // Pieces of a split that did not end are of no use: the ones this split made go again.
        for (const std::string& piece : result.made)
            target.RemoveFile(piece);
        result.made.clear();
        return result;
    }
    result.done = true;
    TRACE("SplitFile() done");
    return result;
}

PieceOps::Result PieceOps::Combine(const std::string& from, const PieceSet& set, const std::string& to)
{
    TRACE("CombineFiles() " + set.target);
    Result result;
    Folder source;
    Folder target;
    if (!OpenFolders(from, to, source, target))
        return result;
    std::vector<platform::JoinSource> stretches;
    std::vector<platform::HashPart> parts;
    unsigned mode = 0644;
    for (const std::string& piece : set.pieces) {
        SystemError e;
        const platform::EntryInfo info = source.Info(piece, &e);
        if (info.kind != platform::EntryType::File) {
            result.message = platform::JoinPath(from, piece) + " is no file that can be joined: nothing was joined.";
            return result;
        }
        if (stretches.empty())
            mode = info.mode & 0666;
        stretches.push_back({ &source, piece, 0, info.size });
        parts.push_back({ &source, piece, 0, info.size });
    }
    const std::string expected = set.numbered ? ExpectedDigest(source, set.target) : std::string();
    std::optional<BackgroundHash> hash;
    if (!expected.empty())
        hash.emplace(parts);

    const std::string targetPath = platform::JoinPath(to, set.target);
    platform::CopyHooks hooks;
    hooks.aborted = [this] { return Aborted(); };
    hooks.progress = [this](std::uint64_t done, std::uint64_t total) { BytesAt(done, total); };
    bool mismatch = false;
    std::string got;
    bool hashed = false;
    const auto check = [&]() -> SystemError {
        if (!hash)
            return {};
        if (!hashed) {
            hashed = true;
            if (!hash->Wait(got))
                got.clear();
        }
        if (got == expected)
            return {};
        mismatch = true;
        return SystemError::FromErrno(platform::kErrorAborted);
    };
    Step(targetPath);
    BytesBegin();
    bool overwrite = false;
    for (;;) {
        const bool replace = overwrite || m_answers.Decide(ErrorCause::Exists) == BatchAnswers::Decision::Force;
        const SystemError e = target.WriteJoined(set.target, stretches, mode, replace ? Replace::Yes : Replace::No,
                                                 hooks, check);
        if (!e) {
            result.made.push_back(set.target);
            result.done = true;
            break;
        }
        if (mismatch) {
            result.message = "The pieces do not give the file " + ChecksumName(set.target) + " describes:\nexpected "
                + expected + "\ngot         " + (got.empty() ? std::string("(the pieces could not be read)") : got)
                + "\n" + targetPath + " was not put in place.";
            break;
        }
        if (Aborted() || e.code == platform::kErrorAborted)
            break;
        const ErrorCause cause = e.code == EEXIST ? ErrorCause::Exists : ErrorCause::Other;
        if (!Retry(cause == ErrorCause::Exists ? targetPath : platform::JoinPath(from, set.pieces.front()), cause, e))
            break;
        overwrite = overwrite || cause == ErrorCause::Exists;
    }
    if (hash)
        hash->Stop();
    BytesEnd();
    TRACE("CombineFiles() done");
    return result;
}

}  // namespace moraine
