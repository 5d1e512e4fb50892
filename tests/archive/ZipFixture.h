// What the zip handler's tests drive: a lister on the test's thread showing an archive through a
// real zip handler on a real list control, its jobs on real workers; a folder lister beside it as
// the other lister; a main frame that relays broadcasts and answers with scripted prompts; and
// archives made with the real zip or with the test support's writer.
#pragma once

#include "archive/ZipHandler.h"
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

class ZipLister : public Window, public Lister {
public:
    ZipLister() : list(cache, imageList, icons), m_handler(std::make_unique<ZipHandler>(this, &list))
    {
        list.SetLister(this);
        list.SetHandler(m_handler.get());
        list.SetViewport(20, 400);
        m_previousOpener = platform::SetOpener([this](const std::string& path) {
            std::lock_guard lock(m_mutex);
            m_opened.push_back(path);
            return true;
        });
    }
    ~ZipLister() override
    {
        m_workers.WaitAll();
        list.WaitForIdle();
        list.SetHandler(nullptr);
        platform::SetOpener(m_previousOpener);
    }

    ZipHandler& Handler() { return *m_handler; }

    WindowHandle Handle() const override { return Window::Handle(); }
    CacheClient* CurrentHandler() const override { return m_handler.get(); }
    ListControl& List() override { return list; }
    int StartJob(int code, std::intptr_t argument = 0, std::intptr_t extra = 0) override
    {
        return moraine::StartJob(m_workers, MakeJob(*this, code, argument, extra));
    }

    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
    {
        auto text = [](std::uintptr_t p) { return p ? *reinterpret_cast<const std::string*>(p) : std::string(); };
        ListerNote note{message, wparam, {}, m_handler->Busy(), lparam};
        if (message == UM_GOTOPATH || message == UM_SETPATHTEXT || message == UM_PROGRESS_STEP
            || message == UM_PROGRESS_BEGIN)
            note.text = text(static_cast<std::uintptr_t>(lparam));
        std::lock_guard lock(m_mutex);
        m_notes.push_back(note);
        return 0;
    }

    // Runs one job and waits for it and for the cache build it started.
    void Run(int code, std::intptr_t argument = 0, std::intptr_t extra = 0)
    {
        ASSERT_EQ(StartJob(code, argument, extra), 1);
        m_workers.WaitAll();
        ASSERT_TRUE(list.WaitForIdle(kDirLimit));
        ProcessMessages();
    }
    void Refresh(const std::string& path) { Run(JobCode::Refresh, reinterpret_cast<std::intptr_t>(&path), 0); }
    void Copy(Lister& other) { Run(JobCode::Copy, reinterpret_cast<std::intptr_t>(&other)); }
    void Open(const std::string& name) { Run(JobCode::OpenItem, Row(name)); }

    int Row(const std::string& name) const
    {
        auto hold = list.Table().Hold();
        for (int i = 0; i < list.Table().RowCount(); ++i) {
            if (list.Table().GetText(i, "Name") == name)
                return i;
        }
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
    std::vector<std::string> Names() const
    {
        auto hold = list.Table().Hold();
        std::vector<std::string> names;
        for (int i = 0; i < list.Table().RowCount(); ++i)
            names.emplace_back(list.Table().GetText(i, "Name"));
        return names;
    }
    void Select(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            list.SetRowSelected(Row(name), true);
    }
    void SelectAllMembers() { list.SelectRange(true, 1, list.Table().RowCount() - 1); }

    std::vector<ListerNote> Notes(unsigned message) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<ListerNote> out;
        for (const ListerNote& n : m_notes) {
            if (n.message == message)
                out.push_back(n);
        }
        return out;
    }
    std::vector<std::string> Opened() const
    {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

    DirCache cache{10};
    platform::IconProvider imageList;
    IconCache icons;
    ListControl list;

private:
    std::unique_ptr<ZipHandler> m_handler;
    platform::Opener m_previousOpener;
    mutable std::mutex m_mutex;
    std::vector<ListerNote> m_notes;
    std::vector<std::string> m_opened;
    JobWorkers m_workers;  // last: waited for first
};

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
    platform::ChildSpec spec;
    spec.program = platform::FindProgram("zip");
    ASSERT_FALSE(spec.program.empty()) << "zip is not installed";
    spec.arguments = {"-q", "-@", archive};
    spec.workingFolder = source.Root();
    spec.inputPipe = true;
    const platform::ChildResult result = platform::RunChild(spec, names);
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
    platform::ChildSpec spec;
    spec.program = platform::FindProgram("unzip");
    spec.arguments = {"-Z1", name};
    if (!child.Start(spec))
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
