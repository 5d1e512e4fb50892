// FTP engine against curl, both talking to the same local vsftpd in the same run: a 1 GiB
// download, a 1 GiB upload, a listing of 10,000 entries (for us, into an item table), and a
// folder of 1,000 small files downloaded whole (for us, the folder's tree read and moved as a
// transfer job does it, on two connections; for curl, one run over the same files on one
// connection).
// Prints the ratios (ours / curl's best time), and our peak resident memory during transfers.
#include "core/ItemTable.h"
#include "ftp/FTPConnection.h"
#include "ftp/FTPHandlerParts.h"
#include "ftp/FTPTree.h"
#include "platform/Store.h"
#include "settings/FTPSettings.h"
#include "support/FtpServers.h"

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
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace moraine;

namespace {

constexpr int64_t kGiB = 1024LL * 1024 * 1024;
constexpr int kRounds = 3;
constexpr int kFolderFiles = 1000;
constexpr int kFolderRounds = 7;  // short rounds: more of them, for a steadier best time

// Returns seconds from a monotonic clock, so a change of the system time during a transfer cannot
// distort the result.
double Time(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Curl(std::vector<std::string> arguments)
{
    // The program's own name must come first in an argument vector, and callers pass just the
    // options.
    arguments.insert(arguments.begin(), "curl");
    // A failed curl ends the whole run, since a transfer that broke off early would look like a
    // very fast one.
    if (bench::RunProgram(std::move(arguments)) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
    }
}

void MakeFile(const std::string& path, int64_t size)
{
    std::vector<char> block(1 << 20);
    // Takes bits 13 to 20 of a product as the byte, which gives varied but repeatable content. For
    // i = 1 the product 2654435761 shifted by 13 is 324027, whose low byte is 187.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 2654435761u >> 13);
    std::ofstream out(path, std::ios::binary);
    // The same block is written again and again, the last time cut to what remains. 1 GiB takes
    // exactly 1024 full blocks, and a size of 0 leaves an empty file.
    for (int64_t done = 0; done < size; done += static_cast<int64_t>(block.size()))
        out.write(block.data(), static_cast<std::streamsize>(std::min<int64_t>(block.size(), size - done)));
}

// Peak resident memory since the last reset, in MiB.
void ResetPeak()
{
    // Writing 5 here makes Linux set the peak back to the current resident size. The temporary
    // stream closes at the end of the statement, so the reset has happened before the next
    // transfer starts.
    std::ofstream("/proc/self/clear_refs") << "5";
}
// Finds the kernel's high-water line, skips its six-character label and lets atof stop at the
// unit. A value of 20480 kB comes back as 20.0.
double PeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    // Without that line the result is -1, which cannot raise the maximum main keeps, as that
    // starts at 0.
    return -1;
}

void Require(int result, const char* what)
{
    if (result != kFtpOk) {
        std::fprintf(stderr, "%s failed: %d\n", what, result);
        std::exit(1);
    }
}

// A self-signed certificate with its key in one PEM file for vsftpd, and its SHA-256 fingerprint.
std::string MakeCertificate(const std::string& folder, std::string& fingerprint)
{
    const std::string key = folder + "/tls.key", cert = folder + "/tls.crt", pem = folder + "/tls.pem";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=bench -keyout '" + key
                             + "' -out '" + cert + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "openssl failed\n");
        std::exit(1);
    }
    std::ofstream(pem) << std::ifstream(key).rdbuf() << std::ifstream(cert).rdbuf();
    FILE* pipe = ::popen(("openssl x509 -noout -fingerprint -sha256 -in '" + cert + "'").c_str(), "r");
    char line[256] = {};
    if (pipe && std::fgets(line, sizeof line, pipe)) {
        fingerprint = line;
        fingerprint = fingerprint.substr(fingerprint.find('=') + 1);
        while (!fingerprint.empty() && (fingerprint.back() == '\n' || fingerprint.back() == '\r'))
            fingerprint.pop_back();
    }
    if (pipe)
        ::pclose(pipe);
    return pem;
}

// Reads the connection's current folder into the table. Any result other than kFtpOk ends the
// loop, the end of the list and an error alike, so main checks the row count afterwards.
void FillTable(FTPConnection& connection, ItemTable& table)
{
    int id = 0;
    Require(connection.StartList(id), "StartList");
    // The same table is filled in every round, so the rows of the round before have to go first.
    table.Clear();
    table.BeginBulkFill();
    ListEntry entry;
    entry.listId = id;
    while (connection.NextEntry(entry) == kFtpOk) {
        table.AddRow(entry.isFolder ? RowFlag::Folder : RowFlag::HasSize, -1,
                     {{"Name", entry.name}, {"Size", static_cast<std::uint64_t>(entry.size)}, {"Date", entry.date},
                      {"Time", entry.time}, {"Attributes", entry.permissions}});
    }
    table.EndBulkFill();
    connection.FreeList(id);
}

// The remote folder `name` of the root downloaded whole into `into` (ending with "/"), as a
// transfer job of the FTP handler does it: the tree read first, then each entry in turn, on the
// job's connection and a second one (`helper`, logged in as the job's), as the job has them.
void DownloadFolder(FTPConnection& connection, std::unique_ptr<FTPConnection>& helper, const std::string& name,
                    const std::string& into)
{
    std::vector<FTPTreeEntry> tree;
    std::string failures;
    Require(ReadRemoteTree(connection, "/", name, tree, failures), "ReadRemoteTree");
    using Entry = FTPHandler::TransferJob::File::Entry;
    FTPHandler::TransferJob job;
    job.kind = FTPHandler::TransferJob::Kind::Download;
    job.whole = true;
    job.localFolder = into;
    for (const FTPTreeEntry& item : tree)
        job.files.push_back({item.relative, "/" + item.relative, into + item.relative, item.size, {},
                             item.kind == FTPTreeEntry::Kind::Folder ? Entry::Folder : Entry::File});
    FTPProgressSink progress;
    job.helper = std::move(helper);
    failures += MoveJobFiles(job, connection, progress, nullptr, nullptr);
    helper = std::move(job.helper);
    if (!failures.empty()) {
        std::fprintf(stderr, "folder download failed:\n%s", failures.c_str());
        std::exit(1);
    }
}

// curl over the same files, one run, one connection: each URL with its output, the remote time
// kept as ours keeps it.
void CurlFolder(const std::string& base, const std::string& name, const std::string& into, const std::string& config)
{
    std::ofstream list(config);
    for (int i = 0; i < kFolderFiles; ++i) {
        const std::string file = "f-" + std::to_string(i) + ".dat";
        list << "url = \"" << base << name << "/" << file << "\"\noutput = \"" << into << file << "\"\n";
    }
    list.close();
    Curl({"-s", "-R", "-K", config});
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string scratch = bench::MakeTempFolder("moraine-ftpbench");
    scratch.pop_back();
    std::string root = scratch + "/site";
    fs::create_directories(root + "/upload");
    fs::create_directories(root + "/list");
    fs::permissions(root + "/upload", fs::perms::all);
    MakeFile(root + "/big.bin", kGiB);
    MakeFile(scratch + "/local.bin", kGiB);
    for (int i = 0; i < 10000; ++i)
        std::ofstream(root + "/list/file-" + std::to_string(i) + ".txt") << i;
    // Small files of 1 to 16 KiB.
    fs::create_directories(root + "/folder");
    for (int i = 0; i < kFolderFiles; ++i)
        MakeFile(root + "/folder/f-" + std::to_string(i) + ".dat", 1024 * (1 + i % 16));

    test::VsFtpServer server;
    if (!server.Start(root)) {
        std::fprintf(stderr, "vsftpd: %s\n", server.Error().c_str());
        return 1;
    }
    std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/";
    FTPSettings settings;
    FTPConnection connection(nullptr, nullptr, &settings);
    Require(connection.Connect("127.0.0.1", server.Port(), "anonymous", "bench@example.org"), "Connect");

    double oursDown = 1e9, curlDown = 1e9, oursUp = 1e9, curlUp = 1e9, oursList = 1e9, curlList = 1e9;
    double peak = 0;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove(scratch + "/ours.bin");
        fs::remove(scratch + "/curl.bin");
        curlDown = std::min(curlDown, Time([&] { Curl({"-s", "-o", scratch + "/curl.bin", base + "big.bin"}); }));
        ResetPeak();
        oursDown = std::min(oursDown, Time([&] {
            Require(connection.Download(scratch + "/ours.bin", "big.bin", kGiB), "Download");
        }));
        peak = std::max(peak, PeakMiB());
        curlUp = std::min(curlUp, Time([&] { Curl({"-s", "-T", scratch + "/local.bin", base + "upload/curl.bin"}); }));
        ResetPeak();
        oursUp = std::min(oursUp, Time([&] {
            Require(connection.Upload(scratch + "/local.bin", "upload/ours.bin", kGiB), "Upload");
        }));
        peak = std::max(peak, PeakMiB());
        fs::remove(root + "/upload/curl.bin");
        fs::remove(root + "/upload/ours.bin");
    }
    Require(connection.ChangeDir("list"), "ChangeDir");
    ItemTable table;
    table.DefineColumns({{"Name", ColumnKind::Text, 15, 0}, {"Size", ColumnKind::Int64, 10, 2},
                         {"Date", ColumnKind::Text, 6, 0}, {"Time", ColumnKind::Text, 5, 0},
                         {"Attributes", ColumnKind::Text, 10, 0}});
    table.SetKeyColumn("Name");
    for (int round = 0; round < 5; ++round) {
        curlList = std::min(curlList, Time([&] { Curl({"-s", base + "list/"}); }));
        oursList = std::min(oursList, Time([&] { FillTable(connection, table); }));
    }
    if (table.RowCount() != 10000)
        std::fprintf(stderr, "listing gave %d rows\n", table.RowCount());
    auto second = std::make_unique<FTPConnection>(nullptr, nullptr, &settings);
    Require(second->Connect("127.0.0.1", server.Port(), "anonymous", "bench@example.org"), "Connect (second)");
    double oursFolder = 1e9, curlFolder = 1e9;
    for (int round = 0; round < kFolderRounds; ++round) {
        fs::remove_all(scratch + "/ours");
        fs::remove_all(scratch + "/curl");
        fs::create_directories(scratch + "/ours");
        fs::create_directories(scratch + "/curl");
        curlFolder = std::min(curlFolder, Time([&] {
            CurlFolder(base, "folder", scratch + "/curl/", scratch + "/curl.conf");
        }));
        oursFolder = std::min(oursFolder, Time([&] { DownloadFolder(connection, second, "folder", scratch + "/ours/"); }));
    }
    second.reset();
    connection.Disconnect();
    server.Kill();

    // The same download over TLS (explicit, data protected, the session resumed), against curl
    // --ssl-reqd on the same server.
    platform::Store trust(scratch + "/trust.conf");
    FTPConnection::SetTrustStore(&trust);
    test::VsFtpServer tlsServer;
    std::string fingerprint;
    const std::string pem = MakeCertificate(scratch, fingerprint);
    if (!tlsServer.Start(root, {"ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES",
                                "force_anon_data_ssl=YES", "require_ssl_reuse=YES", "ssl_ciphers=HIGH",
                                "rsa_cert_file=" + pem, "rsa_private_key_file=" + pem})) {
        std::fprintf(stderr, "vsftpd (TLS): %s\n", tlsServer.Error().c_str());
        return 1;
    }
    const uint16_t tlsPort = tlsServer.Port();
    // Nobody is there to answer the certificate question: the bench's certificate is trusted.
    trust.WriteString("FTPCertificates", "127.0.0.1:" + std::to_string(tlsPort), fingerprint);
    const std::string tlsBase = "ftp://127.0.0.1:" + std::to_string(tlsPort) + "/";
    FTPConnection tls(nullptr, nullptr, &settings);
    Require(tls.Connect("127.0.0.1", tlsPort, "anonymous", "bench@example.org", kFtpRequireExplicit), "Connect (TLS)");
    double oursTls = 1e9, curlTls = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove(scratch + "/ours.bin");
        fs::remove(scratch + "/curl.bin");
        curlTls = std::min(curlTls, Time([&] {
            Curl({"-s", "--ssl-reqd", "-k", "-o", scratch + "/curl.bin", tlsBase + "big.bin"});
        }));
        oursTls = std::min(oursTls, Time([&] {
            Require(tls.Download(scratch + "/ours.bin", "big.bin", kGiB), "Download (TLS)");
        }));
    }
    tls.Disconnect();
    tlsServer.Kill();
    FTPConnection::SetTrustStore(nullptr);
    fs::remove_all(scratch);

    std::printf("ftp download 1 GiB / curl: %.2f (%.2f s / %.2f s)\n", oursDown / curlDown, oursDown, curlDown);
    std::printf("ftp upload 1 GiB / curl: %.2f (%.2f s / %.2f s)\n", oursUp / curlUp, oursUp, curlUp);
    std::printf("ftp list 10k entries / curl: %.2f (%.1f ms / %.1f ms)\n", oursList / curlList, oursList * 1e3,
                curlList * 1e3);
    std::printf("ftp peak resident memory during transfers: %.1f MiB\n", peak);
    std::printf("ftp download a 1000-file folder / curl: %.2f (%.2f s / %.2f s)\n", oursFolder / curlFolder,
                oursFolder, curlFolder);
    std::printf("ftps download 1 GiB / curl: %.2f (%.2f s / %.2f s)\n", oursTls / curlTls, oursTls, curlTls);
    return 0;
}
