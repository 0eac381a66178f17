// The ladder view as a user drives it: typing instructions into the entry box, the operand
// kinds dialog, zoom and scrolling, painting only what is visible, and its pictures.
#include "app/appservices.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldinsdlg.h"
#include "help/helpwindow.h"
#include "editors/ld/ldinputbox.h"
#include "editors/ld/ldoperanddlgs.h"
#include "editors/ld/ldpainter.h"
#include "editors/ld/ldview.h"
#include "editors/ld/tests/ldcmdfixture.h"
#include "editors/ld/tests/ldtestutil.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testutil.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QPainter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include "platform/widgets/modalrunner.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"

using namespace ldtest;

namespace {

// Key and mouse input as the window system delivers it.
void KeyClick(QWidget* w, int key, Qt::KeyboardModifiers mods = {}, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void KeyChar(QWidget* w, QChar c) { KeyClick(w, c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()), {}, QString(c)); }

void KeyChars(QWidget* w, const QString& text)
{
    for (QChar c : text)
        KeyChar(w, c);
}

void MouseClick(QWidget* w, const QPoint& p)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
}

using ldtest::UseLanguage;

// A ladder document bound to a model of the build (NX20 unless named), shown in its view, with
// what a user types into it.
struct ViewFixture : CmdFixture {
    explicit ViewFixture(const char* model = "NX20") : CmdFixture(model) {}
    int Steps() { return doc.GetEngine().GetUndoManager().UndoCount(); }
    // Types a line the way a user does: the first letter in the grid opens the box, the rest goes
    // into the box, Enter accepts.
    void Type(const QString& line)
    {
        KeyChar(view, line[0]);
        CLDManualInputDlg* box = view->GetInputBox();
        ASSERT_TRUE(box->IsOpen()) << line.toStdString();
        KeyChars(box->Edit(), line.mid(1));
        if (box->SuggestionList()->isVisible())  // an open list takes the first Enter
            KeyClick(box->Edit(), Qt::Key_Return);
        KeyClick(box->Edit(), Qt::Key_Return);
    }
};

}  // namespace

TEST(LDView, TypedInstructionsGoThroughTheVerifierOneUndoStepEach)
{
    ViewFixture f;
    f.At(0, 0);
    f.Type(QStringLiteral("LD X0"));
    EXPECT_EQ(f.Dump(), "X0");
    EXPECT_EQ(f.Steps(), 1);
    EXPECT_EQ(f.view->GetCursorModel().GetCursor(), tagCoordinate(0, 1)) << "the cursor moves on";
    f.Type(QStringLiteral("OUT Y0"));
    EXPECT_EQ(f.Dump(), "X0 (Y0)");
    EXPECT_EQ(f.Steps(), 2);
    f.At(1, 0);
    f.Type(QStringLiteral("LD X1"));
    f.Type(QStringLiteral("MOV K10 D0"));
    EXPECT_EQ(f.Dump(), "X0 (Y0) / X1 [MOV_K10_D0]");
    EXPECT_EQ(f.Steps(), 4);
    f.At(2, 0);
    f.Type(QStringLiteral("LD= D0 K5"));
    EXPECT_EQ(f.Dump(), "X0 (Y0) / X1 [MOV_K10_D0] / <LD=_D0_K5>");
    EXPECT_EQ(f.Steps(), 5);
    EXPECT_FALSE(f.view->GetInputBox()->IsOpen());

    // An operand the model does not have: refused with the verifier's message, nothing changes.
    tagCheckResult expected;
    ASSERT_FALSE(f.app.GetILVerifier()->Verify(QStringLiteral("LD X9"), expected, 0, 0));
    ASSERT_FALSE(expected.m_arrErrCode.isEmpty());
    const QByteArray before = f.doc.GetLDData()->Snapshot();
    f.At(3, 0);
    f.Type(QStringLiteral("LD X9"));
    EXPECT_TRUE(f.view->GetInputBox()->IsOpen()) << "the box stays for a correction";
    EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before);
    EXPECT_EQ(f.Steps(), 5);
    tagErrorMessage last;
    bool found = false;
    for (int page = emPageComm; page <= emPageFind && !found; ++page)
        for (int i = CErrorCenter::Instance()->GetPageCount(page) - 1; i >= 0 && !found; --i)
            if (CErrorCenter::Instance()->GetMessageW(i, page, last))
                found = last.strCode == expected.m_arrErrCode[0];
    EXPECT_TRUE(found) << "message " << expected.m_arrErrCode[0].toStdString() << " in the output pane";
    // Esc closes the box and leaves the ladder alone.
    KeyClick(f.view->GetInputBox()->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(f.view->GetInputBox()->IsOpen());
    EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before);

    // Undo takes back one entry at a time.
    f.doc.GetEngine().Undo();
    EXPECT_EQ(f.Dump(), "X0 (Y0) / X1 [MOV_K10_D0]");
}

// The cut instructions have more operands than a row has cells: typed after a contact they
// stand in its rung as a block with a pin per operand, and "Open" runs their wizard on them.
TEST(LDView, CutInstructionsStandInTheirRungAsBlocks)
{
    ViewFixture f("NX60");
    struct Wizards : ICutWizards {
        QStringList asked;
        QString answer;
        bool RunCutWizard(int code, const QString& text, bool, const QList<unsigned>&, QString& result) override
        {
            asked << QString::number(code) + u' ' + text;
            result = answer;
            return !answer.isEmpty();
        }
    } wizards;
    f.app.Services().Provide<ICutWizards>(&wizards);
    const QString rotary = QStringLiteral("MC_ROTARYCUT K0 1 500 100 1 200 K0 M20 D20 D22 M21 M22 M23 M24 D24");
    const QString chasing = QStringLiteral("MC_CHASINGCUT K1 0 200 100 100 1 400 K0 M30 D30 D32 M31 M32 M33 M34 D34");
    f.At(0, 0);
    f.Type(QStringLiteral("LD M0"));
    f.Type(QStringLiteral("MC_RotaryCut K0 1 500 100 1 200 K0 M20 D20 D22 M21 M22 M23 M24 D24"));
    LDElemPtr box = f.doc.GetEngine().GetElem(0, 1);
    ASSERT_TRUE(box) << f.Dump().toStdString();
    EXPECT_TRUE(box->m_bFuncBlock);
    EXPECT_EQ(box->GetWholeInstruction(), rotary);
    EXPECT_LE(box->m_nWidth, CLDElement::nFbMaxWidth);
    EXPECT_EQ(box->m_nHeight, 8) << "seven inputs on the left, eight outputs on the right";
    ASSERT_EQ(box->m_arrFbPinNames.size(), 15);
    EXPECT_EQ(box->m_arrFbPinNames.front(), "CamTable");
    EXPECT_EQ(box->m_arrFbPinNames.back(), "ErrorID");
    EXPECT_EQ(box->m_arrFbPins.value(6), 0u);
    EXPECT_EQ(box->m_arrFbPins.value(7), 1u);

    // Open on the block: the wizard's text replaces it in place, as one block again.
    f.At(0, 1);
    wizards.answer = QStringLiteral("MC_ROTARYCUT K0 0 600.000000 100 1 250 K0 M20 D20 D22 M21 M22 M23 M24 D24");
    const std::uint32_t rows = f.doc.GetLDData()->GetMaxElemRow();
    f.view->OnCmdMsg(ID_DEBUG_OPEN);
    ASSERT_EQ(wizards.asked, QStringList{QStringLiteral("61911 ") + rotary});
    box = f.doc.GetEngine().GetElem(0, 1);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetWholeInstruction(), wizards.answer);
    EXPECT_TRUE(box->m_bFuncBlock);
    EXPECT_EQ(f.doc.GetLDData()->GetMaxElemRow(), rows) << "no rows pushed below the block";

    // The chasing cut behind a second contact of the next rung.
    f.At(8, 0);
    f.Type(QStringLiteral("LD M1"));
    f.Type(QStringLiteral("AND M2"));
    f.Type(QStringLiteral("MC_ChasingCut K1 0 200 100 100 1 400 K0 M30 D30 D32 M31 M32 M33 M34 D34"));
    box = f.doc.GetEngine().GetElem(8, 2);
    ASSERT_TRUE(box) << f.Dump().toStdString();
    EXPECT_EQ(box->GetWholeInstruction(), chasing);
    EXPECT_TRUE(box->m_bFuncBlock);
    f.app.Services().Withdraw<ICutWizards>(&wizards);
}

// Typing as users of ladder editors do: Enter and the outputs lead on to a new row below the
// last rung, the closing rung stays last, a refused text is replaced by what is typed next.
TEST(LDView, TypingRungAfterRungKeepsTheClosingRungLast)
{
    ViewFixture f;
    ldtest::Load(*f.doc.GetLDData(), QStringLiteral("H H [END]"));
    f.doc.InvalidateElements(TRUE);
    f.At(0, 0);
    const struct {
        const char* what;
        const char* typed;           // a line typed, or null
        int key;                     // else a key pressed on the ladder
        std::uint32_t row, col;      // the cursor afterwards
        const char* ladder;
    } steps[] = {
        {"on the END rung a new row opens above it", "LD X0", 0, 0, 1, "X0 / H H [END]"},
        {"an output leads to the next row", "OUT Y0", 0, 1, 0, "X0 (Y0) / H H [END]"},
        {"the next rung above END too", "LD X1", 0, 1, 1, "X0 (Y0) / X1 / H H [END]"},
        {"Enter on an empty cell starts the next row", nullptr, Qt::Key_Return, 2, 0, "X0 (Y0) / X1 / H H [END]"},
        {"Down stops at the closing rung", nullptr, Qt::Key_Down, 2, 0, "X0 (Y0) / X1 / H H [END]"},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.what);
        if (st.typed)
            f.Type(QString::fromLatin1(st.typed));
        else
            KeyClick(f.view, st.key);
        EXPECT_EQ(f.view->GetCursorModel().GetCursor(), tagCoordinate(st.row, st.col));
        EXPECT_EQ(f.Dump(), QString::fromLatin1(st.ladder));
    }
    // A rung and its new row are one step.
    f.doc.GetEngine().Undo();
    EXPECT_EQ(f.Dump(), "X0 (Y0) / H H [END]");

    // Without a closing rung the last rung has an empty row below it: Down and an output reach it.
    ViewFixture g;
    g.At(0, 0);
    g.Type(QStringLiteral("LD X0"));
    g.Type(QStringLiteral("OUT Y0"));
    EXPECT_EQ(g.view->GetCursorModel().GetCursor(), tagCoordinate(1, 0));
    KeyClick(g.view, Qt::Key_Down);
    EXPECT_EQ(g.view->GetCursorModel().GetCursor(), tagCoordinate(1, 0)) << "no rows below the empty one";
    KeyClick(g.view, Qt::Key_Up);
    g.view->RunCommand(ID_ROW_INSERT_BELOW);
    EXPECT_EQ(g.view->GetCursorModel().GetCursor(), tagCoordinate(1, 0)) << "below the last rung: its empty row";
    g.At(0, 0);
    g.view->RunCommand(ID_ROW_INSERT);
    g.At(1, 0);
    g.view->RunCommand(ID_ROW_INSERT_BELOW);
    EXPECT_EQ(g.Dump(), "- / X0 (Y0)") << "above, and below the last rung nothing to push";
    g.At(0, 0);
    g.view->RunCommand(ID_ROW_INSERT_BELOW);
    EXPECT_EQ(g.Dump(), "- / - / X0 (Y0)");
    EXPECT_EQ(g.view->GetCursorModel().GetCursor(), tagCoordinate(1, 0)) << "the cursor goes into the new row";
}

TEST(LDView, EntryTextThatArrivesWithoutKeysIsCheckedAsTyped)
{
    // Two lines, an element beyond the model's range, and a sound one.
    const struct {
        const char* text;
        const char* dump;
    } cases[] = {{"LD X0\nOUT Y0", ""}, {"D X9", ""}, {"D X1", "X1"}};
    for (const auto& c : cases)
        for (testutil::TextWay way : testutil::kTextWays) {
            SCOPED_TRACE(std::string(c.text) + " by " + testutil::TextWayName(way));
            ViewFixture f;
            f.At(0, 0);
            KeyChar(f.view, u'L');
            CLDManualInputDlg* box = f.view->GetInputBox();
            box->Edit()->end(false);
            testutil::BringText(box->Edit(), QString::fromLatin1(c.text), way);
            if (box->SuggestionList()->isVisible())  // an open list takes the first Enter
                KeyClick(box->Edit(), Qt::Key_Return);
            KeyClick(box->Edit(), Qt::Key_Return);
            EXPECT_EQ(f.Dump(), QString::fromLatin1(c.dump));
            EXPECT_EQ(box->IsOpen(), !*c.dump) << "a refused entry keeps the box";
        }
}

TEST(LDView, ARefusedEntryIsReplacedByWhatIsTypedNext)
{
    ViewFixture f;
    f.At(0, 0);
    KeyChar(f.view, u'L');
    CLDManualInputDlg* box = f.view->GetInputBox();
    KeyChars(box->Edit(), QStringLiteral("D X9"));
    KeyClick(box->Edit(), Qt::Key_Return);
    ASSERT_TRUE(box->IsOpen()) << "the box stays with the refused text";
    EXPECT_EQ(box->Edit()->text(), "LD X9");
    EXPECT_EQ(box->Edit()->selectedText(), "LD X9");
    KeyChars(box->Edit(), QStringLiteral("LD X1"));
    EXPECT_EQ(box->Edit()->text(), "LD X1") << "not piled behind the refused text";
    KeyClick(box->Edit(), Qt::Key_Return);
    EXPECT_FALSE(box->IsOpen());
    EXPECT_EQ(f.Dump(), "X1");
    // Typing on an occupied cell enters a new element there: overwrite replaces it, insert mode
    // shifts the rung (the mode of the status bar, Insert switches it).
    f.At(0, 0);
    f.doc.GetEngine().m_bOverwrite = TRUE;
    f.Type(QStringLiteral("LD T0"));
    EXPECT_EQ(f.Dump(), "T0");
    f.At(0, 0);
    f.doc.GetEngine().m_bOverwrite = FALSE;
    f.Type(QStringLiteral("LD X2"));
    EXPECT_EQ(f.Dump(), "X2 T0");
}

TEST(LDView, F1AndTheInstructionDialogsHelpButtonOpenTheInstructionsPage)
{
    ViewFixture f;
    f.app.SetHelpFileByLanguage();
    f.At(0, 0);
    f.Type(QStringLiteral("LD X1"));
    f.Type(QStringLiteral("MOV K10 D0"));
    f.At(0, 1);
    KeyClick(f.view, Qt::Key_F1);
    ASSERT_TRUE(f.app.GetHelpWindow());
    EXPECT_TRUE(f.app.GetHelpWindow()->CurrentPage().endsWith(QStringLiteral("/help/2052/ins/MOV.html")))
        << f.app.GetHelpWindow()->CurrentPage().toStdString();
    EXPECT_TRUE(f.app.GetHelpWindow()->isVisible());
    // An empty cell opens the contents.
    f.At(3, 4);
    KeyClick(f.view, Qt::Key_F1);
    EXPECT_TRUE(f.app.GetHelpWindow()->CurrentPage().endsWith(QStringLiteral("/help/2052/index.html")));
    // A block comment opens the topic on comments.
    f.At(2, 0);
    ASSERT_TRUE(f.doc.GetEngine().InsertBlockComment(f.doc.GetEngine().HandResult(CLDElement::emBlockComment, QStringLiteral("pumps")), nullptr, TRUE));
    f.At(2, 3);
    KeyClick(f.view, Qt::Key_F1);
    EXPECT_TRUE(f.app.GetHelpWindow()->CurrentPage().endsWith(QStringLiteral("/help/2052/03-comments.html")))
        << f.app.GetHelpWindow()->CurrentPage().toStdString();
    // The instruction dialog's help button.
    CLDInsDlg ins(f.doc.GetEngine(), f.app.GetInstructionQueryer(), FALSE, QStringLiteral("TMR T0 K10"));
    ins.HelpButton()->click();
    EXPECT_TRUE(f.app.GetHelpWindow()->CurrentPage().endsWith(QStringLiteral("/help/2052/ins/TMR.html")));
}

// "CALL " with the keyboard at rest opens the call dialog (a name typed on at once stays in the
// box: the third day's test of the main window).
TEST(LDView, TheCallDialogOpensWhenTheKeyboardRestsBehindCall)
{
    ViewFixture f;
    QStringList opened;
    CScopedModalRunner runner([&](QDialog& d) {
        opened << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    });
    f.At(0, 0);
    KeyChar(f.view, u'C');
    CLDManualInputDlg* box = f.view->GetInputBox();
    ASSERT_TRUE(box->IsOpen());
    KeyChars(box->Edit(), QStringLiteral("ALL "));
    EXPECT_TRUE(opened.isEmpty()) << "not while the keys still come";
    EXPECT_TRUE(testutil::WaitFor([&] { return !opened.isEmpty(); }, 10000));
    EXPECT_EQ(opened, QStringList{QStringLiteral("CLDCallDlg")});
}

namespace {
// The view of MAIN in a project whose SBR_1 takes inA (IN, BOOL) and outB (OUT, BOOL), as its
// file stores them.
struct CallTypingFixture : ViewFixture {
    QTemporaryDir dir;
    CallTypingFixture()
    {
        g_RegisterAppServices(app);
        CProjCenter* project = app.MakeProjectRecords();
        CLVTList vars;
        for (const auto& [name, io] : {std::pair("inA", "IN"), std::pair("outB", "OUT")}) {
            vars.AddElemToEnd(1);
            CLVTItem* v = vars.GetAt(vars.GetCount() - 1);
            v->SetValueName(QString::fromLatin1(name));
            v->SetIOTypeStr(QString::fromLatin1(io));
            v->SetDataTypeStr(QStringLiteral("BOOL"));
        }
        CLDData sbr;
        sbr.m_lvtList = vars.Payload();
        const QString path = dir.filePath(QStringLiteral("SBR_1.LD"));
        EXPECT_TRUE(sbr.SaveFile(path));
        tagFileProp main, sub;
        main.nID = 1, main.nType = emFileLD, main.nKind = emPOUMain, main.strName = QStringLiteral("MAIN");
        sub.nID = 2, sub.nType = emFileLD, sub.nKind = emPOUSubroutine, sub.strName = QStringLiteral("SBR_1"), sub.strPath = path;
        project->GetFileList() << main << sub;
        doc.SetFileID(1);
    }
    // The keys of the text, each to whatever in the dialog has the keyboard then; "\n" is Enter.
    static void TypeInto(QDialog& d, const QString& text)
    {
        for (QChar c : text) {
            QWidget* to = d.focusWidget() ? d.focusWidget() : &d;
            if (c == u'\n')
                KeyClick(to, Qt::Key_Return);
            else
                KeyChar(to, c);
        }
    }
};
}  // namespace

// A CALL typed at any pace ends as typed: a pause (the user's, waited out) opens the call dialog
// on the line and enters nothing; the keys typed on go where the line was going (the name, the
// value being typed, the next value after a blank) and Enter enters the call. A name no
// subroutine has is refused naming it, never taken for another.
TEST(LDView, ACallTypedWithAPauseEndsAsTyped)
{
    const struct {
        const char* beforePause;
        const char* afterPause;
        const char* entered;  // empty: nothing
    } cases[] = {
        {"CALL SBR_1 X5 Y5", "\n", "CALL SBR_1 X5 Y5"},
        {"CALL SBR_1 X6", " Y6\n", "CALL SBR_1 X6 Y6"},
        {"CALL SBR_1 X6 ", "Y7\n", "CALL SBR_1 X6 Y7"},
        {"CALL SBR_1 M1", "2 Y6\n", "CALL SBR_1 M12 Y6"},
        {"CALL ", "SBR_1 X2 Y2\n", "CALL SBR_1 X2 Y2"},
        {"CALL SB", "R_1 X3 Y3\n", "CALL SBR_1 X3 Y3"},
        {"CALL SBR_9 X1", "\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beforePause);
        CallTypingFixture f;
        bool enteredBeforeEnter = true;
        CScopedModalRunner runner([&](QDialog& d) {
            d.show();
            enteredBeforeEnter = f.Steps() > 0;
            CallTypingFixture::TypeInto(d, QString::fromLatin1(c.afterPause));
            return d.result();
        });
        f.At(0, 0);
        const QString line = QString::fromLatin1(c.beforePause);
        KeyChar(f.view, line[0]);
        CLDManualInputDlg* box = f.view->GetInputBox();
        ASSERT_TRUE(box->IsOpen());
        KeyChars(box->Edit(), line.mid(1));
        // The user's pause: the keyboard rests until the call dialog comes up.
        ASSERT_TRUE(testutil::WaitFor([&] { return !runner.Dialogs().isEmpty(); }, 10000)) << f.Dump().toStdString();
        ASSERT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CLDCallDlg")}) << f.Dump().toStdString();
        EXPECT_FALSE(enteredBeforeEnter) << "entered before Enter";
        const QString entered = QString::fromLatin1(c.entered);
        LDElemPtr call = f.doc.GetEngine().GetElem(0, 0);
        if (entered.isEmpty()) {
            EXPECT_FALSE(call);
            ASSERT_EQ(f.prompt->Ids(), std::vector<UINT>{63689});
            EXPECT_TRUE(f.prompt->Records().front().text.contains(QStringLiteral("SBR_9")));
            continue;
        }
        ASSERT_TRUE(call) << (f.prompt->Records().empty() ? std::string() : f.prompt->Records().front().text.toStdString());
        EXPECT_EQ(call->GetWholeInstruction(), entered);
        EXPECT_EQ(f.Steps(), 1);
    }
}

TEST(LDView, EditingAnElementOpensTheBoxOnItsOperand)
{
    ViewFixture f;
    f.At(0, 0);
    f.Type(QStringLiteral("LD X0"));
    f.At(0, 0);
    KeyClick(f.view, Qt::Key_Return);
    CLDManualInputDlg* box = f.view->GetInputBox();
    ASSERT_TRUE(box->IsOpen());
    EXPECT_EQ(box->Edit()->text(), "X0") << "the kind fixes the instruction: only the operand";
    EXPECT_EQ(box->IconCombo()->currentIndex(), int(emIconLD));
    box->Edit()->setText(QStringLiteral("X5"));
    KeyClick(box->Edit(), Qt::Key_Return);
    EXPECT_EQ(f.Dump(), "X5");
    EXPECT_EQ(f.Steps(), 2);
}

TEST(LDView, CompletionOffersInstructionsAndTheOperandHint)
{
    ViewFixture f;
    f.At(0, 0);
    KeyChar(f.view, u'M');
    CLDManualInputDlg* box = f.view->GetInputBox();
    ASSERT_TRUE(box->IsOpen());
    KeyChars(box->Edit(), QStringLiteral("OV"));
    ASSERT_TRUE(box->SuggestionList()->isVisible());
    EXPECT_TRUE(box->SuggestionList()->item(0)->text().startsWith(QLatin1String("MOV"))) << "the exact match leads";
    KeyChars(box->Edit(), QStringLiteral(" "));
    ASSERT_TRUE(box->OperandTip()->isVisible());
    EXPECT_EQ(box->OperandTip()->GetTip().name, "MOV");
    EXPECT_EQ(box->OperandTip()->GetTip().current, 1);
    KeyChars(box->Edit(), QStringLiteral("K1 "));
    EXPECT_EQ(box->OperandTip()->GetTip().current, 2) << "the tip follows the caret to the next operand";
    // The tip is whole: inside the view, beside the box rather than over it, and wide and tall
    // enough for its lines as painted.
    const CLDInsInfoDlg* tip = box->OperandTip();
    EXPECT_TRUE(f.view->rect().contains(tip->geometry())) << tip->x() << "," << tip->y() << " " << tip->width();
    EXPECT_FALSE(tip->geometry().intersects(box->geometry())) << "the tip covers the entry box";
    QFont bold = tip->font();
    bold.setWeight(QFont::Bold);
    for (const auto& [line, font] : {std::pair{tip->GetTip().HeaderLine(), tip->font()}, std::pair{tip->GetTip().TypeLine(), bold},
                                     std::pair{tip->GetTip().KindsLine(), tip->font()}})
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(line) + 5, tip->width()) << line.toStdString();
    EXPECT_GE(tip->height(), 4 * QFontMetrics(tip->font()).height()) << "four lines";
}

// The operand tip offers the kinds the model has, as the verifier takes them: MOV's source names
// R and W only where the model has those registers, and a typed R where it has none is refused.
TEST(LDView, TheOperandTipOffersTheKindsTheModelTakes)
{
    const struct {
        const char* model;
        bool r, w;
    } cases[] = {{"NX24", false, false}, {"NX40", true, false}, {"NX60", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        ViewFixture f(c.model);
        f.At(0, 0);
        KeyChar(f.view, u'M');
        CLDManualInputDlg* box = f.view->GetInputBox();
        ASSERT_TRUE(box->IsOpen());
        KeyChars(box->Edit(), QStringLiteral("OV "));
        ASSERT_TRUE(box->OperandTip()->isVisible());
        const QStringList kinds = box->OperandTip()->GetTip().KindsLine().split(u'|');
        EXPECT_EQ(kinds.contains(QStringLiteral("R")), c.r) << kinds.join(u'|').toStdString();
        EXPECT_EQ(kinds.contains(QStringLiteral("W")), c.w) << kinds.join(u'|').toStdString();
        KeyChars(box->Edit(), QStringLiteral("R0 D0"));
        KeyClick(box->Edit(), Qt::Key_Return);
        EXPECT_EQ(f.Steps(), c.r ? 1 : 0) << "MOV R0 D0";
    }
}

TEST(LDView, TheContactDialogsArrowsStepTheNumberTypedBesideThemInTheKindsBase)
{
    ViewFixture f;
    struct Case {
        const char* kind;
        const char* typed;
        const char* afterUp;    // the up arrow clicked
        const char* afterDown;  // then Down pressed in the number
    };
    static const Case cases[] = {{"X", "7", "10", "7"}, {"M", "99", "100", "99"}};
    // The real dialog, shown and driven with the mouse and the keys.
    const Case* c = nullptr;
    QStringList seen;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CLDSimpleWizardDlg&>(d);
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClicks(dlg.KindCombo(), QString::fromLatin1(c->kind));
        EXPECT_EQ(dlg.KindCombo()->currentText(), QString::fromLatin1(c->kind));
        QLineEdit* number = dlg.NumberEdit();
        CMultiBaseSpin* spin = dlg.NumberSpin();
        EXPECT_TRUE(spin->isVisible());
        QTest::mouseClick(number, Qt::LeftButton);
        number->selectAll();
        QTest::keyClicks(number, QString::fromLatin1(c->typed));
        QStyleOptionSpinBox opt;
        opt.initFrom(spin);
        opt.subControls = QStyle::SC_All;
        opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, spin);
        QTest::mouseClick(spin, Qt::LeftButton, {}, up.center());
        seen << number->text();
        QTest::keyClick(number, Qt::Key_Down);
        seen << number->text();
        QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return dlg.result();
    });
    for (const Case& k : cases) {
        c = &k;
        seen.clear();
        f.At(0, 0);
        f.view->OnCmdMsg(ID_LD_NO_CONTACT);
        EXPECT_EQ(seen, (QStringList{QString::fromLatin1(k.afterUp), QString::fromLatin1(k.afterDown)})) << k.kind;
        EXPECT_TRUE(f.Dump().startsWith(QStringLiteral("%1%2").arg(QLatin1String(k.kind), QLatin1String(k.afterDown)))) << f.Dump().toStdString();
    }
}

TEST(LDView, OperandKindsDialogOffersTheDescriptionsKindsAndWritesThroughTheEntry)
{
    ViewFixture f;
    // The dialog is the real one, answered without a modal loop.
    QStringList offered;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CLDElemSelectDlg&>(d);
        for (int i = 0; i < dlg.KindCombo()->count(); ++i)
            offered << dlg.KindCombo()->itemText(i);
        dlg.KindCombo()->setCurrentText(QStringLiteral("D"));
        EXPECT_TRUE(dlg.ValueSpin()->isVisibleTo(&dlg));
        dlg.ValueSpin()->setValue(100);
        dlg.accept();
        return dlg.result();
    });
    f.At(0, 0);
    f.Type(QStringLiteral("LD X0"));
    KeyChar(f.view, u'M');
    CLDManualInputDlg* box = f.view->GetInputBox();
    KeyChars(box->Edit(), QStringLiteral("OV K1 "));
    box->SuggestionList()->hide();
    KeyClick(box->Edit(), Qt::Key_F2);
    // An NX20 has neither R nor W: the dialog offers what the verifier takes.
    EXPECT_EQ(offered, (QStringList{"KnY", "KnM", "KnS", "KnLM", "KnSM", "D", "SD", "C", "T", "V", "Z"}));
    EXPECT_EQ(box->Edit()->text(), "MOV K1 D100");
    KeyClick(box->Edit(), Qt::Key_Return);
    EXPECT_EQ(f.Dump(), "X0 [MOV_K1_D100]");
}

// The n of a bit group is kept as typed or refused at the key that takes it past the largest the
// operand takes: "12" typed over a word's KnY refuses the 2 naming the field and leaves the n from
// before the typing, where the plain spin box silently kept the prefix 1.
TEST(LDView, AnNTypedBeyondItsLargestIsRefusedAndKeepsTheNFromBeforeTheTyping)
{
    ViewFixture f;
    int nBefore = -1, nAfter = -1;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CLDElemSelectDlg&>(d);
        dlg.KindCombo()->setCurrentText(QStringLiteral("KnY"));
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QSpinBox* n = dlg.NSpin();
        EXPECT_TRUE(n->isVisibleTo(&dlg));
        nBefore = n->value();
        auto* typed = n->findChild<QLineEdit*>();
        QTest::mouseClick(typed, Qt::LeftButton);
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(typed, QStringLiteral("12"));
        nAfter = n->value();
        dlg.accept();
        return dlg.result();
    });
    f.At(0, 0);
    f.Type(QStringLiteral("LD X0"));
    KeyChar(f.view, u'M');
    CLDManualInputDlg* box = f.view->GetInputBox();
    KeyChars(box->Edit(), QStringLiteral("OV K1 "));
    box->SuggestionList()->hide();
    KeyClick(box->Edit(), Qt::Key_F2);
    EXPECT_GT(nBefore, 1);
    EXPECT_EQ(nAfter, nBefore) << "the n from before the typing, not the prefix 1";
    ASSERT_EQ(f.prompt->Records().size(), 1u);
    EXPECT_TRUE(f.prompt->Records().front().text.contains(QStringLiteral("n"))) << f.prompt->Records().front().text.toStdString();
    EXPECT_EQ(box->Edit()->text(), QStringLiteral("MOV K1 K%1Y0").arg(nBefore));
}

// Undo and redo bring the cursor into view after the user scrolled away from it with the bar.
TEST(LDView, UndoAndRedoShowTheCursor)
{
    ViewFixture f;
    QString spec;
    for (int i = 0; i < 300; ++i)
        spec += (i ? QStringLiteral(" / ") : QString()) + QStringLiteral("X0 (Y0)");
    Load(*f.doc.GetLDData(), spec);
    f.doc.GetEngine().InvalidateRowLayout();
    f.view->UpdateScrollSizes();
    f.At(0, 0);
    f.Type(QStringLiteral("LD X5"));
    QScrollBar* bar = f.view->VerticalBar();
    auto cursorShown = [&] {
        const tagLDRect sel = f.view->GetCursorModel().GetSelection();
        const tagLDRect visible = f.view->GetVisibleRect();
        return sel.top >= visible.top && sel.bottom <= visible.bottom + 1;
    };
    for (UINT id : {ID_EDIT_UNDO, ID_EDIT_REDO}) {
        bar->setValue(bar->maximum());
        ASSERT_FALSE(cursorShown());
        f.view->OnCmdMsg(id);
        EXPECT_TRUE(cursorShown()) << id;
    }
    EXPECT_TRUE(f.Dump().startsWith(QStringLiteral("X5 (Y0)")));
}

TEST(LDView, ZoomKeepsTheCursorInViewAndExtentsFollowTheRows)
{
    ViewFixture f;
    QString spec;
    for (int i = 0; i < 400; ++i)
        spec += (i ? QStringLiteral(" / ") : QString()) + (i % 50 == 7 ? QStringLiteral("#a/b/c") : QStringLiteral("X0 (Y0)"));
    Load(*f.doc.GetLDData(), spec);
    f.doc.GetEngine().InvalidateRowLayout();
    f.view->UpdateScrollSizes();
    f.At(300, 3);
    for (int zoom : {50, 100, 200, 400, 100}) {
        f.view->SetZoom(zoom);
        const tagLDRect sel = f.view->GetCursorModel().GetSelection();
        const tagLDRect visible = f.view->GetVisibleRect();
        EXPECT_TRUE(sel.top >= visible.top && sel.bottom <= visible.bottom + 1) << zoom;
        EXPECT_TRUE(sel.left >= visible.left && sel.right <= visible.right + 1) << zoom;
        const std::int64_t expected = std::int64_t(double(f.doc.GetEngine().GetRowTop(f.doc.GetEngine().GetRowExtent() + 1)) * zoom / 100);
        EXPECT_EQ(f.view->GetTotalHeight(), expected) << zoom;
    }
    // The bar's thumb positions reach the true 64-bit position of a very tall ladder.
    Load(*f.doc.GetLDData(), QStringLiteral("X0 (Y0)"));
    f.doc.GetLDData()->m_nRowExtent = CLDData::nMaxRow - 1;
    f.doc.GetEngine().InvalidateRowLayout();
    f.view->SetZoom(400);
    f.view->UpdateScrollSizes();
    QScrollBar* bar = f.view->VerticalBar();
    bar->setValue(bar->maximum());
    EXPECT_EQ(f.view->GetScrollY(), f.view->GetTotalHeight() - f.view->GetClientRect().height());
    EXPECT_GT(f.view->GetScrollY(), std::int64_t(INT32_MAX));
}

TEST(LDView, KeysAndClicksReachTheCursorThroughTheWidget)
{
    ViewFixture f;
    Load(*f.doc.GetLDData(), QStringLiteral("X0 <LD=_D0_K5> . . (Y0) / X1 (Y1)"));
    f.doc.GetEngine().InvalidateRowLayout();
    f.view->UpdateScrollSizes();
    f.At(0, 0);
    KeyClick(f.view, Qt::Key_Right);
    KeyClick(f.view, Qt::Key_Right);
    EXPECT_EQ(f.view->GetCursorModel().GetCursor(), tagCoordinate(0, 4));
    KeyClick(f.view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(f.view->GetCursorModel().IsMarked());
    KeyClick(f.view, Qt::Key_Tab);
    EXPECT_TRUE(f.view->hasFocus()) << "Tab stays in the grid";
    // A click on the second cell of the comparison puts the cursor on the comparison.
    std::int64_t x = f.doc.GetEngine().GetLeftMargin() + 2 * CLDElement::m_nGridWidth + 5, y = CLDElement::m_nGridHeight / 2;
    f.view->LogicalToDevice(x, y);
    MouseClick(f.view, QPoint(int(x), int(y)));
    EXPECT_EQ(f.view->GetCursorModel().GetCursor(), tagCoordinate(0, 1));
    // The status text names the row's network as the margin labels it, then the row and column.
    EXPECT_EQ(f.view->CursorPositionText(), QStringLiteral("N1  ") + g_FormatString(59139, {"1", "2"}));
    KeyClick(f.view, Qt::Key_Down);
    EXPECT_EQ(f.view->CursorPositionText(), QStringLiteral("N2  ") + g_FormatString(59139, {"2", "2"}));
}

TEST(LDView, PaintingDrawsOnlyTheVisibleRows)
{
    ViewFixture f;
    QString spec;
    for (int i = 0; i < 2000; ++i)
        spec += (i ? QStringLiteral(" / ") : QString()) + QStringLiteral("X0 /X1 [MOV_K1_D0] . .");
    Load(*f.doc.GetLDData(), spec);
    f.doc.GetEngine().InvalidateRowLayout();
    CLDLadderPainter painter(f.doc.GetEngine(), f.view->GetDrawStyle());
    QImage image(800, 600, QImage::Format_ARGB32);
    QPainter dc(&image);
    tagLDPaintState state;
    state.scrollY = f.doc.GetEngine().GetRowTop(1000);
    state.clientWidth = 800;
    state.clientHeight = 600;
    const tagLDRect visible{0, state.scrollY, 800, state.scrollY + 600};
    const int rows = 600 / CLDElement::m_nGridHeight + 3;  // the rows that meet the area, one above, one cut below
    const int drawn = painter.DrawLadder(dc, state, visible);
    EXPECT_GT(drawn, 0);
    EXPECT_LE(drawn, rows * 3);
}

TEST(LDView, ProtectedProgramShowsOnlyTheNotice)
{
    ViewFixture f;
    Load(*f.doc.GetLDData(), QStringLiteral("X0 (Y0)"));
    f.doc.GetLDData()->m_bProtected = 1;
    KeyChar(f.view, u'L');
    EXPECT_FALSE(f.view->GetInputBox()->IsOpen()) << "no entry on a protected program";
    const QImage shot = f.view->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

namespace {
struct Picture {
    int language;
    int zoom;
    const char* file;
};
struct LadderScreenshot : ::testing::TestWithParam<Picture> {};
}  // namespace

// A program with every element kind, a function block over three rows, vertical lines, a
// three-line block comment, symbols for two elements and a selection in insert mode. Written
// only when QUILLET_SCREENSHOT_DIR names a folder.
TEST_P(LadderScreenshot, EveryElementKind)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    const Picture p = GetParam();
    ViewFixture f;
    UseLanguage(p.language);
    const bool zh = p.language == 2052;
    const QString comment = zh ? QStringLiteral("#水泵控制程序/启动按钮_X0_(符号_Start)_接通后水泵运行，停止按钮断开/第三行：比较、传送与_PID_调节")
                               : QStringLiteral("#Pump_control/Start_button_X0_(symbol_Start)_runs_the_pump_until_Stop_opens/Third_line:_compare,_move_and_PID");
    Load(*f.doc.GetLDData(), comment
                                 + QStringLiteral(" / Start /X1| ^X2 vX3 H H H (Lamp)"
                                                  " / X5"
                                                  " / X6 X11| EU| ~ ED [SET_M1] ."
                                                  " / - X12"
                                                  " / S:S20 <LD>=_D0_K5> . . [MOV_K10_D0] . ."
                                                  " / X7 {PID_D0_D1_D2} . . ."
                                                  " / - / -"
                                                  " / X10 (Y1)"));
    f.doc.GetLDData()->GetNetworks();
    f.doc.GetEngine().InvalidateRowLayout();
    f.view->ReloadStyle();
    f.view->UpdateLeftMargin();
    f.view->SetZoom(p.zoom);
    f.view->resize(1180 * p.zoom / 100, 560 * p.zoom / 100);
    f.view->UpdateScrollSizes();
    // Insert mode and a selection dragged over two rows.
    f.doc.GetEngine().m_bOverwrite = FALSE;
    f.At(1, 0);
    KeyClick(f.view, Qt::Key_Down, Qt::ShiftModifier);
    KeyClick(f.view, Qt::Key_Right, Qt::ShiftModifier);
    KeyClick(f.view, Qt::Key_Right, Qt::ShiftModifier);
    f.view->ScrollToPosition(0, 0);
    QApplication::processEvents();
    QDir().mkpath(folder);
    EXPECT_TRUE(f.view->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(p.file)));
}

INSTANTIATE_TEST_SUITE_P(Pictures, LadderScreenshot,
                         ::testing::Values(Picture{2052, 100, "ladder-zh.png"}, Picture{1033, 100, "ladder-en.png"},
                                           Picture{2052, 200, "ladder-zoom200.png"}));

namespace {
// Rungs of a contact and a coil, a block comment every 25 rungs, to the given number of rungs.
void FillLongLadder(CLDData& d, std::uint32_t rungs)
{
    d.Clear();
    std::uint32_t row = 0;
    for (std::uint32_t i = 0; i < rungs; ++i, ++row) {
        if (i % 25 == 24) {
            LDElemPtr c = ldtest::MakeToken(QStringLiteral("#Rung_%1").arg(i + 1));
            c->m_nRow = row++;
            c->m_nWidth = CLDData::nMaxCol + 1;
            d.m_mapElems.Put(c);
        }
        LDElemPtr x = ldtest::MakeToken(QStringLiteral("X%1").arg(i % 8));
        x->m_nRow = row;
        d.m_mapElems.Put(x);
        LDElemPtr y = ldtest::MakeToken(QStringLiteral("(M%1)").arg(i % 8000));
        y->m_nRow = row;
        y->m_nCol = 1;
        d.m_mapElems.Put(y);
    }
    d.m_nRowExtent = row + 4;
}
}  // namespace

// Past 65 535 rungs every network keeps its number, and the margin holds the widest one.
TEST(LDViewLong, NetworkLabelsPastSixteenBits)
{
    ViewFixture f;
    FillLongLadder(*f.doc.GetLDData(), 70000);
    f.view->UpdateLeftMargin();
    const QFontMetrics fm(f.view->GetDrawStyle().font);
    EXPECT_GE(f.doc.GetEngine().GetLeftMargin(), fm.horizontalAdvance(QStringLiteral("N70000")) + 3);
    CLDLadderPainter painter(f.doc.GetEngine(), f.view->GetDrawStyle());
    LDElemPtr last;
    ASSERT_TRUE(f.doc.GetLDData()->GetElemByCoor(f.doc.GetEngine().GetMaxElemRow(), 0, last));
    EXPECT_EQ(painter.NetworkLabel(last->m_nRow), QStringLiteral("N70000")) << "networks count from 1";
    int first = -1, lastIndex = -1;
    f.doc.GetEngine().GetNetworkRange(0, f.doc.GetEngine().GetMaxElemRow(), first, lastIndex);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(lastIndex, 69999);
}

class LongLadderScreenshot : public ::testing::TestWithParam<Picture> {};

// The end of a program of 70 000 rungs, network numbers in the margin. Written only when
// QUILLET_SCREENSHOT_DIR names a folder.
TEST_P(LongLadderScreenshot, TheEndOfSeventyThousandRungs)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    const Picture p = GetParam();
    ViewFixture f;
    UseLanguage(p.language);
    FillLongLadder(*f.doc.GetLDData(), 70000);
    f.view->ReloadStyle();
    f.view->UpdateLeftMargin();
    f.view->SetZoom(p.zoom);
    f.view->resize(900 * p.zoom / 100, 560 * p.zoom / 100);
    f.view->UpdateScrollSizes();
    f.At(f.doc.GetEngine().GetMaxElemRow() - 2, 1);
    QApplication::processEvents();
    QDir().mkpath(folder);
    EXPECT_TRUE(f.view->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(p.file)));
}

INSTANTIATE_TEST_SUITE_P(Pictures, LongLadderScreenshot,
                         ::testing::Values(Picture{2052, 100, "ladder-long-zh.png"}, Picture{1033, 100, "ladder-long-en.png"},
                                           Picture{2052, 200, "ladder-long-zoom200.png"}));
