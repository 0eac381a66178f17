// The monitoring sheet in the wizard window: the diagram entry opens the diagram page, a list
// over a cell asks the wizard for a command kind, the waiting kinds keep the window painting
// until the command gives up; and the pictures of the diagram page and the PID dialog.
#include "plugins/qel/wizard/monview.h"

#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include "plugins/qel/core/qelstrings.h"
#include "plugins/qel/wizard/cfgsheet.h"
#include "plugins/qel/wizard/varnview.h"
#include "qelpictures.h"
#include "varnfakes.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(MonitorView, DiagramEntryShowsThePageAndItsListsAskForCommands)
{
    CScopedScriptedPrompt prompt;
    CVarnViewFixture f;
    CVarnView view(f.link, nullptr, f.host);
    ASSERT_TRUE(view.Model().AddStation(8, 2));
    QTreeWidgetItem* monitor = view.Tree()->topLevelItem(1)->child(1);
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(monitor->child(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(monitor->child(1)->flags() & Qt::ItemIsEnabled);

    view.Tree()->setCurrentItem(monitor->child(0));
    EXPECT_EQ(view.ShownPage(), emPageDiagram);
    auto* sheets = view.findChild<QStackedWidget*>(QStringLiteral("sheets"));
    ASSERT_TRUE(sheets);
    CMonitorChartPage* page = view.ChartPage();
    EXPECT_EQ(sheets->currentWidget(), page);
    EXPECT_EQ(page->Grid()->columnCount(), 9);
    EXPECT_EQ(page->Grid()->rowCount(), 16);

    // Monitoring: the tree is rebuilt and the diagram stays; the values of a sample show.
    CVarnConfigData* r = view.Model().Current();
    r->pv[5] = 1234;
    r->status = {6, 0, 253};
    view.Model().SetFilePath(QStringLiteral("/nonexistent/monitor.cfgs"));
    ASSERT_TRUE(view.Model().Command(ID_VARN_START));
    EXPECT_EQ(view.ShownPage(), emPageDiagram);
    EXPECT_EQ(sheets->currentWidget(), page);
    EXPECT_EQ(page->Grid()->item(0, 6)->text(), "1234");
    EXPECT_EQ(page->findChild<QPlainTextEdit*>("errorInfo")->toPlainText(), g_QelString(57757) + g_QelString(57758).chopped(1));
    EXPECT_EQ(page->findChild<QLineEdit*>("coldEnd")->text(), "25.30");

    // Row 8 of CH6: the list shows the cell's entry; "1. Start" confirmed asks and posts kind 10.
    page->OpenCell(8, 6);
    ASSERT_FALSE(page->List()->isHidden());
    EXPECT_EQ(page->List()->count(), 2);
    EXPECT_EQ(page->List()->currentIndex(), 0);
    prompt->Answer(IDOK);
    f.issued.clear();
    emit page->List()->activated(1);
    EXPECT_TRUE(page->List()->isHidden());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57773});
    EXPECT_EQ(r->wrCtrl58, 0b10);
    EXPECT_TRUE(testutil::WaitFor(
        [&] {
            return std::find(f.issued.begin(), f.issued.end(), Issued{2, emKindStartControl}) != f.issued.end();
        },
        10000));

    // A row without a list opens nothing.
    page->OpenCell(0, 1);
    EXPECT_TRUE(page->List()->isHidden());
    view.Model().StopAll();
}

TEST(MonitorView, WaitingKindsKeepPaintingAndEndWithTheCommandsTimeOut)
{
    CScopedScriptedPrompt prompt;
    // A silent module: its sends fail, but only once the window has painted three times while
    // the command waited (a window that stopped painting would hold the link a minute).
    std::atomic<int> paints = 0;
    CNullLink link([&] { return paints.load() >= 3; });
    CNullPrompts prompts;
    CVarnModel::Host host;
    QelTimings timings;
    timings.waitLimit = std::chrono::minutes(10);
    CCmdBase* cmd = nullptr;
    host.makeCommand = [&](QelMode) -> std::unique_ptr<CCmdBase> {
        auto made = std::make_unique<CCmdModBus>(link, prompts, timings);
        cmd = made.get();
        return made;
    };
    CVarnView view(link, nullptr, host);
    view.show();
    view.SelectPage(emPageSave);

    struct PaintCounter : QObject {
        std::atomic<int>* paints = nullptr;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter;
    counter.paints = &paints;
    view.Tree()->viewport()->installEventFilter(&counter);
    QTimer repaint;
    repaint.setInterval(20);
    QObject::connect(&repaint, &QTimer::timeout, &view, [&] { view.Tree()->viewport()->update(); });
    repaint.start();
    for (const auto& [kind, run] : std::vector<std::pair<int, std::function<bool()>>>{
             {emKindSaveFlash, [&] { return view.Sheet()->SaveModel().SaveToFlash(); }},
             {emKindBfmLock, [&] { return view.Sheet()->SaveModel().SetBfmLock(true); }},
             {emKindFactoryReset, [&] { return view.Sheet()->SaveModel().ResetBfm(); }},
         }) {
        SCOPED_TRACE(kind);
        prompt->Clear();
        prompt->Answer(IDOK);
        paints = 0;
        EXPECT_FALSE(run());
        // The module never answered: the command failed on the link's time-outs (its queue is
        // empty, the wait did not give up first), and the window painted meanwhile.
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->QueueLength(), 0);
        EXPECT_GE(paints.load(), 1);  // painted at all: a loaded machine may give the timer few turns
        EXPECT_TRUE(testutil::WaitFor([&] { return !prompt->Ids().empty() && prompt->Ids().back() == 57740; }, 30000));
    }
}

TEST(MonitorView, ChannelMenuTogglesItsFlags)
{
    std::array<bool, 16> flags{};
    int changes = 0;
    std::unique_ptr<QMenu> menu(g_MonitorChannelMenu(
        4, flags, [&] { ++changes; }, nullptr));
    ASSERT_EQ(menu->actions().size(), 4);
    QAction* duty = menu->findChild<QAction*>(QStringLiteral("cmd32775"));
    ASSERT_TRUE(duty);
    EXPECT_FALSE(duty->isChecked());
    duty->trigger();
    EXPECT_TRUE(flags[8 + 3]);
    EXPECT_EQ(changes, 1);
}

// An eight-channel station's diagram in a 1600 x 1000 window, in both languages: all eight
// channels on screen and no cell cut (with QUILLET_SCREENSHOT_DIR set, also its pictures as
// commissioning-qel-diagram-<language>[-200].png).
TEST(MonitorView, TheDiagramShowsEveryChannelWholeAt1600x1000)
{
    CScopedScriptedPrompt prompt;
    const int applied = g_GetStringLanguage();
    for (int language : {2052, 1033}) {
        g_SetStringTables(CStringTable(), CStringTable(), language);
        CVarnViewFixture f;
        CVarnView view(f.link, nullptr, f.host);
        ASSERT_TRUE(view.Model().AddStation(8, 2));
        CVarnConfigData* r = view.Model().Current();
        r->inputType = {3, 3, 1, 14, 26, 0, 3, 3};
        r->pv = {1498, 1803, 897, 2004, 611, -1999, 1187, 1252};
        r->mv = {350, 420, 0, 880, 120, 0, 510, 1000};
        r->rbSv = {1500, 1800, 900, 2000, 600, -2000, 1200, 1250};
        r->rbCtrl14 = 0b1011;
        r->rbCtrl58 = 0b1101;
        r->tuneState = {1, 1, 0, 1, 1, 0, 1, 1};
        view.Model().SetFilePath(QStringLiteral("/nonexistent/monitor.cfgs"));
        view.resize(1600, 1000);
        view.show();
        view.SelectPage(emPageDiagram);
        ASSERT_TRUE(view.Model().Command(ID_VARN_START));
        view.ChartPage()->SetStation(r);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        QTableWidget* grid = view.ChartPage()->Grid();
        ASSERT_EQ(grid->columnCount(), 9);
        const int right = grid->columnViewportPosition(8) + grid->columnWidth(8);
        EXPECT_LE(right, grid->viewport()->width()) << language << ": CH8 ends off screen";
        EXPECT_GE(grid->columnViewportPosition(0), 0);
        const int bottom = grid->rowViewportPosition(grid->rowCount() - 1) + grid->rowHeight(grid->rowCount() - 1);
        EXPECT_LE(bottom, grid->viewport()->height()) << language << ": rows below the page";
        const QFontMetrics fm(grid->font());
        for (int row = 0; row < grid->rowCount(); ++row) {
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QTableWidgetItem* cell = grid->item(row, c);
                if (!cell)
                    continue;
                EXPECT_LE(fm.horizontalAdvance(cell->text()) + 6, grid->columnWidth(c))
                    << language << " row " << row << " column " << c << ": " << cell->text().toStdString();
            }
        }
        const QHeaderView* header = grid->horizontalHeader();
        for (int c = 0; c < grid->columnCount(); ++c)
            EXPECT_LE(QFontMetrics(header->font()).horizontalAdvance(grid->horizontalHeaderItem(c)->text()) + 6, grid->columnWidth(c))
                << language << " header " << c;
        if (const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/commissioning-qel-diagram-%1%2.png")
                                                      .arg(language == 2052 ? QStringLiteral("zh") : QStringLiteral("en"),
                                                           qgetenv("QT_SCALE_FACTOR") == "2" ? QStringLiteral("-200") : QString())));
        }
        view.Model().StopAll();
    }
    g_SetStringTables(CStringTable(), CStringTable(), applied);
}

// The pictures: the diagram page of a monitored eight-channel station and the PID dialog, as
// qel-monitor-diagram-<language>[-200].png and qel-pid-<language>[-200].png.
TEST(MonitorView, Pictures)
{
    CScopedScriptedPrompt prompt;
    const bool taken = g_TakeQelPictures([&](const QelPictureSaver& save) {
        CVarnViewFixture f;
        CVarnView view(f.link, nullptr, f.host);
        ASSERT_TRUE(view.Model().AddStation(8, 2));
        CVarnConfigData* r = view.Model().Current();
        r->inputType = {3, 3, 1, 14, 26, 0, 3, 3};
        r->pv = {1498, 1803, 897, 2004, 611, 0, 1187, 1252};
        r->mv = {350, 420, 0, 880, 120, 0, 510, 460};
        r->curStep = {0, 0, 2, 0, 0, 0, 1, 0};
        r->rbSv = {1500, 1800, 900, 2000, 600, 0, 1200, 1250};
        r->rbCycle = {30, 30, 30, 30, 30, 30, 30, 30};
        r->rbPBand = {30, 30, 30, 30, 30, 30, 30, 30};
        r->rbITime = {240, 240, 240, 240, 240, 240, 240, 240};
        r->rbDTime = {60, 60, 60, 60, 60, 60, 60, 60};
        r->rbCtrl14 = 0b1011;
        r->rbCtrl58 = 0b1101;
        r->rbTuneBits = 0b0000'0100;
        r->tuneState = {1, 1, 0, 1, 1, 0, 1, 1};
        r->alarmState[0] = {0, 1, 0, 0, 0, 0, 0, 0};
        r->rbExecBits = 0b0000'0100;
        r->status = {0x2000, 0, 253};  // CH6: the thermocouple is broken
        view.Model().SetFilePath(QStringLiteral("/nonexistent/monitor.cfgs"));
        // Widened as a user does for eight channels (narrower, the longer entries are shortened).
        view.resize(1280, 600);
        view.show();
        view.SelectPage(emPageDiagram);
        ASSERT_TRUE(view.Model().Command(ID_VARN_START));
        view.ChartPage()->SetStation(r);
        save(view, QStringLiteral("monitor-diagram"));
        // The station stops answering: its last values greyed, since when in red.
        view.Model().OnCommandFailed(r, 1);
        save(view, QStringLiteral("monitor-diagram-lost"));
        ASSERT_TRUE(view.Model().Command(ID_VARN_START));

        CScopedModalRunner runner([&](QDialog& d) {
            d.show();
            if (d.objectName() == QLatin1String("CMonitorPid"))
                save(d, QStringLiteral("pid"));
            return int(QDialog::Rejected);
        });
        view.ChartPage()->Model().DownloadPid();
        view.Model().StopAll();
    });
    if (!taken)
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
}

}  // namespace
}  // namespace qel
