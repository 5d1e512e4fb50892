// Reply framing: scripted byte streams cut into reads, as a server may send them.
#include "ftp/FTPReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moraine {
namespace {

// The reads are the pieces as they arrive, the replies what must come out of them; the two counts
// are independent.
struct FramingCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::pair<int, std::string>> replies;
};

// Feeds the pieces in order and gathers the completed replies in one list. Feed appends to it, so
// replies from earlier reads stay in front.
std::vector<FTPReply> FeedAll(FTPReplyReader& reader, const std::vector<std::string>& reads)
{
    std::vector<FTPReply> out;
    for (const std::string& read : reads)
        EXPECT_TRUE(reader.Feed(read, out)) << reader.Error();
    return out;
}

// A reply that opens with a code and a dash ends only at a line with the same code followed by a
// blank. Line ends are kept in the text exactly as received.
TEST(FTPReply, SplitsReadsIntoRepliesInOrder)
{
    const std::vector<FramingCase> cases = {
        {"one line", {"220 ready\r\n"}, {{220, "220 ready\r\n"}}},
        {"code split over reads", {"2", "2", "0 re", "ady\r", "\n"}, {{220, "220 ready\r\n"}}},
        {"two-line greeting", {"220-Welcome\r\n220 ready\r\n"}, {{220, "220-Welcome\r\n220 ready\r\n"}}},
        {"blank column text in between",
         {"214-Commands:\r\n USER PASS\r\n 2141 x\r\n214-more\r\n", "214 end\r\n"},
         {{214, "214-Commands:\r\n USER PASS\r\n 2141 x\r\n214-more\r\n214 end\r\n"}}},
        {"other code inside does not end it",
         {"211-Features:\r\n226 not the end\r\n EPSV\r\n211 End\r\n"},
         {{211, "211-Features:\r\n226 not the end\r\n EPSV\r\n211 End\r\n"}}},
        {"preliminary and final in one read",
         {"150 Opening\r\n226 Done\r\n"},
         {{150, "150 Opening\r\n"}, {226, "226 Done\r\n"}}},
        {"final line split at the blank", {"230-a\r\n230", " ok\r\n"}, {{230, "230-a\r\n230 ok\r\n"}}},
        {"bare LF line ends", {"331 pw\n"}, {{331, "331 pw\n"}}},
        {"code without text", {"200\r\n"}, {{200, "200\r\n"}}},
        {"incomplete reply is held", {"200 partial"}, {}},
    };
    for (const FramingCase& c : cases) {
        // A reader keeps the unfinished tail of its input, so each row needs a new one.
        FTPReplyReader reader;
        std::vector<FTPReply> out = FeedAll(reader, c.reads);
        // Must stop on a mismatch, because the loop below uses the index into out for the expected
        // replies too.
        ASSERT_EQ(out.size(), c.replies.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].code, c.replies[i].first) << c.name;
            EXPECT_EQ(out[i].text, c.replies[i].second) << c.name;
        }
    }
}

// Failure is final: after one broken input, even a well-formed reply is refused and adds nothing
// to the output.
TEST(FTPReply, BrokenInputFailsAndStaysFailed)
{
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"letters", "HELLO\r\n"},
        {"two digits", "22 x\r\n"},
        {"four digits", "2200 x\r\n"},
        {"code out of range", "999 x\r\n"},
        {"blank line", "\r\n"},
        {"overlong line", "220 " + std::string(FTPReplyReader::kMaxLine + 10, 'x')},
        {"overlong reply", "220-x\r\n" + [] {
             std::string s;
             // Grows the text just past the reply limit out of many short lines, none of which
             // closes the 220 reply, so it is the reply that gets too long and not a line.
             while (s.size() <= FTPReplyReader::kMaxReply)
                 s += " filler line of a multi-line reply that never ends\r\n";
             return s;
         }()},
    };
    for (const auto& [name, input] : cases) {
        FTPReplyReader reader;
        std::vector<FTPReply> out;
        EXPECT_FALSE(reader.Feed(input, out)) << name;
        EXPECT_TRUE(reader.Failed()) << name;
        EXPECT_TRUE(out.empty()) << name;
        // This reply would be accepted by a fresh reader.
        EXPECT_FALSE(reader.Feed("200 ok\r\n", out)) << name;
        EXPECT_TRUE(out.empty()) << name;
    }
}

// The input breaks at the second line. The reply completed before it is still delivered although
// Feed returns false, while the 226 after it is lost.
TEST(FTPReply, RepliesBeforeGarbageStillComeOut)
{
    FTPReplyReader reader;
    std::vector<FTPReply> out;
    EXPECT_FALSE(reader.Feed("150 ok\r\nxyz\r\n226 late\r\n", out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].code, 150);
}

}  // namespace
}  // namespace moraine
