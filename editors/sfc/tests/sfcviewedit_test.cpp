/*
 * Exercises chart editing, command enabling, clipboard blocks, and find and replace on documents
 * held in memory. The editing tests place elements or start empty, move the cursor in the view
 * model, run a command and compare the chart, written out as text, with the expected cells. Undo
 * steps are counted along with the cells, because one command may have to come back as one step or
 * as several. The later tests go through a real view, driven by key events or find requests, and
 * read message numbers from a scripted prompt. The fixtures create the application object first,
 * then the document, then whatever refers to that document.
 */
#include "app/strovikapp.h"
#include "editors/sfc/sfcdocs.h"
#include "editors/sfc/sfcviewclip.h"
#include "editors/sfc/sfcviewedit.h"
#include "editors/sfc/tests/sfctestutil.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// The chart as text: "(row,col)K" in key order, K one of I S B T J R, or L with the line's sides
// (u d l r, p for parallel).
QString ChartText(const CSFCElemMap& map)
{
    // Cells come out in the map's own order, so an expected string has to list them by row and
    // then by column.
    QStringList cells;
    for (const auto& [key, e] : map) {
        QString k;
        switch (e->GetType()) {
        case CSFCElemBase::emInitialStep: k = QStringLiteral("I"); break;
        case CSFCElemBase::emStep: k = QStringLiteral("S"); break;
        case CSFCElemBase::emLadderBlock: k = QStringLiteral("B"); break;
        case CSFCElemBase::emTransition: k = QStringLiteral("T"); break;
        case CSFCElemBase::emJump: k = QStringLiteral("J"); break;
        case CSFCElemBase::emReset: k = QStringLiteral("R"); break;
        default:
            // Any type not named above prints as a line. The side letters have a fixed order, so a
            // corner joining down and left reads Ldl, never Lld.
            k = QStringLiteral("L");
            if (e->IsUpConnect())
                k += QLatin1Char('u');
            if (e->IsDownConnect())
                k += QLatin1Char('d');
            if (e->IsLeftConnect())
                k += QLatin1Char('l');
            if (e->IsRightConnect())
                k += QLatin1Char('r');
            if (e->IsParallel())
                k += QLatin1Char('p');
        }
        cells << QStringLiteral("(%1,%2)%3").arg(e->GetRow()).arg(e->GetCol()).arg(k);
    }
    return cells.join(QLatin1Char(' '));
}

using sfctest::Elem;

// Member order matters: model is built from the chart map of doc, and edit is handed both, so doc
// has to come before them and app before doc.
struct EditFixture {
    CStrovikApp app;
    CSFCDoc doc;
    CSFCViewModel model{*doc.GetSFCMap()};
    CSFCChartEditor edit{doc, model};
    // Clears the history after placing, so that UndoSteps counts just the commands run later. It
    // also grows the model, so that the cursor can reach the placed cells.
    void Place(CSFCElemList list)
    {
        doc.PlaceElements(&list);
        doc.History().Clear();
        model.GrowToChart(doc.GetLastRow(), doc.GetLastCol());
    }
    // The cast is there because this method is const while the chart map is fetched from a
    // non-const document.
    QString Chart() const { return ChartText(*const_cast<CSFCDoc&>(doc).GetSFCMap()); }
    int UndoSteps() { return doc.History().UndoCount(); }
};

}  // namespace

// Each structure fills a block of two rows by two columns with its top left cell at the cursor.
// For the parallel branch at (3,2) that is one transition in row 3 and the double line over
// columns 2 and 3 in row 4.
TEST(SFCViewEdit, BranchStructuresProduceTheirCells)
{
    struct Case {
        UINT id;
        const char* cells;
    };
    const Case cases[] = {
        {ID_SFC_SEL_BRANCH, "(3,2)Ludr (3,3)Ldl (4,2)T (4,3)T"},
        {ID_SFC_SEL_MERGE, "(3,2)T (3,3)T (4,2)Ludr (4,3)Lul"},
        {ID_SFC_PAR_BRANCH, "(3,2)T (4,2)Ludrp (4,3)Ldlp"},
        {ID_SFC_PAR_MERGE, "(3,2)Ludrp (3,3)Lulp (4,2)T"},
    };
    for (const Case& c : cases) {
        // A new fixture for each structure keeps cells and undo steps of one case out of the next.
        EditFixture f;
        f.model.MoveCursorTo(tagCoordinate(3, 2));
        f.edit.InsertStructure(c.id);
        EXPECT_EQ(f.Chart(), QString::fromLatin1(c.cells)) << c.id;
        // The cursor ends in the same column on the first free row, 3 + 2 = 5, ready for the next
        // insertion.
        EXPECT_EQ(f.model.GetCursor(), tagCoordinate(5, 2)) << c.id;
        EXPECT_EQ(f.UndoSteps(), 1) << c.id;
        // A single undo has to empty the chart, which shows that all cells of the structure went
        // in as one step.
        f.doc.Undo();
        EXPECT_EQ(f.Chart(), QString()) << c.id;
    }
}

// The commands build on each other: each part starts from the chart the previous one left, so
// their order cannot be changed. The five flags given to CreateLine are up, down, left, right and
// parallel, as the expected texts show.
TEST(SFCViewEdit, LineCommandsAndTheirUndoSteps)
{
    EditFixture f;
    // A selection branch line at (1,0) with a step above it.
    f.Place({Elem(CSFCElemBase::emStep, 0, 0, "S20"), CSFCElemBase::CreateLine(tagCoordinate(1, 0), 1, 1, 0, 1, 0),
             CSFCElemBase::CreateLine(tagCoordinate(1, 1), 0, 0, 1, 0, 0)});
    // Nothing selected, a line on the left: it reaches right and a new piece joins it (two steps).
    f.model.MoveCursorTo(tagCoordinate(1, 2));
    // The line at (1,1) gains its right side, from Ll to Llr, and (1,2) is created as Ll. Changing
    // the neighbour and adding the piece are recorded separately, hence the two steps.
    f.edit.HorizontalLine();
    EXPECT_EQ(f.Chart(), "(0,0)S (1,0)Ludr (1,1)Llr (1,2)Ll");
    EXPECT_EQ(f.UndoSteps(), 2);
    // The new piece selected: a vertical line makes it go down (no down-connectable element above).
    f.model.MoveCursorTo(tagCoordinate(1, 2));
    f.edit.VerticalLine();
    EXPECT_EQ(f.Chart(), "(0,0)S (1,0)Ludr (1,1)Llr (1,2)Ldl");
    EXPECT_EQ(f.model.GetCursor(), tagCoordinate(2, 2));
    // Below a step on an empty cell: a line joining up only.
    f.model.MoveCursorTo(tagCoordinate(1, 4));
    // Place also clears the history here, so the steps counted above are gone and later checks
    // have to compare with a fresh count.
    f.Place({Elem(CSFCElemBase::emTransition, 0, 4)});
    f.edit.VerticalLine();
    EXPECT_TRUE(f.Chart().contains("(1,4)Lu")) << f.Chart().toStdString();
    // Right then down from the selected line at (1,2): one step, the cursor below the new line.
    f.model.MoveCursorTo(tagCoordinate(1, 2));
    // The vertical line just drawn has already left something in the history, so the oblique line
    // is measured as a difference and not as a total.
    const int before = f.UndoSteps();
    // With false the line runs to the right: (1,2) changes from Ldl to Ldlr and (1,3) is added as
    // Ldl. Unlike the horizontal line above, both changes share one undo step.
    f.edit.ObliqueLine(false);
    EXPECT_TRUE(f.Chart().contains("(1,2)Ldlr (1,3)Ldl")) << f.Chart().toStdString();
    EXPECT_EQ(f.UndoSteps(), before + 1);
    EXPECT_EQ(f.model.GetCursor(), tagCoordinate(2, 3));
}

// The enabling rules are a function of a command number and a plain state record, so they can be
// tested without a document or view.
TEST(SFCViewEdit, EnableRulesFollowTheViewState)
{
    struct Case {
        const char* what;
        UINT id;
        tagSFCCommandState s;
        bool enabled;
    };
    tagSFCCommandState edit;
    edit.canEdit = true;
    edit.isProtected = false;
    edit.cursorRow = 3;
    edit.cursorCol = 2;
    // Copies the editable base state and changes just the fields a case is about. A case therefore
    // shows which field turns the command on or off.
    auto with = [&](auto change) {
        tagSFCCommandState s = edit;
        change(s);
        return s;
    };
    // Rows and columns count from zero, so the last valid index is the maximum less one. With the
    // cursor on the row before the last, the selection branch is refused while the parallel branch
    // is still allowed. A merge needs a second column to its right and is refused in the last one.
    const std::uint32_t lastRow = CSFCElemBase::GetMaxRows() - 1, lastCol = CSFCElemBase::GetMaxCols() - 1;
    // Monitoring clears canEdit: this blocks inserting and cutting but not copying or opening the
    // inner ladder. Protection does block the inner ladder, even while editing is allowed.
    const Case cases[] = {
        {"step while editing", ID_SFC_STEP, edit, true},
        {"step while monitoring", ID_SFC_STEP, with([](auto& s) { s.canEdit = false; }), false},
        {"selection branch two rows above the end", ID_SFC_SEL_BRANCH, with([&](auto& s) { s.cursorRow = lastRow - 1; }), false},
        {"parallel branch one row above the end", ID_SFC_PAR_BRANCH, with([&](auto& s) { s.cursorRow = lastRow - 1; }), true},
        {"merge in the last column", ID_SFC_PAR_MERGE, with([&](auto& s) { s.cursorCol = lastCol; }), false},
        {"hline: nothing left", ID_SFC_HLINE, edit, false},
        {"hline: line left", ID_SFC_HLINE, with([](auto& s) { s.leftIsLine = true; }), true},
        {"hline: in row 0", ID_SFC_HLINE, with([](auto& s) { s.leftIsLine = true, s.cursorRow = 0; }), false},
        {"hline: selected line joining right", ID_SFC_HLINE,
         with([](auto& s) { s.selected = 1, s.selType = CSFCElemBase::emLine, s.selLineFlags = CSFCElemBase::emRight; }), false},
        {"vline: below a step", ID_SFC_VLINE, with([](auto& s) { s.aboveDownConnectable = true; }), true},
        {"vline: selected step", ID_SFC_VLINE,
         with([](auto& s) { s.selected = 1, s.selType = CSFCElemBase::emStep, s.selDownConnectable = true; }), false},
        {"inner ladder of a transition", ID_SFC_INNER_LADDER,
         with([](auto& s) { s.selected = 1, s.selType = CSFCElemBase::emTransition, s.canEdit = false; }), true},
        {"inner ladder protected", ID_SFC_INNER_LADDER,
         with([](auto& s) { s.selected = 1, s.selType = CSFCElemBase::emStep, s.isProtected = true; }), false},
        {"modify a transition", ID_SFC_MODIFY, with([](auto& s) { s.selected = 1, s.selType = CSFCElemBase::emTransition; }),
         false},
        {"modify a jump", ID_SFC_MODIFY, with([](auto& s) { s.selected = 1, s.selType = CSFCElemBase::emJump; }), true},
        {"copy while monitoring", ID_EDIT_COPY, with([](auto& s) { s.selected = 2, s.canEdit = false; }), true},
        {"cut while monitoring", ID_EDIT_CUT, with([](auto& s) { s.selected = 2, s.canEdit = false; }), false},
        {"paste without chart data", ID_EDIT_PASTE, edit, false},
        {"undo with history", ID_EDIT_UNDO, with([](auto& s) { s.canUndo = true; }), true},
    };
    for (const Case& c : cases) {
        // Starts with the wrong answer, so a rule that returns true without setting the flag fails
        // the case.
        bool enabled = !c.enabled;
        EXPECT_TRUE(g_SFCCommandEnabled(c.id, c.s, enabled)) << c.what;
        EXPECT_EQ(enabled, c.enabled) << c.what;
    }
    bool enabled = false;
    // The return value says whether the command belongs to these rules at all; a cursor key
    // command does not.
    EXPECT_FALSE(g_SFCCommandEnabled(ID_CURSOR_DOWN, edit, enabled));
}

// Covers the two halves of the clipboard path: bytes to elements with Build and Read, then
// elements to chart cells with Paste.
TEST(SFCViewEdit, ClipboardBlocksReadAllOrNothingAndPastesWithinTheGrid)
{
    EditFixture f;
    CSFCElemList block{Elem(CSFCElemBase::emStep, 4, 1, "S20"), Elem(CSFCElemBase::emTransition, 5, 1),
                       CSFCElemBase::CreateLine(tagCoordinate(5, 0), 0, 1, 0, 1, 0)};
    const QByteArray data = sfcclip::Build(block);
    CSFCElemList read;
    ASSERT_TRUE(sfcclip::Read(data, read));
    EXPECT_EQ(read.size(), 3u);
    // Damaged blocks give nothing at all.
    QByteArray huge;
    {
        // The archive lives in its own scope, so it is finished with the buffer before more bytes
        // are appended to it.
        CArchive ar(&huge);
        ar << std::uint32_t(0x7FFFFFFF);
    }
    // The rest of the good block follows, without its first four bytes, so only the leading 32-bit
    // value differs from valid data.
    huge += data.mid(4);
    // The variants are a block cut short by three bytes, one with a surplus byte, one with the
    // huge leading value, an empty one and one filled with 0xFF.
    const QByteArray damaged[] = {data.left(data.size() - 3), data + QByteArray("x"), huge, QByteArray(), QByteArray(8, '\xFF')};
    for (const QByteArray& bad : damaged) {
        // The list holds an element beforehand, so finding it empty afterwards proves that a
        // failed Read discards old content as well.
        read = {Elem(CSFCElemBase::emStep, 0, 0)};
        EXPECT_FALSE(sfcclip::Read(bad, read));
        EXPECT_TRUE(read.empty());
    }
    // The start item (4,1) lands on the cursor; the line left of it needs a column there.
    struct Case {
        tagCoordinate cursor;
        int result;
    };
    // The block covers rows 4 to 5 and columns 0 to 1. It therefore needs one row below the
    // cursor, or the result is 62819, and one column to the left, or the result is 62820. On the
    // row before the last it just fits.
    const Case cases[] = {
        {{CSFCElemBase::GetMaxRows() - 1, 3}, 62819},
        {{10, CSFCElemBase::GetMaxCols() - 1}, 62820},
        {{10, 0}, 62820},
        {{CSFCElemBase::GetMaxRows() - 2, CSFCElemBase::GetMaxCols() - 1}, 62820},  // the block's whole width counts
        {{CSFCElemBase::GetMaxRows() - 2, CSFCElemBase::GetMaxCols() - 2}, 0},
        {{10, 3}, 0},
    };
    for (const Case& c : cases) {
        // The cursor can only go where the model has grown to, and the cases use cells at the far
        // end of the grid.
        f.model.GrowToChart(CSFCElemBase::GetMaxRows() - 1, CSFCElemBase::GetMaxCols() - 1);
        ASSERT_TRUE(f.model.MoveCursorTo(c.cursor));
        const QString before = f.Chart();
        // The block is read again for each case, so a Paste never works on a list that an earlier
        // Paste has handled.
        ASSERT_TRUE(sfcclip::Read(data, read));
        EXPECT_EQ(sfcclip::Paste(f.doc, f.model, read), c.result) << c.cursor.nRow << "," << c.cursor.nCol;
        // A refused paste must leave the chart untouched, with no elements placed halfway.
        if (c.result != 0) {
            EXPECT_EQ(f.Chart(), before);
        }
    }
    // From (4,1) to (10,3) is an offset of six rows and two columns, so the line at (5,0) lands on
    // (11,2) and the transition at (5,1) on (11,3).
    EXPECT_TRUE(f.Chart().contains("(10,3)S (11,2)Ldr (11,3)T")) << f.Chart().toStdString();
    // Only the three elements of the last paste are selected, although the successful paste before
    // it is still in the chart.
    EXPECT_EQ(f.model.GetSelectedCount(), 3);
}

TEST(SFCViewEdit, RowDeleteRemovesEachSelectedRowAsAStep)
{
    EditFixture f;
    f.Place({Elem(CSFCElemBase::emStep, 0, 0, "S20"), Elem(CSFCElemBase::emTransition, 1, 0),
             Elem(CSFCElemBase::emStep, 2, 0, "S21"), Elem(CSFCElemBase::emTransition, 3, 0)});
    f.model.MoveCursorTo(tagCoordinate(1, 0));
    // The drag extends from the cursor cell. Rows are 22 pixels high here, so y = 54 falls in row
    // 2, and x = 40 stays in column 0.
    f.model.OnDrag(40, 2 * 22 + 10);  // rows 1 and 2
    f.edit.DeleteSelectedRows();
    // The transition from row 3 has moved up by the two deleted rows and now stands in row 1.
    EXPECT_EQ(f.Chart(), "(0,0)S (1,0)T");
    // Two rows were deleted, and each of them is a separate undo step.
    EXPECT_EQ(f.UndoSteps(), 2);
    f.edit.SelectAll();
    EXPECT_EQ(f.model.GetSelectedCount(), 2);
    EXPECT_EQ(f.model.GetCursor(), tagCoordinate(1, 0));
}

// Sends real key events, so the path from shortcut through enabling rule to command is covered in
// one go.
TEST(SFCViewEdit, ViewKeysRunEnabledCommands)
{
    CStrovikApp app;
    CSFCDoc doc;
    // The view uses doc, so it is deleted by hand at the end, before doc and app go out of scope.
    auto* view = new CSFCView;
    view->SetDocument(&doc);
    view->resize(500, 400);
    view->OnInitialUpdate();
    view->MoveCursorTo(tagCoordinate(2, 1));
    const auto key = [view](int k, Qt::KeyboardModifiers m) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        // sendEvent returns after the view has handled the key, so the chart can be checked on the
        // next line.
        QApplication::sendEvent(view, &e);
    };
    key(Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(ChartText(*doc.GetSFCMap()), "(2,1)Ludr (2,2)Ldl (3,1)T (3,2)T");
    EXPECT_EQ(view->GetModel()->GetCursor(), tagCoordinate(4, 1));
    // Copy the structure, paste it lower down; undo takes the paste back.
    view->GetModel()->MoveCursorTo(tagCoordinate(2, 1));
    // Columns are 72 pixels wide: x = 184 is column 2 and y = 76 is row 3, so the drag covers the
    // whole two by two structure.
    view->GetModel()->OnDrag(2 * 72 + 40, 3 * 22 + 10);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(view->IsCommandEnabled(ID_EDIT_PASTE));
    view->MoveCursorTo(tagCoordinate(8, 1));
    key(Qt::Key_V, Qt::ControlModifier);
    // Four cells were there and four were pasted; one undo then removes the pasted four together.
    EXPECT_EQ(doc.GetSFCMap()->GetCount(), 8);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc.GetSFCMap()->GetCount(), 4);
    delete view;
}

namespace {
// Environment without symbols or hardware that collects message texts in a list, so a test can
// count them and no box opens.
class CQuietSFCEnv : public ISFCDocEnv {
public:
    QStringList messages;
    bool ShowSymbol() const override { return false; }
    QString OtherForm(const QString&, bool) const override { return {}; }
    const ISymbolSource* Symbols() const override { return nullptr; }
    IHardwareQueryer* Hardware() const override { return nullptr; }
    void Message(const QString& text) override { messages << text; }
    QStringList PaletteNames() const override { return {}; }
};

// Jumps to S2 in rows 0 and 2 and a ladder block K2 in row 1 (no valid name once it reads K5).
struct FindFixture {
    CStrovikApp app;
    CScopedScriptedPrompt prompt;
    CQuietSFCEnv env;
    CSFCDoc doc;
    CSFCView* view = new CSFCView;
    FindFixture()
    {
        // env is declared before doc and is therefore destroyed after it, so the pointer given
        // here stays valid for the document's lifetime.
        doc.SetEnvironment(&env);
        CSFCElemList list{Elem(CSFCElemBase::emJump, 0, 0, "S2"), Elem(CSFCElemBase::emLadderBlock, 1, 0, "K2"),
                          Elem(CSFCElemBase::emJump, 2, 0, "S12")};
        doc.PlaceElements(&list);
        view->SetDocument(&doc);
        view->resize(400, 300);
        view->OnInitialUpdate();
    }
    // The destructor body runs before the members are destroyed, so the view goes while doc still
    // exists.
    ~FindFixture() { delete view; }
    // Reads the address in column 0; the row must hold an element, as the result of At is used
    // unchecked.
    QString Text(std::uint32_t row) { return doc.GetSFCMap()->At(tagCoordinate(row, 0))->GetSoftAddr(); }
};

// Sets just the two texts; the other options keep the defaults of the request type.
tagFindRequest Request(const char* find, const char* replace = "")
{
    tagFindRequest r;
    r.findWhat = QString::fromLatin1(find);
    r.replaceWith = QString::fromLatin1(replace);
    return r;
}
}  // namespace

TEST(SFCViewFind, ReplaceAllStopsAtARefusedElement)
{
    FindFixture f;
    // S2 becomes S5 and counts as one. K2 would become K5, which is refused, so the run stops
    // there with the cursor on it and S12 is never reached. The refusal goes to the environment
    // and the count to the prompt as 62272.
    EXPECT_EQ(f.view->ReplaceAll(Request("2", "5")), 1);
    EXPECT_EQ(f.Text(0), "S5");
    EXPECT_EQ(f.Text(1), "K2");
    EXPECT_EQ(f.Text(2), "S12");
    EXPECT_EQ(f.view->GetModel()->GetCursor(), tagCoordinate(1, 0));
    EXPECT_EQ(f.env.messages.size(), 1);
    EXPECT_EQ(f.prompt->Ids(), std::vector<UINT>{62272});
    // A first element refused: nothing replaced, no count message.
    f.prompt->Clear();
    EXPECT_EQ(f.view->ReplaceAll(Request("K2", "K7")), 0);
    EXPECT_TRUE(f.prompt->Records().empty());
}

TEST(SFCViewFind, FindNextSaysTheSearchIsCompleteThenStartsOverAndGoToChecksTheRow)
{
    FindFixture f;
    f.view->MoveCursorTo(tagCoordinate(2, 0));
    // The search starts behind the cursor, so the match in row 2 itself is not found again. The
    // cursor stays and 62271 is reported.
    f.view->FindNext(Request("S"));
    EXPECT_EQ(f.view->GetModel()->GetCursor(), tagCoordinate(2, 0)) << "past the last match";
    EXPECT_EQ(f.prompt->Ids(), std::vector<UINT>{62271});
    // The prompt keeps its records until cleared, so without this the next check would see the old
    // message.
    f.prompt->Clear();
    f.view->FindNext(Request("S"));
    EXPECT_EQ(f.view->GetModel()->GetCursor(), tagCoordinate(0, 0)) << "the next one starts over";
    EXPECT_TRUE(f.prompt->Records().empty());
    f.view->FindNext(Request("nothing"));
    EXPECT_EQ(f.prompt->Ids(), std::vector<UINT>{62271});
    f.prompt->Clear();
    // Row numbers are entered from one: "0" is ignored without a message, "33" brings up 62270,
    // and "3" goes to row index 2.
    f.view->GoToLine(Request("0"));
    EXPECT_TRUE(f.prompt->Records().empty());
    EXPECT_EQ(f.view->GetModel()->GetCursor(), tagCoordinate(0, 0));
    f.view->GoToLine(Request("33"));
    EXPECT_EQ(f.prompt->Ids(), std::vector<UINT>{62270});
    f.view->GoToLine(Request("3"));
    EXPECT_EQ(f.view->GetModel()->GetCursor(), tagCoordinate(2, 0));
    // Over several programs: no wrapping.
    tagFindRequest r = Request("S");
    // The cursor is on the last match and fromCursor is clear, so nothing is left to find. Setting
    // the flag makes the same request succeed.
    EXPECT_FALSE(f.view->FindNextInProgram(r));
    r.fromCursor = true;
    EXPECT_TRUE(f.view->FindNextInProgram(r));
    // Counts S2 and S12; the ladder block K2 has no S in it.
    EXPECT_EQ(f.view->FindAllInProgram(r, QStringLiteral("MAIN.sfc"), false), 2);
    // Replace with the cursor on a match and from-cursor clear: the next one is replaced.
    f.view->MoveCursorTo(tagCoordinate(2, 0));
    // From row 2 the search passes the end and reaches S2 in row 0, which becomes S9. S12 under
    // the cursor is left alone, and the cursor moves on to K2, the next text with a 2 in it.
    f.view->ReplaceCurrent(Request("2", "9"));
    EXPECT_EQ(f.Text(0), "S9");
    EXPECT_EQ(f.Text(2), "S12");
    EXPECT_EQ(f.view->GetModel()->GetCursor(), tagCoordinate(1, 0));  // on the match after it
}
