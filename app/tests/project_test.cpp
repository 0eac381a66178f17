/*
 * Drives the project centre (CProjCenter) and the application object through creating, saving,
 * opening, importing and upgrading projects, using real files in a per-test folder. Cases either
 * pack hand-made XML into a project file and load it with a bare centre, or work through a TestApp
 * as a user would. User input is scripted: answers queued in prompt and strings in passwords must
 * be in place before the call that asks, and the recorded message ids are compared afterwards.
 * nextName and nextModel likewise have to be set before NewProject. A loaded project holds a lock
 * on its file, so a case has to close or destroy one owner before another can load the same path.
 */
#include "app/project/fileproblem.h"
#include "app/tests/projtestutil.h"
#include "extlib/gorlen/base64coder.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/pwdverifier.h"
#include "platform/core/registry.h"
#include <QRegularExpression>
#include <csignal>
#include <sys/resource.h>

using namespace projtest;

namespace {
using ProjectTest = Fixture;

// A valid project text of the current format; parts can be replaced by the cases.
QString ProjectXml(const QString& version = QStringLiteral("300"), const QString& idAttr = {},
                   const QString& hardware = QStringLiteral("NX20.so"), const QString& fileName = QStringLiteral("MAIN.LD"))
{
    // An empty idAttr leaves the attribute out altogether, which gives a project without a
    // password, instead of writing id="".
    QString id = idAttr.isEmpty() ? QString() : QStringLiteral(" id=\"%1\"").arg(idAttr);
    // The only record has id 1 and MaxFileID is 2, so the next free id lies above the stored one.
    // The four values go in through a single arg call, which replaces the markers in one pass; a
    // percent sign inside a value is therefore not taken for another marker.
    return QStringLiteral("<?xml version='1.0' encoding='UTF-16'?><project%1><Version>%2</Version>"
                          "<ProjectDesc>d</ProjectDesc><DefaultEditor>0</DefaultEditor><GCMModal>NX20</GCMModal>"
                          "<CPUVersion>V1.82</CPUVersion><Capbility>0</Capbility><MaxFileID>2</MaxFileID>"
                          "<MaxSubID>0</MaxSubID><MaxIntID>0</MaxIntID><HardwareFile>%3</HardwareFile>"
                          "<file ID=\"1\" Type=\"1\" Kind=\"0\" FileName=\"%4\" Name=\"MAIN\" Number=\"0\"/></project>")
        .arg(id, version, hardware, fileName);
}
}

// Checks a new project in three places: the folders and files on disk, the records held by the
// centre, and the registry entry for recent projects. The project lands in the folder Press, named
// after the project.
TEST_F(ProjectTest, NewLadderProjectOnNX20HasTheDefaultLayout)
{
    TestApp app(this);
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    ASSERT_TRUE(app.IsProjectOpen());
    const QString folder = dir.path() + QStringLiteral("/Press");
    for (const char* sub : {"POUS", "DATA", "Release", "Temp", "UpLoad"})
        EXPECT_TRUE(QFileInfo(folder + u'/' + QLatin1String(sub)).isDir()) << sub;
    EXPECT_TRUE(QFileInfo(ProjectPath()).isFile());
    CProjCenter* pc = app.GetProjCenter();
    EXPECT_EQ(pc->GetModelName(), QStringLiteral("NX20"));
    EXPECT_EQ(pc->GetCPUVersion(), QStringLiteral("V1.82"));
    // Ids are given in creation order. Records 8 and 9 share DATA/CrossRefTbl.CRS, so the ten
    // records stand for nine files, and a path does not identify a record.
    struct Rec { int id, type, kind; const char* name; const char* file; } expected[] = {
        {1, 1, 0, "MAIN", "POUS/MAIN.LD"},          {2, 1, 1, "SBR_1", "POUS/SBR_1.LD"},
        {3, 1, 2, "INT_1", "POUS/INT_1.LD"},        {4, 3, 3, "全局变量表", "POUS/GlobalVarTbl.GVT"},
        {5, 6, 3, "EMT_1", "DATA/EMT_1.CMT"},       {6, 4, 3, "数据块", "DATA/DatBlock.DB"},
        {7, 5, 3, "系统块", "DATA/SysCfgInfo.SSC"}, {8, 7, 3, "交叉引用表", "DATA/CrossRefTbl.CRS"},
        {9, 10, 3, "元件浏览表", "DATA/CrossRefTbl.CRS"}, {10, 8, 3, "变频器子程序库配置表", "POUS/AnyDrvTbl.adt"},
    };
    ASSERT_EQ(pc->GetFileList().size(), 10);
    for (const Rec& r : expected) {
        tagFileProp f;
        ASSERT_TRUE(pc->GetFile(r.id, f)) << r.id;
        EXPECT_EQ(f.nType, r.type) << r.id;
        EXPECT_EQ(f.nKind, r.kind) << r.id;
        EXPECT_EQ(f.strName, QString::fromUtf8(r.name)) << r.id;
        EXPECT_EQ(f.strPath, folder + u'/' + QString::fromUtf8(r.file)) << r.id;
        EXPECT_TRUE(QFileInfo(f.strPath).isFile()) << r.file;
    }
    // The highest id handed out is 10, so the counter stands one above it.
    EXPECT_EQ(pc->GetNextFileID(), 11);
    tagFileProp sbr;
    pc->GetFile(2, sbr);
    // Number counts within a kind and starts at 0: the first subroutine has number 0 although its
    // record id is 2.
    EXPECT_EQ(sbr.nNumber, 0);
    EXPECT_FALSE(pc->IsOwnModified());
    EXPECT_EQ(app.GetRecentProjects().value(0), ProjectPath());
    // ... and it is kept at once, not only when the application ends cleanly.
    EXPECT_EQ(CRegistry::GetString(CRegistry::AppKey() + QStringLiteral("\\Recent File List"), QStringLiteral("File1")), ProjectPath());
    // The file on disk names the model library by its bare name.
    EXPECT_TRUE(UnpackProject(ReadAll(ProjectPath())).contains(QStringLiteral("<HardwareFile>NX20.so</HardwareFile>")));
}

// Writes a project with one centre and reads it back with another, checking the raw XML in
// between. That catches a format change which the writer and the reader would both follow and a
// plain round trip would miss.
TEST_F(ProjectTest, SaveAndOpenRoundTripWithPassword)
{
    const QString path = dir.filePath("Round/Round.tprj");
    QDir().mkpath(dir.filePath("Round"));
    tagProjEnvironment env;
    env.askPassword = [this](const QString& w, QString& t) { return AskPassword(w, t); };
    QList<tagFileProp> written;
    {
        // The writing centre lives only in this block. A centre that has a project open can lock
        // its file and make a second load fail, so it is gone before the reading one starts.
        CProjCenter pc;
        pc.SetEnvironment(env);
        // The description carries angle brackets, an ampersand, quotes and Chinese characters, so
        // it comes back equal only if both the XML escaping and the UTF-16 encoding hold.
        // DefaultEditor is 1 here, unlike the 0 in ProjectXml, so a value that was dropped on the
        // way would show.
        pc.SetProjectInfo(QStringLiteral("NX20"), QStringLiteral("压机 <&> \"line\""), g_fGetConfigPath() + "/NX20.so", 1);
        pc.SetProjectPath(path);
        ASSERT_TRUE(pc.CreateDefaultFiles(TRUE));
        tagFileProp f;
        pc.GetFile(2, f);
        f.strAuthor = QStringLiteral("王工");
        // The line break checks that a multi-line description survives; the list comparison after
        // loading covers it together with the author.
        f.strDesc = QStringLiteral("第一行\n第二行");
        pc.UpdateFile(&f, TRUE);
        pc.SetPassword(QStringLiteral("Pa$$w0rd"));
        // Without a bound model the CPU version stays empty, which a reader refuses: give one.
        env.cpuVersion = [] { return QStringLiteral("V1.82"); };
        // The environment is handed over again because cpuVersion was filled in after the first
        // hand-over. The project information is then set once more with the same description and
        // library, before the save that needs the version.
        pc.SetEnvironment(env);
        pc.SetProjectInfo(QStringLiteral("NX20"), pc.GetDescription(), pc.GetModelLibPath(), 1);
        ASSERT_TRUE(pc.SaveProject());
        written = pc.GetFileList();
    }
    const QByteArray file = ReadAll(path);
    const QString xml = UnpackProject(file);
    ASSERT_FALSE(xml.isEmpty()) << "length word and raw DEFLATE of UTF-16LE";
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version='1.0' encoding='UTF-16'?><project id=\"pbkdf2-sha256$")));
    QStringList order;
    // Matches opening tags only: a closing tag has a slash and the XML declaration a question mark
    // straight after the bracket, and escaped text contains no bare bracket.
    QRegularExpression tag(QStringLiteral("<(\\w+)[ >/]"));
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const QString name = it.next().captured(1);
        // Neighbouring equal names are folded into one, so the ten file records give a single
        // "file" at the end of the list, and the order can be compared without depending on the
        // number of records.
        if (name != QLatin1String("project") && (order.isEmpty() || order.last() != name))
            order << name;
    }
    EXPECT_EQ(order, (QStringList{"Version", "ProjectDesc", "DefaultEditor", "GCMModal", "CPUVersion", "Capbility",
                                  "MaxFileID", "MaxSubID", "MaxIntID", "HardwareFile", "file"}));
    // Base64 is the form in which earlier projects keep the password. It can be turned back into
    // the text, so neither it nor the plain password may show up in the XML.
    CBase64Coder b64;
    b64.Encode(QStringLiteral("Pa$$w0rd"));
    EXPECT_FALSE(xml.contains(b64.EncodedMessage())) << "no reversible form of the password";
    EXPECT_FALSE(xml.contains(QStringLiteral("Pa$$w0rd")));

    // Loading takes the scripted password out of this queue. An empty queue afterwards is
    // therefore the proof that the reader really asked.
    passwords = {QStringLiteral("Pa$$w0rd")};
    CProjCenter back;
    back.SetEnvironment(env);
    int version = 300;
    ASSERT_TRUE(back.LoadProject(path, version));
    EXPECT_EQ(version, 300);
    EXPECT_TRUE(passwords.empty()) << "the password was asked";
    // Compares whole records, not just ids, so the edited author and description of record 2 are
    // covered as well.
    EXPECT_EQ(back.GetFileList(), written);
    EXPECT_EQ(back.GetDescription(), QStringLiteral("压机 <&> \"line\""));
    EXPECT_EQ(back.GetDefaultEditor(), 1);
    EXPECT_EQ(back.GetNextFileID(), 11);
    EXPECT_TRUE(back.CheckPassword(QStringLiteral("Pa$$w0rd")));
    EXPECT_FALSE(back.IsModified());
    // Not modified: saving writes nothing.
    const QByteArray before = ReadAll(path);
    back.Close();
    // With the file gone, a skipped write becomes visible: SaveProject reports success, yet
    // nothing appears at the path. The bytes were read beforehand so that the file can be put
    // back.
    QFile::remove(path);
    EXPECT_TRUE(back.SaveProject());
    EXPECT_FALSE(QFile::exists(path));
    WriteAll(path, before);
}

// Table of damaged, outdated and protected project files. Besides the result, each row fixes the
// exact messages in their order, so a load that fails for the wrong reason is caught too.
TEST_F(ProjectTest, ReadingFailures)
{
    const QString folder = dir.filePath("F");
    QDir().mkpath(folder + "/POUS");
    const QString path = folder + "/F.tprj";
    const QByteArray good = PackProject(ProjectXml());
    // Made once and shared by the password rows. The right password is "right" in both the current
    // verifier and the Base64 form, so the same typed text has to open either kind.
    const QString hash = g_MakePasswordVerifier(QStringLiteral("right"));
    CBase64Coder legacy;
    legacy.Encode(QStringLiteral("right"));
    // The damaged rows start from the good file. Byte 0 less 8 makes the length word claim less
    // than the stream holds, which is refused; byte 1 plus one makes it claim more than the text
    // has, which still loads. Likewise "300abc" is read as 300, while 301, 0 and an empty version
    // are refused.
    struct Case {
        const char* what;
        QByteArray file;
        // What the user types at the password question. The text "\x01" plays the cancelled
        // dialog, whose row expects a failed load with no message at all, unlike a wrong password,
        // which is reported.
        std::deque<QString> typed;
        // Answers to message boxes, here needed for the upgrade question of older versions. That
        // question comes before the password: version 236 with a wrong password yields 62817 and
        // then 63364.
        std::vector<int> answers;
        bool ok;
        // The version found in the file, not the current one: an accepted 23 comes back as 23. It
        // is compared only for rows that load, so the 0 in failing rows has no effect.
        int version;
        std::vector<UINT> messages;
    } cases[] = {
        {"good", good, {}, {}, true, 300, {}},
        {"length word without constant", PackProject(ProjectXml(), 0), {}, {}, true, 300, {}},
        {"short length word", good.left(3), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"truncated stream", good.left(good.size() - 10), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"stream longer than the length", [&] { QByteArray b = good; b[0] = char(b[0] - 8); return b; }(), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"huge length word", QByteArray("\xff\xff\xff\xff", 4) + good.mid(4), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"length word above the text", [&] { QByteArray b = good; b[1] = char(b[1] + 1); return b; }(), {}, {}, true, 300, {}},
        {"not XML", PackProject(QStringLiteral("garbage")), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"300abc", PackProject(ProjectXml(QStringLiteral("300abc"))), {}, {}, true, 300, {}},
        {"newer version", PackProject(ProjectXml(QStringLiteral("301"))), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"no version", PackProject(ProjectXml(QString())), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"old version declined", PackProject(ProjectXml(QStringLiteral("23"))), {}, {IDNO}, false, 0, {62817}},
        {"old version accepted", PackProject(ProjectXml(QStringLiteral("23"))), {}, {IDYES}, true, 23, {62817}},
        {"right password", PackProject(ProjectXml("300", hash)), {"right"}, {}, true, 300, {}},
        {"wrong password", PackProject(ProjectXml("300", hash)), {"wrong"}, {}, false, 0, {63364}},
        {"password cancelled", PackProject(ProjectXml("300", hash)), {"\x01"}, {}, false, 0, {}},
        {"earlier Base64 password", PackProject(ProjectXml("300", legacy.EncodedMessage())), {"right"}, {}, true, 300, {}},
        {"old version still asks", PackProject(ProjectXml("236", hash)), {"wrong"}, {IDYES}, false, 0, {62817, 63364}},
        {"damaged verifier", PackProject(ProjectXml("300", "pbkdf2-sha256$1$x$y")), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"record name with folder", PackProject(ProjectXml("300", {}, "NX20.so", "../MAIN.LD")), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"record name with separator", PackProject(ProjectXml("300", {}, "NX20.so", "sub/MAIN.LD")), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"program name leading out of its folder", PackProject(ProjectXml().replace("Name=\"MAIN\"", "Name=\"../../../x\"")), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"program name with a separator", PackProject(ProjectXml().replace("Name=\"MAIN\"", "Name=\"a\\b\"")), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"monitor table named by a path", PackProject(ProjectXml().replace("Type=\"1\" Kind=\"0\" FileName=\"MAIN.LD\" Name=\"MAIN\"", "Type=\"6\" Kind=\"3\" FileName=\"E.CMT\" Name=\"/tmp/e\"")), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"two records with one id", PackProject(ProjectXml().replace("</project>", "<file ID=\"1\" Type=\"6\" Kind=\"3\" FileName=\"E.CMT\" Name=\"E\"/></project>")), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"version 0", PackProject(ProjectXml(QStringLiteral("0"))), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"negative record id", PackProject(ProjectXml().replace("ID=\"1\"", "ID=\"-1\"")), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"library outside the configuration", PackProject(ProjectXml("300", {}, "../../evil.so")), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
        {"library with a path", PackProject(ProjectXml("300", {}, "/tmp/NX20.so")), {}, {}, false, 0, {IDS_PROJECT_FILE_REFUSED}},
    };
    // Rows share one path, one prompt and one password queue. All three are set afresh for each
    // row, otherwise unused answers of one row would leak into the next.
    for (Case& c : cases) {
        WriteAll(path, c.file);
        prompt->Clear();
        passwords = c.typed;
        for (int a : c.answers)
            prompt->Answer(a);
        tagProjEnvironment env;
        env.askPassword = [this](const QString& w, QString& t) { return AskPassword(w, t); };
        CProjCenter pc;
        pc.SetEnvironment(env);
        int version = 300;
        EXPECT_EQ(bool(pc.LoadProject(path, version)), c.ok) << c.what;
        EXPECT_EQ(prompt->Ids(), c.messages) << c.what;
        if (c.ok) {
            EXPECT_EQ(version, c.version) << c.what;
            // The file holds bare names only. The library is looked up in the configuration
            // folder, and the record path is built from the project folder plus POUS for a type 1
            // record, which is why names containing folders are refused above.
            EXPECT_EQ(pc.GetModelLibPath(), g_fGetConfigPath() + "/NX20.so") << c.what;
            EXPECT_EQ(pc.GetFileList().value(0).strPath, folder + "/POUS/MAIN.LD") << c.what;
        }
    }
}

// The length word comes from the file and proves nothing about the real size. The reader has to
// fail on this file without first reserving the claimed size.
TEST_F(ProjectTest, ALengthWordAloneDoesNotMakeTheReaderTakeTheMemoryItClaims)
{
    // Six bytes: a length word claiming the largest text and an empty DEFLATE stream.
    const quint32 word = quint32(CProjCenter::nMaxTextBytes) + CProjCenter::nLengthConstant;
    const QString path = dir.filePath("B.tprj");
    WriteAll(path, QByteArray(reinterpret_cast<const char*>(&word), 4) + QByteArray::fromHex("0300"));
    struct rusage before, after;
    // ru_maxrss is the highest resident size the process has reached so far, in KiB on Linux. It
    // does not fall again when memory is freed, so a short-lived large buffer still shows up in
    // the difference.
    getrusage(RUSAGE_SELF, &before);
    CProjCenter pc;
    int version = 300;
    EXPECT_FALSE(pc.LoadProject(path, version));
    getrusage(RUSAGE_SELF, &after);
    // The limit of 64 * 1024 KiB is 64 MiB of growth, which leaves room for ordinary noise.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64l * 1024) << "peak grew by " << (after.ru_maxrss - before.ru_maxrss) << " KiB";
}

// Ids and counters are counted on from the stored values. 2147483647 is the largest 32-bit int,
// and adding one to it would overflow, so such a file is turned away at loading instead of failing
// later when a record is made.
TEST_F(ProjectTest, IdsAndCountersWithoutRoomToCountOnAreRefused)
{
    const QString folder = dir.filePath("N");
    QDir().mkpath(folder + "/POUS");
    const QString path = folder + "/N.tprj";
    // Each row replaces one piece of the valid XML; the first row replaces a piece by itself and
    // so checks the unchanged text.
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        bool ok;
    } cases[] = {
        {"usual ids", "<MaxFileID>2<", "<MaxFileID>2<", true},
        {"large next id", "<MaxFileID>2<", "<MaxFileID>100000<", true},
        {"record id at the top", "ID=\"1\"", "ID=\"2147483647\"", false},
        {"next id at the top", "<MaxFileID>2<", "<MaxFileID>2147483647<", false},
        {"subroutine count at the top", "<MaxSubID>0<", "<MaxSubID>2147483647<", false},
        {"interrupt count at the top", "<MaxIntID>0<", "<MaxIntID>2147483647<", false},
    };
    for (const Case& c : cases) {
        WriteAll(path, PackProject(ProjectXml().replace(QLatin1String(c.from), QLatin1String(c.to))));
        CProjCenter pc;
        int version = 300;
        ASSERT_EQ(bool(pc.LoadProject(path, version)), c.ok) << c.what;
        if (!c.ok)
            continue;
        // Records made after opening take ids above every stored one.
        const int id = pc.CreateFileRecord(emFileLD, emPOUSubroutine);
        EXPECT_GT(id, 1) << c.what;
        pc.CreateFileRecord(emFileLD, emPOUInterrupt);
    }
}

// The file names a library that is not installed, while its stored model is still NX20. The load
// succeeds and ends up with the NX20 library, without any question.
TEST_F(ProjectTest, MissingModelLibraryIsReplacedByAnInstalledOne)
{
    const QString path = dir.filePath("M.tprj");
    WriteAll(path, PackProject(ProjectXml("300", {}, "GONE.so")));
    CProjCenter pc;
    int version = 300;
    ASSERT_TRUE(pc.LoadProject(path, version));
    EXPECT_EQ(pc.GetModelLibPath(), g_fGetConfigPath() + "/NX20.so");
    EXPECT_EQ(pc.GetModelName(), QStringLiteral("NX20")) << "the model the library names";
}

// The reader takes the model from the library the file names (a stale or family name in the
// file gives way to it), and that is the model the user chose and the model list offers.
TEST_F(ProjectTest, StoredModelReadsAsTheModelItsLibraryNames)
{
    // Two rules meet here. If the library exists, its model wins over the stored name: NX21 with
    // NX20.so reads as NX20. If it is missing, the stored name leads to a library: NX61 with
    // GONE.so gives NX60.so. X20 is only part of NX20, so it finds nothing; that project still
    // loads and keeps its own model name and the missing library path.
    const struct {
        const char* stored;
        const char* hardware;
        const char* model;
        const char* library;  // empty: the one named in the file
    } cases[] = {
        {"NX20", "NX20.so", "NX20", ""},
        {"NX21", "NX20.so", "NX20", ""},  // the family name earlier programs wrote back
        {"NX40", "NX40.so", "NX40", ""},
        {"NX41", "NX40.so", "NX40", ""},
        {"NX60", "NX60.so", "NX60", ""},
        {"NX46", "NX46.so", "NX46", ""},
        {"NX24", "NX24.so", "NX24", ""},
        {"NX61", "GONE.so", "NX60", "NX60.so"},  // missing library: found by the family name
        {"NX40", "GONE.so", "NX40", "NX40.so"},
        {"X20", "GONE.so", "X20", "GONE.so"},   // a part of an item names no model
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("M.tprj"));
        QFile::remove(path);
        WriteAll(path, PackProject(ProjectXml("300", {}, QLatin1String(c.hardware))
                                       .replace(QStringLiteral("<GCMModal>NX20<"),
                                                QStringLiteral("<GCMModal>%1<").arg(QLatin1String(c.stored)))));
        CProjCenter pc;
        int version = 300;
        ASSERT_TRUE(pc.LoadProject(path, version)) << c.stored;
        EXPECT_EQ(pc.GetModelName(), QLatin1String(c.model)) << c.stored << " in " << c.hardware;
        // An empty library entry means that the path must still be the one named in the file.
        const QString lib = QLatin1String(*c.library ? c.library : c.hardware);
        EXPECT_EQ(pc.GetModelLibPath(), g_fGetConfigPath() + u'/' + lib) << c.stored;
        pc.Close();
    }
}

// A project keeps the model chosen for it through saving and reopening, and the change-of-model
// dialog finds that model in its list.
TEST_F(ProjectTest, ReopenedProjectKeepsTheChosenModel)
{
    for (const char* model : {"NX20", "NX40", "NX60"}) {
        SCOPED_TRACE(model);
        // The fixture feeds these two values to the next NewProject. A different name per model
        // keeps the projects in separate folders.
        nextModel = QLatin1String(model);
        nextName = QStringLiteral("P") + QLatin1String(model);
        TestApp app(this);
        ASSERT_TRUE(app.NewProject(0, QString(), 0));
        const QString path = ProjectPath(nextName);
        // Two rounds, because a wrong name written by the first save would show only after that
        // file has been read and saved again.
        for (int round = 0; round < 2; ++round) {
            // An unmodified project is not written at all, so without the mark the save would do
            // nothing and the reopened file would still be the one made by NewProject.
            app.GetProjCenter()->SetModified(TRUE);
            ASSERT_TRUE(app.SaveCurrentProject());
            app.CloseProject(FALSE, TRUE);
            app.OpenProject(path);  // no editor is registered here: no program window comes back
            ASSERT_TRUE(app.IsProjectOpen());
            EXPECT_EQ(app.GetProjCenter()->GetModelName(), QLatin1String(model));
            QString shown;
            ASSERT_TRUE(app.GetPLCModel(shown));
            EXPECT_EQ(shown, QLatin1String(model));
            CProjPropertyModel dlg(CProjPropertyModel::emProperties, 0, shown, QString(), path);
            dlg.Init();
            EXPECT_EQ(dlg.m_strModel, QLatin1String(model)) << "selected in the change-of-model dialog";
            EXPECT_TRUE(dlg.ModelNames().contains(shown));
        }
        app.GetProjCenter()->SetModified(FALSE);
        app.CloseProject(FALSE, TRUE);
    }
}

// Saving must be all or nothing: until the new content is complete, the old file stays as it was,
// and the project stays marked as modified so that the user can try again.
TEST_F(ProjectTest, FailedSaveKeepsTheOldFileAndTheModifiedMark)
{
    TestApp app(this);
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    CProjCenter* pc = app.GetProjCenter();
    const QByteArray before = ReadAll(ProjectPath());
    // Marks the project as modified, so that there is something to save, and makes the new content
    // differ from the old. The last comparison relies on that difference.
    pc->SetFileName(2, QStringLiteral("RENAMED_WITH_A_LONG_NAME_TO_GROW_THE_FILE"));
    // A file-size limit makes every write beyond a few bytes fail, as a full disk does.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write returns an error instead, which is what the save has to handle.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops to 16 bytes. The hard limit is kept, because a process without
    // privileges could not raise it again afterwards.
    struct rlimit tiny = {16, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &tiny);
    const BOOL saved = pc->SaveProject();
    // The limit applies to the whole process, including anything the test framework writes to a
    // file. It is lifted before the first check, and the result waits in saved until then.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(ProjectPath()), before);
    EXPECT_TRUE(pc->IsModified());
    // The one file left directly in the project folder is the project itself; the others are in
    // subfolders.
    EXPECT_EQ(QDir(dir.path() + "/Press").entryList(QDir::Files).size(), 1) << "no temporary file left behind";
    // Permission bits do not stop root, so the read-only folder proves something only for other
    // users. Taking away the write right on the folder prevents new files in it, even though the
    // project file itself stays writable.
    if (geteuid() != 0) {
        QFile::setPermissions(dir.path() + "/Press", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(pc->SaveProject());
        QFile::setPermissions(dir.path() + "/Press", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(ReadAll(ProjectPath()), before);
    }
    // Neither failure may leave the centre in a state that blocks a later save.
    EXPECT_TRUE(pc->SaveProject());
    EXPECT_NE(ReadAll(ProjectPath()), before);
    EXPECT_FALSE(pc->IsModified());
}

// Runs the ways one after another on the same modified project. Each is cancelled and has to leave
// the project untouched, which is also what gives the next way its starting point.
TEST_F(ProjectTest, EveryWayOutOfAModifiedProjectAsksOnceAndCancelKeepsAll)
{
    TestApp app(this);
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    // A second project to open, import and recall.
    nextName = QStringLiteral("Other");
    {
        // The second application exists only to write the project Other to disk. Its block ends
        // here so that the file is free again when the cases want to open it.
        TestApp other(this);
        ASSERT_TRUE(other.NewProject(0, QString(), 0));
    }
    // The "new" way gets a name of its own, so that an existing Press folder cannot be what stops
    // it.
    nextName = QStringLiteral("Press2");
    app.GetProjCenter()->SetFileName(2, QStringLiteral("PUMP"));
    const QString open = app.GetProjCenter()->GetProjectPath();
    // The project added last heads the list, so the open one comes first and Other second. The
    // "recent" way has to reach Other, since opening the project that is already open asks
    // nothing.
    app.AddToRecentProjects(ProjectPath("Other"));
    app.AddToRecentProjects(open);
    struct Way {
        const char* what;
        std::function<void()> run;
    } ways[] = {
        {"new", [&] { app.NewProject(0, QString(), 0); }},
        {"open", [&] { app.OpenProject(ProjectPath("Other")); }},
        {"recent", [&] { app.OnOpenRecentProject(57617); }},
        {"close", [&] { app.OnCloseProject(); }},
        {"exit", [&] { app.CanExit(); }},
        {"import", [&] { prompt->AnswerFile(ProjectPath("Other")); app.ImportProject(); }},
    };
    for (const Way& w : ways) {
        prompt->Clear();
        prompt->Answer(IDCANCEL);
        if (std::string(w.what) == "import")
            prompt->AnswerFile(ProjectPath("Other"));
        w.run();
        // Only message boxes count as questions; file dialogs are recorded in the same list and
        // are left out. Comparing the whole list shows that the question came exactly once.
        std::vector<UINT> asked;
        for (const auto& r : prompt->Records())
            if (!r.isFile)
                asked.push_back(r.id);
        if (std::string(w.what) == "import") {
            // The import refuses a project of the current form, saying so: nothing is asked, nothing closes.
            EXPECT_EQ(asked, std::vector<UINT>{IDS_IMPORT_CURRENT_FORMAT}) << w.what;
        } else {
            EXPECT_EQ(asked, std::vector<UINT>{62173}) << w.what;
        }
        // Stops here if a way closed the project, because the checks below go through the open
        // centre.
        ASSERT_TRUE(app.IsProjectOpen()) << w.what;
        EXPECT_EQ(app.GetProjCenter()->GetProjectPath(), open) << w.what;
        EXPECT_TRUE(app.GetProjCenter()->IsModified()) << w.what;
        tagFileProp f;
        app.GetProjCenter()->GetFile(2, f);
        EXPECT_EQ(f.strName, QStringLiteral("PUMP")) << w.what;
    }
    // Opening the open project does nothing, not even a prompt.
    prompt->Clear();
    EXPECT_EQ(app.OpenProject(open), nullptr);
    EXPECT_TRUE(prompt->Records().empty());
    // Yes saves, then the other project opens.
    prompt->Clear();
    prompt->Answer(IDYES);
    app.OpenProject(ProjectPath("Other"));
    EXPECT_EQ(app.GetProjCenter()->GetProjectPath(), ProjectPath("Other"));
    // Loads the first project again from disk with a separate centre. That shows the rename was
    // really saved before the switch, and it works only because the application has let go of that
    // file.
    CProjCenter check;
    int version = 300;
    ASSERT_TRUE(check.LoadProject(open, version));
    tagFileProp f;
    check.GetFile(2, f);
    EXPECT_EQ(f.strName, QStringLiteral("PUMP"));
}

// Covers what has to move along with the project: folders, program files, the data centre's path,
// the recent list and the lock. The old project must remain complete.
TEST_F(ProjectTest, SaveAsIntoANewFolder)
{
    TestApp app(this);
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    const QString oldMain = dir.path() + "/Press/POUS/MAIN.LD";
    // This file belongs to no record of the project, so copying only the recorded files would lose
    // it.
    WriteAll(dir.path() + "/Press/DATA/FastMonitor.MON", "mon");
    prompt->AnswerFile(dir.path() + "/Work/Copy");  // no extension: the folder of the project
    ASSERT_TRUE(app.SaveProject(TRUE));
    const QString newPath = dir.path() + "/Work/Copy/Copy.tprj";
    EXPECT_EQ(app.GetProjCenter()->GetProjectPath(), newPath);
    EXPECT_EQ(app.GetDataManageCenter()->GetProjectPath(), dir.path() + "/Work/Copy");
    for (const char* sub : {"POUS", "DATA", "Release", "Temp", "UpLoad"})
        EXPECT_TRUE(QFileInfo(dir.path() + "/Work/Copy/" + sub).isDir()) << sub;
    EXPECT_EQ(ReadAll(dir.path() + "/Work/Copy/POUS/MAIN.LD"), ReadAll(oldMain));
    EXPECT_EQ(ReadAll(dir.path() + "/Work/Copy/DATA/FastMonitor.MON"), QByteArray("mon"));
    EXPECT_TRUE(QFileInfo(ProjectPath()).isFile()) << "the old project stays";
    EXPECT_EQ(app.GetRecentProjects().value(0), newPath);
    // The check reports a lock held by this same process too, because the lock belongs to the open
    // file and not to the process. That lets one test see both the new lock and the release of the
    // old one.
    EXPECT_TRUE(CProjCenter::IsFileLockedElsewhere(newPath)) << "the lock moved to the new file";
    EXPECT_FALSE(CProjCenter::IsFileLockedElsewhere(ProjectPath()));

    // Onto a folder that holds another project: refused, then cancelled.
    prompt->Clear();
    // Only one file name is queued. After the refusal the dialog comes back without an answer,
    // which counts as cancelling and ends the save with a single message.
    prompt->AnswerFile(dir.path() + "/Press/Third.tprj");
    EXPECT_FALSE(app.SaveProject(TRUE));
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62780}));
    // Onto its own file: in use.
    prompt->Clear();
    prompt->AnswerFile(newPath);
    EXPECT_FALSE(app.SaveProject(TRUE));
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62914}));
}

// The earlier form is plain UTF-8 XML, without length word or compression, and its programs carry
// another header. The import has to convert both and write a project of the current version into a
// new folder, leaving it closed if the user says so.
TEST_F(ProjectTest, ImportOfAnEarlierProjectRewritesProgramHeaders)
{
    const QString src = dir.filePath("Old");
    QDir().mkpath(src + "/POUS");
    QDir().mkpath(src + "/DATA");
    CBase64Coder pw;
    pw.Encode(QStringLiteral("old"));
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><project id=\"%1\"><Version>236</Version>"
                                       "<ProjectDesc>旧</ProjectDesc><DefaultEditor>0</DefaultEditor><GCMModal>kr52</GCMModal>"
                                       "<CPUVersion>V1</CPUVersion><Capbility>0</Capbility><MaxFileID>3</MaxFileID>"
                                       "<MaxSubID>0</MaxSubID><MaxIntID>0</MaxIntID><HardwareFile>KR52.dll</HardwareFile>"
                                       "<file ID=\"1\" Type=\"1\" Kind=\"0\" FileName=\"MAIN.LD\" Name=\"MAIN\" Number=\"0\"/>"
                                       "<file ID=\"2\" Type=\"6\" Kind=\"3\" FileName=\"EMT_1.CMT\" Name=\"EMT_1\"/></project>")
                            .arg(pw.EncodedMessage());
    WriteAll(src + "/Old.tprj", xml.toUtf8());
    // Two old headers in one file, the second at the very end, and one cut short.
    QByteArray header1 = "Strovik" + QByteArray(117, 'a') + "\x07";
    // An old header is 125 bytes: a 7-byte marker, 117 bytes of filler and one last byte. The two
    // differ in filler and last byte, which shows that the filler is dropped and the last byte
    // carried over.
    QByteArray header2 = "Strovik" + QByteArray(117, 'b') + "\x02";
    const QByteArray program = "lead" + header1 + "body1" + header2 + "tail" + QByteArray("Strovik-short");
    WriteAll(src + "/POUS/MAIN.LD", program);
    WriteAll(src + "/DATA/EMT_1.CMT", "plain table");
    // A new header takes 27 bytes: 11 bytes ending in the carried-over byte, then 16 bytes of
    // 0xFF. The length 11 is given explicitly because the text contains zero bytes that would
    // otherwise end it early. The marker at the very end has too few bytes behind it for a header
    // and stays as it is, as do the bytes between headers.
    const QByteArray expect = "lead" + QByteArray("\x06\x00PGPROJ\x64\x00\x07", 11) + QByteArray(16, char(0xFF)) + "body1" +
                              QByteArray("\x06\x00PGPROJ\x64\x00\x02", 11) + QByteArray(16, char(0xFF)) + "tail" +
                              QByteArray("Strovik-short");

    TestApp app(this);
    nextName = QStringLiteral("Imported");
    prompt->AnswerFile(src + "/Old.tprj");
    prompt->Answer(IDNO);  // do not open it
    ASSERT_TRUE(app.ImportProject());
    EXPECT_FALSE(app.IsProjectOpen());
    const QString target = dir.path() + "/Imported";
    EXPECT_EQ(ReadAll(target + "/POUS/MAIN.LD"), expect);
    // Only programs are rewritten; a table file has to arrive byte for byte.
    EXPECT_EQ(ReadAll(target + "/DATA/EMT_1.CMT"), QByteArray("plain table"));
    EXPECT_EQ(prompt->Ids().back(), 63381u);

    // The password of the earlier project still opens the imported one, although its Base64 form
    // must be gone from the new file.
    passwords = {QStringLiteral("old")};
    CProjCenter pc;
    tagProjEnvironment env;
    env.askPassword = [this](const QString& w, QString& t) { return AskPassword(w, t); };
    pc.SetEnvironment(env);
    // Starts at 0, so the 300 can only have come from the imported file.
    int version = 0;
    ASSERT_TRUE(pc.LoadProject(target + "/Imported.tprj", version));
    EXPECT_EQ(version, 300);
    EXPECT_EQ(pc.GetModelName(), QStringLiteral("NX20")) << "the model of the NX20 library";
    EXPECT_EQ(pc.GetFileList().size(), 2);
    EXPECT_FALSE(UnpackProject(ReadAll(target + "/Imported.tprj")).contains(pw.EncodedMessage()));

    // Other models are refused with their name.
    WriteAll(src + "/Old.tprj", QString(xml).replace("kr52", "ZX9").toUtf8());
    prompt->Clear();
    prompt->AnswerFile(src + "/Old.tprj");
    EXPECT_FALSE(app.ImportProject());
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{63379}));
    bool named = false;
    // The id alone would not show that the message tells the user which model was refused, so its
    // text is searched as well.
    for (const auto& r : prompt->Records())
        named |= r.id == 63379 && r.text.contains("ZX9");
    EXPECT_TRUE(named);
}

// The lock is the only thing that differs between the two checks at the end: it is held while the
// project is open and given up by CloseProject.
TEST_F(ProjectTest, ASecondInstanceCannotOpenTheSameProject)
{
    TestApp first(this);
    ASSERT_TRUE(first.NewProject(0, QString(), 0));
    first.SaveCurrentProject();
    TestApp* second = nullptr;
    {
        // The application object is single; the second instance is a second project centre
        // in another process in real use, a second centre here (the lock is per open file).
        CProjCenter other;
        int version = 300;
        // Needs no scripted answer: the project has no password and the current version, so the
        // lock is what makes the load fail.
        EXPECT_FALSE(other.LoadProject(ProjectPath(), version));
    }
    (void)second;
    QString out;
    EXPECT_TRUE(CProjCenter::IsFileLockedElsewhere(ProjectPath()));
    first.CloseProject(FALSE, TRUE);
    EXPECT_FALSE(CProjCenter::IsFileLockedElsewhere(ProjectPath()));
}

// Opens a project of version 10 and accepts the upgrade, then declines it for version 20.
// Accepting both adds the missing records and writes the file in the current version at once.
TEST_F(ProjectTest, UpgradeOfVersion20AddsTheElementUsageTable)
{
    const QString folder = dir.filePath("V20");
    QDir().mkpath(folder + "/POUS");
    QDir().mkpath(folder + "/DATA");
    WriteAll(folder + "/POUS/MAIN.LD", gorlen::EmptyProgram(1, 0));
    WriteAll(folder + "/V20.tprj", PackProject(ProjectXml("10")));
    TestApp app(this);
    app.CreateDocTemplates();
    prompt->Answer(IDYES);
    app.OpenProject(folder + "/V20.tprj");
    ASSERT_TRUE(app.IsProjectOpen());
    std::vector<int> types;
    for (const tagFileProp& f : app.GetProjCenter()->GetFileList())
        types.push_back(f.nType);
    // Type 1 is the program that was there before. The upgrade appends types 8 and 10, which a new
    // project has from the start as its records 10 and 9.
    EXPECT_EQ(types, (std::vector<int>{1, 8, 10}));
    EXPECT_TRUE(UnpackProject(ReadAll(folder + "/V20.tprj")).contains("<Version>300</Version>"));
    // Declining the upgrade leaves no project open.
    app.CloseProject(FALSE, TRUE);
    // The file now holds version 300 from the first half, so an old one is written again to bring
    // the question back.
    WriteAll(folder + "/V20.tprj", PackProject(ProjectXml("20")));
    prompt->Clear();
    prompt->Answer(IDNO);
    EXPECT_EQ(app.OpenProject(folder + "/V20.tprj"), nullptr);
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62817, 62204}));
    // OpenProject also returns nullptr when the project is already open, so the null result alone
    // does not prove that nothing is open.
    EXPECT_FALSE(app.IsProjectOpen());
}
