// Real FTP servers for the FTP tests, each on a free loopback port and serving a folder the test
// owns: pyftpdlib (run by /usr/bin/python3) and vsftpd with a private configuration. Plus a
// scripted server that answers byte-exact replies from a script. Each stops when it is destroyed
// and leaves nothing behind.
#pragma once

#include "platform/ChildProcess.h"


#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace moraine::test {

inline constexpr const char* kFtpUser = "tester";
inline constexpr const char* kFtpPassword = "s3cret-Pa55";

// A server process. Start() answers false (with the reason in Error()) when it could not start.
class FtpServer {
public:
    virtual ~FtpServer();
    uint16_t Port() const { return m_port; }
    const std::string& Error() const { return m_error; }
    // Kills the server at once (SIGKILL) and waits for it to be gone.
    void Kill();
    // The server's process id, for a kill from another thread (SIGKILL to its process group).
    void KillFromAnyThread() const;

protected:
    // Started through posix_spawn like the program's own children (in a session of its own, so a
    // kill reaches everything it forked), not QProcess, whose start confuses ThreadSanitizer's view
    // of the test process.
    bool Spawn(const std::string& program, std::vector<std::string> arguments);

    std::unique_ptr<platform::ChildProcess> m_process;
    uint16_t m_port = 0;
    std::string m_error;
    pid_t m_pid = 0;
};

class PyFtpServer : public FtpServer {
public:
    // Serves `root` to kFtpUser; `options` as tests/support/pyftpd.py takes them.
    bool Start(const std::string& root, const std::vector<std::string>& options = {});
};

class VsFtpServer : public FtpServer {
public:
    ~VsFtpServer() override;
    // Serves `root` to kFtpUser through vsftpd's anonymous login mapped... (see the .cpp).
    // `extra` lines go into its configuration.
    bool Start(const std::string& root, const std::vector<std::string>& extra = {});

private:
    std::string m_folder;
};

// True when the test must fail rather than skip for a missing server (the CI variable is set).
bool ServersRequired();

// A server on 127.0.0.1 that talks to one client from a script: it sends the greeting, then for
// each line it receives sends the next scripted answer (written in the pieces given, each its
// own write). It records every line received. Runs on its own thread.
class ScriptedFtpServer {
public:
    struct Step {
        std::string expect = {};               // the command's first word; "" takes any line
        std::vector<std::string> pieces = {};  // written one by one
        bool close = false;               // close the connection after answering
        // EPSV: open a data listener and answer "229 (|||port|)" instead of `pieces`.
        bool openData = false;
        // A transfer command: after `pieces` (the 150), take the data connection, send `data`
        // on it and close it (resetting it when `reset`), then send `after` (the 226); with
        // `afterFirst` the 226 goes out before the data connection is closed.
        bool transfer = false;
        std::string data = {};
        std::vector<std::string> after = {};
        bool afterFirst = false;
        bool reset = false;
        // Keep the data connection open after `data` (no `after`) until the next command.
        bool stall = false;
        // Send `data` in pieces of `drip` bytes, `dripMs` apart (0: all at once); the drip stops
        // when the client has closed the data connection.
        std::size_t drip = 0;
        int dripMs = 0;
        std::size_t burst = 0;  // of a drip: the first `burst` bytes go at once
        // An upload (STOR): read the data connection to its end instead of sending `data`; what
        // came and how it ended are kept (Uploaded, UploadReset).
        bool receive = false;
        // EPRT: note the client's port and answer `pieces`; the next transfer connects to it,
        // first from 127.0.0.2 when `intruder` is set on that transfer.
        bool eprt = false;
        bool intruder = false;
    };
    ScriptedFtpServer(std::vector<std::string> greeting, std::vector<Step> steps);
    ~ScriptedFtpServer();
    uint16_t Port() const { return m_port; }
    std::vector<std::string> Received() const;
    // What the last receiving transfer read, and whether its data connection ended in a reset.
    std::string Uploaded() const;
    bool UploadReset() const;

private:
    void Serve(std::vector<std::string> greeting, std::vector<Step> steps);
    uint16_t m_port = 0;
    int m_listenFd = -1;
    std::atomic<int> m_clientFd{-1};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_received;
    std::string m_uploaded;
    bool m_uploadReset = false;
};

}  // namespace moraine::test
