// FTP passwords in the desktop keyring (the Secret Service, through libsecret). An entry is found
// by the site's host and the login name. Passwords never reach a log from here: failures are
// reported only as a status.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace moraine::platform {

enum class SecretStatus {
    Ok, // stored, found or removed
    NotFound, // the keyring answered and holds no such entry
    Unavailable, // no keyring answered (no session bus, no Secret Service, locked and not opened)
};

// Every call runs on a thread of its own and waits for the keyring at most `limit`: a keyring
// that waits for a prompt nobody answers, or a service that never replies, gives Unavailable
// when the limit has passed (the call itself ends later, on its own). Callable from any thread;
// the user-interface thread should not wait even that long (see BookmarkStore).
inline constexpr std::chrono::milliseconds kKeyringTimeLimit { 10000 };

// Stores or replaces the password of `user` at `host` in the default collection.
SecretStatus StoreFtpPassword(std::string_view host, std::string_view user, std::string_view password,
    std::chrono::milliseconds limit = kKeyringTimeLimit);

// Looks the password up; `password` is set only with Ok.
SecretStatus LookupFtpPassword(std::string_view host, std::string_view user, std::string& password,
    std::chrono::milliseconds limit = kKeyringTimeLimit);

// Removes the entry; NotFound when there was none.
SecretStatus ClearFtpPassword(
    std::string_view host, std::string_view user, std::chrono::milliseconds limit = kKeyringTimeLimit);

} // namespace moraine::platform
