/*
 * Runs CCustomThread with real worker threads: starting over a running worker, stopping, and
 * stopping while the worker is blocked on its owner. The workers are free functions that get a
 * CCustomThread::Param, poll ShouldStop on it and reach the owner window through pOwner. The
 * owners live on the test's own thread, so a worker's SendMessage finishes only if that thread
 * goes on dispatching messages, inside WaitFor as well as inside Stop.
 */
#include "app/project/customthread.h"
#include "platform/core/messages.h"
#include "platform/testing/testutil.h"
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>

namespace {
std::atomic<int> g_runs{0};

unsigned SpinUntilStopped(void* p)
{
    ++g_runs;
    while (!CCustomThread::ShouldStop(p))
        QThread::msleep(1);
    return 0;
}

// Posts and sends to its owner until stopped: the owner thread must keep serving it while it waits.
struct Owner : CMsgWnd {
    std::atomic<int> got{0};
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override
    {
        ++got;
        return 1;
    }
};

unsigned TalkToOwner(void* p)
{
    auto* param = static_cast<CCustomThread::Param*>(p);
    auto* owner = static_cast<Owner*>(param->pOwner);
    while (!CCustomThread::ShouldStop(p)) {
        PostMessage(owner->GetSafeHwnd(), WM_USER + 1);
        SendMessage(owner->GetSafeHwnd(), WM_USER + 2);  // blocks until the owner thread handles it
    }
    SendMessage(owner->GetSafeHwnd(), WM_USER + 3);  // one last message while the owner is stopping
    return 0;
}
}

TEST(CustomThread, StartTwiceEndsTheFirstWorker)
{
    g_runs = 0;
    CCustomThread t;
    EXPECT_EQ(t.Stop(), 1);  // nothing running
    ASSERT_EQ(t.Start(SpinUntilStopped, nullptr), 1);
    ASSERT_EQ(t.Start(SpinUntilStopped, nullptr), 1);
    // Each worker adds one on entry, so 2 means that the first really ran as well as its
    // replacement.
    ASSERT_TRUE(testutil::WaitFor([] { return g_runs == 2; }));
    EXPECT_TRUE(t.IsRunning());
    EXPECT_EQ(t.Stop(), 1);
    EXPECT_FALSE(t.IsRunning());
}

TEST(CustomThread, StopWhileWorkerTalksToOwnerDoesNotDeadlock)
{
    // Declared before the thread object and so destroyed after it: the worker holds only a bare
    // pointer to the owner.
    Owner owner;
    CCustomThread t;
    ASSERT_EQ(t.Start(TalkToOwner, &owner), 1);
    // More than ten messages show that the worker is well into its post-and-send loop when Stop is
    // called.
    ASSERT_TRUE(testutil::WaitFor([&] { return owner.got > 10; }));
    EXPECT_EQ(t.Stop(), 1);
    EXPECT_FALSE(t.IsRunning());
}

TEST(CustomThread, NestedStopDuringWaitReturnsZero)
{
    struct Reentrant : CMsgWnd {
        CCustomThread* thread = nullptr;
        int nested = -1;
        LRESULT OnMessage(UINT msg, WPARAM, LPARAM) override
        {
            if (msg == WM_USER + 3)
                nested = thread->Stop();  // a second stop request arrives during the first
            return 0;
        }
    } owner;
    CCustomThread t;
    owner.thread = &t;
    ASSERT_EQ(t.Start([](void* p) -> unsigned {
                  auto* param = static_cast<CCustomThread::Param*>(p);
                  while (!CCustomThread::ShouldStop(p))
                      QThread::msleep(1);
                  SendMessage(static_cast<Reentrant*>(param->pOwner)->GetSafeHwnd(), WM_USER + 3);
                  return 0;
              },
                      &owner),
              1);
    EXPECT_EQ(t.Stop(), 1);
    // 0 instead of the initial -1 shows that the nested call was made and turned down, while the
    // outer Stop still returned 1.
    EXPECT_EQ(owner.nested, 0);
}
