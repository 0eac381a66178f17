// Saving the ladder in front on a full disk (a small file system filled up): Ctrl+S, File → Save
// File from the menu and Close Project → Yes each say which file was not saved and why, keep
// every file of the project as it was (the cross reference too, which the ladder's save writes
// with it) and leave the window modified; with room again the same Ctrl+S saves.
#include "app/project/fileproblem.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "mainframe/tests/showndialog.h"
#include "platform/testing/fulldisk.h"
#include "quillet/tests/windowfixture.h"
#include <QDirIterator>
#include <cerrno>

using namespace quillettest;

namespace {

struct FullDiskSave : WindowFixture {
    testutil::CFullDisk disk{16384};
    tagFileProp main;
    CLDView* view = nullptr;
    int rungs = 0;

    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX40"), disk.Path() + QStringLiteral("/Line")));
        main = Record(emFileLD, emPOUMain);
    }
    void OpenMain()
    {
        view = qobject_cast<CLDView*>(Open(main.nID));
        ASSERT_TRUE(view);
        view->setFocus();
    }
    // One more rung typed on the shown ladder.
    void TypeRung()
    {
        if (rungs++)
            KeyClick(view, Qt::Key_Down);
        TypeLadderLine(view, QStringLiteral("LD X%1").arg(rungs));
        TypeLadderLine(view, QStringLiteral("OUT Y%1").arg(rungs));
        ASSERT_TRUE(view->GetLDDoc()->IsModified());
    }
    // Every file of the project folder with its bytes.
    QMap<QString, QByteArray> Files() const
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(disk.Path() + QStringLiteral("/Line"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out.insert(path, Bytes(path));
        }
        return out;
    }
    int Cause() const { return disk.IsTmpfs() ? ENOSPC : EFBIG; }
};

}  // namespace

TEST_F(FullDiskSave, EveryWayOfSavingTheLadderSaysWhichFileWasNotSavedAndKeepsTheOldFiles)
{
    ASSERT_NO_FATAL_FAILURE(OpenMain());
    ASSERT_NO_FATAL_FAILURE(TypeRung());
    CtrlS();
    ASSERT_FALSE(view->GetLDDoc()->IsModified());
    const QMap<QString, QByteArray> saved = Files();
    ASSERT_TRUE(saved.contains(app->GetFilePathByType(emFileCrossRef)));
    struct Way {
        const char* what;
        std::function<void()> give;
        std::vector<UINT> messages;
    } const ways[] = {
        {"Ctrl+S", [&] { CtrlS(); }, {IDS_SAVE_FILE_FAILED}},
        {"File > Save File", [&] { ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_FILE_SAVE)); }, {IDS_SAVE_FILE_FAILED}},
        {"File > Close Project > Yes", [&] {
             (*prompt)->Answer(IDYES);
             ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CLOSE));
         }, {IDS_PROJECT_MODIFIED_SAVE, IDS_SAVE_PROJECT_FILE_FAILED}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        frame->ActivateDocumentWindow(view->GetLDDoc());
        view->setFocus();
        ASSERT_NO_FATAL_FAILURE(TypeRung());
        (*prompt)->Clear();
        disk.Fill(0);
        way.give();
        Settle();
        disk.Free();
        EXPECT_EQ((*prompt)->Ids(), way.messages);
        ASSERT_FALSE((*prompt)->Records().empty());
        const QString told = (*prompt)->Records().back().text;
        EXPECT_TRUE(told.contains(main.strPath)) << told.toStdString();
        EXPECT_TRUE(told.contains(g_FileErrorText(Cause()))) << told.toStdString();
        EXPECT_EQ(Files(), saved) << "every file as it was, and nothing beside them";
        ASSERT_TRUE(app->IsProjectOpen());
        EXPECT_TRUE(view->GetLDDoc()->IsModified());
        EXPECT_TRUE(Title().endsWith(u'*')) << Title().toStdString();
    }
    (*prompt)->Clear();
    CtrlS();
    EXPECT_TRUE((*prompt)->Ids().empty());
    EXPECT_FALSE(view->GetLDDoc()->IsModified());
    EXPECT_FALSE(Title().endsWith(u'*')) << Title().toStdString();
    EXPECT_NE(Bytes(main.strPath), saved.value(main.strPath));
}

// F7 after a new rung with the disk full: the save's box says why, the compile page says that
// no compile ran, nothing is written, and Ctrl+Z still takes back the layout F7 made and the rung.
TEST_F(FullDiskSave, F7ThatCannotSaveSaysNoCompileRanAndEveryEditStaysUndoable)
{
    ASSERT_NO_FATAL_FAILURE(OpenMain());
    ASSERT_NO_FATAL_FAILURE(TypeRung());
    CtrlS();
    ASSERT_FALSE(view->GetLDDoc()->IsModified());
    const QByteArray saved = view->GetLDDoc()->GetLDData()->Snapshot();
    ASSERT_NO_FATAL_FAILURE(TypeRung());
    const QMap<QString, QByteArray> files = Files();
    (*prompt)->Clear();
    ASSERT_EQ(Action(ID_PLC_COMPILE_ALL)->shortcut(), QKeySequence(Qt::Key_F7));
    disk.Fill(0);
    QTest::keyClick(frame->windowHandle(), Qt::Key_F7);
    Settle();
    disk.Free();
    ASSERT_FALSE((*prompt)->Records().empty());
    EXPECT_TRUE((*prompt)->Records().back().text.contains(g_FileErrorText(Cause()))) << (*prompt)->Records().back().text.toStdString();
    EXPECT_EQ(frame->m_nPendingTask, 0) << "no compile started";
    EXPECT_EQ(Files(), files);
    QStringList page;
    for (const tagErrorMessage& m : Page())
        page << m.strText;
    EXPECT_TRUE(page.contains(g_DialogText(QStringLiteral("未编译：工程没有保存")))) << page.join(u'\n').toStdString();
    EXPECT_TRUE(view->GetLDDoc()->IsModified());

    view->setFocus();
    for (int i = 0; i < 8 && view->GetLDDoc()->GetLDData()->Snapshot() != saved; ++i) {
        ASSERT_TRUE(Action(ID_EDIT_UNDO)->isEnabled()) << "step " << i;
        QTest::keyClick(frame->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        Settle();
    }
    EXPECT_EQ(view->GetLDDoc()->GetLDData()->Snapshot(), saved);
}

// The disk fills in the middle of the save: the program of a long ladder with its local
// variables is larger than the room left, its cross reference is not. Neither file is replaced.
TEST_F(FullDiskSave, ADiskThatFillsDuringTheSaveReplacesNeitherTheProgramNorItsCrossReference)
{
    QStringList lines;
    for (int i = 0; i < 1500; ++i)
        lines << QStringLiteral("LD X%1").arg(i % 8, 0, 8) << QStringLiteral("OUT Y%1").arg(i % 8, 0, 8);
    QVector<tagCmpLocal> locals;
    for (int i = 0; i < 64; ++i)
        locals << tagCmpLocal{QStringLiteral("station_%1_count").arg(i), 3, 2,
                              QStringLiteral("Bags counted at station %1 since the shift began; cleared by the line supervisor").arg(i)};
    ASSERT_NO_FATAL_FAILURE(Write(main, lines, locals));
    ASSERT_NO_FATAL_FAILURE(OpenMain());
    // The rungs go below the last one.
    KeyClick(view, Qt::Key_End, {}, Qt::ControlModifier);
    KeyClick(view, Qt::Key_Home);
    rungs = 1;
    ASSERT_NO_FATAL_FAILURE(TypeRung());
    CtrlS();
    ASSERT_FALSE(view->GetLDDoc()->IsModified());
    const QString crs = app->GetFilePathByType(emFileCrossRef);
    const QMap<QString, QByteArray> saved = Files();
    const qint64 programSize = saved.value(main.strPath).size(), crsSize = saved.value(crs).size();
    ASSERT_GT(programSize, crsSize + 3 * 16384) << "the program must not fit where its cross reference does";
    ASSERT_NO_FATAL_FAILURE(TypeRung());
    (*prompt)->Clear();
    disk.Fill(crsSize + 2 * 4096);
    CtrlS();
    disk.Free();
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_SAVE_FILE_FAILED});
    EXPECT_EQ(Bytes(crs), saved.value(crs)) << "the cross reference of the program as it was saved";
    EXPECT_EQ(Files(), saved);
    EXPECT_TRUE(view->GetLDDoc()->IsModified());
}

// File → 工程另存为 into a folder of the full disk: with no room at all (the copies of the files
// fail) and with room for the copies only (the modified program's save fails), one box names a
// file and the cause, nothing of the new project is left on the disk, and the project stays where
// it was, modified; with room again the same Save As makes the copy.
TEST_F(FullDiskSave, ASaveAsThatFailsLeavesNothingHalfMade)
{
    QStringList lines;
    for (int i = 0; i < 1500; ++i)
        lines << QStringLiteral("LD X%1").arg(i % 8, 0, 8) << QStringLiteral("OUT Y%1").arg(i % 8, 0, 8);
    ASSERT_NO_FATAL_FAILURE(Write(main, lines));
    ASSERT_NO_FATAL_FAILURE(OpenMain());
    KeyClick(view, Qt::Key_End, {}, Qt::ControlModifier);
    KeyClick(view, Qt::Key_Home);
    rungs = 1;
    ASSERT_NO_FATAL_FAILURE(TypeRung());
    CtrlS();
    const QString project = app->GetProjectPath();
    const QMap<QString, QByteArray> saved = Files();
    qint64 pages = 0, largest = 0;
    for (const QByteArray& bytes : saved) {
        pages += (bytes.size() + 4095) / 4096;
        largest = std::max<qint64>(largest, bytes.size());
    }
    ASSERT_GT(saved.value(main.strPath).size(), 3 * 4096);
    const QString copy = disk.Path() + QStringLiteral("/Copy");
    struct Way {
        const char* what;
        qint64 room;
    } const ways[] = {
        {"no room", 0},
        {"room for the copies only", disk.IsTmpfs() ? (pages + 1) * 4096 : largest},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_NO_FATAL_FAILURE(TypeRung());
        (*prompt)->Clear();
        (*prompt)->AnswerFile(copy);
        disk.Fill(way.room);
        ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_SAVE_AS));
        Settle();
        disk.Free();
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_SAVE_PROJECT_FILE_FAILED});
        ASSERT_FALSE((*prompt)->Records().empty());
        EXPECT_TRUE((*prompt)->Records().back().text.contains(g_FileErrorText(Cause()))) << (*prompt)->Records().back().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy)) << "nothing of the new project stays";
        EXPECT_EQ(app->GetProjectPath(), project);
        EXPECT_EQ(view->GetLDDoc()->GetPathName(), main.strPath);
        EXPECT_TRUE(view->GetLDDoc()->IsModified());
        EXPECT_EQ(Files(), saved);
    }
    (*prompt)->Clear();
    (*prompt)->AnswerFile(copy);
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_SAVE_AS));
    Settle();
    EXPECT_TRUE((*prompt)->Ids().empty()) << ((*prompt)->Records().empty() ? std::string() : (*prompt)->Records().back().text.toStdString());
    EXPECT_EQ(app->GetProjectPath(), copy + QStringLiteral("/Copy.tprj"));
    EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("/Copy.tprj")));
    EXPECT_FALSE(view->GetLDDoc()->IsModified());
}
