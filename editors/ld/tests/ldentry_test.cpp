// The rules of the in-place entry and of the operand kinds, as tables; the model's own
// instruction description where the rules read it.
#include "app/strovikapp.h"
#include "editors/ld/ldentry.h"
#include "editors/ld/ldoperandkinds.h"
#include "editors/ld/tests/ldtestutil.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QDir>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

using namespace ldtest;

namespace {
// An application bound to the NX20 model of the build: its queryers and its IL verifier.
struct EntryFixture {
    // A test holds the fixture as a local for as long as it uses the pointers it gets from here,
    // such as GetInstructionQueryer() and GetILVerifier().
    CStrovikApp app;
    // The string tables are global to the process: emptying them keeps the Chinese texts out of
    // the tests that run later. The body runs before app is destroyed, so app goes down with the
    // tables already empty.
    ~EntryFixture() { g_SetStringTables({}, {}); }
    // The program folder is set before the config path is asked for and before the model is
    // loaded. googletest's ASSERT_ macros cannot be used in a constructor, so a failed load is
    // only recorded here and the test goes on; tests that would use a null pointer check for it
    // themselves.
    EntryFixture()
    {
        g_SetProgramFolder(g_TestBinDir());
        CStringTable zh;
        EXPECT_TRUE(zh.Load(QDir::cleanPath(g_SourcePath(QStringLiteral("resources/strings/quillet/2052.tsv")))));
        g_SetStringTables(zh, zh, 2052);
        EXPECT_TRUE(app.CreateModelQueryers(g_fGetConfigPath() + QStringLiteral("/NX20.so")));
    }
};
}  // namespace

TEST(LDEntry, WordAtTheCaret)
{
    const struct {
        const char* text;
        int caret;
        // What GetWordAt returns with its flag false and true. The two differ only where the caret
        // touches no word: false then gives -1, true the index a word typed there would get. "MOV
        // K10 D0 " with the caret at 11 has words 0 to 2, hence -1 and 3.
        int word, next;
    } cases[] = {
        {"", 0, -1, 0},
        {"LD", 0, 0, 0},
        {"LD", 1, 0, 0},
        {"LD", 2, 0, 0},           // at the end behind a word: the last word
        {"LD ", 3, -1, 1},         // at the end behind a blank: where the next word goes
        {"LD X0", 2, 0, 0},        // the first blank behind a word belongs to it
        {"LD X0", 3, 1, 1},
        {"LD X0", 5, 1, 1},
        {"LD  X0", 3, -1, 1},      // between two blanks
        {"  LD", 0, -1, 0},        // a leading blank
        {"  LD", 2, 0, 0},
        {"MOV K10 D0", 8, 2, 2},
        {"MOV K10 D0", 7, 1, 1},
        {"MOV K10 D0 ", 11, -1, 3},
    };
    // A failing row prints its text and caret, and the rows behind it still run.
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(CLDEntryModel::GetWordAt(text, c.caret, false), c.word) << '"' << c.text << "\" " << c.caret;
        EXPECT_EQ(CLDEntryModel::GetWordAt(text, c.caret, true), c.next) << '"' << c.text << "\" " << c.caret;
    }
    EXPECT_EQ(CLDEntryModel::GetWordEnd(QStringLiteral("MOV K10 D0"), 0), 3);
    // The end is a position in the text, one behind the word's last character, with repeated
    // blanks counted: MOV takes 0 to 2, the blanks 3 and 4, K10 5 to 7, so 8.
    EXPECT_EQ(CLDEntryModel::GetWordEnd(QStringLiteral("MOV  K10 D0"), 1), 8);
    // The last word gives -1, not the text length 10, and so does an index past the last word. A
    // caller cannot tell the two apart by the result.
    EXPECT_EQ(CLDEntryModel::GetWordEnd(QStringLiteral("MOV K10 D0"), 2), -1) << "the last word";
    EXPECT_EQ(CLDEntryModel::GetWordEnd(QStringLiteral("MOV"), 4), -1);
}

TEST(LDEntry, SuggestionsReplaceTheWordAtTheCaret)
{
    CLDEntryModel m;
    m.Open(FALSE, QStringLiteral("MOV  K1 D0"), -1, -1);
    m.OnTextChanged(m.GetText(), 6);  // inside K1
    EXPECT_EQ(m.GetCurrentWord(), 1);
    EXPECT_EQ(m.ReplaceCurrentWord(QStringLiteral("Speed")), "MOV  Speed D0") << "blanks are kept";
    // Three characters of MOV, two kept blanks and five of Speed make 10.
    EXPECT_EQ(m.CaretOnFocus(), 10) << "the caret stands behind the replaced word";
    m.OnTextChanged(m.GetText(), 4);  // between the blanks: no word to replace
    EXPECT_EQ(m.ReplaceCurrentWord(QStringLiteral("X")), "MOV  Speed D0");
    // Selecting text closes the list; moving the caret into another word asks for new suggestions.
    m.OnTextChanged(m.GetText(), 1);
    // Two different positions mean a selection, two equal ones a plain caret. The text change
    // above left the caret in word 0, so the move to 12, inside D0, counts as entering another
    // word.
    EXPECT_TRUE(m.OnCaretMoved(0, 3).closeSuggestions);
    const CLDEntryModel::CaretChange change = m.OnCaretMoved(12, 12);
    EXPECT_TRUE(change.suggestions);
    EXPECT_TRUE(change.tip);
    // The operand index equals the word index, as the mnemonic is word 0: D0 is operand 2.
    EXPECT_EQ(m.GetOperandIndex(), 2);
}

TEST(LDEntry, TheIconsMnemonicGoesInFrontOfAnOperandTypedAlone)
{
    const struct {
        int kind;
        const char* text;
        const char* line;
    } cases[] = {
        {CLDElement::emOpenContact, "x0", "LD x0"},
        {CLDElement::emOpenContact, "ld X0", "ld X0"},
        {CLDElement::emCloseContact, "X0", "LDI X0"},
        {CLDElement::emCoil, " Y0 ", "OUT Y0"},
        {CLDElement::emRiseContact, "X1", "LDP X1"},
        {CLDElement::emFallContact, "X1", "LDF X1"},
        {CLDElement::emStepPoint, "S20", "STL S20"},
        {-1, "mov K1 D0", "mov K1 D0"},
        {CLDElement::emCompareContact, "LD= D0 K5", "LD= D0 K5"},
    };
    // Only a text without a mnemonic of its own gets one from the icon. "ld X0" is recognised in
    // lower case and stays as typed, " Y0 " loses its outer blanks, and kind -1 has no mnemonic to
    // add.
    for (const auto& c : cases) {
        CLDEntryModel m;
        m.Open(FALSE, QString::fromLatin1(c.text), c.kind, 0);
        EXPECT_EQ(m.LineToVerify(), QString::fromLatin1(c.line)) << c.text;
    }
    for (const char* call : {"call P1", "CALLP P2", "  Call"})
        EXPECT_TRUE(CLDEntryModel::IsCallText(QString::fromLatin1(call))) << call;
    // Comparing only the first four letters would let CALLX through. Case and leading blanks do
    // not matter, and a bare "Call" without a target counts.
    EXPECT_FALSE(CLDEntryModel::IsCallText(QStringLiteral("CALLX")));
}

TEST(LDEntry, AcceptWritesOneUndoStepOrLeavesTheLadderAsItWas)
{
    CScopedScriptedPrompt prompt;
    CLDEditEngine engine;
    CFakeVerifier verifier;
    // Rows are separated by '/', '-' is an empty cell and parentheses mark a coil. Coordinates are
    // row, then column: (1, 0) is the empty cell, (0, 1) the coil.
    Load(*engine.GetLDData(), QStringLiteral("X0 (Y0) / -"));
    engine.SetCursorCell(tagCoordinate(1, 0));
    CLDEntryModel m;
    m.Open(FALSE, QStringLiteral("   "), -1, -1);
    // A text of blanks counts as empty, and the user is told with message 63096.
    EXPECT_EQ(m.Accept(engine, &verifier, TRUE), CLDEntryModel::emAcceptEmpty);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63096});
    m.Open(FALSE, QStringLiteral("X1"), CLDElement::emOpenContact, 0);
    // A null verifier is a result of its own, apart from a line the verifier refuses.
    EXPECT_EQ(m.Accept(engine, nullptr, TRUE), CLDEntryModel::emAcceptNoVerifier);
    // Taken right before the refused line, so the byte comparison below covers that attempt alone.
    const QByteArray before = engine.GetLDData()->Snapshot();
    const int errors = CErrorCenter::Instance()->GetPageCount(emPageCompile);
    m.Open(FALSE, QStringLiteral("BAD X1"), -1, 0);
    EXPECT_EQ(m.Accept(engine, &verifier, TRUE), CLDEntryModel::emAcceptRefused);
    EXPECT_EQ(engine.GetLDData()->Snapshot(), before);
    EXPECT_EQ(CErrorCenter::Instance()->GetPageCount(emPageCompile) + CErrorCenter::Instance()->GetPageCount(emPageComm)
                  + CErrorCenter::Instance()->GetPageCount(emPageConvert) + CErrorCenter::Instance()->GetPageCount(emPageFind),
              errors + 1)
        << "the verifier's message goes to the output pane";
    m.Open(FALSE, QStringLiteral("X1"), CLDElement::emOpenContact, 0);
    EXPECT_EQ(m.Accept(engine, &verifier, TRUE), CLDEntryModel::emAcceptDone);
    EXPECT_EQ(Dump(*engine.GetLDData()), "X0 (Y0) / X1");
    // The empty, verifierless and refused attempts before this one left no undo step behind.
    EXPECT_EQ(engine.GetUndoManager().UndoCount(), 1);
    // Editing the coil into a contact changes its class: refused by the document.
    engine.SetCursorCell(tagCoordinate(0, 1));
    m.Open(TRUE, QStringLiteral("LD X5"), CLDElement::emCoil, 1);
    m.SetIcon(emIconBox);
    EXPECT_EQ(m.Accept(engine, &verifier, TRUE), CLDEntryModel::emAcceptDocRefused);
    // The operand alone is completed from the coil kind to OUT Y7. That keeps the class of the
    // element under the cursor, so Y0 is replaced in place.
    m.Open(TRUE, QStringLiteral("Y7"), CLDElement::emCoil, 1);
    EXPECT_EQ(m.Accept(engine, &verifier, TRUE), CLDEntryModel::emAcceptDone);
    EXPECT_EQ(Dump(*engine.GetLDData()), "X0 (Y7) / X1");
}

TEST(LDEntry, SuggestionsLeadWithTheExactMatchThenPrefixes)
{
    tagEntrySources sources;
    sources.locals = {{QStringLiteral("D1"), QStringLiteral("MotorB"), QString()},
                      {QStringLiteral("D2"), QStringLiteral("Motor"), QStringLiteral("main")},
                      {QStringLiteral("D3"), QStringLiteral("MotorA"), QString()},
                      {QStringLiteral("D4"), QStringLiteral("Pump"), QString()},
                      {QStringLiteral("D5"), QStringLiteral("OldMotor"), QString()}};
    // Four ranks show here: the full match leads although it is second in the table, then come the
    // names starting with the word, then OldMotor, which only contains it; Pump is left out.
    // MotorB stays ahead of MotorA, as nothing is sorted by name. Case is ignored.
    EXPECT_EQ(CLDEntryModel::BuildSuggestions(QStringLiteral("motor"), false, sources),
              (QStringList{"#Motor [D2]main", "#MotorB [D1]", "#MotorA [D3]", "#OldMotor [D5]"}))
        << "the names that start with the word in table order";
    EXPECT_EQ(CLDEntryModel::BuildSuggestions(QStringLiteral("#"), false, sources).size(), 5) << "'#' alone: every local";
    CGVTList globals;
    CGVTItem motor;
    motor.SetSymbol(QStringLiteral("Motor"));
    motor.SetAddress(QStringLiteral("Y0"));
    globals.Add(motor);
    // The sources hold a pointer to the list, so MotorFan, added afterwards, is found as well.
    sources.globals = &globals;
    CGVTItem motorFan;
    motorFan.SetSymbol(QStringLiteral("MotorFan"));
    motorFan.SetAddress(QStringLiteral("Y1"));
    globals.Add(motorFan);
    EXPECT_EQ(CLDEntryModel::BuildSuggestions(QStringLiteral("motor"), false, sources).mid(0, 3),
              (QStringList{"Motor [Y0]", "#Motor [D2]main", "MotorFan [Y1]"}))
        << "a local named in full stands above the globals that only start with the word";
    // The '#' limits the search to locals, which leaves the same four as before the globals were
    // added.
    EXPECT_EQ(CLDEntryModel::BuildSuggestions(QStringLiteral("#motor"), false, sources).size(), 4) << "no global after '#'";
}

TEST(LDEntry, OperandTipFromTheInstructionDescription)
{
    EntryFixture model;
    IInstructionQueryer* q = model.app.GetInstructionQueryer();
    // Stops the test here if the fixture could not load the model, before q is used.
    ASSERT_NE(q, nullptr);
    tagOperandTip tip;
    // Operands are counted from 1 here: 2 is the last one of MOV, while 0 and 3 are refused. The
    // lower-case name is found and comes back as MOV.
    ASSERT_TRUE(CLDEntryModel::BuildOperandTip(q, QStringLiteral("mov"), 2, tip));
    EXPECT_EQ(tip.name, "MOV");
    EXPECT_EQ(tip.kindMasks.size(), 2);
    EXPECT_EQ(tip.HeaderLine(), tip.description + QStringLiteral("[2/2]"));
    EXPECT_TRUE(tip.TypeLine().endsWith(QLatin1String("] INT"))) << tip.TypeLine().toStdString();
    EXPECT_TRUE(tip.KindsLine().startsWith(QLatin1String("KnY|KnM|"))) << tip.KindsLine().toStdString();
    EXPECT_FALSE(CLDEntryModel::BuildOperandTip(q, QStringLiteral("MOV"), 3, tip)) << "MOV has two operands";
    EXPECT_FALSE(CLDEntryModel::BuildOperandTip(q, QStringLiteral("MOV"), 0, tip));
    EXPECT_FALSE(CLDEntryModel::BuildOperandTip(q, QStringLiteral("NOSUCH"), 1, tip));

    // Filled by hand, so no model is involved. The third operand of MODRW lists its permitted
    // numbers instead of the kinds its mask stands for.
    tagOperandTip modrw;
    modrw.name = QStringLiteral("MODRW");
    modrw.kindMasks = {1, 1, 1, 1};
    modrw.descriptions = {"a", "b", "c", "d"};
    modrw.current = 3;
    EXPECT_EQ(modrw.KindsLine(), "1|2|3|4|5|6|15|16");
    // A narrow tip elides the operands on both sides of the current one.
    const auto width = [](const QString& s) { return qreal(s.size()); };
    tagOperandTip many;
    many.name = QStringLiteral("X");
    many.descriptions = {"one", "two", "three", "four", "five", "six"};
    many.current = 4;
    QString before, current, after;
    many.ElideOperandParts(200, width, width, before, current, after);
    EXPECT_EQ(before + current + after, "[one] [two] [three] [four] [five] [six]");
    // 24 less the 6 of the current operand leaves 18. The front needs 20 and shrinks to the 4 of
    // "... ", which leaves 14, enough for the 13 behind.
    many.ElideOperandParts(24, width, width, before, current, after);
    EXPECT_EQ(before, "... ") << "the side too wide for its half is elided";
    EXPECT_EQ(current, "[four]");
    EXPECT_EQ(after, " [five] [six]") << "the other side keeps what fits the rest";
    // 14 less 6 leaves 8, exactly the room for both ellipses.
    many.ElideOperandParts(14, width, width, before, current, after);
    EXPECT_EQ(before, "... ");
    EXPECT_EQ(after, " ...");
    // Narrower than the current operand itself: the front keeps its ellipsis and the back is
    // dropped.
    many.ElideOperandParts(3, width, width, before, current, after);
    EXPECT_EQ(before, "... ");
    EXPECT_TRUE(after.isEmpty());
}

TEST(LDOperandKinds, WordedKindsFollowTheLanguageInUse)
{
    CStringTable zh, en;
    ASSERT_TRUE(zh.Load(QDir::cleanPath(g_SourcePath(QStringLiteral("resources/strings/quillet/2052.tsv")))));
    ASSERT_TRUE(en.Load(QDir::cleanPath(g_SourcePath(QStringLiteral("resources/strings/quillet/1033.tsv")))));
    // Bit 0 is the constant and bit 23 the string; the list comes in bit order.
    const DWORD worded = (DWORD(1) << 0) | (DWORD(1) << 23);
    g_SetStringTables(zh, zh, 2052);
    EXPECT_EQ(g_OperandKindList(worded), (QStringList{QString::fromUtf8("常数"), QString::fromUtf8("字符串")}));
    // The same mask now has to give the English words, so the texts must not be cached across a
    // change of tables.
    g_SetStringTables(en, zh, 1033);
    EXPECT_EQ(g_OperandKindList(worded), (QStringList{"Constant", "String"}));
    // No fixture cleans up in this test. The ASSERTs above can only leave it before any table is
    // set.
    g_SetStringTables({}, {});
}

TEST(LDOperandKinds, KindsOfAnOperandComeFromTheDescription)
{
    EntryFixture model;
    IInstructionQueryer* q = model.app.GetInstructionQueryer();
    // Operands count from 0 in this class, unlike in BuildOperandTip: 1 is the destination of MOV,
    // 0 its source.
    CLDElemSelectModel sel(q, model.app.GetHardwareQueryer(), QStringLiteral("MOV"), 1);
    sel.LoadKinds();
    QStringList kinds;
    for (const auto& k : sel.GetKinds())
        kinds << k.text + (k.indexable ? QStringLiteral("*") : QString());
    // The fixture's model has neither R nor W: they are no kinds of its operands.
    EXPECT_EQ(kinds, (QStringList{"KnY*", "KnM*", "KnS*", "KnLM", "KnSM", "D*", "SD", "C*", "T*", "V", "Z"}));
    // The source operand also takes constants in four bases.
    CLDElemSelectModel src(q, model.app.GetHardwareQueryer(), QStringLiteral("MOV"), 0);
    src.LoadKinds();
    // value() gives a default entry for an index past the end, so a list that is too short fails
    // the comparison instead of stopping the run.
    EXPECT_EQ(src.GetKinds().value(0).text, g_LoadString(63012));
    EXPECT_EQ(src.GetKinds().value(3).text, g_LoadString(63013));

    // Composing: a bit group of an INT operand runs 1 to 4 and starts at 4.
    sel.SelectKind(QStringLiteral("KnM"));
    EXPECT_EQ(sel.GetFields().nMin, 1);
    EXPECT_EQ(sel.GetFields().nMax, 4);
    EXPECT_EQ(sel.GetFields().nText, "4");
    sel.GetFields().nText = QStringLiteral("2");
    sel.GetFields().valueText = QStringLiteral("10");
    // The group size goes behind K and the number behind the device letter: 2 and 10 make K2M10.
    EXPECT_EQ(sel.BuildOperand(QStringLiteral("KnM")), "K2M10");
    sel.SelectKind(QStringLiteral("D"));
    EXPECT_TRUE(sel.GetFields().index);
    EXPECT_EQ(sel.GetFields().valueLabel, QStringLiteral("D") + g_LoadString(63088));
    sel.GetFields().valueText = QStringLiteral("7");
    EXPECT_EQ(sel.BuildOperand(QStringLiteral("D")), "D7");
    // The index is appended as Z and its number; with the field left empty, as just before, the
    // operand is plain D7.
    sel.GetFields().indexText = QStringLiteral("5");
    EXPECT_EQ(sel.BuildOperand(QStringLiteral("D")), "D7Z5");
    src.SelectKind(g_LoadString(63011));
    src.GetFields().valueText = QStringLiteral("17");
    // The digits are taken as typed and only get the prefix of their base; 17 is not converted.
    EXPECT_EQ(src.BuildOperand(g_LoadString(63011)), "8#17");
    // An empty value or an unknown kind is incomplete: 62207.
    CScopedScriptedPrompt prompt;
    sel.GetFields().valueText.clear();
    QString result;
    CLDElemSelectModel::EnumField focus;
    EXPECT_FALSE(sel.OnOK(QStringLiteral("D"), result, &focus));
    EXPECT_EQ(focus, CLDElemSelectModel::emFieldValue);
    // The value is still empty here, yet the focus goes to the kind: an unknown kind is reported
    // ahead of a missing value. Each refusal shows one message.
    EXPECT_FALSE(sel.OnOK(QStringLiteral("Q"), result, &focus));
    EXPECT_EQ(focus, CLDElemSelectModel::emFieldKind);
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62207, 62207}));
    int lo = 0, hi = 0;
    g_KnDigitRange(0x18, 0, 0, lo, hi);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 8);
    // With 6 and 2 passed in, they come back as upper and lower bound; with zeros, as above, the
    // range is 5 to 8.
    g_KnDigitRange(0x06 | 0x08, 6, 2, lo, hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 6);
}

TEST(LDOperandKinds, SimpleEntryOrdersTheKindsAndInsertsThroughTheVerifier)
{
    EntryFixture model;
    IInstructionQueryer* q = model.app.GetInstructionQueryer();
    CLDSimpleWizardModel contact(QStringLiteral("LD"), CLDElement::emOpenContact, q, model.app.GetHardwareQueryer());
    contact.FillKinds();
    // Contact and coil each have their own order, and the coil offers no X, C or T.
    EXPECT_EQ(contact.GetKinds(), (QStringList{"X", "M", "SM", "C", "T", "Y", "LM", "S", "Dx.y"}));
    CLDSimpleWizardModel coil(QStringLiteral("OUT"), CLDElement::emCoil, q, model.app.GetHardwareQueryer());
    coil.FillKinds();
    EXPECT_EQ(coil.GetKinds(), (QStringList{"Y", "M", "S", "LM", "SM", "Dx.y"}));
    const CLDSimpleWizardModel::Number x = contact.SelectKind(QStringLiteral("X"));
    EXPECT_EQ(x.base, 8) << "X is numbered in octal";
    EXPECT_TRUE(x.spin);
    const CLDSimpleWizardModel::Number dxy = contact.SelectKind(QStringLiteral("Dx.y"));
    // This kind takes a two-part number, so there is no spin button; the typed "3.4" takes the
    // place of x.y.
    EXPECT_EQ(dxy.text, "0.0");
    EXPECT_FALSE(dxy.spin);
    EXPECT_EQ(CLDSimpleWizardModel::BuildOperand(QStringLiteral("Dx.y"), QStringLiteral("3.4")), "D3.4");

    CLDEditEngine engine;
    engine.SetCursorCell(tagCoordinate(0, 0));
    ICompileExecuter* verifier = model.app.GetILVerifier();
    ASSERT_NE(verifier, nullptr);
    // This runs against the model's own verifier, not the fake one. The refusal leaves the ladder
    // empty and adds no undo step, as the count of 1 at the end shows.
    EXPECT_FALSE(contact.OnOK(engine, verifier, TRUE, QStringLiteral("X"), QStringLiteral("9"))) << "no X9 in octal";
    EXPECT_TRUE(engine.GetLDData()->m_mapElems.empty());
    EXPECT_TRUE(contact.OnOK(engine, verifier, TRUE, QStringLiteral("X"), QStringLiteral("7")));
    EXPECT_EQ(Dump(*engine.GetLDData()), "X7");
    EXPECT_EQ(engine.GetUndoManager().UndoCount(), 1);
}
