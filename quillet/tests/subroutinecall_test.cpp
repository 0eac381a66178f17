// A subroutine call in the whole environment, as a user makes it: SBR_1 takes inA (IN) and outB
// (OUT). A call typed in the main program's ladder draws a pin of each parameter's kind and
// name, the cross reference lists the subroutine and the values passed, Ctrl+9 on the call opens
// it in the call dialog and OK redraws the box, and the box stays so after a compile; in the
// instruction list the call keeps the name as written and converts to a ladder with its pins; the
// pins follow the subroutine's parameters as they change.
#include "editors/ld/ldcalldlg.h"
#include "editors/ld/lddlgparts.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "editors/text/textlexer.h"
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/lvtlist.h"
#include "platform/testing/paintrecorder.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/keyinput.h"
#include "quillet/tests/projectfixture.h"
#include "quillet/tests/queuedinput.h"
#include "resources/quillet_ids.h"
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace {

using quillettest::CQueuedInput;

struct SubroutineCall : quillettest::ProjectFixture {
    tagFileProp main, sub;
    QString pictures;  // folder of the pictures; none are written when empty
    QString lang;      // "zh" or "en" in their names

    void SetUp() override
    {
        ProjectFixture::SetUp();
        frame->resize(1280, 800);
        frame->show();
    }
    // A project in the editor's language (0 ladder, 1 IL) whose SBR_1 takes inA (IN) and outB (OUT).
    void MakeProject(int editor, const QStringList& mainLines)
    {
        ASSERT_TRUE(NewProjectIn(editor));
        const int type = editor == 1 ? emFileIL : emFileLD;
        main = Record(type, emPOUMain);
        sub = Record(type, emPOUSubroutine);
        ASSERT_EQ(sub.strName, QStringLiteral("SBR_1"));
        Write(sub, {"LD #inA", "OUT #outB", "SRET"},
              {{QStringLiteral("inA"), 0, ucode::emVarBool, {}}, {QStringLiteral("outB"), 1, ucode::emVarBool, {}}});
        Write(main, mainLines);
    }
    // The main program's ladder with "LD X2" and the call typed on a rung of their own above END,
    // in the active window (its keys reach the menu's shortcuts).
    CLDView* TypeCall(const QString& call)
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        CLDView* view = OpenFocused<CLDView>(main);
        if (!view)
            return nullptr;
        view->SetCursorCell(tagCoordinate(1, 0), TRUE);
        CQueuedInput user;
        user.Type(QStringLiteral("LD X2\n") + call + u'\n');
        user.DismissModal();
        EXPECT_TRUE(testutil::WaitFor([&] { return user.Done(); }, 30000));
        EXPECT_TRUE(user.dismissed.isEmpty()) << user.dismissed.join(u' ').toStdString() << " opened";
        return view;
    }
    // The keys of the text one after another, each to whatever has the keyboard then, with a
    // pause after each as a user's hands leave it; "\n" is Enter.
    static void TypeAtPace(const QString& text, int pauseMs)
    {
        for (QChar c : text) {
            QWidget* to = QApplication::activeModalWidget();
            to = to ? (to->focusWidget() ? to->focusWidget() : to) : QApplication::focusWidget();
            ASSERT_TRUE(to) << "no widget has the keyboard";
            if (c == u'\n')
                QTest::keyClick(to, Qt::Key_Return);
            else
                QTest::keyClicks(to, QString(c));
            QTest::qWait(pauseMs);
        }
    }
    // The main program's ladder in front, its cursor on the END rung.
    CLDView* LadderOnEnd()
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        CLDView* view = OpenFocused<CLDView>(main);
        if (view)
            view->SetCursorCell(tagCoordinate(1, 0), TRUE);
        return view;
    }
    static LDElemPtr CallBox(CLDView* view)
    {
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->IsCallIns())
                return e;
        return nullptr;
    }
    // CALL SBR_1 X3 Y5 typed into the main program's ladder, the cursor on the call's box.
    void CursorOnATypedCall(CLDView*& view)
    {
        MakeProject(0, {"LD X0", "OUT Y0", "END"});
        view = TypeCall(QStringLiteral("CALL SBR_1 X3 Y5"));
        ASSERT_TRUE(view);
        const LDElemPtr box = CallBox(view);
        ASSERT_TRUE(box);
        view->SetCursorCell(tagCoordinate(box->m_nRow, box->m_nCol), TRUE);
    }
    // Where each text of the ladder window is drawn (the first place of a text drawn twice).
    static std::map<QString, QPointF> Drawn(CLDView* view)
    {
        view->update();
        QCoreApplication::processEvents();
        testutil::CTextRecorder screen;
        view->render(&screen);
        std::map<QString, QPointF> at;
        for (const auto& item : screen.engine.items)
            at.emplace(item.text, item.pos);
        return at;
    }
    // The box of a call with one IN and one OUT value: the OUT pin's name and value on the right.
    static void ExpectInLeftOutRight(CLDView* view, const char* in, const char* out)
    {
        const std::map<QString, QPointF> at = Drawn(view);
        QStringList drawn;
        for (const auto& [text, pos] : at)
            drawn << text;
        for (const char* text : {"CALL SBR_1", "inA", "outB", in, out})
            ASSERT_TRUE(at.count(QString::fromLatin1(text))) << text << " is not drawn: " << drawn.join(u'|').toStdString();
        const QPointF inName = at.at(QStringLiteral("inA")), outName = at.at(QStringLiteral("outB"));
        const QPointF inValue = at.at(QString::fromLatin1(in)), outValue = at.at(QString::fromLatin1(out));
        EXPECT_GT(outName.x(), inValue.x()) << "outB stands right of the input's value";
        EXPECT_GT(outValue.x(), inName.x());
        EXPECT_GT(outName.x(), outValue.x()) << "an output's name is at the box's right edge";
        EXPECT_DOUBLE_EQ(outName.y(), inName.y()) << "the first output is on the row of the first input";
    }
};

}  // namespace

// CALL SBR_1 X3 Y5 typed in the shown ladder: the box has SBR_1's pins; File > Save writes the
// cross reference with the subroutine and both values at the call; after F7 the ladder read back from
// its file has the same box.
TEST_F(SubroutineCall, ATypedCallHasTheSubroutinesPinsInTheCrossReferenceAndAfterCompiling)
{
    MakeProject(0, {"LD X0", "OUT Y0", "END"});
    CLDView* view = TypeCall(QStringLiteral("CALL SBR_1 X3 Y5"));
    ASSERT_TRUE(view);
    LDElemPtr box = CallBox(view);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetWholeInstruction(), QStringLiteral("CALL SBR_1 X3 Y5"));
    EXPECT_EQ(box->m_arrFbPins, (QList<unsigned>{0, 1}));
    EXPECT_EQ(box->m_arrFbPinNames, (QStringList{"inA", "outB"}));
    ExpectInLeftOutRight(view, "X3", "Y5");

    QAction* save = frame->Actions()->Action(ID_FILE_SAVE);
    frame->Actions()->Update(save);
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    ASSERT_FALSE(view->GetLDDoc()->IsModified());
    CCrossRefData* xref = app->GetDataManageCenter()->GetCrossRefData();
    ASSERT_TRUE(xref);
    QStringList entries;
    for (const CCrossRefInfo& e : xref->GetCrossRefArray())
        if (e.GetFileName() == QFileInfo(main.strPath).fileName() && e.GetConText() == QLatin1String("CALL"))
            entries << QStringLiteral("%1 %2,%3").arg(e.GetElemName()).arg(e.m_nRow).arg(e.m_nCol);
    const QString at = QStringLiteral(" %1,%2").arg(box->m_nRow).arg(box->m_nCol);
    EXPECT_EQ(entries, (QStringList{"SBR_1" + at, "X3" + at, "Y5" + at}));

    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL)) << PageTexts();
    EXPECT_TRUE(QString::fromStdString(PageTexts()).contains(QStringLiteral("0 个错误"))) << PageTexts();
    frame->CloseDocWindow(main.nID);
    view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    box = CallBox(view);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->m_arrFbPins, (QList<unsigned>{0, 1}));
    EXPECT_EQ(box->m_arrFbPinNames, (QStringList{"inA", "outB"}));
    ExpectInLeftOutRight(view, "X3", "Y5");
}

// CALL SBR_1 X3 Y5 typed at a steady pace shorter than the keyboard's rest, then Enter: the call
// dialog never comes up in the middle of the name (where it took the rest of the keys and lost
// the ones before), and Enter calls SBR_1 with both values.
TEST_F(SubroutineCall, ACallTypedWithoutRestingIsEnteredByEnterWithoutTheDialog)
{
    const int rest = QApplication::keyboardInputInterval();
    const auto restore = qScopeGuard([rest] { QApplication::setKeyboardInputInterval(rest); });
    // A rest of a second and keys 0.3 s apart: "SBR_1" takes longer than the rest, each key far less.
    QApplication::setKeyboardInputInterval(1000);
    MakeProject(0, {"LD X0", "OUT Y0", "END"});
    CLDView* view = LadderOnEnd();
    ASSERT_TRUE(view);
    CScopedModalRunner runner([](QDialog&) { return int(QDialog::Rejected); });
    ASSERT_NO_FATAL_FAILURE(TypeAtPace(QStringLiteral("LD X2\n"), 0));
    ASSERT_NO_FATAL_FAILURE(TypeAtPace(QStringLiteral("CALL SBR_1 X3 Y5\n"), 300));
    EXPECT_TRUE(runner.Dialogs().isEmpty()) << runner.Dialogs().join(u' ').toStdString() << " came up while the user typed";
    const LDElemPtr box = CallBox(view);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetWholeInstruction(), QStringLiteral("CALL SBR_1 X3 Y5"));
}

// "CALL SB" typed and the keyboard left at rest: the call dialog comes up with "SB" in its name
// box, to be typed on, instead of an empty box.
TEST_F(SubroutineCall, ANameTypedInPartStaysInTheCallDialogThatOpensWhenTheKeyboardRests)
{
    MakeProject(0, {"LD X0", "OUT Y0", "END"});
    CLDView* view = LadderOnEnd();
    ASSERT_TRUE(view);
    QString name;
    CScopedModalRunner runner([&](QDialog& d) {
        if (auto* dlg = qobject_cast<CLDCallDlg*>(&d))
            name = dlg->SubroutineCombo()->currentText();
        return int(QDialog::Rejected);
    });
    ASSERT_NO_FATAL_FAILURE(TypeAtPace(QStringLiteral("CALL SB"), 0));
    ASSERT_TRUE(testutil::WaitFor([&] { return !runner.Dialogs().isEmpty(); }, 30000));
    EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CLDCallDlg")});
    EXPECT_EQ(name, QStringLiteral("SB"));
}

// Ctrl+9 with the cursor on the call opens the call dialog on SBR_1 with the values passed; a
// value changed in its grid and OK redraw the box with it, as one undo step.
TEST_F(SubroutineCall, CtrlNineOnACallOpensItInTheDialogAndOKRedrawsTheBox)
{
    CLDView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(CursorOnATypedCall(view));
    const int steps = view->GetLDDoc()->GetEngine().GetUndoManager().UndoCount();

    QString chosen;
    QStringList rows;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* dlg = qobject_cast<CLDCallDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        d.show();
        if (!QTest::qWaitForWindowExposed(&d))
            return int(QDialog::Rejected);
        chosen = dlg->SubroutineCombo()->currentText();
        CLDValueGrid* grid = dlg->Grid();
        for (int r = 0; r < grid->rowCount(); ++r)
            rows << grid->item(r, 0)->text() + u'=' + grid->Value(r);
        if (grid->rowCount() < 2)
            return int(QDialog::Rejected);
        // outB's value cell double-clicked, Y6 typed over Y5, Enter, OK.
        const QPoint cell = grid->visualItemRect(grid->item(1, grid->ValueColumn())).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QWidget* editor = QApplication::focusWidget();
        if (!editor || editor == grid)
            return int(QDialog::Rejected);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("Y6"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return d.result();
    });
    // The key runs its command once the window's command states have caught up with the cursor
    // on the call (they are brought up to date on a timer): a user presses it then.
    const QKeySequence keys(Qt::CTRL | Qt::Key_9);
    ASSERT_TRUE(testutil::WaitFor([&] {
        for (QAction* a : frame->findChildren<QAction*>())
            if (a->shortcut() == keys && a->isEnabled())
                return true;
        return false;
    }, 10000));
    QTest::keyClick(frame->windowHandle(), Qt::Key_9, Qt::ControlModifier);
    ASSERT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CLDCallDlg")});
    EXPECT_EQ(chosen, QStringLiteral("SBR_1"));
    EXPECT_EQ(rows, (QStringList{"inA=X3", "outB=Y5"}));

    const LDElemPtr box = CallBox(view);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetWholeInstruction(), QStringLiteral("CALL SBR_1 X3 Y6"));
    EXPECT_EQ(box->m_arrFbPins, (QList<unsigned>{0, 1}));
    EXPECT_EQ(box->m_arrFbPinNames, (QStringList{"inA", "outB"}));
    ExpectInLeftOutRight(view, "X3", "Y6");
    EXPECT_EQ(view->GetLDDoc()->GetEngine().GetUndoManager().UndoCount(), steps + 1);
}

// The IL editor keeps CALL SBR_1 as typed and colours SBR_1 as a call of a program; converted to
// a ladder the call's box has SBR_1's pins, and back to IL the line is the same again.
TEST_F(SubroutineCall, TheInstructionListKeepsTheNameAndTheConvertedLadderHasThePins)
{
    MakeProject(1, {"LD X0", "OUT Y0", "", "END"});
    CILView* il = OpenFocused<CILView>(main);
    ASSERT_TRUE(il);
    CGCMTextCtrl* ctrl = il->GetCtrl();
    ctrl->SetCaret(ctrl->LineStart(2));
    ctrl->setFocus();
    QCoreApplication::processEvents();
    quillettest::KeyText(ctrl, QStringLiteral("LD X2"));
    quillettest::KeyClick(ctrl, Qt::Key_Return);
    quillettest::KeyText(ctrl, QStringLiteral("CALL SBR_1 X3 Y5"));
    quillettest::KeyClick(ctrl, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(ctrl->LineText(3), QStringLiteral("CALL\t\t SBR_1 X3 Y5"));
    const int name = int(ctrl->LineText(3).indexOf(QLatin1String("SBR_1")));
    EXPECT_EQ(int(ctrl->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, ctrl->LineStart(3) + name)), emStyleCallTarget);

    ASSERT_TRUE(Run(ID_CONVERT_TO_LD)) << PageTexts(emPageConvert);
    tagFileProp converted;
    ASSERT_TRUE(app->GetProjectFile(main.nID, converted));
    ASSERT_EQ(converted.nType, emFileLD);
    auto* ladder = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(ladder);
    const LDElemPtr box = CallBox(ladder);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->m_arrFbPins, (QList<unsigned>{0, 1}));
    EXPECT_EQ(box->m_arrFbPinNames, (QStringList{"inA", "outB"}));
    // The call ends at the window's right edge, whole in view.
    ExpectInLeftOutRight(ladder, "X3", "Y5");

    ASSERT_TRUE(Run(ID_CONVERT_TO_IL)) << PageTexts(emPageConvert);
    ASSERT_TRUE(app->GetProjectFile(main.nID, converted));
    QStringList lines;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadIL(converted.strPath, lines, info));
    EXPECT_TRUE(lines.contains(QStringLiteral("CALL SBR_1 X3 Y5"))) << lines.join(u'\n').toStdString();
}

// The pins follow SBR_1's parameters as they are now: its file when it is closed (read again once
// it changed), its window's table as typed when it is open.
TEST_F(SubroutineCall, ThePinsFollowTheSubroutinesParametersAsTheyChange)
{
    MakeProject(0, {"LD X0", "OUT Y0", "END"});
    ICompileExecuter* verifier = app->GetILVerifier();
    ASSERT_TRUE(verifier);
    auto pins = [&](const char* line) {
        tagCheckResult r;
        EXPECT_TRUE(verifier->Verify(QString::fromLatin1(line), r, 0, 0)) << line;
        QStringList out;
        for (int i = 0; i < r.m_arrParamIO.size(); ++i)
            out << QStringLiteral("%1:%2").arg(r.m_arrParamName.value(i)).arg(r.m_arrParamIO[i]);
        return out;
    };
    EXPECT_EQ(pins("CALL SBR_1 X3 Y5"), (QStringList{"inA:0", "outB:1"}));
    Write(sub, {"LD #inA", "OUT #outB", "OUT #done", "SRET"},
          {{QStringLiteral("inA"), 0, ucode::emVarBool, {}},
           {QStringLiteral("outB"), 1, ucode::emVarBool, {}},
           {QStringLiteral("done"), 1, ucode::emVarBool, {}}});
    EXPECT_EQ(pins("CALL SBR_1 X3 Y5 M0"), (QStringList{"inA:0", "outB:1", "done:1"}));

    ASSERT_TRUE(OpenFocused<CLDView>(sub));
    CLVTList* typed = frame->GetDocLocalVars(sub.nID);
    ASSERT_TRUE(typed);
    typed->AddElemToEnd(1);
    CLVTItem* speed = typed->GetAt(typed->GetCount() - 1);
    speed->SetValueName(QStringLiteral("speed"));
    speed->SetIOTypeStr(QStringLiteral("IN_OUT"));
    speed->SetDataTypeStr(QStringLiteral("INT"));
    EXPECT_EQ(pins("CALL SBR_1 X3 Y5 M0 D0"), (QStringList{"inA:0", "outB:1", "done:1", "speed:2"}));
}

// ---- Pictures ----------------------------------------------------------------------------------

using SubroutineCallPictures = quillettest::PicturesIn<SubroutineCall>;

// The typed call's box in the ladder, and the call dialog Ctrl+9 opens on it.
TEST_P(SubroutineCallPictures, TheCallsBoxAndItsDialog)
{
    CLDView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(CursorOnATypedCall(view));
    quillettest::SaveLanguagePicture(*view, pictures, QStringLiteral("ladder-call-box-") + lang);
    CScopedModalRunner runner([&](QDialog& d) {
        quillettest::SaveLanguagePicture(d, pictures, QStringLiteral("ladder-call-dialog-") + lang);
        return int(QDialog::Rejected);
    });
    QTest::keyClick(frame->windowHandle(), Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CLDCallDlg")});
}

INSTANTIATE_TEST_SUITE_P(Languages, SubroutineCallPictures, ::testing::Values(2052, 1033));
