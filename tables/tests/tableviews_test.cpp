// The views show their tables: a global variable table, a monitor table and a local variable
// pane rendered offscreen,
// with the header row in place after scrolling. With QUILLET_SCREENSHOT_DIR set the pictures are
// written there (docs/screenshots).
#include "app/strovikapp.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "tables/elemmongrid.h"
#include "tables/gvtgrid.h"
#include "tables/lvtgrid.h"
#include "extlib/gorlen/lvtlist.h"
#include "tables/tabledocs.h"
#include "tablefixture.h"
#include <QApplication>
#include <QDir>
#include <QResource>
#include <QScrollBar>
#include <QTest>
#include "tables/tableids.h"

namespace {
// Pending events are processed before the grab, so the picture shows the widget after its queued
// layout and paint work. With QUILLET_SCREENSHOT_DIR unset or empty nothing is written and the
// test's expectations run just the same. The directory has to exist already, as saving does not
// create it.
void Save(QWidget& w, const QString& name)
{
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name));
}
}

TEST(TableViews, ShowTheirTables)
{
    ForEachLanguage([](int language, CTestTableEnv& env) {
        // Without the suffix the English run would overwrite the pictures of the Chinese one.
        const QString suffix = language == 2052 ? QString() : QStringLiteral("-en");
        for (const char* a : {"X0", "X1", "M10", "D100", "K4M0", "D0.16"}) {
            CGVTItem v;
            v.SetName(QString::fromLatin1(a) == "X0" ? "StartButton" : QStringLiteral("Var_%1").arg(a));
            v.SetAddress(a);
            v.SetComment(QString::fromUtf8("说明 ") + a);
            env.gvt.Add(v);
        }
        CGVTItem s;
        s.SetAddress("SM0");
        s.SetComment(QString::fromUtf8("运行监控"));
        env.sys.Add(s);
        // The document is declared before its view, so the view is destroyed first.
        CGVTDoc gdoc;
        CGVTView gview;
        gview.SetDocument(&gdoc);
        gview.resize(640, 300);
        gview.OnInitialUpdate();
        gview.Rules()->CheckRows(-1);
        for (int r = 1; r < gview.GetGrid()->Grid().Rows(); ++r)
            gview.Rules()->UpdateItemFromCell(r, CGVTGrid::colAddress);
        gview.show();
        gview.GetGrid()->SyncLayout();
        EXPECT_EQ(gview.GetGrid()->Grid().TextMatrix(1, 1), "StartButton");
        Save(gview, QStringLiteral("gvt%1.png").arg(suffix));

        CElemMonDoc mdoc;
        CElemMonView mview;
        mview.SetDocument(&mdoc);
        // The elements are D100 to D159, added before the initial update so that the grid has
        // their rows when the loop below counts them. Sixty rows are more than 320 pixels can
        // show, which leaves something to scroll.
        for (int i = 0; i < 60; ++i)
            mdoc.Data().GetElemMonArray()->AddElem(QStringLiteral("D%1").arg(100 + i), 4);
        mview.resize(760, 320);
        mview.OnInitialUpdate();
        CElemMonGrid* mon = mview.Rules();
        CFlexGridModel& g = mview.GetGrid()->Grid();
        const char* values[] = {"-300", "100000", "ON", "16#7b", ""};
        // Row 0 is the header, so data starts at 1. The values are 7r - 100: row 14 shows -2, row
        // 15 shows 5 and row 60 shows 320, so both signs are in the table.
        for (int r = 1; r < g.Rows(); ++r) {
            mon->UpdateItemFromCell(r, CElemMonGrid::colName);
            g.SetTextMatrix(r, CElemMonGrid::colValue, QString::number(r * 7 - 100));
            mon->OnCellEdited(r, CElemMonGrid::colFormat);
        }
        // OnCellEdited is given only the row and column, so the text must be in the grid before
        // the call.
        g.SetTextMatrix(1, CElemMonGrid::colName, "X17");
        mon->OnCellEdited(1, CElemMonGrid::colName);
        g.SetTextMatrix(1, CElemMonGrid::colValue, "ON");
        g.SetTextMatrix(2, CElemMonGrid::colNewValue, values[0]);
        mon->OnCellEdited(2, CElemMonGrid::colNewValue);
        g.SetTextMatrix(3, CElemMonGrid::colFormat, g_LoadString(62682));
        mon->OnCellEdited(3, CElemMonGrid::colFormat);
        g.SetTextMatrix(4, CElemMonGrid::colNewValue, "99999");
        mon->OnCellEdited(4, CElemMonGrid::colNewValue);
        mon->SetMonitorMode(true);
        // The forced picture is set on the cell directly; the environment's force table stays
        // empty in this test.
        mon->SetCellStyle(1, CElemMonGrid::colValue, CElemMonGrid::emPicForced);
        mview.show();
        mview.GetGrid()->SyncLayout();
        Save(mview, QStringLiteral("monitor-table%1.png").arg(suffix));
        // Scrolled down, the header row still stands at the top.
        mview.GetGrid()->verticalScrollBar()->setValue(40);
        EXPECT_EQ(mview.GetGrid()->CellRect(0, 1).top(), 0);
        // Row 41 holds D140. A valid rectangle is the sign used here that a cell is on screen.
        EXPECT_TRUE(mview.GetGrid()->CellRect(41, 1).isValid());

        // The local variable pane of a subroutine: parameters first, a name that reads as an
        // element and a comment too long, both marked.
        CLVTList locals;
        // Each entry is name, kind, data type, comment. The rows already stand in the order the
        // list gives them, IN before OUT before TEMP. The last comment has 44 characters, and 40
        // is the most that goes unmarked.
        const char* vars[][4] = {{"Setpoint", "IN", "REAL", "目标值"}, {"Enable", "IN", "BOOL", ""},
                                 {"Output", "OUT", "INT", "输出值"},   {"D10", "TEMP", "DINT", ""},
                                 {"Step", "TEMP", "INT", "这个注释的长度超过了四十个字符，所以它在表中带下划线并以深红色显示，提醒用户把它缩短一些"}};
        for (const auto& v : vars) {
            locals.AddElemToEnd(1);
            CLVTItem* item = locals.GetAt(locals.GetCount() - 1);
            item->SetValueName(QString::fromUtf8(v[0]));
            item->SetIOTypeStr(QString::fromLatin1(v[1]));
            item->SetDataTypeStr(QString::fromLatin1(v[2]));
            item->SetComment(QString::fromUtf8(v[3]));
        }
        CGVTDoc ldoc;  // any document: the pane only shows the list it is given
        CLVTView lview;
        lview.SetDocument(&ldoc);
        lview.resize(640, 170);
        lview.OnInitialUpdate();
        lview.SetLVTList(&locals);
        lview.SetPOUKind(CLVTGrid::emPOUSubroutine);
        // The initial update ran without this list, and a program kind other than subroutine shows
        // every kind as TEMP, so the rows are filled once both are set.
        lview.FillGrid();
        CFlexGridModel& lg = lview.GetGrid()->Grid();
        for (int r = 1; r < lg.Rows(); ++r) {
            // The items were set directly, not typed, so the name and comment cells are put
            // through their checks here to get their marks.
            lview.Rules()->UpdateItemFromCell(r, CLVTGrid::colName);
            lview.Rules()->UpdateItemFromCell(r, CLVTGrid::colComment);
        }
        lview.Rules()->CheckRows(-1);
        lview.show();
        lview.GetGrid()->SyncLayout();
        // BOOL variables count in LM and the others in V, where REAL and DINT take two places.
        // Setpoint gets V0, Enable LM0 and Output V2.
        EXPECT_EQ(lg.TextMatrix(1, CLVTGrid::colAddress), "V0");
        EXPECT_EQ(lg.TextMatrix(2, CLVTGrid::colAddress), "LM0");
        Save(lview, QStringLiteral("lvt-pane%1.png").arg(suffix));
    });
}

// A click on a row number, and Select All, keep every table's headers and cells on screen: the
// selection reaches the hidden check column, which the view never scrolls to.
TEST(TableViews, RowSelectionAndSelectAllKeepTheColumnsInView)
{
    CTestTableEnv env;
    CScopedScriptedPrompt prompt;
    CStrovikApp app;
    // New views take their environment from this registry, so it is provided before they are made.
    // Only a pointer is handed over; env is declared before app and outlives it.
    app.Services().Provide<CTableEnv>(&env);
    for (const char* a : {"X0", "X1", "M10"}) {
        CGVTItem v;
        v.SetName(QStringLiteral("Var_%1").arg(QLatin1String(a)));
        v.SetAddress(a);
        env.gvt.Add(v);
    }
    CGVTDoc gdoc;
    CGVTView gview;
    gview.SetDocument(&gdoc);
    gview.resize(640, 300);
    gview.OnInitialUpdate();
    CElemMonDoc mdoc;
    CElemMonView mview;
    mview.SetDocument(&mdoc);
    // Two elements are the least that will do, since the click below goes to row 2 in both tables.
    mdoc.Data().GetElemMonArray()->AddElem(QStringLiteral("D10"), 4);
    mdoc.Data().GetElemMonArray()->AddElem(QStringLiteral("D11"), 4);
    mview.resize(760, 300);
    mview.OnInitialUpdate();
    // The list type is spelled out because the two pointers have different types and a plain
    // braced list could not be deduced.
    for (CTableView* view : std::initializer_list<CTableView*>{&gview, &mview}) {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        CFlexGrid* g = view->GetGrid();
        g->SyncLayout();
        // Events are processed first so that a scroll still queued by the selection counts. Column
        // 0 holds the row numbers, so column 1 must be the leftmost one that scrolls.
        auto shown = [g] {
            QApplication::processEvents();
            return g->Grid().LeftCol() == 1 && g->CellRect(0, 1).isValid() && g->CellRect(1, 1).isValid();
        };
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, 0).center());
        EXPECT_EQ(g->Grid().RowSel(), 2);
        EXPECT_TRUE(shown()) << view->metaObject()->className() << " after a row number";
        ASSERT_TRUE(view->OnCmdMsg(ID_EDIT_SELECT_ALL));
        // The selection has to reach the last column, or the check after it would prove nothing
        // about the hidden one.
        EXPECT_EQ(g->Grid().ColSel(), g->Grid().Cols() - 1);
        EXPECT_TRUE(shown()) << view->metaObject()->className() << " after Select All";
        EXPECT_EQ(g->horizontalScrollBar()->value(), 0);
    }
}
