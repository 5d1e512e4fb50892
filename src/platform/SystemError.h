// A failure of a host call as the user should read it: the system's error number and its own text.
#pragma once

#include <string>

namespace moraine::platform {

// `code` 0 means success and leaves `text` empty. Failed ones carry errno and strerror's text
// (in the C library's locale), which is what file-operation prompts show.
struct SystemError {
    int code = 0;
    std::string text;

    bool Failed() const { return code != 0; }
    explicit operator bool() const { return Failed(); }

    // The error for `errnoValue` (0 gives success). Thread-safe.
    static SystemError FromErrno(int errnoValue);
};

// The system's text for an error number, as strerror gives it. Thread-safe.
std::string SystemErrorText(int errnoValue);

} // namespace moraine::platform
