// The open project's services: the model binding, start-up tables, opening project files and
// programs, the monitor-table menu and the configuration openers.
#include "app/appservices.h"
#include "app/project/faultcodes.h"
#include "app/framesvc.h"
#include "app/project/gvtsymbols.h"
#include "app/mdidocbase.h"
#include "app/project/modelbinding.h"
#include "app/sysblockeditor.h"
#include "app/tests/projtestutil.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/queryer/queryer.h"
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>
#include <functional>
#include <memory>
#include "platform/testing/testpaths.h"

using namespace projtest;

namespace {
using ProjServices = Fixture;

struct StubFrame : CMainFrameServices {
    QWidget window;
    bool monitoring = false;
    bool online = false;
    std::vector<int> closed;
    QWidget* GetWindow() override { return &window; }
    bool IsMonitoring() const override { return monitoring; }
    bool IsOnlineModify() const override { return online; }
    void CloseDocWindow(int id) override { closed.push_back(id); }
};

tagFileProp Record(CStrovikApp& app, int id)
{
    tagFileProp f;
    EXPECT_TRUE(app.GetProjectFile(id, f)) << id;
    return f;
}

// The editors' and tables' services, answered by the test's functions.
struct CPositioner : IProgramPositioner {
    std::function<void(CDocument*, int, int, int, int)> place;
    void PlaceCursor(CDocument* doc, int a, int b, int c, int d) override { place(doc, a, b, c, d); }
};
struct CLocator : IStepLocator {
    std::function<bool(const tagFileProp&, int, int&, int&)> locate;
    bool LocateStep(const tagFileProp& p, int step, int& a, int& b) override { return locate(p, step, a, b); }
};
struct CMonitorEditor : IMonitorTableEditor {
    std::function<bool(CDocument*, const QString&, quint32)> add;
    bool AddElement(CDocument* doc, const QString& name, quint32 type) override { return add(doc, name, type); }
};
struct CConfigEditors : ISystemBlockEditor, IMotionMasterEditor, ICamEditors {
    std::function<int(CDataManageCenter&, int, bool)> systemBlock;
    std::function<int(tagSysBlockInfo*, int, bool)> cam;
    std::function<bool(int record, int channel, WORD& type)> camType;
    int EditSystemBlock(CDataManageCenter& dc, int page, bool editable) override { return systemBlock(dc, page, editable); }
    int EditMotionMaster(tagSysBlockInfo*, bool) override { return 1; }
    int EditCamSheet(tagSysBlockInfo*, bool) override { return 1; }
    int EditCam(tagSysBlockInfo* info, int channel, bool editable) override { return cam(info, channel, editable); }
    bool ReadCamType(const tagSysBlockInfo*, int record, int channel, WORD& type) override
    {
        return camType(record, channel, type);
    }
};

// Closed documents go at the next turn of the event loop.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Verifies one IL line with a verifier; true when accepted.
bool Accepts(ICompileExecuter* v, const QString& line)
{
    tagCheckResult r;
    return v && v->Verify(line, r);
}
}

TEST_F(ProjServices, BindingComesFromTheModelLibrary)
{
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    IHardwareQueryer* hw = app.GetHardwareQueryer();
    ASSERT_NE(hw, nullptr);
    ASSERT_NE(app.GetInstructionQueryer(), nullptr);
    EXPECT_EQ(app.GetDataManageCenter()->GetHardwareQueryer(), hw);
    const CStrovikApp::tagBoundModel* bound = app.GetBoundModel();
    ASSERT_NE(bound, nullptr);
    QString cpu;
    hw->GetCPUVersion(cpu);
    EXPECT_EQ(bound->cpuVersion, cpu);
    EXPECT_EQ(app.GetProjCenter()->GetCPUVersion(), cpu);
    EXPECT_EQ(bound->maxSubroutines, hw->GetMaxSubroutineCount());
    std::map<int, QString> map;
    EXPECT_EQ(bound->hasInterruptMap, hw->GetInterruptMap(map) != FALSE);
    EXPECT_EQ(bound->interrupts.size(), map.size());
    int subs, ints, maxSubs, maxInts;
    app.GetProgramCounts(subs, ints, maxSubs, maxInts);
    EXPECT_EQ(maxSubs, hw->GetMaxSubroutineCount());
    EXPECT_EQ(maxInts, hw->GetMaxIntRoutineCount());
    // The IL words of the model and the capability values reach the editors and the data centre.
    EXPECT_TRUE(app.GetILOperandWords().contains(QStringLiteral("MOV")));
    tagModCharacter caps;
    ASSERT_TRUE(hw->GetModCharacter(caps));
    EXPECT_EQ(app.GetDataManageCenter()->GetCapability(QStringLiteral("CamNumSupport")), caps.Value(u"CamNumSupport"));
    EXPECT_EQ(app.GetDataManageCenter()->GetCapability(QStringLiteral("SFCSupport")), caps.Value(u"SFCSupport"));

    // Both verifiers are the compiler's; the IL verifier knows the project's global variables.
    ICompileExecuter* il = app.GetILVerifier();
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(app.GetILVerifier(), il);
    EXPECT_NE(app.GetDBVerifier(), nullptr);
    EXPECT_TRUE(Accepts(il, QStringLiteral("LD X0")));
    EXPECT_FALSE(Accepts(il, QStringLiteral("LD Start")));
    CGVTItem start;
    start.SetSymbol(QStringLiteral("Start"));
    start.SetAddress(QStringLiteral("X0"));
    start.SetDataType(1);
    app.GetDataManageCenter()->GetGVTList()->Add(start);
    EXPECT_TRUE(Accepts(il, QStringLiteral("LD Start")));
    EXPECT_TRUE(Accepts(il, QStringLiteral("LD start")));
}

TEST_F(ProjServices, FailedBindKeepsTheEarlierBinding)
{
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    IHardwareQueryer* hw = app.GetHardwareQueryer();
    ICompileExecuter* il = app.GetILVerifier();
    const QString lib = app.GetBoundModel()->libraryPath;
    const QStringList words = app.GetILOperandWords();
    QTemporaryDir other;
    QFile::copy(g_fGetConfigPath() + QStringLiteral("/NX40.so"), other.filePath("NX40.so"));
    for (const QString& path : {g_fGetConfigPath() + QStringLiteral("/missing.so"), other.filePath("NX40.so"),
                                QStringLiteral("NX40.so")}) {
        EXPECT_FALSE(app.CreateModelQueryers(path)) << path.toStdString();
        EXPECT_EQ(app.GetHardwareQueryer(), hw);
        EXPECT_EQ(app.GetILVerifier(), il);
        EXPECT_EQ(app.GetBoundModel()->libraryPath, lib);
        EXPECT_EQ(app.GetILOperandWords(), words);
        EXPECT_EQ(app.GetDataManageCenter()->GetHardwareQueryer(), hw);
    }
    // Another model replaces everything, the data centre's queryer included.
    ASSERT_TRUE(app.CreateModelQueryers(g_fGetConfigPath() + QStringLiteral("/NX40.so")));
    EXPECT_NE(app.GetHardwareQueryer(), nullptr);
    EXPECT_EQ(app.GetDataManageCenter()->GetHardwareQueryer(), app.GetHardwareQueryer());
    EXPECT_EQ(app.GetBoundModel()->modelName, app.GetHardwareQueryer()->GetModelName());
    app.CloseProject(FALSE, TRUE);
    EXPECT_EQ(app.GetHardwareQueryer(), nullptr);
    EXPECT_EQ(app.GetILVerifier(), nullptr);
    EXPECT_EQ(app.GetBoundModel(), nullptr);
    EXPECT_TRUE(app.GetILOperandWords().isEmpty());
}

TEST_F(ProjServices, SystemElementListFollowsTheProject)
{
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    CGVTList* elems = app.GetDataManageCenter()->GetSysElemList();
    ASSERT_GT(elems->GetCount(), 0);
    QString table;
    app.GetHardwareQueryer()->GetSysElemTableName(table);
    const QVector<tagSysElem> expected = g_LoadSysElemList(g_SysElemListPath(g_fGetConfigPath(), table), true);
    ASSERT_EQ(elems->GetCount(), expected.size());
    EXPECT_EQ(elems->GetAt(0).GetAddress(), expected[0].strAddress);
    EXPECT_EQ(elems->GetAt(0).GetComment(), expected[0].strComment);
    // Opening the project again fills the list anew (not twice).
    const QString path = app.GetProjectPath();
    app.CloseProject(FALSE, TRUE);
    ASSERT_TRUE(app.OpenProject(path));
    EXPECT_EQ(app.GetDataManageCenter()->GetSysElemList()->GetCount(), expected.size());
    app.LoadSysElemList();
    EXPECT_EQ(app.GetDataManageCenter()->GetSysElemList()->GetCount(), expected.size());
}

TEST_F(ProjServices, StartUpLoadsTheFaultCodesOfTheConfigurationFolder)
{
    {
        TestApp app(this);
        EXPECT_FALSE(app.InitInstance({}));  // no main window in a test: start-up stops after the tables
        EXPECT_FALSE(app.GetFaultCodeTable().GetTypes().isEmpty());
        EXPECT_EQ(app.GetFaultTypeName(150), QStringLiteral("程序错误"));
        QString code = app.GetFaultCodeTable().GetCodes().value(0).strCode, prefix, desc, detail;
        app.LookupFaultCode(code, prefix, desc, detail);
        EXPECT_FALSE(desc.isEmpty());
        app.ExitInstance();
    }
    // A folder without the table: empty tables and no message.
    QTemporaryDir empty;
    g_SetProgramFolder(empty.path());
    prompt->Clear();
    TestApp app(this);
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_TRUE(app.GetFaultCodeTable().GetTypes().isEmpty());
    EXPECT_TRUE(app.GetFaultCodeTable().GetCodes().isEmpty());
    EXPECT_TRUE(app.GetFaultTypeName(150).isEmpty());
    EXPECT_TRUE(prompt->Records().empty());
    app.ExitInstance();
    g_SetProgramFolder(g_TestBinDir());
}

TEST(GVTSymbols, LooksUpTheTableOfTheMoment)
{
    CGVTList list;
    const CGVTList* current = nullptr;
    CGVTSymbolSource src([&] { return current; });
    QString address;
    unsigned type = 0;
    CGVTItem v;
    v.SetSymbol(QStringLiteral("Speed"));
    v.SetAddress(QStringLiteral("D10"));
    v.SetDataType(2);
    list.Add(v);
    EXPECT_FALSE(src.FindGlobal(QStringLiteral("Speed"), address, type));  // no project
    current = &list;
    ASSERT_TRUE(src.FindGlobal(QStringLiteral("SPEED"), address, type));
    EXPECT_EQ(address, QStringLiteral("D10"));
    EXPECT_EQ(type, 2u);
    EXPECT_EQ(src.SymbolOf(QStringLiteral("D10")), QStringLiteral("Speed"));
    EXPECT_TRUE(src.SymbolOf(QStringLiteral("D11")).isEmpty());
    EXPECT_FALSE(src.FindGlobal(QString(), address, type));
}

TEST_F(ProjServices, OpeningProjectFiles)
{
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    int activated = 0, opened = 0;
    QObject::connect(&app, &CStrovikApp::activateDocument, [&] { ++activated; });
    QObject::connect(&app, &CStrovikApp::documentOpened, [&] { ++opened; });
    CDocument* main = app.FindDocumentById(1);
    ASSERT_NE(main, nullptr);  // the new project opened its main program
    // Asking again activates the window and makes nothing new.
    const qsizetype before = app.GetOpenDocuments().size();
    EXPECT_EQ(app.OpenProjectFile(1), main);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(app.GetOpenDocuments().size(), before);

    // Titles: fixed for the tables, the display name for programs.
    CDocument* gvt = app.OpenProjectFile(4);
    ASSERT_NE(gvt, nullptr);
    EXPECT_EQ(gvt->GetTitle(), QStringLiteral("全局变量表"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(qobject_cast<CMDIDocBase*>(gvt)->GetFileID(), 4);
    CDocument* sbr = app.OpenProjectFile(2);
    ASSERT_NE(sbr, nullptr);
    EXPECT_EQ(sbr->GetTitle(), QStringLiteral("SBR_1"));
    // Documents made by type alone carry their fixed titles.
    CDocument* traj = app.OpenProjectFile(3001, emFileTrajectory);
    ASSERT_NE(traj, nullptr);
    EXPECT_EQ(traj->GetTitle(), QStringLiteral("轨迹监控图"));
    EXPECT_EQ(app.OpenProjectFile(3001, emFileTrajectory), traj);

    // Failures: unknown id, no template, missing file.
    prompt->Clear();
    EXPECT_EQ(app.OpenProjectFile(99), nullptr);
    EXPECT_EQ(app.OpenProjectFile(7), nullptr);  // the system block has no document of its own
    const tagFileProp emt = Record(app, 5);
    QFile::remove(emt.strPath);
    EXPECT_EQ(app.OpenProjectFile(5), nullptr);
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62201, 62201, 62800}));
    EXPECT_TRUE(prompt->Records().back().text.contains(emt.strPath));

    // Programs by path; the positioner of the editors gets the place.
    std::vector<std::array<int, 4>> placed;
    CPositioner positioner;
    positioner.place = [&](CDocument* doc, int a, int b, int c, int d) {
        EXPECT_NE(doc, nullptr);
        placed.push_back({a, b, c, d});
    };
    app.Services().Provide<IProgramPositioner>(&positioner);
    EXPECT_TRUE(app.OpenProgram(Record(app, 3).strPath));
    EXPECT_NE(app.FindDocumentById(3), nullptr);
    EXPECT_FALSE(app.OpenProgram(dir.filePath("elsewhere/MAIN.LD")));
    EXPECT_TRUE(app.OpenProgramAt(Record(app, 1).strPath, 4, 2, -1, -1));
    EXPECT_FALSE(app.OpenProgramAt(Record(app, 1).strPath.toLower(), 4, 2, -1, -1));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0], (std::array<int, 4>{4, 2, -1, -1}));
    app.Services().Withdraw<IProgramPositioner>();
    UINT icon = 0;
    EXPECT_EQ(app.GetProgramKind(3, &icon), 2);
    EXPECT_EQ(icon, 361u);
    EXPECT_EQ(app.GetProgramKind(99, &icon), 3);
}

TEST_F(ProjServices, ErrorStepOpensEveryProgramThatHasIt)
{
    nextEditor = 1;  // IL
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 1));
    const int sbr2 = app.AddProjectFile(emPOUSubroutine, emFileLD, FALSE);
    // The step exists in the main program (line 7) and in the second subroutine (line 3); the
    // interrupt routine does not have it.
    std::vector<QString> searched;
    CLocator locator;
    locator.locate = [&](const tagFileProp& p, int step, int& a, int& b) {
        searched.push_back(p.strName);
        b = 99;
        if (step != 120)
            return false;
        if (p.nID == 1)
            return a = 7, true;
        if (p.nID == sbr2)
            return a = 3, true;
        return false;
    };
    std::vector<std::pair<int, int>> placed;
    CPositioner positioner;
    positioner.place = [&](CDocument* doc, int a, int b, int, int) {
        placed.push_back({qobject_cast<CMDIDocBase*>(doc)->GetFileID(), a});
        EXPECT_EQ(b, 0);  // IL programs go to a line
    };
    app.Services().Provide<IStepLocator>(&locator);
    app.Services().Provide<IProgramPositioner>(&positioner);
    for (CDocument* d : app.GetOpenDocuments())
        d->OnCloseDocument();
    FlushDeletes();
    app.GotoProgramStep(120);
    EXPECT_EQ(searched, (std::vector<QString>{"MAIN", "SBR_1", "INT_1", "SBR_2"}));
    EXPECT_EQ(placed, (std::vector<std::pair<int, int>>{{1, 7}, {sbr2, 3}}));
    EXPECT_NE(app.FindDocumentById(sbr2), nullptr);
    EXPECT_EQ(app.FindDocumentById(2), nullptr);
    app.Services().Withdraw<IStepLocator>();
    app.Services().Withdraw<IProgramPositioner>();
}

TEST_F(ProjServices, NewRoutinesTakeTheDefaultEditorsLanguage)
{
    struct Case {
        int editor;
        int expectedType;
    } cases[] = {{0, emFileLD}, {1, emFileIL}, {2, emFileLD}};
    for (const Case& c : cases) {
        nextEditor = c.editor;
        nextName = QStringLiteral("P%1").arg(c.editor);
        TestApp app(this);
        app.CreateDocTemplates();
        ASSERT_TRUE(app.NewProject(0, QString(), c.editor));
        const int id = app.AddProjectFile(emPOUSubroutine, emFileSFC, TRUE);
        const tagFileProp f = Record(app, id);
        EXPECT_EQ(f.nType, c.expectedType) << c.editor;
        EXPECT_TRUE(gorlen::IsProgramFile(ReadAll(f.strPath))) << c.editor;
        EXPECT_NE(app.FindDocumentById(id), nullptr);
        // Removing the file record deletes its file and closes its window.
        StubFrame frame;
        app.SetMainFrame(&frame);
        app.RemoveProjectFile(id);
        EXPECT_FALSE(QFile::exists(f.strPath));
        EXPECT_EQ(app.FindDocumentById(id), nullptr);
        EXPECT_EQ(frame.closed, std::vector<int>{id});
        tagFileProp gone;
        EXPECT_FALSE(app.GetProjectFile(id, gone));
        app.SetMainFrame(nullptr);
    }
}

TEST_F(ProjServices, MonitorTableMenuAndAddingElements)
{
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    std::vector<int> tables = {5};
    for (int i = 0; i < 9; ++i)
        tables.push_back(app.AddProjectFile(emPOUNone, emFileElemMon, FALSE));
    std::unique_ptr<QMenu> menu(app.BuildMonitorTableMenu());
    const QList<QAction*> acts = menu->actions();
    ASSERT_EQ(acts.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(acts[i]->text(), Record(app, tables[size_t(i)]).strName);
        EXPECT_EQ(acts[i]->data().toUInt(), i < 8 ? 33074u + UINT(i) : 0u) << i;
        EXPECT_EQ(acts[i]->isEnabled(), i < 8) << i;
    }
    EXPECT_EQ(app.GetMonitorSlotFile(33075), tables[1]);
    EXPECT_EQ(app.GetMonitorSlotFile(33082), 0xFFFF);

    // A closed table: the file takes the element.
    app.AddToMonitorTable(33075, QStringLiteral("D100"), 2);
    CElemMonData data;
    ASSERT_TRUE(data.OpenFile(Record(app, tables[1]).strPath));
    ASSERT_EQ(data.GetElemMonArray()->GetCount(), 1);
    EXPECT_EQ(data.GetElemMonArray()->GetAt(0).strName, QStringLiteral("D100"));
    EXPECT_EQ(data.GetElemMonArray()->GetAt(0).nDataType, 2u);
    // Commands without a table do nothing.
    const QByteArray first = ReadAll(Record(app, tables[0]).strPath);
    app.AddToMonitorTable(33082, QStringLiteral("X0"), 1);
    app.AddToMonitorTable(0, QStringLiteral("X0"), 1);
    EXPECT_EQ(ReadAll(Record(app, tables[0]).strPath), first);
    // An unreadable table file is not overwritten.
    const QString third = Record(app, tables[2]).strPath;
    WriteAll(third, "garbage");
    app.AddToMonitorTable(33076, QStringLiteral("X0"), 1);
    EXPECT_EQ(ReadAll(third), QByteArray("garbage"));

    // An open table: its document takes the element and shows the modified mark.
    CDocument* doc = app.OpenProjectFile(tables[0]);
    ASSERT_NE(doc, nullptr);
    std::vector<QString> added;
    CMonitorEditor editor;
    editor.add = [&](CDocument* d, const QString& name, quint32) {
        EXPECT_EQ(d, doc);
        added.push_back(name);
        return true;
    };
    app.Services().Provide<IMonitorTableEditor>(&editor);
    app.AddToMonitorTable(33074, QStringLiteral("M8"), 1);
    app.Services().Withdraw<IMonitorTableEditor>();
    EXPECT_EQ(added, std::vector<QString>{QStringLiteral("M8")});
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(ReadAll(Record(app, tables[0]).strPath), first);
    doc->SetModifiedFlag(FALSE);
}

TEST_F(ProjServices, ConfigurationOpenersComputeTheEditability)
{
    TestApp app(this);
    StubFrame frame;
    app.SetMainFrame(&frame);
    // No project: nothing is shown.
    EXPECT_TRUE(app.OpenSystemBlockDlg(0));
    EXPECT_TRUE(prompt->Records().empty());
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    prompt->Clear();

    // Without the configuration editors the user is told; read-only while monitoring.
    EXPECT_TRUE(app.OpenSystemBlockDlg(2));
    frame.monitoring = true;
    EXPECT_EQ(app.OpenCamSettingsSheet(), 1);
    EXPECT_FALSE(app.OpenMotionMasterDlg());
    ASSERT_EQ(prompt->Records().size(), 3u);
    EXPECT_TRUE(prompt->Records()[0].text.endsWith(QStringLiteral(": 系统块")));
    EXPECT_TRUE(prompt->Records()[1].text.endsWith(QStringLiteral(": 电子凸轮（只读）")));

    struct Call {
        int arg;
        bool editable;
    };
    std::vector<Call> calls;
    CConfigEditors editors;
    // Only a confirmed sheet marks the project modified.
    int answer = IDCANCEL;
    editors.systemBlock = [&](CDataManageCenter& dc, int page, bool editable) {
        EXPECT_EQ(&dc, app.GetDataManageCenter());
        calls.push_back({page, editable});
        return answer;
    };
    app.Services().Provide<ISystemBlockEditor>(&editors);
    app.Services().Provide<IMotionMasterEditor>(&editors);
    app.GetDataManageCenter()->SetModifyFlag(FALSE);
    int axes = 0;
    QObject::connect(&app, &CStrovikApp::axisDocumentsChanged, [&] { ++axes; });
    frame.monitoring = false;
    frame.online = true;
    app.OpenSystemBlockDlg(3);
    EXPECT_FALSE(app.GetDataManageCenter()->IsModified());
    frame.online = false;
    answer = IDOK;
    app.OpenSystemBlockDlg(4);
    EXPECT_TRUE(app.GetDataManageCenter()->IsModified());
    EXPECT_TRUE(app.OpenMotionMasterDlg());
    EXPECT_EQ(axes, 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arg, 3);
    EXPECT_FALSE(calls[0].editable);
    EXPECT_EQ(calls[1].arg, 4);
    EXPECT_TRUE(calls[1].editable);
    app.SetMainFrame(nullptr);
}

TEST(CamChannels, RecordAndEditorByCapability)
{
    using A = CStrovikApp;
    struct Case {
        int model, num;
        A::CamRecord record;
    } records[] = {{2, 0, A::emCamVariable}, {2, 8, A::emCamVariable}, {0, 4, A::emCamFixed},
                   {1, 8, A::emCamGraph},    {0, 2, A::emCamNone},      {0, 0, A::emCamNone}};
    for (const Case& c : records)
        EXPECT_EQ(A::GetCamRecordKind(c.model, c.num), c.record) << c.model << "/" << c.num;
    EXPECT_EQ(A::GetCamEditorFor(A::emCamVariable, 0), A::emCamElectronic);
    EXPECT_EQ(A::GetCamEditorFor(A::emCamFixed, 1), A::emCamFlyCut);
    EXPECT_EQ(A::GetCamEditorFor(A::emCamFixed, 7), A::emCamFollowCut);
    EXPECT_EQ(A::GetCamEditorFor(A::emCamGraph, 1), A::emCamGraphEditor);
    EXPECT_EQ(A::GetCamEditorFor(A::emCamNone, 0), A::emCamEditorNone);
}

TEST_F(ProjServices, CamEditorOpensOnlyForAnExistingChannel)
{
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    CDataManageCenter* dc = app.GetDataManageCenter();
    // Without the cam configuration the fixed records are there with type 0 and the user is
    // told that the editor is not available.
    dc->SetCapability(QStringLiteral("CamModelSuppert"), 0);
    dc->SetCapability(QStringLiteral("CamNumSupport"), 4);
    prompt->Clear();
    EXPECT_EQ(app.OpenCamEditor(1), 1);
    EXPECT_EQ(prompt->Records().size(), 1u);

    std::vector<int> opened;
    CConfigEditors editors;
    editors.cam = [&](tagSysBlockInfo*, int ch, bool) {
        opened.push_back(ch);
        return 1;
    };
    // The variable array: two records of types 1 and 2.
    editors.camType = [](int record, int ch, WORD& type) {
        if (record != CStrovikApp::emCamVariable || ch >= 2)
            return false;
        type = WORD(ch + 1);
        return true;
    };
    app.Services().Provide<ICamEditors>(&editors);
    dc->SetCapability(QStringLiteral("CamModelSuppert"), 2);
    EXPECT_EQ(app.OpenCamEditor(1), 1);
    EXPECT_EQ(app.OpenCamEditor(2), 1);
    EXPECT_EQ(app.GetCamType(1), 2);
    EXPECT_EQ(app.GetCamType(5), 0);
    // Four fixed records.
    editors.camType = [](int record, int ch, WORD& type) {
        type = 0;
        return record == CStrovikApp::emCamFixed && ch < 4;
    };
    dc->SetCapability(QStringLiteral("CamModelSuppert"), 0);
    app.OpenCamEditor(3);
    app.OpenCamEditor(4);
    dc->SetCapability(QStringLiteral("CamNumSupport"), 3);
    app.OpenCamEditor(0);
    EXPECT_EQ(opened, (std::vector<int>{1, 3}));
}
