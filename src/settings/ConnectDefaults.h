// What the FTP connect dialog opens with; filled at load from other settings and changed by the
// dialog itself, never stored.
#pragma once

#include <string>

namespace moraine {

struct ConnectDefaults {
    std::string host;
    std::string userName = "anonymous";
    std::string password; // the e-mail address for an anonymous login
    int anonymous = 1;
    int useProxy = 0;
    std::string port = "21";
    std::string retryCount = "15";
    std::string retryDelay = "30";
    int encryption = 0;
    int protocol = 0;  // ConnectProtocol
};

} // namespace moraine
