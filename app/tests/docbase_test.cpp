/*
 * Tests CMDIDocBase through small documents whose Serialize handles one string, throws, or reads
 * nothing. The fixture hands a fake frame and fake project records to the application object and
 * fills the global string table; titles, read-only state, subroutine numbers and message texts are
 * checked against these. Questions and errors go to a scripted prompt that supplies the answers
 * and records ids and texts. A test therefore sets up the state, calls the document, and then
 * looks at the prompt, the records or the file as reopened by a second document.
 */
#include "app/framesvc.h"
#include "app/mdidocbase.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace {
struct FakeFrame : CMainFrameServices {
    QWidget* GetWindow() override { return nullptr; }
    bool IsMonitoring() const override { return monitoring; }
    bool IsOnlineModify() const override { return online; }
    bool IsCommBusy() const override { return busy; }
    bool monitoring = false, online = false, busy = false;
};

struct FakeRecords : IProjectRecords {
    struct Rec { QString title; int kind; int number; };
    std::map<int, Rec> recs;
    int saves = 0;
    bool HasFile(int id) const override { return recs.count(id) != 0; }
    // at() throws for an id that has no record, whereas operator[] in SetFileNumber would quietly
    // create one.
    QString GetFileTitle(int id) const override { return recs.at(id).title; }
    int GetFileKind(int id) const override { return recs.at(id).kind; }
    int GetFileNumber(int id) const override { return recs.at(id).number; }
    void SetFileNumber(int id, int n) override { recs[id].number = n; }
    // A fixed answer, so a test can tell a renumbered routine by its number 3.
    int FindFreeSubroutineNumber() const override { return 3; }
    // The comma expression counts the call and then reports success.
    bool SaveProjectFile() override { return ++saves, true; }
};

// A document holding one string.
struct TextDoc : CMDIDocBase {
    QString text;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << text;
        else
            ar >> text;
    }
};

struct DocBaseTest : ::testing::Test {
    CStrovikApp app;
    FakeFrame frame;
    FakeRecords records;
    QTemporaryDir dir;
    void SetUp() override
    {
        app.SetMainFrame(&frame);
        app.SetProjectRecords(&records);
        CStringTable zh;
        zh.Set(61443, "无标题");
        zh.Set(61697, "无法打开文档。");
        zh.Set(61699, "是否保存对 %s 的更改?");
        zh.Set(62203, "所选工程的文件版本高于当前软件，请先升级软件");
        zh.Set(63109, "该文件不可写入，无法保存：\n%s");
        g_SetStringTables(zh, {});
    }
    // The string tables are global and outlive the fixture, so they are emptied for the next test.
    // The frame pointer is withdrawn while the fake frame still exists: members are destroyed in
    // reverse order, and app, declared first, goes last.
    void TearDown() override
    {
        app.SetMainFrame(nullptr);
        g_SetStringTables({}, {});
    }
};
}

TEST_F(DocBaseTest, TitlesComeFromTheProjectRecord)
{
    records.recs[4] = {"全局变量表", 3, 0};
    TextDoc doc;
    doc.SetFileID(4);
    // The document has a record by now, and the record's title outranks the one given here.
    doc.SetTitle("ignored");
    EXPECT_EQ(doc.GetTitle(), "全局变量表");
    doc.SetModifiedFlag(TRUE);
    doc.UpdateFrameTitle();
    EXPECT_EQ(doc.GetTitle(), "全局变量表 *");
    // GetDocTitle leaves out the " *" that GetTitle adds for a modified document.
    EXPECT_EQ(doc.GetDocTitle(), "全局变量表");
    TextDoc loose;  // no record: the given title stays
    loose.SetTitle("MAIN");
    EXPECT_EQ(loose.GetTitle(), "MAIN");
}

TEST_F(DocBaseTest, ReadOnlyAndCanSaveFollowTheFrameState)
{
    TextDoc doc;
    // Monitoring makes a document read-only unless online modification is on as well. Saving
    // depends on other things: the document must be modified and communication idle, so the second
    // row is read-only and can still be saved, while the fourth is writable but cannot be saved
    // because of the busy flag.
    struct Case { bool mon, online, busy, modified, readOnly, canSave; } cases[] = {
        {false, false, false, true, false, true}, {true, false, false, true, true, true},
        {true, true, false, true, false, true},   {false, false, true, true, false, false},
        {false, false, false, false, false, false},
    };
    for (auto c : cases) {
        frame.monitoring = c.mon;
        frame.online = c.online;
        frame.busy = c.busy;
        doc.SetModifiedFlag(c.modified);
        EXPECT_EQ(bool(doc.IsReadOnly()), c.readOnly);
        EXPECT_EQ(bool(doc.CanSave()), c.canSave);
    }
}

TEST_F(DocBaseTest, SaveModifiedAsksOnceAndHonoursTheAnswer)
{
    CScopedScriptedPrompt prompt;
    const QString path = dir.filePath("a.doc");
    // The temporary QFile closes at the end of the statement and leaves an empty file for the
    // document to save over.
    QFile(path).open(QIODevice::WriteOnly);
    TextDoc doc;
    doc.SetPathName(path);
    doc.text = "hello";
    doc.SetModifiedFlag(TRUE);

    prompt->Answer(IDCANCEL);
    EXPECT_FALSE(doc.SaveModified());
    // No lets the caller go on without saving, and the document stays modified: the next call asks
    // again, which gives the third id in the list below.
    prompt->Answer(IDNO);
    EXPECT_TRUE(doc.SaveModified());
    prompt->Answer(IDYES);
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{61699, 61699, 61699}));
    // The document was given a path but no title, so the question uses text 61443 as its name.
    EXPECT_EQ(prompt->Records()[0].text, "是否保存对 无标题 的更改?");

    // Reading the file through a second document proves that Yes wrote the text, and that loading
    // leaves the modified flag clear.
    TextDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_EQ(back.text, "hello");
    EXPECT_FALSE(back.IsModified());
}

TEST_F(DocBaseTest, SavingAReadOnlyOrMissingFileIsRefused)
{
    CScopedScriptedPrompt prompt;
    const QString path = dir.filePath("ro.doc");
    {
        // The block closes the file, so its content is on disk before the write permission is
        // taken away.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QFile::setPermissions(path, QFile::ReadOwner);
    TextDoc doc;
    doc.SetPathName(path);
    doc.SetModifiedFlag(TRUE);
    if (getuid() != 0) {  // root writes anyway
        EXPECT_FALSE(doc.DoFileSave());
        EXPECT_TRUE(doc.IsModified());
    }
    // A link that leads nowhere is not written through.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere/x.doc"), dir.filePath("dangling.doc")));
    // The modified flag set above still stands here, whether the read-only save was refused or
    // skipped for root. The last check of the test relies on that.
    doc.SetPathName(dir.filePath("dangling.doc"));
    EXPECT_FALSE(doc.DoFileSave());
    ASSERT_FALSE(prompt->Records().empty());
    // Only the last record is examined, because the number of earlier ones depends on whether the
    // read-only save was tried.
    EXPECT_EQ(prompt->Records().back().id, 63109u);
    EXPECT_EQ(prompt->Records().back().text, "该文件不可写入，无法保存：\n" + dir.filePath("dangling.doc"));
    EXPECT_TRUE(doc.IsModified());
}

// A file deleted outside the program while its window holds it: the save writes it anew from
// the window; one whose folder went too is not saved, and the document stays modified.
TEST_F(DocBaseTest, AFileThatVanishedIsWrittenAnew)
{
    CScopedScriptedPrompt prompt;
    const QString path = dir.filePath("gone.doc");
    TextDoc doc;
    // The file is never created beforehand; to the document that is the same as one deleted behind
    // its back.
    doc.text = "kept on the screen";
    doc.SetPathName(path);
    doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_FALSE(doc.IsModified());
    TextDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_EQ(back.text, "kept on the screen");
    EXPECT_TRUE(prompt->Records().empty());

    // This folder does not exist either. A save creates a missing file but not a missing folder,
    // so it fails, reports, and keeps the flag.
    doc.SetPathName(dir.filePath("folder-gone/gone.doc"));
    doc.SetModifiedFlag(TRUE);
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(prompt->Records().empty());
}

TEST_F(DocBaseTest, FirstSaveGivesAProvisionalSubroutineALowNumber)
{
    // Record 12 carries the provisional number 257 and record 13 an ordinary one. With the fake
    // offering 3, the first save turns 257 into 3 and leaves 2 alone.
    records.recs[12] = {"SBR_257", 1, 257};
    records.recs[13] = {"SBR_2", 1, 2};
    const QString path = dir.filePath("sbr.ld");
    QFile(path).open(QIODevice::WriteOnly);
    // A fresh document for each record, so that each save is a first one. Both may share one path,
    // since only the numbers in the records are examined.
    for (int id : {12, 13}) {
        TextDoc doc;
        doc.SetFileID(id);
        doc.SetPathName(path);
        ASSERT_TRUE(doc.DoFileSave());
    }
    EXPECT_EQ(records.recs[12].number, 3);
    EXPECT_EQ(records.recs[13].number, 2);
    EXPECT_EQ(records.saves, 1);  // written at once, and only for the renumbered one
}

// A file that does not open as the document is named with why: zero bytes are read as any
// others (a document with a form of its own refuses them rather than opening empty).
TEST_F(DocBaseTest, OpeningEmptyNewerAndBrokenFilesNamesTheFileAndTheCause)
{
    CScopedScriptedPrompt prompt;
    CStringTable zh;
    zh.Set(IDS_OPEN_DOCUMENT_FAILED, "无法打开文件：\n%s\n原因：%s");
    zh.Set(IDS_FILE_ERR_EMPTY, "文件为空（0 字节）");
    zh.Set(IDS_FILE_ERR_NEWER, "文件由更高版本的软件保存，本版本无法读取");
    zh.Set(IDS_FILE_ERR_NOT_PROGRAM, "文件内容不符合该类文件的格式（文件头不符或数据已损坏）");
    zh.Set(IDS_FILE_ERR_MISSING, "文件不存在");
    zh.Set(IDS_FILE_ERR_IS_FOLDER, "该路径是一个文件夹，不是文件");
    g_SetStringTables(zh, {});
    // Throws whatever the file holds; exception code 2 is what ends up reported as the
    // newer-version cause.
    struct NewerDoc : CMDIDocBase {
        void Serialize(CArchive&) override { throw CFileException(2); }
    };
    // Whatever bytes it is given, kept as they are.
    struct RawDoc : CMDIDocBase {
        // Asks for no bytes, so an empty file gives it no reason to fail, unlike TextDoc, which
        // must find a string.
        void Serialize(CArchive& ar) override { ar.ReadBytes(0); }
    };
    const QString empty = dir.filePath("empty.doc");
    QFile(empty).open(QIODevice::WriteOnly);
    const QString some = dir.filePath("some.doc");
    {
        QFile f(some);
        f.open(QIODevice::WriteOnly);
        f.write("\xFF\xFE\xFF\x09", 4);  // a string that promises more than there is
    }
    const QString folder = dir.filePath("folder.doc");
    QDir().mkpath(folder);
    TextDoc text;
    NewerDoc newer;
    RawDoc raw;
    struct Case {
        const char* what;
        CMDIDocBase* doc;
        QString path;
        const char* cause;  // empty: opens
    } const cases[] = {
        {"empty, a form of its own", &text, empty, "文件为空（0 字节）"},
        {"empty, kept as it is", &raw, empty, ""},
        {"newer", &newer, some, "文件由更高版本的软件保存，本版本无法读取"},
        {"broken", &text, some, "文件内容不符合该类文件的格式（文件头不符或数据已损坏）"},
        {"missing", &text, dir.filePath("nope.doc"), "文件不存在"},
        {"a folder", &text, folder, "该路径是一个文件夹，不是文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty record list, so the ids compared below come from this
        // file alone.
        prompt->Clear();
        const bool opens = QLatin1String(c.cause).isEmpty();
        EXPECT_EQ(c.doc->OnOpenDocument(c.path), opens);
        if (opens) {
            EXPECT_TRUE(prompt->Records().empty());
            continue;
        }
        // Ends the test on a mismatch, because back() on an empty list would be undefined.
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{IDS_OPEN_DOCUMENT_FAILED});
        EXPECT_EQ(prompt->Records().back().text, "无法打开文件：\n" + c.path + "\n原因：" + QString::fromUtf8(c.cause));
    }
}

TEST_F(DocBaseTest, CheckResultTextsNameTheInstruction)
{
    CScopedScriptedPrompt prompt;
    records.recs[20] = {"SBR_1", 1, 1};
    records.recs[21] = {"INT_1", 2, 1};
    TextDoc sub;
    sub.SetFileID(20);
    TextDoc intr;
    intr.SetFileID(21);

    tagCheckResult mainOnly;  // an instruction allowed only in the main program
    mainOnly.m_nClass = 0;
    mainOnly.m_strInstruction = "END";
    QString text;
    // With showBox TRUE the refusal goes two ways: into the caller's string and, word for word the
    // same, into one message box.
    EXPECT_FALSE(sub.GetCheckResultText(mainOnly, TRUE, emStandAlone, text));
    EXPECT_TRUE(text.contains("END")) << text.toStdString();
    EXPECT_TRUE(text.contains("主程序")) << text.toStdString();
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text, text);

    // Class 5 depends on the kind of program: the subroutine (kind 1) may use the instruction, the
    // interrupt routine (kind 2) may not.
    tagCheckResult call;
    call.m_nClass = 5;
    call.m_strInstruction = "CALL";
    // Emptied first, so that the check after the next call proves an allowed instruction writes no
    // text.
    text.clear();
    EXPECT_TRUE(sub.GetCheckResultText(call, FALSE, emStandAlone, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(intr.GetCheckResultText(call, FALSE, emStandAlone, text));
    EXPECT_EQ(text, "CALL指令不能在中断子程序中使用");  // taken as it stands
    EXPECT_EQ(prompt->Records().size(), 1u);          // no box without showBox
}
