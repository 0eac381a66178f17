// A running program seen in its ladder through the real main window: the project is compiled and
// downloaded into nxsim started as a process, F9 starts monitoring, and the open ladder shows the
// controller's contact and coil states and the values under the operands as they change; a lost
// link ends monitoring with its message and the ladder can be edited again. With
// QUILLET_SCREENSHOT_DIR set, pictures of the window with a running timer are written.
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "platform/widgets/commandactions.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/nxsimprocess.h"
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QPainter>
#include <QScrollBar>

namespace {

// X0 drives the coil Y0 and the timer T0 (3 s); the timer's contact drives Y1, its value goes to
// D0, D0 from 1 s on drives Y2, and M10 is on while X0 is off.
const QStringList kTimerProgram = {"LD X0",       "OUT Y0",  "TMR T0 K30", "LD T0", "OUT Y1", "LD SM0",
                                   "MOV T0 D0",   "LD>= D0 K10", "OUT Y2",  "LDI X0", "OUT M10", "END"};

// Counts the paint events of a widget.
struct CPaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct LadderMonitoring : quillettest::SimProjectFixture {
    CLDView* view = nullptr;

    // The timer program downloaded and running, its ladder in front of a window on the screen,
    // and F9 given.
    void MonitorTimerProgram()
    {
        ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40"));
        // The frame's own link settings name the simulator, as the link settings dialog leaves them.
        const QStringList listening = sim.Output().filter(QStringLiteral("listening tcp"));
        ASSERT_FALSE(listening.isEmpty());
        CResourceCenter* store = CResourceCenter::Instance();
        store->SetInt(QStringLiteral("PlcConnMode"), emInterfaceEthernet);
        store->SetInt(QStringLiteral("EPMIP"), 0x0100007F);  // 127.0.0.1
        store->SetInt(QStringLiteral("EPMPORT"), listening.first().section(u':', -1).toInt());
        frame->ApplyDisplayAndLinkSettings();
        ASSERT_TRUE(NewProjectIn(0));
        const tagFileProp main = Record(emFileLD, emPOUMain);
        Write(main, kTimerProgram);
        Write(Record(emFileLD, emPOUSubroutine), {"LD SM0", "MOV K1 D100", "SRET"});
        ASSERT_TRUE(Download()) << [this] {
            QStringList texts;
            for (const tagErrorMessage& m : Page())
                texts << m.strText;
            return texts.join(u'\n').toStdString();
        }();
        frame->resize(1280, 800);
        frame->show();
        CDocument* doc = app->OpenProjectFile(main.nID);
        ASSERT_TRUE(doc);
        frame->ActivateDocumentWindow(doc);
        QCoreApplication::processEvents();
        view = qobject_cast<CLDView*>(frame->GetActiveView());
        ASSERT_TRUE(view);
        ASSERT_TRUE(Run(ID_PLC_MONITOR));
        ASSERT_TRUE(frame->IsMonitoring());
    }
    // The element whose instruction is the text ("OUT Y0"); fails the test when there is none.
    LDElemPtr Elem(const QString& instruction) const
    {
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->GetWholeInstruction() == instruction)
                return e;
        ADD_FAILURE() << "no element " << instruction.toStdString();
        return nullptr;
    }
    // What the ladder shows of an element's operand: its value text, empty before the first read.
    static QString Shown(const LDElemPtr& e, std::size_t operand = 0)
    {
        if (!e || operand >= e->GetAddrList().size() || !e->GetAddrList()[operand].bValueRead)
            return {};
        return e->GetAddrList()[operand].strValue;
    }
    static void WriteX0(bool on)
    {
        CSoftAddrMap map;
        tagSoftAddr r;
        r.strAddr = QStringLiteral("X0");
        r.nDataType = emGCMDataBool;
        r.strValue = on ? QStringLiteral("ON") : QStringLiteral("OFF");
        map.AddElem(r);
        ASSERT_EQ(CCommunicater::WriteElemValue(&map, 0, nullptr, emExecuteBlock, emCommandLevelNormal), 1);
    }
    // Pixels in the power colour that the view draws in a row of the ladder, right of its margin.
    int PoweredPixels(std::uint32_t row) const
    {
        QImage img(view->GetClientRect().size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        view->render(&img, {}, QRegion(view->GetClientRect()));
        const CLDEditEngine& engine = view->GetLDDoc()->GetEngine();
        std::int64_t left = engine.GetLeftMargin(), top = engine.GetRowTop(row), right = 0, bottom = engine.GetRowTop(row + 1);
        view->LogicalToDevice(left, top);
        view->LogicalToDevice(right, bottom);
        const QColor power = view->GetDrawStyle().power;
        int n = 0;
        for (int y = int(std::max<std::int64_t>(top, 0)); y < std::min<std::int64_t>(bottom, img.height()); ++y)
            for (int x = int(left) + 4; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += qAbs(c.red() - power.red()) < 30 && qAbs(c.green() - power.green()) < 30 && qAbs(c.blue() - power.blue()) < 30;
            }
        return n;
    }
};

}  // namespace

TEST_F(LadderMonitoring, TheLadderFollowsTheControllerUntilTheLinkIsLost)
{
    ASSERT_NO_FATAL_FAILURE(MonitorTimerProgram());
    EXPECT_EQ(view->GetViewMode(), int(emViewMonitor));
    EXPECT_TRUE(view->IsEditBlocked());
    const LDElemPtr x0 = Elem("LD X0"), y0 = Elem("OUT Y0"), tmr = Elem("TMR T0 K30"), t0 = Elem("LD T0"), y1 = Elem("OUT Y1"),
                    mov = Elem("MOV T0 D0"), y2 = Elem("OUT Y2"), nc = Elem("LDI X0"), m10 = Elem("OUT M10");
    ASSERT_TRUE(x0 && y0 && tmr && t0 && y1 && mov && y2 && nc && m10);

    // X0 off: nothing on in the first rung, the timer stands at 0, M10 on through the closed contact.
    ASSERT_TRUE(testutil::WaitFor([&] { return Shown(m10) == u"ON"; }, 30000)) << "values arrive through the frame's cycle";
    EXPECT_EQ(Shown(x0), "OFF");
    EXPECT_EQ(Shown(y0), "OFF");
    EXPECT_EQ(Shown(tmr), "0");
    EXPECT_EQ(Shown(mov, 1), "0");
    EXPECT_EQ(Shown(y2), "OFF");
    EXPECT_EQ(Shown(nc), "OFF");
    const int idleRow0 = PoweredPixels(x0->m_nRow);

    // X0 on in the controller: the contact closes, Y0 comes on, the timer runs and D0 follows it,
    // the comparison lets Y2 on from 1 s, the timer's contact Y1 from 3 s; M10 goes off.
    CPaintCounter counter;
    view->installEventFilter(&counter);
    ASSERT_NO_FATAL_FAILURE(WriteX0(true));
    ASSERT_TRUE(testutil::WaitFor([&] { return Shown(x0) == u"ON" && Shown(y0) == u"ON"; }, 30000));
    EXPECT_TRUE(testutil::WaitFor([&] { return Shown(m10) == u"OFF"; }, 30000));
    EXPECT_GT(counter.paints, 0) << "the view painted the new states";
    EXPECT_GT(PoweredPixels(x0->m_nRow), idleRow0 + 100) << "the closed contact and the powered wires of the first rung";
    EXPECT_TRUE(x0->m_nPowerFlow & CLDElement::emPowerOut);
    ASSERT_TRUE(testutil::WaitFor([&] { return Shown(tmr).toInt() > 0; }, 30000));
    const int first = Shown(tmr).toInt();
    ASSERT_TRUE(testutil::WaitFor([&] { return Shown(tmr).toInt() >= first + 3; }, 30000)) << "the timer's value grows";
    EXPECT_NEAR(Shown(mov, 1).toInt(), Shown(tmr).toInt(), 3) << "D0 follows T0";
    EXPECT_TRUE(testutil::WaitFor([&] { return Shown(y2) == u"ON"; }, 30000));
    EXPECT_TRUE(testutil::WaitFor([&] { return Shown(t0) == u"ON" && Shown(y1) == u"ON"; }, 30000));
    EXPECT_GE(Shown(tmr).toInt(), 30);
    view->removeEventFilter(&counter);

    // Zoomed in, the view shows the first rungs only. F9 ends monitoring (every list emptied) and
    // starts it again: X0 off resets the timer in view, while M10 further down is not watched
    // until the view is scrolled to it.
    view->SetZoom(200);
    view->VerticalBar()->setValue(0);
    QCoreApplication::processEvents();
    ASSERT_LT(view->GetVisibleRect().bottom, view->GetLDDoc()->GetEngine().GetRowTop(m10->m_nRow));
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_FALSE(frame->IsMonitoring());
    EXPECT_TRUE(x0->GetAddrList().empty() && m10->GetAddrList().empty());
    ASSERT_NO_FATAL_FAILURE(WriteX0(false));
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_TRUE(frame->IsMonitoring());
    EXPECT_TRUE(testutil::WaitFor([&] { return Shown(x0) == u"OFF" && Shown(tmr) == u"0" && Shown(y0) == u"OFF"; }, 30000));
    const qint64 reads = frame->MonitorCounters().reads;
    ASSERT_TRUE(testutil::WaitFor([&] { return frame->MonitorCounters().reads >= reads + 2; }, 30000));
    EXPECT_TRUE(m10->GetAddrList().empty()) << "rows out of view are not watched";
    view->VerticalBar()->setValue(view->VerticalBar()->maximum());
    EXPECT_TRUE(testutil::WaitFor([&] { return Shown(m10) == u"ON"; }, 30000)) << "scrolled into view, M10 joins the watch list";
    view->SetZoom(100);
    view->VerticalBar()->setValue(0);
    QCoreApplication::processEvents();

    // The controller goes away: monitoring ends with its message, the ladder draws and edits as
    // before and watches nothing.
    CErrorCenter::Instance()->ClearAllMessage();
    sim.Kill();
    ASSERT_TRUE(testutil::WaitFor([&] { return !frame->IsMonitoring(); }, 30000));
    // Beside the monitoring message only the link's own notice that the Ethernet link dropped.
    QStringList page = frametest::CommPageTexts();
    EXPECT_EQ(page.removeAll(g_FormatCommResult(4, QStringLiteral("监控")).text), 1);
    page.removeAll(g_FormatCommResult(10, QString()).text);
    EXPECT_TRUE(page.isEmpty()) << page.join(u'\n').toStdString();
    EXPECT_EQ(view->GetViewMode(), int(emViewEdit));
    EXPECT_FALSE(view->IsEditBlocked());
    EXPECT_FALSE(view->GetLDDoc()->IsReadOnly());
    EXPECT_TRUE(x0->GetAddrList().empty() && tmr->GetAddrList().empty());
    EXPECT_EQ(PoweredPixels(x0->m_nRow), 0);
}

// In online modification the ladder can be edited while it shows values: an operand replaced
// in the view is verified at the next fill and its new address is watched, the rest goes on.
TEST_F(LadderMonitoring, AnOperandEditedInOnlineModificationIsWatchedAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(MonitorTimerProgram());
    const LDElemPtr m10 = Elem("OUT M10"), y0 = Elem("OUT Y0");
    ASSERT_TRUE(testutil::WaitFor([&] { return Shown(m10) == u"ON"; }, 30000));
    (*prompt)->Answer(IDYES);
    frame->Router().Route(ID_PLC_ONLINE_MODIFY);
    ASSERT_TRUE(frame->IsOnlineModify());
    EXPECT_FALSE(view->IsEditBlocked());
    EXPECT_EQ(view->GetViewMode(), int(emViewMonitor));

    ASSERT_EQ(view->ReplaceAll(QStringLiteral("M10"), QStringLiteral("M11"), TRUE, FALSE, TRUE), 1);
    EXPECT_EQ(m10->GetWholeInstruction(), "OUT M11");
    auto watched = [&] { return m10->GetAddrList().empty() ? QString() : m10->GetAddrList().front().strAddr; };
    EXPECT_TRUE(testutil::WaitFor([&] { return watched() == u"M11" && Shown(m10) == u"OFF"; }, 30000))
        << watched().toStdString() << " " << Shown(m10).toStdString();
    ASSERT_NO_FATAL_FAILURE(WriteX0(true));
    EXPECT_TRUE(testutil::WaitFor([&] { return Shown(y0) == u"ON"; }, 30000)) << "the other elements keep following";
}

// ---- Pictures ----------------------------------------------------------------------------------

namespace {
struct LadderMonitorPictures : LadderMonitoring, ::testing::WithParamInterface<int> {
    QString folder;
    void SetUp() override
    {
        QString why;
        folder = frametest::PictureFolder(GetParam(), why);
        if (folder.isEmpty())
            GTEST_SKIP() << why.toStdString();
        language = DWORD(GetParam());
        LadderMonitoring::SetUp();
    }
};
}  // namespace

// The window while monitoring, with the timer running: X0 on, T0 counting, Y2 on by the
// comparison, Y1 not yet on.
TEST_P(LadderMonitorPictures, TheWindowWithARunningTimer)
{
    ASSERT_NO_FATAL_FAILURE(MonitorTimerProgram());
    // Wide enough for the whole rungs beside the docked panes (outputs stand in the last column).
    frame->resize(1920, 1000);
    ASSERT_NO_FATAL_FAILURE(WriteX0(true));
    const LDElemPtr tmr = Elem("TMR T0 K30"), y2 = Elem("OUT Y2");
    ASSERT_TRUE(testutil::WaitFor([&] {
        const int t = Shown(tmr).toInt();
        return t >= 14 && t <= 26 && Shown(y2) == u"ON";
    }, 30000));
    QString file = GetParam() == 2052 ? QStringLiteral("ladder-monitor-zh") : QStringLiteral("ladder-monitor-en");
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == u"2")
        file += QStringLiteral("-200");
    frametest::SavePicture(*frame, folder, file + QStringLiteral(".png"));
}

INSTANTIATE_TEST_SUITE_P(Languages, LadderMonitorPictures, ::testing::Values(2052, 1033));


// Monitoring, the cursor on the input contact X0: Debug → Write… is greyed and says why, in its
// prompt and tip, and on the status line when the user presses its letter in the opened menu; on
// the coil Y0 it is offered and says nothing of the kind.
TEST_F(LadderMonitoring, AGreyedWriteOnAnInputSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(MonitorTimerProgram());
    const LDElemPtr x0 = Elem("LD X0"), y0 = Elem("OUT Y0");
    ASSERT_TRUE(x0 && y0);
    view->setFocus();
    view->SetCursorCell(tagCoordinate(x0->m_nRow, x0->m_nCol), TRUE);
    frame->UpdateCommandUI();
    QAction* write = frame->Actions()->Action(ID_DEBUG_WRITE);
    const QString why = g_DialogText(QStringLiteral("输入（X）不能写入：请用强制"));
    EXPECT_FALSE(write->isEnabled());
    EXPECT_TRUE(write->toolTip().contains(why)) << write->toolTip().toStdString();

    // The Debug menu opened from the menu bar, W typed in it.
    QMenu* debug = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(write))
            debug = top->menu();
    ASSERT_TRUE(debug);
    frame->statusBar()->clearMessage();
    frame->menuBar()->setActiveAction(debug->menuAction());
    ASSERT_TRUE(testutil::WaitFor([&] { return debug->isVisible(); }, 5000));
    QTest::keyClick(debug, Qt::Key_W);
    EXPECT_TRUE(frame->statusBar()->currentMessage().contains(why)) << frame->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(debug->isVisible()) << "the greyed item ran nothing";
    debug->close();

    view->SetCursorCell(tagCoordinate(y0->m_nRow, y0->m_nCol), TRUE);
    frame->UpdateCommandUI();
    EXPECT_TRUE(write->isEnabled());
    EXPECT_FALSE(write->toolTip().contains(why));
}
