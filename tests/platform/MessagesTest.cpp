// Window messages across threads: order of posts, sends answered on the receiver's thread, and
// the waits that must keep answering sends (crossed sends that would otherwise deadlock).
#include "platform/Thread.h"
#include "platform/Window.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace moraine;
using namespace std::chrono_literals;

namespace {

class Recorder : public Window {
public:
    LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM) override
    {
        threads.push_back(std::this_thread::get_id());
        received.push_back({message, wparam});
        return static_cast<LRESULT>(wparam) * 2;
    }
    std::vector<std::pair<unsigned, WPARAM>> received;
    std::vector<std::thread::id> threads;
};

}  // namespace

TEST(Messages, PostsArriveInOrderFromOneSender)
{
    Recorder window;
    Thread worker;
    worker.Start([&] {
        for (WPARAM i = 0; i < 500; ++i)
            ASSERT_TRUE(Post(&window, UM_RECOUNT, i));
    });
    worker.Join();
    ProcessMessages();
    ASSERT_EQ(window.received.size(), 500u);
    for (WPARAM i = 0; i < 500; ++i)
        EXPECT_EQ(window.received[i].second, i);
}

TEST(Messages, SendOnSameThreadIsADirectCall)
{
    Recorder window;
    EXPECT_EQ(Send(&window, UM_BUSY, 21), 42);
    ASSERT_EQ(window.received.size(), 1u);
}

TEST(Messages, SendFromWorkerRunsOnReceiverThreadThroughEventLoop)
{
    Recorder window;
    std::atomic<LRESULT> answer{0};
    QEventLoop loop;
    Thread worker;
    worker.Start([&] {
        answer = Send(&window, UM_BUSY, 5);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.Join();
    EXPECT_EQ(answer, 10);
    ASSERT_EQ(window.threads.size(), 1u);
    EXPECT_EQ(window.threads[0], std::this_thread::get_id());
}

// The main thread waits for a worker that first needs an answer from the main thread.
TEST(Messages, PumpingWaitAnswersSendsFromTheAwaitedWorker)
{
    Recorder window;
    Thread worker;
    std::atomic<LRESULT> answer{0};
    worker.Start([&] { answer = Send(&window, UM_JOB_START, 7); });
    ASSERT_TRUE(PumpingWait(worker.Finished(), 10s));
    EXPECT_EQ(answer, 14);
}

TEST(Messages, PumpingWaitLeavesPostsQueuedAndTimesOut)
{
    Recorder window;
    Event never(Event::Reset::Manual);
    Post(&window, UM_RECOUNT, 1);
    EXPECT_FALSE(PumpingWait(never, 20ms));
    EXPECT_TRUE(window.received.empty());
    ProcessMessages();
    EXPECT_EQ(window.received.size(), 1u);
}

// Two threads that each send to the other's window while waiting for their own send.
TEST(Messages, CrossedSendsDoNotDeadlock)
{
    Recorder mainWindow;
    std::atomic<WindowHandle> workerWindow{0};
    Event ready(Event::Reset::Manual), workerMayEnd(Event::Reset::Manual);
    std::atomic<LRESULT> workerAnswer{0};
    Thread worker;
    worker.Start([&] {
        struct Echo : Window {
            WindowHandle peer = 0;
            LRESULT OnMessage(unsigned, WPARAM w, LPARAM) override { return Send(peer, UM_RECOUNT, w + 1); }
        } echo;
        echo.peer = mainWindow.Handle();
        workerWindow = echo.Handle();
        ready.Set();
        workerAnswer = Send(mainWindow.Handle(), UM_BUSY, 100);
        PumpingWait(workerMayEnd);
    });
    ASSERT_TRUE(ready.Wait(10s));
    // Main sends to the worker's window; its handler sends back to us while we wait.
    LRESULT fromWorker = Send(workerWindow.load(), UM_GOTOPATH, 1);
    EXPECT_EQ(fromWorker, 4);  // worker adds one, we double it
    Event done(Event::Reset::Manual);
    workerMayEnd.Set();
    ASSERT_TRUE(PumpingWait(worker.Finished(), 10s));
    EXPECT_EQ(workerAnswer, 200);
}

TEST(Messages, DeadWindowIsNeverCalled)
{
    WindowHandle handle;
    {
        Recorder window;
        handle = window.Handle();
        Post(handle, UM_RECOUNT, 1);
    }
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(Post(handle, UM_RECOUNT, 2));
    EXPECT_EQ(Send(handle, UM_RECOUNT, 3), 0);
    ProcessMessages();  // the queued post finds no window and is dropped
}

TEST(Messages, SendToAnEndedThreadAnswersZero)
{
    std::atomic<WindowHandle> handle{0};
    Thread owner;
    Event made(Event::Reset::Manual);
    owner.Start([&] {
        static thread_local struct Leaked : Window {
            LRESULT OnMessage(unsigned, WPARAM, LPARAM) override { return 1; }
        }* leaked = nullptr;
        leaked = new Leaked;  // outlives its thread on purpose
        handle = leaked->Handle();
        made.Set();
    });
    owner.Join();
    EXPECT_EQ(Send(handle.load(), UM_RECOUNT), 0);
}

// A posted text is the poster's copy: the sender's string may be gone before delivery, the text
// arrives in the argument it was posted in, in order with other posts, and a copy whose window
// went first is freed with the dropped message (the leak checker would see it otherwise).
TEST(Messages, PostedTextIsAnOwnedCopy)
{
    struct TextRecorder : Window {
        LRESULT OnMessage(unsigned message, WPARAM wparam, LPARAM lparam) override
        {
            const auto* text = reinterpret_cast<const std::string*>(message == UM_DRIVECHANGED ? wparam : lparam);
            texts.push_back(std::to_string(message) + ":" + (text ? *text : "-"));
            return 0;
        }
        std::vector<std::string> texts;
    };
    TextRecorder window;
    Thread worker;
    worker.Start([&] {
        std::string path = "/srv/a/";
        ASSERT_TRUE(PostText(window.Handle(), UM_GOTOPATH, 1, path));
        path = "overwritten";
        ASSERT_TRUE(PostTextW(window.Handle(), UM_DRIVECHANGED, "/mnt/usb/"));
        ASSERT_TRUE(Post(&window, UM_RECOUNT));
    });
    worker.Join();
    ProcessMessages();
    EXPECT_EQ(window.texts, (std::vector<std::string>{std::to_string(UM_GOTOPATH) + ":/srv/a/",
                                std::to_string(UM_DRIVECHANGED) + ":/mnt/usb/",
                                std::to_string(UM_RECOUNT) + ":-"}));

    auto gone = std::make_unique<TextRecorder>();
    ASSERT_TRUE(PostText(gone->Handle(), UM_GOTOPATH, 0, std::string(100, 'x')));
    const WindowHandle handle = gone->Handle();
    gone.reset();
    EXPECT_FALSE(PostText(handle, UM_GOTOPATH, 0, "late"));
    ProcessMessages();
}
