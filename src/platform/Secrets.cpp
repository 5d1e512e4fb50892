// The Secret Service through libsecret's synchronous calls.
#include "platform/Secrets.h"

#include <libsecret/secret.h>

namespace moraine::platform {

namespace {

const SecretSchema* FtpSchema()
{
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

} // namespace

SecretStatus StoreFtpPassword(std::string_view host, std::string_view user, std::string_view password)
{
    std::string h(host), u(user), p(password);
    std::string label = "Moraine FTP password for " + u + "@" + h;
    GError* error = nullptr;
    gboolean stored = secret_password_store_sync(FtpSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
        p.c_str(), nullptr, &error, "host", h.c_str(), "user", u.c_str(), nullptr);
    Forget(error);
    return stored ? SecretStatus::Ok : SecretStatus::Unavailable;
}

SecretStatus LookupFtpPassword(std::string_view host, std::string_view user, std::string& password)
{
    std::string h(host), u(user);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(
        FtpSchema(), nullptr, &error, "host", h.c_str(), "user", u.c_str(), nullptr);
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

SecretStatus ClearFtpPassword(std::string_view host, std::string_view user)
{
    std::string h(host), u(user);
    GError* error = nullptr;
    gboolean removed = secret_password_clear_sync(
        FtpSchema(), nullptr, &error, "host", h.c_str(), "user", u.c_str(), nullptr);
    if (error) {
        Forget(error);
        return SecretStatus::Unavailable;
    }
    return removed ? SecretStatus::Ok : SecretStatus::NotFound;
}

} // namespace moraine::platform
