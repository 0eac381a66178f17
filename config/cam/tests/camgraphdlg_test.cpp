// The older cam point-table editor's wiring: the grid and the three charts it opens with, points
// added, dragged and deleted through the charts, the text file through the file prompts, OK and
// Cancel on the live record. With QUILLET_SCREENSHOT_DIR set, the editor is written there in both
// languages.
#include "app/appservices.h"
#include "app/strovikapp.h"
#include "config/cam/camcutdlg.h"
#include "config/cam/camdocs.h"
#include "config/cam/camgraphdlg.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/stgrid.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/screenshots.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {
// Eight points in pulses, straight and quintic segments mixed.
tagOldCamSetting EightPoints()
{
    // A point's line type belongs to the segment that ends in it, so eight points make seven
    // segments. The point at 1000 is straight, and its speed 1.6 is the slope from the point
    // before it: (1200 - 400) / (1000 - 500).
    tagOldCamSetting r;
    r.m_CamTable.dMasterLength = 3600;
    r.m_CamTable.dSlaveMin = -500;
    r.m_CamTable.dSlaveMax = 2500;
    r.m_CamTable.lstPoints = {{0, 0, 0, 0, emCamLine},         {500, 400, 0, 0, emCamCurve},  {1000, 1200, 1.6, 0, emCamLine},
                              {1600, 1800, 0, 0, emCamCurve},  {2000, 1800, 0, 0, emCamLine}, {2600, 900, 0, 0, emCamCurve},
                              {3100, 300, -0.6, 0, emCamLine}, {3600, 0, -0.6, 0, emCamCurve}};
    // A value outside the point table, set so that a test can tell whether storing the table
    // leaves the switches alone.
    r.m_CamSwitch.nSyncStartD = 100;
    return r;
}

class CamGraphDialog : public ::testing::Test {
protected:
    // The tests compare grid texts and chart titles with Chinese strings, so the string table has
    // to be loaded and language 2052 chosen before a dialog is built.
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    // The language is global state. Setting it back here keeps a test that switches it from
    // changing the texts the next one sees.
    void TearDown() override { g_SetStringLanguage(QStringLiteral("quillet"), 2052); }
};

// Turns a place in pulses into the pixel a user would click on the position chart. The map is
// asked for at each call, so it fits the chart as it is then. Rounding to whole pixels loses up to
// half a pixel, which is why positions read back after a click are compared with a tolerance.
QPoint PixelOf(const CCamGraphDlg& dlg, double x, double y)
{
    const tagCamChartMap map = dlg.ChartMap(CCamGraphModel::emPositionChart);
    return QPoint(int(std::lround(map.XOf(x))), int(std::lround(map.YOf(y))));
}
}  // namespace

TEST_F(CamGraphDialog, OpensWithTheGridAndThreeCharts)
{
    tagOldCamSetting record = EightPoints();
    CCamGraphDlg dlg(&record, true);
    CFlexGridModel& g = dlg.Grid()->Grid();
    // One header row and eight points: grid row n shows point n - 1 of the model.
    EXPECT_EQ(g.Rows(), 9);
    EXPECT_EQ(g.TextMatrix(0, 1), "主轴位置");
    EXPECT_EQ(g.TextMatrix(2, 4), "五次曲线");
    EXPECT_EQ(g.TextMatrix(8, 1), "3600");
    // Column 5 holds the insert icon and column 6 the delete icon. An insert goes before its row,
    // so the first point has no insert icon but the last one has. The last point can't be deleted,
    // so its column 6 is empty.
    EXPECT_TRUE(g.CellPicture(1, 5).isNull());
    EXPECT_FALSE(g.CellPicture(8, 5).isNull());
    EXPECT_TRUE(g.CellPicture(8, 6).isNull());
    EXPECT_NE(g.CellForeColor(1, 1), g.CellForeColor(2, 1));  // the fixed cells are grey
    EXPECT_EQ(dlg.DrawnSegments(), 7u);
    const char* titles[3] = {"位移", "速度比", "加速度比"};
    const size_t series[3] = {14, 14, 7};  // a line per segment, and its end points on two charts
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dlg.Chart(i)->GetTitle(), QString::fromUtf8(titles[i]));
        EXPECT_EQ(dlg.Chart(i)->GetSeries().size(), series[i]);
    }
    const chart::CSTGrid* position = dlg.Chart(0);
    // The master axis ends exactly at the master length, while the slave axis only has to cover
    // the slave range and may reach further.
    EXPECT_EQ(position->GetBottomAxis()->GetMax(), 3600);
    EXPECT_LE(position->GetLeftAxis()->GetMin(), -500);
    EXPECT_GE(position->GetLeftAxis()->GetMax(), 2500);
    // The quintic rise overshoots nothing below 0, but the speed chart holds every sample.
    EXPECT_LE(dlg.Chart(1)->GetLeftAxis()->GetMin(), 0);
    // The straight segment up to (1000, 1200) runs at 1.6, so the speed axis has to reach at least
    // that far.
    EXPECT_GE(dlg.Chart(1)->GetLeftAxis()->GetMax(), 1.6);
}

// One table goes through add, drag and delete in turn, and grid, model and charts have to agree
// after each step. The steps build on one another: the row and point numbers further down count
// the point added first.
TEST_F(CamGraphDialog, ChartsAddDragAndDeletePoints)
{
    tagOldCamSetting record = EightPoints();
    const tagOldCamSetting stored = record;
    CCamGraphDlg dlg(&record, true);
    CFlexGridModel& g = dlg.Grid()->Grid();
    CScopedScriptedPrompt prompt;

    // 2300 lies between the points at 2000 and 2600, so the new point becomes index 5 and shows in
    // grid row 6.
    dlg.AddPointAt(PixelOf(dlg, 2300, 1300));
    EXPECT_TRUE(prompt->Ids().empty());
    ASSERT_EQ(g.Rows(), 10);
    EXPECT_EQ(g.TextMatrix(6, 4), "五次曲线");
    EXPECT_EQ(dlg.DrawnSegments(), 8u);
    // Eight segments now, each with a line and an end point series on this chart: 2 * 8 = 16.
    EXPECT_EQ(dlg.Chart(0)->GetSeries().size(), 16u);

    // Press on point 3 (row 4), drag, release: the row takes the dropped place.
    chart::CSTGrid* position = dlg.Chart(0);
    using L = chart::CCustomMouseListener;
    // The press has to come first and hit the point within the pick distance, as it chooses what
    // the move and the release act on. Each phase answers with its own number.
    EXPECT_EQ(position->HandlePlotMouse(L::emPress, PixelOf(dlg, 1600, 1800)), 1436u);
    EXPECT_EQ(position->HandlePlotMouse(L::emMove, PixelOf(dlg, 1400, 1500)), 1437u);
    EXPECT_EQ(position->GetSeries().size(), 17u);  // the drag marker
    EXPECT_EQ(position->HandlePlotMouse(L::emRelease, PixelOf(dlg, 1400, 1500)), 1438u);
    // The release takes the marker series away again, so the count is back at two for each of the
    // eight segments.
    EXPECT_EQ(position->GetSeries().size(), 16u);
    const int master = g.TextMatrix(4, 1).toInt();
    // A pixel covers several pulses, so the dropped place is only near the one aimed at. The
    // tolerance allows for that rounding.
    EXPECT_NEAR(master, 1400, 10);
    EXPECT_NEAR(g.TextMatrix(4, 2).toInt(), 1500, 20);
    EXPECT_EQ(dlg.Model().Segments().size(), dlg.DrawnSegments());

    // The pixel is worked out from where the model really put the point, since 1400 and 1500 were
    // only met approximately.
    dlg.DeletePointAt(PixelOf(dlg, dlg.Model().Points()[3].dMasterPos, dlg.Model().Points()[3].dSlavePos));
    EXPECT_EQ(g.Rows(), 9);
    EXPECT_EQ(dlg.DrawnSegments(), 7u);
    EXPECT_EQ(dlg.Chart(2)->GetSeries().size(), 7u);

    // The dialog isn't running modally, so both ways of closing it can be tried on the same edited
    // table: first that Cancel leaves the record alone, then that OK writes it.
    dlg.reject();
    EXPECT_TRUE(record == stored);  // Cancel writes nothing
    dlg.accept();
    EXPECT_EQ(record.m_CamTable.lstPoints.size(), 8u);
    // Eight points plus the added one less the deleted one. The remaining masters start 0, 500,
    // 1000, 2000, so the added point now stands at index 4.
    EXPECT_NEAR(record.m_CamTable.lstPoints[4].dMasterPos, 2300, 10);
    EXPECT_EQ(record.m_CamSwitch, stored.m_CamSwitch);
}

// The table as a user edits it: a quintic point inserted by its icon, its slave position typed,
// then the master length shortened. The quintic point ends with the speed of the straight
// segment after it before and after the change, so the stored table has no speed jump there.
TEST_F(CamGraphDialog, AShorterMasterLengthKeepsTheQuinticPointOnTheSpeedAfterIt)
{
    tagOldCamSetting record;
    record.m_CamTable.dMasterLength = 10000;
    record.m_CamTable.dSlaveMin = 0;
    record.m_CamTable.dSlaveMax = 10000;
    record.m_CamTable.lstPoints = {{0, 0, 1, 0, emCamLine}, {10000, 10000, 1, 0, emCamLine}};
    CCamGraphDlg dlg(&record, true);
    // The clicks below need a laid out viewport for the cell rectangles and a window that can take
    // the keyboard focus, so the test waits until it is exposed.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CFlexGrid* grid = dlg.Grid();
    CFlexGridModel& g = grid->Grid();
    CScopedScriptedPrompt prompt;
    // Works out the rectangle at each call, as inserting a row moves the cells below it.
    const auto cell = [grid](int row, int col) { return grid->CellRect(row, col).center(); };

    // The icon in row 2 belongs to the last point, so the new point lands halfway between 0 and
    // 10000.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(2, CCamGraphModel::emColInsert));
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(2, 1), "5000");
    EXPECT_EQ(g.TextMatrix(2, 4), "五次曲线");

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(2, CCamGraphModel::emColSlave));
    // The first digit goes to the grid, which opens the cell editor with it. The other three go to
    // the editor itself, giving 8000.
    QTest::keyClick(grid, Qt::Key_8);
    ASSERT_TRUE(grid->EditorWidget());
    QLineEdit* editor = qobject_cast<QLineEdit*>(grid->EditorWidget());
    // The editor widget may be the line edit itself or a wrapper around one.
    if (!editor)
        editor = grid->EditorWidget()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("000"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(g.TextMatrix(2, 2), "8000");
    // The last segment now rises 10000 - 8000 = 2000 over 5000 pulses, which is 0.40, and the
    // quintic point before it takes the same speed.
    EXPECT_EQ(g.TextMatrix(3, 3), "0.40");
    EXPECT_EQ(g.TextMatrix(2, 3), "0.40");

    QLineEdit* length = dlg.MasterLengthEdit();
    QTest::mouseClick(length, Qt::LeftButton);
    length->selectAll();
    // Lowering the length asks a question while the Tab key is being handled, so the answer has to
    // be queued before the keys are sent.
    prompt->Answer(IDYES);
    QTest::keyClicks(length, QStringLiteral("6000"));
    QTest::keyClick(length, Qt::Key_Tab);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63434});
    EXPECT_EQ(g.TextMatrix(3, 1), "6000");
    // The last point moves from 10000 to 6000 and keeps its slave position, so its slope becomes
    // 2000 / (6000 - 5000) = 2.00.
    EXPECT_EQ(g.TextMatrix(3, 3), "2.00");
    EXPECT_EQ(g.TextMatrix(2, 3), "2.00") << "the quintic point ends with the speed of the straight segment after it";

    QPushButton* ok = nullptr;
    // The OK button is found by its translated text, so the search goes through the same lookup as
    // the dialog's own texts.
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == g_DialogText(QStringLiteral("确定")))
            ok = b;
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(record.m_CamTable.lstPoints.size(), 3u);
    // The grid shows two decimals only. The stored doubles are compared as well, so that a small
    // speed difference between the two points would show.
    EXPECT_DOUBLE_EQ(record.m_CamTable.lstPoints[1].dSpeedRatio, 2.0);
    EXPECT_DOUBLE_EQ(record.m_CamTable.lstPoints[2].dSpeedRatio, 2.0);
    EXPECT_DOUBLE_EQ(record.m_CamTable.dMasterLength, 6000);
}

TEST_F(CamGraphDialog, ExportAndImportThroughTheFilePrompts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cam.txt"));
    tagOldCamSetting record = EightPoints();
    CCamGraphDlg dlg(&record, true);
    CScopedScriptedPrompt prompt;
    prompt->AnswerFile(path);
    dlg.findChild<QPushButton*>(QStringLiteral("exportFile"))->click();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63325});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The bytes begin directly with the unit line in UTF-8, without a byte order mark, and the
    // line ends with CR LF.
    EXPECT_TRUE(bytes.startsWith(QStringLiteral("单位:脉冲数\r\n").toUtf8()));

    // Takes a point out of the model so that the import has something to restore; without it the
    // row count would be 9 even if nothing was read.
    dlg.Model().Delete(3);
    prompt->Clear();
    prompt->AnswerFile(path);
    dlg.findChild<QPushButton*>(QStringLiteral("importFile"))->click();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63440});
    EXPECT_EQ(dlg.Grid()->Grid().Rows(), 9);
    EXPECT_EQ(dlg.DrawnSegments(), 7u);

    // A broken file is refused and the table kept; an existing file is overwritten only on Yes.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Both the master length and the last point's master become 0, and a master length of 0 is not
    // accepted.
    file.write(QByteArray(bytes).replace("3600", "0"));
    file.close();
    dlg.Model().Delete(3);
    prompt->Clear();
    prompt->AnswerFile(path);
    dlg.findChild<QPushButton*>(QStringLiteral("importFile"))->click();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64385});
    // Seven, not eight: the refused import leaves the table as it stood just before, with the
    // deletion still in it.
    EXPECT_EQ(dlg.Model().PointCount(), 7);
    prompt->Clear();
    prompt->AnswerFile(path);
    // The file exists, so the export asks first. After No the only message is that question, and
    // the 63325 seen after the first export doesn't follow.
    prompt->Answer(IDNO);
    dlg.findChild<QPushButton*>(QStringLiteral("exportFile"))->click();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62933});
}

TEST_F(CamGraphDialog, ReadOnlyOpensWithoutEditing)
{
    tagOldCamSetting record = EightPoints();
    const tagOldCamSetting stored = record;
    CCamGraphDlg dlg(&record, false);
    // Without a listener the chart passes no mouse events on, so points can't be added, dragged or
    // deleted there.
    EXPECT_EQ(dlg.Chart(0)->m_pCustomListener, nullptr);
    EXPECT_FALSE(dlg.findChild<QPushButton*>(QStringLiteral("importFile"))->isEnabled());
    EXPECT_TRUE(dlg.findChild<QPushButton*>(QStringLiteral("exportFile"))->isEnabled());
    // Even when closed with OK, a read-only dialog must not touch the record.
    dlg.accept();
    EXPECT_TRUE(record == stored);
}

namespace {
// The environment with a data centre of its own, as an open project gives it.
class GraphHostApp : public CStrovikApp {
public:
    // The cam editors registered on a model keeping its cams as the two values say.
    GraphHostApp(int camModel, int camCount)
    {
        // The base class keeps only a pointer to the data centre, which is a member of this class.
        m_pDataCenter = &dc;
        g_RegisterCamEditors(*this);
        dc.SetCapability(QStringLiteral("CamModelSuppert"), camModel);
        dc.SetCapability(QStringLiteral("CamNumSupport"), camCount);
    }
    // This body runs before dc is destroyed and before the base destructor, so the base never
    // holds a pointer to a data centre that is gone.
    ~GraphHostApp() override { m_pDataCenter = nullptr; }
    ICamEditors* Editors() { return Services().Get<ICamEditors>(); }
    CDataManageCenter dc;
};
}  // namespace

// Model value 1 with eight channels, numbered 0 to 7. Channel 7 is the last valid one and channel
// 8 the first beyond the end.
TEST_F(CamGraphDialog, ModelsWithEightOlderChannelsOpenThisEditor)
{
    GraphHostApp app(1, 8);
    ICamEditors* editors = app.Editors();
    ASSERT_NE(editors, nullptr);
    tagSysBlockInfo info;
    info.m_cams = tagCamSettings().Write();
    WORD type = 0;
    EXPECT_TRUE(editors->ReadCamType(&info, CStrovikApp::emCamGraph, 7, type));
    EXPECT_EQ(CStrovikApp::GetCamEditorFor(CStrovikApp::emCamGraph, type), CStrovikApp::emCamGraphEditor);

    int opened = 0;
    // The runner takes the place of the modal loop: it gets each dialog that would open and
    // returns the result code. The first run cancels, the second changes the table and accepts.
    CScopedModalRunner runner([&opened](QDialog& d) {
        auto* graph = dynamic_cast<CCamGraphDlg*>(&d);
        if (!graph)
            return int(QDialog::Rejected);
        ++opened;
        // A channel never edited opens with a new channel's straight line, which OK stores.
        EXPECT_EQ(graph->Model().PointCount(), 2);
        if (opened == 1)
            return int(QDialog::Rejected);
        graph->Model().InsertBefore(1);
        graph->accept();
        return graph->result();
    });
    EXPECT_EQ(editors->EditCam(&info, 7, true), 0);  // cancelled: nothing written
    EXPECT_FALSE(app.dc.IsModified());
    EXPECT_EQ(editors->EditCam(&info, 7, true), 1);
    EXPECT_TRUE(app.dc.IsModified());
    EXPECT_EQ(editors->EditCam(&info, 8, true), 0);  // no ninth channel
    // Two dialogs for three calls: channel 8 was turned away before any dialog opened.
    EXPECT_EQ(opened, 2);
}

TEST_F(CamGraphDialog, AChannelOfAnUnknownTypeOpensTheChasingCutEditor)
{
    GraphHostApp app(1, 4);
    ICamEditors* editors = app.Editors();
    ASSERT_NE(editors, nullptr);
    tagCamSettings cams;
    // Two values that name no known type, one above the range and one negative. Channel 0 keeps
    // its default and serves as the comparison.
    cams.m_CamSettings[1].m_nCamType = 7;
    cams.m_CamSettings[2].m_nCamType = -1;
    tagSysBlockInfo info;
    info.m_cams = cams.Write();
    QStringList opened;
    CScopedModalRunner runner([&opened](QDialog& d) {
        opened << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    });
    for (int channel : {0, 1, 2}) {
        // Starts at a value that no check expects, so a call that returned true without setting
        // the type would fail.
        WORD type = 99;
        ASSERT_TRUE(editors->ReadCamType(&info, CStrovikApp::emCamFixed, channel, type)) << channel;
        EXPECT_EQ(type, channel == 0 ? WORD(emGeneralCam) : WORD(emChasingCut)) << channel;
        editors->EditCam(&info, channel, true);
    }
    EXPECT_EQ(opened, (QStringList{"CCamElectronicDlg", "CCamFollowCutNewDlg", "CCamFollowCutNewDlg"}));
}

TEST_F(CamGraphDialog, Screenshots)
{
    CScreenshots shots;
    if (!shots.Wanted())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    // The dialog is built inside the callback, once for each language, so that its texts are made
    // in the language then chosen.
    shots.EachLanguage([&] {
        tagOldCamSetting record = EightPoints();
        CCamGraphDlg dlg(&record, true);
        shots.Save(dlg, "cam-graph");
    });
}
