// Keys go where the user points in the shown main window: a menu command's shortcut typed while
// a pane has the keyboard is the pane's key, not the document's behind it (Delete in the project
// tree asks to delete the tree's file, Delete on an output line changes nothing), and a document
// opened from the tree by a double-click takes the keys typed at once. Every node that opens a
// document opens its own.
#include "app/childframe.h"
#include "app/panes/instructionbar.h"
#include "app/panes/outputbar.h"
#include "app/panes/outputlist.h"
#include "app/panes/projecttreeview.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "mainframe/findinproject.h"
#include "mainframe/findsheet.h"
#include "platform/core/prompt.h"
#include "quillet/tests/windowfixture.h"
#include "tables/elemmongrid.h"
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace quillettest;

namespace {

struct KeysAtFocus : WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    QPoint Centre(QTreeWidgetItem* item) const { return TreeView()->visualItemRect(item).center(); }
    void Click(const QString& text, const QString& parent = {})
    {
        QTreeWidgetItem* item = Node(text, parent);
        ASSERT_TRUE(item) << text.toStdString();
        QTest::mouseClick(TreeView()->viewport(), Qt::LeftButton, {}, Centre(item));
        Settle();
    }
    void DoubleClick(const QString& text, const QString& parent = {})
    {
        QTreeWidgetItem* item = Node(text, parent);
        ASSERT_TRUE(item) << text.toStdString();
        QTest::mouseDClick(TreeView()->viewport(), Qt::LeftButton, {}, Centre(item));
        Settle();
    }
    // A key as the window system gives it to the main window: to the widget with the focus,
    // through the window's shortcuts, once the window's command states have caught up with the
    // click before it (as the window's idle update does while the user moves to the key).
    void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        frame->UpdateCommandUI();
        QTest::keyClick(frame->windowHandle(), Qt::Key(key), modifiers);
        Settle();
    }
    static QStringList Elements(CLDView* view)
    {
        QStringList out;
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            out << QStringLiteral("%1,%2 %3 %4").arg(e->m_nRow).arg(e->m_nCol).arg(e->m_nType).arg(e->GetWholeInstruction());
        out.sort();
        return out;
    }
    // The subroutine in the ladder, in front with the keyboard and its cursor on the wire between
    // its contact and its coil.
    CLDView* OpenSubroutine(tagFileProp& sbr)
    {
        sbr = Record(emFileLD, emPOUSubroutine);
        Write(sbr, {"LD X0", "OUT Y0", "SRET"});
        auto* view = OpenFocused<CLDView>(sbr);
        if (!view)
            return nullptr;
        view->SetCursorCell(tagCoordinate(0, 1), TRUE);
        const LDElemPtr wire = view->GetLDDoc()->GetEngine().GetElem(0, 1);
        EXPECT_TRUE(wire && wire->m_nType == CLDElement::emHLine) << Elements(view).join(u'\n').toStdString();
        return view;
    }
};

}  // namespace

// Every edit key of the command table typed in the project tree: the tree's Delete asks to delete
// the file selected there, and none of the keys touches the ladder behind.
TEST_F(KeysAtFocus, KeysTypedInTheTreesStayInTheTrees)
{
    ASSERT_TRUE(NewProjectIn(0));
    tagFileProp sbr;
    CLDView* view = OpenSubroutine(sbr);
    ASSERT_TRUE(view);
    const QStringList before = Elements(view);
    const tagFileProp irq = Record(emFileLD, emPOUInterrupt);

    Click(irq.strName, g_LoadString(IDS_TREE_PROGRAMS));
    ASSERT_TRUE(TreeView()->hasFocus());
    CScopedScriptedPrompt prompt;
    prompt->Answer(IDCANCEL);
    Key(Qt::Key_Delete);
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records().front().id, UINT(IDS_DELETE_FILE_NAMED));
    EXPECT_TRUE(prompt->Records().front().text.contains(irq.strName)) << prompt->Records().front().text.toStdString();
    EXPECT_EQ(Elements(view), before);
    EXPECT_FALSE(view->GetLDDoc()->IsModified());
    tagFileProp kept;
    EXPECT_TRUE(app->GetProjCenter()->GetFile(irq.nID, kept)) << "Cancel keeps the file";

    // The rest of the edit keys and the ladder's drawing keys, in the project tree (which asks
    // about its file again at Delete with a modifier) and in the instruction tree, change nothing
    // behind them and open nothing.
    auto* instructions = qobject_cast<CInstructionBar*>(frame->GetPane(ID_VIEW_INSTRUCTIONBAR));
    ASSERT_TRUE(instructions && instructions->GetView()->topLevelItemCount() > 0);
    QTreeWidget* instructionTree = instructions->GetView();
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Delete, {}},                  {Qt::Key_X, Qt::ControlModifier},      {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier},      {Qt::Key_Y, Qt::ControlModifier},      {Qt::Key_A, Qt::ControlModifier},
        {Qt::Key_Delete, Qt::ShiftModifier},   {Qt::Key_Insert, Qt::ShiftModifier},   {Qt::Key_Delete, Qt::ControlModifier},
        {Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier},  {Qt::Key_Down, Qt::ControlModifier},
        {Qt::Key_R, Qt::ControlModifier},      {Qt::Key_E, Qt::ControlModifier},      {Qt::Key_B, Qt::ControlModifier},
        {Qt::Key_1, Qt::ControlModifier},      {Qt::Key_7, Qt::ControlModifier},      {Qt::Key_F, Qt::ControlModifier},
        {Qt::Key_H, Qt::ControlModifier},      {Qt::Key_G, Qt::ControlModifier},      {Qt::Key_P, Qt::ControlModifier},
        {Qt::Key_Insert, {}},
    };
    const bool insertMode = frame->GetFrameState().insertMode;
    for (bool inProjectTree : {true, false}) {
        for (const auto& [key, modifiers] : keys) {
            const std::string named = QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString().toStdString() +
                                      (inProjectTree ? " in the project tree" : " in the instruction tree");
            if (inProjectTree) {
                Click(irq.strName, g_LoadString(IDS_TREE_PROGRAMS));
            } else {
                QTreeWidgetItem* node = instructionTree->topLevelItem(0);
                QTest::mouseClick(instructionTree->viewport(), Qt::LeftButton, {}, instructionTree->visualItemRect(node).center());
                Settle();
            }
            CScopedModalRunner runner([](QDialog&) { return 0; });
            prompt->Answer(IDCANCEL);
            Key(key, modifiers);
            EXPECT_TRUE(runner.Dialogs().isEmpty()) << named << " opened " << runner.Dialogs().join(u' ').toStdString();
            EXPECT_EQ(Elements(view), before) << named;
        }
    }
    EXPECT_FALSE(view->GetLDDoc()->IsModified());
    EXPECT_FALSE(frame->GetFindReplaceSheet() && frame->GetFindReplaceSheet()->isVisible());
    EXPECT_EQ(frame->GetFrameState().insertMode, insertMode);

    // Back in the ladder the same Delete takes the wire.
    view->setFocus();
    ASSERT_TRUE(testutil::WaitFor([view] { return view->hasFocus(); }, 5000));
    Key(Qt::Key_Delete);
    EXPECT_NE(Elements(view), before);
}

// A project find, a click on a result line, Delete: the program the line names stays as it was.
TEST_F(KeysAtFocus, DeleteOnAnOutputLineLeavesTheProgram)
{
    ASSERT_TRUE(NewProjectIn(0));
    tagFileProp sbr;
    CLDView* view = OpenSubroutine(sbr);
    ASSERT_TRUE(view);
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    const QStringList before = Elements(view);
    CErrorCenter::Instance()->ClearMessage(emPageFind);
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto* dlg = qobject_cast<CFindInProgDlg*>(&d);
            if (!dlg)
                return 0;
            qobject_cast<QLineEdit*>(dlg->Control(CFindInProgDlg::IDC_FIND_TEXT))->setText(QStringLiteral("X0"));
            qobject_cast<QRadioButton*>(dlg->Control(CFindInProgDlg::IDC_SCOPE_ALL))->setChecked(true);
            dlg->OnFind();
            return dlg->result();
        });
        Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CFindInProgDlg")});
    }
    auto* output = qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR));
    ASSERT_TRUE(output);
    COutputList* list = output->GetList(emPageFind);
    ASSERT_TRUE(list && list->count() > 0);
    Settle();
    QListWidgetItem* line = nullptr;
    for (int i = 0; i < list->count() && !line; ++i)
        if (list->item(i)->text().contains(QStringLiteral("X0")) && list->item(i)->text().contains(sbr.strName))
            line = list->item(i);
    ASSERT_TRUE(line) << PageTexts(emPageFind);
    list->scrollToItem(line);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(line).center());
    Settle();
    ASSERT_TRUE(list->hasFocus());
    // Each key on its own: an Undo after a Delete that reached the program would hide it.
    for (const auto& [key, modifiers] : {std::pair<int, Qt::KeyboardModifiers>{Qt::Key_Delete, {}},
                                        {Qt::Key_X, Qt::ControlModifier},
                                        {Qt::Key_V, Qt::ControlModifier},
                                        {Qt::Key_A, Qt::ControlModifier}}) {
        Key(key, modifiers);
        EXPECT_EQ(Elements(view), before) << QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString().toStdString();
        EXPECT_FALSE(view->GetLDDoc()->IsModified());
    }
}

// A monitor table and the global variable table opened by a double-click in the tree take the
// name typed at once into their first cell.
TEST_F(KeysAtFocus, ATableOpenedFromTheTreeTakesTheKeysAtOnce)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp table = Record(emFileElemMon, emPOUNone);
    const tagFileProp gvt = Record(emFileGVT, emPOUNone);
    struct Case {
        QString node, parent;
        int fileId;
    } cases[] = {{table.strName, g_LoadString(IDS_TREE_MONITOR_TABLES), table.nID}, {g_LoadString(IDS_GLOBAL_VARIABLE_TABLE), {}, gvt.nID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.toStdString());
        DoubleClick(c.node, c.parent);
        auto* view = qobject_cast<CTableView*>(frame->GetActiveView());
        ASSERT_TRUE(view);
        ASSERT_EQ(qobject_cast<CMDIDocBase*>(view->GetDocument())->GetFileID(), c.fileId);
        const CFlexGridModel& grid = view->GetGrid()->Grid();
        const int row = grid.Row(), col = grid.Col();
        ASSERT_EQ(row, 1);
        TypeAtFocus(QStringLiteral("Y0\n"));
        Settle();
        EXPECT_EQ(grid.TextMatrix(row, col), QStringLiteral("Y0"));
    }
}

// Every kind of document the tree opens by a double-click has the keyboard in its own window at once.
TEST_F(KeysAtFocus, EveryDocumentOpenedFromTheTreeHasTheKeyboard)
{
    ASSERT_TRUE(NewProjectIn(0));
    const std::pair<QString, QString> nodes[] = {
        {QStringLiteral("MAIN"), g_LoadString(IDS_TREE_PROGRAMS)},
        {Record(emFileLD, emPOUSubroutine).strName, g_LoadString(IDS_TREE_PROGRAMS)},
        {g_LoadString(IDS_DATA_BLOCK), {}},
        {g_LoadString(IDS_CROSS_REFERENCE_TABLE), g_LoadString(IDS_TREE_XREF_TABLES)},
        {g_LoadString(IDS_EXPANSION_MODULES), {}},
        {g_LoadString(IDS_TRAJECTORY_CHART), g_LoadString(IDS_TREE_TRAJECTORY_CHARTS)},
    };
    for (const auto& [node, parent] : nodes) {
        SCOPED_TRACE(node.toStdString());
        DoubleClick(node, parent);
        CChildFrame* child = frame->GetActiveChild();
        ASSERT_TRUE(child);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_TRUE(child->isAncestorOf(focus)) << focus->metaObject()->className();
        EXPECT_NE(focus, child);
        EXPECT_EQ(child->GetActiveDocument()->GetTitle(), node);
    }
}

// The trajectory chart and the expansion module list, each opened from its node after the other
// is open: each node brings its own window.
TEST_F(KeysAtFocus, TheChartAndTheModuleListOpenEachFromItsNode)
{
    ASSERT_TRUE(NewProjectIn(0));
    const QString chart = g_LoadString(IDS_TRAJECTORY_CHART), modules = g_LoadString(IDS_EXPANSION_MODULES);
    DoubleClick(chart, g_LoadString(IDS_TREE_TRAJECTORY_CHARTS));
    ASSERT_EQ(Title(), chart);
    DoubleClick(modules);
    EXPECT_EQ(Title(), modules);
    EXPECT_EQ(frame->GetAllChildFrames().size(), 2u);
    DoubleClick(chart, g_LoadString(IDS_TREE_TRAJECTORY_CHARTS));
    EXPECT_EQ(Title(), chart);
    EXPECT_EQ(frame->GetAllChildFrames().size(), 2u);
}
