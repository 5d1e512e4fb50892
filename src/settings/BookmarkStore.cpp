// Loading and rebuilding the bookmark key, and the keyring side of site passwords.
#include "settings/BookmarkStore.h"

#include "settings/FTPSettings.h"

#include "core/Trace.h"
#include "platform/QueuedCall.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "Bookmarks";
// Far deeper than any menu; bounds the recursion on a damaged store.
constexpr int kMaxDepth = 64;
// Far more than any menu shows; bounds the tree (and the menu ids) a damaged store can make.
constexpr int kMaxNodes = 10000;
// What is read back of each stored string.
constexpr size_t kMaxText = 299;

std::string Cut(std::string text)
{
    if (text.size() > kMaxText)
        text.resize(kMaxText);
    return text;
}

bool KeepsPasswordInKeyring(const BookmarkNode& node)
{
    return node.userName != kAnonymousUser;
}

} // namespace

bool SplitPathPassword(std::string& path, std::string& user, std::string& password)
{
    std::string lower = path;
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t start = lower.starts_with("ftp://") ? 6 : lower.starts_with("sftp://") ? 7 : 0;
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    const size_t at = path.rfind('@', end);
    if (at == std::string::npos || at < start)
        return false;
    const size_t colon = path.find(':', start);
    if (colon == std::string::npos || colon > at)
        return false;
    user = path.substr(start, colon - start);
    password = path.substr(colon + 1, at - colon - 1);
    path.erase(colon, at - colon); // keeps "user@host/..."
    return true;
}

void BookmarkStore::MovePathPasswords(BookmarkNode& node)
{
    std::string user, password;
    // A folder bookmark of an SFTP site is a site's address too.
    const bool sftp = node.path.size() > 7 && std::equal(node.path.begin(), node.path.begin() + 7, "sftp://",
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    if ((node.isFTP || sftp) && SplitPathPassword(node.path, user, password)) {
        TRACE("A password in a bookmark's address was moved to the keyring");
        if (node.userName.empty())
            node.userName = user;
        if (node.password.empty() && node.userName == user)
            node.password = password;
    }
    for (int i = 0; i < node.ChildCount(); ++i)
        MovePathPasswords(*node.Child(i));
}

std::string FtpSiteHost(std::string_view address)
{
    std::string text(address);
    std::string lower = text;
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // An SFTP site's password is kept apart from an FTP password of the same host.
    const bool sftp = lower.starts_with("sftp://");
    if (lower.starts_with("ftp://") || sftp) {
        text.erase(0, sftp ? 7 : 6);
        lower.erase(0, sftp ? 7 : 6);
    }
    size_t slash = lower.find('/');
    if (slash != std::string::npos)
        lower.resize(slash);
    size_t at = lower.rfind('@');
    if (at != std::string::npos)
        lower.erase(0, at + 1);
    if (sftp && lower.ends_with(":22"))
        lower.resize(lower.size() - 3);
    return sftp ? "sftp://" + lower : lower;
}

BookmarkStore::BookmarkStore(platform::Store& store)
    : m_store(&store)
{
}

std::unique_ptr<BookmarkNode> BookmarkStore::Load()
{
    auto root = std::make_unique<BookmarkNode>();
    if (!m_store->KeyExists(kBookmarkKey)) {
        root->name = "Bookmarks";
        root->isFolder = 1;
        root->id = kFirstBookmarkId;
        return root;
    }
    int nextId = kFirstBookmarkId;
    std::vector<KeyringWorker::Site> sites;
    LoadNode(*root, kBookmarkKey, nextId, 0, sites);
    MovePathPasswords(*root);
    root->id = nextId;
    m_worker.SetFoundHandler([this] {
        platform::QueueCall(&m_guard, [this] {
            if (m_passwordsFound)
                m_passwordsFound();
        });
    });
    m_worker.LookUp(std::move(sites));
    return root;
}

void BookmarkStore::LoadNode(BookmarkNode& node, const std::string& key, int& nextId, int depth,
    std::vector<KeyringWorker::Site>& sites)
{
    const platform::Store& store = *m_store;
    node.name = Cut(store.ReadString(key, "Name", ""));
    node.path = Cut(store.ReadString(key, "Path", ""));
    node.isFolder = store.ReadInt(key, "IsFolder", node.isFolder) != 0 ? 1 : 0;
    node.isFTP = store.ReadInt(key, "IsFTP", node.isFTP) != 0 ? 1 : 0;
    node.userName = Cut(store.ReadString(key, "Username", ""));
    node.port = store.ReadInt(key, "Port", node.port);
    if (node.port < 1 || node.port > 65535)
        node.port = 21;
    node.useProxy = 0;
    node.useProxy = store.ReadInt(key, "UseProxy", node.useProxy) != 0 ? 1 : 0;
    node.encryption = store.ReadInt(key, "Encryption", 0);
    if (node.encryption < 0 || node.encryption >= kEncryptionChoices)
        node.encryption = 0;
    // A stored password of a named login can only come from an edited store; it is used this
    // session and moves to the keyring at the next save.
    node.password = Cut(store.ReadString(key, "Password", ""));
    if (node.isFTP && KeepsPasswordInKeyring(node))
        sites.emplace_back(FtpSiteHost(node.path), node.userName);
    node.id = nextId++;
    if (depth >= kMaxDepth)
        return;
    for (int i = 0; nextId - kFirstBookmarkId < kMaxNodes; ++i) {
        std::string childKey = key + '\\' + std::to_string(i);
        if (!m_store->KeyExists(childKey))
            break;
        BookmarkNode* child = node.AppendChild(std::make_unique<BookmarkNode>());
        LoadNode(*child, childKey, nextId, depth + 1, sites);
    }
}

bool BookmarkStore::Save(BookmarkNode& root)
{
    MovePathPasswords(root);
    bool written;
    {
        platform::Store::Batch batch(*m_store);
        m_store->DeleteKey(kBookmarkKey);
        written = m_store->CreateKey(kBookmarkKey) && WriteNode(root, kBookmarkKey);
    }
    SyncKeyring(root);
    return written;
}

bool BookmarkStore::WriteNode(const BookmarkNode& node, const std::string& key)
{
    platform::Store& store = *m_store;
    store.WriteString(key, "Name", node.name);
    store.WriteString(key, "Path", node.path);
    store.WriteInt(key, "IsFolder", node.isFolder);
    store.WriteInt(key, "IsFTP", node.isFTP);
    store.WriteString(key, "Username", node.userName);
    store.WriteString(key, "Password", KeepsPasswordInKeyring(node) ? std::string() : node.password);
    store.WriteInt(key, "Port", node.port);
    store.WriteInt(key, "UseProxy", node.useProxy);
    store.WriteInt(key, "Encryption", node.encryption);
    for (int i = 0; i < node.ChildCount(); ++i) {
        std::string childKey = key + '\\' + std::to_string(i);
        if (!store.CreateKey(childKey))
            return false;
        WriteNode(*node.Child(i), childKey);
    }
    return true;
}

namespace {

void CollectSecrets(const BookmarkNode& node, std::map<std::pair<std::string, std::string>, std::string>& out)
{
    if (!node.password.empty() && KeepsPasswordInKeyring(node))
        out[{ FtpSiteHost(node.path), node.userName }] = node.password;
    for (int i = 0; i < node.ChildCount(); ++i)
        CollectSecrets(*node.Child(i), out);
}

void FillFrom(BookmarkNode& node, const std::map<KeyringWorker::Site, std::string>& known)
{
    if (node.isFTP && node.password.empty() && KeepsPasswordInKeyring(node)) {
        auto it = known.find({ FtpSiteHost(node.path), node.userName });
        if (it != known.end())
            node.password = it->second;
    }
    for (int i = 0; i < node.ChildCount(); ++i)
        FillFrom(*node.Child(i), known);
}

} // namespace

void BookmarkStore::FillPasswords(BookmarkNode& root)
{
    std::map<KeyringWorker::Site, std::string> found = m_worker.TakeFound();
    // A password stored since the look-up began is newer than the one found.
    for (auto& [site, password] : found)
        m_keyring.emplace(site, std::move(password));
    FillFrom(root, m_keyring);
    if (m_worker.Unavailable() && !m_unavailableTraced) {
        m_unavailableTraced = true;
        TRACE("No keyring: FTP site passwords are kept for this session only");
    }
}

bool BookmarkStore::WaitForKeyring(BookmarkNode& root, std::chrono::milliseconds limit)
{
    bool idle = m_worker.WaitIdle(limit);
    FillPasswords(root);
    return idle;
}

// Only what was found (and so given to the tree) or stored by this object is ever removed: a site
// whose look-up has not answered yet is left alone.
void BookmarkStore::SyncKeyring(BookmarkNode& root)
{
    FillPasswords(root);
    std::map<std::pair<std::string, std::string>, std::string> wanted;
    CollectSecrets(root, wanted);
    for (const auto& [site, password] : wanted) {
        auto known = m_keyring.find(site);
        if (known != m_keyring.end() && known->second == password)
            continue;
        m_worker.Store(site, password);
        m_keyring[site] = password;
    }
    for (auto it = m_keyring.begin(); it != m_keyring.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        m_worker.Clear(it->first);
        it = m_keyring.erase(it);
    }
}

} // namespace moraine
