// FTPConnection: the proxy through which the FTP handler and its transfer jobs use one FTP site.
// Each operation is one request to the connection's own engine thread (VFTPThread) and a wait,
// on the calling thread, for its result code (FTPTypes.h) or for the attention event.
//
// One thread uses a connection at a time (requests are serialised by the wait); the attention
// event may be set from any thread. Results: see FTPResult.
#pragma once

#include "ftp/FTPListParser.h"
#include "ftp/FTPTypes.h"
#include "platform/Event.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace moraine {

namespace platform {
class Store;
}

class FTPSettings;
struct FTPRequest;
struct FTPShared;
class FTPEngineThread;

class FTPConnection {
public:
    // `settings` (not owned; may be null for the defaults) gives the data connection mode and the
    // time limits, read at each Connect.
    FTPConnection(LogCallback log, ProgressCallback progress, const FTPSettings* settings = nullptr);
    ~FTPConnection();  // Disconnect
    FTPConnection(const FTPConnection&) = delete;
    FTPConnection& operator=(const FTPConnection&) = delete;

    // Stops a running engine thread, starts a new one and logs in, encrypted as `encryption`
    // (FTPEncryption) says; plain unless asked. 0 when logged in.
    int Connect(const std::string& host, uint16_t port, const std::string& user, const std::string& password,
                int encryption = kFtpPlain);
    // Says QUIT (briefly), closes the connection and ends the engine thread. Nothing without one.
    int Disconnect();

    int ChangeDir(const std::string& path);
    int GetCurrentDir(std::string& path);
    int ParentDir();
    // Downloads `remotePath` into `localPath`. `size` is the size the caller expects (-1 unknown);
    // the server's SIZE answer wins. An existing local file shorter than the remote one may be
    // resumed (the user is asked); otherwise the new file replaces it only once complete.
    int Download(const std::string& localPath, const std::string& remotePath, int64_t size);
    int Upload(const std::string& localPath, const std::string& remotePath, int64_t size);
    // Fetches the current folder's listing; `id` names it for NextEntry and FreeList. `plain`
    // asks for LIST even where the server offers MLSD, whose entries follow links (a link to a
    // folder would read as a folder of its own).
    int StartList(int& id, bool plain = false);
    // The next entry of the listing `entry.listId`: 0 with an entry, 1 at its end.
    int NextEntry(ListEntry& entry);
    int FreeList(int id);
    // 1 while logged in, else 0.
    int IsConnected();
    int MakeDir(const std::string& name);
    int Delete(const std::string& name);
    int RemoveDir(const std::string& name);
    int Rename(const std::string& oldName, const std::string& newName);

    // The value handed to ProgressCallback (the transfer window's row).
    void SetUserValue(int value);
    // The event (not owned) that asks the request in progress to stop; null for none.
    void SetAttentionEvent(Event* event) { m_attention = event; }

    // Whether the connection is TLS (control and data), and whether it went on in plain FTP
    // because the server refused TLS offered "when offered".
    bool Encrypted() const;
    bool FellBackToPlain() const;

    // Where certificates the user trusts always are kept (host:port -> SHA-256), for every
    // connection made after the call. The user's store by default.
    static void SetTrustStore(platform::Store* store);

    // The server kind found at login (ServerKind), 0 before.
    int Kind() const;
    // The server's final reply to the last request (all its lines), "" when none came. The
    // connection's user only, between requests.
    std::string LastReply() const;

private:
    int Run(std::shared_ptr<FTPRequest> request, bool transfer = false, bool connecting = false);
    int Wait(const std::shared_ptr<FTPRequest>& request, bool transfer, bool connecting);
    void StopThread();

    std::shared_ptr<FTPShared> m_shared;
    std::unique_ptr<FTPEngineThread> m_thread;
    const FTPSettings* m_settings;
    Event* m_attention = nullptr;
};

}  // namespace moraine
