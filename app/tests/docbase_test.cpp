#include "app/framesvc.h"
#include "app/mdidocbase.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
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
    QString GetFileTitle(int id) const override { return recs.at(id).title; }
    int GetFileKind(int id) const override { return recs.at(id).kind; }
    int GetFileNumber(int id) const override { return recs.at(id).number; }
    void SetFileNumber(int id, int n) override { recs[id].number = n; }
    int FindFreeSubroutineNumber() const override { return 3; }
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
    doc.SetTitle("ignored");
    EXPECT_EQ(doc.GetTitle(), "全局变量表");
    doc.SetModifiedFlag(TRUE);
    doc.UpdateFrameTitle();
    EXPECT_EQ(doc.GetTitle(), "全局变量表 *");
    EXPECT_EQ(doc.GetDocTitle(), "全局变量表");
    TextDoc loose;  // no record: the given title stays
    loose.SetTitle("MAIN");
    EXPECT_EQ(loose.GetTitle(), "MAIN");
}

TEST_F(DocBaseTest, ReadOnlyAndCanSaveFollowTheFrameState)
{
    TextDoc doc;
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
    QFile(path).open(QIODevice::WriteOnly);
    TextDoc doc;
    doc.SetPathName(path);
    doc.text = "hello";
    doc.SetModifiedFlag(TRUE);

    prompt->Answer(IDCANCEL);
    EXPECT_FALSE(doc.SaveModified());
    prompt->Answer(IDNO);
    EXPECT_TRUE(doc.SaveModified());
    prompt->Answer(IDYES);
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{61699, 61699, 61699}));
    EXPECT_EQ(prompt->Records()[0].text, "是否保存对 无标题 的更改?");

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
    doc.SetPathName(dir.filePath("missing.doc"));
    EXPECT_FALSE(doc.DoFileSave());
    ASSERT_FALSE(prompt->Records().empty());
    EXPECT_EQ(prompt->Records().back().id, 63109u);
    EXPECT_EQ(prompt->Records().back().text, "该文件不可写入，无法保存：\n" + dir.filePath("missing.doc"));
}

TEST_F(DocBaseTest, FirstSaveGivesAProvisionalSubroutineALowNumber)
{
    records.recs[12] = {"SBR_257", 1, 257};
    records.recs[13] = {"SBR_2", 1, 2};
    const QString path = dir.filePath("sbr.ld");
    QFile(path).open(QIODevice::WriteOnly);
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

TEST_F(DocBaseTest, OpeningEmptyNewerAndBrokenFiles)
{
    CScopedScriptedPrompt prompt;
    struct NewerDoc : CMDIDocBase {
        void Serialize(CArchive&) override { throw CFileException(2); }
    };
    const QString empty = dir.filePath("empty.doc");
    QFile(empty).open(QIODevice::WriteOnly);
    const QString some = dir.filePath("some.doc");
    {
        QFile f(some);
        f.open(QIODevice::WriteOnly);
        f.write("\xFF\xFE\xFF\x09", 4);  // a string that promises more than there is
    }
    TextDoc a;
    EXPECT_TRUE(a.OnOpenDocument(empty));  // no serialisation at all
    NewerDoc b;
    EXPECT_FALSE(b.OnOpenDocument(some));
    TextDoc c;
    EXPECT_FALSE(c.OnOpenDocument(some));
    EXPECT_FALSE(c.OnOpenDocument(dir.filePath("nope.doc")));
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62203, 61697, 63324}));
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
    EXPECT_FALSE(sub.GetCheckResultText(mainOnly, TRUE, emStandAlone, text));
    EXPECT_TRUE(text.contains("END")) << text.toStdString();
    EXPECT_TRUE(text.contains("主程序")) << text.toStdString();
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text, text);

    tagCheckResult call;
    call.m_nClass = 5;
    call.m_strInstruction = "CALL";
    text.clear();
    EXPECT_TRUE(sub.GetCheckResultText(call, FALSE, emStandAlone, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(intr.GetCheckResultText(call, FALSE, emStandAlone, text));
    EXPECT_EQ(text, "CALL指令不能在中断子程序中使用");  // taken as it stands
    EXPECT_EQ(prompt->Records().size(), 1u);          // no box without showBox
}
