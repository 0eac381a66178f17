// A system block at the sizes large fieldbus configurations reach, through the main window: a
// part over the 4 MiB the reader once took is saved, opens again as it was and downloads to
// nxsim; one over the cap of a part is refused at save with every project file left as it was;
// a system block file that does not read is named with the reason, and each refused file is kept
// once; a project with a FIFO in its place is refused without waiting.
#include "app/project/sysblockproblem.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/fieldbus/tests/largeconfig.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/fileio.h"
#include "platform/testing/testutil.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/nxsimprocess.h"
#include <QDirIterator>
#include <QFile>
#include <map>
#include <sys/stat.h>

namespace {

struct LargeSysBlock : quillettest::SimProjectFixture {
    tagSysBlockInfo& Info() { return *app->GetDataManageCenter()->GetSysBlockInfoPtr(); }
    QString SysBlockFile() const { return app->GetFilePathByType(emFileSysBlock); }
    // Every file of the project's folder, by its path inside it.
    std::map<QString, QByteArray> ProjectFiles() const
    {
        std::map<QString, QByteArray> out;
        const QDir root(dir.path());
        for (QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            QFile f(path);
            out[root.relativeFilePath(path)] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
        }
        return out;
    }
    void Save()
    {
        app->GetProjCenter()->SetModified(TRUE);
        app->GetDataManageCenter()->SetModifyFlag(TRUE);
        frame->Router().Route(ID_PROJECT_SAVE);
    }
    void Reopen()
    {
        const QString project = app->GetProjectPath();
        app->CloseProject(FALSE, TRUE);
        ASSERT_FALSE(app->IsProjectOpen());
        ASSERT_TRUE(app->OpenProject(project) || app->IsProjectOpen());
        frame->CloseAllDocuments();
    }
    bool Prompted(UINT id) const
    {
        for (const CScriptedPrompt::Record& r : (*prompt)->Records())
            if (r.id == id)
                return true;
        return false;
    }
    const CScriptedPrompt::Record* Last() const { return (*prompt)->Records().empty() ? nullptr : &(*prompt)->Records().back(); }
    // A new project with a small EtherCAT part, saved; the bytes of its system block file.
    void SaveSmallProject(QByteArray& sound)
    {
        ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
        Info().m_ethercat = largeconfig::EtherCAT(1, 2);
        Save();
        ASSERT_TRUE(g_ReadWholeFile(SysBlockFile(), sound, tagSysBlockInfo::nMaxFileBytes));
    }
};

}  // namespace

TEST_F(LargeSysBlock, APartOverTheOldCapIsSavedOpensEqualAndDownloadsToTheController)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60"));
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
    // Three modular couplers keeping the descriptions of 120 module types: an EtherCAT part of
    // 4.4 MB.
    Info().m_ethercat = largeconfig::EtherCAT(3, 120);
    ASSERT_GT(Info().m_ethercat.Write().size(), 4 << 20);
    (*prompt)->Clear();
    Save();
    EXPECT_FALSE(Prompted(IDS_SYSTEM_BLOCK_NOT_STORED));
    const tagSysBlockInfo saved = Info();
    Reopen();
    EXPECT_FALSE(Prompted(IDS_SYSTEM_BLOCK_NOT_READ));
    EXPECT_TRUE(Info() == saved) << "the project opens with the configuration it saved";
    EXPECT_EQ(Info().m_ethercat.m_arrSlave.size(), 3u);

    // The controller takes the system block in the container the compiler puts it in, and gives
    // the same record back.
    CRawImage ssc(ucode::emSSC);
    ssc.m_nModel = 100;
    ssc.m_body = Info().GetDownloadImage();
    const QString file = dir.filePath(QStringLiteral("PLCAPP.SSC"));
    ASSERT_TRUE(g_WriteFileAtomic(file, ssc.Encode()));
    ASSERT_EQ(CCommunicater::Download(file, emCmdDownloadSysBlock, 0, emExecuteBlock, emCommandLevelNormal), 1);
    const QString uploaded = dir.filePath(QStringLiteral("uploaded.ssc"));
    ASSERT_EQ(CCommunicater::Upload(uploaded, emCmdUploadSysBlock, 0, emExecuteBlock, emCommandLevelNormal), 1);
    QByteArray bytes;
    CRawImage back(ucode::emSSC);
    tagSysBlockInfo controller;
    ASSERT_TRUE(g_ReadWholeFile(uploaded, bytes, ucode::nMaxSysBlockFileBytes) && back.Decode(bytes));
    ASSERT_TRUE(controller.SetFromDownloadImage(back.m_body));
    EXPECT_TRUE(controller == saved);
}

TEST_F(LargeSysBlock, APartOverTheCapIsRefusedAtSaveAndNoProjectFileChanges)
{
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
    Info().m_ethercat = largeconfig::EtherCAT(1, 4);
    Save();
    const std::map<QString, QByteArray> before = ProjectFiles();
    ASSERT_GT(before.size(), 5u);

    // A program edited and a cam part one byte over the cap of a part: the save is refused
    // before anything is written, and says which part and why.
    Write(Record(emFileIL, emPOUMain), {"LD X0", "OUT Y0", "END"});
    const std::map<QString, QByteArray> edited = ProjectFiles();
    Info().m_cams = QByteArray(int(sysblockcap::kMaxPartBytes + 1), 'c');
    (*prompt)->Clear();
    Save();
    ASSERT_TRUE(Last());
    EXPECT_EQ(Last()->id, IDS_SYSTEM_BLOCK_NOT_STORED);
    EXPECT_TRUE(Last()->text.contains(g_SysBlockPartName(emSysPartCams, 0))) << Last()->text.toStdString();
    EXPECT_TRUE(Last()->text.contains(QStringLiteral("128.0"))) << Last()->text.toStdString();
    EXPECT_TRUE(ProjectFiles() == edited) << "every file of the project as it was";
    EXPECT_TRUE(app->IsProjectOpen());
    EXPECT_TRUE(app->GetProjCenter()->IsModified()) << "the project still holds its unsaved changes";

    // Made small again, the project saves.
    Info().m_cams.clear();
    (*prompt)->Clear();
    Save();
    EXPECT_FALSE(Prompted(IDS_SYSTEM_BLOCK_NOT_STORED));
    tagSysBlockInfo onDisk;
    ASSERT_TRUE(CDataManageCenter::ReadSysBlock(SysBlockFile(), onDisk));
    EXPECT_TRUE(onDisk == Info());
}

TEST_F(LargeSysBlock, ASystemBlockThatDoesNotReadIsNamedWithItsReasonAndEveryRefusedFileIsKept)
{
    QByteArray sound;
    ASSERT_NO_FATAL_FAILURE(SaveSmallProject(sound));
    const QString file = SysBlockFile();
    QByteArray spoiled = sound;
    spoiled[spoiled.indexOf(QByteArray("ECAT", 4))] = 'X';
    const QByteArray versions[] = {sound.left(sound.size() / 3), spoiled};
    const QString kept[] = {file + QStringLiteral(".bad"), file + QStringLiteral(".bad.2")};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(g_WriteFileAtomic(file, versions[i]));
        (*prompt)->Clear();
        Reopen();
        ASSERT_TRUE(Last());
        const CScriptedPrompt::Record* told = nullptr;
        for (const CScriptedPrompt::Record& r : (*prompt)->Records())
            if (r.id == IDS_SYSTEM_BLOCK_NOT_READ)
                told = &r;
        ASSERT_TRUE(told) << "opening number " << i;
        EXPECT_TRUE(told->text.contains(file));
        EXPECT_TRUE(told->text.contains(kept[i])) << told->text.toStdString();
        EXPECT_TRUE(Info().m_ethercat.m_arrSlave.empty()) << "the model's defaults stand in";
    }
    EXPECT_TRUE((*prompt)->Records().back().text.contains(g_SysBlockPartName(emSysPartEtherCAT, 0)));
    QByteArray first, second;
    ASSERT_TRUE(g_ReadWholeFile(kept[0], first, tagSysBlockInfo::nMaxFileBytes));
    ASSERT_TRUE(g_ReadWholeFile(kept[1], second, tagSysBlockInfo::nMaxFileBytes));
    EXPECT_EQ(first, versions[0]) << "the earlier copy was not replaced";
    EXPECT_EQ(second, versions[1]);
}

TEST_F(LargeSysBlock, ARefusedFileOpenedAgainKeepsOneCopyAndAFifoInItsPlaceIsRefusedAtOnce)
{
    QByteArray refused;
    ASSERT_NO_FATAL_FAILURE(SaveSmallProject(refused));
    const QString file = SysBlockFile();
    // 2 MB that do not read (many times what a copy moves at once), opened three times without a
    // save between: one copy of them.
    refused.append(QByteArray(2 << 20, 'x'));
    ASSERT_TRUE(g_WriteFileAtomic(file, refused));
    const QFileInfo at(file);
    for (int i = 0; i < 3; ++i) {
        (*prompt)->Clear();
        Reopen();
        ASSERT_TRUE(Prompted(IDS_SYSTEM_BLOCK_NOT_READ)) << "opening number " << i;
        EXPECT_TRUE(Last()->text.contains(file + QStringLiteral(".bad"))) << Last()->text.toStdString();
    }
    EXPECT_EQ(at.dir().entryList({at.fileName() + QStringLiteral(".bad*")}, QDir::Files | QDir::Hidden),
              QStringList{at.fileName() + QStringLiteral(".bad")});
    QByteArray kept;
    ASSERT_TRUE(g_ReadWholeFile(file + QStringLiteral(".bad"), kept, tagSysBlockInfo::nMaxFileBytes));
    EXPECT_TRUE(kept == refused);

    // A FIFO in the system block's place: the open is refused at once and told (which file, and
    // that it is no regular file), without waiting for a writer, and nothing is kept of it.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    const QString project = app->GetProjectPath();
    app->CloseProject(FALSE, TRUE);
    (*prompt)->Clear();
    EXPECT_TRUE(testutil::NeverWaitsOnFifo([&] { app->OpenProject(project); }, {file})) << "the open waited for a writer";
    EXPECT_FALSE(app->IsProjectOpen());
    EXPECT_TRUE(Prompted(IDS_PROJECT_RECORD_REFUSED)) << "the project's file named, with what it is";
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".bad.2")));
}
