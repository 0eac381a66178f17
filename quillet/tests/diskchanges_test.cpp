// What the project's files do when the disk changed under the window or cannot be written, as the
// user meets it in the shown main window: a program whose file was deleted behind the program's
// back is written again by Save Project and Save All, which say so; a project whose folder was
// moved is this window's own where it now stands (Save As, Open and New Project into it name it so),
// and its Save As copies the files from there (one whose folder went nobody knows where names that
// folder); a file in POUS that is not the project's is never written over by Insert Subroutine; an
// import names every listed file it could not copy, and a file that is no earlier project is named
// with why; F7 writes nothing of an unchanged project, and on a write-protected medium says so
// before anything else; on a disk that takes no more bytes the tree's insert, rename and delete
// change nothing and say why in their own words, and New Project says why and leaves the open
// project open.
#include "app/dialogs/filepropdlg.h"
#include "app/dialogs/projdialogs.h"
#include "app/project/fileproblem.h"
#include "app/project/projcenter.h"
#include "app/project/refusalids.h"
#include "app/tests/projtestutil.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "extlib/gorlen/ildata.h"
#include "mainframe/tabgroups.h"
#include "mainframe/tests/showndialog.h"
#include "platform/testing/fulldisk.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <sys/mount.h>

using namespace quillettest;

namespace {

struct DiskChanges : WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    static bool Holds(const QString& text, const char* line)
    {
        return text.contains(QRegularExpression(QString::fromLatin1(line).replace(u' ', QStringLiteral("\\s+"))));
    }
    QString Folder() const { return QFileInfo(app->GetProjectPath()).absolutePath(); }
    static QString Native(const QString& path) { return QDir::toNativeSeparators(path); }
    // A key as the window system gives it to the main window.
    void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        frame->UpdateCommandUI();
        QTest::keyClick(frame->windowHandle(), Qt::Key(key), modifiers);
        Settle();
    }
    // A click on the tree's node, then its menu from the Menu key, and the command of that place
    // in it chosen with the keys (the last Enter runs inside run, which sees what it brings up).
    void TreeMenuCommand(const QString& node, const QString& parent, int place, const std::function<void(const std::function<void()>&)>& run)
    {
        // A dialog closed before: the window system gives the main window back its activation.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QTreeWidgetItem* item = Node(node, parent);
        ASSERT_TRUE(item) << node.toStdString();
        QTest::mouseClick(TreeView()->viewport(), Qt::LeftButton, {}, TreeView()->visualItemRect(item).center());
        Settle();
        ASSERT_TRUE(TreeView()->hasFocus());
        Key(Qt::Key_Menu);
        ASSERT_TRUE(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        for (int i = 0; i < place; ++i)
            Key(Qt::Key_Down);
        run([this] { Key(Qt::Key_Return); });
    }
    // Every file under a folder with its bytes.
    static std::map<QString, QByteArray> Files(const QString& folder) { return FolderFiles(folder); }
    // The text of the last box of that id.
    QString Told(UINT id) const
    {
        const auto& records = (*prompt)->Records();
        for (auto r = records.rbegin(); r != records.rend(); ++r)
            if (r->id == id)
                return r->text;
        return {};
    }
    // The project dialog shown as File → 新建工程 (or 导入) shows it: the name and the folder typed,
    // OK clicked, Cancel when OK left it open; accepted tells whether OK closed it.
    std::function<bool(CProjPropertyModel&)> TypedProjectDialog(const QString& name, const QString& folder, bool& accepted,
                                                                std::function<void()> whileShown = {})
    {
        return [this, name, folder, &accepted, whileShown](CProjPropertyModel& m) {
            m.Init();
            CProjPropertyDlg dlg(m, frame);
            dlg.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            auto* nameBox = dlg.findChild<QLineEdit*>(QStringLiteral("1052"));
            auto* folderBox = dlg.findChild<QLineEdit*>(QStringLiteral("1056"));
            if (!nameBox || !folderBox) {
                ADD_FAILURE() << "no name or folder box";
                return false;
            }
            if (whileShown)
                whileShown();
            nameBox->setFocus();
            nameBox->selectAll();
            QTest::keyClicks(nameBox, name);
            folderBox->setFocus();
            folderBox->selectAll();
            QTest::keyClicks(folderBox, folder);
            QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            accepted = dlg.result() == QDialog::Accepted;
            if (dlg.isVisible())
                QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return accepted;
        };
    }
    // File → 新建工程 typed into the shown dialog with target as the new project's place, the
    // program's own boxes shown; at the question whether to save the open project (asked), whileAsked
    // runs and No is clicked. The texts of the boxes shown, in order.
    QStringList NewProjectAnsweringNo(const QString& target, const QString& asked, bool& accepted, const std::function<void()>& whileAsked)
    {
        prompts.property = TypedProjectDialog(QFileInfo(target).fileName(), target, accepted);
        QStringList seen;
        {
            CShownPrompts shown;
            seen = WhileShown([&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_NEW)); },
                              [&](QWidget& w, int) {
                                  auto* box = qobject_cast<QMessageBox*>(&w);
                                  if (!box || box->text() != asked)
                                      return;
                                  whileAsked();
                                  QAbstractButton* no = frametest::ButtonByText(*box, g_MessageBoxButtonText(IDNO));
                                  ASSERT_TRUE(no);
                                  QTest::mouseClick(no, Qt::LeftButton);
                              });
        }
        Settle();
        prompts.property = nullptr;
        return seen;
    }
    // MAIN's file written with these lines and shown in its window; typed: a line typed at its
    // top and not saved.
    CILView* ShowMain(const QStringList& lines, const QString& typed = {})
    {
        const tagFileProp main = Record(emFileIL, emPOUMain);
        frame->CloseAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Write(main, lines);
        auto* view = qobject_cast<CILView*>(Open(main.nID));
        if (!view || typed.isEmpty())
            return view;
        CGCMTextCtrl* ctrl = view->GetCtrl();
        ctrl->setFocus();
        ctrl->SetCaret(0);
        KeyText(ctrl, typed);
        KeyClick(ctrl, Qt::Key_Return);
        Settle();
        return view;
    }
    // A tree command whose Enter opens a program's properties: in the shown dialog its name
    // replaced by the one typed, OK clicked.
    static std::function<void(const std::function<void()>&)> NamedInProperties(const QString& from, const QString& to)
    {
        return [from, to](const std::function<void()>& enter) {
            EXPECT_TRUE(frametest::RunShownDialog<CFilePropDlg>(enter, [&](CFilePropDlg& props) {
                QLineEdit* name = nullptr;
                for (QLineEdit* e : props.findChildren<QLineEdit*>())
                    if (e->text() == from)
                        name = e;
                ASSERT_TRUE(name);
                name->setFocus();
                name->selectAll();
                QTest::keyClicks(name, to);
                QTest::mouseClick(props.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            }));
        };
    }
    // 加密/解密's dialog as the user fills it, should it come: the password typed twice, OK.
    static void EncryptTyped(const std::function<void()>& enter)
    {
        CScopedModalRunner runner([](QDialog& d) {
            d.show();
            for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
                e->setFocus();
                QTest::keyClicks(e, QStringLiteral("pw1"));
            }
            QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return d.result();
        });
        enter();
    }
    // A new ladder project whose MAIN, written with a rung, is shown unchanged; its view.
    CView* NewProjectWithLadderShown()
    {
        if (!NewProjectIn(0))
            return nullptr;
        const tagFileProp main = Record(emFileLD, emPOUMain);
        Write(main, {"LD X0", "OUT Y0", "END"});
        return Open(main.nID);
    }
    // The close button of the tab of the window whose title starts with name, clicked.
    void ClickTabClose(const QString& name)
    {
        QWidget* close = frametest::TabCloseBox(frame, name);
        ASSERT_TRUE(close);
        QTest::mouseClick(close, Qt::LeftButton);
        Settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Settle();
    }
};

}  // namespace

// SBR_1 open in its window and saved; its file deleted outside the program. File → 保存工程
// writes it again from the window and one box names it; deleted once more, File → 全部保存 does
// the same.
TEST_F(DiskChanges, AProgramFileDeletedOnDiskIsWrittenBySaveProjectAndSaveAll)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp sbr = Record(emFileIL, emPOUSubroutine);
    Write(sbr, {"LD X1", "OUT Y1"});
    ASSERT_TRUE(Open(sbr.nID));
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    const struct {
        const char* what;
        UINT command;
    } ways[] = {{"Save Project", ID_PROJECT_SAVE}, {"Save All", ID_FILE_SAVE_ALL}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(QFile::remove(sbr.strPath));
        (*prompt)->Clear();
        ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), way.command));
        Settle();
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_FILES_WRITTEN_AGAIN});
        ASSERT_FALSE((*prompt)->Records().empty());
        EXPECT_TRUE((*prompt)->Records().back().text.contains(Native(sbr.strPath))) << (*prompt)->Records().back().text.toStdString();
        EXPECT_TRUE(Holds(FileText(sbr.strPath), "OUT Y1")) << FileText(sbr.strPath).toStdString();
    }
}

// The project folder moved on the disk while MAIN holds a line typed and not saved (SBR_1 not
// open). File → 工程另存为 onto the project where it now stands, and File → 打开工程 of it, are
// refused naming it as this window's own; Save As into a new folder makes the project with MAIN
// as the window holds it and every other file copied from where the folder now stands, without a
// box. That folder then deleted: the next Save As names it once, as the folder that is no longer
// there, with the files it could not copy.
TEST_F(DiskChanges, SaveAsFromAMovedFolderCopiesFromWhereTheFolderNowIs)
{
    ASSERT_TRUE(NewProjectIn(1));
    const QString project = app->GetProjectPath();
    const tagFileProp main = Record(emFileIL, emPOUMain), sbr = Record(emFileIL, emPOUSubroutine);
    Write(main, {"LD X0", "OUT Y0", "END"});
    Write(sbr, {"LD X1", "OUT Y1"});
    auto* view = qobject_cast<CILView*>(Open(main.nID));
    ASSERT_TRUE(view);
    CGCMTextCtrl* ctrl = view->GetCtrl();
    ctrl->setFocus();
    ctrl->SetCaret(0);
    KeyText(ctrl, QStringLiteral("LD X3"));
    KeyClick(ctrl, Qt::Key_Return);
    Settle();
    ASSERT_TRUE(view->GetDocument()->IsModified());
    const QString folder = Folder(), moved = folder + QStringLiteral("_moved");
    ASSERT_TRUE(QDir().rename(folder, moved));
    const QString movedProject = moved + u'/' + QFileInfo(project).fileName();
    const QByteArray routine = Bytes(moved + sbr.strPath.mid(folder.size()));
    ASSERT_FALSE(routine.isEmpty());

    const QString own = g_FormatString(IDS_PROJECT_OPEN_HERE_MOVED, {Native(movedProject), Native(project)});
    EXPECT_EQ(SaveAsTyped(movedProject), (QStringList{QStringLiteral("QFileDialog"), own, QStringLiteral("QFileDialog")}));
    (*prompt)->Clear();
    (*prompt)->AnswerFile(movedProject);
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_OPEN));
    Settle();
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_PROJECT_OPEN_HERE_MOVED});
    EXPECT_EQ(app->GetProjectPath(), project);

    const QString saved = dir.filePath(QStringLiteral("Saved"));
    EXPECT_EQ(SaveAsTyped(saved), QStringList{QStringLiteral("QFileDialog")});
    ASSERT_EQ(app->GetProjectPath(), saved + QStringLiteral("/Saved.tprj"));
    EXPECT_EQ(Bytes(Record(emFileIL, emPOUSubroutine).strPath), routine) << "SBR_1 was not copied from the moved folder";
    EXPECT_TRUE(Holds(FileText(Record(emFileIL, emPOUMain).strPath), "LD X3")) << FileText(Record(emFileIL, emPOUMain).strPath).toStdString();
    EXPECT_FALSE(view->GetDocument()->IsModified());

    const QString savedSbr = Record(emFileIL, emPOUSubroutine).strPath, savedMain = Record(emFileIL, emPOUMain).strPath;
    ASSERT_TRUE(QDir(saved).removeRecursively());
    const QString again = dir.filePath(QStringLiteral("Again"));
    const QStringList seen = SaveAsTyped(again);
    ASSERT_EQ(app->GetProjectPath(), again + QStringLiteral("/Again.tprj"));
    ASSERT_EQ(seen.size(), 2) << seen.join(u'\n').toStdString();
    const QString told = seen[1];
    EXPECT_TRUE(told.startsWith(g_FormatString(IDS_SAVE_AS_FOLDER_GONE, {Native(app->GetProjectPath()), Native(saved), QString()}).section(u'\n', 0, 2)))
        << told.toStdString();
    EXPECT_TRUE(told.contains(Native(savedSbr))) << told.toStdString();
    EXPECT_FALSE(told.contains(g_FileErrorText(ENOENT))) << "named file by file";
    EXPECT_FALSE(told.contains(Native(savedMain))) << "MAIN was written from its window";
}

// The project folder moved on the disk while MAIN holds a line typed and not saved. Ctrl+S, and
// the tab's close box → Yes, each say in one box that the project's folder is no longer there,
// naming it (not a file of it that had no folder to go to); nothing is written where the folder
// was nor into the moved one, and the window keeps its text, still unsaved.
TEST_F(DiskChanges, SavingAProgramOfAMovedFolderNamesTheFolder)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    QPointer<CILView> view = ShowMain({"LD X6", "OUT Y6", "END"}, QStringLiteral("LD X3"));
    ASSERT_TRUE(view);
    const QString folder = Folder(), moved = folder + QStringLiteral("_moved");
    ASSERT_TRUE(QDir().rename(folder, moved));
    const QByteArray before = Bytes(moved + main.strPath.mid(folder.size()));
    const QString told = g_FormatString(IDS_PROJECT_FOLDER_GONE, {Native(folder)});
    const struct {
        const char* what;
        std::vector<UINT> asked;
        std::function<void()> save;
    } ways[] = {
        {"Ctrl+S", {IDS_PROJECT_FOLDER_GONE}, [&] { CtrlS(); }},
        {"close box, Yes", {IDS_ASK_TO_SAVE_GONE_FILE, IDS_PROJECT_FOLDER_GONE}, [&] {
             (*prompt)->Answer(IDYES);
             ClickTabClose(main.strName);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        (*prompt)->Clear();
        ASSERT_NO_FATAL_FAILURE(way.save());
        Settle();
        EXPECT_EQ((*prompt)->Ids(), way.asked);
        EXPECT_EQ(Told(IDS_PROJECT_FOLDER_GONE), told);
        EXPECT_FALSE(QFileInfo::exists(folder)) << "folders made anew where the project was";
        EXPECT_EQ(Bytes(moved + main.strPath.mid(folder.size())), before);
        ASSERT_TRUE(view) << "the window closed";
        EXPECT_TRUE(view->GetDocument()->IsModified());
        EXPECT_TRUE(view->GetCtrl()->GetText().contains(QStringLiteral("X3")));
    }
    ASSERT_TRUE(QDir().rename(moved, folder));
}

// The project folder moved on the disk while MAIN holds a line typed and not saved, and another
// copy of the project put where the folder was (a stick brought back). Ctrl+S, File → 保存工程 and
// F7 each say in one box that this window's project was moved, naming both places; nothing of the
// copy changes (no program written into it, no compile), the moved folder keeps its files, and
// the window keeps its text, still unsaved.
TEST_F(DiskChanges, ACopyStandingWhereTheMovedFolderWasIsNotWrittenInto)
{
    ASSERT_TRUE(NewProjectIn(1));
    const QString project = app->GetProjectPath();
    QPointer<CILView> view = ShowMain({"LD X6", "OUT Y6", "END"}, QStringLiteral("LD X3"));
    ASSERT_TRUE(view);
    const QString folder = Folder(), moved = folder + QStringLiteral("_moved");
    ASSERT_TRUE(QDir().rename(folder, moved));
    for (QDirIterator it(moved, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString from = it.next(), to = folder + from.mid(moved.size());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(to).absolutePath()));
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    }
    const auto copy = Files(folder), own = Files(moved);
    const QString told = g_DialogText(QStringLiteral("这个窗口的工程已被移到\n%1\n原来的位置 %2 处的不是它。没有写入任何内容，修改仍在窗口中。"
                                                     "请关闭工程后从新的位置打开它，或用“文件 → 工程另存为”保存。"))
                             .arg(Native(moved + project.mid(folder.size())), Native(project));
    const struct {
        const char* what;
        std::function<void()> command;
    } ways[] = {
        {"F7", [&] { EXPECT_TRUE(PressF7()); }},
        {"Ctrl+S", [&] { CtrlS(); }},
        {"保存工程", [&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_SAVE)); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        (*prompt)->Clear();
        ASSERT_NO_FATAL_FAILURE(way.command());
        Settle();
        QStringList texts;
        for (const auto& r : (*prompt)->Records())
            texts << r.text;
        EXPECT_EQ(texts, QStringList{told}) << PageTexts();
        EXPECT_TRUE(Files(folder) == copy) << "the copy was written into";
        EXPECT_TRUE(Files(moved) == own);
        ASSERT_TRUE(view) << "the window closed";
        EXPECT_TRUE(view->GetDocument()->IsModified());
        EXPECT_TRUE(view->GetCtrl()->GetText().contains(QStringLiteral("X3")));
    }
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().rename(moved, folder));
}

// A colleague's program lies in POUS as the file the next subroutine would take (SBR_2), not part
// of the project. Insert Subroutine from the programs' menu: the new subroutine passes that name
// by, the colleague's file keeps its bytes, and one box names it.
TEST_F(DiskChanges, InsertSubroutinePassesByAFileInPousThatIsNotTheProjects)
{
    ASSERT_TRUE(NewProjectIn(1));
    const QString programs = g_LoadString(IDS_TREE_PROGRAMS);
    tagFileProp stray = Record(emFileIL, emPOUSubroutine);
    stray.strName = QStringLiteral("SBR_2");
    stray.strPath = app->GetProjCenter()->BuildFilePath(stray);
    Write(stray, {"LD X5", "OUT Y5"});
    const QByteArray theirs = Bytes(stray.strPath);
    (*prompt)->Clear();
    ASSERT_NO_FATAL_FAILURE(TreeMenuCommand(programs, {}, 0, [](const std::function<void()>& enter) { enter(); }));
    Settle();
    EXPECT_EQ(Bytes(stray.strPath), theirs) << "the colleague's program was written over";
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_ADDED_PAST_FOREIGN_FILES});
    EXPECT_TRUE(Told(IDS_ADDED_PAST_FOREIGN_FILES).contains(Native(stray.strPath))) << Told(IDS_ADDED_PAST_FOREIGN_FILES).toStdString();
    EXPECT_TRUE(Node(QStringLiteral("SBR_3"), programs));
    EXPECT_FALSE(Node(QStringLiteral("SBR_2"), programs));
}

// The project's folder renamed on the disk while MAIN is open; File → 新建工程 typed into the
// shown dialog with the renamed folder as the new project's place: refused in one box naming it as
// this window's own project and where it was opened from; every file of it keeps its bytes and the
// project stays open.
TEST_F(DiskChanges, NewProjectIntoThisWindowsMovedFolderIsRefusedNamingIt)
{
    ASSERT_TRUE(NewProjectIn(1));
    const QString project = app->GetProjectPath();
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    const QString folder = Folder(), moved = folder + QStringLiteral("_moved");
    ASSERT_TRUE(QDir().rename(folder, moved));
    const QString movedProject = moved + u'/' + QFileInfo(project).fileName();
    const auto files = Files(moved);
    bool accepted = false;
    prompts.property = TypedProjectDialog(QFileInfo(moved).fileName(), moved, accepted);
    (*prompt)->Clear();
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_NEW));
    Settle();
    prompts.property = nullptr;
    EXPECT_FALSE(accepted);
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_PROJECT_OPEN_HERE_MOVED});
    EXPECT_EQ(Told(IDS_PROJECT_OPEN_HERE_MOVED), g_FormatString(IDS_PROJECT_OPEN_HERE_MOVED, {Native(movedProject), Native(project)}));
    EXPECT_TRUE(Files(moved) == files) << "a file of the open project changed";
    ASSERT_TRUE(app->IsProjectOpen());
    EXPECT_EQ(app->GetProjectPath(), project);
    EXPECT_TRUE(frame->GetActiveDocument()) << "MAIN's window closed";
}

// MAIN with a line typed; File → 新建工程 typed into the shown dialog with an empty folder "np1" as
// the new project's place. While "modified, save?" waits, the project's folder is moved onto that
// place (the empty folder taken away first, as a file manager does). No: one box names it as this
// window's own project; every file of it keeps its bytes and the project stays open with MAIN.
TEST_F(DiskChanges, NewProjectIntoThisWindowsFolderMovedThereWhileAskedIsRefusedNamingIt)
{
    ASSERT_TRUE(NewProjectIn(1));
    const QString project = app->GetProjectPath(), folder = Folder();
    QPointer<CILView> view = ShowMain({"LD X6", "OUT Y6", "END"}, QStringLiteral("LD X3"));
    ASSERT_TRUE(view);
    const QString target = dir.filePath(QStringLiteral("np1"));
    const QString movedProject = target + u'/' + QFileInfo(project).fileName();
    const QString asked = g_FormatString(IDS_PROJECT_MODIFIED_SAVE, {QFileInfo(project).fileName()});
    std::map<QString, QByteArray> files;
    bool accepted = false;
    const QStringList seen = NewProjectAnsweringNo(target, asked, accepted, [&] {
        EXPECT_TRUE(QDir().rmdir(target));
        EXPECT_TRUE(QDir().rename(folder, target));
        files = Files(target);
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(seen, (QStringList{asked, g_FormatString(IDS_PROJECT_OPEN_HERE_MOVED, {Native(movedProject), Native(project)})}));
    ASSERT_FALSE(files.empty());
    EXPECT_TRUE(Files(target) == files) << "a file of the open project changed";
    ASSERT_TRUE(app->IsProjectOpen());
    EXPECT_EQ(app->GetProjectPath(), project);
    ASSERT_TRUE(view) << "MAIN's window closed";
    EXPECT_TRUE(view->GetCtrl()->GetText().contains(QStringLiteral("X3")));
}

// A folder that holds a project's programs and tables but no project file (the file lost, a stick
// copied without it). File → 新建工程 typed into the shown dialog with that folder, and again with
// an empty folder into which those files come while "modified, save?" waits (No): one box names the
// folder and its files, nothing of them changes, and the open project stays open.
TEST_F(DiskChanges, NewProjectIntoAFolderHoldingAProjectsFilesWithoutItsProjectFileIsRefused)
{
    ASSERT_TRUE(NewProjectIn(1));
    const QString project = app->GetProjectPath();
    QPointer<CILView> view = ShowMain({"LD X6", "OUT Y6", "END"}, QStringLiteral("LD X3"));
    ASSERT_TRUE(view);
    const QString asked = g_FormatString(IDS_PROJECT_MODIFIED_SAVE, {QFileInfo(project).fileName()});
    const auto putParts = [](const QString& folder) {
        EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/POUS")) && QDir().mkpath(folder + QStringLiteral("/DATA")));
        projtest::WriteAll(folder + QStringLiteral("/POUS/MAIN.IL"), "a colleague's main program");
        projtest::WriteAll(folder + QStringLiteral("/DATA/CrossRefTbl.CRS"), "its cross reference");
    };
    const struct {
        const char* what;
        bool whileAsked;
    } cases[] = {{"there at the dialog", false}, {"came while asked", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = dir.filePath(QString::fromLatin1(c.whileAsked ? "late" : "orph"));
        ASSERT_TRUE(QDir().mkpath(target));
        if (!c.whileAsked)
            putParts(target);
        const QString refused = g_FormatString(
            IDS_NEW_PROJECT_OVER_PARTS, {Native(target), Native(target + QStringLiteral("/POUS/MAIN.IL")) + QStringLiteral(", ") +
                                                             Native(target + QStringLiteral("/DATA/CrossRefTbl.CRS"))});
        std::map<QString, QByteArray> files = Files(target);
        bool accepted = false;
        const QStringList seen = NewProjectAnsweringNo(target, asked, accepted, [&] {
            if (c.whileAsked) {
                putParts(target);
                files = Files(target);
            }
        });
        EXPECT_EQ(accepted, c.whileAsked);
        EXPECT_EQ(seen, (c.whileAsked ? QStringList{asked, refused} : QStringList{refused}));
        EXPECT_EQ(files.size(), 2u);
        EXPECT_TRUE(Files(target) == files) << "a file in the folder changed";
        ASSERT_TRUE(app->IsProjectOpen());
        EXPECT_EQ(app->GetProjectPath(), project);
        ASSERT_TRUE(view) << "MAIN's window closed";
        EXPECT_TRUE(view->GetDocument()->IsModified());
    }
}

// File → 导入 → 工程 of an earlier project that lists MAIN, SBR_1 and a monitor table: SBR_1.LD was
// never copied onto the stick and the table is moved away while the import's dialog waits. The
// import names both files with why in the box that asks whether to open it; MAIN arrives.
TEST_F(DiskChanges, ImportNamesEveryListedFileItCouldNotCopy)
{
    ASSERT_TRUE(NewProjectIn(1));
    const QString src = dir.filePath(QStringLiteral("old1"));
    ASSERT_TRUE(QDir().mkpath(src + QStringLiteral("/POUS")) && QDir().mkpath(src + QStringLiteral("/DATA")));
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><project><Version>236</Version><ProjectDesc/><DefaultEditor>0</DefaultEditor>"
        "<GCMModal>KR52</GCMModal><CPUVersion>V1</CPUVersion><Capbility>0</Capbility><MaxFileID>4</MaxFileID><MaxSubID>1</MaxSubID>"
        "<MaxIntID>0</MaxIntID><HardwareFile>KR52.dll</HardwareFile>"
        "<file ID=\"1\" Type=\"1\" Kind=\"0\" FileName=\"MAIN.LD\" Name=\"MAIN\" Number=\"0\"/>"
        "<file ID=\"2\" Type=\"1\" Kind=\"1\" FileName=\"SBR_1.LD\" Name=\"SBR_1\" Number=\"0\"/>"
        "<file ID=\"3\" Type=\"6\" Kind=\"3\" FileName=\"EMT_1.CMT\" Name=\"EMT_1\"/></project>");
    projtest::WriteAll(src + QStringLiteral("/Old.tprj"), xml.toUtf8());
    projtest::WriteAll(src + QStringLiteral("/POUS/MAIN.LD"), "main program");
    projtest::WriteAll(src + QStringLiteral("/DATA/EMT_1.CMT"), "monitor table");
    const QString table = src + QStringLiteral("/DATA/EMT_1.CMT"), sbr = src + QStringLiteral("/POUS/SBR_1.LD");
    bool accepted = false;
    prompts.property = TypedProjectDialog(QStringLiteral("imp1"), dir.filePath(QStringLiteral("imp1")), accepted,
                                          [&] { ASSERT_TRUE(QFile::rename(table, dir.filePath(QStringLiteral("elsewhere.CMT")))); });
    (*prompt)->Clear();
    (*prompt)->AnswerFile(src + QStringLiteral("/Old.tprj"));
    (*prompt)->Answer(IDNO);  // do not open it
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_IMPORT));
    Settle();
    prompts.property = nullptr;
    EXPECT_TRUE(accepted);
    const std::vector<UINT> ids = (*prompt)->Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), UINT(IDS_IMPORT_NOT_COPIED)), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), UINT(IDS_IMPORT_PROJECT_OPEN_QUESTION)), 0) << "the import was called complete";
    const QString told = Told(IDS_IMPORT_NOT_COPIED);
    for (const QString& missing : {sbr, table})
        EXPECT_TRUE(told.contains(Native(missing) + QStringLiteral(": ") + g_FileErrorText(ENOENT))) << told.toStdString();
    EXPECT_EQ(Bytes(dir.filePath(QStringLiteral("imp1/POUS/MAIN.LD"))), QByteArray("main program"));
}

// File → 导入 → 工程 of files that are no earlier project: this program's own project, a folder
// named as a project, and text. Each is refused in one box that names the file and why; no
// project dialog is shown and the open project stays.
TEST_F(DiskChanges, ImportOfAFileThatIsNoEarlierProjectSaysWhy)
{
    ASSERT_TRUE(NewProjectIn(1));
    const QString project = app->GetProjectPath();
    const QString folderNamed = dir.filePath(QStringLiteral("Folder.tprj")), text = dir.filePath(QStringLiteral("Text.tprj"));
    ASSERT_TRUE(QDir().mkpath(folderNamed));
    projtest::WriteAll(text, "notes, not a project");
    const struct {
        QString file;
        UINT told;
        QString why;
    } cases[] = {
        {project, IDS_IMPORT_CURRENT_FORMAT, {}},
        {folderNamed, IDS_IMPORT_NOT_READ, g_FileErrorText(EISDIR, folderNamed)},
        {text, IDS_IMPORT_NOT_READ, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        bool shown = false;
        prompts.property = [&](CProjPropertyModel&) { return shown = true, false; };
        (*prompt)->Clear();
        (*prompt)->AnswerFile(c.file);
        ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_IMPORT));
        Settle();
        prompts.property = nullptr;
        EXPECT_FALSE(shown);
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{c.told});
        const QString told = Told(c.told);
        EXPECT_TRUE(told.contains(Native(c.file))) << told.toStdString();
        EXPECT_TRUE(told.contains(c.why)) << told.toStdString();
        EXPECT_EQ(app->GetProjectPath(), project);
    }
}

// A ladder opened and not touched; F7: the compile runs on the files as they are, the ladder is not
// laid out anew nor marked modified, and no file of the project is written.
TEST_F(DiskChanges, F7OnAnUnchangedLadderWritesNoFileAndLeavesItUnmodified)
{
    CView* view = NewProjectWithLadderShown();
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->GetDocument()->IsModified());
    const auto pous = Files(Folder() + QStringLiteral("/POUS")), data = Files(Folder() + QStringLiteral("/DATA"));
    const QByteArray project = Bytes(app->GetProjectPath());
    QFile::remove(Release("PLCAPP.UCD"));
    ASSERT_TRUE(PressF7());
    EXPECT_TRUE(QFile::exists(Release("PLCAPP.UCD"))) << PageTexts();
    EXPECT_FALSE(view->GetDocument()->IsModified()) << "F7 marked the ladder modified";
    EXPECT_TRUE(Files(Folder() + QStringLiteral("/POUS")) == pous) << "a program was rewritten";
    EXPECT_TRUE(Files(Folder() + QStringLiteral("/DATA")) == data) << "a table or the cross reference was rewritten";
    EXPECT_EQ(Bytes(app->GetProjectPath()), project);
}

// A folder made read-only as a write-protected medium is (a read-only bind mount of itself), but
// for the subfolders named writable, where the system lets the test mount; as it was at the end.
namespace {
struct ReadOnlyMount {
    QList<QByteArray> mounts;  // the last the folder itself
    bool mounted = false;
    explicit ReadOnlyMount(const QString& folder, const QStringList& writable = {})
    {
        for (const QString& sub : writable) {
            const QByteArray at = QFile::encodeName(folder + u'/' + sub);
            if (::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0)
                return;
            mounts << at;
        }
        const QByteArray at = QFile::encodeName(folder);
        if (::mount(at.constData(), at.constData(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return;
        mounts << at;
        mounted = ::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyMount()
    {
        for (auto at = mounts.rbegin(); at != mounts.rend(); ++at)
            ::umount2(at->constData(), MNT_DETACH);
    }
};
}  // namespace

// A project on a write-protected medium with MAIN open and unchanged. F7: one box names the
// project's folder and that its file system is read-only, before anything else: no compile runs
// (the compile page is not written), MAIN is not laid out anew nor marked modified, no file is
// touched. Ctrl+F7 with the data block in front (compiled into the same folder) says the same.
TEST_F(DiskChanges, F7OnAReadOnlyMediumSaysSoBeforeAnythingElse)
{
    CView* view = NewProjectWithLadderShown();
    ASSERT_TRUE(view);
    const QString folder = Folder();
    const auto files = Files(folder);
    ReadOnlyMount medium(folder);
    if (!medium.mounted)
        GTEST_SKIP() << "the system does not let the test mount a read-only folder";
    (*prompt)->Clear();
    ASSERT_TRUE(PressF7());
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_COMPILE_FOLDER_NOT_WRITABLE});
    EXPECT_EQ(Told(IDS_COMPILE_FOLDER_NOT_WRITABLE),
              g_FormatString(IDS_COMPILE_FOLDER_NOT_WRITABLE, {Native(folder), g_FileErrorText(EROFS)}));
    EXPECT_EQ(PageTexts(), std::string()) << "a compile ran";
    EXPECT_FALSE(view->GetDocument()->IsModified());
    EXPECT_TRUE(Files(folder) == files);

    ASSERT_TRUE(Open(Record(emFileDB, emPOUNone).nID));
    (*prompt)->Clear();
    CErrorCenter::Instance()->ClearAllMessage();
    QTest::keyClick(frame->windowHandle(), Qt::Key_F7, Qt::ControlModifier);
    ASSERT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_COMPILE_FOLDER_NOT_WRITABLE});
    EXPECT_TRUE(Files(folder) == files);
}

// The project's folder cannot be written (its POUS and DATA can), as on a share where only those
// were opened to the user. Insert Subroutine from the programs' menu, and SBR_1 → 属性 → name
// "Cut" → OK, each say in one box what was refused, the project file and that its file system is
// read-only; SBR_1 keeps its file and name, no file of the project changes, and the project does
// not count as modified: closing it asks nothing.
TEST_F(DiskChanges, TreeCommandsInAProjectFolderThatCannotBeWrittenChangeNothingAndSayWhy)
{
    ASSERT_TRUE(NewProjectIn(0));
    const QString project = app->GetProjectPath(), folder = Folder();
    const QString programs = g_LoadString(IDS_TREE_PROGRAMS);
    const tagFileProp sbr = Record(emFileLD, emPOUSubroutine);
    const auto files = Files(folder);
    ReadOnlyMount medium(folder, {QStringLiteral("POUS"), QStringLiteral("DATA")});
    if (!medium.mounted)
        GTEST_SKIP() << "the system does not let the test mount a read-only folder";
    const QString cause = g_FileErrorText(EROFS);
    const struct {
        const char* what;
        QString node;
        int place;  // in the node's menu
        QString told;
        std::function<void(const std::function<void()>&)> run;
    } cases[] = {
        {"insert", programs, 0, g_FormatString(IDS_ADD_FILE_FAILED, {QStringLiteral("SBR_2"), Native(project), cause}),
         [](const std::function<void()>& enter) { enter(); }},
        {"properties", sbr.strName, 2, g_FormatString(IDS_RENAME_NOT_RECORDED, {sbr.strName, QStringLiteral("Cut"), Native(project), cause}),
         NamedInProperties(sbr.strName, QStringLiteral("Cut"))},
    };
    ASSERT_FALSE(app->GetProjCenter()->IsModified());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (*prompt)->Clear();
        ASSERT_NO_FATAL_FAILURE(TreeMenuCommand(c.node, c.node == programs ? QString() : programs, c.place, c.run));
        Settle();
        ASSERT_EQ((*prompt)->Records().size(), 1u);
        EXPECT_EQ((*prompt)->Records().back().text, c.told);
        EXPECT_TRUE(Files(folder) == files) << "a file of the project changed";
        EXPECT_EQ(Record(emFileLD, emPOUSubroutine).strName, sbr.strName);
        EXPECT_TRUE(Node(sbr.strName, programs));
        EXPECT_FALSE(Node(QStringLiteral("SBR_2"), programs));
        EXPECT_FALSE(Node(QStringLiteral("Cut"), programs));
        EXPECT_FALSE(app->GetProjCenter()->IsModified()) << "the project counts as modified";
    }
    (*prompt)->Clear();
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CLOSE));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{}) << "closing asked about a project nothing changed";
    EXPECT_FALSE(app->IsProjectOpen());
}

// The whole project on a write-protected medium: SBR_1 → 属性 → "Cut", and SBR_1 → 加密/解密,
// are each refused in one box that names the program (or its file) and says, in the program's
// own words, that the file system is read-only; nothing changes.
TEST_F(DiskChanges, ProgramCommandsOnAReadOnlyMediumGiveTheCauseInTheProgramsWords)
{
    ASSERT_TRUE(NewProjectIn(0));
    const QString folder = Folder();
    const QString programs = g_LoadString(IDS_TREE_PROGRAMS);
    const tagFileProp sbr = Record(emFileLD, emPOUSubroutine);
    const auto files = Files(folder);
    ReadOnlyMount medium(folder);
    if (!medium.mounted)
        GTEST_SKIP() << "the system does not let the test mount a read-only folder";
    const QString cause = g_FileErrorText(EROFS);
    const struct {
        const char* what;
        int place;  // in the program's menu
        QString told;
        std::function<void(const std::function<void()>&)> run;
    } cases[] = {
        {"properties", 2, g_FormatString(IDS_RENAME_FAILED, {sbr.strName, QStringLiteral("Cut"), cause}), NamedInProperties(sbr.strName, QStringLiteral("Cut"))},
        {"encrypt", 3, g_LoadString(IDS_ENCRYPT_PROGRAM_FAILED) + QStringLiteral(": ") + Native(sbr.strPath) + u'\n' + cause, EncryptTyped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (*prompt)->Clear();
        ASSERT_NO_FATAL_FAILURE(TreeMenuCommand(sbr.strName, programs, c.place, c.run));
        Settle();
        ASSERT_EQ((*prompt)->Records().size(), 1u);
        EXPECT_EQ((*prompt)->Records().back().text, c.told);
        EXPECT_TRUE(Files(folder) == files) << "a file of the project changed";
        EXPECT_EQ(Record(emFileLD, emPOUSubroutine).strName, sbr.strName);
        EXPECT_FALSE(Record(emFileLD, emPOUSubroutine).bProtected);
    }
}

// MAIN open and saved; its file deleted outside the program. Ctrl+S writes it anew; its tab's
// close box (saying that MAIN's file is gone), File → 关闭工程 and File → 退出 each ask to save it
// (the window holds the only copy), and Yes writes it anew from the window; Cancel at the close
// box keeps the window.
TEST_F(DiskChanges, AProgramWhoseFileWasDeletedIsOfferedForSavingWhenItCloses)
{
    ASSERT_TRUE(NewProjectIn(1));
    const QString project = app->GetProjectPath();
    const tagFileProp main = Record(emFileIL, emPOUMain);
    const struct {
        const char* what;
        UINT asked;
        int answer;
        std::function<void()> close;
    } cases[] = {
        {"Ctrl+S", 0, IDOK, [&] { CtrlS(); }},
        {"close box, Cancel", IDS_ASK_TO_SAVE_GONE_FILE, IDCANCEL, [&] { ClickTabClose(main.strName); }},
        {"close box", IDS_ASK_TO_SAVE_GONE_FILE, IDYES, [&] { ClickTabClose(main.strName); }},
        {"Close Project", IDS_PROJECT_MODIFIED_SAVE, IDYES, [&] { ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CLOSE)); }},
        {"Exit", IDS_PROJECT_MODIFIED_SAVE, IDYES, [&] { ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_APP_EXIT)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!app->IsProjectOpen()) {
            ASSERT_TRUE(app->OpenProject(project));
        }
        QPointer<CILView> view = ShowMain({"LD X1", "OUT Y1", "END"});
        ASSERT_TRUE(view);
        ASSERT_FALSE(view->GetDocument()->IsModified());
        ASSERT_TRUE(QFile::remove(main.strPath));
        (*prompt)->Clear();
        (*prompt)->Answer(c.answer);
        ASSERT_NO_FATAL_FAILURE(c.close());
        Settle();
        const std::vector<UINT> ids = (*prompt)->Ids();
        if (c.asked) {
            ASSERT_FALSE(ids.empty()) << "closed without a question";
            EXPECT_EQ(ids.front(), UINT(c.asked));
        }
        if (c.asked == IDS_ASK_TO_SAVE_GONE_FILE) {
            EXPECT_EQ(Told(c.asked), g_FormatString(c.asked, {main.strName, Native(main.strPath), main.strName})) << "says the file is gone";
        } else if (c.asked == IDS_PROJECT_MODIFIED_SAVE) {
            // The project's question names the program whose file is gone: No is no harmless answer.
            EXPECT_TRUE(Told(c.asked).endsWith(g_DialogText(QStringLiteral("以下程序的文件已在程序之外被删除或移动，窗口中显示的内容可能是它们唯一的副本：\n%1"))
                                                   .arg(QStringLiteral("MAIN (%1)").arg(Native(main.strPath)))))
                << Told(c.asked).toStdString();
        }
        if (c.answer == IDCANCEL) {
            EXPECT_TRUE(view) << "the window closed";
            EXPECT_FALSE(QFile::exists(main.strPath));
            continue;
        }
        EXPECT_TRUE(Holds(FileText(main.strPath), "OUT Y1")) << FileText(main.strPath).toStdString();
    }
}

// MAIN open with a line typed and not saved; a colleague's MAIN copied over its file. Its tab's
// close box → "save?" Yes, and File → 全部保存 (after Close Project → Yes → Cancel at the same
// question), each ask whether the file's version or the window's stands before anything is
// written over it; as a table of answers: Cancel writes nothing and keeps the window, No writes
// the window's, Yes leaves the colleague's file.
TEST_F(DiskChanges, AProgramChangedOnDiskIsAskedAboutBeforeTheCloseBoxOrSaveAllWritesIt)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    const QString colleagues = dir.filePath(QStringLiteral("colleague.il"));
    tagFileProp other = main;
    other.strPath = colleagues;
    Write(other, {"LD X5", "OUT Y5", "END"});
    const QByteArray theirs = Bytes(colleagues);
    struct Case {
        const char* what;
        bool closeBox;  // else Save All
        int answer;     // to the changed-on-disk question
        bool ours;      // the window's text reached the file
    };
    const Case cases[] = {
        {"close box, Cancel", true, IDCANCEL, false}, {"close box, No", true, IDNO, true},   {"close box, Yes", true, IDYES, false},
        {"Save All, Cancel", false, IDCANCEL, false}, {"Save All, No", false, IDNO, true}, {"Save All, Yes", false, IDYES, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<CILView> view = ShowMain({"LD X6", "OUT Y6", "END"}, QStringLiteral("LD X3"));
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->GetDocument()->IsModified());
        ASSERT_TRUE(QFile::remove(main.strPath));
        ASSERT_TRUE(QFile::copy(colleagues, main.strPath));
        const QString asked = g_FormatString(IDS_DOCUMENT_CHANGED_ON_DISK, {main.strName, Native(main.strPath)});
        (*prompt)->Clear();
        if (c.closeBox) {
            (*prompt)->Answer(IDYES);  // "save the changes to MAIN?"
            (*prompt)->Answer(c.answer);
            ASSERT_NO_FATAL_FAILURE(ClickTabClose(main.strName));
            EXPECT_EQ((*prompt)->Ids(), (std::vector<UINT>{AFX_IDP_ASK_TO_SAVE, IDS_DOCUMENT_CHANGED_ON_DISK}));
        } else {
            (*prompt)->Answer(IDYES);     // "the project was modified: save it?"
            (*prompt)->Answer(IDCANCEL);  // decide later
            ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CLOSE));
            ASSERT_TRUE(app->IsProjectOpen());
            ASSERT_EQ(Bytes(main.strPath), theirs);
            (*prompt)->Clear();
            (*prompt)->Answer(c.answer);
            ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_FILE_SAVE_ALL));
            Settle();
            EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_DOCUMENT_CHANGED_ON_DISK});
        }
        ASSERT_FALSE((*prompt)->Records().empty());
        EXPECT_EQ((*prompt)->Records().back().text, asked);
        const QString onDisk = FileText(main.strPath);
        EXPECT_EQ(Holds(onDisk, "LD X3"), c.ours) << onDisk.toStdString();
        if (!c.ours) {
            EXPECT_EQ(Bytes(main.strPath), theirs);
        }
        // Cancel keeps the window with what it shows; Yes at Save All shows the colleague's file.
        if (c.answer == IDCANCEL) {
            ASSERT_TRUE(view) << "the window closed";
            EXPECT_TRUE(view->GetDocument()->IsModified());
        } else if (!c.closeBox) {
            Settle();
            auto* now = qobject_cast<CILView*>(frame->GetActiveView());
            ASSERT_TRUE(now);
            EXPECT_TRUE(now->GetCtrl()->GetText().contains(QLatin1String(c.ours ? "X3" : "Y5"))) << now->GetCtrl()->GetText().toStdString();
        } else {
            EXPECT_FALSE(view) << "the window stayed";
        }
    }
}

// The project file replaced outside the program (another project's copied over it), MAIN with a
// line typed. File → 保存工程, Insert Subroutine from the programs' menu, SBR_1 → 删除 → OK, SBR_1 →
// 属性 → name "Cut" → OK, SBR_1 → 加密/解密 and Ctrl+S in MAIN each name the project file first,
// also right after the user chose to decide later; Cancel leaves every file of the project (the
// program's own too), the tree and the typed line as they were, No writes this window's project
// (the subroutine is added).
TEST_F(DiskChanges, TheProjectFileChangedOnDiskIsAskedAboutBeforeAnyCommandWritesIt)
{
    nextModel = QStringLiteral("NX40");
    ASSERT_TRUE(NewProject(QStringLiteral("Other")));
    const QByteArray others = Bytes(app->GetProjectPath());
    app->CloseProject(FALSE, TRUE);
    ASSERT_TRUE(NewProjectIn(1));
    const QString project = app->GetProjectPath();
    const QString programs = g_LoadString(IDS_TREE_PROGRAMS);
    const QString sbr = QStringLiteral("SBR_1");
    QPointer<CILView> view = ShowMain({"LD X6", "OUT Y6", "END"}, QStringLiteral("LD X3"));
    ASSERT_TRUE(view);
    const auto enter = [](const std::function<void()>& enter) { enter(); };
    const auto properties = [](const std::function<void()>& enter) {
        frametest::RunShownDialog<CFilePropDlg>(enter, [](CFilePropDlg& props) {
            for (QLineEdit* e : props.findChildren<QLineEdit*>())
                if (e->text() == u"SBR_1") {
                    e->setFocus();
                    e->selectAll();
                    QTest::keyClicks(e, QStringLiteral("Cut"));
                }
            QTest::mouseClick(props.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    };
    const auto encrypt = EncryptTyped;
    const struct {
        const char* what;
        int answer;
        QString node, parent;  // the tree command's node; none: the command is chosen otherwise
        int place;             // in the node's menu
        std::function<void(const std::function<void()>&)> run;
        UINT command;          // chosen from the File menu, or Ctrl+S when 0
    } cases[] = {
        {"Save Project, Cancel", IDCANCEL, {}, {}, 0, {}, ID_PROJECT_SAVE},
        {"Insert, Cancel", IDCANCEL, programs, {}, 0, enter, 0},
        {"Delete, Cancel", IDCANCEL, sbr, programs, 1, enter, 0},
        {"Properties, Cancel", IDCANCEL, sbr, programs, 2, properties, 0},
        {"Encrypt, Cancel", IDCANCEL, sbr, programs, 3, encrypt, 0},
        {"Ctrl+S, Cancel", IDCANCEL, {}, {}, 0, {}, 0},
        {"Insert, No", IDNO, programs, {}, 0, enter, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        projtest::WriteAll(project, others);
        const auto files = Files(Folder());
        (*prompt)->Clear();
        if (c.place == 1)
            (*prompt)->Answer(IDOK);  // "确认删除文件？"
        (*prompt)->Answer(c.answer);
        if (c.run) {
            ASSERT_NO_FATAL_FAILURE(TreeMenuCommand(c.node, c.parent, c.place, c.run));
        } else if (c.command) {
            ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), c.command));
        } else {
            ASSERT_TRUE(view);
            view->GetCtrl()->setFocus();
            QTest::keyClick(frame->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        }
        Settle();
        std::vector<UINT> ids = (*prompt)->Ids();
        ids.erase(std::remove(ids.begin(), ids.end(), UINT(IDS_DELETE_FILE_NAMED)), ids.end());
        ASSERT_FALSE(ids.empty()) << "written without a question";
        EXPECT_EQ(ids.front(), UINT(IDS_PROJECT_CHANGED_ON_DISK));
        EXPECT_EQ(Told(IDS_PROJECT_CHANGED_ON_DISK), g_FormatString(IDS_PROJECT_CHANGED_ON_DISK, {Native(project)}));
        ASSERT_TRUE(app->IsProjectOpen());
        EXPECT_EQ(app->GetProjectPath(), project);
        if (c.answer == IDCANCEL) {
            EXPECT_TRUE(Files(Folder()) == files) << "a file of the project changed";
            EXPECT_FALSE(Node(QStringLiteral("SBR_2"), programs));
            EXPECT_TRUE(Node(sbr, programs));
            EXPECT_FALSE(Record(emFileIL, emPOUSubroutine).bProtected);
            ASSERT_TRUE(view);
            EXPECT_TRUE(view->GetDocument()->IsModified());
        } else {
            EXPECT_NE(Bytes(project), others);
            EXPECT_TRUE(Node(QStringLiteral("SBR_2"), programs));
            const QList<tagFileProp> records = app->GetProjCenter()->GetFileList();
            EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                                    [](const tagFileProp& f) { return f.strName == u"SBR_2" && QFile::exists(f.strPath); }));
        }
    }
}

struct FullDiskTree : DiskChanges {
    testutil::CFullDisk disk{16384};
    void SetUp() override
    {
        DiskChanges::SetUp();
        ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX40"), disk.Path() + QStringLiteral("/Line")));
    }
    int Cause() const { return disk.IsTmpfs() ? ENOSPC : EFBIG; }
    QStringList Names() const
    {
        QStringList names;
        for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
            names << f.strName;
        return names;
    }
};

// A disk that takes no more bytes: Insert Subroutine from the programs' menu, SBR_1 → 属性 →
// name "Cut" → OK, the monitor table → 重命名 → "Watch" typed and Enter, and SBR_1 → 删除 → OK
// each say in one box, in the words of what was refused, which file and why, and leave every file
// of the project, the project's records and the tree as they were; the project does not count as
// modified (closing it asks nothing), and the reopened project still holds SBR_1.
TEST_F(FullDiskTree, TreeCommandsThatCannotWriteChangeNothingAndSayWhy)
{
    const QString project = app->GetProjectPath();
    const QString folder = Folder();
    const QString programs = g_LoadString(IDS_TREE_PROGRAMS);
    const QString table = Record(emFileElemMon, emPOUNone).strName;
    const QString cause = g_FileErrorText(Cause());
    const auto typeName = [this](const QString& name) {
        return [this, name](const std::function<void()>& enter) {
            enter();
            QLineEdit* editor = nullptr;
            ASSERT_TRUE(testutil::WaitFor([&] { return (editor = TreeView()->findChild<QLineEdit*>()) && editor->isVisible(); }, 60000))
                << "no label editor";
            KeyText(editor, name);
            KeyClick(editor, Qt::Key_Return);
        };
    };
    const struct {
        const char* what;
        QString node, parent;
        int place;  // in the node's menu
        UINT told;
        QString text;  // the box's whole text, when it is known here
        std::function<void(const std::function<void()>&)> run;
    } cases[] = {
        {"insert", programs, {}, 0, IDS_ADD_FILE_FAILED, {}, [](const std::function<void()>& enter) { enter(); }},
        {"properties", QStringLiteral("SBR_1"), programs, 2, IDS_RENAME_NOT_RECORDED,
         g_FormatString(IDS_RENAME_NOT_RECORDED, {QStringLiteral("SBR_1"), QStringLiteral("Cut"), Native(project), cause}),
         NamedInProperties(QStringLiteral("SBR_1"), QStringLiteral("Cut"))},
        {"rename", table, g_LoadString(IDS_TREE_MONITOR_TABLES), 2, IDS_RENAME_NOT_RECORDED,
         g_FormatString(IDS_RENAME_NOT_RECORDED, {table, QStringLiteral("Watch"), Native(project), cause}), typeName(QStringLiteral("Watch"))},
        {"delete", QStringLiteral("SBR_1"), programs, 1, IDS_SAVE_PROJECT_FILE_FAILED, {},
         [this](const std::function<void()>& enter) {
             (*prompt)->Answer(IDOK);  // "确认删除文件？"
             enter();
         }},
    };
    ASSERT_FALSE(app->GetProjCenter()->IsModified());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto files = Files(folder);
        const QStringList names = Names();
        (*prompt)->Clear();
        disk.Fill(0);
        ASSERT_NO_FATAL_FAILURE(TreeMenuCommand(c.node, c.parent, c.place, c.run));
        Settle();
        disk.Free();
        std::vector<UINT> ids = (*prompt)->Ids();
        ids.erase(std::remove(ids.begin(), ids.end(), UINT(IDS_DELETE_FILE_NAMED)), ids.end());
        EXPECT_EQ(ids, std::vector<UINT>{c.told});
        ASSERT_FALSE((*prompt)->Records().empty());
        const QString text = (*prompt)->Records().back().text;
        EXPECT_TRUE(text.contains(cause)) << text.toStdString();
        if (!c.text.isEmpty()) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_TRUE(Files(folder) == files) << "a file of the project changed";
        EXPECT_EQ(Names(), names);
        EXPECT_TRUE(Node(QStringLiteral("SBR_1"), programs));
        EXPECT_TRUE(Node(table, g_LoadString(IDS_TREE_MONITOR_TABLES)));
        for (const char* made : {"SBR_2", "Cut", "Watch"})
            EXPECT_FALSE(Node(QLatin1String(made))) << made;
        EXPECT_FALSE(app->GetProjCenter()->IsModified()) << "the project counts as modified";
        frame->CloseAllDocuments();
        Settle();
    }
    (*prompt)->Clear();
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CLOSE));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{}) << "closing asked about a project nothing changed";
    ASSERT_FALSE(app->IsProjectOpen());
    ASSERT_TRUE(app->OpenProject(project));
    EXPECT_TRUE(QFile::exists(Record(emFileLD, emPOUSubroutine).strPath));
    EXPECT_EQ(Record(emFileLD, emPOUSubroutine).strName, QStringLiteral("SBR_1"));
}

// Project A open with MAIN in its window; File → 新建工程 into a folder of a disk that takes no
// more bytes, typed into the shown dialog: one box names the folder and why, A stays open with
// its window, and nothing of the new project stays.
TEST_F(FullDiskTree, NewProjectIntoAFolderItCannotWriteSaysWhyAndKeepsTheOpenProject)
{
    const QString project = app->GetProjectPath();
    ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
    const QString target = disk.Path() + QStringLiteral("/New");
    bool accepted = false;
    prompts.property = TypedProjectDialog(QStringLiteral("New"), target, accepted);
    (*prompt)->Clear();
    disk.Fill(0);
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_NEW));
    Settle();
    disk.Free();
    prompts.property = nullptr;
    EXPECT_TRUE(accepted);
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_NEW_PROJECT_NOT_WRITABLE});
    ASSERT_FALSE((*prompt)->Records().empty());
    const QString text = (*prompt)->Records().back().text;
    EXPECT_TRUE(text.contains(g_FileErrorText(Cause()))) << text.toStdString();
    EXPECT_TRUE(text.contains(Native(target))) << text.toStdString();
    ASSERT_TRUE(app->IsProjectOpen());
    EXPECT_EQ(app->GetProjectPath(), project);
    EXPECT_TRUE(frame->GetActiveDocument()) << "MAIN's window closed";
    EXPECT_FALSE(QFileInfo::exists(target)) << "nothing of the new project stays";
}

// The boxes a moved project and a deleted program bring up, in each language: F7 with the
// project's folder moved and another copy at its old place, and Close Project with MAIN's file
// deleted outside the program (Cancel: the project stays open).
using DiskChangesPictures = PicturesIn<DiskChanges>;

TEST_P(DiskChangesPictures, TheMovedProjectAndTheGoneProgram)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    QPointer<CILView> view = ShowMain({"LD X6", "OUT Y6", "END"});
    ASSERT_TRUE(view);
    ASSERT_TRUE(QFile::remove(main.strPath));
    int pictured = 0;
    {
        CShownPrompts shown;
        WhileShown([&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CLOSE)); },
                   [&](QWidget& w, int) {
                       if (auto* box = qobject_cast<QMessageBox*>(&w)) {
                           SaveLanguagePicture(w, pictures, QStringLiteral("gone-program-close-project-") + lang);
                           ++pictured;
                           QTest::keyClick(box, Qt::Key_Escape);
                       }
                   });
    }
    ASSERT_TRUE(app->IsProjectOpen());
    ASSERT_TRUE(view);
    Write(main, {"LD X6", "OUT Y6", "END"});
    const QString folder = Folder(), moved = folder + QStringLiteral("_moved");
    ASSERT_TRUE(QDir().rename(folder, moved));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/POUS")));
    {
        CShownPrompts shown;
        WhileShown([&] { EXPECT_TRUE(PressF7()); },
                   [&](QWidget& w, int) {
                       if (qobject_cast<QMessageBox*>(&w)) {
                           SaveLanguagePicture(w, pictures, QStringLiteral("moved-project-copy-at-old-place-") + lang);
                           ++pictured;
                       }
                   });
    }
    EXPECT_EQ(pictured, 2);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().rename(moved, folder));
}
INSTANTIATE_TEST_SUITE_P(Languages, DiskChangesPictures, ::testing::Values(2052, 1033));
