// The "FTP" section. FTP worker threads read these values while the user interface may change
// them, so every accessor takes the mutex for that one access (never across another) and the
// strings are handed out as copies. Callable from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace moraine {

// The encryption choices of a site, in the order of their store values (0 is the default):
// TLS when the server offers it, TLS or no login, TLS from the first byte, never TLS.
inline constexpr const char* kEncryptionNames[] = {"Explicit TLS when offered", "Require explicit TLS",
                                                   "Implicit TLS", "Plain FTP"};
inline constexpr int kEncryptionChoices = 4;

class FTPSettings {
public:
    // The encryption of a site typed or chosen without one of its own (store value "Encryption",
    // an index of kEncryptionNames).
    int Encryption() const;
    // Whether transfers keep a file's modification time (store value "KeepTimestamps", 1 or 0).
    int KeepTimes() const; // default 1
    void SetKeepTimes(int keep);
    void SetEncryption(int encryption);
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

    // How data connections are opened: the client connects to the server (passive, EPSV then
    // PASV, the default) or the server connects to a listener of ours (active, EPRT then PORT).
    // Store value "PassiveMode", 1 or 0.
    int PassiveMode() const;
    void SetPassiveMode(int passive);
    // Time limits of the FTP engine, in seconds (store values "ConnectTimeout", "ReplyTimeout",
    // "DataTimeout"): reaching the server, waiting for one reply, a data connection on which
    // nothing moves. A value below 1 is taken as 1.
    int ConnectTimeout() const; // default 30
    void SetConnectTimeout(int seconds);
    int ReplyTimeout() const; // default 60
    void SetReplyTimeout(int seconds);
    int DataTimeout() const; // default 120
    void SetDataTimeout(int seconds);
    // Seconds of silence after which an idle logged-in connection says NOOP, so that the server
    // keeps a site that is only being looked at (store value "KeepAlive"); 0 never does.
    int KeepAlive() const; // default 60
    void SetKeepAlive(int seconds);

private:
    mutable std::mutex m_mutex;
    std::string m_email;
    std::string m_proxyHost;
    uint16_t m_proxyPort = 21;
    int m_useProxy = 0;
    int m_browseOffline = 0;
    int m_retryCount = 15;
    int m_retryDelay = 30;
    int m_passiveMode = 1;
    int m_connectTimeout = 30;
    int m_replyTimeout = 60;
    int m_dataTimeout = 120;
    int m_keepAlive = 60;
    int m_encryption = 0;
    int m_keepTimes = 1;
};

} // namespace moraine
