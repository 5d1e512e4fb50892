// SHA-256 through libcrypto's EVP interface, and sha256sum's line format.
#include "platform/Checksum.h"

#include "platform/Folder.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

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

SystemError HashParts(const std::vector<HashPart>& parts, std::string& hex, const std::atomic<bool>* stop)
{
    // A block that stays in the processor's cache between the read and the hash.
    constexpr std::size_t kBlock = 1u << 20;
    std::vector<char> buffer(kBlock);
    Sha256 hash;
    for (const HashPart& part : parts) {
        int fd = -1;
        SystemError e = part.folder->OpenForReading(part.name, fd);
        if (e)
            return e;
        ::posix_fadvise(fd, static_cast<off_t>(part.offset), 0, POSIX_FADV_SEQUENTIAL);
        std::uint64_t at = part.offset;
        std::uint64_t left = part.length;
        while (left > 0) {
            if (stop && stop->load()) {
                ::close(fd);
                return SystemError::FromErrno(kErrorAborted);
            }
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, left));
            const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                SystemError failed = SystemError::FromErrno(errno);
                ::close(fd);
                return failed;
            }
            if (n == 0)
                break;  // the end of the file
            hash.Update(buffer.data(), static_cast<std::size_t>(n));
            at += static_cast<std::uint64_t>(n);
            left -= static_cast<std::uint64_t>(n);
        }
        ::close(fd);
    }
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
