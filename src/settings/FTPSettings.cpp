// Locked accessors of the FTP settings.
#include "settings/FTPSettings.h"

#include <algorithm>

namespace moraine {

namespace {
template <typename T> T Get(std::mutex& mutex, const T& member)
{
    std::lock_guard lock(mutex);
    return member;
}
template <typename T, typename V> void Put(std::mutex& mutex, T& member, V&& value)
{
    std::lock_guard lock(mutex);
    member = std::forward<V>(value);
}
} // namespace

std::string FTPSettings::Email() const
{
    return Get(m_mutex, m_email);
}
void FTPSettings::SetEmail(std::string_view email)
{
    Put(m_mutex, m_email, std::string(email));
}
std::string FTPSettings::ProxyHost() const
{
    return Get(m_mutex, m_proxyHost);
}
void FTPSettings::SetProxyHost(std::string_view host)
{
    Put(m_mutex, m_proxyHost, std::string(host));
}
uint16_t FTPSettings::ProxyPort() const
{
    return Get(m_mutex, m_proxyPort);
}
void FTPSettings::SetProxyPort(uint16_t port)
{
    Put(m_mutex, m_proxyPort, port);
}
int FTPSettings::UseProxy() const
{
    return Get(m_mutex, m_useProxy);
}
void FTPSettings::SetUseProxy(int use)
{
    Put(m_mutex, m_useProxy, use);
}
int FTPSettings::BrowseOffline() const
{
    return Get(m_mutex, m_browseOffline);
}
void FTPSettings::SetBrowseOffline(int browse)
{
    Put(m_mutex, m_browseOffline, browse);
}
int FTPSettings::RetryCount() const
{
    return Get(m_mutex, m_retryCount);
}
void FTPSettings::SetRetryCount(int count)
{
    Put(m_mutex, m_retryCount, count);
}
int FTPSettings::RetryDelay() const
{
    return Get(m_mutex, m_retryDelay);
}
void FTPSettings::SetRetryDelay(int seconds)
{
    Put(m_mutex, m_retryDelay, seconds);
}

int FTPSettings::Encryption() const
{
    return Get(m_mutex, m_encryption);
}
void FTPSettings::SetEncryption(int encryption)
{
    Put(m_mutex, m_encryption, encryption >= 0 && encryption < kEncryptionChoices ? encryption : 0);
}
int FTPSettings::KeepTimes() const
{
    return Get(m_mutex, m_keepTimes);
}
void FTPSettings::SetKeepTimes(int keep)
{
    Put(m_mutex, m_keepTimes, keep ? 1 : 0);
}
int FTPSettings::PassiveMode() const
{
    return Get(m_mutex, m_passiveMode);
}
void FTPSettings::SetPassiveMode(int passive)
{
    Put(m_mutex, m_passiveMode, passive ? 1 : 0);
}
int FTPSettings::ConnectTimeout() const
{
    return Get(m_mutex, m_connectTimeout);
}
void FTPSettings::SetConnectTimeout(int seconds)
{
    Put(m_mutex, m_connectTimeout, std::max(seconds, 1));
}
int FTPSettings::ReplyTimeout() const
{
    return Get(m_mutex, m_replyTimeout);
}
void FTPSettings::SetReplyTimeout(int seconds)
{
    Put(m_mutex, m_replyTimeout, std::max(seconds, 1));
}
int FTPSettings::DataTimeout() const
{
    return Get(m_mutex, m_dataTimeout);
}
void FTPSettings::SetDataTimeout(int seconds)
{
    Put(m_mutex, m_dataTimeout, std::max(seconds, 1));
}

int FTPSettings::KeepAlive() const
{
    return Get(m_mutex, m_keepAlive);
}
void FTPSettings::SetKeepAlive(int seconds)
{
    Put(m_mutex, m_keepAlive, std::max(seconds, 0));
}

} // namespace moraine
