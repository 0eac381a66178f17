// The global variable table and the element monitor table go out to a CSV file and come back in
// through the real main window: the commands stand in each table's menu and context menu, an
// existing file is replaced only after Yes, and an export or import that fails leaves the table
// as it was; tables saved with their rows keep their Edit menu's find commands after reopening.
#include "platform/widgets/commandactions.h"
#include "platform/widgets/flexgrid.h"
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

namespace {

struct TableCsv : quillettest::ProjectFixture {
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ASSERT_TRUE(NewProjectIn(1));
        frame->resize(1280, 800);
        frame->show();
    }
    CTableView* Open(int fileId)
    {
        CDocument* doc = app->OpenProjectFile(fileId);
        if (!doc)
            return nullptr;
        frame->ActivateDocumentWindow(doc);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return qobject_cast<CTableView*>(frame->GetActiveView());
    }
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
    std::vector<UINT> Said()
    {
        std::vector<UINT> ids;
        for (const CScriptedPrompt::Record& r : (*prompt)->Records())
            if (!r.isFile)
                ids.push_back(r.id);
        (*prompt)->Clear();
        return ids;
    }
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
        EXPECT_EQ(Export(exportId, dir.filePath(QStringLiteral("missing/") + name)), V{64384});
        EXPECT_EQ(Import(importId, dir.filePath(QStringLiteral("missing.csv"))), V{64385});
        const QString bad = dir.filePath(QStringLiteral("bad.csv"));
        {
            QFile f(bad);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("\"open quote,never closed\n");
        }
        EXPECT_EQ(Import(importId, bad), V{64385});
        EXPECT_EQ(Texts(g), shown);
    }
};

}  // namespace

TEST_F(TableCsv, TheGlobalVariableTableGoesOutAndComesBackThroughItsMenus)
{
    CTableView* view = Open(Record(emFileGVT, emPOUNone).nID);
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
    CTableView* view = Open(table);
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
    CTableView* gvt = Open(Record(emFileGVT, emPOUNone).nID);
    ASSERT_TRUE(gvt);
    CFlexGridModel& vars = gvt->GetGrid()->Grid();
    TypeInto(vars, 1, CGVTGrid::colName, QStringLiteral("Start"));
    TypeInto(vars, 1, CGVTGrid::colAddress, QStringLiteral("X0"));
    TypeInto(vars, 1, CGVTGrid::colComment, QStringLiteral("启动按钮"));
    CTableView* mon = Open(Record(emFileElemMon, emPOUNone).nID);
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
