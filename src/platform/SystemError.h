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

// Error numbers of refusals that are the program's own, not the system's; SystemErrorText and
// FromErrno know their texts.
inline constexpr int kErrorSameFile = 0x10001;       // "The target is the source itself"
inline constexpr int kErrorIntoItself = 0x10002;     // "A folder cannot go into itself"
inline constexpr int kErrorSpecialFile = 0x10003;    // "A device or socket is not copied"
inline constexpr int kErrorSourceChanged = 0x10004;  // "The file changed while it was copied"
inline constexpr int kErrorAborted = 0x10005;        // "Stopped"
inline constexpr int kErrorNotPlainName = 0x10006;   // "Not a name for one entry of a folder"
inline constexpr int kErrorNotAbsolute = 0x10007;    // "Not a full path"

// The system's text for an error number, as strerror gives it. Thread-safe.
std::string SystemErrorText(int errnoValue);

} // namespace moraine::platform
