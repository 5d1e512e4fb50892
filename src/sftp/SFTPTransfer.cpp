// The pipelined file transfers and the tree copies of SFTP sites.
#include "sftp/SFTPTransfer.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "ftp/FTPTree.h"
#include "platform/Messages.h"
#include "platform/TransferFile.h"
#include "sftp/SFTPSession.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>

namespace moraine {

namespace {

// Copies single files between the local disk and an SFTP site with many requests in flight, and
// turns a folder tree into a flat list of steps that are then carried out one by one. A transfer
// first decides between a fresh partial file, an earlier partial file and the target itself, then
// moves the data under the session's Lock, and renames a partial file over the target at the end.
// Downloads pipeline through libssh's asynchronous reads, while uploads build their own write
// packets and match the answers by id. Inside the transfer loops the first failure is the one
// reported, and answers still in flight are collected while the connection lives, so that the
// channel stays usable. Tree steps must run in list order, since a folder's step precedes its
// contents and its final permissions and time come after them.
constexpr const char* kTraceSource = "SFTPTransfer";

// Each request moves one piece; this many are in flight at once (2 MiB, the window OpenSSH's
// server opens for a channel). Servers take reads and writes of this size (OpenSSH up to 255 KiB).
constexpr std::uint32_t kPiece = 64 * 1024;
constexpr std::size_t kInFlight = 32;

// An errno of 0 becomes EIO, so that a failure whose cause was not recorded still gives a code
// above the bare base.
int LocalResult(int error)
{
    return kFtpLocalErrorBase + (error ? error : EIO);
}

int LocalResult(const platform::SystemError& error)
{
    return LocalResult(error.code);
}

bool Stopped(const SFTPTransferHooks& hooks)
{
    return hooks.stopped && hooks.stopped();
}

// The hook decides when there is one; otherwise the user is asked in a message box. An answer
// other than Yes or No counts as Skip, so closing the question leaves both files as they are.
SFTPResume AskResume(const SFTPTransferHooks& hooks, const std::string& path)
{
    if (hooks.askResume)
        return hooks.askResume(path);
    const int answer = ReportMessage("The file already exists. Resume?", MB_YESNOCANCEL | MB_ICONQUESTION);
    return answer == IDYES ? SFTPResume::Resume : answer == IDNO ? SFTPResume::StartOver : SFTPResume::Skip;
}

// A local file descriptor closed by its destructor.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor a second time, perhaps after the number was given to
    // another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// A remote file handle of libssh's, closed (with the session's time limit) unless released.
class RemoteFile {
public:
    // Takes ownership of the handle. The object must end before the session's Lock is released,
    // because its destructor may still talk to the server; in both transfers it is declared after
    // the lock, which gives that order.
    RemoteFile(SFTPSession& session, sftp_file file) : m_session(session), m_file(file) {}
    ~RemoteFile() { Close(); }
    RemoteFile(const RemoteFile&) = delete;
    RemoteFile& operator=(const RemoteFile&) = delete;
    sftp_file Get() const { return m_file; }
    // kSftpOk, or the failure of the close (for an upload, the server's last word on the data).
    int Close()
    {
        if (!m_file)
            return kSftpOk;
        sftp_file file = m_file;
        // Cleared before the close, so that the destructor after an explicit Close, or a second
        // Close, finds nothing to do and returns kSftpOk.
        m_file = nullptr;
        if (!m_session.Connected()) {
            // The connection is gone: only libssh's memory is left to free, and its close would
            // only fail.
            sftp_close(file);
            return kSftpServerClosed;
        }
        SFTPSession::Call call(m_session);
        return call.Finish(sftp_close(file) == SSH_NO_ERROR);
    }

private:
    SFTPSession& m_session;
    sftp_file m_file;
};

// Big-endian, as SFTP numbers travel: 65536 (0x00010000) is appended as the bytes 00 01 00 00.
void PutUint32(std::string& out, std::uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

void PutUint64(std::string& out, std::uint64_t value)
{
    PutUint32(out, static_cast<std::uint32_t>(value >> 32));
    PutUint32(out, static_cast<std::uint32_t>(value));
}

// The inverse of PutUint32. The bytes must be unsigned: a signed 0xFF would widen to -1 and spoil
// the higher bits.
std::uint32_t GetUint32(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
           | std::uint32_t(bytes[3]);
}

// A channel read may return fewer bytes than asked, so it repeats until `count` is reached. End of
// stream (0) and an error (negative) both give false, and what was read until then is of no use,
// as the packet is incomplete.
bool ReadExactly(ssh_channel channel, unsigned char* into, std::uint32_t count)
{
    while (count > 0) {
        const int n = ssh_channel_read(channel, into, count, 0);
        if (n <= 0)
            return false;
        into += n;
        count -= static_cast<std::uint32_t>(n);
    }
    return true;
}

// The writes of one upload, sent ahead of their answers. This libssh has no asynchronous write:
// each request is an SSH_FXP_WRITE packet on the SFTP channel, its answer an SSH_FXP_STATUS read
// straight off the channel. That holds while libssh itself has no request outstanding on the
// channel (the caller holds the session's handles and makes no other request meanwhile); the ids
// come from libssh's counter, so none of its later requests shares one.
class WritePipeline {
public:
    WritePipeline(SFTPSession& session, sftp_file file) : m_session(session)
    {
        const ssh_string handle = file->handle;
        // The handle is an opaque byte string that may contain zeros, hence the copy by length.
        // The same bytes go into each write packet.
        m_handle.assign(static_cast<const char*>(ssh_string_data(handle)), ssh_string_len(handle));
    }

    std::size_t InFlight() const { return m_pending.size(); }

    // Sends `size` bytes at `offset`; kSftpOk or the connection's failure.
    int Send(std::uint64_t offset, const char* data, std::uint32_t size)
    {
        sftp_session sftp = m_session.Sftp();
        // The id is taken by advancing libssh's own counter, so that the answer can be told from
        // those to libssh's requests.
        const std::uint32_t id = ++sftp->id_counter;
        m_packet.clear();
        // The length field counts what follows it: type, id, handle length, handle, offset, data
        // length and data. With a 4-byte handle and a 65536-byte piece that is 1 + 4 + 4 + 4 + 8 +
        // 4 + 65536 = 65561, and the whole packet is 4 bytes longer. A wrong sum would make the
        // server take the next packet's start from the wrong place.
        PutUint32(m_packet, static_cast<std::uint32_t>(1 + 4 + 4 + m_handle.size() + 8 + 4 + size));
        m_packet.push_back(static_cast<char>(SSH_FXP_WRITE));
        PutUint32(m_packet, id);
        PutUint32(m_packet, static_cast<std::uint32_t>(m_handle.size()));
        m_packet += m_handle;
        PutUint64(m_packet, offset);
        PutUint32(m_packet, size);
        m_packet.append(data, size);
        SFTPSession::Call call(m_session);
        // Anything less than the whole packet leaves the server waiting for the rest in the middle
        // of a message, so nothing more can be sent on this channel and the connection is treated
        // as lost.
        const int written = ssh_channel_write(sftp->channel, m_packet.data(), static_cast<std::uint32_t>(m_packet.size()));
        if (written != static_cast<int>(m_packet.size()))
            return Lost(call);
        // Recorded once the packet is out in full: an entry here means that exactly one answer is
        // still owed.
        m_pending.push_back({id, size});
        return kSftpOk;
    }

    // Whether an answer has (at least begun to) come, so that reading it does not wait long.
    bool AnswerWaiting()
    {
        // A negative poll result (end of stream or an error) counts as no answer waiting; the next
        // Send or Answer then meets the failure itself.
        return !m_pending.empty() && ssh_channel_poll(m_session.Sftp()->channel, 0) > 0;
    }

    // Takes the next answer: kSftpOk with `bytes` the size of the write it answers, the server's
    // status (kSftpStatusBase + code), or the connection's failure.
    int Answer(std::uint32_t& bytes)
    {
        bytes = 0;
        ssh_channel channel = m_session.Sftp()->channel;
        SFTPSession::Call call(m_session);
        unsigned char header[4];
        if (!ReadExactly(channel, header, 4))
            return Lost(call);
        const std::uint32_t length = GetUint32(header);
        // A status answer has at least 9 bytes: type (1), id (4) and code (4). A length outside
        // the range means that the stream is not being read at a packet boundary, and the upper
        // bound also keeps a bad length from causing a huge allocation.
        if (length < 9 || length > 256 * 1024)
            return Lost(call);
        m_reply.resize(length);
        if (!ReadExactly(channel, m_reply.data(), length))
            return Lost(call);
        // The body is laid out as type at byte 0, id at 1 to 4 and status code at 5 to 8. The
        // message text that may follow is read off the channel but not used.
        const std::uint32_t id = GetUint32(m_reply.data() + 1);
        // The server may answer writes in another order than they were sent, so the entry is
        // looked up by id and not taken from the front.
        const auto pending = std::find_if(m_pending.begin(), m_pending.end(), [id](const Pending& p) { return p.id == id; });
        if (m_reply[0] != SSH_FXP_STATUS || pending == m_pending.end()) {
            TRACE("An answer that no write of ours asked for: the channel is out of step");
            // From here on it is unknown which answer belongs to which request, so the connection
            // is closed and not reused.
            m_session.Abort();
            return Lost(call);
        }
        // Set even when the server refused the write; callers add it to their count only after
        // kSftpOk.
        bytes = pending->size;
        m_pending.erase(pending);
        const std::uint32_t status = GetUint32(m_reply.data() + 5);
        return status == SSH_FX_OK ? kSftpOk : kSftpStatusBase + static_cast<int>(status);
    }

private:
    struct Pending {
        std::uint32_t id, size;
    };
    int Lost(SFTPSession::Call& call)
    {
        const int result = call.Finish(false);
        // Finish may fall back on the last SFTP status, which says nothing about packets sent and
        // read past libssh. Such a result, or a kSftpOk, is turned into a closed connection so
        // that the caller can't mistake it for the server's answer to one write.
        return result == kSftpOk || IsSftpStatus(result) ? kSftpServerClosed : result;
    }

    SFTPSession& m_session;
    std::string m_handle;
    std::string m_packet;
    std::vector<unsigned char> m_reply;
    std::deque<Pending> m_pending;
};

// The caller holds the session's Lock, and on kSftpOk owns `file` and must close it. `mode`
// matters when `flags` creates the file.
int OpenRemote(SFTPSession& session, const std::string& path, int flags, mode_t mode, sftp_file& file)
{
    SFTPSession::Call call(session);
    file = sftp_open(session.Sftp(), path.c_str(), flags, mode);
    return call.Finish(file != nullptr);
}

// Where a transfer writes: a new partial file, the partial file of an earlier attempt, or the
// target itself when the user resumes a shorter file of that name.
enum class Target { Part, ResumePart, ResumeInPlace };

// The defaults describe a fresh start. `from` is above 0 just for the two resuming targets, where
// it is the size of the file found there and so the offset of the first byte to move.
struct Plan {
    Target target = Target::Part;
    std::int64_t from = 0;  // bytes already there
};

// What to do with a partial file of `partSize` and a target of `targetSize` (-1: none, or not a
// plain file) when `size` bytes are to come; false when the user chose to leave the file out.
bool ChooseTarget(const SFTPTransferHooks& hooks, std::int64_t size, std::int64_t partSize, std::int64_t targetSize,
                  const std::string& partPath, const std::string& targetPath, Plan& plan)
{
    // An empty file has nothing to resume, and one as long as the source or longer can't be an
    // earlier piece of it. For 1000 bytes to come, 400 present can be resumed, while 0, 1000, 1200
    // and -1 can't.
    auto resumable = [size](std::int64_t have) { return have > 0 && have < size; };
    plan = {};
    // The partial file is considered before the target. Once it is resumable its answer settles
    // the matter: choosing to start over returns the fresh plan without a second question about
    // the target.
    if (resumable(partSize)) {
        // With this hook set the partial file is continued without a question; a shorter target
        // below is still asked about.
        if (hooks.resumePartial) {
            plan = {Target::ResumePart, partSize};
            return true;
        }
        const SFTPResume answer = AskResume(hooks, partPath);
        if (answer == SFTPResume::Skip)
            return false;
        if (answer == SFTPResume::Resume)
            plan = {Target::ResumePart, partSize};
        return true;
    }
    if (resumable(targetSize)) {
        const SFTPResume answer = AskResume(hooks, targetPath);
        if (answer == SFTPResume::Skip)
            return false;
        if (answer == SFTPResume::Resume)
            plan = {Target::ResumeInPlace, targetSize};
    }
    // Reached with the fresh plan when neither file can be resumed. A target of full size or
    // longer raises no question here and is replaced when the transfer ends.
    return true;
}

// Uses lstat, so a link gives -1 even when it leads to a plain file. Resuming in place therefore
// isn't offered through a link.
std::int64_t LocalPlainSize(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return status.st_size;
}

// A failed Lstat also gives -1, so that an unreadable or missing file leads to a fresh start and
// not to a failed transfer.
std::int64_t RemotePlainSize(SFTPSession& session, const std::string& path)
{
    SFTPEntry entry;
    if (session.Lstat(path, entry) != kSftpOk || entry.isLink || entry.isFolder || !S_ISREG(entry.mode))
        return -1;
    return static_cast<std::int64_t>(entry.size);
}

void Report(const SFTPTransferHooks& hooks, std::int64_t done, std::int64_t total)
{
    if (hooks.progress)
        hooks.progress(done, total);
}

// Avoids a double slash at the root: "/" and "a" give "/a", "/srv" and "a" give "/srv/a".
std::string Join(const std::string& folder, const std::string& name)
{
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

}  // namespace

// Both directions find the remains of an earlier attempt by this name alone, so changing the
// suffix would leave existing partial files unnoticed.
std::string SFTPPartialName(const std::string& target)
{
    return target + ".part";
}

// --- Download ---------------------------------------------------------------------------------------

int SFTPDownload(SFTPSession& session, const std::string& remote, const std::string& local,
                 const SFTPTransferHooks& hooks)
{
    if (!session.Connected())
        return kSftpNoConnection;
    SFTPEntry entry;
    // Stat follows links, so a link given as the source downloads the file it points to, with that
    // file's size and time.
    if (const int result = session.Stat(remote, entry); result != kSftpOk)
        return result;
    if (entry.isFolder)
        return LocalResult(EISDIR);
    const std::int64_t size = static_cast<std::int64_t>(entry.size);
    const std::string partPath = SFTPPartialName(local);
    struct stat localStatus {};
    if (::lstat(local.c_str(), &localStatus) == 0 && S_ISDIR(localStatus.st_mode))
        return LocalResult(EISDIR);
    Plan plan;
    if (!ChooseTarget(hooks, size, LocalPlainSize(partPath), LocalPlainSize(local), partPath, local, plan))
        return kFtpDeclined;

    platform::SystemError error;
    platform::TransferFile out;
    const std::string& writePath = plan.target == Target::ResumeInPlace ? local : partPath;
    if (plan.target == Target::Part) {
        // A partial file of an earlier attempt goes first (a link of that name as a link).
        struct stat partStatus {};
        // A folder of this name is not removed.
        if (::lstat(partPath.c_str(), &partStatus) == 0 && !S_ISDIR(partStatus.st_mode))
            platform::RemoveFile(partPath);
        out = platform::TransferFile::CreateNew(partPath, error);
    } else {
        out = platform::TransferFile::OpenForAppend(writePath, error);
    }
    if (error)
        return LocalResult(error);

    // Counts the bytes present at the start plus each piece written in full, and is what the
    // progress hook sees.
    std::int64_t done = plan.from;
    int result = kSftpOk;
    {
        auto lock = session.Lock();
        sftp_file handle = nullptr;
        result = OpenRemote(session, remote, O_RDONLY, 0, handle);
        if (result == kSftpOk) {
            RemoteFile file(session, handle);
            struct Pending {
                std::uint32_t id;
                std::int64_t offset;
                std::uint32_t size;
            };
            // Requests in the order of their offsets. Answers are taken from the front, because
            // `out` is written sequentially and a piece taken out of turn would land in the wrong
            // place.
            std::deque<Pending> pending;
            std::vector<char> buffer(kPiece);
            std::int64_t next = plan.from;
            bool sending = true;
            Report(hooks, done, size);
            for (;;) {
                while (sending && result == kSftpOk && pending.size() < kInFlight && next < size) {
                    // For 150000 bytes from offset 0 the pieces are 65536, 65536 and 18928; the
                    // last one stops at the size that Stat gave.
                    const std::uint32_t piece = static_cast<std::uint32_t>(std::min<std::int64_t>(kPiece, size - next));
                    // The seek is needed for each request: filling up a short answer below moves
                    // the handle's offset away from `next`.
                    sftp_seek64(handle, static_cast<std::uint64_t>(next));
                    SFTPSession::Call call(session);
                    const int id = sftp_async_read_begin(handle, piece);
                    if (id < 0) {
                        result = call.Finish(false);
                        break;
                    }
                    pending.push_back({static_cast<std::uint32_t>(id), next, piece});
                    next += piece;
                }
                // The one regular way out: nothing is in flight and nothing more may be sent,
                // because the end was reached, the user stopped or something failed.
                if (pending.empty())
                    break;
                const Pending p = pending.front();
                pending.pop_front();
                int got = 0;
                {
                    SFTPSession::Call call(session);
                    // Waits for the answer with this id; libssh keeps answers to the other
                    // requests until they are asked for.
                    got = sftp_async_read(handle, buffer.data(), p.size, p.id);
                    if (got < 0) {
                        const int failure = call.Finish(false);
                        if (result == kSftpOk)
                            result = failure;
                        if (!session.Connected())
                            break;  // nothing more will come
                        continue;
                    }
                }
                if (result != kSftpOk)
                    continue;  // the rest in flight is only collected
                // Zero is end of file. As requests stay below the size Stat gave, the remote file
                // must have become shorter, so the transfer counts as incomplete.
                if (got == 0) {
                    TRACE("The remote file ended early");
                    result = kFtpShortTransfer;
                    continue;
                }
                if (!out.Write(buffer.data(), static_cast<std::size_t>(got), error)) {
                    result = LocalResult(error);
                    continue;
                }
                // A server may answer with less than was asked; the rest is read at once.
                for (std::int64_t have = got; have < p.size && result == kSftpOk;) {
                    // If 65536 bytes were asked and 32768 came, this reads the other 32768 from
                    // p.offset + 32768. It must finish before the next queued piece is written, or
                    // the file would get a gap that shifts all later data.
                    sftp_seek64(handle, static_cast<std::uint64_t>(p.offset + have));
                    SFTPSession::Call call(session);
                    const ssize_t more = sftp_read(handle, buffer.data(), static_cast<std::size_t>(p.size - have));
                    if (more <= 0)
                        result = more == 0 ? kFtpShortTransfer : call.Finish(false);
                    else if (!out.Write(buffer.data(), static_cast<std::size_t>(more), error))
                        result = LocalResult(error);
                    // A failed read counts as 0 so that `have` doesn't go backwards; `result` then
                    // ends the loop.
                    have += std::max<ssize_t>(more, 0);
                }
                if (result != kSftpOk)
                    continue;
                done += p.size;
                Report(hooks, done, size);
                // Checked after each whole piece. A stop sends nothing further, but the loop goes
                // on until the requests in flight are answered.
                if (Stopped(hooks)) {
                    result = kFtpAborted;
                    sending = false;
                }
            }
            const int closed = file.Close();
            if (result == kSftpOk)
                result = closed;
        }
    }
    // Close stands first in the condition so that it runs after a failure too; its own error
    // counts only when nothing failed earlier, since data may be refused as late as the close.
    if (!out.Close(&error) && result == kSftpOk)
        result = LocalResult(error);
    if (result != kSftpOk) {
        // What came stays under the partial name, for a later resume; an empty one goes.
        if (plan.target == Target::Part && done == 0)
            platform::RemoveFile(partPath);
        return result;
    }
    // The target is touched for the first time here, when the data is complete. A resume in place
    // has written to it directly and has nothing to rename.
    if (plan.target != Target::ResumeInPlace) {
        if (platform::SystemError replaced = platform::ReplaceFile(partPath, local))
            return LocalResult(replaced);
    }
    // Access time is left alone (UTIME_OMIT), and a link is not followed. Failing to set the time
    // is traced but doesn't fail a download whose data is complete.
    if (hooks.keepTimes && entry.modified >= 0) {
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(entry.modified), 0}};
        if (::utimensat(AT_FDCWD, local.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
            TRACE(local + ": the remote time could not be set");
    }
    return kSftpOk;
}

// --- Upload -----------------------------------------------------------------------------------------

int SFTPUpload(SFTPSession& session, const std::string& local, const std::string& remote,
               const SFTPTransferHooks& hooks)
{
    if (!session.Connected())
        return kSftpNoConnection;
    Descriptor in(::open(local.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (in.fd < 0 || ::fstat(in.fd, &status) != 0)
        return LocalResult(errno);
    if (S_ISDIR(status.st_mode))
        return LocalResult(EISDIR);
    ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The size is fixed here. The loop checks its reads against it, and the final count must match
    // it.
    const std::int64_t size = status.st_size;
    const std::string partPath = SFTPPartialName(remote);
    Plan plan;
    if (!ChooseTarget(hooks, size, RemotePlainSize(session, partPath), RemotePlainSize(session, remote), partPath,
                      remote, plan))
        return kFtpDeclined;
    const std::string& writePath = plan.target == Target::ResumeInPlace ? remote : partPath;
    if (plan.target == Target::Part) {
        // Whatever holds the partial name goes first: a link is removed, never written through.
        SFTPEntry old;
        if (session.Lstat(partPath, old) == kSftpOk && !old.isFolder)
            session.RemoveFile(partPath);
    }

    std::int64_t done = plan.from;
    int result = kSftpOk;
    {
        auto lock = session.Lock();
        sftp_file handle = nullptr;
        // O_EXCL makes the open fail if something took the partial name after the removal above,
        // so the data can't go into a file or link made by someone else. A resume neither creates
        // nor truncates, which would lose the bytes it builds on.
        const int flags = plan.target == Target::Part ? O_WRONLY | O_CREAT | O_TRUNC | O_EXCL : O_WRONLY;
        result = OpenRemote(session, writePath, flags, status.st_mode & 0777, handle);
        if (result == kSftpOk) {
            RemoteFile file(session, handle);
            // From here until the last answer is collected, the channel belongs to the pipeline:
            // another SFTP request in between could read an answer meant for it.
            WritePipeline pipeline(session, handle);
            std::vector<char> buffer(kPiece);
            std::int64_t next = plan.from;
            bool sending = true;
            Report(hooks, done, size);
            for (;;) {
                while (sending && result == kSftpOk && pipeline.InFlight() < kInFlight) {
                    const ssize_t got = ::pread(in.fd, buffer.data(), kPiece, next);
                    if (got < 0) {
                        result = LocalResult(errno);
                        break;
                    }
                    // An empty local file arrives here at once with next, got and size all 0,
                    // which is a normal end. Otherwise a 0 means that the file shrank, and a read
                    // past `size` that it grew; neither piece is sent.
                    if (got == 0 || next + got > size) {
                        if (next + got != size)
                            result = kFtpShortTransfer;  // the local file changed size meanwhile
                        sending = false;
                        break;
                    }
                    if (const int sent = pipeline.Send(static_cast<std::uint64_t>(next), buffer.data(),
                                                       static_cast<std::uint32_t>(got));
                        sent != kSftpOk) {
                        result = sent;
                        break;
                    }
                    next += got;
                    if (next == size)
                        sending = false;
                    // Keeps sending while the window has room and the server is silent. As soon as
                    // an answer waits or 32 writes are unanswered, one answer is taken, so answers
                    // don't pile up while data goes out.
                    if (pipeline.InFlight() < kInFlight && !pipeline.AnswerWaiting())
                        continue;
                    break;  // an answer first
                }
                if (pipeline.InFlight() == 0)
                    break;
                // Without a connection the missing answers won't come. If no failure was noted
                // yet, file.Close below supplies kSftpServerClosed.
                if (!session.Connected())
                    break;
                std::uint32_t bytes = 0;
                const int answer = pipeline.Answer(bytes);
                if (answer != kSftpOk) {
                    if (result == kSftpOk)
                        result = answer;
                    // After a refused write nothing more is sent, but the remaining answers are
                    // still read: left on the channel, they would be taken for answers to the
                    // session's next requests.
                    sending = false;
                    if (!session.Connected())
                        break;
                    continue;
                }
                done += bytes;
                Report(hooks, done, size);
                if (Stopped(hooks) && result == kSftpOk) {
                    result = kFtpAborted;
                    sending = false;
                }
            }
            // Done while the lock is held and after the pipeline is drained, because the close is
            // an SFTP request of its own whose answer must be the next on the channel.
            const int closed = file.Close();
            if (result == kSftpOk)
                result = closed;
        }
    }
    // Guards the rename below: each byte must be on the server at the start or confirmed by an
    // answer before the partial file may replace the target.
    if (result == kSftpOk && done != size)
        result = kFtpShortTransfer;
    // Removal takes a fresh partial file, a live connection, and either a stop by the user or no
    // confirmed byte. A write refused after some pieces were confirmed leaves the partial file for
    // a later resume, and a file being resumed is kept in each case.
    if (result != kSftpOk) {
        // A copy the user stopped, or one that failed while the connection stays, goes; after a
        // lost connection the partial copy stays on the server for a resume.
        if (plan.target == Target::Part && session.Connected() && (done == 0 || result == kFtpAborted))
            session.RemoveFile(partPath);
        return result;
    }
    // Set before the rename, so that the file appears under its final name with its times already
    // right. The outcome isn't checked: the upload succeeds without them.
    if (hooks.keepTimes)
        session.SetTimes(writePath, status.st_mtim.tv_sec, status.st_atim.tv_sec);
    if (plan.target == Target::ResumeInPlace)
        return kSftpOk;
    result = session.PosixRename(partPath, remote);
    if (result == kSftpStatusBase + SSH_FX_OP_UNSUPPORTED) {
        // Without the atomic rename the old file goes first: SFTP's own rename replaces nothing.
        SFTPEntry old;
        // A folder under the target name is left alone, and the result of the rename is then what
        // the caller gets.
        if (session.Lstat(remote, old) == kSftpOk && !old.isFolder)
            session.RemoveFile(remote);
        result = session.Rename(partPath, remote);
    }
    return result;
}

// --- Trees ------------------------------------------------------------------------------------------

namespace {

// Appends the steps for one entry depth first: a folder's step, its children, then its closing
// step. `name` is the path relative to the copy's start, such as "data/sub/file". On failure
// `steps` keeps what was added so far, so the caller must not carry out the list.
int PlanRemote(SFTPSession& session, const std::string& remote, const std::string& local, const std::string& name,
               const SFTPEntry& entry, std::vector<SFTPCopyStep>& steps)
{
    SFTPCopyStep step;
    step.from = remote;
    step.to = local;
    step.name = name;
    step.size = static_cast<std::int64_t>(entry.size);
    step.modified = entry.modified;
    step.mode = entry.mode & 07777;
    // Tested before isFolder, so a link to a folder is copied as a link and not descended into; a
    // link pointing upwards would otherwise make the walk endless.
    if (entry.isLink) {
        step.kind = SFTPCopyStep::kLink;
        step.linkTarget = entry.linkTarget;
        if (step.linkTarget.empty())
            if (const int result = session.ReadLink(remote, step.linkTarget); result != kSftpOk)
                return result;
        steps.push_back(step);
        return kSftpOk;
    }
    if (!entry.isFolder) {
        step.kind = SFTPCopyStep::kFile;
        steps.push_back(step);
        return kSftpOk;
    }
    step.kind = SFTPCopyStep::kFolder;
    steps.push_back(step);
    std::vector<SFTPEntry> entries;
    if (const int result = session.List(remote, entries); result != kSftpOk)
        return result;
    // In name order, as the local side is walked.
    std::sort(entries.begin(), entries.end(), [](const SFTPEntry& a, const SFTPEntry& b) { return a.name < b.name; });
    for (const SFTPEntry& child : entries) {
        // Servers list these two as well; following them would walk the same folder again or leave
        // the tree.
        if (child.name == "." || child.name == "..")
            continue;
        if (const int result =
                PlanRemote(session, Join(remote, child.name), Join(local, child.name), name + "/" + child.name, child, steps);
            result != kSftpOk)
            return result;
    }
    // The same step is added again with another kind. It must follow the children, since creating
    // entries in a folder changes its time.
    step.kind = SFTPCopyStep::kFolderTime;
    steps.push_back(step);
    return kSftpOk;
}

// The local counterpart of PlanRemote, with the same order of steps and the same rule for links.
// It makes no call to the server.
int PlanLocal(const std::string& local, const std::string& remote, const std::string& name,
              std::vector<SFTPCopyStep>& steps)
{
    struct stat status {};
    if (::lstat(local.c_str(), &status) != 0)
        return LocalResult(errno);
    SFTPCopyStep step;
    step.from = local;
    step.to = remote;
    step.name = name;
    step.size = status.st_size;
    step.modified = status.st_mtim.tv_sec;
    step.mode = status.st_mode & 07777;
    if (S_ISLNK(status.st_mode)) {
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(local.c_str(), target.data(), target.size());
        if (length < 0)
            return LocalResult(errno);
        // readlink gives no terminating zero, so its return value is what sets the length of the
        // target.
        target.resize(static_cast<std::size_t>(length));
        step.kind = SFTPCopyStep::kLink;
        step.linkTarget = target;
        steps.push_back(step);
        return kSftpOk;
    }
    if (!S_ISDIR(status.st_mode)) {
        if (!S_ISREG(status.st_mode))
            return kSftpOk;  // devices, sockets and pipes are not sent
        step.kind = SFTPCopyStep::kFile;
        steps.push_back(step);
        return kSftpOk;
    }
    step.kind = SFTPCopyStep::kFolder;
    steps.push_back(step);
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(local.c_str()), ::closedir);
    if (!folder)
        return LocalResult(errno);
    // The names are collected first because readdir gives them in no fixed order; sorting makes
    // the plan repeatable.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..")
            names.push_back(child);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& child : names)
        if (const int result = PlanLocal(Join(local, child), Join(remote, child), name + "/" + child, steps);
            result != kSftpOk)
            return result;
    step.kind = SFTPCopyStep::kFolderTime;
    steps.push_back(step);
    return kSftpOk;
}

// The search starts before the last character, so that a trailing slash isn't taken for the
// separator: "/srv/data/" finds the slash at 4, cuts "data/" and drops the slash, giving "data".
// "/" gives an empty name.
std::string LastName(const std::string& path)
{
    const std::size_t slash = path.rfind('/', path.size() > 1 ? path.size() - 2 : 0);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.ends_with('/'))
        name.pop_back();
    return name;
}

}  // namespace

int SFTPPlanDownload(SFTPSession& session, const std::string& remote, const std::string& local,
                     std::vector<SFTPCopyStep>& steps)
{
    SFTPEntry entry;
    if (const int result = session.Lstat(remote, entry); result != kSftpOk)
        return result;
    // A failure may be ignored here: the target then stays empty, and PlanRemote asks again and
    // returns the error.
    if (entry.isLink && entry.linkTarget.empty())
        session.ReadLink(remote, entry.linkTarget);
    return PlanRemote(session, remote, local, LastName(remote), entry, steps);
}

int SFTPPlanUpload(const std::string& local, const std::string& remote, std::vector<SFTPCopyStep>& steps)
{
    return PlanLocal(local, remote, LastName(local), steps);
}

int SFTPMakeStep(SFTPSession& session, const SFTPCopyStep& step, bool download)
{
    switch (step.kind) {
    case SFTPCopyStep::kFile:
        return download ? SFTPDownload(session, step.from, step.to) : SFTPUpload(session, step.from, step.to);
    case SFTPCopyStep::kFolder:
        if (download) {
            // Created with 0700 whatever the source has, so that the contents can be written even
            // into a folder that ends up read-only (0555, say); the closing step sets the real
            // mode. An existing folder is accepted, which merges the copy into it.
            if (::mkdir(step.to.c_str(), 0700) != 0 && errno != EEXIST)
                return LocalResult(errno);
            struct stat status {};
            // mkdir also reports EEXIST for a file or a link. lstat refuses both, so the files
            // that follow aren't written through a link into another folder.
            if (::lstat(step.to.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                return LocalResult(EEXIST);
            return kSftpOk;
        } else {
            const int made = session.MakeDir(step.to, 0700);
            if (made == kSftpOk)
                return kSftpOk;
            // Whatever reason the server gave, a real folder already at that path is good enough.
            // Otherwise the caller gets the error of MakeDir, not that of this check.
            SFTPEntry there;
            if (session.Lstat(step.to, there) == kSftpOk && there.isFolder && !there.isLink)
                return kSftpOk;
            return made;
        }
    case SFTPCopyStep::kFolderTime:
        // The folder gets its own permissions and time once what it holds is in place.
        if (download) {
            ::chmod(step.to.c_str(), step.mode & 07777);
            if (step.modified >= 0) {
                const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(step.modified), 0}};
                ::utimensat(AT_FDCWD, step.to.c_str(), times, AT_SYMLINK_NOFOLLOW);
            }
            // Permissions and time are set as far as possible; a failure here doesn't fail the
            // copy, whose contents are already in place. The upload branch does the same.
            return kSftpOk;
        } else {
            session.SetPermissions(step.to, step.mode & 07777);
            if (step.modified >= 0)
                session.SetTimes(step.to, step.modified, step.modified);
            return kSftpOk;
        }
    case SFTPCopyStep::kLink:
        if (download) {
            // The site's links are made as links, never followed; one whose target is absolute or
            // climbs out of the copied folder is not made (what the site says must not point into
            // the user's other files).
            if (!LinkStaysInside(step.name, step.linkTarget))
                return kSftpLinkLeadsOut;
            // An existing link is replaced, but a file or folder of that name is kept, and symlink
            // then fails with EEXIST.
            struct stat status {};
            if (::lstat(step.to.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
                ::unlink(step.to.c_str());
            if (::symlink(step.linkTarget.c_str(), step.to.c_str()) != 0)
                return LocalResult(errno);
            return kSftpOk;
        } else {
            SFTPEntry there;
            if (session.Lstat(step.to, there) == kSftpOk && there.isLink)
                session.RemoveFile(step.to);
            // Taken after Lstat and RemoveFile, as it is meant for the raw libssh call alone; the
            // mutex is not recursive.
            auto lock = session.Lock();
            SFTPSession::Call call(session);
            return call.Finish(sftp_symlink(session.Sftp(), step.linkTarget.c_str(), step.to.c_str()) == 0);
        }
    }
    // Each kind above returns by itself, so this answers just for a kind that has no case.
    return kSftpFailed;
}

}  // namespace moraine
