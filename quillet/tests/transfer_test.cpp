// Download, upload, executable package and program compare through the real main window against
// nxsim started as a process.
#include "app/dialogs/projdialogs.h"
#include "app/dialogs/projproperty.h"
#include "extlib/compiler/tests/sfctestutil.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/sfcdata.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/downloaddlg.h"
#include "mainframe/package.h"
#include "mainframe/progressdlg.h"
#include "mainframe/uploaddlg.h"
#include "platform/core/fileio.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/linkvalues.h"
#include "sim/tests/nxsimprocess.h"
#include <QLineEdit>
#include <QtEndian>
#include <algorithm>

namespace {

struct Transfer : quillettest::SimProjectFixture {
    using ProjectFixture::Write;
    CScriptedPrompt& P() { return **prompt; }
    // Starts nxsim of a model on TCP and points the link at it.
    bool StartSim(const char* model = "NX40", QStringList extra = {}) { return g_StartSimOnTcp(sim, model, extra); }
    // The same over a serial line: nxsim's pseudo-terminal.
    bool StartSimOnPty()
    {
        const QStringList lines = sim.Start({"--model", "NX40", "--pty"}, 1);
        if (lines.isEmpty())
            return false;
        tagSerialInfo si;
        si.nPort = 7;
        CCommunicater::SetSerialDeviceName(7, lines[0].section(u' ', 2));
        CCommunicater::SetInterface(emInterfaceSerial);
        CCommunicater::SetCommunicatCPPCfg(&si, 0);
        CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
        return true;
    }
    // A project with a main program that copies X0 to Y0, a subroutine with a parameter and a
    // data block value.
    void SmallProject()
    {
        ASSERT_TRUE(NewProjectIn(1));
        const tagFileProp main = Record(emFileIL, emPOUMain), sub = Record(emFileIL, emPOUSubroutine);
        Write(main, {"LD X0", "OUT Y0", "LD SM0", QStringLiteral("CALL %1 D10").arg(sub.strName), "END"});
        Write(sub, {"LD SM0", "MOV #a D100", "SRET"}, {{"a", 0, ucode::emVarInt, {}}});
    }
    // The controller's stored file of a transfer code, read back over the link.
    QByteArray Stored(int uploadCode)
    {
        const QString path = dir.filePath(QStringLiteral("stored.bin"));
        QFile::remove(path);
        if (CCommunicater::Upload(path, uploadCode, 0, emExecuteBlock, emCommandLevelNormal) != 1)
            return {};
        QByteArray b;
        g_ReadWholeFile(path, b, 1 << 26);
        return b;
    }
    // A program's local variables as "name io type comment".
    static QStringList Locals(const tagSourceFile& info)
    {
        QStringList out;
        for (const tagCmpLocal& l : cmpsource::ParseLocals(info.lvt))
            out << QStringLiteral("%1 %2 %3 %4").arg(l.name).arg(l.io).arg(l.type).arg(l.comment);
        return out;
    }
    // The simulator's command that holds its answer to a block halfway through the program's
    // code, the first file of a download or an upload: the transfer is under way and its
    // dialog shows progress, yet it cannot go on before a cancel or a fault the test injects
    // there is in, however busy the machine ("fault release" lets it go on).
    QByteArray HoldHalfwayThroughTheProgram()
    {
        const qsizetype blocks = (Plain("PLCAPP.UCD").size() + 1023) / 1024;
        EXPECT_GE(blocks, 8) << "a program of a few blocks";
        return "fault hold-block " + QByteArray::number(blocks / 2);
    }
    QByteArray Plain(const char* name)
    {
        QByteArray masked, plain;
        g_ReadWholeFile(Release(name), masked, 1 << 26);
        CUCodeCrypt::Decrypt(masked, plain);
        return plain;
    }
};

// Answers the dialogs of a download or an upload: the download and upload dialogs transfer what
// they offer (again while they stay open, up to downloadTries / uploadTries; closeUpload closes
// the upload dialog instead), the password prompt types the next password, the progress dialog
// runs; atFirstProgress acts once the first block went over.
struct DialogAnswers {
    QStringList passwords;
    int downloadTries = 1;
    int uploadTries = 1;
    bool closeUpload = false;
    std::function<void(CProgressDlg&)> atFirstProgress;
    int operator()(QDialog& d)
    {
        if (auto* dl = qobject_cast<CDownLoadDlg*>(&d)) {
            for (int i = 0; i < downloadTries && dl->result() == 0; ++i)
                dl->OnDownload();
            return dl->result();
        }
        if (auto* up = qobject_cast<CUpLoadDlg*>(&d)) {
            for (int i = 0; i < uploadTries && up->result() == 0 && !closeUpload; ++i)
                up->OnUpload();
            return up->result() == IDOK ? IDOK : IDCANCEL;
        }
        if (auto* pw = qobject_cast<CPassWordDlg*>(&d)) {
            if (passwords.isEmpty())
                return QDialog::Rejected;
            pw->findChild<QLineEdit*>()->setText(passwords.takeFirst());
            return QDialog::Accepted;
        }
        auto* progress = qobject_cast<CProgressDlg*>(&d);
        if (!progress || !atFirstProgress)
            return d.exec();
        d.open();
        bool acted = false;
        testutil::WaitFor([&] {
            if (!acted && progress->Percent() > 0) {
                acted = true;
                atFirstProgress(*progress);
            }
            return !d.isVisible();
        }, 120000);
        return d.result();
    }
};

}  // namespace

TEST_F(Transfer, CompiledProjectIsDownloadedStoredAsReleasedAndRun)
{
    ASSERT_TRUE(StartSim());
    SmallProject();
    DialogAnswers answers;
    CScopedModalRunner runner(std::ref(answers));
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    EXPECT_EQ(runner.Dialogs(), (QStringList{"CDownLoadDlg", "CProgressDlg"}));
    const std::vector<UINT> ids = P().Ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 62853u), ids.end());  // the run question ends it
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 63121u), ids.end());

    EXPECT_EQ(Stored(emCmdUploadUCode), Plain("PLCAPP.UCD"));
    EXPECT_EQ(Stored(emCmdUploadPOU), Plain("PLCAPP.POU"));
    EXPECT_EQ(Stored(emCmdUploadSysBlock), Plain("PLCAPP.SSC"));
    EXPECT_EQ(Stored(emCmdUploadDataBlock), Plain("PLCAPP.DB"));
    EnumGCMState state = emGCMStateStop;
    ASSERT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(state, emGCMStateRun);

    // The controller runs the downloaded program: the input written over the link drives the
    // output, and the subroutine copies its parameter.
    auto becomes = [](const char* addr, int type, const char* value) {
        return testutil::WaitFor([&] { return simlink::WatchValue(addr, type) == QLatin1String(value); }, 30000);
    };
    EXPECT_TRUE(becomes("Y0", emGCMDataBool, "OFF"));
    ASSERT_TRUE(simlink::WriteBit("X0", true));
    EXPECT_TRUE(becomes("Y0", emGCMDataBool, "ON"));
    ASSERT_TRUE(simlink::WriteValue("D10", emGCMDataInt, QStringLiteral("1234")));
    EXPECT_TRUE(becomes("D100", emGCMDataInt, "1234"));
    ASSERT_TRUE(simlink::WriteBit("X0", false));
    EXPECT_TRUE(becomes("Y0", emGCMDataBool, "OFF"));

    // The program compare finds the controller's program equal to the last compile, and unequal
    // once a program changed and was compiled again.
    P().Clear();
    EXPECT_TRUE(frame->CheckPlcProgram());
    Write(Record(emFileIL, emPOUMain), {"LD X1", "OUT Y1", "END"});
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    EXPECT_FALSE(frame->CheckPlcProgram());
    EXPECT_EQ(P().Ids(), std::vector<UINT>{62504});
}

// What the registers a data block names hold after a download and at each switch to RUN, by the
// system block's flags: cleared where nothing keeps them, kept with "keep element values", set
// from the block again with "data block valid" (also over a value written while stopped, and
// before "keep element values").
TEST_F(Transfer, DataBlockRegistersAtEachSwitchToRunFollowTheSystemBlock)
{
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD X0", "OUT Y0", "END"});
    {
        const tagFileProp db = Record(emFileDB, emPOUNone);
        ASSERT_EQ(db.nType, emFileDB);
        CDBData data;
        data.SetText(QStringLiteral("D200    11, 12, 13\nD300    -5\n"));
        ASSERT_TRUE(data.SaveFile(app->GetProjCenter()->BuildFilePath(db)));
    }
    const auto read = [] { return QStringList{simlink::WatchValue("D200", emGCMDataInt), simlink::WatchValue("D202", emGCMDataInt),
                                              simlink::WatchValue("D300", emGCMDataInt)}; };
    const auto command = [](int code) { return CCommunicater::SingleCommand(code, 0, emExecuteBlock, emCommandLevelNormal); };
    const QStringList block{"11", "13", "-5"};
    struct Case {
        std::uint8_t flags;
        QStringList atRun, afterWriteInStop;
    } cases[] = {
        {0x00, {"0", "0", "0"}, {"0", "0", "0"}},
        {0x04, block, {"7", "13", "-5"}},
        {0x08, block, block},
        {0x0C, block, block},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        app->GetDataManageCenter()->GetSysBlockInfoPtr()->SetU8(116, c.flags);
        app->GetDataManageCenter()->SetModified(TRUE);
        P().Clear();
        CErrorCenter::Instance()->ClearAllMessage();
        ASSERT_TRUE(Download());
        // The compile of the download says when the data block will not be applied.
        QStringList keys;
        for (const tagErrorMessage& m : Page())
            keys << m.strCode;
        EXPECT_EQ(keys.contains(QStringLiteral("W2013")), !(c.flags & 0x08)) << keys.join(u' ').toStdString();
        EnumGCMState state = emGCMStateStop;
        ASSERT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);
        ASSERT_EQ(state, emGCMStateRun) << "the run question after the download";
        EXPECT_EQ(read(), c.atRun);
        ASSERT_EQ(command(emCmdStop), 1);
        EXPECT_EQ(read(), c.atRun) << "stopping keeps the values";
        ASSERT_TRUE(simlink::WriteValue("D200", emGCMDataInt, QStringLiteral("7")));
        ASSERT_EQ(command(emCmdRun), 1);
        EXPECT_EQ(read(), c.afterWriteInStop);
    }
}

TEST_F(Transfer, DownloadOverASerialLine)
{
    ASSERT_TRUE(StartSimOnPty());
    SmallProject();
    DialogAnswers answers;
    CScopedModalRunner runner(std::ref(answers));
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    EXPECT_EQ(runner.Dialogs(), (QStringList{"CDownLoadDlg", "CProgressDlg"}));
    EXPECT_EQ(Stored(emCmdUploadUCode), Plain("PLCAPP.UCD"));
    EXPECT_EQ(Stored(emCmdUploadDataBlock), Plain("PLCAPP.DB"));
    EXPECT_TRUE(frame->CheckPlcProgram());
}

TEST_F(Transfer, RefusalsLeaveTheControllerAsTheyFoundIt)
{
    // Another model: both names, nothing else.
    ASSERT_TRUE(StartSim("NX20"));
    SmallProject();
    {
        DialogAnswers answers;
        CScopedModalRunner runner(std::ref(answers));
        frame->Router().Route(ID_PLC_DOWNLOAD);
        EXPECT_EQ(frame->m_nPendingTask, 0);
        EXPECT_TRUE(runner.Dialogs().isEmpty());
        EXPECT_EQ(P().Ids(), std::vector<UINT>{62831});
        EXPECT_TRUE(P().Records().front().text.contains(QStringLiteral("NX20")));
    }
}

TEST_F(Transfer, RunningControllerAsksBeforeItStops)
{
    ASSERT_TRUE(StartSim());
    SmallProject();
    ASSERT_TRUE(g_DownloadTinyProgram());
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    DialogAnswers answers;
    CScopedModalRunner runner(std::ref(answers));
    // No: the controller keeps running, no compile, no dialog.
    P().Answer(IDCANCEL);
    frame->Router().Route(ID_PLC_DOWNLOAD);
    EXPECT_EQ(frame->m_nPendingTask, 0);
    EXPECT_EQ(P().Ids(), std::vector<UINT>{62590});
    EXPECT_TRUE(runner.Dialogs().isEmpty());
    EnumGCMState state = emGCMStateStop;
    ASSERT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(state, emGCMStateRun);
    // Yes: stopped, compiled, downloaded; no to the run question leaves it stopped.
    P().Clear();
    P().Answer(IDOK);
    P().Answer(IDNO);
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    EXPECT_EQ(P().Ids(), (std::vector<UINT>{62590, 62853}));
    ASSERT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(state, emGCMStateStop);
    EXPECT_EQ(Stored(emCmdUploadUCode), Plain("PLCAPP.UCD"));
}

TEST_F(Transfer, DownloadPasswordIsAskedOnceAndRememberedForTheRun)
{
    ASSERT_TRUE(StartSim());
    SmallProject();
    ASSERT_EQ(CCommunicater::SettingPassword(emCmdSetDownloadPsw, QString(), QStringLiteral("4711"), emExecuteBlock,
                                             emCommandLevelNormal), 1);
    g_ClearRememberedPasswords();
    DialogAnswers answers;
    answers.passwords = {QStringLiteral("0000"), QStringLiteral("4711")};
    answers.downloadTries = 2;
    CScopedModalRunner runner(std::ref(answers));
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    // The wrong one is refused with its message, the dialog stays; the right one downloads.
    EXPECT_EQ(runner.Dialogs(), (QStringList{"CDownLoadDlg", "CPassWordDlg", "CPassWordDlg", "CProgressDlg"}));
    const std::vector<UINT> ids = P().Ids();
    EXPECT_EQ(ids.front(), 62758u);
    EXPECT_EQ(Stored(emCmdUploadUCode), Plain("PLCAPP.UCD"));

    // The next download of the run uses the remembered password.
    P().Clear();
    P().Answer(IDOK);  // stop the running controller
    P().Answer(IDNO);  // no recompile
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    EXPECT_EQ(runner.Dialogs().count(QStringLiteral("CProgressDlg")), 2);
    EXPECT_EQ(runner.Dialogs().count(QStringLiteral("CPassWordDlg")), 2);
    g_ClearRememberedPasswords();
}

TEST_F(Transfer, InterruptedTransfersKeepThePreviousProgram)
{
    ASSERT_TRUE(StartSim());
    SmallProject();
    DialogAnswers answers;
    CScopedModalRunner runner(std::ref(answers));
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    const QByteArray previous = Stored(emCmdUploadUCode);
    ASSERT_FALSE(previous.isEmpty());
    // A program big enough for many blocks.
    QStringList big;
    for (int i = 0; i < 3000; ++i)
        big << QStringLiteral("LD X%1").arg(i % 8, 0, 8) << QStringLiteral("OUT M%1").arg(i);
    big << "END";
    Write(Record(emFileIL, emPOUMain), big);
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));

    struct Case {
        const char* what;
        QByteArray fault;   // simulator command at the first progress (none: the user cancels)
        UINT message;       // 0: none
    };
    const Case cases[] = {
        {"cancel", {}, 0},
        {"link lost", "fault drop 100", 63121},
        {"time-out", "fault silence 100", 63121},
    };
    const QByteArray hold = HoldHalfwayThroughTheProgram();
    for (const Case& c : cases) {
        ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
        P().Clear();
        answers.atFirstProgress = [&](CProgressDlg& dlg) {
            if (c.fault.isEmpty()) {
                dlg.reject();  // the transfer stays held until its window is gone
                return;
            }
            // The answers silenced from here on are waited for a short time only.
            if (c.fault.startsWith("fault silence"))
                CCommunicater::SetResponseTimeout(kTestSilenceTimeoutMs);
            EXPECT_TRUE(sim.CommandAndWait(c.fault));
            EXPECT_TRUE(sim.CommandAndWait("fault release"));
        };
        ASSERT_TRUE(sim.CommandAndWait(hold));
        ASSERT_TRUE(Run(ID_PLC_DOWNLOAD)) << c.what;
        CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
        ASSERT_TRUE(sim.CommandAndWait("fault clear"));
        const std::vector<UINT> ids = P().Ids();
        // The compile is the project: nothing to ask before its files go.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 62736u), 0) << c.what;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), c.message), c.message ? 1 : 0) << c.what;
        EXPECT_EQ(runner.Dialogs().back(), QStringLiteral("CProgressDlg")) << c.what;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 62853u), 0) << c.what;  // no run question
        EXPECT_EQ(Stored(emCmdUploadUCode), previous) << c.what;
    }
}

TEST_F(Transfer, ExecutablePackageIsWrittenReadBackAndDownloaded)
{
    SmallProject();
    const QString path = dir.filePath(QStringLiteral("line.cmf"));
    P().AnswerFile(path);
    ASSERT_TRUE(Run(ID_PACKAGE_GENERATE));
    EXPECT_EQ(P().Ids().back(), 63325u);
    QByteArray bytes;
    ASSERT_TRUE(g_ReadWholeFile(path, bytes, 1 << 26));
    ASSERT_GT(bytes.size(), package::nHeaderSize);
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("25ae0100"));
    EXPECT_EQ(bytes.mid(8, 4), QByteArray::fromHex("50000000"));  // NX40
    EXPECT_EQ(bytes[12], 1);                                      // the model solidifies

    // Refused before anything is sent: every refusal is a message and no transfer.
    auto patched = [&](int at, const QByteArray& with) { return QByteArray(bytes).replace(at, with.size(), with); };
    const qint64 ucdLength = qFromLittleEndian<quint64>(bytes.constData() + package::nHeaderSize);
    struct Case {
        const char* what;
        QByteArray file;
        UINT message;
    };
    const Case cases[] = {
        {"another model", patched(8, QByteArray::fromHex("32000000")), 63399},
        {"fifteen bytes", bytes.left(15), 63398},
        {"truncated", bytes.left(bytes.size() - 7), 63398},
        {"signature", patched(0, QByteArray::fromHex("25af")), 63398},
        {"version 2", patched(2, QByteArray::fromHex("0200")), 63398},
        {"impossible length", patched(package::nHeaderSize, QByteArray::fromHex("ffffffffffffff7f")), 63398},
        {"bad check value", patched(package::nHeaderSize + 8 + int(ucdLength) + 8 + 30,
                                    QByteArray(1, char(bytes[package::nHeaderSize + 8 + int(ucdLength) + 8 + 30] ^ 0x5A))),
         63398},
    };
    ASSERT_TRUE(StartSim());
    for (const Case& c : cases) {
        const QString bad = dir.filePath(QStringLiteral("bad.cmf"));
        ASSERT_TRUE(g_WriteFileAtomic(bad, c.file));
        P().Clear();
        P().AnswerFile(bad);
        CScopedModalRunner runner;
        frame->Router().Route(ID_PACKAGE_DOWNLOAD);
        EXPECT_EQ(P().Ids(), std::vector<UINT>{c.message}) << c.what;
        EXPECT_TRUE(runner.Dialogs().isEmpty()) << c.what;
    }
    EXPECT_TRUE(Stored(emCmdUploadUCode).isEmpty());

    // The package goes into a controller without the project.
    app->CloseProject(FALSE, TRUE);
    P().Clear();
    P().AnswerFile(path);
    P().Answer(IDYES);  // run
    DialogAnswers answers;
    CScopedModalRunner runner(std::ref(answers));
    frame->Router().Route(ID_PACKAGE_DOWNLOAD);
    EXPECT_EQ(runner.Dialogs(), QStringList{"CProgressDlg"});
    EXPECT_EQ(P().Ids(), std::vector<UINT>{62853});
    // It leaves the controller forbidding uploads; allowed again to read back what it stored.
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdAllowUpload, 0, emExecuteBlock, emCommandLevelNormal), 1);
    QByteArray ucd;
    ASSERT_TRUE(CUCodeCrypt::Decrypt(bytes.mid(package::nHeaderSize + 8, int(ucdLength)), ucd));
    EXPECT_EQ(Stored(emCmdUploadUCode), ucd);
}

// The project as the controller holds it comes back into a new project: its programs in IL equal
// to the ones downloaded, its tables, and the controller's program code as the compiled one.
TEST_F(Transfer, UploadIntoANewProjectGivesBackTheDownloadedProject)
{
    ASSERT_TRUE(StartSim());
    SmallProject();
    const QStringList db{"D200 7, 8, 9"};
    ASSERT_TRUE(cmpsource::WriteDataBlock(Record(emFileDB, emPOUNone).strPath, db));
    {
        CGVTList gvt;
        CGVTItem item;
        item.SetSymbol(QStringLiteral("Speed"));
        item.SetAddress(QStringLiteral("D300"));
        item.SetDataType(emGCMDataInt);
        item.SetComment(QStringLiteral("motor speed"));
        gvt.Add(item);
        ASSERT_TRUE(gvt.SaveFile(Record(emFileGVT, emPOUNone).strPath));
        ASSERT_TRUE(app->LoadProjectData());
    }
    DialogAnswers answers;
    CScopedModalRunner runner(std::ref(answers));
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    ASSERT_FALSE(Stored(emCmdUploadGVT).isEmpty());
    const QByteArray code = Plain("PLCAPP.UCD");
    struct tagOriginal {
        tagFileProp record;
        QStringList lines;
        tagSourceFile info;
    };
    QVector<tagOriginal> originals;
    for (int kind : {emPOUMain, emPOUSubroutine}) {
        tagOriginal o{Record(emFileIL, kind), {}, {}};
        ASSERT_TRUE(cmpsource::ReadIL(o.record.strPath, o.lines, o.info));
        originals << o;
    }
    const QStringList recentBefore = app->GetRecentProjects();

    // A password on uploads: the wrong one is refused and the dialog stays, the right one uploads.
    ASSERT_EQ(CCommunicater::SettingPassword(emCmdSetUploadPsw, QString(), QStringLiteral("2718"), emExecuteBlock,
                                             emCommandLevelNormal), 1);
    g_ClearRememberedPasswords();
    answers.passwords = {QStringLiteral("0000"), QStringLiteral("2718")};
    answers.uploadTries = 2;
    P().Clear();
    UploadInto(QStringLiteral("Up"));
    ASSERT_TRUE(Run(ID_PLC_UPLOAD));
    g_ClearRememberedPasswords();
    EXPECT_EQ(P().Ids(), std::vector<UINT>{62758});
    EXPECT_EQ(runner.Dialogs().mid(runner.Dialogs().indexOf(QStringLiteral("CUpLoadDlg"))),
              (QStringList{"CUpLoadDlg", "CPassWordDlg", "CPassWordDlg", "CProgressDlg"}));

    ASSERT_TRUE(app->IsProjectOpen());
    const QString project = dir.filePath(QStringLiteral("Up/Up.tprj"));
    EXPECT_EQ(app->GetProjCenter()->GetProjectPath(), project);
    EXPECT_EQ(app->GetRecentProjects().value(0), project);
    for (const tagOriginal& o : originals) {
        const tagFileProp uploaded = Record(emFileIL, o.record.nKind);
        EXPECT_EQ(uploaded.strName, o.record.strName);
        EXPECT_EQ(uploaded.nNumber, o.record.nKind == emPOUMain ? 0 : o.record.nNumber);
        EXPECT_TRUE(uploaded.strPath.startsWith(dir.filePath(QStringLiteral("Up/POUS/"))));
        QStringList lines;
        tagSourceFile info;
        ASSERT_TRUE(cmpsource::ReadIL(uploaded.strPath, lines, info)) << uploaded.strPath.toStdString();
        EXPECT_EQ(lines, o.lines) << o.record.strName.toStdString();
        EXPECT_EQ(Locals(info), Locals(o.info)) << o.record.strName.toStdString();
    }
    QStringList uploadedDb;
    ASSERT_TRUE(cmpsource::ReadDataBlock(Record(emFileDB, emPOUNone).strPath, uploadedDb));
    EXPECT_EQ(uploadedDb, db);
    CGVTList gvt;
    ASSERT_TRUE(gvt.OpenFile(Record(emFileGVT, emPOUNone).strPath));
    ASSERT_EQ(gvt.GetCount(), 1);
    EXPECT_EQ(gvt.GetAt(0).GetSymbol(), QStringLiteral("Speed"));
    EXPECT_EQ(gvt.GetAt(0).GetAddress(), QStringLiteral("D300"));
    EXPECT_TRUE(QFileInfo(Record(emFileSysBlock, emPOUNone).strPath).isFile());
    EXPECT_EQ(Plain("PLCAPP.UCD"), code);
    EXPECT_TRUE(QFileInfo::exists(Release("PLCAPP.SSC")));
    EXPECT_TRUE(QFileInfo::exists(Release("PLCAPP.DB")));
    EXPECT_TRUE(app->FindDocumentById(Record(emFileIL, emPOUMain).nID)) << "the main program is opened";
    QStringList texts;
    for (const tagErrorMessage& m : Page())
        texts << m.strText;
    EXPECT_TRUE(texts.contains(g_LoadString(64362)) && texts.contains(g_LoadString(64363)) &&
                texts.contains(g_LoadString(64364)))
        << texts.join(u'|').toStdString();
    // The compare finds the controller's program equal to the uploaded project's.
    P().Clear();
    EXPECT_TRUE(frame->CheckPlcProgram());
    EXPECT_TRUE(P().Ids().empty());
    EXPECT_NE(recentBefore, app->GetRecentProjects());
}

// A chart made from a step ladder through the main window is downloaded, runs, and comes back
// from the controller as the same chart.
TEST_F(Transfer, UploadGivesTheChartBack)
{
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, sfctest::SampleChartIL());
    ASSERT_TRUE(app->OpenProjectFile(main.nID, 0xFFFF));
    ASSERT_TRUE(Run(ID_CONVERT_TO_SFC));
    const tagFileProp chartRecord = Record(emFileSFC, emPOUMain);
    ASSERT_EQ(chartRecord.nID, main.nID) << "the main program is a chart now";
    EXPECT_FALSE(QFileInfo::exists(main.strPath));
    CSFCData original, expected;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadChart(chartRecord.strPath, original, info));
    ASSERT_TRUE(sfctest::BuildSampleChart(model, expected));
    EXPECT_EQ(original.Snapshot(), expected.Snapshot());

    DialogAnswers answers;
    CScopedModalRunner runner(std::ref(answers));
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    ASSERT_TRUE(simlink::WriteBit("X0", true));
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("S20", emGCMDataBool) == QLatin1String("ON"); }, 30000));

    UploadInto(QStringLiteral("Up"));
    ASSERT_TRUE(Run(ID_PLC_UPLOAD));
    ASSERT_TRUE(app->IsProjectOpen());
    const tagFileProp uploaded = Record(emFileSFC, emPOUMain);
    ASSERT_TRUE(uploaded.strPath.startsWith(dir.filePath(QStringLiteral("Up/POUS/")))) << uploaded.strPath.toStdString();
    EXPECT_TRUE(Record(emFileIL, emPOUMain).strPath.isEmpty());
    CSFCData back;
    ASSERT_TRUE(cmpsource::ReadChart(uploaded.strPath, back, info));
    EXPECT_EQ(back.Snapshot(), original.Snapshot());
    EXPECT_TRUE(app->FindDocumentById(uploaded.nID)) << "the chart is opened";
    P().Clear();
    EXPECT_TRUE(frame->CheckPlcProgram());
}

// Every refusal and interruption of an upload leaves neither a project nor an entry in the
// recent projects.
TEST_F(Transfer, RefusedOrInterruptedUploadsLeaveNoProject)
{
    ASSERT_TRUE(StartSim());
    SmallProject();
    DialogAnswers answers;
    CScopedModalRunner runner(std::ref(answers));
    // A program big enough for many blocks, so that the transfer can be interrupted.
    QStringList big;
    for (int i = 0; i < 3000; ++i)
        big << QStringLiteral("LD X%1").arg(i % 8, 0, 8) << QStringLiteral("OUT M%1").arg(i);
    big << "END";
    Write(Record(emFileIL, emPOUMain), big);
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    const QByteArray hold = HoldHalfwayThroughTheProgram();
    app->CloseProject(FALSE, TRUE);
    const QStringList recent = app->GetRecentProjects();

    struct Case {
        const char* what;
        std::function<void()> setUp;
        QStringList passwords;
        bool closeDialog;
        QByteArray fault;  // simulator command at the first progress
        bool cancel;       // the user cancels at the first progress
        QStringList dialogs;
        std::vector<UINT> messages;
    };
    auto allowUpload = [](bool allow) {
        return [allow] {
            ASSERT_EQ(CCommunicater::SingleCommand(allow ? emCmdAllowUpload : emCmdForbidUpload, 0, emExecuteBlock,
                                                   emCommandLevelNormal), 1);
        };
    };
    auto setPassword = [] {
        g_ClearRememberedPasswords();
        ASSERT_EQ(CCommunicater::SettingPassword(emCmdSetUploadPsw, QString(), QStringLiteral("2718"), emExecuteBlock,
                                                 emCommandLevelNormal), 1);
    };
    const QStringList transfer{"CUpLoadDlg", "CProgressDlg"}, prompt{"CUpLoadDlg", "CPassWordDlg"};
    const Case cases[] = {
        {"closed upload dialog", [] {}, {}, true, {}, false, {"CUpLoadDlg"}, {}},
        {"upload forbidden", allowUpload(false), {}, false, {}, false, transfer, {63122}},
        {"cancel in the transfer", allowUpload(true), {}, false, {}, true, transfer, {}},
        {"link lost in the transfer", [] {}, {}, false, "fault drop 100", false, transfer, {63122}},
        {"time-out in the transfer", [] {}, {}, false, "fault silence 100", false, transfer, {63122}},
        // A wrong password is said and asked for again: not typed the second time.
        {"upload password refused", setPassword, {"1111"}, false, {}, false, prompt + QStringList{"CPassWordDlg"}, {62758}},
        {"upload password not typed", [] {}, {}, false, {}, false, prompt, {}},
    };
    for (const Case& c : cases) {
        c.setUp();
        P().Clear();
        answers.passwords = c.passwords;
        answers.closeUpload = c.closeDialog;
        answers.atFirstProgress = [&](CProgressDlg& dlg) {
            if (c.cancel) {
                dlg.reject();  // the transfer stays held until its window is gone
                return;
            }
            // The answers silenced from here on are waited for a short time only.
            if (c.fault.startsWith("fault silence"))
                CCommunicater::SetResponseTimeout(kTestSilenceTimeoutMs);
            EXPECT_TRUE(sim.CommandAndWait(c.fault));
            EXPECT_TRUE(sim.CommandAndWait("fault release"));
        };
        if (c.cancel || !c.fault.isEmpty()) {
            ASSERT_TRUE(sim.CommandAndWait(hold));
        }
        const qsizetype before = runner.Dialogs().size();
        UploadInto(QStringLiteral("Refused"));
        ASSERT_TRUE(Run(ID_PLC_UPLOAD)) << c.what;
        CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
        ASSERT_TRUE(sim.CommandAndWait("fault clear"));
        EXPECT_EQ(runner.Dialogs().mid(before), c.dialogs) << c.what;
        EXPECT_EQ(P().Ids(), c.messages) << c.what;
        EXPECT_FALSE(app->IsProjectOpen()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Refused")))) << c.what;
        EXPECT_EQ(app->GetRecentProjects(), recent) << c.what;
    }
}
