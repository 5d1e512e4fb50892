// The SFTP handler's transfers: downloads into the other lister's folder and uploads of what is
// copied or dropped onto the site.
#include "sftp/SFTPHandler.h"

#include "handlers/HandlerJob.h"

namespace moraine {

bool SFTPHandler::OffersTransfers()
{
    return false;
}

void SFTPHandler::Copy(Lister*)
{
    StatusNotice("Copy: files are not transferred from an SFTP site yet");
}

void SFTPHandler::CopyAs(Lister* otherLister)
{
    Copy(otherLister);
}

int SFTPHandler::CopyIn(const std::vector<std::string>&, std::span<const std::uint64_t>)
{
    StatusNotice("Copy: files are not transferred to an SFTP site yet");
    return 0;
}

int SFTPHandler::AcceptsDrop() const
{
    return 0;
}

void SFTPHandler::StopBackgroundJobs() {}

}  // namespace moraine
