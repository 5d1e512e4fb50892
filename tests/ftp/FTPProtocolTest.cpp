// What the engine reads out of replies, and the command lines it writes.
#include "ftp/FTPProtocol.h"
#include "ftp/FTPTypes.h"

#include <gtest/gtest.h>

namespace moraine {
namespace {

// Inside the quotes a doubled quote stands for one and a single quote ends the path. In the fourth
// row five quotes follow the blank: two pairs, which give two quotes, and the closing one.
TEST(FTPProtocol, QuotedPathsOf257)
{
    // An empty path is a valid result and differs from nullopt, which means that no complete
    // quoted path was found.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"257 \"/home/user\" is current\r\n", "/home/user"},
        {"257 \"/a \"\"b\"\" c\" created\r\n", "/a \"b\" c"},
        {"257 \"\"\r\n", ""},
        {"257 \"/with \"\"\"\"\"\r\n", "/with \"\""},
        {"257 no quotes\r\n", std::nullopt},
        {"257 \"/unterminated\r\n", std::nullopt},
    };
    for (const auto& [reply, path] : cases)
        EXPECT_EQ(QuotedPath(reply), path) << reply;
}

// Both readers return nullopt for anything but a usable port: zero, a value above 65535, a list
// that is too short or a number that does not fit a byte.
TEST(FTPProtocol, PassivePorts)
{
    EXPECT_EQ(ExtendedPassivePort("229 Entering Extended Passive Mode (|||6446|)\r\n"), 6446);
    // The delimiter is whichever character the server uses, not necessarily a bar.
    EXPECT_EQ(ExtendedPassivePort("229 ok (!!!21!)\r\n"), 21);
    EXPECT_EQ(ExtendedPassivePort("229 ok (|||0|)\r\n"), std::nullopt);
    EXPECT_EQ(ExtendedPassivePort("229 ok (|||99999|)\r\n"), std::nullopt);
    EXPECT_EQ(ExtendedPassivePort("229 ok\r\n"), std::nullopt);
    // The last two numbers are the high and low byte of the port: 19 * 256 + 137 is 5001.
    EXPECT_EQ(PassivePort("227 Entering Passive Mode (10,1,2,3,19,137).\r\n"), 19 * 256 + 137);
    EXPECT_EQ(PassivePort("227 =127,0,0,1,4,1\r\n"), 1025) << "no brackets";
    EXPECT_EQ(PassivePort("227 Mode 2 (127,0,0,1,4,1)\r\n"), 1025) << "a number before the list";
    EXPECT_EQ(PassivePort("227 (127,0,0,1,4,256)\r\n"), std::nullopt);
    EXPECT_EQ(PassivePort("227 (127,0,0,1,4)\r\n"), std::nullopt);
}

TEST(FTPProtocol, FeaturesAndServerKinds)
{
    // Features are taken from the lines between the first and the last. In the second reply MLST
    // stands only in the closing line, and REST lacks STREAM, so neither counts.
    ServerFeatures f = ParseFeatures("211-Features:\r\n MLST type*;size*;modify*;\r\n REST STREAM\r\n SIZE\r\n211 End\r\n");
    EXPECT_TRUE(f.mlst);
    EXPECT_TRUE(f.restStream);
    EXPECT_TRUE(f.size);
    ServerFeatures none = ParseFeatures("211-Features:\r\n EPSV\r\n REST\r\n211 MLST in the last line\r\n");
    EXPECT_FALSE(none.mlst);
    EXPECT_FALSE(none.restStream);
    EXPECT_EQ(KindFromHelp("214-NCSA Telnet\r\n214 ok\r\n"), kServerNcsa);
    EXPECT_EQ(KindFromHelp("214 QVT help\r\n"), kServerPc);
    EXPECT_EQ(KindFromHelp("214 commands\r\n"), 0);
    EXPECT_EQ(KindFromSyst("215 Windows_NT\r\n", 10), kServerWindowsNt);
    EXPECT_EQ(KindFromSyst("215 UNIX Type: L8\r\n", 5), kServerUnix);
    EXPECT_EQ(KindFromSyst("215 VMS MultiNet V3.3\r\n", 10), kServerMultiNet) << "MultiNet is tested before VMS";
    // The second argument is the kind known so far, returned when the text matches nothing.
    EXPECT_EQ(KindFromSyst("215 Something else\r\n", 10), 10);
}

TEST(FTPProtocol, CommandLinesAndArguments)
{
    EXPECT_EQ(CommandLine("CWD", "a b"), "CWD a b\r\n");
    EXPECT_EQ(CommandLine("PWD", ""), "PWD\r\n");
    EXPECT_TRUE(IsSafeArgument("name with blanks"));
    EXPECT_FALSE(IsSafeArgument("a\rb"));
    EXPECT_FALSE(IsSafeArgument("a\nb"));
    EXPECT_FALSE(IsSafeArgument(std::string("a\0b", 3)));
    // An argument as long as the whole line limit leaves no room for the verb and the line end.
    EXPECT_FALSE(IsSafeArgument(std::string(kMaxCommandLine, 'a')));
    // Address and port are split into bytes, high first: 0x1234 gives 18 and 52.
    EXPECT_EQ(PortArgument(0x7f000001, 0x1234), "127,0,0,1,18,52");
    // True selects IPv6, which EPRT writes as protocol 2.
    EXPECT_EQ(EprtArgument(true, "::1", 21), "|2|::1|21|");
    EXPECT_EQ(SafeHostName("ftp.example.org"), "ftp.example.org");
    // Slashes become underscores and a leading dot gets one in front, so the result is a single
    // file name that cannot climb folders.
    EXPECT_EQ(SafeHostName("../../etc/x"), "_.._.._etc_x");
    EXPECT_EQ(SafeHostName("::1"), "__1");
}

}  // namespace
}  // namespace moraine
