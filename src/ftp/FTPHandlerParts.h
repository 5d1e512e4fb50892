// What the FTP handler's source files share: a transfer job and the handler's set of running ones.
// Internal to the FTP handler.
#pragma once

#include "ftp/FTPConnection.h"
#include "ftp/FTPHandler.h"
#include "ftp/FTPTransferRow.h"
#include "platform/Event.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moraine {

class ListControl;

// One Copy, CopyAs or CopyIn: its files, the connection they move on and their rows. A folder
// comes with everything it holds, each folder before its entries: folders and links are made at
// the target in their turn, files are the rows.
struct FTPHandler::TransferJob {
    enum class Kind { Download, Upload };
    struct File {
        enum class Entry { File, Folder, Link };
        std::string name;    // the row's name: the path below the folder copied from
        std::string remote;  // absolute remote path
        std::string local;   // full local path
        std::int64_t size = -1;
        std::string partial = {}; // an upload's partial name on the server (absolute), renamed when complete
        Entry entry = Entry::File;
        std::string target = {};  // a link's target
        // A folder that is at the target already (nothing to make); a link that replaces what
        // stands there (the user said so).
        bool there = false;
    };

    Kind kind = Kind::Download;
    std::vector<File> files;
    std::string localFolder;  // a download's destination folder (its listers get the new files)
    std::string remoteFolder; // an upload's remote folder
    std::string listerPath;   // what the handler's lister showed when the job began
    // The server refused a partial name or the rename: uploads go straight to their real names.
    std::atomic<bool> direct{false};
    // A folder is in the job: an Abort of any of its files stops the whole command.
    bool whole = false;
    // What was found before the first file moved (left out, in the way), one line each.
    std::string failures;

    // Progress of the file moving now, reported by the connection's engine thread.
    FTPProgressSink progress;
    // The job's own connection (declared after `progress`, which its callback reaches), or null
    // when it runs on the handler's.
    std::unique_ptr<FTPConnection> own;
    // A second connection of its own for a folder's many files, when the server takes one more
    // login: the two move the files side by side.
    FTPProgressSink helperProgress;
    std::unique_ptr<FTPConnection> helper;

    std::mutex mutex;  // guards rows and stopped
    std::vector<std::unique_ptr<FTPTransferRow>> rows;
    bool stopped = false;

    // Quitting or the handler going: every row that has not ended is aborted.
    void Stop()
    {
        std::lock_guard lock(mutex);
        stopped = true;
        for (auto& row : rows)
            row->RequestAbort();
    }
};

// Moves the job's entries one by one on `connection`; `progress` is where the connection's progress
// callback looks for the row of the file moving now; `restoreAttention` is given back to the
// connection afterwards, and `announce` (may be null) tells the folder's listers of what a
// download added at the top. Answers the failures, one line each.
std::string MoveJobFiles(FTPHandler::TransferJob& job, FTPConnection& connection, FTPProgressSink& progress,
                         Event* restoreAttention, ListControl* announce);

// The handler's transfer jobs that run on their own threads.
struct FTPHandler::Jobs {
    std::mutex mutex;
    std::list<std::shared_ptr<TransferJob>> running;  // guarded by mutex
    Event idle{Event::Reset::Manual, true};           // set while none runs

    void Add(const std::shared_ptr<TransferJob>& job)
    {
        std::lock_guard lock(mutex);
        running.push_back(job);
        idle.ResetEvent();
    }
    void Remove(const std::shared_ptr<TransferJob>& job)
    {
        std::lock_guard lock(mutex);
        running.remove(job);
        if (running.empty())
            idle.Set();
    }
    int Count()
    {
        std::lock_guard lock(mutex);
        return static_cast<int>(running.size());
    }
    void StopAll()
    {
        std::lock_guard lock(mutex);
        for (auto& job : running)
            job->Stop();
    }
};

}  // namespace moraine
