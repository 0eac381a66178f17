// A maintenance engineer's third day in the ladder, through the real main window with the keys
// queued as fast as they are typed: the first click and entry after entering online
// modification (nxsim started as a process) land in the clicked cell, a ladder holding a cut
// block keeps the cursor free and takes END after F7, and a subroutine call typed in one go
// calls the subroutine typed. With QUILLET_SCREENSHOT_DIR set, pictures are written.
#include "editors/ld/ldcalldlg.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldgrid.h"
#include "editors/ld/ldinputbox.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/lvtlist.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/qtprompt.h"
#include "mainframe/tests/showndialog.h"
#include "app/panes/smallcontrols.h"
#include "quillet/tests/keyinput.h"
#include "quillet/tests/projectfixture.h"
#include "quillet/tests/queuedinput.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using quillettest::CellPoint;
using quillettest::CQueuedInput;

struct ThirdDay : quillettest::SimProjectFixture {
    void SetUp() override
    {
        SimProjectFixture::SetUp();
        frame->resize(1280, 800);
        frame->show();
    }
    QAction* Action(UINT id) const
    {
        QAction* a = frame->Actions()->Action(id);
        frame->Actions()->Update(a);
        return a;
    }
    // Waits until every queued click and key was handled.
    static bool Handled(const CQueuedInput& input) { return testutil::WaitFor([&] { return input.Done(); }, 30000); }
    // The ladder's elements as "row,col instruction", lines left out.
    static QStringList Elements(CLDView* view)
    {
        QStringList out;
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->m_nType != CLDElement::emHLine && e->m_nType != CLDElement::emVLine)
                out << QStringLiteral("%1,%2 %3").arg(e->m_nRow).arg(e->m_nCol).arg(e->GetWholeInstruction());
        return out;
    }
    void Picture(QWidget& w, const QString& what)
    {
        quillettest::SaveLanguagePicture(w, pictures, QStringLiteral("third-day-%1-%2").arg(what, lang));
    }
    void OnlineEntry();
};

// The user's answer to the safety question, with the click and the keys that follow it queued
// at once; every other message box is a real one that takes the input while it is open.
class CUserAtTheQuestion : public CQtPromptService {
public:
    explicit CUserAtTheQuestion(std::function<void()> after) : m_after(std::move(after)) {}
    int MessageBox(const QString& text, const QString& caption, UINT flags, UINT stringId) override
    {
        asked << stringId;
        if (stringId == 63056) {
            m_after();
            return IDYES;
        }
        return CQtPromptService::MessageBox(text, caption, flags, stringId);
    }
    void Notice(const QString& text, const QString& caption, UINT flags, UINT stringId) override
    {
        asked << stringId;
        CQtPromptService::Notice(text, caption, flags, stringId);
    }
    QList<UINT> asked;

private:
    std::function<void()> m_after;
};

}  // namespace

// With the ladder monitored, Online Modification is answered Yes and the user at once clicks an
// empty cell and types LD X4 Enter: the entry box opens at that cell with the whole text and the
// contact stands there.
void ThirdDay::OnlineEntry()
{
    ASSERT_NO_FATAL_FAILURE(LinkToSim("NX40"));
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD SM0", "INC D0", "LD X1", "OUT Y1", "LD X2", "OUT Y2", "END"});
    ASSERT_TRUE(Download()) << PageTexts();
    CLDView* view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    // An empty row above END, where the new rung goes.
    view->SetCursorCell(tagCoordinate(3, 0), TRUE);
    view->OnCmdMsg(ID_ROW_INSERT);
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_TRUE(frame->IsMonitoring());
    // A cell of that row; the cursor stands elsewhere.
    const tagCoordinate cell(3, 2);
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    ASSERT_FALSE(view->GetLDDoc()->GetEngine().GetElem(cell.nRow, cell.nCol)) << Elements(view).join(u'\n').toStdString();

    CErrorCenter::Instance()->ClearAllMessage();
    CQueuedInput user;
    auto prompts = std::make_unique<CUserAtTheQuestion>([&] {
        user.Click(view, CellPoint(view, cell.nRow, cell.nCol));
        user.Type(QStringLiteral("LD X4"));
        user.DismissModal();
    });
    CUserAtTheQuestion* asked = prompts.get();
    std::unique_ptr<IPromptService> scripted = g_SetPromptService(std::move(prompts));
    frame->Router().Route(ID_PLC_ONLINE_MODIFY);
    const bool handled = Handled(user);
    const QList<UINT> questions = asked->asked;
    g_SetPromptService(std::move(scripted));
    ASSERT_TRUE(handled);
    ASSERT_TRUE(frame->IsOnlineModify());
    EXPECT_EQ(questions, (QList<UINT>{63056, 62832}));
    EXPECT_TRUE(user.dismissed.isEmpty()) << user.dismissed.join(u' ').toStdString() << " stood in the way";

    CLDManualInputDlg* box = view->GetInputBox();
    ASSERT_TRUE(box->IsOpen()) << Elements(view).join(u'\n').toStdString();
    EXPECT_EQ(box->Edit()->text(), QStringLiteral("LD X4"));
    EXPECT_EQ(view->GetCursorModel().GetCursor(), cell);
    Picture(*frame, QStringLiteral("online-entry"));
    (*prompt)->Clear();
    quillettest::KeyClick(box->Edit(), Qt::Key_Return);
    EXPECT_FALSE(box->IsOpen()) << PageTexts() << ((*prompt)->Records().empty() ? std::string() : (*prompt)->Records().front().text.toStdString());
    EXPECT_TRUE(Elements(view).contains(QStringLiteral("3,2 LD X4"))) << Elements(view).join(u'\n').toStdString();
    EXPECT_TRUE(Page().isEmpty()) << PageTexts();
}

TEST_F(ThirdDay, TheFirstEntryAfterEnteringOnlineModificationLandsInTheClickedCell) { OnlineEntry(); }

using ThirdDayPictures = quillettest::PicturesIn<ThirdDay>;
INSTANTIATE_TEST_SUITE_P(Languages, ThirdDayPictures, ::testing::Values(2052, 1033));
TEST_P(ThirdDayPictures, TheOnlineModificationEntry) { OnlineEntry(); }

// NX60: everything selected and deleted (END too), a contact and a rotary-cut block typed, F7:
// the cursor goes on below the block, END is taken there, and Undo takes it back.
TEST_F(ThirdDay, ALadderWithACutBlockKeepsTheCursorFreeAfterF7)
{
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
    CLDView* view = OpenFocused<CLDView>(Record(emFileLD, emPOUMain));
    ASSERT_TRUE(view);
    Action(ID_EDIT_SELECT_ALL)->trigger();
    quillettest::KeyClick(view, Qt::Key_Delete);
    ASSERT_TRUE(Elements(view).isEmpty()) << Elements(view).join(u'\n').toStdString();
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    CQueuedInput user;
    user.Type(QStringLiteral("LD X0\nMC_RotaryCut K0 1 500 100 1 200 K0 M20 D20 D22 M21 M22 M23 M24 D24\n"));
    ASSERT_TRUE(Handled(user));
    ASSERT_EQ(Elements(view), (QStringList{"0,0 LD X0", "0,1 MC_ROTARYCUT K0 1 500 100 1 200 K0 M20 D20 D22 M21 M22 M23 M24 D24"}));
    const LDElemPtr block = view->GetLDDoc()->GetEngine().GetElem(0, 1);
    ASSERT_TRUE(block && block->m_bFuncBlock);

    EXPECT_TRUE(Action(ID_EDIT_UNDO)->isEnabled()) << "before F7";
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    EXPECT_TRUE(Action(ID_EDIT_UNDO)->isEnabled()) << "after F7" << view->IsEditBlocked() << (frame->GetActiveView() == view)
                                                    << view->GetLDDoc()->GetEngine().GetUndoManager().CanUndo() << frame->IsCommBusy();
    view->setFocus();
    for (int i = 0; i < 12; ++i)
        user.Key(Qt::Key_Down);
    ASSERT_TRUE(Handled(user));
    const std::uint32_t below = std::uint32_t(block->m_nHeight);
    ASSERT_GE(view->GetCursorModel().GetCursor().nRow, below) << "the cursor stays beside the block";
    view->SetCursorCell(tagCoordinate(below, 0), TRUE);
    CErrorCenter::Instance()->ClearAllMessage();
    (*prompt)->Clear();
    user.Type(QStringLiteral("END\n"));
    ASSERT_TRUE(Handled(user));
    EXPECT_FALSE(view->GetInputBox()->IsOpen()) << PageTexts() << ((*prompt)->Records().empty() ? std::string() : (*prompt)->Records().front().text.toStdString());
    const QString end = QStringLiteral("%1,0 END").arg(below);
    EXPECT_TRUE(Elements(view).contains(end)) << Elements(view).join(u'\n').toStdString() << PageTexts()
                                              << ((*prompt)->Records().empty() ? std::string() : (*prompt)->Records().front().text.toStdString());

    QAction* undo = Action(ID_EDIT_UNDO);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_FALSE(Elements(view).contains(end)) << Elements(view).join(u'\n').toStdString();
    EXPECT_EQ(Elements(view).size(), 2);
}

// CALL SBR_2 typed in one go, Enter, and the next rung typed on: SBR_2 is called and the next
// rung is there, whether the call's dialog opened on the blank or not at all.
TEST_F(ThirdDay, ASubroutineCallTypedInOneGoCallsTheSubroutineTyped)
{
    ASSERT_TRUE(NewProjectIn(0));
    const int sbr2 = app->AddProjectFile(emPOUSubroutine, emFileLD, FALSE);
    tagFileProp second;
    ASSERT_TRUE(app->GetProjectFile(sbr2, second));
    ASSERT_EQ(second.strName, QStringLiteral("SBR_2"));
    CLDView* view = OpenFocused<CLDView>(Record(emFileLD, emPOUMain));
    ASSERT_TRUE(view);
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    CQueuedInput user;
    // The call's dialog does not open while the name is still being typed: the keys of a window
    // that is not up yet would be lost under a real window system.
    QStringList opened;
    CScopedModalRunner runner([&](QDialog& d) {
        opened << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    });
    user.Type(QStringLiteral("LD SM0\nCALL SBR_2\nLD X2\nOUT Y2\n"));
    user.DismissModal();
    ASSERT_TRUE(Handled(user));
    EXPECT_TRUE(user.dismissed.isEmpty()) << user.dismissed.join(u' ').toStdString() << " stood in the way";
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
    const QStringList elements = Elements(view);
    EXPECT_TRUE(elements.contains(QStringLiteral("0,1 CALL SBR_2"))) << elements.join(u'\n').toStdString();
    EXPECT_TRUE(elements.contains(QStringLiteral("1,0 LD X2"))) << elements.join(u'\n').toStdString();
    EXPECT_TRUE(elements.filter(QStringLiteral("OUT Y2")).size() == 1) << elements.join(u'\n').toStdString();
}

// Rungs of the main program selected, copied and pasted into SBR_1 with the Edit commands: END
// and the call of SBR_1 itself are refused, each named in the paste's question; the rest goes in
// and SBR_1 still ends with its SRET. Neither the wire of the END rung nor the contact in front of
// the call stays behind unconnected: F7 compiles the project without an error.
TEST_F(ThirdDay, APasteIntoASubroutineRefusesEndAndACallOfItself)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain), sub = Record(emFileLD, emPOUSubroutine);
    ASSERT_EQ(sub.strName, QStringLiteral("SBR_1"));
    Write(main, {"LD SM0", "CALL SBR_1", "LD X2", "OUT Y2", "END"});
    Write(sub, {"LD X0", "OUT Y0", "SRET"});
    CLDView* view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    Action(ID_EDIT_SELECT_ALL)->trigger();
    ASSERT_TRUE(Action(ID_EDIT_COPY)->isEnabled());
    Action(ID_EDIT_COPY)->trigger();

    view = OpenFocused<CLDView>(sub);
    ASSERT_TRUE(view);
    ASSERT_EQ(Elements(view), (QStringList{"0,0 LD X0", "0,15 OUT Y0", "1,15 SRET"}));
    view->SetCursorCell(tagCoordinate(1, 0), TRUE);
    QStringList asked;
    CScopedModalRunner runner([&](QDialog& d) {
        if (auto* label = d.findChild<QLabel*>())
            asked << label->text();
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("是(&Y)"))
                b->click();
        return d.result();
    });
    (*prompt)->Clear();
    ASSERT_TRUE(Action(ID_EDIT_PASTE)->isEnabled());
    Action(ID_EDIT_PASTE)->trigger();
    ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString() << Elements(view).join(u' ').toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("SBR_1:子程序不能调用自身"))) << asked[0].toStdString();
    EXPECT_TRUE(asked[1].contains(QStringLiteral("\"END\"指令只能在主程序"))) << asked[1].toStdString();
    const QStringList elements = Elements(view);
    EXPECT_TRUE(elements.filter(QStringLiteral("END")).isEmpty()) << elements.join(u'\n').toStdString();
    EXPECT_TRUE(elements.filter(QStringLiteral("CALL")).isEmpty()) << elements.join(u'\n').toStdString();
    EXPECT_TRUE(elements.contains(QStringLiteral("0,0 LD X0"))) << elements.join(u'\n').toStdString();
    EXPECT_TRUE(elements.filter(QStringLiteral("LD SM0")).isEmpty()) << elements.join(u'\n').toStdString();
    EXPECT_EQ(elements.filter(QStringLiteral("OUT Y2")).size(), 1) << elements.join(u'\n').toStdString();
    EXPECT_EQ(elements.filter(QStringLiteral("SRET")).size(), 1) << elements.join(u'\n').toStdString();

    CErrorCenter::Instance()->ClearAllMessage();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));  // F7 reaches only the active window
    QTest::keyClick(frame->windowHandle(), Qt::Key_F7);
    ASSERT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
    bool compiled = false;
    for (const tagErrorMessage& m : Page()) {
        EXPECT_NE(m.nType, 2) << m.strText.toStdString();  // warnings (the double coil Y2) stay
        compiled |= m.strText == g_FormatString(62740, {app->GetProjectFileName()});
    }
    EXPECT_TRUE(compiled) << PageTexts();
}

// Two rungs of an NX60 program, "X1 … Y1" and "X2 CAM K0 M10", selected with the mouse and
// Shift+arrows, Ctrl+C, and Ctrl+V on END of an NX20 program, which has no CAM: the question names
// the CAM, 是 goes on; the first rung is pasted, and X2, which led only to the CAM, is named in one
// box as not pasted with it rather than dropped without a word.
TEST_F(ThirdDay, APasteNamesWhatGoesWithARefusedElement)
{
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
    Write(Record(emFileLD, emPOUMain), {"LD X1", "OUT Y1", "LD X2", "CAM K0 M10", "END"});
    CLDView* view = OpenFocused<CLDView>(Record(emFileLD, emPOUMain));
    ASSERT_TRUE(view);
    ASSERT_EQ(Elements(view).filter(QStringLiteral("CAM")).size(), 1)
        << Elements(view).join(u'\n').toStdString();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const auto offered = [&](UINT id) { return testutil::WaitFor([&] { return Action(id)->isEnabled(); }, 10000); };
    QTest::mouseClick(view, Qt::LeftButton, {}, CellPoint(view, 0, 0));
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(offered(ID_EDIT_COPY));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);

    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX20")));
    view = OpenFocused<CLDView>(Record(emFileLD, emPOUMain));
    ASSERT_TRUE(view);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    std::uint32_t end = 0;
    for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
        if (e->GetWholeInstruction() == QLatin1String("END"))
            end = e->m_nRow;
    QTest::mouseClick(view, Qt::LeftButton, {}, CellPoint(view, end, 0));
    ASSERT_TRUE(offered(ID_EDIT_PASTE));
    (*prompt)->Clear();
    QString asked;
    const bool shown = frametest::RunShownDialog<CQueryDlg>([&] { QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier); }, [&](CQueryDlg& d) {
        if (auto* label = d.findChild<QLabel*>())
            asked = label->text();
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("是(&Y)"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(asked.contains(QStringLiteral("CAM"))) << asked.toStdString();
    const QStringList elements = Elements(view);
    EXPECT_TRUE(elements.filter(QStringLiteral("LD X1")).size() == 1 && elements.filter(QStringLiteral("OUT Y1")).size() == 1)
        << elements.join(u'\n').toStdString();
    EXPECT_TRUE(elements.filter(QStringLiteral("CAM")).isEmpty()) << elements.join(u'\n').toStdString();
    QStringList told;
    for (const auto& r : (*prompt)->Records())
        told << r.text;
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("LD X2"))) << told[0].toStdString();
    EXPECT_EQ(elements.filter(QStringLiteral("LD X2")).isEmpty(), true) << elements.join(u'\n').toStdString();
}

// CALL SBR_1 typed in SBR_1 itself, on the closing rung and behind a contact on a rung of its own:
// the user is told that the subroutine cannot call itself, whatever else stands in the row, and
// no call dialog with nothing to choose opens.
TEST_F(ThirdDay, ACallOfTheSubroutineTypedInItselfIsRefusedForWhatItIs)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp sub = Record(emFileLD, emPOUSubroutine);
    ASSERT_EQ(sub.strName, QStringLiteral("SBR_1"));
    Write(sub, {"LD X0", "OUT Y0", "SRET"});
    CLDView* view = OpenFocused<CLDView>(sub);
    ASSERT_TRUE(view);
    const QStringList before = Elements(view);
    ASSERT_EQ(before, (QStringList{"0,0 LD X0", "0,15 OUT Y0", "1,15 SRET"}));
    QStringList opened;
    CScopedModalRunner runner([&](QDialog& d) {
        opened << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    });
    struct Case {
        const char* where;
        tagCoordinate cell;
        QString keys;
    };
    for (const Case& c : {Case{"on the closing rung", tagCoordinate(1, 0), QStringLiteral("CALL SBR_1\n")},
                          Case{"behind a contact", tagCoordinate(0, 1), QStringLiteral("CALL SBR_1\n")},
                          Case{"with a value", tagCoordinate(1, 0), QStringLiteral("CALL SBR_1 D0\n")}}) {
        SCOPED_TRACE(c.where);
        view->SetCursorCell(c.cell, TRUE);
        view->setFocus();
        (*prompt)->Clear();
        opened.clear();
        CQueuedInput user;
        user.Type(c.keys);
        user.DismissModal();
        ASSERT_TRUE(Handled(user));
        EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
        EXPECT_TRUE(user.dismissed.isEmpty()) << user.dismissed.join(u' ').toStdString();
        QStringList told;
        for (const auto& r : (*prompt)->Records())
            told << r.text;
        EXPECT_EQ(told, QStringList{QStringLiteral("SBR_1:子程序不能调用自身")}) << told.join(u'\n').toStdString();
        EXPECT_EQ(Elements(view), before);
        EXPECT_FALSE(view->GetInputBox()->IsOpen());
    }
}

// Two rungs of SBR_1 selected with the mouse and Shift+arrows, Ctrl+C, a click on the SRET rung,
// Ctrl+V: the copies go in above SRET, one after the other, with no empty row, and SBR_1 still
// ends with its SRET; one Ctrl+Z takes the paste back. The same onto END in MAIN with the whole
// of MAIN copied: its END is not taken twice.
TEST_F(ThirdDay, RungsPastedOntoTheClosingRungGoInAboveItWithoutAGap)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain), sub = Record(emFileLD, emPOUSubroutine);
    Write(main, {"LD X2", "OUT Y2", "END"});
    Write(sub, {"LD X0", "OUT Y0", "LD X1", "OUT Y1", "SRET"});
    struct Case {
        const char* what;
        tagFileProp program;
        QStringList before;
        bool all;  // Ctrl+A rather than two rungs
        std::uint32_t closingRow;
        QStringList after;
    };
    for (const Case& c : {Case{"two rungs onto SRET", sub, {"0,0 LD X0", "0,15 OUT Y0", "1,0 LD X1", "1,15 OUT Y1", "2,15 SRET"}, false, 2,
                               {"0,0 LD X0", "0,15 OUT Y0", "1,0 LD X1", "1,15 OUT Y1", "2,0 LD X0", "2,15 OUT Y0", "3,0 LD X1",
                                "3,15 OUT Y1", "4,15 SRET"}},
                          Case{"the whole program onto END", main, {"0,0 LD X2", "0,15 OUT Y2", "1,15 END"}, true, 1,
                               {"0,0 LD X2", "0,15 OUT Y2", "1,0 LD X2", "1,15 OUT Y2", "2,15 END"}}}) {
        SCOPED_TRACE(c.what);
        CLDView* view = OpenFocused<CLDView>(c.program);
        ASSERT_TRUE(view);
        ASSERT_EQ(Elements(view), c.before);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        view->setFocus();
        QTest::mouseClick(view, Qt::LeftButton, {}, CellPoint(view, 0, 0));
        if (c.all) {
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        } else {
            QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
            QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
        }
        // The keys come at a user's pace: each command is offered before its key is pressed.
        const auto offered = [&](UINT id) { return testutil::WaitFor([&] { return frame->Actions()->Action(id)->isEnabled(); }, 10000); };
        ASSERT_TRUE(offered(ID_EDIT_COPY));
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QTest::mouseClick(view, Qt::LeftButton, {}, CellPoint(view, c.closingRow, 0));
        ASSERT_EQ(view->GetCursorModel().GetCursor(), tagCoordinate(c.closingRow, 0));
        (*prompt)->Clear();
        ASSERT_TRUE(offered(ID_EDIT_PASTE));
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE((*prompt)->Records().empty()) << ((*prompt)->Records().empty() ? std::string() : (*prompt)->Records().front().text.toStdString());
        const QStringList pasted = Elements(view);
        EXPECT_EQ(pasted, c.after) << pasted.join(u'\n').toStdString();
        ASSERT_TRUE(offered(ID_EDIT_UNDO));
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Elements(view), c.before) << "one step";
    }
}

// The keyboard rests behind "CALL ": the call dialog opens, the user types SBR_1 into its shown
// subroutine box and presses OK; the dialog says why and stays open.
TEST_F(ThirdDay, TheCallDialogSaysASubroutineCannotCallItself)
{
    ASSERT_TRUE(NewProjectIn(0));
    CLDView* view = OpenFocused<CLDView>(Record(emFileLD, emPOUSubroutine));
    ASSERT_TRUE(view);
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    QStringList told;
    bool stayed = false;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* dlg = qobject_cast<CLDCallDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        d.show();
        if (!QTest::qWaitForWindowExposed(&d))
            return int(QDialog::Rejected);
        (*prompt)->Clear();
        QTest::keyClicks(dlg->SubroutineCombo(), QStringLiteral("SBR_1"));
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text().contains(QStringLiteral("确定")))
                QTest::mouseClick(b, Qt::LeftButton);
        for (const auto& r : (*prompt)->Records())
            told << r.text;
        stayed = d.isVisible() && d.result() != QDialog::Accepted;
        return int(QDialog::Rejected);
    });
    CQueuedInput user;
    user.Type(QStringLiteral("CALL "));
    ASSERT_TRUE(Handled(user));
    ASSERT_TRUE(testutil::WaitFor([&] { return !runner.Dialogs().isEmpty(); }, 10000));
    EXPECT_EQ(told, QStringList{QStringLiteral("SBR_1:子程序不能调用自身")}) << told.join(u'\n').toStdString();
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(Elements(view).filter(QStringLiteral("CALL")).isEmpty()) << Elements(view).join(u'\n').toStdString();
}

// The call dialog takes the parameters of a subroutine open in a window as they stand there,
// typed and not yet saved.
TEST_F(ThirdDay, TheCallDialogReadsAnOpenSubroutinesParametersAsTyped)
{
    ASSERT_TRUE(NewProjectIn(0));
    const int sbr2 = app->AddProjectFile(emPOUSubroutine, emFileLD, FALSE);
    tagFileProp second;
    ASSERT_TRUE(app->GetProjectFile(sbr2, second));
    ASSERT_TRUE(OpenFocused<CLDView>(second));
    CLVTList* typed = frame->GetDocLocalVars(sbr2);
    ASSERT_TRUE(typed);
    typed->AddElemToEnd(1);
    typed->GetAt(typed->GetCount() - 1)->SetValueName(QStringLiteral("speed"));
    CLVTList read;
    ASSERT_TRUE(g_ReadProgramLocalVars(second, read));
    ASSERT_EQ(read.GetCount(), typed->GetCount());
    EXPECT_EQ(read.GetAt(read.GetCount() - 1)->GetValueName(), QStringLiteral("speed"));
}

// What F7 and the entry box say is what is wrong: a constant out of range is not followed by a
// network without output, a refused operand of a 15-operand block names its place, and the
// compile page gives the capacity as PLC Information does.
TEST_F(ThirdDay, MessagesSayWhatIsWrong)
{
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD X7", "MOV K40000 D0", "LD X1", "OUT Y1", "END"});
    CErrorCenter::Instance()->ClearAllMessage();
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    EXPECT_EQ(ErrorCodes(), QStringList{"E2105"}) << PageTexts();

    Write(Record(emFileIL, emPOUMain), {"LD X7", "MOV K400 D0", "END"});
    CErrorCenter::Instance()->ClearAllMessage();
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    EXPECT_EQ(Page().last().strText.section(QStringLiteral("容量 "), 1), QStringLiteral("64K步")) << PageTexts();
}

TEST_F(ThirdDay, ARefusedOperandOfABlockIsNamedByItsPlace)
{
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
    CLDView* view = OpenFocused<CLDView>(Record(emFileLD, emPOUMain));
    ASSERT_TRUE(view);
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    CErrorCenter::Instance()->ClearAllMessage();
    CQueuedInput user;
    // K0 stands at operands 1 and 7; the 15th, ErrorID, takes no constant.
    user.Type(QStringLiteral("LD X0\nMC_RotaryCut K0 1 500 100 1 200 K0 M20 D20 D22 M21 M22 M23 M24 K0\n"));
    ASSERT_TRUE(Handled(user));
    EXPECT_TRUE(view->GetInputBox()->IsOpen()) << "the refused text stays to be corrected";
    ASSERT_FALSE(Page().isEmpty());
    const QString said = Page().last().strText;
    EXPECT_TRUE(said.contains(QStringLiteral("第 15 个操作数")) && said.contains(QStringLiteral("ErrorID"))) << said.toStdString();
}
