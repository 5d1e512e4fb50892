// What the archive handlers' tests share: a lister on the test's thread showing an archive
// through a real handler `H`, with the calls the tests make of it, and the entries a folder holds
// after an extraction.
#pragma once

#include "handlers/DirFixture.h"

#include <filesystem>
#include <set>
#include <string>

namespace moraine::test {

template <class H>
class MemberLister : public NamedRowsLister<H> {
public:
    using NamedRowsLister<H>::list;
    void Copy(Lister& other) { this->Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(&other)); }
    void Open(const std::string& name) { this->Run(JobCode::OpenItem, this->Row(name)); }
    void SelectAllMembers() { list.SelectRange(true, 1, list.Table().RowCount() - 1); }

protected:
    void Annotate(ListerNote& note) override
    {
        if (note.message == UM_GOTOPATH || note.message == UM_SETPATHTEXT || note.message == UM_PROGRESS_STEP
            || note.message == UM_PROGRESS_BEGIN)
            note.text = this->TextAt(static_cast<std::uintptr_t>(note.lparam));
    }
};

// Every path below `root`, relative, folders with a trailing "/", links not followed.
inline std::set<std::string> TreeEntries(const std::string& root)
{
    std::set<std::string> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != decltype(it)(); ++it) {
        std::string rel = it->path().lexically_relative(root).string();
        if (it->is_directory() && !it->is_symlink())
            rel += "/";
        out.insert(rel);
    }
    return out;
}

}  // namespace moraine::test
