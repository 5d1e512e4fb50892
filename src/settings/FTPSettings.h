// The "FTP" section. FTP worker threads read these values while the user interface may change
// them, so every accessor takes the mutex for that one access (never across another) and the
// strings are handed out as copies. Callable from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace moraine {

class FTPSettings {
public:
    std::string Email() const;
    void SetEmail(std::string_view email);
    std::string ProxyHost() const;
    void SetProxyHost(std::string_view host);
    uint16_t ProxyPort() const;
    void SetProxyPort(uint16_t port);
    int UseProxy() const;
    void SetUseProxy(int use);
    int BrowseOffline() const;
    void SetBrowseOffline(int browse);
    int RetryCount() const; // connection attempts, 0 = unlimited
    void SetRetryCount(int count);
    int RetryDelay() const; // seconds between attempts
    void SetRetryDelay(int seconds);

private:
    mutable std::mutex m_mutex;
    std::string m_email;
    std::string m_proxyHost;
    uint16_t m_proxyPort = 21;
    int m_useProxy = 0;
    int m_browseOffline = 0;
    int m_retryCount = 15;
    int m_retryDelay = 30;
};

} // namespace moraine
