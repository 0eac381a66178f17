// Where a download meets the compile before it and the link under it, as the user takes them in
// the shown main window against nxsim as a process: F8 after a compile with errors asks before the
// last compile's files go; the recompile question comes when something was saved since the last
// compile and names it, and not after a clean F7; the download dialog says when the data block
// will not take effect; the program compare says when the programs match; a download whose
// controller vanishes says that the connection was lost.
#include "mainframe/plcops.h"
#include "editors/text/ilview.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "mainframe/monitorpanes.h"
#include "platform/core/fileio.h"
#include "sim/tests/linkvalues.h"
#include "editors/text/textctrl.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/msgcatalogue.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "mainframe/commreport.h"
#include "app/panes/projecttreeview.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/flexgrid.h"
#include "tables/tabledocs.h"
#include "mainframe/downloaddlg.h"
#include "mainframe/progressdlg.h"
#include "mainframe/tests/showndialog.h"
#include "quillet/tests/lostlink.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/qtprompt.h"
#include "sim/tests/nxsimprocess.h"
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

using namespace quillettest;

namespace {

struct DownloadSeams : WindowFixture {
    void PressKey(Qt::Key key) { QTest::keyClick(frame->windowHandle(), key); }
    // A key given to the window, then every window it brings up handed to drive, until the task
    // it started has ended; the texts of the boxes and the class names of the dialogs, in order.
    QStringList Press(Qt::Key key, const std::function<void(QWidget&, int)>& drive = {})
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        // The key acts once the window offers its command, as the user sees it in the menu.
        const UINT command = key == Qt::Key_F7 ? ID_PLC_COMPILE_ALL : ID_PLC_DOWNLOAD;
        EXPECT_TRUE(testutil::WaitFor([&] { return frame->Actions()->Action(command)->isEnabled(); }, 10000));
        return WhileShown(
            [&] {
                PressKey(key);
                EXPECT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
            },
            drive);
    }
    // A project of the controller's model: a main program that calls a subroutine, and a data
    // block with values.
    void SmallProject()
    {
        ASSERT_TRUE(NewProjectIn(1));
        main = Record(emFileIL, emPOUMain);
        sub = Record(emFileIL, emPOUSubroutine);
        Write(main, {"LD SM0", "MOV K7 D1", QStringLiteral("CALL %1").arg(sub.strName), "END"});
        Write(sub, {"LD SM0", "MOV K8 D2", "SRET"});
        CDBData data;
        data.SetText(QStringLiteral("D200    11, 12\n"));
        ASSERT_TRUE(data.SaveFile(app->GetProjCenter()->BuildFilePath(Record(emFileDB, emPOUNone))));
    }
    // Replaces the first text of the program shown with another, typed as the user types it.
    void TypeOver(const QString& from, const QString& to)
    {
        auto* il = qobject_cast<CILView*>(Open(main.nID));
        ASSERT_TRUE(il);
        CGCMTextCtrl* ctrl = il->GetCtrl();
        const qsizetype at = ctrl->GetText().indexOf(from);
        ASSERT_GE(at, 0) << ctrl->GetText().toStdString();
        const int start = int(ctrl->GetText().left(at).toUtf8().size());
        ctrl->SetSelection(start, start + int(from.toUtf8().size()));
        QTest::keyClicks(ctrl, to);
        ASSERT_TRUE(ctrl->GetText().contains(to));
    }
    static bool Has(const QStringList& seen, const QString& text)
    {
        return std::any_of(seen.begin(), seen.end(), [&](const QString& s) { return s.contains(text); });
    }
    // The answer's button of a shown box.
    static QAbstractButton* Button(QMessageBox& box, int answer)
    {
        return frametest::ButtonByText(box, g_MessageBoxButtonText(answer));
    }
    static QString Last(const QStringList& seen) { return seen.isEmpty() ? QString() : seen.constLast(); }
    static std::string Said(const QStringList& seen) { return seen.join(QStringLiteral("\n--\n")).toStdString(); }
    // Whether the communication page reports a download that went through.
    static bool Downloaded() { return frametest::CommPageTexts().contains(g_FormatCommResult(1, g_LoadString(62925)).text); }
    // The first line of the recompile question.
    static QString RecompileQuestion() { return g_LoadString(62736).section(u'\n', 0, 0); }
    // The offer to run again a controller the download stopped and then left as it was.
    static QString RunAgainQuestion() { return g_FormatString(64972, {g_LoadString(62925)}); }
    QString RunStatePane() const { return frame->GetStatusPane(ID_INDICATOR_PLC_STATE)->text(); }
    static bool CommPageHas(const QString& text) { return frametest::CommPageTexts().contains(text); }
    static EnumGCMState PlcState()
    {
        EnumGCMState state = emGCMStateStop;
        EXPECT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);
        return state;
    }
    tagFileProp main, sub;
};

}  // namespace

// PLC running, an error put into the subroutine and saved, F8, stop, recompile: the compile finds
// the error, and before anything is sent the user is asked, with the number of errors, whether the
// last successful compile's files should go instead; No (the default) sends nothing, and the
// controller, which a download stops only right before its transfer, runs on; Yes opens the
// download dialog of those files.
TEST_F(DownloadSeams, AFailedCompileAsksBeforeTheLastCompileGoesAndNoSendsNothing)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(SmallProject());
    ASSERT_TRUE(Download());  // answered as the scripted prompts answer: the controller runs
    CShownPrompts shown;
    Write(sub, {"LD SM0", "MOV K5 Q9", "SRET"});
    CErrorCenter::Instance()->ClearAllMessage();

    const QString asked = g_FormatString(64920, {QStringLiteral("1")});
    QStringList seen = Press(Qt::Key_F8);
    EXPECT_EQ(ErrorCodes().size(), 1) << PageTexts();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(Has(seen, RecompileQuestion())) << Said(seen);
    EXPECT_EQ(seen.mid(seen.indexOf(asked)), QStringList{asked}) << Said(seen);
    EXPECT_EQ(PlcState(), emGCMStateRun);
    EXPECT_EQ(RunStatePane(), g_RunStateText(1));
    EXPECT_FALSE(seen.contains(QStringLiteral("CDownLoadDlg"))) << Said(seen);
    EXPECT_FALSE(seen.contains(QStringLiteral("CProgressDlg"))) << Said(seen);
    EXPECT_FALSE(Downloaded()) << frametest::CommPageTexts().join(u'\n').toStdString();

    // Yes: the download dialog of the last compile's files (closed here without a download).
    seen = Press(Qt::Key_F8, [&](QWidget& w, int) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        if (box && box->text() == asked) {
            EXPECT_EQ(box->defaultButton(), Button(*box, IDNO));
            QTest::mouseClick(Button(*box, IDYES), Qt::LeftButton);
        }
    });
    ASSERT_TRUE(seen.contains(asked)) << Said(seen);
    EXPECT_EQ(Last(seen), QStringLiteral("CDownLoadDlg")) << Said(seen);
    EXPECT_FALSE(Downloaded());
}

// The keys in a cell of the program's local variables, F8, the compile fails, No at the question:
// the keys are in that cell again, and a name typed goes into it (the compile made the program
// view active to show its result, and the box gave the keys back to that view).
TEST_F(DownloadSeams, AfterNoToAFailedCompileTheKeysAreInTheVariableCellAgain)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(SmallProject());
    ASSERT_TRUE(Download());
    CShownPrompts shown;
    Write(sub, {"LD SM0", "MOV K5 Q9", "SRET"});
    CErrorCenter::Instance()->ClearAllMessage();
    auto* il = qobject_cast<CILView*>(Open(main.nID));
    ASSERT_TRUE(il);
    CLVTView* pane = nullptr;
    for (CView* v : il->GetDocument()->GetViews())
        if (auto* lvt = qobject_cast<CLVTView*>(v))
            pane = lvt;
    ASSERT_TRUE(pane);
    CFlexGrid* grid = pane->GetGrid();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 1).center());
    ASSERT_TRUE(grid->hasFocus());
    const QString program = il->GetCtrl()->GetText();

    const QString asked = g_FormatString(64920, {QStringLiteral("1")});
    const QStringList seen = Press(Qt::Key_F8);  // the question's No is its default
    ASSERT_TRUE(seen.contains(asked)) << Said(seen);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    EXPECT_TRUE(testutil::WaitFor([&] { return grid->hasFocus(); }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    QTest::keyClick(frame->windowHandle(), Qt::Key_T);
    EXPECT_TRUE(testutil::WaitFor([&] { return grid->Grid().IsEditing(); }, 5000)) << "the letter opens the cell's edit";
    QTest::keyClick(frame->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(il->GetCtrl()->GetText(), program) << "nothing typed into the program";
}

// A clean F7, then F8: the compile is the project, so F8 asks nothing and offers its files. A
// program typed over and saved, then F8: the question names the program. The configuration changed
// and saved: the question names the configuration. The download dialog says when the data block
// will not take effect, also when the user does not compile again.
TEST_F(DownloadSeams, TheRecompileQuestionNamesWhatChangedAndACleanCompileGoesWithoutIt)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(SmallProject());
    CShownPrompts shown;
    ASSERT_TRUE(Open(main.nID));
    Press(Qt::Key_F7);
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();

    QStringList notes;  // the download dialog's note on the data block, as shown ("" when hidden)
    const auto closeDialog = [&](QWidget& w, int) {
        if (!qobject_cast<CDownLoadDlg*>(&w))
            return;
        auto* note = w.findChild<QLabel*>(QStringLiteral("dataBlockNote"));
        notes << (note && note->isVisible() ? note->text() : QString());
        ASSERT_TRUE(frametest::ClickButton(w, g_DialogText(QStringLiteral("关闭"))));
    };
    const QString idle = CMsgCatalogue::Instance().Format(QStringLiteral("W2013"), 0, {g_DialogText(QStringLiteral("用户数据块"))});

    QStringList seen = Press(Qt::Key_F8, closeDialog);
    EXPECT_FALSE(Has(seen, RecompileQuestion())) << Said(seen);
    EXPECT_EQ(Last(seen), QStringLiteral("CDownLoadDlg")) << Said(seen);
    EXPECT_EQ(notes, QStringList{idle});

    // A program typed over and saved: named in the question; No offers the old files.
    ASSERT_NO_FATAL_FAILURE(TypeOver(QStringLiteral("K7"), QStringLiteral("K70")));
    CtrlS();
    notes.clear();
    seen = Press(Qt::Key_F8, [&](QWidget& w, int n) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        if (box && box->text().contains(RecompileQuestion()))
            QTest::mouseClick(Button(*box, IDNO), Qt::LeftButton);
        else
            closeDialog(w, n);
    });
    const QString named = g_FormatString(64922, {main.strName});
    EXPECT_TRUE(Has(seen, named)) << Said(seen);
    EXPECT_EQ(Last(seen), QStringLiteral("CDownLoadDlg")) << Said(seen);
    EXPECT_EQ(notes, QStringList{idle});

    // F7 again, then "data block valid" ticked in the system block and saved: the question names
    // the configuration; Yes compiles it, and the data block then takes effect.
    Press(Qt::Key_F7);
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    seen = Press(Qt::Key_F8, closeDialog);
    EXPECT_FALSE(Has(seen, RecompileQuestion())) << Said(seen);
    tagSysBlockInfo* info = app->GetDataManageCenter()->GetSysBlockInfoPtr();
    info->SetU8(tagSysBlockInfo::nAdvancedFlags, std::uint8_t(info->GetU8(tagSysBlockInfo::nAdvancedFlags) | 0x08));
    app->GetDataManageCenter()->SetModified(TRUE);
    ASSERT_TRUE(Open(main.nID));
    CtrlS();
    notes.clear();
    seen = Press(Qt::Key_F8, closeDialog);
    EXPECT_TRUE(Has(seen, g_FormatString(64922, {g_LoadString(64923)}))) << Said(seen);
    EXPECT_EQ(Last(seen), QStringLiteral("CDownLoadDlg")) << Said(seen);
    EXPECT_EQ(notes, QStringList{QString()});
}

// A clean F7, then what the compile does not read changes the project file: a monitor table added
// by the project tree's menu, the project saved. F8
// asks no recompile question (the project's properties were not changed) and offers the files.
// A program's description changed afterwards is named in the question as the project's properties.
TEST_F(DownloadSeams, WhatTheCompileDoesNotReadAsksNoRecompile)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(SmallProject());
    CShownPrompts shown;
    ASSERT_TRUE(Open(main.nID));
    Press(Qt::Key_F7);
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    const auto closeDialog = [&](QWidget& w, int) {
        if (qobject_cast<CDownLoadDlg*>(&w)) {
            ASSERT_TRUE(frametest::ClickButton(w, g_DialogText(QStringLiteral("关闭"))));
        }
    };
    // A right click on the tree's node, then a click on its menu entry of the command.
    const auto treeCommand = [&](const QString& node, UINT command) {
        Settle();
        CTreeCtrlView* view = TreeView();
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(view); *it && !item; ++it)
            if ((*it)->text(0) == node)
                item = *it;
        ASSERT_TRUE(item) << node.toStdString();
        view->scrollToItem(item);
        const QPoint at = view->visualItemRect(item).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &menuEvent);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "no menu on " << node.toStdString();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (CCommandActions::CommandId(a) == command)
                chosen = a;
        ASSERT_TRUE(chosen && chosen->isEnabled()) << command;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        Settle();
    };
    const int before = int(app->GetProjCenter()->GetFileList().size());
    ASSERT_NO_FATAL_FAILURE(treeCommand(g_LoadString(IDS_TREE_MONITOR_TABLES), ID_INSERT_MONITOR_TABLE));
    ASSERT_EQ(int(app->GetProjCenter()->GetFileList().size()), before + 1);
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_SAVE));
    Settle();
    ASSERT_TRUE(Open(main.nID));
    QStringList seen = Press(Qt::Key_F8, closeDialog);
    EXPECT_FALSE(Has(seen, RecompileQuestion())) << Said(seen);
    EXPECT_EQ(Last(seen), QStringLiteral("CDownLoadDlg")) << Said(seen);

    // A program's description, which an upload gets back with the code, changed: the question
    // names the project's properties.
    tagFileProp described = sub;
    described.strDesc = QStringLiteral("feeds the press");
    app->GetProjCenter()->UpdateFile(&described, TRUE);
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_SAVE));
    seen = Press(Qt::Key_F8, [&](QWidget& w, int n) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        if (box && box->text().contains(RecompileQuestion()))
            QTest::mouseClick(Button(*box, IDNO), Qt::LeftButton);
        else
            closeDialog(w, n);
    });
    EXPECT_TRUE(Has(seen, g_LoadString(64924))) << Said(seen);
}

// F8 after a clean F7: the download dialog comes up with the keys on 下载, so Space sends at once;
// its first Tab goes to 关闭, never to a choice the user has not made.
TEST_F(DownloadSeams, TheDownloadDialogStartsTheKeysOnItsDownloadButton)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(SmallProject());
    CShownPrompts shown;
    ASSERT_TRUE(Open(main.nID));
    Press(Qt::Key_F7);
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    QString first, tabbed;
    const auto name = [](QWidget* w) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        return b ? b->text() : w ? QString::fromLatin1(w->metaObject()->className()) : QStringLiteral("(none)");
    };
    const QStringList seen = Press(Qt::Key_F8, [&](QWidget& w, int) {
        if (!qobject_cast<CDownLoadDlg*>(&w))
            return;
        first = name(w.focusWidget());
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Tab);
        tabbed = name(w.focusWidget());
        ASSERT_TRUE(frametest::ClickButton(w, g_DialogText(QStringLiteral("关闭"))));
    });
    ASSERT_EQ(Last(seen), QStringLiteral("CDownLoadDlg")) << Said(seen);
    EXPECT_EQ(first, g_DialogText(QStringLiteral("下载")));
    EXPECT_EQ(tabbed, g_DialogText(QStringLiteral("关闭")));
}

// F7, F8, and while the download dialog waits a colleague's program is copied over a program's
// file: SBR_1, open in no window, and MAIN, open in its window. 下载: one box names the program and
// its file as changed since the compile, and nothing is sent (no transfer starts); the next F8
// compiles again and asks whose MAIN stands.
TEST_F(DownloadSeams, AProgramChangedOnDiskWhileTheDownloadDialogWaitsIsNamedAndNothingIsSent)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(SmallProject());
    CShownPrompts shown;
    ASSERT_TRUE(Open(main.nID));
    const struct {
        const char* what;
        const tagFileProp& changed;
        QStringList lines;
    } cases[] = {
        {"SBR_1, in no window", sub, {"LD SM0", "MOV K6 D2", "SRET"}},
        {"MAIN, in its window", main, {"LD SM0", "MOV K5 D1", "END"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Press(Qt::Key_F7);
        ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
        const QStringList seen = Press(Qt::Key_F8, [&](QWidget& w, int) {
            if (!qobject_cast<CDownLoadDlg*>(&w))
                return;
            tagFileProp other = c.changed;
            other.strPath = c.changed.strPath + QStringLiteral(".colleague");
            Write(other, c.lines);
            QFile::remove(c.changed.strPath);
            ASSERT_TRUE(QFile::rename(other.strPath, c.changed.strPath));
            ASSERT_TRUE(frametest::ClickButton(w, g_DialogText(QStringLiteral("下载"))));
        });
        const QString named = QStringLiteral("%1 (%2)").arg(c.changed.strName, QDir::toNativeSeparators(c.changed.strPath));
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_TRUE(seen.contains(g_FormatString(IDS_DOWNLOAD_DISK_CHANGED, {named}))) << Said(seen);
        EXPECT_FALSE(seen.contains(QStringLiteral("CProgressDlg"))) << Said(seen);
        EXPECT_FALSE(Downloaded());
    }
    const QStringList again = Press(Qt::Key_F8);
    EXPECT_TRUE(Has(again, g_FormatString(IDS_DOCUMENT_CHANGED_ON_DISK, {main.strName, QDir::toNativeSeparators(main.strPath)}))) << Said(again);
}

// PLC → 程序比较 after a download: a box names the parts compared and says they match; after a
// change of the program (compiled again by the compare) it names the program as the part that
// differs.
TEST_F(DownloadSeams, TheProgramCompareSaysWhenTheProgramsMatch)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(SmallProject());
    ASSERT_TRUE(Download());  // answered as the scripted prompts answer: the controller runs
    CShownPrompts shown;
    const auto compare = [&] {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        return WhileShown(
            [&] {
                ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PLC_COMPARE));
                EXPECT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
            },
            {});
    };
    const QString comma = g_GetStringLanguage() == 1033 ? QStringLiteral(", ") : QStringLiteral("、");
    const QString program = g_DialogText(QStringLiteral("应用程序"));
    // The text carried for an upload is compared as a part of its own.
    const QString carried = g_DialogText(QStringLiteral("随带的上载文本（注释、排列、数据块文本）"));
    const QString parts = QStringList{program, carried, g_DialogText(QStringLiteral("系统块")), g_DialogText(QStringLiteral("用户数据块"))}.join(comma);
    EXPECT_EQ(compare(), QStringList{g_FormatString(IDS_COMPARE_SAME, {parts})});
    Write(main, {"LD SM0", "MOV K9 D1", QStringLiteral("CALL %1").arg(sub.strName), "END"});
    EXPECT_EQ(compare(), QStringList{g_FormatString(IDS_COMPARE_DIFFER, {program + comma + carried, parts})});
}

// PLC running, F8, the stop question answered: the download then ends without sending anything,
// by the download dialog's 关闭 or by 取消 in the progress window. Closed in its dialog, the
// download never stopped the PLC: it runs on and nothing is said. Cancelled in the progress
// window, it had stopped the PLC right before the transfer: the status line says the PLC is
// stopped, the communication page says the download stopped it and that nothing in it changed,
// and the user is offered to run it again: 是 runs it (the status line says so), 否 (the default)
// leaves it stopped.
TEST_F(DownloadSeams, ADownloadThatStoppedThePlcAndChangedNothingSaysSoAndOffersToRunIt)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(SmallProject());
    ASSERT_TRUE(Download());  // answered as the scripted prompts answer: the controller runs
    CShownPrompts shown;
    const QString download = g_LoadString(62925);
    const struct {
        const char* how;
        bool cancelTransfer;  // else the download dialog is closed
        bool runAgain;
    } cases[] = {
        {"the download dialog closed", false, true},
        {"the transfer cancelled, run again", true, true},
        {"the transfer cancelled, left stopped", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_EQ(PlcState(), emGCMStateRun);
        ASSERT_EQ(RunStatePane(), g_RunStateText(1));
        CErrorCenter::Instance()->ClearAllMessage();
        // The transfer's first block is not answered until the test lets it go: the progress
        // window is up when 取消 is clicked.
        if (c.cancelTransfer) {
            ASSERT_TRUE(sim.CommandAndWait("fault hold-block 0"));
        }
        QString paneAtOffer;
        QStringList linesAtOffer;
        const QStringList seen = Press(Qt::Key_F8, [&](QWidget& w, int) {
            if (auto* dl = qobject_cast<CDownLoadDlg*>(&w)) {
                ASSERT_TRUE(frametest::ClickButton(*dl, g_DialogText(c.cancelTransfer ? QStringLiteral("下载") : QStringLiteral("关闭"))));
                return;
            }
            if (auto* progress = qobject_cast<CProgressDlg*>(&w)) {
                ASSERT_TRUE(frametest::ClickButton(*progress, g_DialogText(QStringLiteral("取消"))));
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(&w);
            if (!box || box->text() != RunAgainQuestion())
                return;
            paneAtOffer = RunStatePane();
            linesAtOffer = frametest::CommPageTexts();
            EXPECT_EQ(box->defaultButton(), Button(*box, IDNO));
            ASSERT_TRUE(sim.CommandAndWait("fault clear"));
            QTest::mouseClick(Button(*box, c.runAgain ? IDYES : IDNO), Qt::LeftButton);
        });
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.first(), g_StopQuestionText(g_LoadString(62925))) << Said(seen);
        EXPECT_FALSE(Downloaded());
        if (!c.cancelTransfer) {
            EXPECT_EQ(seen, (QStringList{g_StopQuestionText(g_LoadString(62925)), QStringLiteral("CDownLoadDlg")})) << Said(seen);
            EXPECT_EQ(PlcState(), emGCMStateRun);
            EXPECT_EQ(RunStatePane(), g_RunStateText(1));
            EXPECT_FALSE(frametest::CommPageTexts().contains(g_FormatString(64970, {download})));
            continue;
        }
        EXPECT_EQ(Last(seen), RunAgainQuestion()) << Said(seen);
        EXPECT_TRUE(seen.contains(QStringLiteral("CProgressDlg"))) << Said(seen);
        EXPECT_EQ(paneAtOffer, g_RunStateText(0));
        EXPECT_TRUE(linesAtOffer.contains(g_FormatString(64970, {download}))) << linesAtOffer.join(u'\n').toStdString();
        EXPECT_TRUE(linesAtOffer.contains(g_FormatString(64971, {download}))) << linesAtOffer.join(u'\n').toStdString();
        EXPECT_TRUE(linesAtOffer.contains(g_FormatString(64980, {download, g_LoadString(64973)})))
            << linesAtOffer.join(u'\n').toStdString();
        EXPECT_EQ(PlcState(), c.runAgain ? emGCMStateRun : emGCMStateStop);
        EXPECT_EQ(RunStatePane(), g_RunStateText(c.runAgain ? 1 : 0));
    }
}

// A running controller holds a program that writes 7 into D1; the program is changed to write 70
// and compiled, and F8 downloads it. The transfer stops answering at the second block of a file
// behind the program's two (nxsim "fault hold-block 1"); the time-out ends the download, and
// the controller answers again ("fault clear"). What the failure box says the PLC holds is what
// 程序比较 then finds.
struct BrokenDownload : DownloadSeams {
    struct Seen {
        QString report;          // the failure box
        bool offered = false;    // the offer to run again
        QStringList compare;     // the boxes of 程序比较 afterwards
    };
    Seen BreakPartWay(const char* linkVersion, bool runAgain)
    {
        Seen out;
        LinkToSim("NX40", {QStringLiteral("--link-version"), QString::fromLatin1(linkVersion)});
        SmallProject();
        if (!Download())
            return out;
        CShownPrompts shown;
        Write(main, {"LD SM0", "MOV K70 D1", QStringLiteral("CALL %1").arg(sub.strName), "END"});
        Press(Qt::Key_F7);
        EXPECT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
        // The program's files go whole (one block each), the break comes in a file behind them.
        EXPECT_LE(Plain("PLCAPP.UCD").size(), 1024);
        EXPECT_LE(QFileInfo(Release("PLCAPP.POU")).size(), 1024);
        EXPECT_GT(QFileInfo(Release("PLCAPP.SSC")).size(), 1024);
        EXPECT_TRUE(sim.CommandAndWait("fault hold-block 1"));
        Press(Qt::Key_F8, [&](QWidget& w, int) {
            if (auto* dl = qobject_cast<CDownLoadDlg*>(&w)) {
                // Answers not given from here on are waited for a short time only.
                CCommunicater::SetResponseTimeout(kTestSilenceTimeoutMs);
                ASSERT_TRUE(frametest::ClickButton(*dl, g_DialogText(QStringLiteral("下载"))));
                return;
            }
            if (qobject_cast<CProgressDlg*>(&w)) {
                w.setProperty("keep", true);  // it runs until the transfer ends it
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(&w);
            if (box && box->text().startsWith(g_LoadString(63121))) {
                out.report = box->text();
                EXPECT_TRUE(sim.CommandAndWait("fault clear"));
                CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
            } else if (box && box->text() == RunAgainQuestion()) {
                out.offered = true;
                QTest::mouseClick(Button(*box, runAgain ? IDYES : IDNO), Qt::LeftButton);
            }
        });
        CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        out.compare = WhileShown([&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PLC_COMPARE)); }, {});
        return out;
    }
    QByteArray Plain(const char* name) const
    {
        QByteArray masked, plain;
        g_ReadWholeFile(Release(name), masked, 1 << 26);
        CUCodeCrypt::Decrypt(masked, plain);
        return plain;
    }
    static QString Failed(const QString& holds)
    {
        return g_LoadString(63121) + QStringLiteral("\n\n") + g_FormatString(64927, {g_LoadString(62925)}) + QStringLiteral("\n\n") + holds;
    }
};

// A controller that keeps a download's files aside until all of them arrived applies none of a
// broken one: the box says the PLC still holds what it held, the user is offered to run it again,
// and it runs the old program (D1 becomes 7, not 70); 程序比较 says the programs differ.
TEST_F(BrokenDownload, AControllerThatKeepsTheFilesAsideRunsTheOldProgramAsTheBoxSays)
{
    const Seen seen = BreakPartWay("4", true);
    EXPECT_EQ(seen.report, Failed(g_LoadString(64973)));
    EXPECT_TRUE(seen.offered);
    EXPECT_EQ(seen.compare, QStringList{g_LoadString(62504)});
    EXPECT_EQ(PlcState(), emGCMStateRun);
    ASSERT_TRUE(simlink::WriteValue("D1", emGCMDataInt, QStringLiteral("0")));
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("D1", emGCMDataInt) == QLatin1String("7"); }, 10000))
        << simlink::WatchValue("D1", emGCMDataInt).toStdString();
}

// A controller of an earlier link version took the program's files as they came: the box names
// what it took, no run is offered for a PLC that now holds a changed program, and 程序比较 says
// the programs match (the program alone: such a controller tells nothing of its other parts).
TEST_F(BrokenDownload, AControllerThatTookPartOfItIsNamedWithWhatItTook)
{
    const Seen seen = BreakPartWay("3", true);
    QStringList parts{g_DialogText(QStringLiteral("应用程序"))};
    if (QFileInfo::exists(Release("PLCAPP.GVT")))
        parts << g_DialogText(QStringLiteral("全局变量表"));
    EXPECT_EQ(seen.report, Failed(g_FormatString(64974, {parts.join(QStringLiteral("、"))})));
    EXPECT_FALSE(seen.offered);
    EXPECT_EQ(seen.compare, QStringList{g_LoadString(IDS_COMPARE_PROGRAM_ONLY)});
    EXPECT_EQ(PlcState(), emGCMStateStop);
}

// The controller vanishes halfway through a download: the box that reports the failed download
// says that the connection to the PLC was lost.
TEST_F(DownloadSeams, ADownloadWhoseControllerVanishesSaysTheConnectionWasLost)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    main = Record(emFileIL, emPOUMain);
    // A program of many blocks, held halfway by the simulator until the test ends it there.
    QStringList big;
    for (int i = 0; i < 3000; ++i)
        big << QStringLiteral("LD X%1").arg(i % 8, 0, 8) << QStringLiteral("OUT M%1").arg(i);
    big << "END";
    Write(main, big);
    CShownPrompts shown;
    Press(Qt::Key_F7);
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    QFileInfo ucd(app->GetDataManageCenter()->GetProjectPath() + QStringLiteral("/Release/PLCAPP.UCD"));
    ASSERT_GT(ucd.size(), 8 * 1024);
    ASSERT_TRUE(sim.CommandAndWait("fault hold-block " + QByteArray::number(ucd.size() / 1024 / 2)));

    QString report;  // the box the progress window gave
    const QStringList seen = Press(Qt::Key_F8, [&](QWidget& w, int) {
        if (auto* dl = qobject_cast<CDownLoadDlg*>(&w)) {
            ASSERT_TRUE(frametest::ClickButton(*dl, g_DialogText(QStringLiteral("下载"))));
            return;
        }
        auto* progress = qobject_cast<CProgressDlg*>(&w);
        if (!progress)
            return;
        report = g_KillSimDuringProgress(*progress, sim);
    });
    EXPECT_EQ(seen.mid(seen.indexOf(QStringLiteral("CDownLoadDlg"))), (QStringList{"CDownLoadDlg", "CProgressDlg"})) << Said(seen);
    // The peer that went is named.
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(g_ListeningPort(sim.Output().filter(QStringLiteral("listening tcp")).first()));
    const QString lost = g_FormatString(65470, {g_LoadString(62925), peer});
    EXPECT_EQ(report, g_LoadString(63121) + QStringLiteral("\n\n") + lost + QStringLiteral("\n\n") + g_LoadString(64973));
    EXPECT_TRUE(frametest::CommPageTexts().contains(lost)) << frametest::CommPageTexts().join(u'\n').toStdString();
}

// In online modification a download whose controller vanishes: the progress window reports the
// lost connection in its box and closes; only then the box that says online modification ended
// comes, not over the still open progress window.
TEST_F(DownloadSeams, AnOnlineDownloadWhoseControllerVanishesClosesItsProgressBeforeTheModeEnds)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    main = Record(emFileIL, emPOUMain);
    QStringList big{"LD SM0", "MOV K30 D1"};
    for (int i = 0; i < 3000; ++i)
        big << QStringLiteral("LD X%1").arg(i % 8, 0, 8) << QStringLiteral("OUT M%1").arg(i);
    big << "END";
    Write(main, big);
    ASSERT_TRUE(Download());
    (*prompt)->Answer(IDYES);  // enter online modification
    ASSERT_TRUE(frame->Router().Route(ID_PLC_ONLINE_MODIFY));
    ASSERT_TRUE(frame->IsOnlineModify());
    ASSERT_NO_FATAL_FAILURE(TypeOver(QStringLiteral("K30"), QStringLiteral("K40")));
    QFileInfo ucd(app->GetDataManageCenter()->GetProjectPath() + QStringLiteral("/Release/PLCAPP.UCD"));
    ASSERT_TRUE(sim.CommandAndWait("fault hold-block " + QByteArray::number(ucd.size() / 1024 / 2)));
    auto* poll = frame->findChild<QTimer*>(QStringLiteral("plcStatePoll"));
    ASSERT_TRUE(poll && poll->isActive());
    int polls = 0;
    QObject::connect(poll, &QTimer::timeout, [&] { ++polls; });

    CShownPrompts shown;
    QStringList overProgress;  // the boxes that came while the progress window was open
    const QStringList seen = Press(Qt::Key_F8, [&](QWidget& w, int) {
        auto* progress = qobject_cast<CProgressDlg*>(&w);
        if (!progress)
            return;
        // The transfer is held halfway; the controller's state is asked meanwhile, and then
        // the controller goes.
        ASSERT_TRUE(testutil::WaitFor([&] { return progress->Percent() > 0; }, 60000));
        const int before = polls;
        ASSERT_TRUE(testutil::WaitFor([&] { return polls > before; }, 60000));
        sim.Kill();
        QPointer<QWidget> open(progress);
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("read").toBool())
                return;
            box->setProperty("read", true);
            overProgress << box->text();
            QTest::mouseClick(Button(*box, IDOK), Qt::LeftButton);
        });
        answer.start(20);
        EXPECT_TRUE(testutil::WaitFor([&] { return !open || !open->isVisible(); }, 60000));
    });
    ASSERT_EQ(overProgress.size(), 1) << Said(overProgress);
    EXPECT_TRUE(overProgress[0].startsWith(g_LoadString(63121))) << Said(overProgress);
    const qsizetype at = seen.indexOf(QStringLiteral("CProgressDlg"));
    ASSERT_GE(at, 0) << Said(seen);
    EXPECT_EQ(seen.mid(at + 1), QStringList{g_LoadString(62797)}) << Said(seen);
    EXPECT_FALSE(frame->IsOnlineModify());
}
