// Reply framing of the FTP control connection: bytes as they arrive in, complete replies out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace moraine {

// One complete reply: its three-digit code and all its lines as received (line ends kept).
struct FTPReply {
    int code = 0;
    std::string text;

    bool IsPreliminary() const { return code >= 100 && code < 200; }
};

// Splits the control connection's input into replies. A reply is one line "ddd text" or a
// multi-line reply opened by "ddd-" and closed by the first line that starts with the same three
// digits and a blank; lines in between may hold anything. Several replies in one read and a
// reply spread over many reads both come out whole and in order. Not thread-safe; one per
// control connection.
class FTPReplyReader {
public:
    static constexpr std::size_t kMaxLine = 4096;        // longer lines break the protocol
    static constexpr std::size_t kMaxReply = 64 * 1024;  // and so do longer replies

    // Appends `bytes` and moves every reply they complete to `out`. False once the input broke
    // the protocol (a line that does not start with a three-digit code, an overlong line or
    // reply); the reader then takes nothing more and Error() says why.
    bool Feed(std::string_view bytes, std::vector<FTPReply>& out);

    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // Bytes of an unfinished reply held back.
    std::size_t Pending() const { return m_reply.size() + m_line.size(); }

private:
    bool TakeLine(std::vector<FTPReply>& out);
    bool Fail(std::string why);

    std::string m_line;   // the line being received, without its end yet
    std::string m_reply;  // the complete lines of the reply being received
    int m_code = 0;       // code of the multi-line reply being received, or 0
    std::string m_error;
};

}  // namespace moraine
