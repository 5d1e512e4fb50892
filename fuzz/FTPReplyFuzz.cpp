// Reply framing over any bytes cut into reads at any places: the replies that come out are the
// same however the input is cut, each starts with its three-digit code, and none is overlong.
#include "ftp/FTPReply.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using moraine::FTPReply;
using moraine::FTPReplyReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t step = data[0] % 17 + 1;

    FTPReplyReader whole, pieces;
    std::vector<FTPReply> a, b;
    bool wholeOk = whole.Feed(input, a);
    bool piecesOk = true;
    for (std::size_t at = 0; at < input.size() && piecesOk; at += step)
        piecesOk = pieces.Feed(input.substr(at, step), b);
    if (wholeOk != piecesOk || a.size() != b.size())
        std::abort();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].code != b[i].code || a[i].text != b[i].text || a[i].code < 100 || a[i].code > 599 ||
            a[i].text.size() > FTPReplyReader::kMaxReply || a[i].text.back() != '\n')
            std::abort();
    }
    return 0;
}
