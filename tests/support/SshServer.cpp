// Starting and stopping the test's OpenSSH server, keys and agent.
#include "support/SshServer.h"

#include "support/UnprivilegedUser.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <random>
#include <shadow.h>
#include <sstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace moraine::test {

namespace {

std::string MakeFolder(const char* name)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

uint16_t FreeLoopbackPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

platform::ChildResult Run(const std::string& program, std::vector<std::string> arguments,
                          std::string_view input = {},
                          std::vector<std::pair<std::string, std::string>> variables = {})
{
    platform::ChildLaunch launch;
    launch.program = program;
    launch.arguments = std::move(arguments);
    launch.inputPipe = !input.empty();
    launch.setVariables = std::move(variables);
    return platform::RunChild(launch, input);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

bool MakeSshKey(const std::string& path, const std::string& passphrase, std::string& why, const std::string& type)
{
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(path + ".pub", ec);
    auto result = Run("/usr/bin/ssh-keygen", {"-q", "-t", type, "-N", passphrase, "-C", "moraine-test", "-f", path});
    if (!result.status.Success()) {
        why = "ssh-keygen failed: " + result.errors;
        return false;
    }
    return true;
}

std::string SshFingerprint(const std::string& publicKeyPath)
{
    auto result = Run("/usr/bin/ssh-keygen", {"-l", "-E", "sha256", "-f", publicKeyPath});
    // "256 SHA256:abc... comment (ED25519)"
    std::istringstream line(result.output);
    std::string bits, fingerprint;
    line >> bits >> fingerprint;
    return fingerprint.rfind("SHA256:", 0) == 0 ? fingerprint : std::string();
}

SshServer::SshServer() = default;

SshServer::~SshServer()
{
    Kill();
    std::error_code ec;
    if (!m_folder.empty())
        fs::remove_all(m_folder, ec);
}

bool SshServer::Start(const Options& options)
{
    m_options = options;
    if (!fs::exists("/usr/sbin/sshd")) {
        m_error = "sshd is not installed (openssh-server)";
        return false;
    }
    m_folder = MakeFolder("moraine-sshd");
    if (m_folder.empty()) {
        m_error = "no folder for the server";
        return false;
    }
    if (!MakeSshKey(m_folder + "/host_key", "", m_error, options.hostKeyType))
        return false;
    std::ofstream(m_folder + "/authorized_keys").close();
    ::chmod((m_folder + "/authorized_keys").c_str(), 0644);
    // The unprivileged user reads authorized_keys as itself.
    ::chmod(m_folder.c_str(), 0755);
    // sshd run by root wants its privilege-separation folder.
    if (::geteuid() == 0) {
        std::error_code ec;
        fs::create_directories("/run/sshd", ec);
        ::chmod("/run/sshd", 0755);
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreeLoopbackPort();
        if (Launch())
            return true;
        // Another program took the port between the probe and the bind: try another.
        if (Log().find("Address already in use") == std::string::npos)
            return false;
    }
    return false;
}

bool SshServer::Restart()
{
    Kill();
    return Launch();
}

bool SshServer::Launch()
{
    const Options& o = m_options;
    const bool usePam = o.keyboardInteractive;
    {
        std::ofstream config(m_folder + "/sshd_config");
        config << "ListenAddress 127.0.0.1\n"
               << "HostKey " << m_folder << "/host_key\n"
               << "PidFile none\n"
               << "AuthorizedKeysFile " << m_folder << "/authorized_keys\n"
               << "StrictModes no\n"
               << "PermitRootLogin yes\n"
               << "PubkeyAuthentication " << (o.publicKey ? "yes" : "no") << "\n"
               << "PasswordAuthentication " << (o.password ? "yes" : "no") << "\n"
               << "KbdInteractiveAuthentication " << (o.keyboardInteractive ? "yes" : "no") << "\n"
               << "UsePAM " << (usePam ? "yes" : "no") << "\n"
               << "PermitEmptyPasswords no\n"
               << "Subsystem sftp internal-sftp\n"
               << "AllowTcpForwarding no\nX11Forwarding no\nAllowAgentForwarding no\nPermitTunnel no\n"
               << "PrintMotd no\nPrintLastLog no\nUseDNS no\n"
               << "MaxStartups 100\nMaxSessions 50\nMaxAuthTries 20\n"
               << "LogLevel DEBUG1\n";
        for (const std::string& line : o.extra)
            config << line << "\n";
    }
    m_process = std::make_unique<platform::ChildProcess>();
    platform::ChildLaunch launch;
    launch.program = "/usr/sbin/sshd";  // sshd re-executes itself: it must be named absolutely
    launch.arguments = {"-D", "-e", "-p", std::to_string(m_port), "-f", m_folder + "/sshd_config"};
    platform::SystemError error;
    if (!m_process->Start(launch, &error)) {
        m_error = "cannot start sshd";
        m_process.reset();
        return false;
    }
    m_pid = m_process->Pid();
    {
        std::lock_guard lock(m_logMutex);
        m_log.clear();
        m_ended = false;
    }
    // Its log is read all the time: a full pipe would stop sshd (and every connection) in a write.
    m_reader = std::thread([this] {
        for (;;) {
            const auto state = m_process->Read(std::chrono::milliseconds(500));
            {
                std::lock_guard lock(m_logMutex);
                m_log += m_process->Errors();
                m_log += m_process->Output();
                m_process->Errors().clear();
                m_process->Output().clear();
                m_ended = state == platform::ChildProcess::ReadState::Ended;
            }
            m_logChanged.notify_all();
            if (state == platform::ChildProcess::ReadState::Ended)
                return;
        }
    });
    if (WaitForLog("Server listening on"))
        return true;
    m_error = "sshd did not start: " + Log();
    Kill();
    return false;
}

std::string SshServer::HostKeyType() const
{
    std::istringstream line(ReadAll(HostPublicKeyPath()));
    std::string type;
    line >> type;
    return type;
}

std::string SshServer::KnownHostsLine() const
{
    std::istringstream line(ReadAll(HostPublicKeyPath()));
    std::string type, key;
    line >> type >> key;
    return "[127.0.0.1]:" + std::to_string(m_port) + " " + type + " " + key;
}

bool SshServer::Authorize(const std::string& publicKeyPath)
{
    std::string key = ReadAll(publicKeyPath);
    if (key.empty())
        return false;
    std::ofstream out(m_folder + "/authorized_keys", std::ios::app);
    out << key;
    if (key.back() != '\n')
        out << "\n";
    return bool(out);
}

std::string SshServer::Log()
{
    std::lock_guard lock(m_logMutex);
    return m_process ? m_log : m_error;
}

namespace {

// The processes below `root`, from /proc.
std::vector<pid_t> Descendants(pid_t root)
{
    std::vector<std::pair<pid_t, pid_t>> parents;  // pid, ppid
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat = ReadAll(entry.path().string() + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        parents.emplace_back(static_cast<pid_t>(std::stol(name)), ppid);
    }
    std::vector<pid_t> found{root};
    for (std::size_t i = 0; i < found.size(); ++i)
        for (const auto& [pid, ppid] : parents)
            if (ppid == found[i])
                found.push_back(pid);
    found.erase(found.begin());
    return found;
}

}  // namespace

void SshServer::Signal(int signal) const
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, signal);
    for (pid_t pid : Descendants(m_pid))
        ::kill(pid, signal);
}

bool SshServer::WaitForLog(const std::string& text, int times)
{
    auto count = [&] {
        int found = 0;
        for (auto at = m_log.find(text); at != std::string::npos; at = m_log.find(text, at + 1))
            ++found;
        return found;
    };
    std::unique_lock lock(m_logMutex);
    if (!m_process)
        return false;
    m_logChanged.wait_for(lock, std::chrono::seconds(60), [&] { return count() >= times || m_ended; });
    return count() >= times;
}

void SshServer::Kill()
{
    if (!m_process)
        return;
    // Everything it started first (the connections have sessions of their own), then sshd; the
    // reader sees the log's end once all of them are gone.
    for (pid_t pid : Descendants(m_pid))
        ::kill(pid, SIGKILL);
    ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
    if (m_reader.joinable())
        m_reader.join();
    m_process->Wait();
    {
        std::lock_guard lock(m_logMutex);
        m_error = m_log;
    }
    m_process.reset();
    m_pid = 0;
}

void SshServer::KillFromAnyThread() const
{
    Signal(SIGKILL);
}

// --- the agent

SshAgent::SshAgent()
{
    m_folder = MakeFolder("moraine-agent");
    if (m_folder.empty()) {
        m_error = "no folder for the agent";
        return;
    }
    m_socket = m_folder + "/agent.sock";
    // -D: in the foreground, as our child; it prints its variables once its socket listens.
    m_process = std::make_unique<platform::ChildProcess>();
    platform::ChildLaunch launch;
    launch.program = "/usr/bin/ssh-agent";
    launch.arguments = {"-D", "-a", m_socket};
    if (!m_process->Start(launch)) {
        m_error = "cannot start ssh-agent";
        m_process.reset();
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_process->Output().find("SSH_AUTH_SOCK=") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        if (m_process->Read(std::chrono::milliseconds(500)) == platform::ChildProcess::ReadState::Ended)
            break;
    }
    if (m_process->Output().find("SSH_AUTH_SOCK=") == std::string::npos) {
        m_error = "ssh-agent did not start: " + m_process->Errors();
        m_process.reset();
        return;
    }
    if (const char* old = std::getenv("SSH_AUTH_SOCK")) {
        m_hadSocket = true;
        m_oldSocket = old;
    }
    ::setenv("SSH_AUTH_SOCK", m_socket.c_str(), 1);
}

SshAgent::~SshAgent()
{
    if (m_process) {
        m_process->Kill();
        m_process->Wait();
        if (m_hadSocket)
            ::setenv("SSH_AUTH_SOCK", m_oldSocket.c_str(), 1);
        else
            ::unsetenv("SSH_AUTH_SOCK");
    }
    std::error_code ec;
    if (!m_folder.empty())
        fs::remove_all(m_folder, ec);
}

bool SshAgent::Add(const std::string& path)
{
    auto result = Run("/usr/bin/ssh-add", {"-q", path}, {}, {{"SSH_AUTH_SOCK", m_socket}});
    if (!result.status.Success())
        m_error = "ssh-add failed: " + result.errors;
    return result.status.Success();
}

// --- the password user

SshPasswordUser::SshPasswordUser()
{
    const passwd* user = ::getpwuid(kUnprivilegedUid);
    if (!user) {
        m_error = "no unprivileged user";
        return;
    }
    m_name = user->pw_name;
    if (::geteuid() != 0) {
        m_error = "only root can set a password";
        return;
    }
    m_lock = ::open("/tmp/moraine-ssh-password.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0) {
        m_error = "cannot take the password lock";
        return;
    }
    const spwd* shadow = ::getspnam(m_name.c_str());
    m_oldHash = shadow && shadow->sp_pwdp ? shadow->sp_pwdp : "*";
    std::random_device random;
    static const char letters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    m_password = "Mt-";
    for (int i = 0; i < 16; ++i)
        m_password += letters[random() % (sizeof letters - 1)];
    auto result = Run("/usr/sbin/chpasswd", {}, m_name + ":" + m_password + "\n");
    if (!result.status.Success()) {
        m_error = "chpasswd failed: " + result.errors;
        return;
    }
    m_ok = true;
}

SshPasswordUser::~SshPasswordUser()
{
    if (m_ok)
        Run("/usr/sbin/chpasswd", {"-e"}, m_name + ":" + m_oldHash + "\n");
    if (m_lock >= 0)
        ::close(m_lock);
}

}  // namespace moraine::test
