// The proxy: one engine thread per connection, one request at a time, a wait that also watches
// the attention event.
#include "ftp/FTPConnection.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "ftp/VFTPThread.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "platform/QueuedCall.h"
#include "platform/Store.h"
#include "platform/TransferFile.h"
#include "settings/FTPSettings.h"

#include <QThread>

#include <chrono>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "FTPConnection";
// Upper limit on how much of an unreadable listing NextEntry writes to disk; longer text is cut to
// its first 1024 * 1024 bytes.
constexpr std::size_t kDumpCap = 1024 * 1024;
// The longest Wait sleeps before it looks at the attention event again. A finished request wakes
// it at once, so this delays only the reaction to a stop.
constexpr auto kAttentionPoll = std::chrono::milliseconds(20);
constexpr const char* kTrustKey = "FTPCertificates";

std::atomic<platform::Store*> g_trustStore{nullptr};

platform::Store& TrustStore()
{
    // Loaded once, so the null test and the dereference see the same pointer even if SetTrustStore
    // runs in between.
    platform::Store* store = g_trustStore.load();
    return store ? *store : platform::UserStore();
}
}  // namespace

void FTPConnection::SetTrustStore(platform::Store* store)
{
    // Null brings back the user's store. The store is not owned, so it must outlive its use by the
    // certificate callbacks set up in Connect.
    g_trustStore = store;
}

bool FTPConnection::Encrypted() const
{
    return m_shared->encrypted;
}

bool FTPConnection::FellBackToPlain() const
{
    return m_shared->plainFallback;
}

// The engine's thread: the engine is made, runs its event loop and is destroyed on it.
class FTPEngineThread : public QThread {
public:
    explicit FTPEngineThread(std::shared_ptr<FTPShared> shared) : m_shared(std::move(shared)) {}

    // Valid from the thread's start until its loop ends.
    VFTPThread* Engine()
    {
        // The event is reset manually, so once run() has set it, later calls pass straight
        // through. Only a call made while the thread is still starting waits here.
        m_ready.Wait();
        return m_engine;
    }

protected:
    void run() override
    {
        {
            // The engine lives on this thread's stack, and the inner scope destroys it before the
            // thread object is handed over below.
            VFTPThread engine(m_shared);
            m_engine = &engine;
            m_ready.Set();
            exec();
            m_engine = nullptr;
        }
        platform::HandOver(this); // see StopThread
    }

private:
    std::shared_ptr<FTPShared> m_shared;
    VFTPThread* m_engine = nullptr;
    Event m_ready{Event::Reset::Manual};
};

FTPConnection::FTPConnection(LogCallback log, ProgressCallback progress, const FTPSettings* settings)
    : m_shared(std::make_shared<FTPShared>()), m_settings(settings)
{
    m_shared->log = std::move(log);
    m_shared->progress = std::move(progress);
}

FTPConnection::~FTPConnection()
{
    Disconnect();
}

void FTPConnection::SetUserValue(int value)
{
    m_shared->userValue = value;
}

int FTPConnection::Kind() const
{
    return m_shared->kind;
}

std::string FTPConnection::LastReply() const
{
    // Holds a reference of its own to the state while it locks the mutex and copies the reply.
    std::shared_ptr<FTPShared> shared = m_shared;
    std::lock_guard lock(shared->replyMutex);
    return shared->lastReply;
}

int FTPConnection::Connect(const std::string& host, uint16_t port, const std::string& user, const std::string& password,
                           int encryption)
{
    TRACE("Connect()");
    // Must come before m_shared is replaced: StopThread clears loggedIn in the state that belongs
    // to the old engine.
    StopThread();
    // A fresh engine state per connection: no listing or flag of the last one carries over.
    auto shared = std::make_shared<FTPShared>();
    // The callbacks were given once, to the constructor, and the user value may have been set
    // before connecting, so all three must be copied or they would go with the old state.
    shared->log = m_shared->log;
    shared->progress = m_shared->progress;
    shared->userValue = m_shared->userValue.load();
    shared->host = host;
    // The store is looked up when a callback runs, not when it is made, so the callbacks follow
    // whatever SetTrustStore set last.
    shared->trustedFingerprint = [](const std::string& site) {
        return TrustStore().ReadString(kTrustKey, site, "");
    };
    shared->trustAlways = [](const std::string& site, const std::string& fingerprint) {
        TrustStore().WriteString(kTrustKey, site, fingerprint);
    };
    shared->askCertificate = [](const CertificateFacts& facts) { return AskCertificateQuestion(facts); };
    // The values are copied into the state here, so a changed setting takes effect at the next
    // Connect. Without settings, the defaults of FTPShared stay.
    if (m_settings) {
        shared->passive = m_settings->PassiveMode() != 0;
        shared->connectSeconds = m_settings->ConnectTimeout();
        shared->replySeconds = m_settings->ReplyTimeout();
        shared->dataSeconds = m_settings->DataTimeout();
        shared->keepAliveSeconds = m_settings->KeepAlive();
        shared->keepTimes = m_settings->KeepTimes() != 0;
    }
    m_shared = shared;
    m_thread = std::make_unique<FTPEngineThread>(m_shared);
    m_thread->start();
    auto request = std::make_shared<FTPRequest>();
    request->code = kFtpConnect;
    request->host = host;
    request->port = port;
    request->user = user;
    request->password = password;
    request->encryption = encryption;
    // The last argument lets the attention event end a connection attempt without a question.
    // After any other failure the thread keeps running, not logged in, until the next StopThread.
    int result = Run(request, false, true);
    // The request is shared with the call queued to the engine, so the password is overwritten in
    // place, and only once Run has returned.
    request->password.assign(request->password.size(), '\0');
    return result;
}

int FTPConnection::Disconnect()
{
    StopThread();
    return kFtpOk;
}

// Ends the engine in a fixed order: Shutdown is queued to its own thread, its request is waited
// for, then the thread itself, and only then is the thread object destroyed. Without a thread it
// does nothing, so Connect, Disconnect and Wait may call it at any time.
void FTPConnection::StopThread()
{
    if (!m_thread)
        return;
    VFTPThread* engine = m_thread->Engine();
    auto request = std::make_shared<FTPRequest>();
    request->code = kFtpDisconnect;
    if (engine) {
        platform::QueueCall(engine, [engine, request] { engine->Shutdown(request); });
        request->done.Wait();
    }
    // A QThread must not be destroyed while it still runs, so its end is waited for even though
    // the Shutdown request has been answered.
    m_thread->wait();
    platform::TakeOver(m_thread.get()); // the engine's last steps are done
    m_thread.reset();
    // The state outlives the engine, so Kind and LastReply can still be read after a disconnect.
    m_shared->loggedIn = false;
}

// The one way from the public methods to the engine: clears what the last request left, queues
// this one to the engine's thread and blocks in Wait for its result.
int FTPConnection::Run(std::shared_ptr<FTPRequest> request, bool transfer, bool connecting)
{
    if (!m_thread)
        return request->code == kFtpIsConnected ? 0 : kFtpNoConnection;
    VFTPThread* engine = m_thread->Engine();
    if (!engine)
        return kFtpFailed;
    request->done.ResetEvent();
    {
        // Cleared before the request starts, so LastReply can't return the answer to an earlier
        // one.
        std::lock_guard lock(m_shared->replyMutex);
        m_shared->lastReply.clear();
    }
    // Drops a stop meant for an earlier request. It has to happen before the call is queued, or it
    // could wipe out a stop meant for this one.
    if (m_attention)
        m_attention->ResetEvent();
    // The queued call holds its own reference to the request, which therefore stays valid if Wait
    // gives up first.
    platform::QueueCall(engine, [engine, request] { engine->Start(request); });
    return Wait(request, transfer, connecting);
}

int FTPConnection::Wait(const std::shared_ptr<FTPRequest>& request, bool transfer, bool connecting)
{
    for (;;) {
        if (request->done.Wait(kAttentionPoll))
            return request->result;
        if (!m_attention || !m_attention->IsSet())
            continue;
        // Reset before acting on it, so that one signal leads to one abort or one question.
        m_attention->ResetEvent();
        if (transfer) {
            // Only the transfer is told to stop. The loop goes on waiting, because the engine
            // still has to finish the request and give its result, and the session is kept.
            VFTPThread* engine = m_thread->Engine();
            platform::QueueCall(engine, [engine] { engine->AbortTransfer(); });
            continue;
        }
        if (connecting ||
            ReportMessage("Aborting now will close the connection. Are you sure?", MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // The request may have finished while the question was open. Its result then counts,
            // and the connection stays up in spite of the Yes.
            if (request->done.IsSet())
                return request->result;
            StopThread();
            return kFtpAborted;
        }
    }
}

int FTPConnection::IsConnected()
{
    if (!m_thread)
        return 0;
    return m_shared->loggedIn ? 1 : 0;
}

namespace {
// Takes the remote name first, the reverse of the argument order of Download and Upload. A size of
// -1 means unknown.
std::shared_ptr<FTPRequest> Request(int code, std::string remote = {}, std::string local = {}, int64_t size = -1)
{
    auto request = std::make_shared<FTPRequest>();
    request->code = code;
    request->remote = std::move(remote);
    request->local = std::move(local);
    request->size = size;
    return request;
}
}  // namespace

int FTPConnection::ChangeDir(const std::string& path)
{
    return Run(Request(kFtpChangeDir, path));
}

int FTPConnection::GetCurrentDir(std::string& path)
{
    auto request = Request(kFtpGetCurrentDir);
    int result = Run(request);
    // The caller's string is left alone on failure.
    if (result == kFtpOk)
        path = request->text;
    return result;
}

int FTPConnection::ParentDir()
{
    return Run(Request(kFtpParentDir));
}

int FTPConnection::Download(const std::string& localPath, const std::string& remotePath, int64_t size)
{
    return Run(Request(kFtpDownload, remotePath, localPath, size), true);
}

int FTPConnection::Upload(const std::string& localPath, const std::string& remotePath, int64_t size)
{
    return Run(Request(kFtpUpload, remotePath, localPath, size), true);
}

int FTPConnection::StartList(int& id, bool plain)
{
    auto request = Request(kFtpStartList);
    request->plainList = plain;
    // Runs as a transfer, so a stop ends the listing without the question about closing the
    // connection.
    int result = Run(request, true);
    id = request->id;
    return result;
}

int FTPConnection::NextEntry(ListEntry& entry)
{
    if (!m_thread || !m_shared->loggedIn)
        return kFtpNoConnection;
    std::shared_ptr<VFTPFileListData> data;
    {
        // The lock covers just the lookup. The copied shared_ptr keeps the listing alive while it
        // is parsed outside the lock.
        std::lock_guard lock(m_shared->listingsMutex);
        auto found = m_shared->listings.find(entry.listId);
        if (found == m_shared->listings.end())
            return kFtpFailed;
        data = found->second;
    }
    // A listing is complete before its id is handed out and only this connection's user reads
    // it, so it is parsed here without a trip to the engine thread.
    if (data->listing.Next(entry))
        return kFtpOk;
    // The end can be reached more than once for a listing; the notes and the dump are made the
    // first time only.
    if (!data->reported) {
        data->reported = true;
        if (data->listing.Skipped() > 0)
            TRACE("Listing lines skipped: " + std::to_string(data->listing.Skipped()));
        if (data->listing.TooLong() > 0)
            TRACE("Listing names longer than " + std::to_string(kMaxEntryName)
                  + " bytes skipped: " + std::to_string(data->listing.TooLong()));
        // Only a listing in which nothing was understood is dumped. With 12 lines skipped and all
        // 12 of them too long, the format was known and no file is written; with 12 skipped and
        // none too long, it is.
        if (data->listing.Entries() == 0 && data->listing.Skipped() > data->listing.TooLong() && !data->listing.IsMlsd()) {
            std::string folder = platform::StateFolder();
            if (!folder.empty()) {
                // The name is built from host and server kind, so another dump for the same pair
                // goes to the same path.
                std::string path = folder + "ftplist." + SafeHostName(m_shared->host) + "." + std::to_string(Kind());
                const std::string& text = data->listing.Text();
                platform::WritePrivateFile(path, text.size() > kDumpCap ? text.substr(0, kDumpCap) : text);
                ReportMessage("Unknown format, dumped to file!", MB_OK | MB_ICONINFORMATION);
            }
        }
    }
    return kFtpFailed;
}

int FTPConnection::FreeList(int id)
{
    if (!m_thread || !m_shared->loggedIn)
        return kFtpNoConnection;
    std::lock_guard lock(m_shared->listingsMutex);
    // An id that is not there is no error: erase does nothing and the answer is still kFtpOk.
    m_shared->listings.erase(id);
    return kFtpOk;
}

int FTPConnection::MakeDir(const std::string& name)
{
    return Run(Request(kFtpMakeDir, name));
}

int FTPConnection::Delete(const std::string& name)
{
    return Run(Request(kFtpDelete, name));
}

int FTPConnection::RemoveDir(const std::string& name)
{
    return Run(Request(kFtpRemoveDir, name));
}

int FTPConnection::Rename(const std::string& oldName, const std::string& newName)
{
    // The new name travels in the request's field for the local path, which a rename has no other
    // use for.
    return Run(Request(kFtpRename, oldName, newName));
}

}  // namespace moraine
