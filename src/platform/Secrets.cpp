// The Secret Service through libsecret's synchronous calls, each on a thread of its own with a
// time limit for the caller.
#include "platform/Secrets.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace moraine::platform {

namespace {

// Keeps FTP passwords in the desktop keyring through libsecret without letting a slow keyring hold
// the caller. Each public function copies its arguments into a closure, which WithLimit runs on a
// detached thread. There StoreNow, LookupNow or ClearNow makes the blocking call and turns its
// result into a SecretStatus. The result travels back through a shared Answer, or is dropped when
// the limit passes first.
const SecretSchema* FtpSchema()
{
    // With SECRET_SCHEMA_NONE the schema name takes part in matching, so changing it or an
    // attribute name would make stored passwords impossible to find.
    static const SecretSchema schema = {
        "org.vorlund.Moraine.FtpPassword",
        SECRET_SCHEMA_NONE,
        {
            { "host", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "user", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

// Drops an error; its text may name the service but never holds the secret.
void Forget(GError* error)
{
    if (error)
        g_error_free(error);
}

// Guarded by mutex. done is what the caller waits for; until it is set, the status reads
// Unavailable.
struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    SecretStatus status = SecretStatus::Unavailable;
    std::string password;
};

// Runs `call` on a detached thread and waits for it at most `limit`. The thread owns its share of
// the answer, so a call that outlives its caller writes into nothing the caller still uses.
SecretStatus WithLimit(std::function<SecretStatus(std::string&)> call, std::chrono::milliseconds limit,
    std::string* password = nullptr)
{
    auto answer = std::make_shared<Answer>();
    try {
        std::thread([answer, call = std::move(call)] {
            std::string found;
            // Runs without the lock, since the waiting caller needs the mutex to wake up when its
            // limit passes.
            SecretStatus status = call(found);
            std::lock_guard lock(answer->mutex);
            answer->status = status;
            answer->password = std::move(found);
            answer->done = true;
            answer->ready.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return SecretStatus::Unavailable;
    }
    std::unique_lock lock(answer->mutex);
    // Testing done covers a spurious wake-up as well as an answer that came before the wait began.
    if (!answer->ready.wait_for(lock, limit, [&] { return answer->done; }))
        return SecretStatus::Unavailable;
    if (password && answer->status == SecretStatus::Ok)
        *password = std::move(answer->password);
    return answer->status;
}

SecretStatus StoreNow(const std::string& h, const std::string& u, const std::string& p)
{
    // Only shown to people in keyring programs; lookups go by the two attributes.
    std::string label = "Moraine FTP password for " + u + "@" + h;
    GError* error = nullptr;
    gboolean stored = secret_password_store_sync(FtpSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
        p.c_str(), nullptr, &error, "host", h.c_str(), "user", u.c_str(), nullptr);
    Forget(error);
    return stored ? SecretStatus::Ok : SecretStatus::Unavailable;
}

SecretStatus LookupNow(const std::string& h, const std::string& u, std::string& password)
{
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(
        FtpSchema(), nullptr, &error, "host", h.c_str(), "user", u.c_str(), nullptr);
    // A null result alone means no entry, so the error has to be tested first to tell NotFound
    // from Unavailable.
    if (error) {
        Forget(error);
        if (found)
            secret_password_free(found);
        return SecretStatus::Unavailable;
    }
    if (!found)
        return SecretStatus::NotFound;
    password = found;
    secret_password_free(found);
    return SecretStatus::Ok;
}

SecretStatus ClearNow(const std::string& h, const std::string& u)
{
    GError* error = nullptr;
    gboolean removed = secret_password_clear_sync(
        FtpSchema(), nullptr, &error, "host", h.c_str(), "user", u.c_str(), nullptr);
    // The call returns false both for a failure and for no match; only the error tells them apart.
    if (error) {
        Forget(error);
        return SecretStatus::Unavailable;
    }
    return removed ? SecretStatus::Ok : SecretStatus::NotFound;
}

} // namespace

SecretStatus StoreFtpPassword(
    std::string_view host, std::string_view user, std::string_view password, std::chrono::milliseconds limit)
{
    // The views are copied into strings because the thread may still run after the caller's
    // buffers are gone.
    return WithLimit([h = std::string(host), u = std::string(user), p = std::string(password)](
                         std::string&) { return StoreNow(h, u, p); },
        limit);
}

SecretStatus LookupFtpPassword(
    std::string_view host, std::string_view user, std::string& password, std::chrono::milliseconds limit)
{
    return WithLimit(
        [h = std::string(host), u = std::string(user)](std::string& found) { return LookupNow(h, u, found); },
        limit, &password);
}

SecretStatus ClearFtpPassword(std::string_view host, std::string_view user, std::chrono::milliseconds limit)
{
    return WithLimit(
        [h = std::string(host), u = std::string(user)](std::string&) { return ClearNow(h, u); }, limit);
}

} // namespace moraine::platform
