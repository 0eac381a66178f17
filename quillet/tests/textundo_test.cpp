// Undo and redo in the instruction-list editor of the shown main window, by the user's keys: each
// change the user types goes back with one Ctrl+Z, the layout the editor gave the line it left
// included, and comes again with one Ctrl+Y or Ctrl+Shift+Z.
#include "editors/text/textctrl.h"
#include "editors/text/textview.h"
#include "mainframe/mainfrm.h"
#include "quillet/tests/windowfixture.h"
#include <QApplication>
#include <QTest>

using namespace quillettest;

namespace {

struct TextUndo : WindowFixture {
    CGCMTextView* view = nullptr;
    CGCMTextCtrl* ctrl = nullptr;

    // The main program of a new IL project, written with these lines, in front with the keys.
    void OpenMain(const QStringList& lines)
    {
        ASSERT_TRUE(NewProjectIn(1));
        ASSERT_NO_FATAL_FAILURE(Write(Record(emFileIL, emPOUMain), lines));
        view = OpenFocused<CGCMTextView>(Record(emFileIL, emPOUMain));
        ASSERT_TRUE(view);
        ctrl = view->GetCtrl();
        Settle();
        ASSERT_EQ(ctrl->GetText(), lines.join(u'\n'));
    }
    void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(frame->windowHandle(), key, modifiers);
        Settle();
    }
    void Type(const QString& text)
    {
        ASSERT_EQ(QApplication::focusWidget(), ctrl);
        QTest::keyClicks(ctrl, text);
        Settle();
    }
};

// A comment typed behind each of two lines, each line left by Down, which lays it out: two Ctrl+Z
// give back the program as it was, Ctrl+Y and Ctrl+Shift+Z put the two changes in again.
TEST_F(TextUndo, TwoChangesGoBackWithTwoUndosAndComeAgainWithTwoRedos)
{
    ASSERT_NO_FATAL_FAILURE(OpenMain({QStringLiteral("LD\t\t X0"), QStringLiteral("OUT\t\t Y0"), QStringLiteral("END")}));
    const QString original = ctrl->GetText();
    Keys(Qt::Key_Home, Qt::ControlModifier);
    Keys(Qt::Key_End);
    ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("//start")));
    Keys(Qt::Key_Down);
    const QString first = ctrl->GetText();
    ASSERT_EQ(ctrl->LineText(0), QStringLiteral("LD\t\t X0                         //start")) << "the line left is laid out";
    Keys(Qt::Key_End);
    ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("//motor")));
    Keys(Qt::Key_Down);
    const QString both = ctrl->GetText();
    ASSERT_EQ(ctrl->LineText(1), QStringLiteral("OUT\t\t Y0                         //motor"));

    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ctrl->GetText(), first) << "one Ctrl+Z takes back the second comment and its layout";
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ctrl->GetText(), original);
    EXPECT_FALSE(view->GetDocument()->IsModified());
    Keys(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ctrl->GetText(), first);
    Keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ctrl->GetText(), both);
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ctrl->GetText(), first) << "a change redone undoes as one step again";
}

// A line typed with its own spacing and left by Enter is laid out; Ctrl+Z takes back the Enter
// with the layout and shows the line as it was typed, the caret behind it; Ctrl+Y lays it out
// again with the caret on the new line.
TEST_F(TextUndo, AnUndoOfTheEnterGivesBackTheLineAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(OpenMain({QStringLiteral("LD\t\t X0"), QString(), QStringLiteral("END")}));
    Keys(Qt::Key_Home, Qt::ControlModifier);
    Keys(Qt::Key_Down);
    ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("out   y0")));
    Keys(Qt::Key_Return);
    ASSERT_EQ(ctrl->GetText(), QStringLiteral("LD\t\t X0\nOUT\t\t Y0\n\nEND"));
    EXPECT_EQ(ctrl->CaretLine(), 2);

    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("LD\t\t X0\nout   y0\nEND"));
    EXPECT_EQ(ctrl->Caret(), ctrl->LineEnd(1));
    Keys(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("LD\t\t X0\nOUT\t\t Y0\n\nEND"));
    EXPECT_EQ(ctrl->CaretLine(), 2);
}

}  // namespace
