// The bookmark tree in the store under "Software\Vorlund\Moraine\Bookmarks": each node a key with
// eight values, its children the subkeys "0", "1", ... in order. Passwords of logins other than
// "anonymous" never reach the store: they are kept in the desktop keyring, found by the site's
// host and the user name, and the store's "Password" of such a node stays empty. Without a
// keyring such a password lives in memory for the session only. User-interface thread only;
// the keyring is reached from a thread of its own (KeyringWorker), never waited for here.
#pragma once

#include "platform/Store.h"
#include "settings/BookmarkNode.h"
#include "settings/KeyringWorker.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace moraine {

inline constexpr const char* kBookmarkKey = "Software\\Vorlund\\Moraine\\Bookmarks";
inline constexpr int kFirstBookmarkId = 2000;
inline constexpr const char* kAnonymousUser = "anonymous";

// Takes a password written into an FTP address ("ftp://user:secret@host/path") out of it:
// `path` becomes "ftp://user@host/path", and the user and password are answered. False (and
// nothing changed) when the address holds no password.
bool SplitPathPassword(std::string& path, std::string& user, std::string& password);

// The host (with a ":port" the address names) under which a site's password is kept in the
// keyring: the address without "ftp://", any "user@" and any path, in lower case. An SFTP site
// keeps "sftp://" in front (and no ":22"), as the SFTP handler looks its password up.
std::string FtpSiteHost(std::string_view address);

class BookmarkStore {
public:
    // `store` is not owned and outlives this object.
    explicit BookmarkStore(platform::Store& store = platform::UserStore());

    // Reads the tree with ids from 2000 in depth-first order (the root first); the root's id is
    // then the next free id. No bookmark key gives an empty folder named "Bookmarks". The sites'
    // passwords are looked up in the keyring meanwhile, without waiting: when they are found, the
    // handler of SetPasswordsFound runs on this object's thread (with a Qt event loop) and
    // should call FillPasswords with the current tree.
    std::unique_ptr<BookmarkNode> Load();

    // Gives the sites of `root` that have no password yet those the keyring look-ups found so far.
    void FillPasswords(BookmarkNode& root);
    void SetPasswordsFound(std::function<void()> handler) { m_passwordsFound = std::move(handler); }
    // Waits for the keyring calls queued so far, then fills `root`; false when `limit` passed
    // first. Tests, and workers that need a password now; not the user-interface thread.
    bool WaitForKeyring(BookmarkNode& root, std::chrono::milliseconds limit);

    // Replaces the stored tree with `root` as a whole and brings the keyring in line: passwords
    // of the tree's sites are stored, and those this object put in or found in the keyring for
    // sites no longer in the tree are removed. A password written into a site's address moves
    // to the node's password (and so to the keyring), as it does at Load. False when the key
    // could not be written.
    bool Save(BookmarkNode& root);

private:
    void LoadNode(BookmarkNode& node, const std::string& key, int& nextId, int depth,
        std::vector<KeyringWorker::Site>& sites);
    bool WriteNode(const BookmarkNode& node, const std::string& key);
    void SyncKeyring(BookmarkNode& root);
    void MovePathPasswords(BookmarkNode& node);

    platform::Store* m_store; // not owned
    // (host, user) -> password, for the entries known to be in the keyring.
    std::map<std::pair<std::string, std::string>, std::string> m_keyring;
    bool m_unavailableTraced = false;
    std::function<void()> m_passwordsFound;
    QObject m_guard; // the queued "passwords found" calls die with this object
    KeyringWorker m_worker; // last: its thread ends before the members it reaches go
};

} // namespace moraine
