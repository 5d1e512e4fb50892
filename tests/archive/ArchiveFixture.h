// What the libarchive handler's tests drive: a lister showing an archive through a real
// ArchiveHandler, a folder lister beside it as the other lister, a frame that answers with scripted
// prompts, and archives made by the real tar (with gzip, bzip2, xz, zstd), bsdtar, 7zz and
// genisoimage from files made for them.
#pragma once

#include "archive/libarchive/ArchiveHandler.h"
#include "archive/MemberLister.h"
#include "handlers/DirFixture.h"
#include "platform/ChildProcess.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace moraine::test {

using ArchiveLister = MemberLister<ArchiveHandler>;

// Runs a program found on PATH in `folder`; fails the test when it does not succeed.
inline void RunTool(const std::string& program, std::vector<std::string> arguments, const std::string& folder = {})
{
    platform::ChildLaunch launch;
    launch.program = platform::FindProgram(program);
    ASSERT_FALSE(launch.program.empty()) << program << " is not installed";
    launch.arguments = std::move(arguments);
    launch.workingFolder = folder;
    const platform::ChildResult result = platform::RunChild(launch);
    ASSERT_TRUE(result.status.Success()) << program << ": " << result.errors << result.output;
}

// One kind of archive and how a tool makes it from the entries of a folder.
struct ArchiveKind {
    const char* file;  // the archive's name
    void (*make)(const std::string& archive, const std::string& folder);
};

inline void MakeTar(const std::string& archive, const std::string& folder, const char* option)
{
    std::vector<std::string> args = {"-c"};
    if (*option)
        args.emplace_back(option);
    args.insert(args.end(), {"-f", archive, "."});
    RunTool("tar", args, folder);
}

inline const std::vector<ArchiveKind>& ArchiveKinds()
{
    static const std::vector<ArchiveKind> kinds = {
        {"t.tar", [](const std::string& a, const std::string& f) { MakeTar(a, f, ""); }},
        {"t.tar.gz", [](const std::string& a, const std::string& f) { MakeTar(a, f, "--gzip"); }},
        {"t.tgz", [](const std::string& a, const std::string& f) { MakeTar(a, f, "--gzip"); }},
        {"t.tar.bz2", [](const std::string& a, const std::string& f) { MakeTar(a, f, "--bzip2"); }},
        {"t.tar.xz", [](const std::string& a, const std::string& f) { MakeTar(a, f, "--xz"); }},
        {"t.tar.zst", [](const std::string& a, const std::string& f) { MakeTar(a, f, "--zstd"); }},
        {"b.tar", [](const std::string& a, const std::string& f) { RunTool("bsdtar", {"-cf", a, "."}, f); }},
        {"t.7z", [](const std::string& a, const std::string& f) { RunTool("7zz", {"a", "-bd", "-bso0", a, "."}, f); }},
        {"t.iso", [](const std::string& a, const std::string& f) {
             RunTool("genisoimage", {"-quiet", "-R", "-J", "-o", a, "."}, f);
         }},
    };
    return kinds;
}

// The two listers and the frame, a folder for the archives, one for their sources and the
// destination.
class ArchiveTestBase : public testing::Test {
protected:
    void SetUp() override
    {
        tree.Make("archives/");
        tree.Make("dest/");
        frame.relay.SetListViews({dest.list.Handle()});
        arc.Handler().SetTempFolder(tree.Path("temp/"));
    }
    std::string Archive(const std::string& name) const { return tree.Path("archives/" + name); }
    std::string Dest() const { return tree.Path("dest/"); }
    void ShowDest() { dest.Refresh(Dest()); }
    // A fresh source folder "src-N/" holding `files` (a name ending in "/" a folder).
    std::string Source(const std::vector<std::pair<std::string, std::string>>& files)
    {
        const std::string folder = "src-" + std::to_string(++m_sources) + "/";
        tree.Make(folder);
        for (const auto& [name, data] : files)
            tree.Make(folder + name, data);
        return tree.Path(folder);
    }
    std::vector<ScriptedPrompts::Asked> Messages() const { return frame.prompts.Questions(); }
    std::string LastMessage() const
    {
        const auto asked = Messages();
        return asked.empty() ? std::string("(none)") : asked.back().text;
    }
    std::vector<std::string> GoneTo() const
    {
        std::vector<std::string> out;
        for (const ListerNote& note : arc.Notes(UM_GOTOPATH))
            out.push_back(note.text);
        return out;
    }

    TempTree tree;
    DirLister dest;
    DirFrame frame{dest.cache};
    ArchiveLister arc;

private:
    int m_sources = 0;
};

}  // namespace moraine::test
