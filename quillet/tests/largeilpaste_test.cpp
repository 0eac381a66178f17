// Many instruction-list lines pasted into the main program in the shown main window, with the
// user's keys: the window answers while the lines are judged and put in behind a progress window,
// and through the redo of the paste; the undo and the redo bring back each text whole with its
// verdicts. A paste cancelled while its lines are judged leaves the program as it was; a column
// pasted into every line of the program keeps the window answering too. Select all then typing
// replaces the whole text of the IL and data-block editors, the line being typed included.
//
// The programs are as small as shows the work in slices: the tests make every slice short
// (CBusyProgress::CScopedEager). How long a slice takes, and that it stays short at a hundred
// thousand lines, is measured in bench/text_bench.cpp.
#include "editors/text/dbview.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "mainframe/findsheet.h"
#include "mainframe/mainfrm.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/busyprogress.h"
#include "quillet/tests/progresswatch.h"
#include "quillet/tests/windowfixture.h"
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace quillettest;

namespace {

struct LargeILPaste : WindowFixture {
    LargeILPaste() { picturePrefix = QStringLiteral("large-il-paste"); }
    CGCMTextView* view = nullptr;
    CGCMTextCtrl* ctrl = nullptr;

    // The record's program in front with the keyboard.
    void Open(const tagFileProp& record)
    {
        view = OpenFocused<CGCMTextView>(record);
        ASSERT_TRUE(view);
        ctrl = view->GetCtrl();
        Settle();
    }
    // The main program of a new IL project (its text "END") in front, the caret at its start.
    void MainProgram()
    {
        ASSERT_TRUE(NewProjectIn(1));
        ASSERT_NO_FATAL_FAILURE(Open(Record(emFileIL, emPOUMain)));
        ASSERT_EQ(ctrl->GetText(), QStringLiteral("END"));
        Keys(Qt::Key_Home, Qt::ControlModifier);
    }
    void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(frame->windowHandle(), key, modifiers);
        Settle();
    }
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(frame->windowHandle(), *c);
        Settle();
    }
    // The lines on the clipboard: contacts and coils, with an output to an input at line 5.
    static void CopyLines(int count)
    {
        QStringList lines;
        lines.reserve(count);
        for (int i = 0; i < count; ++i)
            lines << (i == 5 ? QStringLiteral("out x0")
                             : i % 2 ? QStringLiteral("out m%1").arg(i % 1000) : QStringLiteral("ld x%1").arg(i % 8, 0, 8));
        QApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
    }
    QAction* Undo() const { return Action(ID_EDIT_UNDO); }
};


// The size of the large programs here: several slices of every phase of the work.
constexpr int kLines = 2000;

}  // namespace

TEST_F(LargeILPaste, TheWindowAnswersThroughThePasteAndItsRedo)
{
    ASSERT_NO_FATAL_FAILURE(MainProgram());
    CopyLines(kLines);
    quillettest::ProgressWatch paste;
    {
        const CBusyProgress::CScopedEager eager;
        paste.During([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_V, Qt::ControlModifier); });
    }
    Settle();
    EXPECT_GT(paste.looks, 0) << "the window answered while the paste ran";
    EXPECT_EQ(paste.texts, QStringList({QStringLiteral("正在检查粘贴的 %1 行…").arg(kLines),
                                        QStringLiteral("正在把 %1 行放入编辑器…").arg(kLines)}));
    ASSERT_EQ(ctrl->LineCount(), kLines + 1);
    EXPECT_EQ(ctrl->LineText(0), QStringLiteral("LD\t\t X0"));
    EXPECT_EQ(ctrl->LineText(kLines - 1), QStringLiteral("OUT\t\t M%1").arg((kLines - 1) % 1000));
    EXPECT_EQ(ctrl->LineText(5), QStringLiteral("out x0"));
    EXPECT_EQ(ctrl->GetLineCheckState(5), 2);
    EXPECT_EQ(ctrl->LineText(kLines), QStringLiteral("END"));
    EXPECT_EQ(ctrl->CaretLine(), kLines);
    const QString pasted = ctrl->GetText();

    // A click in the editor, then Ctrl+Z and Ctrl+Y once the window's commands have caught up.
    QTest::mouseClick(ctrl->viewport(), Qt::LeftButton, {}, QPoint(40, 5));
    Settle();
    ASSERT_TRUE(testutil::WaitFor([&] { return Undo()->isEnabled(); }));
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("END"));
    EXPECT_FALSE(view->GetDocument()->IsModified());
    ASSERT_TRUE(testutil::WaitFor([&] { return Action(ID_EDIT_REDO)->isEnabled(); }));
    quillettest::ProgressWatch redo;
    {
        const CBusyProgress::CScopedEager eager;
        redo.During([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_Y, Qt::ControlModifier); });
    }
    Settle();
    EXPECT_GT(redo.looks, 0) << "the window answered while the redone lines were judged";
    EXPECT_EQ(redo.texts, QStringList({QStringLiteral("正在检查恢复后改变的 %1 行…").arg(kLines)}));
    EXPECT_EQ(ctrl->GetText(), pasted);
    EXPECT_EQ(ctrl->GetLineCheckState(5), 2) << "the wrong line is marked again";
    EXPECT_EQ(ctrl->GetLineCheckState(6), 1);
    EXPECT_TRUE(view->GetDocument()->IsModified());
}

// Cancel while the pasted lines are judged: the program stays as it was, with nothing to undo.
TEST_F(LargeILPaste, ItsCancelButtonLeavesTheProgramAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(MainProgram());
    CopyLines(kLines);
    const CBusyProgress::CScopedEager eager;
    quillettest::ProgressWatch watch;
    bool asked = false;
    watch.act = [&](QDialog&, QPushButton& cancel) {
        if (asked || watch.looks < 3)
            return;
        asked = true;
        EXPECT_TRUE(cancel.isEnabled());
        QTest::mouseClick(&cancel, Qt::LeftButton);
    };
    watch.During([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_V, Qt::ControlModifier); });
    Settle();
    ASSERT_TRUE(asked);
    EXPECT_EQ(watch.texts, QStringList({QStringLiteral("正在检查粘贴的 %1 行…").arg(kLines)}));
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("END"));
    EXPECT_FALSE(view->GetDocument()->IsModified());
    EXPECT_FALSE(Undo()->isEnabled());
}

// Replace All over a long program, each line holding the text looked for, from the find sheet as
// the user fills it in: the window answers while the lines are replaced and judged, the count is
// told, and one Ctrl+Z brings the program back whole.
TEST_F(LargeILPaste, ReplaceAllOfManyMatchesKeepsTheWindowAnswering)
{
    ASSERT_NO_FATAL_FAILURE(MainProgram());
    // Contacts and coils of M, but for an output to an input at line 5.
    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        lines << (i == 5 ? QStringLiteral("OUT X0") : i % 2 ? QStringLiteral("OUT M%1").arg(i % 1000) : QStringLiteral("LD M%1").arg(i % 1000));
    QApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
    Keys(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(ctrl->LineCount(), kLines + 1);
    const QString pasted = ctrl->GetText();
    Keys(Qt::Key_Home, Qt::ControlModifier);
    Keys(Qt::Key_H, Qt::ControlModifier);
    auto* sheet = qobject_cast<CFindReplaceDlg*>(frame->GetFindReplaceSheet());
    ASSERT_TRUE(sheet && sheet->isVisible());
    auto* find = qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_FIND_TEXT));
    auto* with = qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_TEXT));
    ASSERT_TRUE(find && with);
    find->selectAll();
    QTest::keyClicks(find, QStringLiteral("m"));
    with->selectAll();
    QTest::keyClicks(with, QStringLiteral("s"));
    (*prompt)->Clear();
    quillettest::ProgressWatch watch;
    {
        const CBusyProgress::CScopedEager eager;
        watch.During([&] {
            QTest::mouseClick(qobject_cast<QPushButton*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_ALL)), Qt::LeftButton);
        });
    }
    EXPECT_GT(watch.looks, 0) << "the window answered while the lines were replaced and judged";
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62272});
    ASSERT_FALSE((*prompt)->Records().empty());
    const QString told = (*prompt)->Records().back().text;
    EXPECT_TRUE(told.contains(QString::number(kLines - 1))) << told.toStdString();
    // Each line was judged after its replacement: a valid one is in its normal form.
    EXPECT_EQ(ctrl->LineText(0), QStringLiteral("LD\t\t S0"));
    EXPECT_EQ(ctrl->LineText(kLines - 1), QStringLiteral("OUT\t\t S%1").arg((kLines - 1) % 1000));
    EXPECT_EQ(ctrl->GetLineCheckState(5), 2) << "the wrong line stays marked";
    EXPECT_EQ(ctrl->LineCount(), kLines + 1);
    sheet->hide();
    ctrl->setFocus();
    Settle();
    ASSERT_TRUE(testutil::WaitFor([&] { return Undo()->isEnabled(); }));
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ctrl->GetText(), pasted) << "one undo takes the whole Replace All back";
}

// Replace All cancelled while the replaced lines are judged: the program stays as it was, with
// nothing new to undo.
TEST_F(LargeILPaste, ReplaceAllCancelledLeavesTheProgramAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(MainProgram());
    CopyLines(kLines);
    Keys(Qt::Key_V, Qt::ControlModifier);
    const QString pasted = ctrl->GetText();
    Keys(Qt::Key_H, Qt::ControlModifier);
    auto* sheet = qobject_cast<CFindReplaceDlg*>(frame->GetFindReplaceSheet());
    ASSERT_TRUE(sheet);
    auto* find = qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_FIND_TEXT));
    auto* with = qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_TEXT));
    find->selectAll();
    QTest::keyClicks(find, QStringLiteral("M"));
    with->selectAll();
    QTest::keyClicks(with, QStringLiteral("S"));
    (*prompt)->Clear();
    const CBusyProgress::CScopedEager eager;
    quillettest::ProgressWatch watch;
    bool asked = false;
    watch.act = [&](QDialog&, QPushButton& cancel) {
        if (asked || watch.looks < 3)
            return;
        asked = true;
        QTest::mouseClick(&cancel, Qt::LeftButton);
    };
    watch.During([&] {
        QTest::mouseClick(qobject_cast<QPushButton*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_ALL)), Qt::LeftButton);
    });
    Settle();
    ASSERT_TRUE(asked);
    EXPECT_EQ(ctrl->GetText(), pasted);
    EXPECT_TRUE((*prompt)->Ids().empty()) << "no count is told for a Replace All that did not happen";
    sheet->hide();
    ctrl->setFocus();
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("END")) << "the undo after the cancel takes back the paste, not a replacement";
}

// A long program opened from its file, then Ctrl+End: the end of the program comes into view and
// every line is coloured and judged, the wrong one marked. The longest the window waits while a
// program of a hundred thousand lines is coloured is measured in bench/text_bench.cpp
// (ILReplaceAndColourRatio).
TEST_F(LargeILPaste, CtrlEndInALongProgramColoursAndJudgesEveryLine)
{
    ASSERT_TRUE(NewProjectIn(1));
    QStringList lines;
    lines.reserve(kLines + 1);
    for (int i = 0; i < kLines; ++i)
        lines << (i == 5 ? QStringLiteral("OUT\t\t X0")
                         : i % 2 ? QStringLiteral("OUT\t\t M%1").arg(i % 1000) : QStringLiteral("LD\t\t X%1").arg(i % 8, 0, 8));
    lines << QStringLiteral("END");
    ASSERT_NO_FATAL_FAILURE(Write(Record(emFileIL, emPOUMain), lines));
    ASSERT_NO_FATAL_FAILURE(Open(Record(emFileIL, emPOUMain)));
    ASSERT_EQ(ctrl->LineCount(), kLines + 1);
    QTest::keyClick(frame->windowHandle(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ctrl->CaretLine(), kLines);
    // The whole text is coloured and judged, the wrong line marked.
    ASSERT_TRUE(testutil::WaitFor([&] { return ctrl->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) >= ctrl->Length(); }, 600000));
    ASSERT_TRUE(testutil::WaitFor([&] { return ctrl->GetLineCheckState(5) == 2; }, 600000));
    EXPECT_EQ(ctrl->GetLineCheckState(6), 1);
    EXPECT_FALSE(view->GetDocument()->IsModified());
}

// A rectangular paste of many lines is judged behind the progress window, whose Cancel leaves the
// program as it was.
TEST_F(LargeILPaste, ARectangularPasteCanBeCancelled)
{
    ASSERT_NO_FATAL_FAILURE(MainProgram());
    CopyLines(kLines);
    Keys(Qt::Key_V, Qt::ControlModifier);
    const QString pasted = ctrl->GetText();
    // A column of the operands, selected with Alt+Shift and the arrows, copied and pasted at the
    // end of the first line.
    Keys(Qt::Key_Home, Qt::ControlModifier);
    Keys(Qt::Key_End);
    for (int i = 0; i < 2; ++i)
        Keys(Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    ctrl->SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONCARET, long(ctrl->LineStart(kLines * 3 / 4) + 2));
    Settle();
    ASSERT_TRUE(ctrl->SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE));
    Keys(Qt::Key_C, Qt::ControlModifier);
    Keys(Qt::Key_Home, Qt::ControlModifier);
    const CBusyProgress::CScopedEager eager;
    quillettest::ProgressWatch watch;
    bool asked = false;
    watch.act = [&](QDialog&, QPushButton& cancel) {
        if (asked || watch.looks < 3 || !cancel.isEnabled())
            return;
        asked = true;
        QTest::mouseClick(&cancel, Qt::LeftButton);
    };
    watch.During([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_V, Qt::ControlModifier); });
    Settle();
    ASSERT_TRUE(asked) << "the progress window offered Cancel";
    EXPECT_EQ(ctrl->GetText(), pasted);
}

// A column copied with Alt+Shift over a long program and pasted at its start: the window answers
// while the control puts the column in and while the changed lines are judged and marked, every
// line takes its part of the column, and one Ctrl+Z takes it all back.
TEST_F(LargeILPaste, ARectangularPasteOfManyLinesKeepsTheWindowAnswering)
{
    ASSERT_NO_FATAL_FAILURE(MainProgram());
    CopyLines(kLines);
    Keys(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(ctrl->LineCount(), kLines + 1);
    const QString pasted = ctrl->GetText();
    Keys(Qt::Key_Home, Qt::ControlModifier);
    Keys(Qt::Key_End);
    for (int i = 0; i < 2; ++i)
        Keys(Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    // The operands' first two characters, down to the last line ("OUT\t\t M999").
    ctrl->SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONCARET, long(ctrl->LineEnd(kLines - 1) - 4));
    Settle();
    ASSERT_TRUE(ctrl->SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE));
    Keys(Qt::Key_C, Qt::ControlModifier);
    Keys(Qt::Key_Home, Qt::ControlModifier);
    quillettest::ProgressWatch watch;
    {
        const CBusyProgress::CScopedEager eager;
        watch.During([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_V, Qt::ControlModifier); });
    }
    Settle();
    EXPECT_GT(watch.looks, 0) << "the window answered while the column went in";
    ASSERT_EQ(ctrl->LineCount(), kLines + 1);
    // Each line starts with its own part of the column, and is marked wrong.
    EXPECT_EQ(ctrl->LineText(0), QStringLiteral("X0LD\t\t X0"));
    EXPECT_EQ(ctrl->LineText(1), QStringLiteral("M1OUT\t\t M1"));
    EXPECT_EQ(ctrl->LineText(kLines - 1), QStringLiteral("M9OUT\t\t M999"));
    EXPECT_EQ(ctrl->GetLineCheckState(kLines - 1), 2);
    EXPECT_EQ(ctrl->LineText(kLines), QStringLiteral("END"));
    EXPECT_TRUE(view->GetDocument()->IsModified());
    ASSERT_TRUE(testutil::WaitFor([&] { return Undo()->isEnabled(); }));
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ctrl->GetText(), pasted) << "one undo takes the whole column back";
}

// A line being typed (no Enter) below the program, select all, and a new line typed: it is all
// the text there is, in the IL editor and in the data-block editor.
struct TextSelectAll : LargeILPaste {};

TEST_F(TextSelectAll, ThenTypingReplacesTheLineBeingTypedToo)
{
    ASSERT_TRUE(NewProjectIn(1));
    struct Case {
        int type, kind;
        const char* typing;
        const char* typed;
    } cases[] = {
        {emFileIL, emPOUMain, "LD M5", "LD M7"},
        {emFileIL, emPOUSubroutine, "OUT Y3", "SRET"},
        {emFileDB, emPOUNone, "D0 5", "D1 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typing);
        ASSERT_NO_FATAL_FAILURE(Open(Record(c.type, c.kind)));
        Keys(Qt::Key_End, Qt::ControlModifier);
        Keys(Qt::Key_Return);
        Type(c.typing);
        Keys(Qt::Key_A, Qt::ControlModifier);
        Type(c.typed);
        EXPECT_EQ(ctrl->GetText(), QString::fromLatin1(c.typed));
    }
}

// The progress window of a large IL paste over the main window, in each language.
using LargeILPastePictures = PicturesIn<LargeILPaste>;

TEST_P(LargeILPastePictures, TheProgressWindow)
{
    ASSERT_NO_FATAL_FAILURE(MainProgram());
    CopyLines(kLines);
    const CBusyProgress::CScopedEager eager;
    EXPECT_TRUE(quillettest::ProgressSeenDuringPaste(frame->windowHandle(), [&](QDialog& window) {
        SaveLanguagePicture(window, pictures, QStringLiteral("large-il-paste-progress-") + lang);
        Picture(QStringLiteral("behind-progress"));
    }));
}
INSTANTIATE_TEST_SUITE_P(Languages, LargeILPastePictures, ::testing::Values(2052, 1033));
