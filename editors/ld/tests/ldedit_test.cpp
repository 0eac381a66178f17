/*
 * Drives the ladder edit engine through tables of small ladders written as text, and compares the
 * ladder, the prompts and the history that each edit leaves. Most edits go through one helper,
 * which also undoes and redoes them and checks the row layout against one built from scratch. A
 * fixture supplies the engine with a ladder, a fake verifier and a prompt that collects message
 * ids in place of showing them. The remaining tests look at dirty state, call boxes that follow
 * their subroutine, find and replace, and the list of notes kept from row changes.
 */
#include "editors/ld/ldcommands.h"
#include "editors/ld/ldfind.h"
#include "editors/ld/ldnotes.h"
#include "editors/ld/tests/ldtestutil.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include <gtest/gtest.h>

using namespace ldtest;

namespace {

// An engine with its ladder loaded from text. The verifier is a member because the engine holds
// just a pointer to it, and overwrite mode is on unless a test asks for insert mode.
struct Fixture {
    CLDEditEngine doc;
    CFakeVerifier verifier;
    CScopedScriptedPrompt prompt;
    explicit Fixture(const QString& spec, bool overwrite = true)
    {
        Load(*doc.GetLDData(), spec);
        doc.m_pVerifier = &verifier;
        doc.m_bOverwrite = overwrite ? TRUE : FALSE;
    }
    // The namespace has to be named, since this member hides the free function of the same name.
    QString Dump() const { return ldtest::Dump(*doc.GetLDData()); }
    QByteArray Snap() const { return doc.GetLDData()->Snapshot(); }
    void At(std::uint32_t row, std::uint32_t col) { doc.SetCursorCell(tagCoordinate(row, col)); }
};

// The engine's row layout and network numbers, kept up to date edit by edit, are the ones a
// fresh copy of the ladder gives.
void ExpectLayoutCurrent(const Fixture& f)
{
    // The ladder is written to bytes and read into a separate object, so the copy shares no cached
    // heights or network counts with the engine. The inner block ends the writing archive before
    // the bytes are read.
    QByteArray body;
    {
        CArchive out(&body);
        f.doc.GetLDData()->SerializeBody(out);
    }
    CLDData copy;
    CArchive in(body);
    copy.SerializeBody(in);
    CLDRowLayout fresh(&copy);
    const CLDElemMap& map = f.doc.GetLDData()->m_mapElems;
    // Goes two rows past the last element, so the rows below the ladder are compared too. An empty
    // ladder is checked at row 0 alone.
    const std::uint32_t last = map.empty() ? 0 : f.doc.GetMaxElemRow() + 2;
    for (std::uint32_t r = 0; r <= last; ++r) {
        ASSERT_EQ(f.doc.GetRowTop(r), fresh.GetRowTop(r)) << "row " << r << " of " << f.Dump().toStdString();
        ASSERT_EQ(map.NetworksAbove(r), copy.m_mapElems.NetworksAbove(r)) << "row " << r << " of " << f.Dump().toStdString();
    }
    ASSERT_EQ(map.NetworkCount(), copy.m_mapElems.NetworkCount()) << f.Dump().toStdString();
}

// Runs an edit, checks the ladder it leaves, that it is one undo step (or none), and that
// undo and redo give back byte-identical ladders.
void ExpectEdit(Fixture& f, const std::function<BOOL()>& edit, BOOL expectedResult, const QString& expected,
                std::vector<UINT> messages = {})
{
    // Taken before the edit runs, because afterwards there is nothing else to hold the undone
    // ladder against. The step count is compared as a difference, so several edits can be checked
    // on one fixture.
    const QByteArray before = f.Snap();
    const QString beforeText = f.Dump();
    const int steps = f.doc.GetUndoManager().UndoCount();
    EXPECT_EQ(edit(), expectedResult);
    EXPECT_EQ(f.Dump(), expected);
    ExpectLayoutCurrent(f);
    // The whole list has to match: an unexpected prompt fails as much as a missing one, and an
    // empty list demands that the edit stays silent.
    EXPECT_EQ(f.prompt->Ids(), messages);
    const QByteArray after = f.Snap();
    // Nothing changed, so there is nothing to undo. The step count is checked for refusals alone,
    // because an edit may report success and still change nothing, as a vertical line in the first
    // column does.
    if (before == after) {
        if (!expectedResult) {
            EXPECT_EQ(f.doc.GetUndoManager().UndoCount(), steps) << "a refusal adds no step";
        }
        return;
    }
    ASSERT_EQ(f.doc.GetUndoManager().UndoCount(), steps + 1) << "one edit, one undo step";
    // Undo is followed by redo, so the ladder is left as the edit made it and the next call on the
    // same fixture can build on it.
    f.doc.Undo();
    EXPECT_EQ(f.Snap(), before) << "undo restores " << beforeText.toStdString();
    ExpectLayoutCurrent(f);
    f.doc.Redo();
    EXPECT_EQ(f.Snap(), after) << "redo restores " << expected.toStdString();
    ExpectLayoutCurrent(f);
}

// In the ladder texts a slash between spaces starts a new row, - is an empty cell, H a horizontal
// wire and V a vertical line in an otherwise empty cell. A | after an element is a line on that
// element, a dot is a further cell of a wide element, and underscores stand for the spaces of an
// instruction.
struct InsertCase {
    const char* name;
    const char* ladder;
    std::uint32_t row, col;
    const char* line;
    bool overwrite;
    BOOL result;
    const char* expected;
    std::vector<UINT> messages;
};

}  // namespace

TEST(LDEdit, InsertElementTable)
{
    // Fifteen contacts and a coil fill columns 0 to 15, so pushing them by one is refused with
    // 63090, as is a wide element begun at column 14, where two cells are left. When the coil with
    // a line moves from column 2 to 3, the row below gets an H to reach the line again. The block
    // with four operands needs four rows and finds three free, so X9 moves down by one.
    const InsertCase cases[] = {
        {"insert pushes the row right", "X0 (Y0)", 0, 0, "LD X5", false, TRUE, "X5 X0 (Y0)", {}},
        {"overwrite replaces", "X0 (Y0)", 0, 0, "LD X5", true, TRUE, "X5 (Y0)", {}},
        {"insert keeps the line of the cell on the new element", "X0 X1| (Y0) / X2", 0, 1, "LD X5", false, TRUE,
         "X0 X5| X1 (Y0) / X2", {}},
        {"rows that stay behind are bridged", "X0 X1 (Y0)| / X2 X3", 0, 1, "LDI X5", false, TRUE,
         "X0 /X5 X1 (Y0)| / X2 X3 H", {}},
        {"a wide element pushes by its width", "X0 (Y0)", 0, 1, "MOV K1 D0", false, FALSE, "X0 (Y0)", {62212}},
        {"a wide element in front of a contact", "X0 X1", 0, 1, "AND= D0 K1", false, TRUE, "X0 <LD=_D0_K1> . . X1", {}},
        {"push beyond the last column", "X0 X1 X2 X3 X4 X5 X6 X7 X8 X9 X10 X11 X12 X13 X14 (Y0)", 0, 0, "LD M0", false,
         FALSE, "X0 X1 X2 X3 X4 X5 X6 X7 X8 X9 X10 X11 X12 X13 X14 (Y0)", {63090}},
        {"element beyond the last column", "X0", 0, 14, "MOV K1 D0", true, FALSE, "X0", {63090}},
        {"nothing after an output", "X0 (Y0)", 0, 2, "LD X1", true, FALSE, "X0 (Y0)", {63091}},
        {"coil with an element to its right", "X0 X1", 0, 0, "OUT Y0", false, FALSE, "X0 X1", {62212}},
        {"coil over the cursor cell in overwrite mode", "X0 X1", 0, 1, "OUT Y0", true, TRUE, "X0 (Y0)", {}},
        {"coil with a wire coming down to its right", "X0 X1| / -", 1, 0, "OUT Y1", true, FALSE, "X0 X1|", {62212}},
        {"function block takes the rows it needs", "- / - / - / X9 (Y9)", 0, 0, "PID D0 D1 D2 D3", true, TRUE,
         "{PID_D0_D1_D2_D3} / - / - / - / X9 (Y9)", {}},
        {"function block above free rows adds none", "", 0, 0, "PID D0 D1", true, TRUE, "{PID_D0_D1}", {}},
        {"coil left of a block from above", "X0 - {PID_D0_D1_D2} / -", 1, 0, "OUT Y0", true, FALSE,
         "X0 - {PID_D0_D1_D2}", {62212}},
        {"contact at the block's own column", "X0 - {PID_D0_D1_D2} / -", 1, 2, "LD X1", true, FALSE,
         "X0 - {PID_D0_D1_D2}", {63091}},
        {"refused instruction", "X0", 0, 1, "BAD", true, FALSE, "X0", {0}},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is given twice, to the engine here and as an argument of the insertion below.
        // Both come from the same case so that they agree.
        Fixture f(QString::fromLatin1(c.ladder), c.overwrite);
        f.At(c.row, c.col);
        const tagCheckResult r = Result(QString::fromLatin1(c.line));
        ExpectEdit(f, [&] { return f.doc.InsertElem(r, c.overwrite, nullptr, FALSE, FALSE); }, c.result,
                   QString::fromLatin1(c.expected), c.messages);
    }
}

TEST(LDEdit, ParallelContactIsWiredInOneStep)
{
    struct Case {
        const char* ladder;
        std::uint32_t row, col;
        const char* line;
        const char* expected;
    };
    // An OR contact in the row below is joined to the row above by lines on both of its sides: at
    // column 1 they appear on X1 and on the coil. In column 0 the left one is not needed, so a
    // single line is drawn behind the element, for a comparison three cells on. An LD in the same
    // place is left unwired.
    const Case cases[] = {
        {"X0 X1 (Y0)", 1, 1, "OR X2", "X0 X1| (Y0)| / - X2"},
        {"X0 (Y0)", 1, 0, "ORI X1", "X0 (Y0)| / /X1"},
        {"<LD=_D0_K1> . . (Y0)", 1, 0, "OR< D1 K2", "<LD=_D0_K1> . . (Y0)| / <LD<_D1_K2>"},
        {"X0 (Y0)", 1, 0, "LD X1", "X0 (Y0) / X1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Fixture f(QString::fromLatin1(c.ladder), false);
        f.At(c.row, c.col);
        const tagCheckResult r = Result(QString::fromLatin1(c.line));
        // The contact and its lines go through the helper as one edit, so one undo has to take all
        // of them away.
        ExpectEdit(f, [&] { return f.doc.InsertElem(r, FALSE, nullptr, FALSE, FALSE); }, TRUE, QString::fromLatin1(c.expected));
    }
}

TEST(LDEdit, SingleTransRule)
{
    struct Case {
        bool overwrite;
        std::uint32_t row, col;
        BOOL result;
        const char* expected;
        std::vector<UINT> messages;
    };
    // A TRANS in a second cell is refused with 62756 in both modes. At the cell of the existing
    // one it does not count against itself: overwriting succeeds, and inserting fails for another
    // reason, that the output cannot make way.
    const Case cases[] = {
        {false, 1, 1, FALSE, "X0 [TRANS] / X1", {62756}},
        {true, 1, 1, FALSE, "X0 [TRANS] / X1", {62756}},
        {true, 0, 1, TRUE, "X0 [TRANS] / X1", {}},      // overwrite at its own cell
        {false, 0, 1, FALSE, "X0 [TRANS] / X1", {62212}},  // an output cannot be pushed aside
    };
    for (const Case& c : cases) {
        Fixture f(QStringLiteral("X0 [TRANS] / X1"), c.overwrite);
        // Set before the insertion, so the rule is tried with the ladder hosted as kind 2.
        f.doc.SetHostKind(2);
        f.At(c.row, c.col);
        const tagCheckResult r = Result(QStringLiteral("TRANS"));
        ExpectEdit(f, [&] { return f.doc.InsertElem(r, c.overwrite, nullptr, FALSE, FALSE); }, c.result,
                   QString::fromLatin1(c.expected), c.messages);
    }
}

TEST(LDEdit, VerticalLines)
{
    struct Case {
        const char* name;
        const char* ladder;
        std::uint32_t row, col;
        BOOL result;
        const char* expected;
        std::vector<UINT> messages;
    };
    // A line runs from the cursor's row to the one below. In the refused case its lower end would
    // fall on column 2 of row 1, inside the instruction that begins at column 1. Above a comment,
    // which takes its whole row, an empty row is made for the line to end in. Beside a block of
    // three rows it goes on to the block's last row, which shows as a line in row 0 and one in row
    // 1.
    const Case cases[] = {
        {"on an element", "X0 X1 / X2", 0, 1, TRUE, "X0 X1| / X2", {}},
        {"in an empty cell", "X0 - X1 / X2", 0, 1, TRUE, "X0 V X1 / X2", {}},
        {"never in the first column", "X0 / X1", 0, 0, TRUE, "X0 / X1", {}},
        {"lower end inside a wide element", "X0 - - / X1 [MOV_K1_D0]", 0, 2, FALSE, "X0 / X1 [MOV_K1_D0]", {63089}},
        {"above a block comment a row is made", "X0 X1 / #note", 0, 1, TRUE, "X0 X1| / - / #note", {}},
        {"down a function block's left edge", "X0 {PID_D0_D1_D2} / X1 / X2", 0, 1, TRUE,
         "X0 {PID_D0_D1_D2}| / X1 V / X2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(QString::fromLatin1(c.ladder));
        f.At(c.row, c.col);
        tagCheckResult line;
        line.m_nElemType = CLDElement::emVLine;
        line.m_nClass = 3;
        ExpectEdit(f, [&] { return f.doc.InsertVLine(line, nullptr, FALSE); }, c.result, QString::fromLatin1(c.expected),
                   c.messages);
    }
    Fixture del(QStringLiteral("X0 X1| (Y0) / X2 V"));
    // Removes the line on X1 and leaves the one directly below it in row 1, so a deletion takes
    // one row's piece and not the whole run.
    ExpectEdit(del, [&] { return del.doc.DeleteVLineAt(0, 1); }, TRUE, QStringLiteral("X0 X1 (Y0) / X2 V"));
    EXPECT_FALSE(del.doc.DeleteVLineAt(0, 2)) << "no line, no change";
}

TEST(LDEdit, BlockCommentAndModify)
{
    Fixture f(QStringLiteral("X0 (Y0) / X1 (Y1)"));
    // The cursor stands in column 3 on purpose: the comment still starts at column 0 and replaces
    // X1 and Y1, because it takes the whole row.
    f.At(1, 3);
    tagCheckResult c;
    c.m_nElemType = CLDElement::emBlockComment;
    c.m_nClass = 3;
    c.m_strInstruction = QStringLiteral("one\r\ntwo\r\nthree");
    ExpectEdit(f, [&] { return f.doc.InsertBlockComment(c, nullptr, FALSE); }, TRUE,
               QStringLiteral("X0 (Y0) / #one/two/three"));
    EXPECT_EQ(f.doc.GetRowHeight(1), 3 * CLDElement::m_nGridComment);
    EXPECT_EQ(f.doc.GetRowTop(2), CLDElement::m_nGridHeight + 3 * CLDElement::m_nGridComment);
    std::int64_t top = 0;
    // The y lies one unit past row 0, the comment of three lines and two more rows of normal
    // height. That makes it row 4, below everything the ladder holds.
    EXPECT_EQ(f.doc.RowFromY(CLDElement::m_nGridHeight + 3 * CLDElement::m_nGridComment + 2 * CLDElement::m_nGridHeight + 1, top), 4u);

    f.At(1, 0);
    c.m_strInstruction = QStringLiteral("only");
    // Changing the text from three lines to one also changes the row's height, which the layout
    // check inside the helper compares with a fresh layout.
    ExpectEdit(f, [&] { return f.doc.ModifyElemAtCursor(c); }, TRUE, QStringLiteral("X0 (Y0) / #only"));

    Fixture g(QStringLiteral("X0 (Y0)"));
    g.At(0, 0);
    ExpectEdit(g, [&] { return g.doc.ModifyElemAtCursor(Result(QStringLiteral("LDI X7"))); }, TRUE, QStringLiteral("/X7 (Y0)"));
    g.At(0, 0);
    // InvertElem gives no result the helper could test, so the lambda supplies TRUE and the change
    // itself is judged by the ladder.
    ExpectEdit(g, [&] { g.doc.InvertElem(0, 0); return TRUE; }, TRUE, QStringLiteral("X7 (Y0)"));
}

TEST(LDEdit, InvertTable)
{
    const struct {
        const char* ladder;
        const char* expected;
    } cases[] = {{"X3 (Y0)", "/X3 (Y0)"}, {"/X3 (Y0)", "X3 (Y0)"}, {"X0 EU (Y0)", "X0 ED (Y0)"}, {"X0 ED (Y0)", "X0 EU (Y0)"}};
    for (const auto& c : cases) {
        Fixture f(QString::fromLatin1(c.ladder));
        // In the cases with EU and ED the element to invert stands behind X0, in column 1. In the
        // others it is the contact in column 0.
        const std::uint32_t col = f.Dump().startsWith(QLatin1String("X0 E")) ? 1 : 0;
        ExpectEdit(f, [&] { f.doc.InvertElem(0, col); return TRUE; }, TRUE, QString::fromLatin1(c.expected));
    }
}

TEST(LDEdit, TypeChangeTable)
{
    // Each case asks whether the checked line may replace an element of the old type. Open and
    // closed contacts may change into each other, and a coil may replace an application
    // instruction. Mixing plain contacts with comparisons gives 62810, mixing either of them with
    // an output gives 62809.
    const struct {
        const char* line;
        int oldType;
        BOOL allowed;
        std::vector<UINT> messages;
    } cases[] = {
        {"LD X0", CLDElement::emCloseContact, TRUE, {}},
        {"LD X0", CLDElement::emCoil, FALSE, {62809}},
        {"LD X0", CLDElement::emCompareContact, FALSE, {62810}},
        {"LD= D0 K1", CLDElement::emOpenContact, FALSE, {62810}},
        {"OUT Y0", CLDElement::emAppInstruction, TRUE, {}},
        {"OUT Y0", CLDElement::emCompareContact, FALSE, {62809}},
        {"LD X0", CLDElement::emVLine, TRUE, {}},
    };
    for (const auto& c : cases) {
        CScopedScriptedPrompt prompt;
        CLDEditEngine doc;
        EXPECT_EQ(doc.CheckTypeChange(Result(QString::fromLatin1(c.line)), c.oldType), c.allowed) << c.line;
        EXPECT_EQ(prompt->Ids(), c.messages) << c.line;
    }
    CScopedScriptedPrompt prompt;
    CLDEditEngine doc;
    tagCheckResult line;
    line.m_nElemType = CLDElement::emVLine;
    // The rule is not symmetric: a contact may take the place of a line, as in the table, but a
    // line in place of a contact is refused with 62808.
    EXPECT_FALSE(doc.CheckTypeChange(line, CLDElement::emOpenContact));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62808});
}

TEST(LDEdit, CommandsPostTheWatchListChange)
{
    Fixture f(QStringLiteral("X0 (Y0) / X1 (Y1)"));
    f.At(0, 0);
    f.doc.InsertElem(Result(QStringLiteral("LD X5")), TRUE, nullptr, FALSE, FALSE);
    const int afterInsert = f.doc.m_nWatchPosts;
    EXPECT_GT(afterInsert, 0);
    f.doc.Undo();
    EXPECT_GT(f.doc.m_nWatchPosts, afterInsert) << "undoing an element change rebuilds the watch list";
    // Counted again after the undo, so that deleting, inserting and undoing a line are measured on
    // their own.
    const int beforeLine = f.doc.m_nWatchPosts;
    f.doc.DeleteVLineAt(0, 1);
    f.At(0, 1);
    f.doc.InsertVLine(tagCheckResult(), nullptr, FALSE);
    f.doc.Undo();
    EXPECT_EQ(f.doc.m_nWatchPosts, beforeLine) << "vertical lines are not monitored";
}

TEST(LDEdit, MoveCommandShiftsARunOntoItsOwnCells)
{
    Fixture f(QStringLiteral("X0 X1| X2 X3 / - - V"));
    // The offset is one column to the right and no rows. Three of the four elements go to cells
    // that another element of the run still occupies, so setting one down before the next is
    // lifted would lose it.
    auto* move = new CLDMoveCommand(&f.doc, 1, 0);
    for (std::uint32_t c = 0; c < 4; ++c)
        move->AddElem(f.doc.GetElem(0, c));
    auto group = std::make_unique<UNDO::MultiCommand>();
    group->Add(move);
    const QByteArray before = f.Snap();
    // The group is released to the undo manager, so the test no longer owns it or the move inside
    // it.
    ASSERT_TRUE(f.doc.GetUndoManager().Do(group.release()));
    // The line on X1 goes with it to column 2, while the line standing alone in row 1 is not part
    // of the run and stays.
    EXPECT_EQ(f.Dump(), QStringLiteral("- X0 X1| X2 X3 / - - V")) << "the line moves with its element";
    f.doc.Undo();
    EXPECT_EQ(f.Snap(), before);
}

TEST(LDEdit, RowInsertionAndDeletion)
{
    struct Case {
        const char* name;
        const char* ladder;
        bool insert;
        std::uint32_t row;
        BOOL result;
        const char* expected;
    };
    // An inserted row must not cut a line passing through it, so it gets a V in the same column.
    // On deletion a line survives if it both enters and leaves the row, as at X2 V, where row 0 is
    // then joined directly to X3. One that merely ends or begins there goes with the row. Where a
    // block from above spans the row, its elements are cleared but the row stays, or the block
    // would lose height.
    const Case cases[] = {
        {"inserted row continues the wires", "X0 X1| (Y0) / X2", true, 1, TRUE, "X0 X1| (Y0) / - V / X2"},
        {"insert at the top", "X0 (Y0)", true, 0, TRUE, "- / X0 (Y0)"},
        {"insert below the last row", "X0 (Y0)", true, 1, FALSE, "X0 (Y0)"},
        {"a wire entering only from above is removed", "X0 X1| (Y0) / X2 / X4 (Y4)", false, 1, TRUE, "X0 X1 (Y0) / X4 (Y4)"},
        {"a wire entering and leaving continues", "X0 X1| (Y0) / X2 V / X3", false, 1, TRUE, "X0 X1| (Y0) / X3"},
        {"a wire leaving only downwards is removed", "X0 (Y0) / X2 X3| / X4 (Y4)", false, 1, TRUE, "X0 (Y0) / X4 (Y4)"},
        {"a row a block spans keeps the block", "X0 {PID_D0_D1_D2} / X1 - / X2", false, 1, TRUE,
         "X0 {PID_D0_D1_D2} / - / X2"},
        {"delete below the last row", "X0 (Y0)", false, 3, FALSE, "X0 (Y0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(QString::fromLatin1(c.ladder));
        ExpectEdit(f, [&] { return c.insert ? f.doc.InsertRow(c.row) : f.doc.DeleteRow(c.row); }, c.result,
                   QString::fromLatin1(c.expected));
    }
}

TEST(LDEdit, EditsThatWouldPushRowsBeyondTheLastRowAreRefused)
{
    // A ladder read from a file may hold a row at the very end of the grid; an edit that pushes
    // the rows down must not carry it beyond.
    tagCheckResult line;
    line.m_nElemType = CLDElement::emVLine;
    line.m_nClass = 3;
    struct Case {
        const char* name;
        const char* ladder;
        std::function<BOOL(Fixture&)> edit;
    } cases[] = {
        {"insert a row", "X0 (Y0) / X1 (Y1)", [](Fixture& f) { return f.doc.InsertRow(0); }},
        {"function block taking rows", "- / X1 (Y1)",
         [](Fixture& f) { return f.doc.InsertElem(Result(QStringLiteral("PID D0 D1 D2 D3")), TRUE, nullptr, FALSE, FALSE); }},
        {"line above a block comment", "X0 X1 / #note", [&](Fixture& f) { return f.doc.InsertVLine(line, nullptr, FALSE); }},
    };
    for (const Case& c : cases) {
        // Eight rows of room are enough for the rows any of these edits adds. With the far contact
        // on the last row itself, the same edits have to be refused.
        for (const std::uint32_t last : {CLDData::nMaxRow - 8, CLDData::nMaxRow}) {
            SCOPED_TRACE(std::string(c.name) + (last == CLDData::nMaxRow ? " at the last row" : " with room"));
            Fixture f(QString::fromLatin1(c.ladder));
            CLDData& d = *f.doc.GetLDData();
            // The contact is put straight into the map, so its row, its owner and the ladder's row
            // extent are set by hand.
            LDElemPtr far = CLDData::CreateCorrespondElem(CLDElement::emOpenContact);
            far->m_nRow = last;
            far->m_strText = QStringLiteral("X9");
            far->m_pOwner = &d;
            d.m_mapElems.Put(far);
            d.m_nRowExtent = last;
            f.At(0, 1);
            const QByteArray before = f.Snap();
            const bool room = last < CLDData::nMaxRow;
            EXPECT_EQ(bool(c.edit(f)), room);
            if (!room) {
                // A refusal has to come before anything is changed, so the ladder must still be
                // the same byte for byte.
                EXPECT_EQ(f.Snap(), before);
                continue;
            }
            LDElemPtr moved;
            // The test keeps a pointer to the element, so its own row is updated by the edit.
            // Looking it up under that row must give the same element, which shows that map and
            // element agree.
            EXPECT_TRUE(d.GetElemByCoor(far->m_nRow, 0, moved) && moved == far);
            EXPECT_GT(far->m_nRow, last);
            EXPECT_LE(far->m_nRow, CLDData::nMaxRow);
        }
    }
}

TEST(LDEdit, DeleteRangeKeepsLinesLeavingItsLastRow)
{
    Fixture f(QStringLiteral("X0 X1| X2| (Y0) / X3 V V / X4 X5 X6"));
    // The arguments are first and last row, then first and last column. The lines from row 0 to
    // row 1 lie inside the range and go. Those on row 1 lead down to row 2, outside it, and stay
    // as V.
    ExpectEdit(f, [&] { f.doc.DeleteRange(0, 1, 1, 2, nullptr); return TRUE; }, TRUE,
               QStringLiteral("X0 - - (Y0) / X3 V V / X4 X5 X6"));
    Fixture g(QStringLiteral("X0 X1| X2 / X3 X4"));
    // With a single row the first row is also the last, so the line on X1 remains after the
    // contact itself is gone.
    ExpectEdit(g, [&] { g.doc.DeleteRange(0, 0, 0, 2, nullptr); return TRUE; }, TRUE, QStringLiteral("- V / X3 X4"));
}

TEST(LDEdit, OptimizeDisplayIsNotUndoable)
{
    Fixture f(QStringLiteral("X0 (Y0) / - / #a / - / #b / - / X1 (Y1)"));
    f.doc.OptimizeDisplay(4);
    // The outputs move from column 1 to column 3, the fourth column, with wires filling the gap.
    // The empty rows beside the rungs go, while the one between the two comments is kept.
    EXPECT_EQ(f.Dump(), QStringLiteral("X0 H H (Y0) / #a / - / #b / X1 H H (Y1)"));
    EXPECT_FALSE(f.doc.CanUndo());
    EXPECT_TRUE(f.doc.IsDirty());
    Fixture empty(QString{});
    empty.doc.OptimizeDisplay(4);
    // An empty ladder has nothing to lay out and must not be marked as changed.
    EXPECT_FALSE(empty.doc.IsDirty());
}

// The layout before a compile's save is one step of the history: the edits before it stay
// undoable, and undoing it gives back the ladder as it stood.
TEST(LDEdit, TheLayoutBeforeASaveIsAStepAndKeepsTheHistory)
{
    Fixture f(QStringLiteral("X0 (Y0) / - / #a / - / #b / - / X1 H H H H (Y1)"));
    f.At(0, 0);
    ASSERT_TRUE(f.doc.InsertElem(Result(QStringLiteral("LD X7")), TRUE, nullptr, FALSE, FALSE));
    const QByteArray edited = f.Snap();
    const int steps = f.doc.GetUndoManager().UndoCount();
    f.doc.LayOutAsStep(4);
    // The layout works in both directions: the output in row 0 moves right to column 3, and the
    // one in the last row comes back from column 5 to the same column.
    EXPECT_EQ(f.Dump(), QStringLiteral("X7 H H (Y0) / #a / - / #b / X1 H H (Y1)"));
    ExpectLayoutCurrent(f);
    EXPECT_EQ(f.doc.GetUndoManager().UndoCount(), steps + 1);
    const QByteArray laidOut = f.Snap();
    f.doc.Undo();
    EXPECT_EQ(f.Snap(), edited);
    ExpectLayoutCurrent(f);
    f.doc.Redo();
    EXPECT_EQ(f.Snap(), laidOut);
    // The redo above put the layout back, so the first undo removes the layout and the second the
    // contact inserted before it.
    f.doc.Undo();
    f.doc.Undo();
    EXPECT_EQ(f.Dump(), QStringLiteral("X0 (Y0) / - / #a / - / #b / - / X1 H H H H (Y1)")) << "the edit before it too";
    // Laid out already: no step.
    Fixture g(QStringLiteral("X0 H H (Y0)"));
    g.doc.LayOutAsStep(4);
    EXPECT_FALSE(g.doc.CanUndo());
}

// Undoing rows away leaves the cursor on the ladder's last row (here the END rung), not below it.
TEST(LDEdit, UndoingRowsAwayKeepsTheCursorOnTheLadder)
{
    Fixture f(QStringLiteral("X0 (Y0) / [END]"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.doc.InsertRow(1));
    // The three insertions at row 1 push the END rung from row 1 to row 4, where the cursor is
    // then placed.
    ASSERT_EQ(f.doc.GetRowExtent(), 4u);
    f.At(4, 2);
    while (f.doc.CanUndo())
        f.doc.Undo();
    // Row 4 no longer exists once the insertions are undone, so the row falls back to 1. The
    // column is not touched.
    EXPECT_EQ(f.doc.GetCursorCell(), tagCoordinate(1, 2));
}

namespace {
// SUB1's parameters as the project has them now.
struct CFakeCalls : ICallParameters {
    // The two lists run in parallel. A kind of 0 is an input and 1 an output. The test changes
    // them between calls to play a subroutine being edited.
    QList<unsigned> kinds;
    QStringList names;
    bool GetCallParameters(const QString& subroutine, QList<unsigned>& k, QStringList& n) const override
    {
        // Any other name answers false and leaves the output lists as they were. The case of the
        // name does not matter.
        if (subroutine.compare(QLatin1String("SUB1"), Qt::CaseInsensitive) != 0)
            return false;
        k = kinds;
        n = names;
        return true;
    }
};
}  // namespace

// A call's box follows SUB1's parameters as they change: each operand goes on to the parameter
// of its name, without a step of the history; a call whose operands no longer meet them keeps
// them and is marked until they meet again.
TEST(LDEdit, CallBoxesFollowTheirSubroutinesParametersByName)
{
    Fixture f(QStringLiteral("X0 {CALL_SUB1_X5_X6_Y3} / - / - / X1 (Y1)"));
    CFakeCalls calls;
    f.doc.m_pCalls = &calls;
    LDElemPtr box = f.doc.GetElem(0, 1);
    ASSERT_TRUE(box);
    // The text of a ladder holds the operands but not the parameter names they were entered for,
    // so kinds and names are set by hand. The size is then worked out again from them.
    box->m_arrFbPins = {0, 0, 1};
    box->m_arrFbPinNames = {QStringLiteral("inA"), QStringLiteral("inB"), QStringLiteral("outQ")};
    box->UpdateFbSize();
    // The cases run in order on one box. When inB comes first, X6 moves ahead of X5 with it. While
    // inA is missing, the text and pin names of the previous case stay and the fault is set. When
    // inA returns in last place, X5 is still known as its value and moves there. Two inputs and
    // one output give a height of 2, three inputs give 3.
    struct Case {
        const char* what;
        QList<unsigned> kinds;
        QStringList names;
        const char* text;
        QStringList pins;
        bool fault;
        int height;
    } const cases[] = {
        {"as it was", {0, 0, 1}, {"inA", "inB", "outQ"}, "CALL SUB1 X5 X6 Y3", {"inA", "inB", "outQ"}, false, 2},
        {"inB first", {0, 0, 1}, {"inB", "inA", "outQ"}, "CALL SUB1 X6 X5 Y3", {"inB", "inA", "outQ"}, false, 2},
        {"inA gone", {0, 1}, {"inB", "outQ"}, "CALL SUB1 X6 X5 Y3", {"inB", "inA", "outQ"}, true, 2},
        {"inA back, last", {0, 1, 0}, {"inB", "outQ", "inA"}, "CALL SUB1 X6 Y3 X5", {"inB", "outQ", "inA"}, false, 2},
        {"outQ an input too: a row more, free below", {0, 0, 0}, {"inB", "outQ", "inA"}, "CALL SUB1 X6 Y3 X5",
         {"inB", "outQ", "inA"}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.kinds = c.kinds;
        calls.names = c.names;
        f.doc.FollowCallParameters();
        // Fetched again after each call, so the checks do not rest on the same element object
        // staying in the cell.
        box = f.doc.GetElem(0, 1);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->GetWholeInstruction(), QString::fromLatin1(c.text));
        EXPECT_EQ(box->m_arrFbPinNames, c.pins);
        EXPECT_EQ(!box->m_strCallFault.isEmpty(), c.fault) << box->m_strCallFault.toStdString();
        EXPECT_EQ(box->m_nHeight, c.height);
        EXPECT_FALSE(f.doc.CanUndo()) << "no step of the history";
        EXPECT_FALSE(f.doc.IsDirty());
    }
    // The box grew to three rows, but rows 1 and 2 below it were empty, so X1 did not have to be
    // pushed down.
    EXPECT_EQ(f.Dump(), QStringLiteral("X0 {CALL_SUB1_X6_Y3_X5} / - / - / X1 (Y1)"));
    // A copy of the box taken while the parameters were inA, inB, outQ (a paste's) is entered
    // again with each value at the parameter of its name.
    LDElemPtr copy = MakeToken(QStringLiteral("{CALL_SUB1_X5_X6_Y3}"));
    copy->m_arrFbPinNames = {QStringLiteral("inA"), QStringLiteral("inB"), QStringLiteral("outQ")};
    calls.kinds = {1, 0, 0};
    calls.names = {QStringLiteral("outQ"), QStringLiteral("inB"), QStringLiteral("inA")};
    // X5 was entered for inA, X6 for inB and Y3 for outQ. The subroutine now lists outQ, inB, inA,
    // which gives Y3 X6 X5.
    EXPECT_EQ(f.doc.CallTextAsBound(*copy), QStringLiteral("CALL SUB1 Y3 X6 X5"));
    // What the fault says: the operand, the parameter it went to, the subroutine.
    calls.kinds = {0, 1};
    calls.names = {QStringLiteral("inB"), QStringLiteral("outQ")};
    f.doc.FollowCallParameters();
    const QString fault = f.doc.GetElem(0, 1)->m_strCallFault;
    for (const char* word : {"X5", "inA", "SUB1"})
        EXPECT_TRUE(fault.contains(QLatin1String(word))) << fault.toStdString();
}

TEST(LDEdit, FindAndReplace)
{
    Fixture f(QStringLiteral("X10 X1 (Y0) / #X10 / X2 [MOV_D10_D20]"));
    CLDFindReplace find(f.doc);
    tagCoordinate found;
    EXPECT_TRUE(find.FindElem(0, 1, found, QStringLiteral("X1"), TRUE, FALSE, FALSE));
    EXPECT_EQ(found, tagCoordinate(0, 1));
    EXPECT_TRUE(find.FindElem(0, 1, found, QStringLiteral("x10"), FALSE, FALSE, TRUE));
    EXPECT_EQ(found, tagCoordinate(0, 0));
    EXPECT_FALSE(find.FindElem(0, 1, found, QStringLiteral("note"), TRUE, FALSE, FALSE));
    // A search that finds nothing still sets the result, to the last column of the row extent. The
    // return value has to be checked before the coordinate is used.
    EXPECT_EQ(found, tagCoordinate(f.doc.GetRowExtent(), CLDData::nMaxCol));

    // The replacement is not searched again, so DD becomes DDDD and does not grow further. The
    // instruction's name is left alone, as EU shows, and an empty replacement changes nothing. A
    // whole match means the entire operand: D1 is replaced and D11 is not. The double space in
    // front of x10 becomes a single one once something is replaced.
    const struct {
        const char* text;
        const char* find;
        const char* repl;
        BOOL matchCase, whole;
        const char* expected;
    } texts[] = {
        {"LD X10", "X", "Y", FALSE, FALSE, "LD Y10"},
        {"LD X10", "X", "Y", FALSE, TRUE, "LD X10"},
        {"LD  x10", "X", "Y", FALSE, FALSE, "LD Y10"},
        {"LD x10", "X", "Y", TRUE, FALSE, "LD x10"},
        {"MOV D1 D11", "D1", "D2", FALSE, TRUE, "MOV D2 D11"},
        {"MOV DD D1", "D", "DD", FALSE, FALSE, "MOV DDDD DD1"},
        {"LD X10", "X", "", FALSE, FALSE, "LD X10"},
        {"EU", "E", "F", FALSE, FALSE, "EU"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(CLDFindReplace::ReplaceText(QString::fromLatin1(t.text), QString::fromLatin1(t.find),
                                              QString::fromLatin1(t.repl), t.matchCase, t.whole),
                  QString::fromLatin1(t.expected))
            << t.text;

    // The result tells three outcomes apart: 2 for a replacement made, 1 for a match whose new
    // text was refused, and 0 where nothing was replaced, as for the comment below.
    ExpectEdit(f, [&] { return find.ReplaceInElem(tagCoordinate(0, 0), QStringLiteral("X"), QStringLiteral("Y"), TRUE, FALSE, FALSE, TRUE, nullptr) == 2; },
               TRUE, QStringLiteral("Y10 X1 (Y0) / #X10 / X2 [MOV_D10_D20]"));
    EXPECT_EQ(find.ReplaceInElem(tagCoordinate(0, 1), QStringLiteral("X"), QStringLiteral("Q"), TRUE, FALSE, FALSE, TRUE, nullptr), 1)
        << "a replacement that does not verify is refused";
    EXPECT_EQ(find.ReplaceInElem(tagCoordinate(1, 0), QStringLiteral("X"), QStringLiteral("Y"), TRUE, FALSE, FALSE, TRUE, nullptr), 0);

    int count = -1;
    ExpectEdit(f, [&] { count = find.ReplaceAll(QStringLiteral("D"), QStringLiteral("Q"), TRUE, FALSE, FALSE); return TRUE; },
               TRUE, QStringLiteral("Y10 X1 (Y0) / #X10 / X2 [MOV_D10_D20]"));
    // The MOV matches D, but its new text is refused, so the ladder is unchanged and the count
    // stays 0.
    EXPECT_EQ(count, 0) << "only verified replacements count";
    ExpectEdit(f, [&] { count = find.ReplaceAll(QStringLiteral("X"), QStringLiteral("M"), TRUE, FALSE, FALSE); return TRUE; },
               TRUE, QStringLiteral("Y10 M1 (Y0) / #X10 / M2 [MOV_D10_D20]"));
    // X1 and X2 are replaced. The comment also contains an X but is passed over, in the ladder and
    // in the count.
    EXPECT_EQ(count, 2);
}

TEST(LDEdit, UndoPastTheSavePointKeepsTheDocumentDirty)
{
    Fixture f(QStringLiteral("X0 (Y0)"));
    f.At(0, 0);
    f.doc.InsertElem(Result(QStringLiteral("LD X1")), TRUE, nullptr, FALSE, FALSE);
    f.doc.MarkSaved();
    EXPECT_FALSE(f.doc.IsDirty());
    f.doc.Undo();
    EXPECT_TRUE(f.doc.IsDirty());
    f.At(0, 0);
    // This edit takes the place of the undone one, so the saved ladder can no longer be reached.
    // After the undo and redo the history again holds one step, as it did when saved, but the
    // contact is X2 and not X1. Comparing the number of steps alone would call the document clean.
    f.doc.InsertElem(Result(QStringLiteral("LD X2")), TRUE, nullptr, FALSE, FALSE);
    f.doc.Undo();
    f.doc.Redo();
    EXPECT_TRUE(f.doc.IsDirty());
}

// The program's notes kept by the recorded row changes are, after every edit and its undo and
// redo, those a walk over the ladder lists; a ladder changed behind the engine's back says so.
TEST(LDEdit, NotesFollowTheRowChangesAsAWalkListsThem)
{
    Fixture f(QStringLiteral("#first / X0 (Y0) / X1 (Y1) / #second/line / X2 (Y2) / #third / X3 (Y3)"));
    std::vector<tagRowChange> changes;
    // Asked before the first walk on purpose: recording starts here, so no edit can fall between
    // the list taken below and the first recorded change.
    EXPECT_FALSE(f.doc.TakeRowChanges(changes)) << "nobody has asked yet";
    QVector<tagFileNote> notes = g_LadderNotes(*f.doc.GetLDData());
    ASSERT_EQ(notes.size(), 3);
    // A note carries the row of its comment and the first line of its text, so the second line
    // does not appear.
    EXPECT_EQ(notes[1], (tagFileNote{3, "second"}));
    tagCheckResult comment;
    comment.m_nElemType = CLDElement::emBlockComment;
    comment.m_nClass = 3;
    // The steps run on one ladder in order, each starting from the notes the previous one left.
    // The flag says whether the list must change at all, in row or in text.
    const struct {
        const char* what;
        std::function<void()> edit;
        bool moves;  // the notes change
    } steps[] = {
        {"insert a row at the top", [&] { f.doc.InsertRow(0); }, true},
        {"insert a row below every note", [&] { f.doc.InsertRow(f.doc.GetMaxElemRow()); }, false},
        {"delete the row of a note", [&] { f.doc.DeleteRow(4); }, true},
        {"undo", [&] { f.doc.Undo(); }, true},
        {"redo", [&] { f.doc.Redo(); }, true},
        {"undo twice", [&] { f.doc.Undo(), f.doc.Undo(); }, true},
        {"a new comment",
         [&] {
             f.At(2, 0);
             f.doc.InsertRow(2);
             // The second line must not reach the note. It is there so that a walk and the
             // recorded changes both have to cut the text at the same place.
             comment.m_strInstruction = QStringLiteral("new\r\nsecond line");
             f.doc.InsertBlockComment(comment, nullptr, TRUE);
         },
         true},
        {"a comment's text",
         [&] {
             f.At(2, 0);
             comment.m_strInstruction = QStringLiteral("renamed");
             f.doc.ModifyElemAtCursor(comment);
         },
         true},
        {"rows deleted with their comments", [&] { f.doc.DeleteRange(0, 3, 0, CLDData::nMaxCol, nullptr); }, true},
        {"every step undone", [&] { while (f.doc.CanUndo()) f.doc.Undo(); }, true},
        {"a contact changes no note", [&] { f.At(1, 0), f.doc.InsertElem(Result(QStringLiteral("LD X7")), TRUE, nullptr, FALSE, FALSE); }, false},
    };
    for (const auto& step : steps) {
        step.edit();
        ASSERT_TRUE(f.doc.TakeRowChanges(changes)) << step.what;
        // Copied before the update, which works on the list in place, so the old and new texts can
        // be compared further down.
        const QVector<tagFileNote> before = notes;
        bool changed = false, relisted = false;
        ASSERT_TRUE(g_FollowRowChanges(notes, changes, *f.doc.GetLDData(), changed, &relisted)) << step.what;
        EXPECT_EQ(notes, g_LadderNotes(*f.doc.GetLDData())) << step.what << ": " << f.Dump().toStdString();
        EXPECT_EQ(changed, step.moves) << step.what;
        // Relisted when the texts in order differ, whatever the rows did.
        auto texts = [](const QVector<tagFileNote>& list) {
            QStringList out;
            for (const tagFileNote& n : list)
                out << n.strText;
            return out;
        };
        // A row inserted at the top moves every note but leaves their texts in the same order, so
        // the list has changed and yet is not relisted.
        EXPECT_EQ(relisted, texts(before) != texts(notes)) << step.what;
    }
    // A ladder filled directly: the changes are not known, and known again from there on.
    f.doc.InvalidateRowLayout();
    EXPECT_FALSE(f.doc.TakeRowChanges(changes));
    EXPECT_TRUE(changes.empty());
    f.doc.InsertRow(0);
    EXPECT_TRUE(f.doc.TakeRowChanges(changes));
    // One insertion is recorded as a single shift from row 0 by one row. Nothing from before the
    // invalidation is left in the list.
    EXPECT_EQ(changes, (std::vector<tagRowChange>{{tagRowChange::Shift, 0, 1}}));
}
