// A chart edited in the real main window as a user edits it: keys and clicks on the shown chart,
// its menus, toolbar and context menu, the element dialogs answered on their widgets, the find
// sheet, printing, where the result lands (the file, the compiled program run by nxsim), and a
// compile error in a step's ladder taken from the compile page to its rung.
#include "app/dialogs/windowsdlg.h"
#include "app/panes/outputlist.h"
#include "app/project/programlocals.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldgrid.h"
#include "editors/ld/ldview.h"
#include "editors/sfc/sfcdlg.h"
#include "editors/sfc/sfcdocs.h"
#include "editors/sfc/sfcview.h"
#include "extlib/compiler/tests/sfctestutil.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "mainframe/tests/showndialog.h"
#include "platform/core/fileio.h"
#include "help/helpwindow.h"
#include "mainframe/tabgroups.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include "resources/quillet_strings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <map>

namespace {

using E = CSFCElemBase;

struct ChartWindow : quillettest::WindowFixture {
    CSFCDoc* doc = nullptr;
    CSFCView* view = nullptr;

    // A new project whose main program is a chart, the chart drawn by the test, in front.
    void OpenChart(const std::function<void(CSFCData&)>& draw = {})
    {
        ASSERT_TRUE(NewProjectIn(2, QStringLiteral("NX40")));
        if (draw) {
            ASSERT_NO_FATAL_FAILURE(WriteChart(draw));
        }
        const tagFileProp main = Record(emFileSFC, emPOUMain);
        view = qobject_cast<CSFCView*>(Open(main.nID));
        ASSERT_TRUE(view);
        doc = view->GetSFCDoc();
        ASSERT_TRUE(doc);
        view->setFocus();
        Settle();
    }
    tagCoordinate Cursor() const { return view->GetModel()->GetCursor(); }
    // The centre of a cell in the view's pixels.
    QPoint CellCentre(std::uint32_t row, std::uint32_t col) const
    {
        const tagSFCRect r = view->GetModel()->CellRect(tagCoordinate(row, col));
        std::int64_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        view->LogicalToDevice(x, y);
        return {int(x), int(y)};
    }
    void ClickCell(std::uint32_t row, std::uint32_t col, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint p = CellCentre(row, col);
        QMouseEvent press(QEvent::MouseButtonPress, p, view->mapToGlobal(p), button, button, {});
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, view->mapToGlobal(p), button, Qt::NoButton, {});
        QApplication::sendEvent(view, &release);
        Settle();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        quillettest::KeyClick(view, key, {}, modifiers);
        Settle();
    }
    // The compiled code, unmasked; empty when there is none.
    QByteArray Code() const
    {
        QByteArray masked, plain;
        return g_ReadWholeFile(Release("PLCAPP.UCD"), masked, 1 << 24) && CUCodeCrypt::Decrypt(masked, plain) ? plain : QByteArray();
    }
    // The ladder of the step or transition, opened with a double-click, in front.
    CLDView* OpenStepsLadder(const tagCoordinate& cell)
    {
        QTest::mouseDClick(view, Qt::LeftButton, {}, quillettest::ChartCellPoint(view, cell));
        Settle();
        auto* ladder = qobject_cast<CLDView*>(frame->GetActiveView());
        if (!ladder || ladder->GetLDDoc()->GetOwnerDoc() != doc)
            return nullptr;
        ladder->setFocus();
        return ladder;
    }
    // The chart's tab clicked: the chart in front, a line typed in a step's ladder waiting there.
    void ClickChartsTab(const QString& chartTitle)
    {
        QTabBar* bar = frame->GetTabGroups()->TabBarOf(0);
        ASSERT_TRUE(bar);
        int tab = -1;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i).startsWith(chartTitle))
                tab = i;
        ASSERT_GE(tab, 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        Settle();
        ASSERT_EQ(frame->GetActiveDocument(), doc);
    }
    // "LD X3" written on the second row of the element's ladder, entered or left typed in its
    // entry box, and the chart brought back to the front by its tab.
    void WriteInItsLadder(const tagCoordinate& cell, bool entered, const QString& chartTitle)
    {
        CLDView* ladder = OpenStepsLadder(cell);
        ASSERT_TRUE(ladder);
        ladder->SetCursorCell(tagCoordinate(1, 0), TRUE);
        if (entered) {
            ASSERT_NO_FATAL_FAILURE(quillettest::TypeLadderLine(ladder, QStringLiteral("LD X3")));
        } else {
            quillettest::KeyChar(ladder, u'L');
            ASSERT_TRUE(ladder->GetInputBox()->IsOpen());
            quillettest::KeyText(ladder->GetInputBox()->Edit(), QStringLiteral("D X3"));
        }
        Settle();
        ASSERT_NO_FATAL_FAILURE(ClickChartsTab(chartTitle));
    }
    // The step at the cell clicked, Enter, the number typed into the step's dialog, Enter.
    void RenameStep(const tagCoordinate& cell, const QString& number)
    {
        ClickCell(cell.nRow, cell.nCol);
        frame->UpdateCommandUI();
        int runs = 0;
        QString typed;
        CScopedModalRunner runner([&](QDialog& d) {
            ++runs;
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            QApplication::setActiveWindow(&d);
            Settle();
            quillettest::TypeAtFocus(number, 30);
            typed = dynamic_cast<CSFCInputDlg&>(d).StepField()->text();
            quillettest::TypeAtFocus(QStringLiteral("\n"), 30);
            const int result = d.isVisible() ? int(QDialog::Rejected) : d.result();
            d.hide();
            return result;
        });
        ASSERT_EQ(view->GetSelectedCount(), 1);
        Key(Qt::Key_Return);
        ASSERT_EQ(runs, 1) << "Enter opens the step's dialog";
        ASSERT_EQ(typed, QStringLiteral("S") + number);
        ASSERT_TRUE((*prompt)->Records().empty()) << (*prompt)->Records()[0].text.toStdString();
    }
    // The step at the cell and the lines of its ladder.
    QStringList StepAndLines(const tagCoordinate& cell) const
    {
        const SFCElemPtr step = doc->GetSFCMap()->At(cell);
        if (!step || !step->GetLDData())
            return {};
        QStringList lines{step->GetSoftAddr()};
        for (const auto& [key, e] : step->GetLDData()->m_mapElems)
            lines << e->GetWholeInstruction();
        return lines;
    }
    // The first shown row of the chart.
    int TopRow() const { return int((view->GetClientArea().top - CSFCViewModel::nMargin) / view->GetModel()->CellHeight()); }
};

}  // namespace

// Page Down and Page Up move by the rows the chart shows, one row of the page kept.
TEST_F(ChartWindow, PageKeysMoveByTheRowsShown)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart([](CSFCData& c) {
        sfctest::Put(c, E::emInitialStep, 0, 0, QStringLiteral("S0"));
        sfctest::Put(c, E::emStep, 100, 0, QStringLiteral("S20"));
    }));
    const int h = view->GetModel()->CellHeight();
    auto pageRows = [&] {
        const tagSFCRect v = view->GetVisibleArea();
        return (v.bottom - v.top - 10) / h;
    };
    ClickCell(1, 0);
    ASSERT_EQ(Cursor(), tagCoordinate(1, 0));
    int n = pageRows();
    ASSERT_GT(n, 3);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(int(Cursor().nRow), 1 + n - 1) << "at the top of the chart";
    // Scrolled down, the area shown reaches a row further on either side.
    Key(Qt::Key_PageDown);
    Key(Qt::Key_PageDown);
    const int from = int(Cursor().nRow);
    ASSERT_GT(view->GetScrollY(), 5);
    n = pageRows();
    Key(Qt::Key_PageUp);
    EXPECT_EQ(int(Cursor().nRow), from - n + 1);
}

// The status bar shows the cursor's row and column whenever the chart is in front, readable (not
// greyed), also before the first cursor move and after another window was in front.
TEST_F(ChartWindow, PositionPaneFollowsTheChartInFront)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart());
    QLabel* pane = frame->GetStatusPane(ID_INDICATOR_SCRL);
    ASSERT_TRUE(pane);
    const auto shows = [&](int row, int col) {
        frame->UpdateCommandUI();
        return pane->isEnabled() && pane->text() == g_FormatString(ID_INDICATOR_SCRL, {QString::number(row), QString::number(col)});
    };
    EXPECT_TRUE(shows(1, 1)) << pane->text().toStdString() << " enabled " << pane->isEnabled();
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    EXPECT_TRUE(shows(2, 2)) << pane->text().toStdString();
    // Another window in front, then the chart again.
    ASSERT_TRUE(Open(Record(emFileGVT, emPOUNone).nID));
    frame->UpdateCommandUI();
    frame->ActivateDocumentWindow(doc);
    Settle();
    EXPECT_TRUE(shows(2, 2)) << pane->text().toStdString() << " enabled " << pane->isEnabled();
}

// Opening a step's inner ladder beside the chart, and closing it again, leaves the chart where the
// user had it: the rows above the cursor stay in view.
TEST_F(ChartWindow, InnerLadderBesideTheChartKeepsItsRowsInView)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart([](CSFCData& c) {
        sfctest::Put(c, E::emInitialStep, 0, 0, QStringLiteral("S0"));
        sfctest::Put(c, E::emTransition, 1, 0);
        sfctest::Put(c, E::emStep, 2, 0, QStringLiteral("S20"));
    }));
    ClickCell(2, 0);
    ASSERT_EQ(view->GetSelectedCount(), 1);
    ASSERT_EQ(TopRow(), 0);
    Key(Qt::Key_O);
    auto* ladder = qobject_cast<CLDDoc*>(frame->GetActiveDocument());
    ASSERT_TRUE(ladder) << "the step's ladder opens in front";
    Settle();
    EXPECT_EQ(TopRow(), 0) << "scrolled to " << view->GetScrollY();
    // The ladder's window closed by the user: the chart fills its place again.
    frame->CloseDocumentWindows(ladder);
    Settle();
    EXPECT_EQ(TopRow(), 0) << "scrolled to " << view->GetScrollY();
}

// 编辑 → 定位SFC元件 in S20's ladder, the chart's cursor moved away meanwhile: the chart comes to
// the front with its cursor on S20.
TEST_F(ChartWindow, LocateInAStepsLadderPutsTheChartsCursorOnTheStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart([](CSFCData& c) {
        sfctest::Put(c, E::emInitialStep, 0, 0, QStringLiteral("S0"));
        sfctest::Put(c, E::emTransition, 1, 0);
        sfctest::Put(c, E::emStep, 2, 0, QStringLiteral("S20"));
    }));
    ClickCell(2, 0);
    Key(Qt::Key_O);
    auto* ladder = qobject_cast<CLDDoc*>(frame->GetActiveDocument());
    ASSERT_TRUE(ladder) << "the step's ladder opens in front";
    frame->ActivateDocumentWindow(doc);
    Settle();
    ClickCell(0, 0);
    ASSERT_EQ(Cursor(), tagCoordinate(0, 0));
    frame->ActivateDocumentWindow(ladder);
    Settle();
    ASSERT_EQ(frame->GetActiveDocument(), ladder);
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_LD_LOCATE_SFC_ELEM));
    Settle();
    EXPECT_EQ(frame->GetActiveDocument(), doc);
    EXPECT_EQ(Cursor(), tagCoordinate(2, 0));
    EXPECT_TRUE(view->hasFocus());
}

// Ctrl+F7 (compile the active program) in a step's ladder compiles its chart: the compile page
// shows the chart's error in that ladder.
TEST_F(ChartWindow, CtrlF7InAStepsLadderCompilesTheChart)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart([this](CSFCData& chart) {
        ASSERT_TRUE(sfctest::BuildSampleChart(model, chart));
        const SFCElemPtr s21 = chart.GetSFCMap().At(tagCoordinate(5, 0));
        ASSERT_TRUE(s21 && s21->GetSoftAddr().trimmed() == QStringLiteral("S21"));
        ASSERT_TRUE(sfctest::PutInnerLadder(model, s21, {"LD SM0", "OUT Y1", "LD X5", "MOV K1 K2"}));
    }));
    ClickCell(5, 0);
    Key(Qt::Key_O);
    auto* ladder = qobject_cast<CLDDoc*>(frame->GetActiveDocument());
    ASSERT_TRUE(ladder && ladder->GetPartOwner() == doc) << "S21's ladder in front";
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CErrorCenter::Instance()->ClearAllMessage();
    QTest::keyClick(frame->windowHandle(), Qt::Key_F7, Qt::ControlModifier);
    ASSERT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
    bool errorInS21 = false;
    for (const tagErrorMessage& m : Page())
        errorInS21 = errorInS21 || (m.nType == 2 && m.nLocationKind == 1 && m.nSfcRow == 5 && m.nSfcCol == 0);
    EXPECT_TRUE(errorInS21) << PageTexts();
}

// The step dialog typed into at a user's speed from Enter on the chart: the number typed becomes
// the step (a letter is not taken), Tab to the comment, and Enter there presses OK as it does in
// the step field; the chart holds the new step and its one-line comment.
TEST_F(ChartWindow, StepDialogTypedAtAUsersSpeed)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart([](CSFCData& c) {
        sfctest::Put(c, E::emInitialStep, 0, 0, QStringLiteral("S0"));
        sfctest::Put(c, E::emTransition, 1, 0);
        sfctest::Put(c, E::emStep, 2, 0, QStringLiteral("S20"));
    }));
    ClickCell(2, 0);
    QStringList seen;
    int runs = 0;
    CScopedModalRunner runner([&](QDialog& d) {
        ++runs;
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        QApplication::setActiveWindow(&d);
        Settle();
        auto& dlg = dynamic_cast<CSFCInputDlg&>(d);
        seen << dlg.StepField()->text();
        quillettest::TypeAtFocus(QStringLiteral("2x5\tfill tank"), 30);
        seen << dlg.StepField()->text() << dlg.CommentField()->toPlainText();
        quillettest::TypeAtFocus(QStringLiteral("\n"), 30);
        const int result = d.isVisible() ? int(QDialog::Rejected) : d.result();
        d.hide();
        return result;
    });
    Key(Qt::Key_Return);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, (QStringList{"S20", "S25", "fill tank"}));
    const SFCElemPtr step = doc->GetSFCMap()->At(tagCoordinate(2, 0));
    ASSERT_TRUE(step);
    EXPECT_EQ(step->GetSoftAddr(), QStringLiteral("S25"));
    EXPECT_EQ(step->GetComment(), QStringLiteral("fill tank")) << "Enter pressed OK, it made no line";
}

// F1 on the chart opens the help at its topic on editing charts.
TEST_F(ChartWindow, F1OpensTheChartsHelpTopic)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart());
    Key(Qt::Key_F1);
    CHelpWindow* help = app->GetHelpWindow();
    ASSERT_TRUE(help && help->isVisible());
    EXPECT_EQ(QFileInfo(help->CurrentPage()).fileName(), QStringLiteral("04-sfc.html"));
    help->close();
}

// A chart typed with the palette keys in the order the help gives them: the ladder block typed
// first stands apart from the flow that the initial step typed after it begins.
TEST_F(ChartWindow, AChartTypedWithThePaletteKeysCompiles)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart([](CSFCData&) {}));
    ClickCell(0, 0);
    CScopedModalRunner runner([](QDialog&) { return int(QDialog::Accepted); });
    for (int key : {Qt::Key_1, Qt::Key_2, Qt::Key_4, Qt::Key_5})
        Key(key, Qt::ControlModifier);
    const auto typeAt = [this](std::uint32_t row) {
        const SFCElemPtr e = doc->GetSFCMap()->At(tagCoordinate(row, 0));
        return e ? int(e->GetType()) : -1;
    };
    EXPECT_EQ(typeAt(0), int(E::emLadderBlock));
    EXPECT_EQ(typeAt(1), -1) << "the block's cell below stays empty";
    EXPECT_EQ(typeAt(2), int(E::emInitialStep));
    EXPECT_EQ(typeAt(3), int(E::emTransition));
    EXPECT_EQ(typeAt(4), int(E::emJump));
    CErrorCenter::Instance()->ClearAllMessage();
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    // What is left to write is the transition's condition, nothing about where the block stands.
    EXPECT_EQ(ErrorCodes(), QStringList{"E1086"}) << PageTexts();
}

// A compile error in the ladder of step S21 (a constant as MOV's destination): its line on the
// compile page, double-clicked, brings up that ladder with the cursor on the faulty box.
TEST_F(ChartWindow, ACompileErrorInAStepsLadderOpensThatRung)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart([this](CSFCData& chart) {
        ASSERT_TRUE(sfctest::BuildSampleChart(model, chart));
        const SFCElemPtr s21 = chart.GetSFCMap().At(tagCoordinate(5, 0));
        ASSERT_TRUE(s21 && s21->GetSoftAddr().trimmed() == QStringLiteral("S21"));
        ASSERT_TRUE(sfctest::PutInnerLadder(model, s21, {"LD SM0", "OUT Y1", "TMR T0 K10", "LD X5", "MOV K1 K2"}));
    }));
    CErrorCenter::Instance()->ClearAllMessage();
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    const QList<tagErrorMessage> page = Page();
    int row = -1;
    for (int i = 0; i < page.size(); ++i)
        if (page[i].nType == 2)
            row = row < 0 ? i : row;
    ASSERT_GE(row, 0) << PageTexts();
    EXPECT_EQ(page[row].nLocationKind, 1) << page[row].strText.toStdString();
    EXPECT_EQ(page[row].nSfcRow, 5);
    EXPECT_EQ(page[row].nSfcCol, 0);

    auto* pane = qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR));
    ASSERT_TRUE(pane);
    COutputList* list = pane->GetList(emPageCompile);
    ASSERT_TRUE(list && list->count() > row);
    list->scrollToItem(list->item(row));
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    Settle();
    auto* ladder = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(ladder) << "the step's ladder is in front";
    EXPECT_EQ(ladder->GetLDDoc()->GetHostKind() != emStandAlone, true);
    const tagCoordinate c = ladder->GetCursorModel().GetCursor();
    const LDElemPtr e = ladder->GetLDDoc()->GetEngine().GetElem(c.nRow, c.nCol);
    ASSERT_TRUE(e) << "the cursor on an element, at " << c.nRow << "," << c.nCol;
    EXPECT_EQ(e->GetWholeInstruction(), QStringLiteral("MOV K1 K2"));
}

// The chart converted to a list with the view menu's 指令列表, and that list to a ladder with
// 梯形图: F7 compiles each, without a word, to the very code the chart compiled to.
TEST_F(ChartWindow, AChartConvertedToAListOrALadderCompilesToItsCode)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart([this](CSFCData& chart) { ASSERT_TRUE(sfctest::BuildSampleChart(model, chart)); }));
    ASSERT_TRUE(PressF7());
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    const QByteArray fromChart = Code();
    ASSERT_FALSE(fromChart.isEmpty());
    const int id = Record(emFileSFC, emPOUMain).nID;
    for (const auto& [command, type] : {std::pair{UINT(ID_CONVERT_TO_IL), int(emFileIL)}, std::pair{UINT(ID_CONVERT_TO_LD), int(emFileLD)}}) {
        SCOPED_TRACE(command);
        frame->ActivateDocumentWindow(app->FindDocumentById(id));
        Settle();
        ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), command));
        ASSERT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
        Settle();
        tagFileProp now;
        ASSERT_TRUE(app->GetProjectFile(id, now));
        ASSERT_EQ(now.nType, type) << PageTexts();
        ASSERT_TRUE(PressF7());
        EXPECT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
        EXPECT_EQ(Code(), fromChart);
    }
}

// A step ladder converted to a chart: the ladder of step S21, opened from the chart, starts at
// the left with its coil and its timer in the window.
TEST_F(ChartWindow, AStepsLadderOfAConvertedChartStandsInItsWindow)
{
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX40")));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, sfctest::SampleChartIL());
    ASSERT_TRUE(Open(main.nID));
    ASSERT_TRUE(Run(ID_CONVERT_TO_SFC)) << PageTexts();
    Settle();
    auto* chart = qobject_cast<CSFCDoc*>(app->FindDocumentById(main.nID));
    ASSERT_TRUE(chart) << PageTexts();
    CLDDoc* inner = chart->OpenInnerLadderAt(5 * 32);
    ASSERT_TRUE(inner);
    frame->ActivateDocumentWindow(inner);
    Settle();
    auto* ladder = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(ladder);
    QStringList outputs;
    for (const auto& [key, e] : inner->GetLDData()->m_mapElems) {
        if (!e->IsOutput())
            continue;
        outputs << e->GetWholeInstruction();
        std::int64_t right = CLDGrid(inner->GetEngine()).Margin() + std::int64_t(e->EndCol()) * CLDGrid::CellWidth(), y = 0;
        ladder->LogicalToDevice(right, y);
        EXPECT_LE(right, ladder->GetClientRect().width()) << e->GetWholeInstruction().toStdString() << " at column " << e->m_nCol;
    }
    EXPECT_EQ(outputs, (QStringList{"OUT Y1", "TMR T0 K10"}));
}

// A subroutine's variables change (the notice to the ladders that call it is still on its way)
// and the project closes at once with a step's ladder open: the closed ladder, whose step data went
// with the chart, does not act on the late notice. Under AddressSanitizer this read freed memory.
TEST_F(ChartWindow, AStepsLadderClosedWithItsProjectIgnoresALateSubroutineNotice)
{
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX40")));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, sfctest::SampleChartIL());
    ASSERT_TRUE(Open(main.nID));
    ASSERT_TRUE(Run(ID_CONVERT_TO_SFC)) << PageTexts();
    Settle();
    auto* chart = qobject_cast<CSFCDoc*>(app->FindDocumentById(main.nID));
    ASSERT_TRUE(chart) << PageTexts();
    ASSERT_TRUE(chart->OpenInnerLadderAt(5 * 32));
    ASSERT_TRUE(Run(ID_FILE_SAVE_ALL));
    Settle();
    int subroutine = -1;
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.nKind == emPOUSubroutine)
            subroutine = f.nID;
    ASSERT_GE(subroutine, 0);
    const QString project = app->GetProjectPath();
    CLocalVarsWatch::Tell(subroutine);
    // What opening a project does once its questions are answered: the open one closes and the
    // other opens, no event handled between the notice and the chart's data going. The project
    // opened holds a subroutine of the same number.
    app->CloseProject(FALSE, TRUE);
    ASSERT_TRUE(app->OpenProject(project));
    Settle();
    EXPECT_TRUE(app->IsProjectOpen());
}

// "LD X3" typed into step S20's ladder and not entered, then the chart in front: the step renamed
// to S45 with its dialog, or deleted with Delete and brought back with Ctrl+Z. The ladder's window
// closes with the change and the line is in the step the chart now holds, which shows itself
// modified.
enum class StepChange { rename, deleteAndUndo };
struct LineInAStepsLadder : ChartWindow, ::testing::WithParamInterface<StepChange> {};

TEST_P(LineInAStepsLadder, StaysInTheStepTheChartHoldsAfterTheChange)
{
    const bool rename = GetParam() == StepChange::rename;
    {
        ASSERT_NO_FATAL_FAILURE(OpenChart([this](CSFCData& chart) { ASSERT_TRUE(sfctest::BuildSampleChart(model, chart)); }));
        ASSERT_FALSE(doc->IsModified()) << "the chart starts saved";
        const QString chartTitle = doc->GetTitle();
        CLDView* ladder = OpenStepsLadder(tagCoordinate(2, 0));
        ASSERT_TRUE(ladder);
        QPointer<CLDDoc> inner = ladder->GetLDDoc();
        ladder->SetCursorCell(tagCoordinate(1, 0), TRUE);
        quillettest::KeyChar(ladder, u'L');
        ASSERT_TRUE(ladder->GetInputBox()->IsOpen());
        quillettest::KeyText(ladder->GetInputBox()->Edit(), QStringLiteral("D X3"));
        Settle();
        ASSERT_NO_FATAL_FAILURE(ClickChartsTab(chartTitle));
        if (rename) {
            ASSERT_NO_FATAL_FAILURE(RenameStep(tagCoordinate(2, 0), QStringLiteral("45")));
        } else {
            ClickCell(2, 0);
            frame->UpdateCommandUI();
            QTest::keyClick(frame->windowHandle(), Qt::Key_Delete);
            Settle();
            ASSERT_FALSE(doc->GetSFCMap()->At(tagCoordinate(2, 0))) << "the step is deleted";
            frame->UpdateCommandUI();
            QTest::keyClick(frame->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
            Settle();
        }
        EXPECT_FALSE(inner) << "the ladder's window closed with the change";
        const QStringList lines = StepAndLines(tagCoordinate(2, 0));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0], rename ? QStringLiteral("S45") : QStringLiteral("S20"));
        EXPECT_TRUE(lines.contains(QStringLiteral("LD X3"))) << lines.join(u',').toStdString();
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetTitle(), chartTitle + QStringLiteral(" *"));
    }
}

INSTANTIATE_TEST_SUITE_P(ChartWindow, LineInAStepsLadder, ::testing::Values(StepChange::rename, StepChange::deleteAndUndo),
                         [](const auto& info) { return info.param == StepChange::rename ? std::string("Renamed") : std::string("DeletedAndUndone"); });

// Step S20 renamed to S45, then a line written in S45's ladder (entered, or typed and left there),
// the chart in front and Ctrl+Z: the undo takes back the number only, the step is S20 again with
// the line in its ladder; Ctrl+Y makes it S45 again, the line still there.
struct UndoneRename : ChartWindow, ::testing::WithParamInterface<bool> {};

TEST_P(UndoneRename, KeepsTheLinesWrittenInTheStepsLadderSince)
{
    const bool entered = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenChart([this](CSFCData& chart) { ASSERT_TRUE(sfctest::BuildSampleChart(model, chart)); }));
    const QString chartTitle = doc->GetTitle();
    const tagCoordinate cell(2, 0);
    ASSERT_NO_FATAL_FAILURE(RenameStep(cell, QStringLiteral("45")));
    ASSERT_EQ(StepAndLines(cell).value(0), QStringLiteral("S45"));

    ASSERT_NO_FATAL_FAILURE(WriteInItsLadder(cell, entered, chartTitle));

    frame->UpdateCommandUI();
    QTest::keyClick(frame->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    QStringList lines = StepAndLines(cell);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("S20")) << "Ctrl+Z takes the number back";
    EXPECT_TRUE(lines.contains(QStringLiteral("LD X3"))) << lines.join(u',').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("OUT Y0"))) << lines.join(u',').toStdString();

    frame->UpdateCommandUI();
    QTest::keyClick(frame->windowHandle(), Qt::Key_Y, Qt::ControlModifier);
    Settle();
    lines = StepAndLines(cell);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("S45")) << "Ctrl+Y";
    EXPECT_TRUE(lines.contains(QStringLiteral("LD X3"))) << lines.join(u',').toStdString();
    EXPECT_EQ(doc->GetTitle(), chartTitle + QStringLiteral(" *"));
}

INSTANTIATE_TEST_SUITE_P(ChartWindow, UndoneRename, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("LineEntered") : std::string("LineTyped"); });

// Transition (4,0)'s description, or step S20's comment alone, changed in its dialog (the text
// typed, OK clicked), then a line written in that element's ladder (entered, or typed and left
// there), the chart in front and Ctrl+Z: the undo takes back the text only, the ladder keeps every
// line, the new one too; Ctrl+Y brings the new text back with the lines.
struct UndoneDescription : ChartWindow, ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(UndoneDescription, KeepsTheLinesWrittenInTheElementsLadderSince)
{
    const auto [transition, entered] = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenChart([this](CSFCData& chart) { ASSERT_TRUE(sfctest::BuildSampleChart(model, chart)); }));
    const QString chartTitle = doc->GetTitle();
    const tagCoordinate cell = transition ? tagCoordinate(4, 0) : tagCoordinate(2, 0);
    const QString before = doc->GetSFCMap()->At(cell)->GetComment(), after = QStringLiteral("cond B");
    const QString kept = transition ? QStringLiteral("TRANS") : QStringLiteral("OUT Y0");

    ClickCell(cell.nRow, cell.nCol);
    frame->UpdateCommandUI();
    int runs = 0;
    CScopedModalRunner runner([&](QDialog& d) {
        ++runs;
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        QApplication::setActiveWindow(&d);
        Settle();
        QPlainTextEdit* field = transition ? dynamic_cast<CSFCTransDlg&>(d).DescriptionField() : dynamic_cast<CSFCInputDlg&>(d).CommentField();
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        Settle();
        EXPECT_EQ(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        quillettest::TypeAtFocus(after, 30);
        auto* buttons = d.findChild<QDialogButtonBox*>();
        EXPECT_TRUE(buttons && buttons->button(QDialogButtonBox::Ok));
        if (buttons && buttons->button(QDialogButtonBox::Ok))
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        Settle();
        const int result = d.isVisible() ? int(QDialog::Rejected) : d.result();
        d.hide();
        return result;
    });
    Key(Qt::Key_Return);
    ASSERT_EQ(runs, 1) << "Enter opens the element's dialog";
    ASSERT_EQ(doc->GetSFCMap()->At(cell)->GetComment(), after);

    ASSERT_NO_FATAL_FAILURE(WriteInItsLadder(cell, entered, chartTitle));

    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "Ctrl+Z" : "Ctrl+Y");
        frame->UpdateCommandUI();
        QTest::keyClick(frame->windowHandle(), undo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
        Settle();
        const SFCElemPtr e = doc->GetSFCMap()->At(cell);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->GetComment(), undo ? before : after);
        const QStringList lines = StepAndLines(cell);
        EXPECT_TRUE(lines.contains(QStringLiteral("LD X3"))) << lines.join(u',').toStdString();
        EXPECT_TRUE(lines.contains(kept)) << lines.join(u',').toStdString();
    }
    EXPECT_EQ(doc->GetTitle(), chartTitle + QStringLiteral(" *"));
}

INSTANTIATE_TEST_SUITE_P(ChartWindow, UndoneDescription, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Transition" : "StepComment") +
                                    (std::get<1>(info.param) ? "LineEntered" : "LineTyped");
                         });

// Transitions (4,0) and (4,2), the second described "cond A", their ladders opened by
// double-clicks: Window → Windows lists each ladder with an icon (its chart's) and a title of its own,
// where the status bar would count the transition and the description beside it ("Inner -
// Transition (5,1)", "Inner - Transition (5,3) cond A"); a row put in above them (the chart's
// Insert Row) moves the numbers in the open windows' titles with them.
TEST_F(ChartWindow, TransitionLaddersHaveTheChartsIconAndTitlesOfTheirOwn)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart([this](CSFCData& chart) {
        ASSERT_TRUE(sfctest::BuildSampleChart(model, chart));
        chart.GetSFCMap().At(tagCoordinate(4, 2))->SetComment(QStringLiteral("cond A"));
    }));
    const QString chartTitle = doc->GetTitle();
    ASSERT_TRUE(OpenStepsLadder(tagCoordinate(4, 0)));
    ASSERT_NO_FATAL_FAILURE(ClickChartsTab(chartTitle));
    ASSERT_TRUE(OpenStepsLadder(tagCoordinate(4, 2)));
    ASSERT_NO_FATAL_FAILURE(ClickChartsTab(chartTitle));

    // The rows of the window list: title → icon as drawn.
    const auto listed = [this] {
        std::map<QString, QImage> rows;
        quillettest::CShownPrompts shown;
        quillettest::WhileShown([&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_WINDOW_MANAGER)); },
                   [&](QWidget& w, int) {
                       auto* list = qobject_cast<CWindowsDlg*>(&w) ? static_cast<CWindowsDlg&>(w).List() : nullptr;
                       ASSERT_TRUE(list) << w.metaObject()->className();
                       for (int i = 0; i < list->count(); ++i)
                           rows[list->item(i)->text()] = list->item(i)->icon().pixmap(16).toImage();
                   });
        return rows;
    };
    const QString inner = g_LoadString(62595);
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "a row put in above" : "as opened");
        const std::map<QString, QImage> rows = listed();
        ASSERT_NE(rows.find(doc->GetTitle()), rows.end());
        const auto drawn = [](const QImage& icon) {
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    if (qAlpha(icon.pixel(x, y)) > 0)
                        return true;
            return false;
        };
        const QString row = QString::number(moved ? 6 : 5);
        for (const QString& title : {inner + QStringLiteral(" (%1,1)").arg(row), inner + QStringLiteral(" (%1,3) cond A").arg(row)}) {
            const auto ladder = rows.find(title);
            QStringList titles;
            for (const auto& [t, i] : rows)
                titles << t;
            ASSERT_NE(ladder, rows.end()) << title.toStdString() << " among " << titles.join(u'|').toStdString();
            EXPECT_TRUE(drawn(ladder->second)) << title.toStdString() << " has no icon";
        }
        if (!moved) {
            ClickCell(1, 0);
            frame->UpdateCommandUI();
            frame->Router().Route(ID_ROW_INSERT);   // the chart's Insert Row
            Settle();
            ASSERT_TRUE(doc->GetSFCMap()->At(tagCoordinate(5, 0))) << "the row was not put in";
        }
    }
}

// "OUT Y9" (no such output) typed in step S20's ladder and left there, the chart in front, Delete
// on the step: one box names the line, the step stays, and its ladder is in front with the line
// still typed, for the user to mend.
TEST_F(ChartWindow, ARefusedLineInAStepsLadderComesToTheFrontWithItsBox)
{
    ASSERT_NO_FATAL_FAILURE(OpenChart([this](CSFCData& chart) { ASSERT_TRUE(sfctest::BuildSampleChart(model, chart)); }));
    const QString chartTitle = doc->GetTitle();
    CLDView* ladder = OpenStepsLadder(tagCoordinate(2, 0));
    ASSERT_TRUE(ladder);
    QPointer<CLDDoc> inner = ladder->GetLDDoc();
    ladder->SetCursorCell(tagCoordinate(1, 0), TRUE);
    quillettest::KeyChar(ladder, u'O');
    ASSERT_TRUE(ladder->GetInputBox()->IsOpen());
    quillettest::KeyText(ladder->GetInputBox()->Edit(), QStringLiteral("UT Y9"));
    Settle();
    ASSERT_NO_FATAL_FAILURE(ClickChartsTab(chartTitle));
    ClickCell(2, 0);
    frame->UpdateCommandUI();
    QTest::keyClick(frame->windowHandle(), Qt::Key_Delete);
    Settle();
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_TRUE((*prompt)->Records()[0].text.contains(QStringLiteral("Y9"))) << (*prompt)->Records()[0].text.toStdString();
    EXPECT_TRUE(doc->GetSFCMap()->At(tagCoordinate(2, 0))) << "the step was deleted";
    ASSERT_TRUE(inner);
    EXPECT_EQ(frame->GetActiveDocument(), inner.data()) << "the ladder the box names stayed behind";
    EXPECT_TRUE(ladder->GetInputBox()->IsOpen());
    EXPECT_EQ(ladder->GetInputBox()->Edit()->text(), QStringLiteral("OUT Y9"));
}
