// What the zip handler's tests drive: a lister on the test's thread showing an archive through a
// real zip handler on a real list control, its jobs on real workers; a folder lister beside it as
// the other lister; a main frame that relays broadcasts and answers with scripted prompts; and
// archives made with the real zip or with the test support's writer.
#pragma once

#include "archive/zip/ZipHandler.h"
#include "archive/MemberLister.h"
#include "handlers/DirFixture.h"
#include "platform/ChildProcess.h"
#include "platform/Files.h"
#include "support/TempTree.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace moraine::test {

using ZipLister = MemberLister<ZipHandler>;

// An archive made by the real zip from files made for it: `files` are paths relative to a
// scratch folder with their contents (a name ending in "/" is a folder).
inline void MakeZipWithZip(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& files)
{
    TempTree source;
    std::string names;
    for (const auto& [name, data] : files) {
        source.Make(name, data);
        names += "./" + name + "\n";
    }
    platform::ChildLaunch launch;
    launch.program = platform::FindProgram("zip");
    ASSERT_FALSE(launch.program.empty()) << "zip is not installed";
    launch.arguments = {"-q", "-@", archive};
    launch.workingFolder = source.Root();
    launch.inputPipe = true;
    const platform::ChildResult result = platform::RunChild(launch, names);
    ASSERT_TRUE(result.status.Success()) << result.errors;
}

// The members of an archive as unzip names them, one a line (zipinfo -1), sorted.
inline std::set<std::string> ArchiveNames(const std::string& archive)
{
    // unzip takes its archive argument for a pattern: the file goes by a name that is none.
    platform::ChildProcess child;
    std::string name;
    if (!child.PassFile(archive, name))
        return {};
    platform::ChildLaunch launch;
    launch.program = platform::FindProgram("unzip");
    launch.arguments = {"-Z1", name};
    if (!child.Start(launch))
        return {};
    child.Wait();
    std::set<std::string> names;
    std::string_view out = child.Output();
    while (!out.empty()) {
        const std::size_t end = out.find('\n');
        names.emplace(out.substr(0, end));
        out.remove_prefix(end == std::string_view::npos ? out.size() : end + 1);
    }
    return names;
}

// The two listers and the frame, the archive's folder and the destination folder.
class ZipTestBase : public testing::Test {
protected:
    void SetUp() override
    {
        tree.Make("archives/");
        tree.Make("dest/");
        frame.relay.SetListViews({dest.list.Handle()});
        zip.Handler().SetTempFolder(tree.Path("temp/"));
    }
    std::string Archive(const std::string& name = "test.zip") const { return tree.Path("archives/" + name); }
    std::string Dest() const { return tree.Path("dest/"); }
    void ShowDest() { dest.Refresh(Dest()); }

    TempTree tree;
    DirLister dest;
    DirFrame frame{dest.cache};
    ZipLister zip;
};

}  // namespace moraine::test
