// Every test program runs in a private home: its own XDG folders under a fresh temporary folder,
// so no test reads or writes the user's settings, logs or trash, and parallel tests do not meet.
#pragma once

#include <string>

namespace moraine::test {

// Points HOME and the XDG folders at a fresh temporary folder (removed at exit), and the session
// bus at nothing unless the program runs inside a private keyring session (KeyringSession.h).
void UsePrivateHome();

// The private home made by UsePrivateHome(), ending with "/".
const std::string& PrivateHome();

}  // namespace moraine::test
