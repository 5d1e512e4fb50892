// Lister: what a list control and the handlers need of the lister window that owns them. The
// lister window implements it.
#pragma once

#include "platform/MessageQueue.h"

#include <cstdint>

namespace moraine {

class CacheClient;
class JobWorkers;
class ListControl;

class Lister {
public:
    virtual ~Lister() = default;

    // The lister's window, where UM_GOTOPATH, UM_ADD_TO_CACHED and the job notifications go.
    virtual WindowHandle Handle() const = 0;

    // The handler that has taken the current path; null before the first one.
    virtual CacheClient* CurrentHandler() const = 0;

    // The lister's list control.
    virtual ListControl& List() = 0;

    // Runs the current handler's job `code` (with its code-dependent arguments) on a job worker.
    // Answers 0 when the job was dropped because the handler is busy, else 1. Lister's thread.
    virtual int StartJob(int code, std::intptr_t argument = 0, std::intptr_t extra = 0) = 0;

    // Where a handler starts work that goes on after its job has ended (FTP transfers on their
    // own connection): the lister's job workers, which it and its owner wait for before anything
    // such work uses goes. Null: the lister keeps no such work, and the handler does it within
    // its job.
    virtual JobWorkers* BackgroundJobs() { return nullptr; }
};

}  // namespace moraine
