// The local variable pane through its headless rules: name and comment checks, the kind column
// that only subroutines edit, kind and type changes readdressing the list, the list's limits,
// rows deleted or emptied as one undo step, Enter skipping the kind column, a read-only pane,
// paste, and the pane a program window shows above its program view.
#include "app/childframe.h"
#include "app/mdidocbase.h"
#include "resources/quillet_ids.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/lvtlist.h"
#include "platform/widgets/flexgrid.h"
#include "tables/lvtgrid.h"
#include "tables/tabledocs.h"
#include "tablefixture.h"
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>

namespace {
struct LVTFixture : ::testing::Test {
    CTestTableEnv env;
    CBoundTestApp app;
    CFlexGridModel grid;
    CLVTGrid lvt{grid, env};
    CLVTList list;
    CScopedScriptedPrompt prompt;
    void SetUp() override
    {
        lvt.SetLVTList(&list);
        lvt.InitialUpdate();
    }
    quint32 Check(int row) const { return grid.TextMatrix(row, CLVTGrid::colCheck).toUInt(); }
    bool Marked(int row, int col) const { return grid.CellFontUnderline(row, col) && grid.CellForeColor(row, col) == QColor(125, 0, 0); }
    // Rows named a, b, c, ... with the given data types.
    void Fill(const QStringList& types)
    {
        for (int i = 0; i < types.size(); ++i) {
            if (grid.Rows() <= i + 1)
                lvt.OnRowAppend();
            TypeInto(grid, i + 1, CLVTGrid::colName, QString(QChar('a' + i)));
            TypeInto(grid, i + 1, CLVTGrid::colType, types[i]);
        }
    }
    QStringList Column(int col) const
    {
        QStringList out;
        for (int r = 1; r < grid.Rows(); ++r)
            out << grid.TextMatrix(r, col);
        return out;
    }
};
}  // namespace

TEST_F(LVTFixture, NamesAndCommentsAreCheckedAndMarkedNotRefused)
{
    struct Case {
        const char* name;
        quint32 check;
    } cases[] = {
        {"Count", 0x00}, {"电机", 0x00}, {"1st", 0x02}, {"a-b", 0x02}, {"D100", 0x08}, {"K2M0", 0x08}, {"LD", 0x08}, {"", 0x00},
    };
    ASSERT_EQ(grid.Rows(), 2) << "an empty list shows one row to type into";
    for (int i = 0; i < int(std::size(cases)); ++i) {
        if (grid.Rows() <= i + 1)
            lvt.OnRowAppend();
        TypeInto(grid, i + 1, CLVTGrid::colName, QString::fromUtf8(cases[i].name));
    }
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(Check(i + 1), cases[i].check) << cases[i].name;
        EXPECT_EQ(Marked(i + 1, CLVTGrid::colName), cases[i].check != 0) << cases[i].name;
        EXPECT_EQ(list.GetAt(i)->GetValueName(), QString::fromUtf8(cases[i].name)) << "stored even when marked";
    }
    // Seventeen characters (pasted; the editor takes sixteen), a duplicate, a long comment.
    grid.SetTextMatrix(1, CLVTGrid::colName, "ABCDEFGHIJKLMNOPQ");
    lvt.UpdateItemFromCell(1, CLVTGrid::colName);
    EXPECT_EQ(Check(1), 0x04u);
    TypeInto(grid, 3, CLVTGrid::colName, "COUNT");
    TypeInto(grid, 1, CLVTGrid::colName, "count");
    EXPECT_EQ(Check(1) & 0x01, 0x01u);
    EXPECT_EQ(Check(3) & 0x01, 0x01u);
    grid.SetTextMatrix(2, CLVTGrid::colComment, QString(41, u'x'));
    lvt.UpdateItemFromCell(2, CLVTGrid::colComment);
    EXPECT_TRUE(Marked(2, CLVTGrid::colComment));
    EXPECT_FALSE(Marked(2, CLVTGrid::colName)) << "each column shows its own bits";
    TypeInto(grid, 2, CLVTGrid::colComment, QString(40, u'x'));
    EXPECT_FALSE(Marked(2, CLVTGrid::colComment));
    EXPECT_EQ(list.GetAt(1)->GetComment(), QString(40, u'x'));
}

TEST_F(LVTFixture, OnlySubroutinesEditTheKindAndAKindChangeReordersWithoutUndo)
{
    Fill({"BOOL", "INT", "DINT"});
    EXPECT_EQ(Column(CLVTGrid::colAddress), (QStringList{"LM0", "V0", "V1"}));
    for (int kind : {CLVTGrid::emPOUMain, CLVTGrid::emPOUInterrupt, CLVTGrid::emPOUNone}) {
        list.GetAt(0)->SetIOTypeStr("IN");
        lvt.SetPOUKind(kind);
        EXPECT_EQ(Column(CLVTGrid::colKind), (QStringList{"TEMP", "TEMP", "TEMP"})) << kind;
        grid.SetRowCol(1, CLVTGrid::colKind);
        EXPECT_FALSE(grid.EditCell(1, CLVTGrid::colKind)) << kind;
    }
    lvt.SetPOUKind(CLVTGrid::emPOUSubroutine);
    ASSERT_TRUE(lvt.CanUndo());
    TypeInto(grid, 3, CLVTGrid::colKind, "IN");
    // The list orders IN first and gives the addresses again; the history is gone.
    EXPECT_EQ(Column(CLVTGrid::colName), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(Column(CLVTGrid::colAddress), (QStringList{"V0", "LM0", "V2"}));
    EXPECT_FALSE(lvt.CanUndo());

    // A type change readdresses the rows from there on and is undone as one step.
    TypeInto(grid, 2, CLVTGrid::colType, "REAL");
    EXPECT_EQ(Column(CLVTGrid::colAddress), (QStringList{"V0", "V2", "V4"}));
    lvt.OnEditUndo();
    EXPECT_EQ(Column(CLVTGrid::colType), (QStringList{"DINT", "BOOL", "INT"}));
    EXPECT_EQ(Column(CLVTGrid::colAddress), (QStringList{"V0", "LM0", "V2"}));
    EXPECT_EQ(list.GetAt(1)->GetDataTypeStr(), "BOOL");
    lvt.OnEditRedo();
    EXPECT_EQ(list.GetAt(1)->GetDataTypeStr(), "REAL");
}

TEST_F(LVTFixture, TheListsLimitsRefuseWithTheirMessages)
{
    lvt.SetPOUKind(CLVTGrid::emPOUSubroutine);
    list.AddElemToEnd(15);
    for (int i = 0; i < 16; ++i)
        list.GetAt(i)->SetIOTypeStr("IN");
    list.AddElemToEnd(1);
    lvt.FillGrid();
    ASSERT_EQ(grid.Rows(), 18);
    // A seventeenth parameter: the old kind comes back with 62295.
    TypeInto(grid, 17, CLVTGrid::colKind, "OUT");
    EXPECT_EQ(grid.TextMatrix(17, CLVTGrid::colKind), "TEMP");
    EXPECT_EQ(list.GetAt(16)->GetIOTypeStr(), "TEMP");
    EXPECT_EQ(prompt->Ids().back(), 62295u);

    // Sixty-four variables at most: append and insert refuse the sixty-fifth.
    while (list.CanAddLine(1))
        lvt.OnRowAppend();
    EXPECT_EQ(grid.Rows(), 65);
    prompt->Clear();
    lvt.OnRowAppend();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62294u});
    grid.Select(3, 1);
    lvt.OnRowInsert();
    EXPECT_EQ(prompt->Ids().back(), 62295u);
    EXPECT_EQ(list.GetCount(), 64);
    EXPECT_EQ(grid.Rows(), 65);
}

TEST_F(LVTFixture, DeletingRowsIsOneStepAndTheLastVariableIsEmptied)
{
    Fill({"BOOL", "INT", "BOOL"});
    TypeInto(grid, 1, CLVTGrid::colComment, "first");
    grid.Select(1, 1, 3, 1);
    lvt.OnRowDelete();
    // Two rows go; the last variable stays with its name and comment emptied.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, CLVTGrid::colName), "");
    EXPECT_EQ(grid.TextMatrix(1, CLVTGrid::colComment), "");
    lvt.OnEditUndo();
    EXPECT_EQ(Column(CLVTGrid::colName), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(Column(CLVTGrid::colType), (QStringList{"BOOL", "INT", "BOOL"}));
    EXPECT_EQ(Column(CLVTGrid::colAddress), (QStringList{"LM0", "V0", "LM1"}));
    EXPECT_EQ(list.GetAt(0)->GetComment(), "first");
    lvt.OnEditRedo();
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(grid.TextMatrix(1, CLVTGrid::colName), "") << "redo empties the kept row again";

    // Insert and append leave the addresses alone until the next check.
    lvt.OnEditUndo();
    grid.Select(2, 1);
    lvt.OnRowInsert();
    EXPECT_EQ(Column(CLVTGrid::colAddress), (QStringList{"LM0", "", "V0", "LM1"}));
    EXPECT_EQ(Column(CLVTGrid::colKind), (QStringList{"TEMP", "TEMP", "TEMP", "TEMP"}));
    TypeInto(grid, 2, CLVTGrid::colName, "x");
    EXPECT_EQ(Column(CLVTGrid::colAddress), (QStringList{"LM0", "LM1", "V0", "LM2"}));
    lvt.OnEditUndo();
    lvt.OnEditUndo();
    EXPECT_EQ(Column(CLVTGrid::colName), (QStringList{"a", "b", "c"}));
}

TEST_F(LVTFixture, EnterPassesOverTheKindColumnAndDownAppends)
{
    Fill({"BOOL"});
    grid.SetRowCol(1, CLVTGrid::colName);
    int key = Qt::Key_Return;
    grid.Events.KeyDown(key, 0);
    EXPECT_EQ(grid.Col(), int(CLVTGrid::colType));
    key = Qt::Key_Return;
    grid.Events.KeyDown(key, 0);
    EXPECT_EQ(grid.Col(), int(CLVTGrid::colComment));
    key = Qt::Key_Return;
    grid.Events.KeyDown(key, 0);
    EXPECT_EQ(grid.Row(), 2) << "Enter in the comment of the last row adds a row";
    EXPECT_EQ(grid.Col(), int(CLVTGrid::colName));
    key = Qt::Key_Down;
    grid.SetRowCol(2, CLVTGrid::colComment);
    grid.Events.KeyDown(key, 0);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), int(CLVTGrid::colComment));
}

TEST_F(LVTFixture, AReadOnlyPaneRefusesEveryEdit)
{
    Fill({"BOOL", "INT"});
    auto frozen = [&](const char* why) {
        EXPECT_FALSE(lvt.CanEdit()) << why;
        EXPECT_FALSE(lvt.CanPaste()) << why;
        grid.SetRowCol(1, CLVTGrid::colName);
        EXPECT_FALSE(grid.EditCell(1, CLVTGrid::colName)) << why;
        // Down appends in an editable pane and does nothing here; the other keys still move.
        for (int row : {1, 2}) {
            int key = Qt::Key_Down;
            grid.SetRowCol(row, 1);
            grid.Events.KeyDown(key, 0);
            EXPECT_EQ(key, 0) << why << ", row " << row;
        }
        int up = Qt::Key_Up;
        grid.Events.KeyDown(up, 0);
        EXPECT_EQ(up, int(Qt::Key_Up)) << why;
        EXPECT_EQ(grid.Rows(), 3) << why;
        lvt.OnRowDelete();
        lvt.OnRowAppend();
        EXPECT_EQ(list.GetCount(), 2) << why;
    };
    lvt.SetMonitoring(true);
    frozen("monitoring");
    lvt.SetMonitoring(false);
    lvt.SetOnlineModify(1);
    frozen("online modification");
    lvt.SetOnlineModify(0);
    lvt.SetReadOnly(true);
    frozen("protected program");
    lvt.SetReadOnly(false);
    lvt.SetLVTList(nullptr);
    lvt.FillGrid();
    EXPECT_EQ(grid.Rows(), 1) << "without a list only the header";
    EXPECT_FALSE(lvt.CanEdit());
}

TEST_F(LVTFixture, TheRowAnEmptyListIsShownWithIsNoVariableOfTheProgram)
{
    // The pane shows one row to type into; a program saved without typing keeps no variable.
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_TRUE(list.StoredForm().isEmpty());
    TypeInto(grid, 1, CLVTGrid::colType, QStringLiteral("INT"));
    EXPECT_TRUE(list.StoredForm().isEmpty()) << "a type alone names no variable";
    TypeInto(grid, 1, CLVTGrid::colName, QStringLiteral("speed"));
    CLVTList back;
    ASSERT_TRUE(back.ReadStoredForm(list.StoredForm()));
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.GetAt(0)->GetValueName(), QStringLiteral("speed"));
    EXPECT_EQ(back.GetAt(0)->GetDataTypeStr(), QStringLiteral("INT"));
}

TEST_F(LVTFixture, CopyLeavesTheKindOutAndPasteNeedsRoomInTheList)
{
    Fill({"BOOL", "DINT"});
    grid.Select(1, CLVTGrid::colName, 2, CLVTGrid::colComment);
    lvt.OnEditCopy();
    std::vector<tagGridCell> clip;
    ASSERT_TRUE(CGridTable::ClipListFromBytes(
        QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("application/x-quillet-clip;name=\"CF PG_LVT\"")), clip));
    ASSERT_EQ(clip.size(), 6u);
    for (const tagGridCell& c : clip)
        EXPECT_NE(c.col, int(CLVTGrid::colKind));

    // Pasted below, the rows are added and their types and names taken as one step.
    grid.Select(2, CLVTGrid::colName);
    lvt.OnEditPaste();
    EXPECT_EQ(Column(CLVTGrid::colName), (QStringList{"a", "a", "b"}));
    EXPECT_EQ(Column(CLVTGrid::colType), (QStringList{"BOOL", "BOOL", "DINT"}));
    EXPECT_EQ(Column(CLVTGrid::colAddress), (QStringList{"LM0", "LM1", "V0"}));
    EXPECT_EQ(Check(1) & 0x01, 0x01u);
    lvt.OnEditUndo();
    EXPECT_EQ(Column(CLVTGrid::colName), (QStringList{"a", "b"}));

    // Another column refuses; a paste needing more rows than the list may hold changes nothing.
    grid.Select(1, CLVTGrid::colComment);
    lvt.OnEditPaste();
    EXPECT_EQ(prompt->Ids().back(), 62450u);
    list.AddElemToEnd(62);
    lvt.FillGrid();
    grid.Select(64, CLVTGrid::colName);
    lvt.OnEditPaste();
    EXPECT_EQ(prompt->Ids().back(), 62294u);
    EXPECT_EQ(list.GetCount(), 64);
    EXPECT_EQ(grid.TextMatrix(64, CLVTGrid::colName), "");
}

namespace {
class CProgramDoc : public CMDIDocBase {
public:
    CLVTList* GetLVTList() override { return &list; }
    BOOL IsProtected() override { return locked; }
    void Print() override { ++prints; }
    CLVTList list;
    BOOL locked = FALSE;
    int prints = 0;
};
class CProgramView : public CView {};
}  // namespace

TEST(LVTView, TheProgramWindowShowsItsDocumentsListAbove)
{
    CTestTableEnv env;
    CScopedScriptedPrompt prompt;
    g_RegisterTableClasses();
    CStrovikApp app;
    app.Services().Provide<CTableEnv>(&env);
    for (BOOL locked : {FALSE, TRUE}) {
        CProgramDoc doc;
        doc.locked = locked;
        doc.list.AddElemToEnd(2);
        doc.list.GetAt(0)->SetValueName("Speed");
        doc.list.GetAt(1)->SetValueName("Done");
        auto* program = new CProgramView;
        doc.AddView(program);
        CChildFrame frame(&doc, program, QStringLiteral("CLDView"), QSize(600, 400));
        auto* pane = dynamic_cast<CLVTView*>(doc.GetLVTView());
        ASSERT_NE(pane, nullptr);
        CFlexGridModel& g = pane->GetGrid()->Grid();
        ASSERT_EQ(g.Rows(), 3);
        EXPECT_EQ(g.TextMatrix(1, CLVTGrid::colName), "Speed");
        EXPECT_EQ(g.TextMatrix(0, CLVTGrid::colName), g_LoadString(62197).split(u'|').value(1));
        EXPECT_EQ(pane->Rules()->CanEdit() != 0, !locked) << "a protected program's pane is read-only";
        doc.list.GetAt(1)->SetValueName("Ready");
        doc.RefreshLVTView();
        EXPECT_EQ(g.TextMatrix(2, CLVTGrid::colName), "Ready");
        // The find sheet's requests reach the table through the view.
        env.find.findWhat = QStringLiteral("ready");
        pane->OnMessage(WM_FIND_REPLACE, 0, 0);
        EXPECT_EQ(g.Row(), 1) << "nothing while the sheet is closed";
        env.findOpen = true;
        pane->OnMessage(WM_FIND_REPLACE, 0, 0);
        EXPECT_EQ(g.Row(), 2);
        EXPECT_EQ(g.Col(), int(CLVTGrid::colName));
        env.findOpen = false;
        // Print from the pane prints the program, when the program's view prints.
        const auto printEnabled = [pane] {
            CCmdUI ui;
            ui.m_nID = ID_FILE_PRINT;
            return pane->OnUpdateCmdUI(ui) && ui.m_bEnabled;
        };
        EXPECT_FALSE(printEnabled()) << "a view that does not print";
        program->OnCommand(ID_FILE_PRINT, [] {});
        EXPECT_EQ(printEnabled(), !locked);
        pane->OnCmdMsg(ID_FILE_PRINT);
        EXPECT_EQ(doc.prints, locked ? 0 : 1);
        doc.SetOnlineModifyMode(TRUE);
        EXPECT_FALSE(pane->Rules()->CanEdit());
        std::unique_ptr<QMenu> menu(pane->BuildContextMenu(QPoint(5, 5)));
        EXPECT_NE(menu, nullptr);
    }
}

// A subroutine's variables typed as a user types them into the program window's pane: the pane
// shows the header and four variables; Enter goes from the name to the kind (a parameter is
// chosen there), then on, and past the last comment into a new row; a kind chosen from the
// drop-down keeps the cursor on that variable, so what is typed next never changes another.
TEST(LVTView, ASubroutinesParametersAreTypedAndChosenInThePane)
{
    CTestTableEnv env;
    CScopedScriptedPrompt prompt;
    g_RegisterTableClasses();
    CStrovikApp app;
    app.Services().Provide<CTableEnv>(&env);
    CProgramDoc doc;
    auto* program = new CProgramView;
    doc.AddView(program);
    CChildFrame frame(&doc, program, QStringLiteral("CLDView"), QSize(800, 500));
    auto* pane = dynamic_cast<CLVTView*>(doc.GetLVTView());
    ASSERT_NE(pane, nullptr);
    pane->SetPOUKind(CLVTGrid::emPOUSubroutine);
    frame.resize(800, 500);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    CFlexGrid* g = pane->GetGrid();
    g->SyncLayout();
    EXPECT_GE(g->Grid().VisibleRowCount(), 4) << "four variables in view under the header";
    const CFlexGridModel& m = g->Grid();

    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, CLVTGrid::colName).center());
    UserTypes(g, "inA");
    UserKey(g, Qt::Key_Return);
    EXPECT_EQ(m.Col(), int(CLVTGrid::colKind)) << "a parameter's kind is chosen after its name";
    UserTypes(g, "o");  // the list's entry that begins so
    QApplication::processEvents();
    UserKey(g, Qt::Key_Return);
    EXPECT_EQ(m.TextMatrix(1, CLVTGrid::colKind), "OUT");
    EXPECT_EQ(m.Col(), int(CLVTGrid::colType));
    UserKey(g, Qt::Key_Return);
    UserKey(g, Qt::Key_Return);
    ASSERT_EQ(m.Rows(), 3) << "Enter past the last comment adds a row";
    EXPECT_EQ(m.Row(), 2);
    EXPECT_EQ(m.Col(), int(CLVTGrid::colName));
    UserTypes(g, "inB");
    UserKey(g, Qt::Key_Return);

    // The kind of inB chosen with the mouse from the drop-down: IN_OUT goes before OUT, and the
    // cursor goes with inB.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, CLVTGrid::colKind).center());
    auto* combo = qobject_cast<QComboBox*>(g->EditorWidget());
    ASSERT_TRUE(combo);
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    const QModelIndex inOut = list->model()->index(combo->findText("IN_OUT"), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(inOut).center());
    QTRY_VERIFY(!m.IsEditing());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // The window manager gives the window back its activation when the list closes.
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    EXPECT_EQ(m.TextMatrix(1, CLVTGrid::colName), "inB");
    EXPECT_EQ(m.TextMatrix(1, CLVTGrid::colKind), "IN_OUT");
    EXPECT_EQ(m.Row(), 1);
    EXPECT_EQ(m.Col(), int(CLVTGrid::colKind));
    // Enter goes on from there to the next variable's name; what is typed names a new variable.
    UserKey(g, Qt::Key_Return);
    UserKey(g, Qt::Key_Return);
    UserKey(g, Qt::Key_Return);
    EXPECT_EQ(m.Row(), 2);
    EXPECT_EQ(m.Col(), int(CLVTGrid::colName));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, CLVTGrid::colComment).center());
    UserKey(g, Qt::Key_Return);
    UserTypes(g, "outQ");
    UserKey(g, Qt::Key_Return);
    EXPECT_EQ(m.TextMatrix(1, CLVTGrid::colKind), "IN_OUT");
    EXPECT_EQ(m.TextMatrix(2, CLVTGrid::colKind), "OUT");
    EXPECT_EQ(m.TextMatrix(3, CLVTGrid::colName), "outQ");
    EXPECT_EQ(m.TextMatrix(3, CLVTGrid::colKind), "TEMP");

    // Tab past the last comment goes on into a new variable too, from the editor and from the
    // grid.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(3, CLVTGrid::colComment).center());
    UserTypes(g, "result");
    UserKey(g, Qt::Key_Tab);
    EXPECT_EQ(m.TextMatrix(3, CLVTGrid::colComment), "result");
    ASSERT_EQ(m.Rows(), 5);
    EXPECT_EQ(m.Row(), 4);
    EXPECT_EQ(m.Col(), int(CLVTGrid::colName));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(4, CLVTGrid::colComment).center());
    UserKey(g, Qt::Key_Tab);
    ASSERT_EQ(m.Rows(), 6);
    EXPECT_EQ(m.Row(), 5);
}
