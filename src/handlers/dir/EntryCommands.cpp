// The single-entry steps shared by the folder list's and the folder tree's commands.
#include "handlers/dir/EntryCommands.h"

#include "core/Report.h"
#include "handlers/dir/DirHandler.h"
#include "platform/Folder.h"
#include "platform/Paths.h"
#include "platform/RenameEntry.h"

#include <cerrno>
#include <random>

namespace moraine {

namespace {
constexpr const char* kNotAName = "A name may not be empty, \".\" or \"..\", and may not hold \"/\".";
constexpr const char* kExistsQuestion = "File already exists. Owerwrite?";
} // namespace

bool AskPlainName(const std::string& caption, const std::string& prompt, std::string& name)
{
    std::string text = name;
    for (;;) {
        if (!AskInputBox(caption, prompt, text))
            return false;
        if (platform::IsPlainName(text)) {
            name = text;
            return true;
        }
        ReportMessage(kNotAName, MB_OK | MB_ICONEXCLAMATION);
    }
}

int AskRenameTo(const std::string& name, bool abortEnabled, std::string& text)
{
    for (;;) {
        const int answer = AskRenamePrompt("Rename " + name, "To:", text, abortEnabled);
        if (answer != IDOK || platform::IsPlainName(text))
            return answer;
        ReportMessage(kNotAName, MB_OK | MB_ICONEXCLAMATION);
    }
}

int AskAndRename(const std::string& path, bool abortEnabled, std::string& text)
{
    const std::string name(platform::LastComponent(path));
    for (;;) {
        const int answer = AskRenameTo(name, abortEnabled, text);
        if (answer != IDOK)
            return answer;
        if (text == name)
            return IDCANCEL;
        const std::string target = platform::JoinPath(platform::ParentPath(path), text);
        // Never onto another entry: the system's rename would replace it without a word.
        const platform::SystemError error = platform::RenameEntry(path, target);
        if (!error.Failed())
            return IDOK;
        ReportMessage("Cannot rename " + path + " to " + text + ":\n" + error.text, MB_OK | MB_ICONEXCLAMATION);
        // A name that is taken is typed again, from what was typed; any other failure ends it.
        if (error.code != EEXIST && error.code != ENOTEMPTY)
            return IDCANCEL;
    }
}

bool MakeShortcutIn(const std::string& path, const std::string& name, const std::string& target)
{
    platform::SystemError error;
    const platform::Folder folder = platform::Folder::Open(path, &error);
    if (folder.IsOpen())
        error = folder.MakeLink(name, target);
    if (error.code == EEXIST) {
        if (ReportMessage(kExistsQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        // Short, so that a name close to the system's limit still has room for it.
        const std::string temporary = ".moraine-link-" + std::to_string(std::random_device {}());
        folder.RemoveFile(temporary);
        error = folder.MakeLink(temporary, target);
        if (!error.Failed()) {
            error = folder.Rename(temporary, folder, name, platform::Replace::Yes);
            if (error.Failed())
                folder.RemoveFile(temporary);
        }
    }
    if (error.Failed()) {
        ReportMessage("Cannot create shortcut " + platform::JoinPath(path, name) + ":\n" + error.text,
            MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

std::string TrashCountLine(int files, int folders)
{
    auto count = [](int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
    std::string what;
    if (files > 0)
        what = count(files, "file", "files");
    if (folders > 0)
        what += (what.empty() ? "" : " and ") + count(folders, "folder", "folders");
    if (what.empty())
        return {};
    return what + (files + folders == 1 ? " goes" : " go") + " to the Trash.";
}

bool ConfirmDelete(int files, int folders, const DeleteConfirmations& confirm)
{
    std::string question = DeleteQuestion(files, folders, confirm);
    if (question.empty())
        return true;
    // The sentence the switches build stays as it is; the line below it says how many and where.
    if (const std::string count = TrashCountLine(files, folders); !count.empty())
        question += "\n\n" + count;
    return ReportMessage(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace moraine
