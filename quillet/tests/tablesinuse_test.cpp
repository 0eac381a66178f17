// The tables as a user keeps them open beside the programs in the real main window, with nxsim
// as a process for the controller: a monitor table opened from the project tree while monitoring
// writes what is typed into it and offers the write commands, an edit opened with a double click
// takes a typed value in place of the cell's text, rows imported while monitoring show the
// controller's values, and an element comment written from the ladder shows in the open global
// variable table; an element added from the ladder goes into the open monitor table, and a table
// brought to the front shows what changed behind it.
#include "app/panes/projecttreeview.h"
#include "app/panes/workspacebar.h"
#include "editors/ld/ldcommdlg.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/elemmondata.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/ldelement.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/windowfixture.h"
#include "tables/elemmongrid.h"
#include "tables/gvtgrid.h"
#include "tables/tableids.h"
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QAction>
#include <QKeySequence>
#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace quillettest;

namespace {

struct TablesInUse : WindowFixture {
    CTreeCtrlView* TreeView() const
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        return bar ? bar->GetView() : nullptr;
    }
    // A double click on the project tree's node of that name.
    void OpenFromTree(const QString& text)
    {
        Settle();
        CTreeCtrlView* tree = TreeView();
        ASSERT_TRUE(tree);
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !node; ++it)
            if ((*it)->text(0) == text)
                node = *it;
        ASSERT_TRUE(node) << text.toStdString();
        tree->scrollToItem(node);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        Settle();
    }
    // A project in instruction list downloaded into nxsim and running.
    void RunningProject()
    {
        ASSERT_NO_FATAL_FAILURE(LinkToSim("NX40"));
        ASSERT_TRUE(NewProjectIn(1));
        Write(Record(emFileIL, emPOUMain), {"LD SM0", "INC D900", "END"});
        Write(Record(emFileIL, emPOUSubroutine), {"LD SM0", "MOV K1 D901", "SRET"});
        ASSERT_TRUE(Download()) << PageTexts();
        (*prompt)->Clear();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    void F9()
    {
        ASSERT_EQ(Action(ID_PLC_MONITOR)->shortcut(), QKeySequence(Qt::Key_F9));
        QTest::keyClick(frame->windowHandle(), Qt::Key_F9);
        ASSERT_TRUE(testutil::WaitFor([this] { return frame->IsMonitoring() && frame->m_nPendingTask == 0; }, 120000));
    }
    CElemMonView* MonitorTableInFront()
    {
        auto* view = qobject_cast<CElemMonView*>(frame->GetActiveView());
        if (view)
            view->GetGrid()->setFocus();
        Settle();
        return view;
    }
    // A cell clicked, or double-clicked, then keys typed at the focus.
    static void ClickAndType(CFlexGrid* grid, int row, int col, const QString& keys, bool doubleClick = false)
    {
        const QPoint at = grid->CellRect(row, col).center();
        ASSERT_FALSE(at.isNull());
        if (doubleClick) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        }
        ASSERT_NO_FATAL_FAILURE(TypeAtFocus(keys));
        Settle();
    }
    // A ladder project ("LD X0", "OUT Y0") in the active main window with its global variable
    // table open in front.
    void LadderProjectWithVariableTable(CGVTView*& table)
    {
        ASSERT_TRUE(NewProjectIn(0));
        Write(Record(emFileLD, emPOUMain), {"LD X0", "OUT Y0", "END"});
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        table = qobject_cast<CGVTView*>(Open(Record(emFileGVT, emPOUNone).nID));
        ASSERT_TRUE(table);
    }
    // Ctrl+E on the ladder's first contact, the comment typed into the dialog's box and OK.
    void CommentFirstContact(CLDView* ladder, const QString& comment)
    {
        ladder->SetCursorCell(tagCoordinate(0, 0), TRUE);
        // Ctrl+E is a shortcut of the main window: it reaches the ladder only while that window is
        // the active one and the ladder holds its focus, which a busy machine may grant late.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        ladder->setFocus();
        ASSERT_TRUE(testutil::WaitFor([&] { QWidget* f = QApplication::focusWidget(); return f && (f == ladder || ladder->isAncestorOf(f)); }, 10000));
        Settle();
        CScopedModalRunner runner([&comment](QDialog& d) {
            auto& dlg = dynamic_cast<CLDEditCommDlg&>(d);
            dlg.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            QLineEdit* edit = dlg.Edits().value(0);
            EXPECT_TRUE(edit);
            if (!edit)
                return int(QDialog::Rejected);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, comment);
            QPushButton* ok = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            QTest::mouseClick(ok, Qt::LeftButton);
            return dlg.result();
        });
        // The key runs its command once the window's command states have caught up with the
        // ladder's focus (they are brought up to date on a timer): a user presses it then.
        const QKeySequence keys(Qt::CTRL | Qt::Key_E);
        ASSERT_TRUE(testutil::WaitFor([&] {
            for (QAction* a : frame->findChildren<QAction*>())
                if (a->shortcut() == keys && a->isEnabled())
                    return true;
            return false;
        }, 10000));
        QTest::keyClick(frame->windowHandle(), Qt::Key_E, Qt::ControlModifier);
        Settle();
        ASSERT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CLDEditCommDlg")});
    }
};

}  // namespace

// The table closed, F9 pressed with a program in front, the table opened again from the tree: it
// takes part in monitoring like every table open when monitoring began. A new value typed and
// ended with Enter reaches the controller, the write commands are offered, and a double click
// on a new value opens an edit whose typed text replaces the cell's ("1" on "ON" is ON, not ON1).
TEST_F(TablesInUse, AMonitorTableOpenedWhileMonitoringWritesWhatIsTyped)
{
    ASSERT_NO_FATAL_FAILURE(RunningProject());
    const tagFileProp table = Record(emFileElemMon, emPOUNone);
    ASSERT_EQ(table.strName, QStringLiteral("EMT_1"));
    ASSERT_NO_FATAL_FAILURE(OpenFromTree(table.strName));
    CElemMonView* view = MonitorTableInFront();
    ASSERT_TRUE(view);
    ClickAndType(view->GetGrid(), 1, CElemMonGrid::colName, QStringLiteral("D100\nM5\n"));
    ClickAndType(view->GetGrid(), 2, CElemMonGrid::colNewValue, QStringLiteral("1\n"));
    ASSERT_EQ(view->GetGrid()->Grid().TextMatrix(2, CElemMonGrid::colNewValue), QStringLiteral("ON"));
    CtrlS();
    frame->FindChildByDocId(table.nID)->close();
    Settle();
    ASSERT_FALSE(frame->GetOpenDocument(table.nID));

    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    ASSERT_NO_FATAL_FAILURE(F9());
    ASSERT_NO_FATAL_FAILURE(OpenFromTree(table.strName));
    view = MonitorTableInFront();
    ASSERT_TRUE(view);
    CFlexGrid* grid = view->GetGrid();
    for (UINT id : {ID_WRITE_SELECTED, ID_WRITE_ALL})
        EXPECT_TRUE(Action(id)->isEnabled()) << id << " is offered while monitoring";
    ASSERT_EQ(ReadValues({QStringLiteral("M5")}, emGCMDataBool), QStringList{QStringLiteral("OFF")});

    ClickAndType(grid, 1, CElemMonGrid::colNewValue, QStringLiteral("123\n"));
    EXPECT_TRUE(testutil::WaitFor([] { return ReadValues({QStringLiteral("D100")}) == QStringList{QStringLiteral("123")}; }, 30000))
        << ReadValues({QStringLiteral("D100")}).join(u',').toStdString();
    EXPECT_TRUE(testutil::WaitFor([&] { return grid->Grid().TextMatrix(1, CElemMonGrid::colValue) == u"123"; }, 30000))
        << "the written value shows as the current value";

    ClickAndType(grid, 2, CElemMonGrid::colNewValue, QStringLiteral("1\n"), true);
    EXPECT_EQ(grid->Grid().TextMatrix(2, CElemMonGrid::colNewValue), QStringLiteral("ON"));
    EXPECT_EQ(grid->Grid().TextMatrix(2, CElemMonGrid::colCheck), QStringLiteral("0")) << "not marked wrong";
    EXPECT_TRUE(testutil::WaitFor([] { return ReadValues({QStringLiteral("M5")}, emGCMDataBool) == QStringList{QStringLiteral("ON")}; }, 30000));
    EXPECT_TRUE((*prompt)->Records().empty()) << (*prompt)->Records().front().text.toStdString();
}

namespace {
// The user reading a message: while the box of that string stands, the window goes on until
// what the user looks for shows (or a long wait ends); then the box is answered as scripted.
struct CReadingPrompt : IPromptService {
    CReadingPrompt(IPromptService& answers, UINT id, std::function<bool()> shown) : answers(answers), id(id), shown(std::move(shown)) {}
    int MessageBox(const QString& text, const QString& caption, UINT flags, UINT stringId) override
    {
        if (stringId == id)
            seenWhileShown = testutil::WaitFor(shown, 30000);
        return answers.MessageBox(text, caption, flags, stringId);
    }
    QString FileDialog(const CFileDialogRequest& request) override { return answers.FileDialog(request); }
    QString FolderDialog(const QString& title, const QString& initialPath) override { return answers.FolderDialog(title, initialPath); }
    IPromptService& answers;
    UINT id;
    std::function<bool()> shown;
    bool seenWhileShown = false;
};
}  // namespace

// A table opened from the tree while monitoring takes a file in which one new value is a whole
// cell of 10 MB: that cell is named and left out, and the imported rows are watched from the
// next turn of the cycle, their values showing while the user still reads that the import
// succeeded.
TEST_F(TablesInUse, RowsImportedWhileMonitoringShowTheControllersValues)
{
    ASSERT_NO_FATAL_FAILURE(RunningProject());
    WriteWord("D200", 4321);
    WriteWord("D201", -7);
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    ASSERT_NO_FATAL_FAILURE(F9());
    ASSERT_NO_FATAL_FAILURE(OpenFromTree(Record(emFileElemMon, emPOUNone).strName));
    CElemMonView* view = MonitorTableInFront();
    ASSERT_TRUE(view);
    const QString path = dir.filePath(QStringLiteral("Mon.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("D200,INT,Decimal,,\r\nD201,INT,Decimal,,\r\nD202,INT,Decimal,,");
        f.write(QByteArray(10 * 1024 * 1024, '7'));
        f.write("\r\n");
    }
    CFlexGridModel& g = view->GetGrid()->Grid();
    const auto values = [&g] { return QStringList{g.TextMatrix(1, CElemMonGrid::colValue), g.TextMatrix(2, CElemMonGrid::colValue)}; };
    const QStringList expected{QStringLiteral("4321"), QStringLiteral("-7")};
    auto* reading = new CReadingPrompt(**prompt, 64257, [&] { return values() == expected; });
    std::unique_ptr<IPromptService> scripted = g_SetPromptService(std::unique_ptr<IPromptService>(reading));
    const auto restore = qScopeGuard([&scripted] { g_SetPromptService(std::move(scripted)); });
    (*prompt)->AnswerFile(path);
    (*prompt)->Answer(IDYES);
    QAction* import = Action(ID_ELEMMON_IMPORT);
    ASSERT_TRUE(import->isEnabled());
    import->trigger();
    EXPECT_EQ((*prompt)->Ids(), (std::vector<UINT>{64385, 64257})) << "the cell is named before the import";
    EXPECT_TRUE(g.TextMatrix(3, CElemMonGrid::colNewValue).isEmpty());
    EXPECT_TRUE(reading->seenWhileShown) << values().join(u',').toStdString();
}

// Ctrl+E on a contact in the ladder writes the element's comment; the global variable table open
// in its own window shows the new comment, behind the ladder and in front again.
TEST_F(TablesInUse, ACommentWrittenFromTheLadderShowsInTheOpenVariableTable)
{
    CGVTView* table = nullptr;
    ASSERT_NO_FATAL_FAILURE(LadderProjectWithVariableTable(table));
    CFlexGrid* grid = table->GetGrid();
    grid->setFocus();
    ClickAndType(grid, 1, CGVTGrid::colName, QStringLiteral("Start\nX0\nold\n"));
    ASSERT_EQ(grid->Grid().TextMatrix(1, CGVTGrid::colComment), QStringLiteral("old"));
    CtrlS();

    auto* ladder = qobject_cast<CLDView*>(Open(Record(emFileLD, emPOUMain).nID));
    ASSERT_TRUE(ladder);
    ASSERT_NO_FATAL_FAILURE(CommentFirstContact(ladder, QStringLiteral("start button")));
    ASSERT_EQ(app->GetDataManageCenter()->GetGVTList()->GetCommFromAddr(QStringLiteral("X0")), QStringLiteral("start button"));
    EXPECT_EQ(grid->Grid().TextMatrix(1, CGVTGrid::colComment), QStringLiteral("start button")) << "behind the ladder";
    frame->ActivateDocumentWindow(table->GetDocument());
    Settle();
    ASSERT_EQ(frame->GetActiveView(), table);
    EXPECT_EQ(grid->Grid().TextMatrix(1, CGVTGrid::colComment), QStringLiteral("start button")) << "in front again";
    EXPECT_FALSE(table->GetDocument()->IsModified());
}

// The global variable table open and empty (one empty row to type into) while Ctrl+E in the
// ladder writes X0's comment: the comment takes that row, and the file holds X0 alone, not an
// empty variable above it that every later opening would show.
TEST_F(TablesInUse, ACommentWrittenFromTheLadderFillsTheEmptyRowOfTheOpenVariableTable)
{
    CGVTView* table = nullptr;
    ASSERT_NO_FATAL_FAILURE(LadderProjectWithVariableTable(table));
    const tagFileProp variables = Record(emFileGVT, emPOUNone);
    CFlexGrid* grid = table->GetGrid();
    ASSERT_EQ(grid->Grid().Rows(), 2) << "the header and one empty row";

    auto* ladder = qobject_cast<CLDView*>(Open(Record(emFileLD, emPOUMain).nID));
    ASSERT_TRUE(ladder);
    ASSERT_NO_FATAL_FAILURE(CommentFirstContact(ladder, QStringLiteral("start button")));
    EXPECT_EQ(grid->Grid().Rows(), 2);
    EXPECT_EQ(grid->Grid().TextMatrix(1, CGVTGrid::colAddress), QStringLiteral("X0"));
    EXPECT_EQ(grid->Grid().TextMatrix(1, CGVTGrid::colComment), QStringLiteral("start button"));
    CGVTList stored;
    ASSERT_TRUE(stored.OpenFile(variables.strPath));
    ASSERT_EQ(stored.GetCount(), 1);
    EXPECT_EQ(stored.GetAt(0).GetAddress(), QStringLiteral("X0"));
    EXPECT_EQ(stored.GetAt(0).GetComment(), QStringLiteral("start button"));
}

namespace {
// The element whose whole instruction is the text: its cell; fails the test when there is none.
tagCoordinate CellOf(CLDView* ladder, const QString& instruction)
{
    for (const auto& [key, e] : ladder->GetLDDoc()->GetLDData()->m_mapElems)
        if (e->GetWholeInstruction() == instruction)
            return tagCoordinate(e->m_nRow, e->m_nCol);
    ADD_FAILURE() << "no element " << instruction.toStdString();
    return {};
}
}  // namespace

// An element added from the monitored ladder's context menu to the monitor table open beside it
// goes into that open table: shown under the row typed there, watched in the colour of the
// display setting, and kept with it by the table's save (no file written behind the window and
// overwritten by its next save).
TEST_F(TablesInUse, AnElementAddedFromTheLadderGoesIntoTheOpenMonitorTable)
{
    CResourceCenter::Instance()->SetInt(QStringLiteral("clrLDWatchElem"), 0x0080FF);  // orange, as a colour reference
    ASSERT_NO_FATAL_FAILURE(LinkToSim("NX40"));
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD SM0", "MOV K7 D100", "END"});
    ASSERT_TRUE(Download()) << PageTexts();
    (*prompt)->Clear();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const tagFileProp table = Record(emFileElemMon, emPOUNone);
    ASSERT_NO_FATAL_FAILURE(OpenFromTree(table.strName));
    CElemMonView* view = MonitorTableInFront();
    ASSERT_TRUE(view);
    CFlexGrid* grid = view->GetGrid();
    ClickAndType(grid, 1, CElemMonGrid::colName, QStringLiteral("D10\n"));
    auto* ladder = qobject_cast<CLDView*>(Open(main.nID));
    ASSERT_TRUE(ladder);
    ASSERT_NO_FATAL_FAILURE(F9());
    ladder->SetCursorCell(CellOf(ladder, QStringLiteral("MOV K7 D100")), TRUE);
    std::unique_ptr<QMenu> menu(ladder->BuildContextMenu());
    ASSERT_TRUE(menu);
    QAction* into = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == g_LoadString(62835))
            for (QAction* t : a->menu()->actions())
                if (t->text() == table.strName)
                    into = t;
    ASSERT_TRUE(into && into->isEnabled());
    into->trigger();
    Settle();
    ASSERT_TRUE(frame->GetOpenDocument(table.nID));
    frame->ActivateDocumentWindow(view->GetDocument());
    Settle();
    CFlexGridModel& g = grid->Grid();
    EXPECT_EQ(g.TextMatrix(1, CElemMonGrid::colName), QStringLiteral("D10"));
    EXPECT_EQ(g.TextMatrix(2, CElemMonGrid::colName), QStringLiteral("D100"));
    for (int row = 1; row <= 2; ++row)
        EXPECT_EQ(g.CellBackColor(row, 0), QColor(0xFF, 0x80, 0x00)) << "row " << row << " is watched in the setting's colour";
    EXPECT_TRUE(view->GetDocument()->IsModified());
    frame->StopMonitoring();
    Settle();
    CtrlS();
    CElemMonData saved;
    ASSERT_TRUE(saved.OpenFile(view->GetDocument()->GetPathName()));
    QStringList names;
    for (int i = 0; i < saved.GetElemMonArray()->GetCount(); ++i)
        names << saved.GetElemMonArray()->GetAt(i).strName;
    EXPECT_EQ(names, (QStringList{QStringLiteral("D10"), QStringLiteral("D100")}));
}

// The global variable table in a window behind the programs shows the list as the project holds
// it when its window comes to the front again: a variable another editor added meanwhile (as the
// older CANopen network adds its registers) is there.
TEST_F(TablesInUse, TheVariableTableBroughtToTheFrontShowsTheListAsItIsNow)
{
    ASSERT_TRUE(NewProjectIn(0));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    auto* table = qobject_cast<CGVTView*>(Open(Record(emFileGVT, emPOUNone).nID));
    ASSERT_TRUE(table);
    ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
    CGVTList* list = app->GetDataManageCenter()->GetGVTList();
    list->InsertElemAt(0);
    list->GetItem(0)->SetAddress(QStringLiteral("D300"));
    list->GetItem(0)->SetComment(QStringLiteral("node 1 TPDO"));
    frame->ActivateDocumentWindow(table->GetDocument());
    Settle();
    ASSERT_EQ(frame->GetActiveView(), table);
    EXPECT_EQ(table->GetGrid()->Grid().TextMatrix(1, CGVTGrid::colAddress), QStringLiteral("D300"));
    EXPECT_EQ(table->GetGrid()->Grid().TextMatrix(1, CGVTGrid::colComment), QStringLiteral("node 1 TPDO"));
}
