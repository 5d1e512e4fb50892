// A private Secret Service for tests: the test program runs the calling test again in a child
// under dbus-run-session, where an unlocked gnome-keyring serves a keyring kept in the child's
// private home. Nothing reaches the desktop's own keyring. Use at the top of a test body:
//
//     TEST(Keyring, Something) {
//         MORAINE_IN_KEYRING_SESSION();
//         ... runs inside the session ...
//     }
//
// Outside the session the macro runs the child, reports its result as this test's and returns.
// When dbus-run-session or gnome-keyring-daemon is missing, the test is skipped, and fails when
// the environment variable CI is set.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace moraine::test {

enum class KeyringSession {
    Inside, // go on: the keyring is up
    Reported, // the child ran the test; its result has been reported here
    Missing, // no session or keyring program (the reason in `why`)
};

KeyringSession EnterKeyringSession(std::string& why);
// The same without the keyring: a private session bus on which the test starts its own peers.
KeyringSession EnterBusSession(std::string& why);
KeyringSession EnterSession(std::string& why, bool withKeyring);

bool InCI();

} // namespace moraine::test

// Enters the session that `enter` (EnterKeyringSession or EnterBusSession) gives, for the two
// macros below; `peer` names what is missing when it cannot.
#define MORAINE_IN_SESSION_(enter, peer)                                                                     \
    do {                                                                                                     \
        std::string sessionWhy_;                                                                             \
        switch (enter(sessionWhy_)) {                                                                        \
        case ::moraine::test::KeyringSession::Inside:                                                        \
            break;                                                                                           \
        case ::moraine::test::KeyringSession::Reported:                                                      \
            return;                                                                                          \
        case ::moraine::test::KeyringSession::Missing:                                                       \
            if (::moraine::test::InCI())                                                                     \
                FAIL() << peer " missing in CI: " << sessionWhy_;                                            \
            GTEST_SKIP() << peer " missing: " << sessionWhy_;                                                \
        }                                                                                                    \
    } while (0)

#define MORAINE_IN_KEYRING_SESSION() MORAINE_IN_SESSION_(::moraine::test::EnterKeyringSession, "keyring peer")

// The same as MORAINE_IN_KEYRING_SESSION, with a private session bus and no keyring on it.
#define MORAINE_IN_BUS_SESSION() MORAINE_IN_SESSION_(::moraine::test::EnterBusSession, "session bus")
