// The main window's layout outlives an end of the program that closes nothing (a kill, a crash)
// and an end asked for by SIGTERM, which closes the window as the user would.
#include "frametestutil.h"
#include "platform/core/termsignal.h"
#include "platform/testing/testutil.h"
#include "resources/quillet_ids.h"
#include <QDockWidget>
#include <csignal>

using namespace frametest;

namespace {
struct LayoutFixture : FrameFixture {
    QDockWidget* Output() const { return frame->GetPane(ID_VIEW_OUTPUTBAR); }
    // The user drags the output pane's top edge until the pane is this high.
    void DragOutputTo(int height)
    {
        frame->resizeDocks({Output()}, {height}, Qt::Vertical);
        ASSERT_TRUE(testutil::WaitFor([&] { return Output()->height() == height; })) << Output()->height();
    }
    // The window goes without a close (its layout is saved by nothing else on the way).
    void EndWithoutClose()
    {
        delete frame;
        frame = nullptr;
        app->SetMainFrame(nullptr);
        app->ExitInstance();
        app.reset();
    }
    static QByteArray StoredState()
    {
        return CRegistry::GetBinary(CRegistry::WorkspaceKey() + QStringLiteral("\\MainFrame"), QStringLiteral("State"));
    }
};
}  // namespace

TEST_F(LayoutFixture, TheOutputPaneHeightIsBackAfterAnEndWithoutClose)
{
    StartApp();
    frame->resize(1200, 800);
    const int first = Output()->height();
    DragOutputTo(first + 140);
    ASSERT_TRUE(testutil::WaitFor([&] { return StoredState() == frame->saveState(); })) << "the layout is saved once it rests";
    EndWithoutClose();

    StartApp();
    ASSERT_TRUE(testutil::WaitFor([&] { return Output()->isVisible() && Output()->height() == first + 140; })) << Output()->height();
}

TEST_F(LayoutFixture, SigtermClosesTheWindowAsTheUserWouldAndKeepsTheLayout)
{
    StartApp();
    ASSERT_TRUE(NewProject());
    frame->resize(1200, 800);
    DragOutputTo(Output()->height() + 90);
    const int height = Output()->height();
    const std::unique_ptr<CTermSignalWatcher> watcher = g_CloseMainFrameOnTermSignal();
    ASSERT_TRUE(watcher->IsWatching());

    // Unsaved work: the close asks, and Cancel keeps the window open.
    app->GetProjCenter()->SetModified(TRUE);
    (*prompt)->Answer(IDCANCEL);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(testutil::WaitFor([&] { return !(*prompt)->Records().empty(); }));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_PROJECT_MODIFIED_SAVE});
    EXPECT_TRUE(frame->isVisible());

    // Asked again, the user lets it go.
    (*prompt)->Clear();
    (*prompt)->Answer(IDNO);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(testutil::WaitFor([&] { return !frame->isVisible(); }));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_PROJECT_MODIFIED_SAVE});
    EXPECT_FALSE(app->IsProjectOpen());
    EndWithoutClose();

    StartApp();
    ASSERT_TRUE(testutil::WaitFor([&] { return Output()->isVisible() && Output()->height() == height; })) << Output()->height();
}
