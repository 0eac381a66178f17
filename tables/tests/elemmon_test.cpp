// The element monitor table: its rows offline (evaluation, types and formats, fills, paste,
// CSV), and against nxsim started as a process: the values shown in each format following the
// controller's, write and force through the table, and each refusal before anything is sent.
#include "sim/tests/simfixture.h"
#include "tables/elemmongrid.h"
#include "tablefixture.h"
#include "platform/widgets/flexgrid.h"
#include "tables/tableids.h"
#include "platform/widgets/commandactions.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include "resources/quillet_ids.h"
#include <QTest>
#include <QFile>
#include <QResource>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <utility>

namespace {
struct MonFixture : ::testing::Test {
    CTestTableEnv env;
    CFlexGridModel grid;
    CElemMonData data;
    CElemMonGrid mon{grid, env, data};
    CScopedScriptedPrompt prompt;
    void SetUp() override { mon.InitialUpdate(); }
    void Row(int row, const QString& elem, const QString& type = {}, const QString& value = {})
    {
        while (grid.Rows() <= row)
            mon.OnRowAppend();
        TypeInto(grid, row, CElemMonGrid::colName, elem);
        if (!type.isEmpty()) {
            grid.SetTextMatrix(row, CElemMonGrid::colType, type);
            mon.OnCellEdited(row, CElemMonGrid::colType);
        }
        if (!value.isEmpty()) {
            grid.SetTextMatrix(row, CElemMonGrid::colNewValue, value);
            mon.OnCellEdited(row, CElemMonGrid::colNewValue);
        }
    }
    QString Cell(int row, int col) const { return grid.TextMatrix(row, col); }
};
}

TEST_F(MonFixture, RowsEvaluateAsTyped)
{
    Row(1, "d100");
    EXPECT_EQ(Cell(1, CElemMonGrid::colName), "D100");
    EXPECT_EQ(Cell(1, CElemMonGrid::colType), "INT");
    EXPECT_EQ(Cell(1, CElemMonGrid::colFormat), QString::fromUtf8("十进制"));
    Row(2, "M0");
    EXPECT_EQ(Cell(2, CElemMonGrid::colType), "BOOL");
    EXPECT_EQ(Cell(2, CElemMonGrid::colFormat), QString::fromUtf8("二进制"));
    Row(3, "C10");
    EXPECT_EQ(Cell(3, CElemMonGrid::colType), "INT");   // counters default to their word type
    Row(4, "X18");
    EXPECT_EQ(Cell(4, CElemMonGrid::colCheck), "1");
    EXPECT_TRUE(grid.CellFontUnderline(4, CElemMonGrid::colName));
    // A new value is kept in decimal and shown in the row's format.
    Row(5, "D7", "DINT", "-1");
    grid.SetTextMatrix(5, CElemMonGrid::colFormat, QString::fromUtf8("十六进制"));
    mon.OnCellEdited(5, CElemMonGrid::colFormat);
    EXPECT_EQ(Cell(5, CElemMonGrid::colNewValue), "16#ffffffff");
    EXPECT_EQ(data.GetElemMonArray()->GetAt(4).GetNewValue(), "-1");
    Row(6, "D8", "INT", "40000");
    EXPECT_EQ(Cell(6, CElemMonGrid::colCheck), "2");
    EXPECT_TRUE(grid.CellFontUnderline(6, CElemMonGrid::colNewValue));

    // Series fill in octal for X, copy fill only where the type is allowed.
    Row(7, "X7");
    for (int i = 0; i < 3; ++i)
        mon.OnRowAppend();
    grid.Select(7, 1, 10, 1);
    ASSERT_TRUE(mon.CanSeriesFill());
    mon.OnSeriesFill();
    EXPECT_EQ(Cell(8, 1), "X10");
    EXPECT_EQ(Cell(10, 1), "X12");
    grid.SetTextMatrix(1, CElemMonGrid::colType, "REAL");
    mon.OnCellEdited(1, CElemMonGrid::colType);
    grid.Select(1, CElemMonGrid::colType, 3, CElemMonGrid::colType);
    mon.OnCopyFill();
    EXPECT_EQ(Cell(2, CElemMonGrid::colType), "BOOL");   // M0 has no REAL
    EXPECT_EQ(Cell(3, CElemMonGrid::colType), "INT");    // C10 has no REAL

    // Paste of the type column into the new-value column is refused.
    grid.Select(1, CElemMonGrid::colType, 2, CElemMonGrid::colType);
    mon.OnEditCopy();
    grid.Select(3, CElemMonGrid::colNewValue);
    mon.OnEditPaste();
    EXPECT_EQ(prompt->Ids().back(), 62450u);

    // CSV export and import, a record of two fields filled with the defaults.
    QTemporaryDir dir;
    ASSERT_TRUE(mon.ExportCsv(dir.filePath("Mon.csv")));
    QFile f(dir.filePath("Short.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("D20,DINT\r\nM5,BOOL,,,ON,spare,columns\r\n");
    f.close();
    prompt->Answer(IDYES);
    ASSERT_TRUE(mon.ImportCsv(dir.filePath("Short.csv"))) << "fields beyond the fifth are left out once the user agrees";
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(Cell(2, CElemMonGrid::colNewValue), "ON");
    EXPECT_EQ(Cell(1, CElemMonGrid::colType), "DINT");
    EXPECT_EQ(Cell(1, CElemMonGrid::colFormat), QString::fromUtf8("十进制"));
    EXPECT_EQ(Cell(2, CElemMonGrid::colType), "BOOL");
    ASSERT_TRUE(mon.ImportCsv(dir.filePath("Mon.csv")));
    EXPECT_EQ(grid.Rows(), 11);
    EXPECT_EQ(Cell(5, CElemMonGrid::colNewValue), "16#ffffffff");

    // Deleting all rows leaves one empty row; a table without rows adds nothing to the watch list.
    grid.Select(1, 1, grid.Rows() - 1, 1);
    mon.OnRowDelete();
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(Cell(1, 1), "");
    CMonitElemBuffer buf;
    EXPECT_EQ(mon.FillMonitorBuffer(&buf), 1);
    EXPECT_EQ(buf.GetCount(), 0);
}

namespace {
class MonSimTest : public MonFixture {
protected:
    void SetUp() override
    {
        MonFixture::SetUp();
        const QStringList lines = sim.Start({"--model", "NX20", "--tcp", "127.0.0.1:0"}, 1);
        ASSERT_EQ(lines.size(), 1);
        UseTcp(quint16(lines[0].section(u':', -1).toUInt()));
        env.resultWnd = wnd.GetSafeHwnd();
        env.monitoring = true;
        mon.SetMonitorMode(true);
    }
    void TearDown() override
    {
        CCommunicater::Destroy();
        sim.Kill();
    }
    // One turn of the monitoring cycle: the table's watch list, one read, the values back.
    void Cycle()
    {
        CMonitElemBuffer buf;
        ASSERT_EQ(mon.FillMonitorBuffer(&buf), 1);
        ASSERT_EQ(CCommunicater::WriteWatchElem(0, 0, &buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
        ASSERT_EQ(CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
        ASSERT_EQ(mon.ReadMonitorBuffer(&buf), 1);
    }
    void SetInController(const QString& addr, int type, const QString& value)
    {
        CSoftAddrMap map, rest;
        tagSoftAddr r;
        r.strAddr = addr;
        r.nDataType = type;
        r.strValue = value;
        r.bRequest = 1;
        map.AddElem(r);
        ASSERT_EQ(CCommunicater::WriteElemValue(&map, 0, &rest, emExecuteBlock, emCommandLevelNormal), 1);
    }
    CNxSimProcess sim;
    CRecorderWnd wnd;
};
}

TEST_F(MonSimTest, ValuesFollowTheControllerInEachFormat)
{
    Row(1, "D100");
    Row(2, "D102", "DINT");
    Row(3, "M5");
    Row(4, "D104.3", "BOOL");
    Row(5, "X17");
    SetInController("D100", emGCMDataInt, "-300");
    SetInController("D102", emGCMDataDInt, "100000");
    SetInController("M5", emGCMDataBool, "ON");
    SetInController("D104", emGCMDataInt, "8");
    Cycle();
    EXPECT_EQ(Cell(1, CElemMonGrid::colValue), "-300");
    EXPECT_EQ(Cell(2, CElemMonGrid::colValue), "100000");
    EXPECT_EQ(Cell(3, CElemMonGrid::colValue), "ON");
    EXPECT_EQ(Cell(4, CElemMonGrid::colValue), "ON");    // bit 3 of D104
    EXPECT_EQ(Cell(5, CElemMonGrid::colValue), "OFF");
    const struct {
        const char* format;
        const char* d100;
        const char* d102;
    } formats[] = {{"十六进制", "16#fed4", "16#186a0"}, {"二进制", "2#1111111011010100", "2#11000011010100000"}, {"十进制", "-300", "100000"}};
    for (const auto& f : formats) {
        for (int row : {1, 2}) {
            grid.SetTextMatrix(row, CElemMonGrid::colFormat, QString::fromUtf8(f.format));
            mon.OnCellEdited(row, CElemMonGrid::colFormat);
        }
        Cycle();
        EXPECT_EQ(Cell(1, CElemMonGrid::colValue), f.d100) << f.format;
        EXPECT_EQ(Cell(2, CElemMonGrid::colValue), f.d102) << f.format;
    }
    // The controller's value changes; the table follows at the next cycle.
    SetInController("D100", emGCMDataInt, "1234");
    SetInController("D104", emGCMDataInt, "0");
    Cycle();
    EXPECT_EQ(Cell(1, CElemMonGrid::colValue), "1234");
    EXPECT_EQ(Cell(4, CElemMonGrid::colValue), "OFF");
}

TEST_F(MonSimTest, WriteAndForceThroughTheTable)
{
    Row(1, "D10", "", "16#7b");   // typed in hexadecimal
    Row(2, "M3", "", "ON");
    Row(3, "Y5", "", "ON");
    grid.Select(1, 1, 2, 1);
    mon.OnWriteSelected();
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, 1));
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->result, 1);
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->cmd, 124);
    Cycle();
    EXPECT_EQ(Cell(1, CElemMonGrid::colValue), "123");
    EXPECT_EQ(Cell(2, CElemMonGrid::colValue), "ON");

    // Forcing Y5 (octal: Y5 is element 5) puts it in the controller's force table.
    grid.Select(3, 1);
    mon.OnForce();
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, 2));
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->cmd, 121);
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->result, 1);
    CSoftAddrMap forced;
    ASSERT_EQ(CCommunicater::ReadFouceElemTable(&forced, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_NE(forced.Find(CSoftAddrMap::MakeKey(emGCMDataBool, "Y5")), nullptr);
    env.forced.InitForceTable(forced);
    Cycle();
    EXPECT_EQ(Cell(3, CElemMonGrid::colValue), "ON");
    EXPECT_FALSE(grid.CellPicture(3, CElemMonGrid::colValue).isNull());
    // Unforce it again; unforcing a row that is not forced is refused.
    mon.OnUnforce();
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, 3));
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->cmd, 122);
    env.forced.ClearAll();
    mon.OnUnforce();
    EXPECT_EQ(prompt->Ids().back(), 62687u);
}

TEST_F(MonSimTest, RefusalsSendNothing)
{
    const int before = wnd.Count(WM_FORCE_RESULT);
    // A single row with a wrong new value, a wrong element, an unwritable input, nothing to write.
    Row(1, "D10", "INT", "99999");
    grid.Select(1, 1);
    mon.OnWriteSelected();
    EXPECT_EQ(prompt->Ids().back(), 62702u);
    Row(2, "X18", "", "");
    grid.SetTextMatrix(2, CElemMonGrid::colNewValue, "1");
    mon.OnCellEdited(2, CElemMonGrid::colNewValue);
    grid.Select(2, 1);
    mon.OnWriteSelected();
    EXPECT_EQ(prompt->Ids().back(), 62703u);
    Row(3, "X1");
    grid.Select(3, 1);
    data.GetElemMonArray()->Item(2)->SetNewValue("ON");
    grid.SetTextMatrix(3, CElemMonGrid::colNewValue, "ON");
    mon.OnWriteSelected();
    EXPECT_EQ(prompt->Ids().back(), 62704u);
    Row(4, "SM10", "", "ON");
    grid.Select(4, 1);
    mon.OnForce();
    EXPECT_EQ(prompt->Ids().back(), 62705u);
    // Each names its row; an element without a new value is told what to type, not that an
    // empty value is wrong.
    EXPECT_EQ(prompt->Records().back().text, g_FormatString(IDS_MON_ROW_REFUSED, {"4", g_FormatString(62705, {"SM10"})}));
    Row(5, "D20");
    grid.Select(5, 1);
    mon.OnForce();
    EXPECT_EQ(prompt->Records().back().id, unsigned(IDS_MON_FORCE_NO_VALUE));
    EXPECT_EQ(prompt->Records().back().text, g_FormatString(IDS_MON_FORCE_NO_VALUE, {"5", "D20"}));
    // Several rows, none sendable: "cannot write".
    grid.Select(1, 1, 2, 1);
    mon.OnWriteSelected();
    EXPECT_EQ(prompt->Ids().back(), 62627u);
    grid.Select(1, 1, 2, 1);
    mon.OnForce();
    EXPECT_EQ(prompt->Ids().back(), 62628u);

    // The force capacity: 120 bits forced already, ten more are refused with the room left.
    for (int i = 0; i < 120; ++i) {
        tagSoftAddr r;
        r.strAddr = QStringLiteral("M%1").arg(1000 + i);
        r.nDataType = emGCMDataBool;
        r.strValue = "ON";
        env.forced.AddForceAddr(r);
    }
    for (int i = 0; i < 10; ++i)
        Row(10 + i, QStringLiteral("M%1").arg(i), "", "ON");
    grid.Select(10, 1, 19, 1);
    mon.OnForce();
    EXPECT_EQ(prompt->Records().back().id, 62706u);
    EXPECT_TRUE(prompt->Records().back().text.contains("128"));
    EXPECT_TRUE(prompt->Records().back().text.contains("8"));
    // Data registers: 16 places.
    env.forced.ClearAll();
    for (int i = 0; i < 9; ++i)
        Row(20 + i, QStringLiteral("D%1").arg(200 + 2 * i), "DINT", "1");
    grid.Select(20, 1, 28, 1);
    mon.OnForce();
    EXPECT_EQ(prompt->Ids().back(), 62707u);

    // A batch of more than 255 rows is refused; 255 go in one call.
    mon.OnRowAppend();
    for (int i = 0; i < 256; ++i)
        Row(30 + i, QStringLiteral("D%1").arg(500 + i), "", "1");
    grid.Select(30, 1, 285, 1);
    mon.OnWriteSelected();
    EXPECT_EQ(prompt->Ids().back(), 62798u);
    EXPECT_EQ(wnd.Count(WM_FORCE_RESULT), before);
    grid.Select(30, 1, 284, 1);
    mon.OnWriteSelected();
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, before + 1));
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->result, 1);
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->done.size(), 255);
}

// The shown table while monitoring, as a user writes and forces: a value typed and ended with
// Enter is written once; a value still in the editor when Write or Force is clicked is what
// that command sends, once, and no write of its own goes before a force.
TEST_F(MonSimTest, ATypedValueIsSentOnceByEnterOrByTheCommand)
{
    CStrovikApp app;
    app.Services().Provide<CTableEnv>(&env);
    CElemMonDoc doc;
    CElemMonView view;
    ASSERT_TRUE(ShowTableView(view, doc, 760, 300));
    view.Rules()->SetMonitorMode(true);
    CFlexGrid* g = view.GetGrid();
    UserFillsCell(g, 1, CElemMonGrid::colName, "D10", true);
    UserFillsCell(g, 2, CElemMonGrid::colName, "D11", true);
    // Rows added while monitoring are marked as watched, as the others are.
    ASSERT_EQ(g->Grid().Rows(), 4);
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(g->Grid().CellBackColor(row, 0), env.WatchColor()) << row;
    const auto writes = [&] {
        int n = 0;
        for (const auto& m : wnd.msgs)
            n += m.msg == WM_FORCE_RESULT && m.cmd == 124;
        return n;
    };
    const int before = wnd.Count(WM_FORCE_RESULT);

    // Typed, then the Write command (the toolbar keeps the editor's focus).
    UserFillsCell(g, 1, CElemMonGrid::colNewValue, "123", false);
    ASSERT_TRUE(g->Grid().IsEditing());
    ASSERT_TRUE(view.OnCmdMsg(ID_WRITE_SELECTED));
    EXPECT_FALSE(g->Grid().IsEditing());
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, before + 1)) << (prompt->Records().empty() ? "" : prompt->Records().back().text.toStdString());
    // Typed and ended with Enter: the next write, and only it, follows.
    UserFillsCell(g, 2, CElemMonGrid::colNewValue, "77", true);
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, before + 2));
    EXPECT_EQ(writes(), 2);
    EXPECT_EQ(wnd.Count(WM_FORCE_RESULT), before + 2);
    CMonitElemBuffer buf;
    ASSERT_EQ(view.Rules()->FillMonitorBuffer(&buf), 1);
    ASSERT_EQ(CCommunicater::WriteWatchElem(0, 0, &buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(view.Rules()->ReadMonitorBuffer(&buf), 1);
    EXPECT_EQ(g->Grid().TextMatrix(1, CElemMonGrid::colValue), "123");
    EXPECT_EQ(g->Grid().TextMatrix(2, CElemMonGrid::colValue), "77");

    // Typed, then Force: forced, not written first.
    UserFillsCell(g, 1, CElemMonGrid::colNewValue, "5", false);
    ASSERT_TRUE(view.OnCmdMsg(ID_FORCE));
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, before + 3));
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->cmd, 121);
    EXPECT_EQ(writes(), 2);
    EXPECT_TRUE(prompt->Records().empty()) << prompt->Records().front().text.toStdString();
}

// Rows selected by their headers and forced from the context menu opened on one of them: the
// right press keeps the selection, and every selected row goes in one batch (the row below the
// selection does not).
TEST_F(MonSimTest, RowsSelectedByTheirHeadersAreForcedTogetherFromTheContextMenu)
{
    CStrovikApp app;
    app.Services().Provide<CTableEnv>(&env);
    // The table is opened and filled before monitoring starts (a table opened while monitoring
    // would write each value as it is typed).
    env.monitoring = false;
    CElemMonDoc doc;
    CElemMonView view;
    ASSERT_TRUE(ShowTableView(view, doc, 760, 300));
    ASSERT_FALSE(view.Rules()->IsMonitorMode());
    CFlexGrid* g = view.GetGrid();
    const QStringList elems{"M1", "M2", "M3", "M4"};
    for (int i = 0; i < elems.size(); ++i)
        UserFillsCell(g, i + 1, CElemMonGrid::colName, elems[i]);
    // The new values are typed before monitoring starts, so typing them writes nothing.
    for (int row = 1; row <= elems.size(); ++row)
        UserFillsCell(g, row, CElemMonGrid::colNewValue, "1");
    ASSERT_EQ(g->Grid().TextMatrix(4, CElemMonGrid::colNewValue), "ON");
    env.monitoring = true;
    view.Rules()->SetMonitorMode(true);
    const int before = wnd.Count(WM_FORCE_RESULT);

    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 0).center());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, g->CellRect(3, 0).center());
    const QPoint on = g->CellRect(2, CElemMonGrid::colType).center();
    QTest::mousePress(g->viewport(), Qt::RightButton, {}, on);
    QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, on);
    std::unique_ptr<QMenu> menu(view.BuildContextMenu(on));
    ASSERT_TRUE(menu);
    QAction* force = nullptr;
    for (QAction* a : menu->actions())
        if (CCommandActions::CommandId(a) == ID_FORCE)
            force = a;
    ASSERT_TRUE(force && force->isEnabled());
    force->trigger();
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, before + 1)) << (prompt->Records().empty() ? "" : prompt->Records().back().text.toStdString());
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->cmd, 121);
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->result, 1);
    QStringList done = wnd.Last(WM_FORCE_RESULT)->done;
    done.sort();
    EXPECT_EQ(done, (QStringList{"M1", "M2", "M3"}));
    CSoftAddrMap forced;
    ASSERT_EQ(CCommunicater::ReadFouceElemTable(&forced, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(forced.GetCount(), 3);
    EXPECT_EQ(forced.Find(CSoftAddrMap::MakeKey(emGCMDataBool, "M4")), nullptr);
}

// A user's table while monitoring: rows in digit-group form show the bits they count as one
// number, a value an element cannot take is refused as it is typed (the cell gets back what it
// held, the table stays unchanged), a value typed for an input says that inputs are forced, and
// Write All reports only the rows it was asked to write.
TEST_F(MonSimTest, BitGroupsRefusedValuesAndInputsAsTyped)
{
    CStrovikApp app;
    app.Services().Provide<CTableEnv>(&env);
    CElemMonDoc doc;
    CElemMonView view;
    ASSERT_TRUE(ShowTableView(view, doc, 760, 300));
    view.Rules()->SetMonitorMode(true);
    CFlexGrid* g = view.GetGrid();
    const QStringList elems{"K4Y0", "K8Y0", "K2M10", "D10", "X0", "X1", "D11"};
    for (int i = 0; i < elems.size(); ++i)
        UserFillsCell(g, i + 1, CElemMonGrid::colName, elems[i]);
    EXPECT_EQ(g->Grid().TextMatrix(1, CElemMonGrid::colType), "INT");
    EXPECT_EQ(g->Grid().TextMatrix(2, CElemMonGrid::colType), "DINT");
    ASSERT_TRUE(prompt->Records().empty()) << prompt->Records().front().text.toStdString();

    // Y0, Y3, Y10 (bit 8) and Y20 (bit 16, outside K4Y0); M10, M17 and M20 (outside K2M10).
    for (const char* bit : {"Y0", "Y3", "Y8", "Y16", "M10", "M17", "M18"})
        SetInController(bit, emGCMDataBool, "ON");
    CMonitElemBuffer buf;
    ASSERT_EQ(view.Rules()->FillMonitorBuffer(&buf), 1);
    ASSERT_EQ(CCommunicater::WriteWatchElem(0, 0, &buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(view.Rules()->ReadMonitorBuffer(&buf), 1);
    EXPECT_EQ(g->Grid().TextMatrix(1, CElemMonGrid::colValue), "265");
    EXPECT_EQ(g->Grid().TextMatrix(2, CElemMonGrid::colValue), "65801");
    EXPECT_EQ(g->Grid().TextMatrix(3, CElemMonGrid::colValue), "129");

    // Values outside what the element holds: refused in one box naming it and what it takes.
    doc.SetModifiedFlag(FALSE);
    const int before = wnd.Count(WM_FORCE_RESULT);
    const struct {
        int row;
        const char* typed;
        const char* range;
    } refused[] = {{7, "70000", "-32768 ~ 32767"}, {3, "300", "0 ~ 255"}, {4, "70000", "-32768 ~ 32767"},
                   {2, "3000000000", "-2147483648 ~ 2147483647"}};
    const int rows = g->Grid().Rows();
    for (const auto& c : refused) {
        prompt->Clear();
        UserFillsCell(g, c.row, CElemMonGrid::colNewValue, c.typed);
        // The Enter that was refused goes no further: the cursor stays, no row is added.
        EXPECT_EQ(g->Grid().Row(), c.row) << c.typed;
        EXPECT_EQ(g->Grid().Rows(), rows) << c.typed;
        ASSERT_EQ(prompt->Records().size(), 1u) << c.typed << " cell: " << g->Grid().TextMatrix(c.row, CElemMonGrid::colNewValue).toStdString();
        EXPECT_EQ(prompt->Records().back().id, unsigned(IDS_MON_VALUE_REFUSED));
        EXPECT_TRUE(prompt->Records().back().text.contains(elems[c.row - 1])) << prompt->Records().back().text.toStdString();
        EXPECT_TRUE(prompt->Records().back().text.contains(c.range)) << prompt->Records().back().text.toStdString();
        EXPECT_EQ(g->Grid().TextMatrix(c.row, CElemMonGrid::colNewValue), "") << c.typed;
    }
    // K2M10 is named for what it is, eight bits, not for the INT it is read as.
    EXPECT_TRUE(prompt->Records().back().text.contains("DINT"));
    prompt->Clear();
    UserFillsCell(g, 3, CElemMonGrid::colNewValue, "256");
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_TRUE(prompt->Records().back().text.contains(g_FormatString(IDS_MON_GROUP_KIND, {"8"}))) << prompt->Records().back().text.toStdString();
    EXPECT_FALSE(prompt->Records().back().text.contains("INT")) << prompt->Records().back().text.toStdString();
    // The same boxes in English read as English.
    if (QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc")))) {
        g_SetStringLanguage(QStringLiteral("quillet"), 1033);
        const auto chinese = qScopeGuard([] { g_SetStringLanguage(QStringLiteral("quillet"), 2052); });
        for (const auto& c : {std::pair{4, "D10 cannot take the new value \"70000\": the range of INT is -32768 ~ 32767."},
                              std::pair{3, "K2M10 cannot take the new value \"300\": the range of a group of 8 bits is 0 ~ 255."}}) {
            prompt->Clear();
            UserFillsCell(g, c.first, CElemMonGrid::colNewValue, c.first == 4 ? "70000" : "300");
            ASSERT_EQ(prompt->Records().size(), 1u);
            EXPECT_EQ(prompt->Records().back().text, QString::fromLatin1(c.second));
        }
    }
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(wnd.Count(WM_FORCE_RESULT), before);

    // A value K2M10 takes is written into its eight bits only.
    prompt->Clear();
    UserFillsCell(g, 3, CElemMonGrid::colNewValue, "255");
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, before + 1));
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->result, 1);
    ASSERT_EQ(view.Rules()->FillMonitorBuffer(&buf), 1);
    ASSERT_EQ(CCommunicater::WriteWatchElem(0, 0, &buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(view.Rules()->ReadMonitorBuffer(&buf), 1);
    EXPECT_EQ(g->Grid().TextMatrix(3, CElemMonGrid::colValue), "255");

    // An input's new value is kept for Force, and the user is told so once.
    UserFillsCell(g, 5, CElemMonGrid::colNewValue, "1");
    UserFillsCell(g, 6, CElemMonGrid::colNewValue, "1");
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records().back().id, unsigned(IDS_MON_INPUT_IS_FORCED));
    EXPECT_TRUE(prompt->Records().back().text.contains("X0"));
    EXPECT_EQ(g->Grid().TextMatrix(5, CElemMonGrid::colNewValue), "ON");
    EXPECT_EQ(wnd.Count(WM_FORCE_RESULT), before + 1);

    // Write All: D11 without a new value is not reported failed; the inputs are.
    UserFillsCell(g, 4, CElemMonGrid::colNewValue, "12");
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, before + 2));
    ASSERT_TRUE(view.OnCmdMsg(ID_WRITE_ALL));
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, before + 3));
    const QStringList failed = wnd.Last(WM_FORCE_RESULT)->failed;
    for (const QString& key : failed)
        EXPECT_FALSE(key.endsWith("D11")) << key.toStdString();
    EXPECT_FALSE(failed.isEmpty());
}

// Ctrl+V on the shown table: text copied from another program fills the cells from the current
// one on (a line a row, tabs between columns); a clipboard with nothing a table takes, or with
// table rows that do not read, is refused in one box saying so.
TEST_F(MonFixture, TextPastedIntoTheShownTableFillsItsCellsAndAnythingElseIsSaid)
{
    CStrovikApp app;
    app.Services().Provide<CTableEnv>(&env);
    CElemMonDoc doc;
    CElemMonView view;
    ASSERT_TRUE(ShowTableView(view, doc, 760, 300));
    CFlexGrid* g = view.GetGrid();
    const auto pasteAt = [&](int row, int col) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(row, col).center());
        QTest::keyClick(g, Qt::Key_V, Qt::ControlModifier);
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("D100\tDINT\r\nm5\nD102\n"));
    pasteAt(1, CElemMonGrid::colName);
    EXPECT_TRUE(prompt->Records().empty()) << prompt->Records().front().text.toStdString();
    EXPECT_EQ(g->Grid().TextMatrix(1, CElemMonGrid::colName), "D100");
    EXPECT_EQ(g->Grid().TextMatrix(1, CElemMonGrid::colType), "DINT");
    EXPECT_EQ(g->Grid().TextMatrix(2, CElemMonGrid::colName), "M5");
    EXPECT_EQ(g->Grid().TextMatrix(3, CElemMonGrid::colName), "D102");
    EXPECT_TRUE(doc.IsModified());

    const struct {
        const char* format;
        QByteArray bytes;
        unsigned id;
    } refused[] = {{"image/png", QByteArray("\x89PNG\r\n\x1a\n", 8), IDS_TABLE_CLIP_NOTHING},
                   {"application/x-quillet-clip;name=\"ElemMon Clip Format\"", QByteArray(600, '\xa7'), IDS_TABLE_CLIP_DAMAGED}};
    for (const auto& c : refused) {
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(c.format), c.bytes);
        QGuiApplication::clipboard()->setMimeData(mime);
        prompt->Clear();
        const QStringList before = [&] {
            QStringList t;
            for (int r = 1; r < g->Grid().Rows(); ++r)
                t << g->Grid().TextMatrix(r, CElemMonGrid::colName);
            return t;
        }();
        pasteAt(2, CElemMonGrid::colName);
        ASSERT_EQ(prompt->Records().size(), 1u) << c.format;
        EXPECT_EQ(prompt->Records().back().id, c.id) << c.format;
        EXPECT_EQ(g->Grid().TextMatrix(2, CElemMonGrid::colName), "M5");
        EXPECT_EQ(g->Grid().Rows() - 1, before.size());
    }
}

// The blank row at the end of a monitored table, as a user meets it: a value typed and written
// with Enter leaves the cursor on it; Write there says that the row is empty (naming it), not
// that a value is wrong, and sends nothing; Write All and a CSV export and import through the
// table's menu leave it blank, with no type or format stored for it; an element without a new
// value is named with its row.
TEST_F(MonSimTest, TheBlankRowStaysBlankAndAWriteNamesTheRowItCannotWrite)
{
    CStrovikApp app;
    app.Services().Provide<CTableEnv>(&env);
    CElemMonDoc doc;
    CElemMonView view;
    ASSERT_TRUE(ShowTableView(view, doc, 760, 300));
    view.Rules()->SetMonitorMode(true);
    CFlexGrid* g = view.GetGrid();
    CFlexGridModel& m = g->Grid();
    const auto blank = [&](int row) {
        for (int c : {CElemMonGrid::colName, CElemMonGrid::colType, CElemMonGrid::colFormat, CElemMonGrid::colNewValue})
            EXPECT_EQ(m.TextMatrix(row, c), "") << "row " << row << " column " << c;
        view.Rules()->UpdateDataFromGrid();
        const CElemMonItem& item = doc.Data().GetElemMonArray()->GetAt(row - 1);
        EXPECT_EQ(item.nDataType, 0u) << "row " << row;
        EXPECT_TRUE(item.strName.isEmpty() && item.strNewValue.isEmpty()) << "row " << row;
    };
    const int before = wnd.Count(WM_FORCE_RESULT);
    UserFillsCell(g, 1, CElemMonGrid::colName, "D10");
    UserFillsCell(g, 1, CElemMonGrid::colNewValue, "5");
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, before + 1));
    ASSERT_EQ(m.Rows(), 3);
    ASSERT_EQ(m.Row(), 2);
    blank(2);

    // The toolbar's Write on the row Enter moved to.
    ASSERT_TRUE(prompt->Records().empty()) << prompt->Records().front().text.toStdString();
    ASSERT_TRUE(view.OnCmdMsg(ID_WRITE_SELECTED));
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records().back().id, unsigned(IDS_MON_WRITE_EMPTY_ROW));
    EXPECT_EQ(prompt->Records().back().text, g_FormatString(IDS_MON_WRITE_EMPTY_ROW, {"2"}));
    blank(2);

    // Write All writes D10 only, and the blank row stays blank.
    prompt->Clear();
    ASSERT_TRUE(view.OnCmdMsg(ID_WRITE_ALL));
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, before + 2));
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->done, QStringList{"D10"});
    EXPECT_TRUE(prompt->Records().empty()) << prompt->Records().front().text.toStdString();
    blank(2);

    // Out and back in through the table's menu: nothing to ask, the same rows.
    QTemporaryDir dir;
    const auto run = [&](UINT id) {
        std::unique_ptr<QMenu> menu(view.BuildContextMenu(g->CellRect(1, 1).center()));
        ASSERT_TRUE(menu);
        for (QAction* a : menu->actions())
            if (CCommandActions::CommandId(a) == id) {
                a->trigger();
                return;
            }
        FAIL() << "no command " << id;
    };
    prompt->AnswerFile(dir.filePath("Mon.csv"));
    run(ID_ELEMMON_EXPORT);
    prompt->AnswerFile(dir.filePath("Mon.csv"));
    run(ID_ELEMMON_IMPORT);
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{64256, 64257}));
    ASSERT_EQ(m.Rows(), 3);
    EXPECT_EQ(m.TextMatrix(1, CElemMonGrid::colName), "D10");
    EXPECT_EQ(m.TextMatrix(1, CElemMonGrid::colType), "INT");
    blank(2);

    // An element without a new value: named with its row and what to type.
    UserFillsCell(g, 2, CElemMonGrid::colName, "D11");
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, CElemMonGrid::colName).center());
    prompt->Clear();
    ASSERT_TRUE(view.OnCmdMsg(ID_WRITE_SELECTED));
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records().back().text, g_FormatString(IDS_MON_WRITE_NO_VALUE, {"2", "D11"}));
    EXPECT_EQ(wnd.Count(WM_FORCE_RESULT), before + 2);
}

// Delete on an element's cell empties the whole row (no type, format or new value left to
// store for a row without an element); undo brings the row back as it was.
TEST_F(MonFixture, DeleteOnANameLeavesABlankRowAndUndoBringsItBack)
{
    CStrovikApp app;
    app.Services().Provide<CTableEnv>(&env);
    CElemMonDoc doc;
    CElemMonView view;
    // A table stored with a row typed INT but without an element (as tables once kept their
    // last row) opens with that row blank.
    doc.Data().GetElemMonArray()->AddElem(QString(), emGCMDataInt);
    ASSERT_TRUE(ShowTableView(view, doc, 760, 300));
    CFlexGrid* g = view.GetGrid();
    CFlexGridModel& m = g->Grid();
    const auto row = [&](int r) {
        QStringList t;
        for (int c : {CElemMonGrid::colName, CElemMonGrid::colType, CElemMonGrid::colFormat, CElemMonGrid::colNewValue})
            t << m.TextMatrix(r, c);
        return t;
    };
    ASSERT_EQ(m.Rows(), 2);
    EXPECT_EQ(row(1), (QStringList{"", "", "", ""}));
    UserFillsCell(g, 1, CElemMonGrid::colName, "D7");
    UserFillsCell(g, 2, CElemMonGrid::colName, "M0");
    // D7 read as a DINT in hexadecimal (chosen from the lists), with a new value.
    m.SetTextMatrix(1, CElemMonGrid::colType, "DINT");
    view.Rules()->OnCellEdited(1, CElemMonGrid::colType);
    m.SetTextMatrix(1, CElemMonGrid::colFormat, g_LoadString(62682));
    view.Rules()->OnCellEdited(1, CElemMonGrid::colFormat);
    UserFillsCell(g, 1, CElemMonGrid::colNewValue, "-1");
    UserFillsCell(g, 2, CElemMonGrid::colNewValue, "1");
    const QStringList d7{"D7", "DINT", g_LoadString(62682), "16#ffffffff"}, m0{"M0", "BOOL", g_LoadString(62680), "ON"};
    ASSERT_EQ(row(1), d7);
    ASSERT_EQ(row(2), m0);

    // D7 with Delete, M0 typed away in the cell's editor.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, CElemMonGrid::colName).center());
    UserKey(g, Qt::Key_Delete);
    EXPECT_EQ(row(1), (QStringList{"", "", "", ""}));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, CElemMonGrid::colName).center());
    UserKey(g, Qt::Key_F2);
    ASSERT_TRUE(m.IsEditing());
    UserKey(g, Qt::Key_A, Qt::ControlModifier);
    UserKey(g, Qt::Key_Backspace);
    UserKey(g, Qt::Key_Return);
    EXPECT_EQ(row(2), (QStringList{"", "", "", ""}));
    view.Rules()->UpdateDataFromGrid();
    for (int i : {0, 1}) {
        const CElemMonItem& item = doc.Data().GetElemMonArray()->GetAt(i);
        EXPECT_EQ(item.nDataType, 0u) << i;
        EXPECT_TRUE(item.strName.isEmpty() && item.strNewValue.isEmpty()) << i;
    }
    // Nor can a type be chosen for the blank row: it follows from an element.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, CElemMonGrid::colType).center());
    EXPECT_EQ(m.Editable(), CFlexGridModel::EditNone);

    ASSERT_TRUE(view.OnCmdMsg(ID_EDIT_UNDO));
    ASSERT_TRUE(view.OnCmdMsg(ID_EDIT_UNDO));
    EXPECT_EQ(row(1), d7);
    EXPECT_EQ(row(2), m0);
    EXPECT_EQ(doc.Data().GetElemMonArray()->GetAt(0).GetNewValue(), "-1");
    ASSERT_TRUE(view.OnCmdMsg(ID_EDIT_REDO));
    EXPECT_EQ(row(1), (QStringList{"", "", "", ""}));
    EXPECT_TRUE(prompt->Records().empty()) << prompt->Records().front().text.toStdString();
}

// Text pasted with Ctrl+V into the shown table: what no cell takes (a type the element does not
// have) is named, row and column, in one box after the rest went in; a paste no cell takes
// anything of says so and leaves no rows and no step to undo behind.
TEST_F(MonFixture, PastedTextNoCellTakesIsNamed)
{
    CStrovikApp app;
    app.Services().Provide<CTableEnv>(&env);
    CElemMonDoc doc;
    CElemMonView view;
    ASSERT_TRUE(ShowTableView(view, doc, 760, 300));
    CFlexGrid* g = view.GetGrid();
    CFlexGridModel& m = g->Grid();
    const auto pasteAt = [&](int row, int col, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(row, col).center());
        prompt->Clear();
        QTest::keyClick(g, Qt::Key_V, Qt::ControlModifier);
    };
    const QString typeTitle = m.TextMatrix(0, CElemMonGrid::colType).trimmed();
    pasteAt(1, CElemMonGrid::colName, QStringLiteral("M5\tREAL\r\nD100\tDINT\r\n"));
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records().back().id, unsigned(IDS_TABLE_PASTE_CELLS_LEFT));
    EXPECT_EQ(prompt->Records().back().text,
              g_FormatString(IDS_TABLE_PASTE_CELLS_LEFT, {g_FormatString(IDS_TABLE_PASTE_CELL_LEFT, {"1", typeTitle, "REAL"})}));
    EXPECT_EQ(m.TextMatrix(1, CElemMonGrid::colType), "BOOL");
    EXPECT_EQ(m.TextMatrix(2, CElemMonGrid::colType), "DINT");
    ASSERT_EQ(m.Rows(), 3);

    // Nothing taken, reaching beyond the last row: the rows made for it go again.
    const int steps = view.Rules()->UndoManager().UndoCount();
    pasteAt(1, CElemMonGrid::colType, QStringLiteral("FOO\nFOO\nFOO\tBAR\n"));
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records().back().id, unsigned(IDS_TABLE_PASTE_NOTHING_TAKEN));
    const QString text = prompt->Records().back().text;
    for (const QString& line : {g_FormatString(IDS_TABLE_PASTE_CELL_LEFT, {"3", typeTitle, "FOO"}),
                                g_FormatString(IDS_TABLE_PASTE_CELL_LEFT, {"3", m.TextMatrix(0, CElemMonGrid::colFormat).trimmed(), "BAR"})})
        EXPECT_TRUE(text.contains(line)) << text.toStdString();
    EXPECT_EQ(m.Rows(), 3);
    EXPECT_EQ(doc.Data().GetElemMonArray()->GetCount(), 2);
    EXPECT_EQ(view.Rules()->UndoManager().UndoCount(), steps);
    EXPECT_EQ(m.TextMatrix(1, CElemMonGrid::colType), "BOOL");

    // Cells beyond the columns a user sees are outside the table.
    pasteAt(1, CElemMonGrid::colComment, QStringLiteral("a\tb\tc"));
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_TRUE(prompt->Records().back().text.contains(
        g_FormatString(IDS_TABLE_PASTE_CELL_LEFT, {"1", g_LoadString(IDS_TABLE_PASTE_COLUMN_OUTSIDE), "c"})))
        << prompt->Records().back().text.toStdString();
}

// A window whose height is not a whole number of rows shows the last row in part: that row's
// value is shown while monitoring, as the whole rows' are.
TEST_F(MonSimTest, ARowShownInPartShowsItsValue)
{
    CStrovikApp app;
    app.Services().Provide<CTableEnv>(&env);
    CElemMonDoc doc;
    CElemMonView view;
    ASSERT_TRUE(ShowTableView(view, doc, 760, 300));
    view.Rules()->SetMonitorMode(true);
    CFlexGrid* g = view.GetGrid();
    CFlexGridModel& m = g->Grid();
    for (int r = 1; r <= 30; ++r) {
        while (m.Rows() <= r)
            view.Rules()->OnRowAppend();
        TypeInto(m, r, CElemMonGrid::colName, QStringLiteral("D%1").arg(200 + r));
        SetInController(QStringLiteral("D%1").arg(200 + r), emGCMDataInt, QString::number(1000 + r));
    }
    m.SetTopRow(1);
    // Half a row more than the whole rows of the first height.
    const auto rowInPart = [&] {
        const int bottom = g->viewport()->height();
        for (int r = 1; r < m.Rows(); ++r) {
            const QRect cell = g->CellRect(r, CElemMonGrid::colValue);
            if (!cell.isEmpty() && cell.top() < bottom && cell.bottom() >= bottom && cell.top() + 4 < bottom)
                return r;
        }
        return 0;
    };
    int partial = 0;
    for (int h = 300; h < 300 + 2 * g->CellRect(1, 1).height() && !partial; h += 3) {
        view.resize(760, h);
        QCoreApplication::processEvents();
        partial = rowInPart();
    }
    ASSERT_GT(partial, 1) << "no row shown in part";
    ASSERT_LT(partial, 30);

    CMonitElemBuffer buf;
    ASSERT_EQ(view.Rules()->FillMonitorBuffer(&buf), 1);
    ASSERT_EQ(CCommunicater::WriteWatchElem(0, 0, &buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(view.Rules()->ReadMonitorBuffer(&buf), 1);
    EXPECT_EQ(m.TextMatrix(partial - 1, CElemMonGrid::colValue), QString::number(1000 + partial - 1));
    EXPECT_EQ(m.TextMatrix(partial, CElemMonGrid::colValue), QString::number(1000 + partial));
}
