// What changes behind a window's back, as the user meets it in the shown main window: a program's
// file replaced on disk is named before F7 compiles it, and the user's choice decides what is
// compiled and saved; a second instance of the program (a colleague's window, as a process) that
// takes the target of New Project, Save As or Open while this window's question is open is
// refused or named, and nothing of its project is written; a project file deleted or spoilt
// outside leaves this window's project open, and Save Project writes it anew.
#include "mainframe/tabgroups.h"
#include "app/dialogs/projdialogs.h"
#include "app/project/fileproblem.h"
#include "app/project/projcenter.h"
#include "app/tests/projtestutil.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "extlib/gorlen/ildata.h"
#include "mainframe/tests/showndialog.h"
#include "quillet/tests/secondinstance.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cerrno>

using namespace quillettest;

namespace {

struct OutsideChange : WindowFixture {
    // The box's button of that answer clicked, as the user clicks it.
    static bool Click(QMessageBox& box, QMessageBox::StandardButton which)
    {
        const QMessageBox::ButtonRole role = which == QMessageBox::Yes  ? QMessageBox::YesRole
                                             : which == QMessageBox::No ? QMessageBox::NoRole
                                                                        : QMessageBox::RejectRole;
        for (QAbstractButton* b : box.buttons())
            if (box.buttonRole(b) == role) {
                QTest::mouseClick(b, Qt::LeftButton);
                return true;
            }
        return false;
    }
    static QString FileText(const QString& path)
    {
        CILData data;
        return data.OpenFile(path) ? data.GetText() : QString();
    }
    // MAIN in front with a line typed at its top and not saved: the project has changes to ask about.
    CILView* TypeIntoMain(const QString& line)
    {
        auto* view = qobject_cast<CILView*>(Open(Record(emFileIL, emPOUMain).nID));
        if (!view)
            return nullptr;
        CGCMTextCtrl* ctrl = view->GetCtrl();
        ctrl->setFocus();
        ctrl->SetCaret(0);
        KeyText(ctrl, line);
        KeyClick(ctrl, Qt::Key_Return);
        Settle();
        return view;
    }
    // A colleague's program of those lines, written beside the project as another program would;
    // its bytes, ready to be put in place of the record's file.
    QByteArray ColleaguesProgram(const tagFileProp& record, const QStringList& lines)
    {
        tagFileProp other = record;
        other.strPath = dir.filePath(QStringLiteral("colleague.il"));
        Write(other, lines);
        return Bytes(other.strPath);
    }
    // What the window asks about the record's file changed outside the program.
    static QString ChangedQuestion(const tagFileProp& record)
    {
        return g_FormatString(IDS_DOCUMENT_CHANGED_ON_DISK, {record.strName, QDir::toNativeSeparators(record.strPath)});
    }
    // MAIN's window still open, with the line typed into it and not saved.
    static void ExpectTypedLineKept(const QPointer<CILView>& view)
    {
        ASSERT_TRUE(view) << "MAIN's window closed";
        EXPECT_TRUE(view->GetCtrl()->GetText().contains(QStringLiteral("X3")));
        EXPECT_TRUE(view->GetDocument()->IsModified());
    }
    // The project dialog as the user fills it: the name and the folder typed, OK clicked.
    static void FillProjectDialog(QWidget& w, const QString& name, const QString& folder)
    {
        auto* nameBox = w.findChild<QLineEdit*>(QStringLiteral("1052"));
        auto* folderBox = w.findChild<QLineEdit*>(QStringLiteral("1056"));
        ASSERT_TRUE(nameBox && folderBox);
        nameBox->setFocus();
        nameBox->selectAll();
        QTest::keyClicks(nameBox, name);
        folderBox->setFocus();
        folderBox->selectAll();
        QTest::keyClicks(folderBox, folder);
        // OK from the event loop: the questions it brings up are shown and answered in turn.
        w.setProperty("keep", true);
        QTimer::singleShot(0, &w, [&w] { QTest::mouseClick(w.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton); });
    }
    static QStringList Hidden(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral(".quillet-*")}, QDir::AllEntries | QDir::Hidden);
    }
    // A project of that name made and closed again; its file.
    QString MadeAndClosed(const QString& name)
    {
        nextModel = QStringLiteral("NX40");
        EXPECT_TRUE(NewProject(name));
        const QString path = app->GetProjectPath();
        app->CloseProject(FALSE, TRUE);
        return path;
    }
};

}  // namespace

// MAIN (X6 → Y6) open and saved; a colleague's MAIN (X5 → Y5) copied over its file. F7: before
// anything is compiled one box names MAIN and its file; each answer decides, as a table:
// No keeps what the window shows (it is saved over the file and compiled), Yes reads the file into
// the window (compiled as the window now shows it), Cancel compiles and writes nothing. A second
// F7 after No or Yes asks nothing: what this window saved itself is its own.
TEST_F(OutsideChange, AProgramReplacedOnDiskIsNamedBeforeF7CompilesIt)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD X6", "OUT Y6", "END"});
    const QByteArray theirs = ColleaguesProgram(main, {"LD X5", "OUT Y5", "END"}), ours = Bytes(main.strPath);
    const QString asked = ChangedQuestion(main);
    struct Case {
        QMessageBox::StandardButton answer;
        bool compiled;
        QByteArray onDisk;   // MAIN's file after F7
        const char* shown;   // the output the window shows
    };
    const Case cases[] = {
        {QMessageBox::No, true, ours, "Y6"},
        {QMessageBox::Yes, true, theirs, "Y5"},
        {QMessageBox::Cancel, false, theirs, "Y6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        frame->CloseAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        projtest::WriteAll(main.strPath, ours);
        auto* view = qobject_cast<CILView*>(Open(main.nID));
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->GetCtrl()->GetText().contains(QStringLiteral("Y6")));
        // The colleague's file copied over MAIN's, as a file manager copies it.
        QFile::remove(main.strPath);
        ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("colleague.il")), main.strPath));
        QFile::remove(Release("PLCAPP.UCD"));
        CShownPrompts shown;
        const QStringList seen = WhileShown([&] { EXPECT_TRUE(PressF7()); },
                                            [&](QWidget& w, int) {
                                                if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text() == asked) {
                                                    EXPECT_TRUE(Click(*box, c.answer));
                                                }
                                            });
        ASSERT_FALSE(seen.isEmpty()) << "F7 compiled without a word";
        EXPECT_EQ(seen.front(), asked);
        EXPECT_EQ(QFile::exists(Release("PLCAPP.UCD")), c.compiled) << PageTexts();
        EXPECT_EQ(Bytes(main.strPath), c.onDisk);
        auto* now = qobject_cast<CILView*>(frame->GetActiveView());
        ASSERT_TRUE(now);
        EXPECT_TRUE(now->GetCtrl()->GetText().contains(QLatin1String(c.shown))) << now->GetCtrl()->GetText().toStdString();
        if (!c.compiled)
            continue;
        const QStringList again = WhileShown([&] { EXPECT_TRUE(PressF7()); }, nullptr);
        EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString();
    }
}

// This window has Line with a line typed into MAIN; File → 新建工程 "Shared" into an empty
// folder, OK, and the save question left open while another instance of the program saves its
// project into that folder and keeps it open. No: one box names the other window's project and
// says it is open there; this window's project stays open with its typed line, and every file of
// the other's project is as it saved it.
TEST_F(OutsideChange, NewProjectAnsweredAfterAnotherInstanceSavedIntoItsFolderWritesNothing)
{
    const QString theirs = MadeAndClosed(QStringLiteral("Shared"));
    const QString shared = QFileInfo(theirs).absolutePath();
    const auto saved = FolderFiles(shared);
    ASSERT_TRUE(QDir(shared).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(NewProjectIn(1));
    const QString own = app->GetProjectPath();
    QPointer<CILView> view = TypeIntoMain(QStringLiteral("LD X3"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->GetDocument()->IsModified());

    prompts.property = [](CProjPropertyModel& m) { return CProjectDialogs().RunProjProperty(m); };
    QProcess holder;
    Killed end{holder};
    QStringList seen;
    {
        CShownPrompts shown;
        seen = WhileShown([&] { ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_NEW)); },
                          [&](QWidget& w, int n) {
                              if (n == 0 && qobject_cast<CProjPropertyDlg*>(&w)) {
                                  FillProjectDialog(w, QStringLiteral("Shared"), shared);
                              } else if (auto* box = qobject_cast<QMessageBox*>(&w); box && n == 1) {
                                  // Meanwhile the other window saves its project there and keeps it open.
                                  for (const auto& [path, bytes] : saved) {
                                      QDir().mkpath(QFileInfo(path).absolutePath());
                                      projtest::WriteAll(path, bytes);
                                  }
                                  StartHolder(holder, theirs);
                                  EXPECT_TRUE(Click(*box, QMessageBox::No));
                              }
                          });
    }
    prompts.property = nullptr;
    ASSERT_EQ(seen.size(), 3) << seen.join(u'\n').toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("CProjPropertyDlg"));
    EXPECT_EQ(seen[2], g_FormatString(IDS_PROJECT_REPLACE_IN_USE, {QDir::toNativeSeparators(theirs)}));
    EXPECT_EQ(app->GetProjectPath(), own);
    ASSERT_TRUE(view) << "MAIN's window closed";
    EXPECT_TRUE(view->GetDocument()->IsModified());
    EXPECT_TRUE(FolderFiles(shared) == saved) << "the other window's project was written over";
    EXPECT_TRUE(Hidden(shared).isEmpty()) << Hidden(shared).join(u' ').toStdString();
    EXPECT_TRUE(CProjCenter::IsFileLockedElsewhere(theirs)) << "the other instance still holds it";
}

// File → 工程另存为 onto the project Line2, and its "replace?" left open while another instance of
// the program opens Line2: that one is refused, naming Line2 as open in another window. Yes: this
// window's project is Line2, and the other holds nothing of it.
TEST_F(OutsideChange, SaveAsHoldsTheProjectItReplacesWhileItsQuestionWaits)
{
    const QString line2 = MadeAndClosed(QStringLiteral("Line2"));
    ASSERT_TRUE(NewProjectIn(1));
    ASSERT_TRUE(TypeIntoMain(QStringLiteral("LD X3")));
    QString secondSaid;
    QStringList seen;
    {
        CShownPrompts shown;
        seen = WhileShown([&] { frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_SAVE_AS); },
                          [&](QWidget& w, int n) {
                              if (n == 0 && qobject_cast<QFileDialog*>(&w)) {
                                  TypeIntoFileDialog(w, line2);
                              } else if (auto* box = qobject_cast<QMessageBox*>(&w); box && n == 1) {
                                  secondSaid = OpenInSecondInstance(line2);
                                  EXPECT_TRUE(Click(*box, QMessageBox::Yes));
                              }
                          });
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("QFileDialog"), g_FormatString(IDS_REPLACE_EXISTING, {line2})}));
    EXPECT_TRUE(secondSaid.contains(QStringLiteral("prompt %1 ").arg(IDS_OPEN_PROJECT_IN_USE))) << secondSaid.toStdString();
    EXPECT_EQ(app->GetProjectPath(), line2);
    EXPECT_TRUE(FileText(Record(emFileIL, emPOUMain).strPath).contains(QStringLiteral("X3")));
}

// This window has Line with a line typed into MAIN; File → 打开工程 Up1, and the save question
// left open while another instance of the program opens Up1. No: the box says that Up1 is open in
// another window (not only that the project did not open), and Line stays open as it was.
TEST_F(OutsideChange, OpenAnsweredAfterAnotherInstanceTookTheProjectNamesWhy)
{
    const QString up1 = MadeAndClosed(QStringLiteral("Up1"));
    ASSERT_TRUE(NewProjectIn(1));
    const QString own = app->GetProjectPath();
    QPointer<CILView> view = TypeIntoMain(QStringLiteral("LD X3"));
    ASSERT_TRUE(view);
    QProcess holder;
    Killed end{holder};
    QStringList seen;
    {
        CShownPrompts shown;
        seen = WhileShown([&] { frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_OPEN); },
                          [&](QWidget& w, int n) {
                              if (n == 0 && qobject_cast<QFileDialog*>(&w)) {
                                  TypeIntoFileDialog(w, up1);
                              } else if (auto* box = qobject_cast<QMessageBox*>(&w); box && n == 1) {
                                  StartHolder(holder, up1);
                                  EXPECT_TRUE(Click(*box, QMessageBox::No));
                              }
                          });
    }
    ASSERT_EQ(seen.size(), 3) << seen.join(u'\n').toStdString();
    EXPECT_EQ(seen[2], g_FormatString(IDS_OPEN_PROJECT_IN_USE, {QDir::toNativeSeparators(up1)}));
    EXPECT_EQ(app->GetProjectPath(), own);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->GetDocument()->IsModified());
}

// Line open with MAIN in its window and saved; its project file deleted outside the program (a
// colleague tidying the stick). File → 保存工程, and after a second deletion File → 全部保存, write
// it anew and the box names it; deleted once more, File → 关闭工程 asks whether to save the
// project (Cancel: it stays open).
TEST_F(OutsideChange, AProjectFileDeletedOnDiskIsWrittenBySaveProjectAndAskedAboutByClose)
{
    ASSERT_TRUE(NewProjectIn(1));
    const QString project = app->GetProjectPath();
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    for (const UINT command : {UINT(ID_PROJECT_SAVE), UINT(ID_FILE_SAVE_ALL)}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(QFile::remove(project));
        (*prompt)->Clear();
        ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), command));
        Settle();
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_FILES_WRITTEN_AGAIN});
        ASSERT_FALSE((*prompt)->Records().empty());
        EXPECT_TRUE((*prompt)->Records().back().text.contains(QDir::toNativeSeparators(project))) << (*prompt)->Records().back().text.toStdString();
        EXPECT_TRUE(CProjCenter::UnusableCause(project).isEmpty()) << CProjCenter::UnusableCause(project).toStdString();
    }

    ASSERT_TRUE(QFile::remove(project));
    (*prompt)->Clear();
    (*prompt)->Answer(IDCANCEL);  // "Save it?"
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CLOSE));
    Settle();
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_PROJECT_MODIFIED_SAVE});
    EXPECT_EQ(app->GetProjectPath(), project);
    EXPECT_TRUE(frame->GetActiveDocument()) << "MAIN's window closed";
}

// Line's project file replaced outside by another project's; File → 保存工程 asks about it, and
// while the question waits the file is deleted, or cut short (a copy that stopped). Yes ("open
// the project as the file now holds it"): the file is looked at again; this window keeps its
// project and MAIN's window, and one box names the file and why.
TEST_F(OutsideChange, OpeningTheProjectAsItsFileNowHoldsLooksAtTheFileWhenAnswered)
{
    const QByteArray other = Bytes(MadeAndClosed(QStringLiteral("Other")));
    ASSERT_TRUE(NewProjectIn(1));
    const QString project = app->GetProjectPath();
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    const QString asked = g_FormatString(IDS_PROJECT_CHANGED_ON_DISK, {QDir::toNativeSeparators(project)});
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        QString why;
    } cases[] = {
        {"deleted", [&] { QFile::remove(project); }, g_FileErrorText(ENOENT)},
        {"cut short", [&] { projtest::WriteAll(project, other.left(100)); }, g_LoadString(IDS_PROJ_ERR_CUT_SHORT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(project);
        projtest::WriteAll(project, other);
        QStringList seen;
        {
            CShownPrompts shown;
            seen = WhileShown([&] { frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_SAVE); },
                              [&](QWidget& w, int) {
                                  if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text() == asked) {
                                      c.meanwhile();
                                      EXPECT_TRUE(Click(*box, QMessageBox::Yes));
                                  }
                              });
            Settle();
        }
        ASSERT_EQ(seen.size(), 2) << seen.join(u'\n').toStdString();
        EXPECT_EQ(seen[0], asked);
        EXPECT_EQ(seen[1], g_FormatString(IDS_PROJECT_KEPT_FILE_UNUSABLE, {QDir::toNativeSeparators(project), c.why}));
        ASSERT_TRUE(app->IsProjectOpen());
        EXPECT_EQ(app->GetProjectPath(), project);
        EXPECT_TRUE(frame->GetActiveDocument()) << "MAIN's window closed";
    }
}
// MAIN (X6 → Y6) open with a line typed; its file changed outside the program. F7 asks; Yes
// (read the file into the window) meets a file that cannot be read: damaged bytes, or the file
// deleted while the question waited. One box names MAIN, the file and the cause, and the compile
// page says MAIN could not be read; the window stays with what it showed, nothing is compiled, and
// the file is as the other program left it.
TEST_F(OutsideChange, AReloadThatCannotReadTheFileKeepsTheWindowAndSaysWhy)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    const QString asked = ChangedQuestion(main);
    QByteArray damaged(3000, '\0');
    for (int i = 0; i < damaged.size(); ++i)
        damaged[i] = char((i * 131 + 7) % 251);
    const struct {
        const char* what;
        bool deletedWhileAsked;
        QString cause;
    } cases[] = {
        {"damaged", false, g_FormatString(IDS_OPEN_DOCUMENT_FAILED, {main.strPath, g_FileErrorText(kFileErrNotProgram)})},
        {"deleted while asked", true, g_FormatString(IDS_FILE_NOT_FOUND, {main.strPath})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame->CloseAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Write(main, {"LD X6", "OUT Y6", "END"});
        QPointer<CILView> view = TypeIntoMain(QStringLiteral("LD X3"));
        ASSERT_TRUE(view);
        projtest::WriteAll(main.strPath, damaged);
        QFile::remove(Release("PLCAPP.UCD"));
        CShownPrompts shown;
        const QStringList seen = WhileShown([&] { EXPECT_TRUE(PressF7()); },
                                            [&](QWidget& w, int) {
                                                auto* box = qobject_cast<QMessageBox*>(&w);
                                                if (!box || box->text() != asked)
                                                    return;
                                                if (c.deletedWhileAsked)
                                                    QFile::remove(main.strPath);
                                                EXPECT_TRUE(Click(*box, QMessageBox::Yes));
                                            });
        ASSERT_GE(seen.size(), 2) << seen.join(u'\n').toStdString();
        EXPECT_EQ(seen[0], asked);
        EXPECT_EQ(seen[1], g_FormatString(IDS_RELOAD_REFUSED, {QStringLiteral("MAIN"), c.cause}));
        EXPECT_EQ(seen.size(), 2) << seen.join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(ExpectTypedLineKept(view));
        EXPECT_FALSE(QFile::exists(Release("PLCAPP.UCD")));
        // The compile page gives the same cause, not a save that failed.
        EXPECT_NE(PageTexts().find(g_DialogText(QStringLiteral("未编译：%1 的文件无法重新读入，窗口保留了原来的内容")).arg(QStringLiteral("MAIN")).toStdString()),
                  std::string::npos)
            << PageTexts();
        if (c.deletedWhileAsked) {
            EXPECT_FALSE(QFile::exists(main.strPath));
        } else {
            EXPECT_EQ(Bytes(main.strPath), damaged);
        }
    }
}

// A typed line in MAIN, and another program's file put in place of MAIN's (or of the project
// file): Ctrl+S (File → 保存工程) asks, and Enter, by reflex, answers nothing: the other file
// stays as it is and the window keeps its text, still unsaved.
TEST_F(OutsideChange, EnterAtTheChangedOnDiskQuestionOfUnsavedWorkLosesNothing)
{
    const QByteArray otherProject = Bytes(MadeAndClosed(QStringLiteral("Other")));
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    const QString project = app->GetProjectPath();
    const QByteArray colleagues = ColleaguesProgram(main, {"LD X5", "OUT Y5", "END"});
    const struct {
        const char* what;
        QString replaced;
        QByteArray theirs;
        std::function<void()> save;
        QString asked;
    } cases[] = {
        {"program, Ctrl+S", main.strPath, colleagues,
         [&] { QTest::keyClick(frame->windowHandle(), Qt::Key_S, Qt::ControlModifier); }, ChangedQuestion(main)},
        {"project, 保存工程", project, otherProject,
         [&] { ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_SAVE)); },
         g_FormatString(IDS_PROJECT_CHANGED_ON_DISK, {QDir::toNativeSeparators(project)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame->CloseAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Write(main, {"LD X6", "OUT Y6", "END"});
        QPointer<CILView> view = TypeIntoMain(QStringLiteral("LD X3"));
        ASSERT_TRUE(view);
        projtest::WriteAll(c.replaced, c.theirs);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        CShownPrompts shown;
        const QStringList seen = WhileShown(c.save, [&](QWidget& w, int) {
            if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text() == c.asked)
                QTest::keyClick(box, Qt::Key_Return);
        });
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen[0], c.asked) << seen.join(u'\n').toStdString();
        EXPECT_EQ(Bytes(c.replaced), c.theirs);
        ASSERT_NO_FATAL_FAILURE(ExpectTypedLineKept(view));
    }
}

// A typed line in MAIN; another program's MAIN put in place of its file. Ctrl+S asks; while the
// question waits the other program writes MAIN again. No (keep the window) was said about the
// version the question saw: the question comes again for the new one, and Cancel there leaves
// the other program's latest file as it wrote it.
TEST_F(OutsideChange, ANoToAVersionThatChangedWhileAskedIsAskedAgain)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD X6", "OUT Y6", "END"});
    QPointer<CILView> view = TypeIntoMain(QStringLiteral("LD X3"));
    ASSERT_TRUE(view);
    projtest::WriteAll(main.strPath, ColleaguesProgram(main, {"LD X5", "OUT Y5", "END"}));
    const QByteArray latest = ColleaguesProgram(main, {"LD X5", "OUT Y7", "END"});
    const QString asked = ChangedQuestion(main);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    int questions = 0;
    CShownPrompts shown;
    const QStringList seen = WhileShown([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_S, Qt::ControlModifier); },
                                        [&](QWidget& w, int) {
                                            auto* box = qobject_cast<QMessageBox*>(&w);
                                            if (!box || box->text() != asked)
                                                return;
                                            if (++questions == 1) {
                                                projtest::WriteAll(main.strPath, latest);  // the other program again
                                                EXPECT_TRUE(Click(*box, QMessageBox::No));
                                            } else {
                                                EXPECT_TRUE(Click(*box, QMessageBox::Cancel));
                                            }
                                        });
    EXPECT_EQ(questions, 2) << seen.join(u'\n').toStdString();
    EXPECT_EQ(Bytes(main.strPath), latest);
    ASSERT_NO_FATAL_FAILURE(ExpectTypedLineKept(view));
}

// MAIN open and unchanged; its file deleted outside the program. The tab's close box asks to
// write it again; Yes, and while that question waited another program put a file there. The
// question about that file does not offer to drop the window by default: Enter leaves the window
// open with its text and the other file as it is.
TEST_F(OutsideChange, AFileBackWhileTheGoneFileQuestionWaitedIsAskedWithCancelAsTheDefault)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD X6", "OUT Y6", "END"});
    QPointer<CILView> view = qobject_cast<CILView*>(Open(main.nID));
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->GetDocument()->IsModified());
    const QByteArray theirs = ColleaguesProgram(main, {"LD X5", "OUT Y5", "END"});
    ASSERT_TRUE(QFile::remove(main.strPath));
    const QString changed = ChangedQuestion(main);
    QStringList texts;
    CShownPrompts shown;
    WhileShown(
        [&] {
            QWidget* close = frametest::TabCloseBox(frame);
            ASSERT_TRUE(close);
            QTest::mouseClick(close, Qt::LeftButton);
        },
        [&](QWidget& w, int) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            if (!box)
                return;
            texts << box->text();
            if (box->text() == changed) {
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            projtest::WriteAll(main.strPath, theirs);  // the file comes back meanwhile
            EXPECT_TRUE(Click(*box, QMessageBox::Yes));
        });
    EXPECT_TRUE(texts.contains(changed)) << texts.join(u'\n').toStdString();
    EXPECT_EQ(Bytes(main.strPath), theirs);
    ASSERT_TRUE(view) << "the window closed and its text with it";
    EXPECT_TRUE(view->GetCtrl()->GetText().contains(QStringLiteral("Y6")));
}

// The question F7 asks about a program whose file another program changed while its window holds
// a typed line, in each language.
using OutsideChangePictures = PicturesIn<OutsideChange>;

TEST_P(OutsideChangePictures, TheChangedOnDiskQuestion)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD X6", "OUT Y6", "END"});
    ASSERT_TRUE(TypeIntoMain(QStringLiteral("LD X3")));
    projtest::WriteAll(main.strPath, ColleaguesProgram(main, {"LD X5", "OUT Y5", "END"}));
    const QString asked = ChangedQuestion(main);
    bool pictured = false;
    CShownPrompts shown;
    WhileShown([&] { EXPECT_TRUE(PressF7()); },
               [&](QWidget& w, int) {
                   auto* box = qobject_cast<QMessageBox*>(&w);
                   if (!box || box->text() != asked)
                       return;
                   SaveLanguagePicture(w, pictures, QStringLiteral("changed-on-disk-") + lang);
                   pictured = true;
                   EXPECT_TRUE(Click(*box, QMessageBox::Cancel));
               });
    EXPECT_TRUE(pictured);
}
INSTANTIATE_TEST_SUITE_P(Languages, OutsideChangePictures, ::testing::Values(2052, 1033));
