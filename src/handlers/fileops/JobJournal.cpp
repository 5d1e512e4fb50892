// The jobs' journals: writing them as a job goes, reading them at the next start.
#include "handlers/fileops/JobJournal.h"

#include "handlers/HandlerJob.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moraine {

using platform::LockedFile;
using platform::SystemError;

namespace {

// The journal is an append-only log: this magic line, then records made of a 4-byte length, an
// 8-byte checksum and a payload. Create writes the job and the boot id first and later calls
// append what happened. ParseJournal replays the records in order at the next start, so for a
// state, a figure or a temporary the latest record wins, and Resume cuts off a broken tail before
// it appends again. FindInterruptedJobs tells a dead job from a running one by whether the file's
// lock can be taken.
constexpr std::string_view kMagic = "MORAINE-JOB-JOURNAL 1\n";
constexpr const char* kFolder = "jobs/";
constexpr const char* kSuffix = ".journal";
// Records that need no immediate sync wait in memory until a second has passed since the last
// write or 64 KiB have gathered. There is no timer: the age is looked at when the next record or
// figure comes in.
constexpr auto kGatherFor = std::chrono::seconds(1);
constexpr std::size_t kGatherAtMost = 64u << 10;
// The reader takes a longer length for damage. Without the limit, a garbled length would look like
// a record cut short, and no problem would be reported.
constexpr std::uint32_t kLargestRecord = 512u << 20;  // a job of a million long paths fits

// Record kinds.
constexpr char kJob = 'J';
constexpr char kBoot = 'B';
constexpr char kState = 'S';
constexpr char kKept = 'K';
constexpr char kItem = 'I';
constexpr char kFigures = 'F';
constexpr char kSkip = 'X';
constexpr char kAnswer = 'A';
constexpr char kTempMade = 'T';
constexpr char kTempSynced = 'P';
constexpr char kTempGone = 'G';

// 64-bit FNV-1a: the byte is mixed in before the multiplication, and that order is part of the
// format, since journals already on the disk are checked with it. The cast to unsigned char keeps
// bytes above 0x7f from being sign-extended.
std::uint64_t Checksum(std::string_view data)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : data) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Writes the low byte first whatever the machine's own byte order: 300 in 4 bytes becomes 2c 01 00
// 00. Bits above the given width are dropped.
void PutNumber(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The inverse of PutNumber. It does not check the length of `in`, so the caller makes sure that
// `bytes` bytes are there.
std::uint64_t GetNumber(std::string_view in, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[static_cast<std::size_t>(i)])) << (8 * i);
    return value;
}

// Each field ends with a NUL, so an empty field survives (a delete's items have an empty target)
// but a field must not contain a NUL itself. Kind 'I' with the field "7" gives a payload of 3
// bytes and a record of 4 + 8 + 3 = 15.
std::string Record(char kind, const std::vector<std::string>& fields)
{
    std::string payload(1, kind);
    for (const std::string& field : fields) {
        payload += field;
        payload += '\0';
    }
    std::string out;
    PutNumber(out, payload.size(), 4);
    PutNumber(out, Checksum(payload), 8);
    return out + payload;
}

std::string Number(std::uint64_t value)
{
    return std::to_string(value);
}

// Clears `ok` on bad input but never sets it, so a caller can convert several fields and test once
// at the end. The digit check comes first because strtoull would also take leading spaces and a
// sign; a value too large for 64 bits is caught through errno.
std::uint64_t ToNumber(const std::string& text, bool& ok)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        ok = false;
        return 0;
    }
    errno = 0;
    const std::uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0)
        ok = false;
    return value;
}

// The kernel makes this id anew at each boot, so equal ids mean that the machine has not restarted
// in between. It is empty when it cannot be read, which ParseJournal counts as another boot.
std::string BootId()
{
    char id[64] = {};
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t n = ::read(fd, id, sizeof id - 1);
    ::close(fd);
    std::string text(id, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The order of these ten fields is the format TemporaryFrom reads by position, so the two change
// together. A time before 1970 survives the unsigned form: -1 is written as 18446744073709551615
// and cast back to -1.
std::vector<std::string> TemporaryFields(const JournalTemporary& t)
{
    return { t.target,
             t.name,
             Number(t.device),
             Number(t.inode),
             Number(t.source.device),
             Number(t.source.inode),
             Number(t.source.size),
             Number(static_cast<std::uint64_t>(t.source.modified.tv_sec)),
             Number(static_cast<std::uint64_t>(t.source.modified.tv_nsec)),
             Number(t.synced) };
}

// The name must be a plain one because the file is later looked up, and perhaps removed, in the
// target's parent folder; a name with a path in it could lead elsewhere. On false, `t` may be
// partly filled.
bool TemporaryFrom(const std::vector<std::string>& f, JournalTemporary& t)
{
    if (f.size() != 10 || !platform::IsAbsolutePath(f[0]) || !platform::IsPlainName(f[1]))
        return false;
    bool ok = true;
    t.target = f[0];
    t.name = f[1];
    t.device = ToNumber(f[2], ok);
    t.inode = ToNumber(f[3], ok);
    t.source.device = ToNumber(f[4], ok);
    t.source.inode = ToNumber(f[5], ok);
    t.source.size = ToNumber(f[6], ok);
    t.source.modified.tv_sec = static_cast<time_t>(ToNumber(f[7], ok));
    t.source.modified.tv_nsec = static_cast<long>(ToNumber(f[8], ok));
    t.synced = ToNumber(f[9], ok);
    return ok;
}

// The operation and the target folder, then a source and a target for each item, so the count is
// even: two items make 2 + 2 * 2 = 6 fields. JobFrom rejects an odd count.
std::vector<std::string> JobFields(const JournalJob& job)
{
    std::vector<std::string> fields{ Number(static_cast<std::uint64_t>(job.operation)), job.targetFolder };
    for (const JournalJob::Item& item : job.items) {
        fields.push_back(item.source);
        fields.push_back(item.target);
    }
    return fields;
}

// The code comes from a file, so it is checked against the operations a journal may hold before it
// is used as a JobCode.
bool IsJobOperation(int code)
{
    switch (code) {
    case JobCode::Copy:
    case JobCode::CopyAs:
    case JobCode::CopyIn:
    case JobCode::Move:
    case JobCode::MoveAs:
    case JobCode::MoveIn:
    case JobCode::Delete:
        return true;
    default:
        return false;
    }
}

// One bad item rejects the whole job, since the item numbers in later records count positions in
// this list. On false, `job` may already hold some of the items.
bool JobFrom(const std::vector<std::string>& f, JournalJob& job)
{
    if (f.size() < 2 || f.size() % 2 != 0)
        return false;
    bool ok = true;
    const std::uint64_t code = ToNumber(f[0], ok);
    if (!ok || !IsJobOperation(static_cast<int>(code)))
        return false;
    job.operation = static_cast<int>(code);
    job.targetFolder = f[1];
    // A delete has no target, so there the field must be empty; for a copy or move it must be an
    // absolute path.
    const bool deleting = job.operation == JobCode::Delete;
    for (std::size_t i = 2; i < f.size(); i += 2) {
        JournalJob::Item item{ f[i], f[i + 1] };
        if (!platform::IsAbsolutePath(item.source)
            || (deleting ? !item.target.empty() : !platform::IsAbsolutePath(item.target)))
            return false;
        job.items.push_back(std::move(item));
    }
    return true;
}

// Splits the payload behind its kind byte: 'I', '7', NUL gives the one field "7". A last piece
// without its NUL is dropped.
std::vector<std::string> Fields(std::string_view payload)
{
    std::vector<std::string> fields;
    std::size_t at = 1;
    while (at < payload.size()) {
        const std::size_t end = payload.find('\0', at);
        if (end == std::string_view::npos)
            break;
        fields.emplace_back(payload.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

}  // namespace

// Expects a fresh `job`, as items and answers are appended to it. The result is true as soon as
// the job's own record was read, even when damage further on ended the reading: what came before
// the damage is used and `problem` tells of it.
bool ParseJournal(const std::string& text, InterruptedJob& job, const std::string& thisBoot)
{
    if (text.size() < kMagic.size() || std::string_view(text).substr(0, kMagic.size()) != kMagic) {
        job.problem = text.empty() ? "The journal is empty." : "The journal does not begin as a job journal does.";
        return false;
    }
    std::map<std::string, JournalTemporary> temporaries;
    bool haveJob = false;
    std::size_t at = kMagic.size();
    while (at < text.size()) {
        // 12 is the size of a record's head, the 4-byte length and the 8-byte checksum.
        if (text.size() - at < 12)
            break;  // cut short by a kill
        const std::uint64_t length = GetNumber(std::string_view(text).substr(at, 4), 4);
        const std::uint64_t sum = GetNumber(std::string_view(text).substr(at + 4, 8), 8);
        if (length == 0 || length > kLargestRecord) {
            job.problem = "Part of the journal is damaged.";
            break;
        }
        // The check above guarantees at least 12 bytes, so this subtraction cannot wrap below
        // zero.
        if (text.size() - at - 12 < length)
            break;  // cut short by a kill
        const std::string_view payload = std::string_view(text).substr(at + 12, length);
        // Only a record ending exactly at the end of the file can be the one that was being
        // written, so a wrong checksum is passed over quietly there and reported elsewhere.
        const bool last = at + 12 + length == text.size();
        if (Checksum(payload) != sum) {
            // The last record written when the power went may be half on the disk.
            if (!last)
                job.problem = "Part of the journal is damaged.";
            break;
        }
        at += 12 + length;
        const std::vector<std::string> f = Fields(payload);
        const char kind = payload[0];
        // The job must come first, because the records after it refer to its items by number.
        if (!haveJob) {
            if (kind != kJob || !JobFrom(f, job.job)) {
                job.problem = "The journal's description of the job is damaged.";
                return false;
            }
            haveJob = true;
            continue;
        }
        bool ok = true;
        switch (kind) {
        case kBoot:
            // A resumed journal has a boot record from each run, and the last one decides. An
            // empty id matches nothing, not even another empty one.
            job.sameBoot = f.size() == 1 && !f[0].empty() && f[0] == thisBoot;
            break;
        case kState: {
            const std::uint64_t state = f.size() == 1 ? ToNumber(f[0], ok) : 99;
            // A value beyond the last known state leaves the earlier state standing.
            if (ok && state <= static_cast<std::uint64_t>(JournalState::Queued))
                job.state = static_cast<JournalState>(state);
            // Any state record ends an earlier Keep, which is how a job that runs again stops
            // counting as kept. A Keep therefore has to be written after the last state to hold.
            job.kept = false;
            break;
        }
        case kKept:
            job.kept = true;
            break;
        case kItem:
            if (f.size() == 1) {
                const std::uint64_t index = ToNumber(f[0], ok);
                // An index outside the job's list is dropped, so `itemsDone` holds valid positions
                // only; being a set, it also counts a repeated record once.
                if (ok && index < job.job.items.size())
                    job.itemsDone.insert(static_cast<std::size_t>(index));
            }
            break;
        case kFigures:
            if (f.size() == 2) {
                const std::uint64_t files = ToNumber(f[0], ok);
                const std::uint64_t bytes = ToNumber(f[1], ok);
                if (ok) {
                    job.filesDone = files;
                    job.bytesDone = bytes;
                }
            }
            break;
        case kSkip:
            if (f.size() == 1)
                job.skipped.insert(f[0]);
            break;
        case kAnswer:
            if (f.size() == 2) {
                const std::uint64_t cause = ToNumber(f[0], ok);
                const std::uint64_t answer = ToNumber(f[1], ok);
                // The cause is cast back to ErrorCause when FileOps stores these answers, so one
                // outside the enum is dropped here.
                if (ok && cause <= static_cast<std::uint64_t>(ErrorCause::Other) && answer < 32)
                    job.answers.emplace_back(static_cast<int>(cause), static_cast<int>(answer));
            }
            break;
        case kTempMade: {
            // Keyed by the target: a second temporary made for the same target replaces the first,
            // and the records about syncing and removal find theirs by that path.
            JournalTemporary t;
            if (TemporaryFrom(f, t))
                temporaries[t.target] = t;
            break;
        }
        case kTempSynced:
            if (f.size() == 2) {
                const std::uint64_t synced = ToNumber(f[1], ok);
                // Progress for a target with no temporary on record, such as one already gone, is
                // ignored.
                if (auto found = temporaries.find(f[0]); ok && found != temporaries.end())
                    found->second.synced = synced;
            }
            break;
        case kTempGone:
            if (f.size() == 1)
                temporaries.erase(f[0]);
            break;
        default:
            break;  // a kind a later version writes
        }
    }
    if (!haveJob) {
        if (job.problem.empty())
            job.problem = "The journal was cut short before its job was written.";
        return false;
    }
    // What is left are the temporaries that were made and not recorded as gone, in the order of
    // their target paths.
    for (auto& [target, t] : temporaries)
        job.temporaries.push_back(std::move(t));
    return true;
}

namespace {

// A read error ends the loop just as the end of the file does, so the caller gets what was read up
// to there and the record checks deal with the rest.
std::string ReadWhole(const LockedFile& file)
{
    std::string text;
    char buffer[65536];
    for (std::int64_t at = 0;;) {
        const long n = file.ReadAt(at, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

// The temporary `t`, opened in its folder, when it is still the file the journal names.
struct OpenedTemporary {
    platform::Folder folder;
    // Left at its default when the file is missing or another one; the callers test it with
    // Exists() before they touch the name.
    platform::EntryInfo info;
};

// The name alone is not enough, since another file may have taken it since. Only a regular file
// with the recorded device and inode counts, so a stranger's file is neither continued nor
// removed.
OpenedTemporary OpenTemporary(const JournalTemporary& t)
{
    OpenedTemporary opened;
    opened.folder = platform::Folder::Open(platform::ParentPath(t.target));
    if (!opened.folder.IsOpen())
        return opened;
    const platform::EntryInfo info = opened.folder.Info(t.name);
    if (info.kind == platform::EntryType::File && info.device == t.device && info.inode == t.inode)
        opened.info = info;
    return opened;
}

std::string Plural(std::uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Steps of 1024 with one decimal: 1536 gives "1.5 KB". The units end at TB, so larger values just
// grow: 5000 TB reads "5000.0 TB".
std::string Size(std::uint64_t bytes)
{
    char text[32];
    if (bytes < 1024)
        return Plural(bytes, "byte", "bytes");
    const char* units[] = { "KB", "MB", "GB", "TB" };
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace

namespace {
// Guards the folder's name, which jobs starting on different threads read while it may be set.
std::mutex g_stateMutex;
std::string g_stateFolder;
}  // namespace

void JobJournal::SetStateFolder(const std::string& stateFolder)
{
    std::lock_guard lock(g_stateMutex);
    g_stateFolder = stateFolder;
}

std::string JobJournal::StateFolder()
{
    std::lock_guard lock(g_stateMutex);
    return g_stateFolder;
}

// Gives null when no state folder was set. A job can run without a journal: FileOps::SetJournal
// accepts null.
std::unique_ptr<JobJournal> JobJournal::Start(const JournalJob& job)
{
    const std::string folder = StateFolder();
    return folder.empty() ? nullptr : Create(folder, job);
}

// The parts are simply joined, so `stateFolder` has to end with a slash: "/x/" gives "/x/jobs/".
std::string JournalFolder(const std::string& stateFolder)
{
    return stateFolder + kFolder;
}

// The journal comes back with its file locked and its first records on the disk, or null with
// `error` filled in. The lock is what keeps FindInterruptedJobs from listing a job that is still
// running.
std::unique_ptr<JobJournal> JobJournal::Create(const std::string& stateFolder, const JournalJob& job, SystemError* error)
{
    const std::string folder = JournalFolder(stateFolder);
    if (stateFolder.empty() || !platform::MakePrivateFolder(folder)) {
        if (error)
            *error = SystemError::FromErrno(errno ? errno : ENOENT);
        return nullptr;
    }
    std::unique_ptr<JobJournal> journal(new JobJournal);
    journal->m_job = job;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // One generator per thread, so jobs starting at once need no lock for it. The mask keeps
        // 48 bits, which fill the 12 hex digits of the name.
        static thread_local std::mt19937_64 random{ std::random_device{}() };
        char name[64];
        std::snprintf(name, sizeof name, "job-%012llx%s", static_cast<unsigned long long>(random() & 0xffffffffffffull),
                      kSuffix);
        const LockedFile::Result r = journal->m_file.Create(folder + name);
        // The name is taken by another journal; a new random one is tried, up to 100 times.
        if (r == LockedFile::Result::Exists)
            continue;
        if (r != LockedFile::Result::Locked) {
            if (error)
                *error = SystemError::FromErrno(journal->m_file.ErrorNumber());
            return nullptr;
        }
        // Magic, job and boot id go out together in one synced write before the caller gets the
        // journal, so work does not begin until the job is on record.
        journal->m_gathered = std::string(kMagic) + Record(kJob, JobFields(job)) + Record(kBoot, { BootId() });
        journal->WriteGathered(true);
        if (journal->m_failed) {
            // A journal that could not be written is removed, so that the next start does not find
            // a broken one for a job that never ran under it.
            journal->m_file.Remove();
            if (error)
                *error = SystemError::FromErrno(EIO);
            return nullptr;
        }
        return journal;
    }
    if (error)
        *error = SystemError::FromErrno(EEXIST);
    return nullptr;
}

// `interrupted` was read earlier and without keeping the lock, so the lock is taken here without
// waiting: when another process resumed the job first, the error is EBUSY. A journal that is gone
// gives ENOENT, an unreadable one EIO.
std::unique_ptr<JobJournal> JobJournal::Resume(const InterruptedJob& interrupted, SystemError* error)
{
    std::unique_ptr<JobJournal> journal(new JobJournal);
    const LockedFile::Result r = journal->m_file.Acquire(interrupted.path, LockedFile::Open::Existing, LockedFile::Wait::No);
    if (r != LockedFile::Result::Locked || !interrupted.readable) {
        if (error)
            *error = SystemError::FromErrno(r == LockedFile::Result::HeldElsewhere ? EBUSY
                                            : r == LockedFile::Result::Missing      ? ENOENT
                                                                                    : EIO);
        return nullptr;
    }
    journal->m_job = interrupted.job;
    journal->m_resumed = true;
    journal->m_doneBefore = interrupted.itemsDone;
    journal->m_skippedBefore = interrupted.skipped;
    journal->m_answersBefore = interrupted.answers;
    journal->m_sameBoot = interrupted.sameBoot;
    journal->m_filesBefore = interrupted.filesDone;
    journal->m_bytesBefore = interrupted.bytesDone;
    for (const JournalTemporary& t : interrupted.temporaries)
        journal->m_left[t.target] = t;
    // A record cut short by the kill goes, so that what is appended now reads back.
    const std::string text = ReadWhole(journal->m_file);
    // Steps over whole records by the same checks as ParseJournal. When the last good record ends
    // at byte 500 of 507, the 7 bytes left cannot hold a head and the file is cut to 500; records
    // appended behind them would be unreachable for the reader.
    std::size_t end = kMagic.size();
    while (end + 12 <= text.size()) {
        const std::uint64_t length = GetNumber(std::string_view(text).substr(end, 4), 4);
        if (length == 0 || length > kLargestRecord || text.size() - end - 12 < length
            || Checksum(std::string_view(text).substr(end + 12, length)) != GetNumber(std::string_view(text).substr(end + 4, 8), 8))
            break;
        end += 12 + length;
    }
    if (end < text.size())
        journal->m_file.Truncate(static_cast<std::int64_t>(end));
    // Running again: no longer kept, and this run's machine is the one its temporaries are on.
    journal->m_gathered = Record(kBoot, { BootId() });
    // Written and synced at once together with the boot record gathered just above. The state
    // record is also what clears the kept mark on reading.
    journal->Append(kState, { Number(static_cast<std::uint64_t>(JournalState::Running)) }, true);
    return journal;
}

// Writes what is still gathered but leaves the file in place: only Finish removes it, so a job
// destroyed without Finish is found at the next start.
JobJournal::~JobJournal()
{
    std::lock_guard lock(m_mutex);
    if (m_file.IsOpen())
        WriteGathered(true);
}

// The caller holds m_mutex. With `now` the record and everything gathered before it are synced
// before this returns; otherwise it may stay in memory for a while. After a failed write nothing
// more is taken in.
void JobJournal::Append(char kind, const std::vector<std::string>& fields, bool now)
{
    if (!m_file.IsOpen() || m_failed)
        return;
    m_gathered += Record(kind, fields);
    const auto time = std::chrono::steady_clock::now();
    if (now)
        WriteGathered(true);
    else if (time - m_lastWrite >= kGatherFor || m_gathered.size() >= kGatherAtMost)
        WriteGathered(false);
}

// The caller holds m_mutex. The pending figures go in last, so they are as recent as the records
// written with them.
void JobJournal::WriteGathered(bool sync)
{
    // Set even when there turns out to be nothing to write, so the next gathering period counts
    // from here.
    m_lastWrite = std::chrono::steady_clock::now();
    if (m_figuresPending && m_file.IsOpen()) {
        m_gathered += Record(kFigures, { Number(m_files), Number(m_bytes) });
        m_figuresPending = false;
    }
    if (m_gathered.empty() || !m_file.IsOpen() || m_failed)
        return;
    const int fd = m_file.Descriptor();
    // A failed write may have left half a record, and the reader stops there; so m_failed stays
    // set and nothing is appended behind it.
    if (::lseek(fd, 0, SEEK_END) < 0 || !platform::WriteAll(fd, m_gathered))
        m_failed = true;
    m_gathered.clear();
    if (!m_failed && sync && ::fdatasync(fd) != 0)
        m_failed = true;
}

// Not synced: if the record is lost, the item is run again, and a job run again skips what is
// already complete.
void JobJournal::ItemDone(std::size_t index)
{
    std::lock_guard lock(m_mutex);
    Append(kItem, { Number(index) }, false);
}

void JobJournal::Figures(std::uint64_t files, std::uint64_t bytes)
{
    std::lock_guard lock(m_mutex);
    // Only the last figures count: they go with the next write.
    m_files = files;
    // Each call overwrites the one before, so a folder of thousands of small files costs one
    // record per write and not one per file.
    m_bytes = bytes;
    m_figuresPending = true;
    if (std::chrono::steady_clock::now() - m_lastWrite >= kGatherFor)
        WriteGathered(false);
}

void JobJournal::Skipped(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    Append(kSkip, { path }, false);
}

// Kept so that a resumed job need not ask again. Reading drops a cause beyond ErrorCause::Other
// and an answer of 32 or more.
void JobJournal::Answered(int cause, int answer)
{
    std::lock_guard lock(m_mutex);
    Append(kAnswer, { Number(static_cast<std::uint64_t>(cause)), Number(static_cast<std::uint64_t>(answer)) }, false);
}

// Synced at once. On reading, a state record clears the kept mark, so Keep has to come after the
// last call of this.
void JobJournal::SetState(JournalState state)
{
    std::lock_guard lock(m_mutex);
    Append(kState, { Number(static_cast<std::uint64_t>(state)) }, true);
}

void JobJournal::Keep()
{
    std::lock_guard lock(m_mutex);
    m_kept = true;
    Append(kKept, {}, true);
}

// Synced before it returns, so that after a kill or a power loss the next run knows the file, to
// continue it or to remove it.
void JobJournal::TemporaryMade(const JournalTemporary& temporary)
{
    std::lock_guard lock(m_mutex);
    Append(kTempMade, TemporaryFields(temporary), true);
}

// To be called once the data itself is on the disk: after a restart of the machine TakeLeft takes
// this number as the length that can be continued from.
void JobJournal::TemporarySynced(const std::string& target, std::uint64_t synced)
{
    std::lock_guard lock(m_mutex);
    Append(kTempSynced, { target, Number(synced) }, true);
}

void JobJournal::TemporaryGone(const std::string& target)
{
    std::lock_guard lock(m_mutex);
    // Gathered: should the kill come first, the next run finds the temporary gone or in place.
    Append(kTempGone, { target }, false);
}

void JobJournal::Flush()
{
    std::lock_guard lock(m_mutex);
    WriteGathered(true);
}

// Temporaries nobody took are removed while the journal still names them, so a kill in between
// leaves a journal from which the next start can do the rest. With the file closed, the destructor
// and later calls write nothing.
void JobJournal::Finish()
{
    std::lock_guard lock(m_mutex);
    if (!m_file.IsOpen())
        return;
    RemoveLeft();
    m_gathered.clear();
    m_file.Remove();
    m_file.Close();
}

// Hands the temporary over: once out of m_left, it is no longer removed by Finish or
// RemoveUntaken, and the caller looks after it. The recorded source is returned as it was, not
// compared with the present one.
std::optional<JournalTemporary> JobJournal::TakeLeft(const std::string& target)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_left.find(target);
    if (found == m_left.end())
        return std::nullopt;
    JournalTemporary t = found->second;
    m_left.erase(found);
    const OpenedTemporary opened = OpenTemporary(t);
    if (!opened.info.Exists())
        return std::nullopt;
    // After a kill what the system took is there; after a power loss only what was synced.
    t.synced = m_sameBoot ? opened.info.size : std::min(t.synced, opened.info.size);
    return t;
}

void JobJournal::RemoveUntaken()
{
    std::lock_guard lock(m_mutex);
    RemoveLeft();
}

// Takes no lock itself: Finish and RemoveUntaken call it while holding m_mutex. A file that is no
// longer the recorded one is left alone.
void JobJournal::RemoveLeft()
{
    for (const auto& [target, t] : m_left) {
        const OpenedTemporary opened = OpenTemporary(t);
        if (opened.info.Exists())
            opened.folder.RemoveFile(t.name);
    }
    m_left.clear();
}

// Unreadable journals are returned too, with `readable` false and `problem` set, so the caller can
// tell the user or set them aside.
std::vector<InterruptedJob> FindInterruptedJobs(const std::string& stateFolder)
{
    std::vector<InterruptedJob> jobs;
    if (stateFolder.empty())
        return jobs;
    const std::string folder = JournalFolder(stateFolder);
    const std::string boot = BootId();
    for (const std::string& name : platform::FolderNames(folder)) {
        // The suffix has to be at the very end, so a journal renamed by SetAsideJournal
        // ("job-….journal.unreadable") is not listed again.
        if (name.size() <= std::strlen(kSuffix) || name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) != 0
            || name.compare(0, 4, "job-") != 0)
            continue;
        LockedFile file;
        if (file.Acquire(folder + name, LockedFile::Open::Existing, LockedFile::Wait::No) != LockedFile::Result::Locked)
            continue;  // a running job's, or gone
        InterruptedJob job;
        job.path = folder + name;
        job.readable = ParseJournal(ReadWhole(file), job, boot);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Gives up on the job: its unfinished temporaries go first and the journal last, so a kill in
// between loses no track of them. Does nothing when the lock is held, as the job is then running.
void DiscardJob(const InterruptedJob& job)
{
    LockedFile file;
    if (file.Acquire(job.path, LockedFile::Open::Existing, LockedFile::Wait::No) != LockedFile::Result::Locked)
        return;
    for (const JournalTemporary& t : job.temporaries) {
        const OpenedTemporary opened = OpenTemporary(t);
        if (opened.info.Exists())
            opened.folder.RemoveFile(t.name);
    }
    file.Remove();
}

// Keeps the file but takes it out of the next search by its new ending. Returns the new path, or
// an empty string when the rename failed.
std::string SetAsideJournal(const InterruptedJob& job)
{
    const std::string aside = job.path + ".unreadable";
    return ::rename(job.path.c_str(), aside.c_str()) == 0 ? aside : std::string();
}

// Gives a text such as "Copy 3 items from … to …", then "1 item of 3 done (12 files, 1.5 MB)" on a
// second line. The source folder shown is the first item's, even when the others come from
// elsewhere.
std::string DescribeInterruptedJob(const InterruptedJob& job)
{
    const JournalJob& j = job.job;
    const bool deleting = j.operation == JobCode::Delete;
    const bool moving = j.operation == JobCode::Move || j.operation == JobCode::MoveAs || j.operation == JobCode::MoveIn;
    std::string text = deleting ? "Delete " : moving ? "Move " : "Copy ";
    text += j.items.size() == 1 ? std::string(platform::LastComponent(j.items.front().source))
                                : Plural(j.items.size(), "item", "items");
    if (!j.items.empty())
        text += " from " + std::string(platform::ParentPath(j.items.front().source));
    if (!deleting)
        text += " to " + j.targetFolder;
    text += "\n" + Plural(job.itemsDone.size(), "item", "items") + " of " + std::to_string(j.items.size())
        + " done (" + Plural(job.filesDone, "file", "files") + ", " + Size(job.bytesDone) + ")";
    // Names one temporary only, the first by target path, even if several are left.
    if (!job.temporaries.empty()) {
        const JournalTemporary& t = job.temporaries.front();
        text += "; " + std::string(platform::LastComponent(t.target)) + " was being copied";
    }
    if (!job.problem.empty())
        text += "\n" + job.problem;
    return text;
}

}  // namespace moraine
