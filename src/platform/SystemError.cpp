// Error texts of the host.
#include "platform/SystemError.h"

#include <cstring>

namespace moraine::platform {

std::string SystemErrorText(int errnoValue)
{
    // The program's own codes start at 0x10001 (65537), above the errno values Linux uses, so the
    // two ranges cannot collide. They are answered here because strerror_r has no text of its own
    // for them.
    switch (errnoValue) {
    case kErrorSameFile:
        return "The target is the source itself";
    case kErrorIntoItself:
        return "A folder cannot go into itself";
    case kErrorSpecialFile:
        return "A device or socket is not copied";
    case kErrorSourceChanged:
        return "The file changed while it was copied";
    case kErrorAborted:
        return "Stopped";
    case kErrorNotPlainName:
        return "Not a name for one entry of a folder";
    case kErrorNotAbsolute:
        return "Not a full path";
    default:
        break;
    }
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not be in `buffer`.
    const char* text = ::strerror_r(errnoValue, buffer, sizeof buffer);
    // Copied before returning, since the text may lie in `buffer`, which ends with this call.
    return text ? std::string(text) : std::string();
}

SystemError SystemError::FromErrno(int errnoValue)
{
    // Keeps `text` empty on success; strerror_r has a text for 0 too.
    if (errnoValue == 0)
        return {};
    return { errnoValue, SystemErrorText(errnoValue) };
}

} // namespace moraine::platform
