// The instruction-list editor through its real view: lines typed key by key, the caret leaving
// them, the verdict shown by marker, colour and call tip, the normal form, undo and bookmarks.
#include "editors/text/ilview.h"
#include "editors/text/tests/texttestutil.h"
#include "editors/text/textctrl.h"
#include "editors/text/textsearch.h"
#include "editors/text/textdoc.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/archive.h"
#include "platform/core/strings.h"
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

using texttest::Key;
using texttest::Model;
using texttest::Type;
using S = QsciScintillaBase;

namespace {

struct ILViewTest : ::testing::Test {
    Model model;
    CILDoc doc;
    CILView* view = nullptr;
    CGCMTextCtrl* ctrl = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(model.Ok());
        CResourceCenter::Instance()->Remove(QStringLiteral("bLineNumber"));
        view = new CILView;
        view->SetDocument(&doc);
        view->SetModel(model.il, model.keywords);
        view->OnInitialUpdate();
        view->resize(640, 400);
        view->show();
        ctrl = view->GetCtrl();
        ctrl->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        doc.RemoveView(view);
        delete view;
    }
    QString Line(int line) const { return ctrl->LineText(line); }
    int State(int line) const { return ctrl->GetLineCheckState(line); }
    int StyleAt(int line, int column) const { return int(ctrl->SendScintilla(S::SCI_GETSTYLEAT, ctrl->LineStart(line) + column)); }
    void Dwell(int line)
    {
        const int pos = ctrl->LineStart(line);
        emit ctrl->SCN_DWELLSTART(pos, 0, 0);
    }
    void SetText(const QString& t)
    {
        ctrl->SetTextQuiet(t.toUtf8());
        ctrl->SendScintilla(S::SCI_EMPTYUNDOBUFFER);
        view->ResetCaretTracking();
        ctrl->SetCaret(0);
        view->ColouriseAll();
    }
};

QString Message(const char* key, const QString& text, int number = -1)
{
    QStringList args{text};
    if (number != -1)
        args << QString::number(number);
    return CErrorCenter::GetMessageW(QString::fromLatin1(key), args);
}

}  // namespace

// The line the caret leaves is judged while typing: a table of typed lines with their verdict,
// the messages the call tip shows and the text the line is rewritten to.
TEST_F(ILViewTest, EachLineIsVerifiedWhenTheCaretLeavesIt)
{
    struct Case {
        const char* typed;
        const char* key;       // first message key; "" for a valid line
        const char* keyText;   // the message's first argument
        int keyNumber;         // its second argument, -1 for none
        const char* stands;    // the line as it stands after the caret left it
    } cases[] = {
        {"ld x0 //start", "", "", -1, "LD\t\t X0                         //start"},
        {"out y0", "", "", -1, "OUT\t\t Y0"},
        {"mov k10,d0", "", "", -1, "MOV\t\t K10 D0"},
        {"ldx x0", "E0001", "LDX", -1, "ldx x0"},
        {"mov k10", "E2101", "MOV", 2, "mov k10"},
        {"out x0", "E2102", "x0", 1, "out x0"},
        {"ld x9999", "E2103", "x9999", 1, "ld x9999"},
        {"mov k99999 d0", "E2105", "k99999", 1, "mov k99999 d0"},
        {"ld speed", "E2107", "speed", 1, "ld speed"},
        {"   // a comment", "", "", -1, "// a comment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetText(QString());
        QApplication::processEvents();
        Type(ctrl, QString::fromUtf8(c.typed));
        EXPECT_EQ(State(0), 1) << "the caret line is not judged yet";
        Key(ctrl, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(ctrl->CaretLine(), 1);
        EXPECT_EQ(Line(0), QString::fromUtf8(c.stands));
        const bool valid = !*c.key;
        EXPECT_EQ(State(0), valid ? 1 : 2);
        Dwell(0);
        if (valid) {
            EXPECT_TRUE(view->LastTipText().isEmpty());
        } else {
            EXPECT_TRUE(view->LastTipText().startsWith(Message(c.key, QString::fromUtf8(c.keyText), c.keyNumber)))
                << view->LastTipText().toStdString();
            EXPECT_EQ(StyleAt(0, 0), emStyleError);
        }
        emit ctrl->SCN_DWELLEND(0, 0, 0);
    }
}

// Lines typed and rewritten into their normal form stand in columns on the screen: every
// operand list starts at one x, every comment at another, whatever the mnemonic's letters.
TEST_F(ILViewTest, FormattedLinesLineTheirOperandsAndCommentsUp)
{
    // The editor's face as the program names it ("宋体", which is not installed here).
    texttest::UseLanguage(2052);
    view->SetupStyles();
    g_SetStringTables({}, {});
    SetText(QString());
    QApplication::processEvents();
    Type(ctrl, QStringLiteral("ld x1 //a\nout y0 //b\nmov k1 d0\nld>= d10 k200 //c\ncnt c0 k100\n"));
    QApplication::processEvents();
    ASSERT_EQ(Line(0), QStringLiteral("LD\t\t X1                         //a"));
    ASSERT_EQ(Line(1), QStringLiteral("OUT\t\t Y0                         //b"));
    auto x = [this](int line, const QString& at) {
        const int column = int(Line(line).left(Line(line).indexOf(at)).toUtf8().size());
        return int(ctrl->SendScintilla(S::SCI_POINTXFROMPOSITION, 0, long(ctrl->LineStart(line) + column)));
    };
    const int operands = x(0, QStringLiteral("X1"));
    for (const auto& [line, operand] : {std::pair{1, "Y0"}, {2, "K1"}, {3, "D10"}, {4, "C0"}})
        EXPECT_EQ(x(line, QString::fromLatin1(operand)), operands) << Line(line).toStdString();
    EXPECT_EQ(x(1, QStringLiteral("//b")), x(0, QStringLiteral("//a")));
    EXPECT_EQ(x(3, QStringLiteral("//c")), x(0, QStringLiteral("//a")));
}

TEST_F(ILViewTest, MovingWithinALineJudgesNothingAndTheColumnIsKept)
{
    SetText(QStringLiteral("ld x0\nout y0"));
    ctrl->SetCaret(3);
    QApplication::processEvents();
    Key(ctrl, Qt::Key_Right);
    EXPECT_EQ(Line(0), QStringLiteral("ld x0"));
    Key(ctrl, Qt::Key_Down);
    EXPECT_EQ(Line(0), QStringLiteral("LD\t\t X0"));
    EXPECT_EQ(ctrl->CaretLine(), 1);
    EXPECT_EQ(ctrl->Caret() - ctrl->LineStart(1), 4) << "the caret keeps its column in the new line";
}

TEST_F(ILViewTest, TypingAWordABlankAndAWordGivesThreeUndoSteps)
{
    SetText(QString());
    Type(ctrl, QStringLiteral("LD X0"));
    view->Undo();
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("LD "));
    view->Undo();
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("LD"));
    view->Undo();
    EXPECT_EQ(ctrl->GetText(), QString());
}

// The rewrite of a line the user changed belongs to the change: whether the caret leaves the
// line by Enter, an arrow key or a click, one Ctrl+Z takes back the change with the layout it
// caused (an Enter gives back the line as typed), and one Ctrl+Y puts both in again.
TEST_F(ILViewTest, OneUndoTakesBackAChangeWithTheRewriteItCaused)
{
    struct Case {
        const char* what;
        const char* text;
        int line;            // the caret goes to the end of this line
        const char* typed;   // "\n" is Enter
        int leave;           // a key that leaves the line, 0 for a click on the last line, -1 for none
        const char* edited;  // the text after the edit
        const char* undone;  // after one Ctrl+Z
        int redoneLine;      // the caret's line after Ctrl+Y
    } cases[] = {
        {"Enter", "LD\t\t X0\n\nEND", 1, "out y0\n", -1, "LD\t\t X0\nOUT\t\t Y0\n\nEND", "LD\t\t X0\nout y0\nEND", 2},
        {"Down", "ld x0\nOUT\t\t Y0", 0, "1", Qt::Key_Down, "LD\t\t X01\nOUT\t\t Y0", "ld x0\nOUT\t\t Y0", 0},
        {"Up", "LD\t\t X0\nOUT\t\t Y0", 1, "//b", Qt::Key_Up, "LD\t\t X0\nOUT\t\t Y0                         //b",
         "LD\t\t X0\nOUT\t\t Y0", 1},
        {"a click", "LD\t\t X0\nOUT\t\t Y0", 0, "//a", 0, "LD\t\t X0                         //a\nOUT\t\t Y0",
         "LD\t\t X0\nOUT\t\t Y0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetText(QString::fromUtf8(c.text));
        ctrl->SetCaret(ctrl->LineEnd(c.line));
        QApplication::processEvents();
        Type(ctrl, QString::fromUtf8(c.typed));
        if (c.leave > 0) {
            Key(ctrl, c.leave);
        } else if (c.leave == 0) {
            const long pos = ctrl->LineStart(ctrl->LineCount() - 1);
            const QPoint at(int(ctrl->SendScintilla(S::SCI_POINTXFROMPOSITION, 0, pos)) + 2,
                            int(ctrl->SendScintilla(S::SCI_POINTYFROMPOSITION, 0, pos)) + 3);
            QTest::mouseClick(ctrl->viewport(), Qt::LeftButton, {}, at);
        }
        QApplication::processEvents();
        ASSERT_EQ(ctrl->GetText(), QString::fromUtf8(c.edited));
        Key(ctrl, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(ctrl->GetText(), QString::fromUtf8(c.undone));
        Key(ctrl, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(ctrl->GetText(), QString::fromUtf8(c.edited));
        EXPECT_EQ(ctrl->CaretLine(), c.redoneLine);
        Key(ctrl, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(ctrl->GetText(), QString::fromUtf8(c.undone)) << "the redone change undoes as one step again";
    }
}

// A line the caret only passes through is rewritten in a step of its own: its undo leaves the
// user's change before it in place.
TEST_F(ILViewTest, TheRewriteOfALineTheUserDidNotChangeIsAStepOfItsOwn)
{
    SetText(QStringLiteral("LD\t\t X0\nld x1\nEND"));
    ctrl->SetCaret(ctrl->LineEnd(0));
    QApplication::processEvents();
    Type(ctrl, QStringLiteral("//a"));
    Key(ctrl, Qt::Key_Down);
    Key(ctrl, Qt::Key_Down);
    const QString commented = QStringLiteral("LD\t\t X0                         //a");
    ASSERT_EQ(ctrl->GetText(), commented + QStringLiteral("\nLD\t\t X1\nEND"));
    view->Undo();
    EXPECT_EQ(ctrl->GetText(), commented + QStringLiteral("\nld x1\nEND"));
    view->Undo();
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("LD\t\t X0\nld x1\nEND"));
}

// A replacement from the find sheet and the rewrite of its line undo as one step.
TEST_F(ILViewTest, OneUndoTakesBackAReplacementWithItsRewrite)
{
    const QString text = QStringLiteral("LD\t\t M0\nOUT\t\t M1");
    SetText(text);
    tagFindOptions o;
    o.find = QStringLiteral("M0");
    ASSERT_TRUE(view->FindNext(o, TRUE, TRUE));
    view->ReplaceCurrent(o, QStringLiteral("s0"), TRUE);
    ASSERT_EQ(Line(0), QStringLiteral("LD\t\t S0"));
    view->Undo();
    EXPECT_EQ(ctrl->GetText(), text);
    view->Redo();
    EXPECT_EQ(Line(0), QStringLiteral("LD\t\t S0"));
}

TEST_F(ILViewTest, UndoVerifiesTheLinesItTouchesWithoutRewritingThem)
{
    SetText(QStringLiteral("ld x0\nout y0"));
    ctrl->SetCaret(ctrl->LineEnd(1));
    QApplication::processEvents();
    // Spoil line 1 and leave it: it is marked.
    Type(ctrl, QStringLiteral("x"));
    Key(ctrl, Qt::Key_Up);
    EXPECT_EQ(State(1), 2);
    // Undo brings the valid line back: verified (mark gone) but left as it was typed.
    view->Undo();
    EXPECT_EQ(Line(1), QStringLiteral("out y0"));
    EXPECT_EQ(State(1), 1);
    EXPECT_EQ(StyleAt(1, 0), emStyleKeyword);
}

// A paste judges the lines it ends with a line feed and puts them in their normal form, the start
// of the line it was pasted into included; it undoes and redoes as one step, the verdicts with it.
TEST_F(ILViewTest, PasteChecksAndNormalisesTheLinesItAddsInOneUndoStep)
{
    struct Case {
        const char* what;
        const char* text;
        int anchor, caret;  // the selection the paste replaces
        const char* clip;
        const char* pasted;  // the text after the paste
        QList<int> failed;   // its lines marked failed
        int caretLine, caretColumn;
        QList<int> failedUndone;  // the lines marked failed once the paste is undone
    } cases[] = {
        {"before the last line", "end", 0, 0, "ld x0\nout x0\nand m0\n", "LD\t\t X0\nout x0\nAND\t\t M0\nend", {1}, 3, 0, {}},
        {"into a line being typed", "ld ", 3, 3, "x0\nout y0", "LD\t\t X0\nout y0", {}, 1, 6, {0}},
        {"over a selected line", "ld x1\nld x2\nld x3", 6, 11, "out y0\r\nout y1", "ld x1\nOUT\t\t Y0\nout y1\nld x3", {}, 2, 6, {}},
    };
    auto failed = [this] {
        QList<int> lines;
        for (int line = 0; line < ctrl->LineCount(); ++line)
            if (State(line) == 2)
                lines << line;
        return lines;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetText(QString::fromUtf8(c.text));
        ctrl->SetSelection(c.anchor, c.caret);
        QApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        view->Paste();
        EXPECT_EQ(ctrl->GetText(), QString::fromUtf8(c.pasted));
        EXPECT_EQ(failed(), c.failed);
        EXPECT_EQ(ctrl->CaretLine(), c.caretLine);
        EXPECT_EQ(ctrl->Caret() - ctrl->LineStart(c.caretLine), c.caretColumn);
        view->Undo();
        EXPECT_EQ(ctrl->GetText(), QString::fromUtf8(c.text));
        EXPECT_EQ(failed(), c.failedUndone);
        view->Redo();
        EXPECT_EQ(ctrl->GetText(), QString::fromUtf8(c.pasted));
        EXPECT_EQ(failed(), c.failed);
        for (int line : c.failed)
            EXPECT_EQ(StyleAt(line, 0), emStyleError);
    }
}

// A column (copied from a rectangular selection) pasted through the view goes in exactly where the
// control's own rectangular paste puts it: each part at its line's place nearest the caret's
// distance from the line start (inside tabs and wide characters too), short lines filled with
// spaces, an empty part left alone at a short line's end, and lines added below the text. Lines
// that are no instructions keep their text, so the two texts compare as they are.
TEST_F(ILViewTest, AColumnPasteGoesInWhereTheControlsOwnRectangularPastePutsIt)
{
    struct Case {
        const char* what;
        const char* text;
        int line, column;     // the caret
        const char* column_;  // the column's lines, copied as a rectangle
    } cases[] = {
        {"at the lines' start", "abc\ndef\nghi", 0, 0, "12\n34\n56"},
        {"short and empty lines filled", "abcdefgh\nab\n\nabcdefgh", 0, 6, "12\n34\n56\n78"},
        {"an empty part at a short line", "abcdefgh\nab\nabcdefgh", 0, 6, "12\n\n56"},
        {"beyond the text's end", "abcdefgh\nabcdefgh", 0, 4, "12\n34\n\n56\n78"},
        {"inside tabs", "ab\tcd\ta\nabcdef\n\t\tx\na\tb", 0, 4, "1\n2\n3\n4"},
        {"wide characters", "abcdef\n\u4e2d\u6587\u5b57xyz\n\u4e2d", 0, 3, "12\n34\n56"},
    };
    // A second view of the same kind, whose control pastes the column itself.
    CILDoc otherDoc;
    auto* other = new CILView;
    other->SetDocument(&otherDoc);
    other->SetModel(model.il, model.keywords);
    other->OnInitialUpdate();
    other->resize(640, 400);
    other->show();
    CGCMTextCtrl* own = other->GetCtrl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The column copied from a rectangle over its lines, as Alt+Shift selects one.
        const QStringList parts = QString::fromUtf8(c.column_).split(u'\n');
        qsizetype widest = 0;
        for (const QString& part : parts)
            widest = std::max(widest, part.size());
        own->SetTextQuiet(QString::fromUtf8(c.column_).toUtf8());
        own->SendScintilla(S::SCI_SETVIRTUALSPACEOPTIONS, long(S::SCVS_RECTANGULARSELECTION));
        own->SendScintilla(S::SCI_SETRECTANGULARSELECTIONANCHOR, 0L);
        own->SendScintilla(S::SCI_SETRECTANGULARSELECTIONCARET, long(own->LineStart(int(parts.size()) - 1)));
        own->SendScintilla(S::SCI_SETRECTANGULARSELECTIONCARETVIRTUALSPACE, long(widest));
        own->SendScintilla(S::SCI_COPY);
        own->SendScintilla(S::SCI_SETVIRTUALSPACEOPTIONS, long(S::SCVS_NONE));
        bool rectangular = false;
        QByteArray clip;
        ASSERT_TRUE(own->ClipboardText(clip, rectangular));
        ASSERT_TRUE(rectangular);

        SetText(QString::fromUtf8(c.text));
        ctrl->SetCaret(ctrl->LineStart(c.line) + c.column);
        view->Paste();
        own->SetTextQuiet(QByteArray(c.text));
        own->SetCaret(own->LineStart(c.line) + c.column);
        own->SendScintilla(S::SCI_PASTE);
        EXPECT_NE(own->GetText(), QString::fromUtf8(c.text));
        EXPECT_EQ(ctrl->GetText(), own->GetText());
        EXPECT_EQ(ctrl->Caret(), own->Caret());
        view->Undo();
        EXPECT_EQ(ctrl->GetText(), QString::fromUtf8(c.text)) << "one undo takes the column back";
    }
    otherDoc.RemoveView(other);
    delete other;
}

// The line the caret leaves while the user's selection stands is rewritten in its normal form and
// stays in the selection: typing then replaces all the selection covered.
TEST_F(ILViewTest, ARewrittenLineStaysInTheSelectionTheUserMade)
{
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* selected;
        const char* after;  // the text once "LD M7" is typed
    } cases[] = {
        {"select all", Qt::Key_A, Qt::ControlModifier, "ld x0\nLD\t\t M5", "LD M7"},
        {"shift and up", Qt::Key_Up, Qt::ShiftModifier, "\nLD\t\t M5", "ld x0LD M7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetText(QStringLiteral("ld x0\n"));
        ctrl->SetCaret(ctrl->Length());
        QApplication::processEvents();
        Type(ctrl, QStringLiteral("ld m5"));
        Key(ctrl, c.key, c.modifiers);
        const QByteArray text = ctrl->Utf8();
        EXPECT_EQ(text.mid(ctrl->SelectionStart(), ctrl->SelectionEnd() - ctrl->SelectionStart()), QByteArray(c.selected));
        Type(ctrl, QStringLiteral("LD M7"));
        EXPECT_EQ(ctrl->GetText(), QString::fromUtf8(c.after));
    }
}

TEST_F(ILViewTest, TogglingABookmarkTwiceLeavesTheDocumentUnmodified)
{
    SetText(QStringLiteral("ld x0\nout y0"));
    ctrl->SetModified(FALSE);
    ctrl->SetCaret(ctrl->LineStart(1));
    view->ToggleBookmark();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ctrl->GetBookmarks(), QList<int>{1});
    view->ToggleBookmark();
    EXPECT_FALSE(doc.IsModified());
    // Next and previous bookmark move the caret and select the line.
    view->ToggleBookmark();
    ctrl->SetCaret(0);
    view->NextBookmark();
    EXPECT_EQ(ctrl->CaretLine(), 1);
    view->ClearBookmarks();
    EXPECT_TRUE(ctrl->GetBookmarks().isEmpty());
}

// Replace All puts runs of changed lines in as one change each: every bookmark stays on its own
// line, through the replacement, its undo and its redo.
TEST_F(ILViewTest, ReplaceAllKeepsEachBookmarkOnItsLineThroughUndoAndRedo)
{
    QStringList lines;
    for (int i = 0; i < 600; ++i)
        lines << (i % 2 ? QStringLiteral("OUT\t\t M%1").arg(i) : QStringLiteral("LD\t\t M%1").arg(i));
    SetText(lines.join(u'\n'));
    const QList<int> marked{3, 255, 256, 300, 599};
    for (int line : marked) {
        ctrl->SetCaret(ctrl->LineStart(line));
        view->ToggleBookmark();
    }
    // The marks the margin shows and Next Bookmark walks.
    const auto shown = [&] {
        QList<int> out;
        for (long line = ctrl->SendScintilla(S::SCI_MARKERNEXT, 0, 1 << CGCMTextCtrl::nBookmarkMarker); line >= 0;
             line = ctrl->SendScintilla(S::SCI_MARKERNEXT, line + 1, 1 << CGCMTextCtrl::nBookmarkMarker))
            out << int(line);
        return out;
    };
    ASSERT_EQ(shown(), marked);
    ctrl->SetCaret(0);
    tagFindOptions o;
    o.find = QStringLiteral("M");
    o.matchCase = true;
    EXPECT_EQ(view->ReplaceAll(o, QStringLiteral("S")), 600);
    EXPECT_EQ(Line(300), QStringLiteral("LD\t\t S300"));
    EXPECT_EQ(shown(), marked);
    view->Undo();
    EXPECT_EQ(Line(300), QStringLiteral("LD\t\t M300"));
    EXPECT_EQ(shown(), marked);
    view->Redo();
    EXPECT_EQ(Line(599), QStringLiteral("OUT\t\t S599"));
    EXPECT_EQ(shown(), marked);
    // Each line holds its mark once: toggling takes it away.
    ctrl->SetCaret(ctrl->LineStart(256));
    view->ToggleBookmark();
    EXPECT_EQ(shown(), (QList<int>{3, 255, 300, 599}));
}

TEST_F(ILViewTest, LineNumberMarginGrowsWithTheDigitsOfTheLineCount)
{
    CResourceCenter::Instance()->SetInt(QStringLiteral("bLineNumber"), 1);
    auto width = [&] { return ctrl->SendScintilla(S::SCI_GETMARGINWIDTHN, 0); };
    SetText(QString(7, u'\n'));  // 8 lines: 8 + 1 has one digit
    view->UpdateLineNumberMargin();
    const long one = width();
    EXPECT_GT(one, 0);
    ctrl->SetCaret(ctrl->Length());
    Key(ctrl, Qt::Key_Return);  // 9 lines: 9 + 1 has two digits
    EXPECT_GT(width(), one);
    view->ToggleLineNumbers();
    EXPECT_EQ(width(), 0);
}

TEST_F(ILViewTest, ColoursFollowTheTokenClasses)
{
    SetText(QStringLiteral("// first\nLD X0 //启动\nMOV K10 D0"));
    EXPECT_EQ(StyleAt(1, 0), emStyleKeyword);
    EXPECT_EQ(StyleAt(1, 3), emStyleElement);
    EXPECT_EQ(StyleAt(1, 6), emStyleComment);
    EXPECT_EQ(StyleAt(2, 4), emStyleDecimal);
    EXPECT_EQ(StyleAt(0, 0), emStyleComment);
}

TEST_F(ILViewTest, ProtectedProgramShowsItsPlaceholderReadOnly)
{
    CILData data;
    data.SetText(QStringLiteral("LD X0"));
    QByteArray bytes;
    {
        CArchive ar(&bytes);
        data.Serialize(ar);
    }
    bytes.replace(11, 6, "QCRYPT");
    {
        CArchive ar(bytes);
        doc.Serialize(ar);
    }
    EXPECT_TRUE(doc.IsProtected());
    EXPECT_TRUE(ctrl->IsReadOnly());
    EXPECT_EQ(ctrl->GetText(), g_LoadString(62841));
    EXPECT_FALSE(doc.IsModified());
}
