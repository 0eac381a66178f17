// The project commands as a user takes them in the shown main window: the project search asks
// before it saves a modified program and stops at Cancel; the File menu keeps the project's
// commands while no window is open, and not the ladder's; a recent entry survives a wrong password and an open that
// fails leaves the open project alone; a save under a new name typed without the suffix makes
// the project's folder; the interrupt list sorts at a click on its header; the module pane is the
// instruction pane again after the project closes; a project open in another instance, a link to
// a device and a folder whose name is not UTF-8 are named; Close Project ends monitoring; an end
// asked from outside while the language question waits ends the program.
#include "app/dialogs/filepropdlg.h"
#include "app/dialogs/optionsdlg.h"
#include "app/panes/workspacebar.h"
#include "app/project/languagelist.h"
#include "app/projecttree/projecttree.h"
#include "editors/ld/lddoc.h"
#include "mainframe/findinproject.h"
#include "mainframe/tests/showndialog.h"
#include "platform/core/filefolders.h"
#include "platform/core/termsignal.h"
#include "platform/widgets/qtprompt.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include <QCompleter>
#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillettest;

namespace {

// Types the name into a shown file dialog's name box and gives Enter.
void TypeFileName(QWidget& dialog, const QString& name)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(edit);
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, name);
    // The name box's completer fills its list while the folder is read: a list it has opened
    // meanwhile would take the Enter, and the dialog would stay.
    if (QCompleter* c = edit->completer(); c && c->popup() && c->popup()->isVisible())
        c->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
}

struct ProjectCommands : WindowFixture {
    QMenuBar* Menus() const { return frame->menuBar(); }
    CWorkSpaceTreeCtrl* Tree() const
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        return bar ? bar->GetTree() : nullptr;
    }
    // A new ladder project with its interrupt routine selected in the project tree.
    void SelectInterruptRoutine()
    {
        ASSERT_TRUE(NewProjectIn(0));
        const int routine = Record(emFileLD, emPOUInterrupt).nID;
        ASSERT_GE(routine, 0);
        HTREEITEM node = NodeOf(routine);
        ASSERT_TRUE(node);
        Tree()->SelectItem(node);
    }
    HTREEITEM NodeOf(int fileId) const
    {
        CWorkSpaceTreeCtrl* tree = Tree();
        for (HTREEITEM h : tree->GetChildren(tree->GetNodes().programs))
            if (int(tree->GetItemData(h)) == fileId)
                return h;
        return nullptr;
    }
    // The button of a command on a shown toolbar.
    QToolButton* ToolbarButton(UINT id) const
    {
        for (QToolButton* b : frame->findChildren<QToolButton*>())
            if (b->defaultAction() && CCommandActions::CommandId(b->defaultAction()) == id && b->isVisible())
                return b;
        return nullptr;
    }
    // The File menu's recent entries as it shows them when it opens.
    QStringList RecentEntries()
    {
        frametest::MenuCommandOffered(Menus(), ID_PROJECT_OPEN);  // opens the File menu and closes it
        QStringList out;
        QMenu* file = Menus()->actions().value(0) ? Menus()->actions().value(0)->menu() : nullptr;
        if (file)
            for (QAction* a : file->actions())
                if (const UINT id = CCommandActions::CommandId(a); id >= 57616 && id <= 57619)
                    out << a->text();
        return out;
    }
    QStringList FindPage() const
    {
        QStringList out;
        for (const tagErrorMessage& m : Page(emPageFind))
            out << m.strText;
        return out;
    }
};

}  // namespace

// SBR_1 holds an unsaved rung when the project search starts: the search asks whether to save
// it, Cancel leaves the file as it was and the dialog open with nothing searched; Yes saves it
// and the search finds the rung.
TEST_F(ProjectCommands, TheProjectSearchAsksBeforeSavingAndCancelStopsIt)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp sbr = Record(emFileLD, emPOUSubroutine);
    const QByteArray onDisk = Bytes(sbr.strPath);
    auto* view = qobject_cast<CLDView*>(Open(sbr.nID));
    ASSERT_TRUE(view);
    view->setFocus();
    TypeLadderLine(view, QStringLiteral("LD X7"));
    ASSERT_TRUE(view->GetLDDoc()->IsModified());
    CErrorCenter::Instance()->ClearMessage(emPageFind);

    QAction* search = Action(ID_EDIT_FIND_IN_PROJECT);
    ASSERT_EQ(search->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    bool openAfterCancel = false, closedAfterYes = false;
    QByteArray afterCancel;
    QStringList pageAfterCancel;
    std::vector<CScriptedPrompt::Record> asked;
    ASSERT_TRUE(frametest::RunShownDialog<CFindInProgDlg>([&] { search->trigger(); }, [&](CFindInProgDlg& d) {
        auto* text = qobject_cast<QLineEdit*>(d.Control(CFindInProgDlg::IDC_FIND_TEXT));
        ASSERT_TRUE(text);
        text->selectAll();
        QTest::keyClicks(text, QStringLiteral("X7"));
        (*prompt)->Clear();
        (*prompt)->Answer(IDCANCEL);
        ASSERT_TRUE(frametest::ClickButton(d, QStringLiteral("查找")));
        asked = (*prompt)->Records();
        openAfterCancel = d.isVisible();
        afterCancel = Bytes(sbr.strPath);
        pageAfterCancel = FindPage();
        (*prompt)->Answer(IDYES);
        ASSERT_TRUE(frametest::ClickButton(d, QStringLiteral("查找")));
        closedAfterYes = !d.isVisible();
    }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].id, UINT(AFX_IDP_ASK_TO_SAVE));
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("SBR_1"))) << asked[0].text.toStdString();
    EXPECT_EQ(afterCancel, onDisk) << "Cancel wrote the program";
    EXPECT_TRUE(openAfterCancel);
    EXPECT_TRUE(pageAfterCancel.isEmpty()) << pageAfterCancel.join(u'\n').toStdString();
    EXPECT_TRUE(closedAfterYes);
    EXPECT_NE(Bytes(sbr.strPath), onDisk) << "Yes saved the program";
    EXPECT_FALSE(view->GetLDDoc()->IsModified());
    EXPECT_TRUE(FindPage().join(u'\n').contains(QStringLiteral("SBR_1"))) << FindPage().join(u'\n').toStdString();
}

// The last window closed with the project open: the File menu still offers Close, Save, Save
// As and the change of model, and the toolbar's Save Project button saves.
TEST_F(ProjectCommands, TheFileMenuWithoutAWindowOffersTheProjectsCommands)
{
    ASSERT_TRUE(NewProjectIn(0));
    ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
    EXPECT_TRUE(frametest::MenuCommandOffered(Menus(), ID_LD_NO_CONTACT));
    ASSERT_TRUE(frametest::ClickMenuCommand(Menus(), ID_WINDOW_CLOSE_ALL));
    Settle();
    ASSERT_EQ(frame->GetActiveDocument(), nullptr);
    for (UINT id : {ID_PROJECT_CLOSE, ID_PROJECT_SAVE, ID_PROJECT_SAVE_AS, ID_PROJECT_CHANGE_PLC_TYPE, ID_PROGRAM_EXPORT})
        EXPECT_TRUE(frametest::MenuCommandOffered(Menus(), id)) << id;
    // The ladder's own menu goes with the last window, and comes back with the next ladder.
    EXPECT_FALSE(frametest::MenuCommandOffered(Menus(), ID_LD_NO_CONTACT));
    ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
    EXPECT_TRUE(frametest::MenuCommandOffered(Menus(), ID_LD_NO_CONTACT));
    ASSERT_TRUE(frametest::ClickMenuCommand(Menus(), ID_WINDOW_CLOSE_ALL));
    Settle();

    app->GetProjCenter()->SetModified(TRUE);
    QToolButton* save = ToolbarButton(ID_PROJECT_SAVE);
    ASSERT_TRUE(save);
    ASSERT_TRUE(testutil::WaitFor([&] { return save->isEnabled(); }, 5000)) << "the Save Project button is grey";
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(app->GetProjCenter()->IsModified());

    // Closed, the no-project menu is back.
    ASSERT_TRUE(frametest::ClickMenuCommand(Menus(), ID_PROJECT_CLOSE));
    ASSERT_FALSE(app->IsProjectOpen());
    EXPECT_FALSE(frametest::MenuCommandOffered(Menus(), ID_PROJECT_SAVE_AS));
    EXPECT_TRUE(frametest::MenuCommandOffered(Menus(), ID_PROJECT_OPEN));
}

// A protected project chosen from the recent list with a wrong password: the entry stays where
// it was, the open project stays open; with the right password the same entry opens it.
TEST_F(ProjectCommands, ARecentEntrySurvivesAWrongPassword)
{
    ASSERT_TRUE(NewProject(QStringLiteral("Locked")));
    const QString locked = app->GetProjectPath();
    app->GetProjCenter()->SetPassword(QStringLiteral("s3cret"));
    ASSERT_TRUE(app->SaveCurrentProject());
    ASSERT_TRUE(NewProject(QStringLiteral("Other")));
    const QString other = app->GetProjectPath();
    const QStringList recent = app->GetRecentProjects();
    ASSERT_EQ(recent.mid(0, 2), (QStringList{other, locked}));
    const QStringList entries = RecentEntries();
    ASSERT_GE(entries.size(), 2);
    ASSERT_TRUE(entries[1].endsWith(QStringLiteral("Locked.tprj"))) << entries[1].toStdString();

    QString typed = QStringLiteral("wrong");
    prompts.password = [&](const QString&, QString& out) {
        out = typed;
        return true;
    };
    (*prompt)->Clear();
    ASSERT_TRUE(frametest::ClickMenuCommand(Menus(), 57617));
    const std::vector<UINT> told = (*prompt)->Ids();
    const auto wrong = std::find(told.begin(), told.end(), UINT(IDS_PROJECT_PASSWORD_WRONG));
    ASSERT_NE(wrong, told.end());
    EXPECT_TRUE((*prompt)->Records()[size_t(wrong - told.begin())].text.contains(QDir::toNativeSeparators(locked)))
        << "the box names the file the password did not open";
    EXPECT_EQ(app->GetRecentProjects(), recent);
    EXPECT_EQ(RecentEntries(), entries);
    EXPECT_EQ(app->GetProjectPath(), other) << "the open project went with the failed open";

    typed = QStringLiteral("s3cret");
    ASSERT_TRUE(frametest::ClickMenuCommand(Menus(), 57617));
    EXPECT_EQ(app->GetProjectPath(), locked);
}

// Opens that fail leave the open project open, and each names its file and its reason: a
// damaged project file, a missing one, a link to a device chosen in the shown Open dialog, and
// a project another instance holds open. A folder whose name is not UTF-8 is named in the
// dialog instead of being left out.
TEST_F(ProjectCommands, AnOpenThatFailsLeavesTheOpenProjectAndNamesTheReason)
{
    ASSERT_TRUE(NewProjectIn(0));
    const QString open = app->GetProjectPath();
    QTemporaryDir others;
    const QString damaged = others.filePath(QStringLiteral("Damaged.tprj"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64, '\x5a'));
    }
    for (const QString& path : {damaged, others.filePath(QStringLiteral("Gone.tprj"))}) {
        (*prompt)->Clear();
        (*prompt)->AnswerFile(path);
        ASSERT_TRUE(frametest::ClickMenuCommand(Menus(), ID_PROJECT_OPEN));
        EXPECT_FALSE((*prompt)->Ids().empty());
        EXPECT_EQ(app->GetProjectPath(), open) << path.toStdString();
    }
    EXPECT_TRUE((*prompt)->Records().back().text.contains(others.filePath(QStringLiteral("Gone.tprj"))));

    // The Open dialog as it is shown.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), others.filePath(QStringLiteral("zero.tprj"))));
    const QByteArray gbk = QFile::encodeName(others.path()) + "/\xb9\xa4\xb3\xcc";
    ASSERT_EQ(::mkdir(gbk.constData(), 0700), 0);
    g_RememberFileFolder(others.path());
    QString note;
    QStringList seen;
    {
        CShownPrompts shown;
        seen = WhileShown([&] { frametest::ClickMenuCommand(Menus(), ID_PROJECT_OPEN); },
                          [&](QWidget& w, int n) {
                              if (n != 0)
                                  return;
                              if (auto* label = w.findChild<QLabel*>(QStringLiteral("undecodableNames")); label && label->isVisible())
                                  note = label->text();
                              TypeFileName(w, QStringLiteral("zero.tprj"));
                          });
    }
    ASSERT_EQ(seen.size(), 2) << seen.join(u'\n').toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("QFileDialog"));
    EXPECT_EQ(seen[1], g_FormatString(IDS_OPEN_PROJECT_NOT_A_FILE, {others.filePath(QStringLiteral("zero.tprj"))}));
    EXPECT_TRUE(note.contains(QStringLiteral("\\xB9\\xA4\\xB3\\xCC"))) << note.toStdString();
    EXPECT_EQ(app->GetProjectPath(), open);
    ::rmdir(gbk.constData());  // the temporary folder cannot list it either

    // Another instance holds a project open.
    const QString held = others.filePath(QStringLiteral("Held.tprj"));
    ASSERT_TRUE(QFile::copy(open, held));
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    (*prompt)->Clear();
    (*prompt)->AnswerFile(held);
    ASSERT_TRUE(frametest::ClickMenuCommand(Menus(), ID_PROJECT_OPEN));
    ::close(fd);
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_OPEN_PROJECT_IN_USE});
    EXPECT_EQ(app->GetProjectPath(), open);
}

// The program started a second time on a project this one holds open: it says that the project
// is open in another window, and it stays (here until it is idle) instead of ending.
TEST_F(ProjectCommands, ASecondInstanceOnTheSameProjectSaysSoAndStays)
{
    ASSERT_TRUE(NewProjectIn(0));
    const QString path = app->GetProjectPath();
    QTemporaryDir home;
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLET_PROMPTS"), QStringLiteral("ok"));
    env.insert(QStringLiteral("QUILLET_QUIT_WHEN_IDLE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    second.setProcessEnvironment(env);
    second.start(g_TestBinDir() + QStringLiteral("/quillet"), {path});
    ASSERT_TRUE(second.waitForFinished(120000));
    const QString err = QString::fromUtf8(second.readAllStandardError());
    EXPECT_EQ(second.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("prompt %1 48 %2").arg(IDS_OPEN_PROJECT_IN_USE).arg(g_FormatString(IDS_OPEN_PROJECT_IN_USE, {path}))))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("prompt 62204"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("idle"))) << err.toStdString();
    EXPECT_EQ(app->GetProjectPath(), path);
}

// File → 工程另存为 in the shown file dialog, a name typed without ".tprj": the project goes into
// a folder of that name, not beside whatever the chosen folder holds.
TEST_F(ProjectCommands, SaveAsWithANameTypedWithoutTheSuffixMakesTheProjectsFolder)
{
    ASSERT_TRUE(NewProject(QStringLiteral("Press")));
    const QString base = dir.path();
    ASSERT_EQ(app->GetProjectPath(), base + QStringLiteral("/Press/Press.tprj"));
    QStringList seen;
    {
        CShownPrompts shown;
        seen = WhileShown([&] { frametest::ClickMenuCommand(Menus(), ID_PROJECT_SAVE_AS); },
                          [&](QWidget& w, int n) {
                              if (n == 0 && qobject_cast<QFileDialog*>(&w))
                                  TypeFileName(w, QStringLiteral("Copy"));
                          });
    }
    EXPECT_EQ(seen, QStringList{QStringLiteral("QFileDialog")});
    EXPECT_EQ(app->GetProjectPath(), base + QStringLiteral("/Copy/Copy.tprj"));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/Copy/Copy.tprj")));
    EXPECT_TRUE(QDir(base + QStringLiteral("/Copy/POUS")).exists());
    for (const char* sub : {"POUS", "DATA", "Release", "Temp", "UpLoad"})
        EXPECT_FALSE(QDir(base + u'/' + QLatin1String(sub)).exists()) << sub << " landed in the chosen folder";
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("/Copy.tprj")));
}

// The interrupt list of an interrupt routine's properties: a click on the header of the
// interrupt numbers turns the list's order round, a second click turns it back.
TEST_F(ProjectCommands, TheInterruptListSortsAtAClickOnItsHeader)
{
    ASSERT_NO_FATAL_FAILURE(SelectInterruptRoutine());
    QList<QStringList> orders;
    const auto column = [](QTreeWidget* list) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    };
    ASSERT_TRUE(frametest::RunShownDialog<CFilePropDlg>([&] { Tree()->OnCmdMsg(ID_FILE_PROPERTIES); }, [&](CFilePropDlg& props) {
        ASSERT_TRUE(frametest::RunShownDialog<CIntListDlg>([&] { frametest::ClickButton(props, QStringLiteral("…")); },
                                                            [&](CIntListDlg& list) {
                                                                QList<CSortList*> lists = list.findChildren<CSortList*>();
                                                                ASSERT_EQ(lists.size(), 2);
                                                                CSortList* free = lists[0];
                                                                orders << column(free);
                                                                QHeaderView* header = free->header();
                                                                const QPoint at(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                                                                                header->height() / 2);
                                                                for (int i = 0; i < 2; ++i) {
                                                                    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
                                                                    orders << column(free);
                                                                }
                                                            }));
    }));
    ASSERT_EQ(orders.size(), 3);
    ASSERT_GE(orders[0].size(), 3) << orders[0].join(u',').toStdString();
    EXPECT_EQ(orders[0].first(), QStringLiteral("-1"));
    QStringList reversed = orders[0];
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(orders[1], reversed);
    EXPECT_EQ(orders[2], orders[0]);
}

// An interrupt routine's interrupt chosen by keys alone: arrows in the list, Enter for its OK,
// Tab out of the description to the properties' OK and Enter there store the interrupt.
TEST_F(ProjectCommands, AnInterruptChosenByTheArrowKeysIsStored)
{
    ASSERT_NO_FATAL_FAILURE(SelectInterruptRoutine());
    QString chosen;
    ASSERT_TRUE(frametest::RunShownDialog<CFilePropDlg>([&] { Tree()->OnCmdMsg(ID_FILE_PROPERTIES); }, [&](CFilePropDlg& props) {
        ASSERT_TRUE(frametest::RunShownDialog<CIntListDlg>([&] { frametest::ClickButton(props, QStringLiteral("…")); },
                                                            [&](CIntListDlg& list) {
                                                                CSortList* free = list.findChildren<CSortList*>().value(0);
                                                                ASSERT_TRUE(free);
                                                                ASSERT_GE(free->topLevelItemCount(), 3);
                                                                free->setFocus();
                                                                QTest::keyClick(free, Qt::Key_Down);
                                                                QTest::keyClick(free, Qt::Key_Down);
                                                                chosen = free->currentItem()->text(0);
                                                                QTest::keyClick(free, Qt::Key_Return);
                                                            }));
        ASSERT_NE(chosen, QStringLiteral("-1"));
        auto* desc = props.findChild<QPlainTextEdit*>();
        ASSERT_TRUE(desc);
        props.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&props));
        desc->setFocus();
        QTest::keyClicks(desc, QStringLiteral("timed"));
        QTest::keyClick(desc, Qt::Key_Tab);
        auto* ok = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_TRUE(ok) << "Tab leaves the description for the buttons";
        EXPECT_EQ(desc->toPlainText(), QStringLiteral("timed"));
        QTest::keyClick(ok, Qt::Key_Return);
    }));
    const tagFileProp stored = Record(emFileLD, emPOUInterrupt);
    EXPECT_EQ(QString::number(stored.nNumber), chosen);
    EXPECT_EQ(stored.strDesc, QStringLiteral("timed"));
}

// The module list in front puts the module tree into the instruction pane; once the project is
// closed the pane is the instruction pane again.
TEST_F(ProjectCommands, TheModulePaneIsTheInstructionPaneAgainAfterTheProjectCloses)
{
    ASSERT_TRUE(NewProjectIn(0));
    CDocument* list = app->OpenProjectFile(-1, emFileModList);
    ASSERT_TRUE(list);
    frame->ActivateDocumentWindow(list);
    Settle();
    QDockWidget* pane = frame->GetPane(ID_VIEW_INSTRUCTIONBAR);
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->windowTitle(), g_LoadString(IDS_MODULE_TREE));
    app->GetProjCenter()->SetModified(FALSE);
    ASSERT_TRUE(frametest::ClickMenuCommand(Menus(), ID_PROJECT_CLOSE));
    ASSERT_FALSE(app->IsProjectOpen());
    EXPECT_EQ(pane->windowTitle(), g_LoadString(IDS_PANE_INSTRUCTIONS));
}

// Close Project while monitoring: greyed, and the status line says the monitoring holds it and
// how to end it; once F9 ended the monitoring it closes the project.
TEST_F(ProjectCommands, CloseProjectIsGreyedWhileMonitoringAndSaysWhy)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(0));
    Write(Record(emFileLD, emPOUMain), {"LD X0", "OUT Y0", "END"});
    Write(Record(emFileLD, emPOUSubroutine), {"LD SM0", "MOV K1 D100", "SRET"});
    ASSERT_TRUE(Download()) << PageTexts();
    ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_TRUE(frame->IsMonitoring());
    app->GetProjCenter()->SetModified(FALSE);
    EXPECT_FALSE(frametest::MenuCommandOffered(Menus(), ID_PROJECT_CLOSE));
    const QString why = g_DialogText(QStringLiteral("监控中不可用：请先停止监控（F9）"));
    EXPECT_TRUE(testutil::WaitFor([&] { return CMainFrame::GreyedPrompt(Action(ID_PROJECT_CLOSE)).contains(why); }, 5000))
        << CMainFrame::GreyedPrompt(Action(ID_PROJECT_CLOSE)).toStdString();
    // The project node's menu in the tree, opened with a right click, greys it as well.
    QTreeWidget* treeView = TreeView();
    ASSERT_TRUE(treeView && treeView->topLevelItemCount() > 0);
    const QPoint at = treeView->visualItemRect(treeView->topLevelItem(0)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, treeView->viewport()->mapToGlobal(at));
    QApplication::sendEvent(treeView->viewport(), &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* close = nullptr;
    for (QAction* a : menu->actions())
        if (CCommandActions::CommandId(a) == ID_PROJECT_CLOSE)
            close = a;
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->isEnabled());
    frametest::CloseMenus();
    EXPECT_TRUE(app->IsProjectOpen());
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_FALSE(frame->IsMonitoring());
    ASSERT_TRUE(frametest::ClickMenuCommand(Menus(), ID_PROJECT_CLOSE));
    EXPECT_FALSE(app->IsProjectOpen());
}

// The language changed in the options, the question "close the program now?" waits, and the
// system ends the program (a shutdown, `kill`): the question ends with No and the window closes.
TEST_F(ProjectCommands, AnEndAskedFromOutsideEndsTheLanguageQuestionAndTheProgram)
{
    CLanguageList* languages = g_GetLanguageList();
    if (!languages || languages->GetCount() < 2)
        GTEST_SKIP() << "one language only";
    const std::unique_ptr<CTermSignalWatcher> watcher = g_CloseMainFrameOnTermSignal();
    ASSERT_TRUE(watcher->IsWatching());
    QStringList seen;
    bool endedBySignal = false;
    {
        CShownPrompts shown;
        seen = WhileShown([&] { frametest::ClickMenuCommand(Menus(), ID_TOOLS_OPTIONS); },
                          [&](QWidget& w, int n) {
                              if (auto* options = qobject_cast<COptionDlg*>(&w)) {
                                  auto* language = options->findChild<QComboBox*>(QStringLiteral("1391"));
                                  ASSERT_TRUE(language);
                                  language->setCurrentIndex((language->currentIndex() + 1) % language->count());
                                  auto* buttons = options->findChild<QDialogButtonBox*>();
                                  ASSERT_TRUE(buttons);
                                  QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                                  return;
                              }
                              if (n == 1 && qobject_cast<QMessageBox*>(&w)) {
                                  ASSERT_EQ(std::raise(SIGTERM), 0);
                                  endedBySignal = testutil::WaitFor([&] { return !frame->isVisible(); }, 10000);
                              }
                          });
    }
    EXPECT_EQ(seen.value(1), g_LoadString(IDS_LANGUAGE_CHANGED_RESTART));
    EXPECT_TRUE(endedBySignal) << "the question kept the program";
    EXPECT_FALSE(frame->isVisible());
}
