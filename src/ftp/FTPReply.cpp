// Reply framing: lines first, then replies out of lines.
#include "ftp/FTPReply.h"

namespace moraine {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The code of a line that starts with three digits, else -1.
int LineCode(std::string_view line)
{
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]))
        return -1;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// The character after the code: a blank, a hyphen, or the line's end (a bare "220").
char Separator(std::string_view line)
{
    std::string_view rest = line.substr(3);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
        rest.remove_suffix(1);
    return rest.empty() ? ' ' : rest[0];
}

}  // namespace

bool FTPReplyReader::Fail(std::string why)
{
    m_error = std::move(why);
    m_line.clear();
    m_reply.clear();
    return false;
}

bool FTPReplyReader::Feed(std::string_view bytes, std::vector<FTPReply>& out)
{
    if (Failed())
        return false;
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        std::size_t take = end == std::string_view::npos ? bytes.size() : end + 1;
        if (m_line.size() + take > kMaxLine + 2)
            return Fail("a reply line longer than " + std::to_string(kMaxLine) + " bytes");
        m_line.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (end != std::string_view::npos && !TakeLine(out))
            return false;
    }
    return true;
}

bool FTPReplyReader::TakeLine(std::vector<FTPReply>& out)
{
    int code = LineCode(m_line);
    if (m_reply.size() + m_line.size() > kMaxReply)
        return Fail("a reply longer than " + std::to_string(kMaxReply) + " bytes");
    if (m_code == 0) {
        // The first line of a reply names its code.
        char separator = code < 0 ? 0 : Separator(m_line);
        if (code < 100 || code > 599 || (separator != ' ' && separator != '-'))
            return Fail("a reply that does not start with a three-digit code");
        m_reply = std::move(m_line);
        m_line.clear();
        if (separator == '-') {
            m_code = code;
            return true;
        }
        out.push_back({code, std::move(m_reply)});
        m_reply.clear();
        return true;
    }
    // Inside a multi-line reply only "code " with the opening code ends it.
    bool last = code == m_code && Separator(m_line) == ' ';
    m_reply += m_line;
    m_line.clear();
    if (last) {
        out.push_back({m_code, std::move(m_reply)});
        m_reply.clear();
        m_code = 0;
    }
    return true;
}

}  // namespace moraine
