// SHA-256 through libcrypto's EVP interface, and sha256sum's line format.
#include "platform/Checksum.h"

#include "platform/Folder.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace moraine::platform {

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    m_state->context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr);
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_state->context);
}

void Sha256::Update(const void* data, std::size_t size)
{
    EVP_DigestUpdate(m_state->context, data, size);
}

std::string Sha256::HexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(m_state->context, digest, &length);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

namespace {

// Reads `parts` block after block on a thread of its own, a few blocks ahead of the one who takes
// them: the taker's time goes to its own work (the hash), not to copying out of the page cache.
class ReadAhead {
public:
    ReadAhead(const std::vector<HashPart>& parts, const std::atomic<bool>* stop)
        : m_parts(parts), m_stop(stop), m_thread([this] { Finish(ReadAll()); })
    {
    }
    ~ReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next block in order; empty at the end, on a failure (see Error) or once stopped. The
    // block stays valid until the next call.
    std::string_view Next()
    {
        std::unique_lock lock(m_mutex);
        if (m_holding) {
            m_holding = false;
            ++m_taken;
            m_changed.notify_all();
        }
        m_changed.wait(lock, [this] { return m_filled > m_taken || m_ended; });
        if (m_filled == m_taken)
            return {};
        m_holding = true;
        const Slot& slot = m_slots[m_taken % kSlots];
        return { slot.data.data(), slot.size };
    }

    // Why the blocks ended early; nothing when the parts were read to their ends.
    SystemError Error()
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    // 1 MiB stays in the processor's cache between the read and the hash.
    static constexpr std::size_t kBlock = 1u << 20;
    static constexpr unsigned kSlots = 4;
    struct Slot {
        std::vector<char> data;
        std::size_t size = 0;
    };

    // The slot to read into next; nullptr once the taker has gone.
    Slot* FreeSlot()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_filled - m_taken < kSlots || m_quit; });
        if (m_quit)
            return nullptr;
        Slot& slot = m_slots[m_filled % kSlots];
        slot.data.resize(kBlock);
        return &slot;
    }

    void Filled()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_filled;
        }
        m_changed.notify_all();
    }

    void Finish(SystemError error)
    {
        {
            std::lock_guard lock(m_mutex);
            m_error = error;
            m_ended = true;
        }
        m_changed.notify_all();
    }

    SystemError ReadPart(const HashPart& part, int fd)
    {
        ::posix_fadvise(fd, static_cast<off_t>(part.offset), 0, POSIX_FADV_SEQUENTIAL);
        std::uint64_t at = part.offset;
        std::uint64_t left = part.length;
        while (left > 0) {
            if (m_stop && m_stop->load())
                return SystemError::FromErrno(kErrorAborted);
            Slot* slot = FreeSlot();
            if (!slot)
                return SystemError::FromErrno(kErrorAborted);
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, left));
            ssize_t n;
            do
                n = ::pread(fd, slot->data.data(), want, static_cast<off_t>(at));
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return SystemError::FromErrno(errno);
            if (n == 0)
                break;  // the end of the file
            slot->size = static_cast<std::size_t>(n);
            Filled();
            at += static_cast<std::uint64_t>(n);
            left -= static_cast<std::uint64_t>(n);
        }
        return {};
    }

    SystemError ReadAll()
    {
        for (const HashPart& part : m_parts) {
            int fd = -1;
            if (SystemError e = part.folder->OpenForReading(part.name, fd))
                return e;
            SystemError e = ReadPart(part, fd);
            ::close(fd);
            if (e)
                return e;
        }
        return {};
    }

    const std::vector<HashPart>& m_parts;
    const std::atomic<bool>* m_stop;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Slot m_slots[kSlots];
    std::uint64_t m_filled = 0;  // blocks read so far
    std::uint64_t m_taken = 0;   // blocks given back by the taker
    bool m_holding = false;      // the taker has block m_taken
    bool m_ended = false;        // the reading thread is done (m_error says why)
    bool m_quit = false;         // the taker has gone
    SystemError m_error;
    std::thread m_thread;  // last: starts once the fields above exist
};

}  // namespace

SystemError HashParts(const std::vector<HashPart>& parts, std::string& hex, const std::atomic<bool>* stop)
{
    ReadAhead blocks(parts, stop);
    Sha256 hash;
    for (std::string_view block = blocks.Next(); !block.empty(); block = blocks.Next())
        hash.Update(block.data(), block.size());
    if (SystemError e = blocks.Error())
        return e;
    hex = hash.HexDigest();
    return {};
}

std::string ChecksumLine(const std::string& hex, const std::string& name)
{
    const bool escaped = name.find_first_of("\\\n\r") != std::string::npos;
    std::string line = escaped ? "\\" : "";
    line += hex + "  ";
    for (char c : name) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line + "\n";
}

std::optional<ChecksumEntry> ParseChecksumLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    const bool escaped = !line.empty() && line.front() == '\\';
    if (escaped)
        line.remove_prefix(1);
    if (line.size() < 66 || (line[64] != ' ') || (line[65] != ' ' && line[65] != '*'))
        return std::nullopt;
    ChecksumEntry entry;
    for (char c : line.substr(0, 64)) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        entry.hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string_view name = line.substr(66);
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (escaped && name[i] == '\\' && i + 1 < name.size()) {
            const char next = name[++i];
            entry.name += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            entry.name += name[i];
        }
    }
    if (entry.name.empty())
        return std::nullopt;
    return entry;
}

}  // namespace moraine::platform
