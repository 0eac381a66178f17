// The global variable table and the element monitor table go out to a CSV file and come back in
// through the real main window: the commands stand in each table's menu and context menu, an
// existing file is replaced only after Yes, an export or import that fails leaves the table as it
// was, an import is taken back with one undo, and a cell longer than the table takes is named
// before anything is replaced; tables saved with their rows keep their Edit menu's find commands
// after reopening.
#include "app/project/fileproblem.h"
#include "extlib/gorlen/elemmondata.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/flexgrid.h"
#include "quillet/tests/keyinput.h"
#include "quillet/tests/projectfixture.h"
#include "tables/elemmongrid.h"
#include "tables/gvtgrid.h"
#include "tables/tabledocs.h"
#include "tables/tableids.h"
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <cerrno>

namespace {

struct TableCsv : quillettest::ProjectFixture {
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ASSERT_TRUE(NewProjectIn(1));
        frame->resize(1280, 800);
        frame->show();
    }
    CTableView* OpenTable(int fileId) { return qobject_cast<CTableView*>(Open(fileId)); }
    static QAction* Find(QMenu* menu, UINT id)
    {
        for (QAction* a : menu->actions()) {
            if (a->menu()) {
                if (QAction* inner = Find(a->menu(), id))
                    return inner;
            } else if (CCommandActions::CommandId(a) == id) {
                return a;
            }
        }
        return nullptr;
    }
    // The item of the menu bar shown now, updated as before its menu opens.
    QAction* MenuItem(UINT id) const
    {
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                if (QAction* a = Find(top->menu(), id)) {
                    frame->Actions()->Update(a);
                    return a;
                }
        return nullptr;
    }
    // Chooses the menu item, as a user does; false when it is not there or greyed.
    bool Choose(UINT id) const
    {
        QAction* a = MenuItem(id);
        if (!a || !a->isEnabled())
            return false;
        a->trigger();
        return true;
    }
    // The ids of the enabled items of the table's context menu.
    static std::set<UINT> ContextItems(CTableView* view)
    {
        std::set<UINT> ids;
        std::unique_ptr<QMenu> menu(view->BuildContextMenu(view->GetGrid()->CellRect(1, 1).center()));
        if (menu)
            for (QAction* a : menu->actions())
                if (a->isEnabled() && CCommandActions::CommandId(a))
                    ids.insert(CCommandActions::CommandId(a));
        return ids;
    }
    // A cell's text typed and ended with Enter.
    static void TypeInto(CFlexGridModel& g, int row, int col, const QString& text)
    {
        ASSERT_TRUE(g.SetRowCol(row, col));
        ASSERT_TRUE(g.EditCell(row, col));
        g.SetEditText(text);
        ASSERT_TRUE(g.CommitEdit());
    }
    static QStringList Texts(const CFlexGridModel& g)
    {
        QStringList out;
        for (int r = 1; r < g.Rows(); ++r) {
            QStringList row;
            for (int c = 1; c < g.Cols(); ++c)
                row << g.TextMatrix(r, c);
            out << row.join(u'|');
        }
        return out;
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The ids of the boxes shown since the last call; their texts stay in told.
    std::vector<UINT> Said()
    {
        std::vector<UINT> ids;
        told.clear();
        for (const CScriptedPrompt::Record& r : (*prompt)->Records())
            if (!r.isFile) {
                ids.push_back(r.id);
                told << r.text;
            }
        (*prompt)->Clear();
        return ids;
    }
    QStringList told;
    // Export with a file chosen (and, when the file is there, the answer to the question),
    // then the messages the user saw.
    std::vector<UINT> Export(UINT command, const QString& path, int replace = IDYES)
    {
        (*prompt)->AnswerFile(path);
        (*prompt)->Answer(replace);
        EXPECT_TRUE(Choose(command)) << command;
        return Said();
    }
    std::vector<UINT> Import(UINT command, const QString& path)
    {
        (*prompt)->AnswerFile(path);
        EXPECT_TRUE(Choose(command)) << command;
        return Said();
    }
    // Runs the export and import of one table through its window: menus, round trip, the
    // question before a file is replaced and the refusals.
    void RoundTrip(CTableView* view, UINT exportId, UINT importId, const QString& name, const std::function<void()>& change)
    {
        using V = std::vector<UINT>;
        CFlexGridModel& g = view->GetGrid()->Grid();
        for (UINT id : {exportId, importId})
            ASSERT_TRUE(MenuItem(id)) << id << " in the menu bar";
        const std::set<UINT> context = ContextItems(view);
        EXPECT_TRUE(context.count(exportId) && context.count(importId)) << "the context menu offers both";

        const QStringList shown = Texts(g);
        const QString path = dir.filePath(name);
        EXPECT_EQ(Export(exportId, path), V{64256});
        const QByteArray written = Bytes(path);
        ASSERT_FALSE(written.isEmpty());
        // Another table's content over the file: No keeps the file, Yes replaces it.
        change();
        const QStringList changed = Texts(g);
        ASSERT_NE(changed, shown);
        EXPECT_EQ(Export(exportId, path, IDNO), V{62199});
        EXPECT_EQ(Bytes(path), written);
        EXPECT_EQ(Export(exportId, path, IDYES), (V{62199, 64256}));
        EXPECT_NE(Bytes(path), written);
        // The first file back: the table shows what it showed when it was written.
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(written);
        }
        EXPECT_EQ(Import(importId, path), V{64257});
        EXPECT_EQ(Texts(g), shown);
        EXPECT_TRUE(frame->GetActiveDocument()->IsModified());
        // Refusals leave the table as it is: a folder that cannot be written, a file that is
        // not there, a file that is no table.
        const QString unwritable = dir.filePath(QStringLiteral("missing/") + name);
        EXPECT_EQ(Export(exportId, unwritable), V{64384});
        // The failure names the file and why.
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0], g_LoadString(64384) + QStringLiteral(": ") + QDir::toNativeSeparators(unwritable) + u'\n' +
                               g_FileErrorText(ENOENT, unwritable));
        EXPECT_EQ(Import(importId, dir.filePath(QStringLiteral("missing.csv"))), V{IDS_TABLE_IMPORT_REFUSED});
        const QString bad = dir.filePath(QStringLiteral("bad.csv"));
        {
            QFile f(bad);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("\"open quote,never closed\n");
        }
        EXPECT_EQ(Import(importId, bad), V{IDS_TABLE_IMPORT_REFUSED});
        EXPECT_EQ(Texts(g), shown);
    }
};

}  // namespace

TEST_F(TableCsv, TheGlobalVariableTableGoesOutAndComesBackThroughItsMenus)
{
    CTableView* view = OpenTable(Record(emFileGVT, emPOUNone).nID);
    ASSERT_TRUE(qobject_cast<CGVTView*>(view));
    CFlexGridModel& g = view->GetGrid()->Grid();
    CGVTGrid* rules = qobject_cast<CGVTView*>(view)->Rules();
    const auto type = [&g](int row, int col, const QString& text) { TypeInto(g, row, col, text); };
    type(1, CGVTGrid::colName, QStringLiteral("Start"));
    type(1, CGVTGrid::colAddress, QStringLiteral("x0"));
    type(1, CGVTGrid::colComment, QStringLiteral("启动, \"绿\"按钮"));
    rules->OnRowAppend();
    type(2, CGVTGrid::colName, QStringLiteral("Speed"));
    type(2, CGVTGrid::colAddress, QStringLiteral("D100"));
    RoundTrip(view, ID_GVT_EXPORT, ID_GVT_IMPORT, QStringLiteral("GVT.csv"), [&] { type(2, CGVTGrid::colName, QStringLiteral("Rate")); });
    // While monitoring the table takes no import (the export stays).
    rules->SetMonitoring(true);
    EXPECT_FALSE(MenuItem(ID_GVT_IMPORT)->isEnabled());
    EXPECT_TRUE(MenuItem(ID_GVT_EXPORT)->isEnabled());
    rules->SetMonitoring(false);
    // The local variable pane shares the context menu but has no CSV commands: none is shown.
    CTableView* pane = nullptr;
    CDocument* program = app->OpenProjectFile(Record(emFileIL, emPOUMain).nID);
    ASSERT_TRUE(program);
    for (CView* v : program->GetViews())
        if (auto* lvt = qobject_cast<CLVTView*>(v))
            pane = lvt;
    ASSERT_TRUE(pane);
    const std::set<UINT> items = ContextItems(pane);
    EXPECT_FALSE(items.count(ID_GVT_EXPORT) || items.count(ID_GVT_IMPORT));
    EXPECT_TRUE(items.count(ID_ROW_APPEND));
}

TEST_F(TableCsv, TheElementMonitorTableGoesOutAndComesBackThroughItsMenus)
{
    const int table = app->AddProjectFile(emPOUNone, emFileElemMon, TRUE);
    CTableView* view = OpenTable(table);
    ASSERT_TRUE(qobject_cast<CElemMonView*>(view));
    CFlexGridModel& g = view->GetGrid()->Grid();
    CElemMonGrid* rules = qobject_cast<CElemMonView*>(view)->Rules();
    const auto type = [&g](int row, int col, const QString& text) { TypeInto(g, row, col, text); };
    type(1, CElemMonGrid::colName, QStringLiteral("d0"));
    type(1, CElemMonGrid::colNewValue, QStringLiteral("25"));
    rules->OnRowAppend();
    type(2, CElemMonGrid::colName, QStringLiteral("M5"));
    // The table's own popup offers its rows and writing every element besides the CSV commands.
    for (UINT id : {UINT(ID_ROW_APPEND), UINT(ID_WRITE_ALL)})
        EXPECT_TRUE(MenuItem(id)) << id;
    RoundTrip(view, ID_ELEMMON_EXPORT, ID_ELEMMON_IMPORT, QStringLiteral("Mon.csv"),
              [&] { type(2, CElemMonGrid::colName, QStringLiteral("Y7")); });
}

// Tables saved with their rows are no protected programs when the project is opened again:
// Find, Replace and Go To of the Edit menu stay on for them.
TEST_F(TableCsv, FindReplaceAndGoToStayOnForTheTablesOfAReopenedProject)
{
    CTableView* gvt = OpenTable(Record(emFileGVT, emPOUNone).nID);
    ASSERT_TRUE(gvt);
    CFlexGridModel& vars = gvt->GetGrid()->Grid();
    TypeInto(vars, 1, CGVTGrid::colName, QStringLiteral("Start"));
    TypeInto(vars, 1, CGVTGrid::colAddress, QStringLiteral("X0"));
    TypeInto(vars, 1, CGVTGrid::colComment, QStringLiteral("启动按钮"));
    CTableView* mon = OpenTable(Record(emFileElemMon, emPOUNone).nID);
    ASSERT_TRUE(mon);
    TypeInto(mon->GetGrid()->Grid(), 1, CElemMonGrid::colName, QStringLiteral("D0"));
    const QString project = app->GetProjCenter()->GetProjectPath();
    ASSERT_TRUE(app->SaveCurrentProject());
    for (int type : {emFileGVT, emFileElemMon})
        ASSERT_GT(QFileInfo(Record(type, emPOUNone).strPath).size(), 27) << "the table was written with its rows";
    app->CloseProject(FALSE, TRUE);
    ASSERT_TRUE(app->OpenProject(project));
    for (int type : {emFileGVT, emFileElemMon}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(Record(type, emPOUNone).bProtected);
        ASSERT_TRUE(Open(Record(type, emPOUNone).nID));
        for (UINT id : {UINT(ID_EDIT_FIND), UINT(ID_EDIT_REPLACE), UINT(ID_EDIT_GOTO)}) {
            QAction* item = MenuItem(id);
            ASSERT_TRUE(item) << id;
            EXPECT_TRUE(item->isEnabled()) << id;
        }
    }
}

// A mistaken import is taken back in one step: Ctrl+Z in the shown table brings back the rows
// typed before it (and the variables the project holds), Ctrl+Y the imported ones again.
TEST_F(TableCsv, AnImportIntoTheVariableTableIsTakenBackWithOneUndo)
{
    auto* view = qobject_cast<CGVTView*>(Open(Record(emFileGVT, emPOUNone).nID));
    ASSERT_TRUE(view);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CFlexGrid* grid = view->GetGrid();
    CFlexGridModel& g = grid->Grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, CGVTGrid::colName).center());
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeAtFocus(QStringLiteral("Start\nX0\nstart button\nPump\nX1\n\nSpeed\nD100\nset point\n")));
    const QStringList typed = Texts(g);
    ASSERT_EQ(typed.mid(0, 3), (QStringList{"Start|X0|start button|0", "Pump|X1||0", "Speed|D100|set point|0"}));
    const QString path = dir.filePath(QStringLiteral("GVT.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Name,Address,Comment\r\n");
        for (int i = 0; i < 8; ++i)
            f.write(QStringLiteral("V%1,D%2,imported %1\r\n").arg(i).arg(200 + i).toUtf8());
    }
    EXPECT_EQ(Import(ID_GVT_IMPORT, path), std::vector<UINT>{64257});
    ASSERT_EQ(g.Rows(), 9);
    const QStringList imported = Texts(g);

    QAction* undo = MenuItem(ID_EDIT_UNDO);
    ASSERT_TRUE(undo && undo->isEnabled()) << "Undo is offered after the import";
    grid->setFocus();
    QTest::keyClick(frame->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Texts(g), typed);
    CGVTList* list = app->GetDataManageCenter()->GetGVTList();
    ASSERT_GE(list->GetCount(), 3);
    EXPECT_EQ(list->FindAddressByName(QStringLiteral("Speed")), QStringLiteral("D100"));
    EXPECT_TRUE(list->FindAddressByName(QStringLiteral("V0")).isEmpty());
    EXPECT_TRUE(frame->GetActiveDocument()->IsModified());

    ASSERT_TRUE(Choose(ID_EDIT_REDO));
    EXPECT_EQ(Texts(g), imported);
    EXPECT_EQ(list->FindAddressByName(QStringLiteral("V7")), QStringLiteral("D207"));
}

// A monitor table's import names a cell longer than a cell takes by its line and asks before
// anything is replaced: No keeps the table, Yes imports the rest without that cell. The import
// is one undo step, which brings back the table of thousands of rows it replaced.
TEST_F(TableCsv, AMonitorTableImportNamesAnOversizedCellAndIsTakenBackWithOneUndo)
{
    auto* view = qobject_cast<CElemMonView*>(Open(Record(emFileElemMon, emPOUNone).nID));
    ASSERT_TRUE(view);
    CFlexGridModel& g = view->GetGrid()->Grid();
    const QString large = dir.filePath(QStringLiteral("large.csv"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 5000; ++i)
            f.write(QStringLiteral("D%1,INT,Decimal,,%2\r\n").arg(i).arg(i % 100).toLatin1());
    }
    ASSERT_EQ(Import(ID_ELEMMON_IMPORT, large), std::vector<UINT>{64257});
    ASSERT_EQ(g.Rows(), 5001);
    const QStringList before = Texts(g);

    const QString bad = dir.filePath(QStringLiteral("Mon.csv"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("D10,INT,Decimal,,5\r\nD11,INT,Decimal,,");
        f.write(QByteArray(10 * 1024 * 1024, '7'));
        f.write("\r\nM3,BOOL,Binary,,ON\r\n");
    }
    // The question names the line and the column; No leaves the table as it was.
    (*prompt)->Answer(IDNO);
    EXPECT_EQ(Import(ID_ELEMMON_IMPORT, bad), std::vector<UINT>{64385});
    EXPECT_TRUE(Texts(g) == before) << "the table was replaced";
    (*prompt)->Answer(IDYES);
    (*prompt)->AnswerFile(bad);
    ASSERT_TRUE(Choose(ID_ELEMMON_IMPORT));
    const std::vector<CScriptedPrompt::Record> said = (*prompt)->Records();
    ASSERT_EQ(said.size(), 3u);
    const QString question = said[1].text;
    EXPECT_TRUE(question.contains(QStringLiteral("第2行"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("新数值"))) << question.toStdString();
    EXPECT_LT(question.size(), 1000) << "the cell itself is not quoted";
    EXPECT_EQ(said[2].id, 64257u);
    (*prompt)->Clear();
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(2, CElemMonGrid::colName), QStringLiteral("D11"));
    EXPECT_TRUE(g.TextMatrix(2, CElemMonGrid::colNewValue).isEmpty()) << "the oversized value is not stored";
    EXPECT_TRUE(view->Rules()->Data().GetElemMonArray()->Item(1)->strNewValue.isEmpty());
    EXPECT_EQ(g.TextMatrix(3, CElemMonGrid::colNewValue), QStringLiteral("ON"));

    ASSERT_TRUE(Choose(ID_EDIT_UNDO));
    EXPECT_TRUE(Texts(g) == before) << "the table before the import is back";
    EXPECT_EQ(view->Rules()->Data().GetElemMonArray()->GetCount(), 5000);
    EXPECT_TRUE(frame->GetActiveDocument()->IsModified());
}

// New values a monitor table row cannot take (a text for an INT, a number beyond its range, more
// than a bit group holds) are named line by line before the table is replaced, and not taken.
TEST_F(TableCsv, AMonitorTableImportNamesNewValuesItsRowsCannotTake)
{
    auto* view = qobject_cast<CElemMonView*>(Open(Record(emFileElemMon, emPOUNone).nID));
    ASSERT_TRUE(view);
    CFlexGridModel& g = view->GetGrid()->Grid();
    const QString path = dir.filePath(QStringLiteral("values.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("D10,INT,Decimal,,c0\r\nD11,INT,Decimal,,温度设定值\r\nD12,INT,Decimal,,70000\r\n"
                               "K2M0,INT,Decimal,,256\r\nD13,INT,Decimal,,12\r\nM3,BOOL,Binary,,1\r\n")
                    .toUtf8());
    }
    (*prompt)->Answer(IDYES);
    (*prompt)->AnswerFile(path);
    ASSERT_TRUE(Choose(ID_ELEMMON_IMPORT));
    const std::vector<CScriptedPrompt::Record> said = (*prompt)->Records();
    ASSERT_EQ(said.size(), 3u);
    const QString question = said[1].text;
    for (const char* line : {"第1行", "第2行", "第3行", "第4行", "c0", "温度设定值", "70000", "0 ~ 255"})
        EXPECT_TRUE(question.contains(QString::fromUtf8(line))) << line << "\n" << question.toStdString();
    EXPECT_FALSE(question.contains(QStringLiteral("第5行"))) << question.toStdString();
    EXPECT_EQ(said[2].id, 64257u);
    (*prompt)->Clear();
    for (int row = 1; row <= 4; ++row)
        EXPECT_TRUE(g.TextMatrix(row, CElemMonGrid::colNewValue).isEmpty()) << row;
    EXPECT_EQ(g.TextMatrix(5, CElemMonGrid::colNewValue), QStringLiteral("12"));
    EXPECT_EQ(g.TextMatrix(6, CElemMonGrid::colNewValue), QStringLiteral("ON"));
}
