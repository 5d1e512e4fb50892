// A real OpenSSH server for the SFTP tests: /usr/sbin/sshd on a free 127.0.0.1 port, with a host
// key and an sshd_config of its own in a temporary folder, run in the foreground (-D -e) and
// waited for by its "Server listening" line. It serves SFTP in-process (internal-sftp). Key logins
// are for the user the test runs as (root in CI), with keys made by ssh-keygen; password and
// keyboard-interactive logins for the unprivileged user, whose password SshPasswordUser sets.
// Also: key pairs, and an ssh-agent of the test's own.
#pragma once

#include "platform/ChildProcess.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace moraine::test {

// Makes a key pair with ssh-keygen at `path` (the public half at path + ".pub"), protected by
// `passphrase` when not empty. `type` as ssh-keygen's -t takes it. False with the reason in `why`.
bool MakeSshKey(const std::string& path, const std::string& passphrase, std::string& why,
                const std::string& type = "ed25519");

// The SHA256 fingerprint of the public key in `publicKeyPath`, as OpenSSH prints it
// ("SHA256:<base64 without padding>"); empty when it cannot be read.
std::string SshFingerprint(const std::string& publicKeyPath);

class SshServer {
public:
    struct Options {
        bool publicKey = true;
        bool password = false;             // PasswordAuthentication
        bool keyboardInteractive = false;  // KbdInteractiveAuthentication (through PAM)
        std::string hostKeyType = "ed25519";
        std::vector<std::string> extra;    // more sshd_config lines
    };

    SshServer();
    ~SshServer();  // kills the server and removes its folder
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    // Starts sshd; false with the reason in Error().
    bool Start(const Options& options);
    bool Start() { return Start(Options{}); }
    // Starts it again on the same port with the same keys (after Kill).
    bool Restart();
    uint16_t Port() const { return m_port; }
    // The process id of sshd, the leader of its process group (its connections are in it too).
    pid_t Pid() const { return m_pid; }
    const std::string& Error() const { return m_error; }
    // The server's temporary folder (its keys and configuration; tests may use it for files).
    const std::string& Folder() const { return m_folder; }

    // The host key: its public file, its type as known_hosts writes it ("ssh-ed25519"), its
    // SHA256 fingerprint, and the known_hosts line naming this server ("[127.0.0.1]:PORT type key").
    std::string HostPublicKeyPath() const { return m_folder + "/host_key.pub"; }
    std::string HostKeyType() const;
    std::string HostKeyFingerprint() const { return SshFingerprint(HostPublicKeyPath()); }
    std::string KnownHostsLine() const;

    // Lets the public key at `publicKeyPath` log in (any user the server lets in).
    bool Authorize(const std::string& publicKeyPath);

    // What sshd logged so far (-e: its log on standard error).
    std::string Log();
    // Waits (at most 60 s) until the log holds `text` at least `times` times; false when it did not.
    bool WaitForLog(const std::string& text, int times = 1);

    // SIGKILL to the server and everything it started (its connections too); waits for it.
    void Kill();
    // The same from another thread, without waiting.
    void KillFromAnyThread() const;
    // `signal` to the server and every process it started (sshd gives each connection a session of
    // its own, so its process group does not reach them): SIGSTOP stalls every connection,
    // SIGCONT lets them go on.
    void Signal(int signal) const;

private:
    bool Launch();

    Options m_options;
    std::unique_ptr<platform::ChildProcess> m_process;
    std::thread m_reader;  // drains sshd's log into m_log
    std::mutex m_logMutex;
    std::condition_variable m_logChanged;
    std::string m_log;
    bool m_ended = false;
    std::string m_folder;
    std::string m_error;
    uint16_t m_port = 0;
    pid_t m_pid = 0;
};

// An ssh-agent of the test's own on a socket in a temporary folder; SSH_AUTH_SOCK names it while
// the object lives (the old value comes back afterwards).
class SshAgent {
public:
    SshAgent();
    ~SshAgent();
    SshAgent(const SshAgent&) = delete;
    SshAgent& operator=(const SshAgent&) = delete;
    bool Ok() const { return m_process != nullptr; }
    const std::string& Error() const { return m_error; }
    const std::string& Socket() const { return m_socket; }
    // ssh-add of the private key at `path` (without a passphrase).
    bool Add(const std::string& path);

private:
    std::string m_folder;
    std::string m_socket;
    std::string m_error;
    std::string m_oldSocket;
    bool m_hadSocket = false;
    std::unique_ptr<platform::ChildProcess> m_process;
};

// The unprivileged user (UnprivilegedUser.h) with a password, for password and keyboard-interactive
// logins: as root, sets a random password through chpasswd and puts the old one back when the
// object goes. Password tests in several test programs at once take turns through a lock file.
class SshPasswordUser {
public:
    SshPasswordUser();
    ~SshPasswordUser();
    SshPasswordUser(const SshPasswordUser&) = delete;
    SshPasswordUser& operator=(const SshPasswordUser&) = delete;
    // False when no password could be set (not root); the reason in Error().
    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }
    const std::string& Name() const { return m_name; }
    const std::string& Password() const { return m_password; }

private:
    std::string m_name;
    std::string m_password;
    std::string m_oldHash;
    std::string m_error;
    int m_lock = -1;
    bool m_ok = false;
};

}  // namespace moraine::test
