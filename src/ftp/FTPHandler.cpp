// The FTP location's handler.
#include "ftp/FTPHandler.h"

#include "handlers/Folded.h"

namespace moraine {

void FTPHandler::Activate()
{
    UpdateStatus();
}

int FTPHandler::CanHandle(const std::string& path)
{
    return path.size() > 5 && StartsWithFolded(path, "ftp://") ? 1 : 0;
}

}  // namespace moraine
