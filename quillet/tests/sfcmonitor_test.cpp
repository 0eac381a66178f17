// A running chart seen in its window through the real main window: a project whose main program
// is a chart is compiled and downloaded into nxsim started as a process, monitoring starts, and
// the chart shows which steps are active; forcing an input moves the active step.
#include "app/panes/outputbar.h"
#include "app/panes/projecttreeview.h"
#include "app/panes/workspacebar.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "editors/sfc/sfcdocs.h"
#include "editors/sfc/sfcview.h"
#include "extlib/compiler/tests/sfctestutil.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/debugdlg.h"
#include "mainframe/debugdlgmodel.h"
#include "mainframe/tabgroups.h"
#include "mainframe/tests/frametestutil.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/keyinput.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/nxsimprocess.h"
#include "tables/elemmongrid.h"
#include "tables/tabledocs.h"
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrintPreviewWidget>

namespace {

struct ChartMonitoring : quillettest::SimProjectFixture {
    CSFCDoc* doc = nullptr;
    CSFCView* view = nullptr;

    void MonitorSampleChart()
    {
        ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40"));
        const QStringList listening = sim.Output().filter(QStringLiteral("listening tcp"));
        ASSERT_FALSE(listening.isEmpty());
        CResourceCenter* store = CResourceCenter::Instance();
        store->SetInt(QStringLiteral("PlcConnMode"), emInterfaceEthernet);
        store->SetInt(QStringLiteral("EPMIP"), 0x0100007F);  // 127.0.0.1
        store->SetInt(QStringLiteral("EPMPORT"), listening.first().section(u':', -1).toInt());
        frame->ApplyDisplayAndLinkSettings();
        ASSERT_TRUE(NewProjectIn(2));  // a chart as the main program
        const tagFileProp main = Record(emFileSFC, emPOUMain);
        ASSERT_FALSE(main.strPath.isEmpty());
        {
            CSFCData chart;
            chart.m_nKind = std::uint8_t(emPOUMain);
            ASSERT_TRUE(sfctest::BuildSampleChart(model, chart));
            ASSERT_TRUE(chart.SaveFile(main.strPath));
        }
        ASSERT_TRUE(Download()) << [this] {
            QStringList texts;
            for (const tagErrorMessage& m : Page())
                texts << m.strCode + QLatin1Char(' ') + m.strText;
            return texts.join(u'\n').toStdString();
        }();
        frame->resize(1280, 800);
        frame->show();
        doc = qobject_cast<CSFCDoc*>(app->OpenProjectFile(main.nID));
        ASSERT_TRUE(doc);
        frame->ActivateDocumentWindow(doc);
        QCoreApplication::processEvents();
        view = qobject_cast<CSFCView*>(frame->GetActiveView());
        ASSERT_TRUE(view);
        ASSERT_TRUE(Run(ID_PLC_MONITOR));
        ASSERT_TRUE(frame->IsMonitoring());
    }
    // The active steps the chart shows, in key order.
    QStringList Active() const
    {
        QStringList out;
        for (const auto& [key, e] : *doc->GetSFCMap())
            if (e->IsActiveStep())
                out << e->GetSoftAddr();
        return out;
    }
    // The steps the view draws as active.
    QStringList Drawn() const
    {
        QStringList out;
        const tagSFCPaintState state = view->PaintState();
        if (state.activeKeys)
            for (std::uint32_t key : *state.activeKeys)
                out << doc->GetSFCMap()->At(key)->GetSoftAddr();
        return out;
    }
    // Pixels of the colour in the cell as the window shows it.
    int PixelsInCell(const QColor& colour, std::uint32_t row, std::uint32_t col) const
    {
        const QImage image = view->grab().toImage();
        const tagSFCRect r = view->GetModel()->CellRect(tagCoordinate(row, col));
        std::int64_t l = r.left, t = r.top, rr = r.right, b = r.bottom;
        view->LogicalToDevice(l, t);
        view->LogicalToDevice(rr, b);
        int n = 0;
        for (int y = int(t); y < int(b); ++y)
            for (int x = int(l); x < int(rr); ++x)
                n += image.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    }
    static void ForceInput(const char* address, bool on) { quillettest::ForceBit(address, on); }
    static void Settle()
    {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
    // The window of the chart closed with its tab's close button, then the chart opened again
    // with a double click on its node in the project tree.
    void CloseAndReopenFromTheTree()
    {
        const QString name = Record(emFileSFC, emPOUMain).strName;
        QWidget* close = frametest::TabCloseBox(frame, name);
        ASSERT_TRUE(close);
        const QPointer<CSFCDoc> closing = doc;
        QTest::mouseClick(close, Qt::LeftButton);
        Settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(closing) << "the chart's window closed";
        auto* pane = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        CTreeCtrlView* tree = pane ? pane->GetView() : nullptr;
        ASSERT_TRUE(tree);
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == name)
                node = *it;
        ASSERT_TRUE(node);
        tree->scrollToItem(node);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        QCoreApplication::processEvents();
        doc = qobject_cast<CSFCDoc*>(frame->GetActiveDocument());
        ASSERT_TRUE(doc) << "the chart is in front again";
        view = qobject_cast<CSFCView*>(frame->GetActiveView());
        ASSERT_TRUE(view);
    }
};

}  // namespace

TEST_F(ChartMonitoring, ForcingAnInputMovesTheActiveStep)
{
    ASSERT_NO_FATAL_FAILURE(MonitorSampleChart());
    EXPECT_TRUE(doc->IsMonitoring());
    ASSERT_TRUE(testutil::WaitFor([&] { return Active() == QStringList{"S0"}; }, 30000)) << Active().join(u' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(ForceInput("X0", true));
    EXPECT_TRUE(testutil::WaitFor([&] { return Active() == QStringList{"S20"}; }, 30000)) << Active().join(u' ').toStdString();
    EXPECT_TRUE(testutil::WaitFor([&] { return Drawn() == QStringList{"S20"}; }, 30000)) << "the view marks it";
    EXPECT_EQ(view->GetMonitorState(), 1);
    // The selective branch: X2 leads to S24.
    ASSERT_NO_FATAL_FAILURE(ForceInput("X2", true));
    EXPECT_TRUE(testutil::WaitFor([&] { return Active() == QStringList{"S24"}; }, 30000)) << Active().join(u' ').toStdString();
    frame->StopMonitoring();
    EXPECT_FALSE(doc->IsMonitoring());
    EXPECT_EQ(view->GetMonitorState(), 0);
    EXPECT_TRUE(Drawn().isEmpty());
}

// MAIN's tab closed while the chart runs and is monitored, then MAIN double-clicked in the
// project tree: the chart opened again marks its active step within a cycle of the watch, not
// only after the next change of tab.
TEST_F(ChartMonitoring, AChartReopenedWhileMonitoringMarksItsActiveStep)
{
    ASSERT_NO_FATAL_FAILURE(MonitorSampleChart());
    ASSERT_TRUE(testutil::WaitFor([&] { return Drawn() == QStringList{"S0"}; }, 30000)) << Drawn().join(u' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(CloseAndReopenFromTheTree());
    const qint64 readsAtOpen = frame->MonitorCounters().reads;
    EXPECT_TRUE(doc->IsMonitoring());
    EXPECT_TRUE(testutil::WaitFor([&] { return Drawn() == QStringList{"S0"}; }, 30000)) << Drawn().join(u' ').toStdString();
    // The read in flight when the window opened, then the first with the chart's steps.
    EXPECT_LE(frame->MonitorCounters().reads - readsAtOpen, 2);
    frame->StopMonitoring();
}

// Online modification while the chart is monitored: "LD X3" typed into S0's ladder, the chart's
// tab clicked, and the edit taken back when the mode ends. The chart opens again in front and
// marks its active step within a cycle of the watch; S0's ladder opens again behind it, without
// the line.
TEST_F(ChartMonitoring, AChartTakenBackReopensItsStepLadderAndMarksItsActiveStep)
{
    ASSERT_NO_FATAL_FAILURE(MonitorSampleChart());
    ASSERT_TRUE(testutil::WaitFor([&] { return Drawn() == QStringList{"S0"}; }, 30000)) << Drawn().join(u' ').toStdString();
    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);
    ASSERT_TRUE(frame->Router().Route(ID_PLC_ONLINE_MODIFY));
    ASSERT_TRUE(frame->IsOnlineModify());
    QTest::mouseDClick(view, Qt::LeftButton, {}, quillettest::ChartCellPoint(view, tagCoordinate(0, 0)));
    Settle();
    auto* ladder = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(ladder && ladder->GetLDDoc()->GetOwnerDoc() == doc);
    const QString ladderTitle = ladder->GetLDDoc()->GetTitle();
    ladder->setFocus();
    ladder->SetCursorCell(tagCoordinate(1, 0), TRUE);
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeLadderLine(ladder, QStringLiteral("LD X3")));
    ASSERT_TRUE(doc->IsModified());
    QTabBar* bar = frame->GetTabGroups()->TabBarOf(0);
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i).startsWith(Record(emFileSFC, emPOUMain).strName))
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    Settle();
    ASSERT_EQ(frame->GetActiveDocument(), doc);

    const QPointer<CSFCDoc> before = doc;
    (*prompt)->Clear();
    (*prompt)->Answer(IDNO);  // take the edit back
    (*prompt)->Answer(IDNO);  // no solidify
    frame->Router().Route(ID_PLC_ONLINE_MODIFY);
    ASSERT_FALSE(frame->IsOnlineModify());
    const qint64 readsAtOpen = frame->MonitorCounters().reads;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(before) << "the chart was read anew";
    doc = qobject_cast<CSFCDoc*>(frame->GetActiveDocument());
    ASSERT_TRUE(doc) << "the chart stays in front";
    view = qobject_cast<CSFCView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    EXPECT_FALSE(doc->IsModified());
    const auto parts = doc->OpenParts();
    ASSERT_EQ(parts.size(), 1u) << "S0's ladder opened again";
    auto* again = qobject_cast<CLDDoc*>(parts.begin()->second);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetTitle(), ladderTitle);
    QStringList lines;
    for (const auto& [key, e] : again->GetLDData()->m_mapElems)
        lines << e->GetWholeInstruction();
    EXPECT_FALSE(lines.contains(QStringLiteral("LD X3"))) << lines.join(u',').toStdString();
    EXPECT_TRUE(testutil::WaitFor([&] { return Drawn() == QStringList{"S0"}; }, 30000)) << Drawn().join(u' ').toStdString();
    EXPECT_LE(frame->MonitorCounters().reads - readsAtOpen, 2);
    frame->StopMonitoring();
}

// A step forced from the chart's monitoring context menu shows the forced state with the ladder's
// padlock; unforced from the same menu, the padlock goes.
TEST_F(ChartMonitoring, ContextMenuForcesAStepAndTheChartMarksIt)
{
    ASSERT_NO_FATAL_FAILURE(MonitorSampleChart());
    ASSERT_TRUE(testutil::WaitFor([&] { return Active() == QStringList{"S0"}; }, 30000)) << Active().join(u' ').toStdString();
    const std::uint32_t s20 = CSFCElemBase::GetItemKeyByCoordinate(tagCoordinate(2, 0));
    // Right click on S20, then the menu's command, its dialog answered with ON.
    const auto menuCommand = [&](UINT id, const QString& value) {
        const tagSFCRect r = view->GetModel()->CellRect(tagCoordinate(2, 0));
        std::int64_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        view->LogicalToDevice(x, y);
        const QPoint p{int(x), int(y)};
        QMouseEvent press(QEvent::MouseButtonPress, p, view->mapToGlobal(p), Qt::RightButton, Qt::RightButton, {});
        QApplication::sendEvent(view, &press);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, p, view->mapToGlobal(p));
        QApplication::sendEvent(view, &menuEvent);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "the monitoring menu pops up";
        QAction* command = nullptr;
        for (QAction* a : menu->actions())
            if (a->property("commandId").toUInt() == id)
                command = a;
        ASSERT_TRUE(command && command->isEnabled()) << id;
        CScopedModalRunner runner([&](QDialog& d) {
            auto* dlg = qobject_cast<CDebugDlg*>(&d);
            if (!dlg)
                return d.exec();
            if (!value.isEmpty())
                dlg->Grid()->Grid().SetTextMatrix(1, CDebugModel::colValue, value);
            dlg->accept();
            return dlg->result();
        });
        command->trigger();
        menu->close();
        ASSERT_TRUE(runner.Dialogs().contains(QStringLiteral("CDebugDlg"))) << id;
    };
    const auto marked = [&] {
        const tagSFCPaintState s = view->PaintState();
        return s.forcedKeys && s.forcedKeys->count(s20) != 0;
    };
    // Pixels of the padlock's colour in S20's cell as the window shows it.
    const auto padlock = [&] { return PixelsInCell(view->PaintStyle().forced, 2, 0); };
    ASSERT_NO_FATAL_FAILURE(menuCommand(ID_DEBUG_FORCE, QStringLiteral("ON")));
    EXPECT_TRUE(testutil::WaitFor([&] { return marked() && Drawn().contains(QStringLiteral("S20")); }, 30000))
        << Drawn().join(u' ').toStdString();
    EXPECT_GT(padlock(), 4);
    ASSERT_NO_FATAL_FAILURE(menuCommand(ID_DEBUG_UNFORCE, QString()));
    EXPECT_TRUE(testutil::WaitFor([&] { return !marked(); }, 30000));
    EXPECT_EQ(padlock(), 0);
    frame->StopMonitoring();
}

// While monitoring, the step under the keyboard cursor keeps the fill of its state: the active S0
// in the watch colour, the inactive S20 in the plain fill; the cursor is a frame around them.
TEST_F(ChartMonitoring, TheStepUnderTheCursorShowsWhetherItIsActive)
{
    ASSERT_NO_FATAL_FAILURE(MonitorSampleChart());
    ASSERT_TRUE(testutil::WaitFor([&] { return Drawn() == QStringList{"S0"}; }, 30000)) << Drawn().join(u' ').toStdString();
    view->setFocus();
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Left);
    ASSERT_EQ(view->GetModel()->GetCursor(), tagCoordinate(0, 0));
    ASSERT_TRUE(view->GetModel()->IsSelected(doc->GetSFCMap()->At(tagCoordinate(0, 0)).get()));
    const tagSFCPaintStyle style = view->PaintStyle();
    EXPECT_GT(PixelsInCell(style.watch, 0, 0), 100) << "the active step under the cursor";
    EXPECT_GT(PixelsInCell(style.focus, 0, 0), 20) << "the cursor's frame";
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(view->GetModel()->GetCursor(), tagCoordinate(2, 0));
    EXPECT_EQ(PixelsInCell(style.watch, 2, 0), 0);
    EXPECT_GT(PixelsInCell(style.solid, 2, 0), 100) << "the inactive step under the cursor";
    EXPECT_GT(PixelsInCell(style.watch, 0, 0), 100) << "S0 as the watch shows it";
    frame->StopMonitoring();
}

// ---- Pictures ----------------------------------------------------------------------------------

namespace {
struct ChartMonitorPictures : ChartMonitoring, ::testing::WithParamInterface<int> {
    QString folder;
    void SetUp() override
    {
        QString why;
        folder = frametest::PictureFolder(GetParam(), why);
        if (folder.isEmpty())
            GTEST_SKIP() << why.toStdString();
        language = DWORD(GetParam());
        ChartMonitoring::SetUp();
    }
    QString Name(const char* base) const
    {
        QString file = QString::fromLatin1(base) + (GetParam() == 2052 ? QStringLiteral("-zh") : QStringLiteral("-en"));
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == u"2")
            file += QStringLiteral("-200");
        return file + QStringLiteral(".png");
    }
};
}  // namespace

// The window while the chart runs in the selective branch (S24 active), and the chart's print
// preview.
TEST_P(ChartMonitorPictures, TheMonitoredChartAndItsPrintPreview)
{
    ASSERT_NO_FATAL_FAILURE(MonitorSampleChart());
    ASSERT_NO_FATAL_FAILURE(ForceInput("X0", true));
    ASSERT_NO_FATAL_FAILURE(ForceInput("X2", true));
    ASSERT_TRUE(testutil::WaitFor([&] { return Drawn() == QStringList{"S24"}; }, 30000));
    frametest::SavePicture(*frame, folder, Name("sfc-monitor"));
    frame->StopMonitoring();
    CScopedModalRunner runner([&](QDialog& d) {
        auto* preview = d.findChild<QPrintPreviewWidget*>();
        EXPECT_NE(preview, nullptr);
        if (!preview)
            return int(QDialog::Rejected);
        d.resize(820, 1160);
        d.show();
        preview->setZoomMode(QPrintPreviewWidget::FitInView);
        QApplication::processEvents();
        EXPECT_GE(preview->pageCount(), 1);
        EXPECT_TRUE(d.grab().save(QDir(folder).filePath(Name("sfc-printpreview"))));
        d.hide();
        return int(QDialog::Rejected);
    });
    view->OnFilePrintPreview();
    EXPECT_EQ(runner.Dialogs().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, ChartMonitorPictures, ::testing::Values(2052, 1033));

// The same rows forced by keys alone: Alt+D opens the Debug menu, whose Force is offered for the
// rows selected below (as with the mouse) and is chosen by its letter.
TEST_F(ChartMonitoring, TheQuickMonitorPageForcesItsSelectedRowsFromTheDebugMenuByKeys)
{
    ASSERT_NO_FATAL_FAILURE(MonitorSampleChart());
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    auto* output = qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR));
    ASSERT_TRUE(output && output->HasQuickMonitorPage());
    auto* quick = output->findChild<CElemMonView*>();
    ASSERT_TRUE(quick);
    CElemMonGrid* table = quick->Rules();
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeMonitorRows(*table, {"M100"}, QStringLiteral("ON")));
    QCoreApplication::processEvents();
    auto* gridWidget = quick->findChild<CFlexGrid*>();
    ASSERT_TRUE(gridWidget);
    QPoint header;
    for (int y = 0; y < gridWidget->viewport()->height() && header.isNull(); ++y) {
        int r = -1, c = -1;
        if (gridWidget->CellAt(QPoint(4, y), r, c) && r == 1 && c == 0)
            header = QPoint(4, y + 2);
    }
    ASSERT_FALSE(header.isNull());
    // The chart in front has nothing to force: a click on its empty corner chose no step.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 30, view->height() - 30));
    frame->UpdateCommandUI();
    QAction* shared = nullptr;
    for (QMenu* m : frame->menuBar()->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (CCommandActions::CommandId(a) == ID_DEBUG_FORCE)
                shared = a;
    ASSERT_TRUE(shared);
    ASSERT_FALSE(shared->isEnabled()) << "the chart offers no force";
    QTest::mouseClick(gridWidget->viewport(), Qt::LeftButton, {}, header);
    ASSERT_TRUE(gridWidget->hasFocus());
    frame->UpdateCommandUI();
    ASSERT_TRUE(shared->isEnabled()) << "the row below is offered";

    QTest::keyClick(frame->windowHandle(), Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(testutil::WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 5000));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    frame->UpdateCommandUI();  // the window's idle update while the menu is open
    QAction* force = nullptr;
    for (QAction* a : menu->actions())
        if (CCommandActions::CommandId(a) == ID_DEBUG_FORCE)
            force = a;
    ASSERT_TRUE(force);
    ASSERT_TRUE(force->isEnabled()) << "Force is offered for the row selected below";
    CScopedModalRunner dialogs;
    QTest::keyClick(menu, Qt::Key_F);
    EXPECT_TRUE(dialogs.Dialogs().isEmpty()) << dialogs.Dialogs().join(u' ').toStdString();
    EXPECT_TRUE(testutil::WaitFor([] { return quillettest::ReadValues({"M100"}, emGCMDataBool) == QStringList{"ON"}; }, 30000))
        << quillettest::ReadValues({"M100"}, emGCMDataBool).join(u' ').toStdString();
}

// With the chart in front, rows selected in the output pane's quick monitor page are forced by
// the toolbar's Force: the page the user works in takes the command, not the window in front.
TEST_F(ChartMonitoring, TheQuickMonitorPageForcesItsSelectedRowsFromTheToolbar)
{
    ASSERT_NO_FATAL_FAILURE(MonitorSampleChart());
    auto* output = qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR));
    ASSERT_TRUE(output && output->HasQuickMonitorPage());
    auto* quick = output->findChild<CElemMonView*>();
    ASSERT_TRUE(quick);
    CElemMonGrid* table = quick->Rules();
    CFlexGridModel& grid = table->Grid();
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeMonitorRows(*table, {"M100", "M101"}, QStringLiteral("ON")));
    QCoreApplication::processEvents();
    // Both rows selected with the mouse on their headers, as a user does.
    auto* gridWidget = quick->findChild<CFlexGrid*>();
    ASSERT_TRUE(gridWidget);
    auto headerOf = [&](int row) {
        for (int y = 0; y < gridWidget->viewport()->height(); ++y) {
            int r = -1, c = -1;
            if (gridWidget->CellAt(QPoint(4, y), r, c) && r == row && c == 0)
                return QPoint(4, y + 2);
        }
        return QPoint();
    };
    ASSERT_FALSE(headerOf(2).isNull());
    QTest::mouseClick(gridWidget->viewport(), Qt::LeftButton, {}, headerOf(1));
    QTest::mouseClick(gridWidget->viewport(), Qt::LeftButton, Qt::ShiftModifier, headerOf(2));
    ASSERT_EQ(grid.Row(), 1);
    ASSERT_EQ(grid.RowSel(), 2);
    ASSERT_EQ(frame->GetActiveView(), view) << "the chart stays in front";

    QAbstractButton* force = nullptr;
    for (const QString& barId : frame->ToolBarIds())
        if (QToolBar* bar = frame->GetToolBar(barId.toUInt()))
            for (QAction* a : bar->actions())
                if (CCommandActions::CommandId(a) == ID_DEBUG_FORCE && bar->isVisible())
                    force = qobject_cast<QAbstractButton*>(bar->widgetForAction(a));
    ASSERT_TRUE(force);
    frame->UpdateCommandUI();
    ASSERT_TRUE(force->isEnabled()) << "Force is offered for the rows selected below";
    CScopedModalRunner dialogs;
    QTest::mouseClick(force, Qt::LeftButton);
    EXPECT_TRUE(dialogs.Dialogs().isEmpty()) << "the chart's own force dialog: " << dialogs.Dialogs().join(u' ').toStdString();
    EXPECT_TRUE(testutil::WaitFor([] { return quillettest::ReadValues({"M100", "M101"}, emGCMDataBool) == QStringList{"ON", "ON"}; }, 30000))
        << quillettest::ReadValues({"M100", "M101"}, emGCMDataBool).join(u' ').toStdString();
}
