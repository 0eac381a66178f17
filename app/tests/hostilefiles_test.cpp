// Projects made to hurt the program: record files that are links out of the project, FIFOs or
// devices, and project texts that unpack to more than any real project needs.
#include "app/tests/projtestutil.h"
#include "resources/quillet_ids.h"
#include "app/dialogs/fileprop.h"
#include "app/project/fileproblem.h"
#include "resources/quillet_ids.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/datafile.h"
#include "platform/core/fileio.h"
#include "platform/testing/testutil.h"
#include <QFileInfo>
#include <atomic>
#include <climits>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace projtest;

namespace {
using HostileProjectTest = Fixture;

QString ProjectXml(const QString& version = QStringLiteral("300"), const QString& records = {})
{
    return QStringLiteral("<?xml version='1.0' encoding='UTF-16'?><project><Version>%1</Version>"
                          "<ProjectDesc>d</ProjectDesc><DefaultEditor>0</DefaultEditor><GCMModal>NX20</GCMModal>"
                          "<CPUVersion>V1.82</CPUVersion><Capbility>0</Capbility><MaxFileID>3</MaxFileID>"
                          "<MaxSubID>0</MaxSubID><MaxIntID>0</MaxIntID><HardwareFile>NX20.so</HardwareFile>"
                          "<file ID=\"1\" Type=\"1\" Kind=\"0\" FileName=\"MAIN.LD\" Name=\"MAIN\" Number=\"0\"/>"
                          "<file ID=\"2\" Type=\"3\" Kind=\"3\" FileName=\"GlobalVarTbl.GVT\" Name=\"G\"/>%2</project>")
        .arg(version, records);
}

void MakeFifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }
}  // namespace

// Each case: a project folder with a good project file and main program, then one thing made
// hostile. The reader refuses the project at once with a message that names the file and what
// it is, and leaves the files outside as they were. A program that is a folder is damaged, not
// hostile: the project opens (the program's window says what is wrong when it opens).
TEST_F(HostileProjectTest, RecordFilesThatAreNotTheProjectsOwnAreRefused)
{
    const QString outside = dir.filePath("outside");
    QDir().mkpath(outside);
    WriteAll(outside + "/victim.LD", "precious");
    const QString out = g_FileErrorText(kFileErrLeadsOut);
    const QString odd = g_FileErrorText(kFileErrNotRegular);
    struct Case {
        const char* what;
        std::function<void(const QString& folder)> make;
        bool ok;
        const char* named = "";  // the file the refusal names, and why
        QString why = {};
    } const cases[] = {
        {"good", [](const QString&) {}, true},
        {"program not written yet", [](const QString& f) { QFile::remove(f + "/POUS/MAIN.LD"); }, true},
        {"program a link to a file of the project", [](const QString& f) {
             QFile::rename(f + "/POUS/MAIN.LD", f + "/POUS/REAL.LD");
             QFile::link(f + "/POUS/REAL.LD", f + "/POUS/MAIN.LD");
         }, true},
        {"program a link out of the project", [&](const QString& f) {
             QFile::remove(f + "/POUS/MAIN.LD");
             QFile::link(outside + "/victim.LD", f + "/POUS/MAIN.LD");
         }, false, "/POUS/MAIN.LD", out},
        {"program a relative link out", [](const QString& f) {
             QFile::remove(f + "/POUS/MAIN.LD");
             ASSERT_EQ(::symlink("../../outside/victim.LD", QFile::encodeName(f + "/POUS/MAIN.LD").constData()), 0);
         }, false, "/POUS/MAIN.LD", out},
        {"table a link to nothing outside", [&](const QString& f) {
             QFile::link(outside + "/new.GVT", f + "/POUS/GlobalVarTbl.GVT");
         }, false, "/POUS/GlobalVarTbl.GVT", out},
        {"program folder a link out", [&](const QString& f) {
             QDir(f + "/POUS").removeRecursively();
             QFile::link(outside, f + "/POUS");
         }, false, "/POUS", out},
        {"program a FIFO", [](const QString& f) {
             QFile::remove(f + "/POUS/MAIN.LD");
             MakeFifo(f + "/POUS/MAIN.LD");
         }, false, "/POUS/MAIN.LD", odd},
        {"table a FIFO", [](const QString& f) { MakeFifo(f + "/POUS/GlobalVarTbl.GVT"); }, false, "/POUS/GlobalVarTbl.GVT", odd},
        {"program a link to /dev/zero", [](const QString& f) {
             QFile::remove(f + "/POUS/MAIN.LD");
             QFile::link("/dev/zero", f + "/POUS/MAIN.LD");
         }, false, "/POUS/MAIN.LD", out},
        {"program a folder", [](const QString& f) {
             QFile::remove(f + "/POUS/MAIN.LD");
             QDir().mkpath(f + "/POUS/MAIN.LD");
         }, true},
        {"program a loop of links", [](const QString& f) {
             QFile::remove(f + "/POUS/MAIN.LD");
             QFile::link(f + "/POUS/MAIN.LD", f + "/POUS/MAIN.LD");
         }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString folder = dir.filePath(QStringLiteral("P%1").arg(++n));
        QDir().mkpath(folder + "/POUS");
        QDir().mkpath(folder + "/DATA");
        WriteAll(folder + "/POUS/MAIN.LD", gorlen::EmptyProgram(1, 0));
        WriteAll(folder + "/P.tprj", PackProject(ProjectXml()));
        c.make(folder);
        prompt->Clear();
        bool loaded = false;
        EXPECT_TRUE(testutil::NeverWaitsOnFifo(
            [&] {
                CProjCenter pc;
                int version = 0;
                loaded = pc.LoadProject(folder + "/P.tprj", version);
            },
            {folder + "/POUS/MAIN.LD", folder + "/POUS/GlobalVarTbl.GVT"}))
            << c.what;
        EXPECT_EQ(loaded, c.ok) << c.what;
        EXPECT_EQ(prompt->Ids(), c.ok ? std::vector<UINT>{} : std::vector<UINT>{IDS_PROJECT_RECORD_REFUSED}) << c.what;
        if (!c.ok && !prompt->Records().empty()) {
            const QString told = prompt->Records().back().text;
            EXPECT_TRUE(told.contains(folder + QLatin1String(c.named) + "\n") && told.contains(c.why)) << c.what << ": " << told.toStdString();
        }
    }
    EXPECT_EQ(ReadAll(outside + "/victim.LD"), QByteArray("precious"));
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{"victim.LD"});
}

// A project of thousands of programs has each record checked, the last ones as the first: a link
// out near the end refuses the project, and the protected mark lands on its own program only.
TEST_F(HostileProjectTest, EveryRecordOfALongProjectIsChecked)
{
    constexpr int kPrograms = 6000;
    QString records;
    for (int k = 3; k < 3 + kPrograms; ++k)
        records += QStringLiteral("<file ID=\"%1\" Type=\"1\" Kind=\"1\" FileName=\"SBR_%1.LD\" Name=\"SBR_%1\" Number=\"%1\"/>").arg(k);
    QByteArray locked = gorlen::EmptyProgram(1, 0);
    locked.replace(CCrypter::nFieldOffset, 6, "QCRYPT");
    const QString outside = dir.filePath("outside");
    QDir().mkpath(outside);
    WriteAll(outside + "/victim.LD", "precious");
    for (const bool linkOut : {false, true}) {
        const QString folder = dir.filePath(linkOut ? "Out" : "Good");
        QDir().mkpath(folder + "/POUS");
        QDir().mkpath(folder + "/DATA");
        WriteAll(folder + "/POUS/MAIN.LD", gorlen::EmptyProgram(1, 0));
        WriteAll(folder + "/POUS/SBR_5000.LD", locked);
        WriteAll(folder + "/POUS/SBR_5001.LD", gorlen::EmptyProgram(1, 0));
        WriteAll(folder + "/POUS/SBR_6001.LD", locked);
        if (linkOut)
            QFile::link(outside + "/victim.LD", folder + "/POUS/SBR_5998.LD");
        WriteAll(folder + "/P.tprj", PackProject(ProjectXml(QStringLiteral("300"), records)));
        prompt->Clear();
        CProjCenter pc;
        int version = 0;
        EXPECT_EQ(pc.LoadProject(folder + "/P.tprj", version), !linkOut) << linkOut;
        if (linkOut) {
            ASSERT_EQ(prompt->Records().size(), 1u);
            EXPECT_TRUE(prompt->Records().back().text.contains(folder + "/POUS/SBR_5998.LD")) << "the refused one of thousands";
            continue;
        }
        ASSERT_EQ(pc.GetFileList().size(), kPrograms + 2);
        QStringList marked;
        for (const tagFileProp& f : pc.GetFileList()) {
            if (f.bProtected)
                marked << f.strName;
            EXPECT_EQ(f.strPath, folder + "/POUS/" + CProjCenter::RecordFileName(f));
        }
        EXPECT_EQ(marked, (QStringList{"SBR_5000", "SBR_6001"}));
    }
    EXPECT_EQ(ReadAll(outside + "/victim.LD"), QByteArray("precious"));
}

TEST_F(HostileProjectTest, AProjectFileThatIsAFifoOrADeviceIsRefusedAtOnce)
{
    const QString fifo = dir.filePath("F.tprj");
    MakeFifo(fifo);
    const QString zero = dir.filePath("Z.tprj");
    QFile::link("/dev/zero", zero);
    for (const QString& path : {fifo, zero}) {
        prompt->Clear();
        TestApp app;
        app.CreateDocTemplates();
        EXPECT_TRUE(testutil::NeverWaitsOnFifo([&] { EXPECT_EQ(app.OpenProject(path), nullptr); }, {fifo})) << path.toStdString();
        EXPECT_FALSE(app.IsProjectOpen());
        // Named with what it is instead of a bare "opening failed".
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{IDS_OPEN_PROJECT_NOT_A_FILE});
        EXPECT_TRUE(prompt->Records().front().text.contains(path)) << path.toStdString();
    }
}

// The upgrade of an earlier project writes new tables beside the programs: a table name that
// is already a link out of the project must not lead the write outside.
TEST_F(HostileProjectTest, UpgradeNeverWritesThroughALinkOutOfTheProject)
{
    const QString folder = dir.filePath("V10");
    QDir().mkpath(folder + "/POUS");
    QDir().mkpath(folder + "/DATA");
    WriteAll(folder + "/POUS/MAIN.LD", gorlen::EmptyProgram(1, 0));
    WriteAll(folder + "/V10.tprj", PackProject(ProjectXml("10")));
    WriteAll(dir.filePath("victim.adt"), "precious");
    QFile::link(dir.filePath("victim.adt"), folder + "/POUS/AnyDrvTbl.adt");
    QFile::link(dir.filePath("created.CRS"), folder + "/DATA/CrossRefTbl.CRS");
    TestApp app;
    app.CreateDocTemplates();
    prompt->Answer(IDYES);
    app.OpenProject(folder + "/V10.tprj");
    app.CloseProject(FALSE, TRUE);
    EXPECT_EQ(ReadAll(dir.filePath("victim.adt")), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("created.CRS")));
}

// A few kilobytes of DEFLATE unpack to any size: the text is capped at what a real project
// needs, and a longer one is refused with the format message without the memory it would take.
// The cap of a project of 64 records stands for the full one (the same rule sets both).
TEST_F(HostileProjectTest, ADeflateBombIsRefusedWithinTheTextCap)
{
    constexpr int kRecords = 64;
    const qint64 cap = CProjFileCodec::TextCap(kRecords);
    // A valid beginning, then a comment that never ends within the cap: 16 MiB of text.
    constexpr qsizetype kBombChars = 8 << 20;
    QString bomb = ProjectXml();
    bomb.chop(QStringLiteral("</project>").size());
    bomb += QStringLiteral("<!--") + QString(kBombChars, u'x') + QStringLiteral("--></project>");
    QByteArray file = PackProject(bomb);
    ASSERT_LT(file.size(), 200 * 1024);
    // The length word claims just the cap, so the reader unpacks up to it and finds more.
    const quint32 word = quint32(cap) + CProjCenter::nLengthConstant;
    memcpy(file.data(), &word, 4);
    const QString path = dir.filePath("Bomb.tprj");
    WriteAll(path, file);
    bomb.clear();
    bomb.squeeze();
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    CProjCenter pc;
    pc.SetRecordCap(kRecords);
    int version = 0;
    EXPECT_FALSE(pc.LoadProject(path, version));
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{IDS_PROJECT_FILE_REFUSED});
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, kBombChars * 2 / 4 / 1024) << "KiB, of a bomb of " << kBombChars * 2 / 1024;
}

// The cap holds every project this program writes: the most records, every text at its
// longest and made of characters that XML escapes. The cap is a header's room and a record's
// room for each record, so when the header and the records each stay within their room (shown
// with 64 records), the largest project stays under the full cap.
TEST_F(HostileProjectTest, TheLargestProjectThisProgramWritesStaysUnderTheCap)
{
    constexpr int kRecords = 64;
    const QString path = dir.filePath("Big/Big.tprj");
    QDir().mkpath(dir.filePath("Big"));
    CProjCenter pc;
    pc.SetRecordCap(kRecords);
    tagProjEnvironment env;
    env.maxSubroutines = [] { return 256; };
    env.cpuVersion = [] { return QStringLiteral("V1.82"); };
    pc.SetEnvironment(env);
    pc.SetProjectInfo("NX60", QString(128, u'"'), g_fGetConfigPath() + "/NX60.so", 0);
    pc.SetProjectPath(path);
    const qint64 header = pc.BuildXmlText().size();
    EXPECT_LE(header, CProjFileCodec::nMaxHeaderChars);
    for (int i = 0; i < kRecords; ++i) {
        tagFileProp f;
        f.nType = emFileElemMon;
        f.nKind = emPOUNone;
        f.strName = QString(CFilePropModel::nMaxName - 4, u'&') + QString::number(i).rightJustified(4, u'0');
        f.strPath = dir.filePath("Big/DATA/") + f.strName + ".CMT";
        f.strAuthor = QString(CFilePropModel::nMaxAuthor, u'<');
        f.strDesc = QString(CFilePropModel::nMaxDesc, u'"');
        f.strTime1 = f.strTime2 = "2026-12-13 14:00:00";
        f.nNumber = INT_MIN;
        ASSERT_TRUE(pc.AddFile(f, TRUE));
    }
    ASSERT_TRUE(pc.SaveProject());
    EXPECT_LE(pc.BuildXmlText().size() - header, kRecords * CProjFileCodec::nMaxRecordChars);
    EXPECT_LE(qint64(pc.BuildXmlText().size()) * 2, CProjFileCodec::TextCap(kRecords));
    pc.Close();
    CProjCenter back;
    back.SetRecordCap(kRecords);
    int version = 0;
    ASSERT_TRUE(back.LoadProject(path, version));
    EXPECT_EQ(back.GetFileList().size(), kRecords);
    // One record more is not written, as it could not be read.
    back.CreateFileRecord(emFileElemMon, emPOUNone);
    EXPECT_FALSE(back.SaveProject());
}

// Opening a FIFO for reading waits for a writer: the readers never do.
TEST(HostileFiles, AFifoIsNeverOpenedForReading)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    MakeFifo(fifo);
    QByteArray out;
    QFile f;
    int flag = 0;
    EXPECT_TRUE(testutil::NeverWaitsOnFifo([&] { EXPECT_FALSE(g_OpenRegularFile(fifo, f)); }, {fifo}));
    EXPECT_TRUE(testutil::NeverWaitsOnFifo([&] { EXPECT_FALSE(g_ReadWholeFile(fifo, out, 1024)); }, {fifo}));
    EXPECT_TRUE(testutil::NeverWaitsOnFifo([&] { EXPECT_EQ(CCrypter::IsCrypted(fifo, CCrypter::nFieldOffset, flag), 0); }, {fifo}));
}

// A project that opened is not closed again for what is wrong with one of its files, and what
// goes wrong is said: a protected program cut short after its mark, an upgrade that cannot be
// saved (the project file here a link out of its folder, which is never written through).
TEST_F(HostileProjectTest, FailuresAfterOpeningAreReportedAndTheProjectStaysOpen)
{
    const QString folder = dir.filePath("Cut");
    QDir().mkpath(folder + "/POUS");
    QByteArray cut = gorlen::EmptyProgram(1, 0).left(CCrypter::nHeaderLen);
    cut.replace(CCrypter::nFieldOffset, 6, "QCRYPT");
    ASSERT_TRUE(CCrypter::IsProtectedBytes(cut));
    WriteAll(folder + "/POUS/MAIN.LD", cut);
    QDir().mkpath(dir.filePath("elsewhere"));
    WriteAll(dir.filePath("elsewhere/Cut.tprj"), PackProject(ProjectXml("23")));
    QFile::link(dir.filePath("elsewhere/Cut.tprj"), folder + "/Cut.tprj");
    TestApp app;
    app.CreateDocTemplates();
    prompt->Answer(IDYES);
    EXPECT_EQ(app.OpenProject(folder + "/Cut.tprj"), nullptr);
    EXPECT_TRUE(app.IsProjectOpen());
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62817, IDS_SAVE_PROJECT_FILE_FAILED, IDS_OPEN_DOCUMENT_FAILED}));
    ASSERT_EQ(prompt->Records().size(), 3u);
    EXPECT_TRUE(prompt->Records()[1].text.contains(folder + "/Cut.tprj")) << prompt->Records()[1].text.toStdString();
    EXPECT_TRUE(prompt->Records()[2].text.contains(folder + "/POUS/MAIN.LD")) << prompt->Records()[2].text.toStdString();
    EXPECT_TRUE(app.GetProjCenter()->IsModified());
    EXPECT_TRUE(UnpackProject(ReadAll(dir.filePath("elsewhere/Cut.tprj"))).contains("<Version>23</Version>"));
    app.GetProjCenter()->SetModified(FALSE);
    app.CloseProject(FALSE, TRUE);
}
