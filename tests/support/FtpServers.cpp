// Starting and stopping the test FTP servers.
#include "support/FtpServers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace moraine::test {

namespace {

// A port that was free a moment ago (vsftpd must be told one). The caller retries on a clash.
uint16_t FreePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The address is zeroed, so sin_port is 0 and bind lets the kernel pick an unused port;
    // getsockname then reads back which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Stays 0 when bind or getsockname fails.
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// True once something accepts connections on 127.0.0.1:port (vsftpd prints nothing when ready).
bool WaitForListener(uint16_t port, platform::ChildProcess& process)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each round uses a fresh socket, since one whose connect failed is not portably usable
        // for another try.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (up)
            return true;
        // The read doubles as the pause between tries and notices a server that has ended, for
        // example because its port was taken, without waiting out the ten seconds.
        if (process.Read(std::chrono::milliseconds(50)) == platform::ChildProcess::ReadState::Ended)
            return false; // it ended
    }
    return false;
}

}  // namespace

bool ServersRequired()
{
    // Only the variable's presence counts: CI=false or an empty CI also makes the servers
    // required.
    return std::getenv("CI") != nullptr;
}

FtpServer::~FtpServer()
{
    Kill();
}

bool FtpServer::Spawn(const std::string& program, std::vector<std::string> arguments)
{
    m_process = std::make_unique<platform::ChildProcess>();
    platform::ChildLaunch launch;
    launch.program = program;
    launch.arguments = std::move(arguments);
    platform::SystemError error;
    if (!m_process->Start(launch, &error)) {
        // With m_process dropped again, Kill and the destructor have nothing to stop after a
        // failed start.
        m_error = "cannot start " + program;
        m_process.reset();
        return false;
    }
    m_pid = m_process->Pid();
    return true;
}

// The negative pid signals the whole process group, so processes the server forked into it die
// too. The guard matters: with m_pid at 0 the call would be kill(0, SIGKILL), which hits the test
// program's own group. Nothing is waited for here; m_process is left for Kill to clean up.
void FtpServer::KillFromAnyThread() const
{
    if (m_pid > 0)
        ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
}

void FtpServer::Kill()
{
    if (!m_process)
        return;
    m_process->Kill();
    m_process->Wait();
    m_process.reset();
    // Back to 0, so a later KillFromAnyThread does nothing rather than signal a pid the system may
    // have handed to another process.
    m_pid = 0;
}

bool PyFtpServer::Start(const std::string& root, const std::vector<std::string>& options)
{
    std::vector<std::string> arguments{MORAINE_SOURCE_DIR "/tests/support/pyftpd.py", root, kFtpUser, kFtpPassword};
    arguments.insert(arguments.end(), options.begin(), options.end());
    if (!Spawn("/usr/bin/python3", std::move(arguments)))
        return false;
    // The port on its first line.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A reference, so each pass of the loop sees what Read has added; the first line may arrive in
    // pieces.
    std::string& output = m_process->Output();
    while (output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (m_process->Read(std::chrono::milliseconds(500)) == platform::ChildProcess::ReadState::Ended)
            break;
    }
    // Without a newline find gives npos and the whole output is taken. "40213\n" gives port 40213;
    // an empty line, or one that does not begin with a number, gives 0 and counts as a failed
    // start.
    const std::string line = output.substr(0, output.find('\n'));
    output.clear();
    m_port = static_cast<uint16_t>(std::strtoul(line.c_str(), nullptr, 10));
    if (m_port == 0) {
        m_error = "pyftpdlib did not start: " + m_process->Errors();
        return false;
    }
    return true;
}

// The server is stopped before the folder with its configuration and chroot directory goes. The
// error code keeps remove_all from throwing out of a destructor, and m_folder is empty when Start
// never got as far as making one.
VsFtpServer::~VsFtpServer()
{
    Kill();
    std::error_code ec;
    if (!m_folder.empty())
        fs::remove_all(m_folder, ec);
}

bool VsFtpServer::Start(const std::string& root, const std::vector<std::string>& extra)
{
    if (!fs::exists("/usr/sbin/vsftpd")) {
        m_error = "vsftpd is not installed";
        return false;
    }
    // mkdtemp overwrites the six X in place, so afterwards the string holds the real path.
    std::string pattern = (fs::temp_directory_path() / "moraine-vsftpd-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        m_error = "no folder for the configuration";
        return false;
    }
    m_folder = pattern;
    fs::create_directory(m_folder + "/empty");
    // The anonymous root must not be writable by the server's user; its "upload" folder is.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // Without root the server cannot switch to another user, so the configuration then tells it to
    // stay the launching one.
    bool root_user = ::geteuid() == 0;
    // Another process can take the port between FreePort closing it and vsftpd binding it, so each
    // attempt picks a new port and rewrites the configuration.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreePort();
        std::ofstream config(m_folder + "/vsftpd.conf");
        config << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << m_port << "\n"
               << "background=NO\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
               << "secure_chroot_dir=" << m_folder << "/empty\n"
               << "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=NO\nanon_root=" << root << "\n"
               << "write_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
               << "anon_other_write_enable=YES\nanon_umask=022\n"
               << "connect_from_port_20=NO\npasv_enable=YES\nport_enable=YES\n"
               << "xferlog_enable=NO\nsyslog_enable=NO\ndual_log_enable=NO\nvsftpd_log_file=/dev/null\n"
               << "hide_ids=NO\nuse_localtime=NO\nmax_per_ip=0\nmax_clients=0\n"
               << (root_user ? "" : "run_as_launching_user=YES\n");
        for (const std::string& line : extra)
            config << line << "\n";
        // Closing flushes the file; it must be complete before the server reads it.
        config.close();
        // A program that cannot be launched at all is not retried, as another port would not help.
        if (!Spawn("/usr/sbin/vsftpd", {m_folder + "/vsftpd.conf"}))
            return false;
        if (WaitForListener(m_port, *m_process))
            return true;
        // The output is collected before Kill, which destroys m_process.
        m_error = "vsftpd did not start: " + m_process->Output() + m_process->Errors();
        Kill();
    }
    return false;
}

// --- Scripted server

ScriptedFtpServer::ScriptedFtpServer(std::vector<std::string> greeting, std::vector<Step> steps)
{
    // Binding and listening are done here and not in the thread, so the port is known and a client
    // can connect as soon as the constructor returns; the connection waits in the backlog until
    // Serve accepts it.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 1) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, greeting = std::move(greeting), steps = std::move(steps)]() mutable {
        Serve(std::move(greeting), std::move(steps));
    });
}

ScriptedFtpServer::~ScriptedFtpServer()
{
    ::shutdown(m_listenFd, SHUT_RDWR);
    // Ends a recv blocked on the control connection, so that Serve leaves its loop and the join
    // below can return.
    if (m_clientFd >= 0)
        ::shutdown(m_clientFd, SHUT_RDWR);
    m_thread.join();
    ::close(m_listenFd);
}

std::vector<std::string> ScriptedFtpServer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

// An upload is stored in one go when its data connection ends, so this never shows a half-received
// one; a later upload replaces it.
std::string ScriptedFtpServer::Uploaded() const
{
    std::lock_guard lock(m_mutex);
    return m_uploaded;
}

bool ScriptedFtpServer::UploadReset() const
{
    std::lock_guard lock(m_mutex);
    return m_uploadReset;
}

// Runs in the server's thread for a single client. Each received line is recorded, then compared
// with the current step, and only a match moves the script on. With a step expecting "RETR", the
// line "NOOP\r\n" gets no reply and the step keeps waiting, while "RETR a.txt\r\n" plays it.
void ScriptedFtpServer::Serve(std::vector<std::string> greeting, std::vector<Step> steps)
{
    int fd = ::accept(m_listenFd, nullptr, nullptr);
    if (fd < 0)
        return;
    m_clientFd = fd;
    // Turns off Nagle's delay, so a reply split into pieces goes out piece by piece instead of
    // being held back and merged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto sendPieces = [fd](const std::vector<std::string>& pieces) {
        for (const std::string& piece : pieces) {
            ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
        }
    };
    sendPieces(greeting);
    // Bytes received but not yet taken as lines. From "USER a\r\nPA" the first line is cut off and
    // "PA" stays until the next recv completes it.
    std::string input;
    std::size_t next = 0;
    int dataListen = -1;
    int heldData = -1;
    uint16_t activePort = 0;
    char buffer[4096];
    for (;;) {
        std::size_t end = input.find('\n');
        if (end == std::string::npos) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            input.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        std::string line = input.substr(0, end + 1);
        input.erase(0, end + 1);
        // A stalled data connection is held open until the next command line arrives, whether or
        // not that line matches a step.
        if (heldData >= 0) {
            ::close(heldData);
            heldData = -1;
        }
        {
            std::lock_guard lock(m_mutex);
            m_received.push_back(line);
        }
        // After the last step lines are still recorded but not answered, until the client closes.
        if (next >= steps.size())
            continue;
        const Step& step = steps[next];
        if (!step.expect.empty() && line.compare(0, step.expect.size(), step.expect) != 0)
            continue;
        ++next;
        // The reply carries the port just bound, so it is built here and step.pieces is not sent.
        // The listener stays open for a later transfer step.
        if (step.openData) {
            dataListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (::bind(dataListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(dataListen, 1) != 0 ||
                ::getsockname(dataListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
                std::abort();
            sendPieces({"229 Entering Extended Passive Mode (|||" + std::to_string(ntohs(address.sin_port)) + "|)\r\n"});
            continue;
        }
        if (step.eprt) {
            // "EPRT |1|127.0.0.1|port|"
            std::size_t last = line.rfind('|', line.size() - 4);
            activePort = static_cast<uint16_t>(std::atoi(line.c_str() + last + 1));
        }
        sendPieces(step.pieces);
        if (step.transfer && activePort != 0) {
            // Binding the local end first chooses the address the client sees the connection come
            // from. The result is -1 on failure.
            auto connectFrom = [&](const char* from) {
                int data = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in local{};
                local.sin_family = AF_INET;
                ::inet_pton(AF_INET, from, &local.sin_addr);
                sockaddr_in peer{};
                peer.sin_family = AF_INET;
                peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                peer.sin_port = htons(activePort);
                if (::bind(data, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                    ::connect(data, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
                    ::close(data);
                    return -1;
                }
                return data;
            };
            // The stranger connects ahead of the real data connection, from an address other than
            // the control connection's.
            if (step.intruder) {
                int evil = connectFrom("127.0.0.2");
                if (evil >= 0) {
                    ::send(evil, "not from the server", 19, MSG_NOSIGNAL);
                    ::close(evil);
                }
            }
            int data = connectFrom("127.0.0.1");
            // One EPRT serves one transfer; the next active transfer needs a new one.
            activePort = 0;
            if (data >= 0) {
                ::send(data, step.data.data(), step.data.size(), MSG_NOSIGNAL);
                ::close(data);
            }
            sendPieces(step.after);
        } else if (step.transfer && dataListen >= 0) {
            int data = ::accept(dataListen, nullptr, nullptr);
            ::close(dataListen);
            dataListen = -1;
            // The data is sent but the connection stays open and step.after is left out, so the
            // client sees neither an end of file nor a final reply.
            if (data >= 0 && step.stall) {
                ::send(data, step.data.data(), step.data.size(), MSG_NOSIGNAL);
                heldData = data;
                continue;
            }
            if (data >= 0 && step.receive) {
                std::string got;
                bool reset = false;
                for (;;) {
                    ssize_t n = ::recv(data, buffer, sizeof buffer, 0);
                    if (n > 0) {
                        got.append(buffer, static_cast<std::size_t>(n));
                        continue;
                    }
                    // A plain close gives n == 0; only a connection reset by the client sets the
                    // flag.
                    reset = n < 0 && errno == ECONNRESET;
                    break;
                }
                {
                    // Stored before step.after goes out, so a client that has seen the final reply
                    // finds Uploaded and UploadReset up to date.
                    std::lock_guard lock(m_mutex);
                    m_uploaded = std::move(got);
                    m_uploadReset = reset;
                }
                ::close(data);
                sendPieces(step.after);
                continue;
            }
            if (data >= 0 && step.drip > 0) {
                for (std::size_t at = 0; at < step.data.size();) {
                    if (at > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(step.dripMs));
                    // The first piece may have its own size, the last is whatever remains: 10
                    // bytes with burst 4 and drip 3 go as 4, 3 and 3, with a pause before the
                    // second and third.
                    const std::size_t n = std::min(at == 0 && step.burst ? step.burst : step.drip, step.data.size() - at);
                    if (::send(data, step.data.data() + at, n, MSG_NOSIGNAL) < 0)
                        break;  // the client gave up
                    at += n;
                }
            } else if (data >= 0) {
                ::send(data, step.data.data(), step.data.size(), MSG_NOSIGNAL);
            }
            if (data >= 0) {
                // The final reply overtakes the end of the data: it is sent while the data
                // connection is still open.
                if (step.afterFirst)
                    sendPieces(step.after);
                if (step.reset) {
                    // Lingering for zero seconds makes close send a reset, so the client gets an
                    // error and not a normal end of file.
                    linger option{1, 0};
                    ::setsockopt(data, SOL_SOCKET, SO_LINGER, &option, sizeof option);
                }
                ::close(data);
            }
            if (!step.afterFirst)
                sendPieces(step.after);
        }
        if (step.close)
            break;
    }
    // A listener no transfer used, or a stalled connection no further command released, is still
    // open here.
    if (dataListen >= 0)
        ::close(dataListen);
    if (heldData >= 0)
        ::close(heldData);
    ::close(fd);
}

}  // namespace moraine::test
