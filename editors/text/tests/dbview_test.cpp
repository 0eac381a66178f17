// The data-block editor through its real view: lines checked when the caret leaves them, the
// fixed layout, error marks, paste, overwrite mode, find/replace/go-to and the lock while
// monitoring.
#include "app/framesvc.h"
#include "app/strovikapp.h"
#include "editors/text/dbview.h"
#include "editors/text/tests/texttestutil.h"
#include "editors/text/textdoc.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/prompt.h"
#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

using texttest::Key;
using texttest::Model;
using texttest::Type;
using S = QsciScintillaBase;

namespace {

// Main frame whose monitoring state a test switches by hand.
struct CFrame : CMainFrameServices {
    QWidget window;
    bool monitoring = false;
    QWidget* GetWindow() override { return &window; }
    bool IsMonitoring() const override { return monitoring; }
};

// Runs a real, shown view on a document, with the model's own verifier. The fixture owns the view
// through a plain pointer and deletes it in TearDown; prompt records the ids of the messages the
// editor raises.
struct DBViewTest : ::testing::Test {
    Model model;
    CDBDoc doc;
    CDBView* view = nullptr;
    CDBGCMEditCtrl* ctrl = nullptr;
    CScopedScriptedPrompt prompt;

    void SetUp() override
    {
        ASSERT_TRUE(model.Ok());
        // The overwrite mode is a stored setting, so a value left by another test would change how
        // typing and Enter behave here.
        CResourceCenter::Instance()->Remove(QStringLiteral("bILOvrMode"));
        view = new CDBView;
        view->SetDocument(&doc);
        view->SetVerifier(model.db);
        view->OnInitialUpdate();
        view->resize(600, 300);
        view->show();
        ctrl = view->GetDBEditCtrl();
        ctrl->setFocus();
        // Showing and focusing are finished through events; they are run here so that the keys of
        // the test reach a ready control.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The document outlives the view, so it must drop its pointer before the view is deleted.
        doc.RemoveView(view);
        delete view;
    }
    // Emptying the undo buffer after setting the text makes that text the oldest state Undo can
    // reach, which the undo expectations rely on. The caret tracking is reset so that it does not
    // refer to the former text.
    void SetText(const QString& t)
    {
        ctrl->SetTextQuiet(t.toUtf8());
        ctrl->SendScintilla(S::SCI_EMPTYUNDOBUFFER);
        view->ResetCaretTracking();
        ctrl->SetCaret(0);
    }
    // SCI_MARKERGET returns a bit mask with one bit per marker number; marker 2 is the value 4.
    bool Coloured(int line) const { return ctrl->SendScintilla(S::SCI_MARKERGET, line) & (1 << CDBGCMEditCtrl::nLineColourMarker); }
    // The commands used here are 0 for find next, 2 for go to and 3 for replace all. Go to takes
    // its line number from the find text.
    LRESULT Request(WPARAM command, const char* find, const char* replace = "", bool down = true)
    {
        tagFindRequest r;
        r.findWhat = QString::fromUtf8(find);
        r.replaceWith = QString::fromUtf8(replace);
        r.down = down;
        return view->OnFindReplace(command, r);
    }
};

}  // namespace

TEST_F(DBViewTest, LeavingAValidLineWithEnterLaysItOutAsOneUndoStep)
{
    SetText(QString());
    Type(ctrl, QStringLiteral("d100   1    2"));
    Key(ctrl, Qt::Key_Return);
    // The register is padded to eight columns: "D100" gets four blanks, "D0" six.
    EXPECT_EQ(ctrl->LineText(0), QStringLiteral("D100    1, 2"));
    EXPECT_EQ(ctrl->CaretLine(), 1);
    view->Undo();
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("d100   1    2")) << "one undo takes back the Enter and the layout";
}

// A line left by an arrow key is laid out too: one undo takes back the last word typed with the
// layout, one redo puts both in again.
TEST_F(DBViewTest, LeavingALineByAnArrowKeyLaysItOutWithTheLastWordTyped)
{
    SetText(QStringLiteral("D0      5\n"));
    ctrl->SetCaret(ctrl->Length());
    QApplication::processEvents();
    Type(ctrl, QStringLiteral("d1 7"));
    Key(ctrl, Qt::Key_Up);
    ASSERT_EQ(ctrl->LineText(1), QStringLiteral("D1      7"));
    view->Undo();
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("D0      5\nd1 "));
    view->Redo();
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("D0      5\nD1      7"));
}

// A line in the form of another tool, as a user guesses it: the mark's tip names the form to use.
TEST_F(DBViewTest, AGuessedLineFormIsAnsweredWithTheFormToUse)
{
    SetText(QString());
    Type(ctrl, QStringLiteral("D200=120 ;bag length"));
    Key(ctrl, Qt::Key_Return);
    EXPECT_EQ(ctrl->GetLineCheckState(0), 2);
    // Emitting the signal by hand stands for resting the mouse on the line, without waiting for
    // the dwell time.
    emit ctrl->SCN_DWELLSTART(ctrl->LineStart(0), 0, 0);
    for (const char* part : {"D200=120", "D200 120, 35, 12 // ", "数据块"})
        EXPECT_TRUE(view->LastTipText().contains(QString::fromUtf8(part))) << view->LastTipText().toStdString();
}

TEST_F(DBViewTest, WrongLineIsMarkedAndCorrectingItRemovesTheMark)
{
    // The limit comes from the model, so the test holds for whatever D range it has: if last were
    // 7999, D8000 must fail and D7999 must pass.
    int first = 0, last = -1, base = 10;
    ASSERT_TRUE(model.hw->GetElemRange(QStringLiteral("D"), 10, first, last, base));
    SetText(QString());
    Type(ctrl, QStringLiteral("D%1 5").arg(last + 1));
    Key(ctrl, Qt::Key_Return);
    EXPECT_EQ(ctrl->GetLineCheckState(0), 2);
    EXPECT_TRUE(Coloured(0));
    emit ctrl->SCN_DWELLSTART(ctrl->LineStart(0), 0, 0);
    EXPECT_TRUE(view->LastTipText().contains(QStringLiteral("数据块地址不正确"))) << view->LastTipText().toStdString();
    // Correct it and leave it again.
    Key(ctrl, Qt::Key_Up);
    ctrl->SetSelection(ctrl->LineStart(0), ctrl->LineEnd(0));
    Type(ctrl, QStringLiteral("D%1 5").arg(last));
    // The Enter typed earlier left a second line, so the Down key has somewhere to go and the
    // corrected line is checked on leaving.
    Key(ctrl, Qt::Key_Down);
    EXPECT_EQ(ctrl->GetLineCheckState(0), 1);
    EXPECT_FALSE(Coloured(0));
}

TEST_F(DBViewTest, PastingThreeLinesMarksOnlyTheWrongOne)
{
    SetText(QString());
    QApplication::clipboard()->setText(QStringLiteral("d0 1\nD0 x\nd1 2"));
    view->Paste();
    EXPECT_EQ(ctrl->GetLineCheckState(0), 1);
    EXPECT_EQ(ctrl->GetLineCheckState(1), 2);
    // The last pasted line has no line break after it and is checked all the same.
    EXPECT_EQ(ctrl->GetLineCheckState(2), 1);
    EXPECT_EQ(ctrl->LineText(0), QStringLiteral("D0      1"));
}

TEST_F(DBViewTest, ALineOfOneTabLosesItsMarksWhenAKeyIsReleased)
{
    SetText(QStringLiteral("\t"));
    ctrl->MarkLineError(0);
    ctrl->SetCaret(1);
    // Shift enters no text, so it is the key event and not an edit that clears the mark.
    Key(ctrl, Qt::Key_Shift);
    EXPECT_EQ(ctrl->GetLineCheckState(0), 1);
}

TEST_F(DBViewTest, OverwriteModeEnterOnTheLastLineAppendsALine)
{
    SetText(QStringLiteral("D0      1\nD1      2"));
    view->ToggleOvertype();
    // The caret stands behind "D1", in the middle of the line, where an Enter in insert mode would
    // split it.
    ctrl->SetCaret(ctrl->LineStart(1) + 2);
    Key(ctrl, Qt::Key_Return);
    EXPECT_EQ(ctrl->LineCount(), 3);
    EXPECT_EQ(ctrl->CaretLine(), 2);
    EXPECT_EQ(ctrl->LineText(1), QStringLiteral("D1      2")) << "the line is not split";
    EXPECT_EQ(CResourceCenter::Instance()->GetInt(QStringLiteral("bILOvrMode")), 1);
    // Switches back, so that overwrite mode does not stay stored for later tests.
    view->ToggleOvertype();
}

TEST_F(DBViewTest, FindReplaceAndGoTo)
{
    SetText(QStringLiteral("D0      1, 1\nD10     1\nD20     2"));
    // Find next without wrap or message.
    Request(0, "1");
    // Offset 8 is the first value: two characters of "D0" and six blanks precede it.
    EXPECT_EQ(ctrl->SelectionStart(), 8);
    // The last line holds no "1", so a search from here could succeed only by wrapping round.
    ctrl->SetCaret(ctrl->LineStart(2));
    const int before = ctrl->SelectionStart();
    Request(0, "1");
    EXPECT_EQ(ctrl->SelectionStart(), before) << "no further match: the selection stays";
    EXPECT_TRUE(prompt->Ids().empty());

    // Replace all: three replacements, one message, the caret at the text start.
    Request(3, "1", "7");
    // The digit inside D10 changes as well, since a match need not be a whole word.
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("D0      7, 7\nD70     7\nD20     2"));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62272});
    EXPECT_EQ(ctrl->Caret(), 0);
    view->Undo();
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("D0      1, 1\nD10     1\nD20     2"));
    prompt->Clear();
    Request(3, "9", "8");
    EXPECT_TRUE(prompt->Ids().empty()) << "nothing replaced, nothing said";

    // Go to: the last line selected; beyond it 62270; below 1 nothing.
    Request(2, "3");
    // Requests count lines from 1 and the control from 0, so "3" is line index 2, the last one.
    EXPECT_EQ(ctrl->CaretLine(), 2);
    Request(2, "4");
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62270});
    prompt->Clear();
    ctrl->SetCaret(0);
    Request(2, "0");
    EXPECT_EQ(ctrl->Caret(), 0);
    EXPECT_TRUE(prompt->Ids().empty());
}

TEST(DBViewLock, LockedWhileMonitoringAndEditableAfterwards)
{
    Model model;
    ASSERT_TRUE(model.Ok());
    CStrovikApp app;
    CFrame frame;
    app.SetMainFrame(&frame);
    CDBDoc doc;
    auto view = std::make_unique<CDBView>();
    view->SetDocument(&doc);
    view->SetVerifier(model.db);
    view->OnInitialUpdate();
    CDBGCMEditCtrl* ctrl = view->GetDBEditCtrl();
    Type(ctrl, QStringLiteral("d0 1"));
    frame.monitoring = true;
    doc.SetMonitorMode(TRUE);
    EXPECT_TRUE(ctrl->IsReadOnly());
    Type(ctrl, QStringLiteral("5"));
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("d0 1"));
    CCmdUI ui;
    ui.m_nID = CGCMTextView::ID_EDIT_UNDO;
    view->OnUpdateCmdUI(ui);
    // Typed text is there to be undone, so the command is disabled by the lock and not by an empty
    // history.
    EXPECT_FALSE(ui.m_bEnabled);
    frame.monitoring = false;
    doc.SetMonitorMode(FALSE);
    Type(ctrl, QStringLiteral("5"));
    // The 5 typed under the lock left no trace; this one lands at the old caret position.
    EXPECT_EQ(ctrl->GetText(), QStringLiteral("d0 15"));
    doc.RemoveView(view.get());
    // frame is declared after app and is destroyed first, so the application must let go of it
    // before the test ends.
    app.SetMainFrame(nullptr);
}
