// The folder handler's Unarchive: every selected archive unpacked into the other lister's folder.
#include "handlers/dir/DirHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "archive/infozip/ZipExtract.h"
#include "archive/libarchive/ArchiveExtract.h"
#include "archive/libarchive/ArchiveNames.h"
#include "handlers/fileops/ErrorPrompt.h"
#include "platform/Paths.h"

#include <cerrno>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "DirHandler";

struct Archive {
    int row = -1;
    std::string path;
};

}  // namespace

// A tarball, 7z, ISO or rar archive, everything in it, asking through the error prompt about
// what is in the way. False when the rest is to be left (Abort).
bool DirHandler::UnpackThroughLibarchive(const std::string& archive, const JobDestination& target, std::string& report)
{
    const std::string destination = platform::WithTrailingSlash(target.path);
    ArchiveExtractCallbacks callbacks;
    callbacks.askReplace = [&](const std::string& name) {
        return ErrorPrompt(destination + name, JobCode::Unarchive, ErrorCause::Exists,
                           platform::SystemError::FromErrno(EEXIST));
    };
    callbacks.aborted = [this] { return abort.load() != 0; };
    callbacks.added = [&target](const std::string& folder, const std::string& name) {
        target.lister->List().BroadcastAdd(name, folder);
    };
    const ArchiveExtractResult result = ExtractArchive({archive, destination, {}, {}}, callbacks);
    if (const std::string text = ArchiveExtractReport(result); !text.empty())
        report += archive + "\n" + text + "\n";
    return !result.aborted;
}

void DirHandler::Unarchive(Lister* otherLister)
{
    TRACE("Unarchive()");
    if (!List() || !(fileSystem || containerMode))
        return;
    if (NothingSelected("Unzip"))
        return;
    const JobDestination target = JobOrCurrentDestination(*this, otherLister);
    if (!target.handler || !target.folderTarget) {
        // Said rather than nothing at all, as Synchronize says it.
        StatusNotice(kTargetNotAFolder);
        return;
    }
    const std::string destination = platform::WithTrailingSlash(target.path);

    std::vector<Archive> archives;
    {
        const ItemTable& table = List()->Table();
        auto hold = table.Hold();
        const std::string folder = CurrentPath();
        for (int i = 0; i < table.RowCount(); ++i) {
            if ((table.GetFlags(i) & (RowFlag::Parent | RowFlag::Folder)) || !table.IsSelected(i))
                continue;
            archives.push_back({i, containerMode ? std::string(table.GetText(i, "Path"))
                                                 : platform::JoinPath(folder, table.GetText(i, "Name"))});
        }
    }
    if (archives.empty()) {
        StatusNotice("Unzip: no archive is selected");
        return;
    }
    static const std::string title = "Unarchiving: ";
    Send(ListerWindow(), UM_PROGRESS_BEGIN, static_cast<WPARAM>(archives.size()), reinterpret_cast<LPARAM>(&title));
    abort = 0;
    std::string report;
    for (const Archive& archive : archives) {
        if (abort)
            break;
        Send(ListerWindow(), UM_PROGRESS_STEP, 1, reinterpret_cast<LPARAM>(&archive.path));
        if (IsArchiveName(archive.path)) {
            if (!UnpackThroughLibarchive(archive.path, target, report))
                break;
            List()->SetRowSelected(archive.row, false);
            continue;
        }
        ExtractRequest request;
        request.archive = archive.path;
        request.destination = destination;
        request.neverOverwrite = true;
        ExtractCallbacks callbacks;
        callbacks.aborted = [this] { return abort.load() != 0; };
        // The other lister reads its folder again at the end; cached copies of its sub-folders
        // that gained entries follow now.
        callbacks.added = [&target](const std::string& folder, const std::string& name) {
            target.lister->List().BroadcastAdd(name, folder);
        };
        const ExtractResult result = ExtractAndPlace(request, callbacks);
        if (const std::string text = ExtractReport(result); !text.empty())
            report += archive.path + "\n" + text + "\n";
        if (!result.startFailure.empty())
            break;
        List()->SetRowSelected(archive.row, false);
    }
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    Send(MainFrame(), UM_DRIVECHANGED, reinterpret_cast<WPARAM>(&destination));
    // The other lister reads its folder again once this job has let it go.
    RequestGotoPath(target.lister->Handle(), target.path, 1);
    if (!report.empty())
        ReportMessage(report, MB_OK | MB_ICONEXCLAMATION);
    TRACE("Unarchive() done");
}

}  // namespace moraine
