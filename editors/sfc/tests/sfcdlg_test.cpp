/*
 * Tests the step text rules, the input model and the dialogs for editing SFC elements, from single
 * characters up to changes in a document. DlgFixture supplies a small chart whose environment,
 * CDlgEnv, knows one symbol and records messages instead of showing them. Dialog tests install a
 * CScopedModalRunner before opening a dialog; its callback plays the user, often collecting field
 * texts in a list that is compared after the dialog has closed. Tests of refusals rely on the S
 * range that the NX40 library reports, so they check that it is available first.
 */
#include "app/strovikapp.h"
#include "editors/sfc/sfcdlg.h"
#include "editors/sfc/sfcdoc.h"
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/sfcstringhelper.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// One global variable names a step: "Filling" is S20.
class CDlgSymbols : public ISymbolSource {
public:
    bool FindGlobal(const QString& name, QString& address, unsigned& type) const override
    {
        if (name.compare(QLatin1String("Filling"), Qt::CaseInsensitive) != 0)
            return false;
        address = QStringLiteral("S20");
        type = 1;
        return true;
    }
    bool FindLocal(const QString&, unsigned&) const override { return false; }
    bool GetCallParameters(const QString&, QList<unsigned>&, QStringList&) const override { return false; }
};

// The NX40's S range, the symbol above, and every message recorded.
class CDlgEnv : public ISFCDocEnv {
public:
    // hw and ins start as null, so a test that depends on the model's range asserts on hw or on
    // GetSFCRange before going on.
    CDlgEnv()
    {
        g_SetProgramFolder(g_TestBinDir());
        IQueryerCreater creater;
        creater.CreateGCMQueryer(g_fGetConfigPath() + QStringLiteral("/NX40.so"), hw, ins);
    }
    ~CDlgEnv() override
    {
        g_SetProgramFolder(QString());
        if (hw)
            hw->Release();
        if (ins)
            ins->Release();
    }
    bool ShowSymbol() const override { return showSymbol; }
    // Knows the pair S20 and Filling, each in the direction asked for and without regard to case.
    // Other text, or the right text with the wrong direction, gives a null string.
    QString OtherForm(const QString& text, bool toSymbol) const override
    {
        if (toSymbol && text.compare(QLatin1String("S20"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Filling");
        if (!toSymbol && text.compare(QLatin1String("Filling"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("S20");
        return {};
    }
    const ISymbolSource* Symbols() const override { return &symbols; }
    // noHardware hides the queryer from callers but leaves hw set, so the destructor still
    // releases it.
    IHardwareQueryer* Hardware() const override { return noHardware ? nullptr : hw; }
    void Message(const QString& text) override { messages << text; }
    QStringList PaletteNames() const override { return {}; }
    bool ShowJumpDialog() const override { return jumpDialog; }

    // Tests flip these switches during a run; the getters above read them afresh at each call.
    bool showSymbol = false;
    bool noHardware = false;
    bool jumpDialog = false;
    // Refusals arrive here in order, so a test can pick the first with index 0 and the second with
    // index 1.
    QStringList messages;
    CDlgSymbols symbols;
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
};

// The type numbers used throughout these tests are 0 for an initial step, 1 for a step, 2 for a
// ladder block, 3 for a transition, 4 for a jump and 5 for a reset. The created element is used
// unchecked, so pass one of these.
SFCElemPtr MakeElem(int type, std::uint32_t row, std::uint32_t col, const char* text = "", const char* comment = "")
{
    const tagCoordinate cell(row, col);
    const QString t = QString::fromUtf8(text);
    SFCElemPtr e = CSFCElemBase::CreateElem(type, &cell, &t);
    e->SetComment(QString::fromUtf8(comment));
    return e;
}

// S0, a transition, S20 ("filling tank"), a ladder block, S21, a jump and a reset.
struct DlgFixture {
    // Members are destroyed in reverse order: the document goes before the environment it was
    // given a pointer to, and the application object outlives both.
    CStrovikApp app;
    CDlgEnv env;
    CSFCDoc doc;
    DlgFixture()
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        doc.SetEnvironment(&env);
        // The steps use up S0, S20 and S21. This is why FieldsAtTheStart expects S1 for a new
        // initial step and S22 for a new step; an added step here changes those numbers.
        CSFCElemList list{MakeElem(0, 0, 0, "S0"),
                          MakeElem(3, 1, 0, "", "level high"),
                          MakeElem(1, 2, 0, "S20", "filling tank"),
                          MakeElem(2, 2, 2, "BLOCK"),
                          MakeElem(1, 4, 0, "S21"),
                          MakeElem(4, 5, 0, "S0"),
                          MakeElem(5, 5, 2, "S20")};
        doc.PlaceElements(&list);
        // The placed chart becomes the starting state: undoing everything in a test leads back to
        // it and not to an empty chart, and a later IsModified reports the test's own edits.
        doc.History().Clear();
        doc.History().MarkSavePoint();
    }
    std::uint32_t Key(std::uint32_t row, std::uint32_t col) const
    {
        return CSFCElemBase::GetItemKeyByCoordinate(tagCoordinate(row, col));
    }
    SFCElemPtr At(std::uint32_t row, std::uint32_t col) { return doc.GetSFCMap()->At(tagCoordinate(row, col)); }
};

// Sends one key press per character straight to the widget, so the field has handled it before the
// next one goes out. For letters and digits the Qt key code equals the upper-case character code;
// backspace has a code of its own. The event's text keeps the case as typed.
void TypeKeys(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        const int key = c == u'\b' ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

}  // namespace

TEST(SFCStepText, KeyFilterStepLetterAndReading)
{
    // The key filter: the address form takes digits and backspace only; the symbol form and block
    // names refuse the 29 punctuation characters; transitions and other kinds take everything.
    const QString punctuation = QStringLiteral("~`!@#$%^&*()+={}[]|\\:;\"'<>,?/");
    ASSERT_EQ(punctuation.size(), 29);
    for (int type : {0, 1, 4, 5}) {
        for (QChar c : QStringLiteral("0123456789\b"))
            EXPECT_TRUE(CSFCStepTextRules::AcceptsChar(type, false, c.unicode())) << type;
        // \x16 is the character that Ctrl+V delivers, so the address form turns it away like a
        // letter.
        for (QChar c : QStringLiteral("aS_ \x16-."))
            EXPECT_FALSE(CSFCStepTextRules::AcceptsChar(type, false, c.unicode())) << type << " " << int(c.unicode());
        // A key that brings no character arrives as 0 and must pass even in the strict form.
        EXPECT_TRUE(CSFCStepTextRules::AcceptsChar(type, false, 0));
        for (QChar c : QStringLiteral("aZ_9步-."))
            EXPECT_TRUE(CSFCStepTextRules::AcceptsChar(type, true, c.unicode())) << type;
    }
    for (QChar c : punctuation) {
        EXPECT_FALSE(CSFCStepTextRules::AcceptsChar(1, true, c.unicode())) << int(c.unicode());
        EXPECT_FALSE(CSFCStepTextRules::AcceptsChar(2, false, c.unicode())) << int(c.unicode());
        EXPECT_TRUE(CSFCStepTextRules::AcceptsChar(3, false, c.unicode())) << int(c.unicode());
    }

    // One call of ApplyStepLetter: the text and selection before, then the expected ones after.
    // Putting S in front shifts positions by one, so "12" with the caret at 2 becomes "S12" with
    // the caret at 3. In "7" selected from 0 to 1 the start stays at 0 and the end moves to 2,
    // which keeps the whole text selected.
    struct Letter {
        int type;
        const char* before;
        int start, end;
        bool changed;
        const char* after;
        int newStart, newEnd;
    };
    const Letter letters[] = {
        {1, "", 0, 0, true, "S", 1, 1},                                          // cleared: the letter stays
        {1, "1", 1, 1, true, "S1", 2, 2},                                        // a digit typed into the empty field
        {1, "12", 2, 2, true, "S12", 3, 3},                                      // a number set by the spin
        {4, "7", 0, 1, true, "S7", 0, 2},                                        // the start of a selection stays at the start
        {1, "S12", 3, 3, false, "S12", 3, 3},                                    // already a step address
        {1, "Fill", 4, 4, false, "Fill", 4, 4},                                  // a symbol is left alone
        {1, "1a", 2, 2, false, "1a", 2, 2},     {2, "", 0, 0, false, "", 0, 0},  // ladder blocks have no step letter
        {2, "12", 2, 2, false, "12", 2, 2},
    };
    for (const Letter& l : letters) {
        QString text = QString::fromUtf8(l.before);
        int s = l.start, e = l.end;
        EXPECT_EQ(CSFCStepTextRules::ApplyStepLetter(l.type, text, s, e), l.changed) << l.before;
        EXPECT_EQ(text, QString::fromUtf8(l.after));
        EXPECT_EQ(s, l.newStart) << l.before;
        EXPECT_EQ(e, l.newEnd) << l.before;
    }

    // Reading raises the letter's case and drops leading zeros but leaves at least one digit, so
    // "S000" reads as "S0". Text that isn't S followed by digits comes back as entered, and so
    // does the number of eleven significant digits.
    const std::pair<const char*, const char*> reads[] = {
        {"S007", "S7"},
        {"s12", "S12"},
        {"S0", "S0"},
        {"S000", "S0"},
        {"S", "S"},
        {"Filling", "Filling"},
        {"S1x", "S1x"},
        {"S0000000000012", "S12"},
        {"S12345678901", "S12345678901"},
    };
    for (auto [in, out] : reads) {
        EXPECT_EQ(CSFCStepTextRules::ReadEnteredText(1, QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
        EXPECT_EQ(CSFCStepTextRules::ReadEnteredText(5, QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    }
    // In a ladder block's name the zeros are part of the name, so nothing is dropped.
    EXPECT_EQ(CSFCStepTextRules::ReadEnteredText(2, QStringLiteral("S007")), QStringLiteral("S007"));
}

TEST(SFCInputModel, ChecksAndResults)
{
    // One OK press in the model: what the element had, what was entered and the outcome. Mode 1
    // edits an existing element and mode 0 adds one. stepText is read just for accepted and
    // unchanged rows, so refused rows leave it empty.
    struct Case {
        const char* what;
        int type;
        int mode;
        bool showSymbol;
        const char* given;
        const char* givenComment;
        const char* entered;
        const char* comment;
        CSFCInputModel::Result result;
        UINT message;
        const char* stepText;  // GetStepText on "keep" after OK
    };
    using R = CSFCInputModel::Result;
    // The rows follow from the chart and the ranges: S0 to S19 belong to initial steps, and steps
    // start at S20. "S0030" reads as S30, which is in range and free, and is accepted; "S007"
    // reads as S7 and is refused for a step. Jumps and resets name a target, so a number the chart
    // already has, or lacks, is fine for them.
    const Case cases[] = {
        {"unchanged step ends like cancel", 1, 1, false, "S21", "", "S21", "", R::emUnchanged, 0, "S21"},
        {"only the comment changed", 1, 1, false, "S21", "", "s021", "new", R::emAccept, 0, "S21"},
        {"comment case counts", 1, 1, false, "S20", "tank", "S20", "Tank", R::emAccept, 0, "S20"},
        {"S007 is S7 (out of a step's range)", 1, 1, false, "S21", "", "S007", "", R::emStay, 62353, ""},
        {"a new step number", 1, 1, false, "S21", "", "S0030", "", R::emAccept, 0, "S30"},
        {"a step the chart has", 1, 1, false, "S21", "", "S20", "", R::emStay, 62268, ""},
        {"the symbol of a step the chart has", 1, 1, false, "S21", "", "Filling", "", R::emStay, 62268, ""},
        {"not an S element", 1, 1, false, "S21", "", "M5", "", R::emStay, 62785, ""},
        {"only the letter", 1, 1, false, "S21", "", "S", "", R::emStay, 62785, ""},
        {"an initial step of a step's number", 0, 1, false, "S0", "", "S25", "", R::emStay, 62353, ""},
        {"a step of an initial step's number", 1, 1, false, "S21", "", "S5", "", R::emStay, 62353, ""},
        {"S19 is the last initial step", 0, 1, false, "S0", "", "S19", "", R::emAccept, 0, "S19"},
        {"S19 is no step", 1, 1, false, "S21", "", "S19", "", R::emStay, 62353, ""},
        {"beyond the model's range", 1, 1, false, "S21", "", "S99999", "", R::emStay, 62353, ""},
        {"same step in the other form", 1, 1, true, "Filling", "", "S20", "", R::emUnchanged, 0, "Filling"},
        {"symbol form keeps symbols", 1, 1, true, "S21", "", "S22", "", R::emAccept, 0, "S22"},
        {"ladder block renamed", 2, 1, false, "BLOCK", "", "PUMP", "", R::emAccept, 0, "PUMP"},
        {"ladder block case only", 2, 1, false, "BLOCK", "", "block", "", R::emUnchanged, 0, "block"},
        {"ladder block named as an element", 2, 1, false, "BLOCK", "", "M10", "", R::emStay, 62785, ""},
        {"ladder block named as a global", 2, 1, false, "BLOCK", "", "Filling", "", R::emStay, 62268, ""},
        {"jump to a step not in the chart", 4, 1, false, "S0", "", "S300", "", R::emAccept, 0, "S300"},
        {"jump to a step by its symbol", 4, 1, false, "S0", "", "Filling", "", R::emAccept, 0, "S20"},
        {"reset to nothing", 5, 1, false, "S20", "", "X1", "", R::emStay, 62785, ""},
        {"adding validates even the same text", 4, 0, false, "", "", "S0", "", R::emAccept, 0, "S0"},
        {"adding a bad target", 4, 0, false, "", "", "", "", R::emStay, 62785, ""},
    };
    for (const Case& c : cases) {
        // A fresh fixture per row keeps one row's settings from reaching the next.
        DlgFixture f;
        ASSERT_TRUE(f.env.hw);
        f.env.showSymbol = c.showSymbol;
        CSFCInputModel m(*f.doc.GetSFCData(), f.env, c.type, c.mode, QString::fromUtf8(c.given),
                         QString::fromUtf8(c.givenComment));
        ASSERT_EQ(m.Init(), 0u) << c.what;
        m.SetEntered(QString::fromUtf8(c.entered), QString::fromUtf8(c.comment));
        // Starts at a value no row expects, so OnOK has to write 0 itself when it doesn't refuse.
        UINT message = 1;
        EXPECT_EQ(m.OnOK(message), c.result) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        if (c.result == R::emStay) {
            // A step or name the chart has already is named in the refusal; a step by its number too.
            // A step number refused gives the numbers the element takes.
            if ((message == 62353 || message == 62785) && c.type != 2) {
                // Of the whole range, an initial step takes the first twenty numbers, a step the
                // rest, and a jump or reset all of it. With first at 0 the refusal of S5 for a
                // step must therefore name S20 as the lower end. Ladder blocks are left out above
                // because their names have no range.
                long first = 0, last = 0;
                ASSERT_TRUE(CSFCStringHelper::GetSFCRange(first, last, f.env.hw));
                const long from = c.type == 1 ? first + 20 : first, to = c.type == 0 ? first + 19 : last;
                EXPECT_EQ(m.RefusalText(message), g_LoadString(message) + QStringLiteral("\n") +
                                                      g_DialogText(QStringLiteral("地址范围：%1")).arg(QStringLiteral("S%1~S%2").arg(from).arg(to)))
                    << c.what;
            }
            if (message == 62268) {
                const QString said = m.RefusalText(message);
                EXPECT_TRUE(said.contains(QString::fromUtf8(c.entered))) << c.what << ": " << said.toStdString();
                // When "Filling" was entered, the refusal has to give the number S20 as well as
                // the symbol, so that the user can find the step in the chart.
                if (c.type <= 1) {
                    EXPECT_TRUE(said.contains(QStringLiteral("S20"))) << c.what << ": " << said.toStdString();
                }
            }
            continue;
        }
        // The placeholder shows whether the getter writes. The step text must replace it, while an
        // empty comment has to leave the caller's string as it was, so there "keep" is the
        // expected result.
        QString text = QStringLiteral("keep");
        m.GetStepText(text);
        EXPECT_EQ(text, QString::fromUtf8(c.stepText)) << c.what;
        QString comment = QStringLiteral("keep");
        m.GetComment(comment);
        EXPECT_EQ(comment, *c.comment ? QString::fromUtf8(c.comment) : QStringLiteral("keep")) << c.what;
    }
}

TEST(SFCInputModel, FieldsAtTheStart)
{
    DlgFixture f;
    long first = 0, last = 0;
    ASSERT_TRUE(CSFCStringHelper::GetSFCRange(first, last, f.env.hw));
    // The state right after Init: the text given and the field expected, then the spin's limits
    // and position, which are compared only where spin is true.
    struct Start {
        int type;
        int mode;
        const char* text;
        const char* field;
        bool spin;
        long min, max, pos;
        int captionId;
    };
    // In the last row the field keeps the first 16 characters, the letter and 15 digits, and the
    // spin rests at its minimum of 20 because that number is far beyond its range.
    const Start starts[] = {
        {4, 0, "", "S0", true, first, last, first, 62692},  // a new jump shows S0
        {5, 0, "", "", true, first, last, first, 62692},    // a new reset starts empty
        {1, 0, "", "S22", true, 20, last, 22, 62692},       // the first step number the chart leaves
        {0, 0, "", "S1", true, first, 19, 1, 62692},
        {1, 1, "Filling", "Filling", true, 20, last, 20, 62691},
        {2, 1, "BLOCK", "BLOCK", false, 0, 0, 0, 62691},
        {1, 1, "S12345678901234567890", "S123456789012345", true, 20, last, 20, 62691},
    };
    for (const Start& s : starts) {
        CSFCInputModel m(*f.doc.GetSFCData(), f.env, s.type, s.mode, QString::fromUtf8(s.text), QStringLiteral("c"));
        ASSERT_EQ(m.Init(), 0u) << s.text;
        EXPECT_EQ(m.FieldText(), QString::fromUtf8(s.field)) << s.type << s.text;
        EXPECT_EQ(m.SpinEnabled(), s.spin) << s.type;
        if (s.spin) {
            EXPECT_EQ(m.SpinMin(), s.min) << s.type;
            // The spin's upper end stops at 32767 even if the model's range goes further.
            EXPECT_EQ(m.SpinMax(), std::min(s.max, 32767L)) << s.type;
            EXPECT_EQ(m.SpinPos(), s.pos) << s.type << s.text;
        }
        EXPECT_EQ(m.Caption(), g_LoadString(s.captionId));
        EXPECT_EQ(m.CommentEnabled(), s.type <= 1);
        EXPECT_EQ(m.CommentLimit(), s.type <= 1 ? 4096 : 40);
    }
    // Mode 7 is neither adding nor editing, so the caption stays empty.
    EXPECT_TRUE(CSFCInputModel(*f.doc.GetSFCData(), f.env, 1, 7, QStringLiteral("S20"), QString()).Caption().isEmpty());

    // Every initial step number in use: no new one.
    CSFCElemList initial;
    // Row 10 is clear of the fixture's cells. With S0 to S19 all taken, Init has to return a
    // message number in place of 0.
    for (std::uint32_t n = 0; n < 20; ++n)
        initial.push_back(MakeElem(0, 10, n, QStringLiteral("S%1").arg(n).toUtf8().constData()));
    f.doc.PlaceElements(&initial);
    CSFCInputModel full(*f.doc.GetSFCData(), f.env, 0, 0, QString(), QString());
    EXPECT_EQ(full.Init(), 62690u);
    // Without the model's S range no number can be offered either.
    f.env.noHardware = true;
    CSFCInputModel blind(*f.doc.GetSFCData(), f.env, 1, 0, QString(), QString());
    EXPECT_EQ(blind.Init(), 62690u);
    // A jump names a target and needs no free number, so Init succeeds without the hardware; what
    // it loses is the spin.
    CSFCInputModel jump(*f.doc.GetSFCData(), f.env, 4, 0, QString(), QString());
    EXPECT_EQ(jump.Init(), 0u);
    EXPECT_FALSE(jump.SpinEnabled());
}

TEST(SFCDialogs, TextThatArrivesWithoutKeysPassesTheStepFieldsFilter)
{
    DlgFixture f;
    // A step takes digits behind its letter, a ladder block no character of the excluded set.
    const struct {
        std::uint32_t row, col;
        const char *refused, *taken, *field;
    } cases[] = {{4, 0, "1x2", "12", "S12"}, {2, 2, "A+B", "AB", "AB"}};
    for (const auto& c : cases)
        for (testutil::TextWay way : testutil::kTextWays) {
            SCOPED_TRACE(std::string(c.taken) + " by " + testutil::TextWayName(way));
            QStringList seen;
            CScopedModalRunner runner([&](QDialog& d) {
                CSFCEditCtrl* field = dynamic_cast<CSFCInputDlg&>(d).StepField();
                field->selectAll();
                TypeKeys(field, QStringLiteral("\b"));
                // After the backspace a step field still holds its letter while a ladder block's
                // field is empty, so refusal is judged against this text and not against an empty
                // string.
                const QString empty = field->text();
                testutil::BringText(field, QString::fromLatin1(c.refused), way);
                // Text that arrives in one piece is refused as a whole: "1x2" must not shrink to
                // 12, although the same characters typed one by one leave S12.
                seen << (field->text() == empty ? QStringLiteral("refused") : field->text());
                testutil::BringText(field, QString::fromLatin1(c.taken), way);
                seen << field->text();
                return int(QDialog::Rejected);
            });
            g_EditSFCElement(f.doc, f.Key(c.row, c.col), nullptr);
            EXPECT_EQ(seen, (QStringList{QStringLiteral("refused"), QString::fromLatin1(c.field)}));
        }
}

TEST(SFCDialogs, EditElementsThroughTheDialogs)
{
    DlgFixture f;
    long first = 0, last = 0;
    ASSERT_TRUE(CSFCStringHelper::GetSFCRange(first, last, f.env.hw));
    const QByteArray before = f.doc.GetSFCData()->Snapshot();
    // A step: the field is cleared (the letter stays), 12 typed becomes S12; S5 is refused (an
    // initial step's number) and the dialog stays; the spin steps on from the field's number.
    QStringList seen;
    {
        CScopedModalRunner runner([&](QDialog& d) {
            // The cast to a reference throws if a different dialog opens, so the test can't go on
            // with the wrong one.
            auto& dlg = dynamic_cast<CSFCInputDlg&>(d);
            CSFCEditCtrl* field = dlg.StepField();
            seen << field->text() << d.windowTitle() << QString::number(dlg.CommentField()->isEnabled());
            field->selectAll();
            TypeKeys(field, QStringLiteral("\b"));
            seen << field->text();
            // The keys arrive singly, so just the x is lost: the field reads S12 with the cursor
            // at 3.
            TypeKeys(field, QStringLiteral("1x2"));
            seen << field->text() << QString::number(field->cursorPosition());
            field->selectAll();
            // The 5 replaces the whole selection, letter included, and the field puts the S back
            // to give S5.
            TypeKeys(field, QStringLiteral("5"));
            seen << field->text();
            // Refused, since S5 lies in the initial steps' range. The dialog stays open and the
            // refusal is the first recorded message.
            dlg.accept();
            seen << f.env.messages.value(0);
            // 5 lies below the minimum, so one click upward lands on S20 and not on S6.
            dlg.SpinUp()->click();  // from 5 into the steps' range
            seen << field->text();
            dlg.accept();  // S20 stands elsewhere in the chart: the box names it
            seen << f.env.messages.value(1);
            field->selectAll();
            TypeKeys(field, QStringLiteral("30"));
            // The spin has to take up the 30 just typed, which gives S29; counting from its own
            // last position of 20 would not.
            dlg.SpinDown()->click();  // counts on from the number typed
            seen << field->text();
            dlg.CommentField()->setPlainText(QStringLiteral("heat"));
            dlg.accept();
            return d.result();
        });
        EXPECT_TRUE(g_EditSFCElement(f.doc, f.Key(4, 0), nullptr));
        // One dialog in the list shows that the two refusals opened no further box; they went to
        // the environment.
        EXPECT_EQ(runner.Dialogs(), QStringList{"CSFCInputDlg"});
    }
    // A missing resource would make both sides of the comparison below empty at that place and
    // hide the fault in the message.
    ASSERT_FALSE(g_LoadString(62353).isEmpty());
    EXPECT_EQ(seen, (QStringList{"S21", g_LoadString(62691), "1", "S", "S12", "3", "S5", g_LoadString(62353) + QStringLiteral("\n") + g_DialogText(QStringLiteral("地址范围：%1")).arg(QStringLiteral("S20~S%1").arg(last)), "S20",
                                   g_DialogText(QStringLiteral("%1 已在图中使用，请使用其它地址或名称。")).arg("S20"), "S29"}));
    EXPECT_EQ(f.At(4, 0)->GetSoftAddr(), QStringLiteral("S29"));
    EXPECT_EQ(f.At(4, 0)->GetComment(), QStringLiteral("heat"));
    EXPECT_TRUE(f.doc.IsModified());

    // OK without a change ends like Cancel and records nothing.
    const int steps = f.doc.History().UndoCount();
    {
        CScopedModalRunner runner([](QDialog& d) {
            d.accept();
            return d.result();
        });
        EXPECT_FALSE(g_EditSFCElement(f.doc, f.Key(2, 2), nullptr));
    }
    EXPECT_EQ(f.doc.History().UndoCount(), steps);

    // A transition's description: at most 40 characters, Enter makes a line.
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto& dlg = dynamic_cast<CSFCTransDlg&>(d);
            QPlainTextEdit* edit = dlg.DescriptionField();
            EXPECT_EQ(edit->toPlainText(), QStringLiteral("level high"));
            edit->setPlainText(QString(40, u'x'));
            edit->moveCursor(QTextCursor::End);
            // The forty-first character has to be dropped without disturbing the forty already
            // there.
            edit->insertPlainText(QStringLiteral("y"));
            EXPECT_EQ(edit->toPlainText(), QString(40, u'x'));
            edit->setPlainText(QStringLiteral("full"));
            dlg.accept();
            return d.result();
        });
        EXPECT_TRUE(g_EditSFCElement(f.doc, f.Key(1, 0), nullptr));
    }
    EXPECT_EQ(f.At(1, 0)->GetComment(), QStringLiteral("full"));

    // Lines and empty cells have no dialog.
    {
        CScopedModalRunner runner;
        EXPECT_FALSE(g_EditSFCElement(f.doc, f.Key(3, 0), nullptr));
        EXPECT_TRUE(runner.Dialogs().isEmpty());
    }
    // The accepted edits are undone one by one, and the snapshot must then match the one taken at
    // the start, addresses and comments included.
    while (f.doc.CanUndo())
        f.doc.Undo();
    EXPECT_EQ(f.doc.GetSFCData()->Snapshot(), before);
}

TEST(SFCDialogs, AddressFormRefusesLettersAndJumpTargets)
{
    DlgFixture f;
    // With the address form letters cannot be typed; with the symbol form they can.
    QGuiApplication::clipboard()->setText(QStringLiteral("77"));
    // The two passes send the same keys. The address form keeps the 3 and gives "S3"; the symbol
    // form also takes the letters and the pasted 77 and gives "Sab377". The # is refused in both.
    for (bool symbol : {false, true}) {
        f.env.showSymbol = symbol;
        // The dialog is built here and not by g_EditSFCElement, so its field can still be read
        // after DoModal has returned.
        CSFCInputDlg dlg(f.doc, 1, 1, QStringLiteral("S21"), QString());
        CScopedModalRunner runner([&](QDialog&) {
            dlg.StepField()->clear();
            TypeKeys(dlg.StepField(), QStringLiteral("ab3#"));
            // Ctrl+V arrives as a character: refused in the address form.
            QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
            QCoreApplication::sendEvent(dlg.StepField(), &paste);
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.StepField()->text(), symbol ? QStringLiteral("Sab377") : QStringLiteral("S3"));
    }

    // A new jump: S0 without the setting; with it the dialog asks (adding mode, S0 offered).
    QString target;
    // showSymbol is still true from the loop's last pass, but jumpDialog is false, so the target
    // comes back without a dialog.
    EXPECT_TRUE(g_AskSFCJumpTarget(f.doc, nullptr, target));
    EXPECT_EQ(target, QStringLiteral("S0"));
    f.env.showSymbol = false;
    f.env.jumpDialog = true;
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto& dlg = dynamic_cast<CSFCInputDlg&>(d);
            EXPECT_EQ(dlg.StepField()->text(), QStringLiteral("S0"));
            EXPECT_EQ(d.windowTitle(), g_LoadString(62692));
            // The entry goes through the same reading as typed text: S0021 loses its zeros and the
            // caller gets S21.
            dlg.StepField()->setText(QStringLiteral("S0021"));
            d.accept();
            return d.result();
        });
        EXPECT_TRUE(g_AskSFCJumpTarget(f.doc, nullptr, target));
    }
    EXPECT_EQ(target, QStringLiteral("S21"));
}
