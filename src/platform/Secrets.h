// FTP passwords in the desktop keyring (the Secret Service, through libsecret). An entry is found
// by the site's host and the login name. Passwords never reach a log from here: failures are
// reported only as a status.
#pragma once

#include <string>
#include <string_view>

namespace moraine::platform {

enum class SecretStatus {
    Ok, // stored, found or removed
    NotFound, // the keyring answered and holds no such entry
    Unavailable, // no keyring answered (no session bus, no Secret Service, locked and not opened)
};

// Stores or replaces the password of `user` at `host` in the default collection. Blocks until the
// keyring answers (it may ask the user to unlock it). Call from the main thread.
SecretStatus StoreFtpPassword(std::string_view host, std::string_view user, std::string_view password);

// Looks the password up; `password` is set only with Ok.
SecretStatus LookupFtpPassword(std::string_view host, std::string_view user, std::string& password);

// Removes the entry; NotFound when there was none.
SecretStatus ClearFtpPassword(std::string_view host, std::string_view user);

} // namespace moraine::platform
