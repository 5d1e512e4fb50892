// FTPHandler: an FTP site as a lister location ("ftp://host/path"). It takes its paths already;
// connecting, listing and the transfers come with the FTP handler itself, so until then it shows
// nothing and every operation but the path test keeps the base's default.
#pragma once

#include "handlers/BaseHandler.h"

namespace moraine {

class FTPHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;

    // Shows the connection summary of the site.
    void Activate() override;
    // 1 for a path longer than five characters that begins with "ftp://" in any letter case.
    int CanHandle(const std::string& path) override;
};

}  // namespace moraine
