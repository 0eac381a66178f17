/*
 * Exercises the message store together with the window it notifies. A probe window records each
 * WM_OUTPUT_MESSAGE, and the tests compare those records with what the store returns: how messages
 * are paged and numbered, what a clear sends, and on which thread a message arrives.
 */
#include "extlib/gorlen/errorcenter.h"
#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Records what the store tells the output window.
class CPaneProbe : public CMsgWnd {
public:
    // Holds copies of the fields, so the tests don't depend on how long the record lives. An index
    // of -1 marks a notification that came without a record.
    struct Seen {
        WPARAM w;
        int index;
        QString code, text;
        int page;
    };
    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg != WM_OUTPUT_MESSAGE)
            return 0;
        Seen s{w, -1, {}, {}, 0};
        if (l) {
            EXPECT_FALSE(w >= 3 && w <= 6) << "a record never travels with a clear's wParam";
            // The pointer travels as a CMsgPayload, so it is cast back to that base first and only
            // then down to the message type.
            const auto* r = static_cast<const tagErrorMessage*>(reinterpret_cast<const CMsgPayload*>(l));
            s.index = r->nIndex;
            s.code = r->strCode;
            s.text = r->strText;
            s.page = r->nPage;
        }
        // Recorded before the call back into the store, so a nested notification would show up as
        // a further entry.
        seen.push_back(s);
        if (center && w >= 3 && w <= 6)
            center->ClearMessage(int(w) - 2);   // as the pane's clear does
        return 0;
    }
    std::vector<Seen> seen;
    CErrorCenter* center = nullptr;
};

TEST(MessagePages, CatalogueCodesFileUnderTheirPages)
{
    CErrorCenter ec;
    CPaneProbe pane;
    ec.SetOutputWnd(pane.GetSafeHwnd());

    auto* compile = new tagErrorMessage;
    compile->strCode = QStringLiteral("E1131");
    // Indexes count within a page: the convert and comm messages below also get 0, and the second
    // compile message gets 1.
    EXPECT_EQ(ec.AddMessage(compile, QStringLiteral("输入点")), 0);
    auto* convert = new tagErrorMessage;
    convert->strCode = QStringLiteral("E1050");
    EXPECT_EQ(ec.AddMessage(convert, QStringLiteral("MAIN")), 0);
    auto* comm = new tagErrorMessage;
    comm->strCode = QStringLiteral("W2001");
    // Selects the wording that also names the element, hence the two arguments.
    comm->nArgSet = 1;
    EXPECT_EQ(ec.AddMessage(comm, QStringLiteral("写入"), {QStringLiteral("写入"), QStringLiteral("D0")}), 0);
    auto* again = new tagErrorMessage;
    again->strCode = QStringLiteral("E0001");
    EXPECT_EQ(ec.AddMessage(again, QStringLiteral("LDX")), 1);

    ASSERT_EQ(pane.seen.size(), 4u);
    EXPECT_EQ(pane.seen[0].page, emPageCompile);
    EXPECT_EQ(pane.seen[0].text, QStringLiteral("系统块『输入点』页面存在配置错误"));
    EXPECT_EQ(pane.seen[1].page, emPageConvert);
    EXPECT_EQ(pane.seen[2].page, emPageComm);
    EXPECT_EQ(pane.seen[2].text, QStringLiteral("写入通讯命令执行正确，写入的元件为【D0】"));
    EXPECT_EQ(pane.seen[3].index, 1);

    tagErrorMessage out;
    ASSERT_TRUE(ec.GetMessageW(1, emPageCompile, out));
    EXPECT_EQ(out.strCode, QStringLiteral("E0001"));
    EXPECT_EQ(out.nType, 2);
    // The compile page holds indexes 0 and 1, so 2 is just past its end.
    EXPECT_FALSE(ec.GetMessageW(2, emPageCompile, out));
    EXPECT_FALSE(ec.GetMessageW(0, 7, out));

    auto* stray = new tagErrorMessage;   // no page: dropped, not leaked
    EXPECT_EQ(ec.AddMessage(stray), -1);
}

TEST(MessagePages, ClearingTellsThePaneOnceWithoutLoop)
{
    CErrorCenter ec;
    CPaneProbe pane;
    pane.center = &ec;
    ec.SetOutputWnd(pane.GetSafeHwnd());
    auto* find = new tagErrorMessage;
    find->nPage = emPageFind;
    find->strText = QStringLiteral("MAIN: LD X0");
    ec.AddMessage(find);
    // Drops the notification of the add, leaving only what the clear sends.
    pane.seen.clear();

    // The pane answers wParam 6 by clearing page 6 - 2 = 4 itself. That nested clear must stay
    // silent, or the two would call each other without end.
    ec.ClearMessage(emPageFind);
    ASSERT_EQ(pane.seen.size(), 1u);
    EXPECT_EQ(pane.seen[0].w, WPARAM(6));
    EXPECT_EQ(ec.GetPageCount(emPageFind), 0);
    ec.ClearMessage(emPageFind);   // already empty: nothing to tell
    EXPECT_EQ(pane.seen.size(), 1u);
}

TEST(MessagePages, WorkerMessagesArriveAsOwnedCopies)
{
    CErrorCenter ec;
    CPaneProbe pane;
    ec.SetOutputWnd(pane.GetSafeHwnd());
    QThread* worker = QThread::create([&] {
        auto* r = new tagErrorMessage;
        r->strCode = QStringLiteral("W2003");
        ec.AddMessage(r, QStringLiteral("读取"));
    });
    worker->start();
    // The thread must have ended before it is deleted, and seen can then be read here without a
    // lock.
    worker->wait();
    delete worker;
    EXPECT_TRUE(pane.seen.empty()) << "delivered on the pane's own thread";
    // No event loop runs in the test, so the queued delivery is made by hand.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(pane.seen.size(), 1u);
    EXPECT_EQ(pane.seen[0].text, QStringLiteral("读取通讯命令超时"));
    EXPECT_EQ(pane.seen[0].index, 0);
}

}  // namespace
