// A programmer's second day through the real main window: Save File on the program, data block
// and table in front, grids that move on after Enter, monitoring that follows the window in
// front, a first chart that compiles or says why at its element, online changes and downloads
// that keep the controller's values, inputs forced from a monitor table, the link test that
// can be cancelled, one row numbering. With QUILLET_SCREENSHOT_DIR set, pictures are written.
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/ldelement.h"
#include "editors/sfc/sfcdocs.h"
#include "editors/sfc/sfcview.h"
#include "extlib/compiler/tests/sfctestutil.h"
#include "extlib/gorlen/resourcecenter.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "editors/text/textview.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/flexgrid.h"
#include "quillet/tests/keyinput.h"
#include "quillet/tests/windowfixture.h"
#include "app/panes/outputlist.h"
#include "config/link/bitmapcombo.h"
#include "config/link/commsettingdlg.h"
#include "tables/crossrefgrid.h"
#include "tables/crossrefviews.h"
#include "tables/elemmongrid.h"
#include "tables/gvtgrid.h"
#include "tables/tabledocs.h"
#include "tables/tableids.h"
#include <QMouseEvent>
#include <QAction>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <pty.h>
#include <unistd.h>
#include <QThread>

namespace {

using quillettest::KeyClick;
using quillettest::KeyText;

struct SecondDay : quillettest::WindowFixture {
    SecondDay() { picturePrefix = QStringLiteral("second-day"); }
    void StartSim(const char* model) { LinkToSim(model); }
    std::string PageText() const
    {
        QStringList texts;
        for (const tagErrorMessage& m : Page())
            texts << m.strCode + QLatin1Char(' ') + m.strText;
        return texts.join(u'\n').toStdString();
    }
    // The compile page's errors as "code@row,col".
    QStringList Errors() const
    {
        QStringList out;
        for (const tagErrorMessage& m : Page())
            if (m.strCode.startsWith(u'E'))
                // A line of an element's ladder: the element's cell, then the cell in its ladder.
                out << (m.nLocationKind == 1 ? QStringLiteral("%1@%2,%3>%4,%5").arg(m.strCode).arg(m.nSfcRow).arg(m.nSfcCol).arg(m.nRow).arg(m.nCol)
                                             : QStringLiteral("%1@%2,%3").arg(m.strCode).arg(m.nRow).arg(m.nCol));
        return out;
    }
    void EnterInGrids();
    void MonitoringAfterTabSwitches();
    void FirstChart();
    // Saves the document in front with Ctrl+S: enabled while it is modified, its file written,
    // the mark gone from its title.
    void ExpectSavedWithCtrlS(const QString& path, const char* what)
    {
        EXPECT_TRUE(Title().endsWith(QStringLiteral(" *"))) << what << ": " << Title().toStdString();
        EXPECT_TRUE(Action(ID_FILE_SAVE)->isEnabled()) << what;
        const QByteArray before = Bytes(path);
        CtrlS();
        EXPECT_NE(Bytes(path), before) << what << " written";
        EXPECT_FALSE(Title().endsWith(QStringLiteral(" *"))) << what << ": " << Title().toStdString();
        EXPECT_FALSE(Action(ID_FILE_SAVE)->isEnabled()) << what << " saved";
    }
};

}  // namespace

TEST_F(SecondDay, SaveFileWritesTheModifiedProgramDataBlockAndTableInFront)
{
    ASSERT_TRUE(NewProjectIn(0));
    // A subroutine typed into.
    const tagFileProp sbr = Record(emFileLD, emPOUSubroutine);
    auto* ladder = qobject_cast<CLDView*>(Open(sbr.nID));
    ASSERT_TRUE(ladder);
    EXPECT_FALSE(Action(ID_FILE_SAVE)->isEnabled()) << "nothing to save yet";
    ladder->setFocus();
    ladder->SetCursorCell(tagCoordinate(0, 0), TRUE);
    for (const char* line : {"LD X0", "OUT Y5"})
        ASSERT_NO_FATAL_FAILURE(quillettest::TypeLadderLine(ladder, QString::fromLatin1(line)));
    ExpectSavedWithCtrlS(sbr.strPath, "SBR_1");

    // The data block.
    tagFileProp db;
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.nType == emFileDB)
            db = f;
    auto* text = dynamic_cast<CGCMTextView*>(Open(db.nID));
    ASSERT_TRUE(text);
    text->GetCtrl()->setFocus();
    KeyText(text->GetCtrl(), QStringLiteral("D0 100"));
    ExpectSavedWithCtrlS(db.strPath, "data block");

    // A monitor table with an element typed into it.
    int table = 0;
    auto* grid = NewMonitorTable(&table);
    ASSERT_TRUE(grid);
    tagFileProp mon;
    ASSERT_TRUE(app->GetProjectFile(table, mon));
    grid->GetGrid()->Grid().SetRowCol(1, 1);
    KeyText(grid->GetGrid(), QStringLiteral("D10"));
    ASSERT_TRUE(grid->GetGrid()->EditorWidget());
    KeyClick(grid->GetGrid()->EditorWidget(), Qt::Key_Return);
    ExpectSavedWithCtrlS(mon.strPath, "monitor table");
}

void SecondDay::EnterInGrids()
{
    ASSERT_TRUE(NewProjectIn(0));
    // The global variable table: name, address and comment typed one after another with Enter;
    // Enter after the comment goes on in the next row's name.
    auto* gvt = qobject_cast<CGVTView*>(Open(Record(emFileGVT, emPOUNone).nID));
    ASSERT_TRUE(gvt);
    CFlexGrid* grid = gvt->GetGrid();
    CFlexGridModel& g = grid->Grid();
    grid->setFocus();
    g.SetRowCol(1, CGVTGrid::colName);
    for (const char* cell : {"Start", "X0", "Start button", "Stop"})
        ASSERT_NO_FATAL_FAILURE(TypeCell(grid, QString::fromUtf8(cell)));
    EXPECT_EQ(g.TextMatrix(1, CGVTGrid::colName), QStringLiteral("Start"));
    EXPECT_EQ(g.TextMatrix(1, CGVTGrid::colAddress), QStringLiteral("X0"));
    EXPECT_EQ(g.TextMatrix(1, CGVTGrid::colComment), QStringLiteral("Start button"));
    EXPECT_EQ(g.TextMatrix(2, CGVTGrid::colName), QStringLiteral("Stop"));
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(2, int(CGVTGrid::colAddress)));
    Picture(QStringLiteral("grid-enter"));

    // A monitor table: Enter after the element goes on in the next row's element; rows typed
    // one below the other stay in view, and clicking the second keeps the first where it was.
    auto* mon = NewMonitorTable();
    ASSERT_TRUE(mon);
    grid = mon->GetGrid();
    CFlexGridModel& m = grid->Grid();
    m.SetRowCol(1, CElemMonGrid::colName);
    for (int row = 1; row <= 3; ++row) {
        ASSERT_NO_FATAL_FAILURE(TypeCell(grid, QStringLiteral("D%1").arg(row)));
        EXPECT_EQ(std::pair(m.Row(), m.Col()), std::pair(row + 1, int(CElemMonGrid::colName))) << row;
    }
    Settle();
    ASSERT_EQ(m.Rows(), 5);
    EXPECT_EQ(m.TopRow(), 1);
    Click(grid, 2, CElemMonGrid::colName);
    Settle();
    EXPECT_EQ(m.Row(), 2);
    EXPECT_EQ(m.TopRow(), 1) << "row 1 stays in view";
    EXPECT_TRUE(grid->CellRect(1, CElemMonGrid::colName).isValid());
}

// With F9 on, the chart shows the controller's active step after another window was in front,
// and a monitor table shows every row's value, whichever window was in front before.
void SecondDay::MonitoringAfterTabSwitches()
{
    ASSERT_NO_FATAL_FAILURE(StartSim("NX40"));
    ASSERT_TRUE(NewProjectIn(2));
    const tagFileProp main = Record(emFileSFC, emPOUMain);
    {
        CSFCData chart;
        chart.m_nKind = std::uint8_t(emPOUMain);
        ASSERT_TRUE(sfctest::BuildSampleChart(model, chart));
        ASSERT_TRUE(chart.SaveFile(main.strPath));
    }
    ASSERT_TRUE(Download()) << PageText();

    // A monitor table of three registers the controller holds as 11, 22, 33.
    for (int i = 1; i <= 3; ++i)
        ASSERT_NO_FATAL_FAILURE(quillettest::WriteWord(QStringLiteral("D%1").arg(i).toLatin1().constData(), i * 11));
    auto* mon = NewMonitorTable();
    ASSERT_TRUE(mon);
    CFlexGrid* grid = mon->GetGrid();
    CFlexGridModel& m = grid->Grid();
    m.SetRowCol(1, CElemMonGrid::colName);
    for (int row = 1; row <= 3; ++row)
        ASSERT_NO_FATAL_FAILURE(TypeCell(grid, QStringLiteral("D%1").arg(row)));
    auto values = [&] {
        QStringList out;
        for (int row = 1; row < m.Rows(); ++row)
            if (!m.TextMatrix(row, CElemMonGrid::colName).isEmpty())
                out << m.TextMatrix(row, CElemMonGrid::colValue);
        return out;
    };
    const QStringList expected{"11", "22", "33"};

    auto* chart = qobject_cast<CSFCDoc*>(app->OpenProjectFile(main.nID));
    ASSERT_TRUE(chart);
    frame->ActivateDocumentWindow(chart);
    Settle();
    auto* view = qobject_cast<CSFCView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    auto active = [&] {
        QStringList out;
        for (const auto& [key, e] : *chart->GetSFCMap())
            if (e->IsActiveStep())
                out << e->GetSoftAddr();
        return out;
    };
    auto drawn = [&] {
        QStringList out;
        const tagSFCPaintState state = view->PaintState();
        if (state.activeKeys)
            for (std::uint32_t key : *state.activeKeys)
                out << chart->GetSFCMap()->At(key)->GetSoftAddr();
        return out;
    };
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_TRUE(frame->IsMonitoring());
    ASSERT_TRUE(testutil::WaitFor([&] { return drawn() == QStringList{"S0"}; }, 30000)) << drawn().join(u' ').toStdString();

    // The step's inner ladder in front while the controller moves on to S20.
    CLDDoc* inner = chart->OpenInnerLadderAt(2 * 32);
    ASSERT_TRUE(inner);
    frame->ActivateDocumentWindow(inner);
    Settle();
    ASSERT_NO_FATAL_FAILURE(quillettest::ForceBit("X0", true));
    // Its action's output shows that the controller went on.
    LDElemPtr y0;
    for (const auto& [key, e] : inner->GetLDData()->m_mapElems)
        if (e->GetWholeInstruction() == u"OUT Y0")
            y0 = e;
    ASSERT_TRUE(y0);
    ASSERT_TRUE(testutil::WaitFor([&] { return !y0->GetAddrList().empty() && y0->GetAddrList().front().strValue == u"ON"; }, 30000));

    // The chart in front again shows S20, not the S0 it showed before.
    frame->ActivateDocumentWindow(chart);
    EXPECT_TRUE(testutil::WaitFor([&] { return drawn() == QStringList{"S20"}; }, 30000))
        << "active " << active().join(u' ').toStdString() << ", drawn " << drawn().join(u' ').toStdString();
    Picture(QStringLiteral("chart-monitored"));

    // The table in front shows every row, also after the chart was in front.
    frame->ActivateDocumentWindow(mon->GetDocument());
    EXPECT_TRUE(testutil::WaitFor([&] { return values() == expected; }, 30000)) << values().join(u' ').toStdString();
    frame->ActivateDocumentWindow(chart);
    Settle();
    frame->ActivateDocumentWindow(mon->GetDocument());
    ASSERT_NO_FATAL_FAILURE(quillettest::WriteWord("D3", 44));
    EXPECT_TRUE(testutil::WaitFor([&] { return values() == QStringList{"11", "22", "44"}; }, 30000)) << values().join(u' ').toStdString();
}

// A first chart: the main program of a new ladder project converts to an empty chart (a chart
// stands only in the main program: the step ladder may stand nowhere else); a wrong chart is
// refused by F7 with its real reason at its element, and the message leads there.
void SecondDay::FirstChart()
{
    ASSERT_TRUE(NewProjectIn(0));
    ASSERT_TRUE(Open(Record(emFileLD, emPOUSubroutine).nID));
    EXPECT_FALSE(Action(ID_CONVERT_TO_SFC)->isEnabled()) << "a subroutine takes no chart";
    const tagFileProp main = Record(emFileLD, emPOUMain);
    ASSERT_TRUE(Open(main.nID));
    EXPECT_TRUE(Action(ID_CONVERT_TO_SFC)->isEnabled());
    CErrorCenter::Instance()->ClearAllMessage();
    ASSERT_TRUE(Run(ID_CONVERT_TO_SFC));
    tagFileProp now;
    ASSERT_TRUE(app->GetProjectFile(main.nID, now));
    EXPECT_EQ(now.nType, emFileSFC) << PageText();
    EXPECT_TRUE(qobject_cast<CSFCView*>(frame->GetActiveView()));

    using E = CSFCElemBase;
    auto head = [this](CSFCData& c) {
        sfctest::Put(c, E::emInitialStep, 0, 0, "S0");
        sfctest::PutInnerLadder(model, sfctest::Put(c, E::emTransition, 1, 0), {"LD X0", "TRANS"});
    };
    struct Case {
        const char* what;
        std::function<void(CSFCData&)> draw;
        QStringList errors;
        int row, col;  // where the first message leads
        const char* says = "";  // what the message tells the user to write, as it must be typed
    };
    const Case cases[] = {
        {"a ladder block on the initial step",
         [&](CSFCData& c) {
             sfctest::PutInnerLadder(model, sfctest::Put(c, E::emLadderBlock, 0, 0, "LAD1"), {"LD X5", "OUT Y5"});
             sfctest::Put(c, E::emInitialStep, 1, 0, "S0");
             sfctest::PutInnerLadder(model, sfctest::Put(c, E::emTransition, 2, 0), {"LD X0", "TRANS"});
             sfctest::Put(c, E::emJump, 3, 0, "S0");
         },
         {"E1088@0,0"}, 0, 0},
        {"a transition without TRANS",
         [&](CSFCData& c) {
             sfctest::Put(c, E::emInitialStep, 0, 0, "S0");
             sfctest::PutInnerLadder(model, sfctest::Put(c, E::emTransition, 1, 0), {"LD X0"});
             sfctest::Put(c, E::emJump, 2, 0, "S0");
         },
         {"E1086@1,0"}, 1, 0, "缺少TRANS指令"},
        {"a step action on the rail",
         [&](CSFCData& c) {
             head(c);
             SFCElemPtr s = sfctest::Put(c, E::emStep, 2, 0, "S20");
             sfctest::PutInnerLadder(model, s, {"LD X1", "OUT Y0"});
             sfctest::LineInsteadOf(s, QStringLiteral("LD X1"));
             sfctest::PutInnerLadder(model, sfctest::Put(c, E::emTransition, 3, 0), {"LD X1", "TRANS"});
             sfctest::Put(c, E::emJump, 4, 0, "S0");
         },
         {"E1083@2,0", "E1006@2,0>0,1"}, 2, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(WriteChart(c.draw));
        CErrorCenter::Instance()->ClearAllMessage();
        ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
        EXPECT_EQ(Errors(), c.errors) << c.what << "\n" << PageText();
        EXPECT_NE(PageText().find(c.says), std::string::npos) << c.what << "\n" << PageText();
        // The message leads to the element.
        tagErrorMessage first;
        for (const tagErrorMessage& m : Page())
            if (m.strCode.startsWith(u'E')) {
                first = m;
                break;
            }
        const tagOutputLocation loc = COutputList::LocationOf(first);
        ASSERT_EQ(loc.kind, tagOutputLocation::Program) << c.what;
        ASSERT_TRUE(app->OpenProgramAt(loc.path, loc.a, loc.b, loc.c, loc.d)) << c.what;
        Settle();
        auto* chart = qobject_cast<CSFCView*>(frame->GetActiveView());
        ASSERT_TRUE(chart) << c.what;
        EXPECT_EQ(chart->GetModel()->GetCursor(), tagCoordinate(std::uint32_t(c.row), std::uint32_t(c.col))) << c.what;
        Picture(QStringLiteral("chart-refused-%1").arg(int(&c - cases) + 1));
    }
    // The step's message says which instruction and why.
    QStringList texts;
    for (const tagErrorMessage& m : Page())
        texts << m.strText;
    EXPECT_TRUE(texts.filter(QStringLiteral("S20, OUT Y0")).size() == 1) << texts.join(u'\n').toStdString();
}

TEST_F(SecondDay, EnterInAGridMovesOnAndTheNextTypingGoesThere)
{
    EnterInGrids();
}

TEST_F(SecondDay, MonitoringFollowsTheWindowInFront)
{
    MonitoringAfterTabSwitches();
}

TEST_F(SecondDay, AFirstChartConvertsAndAWrongOneSaysWhyAtItsElement)
{
    FirstChart();
}

using SecondDayPictures = quillettest::PicturesIn<SecondDay>;

TEST_P(SecondDayPictures, AGridAfterEnter)
{
    EnterInGrids();
}

TEST_P(SecondDayPictures, TheChartMonitoredAfterATabSwitch)
{
    MonitoringAfterTabSwitches();
}

TEST_P(SecondDayPictures, TheRefusedCharts)
{
    FirstChart();
}

INSTANTIATE_TEST_SUITE_P(Languages, SecondDayPictures, ::testing::Values(2052, 1033));

// Go to from the cross reference puts the chart's cursor on the element and the cursor of the
// element's ladder on the operand.
TEST_F(SecondDay, GoToFromTheCrossReferenceLandsOnTheChartElement)
{
    ASSERT_TRUE(NewProjectIn(2));
    ASSERT_NO_FATAL_FAILURE(WriteChart([this](CSFCData& c) { ASSERT_TRUE(sfctest::BuildSampleChart(model, c)); }));
    auto* table = qobject_cast<CCrossRefTblView*>(Open(Record(emFileCrossRef, emPOUNone).nID));
    ASSERT_TRUE(table);
    frame->Router().Route(ID_XREF_REGENERATE);
    CFlexGridModel& g = table->GetGrid()->Grid();
    int row = -1;
    for (int r = 1; r < g.Rows(); ++r)
        if (g.TextMatrix(r, CCrossRefGrid::emColElement) == QStringLiteral("X2"))
            row = r;
    ASSERT_GT(row, 0);
    const CCrossRefInfo entry = *table->Rules()->EntryAt(row);
    EXPECT_EQ(std::pair(entry.m_nSFCRow, entry.m_nSFCCol), std::pair(4, 2));
    g.SetRowCol(row, CCrossRefGrid::emColElement);
    ASSERT_TRUE(table->Rules()->LocateEntry(row));
    Settle();
    auto* chart = qobject_cast<CSFCDoc*>(app->FindDocumentById(Record(emFileSFC, emPOUMain).nID));
    ASSERT_TRUE(chart);
    CSFCView* view = nullptr;
    for (CView* v : chart->GetViews())
        if (!view)
            view = qobject_cast<CSFCView*>(v);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetModel()->GetCursor(), tagCoordinate(4, 2));
    // The transition's ladder is open in front with its cursor on X2.
    auto* inner = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->GetCursorModel().GetCursor(), tagCoordinate(std::uint32_t(entry.m_nRow), std::uint32_t(entry.m_nCol)));
}

// One numbering for a rung's place: the fourth rung is labelled N4 in the ladder's margin, the
// compile message and the cross reference put its coil on row 4, and going there shows N4 and
// row 4 in the status bar.
TEST_F(SecondDay, ARungsPlaceReadsTheSameInTheLadderTheMessagesAndTheCrossReference)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD X0", "OUT Y0", "LD X1", "OUT Y1", "LD X2", "OUT Y2", "LD X3", "OUT Y0"});
    auto* ladder = qobject_cast<CLDView*>(Open(main.nID));
    ASSERT_TRUE(ladder);
    CErrorCenter::Instance()->ClearAllMessage();
    ASSERT_EQ(ladder->GetScrollY(), 0);
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    Settle();
    EXPECT_EQ(ladder->GetScrollY(), 0) << "the first rung stays in view after the compile";
    tagErrorMessage twice;
    for (const tagErrorMessage& m : Page())
        if (m.strCode == u"W2011")
            twice = m;
    ASSERT_EQ(twice.strCode, QStringLiteral("W2011")) << PageText();
    const tagOutputLocation loc = COutputList::LocationOf(twice);
    ASSERT_EQ(loc.kind, tagOutputLocation::Program);
    const QString row = QString::number(loc.a + 1), col = QString::number(loc.b + 1);
    EXPECT_EQ(row, QStringLiteral("4")) << "the fourth rung's coil";
    EXPECT_TRUE(twice.strText.contains(QStringLiteral("MAIN(%1,%2)").arg(row, col))) << twice.strText.toStdString();
    CLDLadderPainter painter(ladder->GetLDDoc()->GetEngine(), ladder->GetDrawStyle());
    EXPECT_EQ(painter.NetworkLabel(std::uint32_t(loc.a)), QStringLiteral("N4"));
    // Going to the message: the status bar names the network and the row.
    ASSERT_TRUE(app->OpenProgramAt(loc.path, loc.a, loc.b, loc.c, loc.d));
    Settle();
    ASSERT_EQ(frame->GetActiveView(), ladder);
    frame->UpdateCommandUI();
    EXPECT_EQ(frame->GetStatusPane(59139)->text(), QStringLiteral("N4  ") + g_FormatString(59139, {row, col}));
    // The cross reference puts the second Y0 on the same row and column.
    auto* table = qobject_cast<CCrossRefTblView*>(Open(Record(emFileCrossRef, emPOUNone).nID));
    ASSERT_TRUE(table);
    frame->Router().Route(ID_XREF_REGENERATE);
    CFlexGridModel& g = table->GetGrid()->Grid();
    QStringList places;
    for (int r = 1; r < g.Rows(); ++r)
        if (g.TextMatrix(r, CCrossRefGrid::emColElement) == u"Y0")
            places << g.TextMatrix(r, CCrossRefGrid::emColPosition);
    EXPECT_TRUE(places.contains(g_FormatString(62688, {row, col}))) << places.join(u'|').toStdString();
}

// F7 with another program's tab in front leaves a ladder behind it as it was stored.
TEST_F(SecondDay, CompilingWithAnotherTabInFrontLeavesALadderAsItIs)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp sbr = Record(emFileLD, emPOUSubroutine);
    Write(sbr, {"LD X0", "TMR T0 K10", "LD T0", "OUT Y0", "RST C0", "LD X1", "CNT C0 K5"});
    ASSERT_TRUE(Open(sbr.nID));
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));  // laid out for its window while it is in front
    const QByteArray laidOut = Bytes(sbr.strPath);
    ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    EXPECT_EQ(Bytes(sbr.strPath), laidOut);
}

// The serial link's Test on a port where no controller answers can be stopped: Cancel ends the
// search after the step that runs, the progress named the port as it was typed, and the link
// settings stay as they were.
TEST_F(SecondDay, TheLinkTestOnASilentPortCanBeCancelled)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString port = QString::fromLocal8Bit(name);
    QStringList progress;
    QString after;
    bool cancelled = false;
    {
        CScopedModalRunner runner([&](QDialog& d) {
            auto* dlg = qobject_cast<CCommSettingDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            dlg->InterfaceButton(0)->click();
            dlg->PortList()->setCurrentText(port);
            // Once the search runs (its progress names the port), the user presses Cancel.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                const QString shown = dlg->ProgressLabel()->text();
                if (!progress.contains(shown))
                    progress << shown;
                if (!cancelled && shown.contains(port)) {
                    cancelled = true;
                    dlg->reject();
                }
            });
            poll.start(20);
            dlg->TestButton()->click();  // returns when the search has ended
            poll.stop();
            after = dlg->ProgressLabel()->text();
            EXPECT_EQ(dlg->result(), 0) << "Cancel stops the test, not the dialog";
            dlg->reject();
            return dlg->result();
        });
        frame->Router().Route(ID_LINK_SETTINGS);
        EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CCommSettingDlg")});
    }
    ::close(slave);
    ::close(master);
    ASSERT_TRUE(cancelled) << progress.join(u'|').toStdString();
    EXPECT_TRUE(progress.filter(QStringLiteral("COM")).isEmpty()) << progress.join(u'|').toStdString();
    EXPECT_EQ(after, g_DialogText(QStringLiteral("进度:测试已取消")));
    EXPECT_TRUE((*prompt)->Records().empty()) << "no failure message after a cancel";
}

namespace {

// nxsim as a process with an IL project that counts X2's rising edges in C0.
struct SecondDayOnline : SecondDay {
    static QString One(const char* elem)
    {
        const bool bit = elem[0] == 'X' || elem[0] == 'Y';
        return quillettest::ReadValues({QString::fromLatin1(elem)}, bit ? emGCMDataBool : emGCMDataInt).value(0);
    }
    int Loads()
    {
        if (!sim.CommandAndWait("loads"))
            return -1;
        const QStringList said = sim.Output().filter(QRegularExpression(QStringLiteral("^loads \\d+$")));
        return said.isEmpty() ? -1 : said.last().section(u' ', 1).toInt();
    }
    static QVector<tagErrorInfo> Faults()
    {
        QVector<tagErrorInfo> list;
        EXPECT_EQ(CCommunicater::GetPlcErrorInfo(emCmdErrorCurrent, &list, emExecuteBlock, emCommandLevelNormal), 1);
        return list;
    }
    static std::string FaultText(const QVector<tagErrorInfo>& list)
    {
        QStringList out;
        for (const tagErrorInfo& e : list)
            out << QString::number(e.wCode);
        return out.join(u' ').toStdString();
    }
    // The IL program in front takes lines before its END, as typed there.
    void TypeBeforeEnd(const tagFileProp& program, const QByteArray& lines)
    {
        auto* il = qobject_cast<CILView*>(Open(program.nID));
        ASSERT_TRUE(il);
        CGCMTextCtrl* ctrl = il->GetCtrl();
        ASSERT_FALSE(ctrl->IsReadOnly());
        for (int line = 0; line < ctrl->LineCount(); ++line)
            if (ctrl->LineText(line).trimmed() == QLatin1String("END")) {
                ctrl->SetSelection(ctrl->LineStart(line), ctrl->LineStart(line));
                ctrl->ReplaceSelection(lines);
                return;
            }
        FAIL() << "no END";
    }
};

}  // namespace

// An online change keeps what the controller counted and timed: C0 counts X2's edge once, also
// after two changes downloaded in RUN, and each change swaps the program once.
TEST_F(SecondDayOnline, AnOnlineChangeKeepsTheControllersValues)
{
    ASSERT_NO_FATAL_FAILURE(StartSim("NX40"));
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD X2", "CNT C0 K5", "LD X2", "TMR T0 K30000", "END"});
    ASSERT_NO_FATAL_FAILURE(quillettest::ForceBit("X2", true));
    ASSERT_TRUE(Download()) << PageText();
    ASSERT_TRUE(testutil::WaitFor([] { return One("C0") == QLatin1String("1"); }, 30000)) << One("C0").toStdString();
    ASSERT_TRUE(testutil::WaitFor([] { return One("T0").toInt() > 0; }, 30000));

    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);
    ASSERT_TRUE(frame->Router().Route(ID_PLC_ONLINE_MODIFY));
    ASSERT_TRUE(frame->IsOnlineModify());
    CScopedModalRunner runner([](QDialog& d) { return d.exec(); });
    for (int change = 1; change <= 2; ++change) {
        const int loads = Loads();
        ASSERT_GE(loads, 1);
        const int timer = One("T0").toInt();
        const QString reg = QStringLiteral("D%1").arg(change);
        ASSERT_NO_FATAL_FAILURE(TypeBeforeEnd(main, QStringLiteral("LD SM0\nMOV K7 %1\n").arg(reg).toLatin1()));
        ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
        ASSERT_TRUE(testutil::WaitFor([&] { return One(reg.toLatin1().constData()) == QLatin1String("7"); }, 30000)) << change;
        EXPECT_EQ(One("C0"), QStringLiteral("1")) << "change " << change;
        EXPECT_GE(One("T0").toInt(), timer) << "change " << change;
        EXPECT_EQ(Loads(), loads + 1) << "change " << change;
    }
    EXPECT_TRUE(Faults().isEmpty()) << FaultText(Faults());
}

// Downloads of 3, then 4, then 3 programs again: each runs, and none raises a fault.
TEST_F(SecondDayOnline, DownloadsOfAnotherNumberOfProgramsRaiseNoFault)
{
    ASSERT_NO_FATAL_FAILURE(StartSim("NX40"));
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K1 D0", "END"});
    QList<int> added;
    auto programs = [this] {
        int n = 0;
        for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
            n += f.nType == emFileIL ? 1 : 0;
        return n;
    };
    while (programs() < 3) {
        added << app->AddProjectFile(emPOUSubroutine, emFileIL, FALSE);
        ASSERT_GT(added.last(), 0);
    }
    frame->CloseAllDocuments();
    for (int count : {3, 4, 3}) {
        if (programs() < count)
            added << app->AddProjectFile(emPOUSubroutine, emFileIL, FALSE);
        else if (programs() > count)
            app->RemoveProjectFile(added.takeLast());
        ASSERT_EQ(programs(), count);
        ASSERT_TRUE(Download()) << count << "\n" << PageText();
        ASSERT_TRUE(testutil::WaitFor([] { return One("D0") == QLatin1String("1"); }, 30000)) << count;
        const QVector<tagErrorInfo> faults = Faults();
        EXPECT_TRUE(faults.isEmpty()) << count << " programs: " << FaultText(faults);
        EnumGCMState state = emGCMStateStop;
        ASSERT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);
        EXPECT_EQ(state, emGCMStateRun) << count;
        quillettest::WriteWord("D0", 0);
    }
}

// An input forced from a monitor table and unforced with Unforce All: the controller's input
// follows, and the table shows it unlocked.
TEST_F(SecondDayOnline, AnInputIsForcedAndUnforcedFromAMonitorTable)
{
    ASSERT_NO_FATAL_FAILURE(StartSim("NX40"));
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD X1", "OUT Y1", "END"});
    ASSERT_TRUE(Download()) << PageText();
    auto* mon = NewMonitorTable();
    ASSERT_TRUE(mon);
    CFlexGrid* grid = mon->GetGrid();
    CFlexGridModel& m = grid->Grid();
    m.SetRowCol(1, CElemMonGrid::colName);
    ASSERT_NO_FATAL_FAILURE(TypeCell(grid, QStringLiteral("X1")));
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_TRUE(frame->IsMonitoring());

    // Force with no new value: the row and its element are named, with what to type.
    m.SetRowCol(1, CElemMonGrid::colNewValue);
    (*prompt)->Clear();
    frame->Router().Route(ID_FORCE);
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_EQ((*prompt)->Records().front().text, g_FormatString(IDS_MON_FORCE_NO_VALUE, {QStringLiteral("1"), QStringLiteral("X1")}));

    // The input's new value is chosen (not written: an input is only forced), then forced.
    m.SetRowCol(1, CElemMonGrid::colNewValue);
    ASSERT_TRUE(m.EditCell(1, CElemMonGrid::colNewValue));
    auto* combo = qobject_cast<QComboBox*>(grid->EditorWidget());
    ASSERT_TRUE(combo);
    const int on = combo->findText(QStringLiteral("ON"));
    ASSERT_GE(on, 0);
    combo->setCurrentIndex(on);
    emit combo->activated(on);
    Settle();
    ASSERT_EQ(m.TextMatrix(1, CElemMonGrid::colNewValue), QStringLiteral("ON"));
    EXPECT_EQ(One("X1"), QStringLiteral("OFF")) << "an input is not written";
    (*prompt)->Clear();
    m.SetRowCol(1, CElemMonGrid::colNewValue);
    frame->Router().Route(ID_FORCE);
    EXPECT_TRUE((*prompt)->Records().empty()) << (*prompt)->Records().front().text.toStdString();
    EXPECT_TRUE(testutil::WaitFor([] { return One("Y1") == QLatin1String("ON"); }, 30000));
    EXPECT_TRUE(testutil::WaitFor([&] { return m.TextMatrix(1, CElemMonGrid::colValue) == QLatin1String("ON"); }, 30000));

    frame->Router().Route(ID_UNFORCE_ALL);
    EXPECT_TRUE(testutil::WaitFor([] { return One("X1") == QLatin1String("OFF") && One("Y1") == QLatin1String("OFF"); }, 30000))
        << One("X1").toStdString();
    EXPECT_TRUE(testutil::WaitFor([&] { return m.TextMatrix(1, CElemMonGrid::colValue) == QLatin1String("OFF"); }, 30000));
    EXPECT_EQ(frame->GetForceTable()->GetForcedBitCount(), 0);
}
