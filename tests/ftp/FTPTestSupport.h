// What the FTP engine tests share: a connection with recorded log and progress, and the sites
// of both real servers over one fixture folder.
#pragma once

#include "ftp/FTPConnection.h"
#include "settings/FTPSettings.h"
#include "support/FtpServers.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moraine::test {

// Everything LogCallback and ProgressCallback were given.
class FtpRecorder {
public:
    LogCallback Log()
    {
        return [this](const std::string& text) {
            std::lock_guard lock(m_mutex);
            m_log.push_back(text);
        };
    }
    ProgressCallback Progress()
    {
        return [this](int, int64_t done, int64_t, int64_t rate, const std::string&) {
            {
                std::lock_guard lock(m_mutex);
                m_progress.push_back({done, rate});
            }
            if (onProgress)
                onProgress(done);
        };
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& line : Lines())
            all += line;
        return all;
    }
    bool Sent(const std::string& prefix) const
    {
        for (const std::string& line : Lines())
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    // Every progress report: bytes done and the rate (-1 stalled).
    std::vector<std::pair<int64_t, int64_t>> Reports() const
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    // Called on the engine thread with the bytes done at each progress report.
    std::function<void(int64_t)> onProgress;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
    std::vector<std::pair<int64_t, int64_t>> m_progress;
};

// A running server of either kind with the login it takes.
struct FtpSite {
    std::string kind;  // "pyftpdlib" or "vsftpd"
    std::unique_ptr<FtpServer> server;
    std::string user, password;
    std::string writable;  // a remote folder the login may write to ("" = the root)

    uint16_t Port() const { return server->Port(); }
};

// Starts `kind` over `root`; on failure the reason is in `why`.
inline std::unique_ptr<FtpSite> StartSite(const std::string& kind, const std::string& root, std::string& why,
                                          const std::vector<std::string>& options = {})
{
    auto site = std::make_unique<FtpSite>();
    site->kind = kind;
    if (kind == "pyftpdlib") {
        auto server = std::make_unique<PyFtpServer>();
        if (!server->Start(root, options)) {
            why = server->Error();
            return nullptr;
        }
        site->server = std::move(server);
        site->user = kFtpUser;
        site->password = kFtpPassword;
        site->writable = "upload/";
    } else {
        auto server = std::make_unique<VsFtpServer>();
        if (!server->Start(root, options)) {
            why = server->Error();
            return nullptr;
        }
        site->server = std::move(server);
        site->user = "anonymous";
        site->password = "guest@example.org";
        site->writable = "upload/";
    }
    return site;
}

// A self-signed certificate with its key in one PEM file, and its SHA-256 fingerprint as openssl
// prints it ("AB:CD:...").
struct TestCertificate {
    std::string pem, fingerprint;
};

inline TestCertificate MakeCertificate(const std::string& folder, const std::string& name)
{
    const std::string key = folder + "/" + name + ".key", cert = folder + "/" + name + ".crt";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=moraine-test-" + name
                             + " -keyout '" + key + "' -out '" + cert + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        return {};
    TestCertificate made;
    made.pem = folder + "/" + name + ".pem";
    std::ofstream(made.pem) << std::ifstream(key).rdbuf() << std::ifstream(cert).rdbuf();
    FILE* pipe = ::popen(("openssl x509 -noout -fingerprint -sha256 -in '" + cert + "'").c_str(), "r");
    char line[256] = {};
    if (pipe && std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        made.fingerprint = text.substr(text.find('=') + 1);
        while (!made.fingerprint.empty() && (made.fingerprint.back() == '\n' || made.fingerprint.back() == '\r'))
            made.fingerprint.pop_back();
    }
    if (pipe)
        ::pclose(pipe);
    return made;
}

inline std::vector<std::string> VsftpdTls(const TestCertificate& certificate, bool implicit)
{
    std::vector<std::string> lines = {"ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES",
                                      "force_anon_data_ssl=YES", "require_ssl_reuse=YES", "ssl_ciphers=HIGH",
                                      "rsa_cert_file=" + certificate.pem, "rsa_private_key_file=" + certificate.pem};
    if (implicit)
        lines.push_back("implicit_ssl=YES");
    return lines;
}

#define MORAINE_REQUIRE_SITE(site, why)                                                   \
    do {                                                                                  \
        if (!(site)) {                                                                    \
            if (::moraine::test::ServersRequired())                                       \
                FAIL() << "FTP server missing in CI: " << (why);                          \
            GTEST_SKIP() << "FTP server not available: " << (why);                        \
        }                                                                                 \
    } while (0)

}  // namespace moraine::test
