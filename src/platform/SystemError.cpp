// Error texts of the host.
#include "platform/SystemError.h"

#include <cstring>

namespace moraine::platform {

std::string SystemErrorText(int errnoValue)
{
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not be in `buffer`.
    const char* text = ::strerror_r(errnoValue, buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

SystemError SystemError::FromErrno(int errnoValue)
{
    if (errnoValue == 0)
        return {};
    return { errnoValue, SystemErrorText(errnoValue) };
}

} // namespace moraine::platform
