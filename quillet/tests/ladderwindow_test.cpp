// The ladder editor in the shown main window, as a user meets it: the find sheet's refused
// replacement says why in the output pane, the status bar's position pane shows the cursor from
// the moment a ladder opens, the rung labels stay while edits are unsaved, a program converted
// from an instruction list stands in the window, a step's ladder typed into marks itself and its
// chart modified, and a tab clicked while the entry box is open leaves the windows and the typed
// text as they were. With QUILLET_SCREENSHOT_DIR set, pictures are written.
#include "app/panes/outputlist.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldgrid.h"
#include "editors/ld/ldview.h"
#include "editors/sfc/sfcdoc.h"
#include "extlib/compiler/tests/sfctestutil.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/resourcecenter.h"
#include "mainframe/findsheet.h"
#include "mainframe/tabgroups.h"
#include "mainframe/tests/showndialog.h"
#include "quillet/tests/windowfixture.h"
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

using quillettest::CellPoint;

struct LadderWindow : quillettest::WindowFixture {
    LadderWindow() { picturePrefix = QStringLiteral("ladder-window"); }

    // The element whose whole instruction is the text; null when none.
    static LDElemPtr Element(CLDView* view, const QString& instruction)
    {
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->GetWholeInstruction() == instruction)
                return e;
        return {};
    }
    // Pixels drawn in the margin left of the power rail (the rung labels), in the view's picture.
    static int MarginInk(CLDView* view)
    {
        std::int64_t rail = view->GetLDDoc()->GetEngine().GetLeftMargin() - 3, y = 0;
        view->LogicalToDevice(rail, y);
        const QImage picture = view->grab().toImage();
        int ink = 0;
        for (int x = 0; x < std::min<std::int64_t>(rail, picture.width()); ++x)
            for (int py = 0; py < picture.height(); ++py)
                ink += qGray(picture.pixel(x, py)) < 128;
        return ink;
    }
    void PositionPane();
    void NewProjectLadders();
    // A new project's SBR_1 and MAIN open, MAIN in front with "LD X7" typed into its entry box at
    // the first cell; the box.
    CLDManualInputDlg* TypedIntoMainBesideSbr(CLDView*& view)
    {
        if (!NewProjectIn(0))
            return nullptr;
        const tagFileProp main = Record(emFileLD, emPOUMain), sbr = Record(emFileLD, emPOUSubroutine);
        if (!Open(sbr.nID) || !(view = OpenFocused<CLDView>(main)))
            return nullptr;
        Settle();
        view->SetCursorCell(tagCoordinate(0, 0), TRUE);
        quillettest::KeyChar(view, u'L');
        CLDManualInputDlg* box = view->GetInputBox();
        if (!box->IsOpen())
            return nullptr;
        quillettest::KeyText(box->Edit(), QStringLiteral("D X7"));
        Settle();
        return box;
    }
    // The tab of the first group whose title starts with the text; -1 when none.
    static int TabOf(QTabBar* bar, const QString& title)
    {
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i).startsWith(title))
                return i;
        return -1;
    }
};

}  // namespace

// X10 replaced by K3 in a contact, D10 by K5 as MOV's destination, with the Replace button of the
// shown sheet: the verifier refuses both; the element and the cursor stay, and the output pane
// comes up with the reason on its compile page.
TEST_F(LadderWindow, ARefusedReplacementSaysWhyInTheOutputPane)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD X10", "OUT Y0", "LD X1", "MOV K1 D10", "END"});
    CLDView* view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    auto* output = qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR));
    ASSERT_TRUE(output);
    struct {
        const char* element;
        const char* find;
        const char* with;
    } cases[] = {{"LD X10", "X10", "K3"}, {"MOV K1 D10", "D10", "K5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        const LDElemPtr e = Element(view, QString::fromLatin1(c.element));
        ASSERT_TRUE(e);
        const tagCoordinate cell(e->m_nRow, e->m_nCol);
        QTest::mouseClick(view, Qt::LeftButton, {}, CellPoint(view, cell.nRow, cell.nCol));
        ASSERT_EQ(view->GetCursorModel().GetCursor(), cell);
        output->ShowPane(false);
        CErrorCenter::Instance()->ClearAllMessage();
        (*prompt)->Clear();

        ASSERT_TRUE(Action(ID_EDIT_REPLACE)->isEnabled());
        Action(ID_EDIT_REPLACE)->trigger();
        QPointer<CFindReplaceDlg> sheet = qobject_cast<CFindReplaceDlg*>(frame->GetFindReplaceSheet());
        ASSERT_TRUE(sheet && sheet->isVisible());
        auto* findText = qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_FIND_TEXT));
        auto* replaceText = qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_TEXT));
        ASSERT_TRUE(findText && replaceText);
        findText->selectAll();
        QTest::keyClicks(findText, QString::fromLatin1(c.find));
        replaceText->selectAll();
        QTest::keyClicks(replaceText, QString::fromLatin1(c.with));
        QTest::mouseClick(qobject_cast<QPushButton*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE)), Qt::LeftButton);
        Settle();

        EXPECT_EQ(view->GetLDDoc()->GetEngine().GetElem(cell.nRow, cell.nCol)->GetWholeInstruction(), QString::fromLatin1(c.element));
        EXPECT_EQ(view->GetCursorModel().GetCursor(), cell) << "the cursor stays on the element";
        const QList<tagErrorMessage> said = Page();
        ASSERT_EQ(said.size(), 1) << PageTexts();
        EXPECT_EQ(said[0].nType, 2);
        EXPECT_TRUE(said[0].strText.contains(QString::fromLatin1(c.with), Qt::CaseInsensitive)) << said[0].strText.toStdString();
        EXPECT_FALSE(output->isHidden()) << "the pane shows itself";
        COutputList* list = output->GetList(emPageCompile);
        ASSERT_TRUE(list && list->count() == 1);
        EXPECT_EQ(list->item(0)->text(), said[0].strText);
        EXPECT_EQ(output->GetTabWnd()->currentWidget(), list);
        if (sheet)
            sheet->close();
    }
}

// The position pane beside the insert mode reads the cursor's rung, row and column as soon as a
// ladder opens, drawn as enabled, and follows a click.
void LadderWindow::PositionPane()
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD X0", "OUT Y0", "LD X1", "OUT Y1", "END"});
    CLDView* view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    QLabel* pane = frame->GetStatusPane(ID_INDICATOR_SCRL);
    ASSERT_TRUE(pane);
    EXPECT_TRUE(testutil::WaitFor([&] { return pane->text() == view->CursorPositionText(); }, 5000))
        << "shown: \"" << pane->text().toStdString() << "\"";
    EXPECT_FALSE(pane->text().isEmpty());
    EXPECT_TRUE(pane->isEnabled());
    QTest::mouseClick(view, Qt::LeftButton, {}, CellPoint(view, 1, 2));
    EXPECT_TRUE(testutil::WaitFor([&] { return pane->text() == view->CursorPositionText(); }, 5000));
    EXPECT_TRUE(pane->text().contains(u'3')) << pane->text().toStdString();
    Settle();
    EXPECT_TRUE(pane->isEnabled());
    Picture(QStringLiteral("position-pane"));
}

TEST_F(LadderWindow, ThePositionPaneShowsTheCursorAsSoonAsALadderOpens)
{
    PositionPane();
}

using LadderWindowPictures = quillettest::PicturesIn<LadderWindow>;

TEST_P(LadderWindowPictures, ThePositionPane)
{
    PositionPane();
}

INSTANTIATE_TEST_SUITE_P(Languages, LadderWindowPictures, ::testing::Values(2052, 1033));

// A rung typed into a saved ladder: the labels N1, N2 stay in the margin while the program is
// modified (the new rung gets its own), and stay after the save.
TEST_F(LadderWindow, RungLabelsStayWhileTheLadderHasUnsavedEdits)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD X0", "OUT Y0", "LD X1", "OUT Y1", "END"});
    CLDView* view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    Settle();
    const int saved = MarginInk(view);
    ASSERT_GT(saved, 0) << "the labels of a saved ladder";
    view->SetCursorCell(tagCoordinate(2, 0), TRUE);
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeLadderLine(view, QStringLiteral("LD X2")));
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeLadderLine(view, QStringLiteral("OUT Y2")));
    ASSERT_TRUE(view->GetLDDoc()->IsModified());
    Settle();
    EXPECT_GT(MarginInk(view), saved) << "N1 to N4 while the edit is unsaved";
    CtrlS();
    ASSERT_FALSE(view->GetLDDoc()->IsModified());
    EXPECT_GT(MarginInk(view), saved);
}

// An instruction list converted to a ladder in a window narrower than the ladder's grid, with
// right alignment at the window's edge (the default): the outputs stand at the window's right
// edge, as optimise display puts them, a subroutine call's box (wider than a cell, a pin for each
// of SBR_1's parameters) whole inside it, and the file holds that layout.
TEST_F(LadderWindow, ALadderConvertedFromAnInstructionListStandsInTheWindow)
{
    frame->resize(1280, 800);
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(Record(emFileIL, emPOUSubroutine), {"LD #inA", "OUT #outB", "SRET"},
          {{QStringLiteral("inA"), 0, ucode::emVarBool, {}}, {QStringLiteral("outB"), 1, ucode::emVarBool, {}}});
    Write(main, {"LD X0", "OUT Y0", "LD X1", "MOV K1 D10", "LD X2", "CALL SBR_1 X3 Y5", "END"});
    ASSERT_TRUE(Open(main.nID));
    ASSERT_TRUE(Run(ID_CONVERT_TO_LD));
    Settle();
    auto* view = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    CLDDoc* doc = view->GetLDDoc();
    std::int64_t gridRight = CLDGrid(doc->GetEngine()).Margin() + std::int64_t(CLDData::nMaxCol + 1) * CLDGrid::CellWidth(), y = 0;
    view->LogicalToDevice(gridRight, y);
    ASSERT_GT(gridRight, view->GetClientRect().width()) << "the window is narrower than the grid";

    QStringList outputs;
    for (const auto& [key, e] : doc->GetLDData()->m_mapElems) {
        if (!e->IsOutput())
            continue;
        std::int64_t right = CLDGrid(doc->GetEngine()).Margin() + std::int64_t(e->EndCol()) * CLDGrid::CellWidth(), top = 0;
        view->LogicalToDevice(right, top);
        EXPECT_LE(right, view->GetClientRect().width()) << e->GetWholeInstruction().toStdString() << " at column " << e->m_nCol;
        outputs << QStringLiteral("%1 %2").arg(e->GetWholeInstruction()).arg(e->m_nCol);
    }
    ASSERT_EQ(outputs.size(), 4);
    const LDElemPtr call = Element(view, QStringLiteral("CALL SBR_1 X3 Y5"));
    ASSERT_TRUE(call);
    EXPECT_TRUE(call->m_bFuncBlock) << "drawn as a box with SBR_1's pins";
    EXPECT_EQ(call->EndCol(), Element(view, QStringLiteral("END"))->EndCol()) << "ends where the other outputs end";
    EXPECT_FALSE(doc->IsModified()) << "the laid-out ladder is the program's file";
    CLDData stored;
    ASSERT_TRUE(stored.OpenFile(doc->GetPathName()));
    QStringList storedOutputs;
    for (const auto& [key, e] : stored.m_mapElems)
        if (e->IsOutput())
            storedOutputs << QStringLiteral("%1 %2").arg(e->GetWholeInstruction()).arg(e->m_nCol);
    EXPECT_EQ(storedOutputs, outputs);

    // Optimise display in the same window moves nothing.
    Action(ID_LD_OPTIMIZE_DISPLAY)->trigger();
    QStringList again;
    for (const auto& [key, e] : doc->GetLDData()->m_mapElems)
        if (e->IsOutput())
            again << QStringLiteral("%1 %2").arg(e->GetWholeInstruction()).arg(e->m_nCol);
    EXPECT_EQ(again, outputs);

    // In a window too narrow for the box, optimise display brings it back over its wire to
    // the contact in front of it, as far into view as it can come.
    frame->resize(760, 700);
    Settle();
    Action(ID_LD_OPTIMIZE_DISPLAY)->trigger();
    const LDElemPtr contact = Element(view, QStringLiteral("LD X2"));
    ASSERT_TRUE(contact);
    EXPECT_EQ(Element(view, QStringLiteral("CALL SBR_1 X3 Y5"))->m_nCol, contact->EndCol());
}

// A new ladder project as the new-project dialog makes it: MAIN comes up with END at the window's
// right edge, where the right alignment puts it, and SBR_1 opened from the project with SRET in the
// column set for the alignment; neither is marked modified, nor moved by an optimise display.
void LadderWindow::NewProjectLadders()
{
    CResourceCenter* store = CResourceCenter::Instance();
    ASSERT_TRUE(store);
    const int setColumn = store->GetInt(QStringLiteral("LDAlignCol"), 0);
    prompts.property = [this](CProjPropertyModel& m) {
        m.Init();
        m.m_strModel = QStringLiteral("NX40");
        m.m_nEditor = 0;
        m.OnBrowse(dir.path());
        m.OnNameChanged(QStringLiteral("Line"));
        CProjPropertyModel::Focus focus;
        return m.OnOK(focus);
    };
    ASSERT_TRUE(app->NewProject(0, QString(), 0));
    prompts.property = nullptr;
    Settle();
    const auto standsAligned = [this](CLDView* view, const QString& closing, int columns) {
        ASSERT_TRUE(view);
        const LDElemPtr e = Element(view, closing);
        ASSERT_TRUE(e) << closing.toStdString();
        std::int64_t right = CLDGrid(view->GetLDDoc()->GetEngine()).Margin() + std::int64_t(e->EndCol()) * CLDGrid::CellWidth(), y = 0;
        view->LogicalToDevice(right, y);
        EXPECT_LE(right, view->GetClientRect().width()) << closing.toStdString() << " at column " << e->m_nCol;
        EXPECT_EQ(int(e->m_nCol), columns - 1) << closing.toStdString();
        EXPECT_FALSE(view->GetLDDoc()->IsModified()) << closing.toStdString();
        Action(ID_LD_OPTIMIZE_DISPLAY)->trigger();
        EXPECT_EQ(int(Element(view, closing)->m_nCol), columns - 1) << closing.toStdString() << " after optimise display";
    };
    auto* main = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(main);
    ASSERT_LT(main->AlignedColumns(), int(gorlen::nNewLadderOutputColumn) + 1) << "the window is narrower than a new program's rung";
    Picture(QStringLiteral("new-project"));
    standsAligned(main, QStringLiteral("END"), main->AlignedColumns());
    store->SetInt(QStringLiteral("LDAlignCol"), 5);
    auto* sbr = qobject_cast<CLDView*>(Open(Record(emFileLD, emPOUSubroutine).nID));
    standsAligned(sbr, QStringLiteral("SRET"), 5);
    store->SetInt(QStringLiteral("LDAlignCol"), setColumn);
}

TEST_F(LadderWindow, ANewProjectsLaddersEndWhereTheRightAlignmentPutsThem)
{
    NewProjectLadders();
}

TEST_P(LadderWindowPictures, ANewProject)
{
    NewProjectLadders();
}

// A rung copied and pasted twice on END with the keys: the cursor goes on to END after each
// paste, so the second goes in as the first did; undoing both leaves the cursor and the status
// bar on END, not below the ladder.
TEST_F(LadderWindow, ARungPastedTwiceOnEndGoesInTwiceAndUndoLeavesTheCursorOnEnd)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD X0", "OUT Y0", "END"});
    CLDView* view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    const LDElemPtr coil = Element(view, QStringLiteral("OUT Y0"));
    ASSERT_TRUE(coil);
    const auto coils = [&] {
        int n = 0;
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            n += e->GetWholeInstruction() == QLatin1String("OUT Y0");
        return n;
    };
    QTest::mouseClick(view, Qt::LeftButton, {}, CellPoint(view, 0, 0));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, CellPoint(view, 0, coil->m_nCol));
    QTest::keyClick(frame->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    QTest::mouseClick(view, Qt::LeftButton, {}, CellPoint(view, 1, 0));
    (*prompt)->Clear();
    for (int paste = 1; paste <= 2; ++paste) {
        QTest::keyClick(frame->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(coils(), 1 + paste) << "paste " << paste;
        EXPECT_EQ(view->GetCursorModel().GetCursor(), tagCoordinate(1 + paste, 0)) << "on END after paste " << paste;
    }
    EXPECT_TRUE((*prompt)->Ids().empty());
    QLabel* pane = frame->GetStatusPane(ID_INDICATOR_SCRL);
    ASSERT_TRUE(pane);
    for (int undo = 0; undo < 2; ++undo)
        QTest::keyClick(frame->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(coils(), 1);
    EXPECT_EQ(view->GetCursorModel().GetCursor().nRow, 1u) << "on END";
    EXPECT_TRUE(testutil::WaitFor([&] { return pane->text() == view->CursorPositionText(); }, 5000))
        << "shown: \"" << pane->text().toStdString() << "\"";
}

// LD X3 and OUT Y3 typed into the ladder of step S20: the ladder's and the chart's titles carry
// " *" at once, as the save command is offered; Ctrl+S takes both marks away.
TEST_F(LadderWindow, TypingIntoAStepsLadderMarksItAndItsChartModified)
{
    ASSERT_TRUE(NewProjectIn(2));
    const tagFileProp main = Record(emFileSFC, emPOUMain);
    ASSERT_NO_FATAL_FAILURE(WriteChart([this](CSFCData& c) { ASSERT_TRUE(sfctest::BuildSampleChart(model, c)); }));
    auto* chart = qobject_cast<CSFCDoc*>(app->OpenProjectFile(main.nID));
    ASSERT_TRUE(chart);
    frame->ActivateDocumentWindow(chart);
    Settle();
    CLDDoc* inner = chart->OpenInnerLadderAt(2 * 32);
    ASSERT_TRUE(inner);
    frame->ActivateDocumentWindow(inner);
    Settle();
    auto* view = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    const QString ladderTitle = inner->GetTitle(), chartTitle = chart->GetTitle();
    ASSERT_FALSE(ladderTitle.endsWith(u'*'));
    ASSERT_FALSE(chartTitle.endsWith(u'*'));
    view->setFocus();
    view->SetCursorCell(tagCoordinate(1, 0), TRUE);
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeLadderLine(view, QStringLiteral("LD X3")));
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeLadderLine(view, QStringLiteral("OUT Y3")));
    Settle();
    EXPECT_TRUE(Action(ID_FILE_SAVE)->isEnabled());
    EXPECT_EQ(inner->GetTitle(), ladderTitle + QStringLiteral(" *"));
    EXPECT_EQ(chart->GetTitle(), chartTitle + QStringLiteral(" *"));
    Picture(QStringLiteral("step-ladder-modified"));

    CtrlS();
    EXPECT_EQ(inner->GetTitle(), ladderTitle);
    EXPECT_EQ(chart->GetTitle(), chartTitle);
}

// A rung wider than the window typed into step S20's ladder (the cursor goes on to the next row's
// first cell); the window scrolled sideways with a click on its bar. Both Ctrl+Z and F7 bring the
// cursor back in sight, and with it the ladder's left rail.
TEST_F(LadderWindow, UndoAndF7InAStepsLadderScrolledSidewaysBringTheCursorBackInSight)
{
    ASSERT_TRUE(NewProjectIn(2));
    const tagFileProp main = Record(emFileSFC, emPOUMain);
    ASSERT_NO_FATAL_FAILURE(WriteChart([this](CSFCData& c) { ASSERT_TRUE(sfctest::BuildSampleChart(model, c)); }));
    auto* chart = qobject_cast<CSFCDoc*>(app->OpenProjectFile(main.nID));
    ASSERT_TRUE(chart);
    frame->ActivateDocumentWindow(chart);
    Settle();
    CLDDoc* inner = chart->OpenInnerLadderAt(2 * 32);
    ASSERT_TRUE(inner);
    frame->ActivateDocumentWindow(inner);
    Settle();
    auto* view = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    view->setFocus();
    view->SetCursorCell(tagCoordinate(1, 0), TRUE);
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeLadderLine(view, QStringLiteral("LD X3")));
    for (int m = 0; m < 12; ++m)
        ASSERT_NO_FATAL_FAILURE(quillettest::TypeLadderLine(view, QStringLiteral("AND M%1").arg(m)));
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeLadderLine(view, QStringLiteral("OUT Y3")));
    Settle();
    QScrollBar* bar = nullptr;
    for (QScrollBar* b : view->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (b->orientation() == Qt::Horizontal)
            bar = b;
    ASSERT_TRUE(bar && bar->maximum() > 0);
    const auto scrollRight = [&] {
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - bar->height() - 4, bar->height() / 2));
        Settle();
        ASSERT_GT(view->GetScrollX(), 0);
    };
    const auto cursorInSight = [&] {
        const tagLDRect v = view->GetVisibleRect(), c = view->GetCursorModel().GetSelection();
        return v.left <= c.left && c.right <= v.right;
    };
    ASSERT_NO_FATAL_FAILURE(scrollRight());
    ASSERT_FALSE(cursorInSight());
    QTest::keyClick(frame->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(view->GetScrollX(), 0) << "after Ctrl+Z";
    EXPECT_TRUE(cursorInSight()) << "after Ctrl+Z";

    QTest::keyClick(frame->windowHandle(), Qt::Key_Y, Qt::ControlModifier);
    Settle();
    ASSERT_NO_FATAL_FAILURE(scrollRight());
    QTest::keyClick(frame->windowHandle(), Qt::Key_F7);
    ASSERT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
    Settle();
    view = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetScrollX(), 0) << "after F7";
    EXPECT_TRUE(cursorInSight()) << "after F7";
}

// "LD X7" typed into MAIN's entry box, then a click on SBR_1's tab: SBR_1 comes up in front as
// any tab click brings it, no window of the group is left as a title bar, and the typed text
// waits in MAIN's box, which has the keyboard again when MAIN's tab is clicked; Enter enters it.
TEST_F(LadderWindow, ATabClickWithTheEntryBoxOpenKeepsTheDocumentsAsTheyWere)
{
    CLDView* view = nullptr;
    CLDManualInputDlg* box = TypedIntoMainBesideSbr(view);
    ASSERT_TRUE(box);
    CMdiTabGroups* groups = frame->GetTabGroups();
    QTabBar* bar = groups->TabBarOf(0);
    ASSERT_TRUE(bar && bar->count() == 2);
    const auto tabOf = [bar](const QString& title) { return TabOf(bar, title); };
    const auto standAsTabs = [&](const QString& front) {
        EXPECT_EQ(Title(), front);
        QMdiSubWindow* w = groups->Group(0)->currentSubWindow();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isMaximized() && !w->isMinimized()) << front.toStdString() << " stands as a title bar";
        EXPECT_EQ(w->size(), groups->Group(0)->viewport()->size()) << "the window fills the work area";
    };
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabOf(QStringLiteral("SBR_1"))).center());
    Settle();
    standAsTabs(QStringLiteral("SBR_1"));
    Picture(QStringLiteral("tab-click-with-entry-box"));

    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabOf(QStringLiteral("MAIN"))).center());
    Settle();
    standAsTabs(QStringLiteral("MAIN"));
    ASSERT_TRUE(box->IsOpen()) << "the typed text is kept";
    EXPECT_EQ(box->Edit()->text(), QStringLiteral("LD X7"));
    ASSERT_EQ(QApplication::focusWidget(), box->Edit());
    quillettest::KeyClick(box->Edit(), Qt::Key_Return);
    EXPECT_FALSE(box->IsOpen());
    EXPECT_EQ(quillettest::LadderInstruction(*view->GetLDDoc()->GetLDData(), QStringLiteral("LD")), QStringLiteral("LD X7"));
}

// "LD X7" waiting in MAIN's entry box while SBR_1 is in front, then 文件 → 全部保存: the text is
// entered as Enter would and saved with MAIN, and SBR_1 stays in front with the keyboard.
TEST_F(LadderWindow, TextWaitingInAnEntryBoxBehindIsEnteredBySaveAll)
{
    CLDView* view = nullptr;
    CLDManualInputDlg* box = TypedIntoMainBesideSbr(view);
    ASSERT_TRUE(box);
    QTabBar* bar = frame->GetTabGroups()->TabBarOf(0);
    ASSERT_TRUE(bar && bar->count() == 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(TabOf(bar, QStringLiteral("SBR_1"))).center());
    Settle();
    ASSERT_EQ(Title(), QStringLiteral("SBR_1"));
    ASSERT_TRUE(box->IsOpen()) << "the typed text waits in MAIN";

    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_FILE_SAVE_ALL));
    Settle();
    EXPECT_FALSE(box->IsOpen());
    EXPECT_EQ(quillettest::LadderInstruction(*view->GetLDDoc()->GetLDData(), QStringLiteral("LD")), QStringLiteral("LD X7"));
    EXPECT_FALSE(view->GetLDDoc()->IsModified()) << "MAIN was saved with it";
    EXPECT_EQ(Title(), QStringLiteral("SBR_1"));
}

// Find Next clicked on the shown find sheet over a ladder with two D10: the cursor goes to each,
// then 62271 says the search is complete and the cursor stays; the next click starts over.
TEST_F(LadderWindow, FindNextSaysTheSearchIsCompleteAfterTheLastMatch)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD X0", "MOV K1 D10", "LD X1", "OUT Y0", "LD X2", "MOV D10 D11", "END"});
    CLDView* view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    const LDElemPtr first = Element(view, QStringLiteral("MOV K1 D10")), second = Element(view, QStringLiteral("MOV D10 D11"));
    ASSERT_TRUE(first && second);
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    Action(ID_EDIT_FIND)->trigger();
    QPointer<CFindReplaceDlg> sheet = qobject_cast<CFindReplaceDlg*>(frame->GetFindReplaceSheet());
    ASSERT_TRUE(sheet && sheet->isVisible());
    auto* findText = qobject_cast<QLineEdit*>(sheet->Control(0, CFindReplaceDlg::IDC_FIND_TEXT));
    auto* next = qobject_cast<QPushButton*>(sheet->Control(0, CFindReplaceDlg::IDC_FIND_NEXT));
    ASSERT_TRUE(findText && next);
    findText->selectAll();
    QTest::keyClicks(findText, QStringLiteral("D10"));
    const struct {
        const LDElemPtr& at;
        bool complete;
    } clicks[] = {{first, false}, {second, false}, {second, true}, {first, false}};
    for (const auto& c : clicks) {
        (*prompt)->Clear();
        QTest::mouseClick(next, Qt::LeftButton);
        Settle();
        EXPECT_EQ(view->GetCursorModel().GetCursor(), tagCoordinate(c.at->m_nRow, c.at->m_nCol)) << c.at->GetWholeInstruction().toStdString();
        EXPECT_EQ((*prompt)->Ids(), c.complete ? std::vector<UINT>{62271} : std::vector<UINT>{});
    }
    sheet->close();
}
