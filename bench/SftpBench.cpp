// SFTP against OpenSSH's own sftp client in batch mode (sftp -b), both talking to the same local
// sshd in the same run with the same key: a 1 GiB download, a 1 GiB upload, and a listing of
// 10,000 entries (for us, into an item table). Both sides pay their own connection and login in
// each measurement (a transfer job opens a connection of its own). Prints the ratios (ours /
// sftp's, best of several rounds).
#include "core/ItemTable.h"
#include "settings/FTPSettings.h"
#include "sftp/SFTPSession.h"
#include "sftp/SFTPTransfer.h"
#include "support/SshServer.h"

#include "BenchSupport.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace moraine;

namespace {

constexpr int64_t kGiB = 1024LL * 1024 * 1024;
// Counts the transfer rounds alone; the listing loop further down has its own count of five.
constexpr int kRounds = 3;

// Gives wall-clock seconds for one call of `work`. The steady clock keeps a change of the system
// time out of the result, and objects that `work` destroys before returning are timed too.
double Time(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes one 1 MiB pattern over and over, so a large file needs little memory.
void MakeFile(const std::string& path, int64_t size)
{
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 2654435761u >> 13);
    std::ofstream out(path, std::ios::binary);
    // The last write is cut to what is left: a size of 1.5 MiB would give one full block and then
    // half of one, while 1 GiB is 1024 full blocks.
    for (int64_t done = 0; done < size; done += static_cast<int64_t>(block.size()))
        out.write(block.data(), static_cast<std::streamsize>(std::min<int64_t>(block.size(), size - done)));
}

// A failed check ends the process with status 1, so no ratio is printed from a run in which a step
// failed.
void Require(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", what.c_str());
        std::exit(1);
    }
}

// Clears the table first, so that it holds one listing however many rounds have filled it. The
// rows go in between the two bulk fill calls.
void FillTable(const std::vector<SFTPEntry>& entries, ItemTable& table)
{
    table.Clear();
    table.BeginBulkFill();
    // The mask keeps the permission bits and drops the file type, and the result is stored in
    // decimal: mode 0100644 becomes 0644, which is kept as "420".
    for (const SFTPEntry& entry : entries)
        table.AddRow(entry.isFolder ? RowFlag::Folder : RowFlag::HasSize, -1,
                     {{"Name", entry.name}, {"Size", entry.size}, {"Time", std::to_string(entry.modified)},
                      {"Permissions", std::to_string(entry.mode & 07777)}});
    table.EndBulkFill();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string scratch = bench::MakeTempFolder("moraine-sftpbench");
    // Drops the trailing slash, since the paths below are joined with a slash of their own.
    scratch.pop_back();
    // A home of the bench's own: its key and known_hosts are the only ones either client uses.
    const std::string home = scratch + "/home";
    fs::create_directories(home + "/.ssh");
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("SSH_AUTH_SOCK");
    const std::string key = home + "/.ssh/id_ed25519";
    std::string why;
    Require(test::MakeSshKey(key, "", why), "ssh-keygen: " + why);
    const std::string root = scratch + "/site";
    fs::create_directories(root + "/list");
    MakeFile(root + "/big.bin", kGiB);
    MakeFile(scratch + "/local.bin", kGiB);
    // Each file holds its own number, so the sizes run from 1 to 4 bytes. big.bin stays outside
    // this folder and does not count towards the 10,000 entries.
    for (int i = 0; i < 10000; ++i)
        std::ofstream(root + "/list/file-" + std::to_string(i) + ".txt") << i;

    test::SshServer server;
    // Authorize is reached only if Start succeeded; the message below serves both failures.
    if (!server.Start() || !server.Authorize(key + ".pub")) {
        std::fprintf(stderr, "sshd: %s\n", server.Error().c_str());
        return 1;
    }
    // Has to be there before the first connection, as sftp runs with strict host key checking and
    // refuses a host it does not know. The unnamed stream closes at the end of the statement, so
    // the line is on file by then.
    std::ofstream(home + "/.ssh/known_hosts") << server.KnownHostsLine() << "\n";
    const std::string port = std::to_string(server.Port());
    // sshd writes its log into a pipe that is read only when asked: it is emptied before each
    // measurement, so that the server never waits for room there.
    auto sftp = [&](const std::string& commands) {
        server.Log();
        const std::string batch = scratch + "/batch";
        // Replaces the commands of the call before; the stream is closed again before sftp opens
        // the file.
        std::ofstream(batch) << commands << "\n";
        // In batch mode sftp stops at a failed get, put or ls and exits with a nonzero status,
        // which Require turns into the end of the run. BatchMode keeps ssh from waiting for a
        // typed answer.
        Require(bench::RunProgram({"sftp", "-q", "-b", batch, "-P", port, "-i", key, "-o", "IdentitiesOnly=yes", "-o",
                                   "BatchMode=yes", "-o", "UserKnownHostsFile=" + home + "/.ssh/known_hosts", "-o",
                                   "StrictHostKeyChecking=yes", "127.0.0.1"})
                    == 0,
                "sftp -b " + commands);
    };
    FTPSettings settings;
    SFTPLogin login;
    login.host = "127.0.0.1";
    login.port = server.Port();
    // The session lives inside this call, so its connection, login and teardown all fall within
    // the time measured around it.
    auto ours = [&](const std::function<bool(SFTPSession&)>& work) {
        server.Log();
        SFTPSession session({}, &settings);
        const int connected = session.Connect(login);
        Require(connected == kSftpOk, "Connect (" + std::to_string(connected) + "): " + session.Error());
        Require(work(session), "transfer: " + session.Error());
    };
    // Answers a resume question with a fresh start, without asking anyone.
    auto quiet = [](const std::string&) { return SFTPResume::StartOver; };
    SFTPTransferHooks hooks;
    hooks.askResume = quiet;

    // In seconds, and far above a real measurement, so the first round's time replaces each of
    // them.
    double oursDown = 1e9, sftpDown = 1e9, oursUp = 1e9, sftpUp = 1e9, oursList = 1e9, sftpList = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // Done at the start of a round, not at its end, so that the last round's download is still
        // there for the size check after the loop. In the first round there is nothing to remove,
        // which fs::remove does not treat as an error.
        fs::remove(scratch + "/ours.bin");
        fs::remove(scratch + "/sftp.bin");
        sftpDown = std::min(sftpDown, Time([&] { sftp("get " + root + "/big.bin " + scratch + "/sftp.bin"); }));
        oursDown = std::min(oursDown, Time([&] {
            ours([&](SFTPSession& s) { return SFTPDownload(s, root + "/big.bin", scratch + "/ours.bin", hooks) == kSftpOk; });
        }));
        sftpUp = std::min(sftpUp, Time([&] { sftp("put " + scratch + "/local.bin " + root + "/sftp-up.bin"); }));
        oursUp = std::min(oursUp, Time([&] {
            ours([&](SFTPSession& s) { return SFTPUpload(s, scratch + "/local.bin", root + "/ours-up.bin", hooks) == kSftpOk; });
        }));
        // The server works on this same file system, so the uploads can be removed directly and
        // the next round creates them anew.
        fs::remove(root + "/sftp-up.bin");
        fs::remove(root + "/ours-up.bin");
    }
    Require(fs::file_size(scratch + "/ours.bin") == static_cast<std::uintmax_t>(kGiB), "the download's size");
    ItemTable table;
    // These names must match the ones FillTable gives to AddRow. Time and Permissions are text
    // because they are passed as strings.
    table.DefineColumns({{"Name", ColumnKind::Text, 15, 0}, {"Size", ColumnKind::Int64, 10, 2},
                         {"Time", ColumnKind::Text, 5, 0}, {"Permissions", ColumnKind::Text, 10, 0}});
    table.SetKeyColumn("Name");
    for (int round = 0; round < 5; ++round) {
        // The long form shows size, time and permissions, the details that our side puts into its
        // table.
        sftpList = std::min(sftpList, Time([&] { sftp("ls -l " + root + "/list"); }));
        oursList = std::min(oursList, Time([&] {
            ours([&](SFTPSession& s) {
                std::vector<SFTPEntry> entries;
                if (s.List(root + "/list", entries) != kSftpOk)
                    return false;
                // Inside the timed work: our figure covers filling the table as well as reading
                // the folder.
                FillTable(entries, table);
                return true;
            });
        }));
    }
    // Looks at the last round's rows only. A wrong count is reported on stderr, and the ratios are
    // still printed.
    if (table.RowCount() != 10000)
        std::fprintf(stderr, "listing gave %d rows\n", table.RowCount());
    server.Kill();
    fs::remove_all(scratch);

    // Below 1 means ours was faster: 2 s against 4 s prints 0.50.
    std::printf("sftp download 1 GiB / sftp: %.2f (%.2f s / %.2f s)\n", oursDown / sftpDown, oursDown, sftpDown);
    std::printf("sftp upload 1 GiB / sftp: %.2f (%.2f s / %.2f s)\n", oursUp / sftpUp, oursUp, sftpUp);
    std::printf("sftp list 10k entries / sftp: %.2f (%.1f ms / %.1f ms)\n", oursList / sftpList, oursList * 1e3,
                sftpList * 1e3);
    return 0;
}
