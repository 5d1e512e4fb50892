// View and Edit in a folder: the files they act on, handed to the frame's viewer windows or to
// the user's editor.
#include "handlers/dir/DirHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/ListControl.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "platform/Opener.h"
#include "platform/Paths.h"
#include "platform/Window.h"

namespace moraine {

namespace {
constexpr const char* kTraceSource = "DirView";
} // namespace

void DirHandler::SetEditorProgram(std::function<std::string()> program)
{
    m_editorProgram = std::move(program);
}

std::vector<std::string> DirHandler::FilesToShow(const char* function)
{
    std::vector<std::string> files;
    int folders = 0;
    // With nothing selected, the lister has selected the cursor row for this job.
    const std::vector<Picked> picked = PickSelection();
    if (picked.empty()) {
        StatusNotice(std::string(function) + ": nothing is selected");
        return files;
    }
    for (const Picked& p : picked) {
        // A link to a file is shown as the file; a folder (or a link to one) is not a file.
        if (p.folder || !platform::IsRegularFile(p.source))
            ++folders;
        else
            files.push_back(p.source);
    }
    if (files.empty())
        StatusNotice(std::string(function) + ": " + (folders == 1 ? "a folder is" : "folders are") + " not shown, only files");
    return files;
}

void DirHandler::View()
{
    TRACE("View()");
    std::vector<std::string> files = FilesToShow("View");
    if (static_cast<int>(files.size()) > kMostViewed) {
        StatusNotice("View: " + std::to_string(files.size()) + " files are selected; the first "
            + std::to_string(kMostViewed) + " are shown");
        files.resize(kMostViewed);
    }
    for (const std::string& file : files)
        PostText(MainFrame(), UM_VIEW_FILE, 0, file);
}

void DirHandler::Edit()
{
    TRACE("Edit()");
    const std::vector<std::string> files = FilesToShow("Edit");
    if (files.empty())
        return;
    std::string program;
    if (m_editorProgram)
        OnListerThread([&] { program = m_editorProgram(); });
    const platform::EditorStart started = platform::OpenInEditor(files.front(), program);
    if (!started.started)
        ReportMessage(started.failure, MB_OK | MB_ICONEXCLAMATION);
    else if (files.size() > 1)
        StatusNotice("Edit: " + std::string(platform::LastComponent(files.front())) + " opened; the editor takes one file");
}

} // namespace moraine
