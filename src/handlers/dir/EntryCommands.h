// The single-entry steps that the folder list's and the folder tree's commands share: asking for a
// plain name, renaming without replacing, making a shortcut and Delete's question. Each asks the
// user through the Prompts seam and reports its own failures; announcing the change to the lists
// is left to the caller, who knows which folder a list shows. Any thread (a job's worker).
#pragma once

#include <string>

namespace moraine {

struct DeleteConfirmations;

// The input box with `caption` and `prompt` until the text is a plain name (not empty, "." or
// "..", no "/"), telling the user why another was refused. False on Cancel; `name` then unchanged.
bool AskPlainName(const std::string& caption, const std::string& prompt, std::string& name);

// The rename prompt ("Rename <name>", "To:") until the answer is a plain name. Answers IDOK (the
// name in `text`), IDCANCEL or IDABORT (when `abortEnabled`).
int AskRenameTo(const std::string& name, bool abortEnabled, std::string& text);

// Asks for a new name of the entry `path` (the rename prompt, starting with `text`) and renames it
// in the same folder, never onto another entry. A refusal is shown ("Cannot rename ..."); when the
// name is taken the prompt opens again with the typed name. Answers IDOK when renamed (the new
// name in `text`), IDABORT, or IDCANCEL when nothing was renamed (Cancel, the same name, a
// failure).
int AskAndRename(const std::string& path, bool abortEnabled, std::string& text);

// A shortcut (a symbolic link) `name` in `folder` that leads to `target`. An entry of that name is
// replaced only after "File already exists. Owerwrite?" is answered Yes, in one step. A failure is
// shown. True when the link is there.
bool MakeShortcutIn(const std::string& folder, const std::string& name, const std::string& target);

// "3 files and 1 folder go to the Trash.", "1 file goes to the Trash."; empty for nothing.
std::string TrashCountLine(int files, int folders);

// Delete's question for `files` and `folders` about to go, as the switches ask it, with the
// TrashCountLine below it; true when nothing is asked or the answer is Yes.
bool ConfirmDelete(int files, int folders, const DeleteConfirmations& confirm);

} // namespace moraine
