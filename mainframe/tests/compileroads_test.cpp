// The pending task that a compile's completion continues with, and the compile commands of the
// main window without editors.
#include "frametestutil.h"
#include "app/panes/outputbar.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "mainframe/compilecmds.h"
#include "platform/testing/testutil.h"
#include <QDir>
#include <QFile>
#include <utility>

using namespace frametest;

namespace {

// The later roads replaced by recorders.
class CRecordingFrame : public CMainFrame {
public:
    void StartDownload() override
    {
        roads << QStringLiteral("download");
        m_nPendingTask = 0;
    }
    void BeginMonitoring() override { roads << QStringLiteral("monitor"); }
    void ComparePlcProgram() override { roads << QStringLiteral("compare"); }
    void WritePackage() override
    {
        roads << QStringLiteral("package");
        m_nPendingTask = 0;
    }
    void LoadUploadedProject() override { roads << QStringLiteral("upload"); }
    QStringList roads;
};

struct CRecordingFrames : IMainFrameFactory {
    CMainFrameServices* CreateMainFrame() override { return new CRecordingFrame; }
};

struct CompileRoads : FrameFixture {
    CRecordingFrames recordingFrames;
    void SetUp() override
    {
        FrameFixture::SetUp();
        frameFactory = &recordingFrames;
        StartApp();
        ASSERT_TRUE(NewProject());
    }
    CRecordingFrame* Frame() const { return static_cast<CRecordingFrame*>(frame); }
    QStringList CompilePage() const
    {
        QStringList lines;
        CErrorCenter* ec = CErrorCenter::Instance();
        for (int i = 0; i < ec->GetPageCount(emPageCompile); ++i) {
            tagErrorMessage m;
            ec->GetMessageW(i, emPageCompile, m);
            lines << (m.strCode.isEmpty() ? m.strText : m.strCode);
        }
        return lines;
    }
    bool WaitIdle() { return testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000); }
};

}  // namespace

TEST_F(CompileRoads, CompletionContinuesThePendingTask)
{
    struct Case {
        int task;
        LPARAM failed;
        bool online;
        const char* road;  // "" for none
    };
    const Case cases[] = {
        {emTaskDownload, 0, false, "download"}, {emTaskDownload, 1, false, ""},  // no earlier compile: nothing to send
        {emTaskDownload, 0, true, "download"},  {emTaskDownload, 1, true, ""},
        {emTaskMonitor, 0, false, "monitor"},   {emTaskMonitor, 1, false, ""},
        {emTaskCompare, 0, false, "compare"},   {emTaskCompare, 1, false, ""},
        {emTaskPackage, 0, false, "package"},   {emTaskPackage, 1, false, ""},
        {emTaskCompile, 0, false, ""},          {emTaskCompile, 1, false, ""},
        {emTaskToLD, 0, false, ""},             {emTaskNone, 0, false, ""},
        {emTaskUpload, 0, false, ""},  // no upload's hidden folder under way: nothing to load
    };
    for (const Case& c : cases) {
        Frame()->roads.clear();
        frame->m_nPendingTask = c.task;
        frame->m_nOnlineModify = c.online ? 1 : 0;
        EXPECT_TRUE(frame->IsCommBusy() || c.task == 0);
        SendMessage(frame->GetSafeHwnd(), WM_COMPILE_DONE, emCmpProject, c.failed);
        EXPECT_EQ(Frame()->roads.join(u','), QString::fromLatin1(c.road)) << c.task << ' ' << c.failed << ' ' << c.online;
        EXPECT_EQ(frame->m_nPendingTask, 0) << c.task << ' ' << c.failed;
        EXPECT_TRUE(app->IsProjectOpen());
    }
    frame->m_nOnlineModify = 0;
    // A failed compile with the files of an earlier compile of this project (its record beside
    // them): they go only when the user says so to the question that names the errors (No is its
    // default). Files without that record are no earlier compile of this project: nothing is asked
    // and nothing goes.
    const QString release = app->GetDataManageCenter()->GetProjectPath() + QStringLiteral("/Release");
    ASSERT_TRUE(QDir().mkpath(release));
    QFile ucd(release + QStringLiteral("/PLCAPP.UCD"));
    ASSERT_TRUE(ucd.open(QIODevice::WriteOnly));
    ucd.close();
    CErrorCenter::Instance()->ClearMessage(emPageCompile);
    (*prompt)->Clear();
    frame->m_nPendingTask = emTaskDownload;
    Frame()->roads.clear();
    SendMessage(frame->GetSafeHwnd(), WM_COMPILE_DONE, emCmpProject, 1);
    EXPECT_TRUE((*prompt)->Ids().empty());
    EXPECT_TRUE(Frame()->roads.isEmpty());
    tagCompileRecord record = compilerecord::Start(frame->ProjectNow());
    record.outputs = compilerecord::DigestOutputs(release);
    ASSERT_TRUE(compilerecord::Write(frame->ProjectNow().folder, record));
    for (const auto& [answer, road] : {std::pair{0, ""}, std::pair{int(IDNO), ""}, std::pair{int(IDYES), "download"}}) {
        (*prompt)->Clear();
        if (answer)
            (*prompt)->Answer(answer);
        Frame()->roads.clear();
        frame->m_nPendingTask = emTaskDownload;
        SendMessage(frame->GetSafeHwnd(), WM_COMPILE_DONE, emCmpProject, 1);
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{64921}) << answer;
        EXPECT_EQ(Frame()->roads.join(u','), QString::fromLatin1(road)) << answer;
        EXPECT_EQ(frame->m_nPendingTask, 0) << answer;
    }
    // A back-translation runs apart from the open project: its failure leaves the project open.
    Frame()->roads.clear();
    frame->m_nPendingTask = emTaskUpload;
    SendMessage(frame->GetSafeHwnd(), WM_COMPILE_DONE, emCmpUpload, 1);
    EXPECT_TRUE(Frame()->roads.isEmpty());
    EXPECT_TRUE(app->IsProjectOpen());
    EXPECT_EQ(frame->m_nPendingTask, 0);
}

TEST_F(CompileRoads, CompileCommandsFollowTheActiveWindow)
{
    // No window: the page is shown and cleared, nothing runs.
    frame->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(frame->GetActiveChild());
    auto* old = new tagErrorMessage;
    old->strText = QStringLiteral("old line");
    old->nPage = emPageCompile;
    CErrorCenter::Instance()->AddMessage(old);
    frame->Router().Route(ID_PLC_COMPILE);
    EXPECT_EQ(frame->m_nPendingTask, 0);
    EXPECT_TRUE(CompilePage().isEmpty());

    // The data block's window: its compile writes the data block alone.
    int dbId = -1;
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.nType == emFileDB)
            dbId = f.nID;
    ASSERT_GE(dbId, 0);
    std::unique_ptr<CDocTemplate> tmpl;
    ASSERT_TRUE(OpenDoc(QStringLiteral("CDBView"), dbId, tmpl));
    const QString release = app->GetDataManageCenter()->GetProjectPath() + QStringLiteral("/Release/");
    frame->Router().Route(ID_PLC_COMPILE);
    EXPECT_EQ(frame->m_nPendingTask, emTaskCompile);
    EXPECT_TRUE(frame->IsCommBusy());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(QFile::exists(release + QStringLiteral("PLCAPP.DB")));
    EXPECT_FALSE(QFile::exists(release + QStringLiteral("PLCAPP.UCD")));
    const QStringList page = CompilePage();
    ASSERT_GE(page.size(), 2) << page.join(u'|').toStdString();
    EXPECT_EQ(page.front(), g_FormatString(62740, {app->GetProjectFileName()}));
    EXPECT_TRUE(Frame()->roads.isEmpty());
    // The window is closed while its template still finds the frame.
    frame->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
