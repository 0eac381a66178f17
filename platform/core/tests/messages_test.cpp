/*
 * Posts and sends messages to windows made on the test's own thread, some from a worker thread,
 * and checks what the handler saw. Recorder keeps what it gets in a plain vector, so its messages
 * have to be handled on the thread that polls it in testutil::WaitFor. CountedPayload counts its
 * live instances, which shows when a queued payload is freed.
 */
#include "platform/core/messages.h"
#include "platform/testing/testutil.h"
#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <vector>

namespace {
struct Recorder : CMsgWnd {
    std::vector<std::pair<UINT, WPARAM>> got;
    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM) override
    {
        got.push_back({msg, w});
        // One more than w, so a sender can tell a handled message (41 gives 42) from the 0 a
        // destroyed window gives.
        return LRESULT(w) + 1;
    }
};

struct CountedPayload : CMsgPayload {
    explicit CountedPayload(std::atomic<int>& live) : live(live) { ++live; }
    ~CountedPayload() override { --live; }
    std::atomic<int>& live;
};
}

TEST(Messages, PostedFromWorkerArriveInOrderOnOwnerThread)
{
    Recorder r;
    const HWND h = r.GetSafeHwnd();
    QThread* worker = QThread::create([h] {
        for (WPARAM i = 0; i < 500; ++i)
            PostMessage(h, WM_PLC_STATE, i);
    });
    worker->start();
    ASSERT_TRUE(testutil::WaitFor([&] { return r.got.size() == 500; }));
    worker->wait();
    delete worker;
    for (WPARAM i = 0; i < 500; ++i)
        EXPECT_EQ(r.got[i].second, i);
}

TEST(Messages, DestroyedTargetDropsMessagesAndFreesPayloads)
{
    std::atomic<int> live{0};
    HWND h;
    {
        Recorder r;
        h = r.GetSafeHwnd();
        EXPECT_TRUE(PostMessage(h, WM_COMM_RESULT, 1, std::make_unique<CountedPayload>(live)));
        EXPECT_EQ(live, 1);
    }
    // The message was still queued when r went: its payload is freed with the window, before
    // events are processed again.
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_COMM_RESULT, 1));
    EXPECT_EQ(SendMessage(h, WM_COMM_RESULT, 1), 0);
    QCoreApplication::processEvents();
}

TEST(Messages, SendFromWorkerWaitsForResult)
{
    Recorder r;
    const HWND h = r.GetSafeHwnd();
    std::atomic<LRESULT> result{0};
    QThread* worker = QThread::create([&] { result = SendMessage(h, WM_USER + 5, 41); });
    worker->start();
    // This wait lets the thread handle the message; worker->wait() first would block the very
    // thread the worker's SendMessage needs.
    ASSERT_TRUE(testutil::WaitFor([&] { return result.load() == 42; }));
    worker->wait();
    delete worker;
    EXPECT_EQ(SendMessage(h, WM_USER, 9), 10);  // same thread: direct call
}

TEST(Messages, PayloadReachesReceiverAsLParam)
{
    struct Text : CMsgPayload { int value = 7; };
    struct Reader : CMsgWnd {
        int seen = 0;
        LRESULT OnMessage(UINT, WPARAM, LPARAM l) override
        {
            seen = reinterpret_cast<Text*>(l)->value;
            return 0;
        }
    } r;
    PostMessage(r.GetSafeHwnd(), WM_OUTPUT_MESSAGE, 0, std::make_unique<Text>());
    ASSERT_TRUE(testutil::WaitFor([&] { return r.seen == 7; }));
}
