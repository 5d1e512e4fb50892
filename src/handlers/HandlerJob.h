// Handler jobs: one command of a lister run on a worker thread of its own (SpawnHandler), which
// calls one handler operation and keeps the lister and the main frame informed that a job runs.
//
// A lister runs at most one job at a time: its handler's busy flag is claimed on the lister's
// thread before the worker starts and cleared by the worker at its very end; a job asked for
// meanwhile is dropped ("Busy!"), never queued.
//
// Lifetimes: the worker owns its HandlerJob. The handler, the list, the lister and the destination
// lister it names are not owned and must outlive the worker. A lister therefore starts its jobs in
// a JobWorkers of its own, kept as its last member: destroyed first, it waits for the running jobs
// (answering their notices) while everything they use still works. A lister that wants them to
// stop sooner asks its handlers to Abort first. Whoever owns two listers waits for the jobs of both
// before destroying either, since a job of one may act on the other.
#pragma once

#include "handlers/SiteRecord.h"
#include "platform/MessageQueue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moraine {

class BaseHandler;
class JobWorkers;
class Lister;
struct JobDestination;
struct UserRun;

// The job codes: 100 + an internal function's position (101..128), and the internal ones.
namespace JobCode {
inline constexpr int SelectAll = 101;
inline constexpr int SelectNone = 102;
inline constexpr int Copy = 103;
inline constexpr int CopyAs = 104;
inline constexpr int Move = 105;
inline constexpr int MoveAs = 106;
inline constexpr int Rename = 107;
inline constexpr int SelectPattern = 108;
inline constexpr int MyComputer = 109;  // goes to the device list
inline constexpr int SetAttributes = 110;
inline constexpr int NewFolder = 111;
inline constexpr int Delete = 112;
inline constexpr int Quit = 113;
inline constexpr int GroupAttributes = 114;
inline constexpr int FTPConnect = 115;  // goes to "ftp://"
inline constexpr int Refresh = 116;
inline constexpr int Unarchive = 117;
inline constexpr int CalculateSizes = 118;
inline constexpr int Find = 119;
inline constexpr int GroupRename = 120;
inline constexpr int TimeStamp = 121;
inline constexpr int Synchronize = 122;
inline constexpr int SplitFile = 123;
inline constexpr int CombineFiles = 124;
inline constexpr int Filter = 125;
inline constexpr int Container = 126;     // goes to "Container:"
inline constexpr int View = 127;          // the viewer window, for the files the job names
inline constexpr int Edit = 128;          // the user's editor
inline constexpr int CopyIn = 151;
inline constexpr int MoveIn = 152;
inline constexpr int OpenInOther = 153;
inline constexpr int OpenItem = 154;
inline constexpr int GoParent = 155;
inline constexpr int OpenSite = 156;
inline constexpr int UpdateDir = 157;
inline constexpr int UpdateDirFromCache = 158;
inline constexpr int NewFromTemplate = 159;  // index: the template
inline constexpr int CreateShortcut = 160;   // a shortcut to the item the handler's menu named
inline constexpr int LinkIn = 161;           // dropped paths: a link to each (a drag's "Link here")
inline constexpr int ListerMenu = 162;       // the list's own menu, where the handler was right-clicked
}  // namespace JobCode

// UM_GOTOPATH's wparam: bit 0 is the reread flag; kGotoFromJob marks a request a job posted
// (RequestGotoPath), which a busy lister keeps and takes up once its job marks are gone instead of
// dropping it.
inline constexpr std::uintptr_t kGotoReread = 1;
inline constexpr std::uintptr_t kGotoFromJob = 2;

// UM_JOB_START / UM_JOB_END's wparam: 0 for the lister's own job, kAsDestination when the lister
// is the destination of the other lister's job.
inline constexpr std::uintptr_t kAsDestination = 1;

// UM_ACTION's wparam: the job code, with this bit when Copy, Move or Delete is to run as a
// background job (handlers/jobs/JobQueue.h) rather than hold the lister busy.
inline constexpr std::uintptr_t kInBackground = 0x10000;

// A job asks `lister` to show `path` (reread 0 or 1): posted with an owned copy of the path, so
// the job never waits for a lister (its own lister waits for the job; the destination lister is
// marked busy by it). A lister that is busy then takes the request up when its job, or the job it
// is the destination of, has ended. Any thread. False when the lister is gone.
bool RequestGotoPath(WindowHandle lister, const std::string& path, int reread);

// Whether job `code` takes the other lister as its destination (103..106, 117, 119, 122..124, 153).
bool TakesDestination(int code);

// What a lister hands its worker. Only the fields of the job's code are read.
struct HandlerJob {
    BaseHandler* handler = nullptr;  // null: the lister's current handler when the job starts
    Lister* lister = nullptr;        // the lister that asked
    int code = 0;
    Lister* otherLister = nullptr;   // 103..106, 117, 119, 122..124, 153: the destination lister
    std::string path;                // 116: the location to load
    int reread = 0;                  // 116: 1 when the same location is shown again
    int index = 0;                   // 154: the row; 157, 158: the cache slot; 159: the template
    std::vector<std::string> paths;  // 151, 152: the dropped paths
    SiteRecord site;                 // 156: the site to open
    std::shared_ptr<const UserRun> userRun;  // a user function's id: what it runs on
};

// The path a "go to" code shows instead of running an operation: "" for 109 (the device list),
// "ftp://" for 115, "Container:" for 126; null for every other code. The text lives for the whole
// run, so it may travel in a posted UM_GOTOPATH (lparam, const std::string*).
const std::string* JobGotoPath(int code);

// The job of `code` for `lister`'s current handler from the untyped arguments of Lister::StartJob:
// `argument` is the destination Lister* (103..106, 117, 119, 122, 153), a const std::string* path
// (116, with `extra` the reread flag), the row, slot or template index (154, 157, 158, 159), a
// const std::vector<std::string>* of paths (151, 152), a const SiteRecord* (156) or, for a user
// function's id (settings/UserFunctions.h), a const UserRun* (handlers/UserRun.h). Whatever is
// pointed to is copied: the job owns its own.
HandlerJob MakeJob(Lister& lister, int code, std::intptr_t argument, std::intptr_t extra);

// The handler a lister shows now, as the job machinery drives it; null before the first path.
BaseHandler* CurrentBaseHandler(const Lister* lister);

// `lister` as a destination, with `handler` (its current one, or null) and what that shows now.
JobDestination DestinationAt(Lister* lister, BaseHandler* handler);
// The destination of the job `handler` runs; outside such a job (an operation called directly)
// what `other` shows now.
JobDestination JobOrCurrentDestination(const BaseHandler& handler, Lister* other);

// What the lister does to run a command, on its own thread: when the handler is busy, traces
// "Busy!" and answers 0 (the request is dropped). Otherwise claims the handler, traces "Spawning
// handler code", starts the worker in `workers` (the lister's) and answers 1 at once.
int StartJob(JobWorkers& workers, HandlerJob job);

// As StartJob for a handler the caller has already marked busy (a path change chooses the handler
// and claims it first). Starts the worker; never drops.
void StartClaimedJob(JobWorkers& workers, HandlerJob job);

// The worker's body, in order: UM_BUSY (1) to the main frame; UM_JOB_START to the lister; trace
// "SpawnHandler()"; the operation of the code; the job's paths are freed; the handler's busy flag
// is cleared; UM_JOB_END to the lister; UM_BUSY (0); trace "Spawnhandler exiting"; the job is
// freed. The flag is cleared before UM_JOB_END so that a request the lister kept while busy can
// run when the end notice arrives. All notices are sent, so each is handled before the worker
// goes on. A "go to" code (109, 115, 126) then posts UM_GOTOPATH (reread 1) to the lister and 113
// posts WM_CLOSE to the main frame: only now, so that neither meets the job's own busy marks.
//
// A code that takes the other lister as destination (TakesDestination) first claims that
// lister's current handler: when it is busy with a job of its own the operation does not run
// ("Busy!"). Otherwise the destination gets UM_JOB_START (kAsDestination), the handler's
// Destination() holds it with its path read once, the operation runs, and the destination's flag
// is cleared and UM_JOB_END (kAsDestination) sent after it.
void SpawnHandler(std::unique_ptr<HandlerJob> job);

}  // namespace moraine
