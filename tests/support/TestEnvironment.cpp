// The private home of a test program.
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace moraine::test {

namespace {
std::string g_home;

void removeHome()
{
    std::error_code ec;
    if (!g_home.empty())
        std::filesystem::remove_all(g_home, ec);
}
}  // namespace

void UsePrivateHome()
{
    if (!g_home.empty())
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "moraine-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (!made)
        std::abort();
    g_home = std::string(made) + "/";
    for (const char* sub : {"config", "state", "cache", "data", "runtime"})
        std::filesystem::create_directories(g_home + sub);
    std::filesystem::permissions(g_home + "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", g_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_home + "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (g_home + "state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_home + "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_home + "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_home + "runtime").c_str(), 1);
    // No test may reach the desktop's session bus (and its keyring): outside a private session
    // started by a keyring test, the bus address names nothing.
    if (!std::getenv("MORAINE_KEYRING_SESSION"))
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + g_home + "no-session-bus").c_str(), 1);
    std::atexit(removeHome);
}

const std::string& PrivateHome()
{
    return g_home;
}

}  // namespace moraine::test
