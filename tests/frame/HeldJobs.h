// Real jobs for the quit tests: the program's own listers, whose folder handler's Copy holds its
// job until the test lets it go, or until the job is aborted, or never (a job that does not look
// at its abort flag, like a read on a hung mount).
#pragma once

#include "frame/ListerPane.h"
#include "frame/MainView.h"
#include "frame/TestFrame.h"
#include "core/Report.h"
#include "handlers/dir/DirHandler.h"
#include "handlers/HandlerJob.h"
#include "lister/ZKListerWnd.h"
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>

namespace moraine::test {

class HeldDirHandler : public DirHandler {
public:
    using DirHandler::DirHandler;

    // Whether an abort lets the held operation go.
    std::atomic<bool> stopsOnAbort { true };
    Event entered { Event::Reset::Manual };
    Event release { Event::Reset::Manual };
    std::atomic<bool> ended { false };
    // When set, the operation asks the user a Yes/No question once it is let go (as a copy asks
    // about what it met), and keeps the answer.
    std::atomic<bool> asksWhenReleased { false };
    std::atomic<int> answer { 0 };
    // Held operations of any handler that ran to their end; outlives the handlers.
    static inline std::atomic<int> endedEver { 0 };

    void Copy(Lister*) override { Hold(); }
    void Delete() override { Hold(); }
    void Abort() override
    {
        DirHandler::Abort();
        if (stopsOnAbort)
            release.Set();
    }

private:
    void Hold()
    {
        ended = false;
        entered.Set();
        release.Wait();
        if (asksWhenReleased)
            answer = ReportMessage("Go on with the rest?", MB_YESNO);
        ended = true;
        ++endedEver;
    }
};

// A frame with two real listers whose folder handlers hold their Copy and Delete jobs.
class HeldFrame {
public:
    ZKServerWnd& Open()
    {
        ZKServerWnd& frame = t.OpenWithHandlers(
            [this](int index, ZKListerWnd& lister, ListControl& list) -> std::unique_ptr<BaseHandler> {
                if (index != 1)
                    return nullptr;
                auto handler = std::make_unique<HeldDirHandler>(&lister, &list);
                m_handlers[static_cast<std::size_t>(lister.Number())] = handler.get();
                return handler;
            });
        for (int i = 0; i < 2; ++i)
            Lister(i).Workers().WaitAll();
        return frame;
    }
    ZKListerWnd& Lister(int i) { return static_cast<ListerPane&>(t.Frame().View()->Lister(i)).Lister(); }
    HeldDirHandler& Handler(int i) { return *m_handlers[static_cast<std::size_t>(i)]; }

    // Starts lister `from`'s job `code` (Copy: into the other lister) and waits until it holds.
    void StartHeld(int from, int code = JobCode::Delete)
    {
        HeldDirHandler& handler = Handler(from);
        handler.entered.ResetEvent();
        handler.release.ResetEvent();
        const LPARAM other = reinterpret_cast<LPARAM>(static_cast<moraine::Lister*>(&Lister(1 - from)));
        ASSERT_EQ(Send(&Lister(from), UM_ACTION, static_cast<WPARAM>(code), other), 1);
        ASSERT_TRUE(PumpingWait(handler.entered, std::chrono::seconds(10)));
    }
    // Lets lister `from`'s held job go and waits for its end.
    void Finish(int from)
    {
        Handler(from).release.Set();
        ASSERT_TRUE(Lister(from).Workers().WaitAll(std::chrono::seconds(10)));
    }

    TestFrame t;

private:
    std::array<HeldDirHandler*, 2> m_handlers {};
};

} // namespace moraine::test
