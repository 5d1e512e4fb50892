// The folder handler's Split file and Combine files: the selected files cut into pieces, or the
// selected pieces joined, in the other lister's folder.
#include "handlers/dir/DirHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "handlers/dir/DirLocation.h"
#include "handlers/fileops/FileOps.h"
#include "handlers/fileops/Pieces.h"
#include "platform/Folder.h"
#include "platform/Paths.h"
#include "platform/Window.h"

namespace moraine {

namespace {

constexpr const char* kTraceSource = "DirHandler";

// A warning box with one OK button. Both commands use it for trouble the user has to acknowledge,
// while refusals made before any work starts mostly go to the status line instead.
void Tell(const std::string& text)
{
    ReportMessage(text, MB_OK | MB_ICONEXCLAMATION);
}

// Asks the piece size of one file until it reads as one; false on Cancel.
bool AskPieceSize(const std::string& name, std::uint64_t size, std::string& typed, std::uint64_t& pieceSize)
{
    // The form lives outside the loop, so text that could not be read as a size is still in the
    // field when the dialog comes up again.
    SplitForm form;
    form.fileName = name;
    form.fileSize = size;
    form.pieceSize = typed;
    for (;;) {
        // Any answer but 1 counts as Cancel. `typed` and `pieceSize` are then left as the caller
        // had them, since both are written together only after the size has parsed.
        if (AskUser([&](Prompts& p) { return p.SplitDialog(form) ? 1 : 0; }, 0) != 1)
            return false;
        if (const std::optional<std::uint64_t> bytes = ParsePieceSize(form.pieceSize)) {
            typed = form.pieceSize;
            pieceSize = *bytes;
            return true;
        }
        Tell("\"" + form.pieceSize + "\" is no piece size: give a number with B, KiB, MiB or GiB (or KB, MB, GB).");
    }
}

}  // namespace

// The checks both commands share: a folder here, something selected, a folder there.
std::optional<JobDestination> DirHandler::PieceTarget(Lister* otherLister, const char* function)
{
    // A missing list or a location that is no plain folder ends the command without a word; the
    // checks further down leave a notice when the target is unsuitable.
    if (!List() || ClassifyLocation(CurrentPath()) != LocationKind::Folder)
        return std::nullopt;
    if (NothingSelected(function))
        return std::nullopt;
    JobDestination target = JobOrCurrentDestination(*this, otherLister);
    if (!target.handler || !target.folderTarget) {
        StatusNotice(kTargetNotAFolder);
        return std::nullopt;
    }
    return target;
}

// Closes what UM_PROGRESS_BEGIN opened, so every way out after that message has to pass through
// here; the loops therefore leave with break, not return. Needs a target that PieceTarget
// accepted, because the other lister's handle is used unchecked.
void DirHandler::EndPieces(const JobDestination& target)
{
    Send(ListerWindow(), UM_PROGRESS_END);
    Post(ListerWindow(), UM_RECOUNT);
    Post(target.lister->Handle(), UM_RECOUNT);
    DriveChanged(target.path);
}

// Called before the result's `done` is looked at, so names listed by a job that did not finish are
// announced as well. Relies on PieceTarget having found a list.
void DirHandler::AnnounceMade(const std::string& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        List()->BroadcastAdd(name, platform::WithTrailingSlash(folder));
}

// Works through the selected files one at a time, asking a size for each before cutting it. Cancel
// in the size dialog ends the whole run, but files already split stay split.
void DirHandler::SplitFile(Lister* otherLister)
{
    TRACE("SplitFile()");
    const std::optional<JobDestination> target = PieceTarget(otherLister, "Split file");
    if (!target)
        return;
    std::vector<Picked> files;
    for (Picked& p : PickSelection()) {
        if (!p.folder)
            files.push_back(std::move(p));
    }
    if (files.empty()) {
        StatusNotice("Split file: no file is selected (folders are not split)");
        return;
    }
    // Cleared before the progress display begins, so that a stop requested once it is up is not
    // wiped out. The same flag goes to PieceOps and is tested between files.
    abort = 0;
    const std::string from = CurrentPath();
    static const std::string title = "Splitting: ";
    Send(ListerWindow(), UM_PROGRESS_BEGIN, files.size(), reinterpret_cast<LPARAM>(&title));
    PieceOps ops(JobCode::SplitFile, abort, ListerWindow());
    // Starts as the first preset, then carries the last accepted text: after "10 MiB" for one
    // file, the next dialog opens with "10 MiB".
    std::string typed = kPieceSizePresets[0];
    for (const Picked& file : files) {
        std::uint64_t pieceSize = 0;
        if (abort || !AskPieceSize(file.name, file.size, typed, pieceSize))
            break;
        const PieceOps::Result r = ops.Split(from, file.name, target->path, pieceSize);
        AnnounceMade(target->path, r.made);
        // A file that was not finished stays selected, so the command can be repeated on just what
        // is left.
        if (r.done)
            DeselectKey(file.key);
        if (!r.message.empty())
            Tell(r.message);
    }
    EndPieces(*target);
    TRACE("SplitFile() done");
}

void DirHandler::CombineFiles(Lister* otherLister)
{
    TRACE("CombineFiles()");
    const std::optional<JobDestination> target = PieceTarget(otherLister, "Combine files");
    if (!target)
        return;
    std::vector<std::string> selected;
    for (const Picked& p : PickSelection()) {
        if (!p.folder)
            selected.push_back(p.name);
    }
    if (selected.empty()) {
        StatusNotice("Combine files: no file is selected");
        return;
    }
    const std::string from = CurrentPath();
    std::vector<std::string> names;
    {
        // The block ends the folder object's life before any joining starts; only the names
        // outlive it.
        platform::SystemError e;
        platform::Folder folder = platform::Folder::Open(from, &e);
        names = folder.Names(&e);
        if (e) {
            Tell(from + "\n" + e.text);
            return;
        }
    }
    // One problem stops the command for all sets, before the progress display begins, so no early
    // return here needs EndPieces.
    std::string problem;
    std::vector<PieceSet> sets = FindPieceSets(selected, names, problem);
    if (!problem.empty()) {
        Tell("Combine files: " + problem);
        return;
    }
    abort = 0;
    static const std::string title = "Combining: ";
    Send(ListerWindow(), UM_PROGRESS_BEGIN, sets.size(), reinterpret_cast<LPARAM>(&title));
    PieceOps ops(JobCode::CombineFiles, abort, ListerWindow());
    for (PieceSet& set : sets) {
        if (abort)
            break;
        // Only a set without numbers gets its target here. With pieces "xaa" and "xab" the
        // suggestion is "xaa.joined", which the user may change; cancelling drops this set and
        // those after it.
        if (!set.numbered) {
            // Pieces without numbers (split -b's "xaa", "xab", ...) have no name for their whole.
            std::string name = set.pieces.front() + ".joined";
            if (!AskTargetName("Combine files into", name))
                break;
            set.target = name;
        }
        const PieceOps::Result r = ops.Combine(from, set, target->path);
        AnnounceMade(target->path, r.made);
        if (r.done) {
            for (const std::string& piece : set.pieces)
                DeselectKey(piece);
        }
        if (!r.message.empty())
            Tell(r.message);
    }
    EndPieces(*target);
    TRACE("CombineFiles() done");
}

}  // namespace moraine
