// A compile that reports a hundred thousand warnings from its worker: the output pane shown in
// its window takes them while the window goes on answering, and ends with every line shown and
// the last one selected.
#include "app/panes/outputbar.h"
#include "app/panes/outputlist.h"
#include "app/tests/panetestutil.h"
#include "extlib/gorlen/errorcenter.h"
#include "platform/testing/testutil.h"
#include <QMainWindow>
#include <QSemaphore>
#include <QTabWidget>
#include <atomic>
#include <thread>

namespace {

class CFloodHost : public IOutputPaneHost {
public:
    void ShowPane(COutputBar& pane, bool show) override { pane.setVisible(show); }
    void FocusActiveChild() override {}
    void OpenSystemBlock(int) override {}
    void OpenProgramAt(const QString&, int, int, int, int) override {}
    void ShowHelp(const QString&) override {}
    bool IsEnglishSelected() override { return false; }
    QString ProjectFolder() override { return {}; }
    bool DockBack(COutputBar&) override { return true; }
};

}  // namespace

TEST(OutputFlood, AHundredThousandWarningsFromTheCompileLeaveTheWindowAnswering)
{
    panetest::LoadChineseStrings();
    constexpr int kChunks = 10, kPerChunk = 10000, kLines = kChunks * kPerChunk;
    CFloodHost host;
    QMainWindow window;
    auto* pane = new COutputBar(&window, &host);
    window.addDockWidget(Qt::BottomDockWidgetArea, pane);
    window.resize(1000, 700);
    window.show();
    CErrorCenter center;
    pane->SetErrorCenter(&center);
    center.SetOutputWnd(pane->GetSafeHwnd());
    pane->hide();  // the first record brings the pane back

    // The compile's worker: a chunk of warnings, then an event behind them that the window runs
    // when it has taken them; the next chunk comes once it ran, while the records keep coming.
    QObject answering;
    QSemaphore answered;
    std::atomic<int> chunksAnswered{0};
    std::atomic<bool> stop{false}, done{false};
    std::thread compile([&] {
        for (int c = 0; c < kChunks && !stop; ++c) {
            for (int i = 0; i < kPerChunk; ++i) {
                auto* r = new tagErrorMessage;
                r->nPage = emPageCompile;
                r->nType = 1;
                r->strCode = QStringLiteral("W1402");
                r->strText = QStringLiteral("警告 W1402: 双线圈输出 Y%1，第 %2 行").arg(i % 256).arg(c * kPerChunk + i);
                center.AddMessage(r);
            }
            QMetaObject::invokeMethod(&answering, [&] { ++chunksAnswered; answered.release(); }, Qt::QueuedConnection);
            while (!stop && !answered.tryAcquire(1, 100)) {
            }
        }
        done = true;
    });
    const bool finished = testutil::WaitFor([&] { return done.load(); }, 60000);
    stop = true;
    compile.join();
    ASSERT_TRUE(finished) << "the window answered after " << chunksAnswered << " of " << kChunks << " chunks";
    EXPECT_EQ(chunksAnswered, kChunks);

    COutputList* list = pane->GetList(emPageCompile);
    ASSERT_EQ(list->count(), kLines);
    EXPECT_EQ(list->item(kLines - 1)->text(), QStringLiteral("警告 W1402: 双线圈输出 Y%1，第 %2 行").arg((kPerChunk - 1) % 256).arg(kLines - 1));
    EXPECT_EQ(list->item(12345)->text(), QStringLiteral("警告 W1402: 双线圈输出 Y%1，第 12345 行").arg(12345 % kPerChunk % 256));
    EXPECT_EQ(list->currentRow(), kLines - 1) << "the last warning is selected";
    EXPECT_EQ(pane->GetTabWnd()->currentWidget(), list);
    EXPECT_TRUE(pane->isVisible());

    // A clear while lines are still gathered leaves none of them behind, and what follows shows.
    auto* late = new tagErrorMessage;
    late->nPage = emPageCompile;
    late->strText = QStringLiteral("before the clear");
    std::thread([&] { center.AddMessage(late); center.ClearMessage(emPageCompile); }).join();
    auto* after = new tagErrorMessage;
    after->nPage = emPageCompile;
    after->strText = QStringLiteral("after the clear");
    std::thread([&] { center.AddMessage(after); }).join();
    ASSERT_TRUE(testutil::WaitFor([&] { return pane->GetList(emPageCompile)->count() == 1; }));
    EXPECT_EQ(pane->GetList(emPageCompile)->item(0)->text(), QStringLiteral("after the clear"));
    center.SetOutputWnd(0);
}
