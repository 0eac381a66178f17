/*
 * Drives CSFCDoc through its public commands on one small chart and checks the chart, the undo
 * history, the modified flag and the messages shown. A fixture builds the chart, then empties the
 * history and marks the save point, so a test starts from an unmodified document with nothing to
 * undo. Snapshots of the chart data serve as the measure of equality, before and after undo, redo,
 * saving and reopening. A fake environment stands in for the program: it switches between address
 * and symbol display and collects the messages. Inner ladder documents are followed from
 * registration to their deletion.
 */
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/sfc/sfcdocs.h"
#include "editors/sfc/tests/sfctestutil.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Knows a single pair, S20 and Filling, and answers an empty string for other text. Messages are
// collected so that tests can compare them.
class CFakeSFCEnv : public ISFCDocEnv {
public:
    bool showSymbol = false;
    QStringList messages;
    bool ShowSymbol() const override { return showSymbol; }
    QString OtherForm(const QString& text, bool toSymbol) const override
    {
        if (toSymbol && text == QLatin1String("S20"))
            return QStringLiteral("Filling");
        if (!toSymbol && text == QLatin1String("Filling"))
            return QStringLiteral("S20");
        return {};
    }
    const ISymbolSource* Symbols() const override { return nullptr; }
    IHardwareQueryer* Hardware() const override { return nullptr; }
    void Message(const QString& text) override { messages << text; }
    // The order matters: GetPaletteIndex is expected to return each name's position in this list,
    // 0 to 5.
    QStringList PaletteNames() const override
    {
        return {"initial-step-symbol", "common-step-symbol", "ladder-chart-block",
                "transfer-symbol",     "jump-symbol",        "reset-symbol"};
    }
};

using sfctest::Elem;

// A chart of five rows: S0, a transition, S20 beside a ladder block, a transition, a jump.
struct SFCDocFixture {
    // Member order counts: doc is destroyed first, while the environment it points to still
    // exists.
    CStrovikApp app;
    CFakeSFCEnv env;
    CSFCDoc doc;
    SFCDocFixture()
    {
        doc.SetEnvironment(&env);
        CSFCElemList list{Elem(0, 0, 0, "S0"), Elem(3, 1, 0),       Elem(1, 2, 0, "S20"), Elem(2, 2, 2, "BLOCK"),
                          Elem(3, 3, 0),       Elem(4, 4, 0, "S0"), Elem(5, 4, 2, "S20")};
        // The line sits at (2, 1), between S20 and the block. It is the eighth element, and the
        // counts expected in the edit cases start from 8.
        list.push_back(CSFCElemBase::CreateLine(tagCoordinate(2, 1), 0, 0, 1, 1, 0));
        doc.PlaceElements(&list);
        // Placing the elements is itself an undoable edit. Clearing the history and marking this
        // state as saved makes CanUndo and IsModified false at the start of a test.
        doc.History().Clear();
        doc.History().MarkSavePoint();
    }
    // Serialises the whole chart, so comparing two results compares all that a snapshot records.
    // The cast is there because doc is const inside this const method.
    QByteArray Chart() const { return const_cast<CSFCDoc&>(doc).GetSFCData()->Snapshot(); }
};

}  // namespace

// Runs each edit on a fresh chart, undoes everything, then redoes everything. The snapshots must
// match the states before and after the edit, and the modified flag must clear at the save point.
TEST(SFCDoc, EditsUndoToTheSameChart)
{
    struct Case {
        const char* what;
        std::function<bool(CSFCDoc&)> edit;
        // Inserting a row only moves elements, so 8 remain. Deleting row 1 three times removes the
        // original rows 1, 2 and 3 with 1 + 3 + 1 elements, leaving 3.
        int changedCount;  // elements in the chart afterwards
    };
    const Case cases[] = {
        {"place on an occupied cell",
         [](CSFCDoc& d) {
             // S5 lands on S20's cell (2, 0) and S6 on the free cell (7, 3). The result 1 matches
             // the one occupied cell, and the count grows by one, to 9.
             CSFCElemList l{Elem(4, 2, 0, "S5"), Elem(4, 7, 3, "S6")};
             return d.PlaceElements(&l) == 1;
         },
         9},
        {"place partly outside the grid",
         [](CSFCDoc& d) {
             // The last column is GetMaxCols() - 1, so S2 lies just outside. It is dropped from
             // the caller's list as well, which shrinks to 1, and only S1 is added: 8 + 1 = 9.
             CSFCElemList l{Elem(4, 6, CSFCElemBase::GetMaxCols() - 1, "S1"), Elem(4, 6, CSFCElemBase::GetMaxCols(), "S2")};
             return d.PlaceElements(&l) == 0 && l.size() == 1;
         },
         9},
        {"insert a row", [](CSFCDoc& d) { return d.InsertRow(2); }, 8},
        {"delete three rows", [](CSFCDoc& d) { return d.DeleteRow(1) && d.DeleteRow(1) && d.DeleteRow(1); }, 3},
        {"clear",
         [](CSFCDoc& d) {
             // Takes out the step and the block but not the line between them: 8 - 2 = 6.
             CSFCElemList l{d.GetSFCMap()->At(tagCoordinate(2, 0)), d.GetSFCMap()->At(tagCoordinate(2, 2))};
             return d.ClearElements(&l);
         },
         6},
        {"modify",
         [](CSFCDoc& d) {
             // The change is made on a clone, which ModifyElement puts in the old element's place;
             // the count stays 8.
             const SFCElemPtr old = d.GetSFCMap()->At(tagCoordinate(2, 2));
             SFCElemPtr copy = CSFCElemBase::CloneElem(old);
             copy->SetSoftAddr(QStringLiteral("OTHER"));
             d.ModifyElement(old, copy);
             return d.GetSFCData()->GetFirstBlockbyName(QStringLiteral("OTHER")) != nullptr;
         },
         8},
    };
    for (const Case& c : cases) {
        SFCDocFixture f;
        const QByteArray before = f.Chart();
        EXPECT_FALSE(f.doc.IsModified()) << c.what;
        ASSERT_TRUE(c.edit(f.doc)) << c.what;
        EXPECT_EQ(f.doc.GetSFCMap()->GetCount(), c.changedCount) << c.what;
        EXPECT_TRUE(f.doc.IsModified()) << c.what;
        const QByteArray after = f.Chart();
        EXPECT_NE(after, before) << c.what;
        // A loop, because a case may run several commands: the row case calls DeleteRow three
        // times.
        while (f.doc.CanUndo())
            f.doc.Undo();
        EXPECT_EQ(f.Chart(), before) << c.what;
        EXPECT_FALSE(f.doc.IsModified()) << c.what;
        while (f.doc.CanRedo())
            f.doc.Redo();
        EXPECT_EQ(f.Chart(), after) << c.what;
    }
}

TEST(SFCDoc, RowCommandsBeyondTheChartRecordNothing)
{
    SFCDocFixture f;
    // The chart ends at row 4, so both calls have nothing to act on. They are refused without a
    // message, unlike the full grid below.
    EXPECT_FALSE(f.doc.InsertRow(5));
    EXPECT_FALSE(f.doc.DeleteRow(9));
    EXPECT_FALSE(f.doc.CanUndo());
    EXPECT_TRUE(f.env.messages.isEmpty());

    // The last row of the grid in use: no row can be pushed out of it.
    CSFCElemList last{Elem(4, CSFCElemBase::GetMaxRows() - 1, 0, "S1")};
    f.doc.PlaceElements(&last);
    // Inserting would push the element in the last row off the grid, so the command is refused
    // with one message. The single undo entry is the placing just before.
    EXPECT_FALSE(f.doc.InsertRow(0));
    EXPECT_EQ(f.env.messages.size(), 1);
    EXPECT_EQ(f.doc.History().UndoCount(), 1);
}

// The modified flag follows the position in the history relative to the save point, not a
// comparison of chart contents.
TEST(SFCDoc, SaveUndoAndRedoDecideModified)
{
    SFCDocFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CHART.sfc"));
    ASSERT_TRUE(f.doc.InsertRow(1));
    ASSERT_TRUE(f.doc.OnSaveDocument(path));
    EXPECT_FALSE(f.doc.IsModified());
    f.doc.Undo();
    EXPECT_TRUE(f.doc.IsModified());
    f.doc.Redo();
    EXPECT_FALSE(f.doc.IsModified());
    // Undo, then a new edit: the saved state is out of reach even when the chart looks like it.
    f.doc.Undo();
    // The new edit replaces the redo entry that led to the saved state, so the same row insertion
    // no longer counts as saved.
    ASSERT_TRUE(f.doc.InsertRow(1));
    EXPECT_TRUE(f.doc.IsModified());

    CSFCDoc back;
    back.SetEnvironment(&f.env);
    ASSERT_TRUE(back.OnOpenDocument(path));
    // Undo and redo return to the chart with the row inserted at 1, the same content as the file,
    // so the snapshots must match.
    f.doc.Undo();
    f.doc.Redo();
    EXPECT_EQ(back.GetSFCData()->Snapshot(), f.Chart());
    EXPECT_FALSE(back.IsModified());
}

TEST(SFCDoc, InnerLadderEditsMakeTheChartModifiedAndSaveWithIt)
{
    // Declared outside the block so the guarded pointers outlive the fixture and can show whether
    // each ladder document was deleted.
    std::vector<QPointer<CLDDoc>> ladders;
    {
        SFCDocFixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CHART.sfc"));
        const SFCElemPtr step = f.doc.GetSFCMap()->At(tagCoordinate(2, 0));
        auto* ld = new CLDDoc;
        ld->AttachInnerLadder(step->GetLDData(), CSFCDoc::GetLDHostKind(step->GetType()), &f.doc);
        // Registration ties the ladder document to its element: it can then be found by element,
        // and its owner's cell by document. The test never deletes the ladders itself.
        f.doc.RegisterInnerLadder(step, ld);
        EXPECT_EQ(f.doc.FindInnerLadder(step), ld);
        EXPECT_EQ(f.doc.GetInnerLadderTitle(step), g_FormatText(g_LoadString(62594), {QStringLiteral("S20")}));
        tagCoordinate owner;
        ASSERT_TRUE(f.doc.LocateLadderOwner(ld, owner));
        EXPECT_EQ(owner, tagCoordinate(2, 0));

        ld->GetEngine().SetDocModified(TRUE);
        EXPECT_TRUE(f.doc.IsModified()) << "a dirty inner ladder is a change of the chart";
        // Saving the chart covers the registered ladder too, so both dirty flags are cleared.
        ASSERT_TRUE(f.doc.OnSaveDocument(path));
        EXPECT_FALSE(f.doc.IsModified());
        EXPECT_FALSE(ld->GetEngine().IsDirty());

        // Closed dirty by the user: the edits stay in the element and the chart stays modified.
        ld->GetEngine().SetDocModified(TRUE);
        ld->OnCloseDocument();
        EXPECT_EQ(f.doc.FindInnerLadder(step), nullptr);
        EXPECT_TRUE(f.doc.IsModified());

        // A modify takes the element out of the chart and closes its window.
        auto* again = new CLDDoc;
        again->AttachInnerLadder(step->GetLDData(), 1, &f.doc);
        f.doc.RegisterInnerLadder(step, again);
        // The clone takes the step's place, so the ladder registered for the old element must no
        // longer be found.
        f.doc.ModifyElement(step, CSFCElemBase::CloneElem(step));
        EXPECT_EQ(f.doc.FindInnerLadder(step), nullptr);

        // A deleted row closes the windows of its elements too.
        const SFCElemPtr block = f.doc.GetSFCMap()->At(tagCoordinate(2, 2));
        auto* blockLd = new CLDDoc;
        blockLd->AttachInnerLadder(block->GetLDData(), 0, &f.doc);
        f.doc.RegisterInnerLadder(block, blockLd);
        ASSERT_TRUE(f.doc.DeleteRow(2));
        EXPECT_EQ(f.doc.FindInnerLadder(block), nullptr);
        ladders = {ld, again, blockLd};
    }
    // Every ladder window went with the chart's commands or with the chart.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<CLDDoc>& d : ladders)
        EXPECT_TRUE(d.isNull());
}

TEST(SFCDoc, FindNextWrapsInRowOrder)
{
    SFCDocFixture f;
    // Matches of "S": S0 (key 0), S20 (64), the jump S0 (128), the reset S20 (130).
    const std::uint32_t m0 = 0, m1 = 64, m2 = 128, m3 = 130;
    struct Case {
        unsigned long current;
        bool down, stay;
        long expected;
    };
    // Searching down from 130 wraps to 0, and up from 0 wraps to 130. With stay set, a current key
    // that is itself a match is kept. A key between matches goes to its neighbour: 32 leads down
    // to 64 or up to 0. From 200, past the end, down wraps to 0.
    const Case cases[] = {
        {m0, true, false, long(m1)},   {m3, true, false, long(m0)},   {m0, false, false, long(m3)}, {m2, false, false, long(m1)},
        {m1, true, true, long(m1)},    {32, true, false, long(m1)},   {32, false, false, long(m0)}, {200, true, false, long(m0)},
        {200, false, false, long(m3)}, {129, false, false, long(m2)},
    };
    for (const Case& c : cases) {
        long result = -1;
        // The return value is the total number of matches, whatever the direction; the key found
        // comes back through the first argument.
        EXPECT_EQ(f.doc.FindNext(result, c.current, QStringLiteral("S"), false, false, c.down, c.stay), 4) << c.current;
        EXPECT_EQ(result, c.expected) << c.current << " down " << c.down << " stay " << c.stay;
    }
    long untouched = 77;
    // Without a match the result argument is left alone, so callers must look at the count first.
    EXPECT_EQ(f.doc.FindNext(untouched, 0, QStringLiteral("nothing"), false, false, true, false), 0);
    EXPECT_EQ(untouched, 77);
    CKeySet keys;
    // The first flag makes case count, so s20 misses S20; the second asks for whole words, so S2
    // inside S20 is no match.
    EXPECT_EQ(f.doc.FindAll(QStringLiteral("s20"), keys, true, false), 0) << "match case";
    EXPECT_EQ(f.doc.FindAll(QStringLiteral("S2"), keys, false, true), 0) << "whole word";
}

TEST(SFCDoc, ReplaceInElement)
{
    struct Case {
        std::uint32_t row, col;
        const char* find;
        const char* replacement;
        bool ok;
        const char* text;  // the element's text afterwards
        UINT message;      // the text shown (0: none)
    };
    // Step names are normalised after the replacement: s21 becomes S21, and 20 replaced by 007 in
    // S20 gives S007, stored as S7. A refused name leaves the old text and shows one message. Cell
    // (9, 9) is empty, so nothing happens there.
    const Case cases[] = {
        {4, 0, "S0", "s21", true, "S21", 0},
        {4, 2, "20", "007", true, "S7", 0},
        {2, 2, "BLOCK", "PUMP", true, "PUMP", 0},
        {4, 0, "S0", "X0", false, "S0", 62785},
        {4, 0, "S0", "S12345678901234567", false, "S0", 63154},
        {4, 0, "0", "0123456789ABCDEF", false, "S0", 63154},
        {9, 9, "S", "S1", true, "", 0},
    };
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    for (const Case& c : cases) {
        SFCDocFixture f;
        const std::uint32_t key = CSFCElemBase::GetItemKeyByCoordinate(tagCoordinate(c.row, c.col));
        // The result is 1 for a replacement, 0 when the cell holds no element and -1 when the new
        // text is refused. Only the case at row 9 has an empty cell, hence the test on the row.
        EXPECT_EQ(f.doc.ReplaceInElement(key, QString::fromUtf8(c.find), QString::fromUtf8(c.replacement), false, false),
                  c.ok ? (c.row < 9 ? 1 : 0) : -1)
            << c.replacement;
        // At(key) is null for the empty cell, so its text is not compared.
        if (SFCElemPtr e = f.doc.GetSFCMap()->At(key)) {
            EXPECT_EQ(e->GetSoftAddr(), QString::fromUtf8(c.text)) << c.replacement;
        }
        // The sentence, never the bare id.
        EXPECT_EQ(f.env.messages, c.message ? QStringList{g_LoadString(c.message)} : QStringList()) << c.replacement;
        // Only a replacement that took place may leave an undo entry.
        EXPECT_EQ(f.doc.CanUndo(), c.ok && c.row < 9) << c.replacement;
    }
}

TEST(SFCDoc, StepsFromTheirTextAndThePalette)
{
    SFCDocFixture f;
    struct Case {
        const char* text;
        int type;
        const char* stored;
    };
    // The number decides the type: S19 still gives type 0, S20 gives type 1. Leading zeros are
    // dropped, so S007 is stored as S7.
    const Case cases[] = {{"S19", 0, "S19"}, {"S20", 1, "S20"}, {"S007", 0, "S7"}, {"S0", 0, "S0"}};
    for (const Case& c : cases) {
        const SFCElemPtr e = f.doc.CreateStepElem(QString::fromUtf8(c.text), QStringLiteral("note"), tagCoordinate(3, 4));
        EXPECT_EQ(e->GetType(), c.type) << c.text;
        EXPECT_EQ(e->GetSoftAddr(), QString::fromUtf8(c.stored)) << c.text;
        EXPECT_EQ(e->GetCoordinate(), tagCoordinate(3, 4));
        EXPECT_EQ(e->GetComment(), QStringLiteral("note"));
    }
    // With symbol display on, the new element holds the environment's symbol, Filling, in place of
    // the address S20.
    f.env.showSymbol = true;
    EXPECT_EQ(f.doc.CreateStepElem(QStringLiteral("S20"), {}, tagCoordinate())->GetSoftAddr(), QStringLiteral("Filling"));

    const char* names[] = {"initial-step-symbol", "common-step-symbol", "ladder-chart-block",
                           "transfer-symbol",     "jump-symbol",        "reset-symbol"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.doc.GetPaletteIndex(QString::fromUtf8(names[i])), i);
    EXPECT_EQ(f.doc.GetPaletteIndex(QStringLiteral("LD")), -1);
}

TEST(SFCDoc, OpeningConvertsToTheDisplayForm)
{
    SFCDocFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CHART.sfc"));
    ASSERT_TRUE(f.doc.OnSaveDocument(path));
    // Switched after saving, so the file holds addresses while the next document opens it in
    // symbol form. The conversion changes the elements, so a freshly opened chart already counts
    // as modified. Both S20 elements, the step and the reset, must be converted.
    f.env.showSymbol = true;
    CSFCDoc back;
    back.SetEnvironment(&f.env);
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_TRUE(back.IsModified());
    EXPECT_EQ(back.GetSFCMap()->At(tagCoordinate(2, 0))->GetSoftAddr(), QStringLiteral("Filling"));
    EXPECT_EQ(back.GetSFCMap()->At(tagCoordinate(4, 2))->GetSoftAddr(), QStringLiteral("Filling"));
}
