// Downloads and uploads on an SFTPSession: one file at a time, with several requests in flight so
// that a transfer is not bound by the round trip, and whole folder trees (links are copied as
// links, never followed).
//
// A download is written to "<target>.part" beside its target and renamed over it when complete; an
// upload goes to "<target>.part" on the server and replaces the target in one step
// (posix-rename@openssh.com where offered), so that the old file stays whole until the new one is.
// A shorter file of either name can be resumed (the user is asked). Modification times are kept
// both ways. Each call runs on the caller's thread; the session must be connected.
#pragma once

#include "sftp/SFTPTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace moraine {

class SFTPSession;

// Results of the transfers besides the session's own: kFtpAborted (stopped), kFtpDeclined (the
// user cancelled the resume question: nothing moved), kFtpShortTransfer (the remote file ended
// early, or the local one changed size), kFtpLocalErrorBase + errno (a local file failed).

// The answer to the resume question: resume, start again, or leave the file out.
enum class SFTPResume { Resume, StartOver, Skip };

struct SFTPTransferHooks {
    // Bytes so far and the file's total, after each piece; on the calling thread.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    // Asked after each piece: true stops the file after the pieces in flight (the connection stays).
    std::function<bool()> stopped;
    // A shorter file of the target's name, or its partial file, is there: `path` names it. Unset:
    // the user is asked "The file already exists. Resume?".
    std::function<SFTPResume(const std::string& path)> askResume;
    // Resume a partial file of an earlier attempt without asking (a job picking up a file it was
    // moving when the connection went).
    bool resumePartial = false;
    bool keepTimes = true;
};

// The partial name of a transfer in progress, beside its target (both directions).
std::string SFTPPartialName(const std::string& target);

// Downloads the remote file `remote` (a link is followed) to the local path `local`.
int SFTPDownload(SFTPSession& session, const std::string& remote, const std::string& local,
                 const SFTPTransferHooks& hooks = {});
// Uploads the local file `local` to the remote path `remote`.
int SFTPUpload(SFTPSession& session, const std::string& local, const std::string& remote,
               const SFTPTransferHooks& hooks = {});

// One step of a tree copy, in the order they are made: a folder comes before what it holds, its
// time is set after (kFolderTime).
struct SFTPCopyStep {
    enum Kind { kFolder, kFile, kLink, kFolderTime };
    Kind kind = kFile;
    std::string from, to;    // source and target paths (absolute)
    std::string name;        // the path below the top item, for rows and messages ("a/b/c.txt")
    std::string linkTarget;  // of a link
    std::int64_t size = 0;
    std::int64_t modified = -1;  // seconds since 1970; -1 unknown
    std::uint32_t mode = 0644;
};

// The steps that copy the remote `remote` (a file, a folder or a link) to the local `local`.
// kSftpOk, or the failure of the first listing that could not be read.
int SFTPPlanDownload(SFTPSession& session, const std::string& remote, const std::string& local,
                     std::vector<SFTPCopyStep>& steps);
// The steps that copy the local `local` (a file, a folder or a link) to the remote `remote`;
// kSftpOk or a local error.
int SFTPPlanUpload(const std::string& local, const std::string& remote, std::vector<SFTPCopyStep>& steps);

// Makes one step that is not a file (a folder that exists already is fine, a link replaces a link
// of that name). `download` says which side is the target.
int SFTPMakeStep(SFTPSession& session, const SFTPCopyStep& step, bool download);

}  // namespace moraine
