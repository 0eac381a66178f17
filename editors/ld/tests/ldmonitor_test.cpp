// The ladder while the controller is monitored: which elements its view puts into the watch
// buffer, the values and power flow that come back, the monitor mode, editing while monitoring,
// and a running program in nxsim seen through the ladder.
#include "app/framesvc.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldmonitor.h"
#include "editors/ld/ldview.h"
#include "editors/ld/tests/ldtestutil.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/elemformat.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "sim/tests/cmpfixture.h"
#include "mainframe/tests/simprocess.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include "platform/testing/testpaths.h"

using namespace ldtest;

namespace {

struct CMonFrame : CMainFrameServices {
    QWidget window;
    bool monitoring = false;
    bool online = false;
    QWidget* GetWindow() override { return &window; }
    bool IsMonitoring() const override { return monitoring; }
    bool IsOnlineModify() const override { return online; }
};

using ldtest::UseLanguage;

// Waits, serving events, until the condition holds (ms only ends a hang).
bool WaitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

// "D100:INT" for every element of the buffer, sorted.
QStringList Entries(const CMonitElemBuffer& buffer)
{
    QStringList out;
    for (const tagSoftAddr& e : buffer.GetElemList(nullptr))
        out << e.strAddr + u':' + CElemValueText::DataTypeText(e.nDataType);
    out.sort();
    return out;
}

// Answers a read: the values by decimal address ("X8" → "ON"); elements not named read as invalid.
void Answer(CMonitElemBuffer& buffer, const std::map<QString, QString>& values)
{
    std::uint32_t version = 0;
    const QVector<tagSoftAddr> list = buffer.GetElemList(&version);
    QVector<QString> texts;
    QVector<int> valid;
    for (const tagSoftAddr& e : list) {
        auto it = values.find(e.strAddr);
        texts << (it == values.end() ? QString() : it->second);
        valid << (it == values.end() ? 0 : 1);
    }
    ASSERT_TRUE(buffer.SetElemValues(version, texts, valid));
}

// A ladder document bound to the NX20 model, shown in its view, with a main frame that says
// whether it monitors.
struct Monitored {
    CStrovikApp app;
    CScopedScriptedPrompt prompt;
    CMonFrame frame;
    CLDDoc doc;
    CLDView* view = nullptr;
    explicit Monitored(const QString& ladder, QSize size = {1200, 600})
    {
        g_SetProgramFolder(g_TestBinDir());
        UseLanguage(2052);
        EXPECT_TRUE(app.CreateModelQueryers(g_fGetConfigPath() + QStringLiteral("/NX20.so")));
        app.SetMainFrame(&frame);
        Load(*doc.GetLDData(), ladder);
        doc.GetEngine().InvalidateRowLayout();
        view = new CLDView;
        view->SetDocument(&doc);
        view->resize(size);
        view->OnInitialUpdate();
        view->show();
        QApplication::processEvents();
    }
    ~Monitored()
    {
        delete view;
        app.SetMainFrame(nullptr);
        g_SetStringTables({}, {});
    }
    void Monitor(bool on)
    {
        frame.monitoring = on;
        doc.SetMonitorMode(on);
    }
    QStringList Watched()
    {
        CMonitElemBuffer buffer;
        EXPECT_TRUE(doc.FillMonitorBuffer(&buffer));
        return Entries(buffer);
    }
    LDElemPtr At(std::uint32_t row, std::uint32_t col) const { return doc.GetEngine().GetElem(row, col); }
    int Posts() const { return doc.GetEngine().m_nWatchPosts; }
};

// A verifier that counts its calls and refuses what the fake verifier refuses.
struct CCountingVerifier : CFakeVerifier {
    int calls = 0;
    BOOL Verify(const QString& line, tagCheckResult& r, int a, int b) override
    {
        ++calls;
        return CFakeVerifier::Verify(line, r, a, b);
    }
};

}  // namespace

TEST(LDMonitor, OperandsAreWatchedAsTheControllerNumbersAndTypesThem)
{
    struct Case {
        const char* token;
        QStringList watched;
    };
    const Case cases[] = {
        {"X10", {"X8:BOOL"}},                       // octal in the ladder, decimal on the link
        {"/Y17", {"Y15:BOOL"}},
        {"T5", {"T5:BOOL"}},                        // a timer contact
        {"[TMR_T5_K100]", {"T5:INT"}},              // a timer's current value; constants are not read
        {"[MOV_K10_D100]", {"D100:INT"}},
        {"[DMOV_D0_D200]", {"D0:DINT", "D200:DINT"}},
        {"<LD>=_D7_K5>", {"D7:INT"}},
        {"<LDD<_D8_D10>", {"D10:DINT", "D8:DINT"}},
        {"(M100)", {"M100:BOOL"}},
    };
    Monitored m(QStringLiteral("X0"));
    m.Monitor(true);
    for (const Case& c : cases) {
        Load(*m.doc.GetLDData(), QString::fromLatin1(c.token));
        m.doc.GetEngine().InvalidateRowLayout();
        EXPECT_EQ(m.Watched(), c.watched) << c.token;
    }
}

TEST(LDMonitor, OnlyTheRowsInViewAreWatchedAndScrollingTellsTheMainWindow)
{
    QStringList rows;
    for (int r = 0; r < 200; ++r)
        rows << QStringLiteral("M%1 [MOV_K1_D%1]").arg(r);
    Monitored m(rows.join(QStringLiteral(" / ")));
    m.Monitor(true);
    QStringList top = m.Watched();
    EXPECT_TRUE(top.contains("M0:BOOL") && top.contains("D0:INT"));
    EXPECT_FALSE(top.contains("M199:BOOL"));
    EXPECT_LT(top.size(), 40) << "a window shows a few rows, not the program";

    const int before = m.Posts();
    m.view->ScrollToPosition(0, std::int64_t(1) << 40);
    EXPECT_GT(m.Posts(), before) << "a scroll while monitoring changes the watch list";
    const QStringList bottom = m.Watched();
    EXPECT_TRUE(bottom.contains("M199:BOOL") && bottom.contains("D199:INT"));
    EXPECT_FALSE(bottom.contains("M0:BOOL"));

    // A resized, a zoomed and a hidden view change what is watched too; a hidden one watches nothing.
    int n = m.Posts();
    m.view->resize(1200, 300);
    EXPECT_GT(m.Posts(), n);
    n = m.Posts();
    m.view->SetZoom(50);
    EXPECT_GT(m.Posts(), n);
    m.view->hide();
    CMonitElemBuffer none;
    EXPECT_FALSE(m.doc.FillMonitorBuffer(&none));
    EXPECT_FALSE(m.doc.ReadMonitorBuffer(&none));
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_FALSE(m.doc.FillMonitorBuffer(nullptr));
}

TEST(LDMonitor, CellRangesOfTheView)
{
    CLDEditEngine engine;
    Load(*engine.GetLDData(), QStringLiteral("X0 X1 (Y0) / X2| / X3 (Y1) / X4 (Y2)"));
    engine.SetLeftMargin(40);
    engine.InvalidateRowLayout();
    CLDMonitorExchange ex(engine);
    const int W = CLDElement::m_nGridWidth, H = CLDElement::m_nGridHeight;
    // The margin is not a column; the row of the top edge is the first row.
    tagLDCellRange c = ex.VisibleCells({0, H + 2, 40 + 3 * W, 3 * H - 1});
    ASSERT_FALSE(c.empty);
    EXPECT_EQ(c.firstRow, 1u);
    EXPECT_EQ(c.lastRow, 2u);
    EXPECT_EQ(c.firstCol, 0u);
    EXPECT_EQ(c.lastCol, 2u);
    EXPECT_TRUE(ex.VisibleCells({0, 0, 0, 100}).empty);
    // Row 1 is wired to row 2: a view starting at row 2 watches row 1 as well, for its power.
    const tagLDCellRange w = ex.WatchedCells(ex.VisibleCells({0, 2 * H, 40 + W, 3 * H}));
    EXPECT_EQ(w.firstRow, 1u);
    EXPECT_EQ(w.lastCol, CLDData::nMaxCol);
    // Below the last row in use nothing is watched, and a fill of nothing succeeds.
    const tagLDCellRange below = ex.WatchedCells(ex.VisibleCells({0, 50 * H, 40 + W, 60 * H}));
    EXPECT_TRUE(below.empty);
    CMonitElemBuffer buffer;
    EXPECT_TRUE(ex.Fill(below, buffer, nullptr, nullptr));
    EXPECT_EQ(buffer.GetCount(), 0);
}

TEST(LDMonitor, AnElementIsVerifiedOnlyAfterItsTextChangedAndKeepsItsListWhenRefused)
{
    CLDEditEngine engine;
    CCountingVerifier verifier;
    Load(*engine.GetLDData(), QStringLiteral("X0 (Y0)"));
    engine.InvalidateRowLayout();
    CLDMonitorExchange ex(engine);
    const tagLDCellRange all{false, 0, 0, 0, CLDData::nMaxCol};
    auto fill = [&](ICompileExecuter* v) {
        CMonitElemBuffer b;
        EXPECT_TRUE(ex.Fill(all, b, v, nullptr));
        return Entries(b);
    };
    EXPECT_EQ(fill(&verifier), (QStringList{"X0:BOOL", "Y0:BOOL"}));
    EXPECT_EQ(verifier.calls, 2);
    fill(&verifier);
    EXPECT_EQ(verifier.calls, 2) << "no check on every cycle";

    // Edited in online modification: the next fill checks the new text and watches the new address.
    LDElemPtr contact = engine.GetElem(0, 0);
    contact->SetCheckResult(Result(QStringLiteral("LD X1")), 0);
    EXPECT_EQ(fill(&verifier), (QStringList{"X1:BOOL", "Y0:BOOL"}));
    EXPECT_EQ(verifier.calls, 3);

    // A refused text or no verifier: the old list stays in use and the check is tried again.
    contact->m_strText = QStringLiteral("Q7");
    contact->m_bRecheck = 1;
    EXPECT_EQ(fill(&verifier), (QStringList{"X1:BOOL", "Y0:BOOL"}));
    EXPECT_EQ(contact->m_bRecheck, 1);
    EXPECT_EQ(fill(nullptr), (QStringList{"X1:BOOL", "Y0:BOOL"}));
    EXPECT_EQ(contact->m_bRecheck, 1);
    contact->m_strText = QStringLiteral("X2");
    EXPECT_EQ(fill(&verifier), (QStringList{"X2:BOOL", "Y0:BOOL"}));
    EXPECT_EQ(contact->m_bRecheck, 0);

    // The force table marks the forced operand; the write and force dialogs get the operands.
    CMonitElemBuffer b;
    ASSERT_TRUE(ex.Fill(all, b, &verifier, nullptr));
    Answer(b, {{"X2", "ON"}, {"Y0", "ON"}});
    CForceTable forces;
    tagSoftAddr y0;
    y0.strAddr = QStringLiteral("Y0");
    y0.strValue = QStringLiteral("ON");
    forces.AddForceAddr(y0);
    EXPECT_TRUE(ex.Read(all, b, &forces));
    EXPECT_EQ(engine.GetElem(0, 1)->GetAddrList().at(0).nForceState, int(CForceTable::emForced));
    EXPECT_EQ(contact->GetAddrList().at(0).nForceState, 0);
    EXPECT_FALSE(ex.Read(all, b, &forces)) << "nothing changed";
    CSoftAddrMap operands;
    contact->AppendToMap(&operands);
    ASSERT_EQ(operands.GetCount(), 1);
    EXPECT_EQ(operands.GetItems().begin()->second->strValue, "ON");
}

TEST(LDMonitor, ValuesAndPowerFlowFollowTheRead)
{
    // Row 0 and 1: (X0 or X2) and X1 drive Y0. Row 2: not X3, D0 > 5, inverted, drives Y1.
    Monitored m(QStringLiteral("X0 X1| (Y0) / X2 / /X3 <LD>_D0_K5> . . ~ (Y1) / M0 [MOV_K7_D1] ."));
    m.Monitor(true);
    struct Case {
        const char *x0, *x2, *x1, *x3, *d0;
        bool y0Powered, x2Out, compareOut, y1Powered;
    };
    const Case cases[] = {
        {"ON", "OFF", "ON", "OFF", "9", true, false, true, false},
        {"OFF", "ON", "ON", "OFF", "5", true, true, false, true},
        {"OFF", "OFF", "ON", "ON", "9", false, false, false, true},
        {"ON", "OFF", "OFF", "OFF", "-3", false, false, false, true},
    };
    for (const Case& c : cases) {
        CMonitElemBuffer buffer;
        ASSERT_TRUE(m.doc.FillMonitorBuffer(&buffer));
        Answer(buffer, {{"X0", c.x0}, {"X2", c.x2}, {"X1", c.x1}, {"X3", c.x3}, {"D0", c.d0}, {"Y0", "OFF"}, {"D1", "7"}});
        ASSERT_TRUE(m.doc.ReadMonitorBuffer(&buffer));
        const std::string what = std::string(c.x0) + c.x2 + c.x1 + c.x3 + c.d0;
        EXPECT_EQ(bool(m.At(0, 2)->m_nPowerFlow & CLDElement::emPowerIn), c.y0Powered) << what;
        EXPECT_EQ(bool(m.At(1, 0)->m_nPowerFlow & CLDElement::emPowerOut), bool(c.x2Out)) << what;
        EXPECT_EQ(bool(m.At(2, 1)->m_nPowerFlow & CLDElement::emPowerOut), c.compareOut) << what;
        EXPECT_EQ(bool(m.At(2, 5)->m_nPowerFlow & CLDElement::emPowerIn), c.y1Powered) << what;
        EXPECT_EQ(m.At(3, 1)->GetAddrList().at(1).strValue, "7");
        EXPECT_FALSE(m.At(3, 0)->GetAddrList().at(0).bValueRead) << "M0 was not answered";
    }
}

TEST(LDMonitor, LeavingMonitoringEmptiesTheListsAndRestartingRebuildsTheVisibleOnes)
{
    QStringList rows;
    for (int r = 0; r < 120; ++r)
        rows << QStringLiteral("X%1 (M%2)").arg(r % 8).arg(r);
    Monitored m(rows.join(QStringLiteral(" / ")));
    m.Monitor(true);
    EXPECT_EQ(m.view->GetViewMode(), int(emViewMonitor));
    m.Watched();
    EXPECT_FALSE(m.At(0, 1)->GetAddrList().empty());
    const int posts = m.Posts();
    m.Monitor(false);
    EXPECT_EQ(m.view->GetViewMode(), int(emViewEdit));
    EXPECT_GT(m.Posts(), posts) << "switching off tells the main window";
    for (const auto& [key, e] : m.doc.GetLDData()->m_mapElems) {
        EXPECT_TRUE(e->GetAddrList().empty());
        EXPECT_EQ(e->m_bRecheck, 1);
    }
    m.Monitor(true);
    m.Watched();
    EXPECT_FALSE(m.At(0, 1)->GetAddrList().empty());
    EXPECT_TRUE(m.At(119, 1)->GetAddrList().empty()) << "rows out of view are not checked";
    CLDView opened;
    EXPECT_EQ(opened.GetViewMode(), int(emViewMonitor)) << "a window opened while monitoring";
}

TEST(LDMonitor, EditingWaitsForOnlineModificationWhileMonitoring)
{
    Monitored m(QStringLiteral("X0 (Y0)"));
    m.Monitor(true);
    m.view->SetCursorCell(tagCoordinate(1, 0), TRUE);
    auto typeL = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_L, {}, QStringLiteral("l"));
        QApplication::sendEvent(m.view, &press);
        return m.view->IsInputBoxOpen();
    };
    EXPECT_TRUE(m.view->IsEditBlocked());
    EXPECT_FALSE(typeL());
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, {});
    m.view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    QApplication::sendEvent(m.view, &del);
    EXPECT_EQ(Dump(*m.doc.GetLDData()), "X0 (Y0)");
    EXPECT_FALSE(m.view->CanDropInstruction(QStringLiteral("LD"), 0, 0));

    m.frame.online = true;
    EXPECT_FALSE(m.view->IsEditBlocked());
    m.view->SetCursorCell(tagCoordinate(1, 0), TRUE);
    EXPECT_TRUE(typeL());
    EXPECT_EQ(m.view->GetViewMode(), int(emViewMonitor)) << "the values keep showing while editing";
}

TEST(LDMonitor, TheMonitorModeDrawsClosedContactsPoweredWiresAndValues)
{
    Monitored m(QStringLiteral("X0 (Y0) / /X1 [MOV_K7_D1234] ."));
    const QColor power = m.view->GetDrawStyle().power;
    auto paint = [&] {
        QImage img(m.view->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        m.view->render(&img);
        return img;
    };
    auto count = [](const QImage& img, auto pred) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += pred(img.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    auto isPower = [&](const QColor& c) { return qAbs(c.red() - power.red()) < 30 && qAbs(c.green() - power.green()) < 30 && qAbs(c.blue() - power.blue()) < 30; };
    auto isValue = [&](const QColor& c) { return c.blue() > c.red() + 80 && c.blue() > c.green() + 40; };
    const QImage edit = paint();
    EXPECT_EQ(count(edit, isPower), 0);

    m.Monitor(true);
    CMonitElemBuffer buffer;
    ASSERT_TRUE(m.doc.FillMonitorBuffer(&buffer));
    Answer(buffer, {{"X0", "ON"}, {"Y0", "ON"}, {"X1", "ON"}, {"D1234", "-1234"}});
    ASSERT_TRUE(m.doc.ReadMonitorBuffer(&buffer));
    m.doc.RedrawMonitorValues();
    const QImage on = paint();
    // Row 0 conducts and its coil is on; row 1's closed contact is open (X1 on) and carries no power beyond it.
    const int rowH = int(CLDElement::m_nGridHeight);
    const QImage row0 = on.copy(0, 0, on.width(), rowH), row1 = on.copy(0, rowH, on.width(), rowH);
    EXPECT_GT(count(row0, isPower), 200);
    EXPECT_GT(count(row1, isPower), 0) << "the wire into the closed contact carries power";
    EXPECT_LT(count(row1, isPower), count(row0, isPower) / 2);
    EXPECT_GT(count(row1, isValue), 30) << "the value under D1234";

    Answer(buffer, {{"X0", "OFF"}, {"Y0", "OFF"}, {"X1", "OFF"}, {"D1234", "0"}});
    ASSERT_TRUE(m.doc.ReadMonitorBuffer(&buffer));
    const QImage off = paint();
    EXPECT_LT(count(off.copy(0, 0, off.width(), rowH), isPower), count(row0, isPower));
}

// ---- Against nxsim running the program ---------------------------------------------------------

namespace {

// A timer that runs in a cycle of 10 s, its current value copied to D0, Y0 on in the second half
// of the cycle, Y1 = X0 or Y0, M10 = not Y0.
const char* const kTimerIL = "LD SM0\nTMR T0 K100\nLD T0\nRST T0\nLD SM0\nMOV T0 D0\nLD>= D0 K50\nOUT Y0\n"
                             "LD X0\nOR Y0\nOUT Y1\nLDI Y0\nOUT M10\nEND";
QString TimerLadder()
{
    return QStringLiteral("#定时器_T0_循环计时_10_秒，当前值送_D0/后半周期_Y0_接通，Y1_=_X0_或_Y0"
                          " / SM0 [TMR_T0_K100] . / T0 [RST_T0] / SM0 [MOV_T0_D0] ."
                          " / <LD>=_D0_K50> . . H (Y0) / X0 H| H H (Y1) / Y0 / /Y0 H H H (M10)");
}

struct SimRoad : ::testing::Test {
    CSimProcess sim;
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start());
        QString why;
        const std::map<QString, QByteArray> files = simcmp::Compile(QString::fromLatin1(kTimerIL), QStringLiteral("NX20"), &why);
        ASSERT_FALSE(files.empty()) << why.toStdString();
        QFile f(dir.filePath(QStringLiteral("PLCAPP.UCD")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(files.at(QStringLiteral("PLCAPP.UCD")));
        f.close();
        ASSERT_EQ(CCommunicater::Download(f.fileName(), emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal), 1);
        ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    }
    void TearDown() override { CCommunicater::Destroy(); }
    // One cycle of the main window: the document fills the buffer, the library reads it, the
    // document takes the values.
    static void Cycle(CLDDoc& doc, CMonitElemBuffer& buffer)
    {
        buffer.ClearBuffer();
        ASSERT_TRUE(doc.FillMonitorBuffer(&buffer));
        ASSERT_EQ(CCommunicater::ReadWatchElemValue(&buffer, 0, emExecuteBlock, emCommandLevelBackground), 1);
        ASSERT_TRUE(doc.ReadMonitorBuffer(&buffer));
        doc.RedrawMonitorValues();
    }
};

QString ValueOf(const LDElemPtr& e, std::size_t operand)
{
    return e && operand < e->GetAddrList().size() ? e->GetAddrList()[operand].strValue : QStringLiteral("?");
}

}  // namespace

TEST_F(SimRoad, TheLadderShowsTheRunningTimerOfTheController)
{
    Monitored m(TimerLadder(), {1180, 620});
    m.Monitor(true);
    CMonitElemBuffer buffer;
    Cycle(m.doc, buffer);
    const int t1 = ValueOf(m.At(1, 1), 0).toInt();
    ASSERT_TRUE(WaitFor([&] {
        Cycle(m.doc, buffer);
        return ValueOf(m.At(1, 1), 0).toInt() > t1 + 2;
    }, 600000)) << "the timer's value under TMR grows as the controller counts";
    EXPECT_TRUE(m.At(1, 0)->m_nPowerFlow & CLDElement::emPowerOut) << "SM0 is on in RUN";
    const int d0 = ValueOf(m.At(3, 1), 1).toInt();
    EXPECT_NEAR(d0, ValueOf(m.At(1, 1), 0).toInt(), 3) << "D0 follows T0";
    // Y0 follows the comparison the ladder draws.
    ASSERT_TRUE(WaitFor([&] {
        Cycle(m.doc, buffer);
        const bool compare = m.At(4, 0)->m_nPowerFlow & CLDElement::emPowerOut;
        const bool y0 = ValueOf(m.At(6, 0), 0) == u"ON";
        return compare == y0 && ValueOf(m.At(7, 4), 0) == (y0 ? u"OFF" : u"ON");
    }, 600000));
}
