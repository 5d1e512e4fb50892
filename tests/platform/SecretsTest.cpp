// Without a keyring (the test programs' session bus names nothing) every secret call answers
// Unavailable at once, and nothing fails harder than that.
#include "platform/Secrets.h"

#include <gtest/gtest.h>

using namespace moraine::platform;

TEST(Secrets, WithoutAKeyringEveryCallIsUnavailable)
{
    std::string password = "unchanged";
    EXPECT_EQ(StoreFtpPassword("host", "user", "pw"), SecretStatus::Unavailable);
    EXPECT_EQ(LookupFtpPassword("host", "user", password), SecretStatus::Unavailable);
    EXPECT_EQ(password, "unchanged");
    EXPECT_EQ(ClearFtpPassword("host", "user"), SecretStatus::Unavailable);
}
