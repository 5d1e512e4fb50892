// The user's templates: the files the "New" menu offers, one per regular file in the Templates
// folder (XDG_TEMPLATES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, default ~/Templates).
#pragma once

#include <string>
#include <vector>

namespace moraine::platform {

struct TemplateFile {
    std::string path;         // the template's full path; a new file gets its bytes
    std::string fileName;     // its name, proposed for the new file
    std::string displayName;  // the name without its extension, shown in the menu
    std::string extension;    // ".txt"; "" for a name without one
};

// The Templates folder, ending with "/"; "" when the user turned it off (set to the home folder)
// or there is no home. user-dirs.dirs is read as text, never run: a value is "$HOME/..." or an
// absolute path in double quotes.
std::string TemplatesFolder();

// The templates in `folder`, sorted by name ignoring ASCII case: regular files and links to
// regular files; dot-files, folders and everything else are left out. Empty when the folder
// cannot be read.
std::vector<TemplateFile> ReadTemplates(const std::string& folder);

} // namespace moraine::platform
