#include "app/projecttree/projecttree.h"
#include "app/projecttree/projecttreecfg.h"
#include "app/projecttree/projecttreehost.h"
#include "app/tests/panetestutil.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include <gtest/gtest.h>

namespace {

// The application as the tree sees it: records in memory, a real data centre, and a log of
// every service the tree asked for.
class CFakeHost : public IProjTreeHost {
public:
    QList<tagFileProp> files;
    CDataManageCenter dc;
    QStringList log;
    int maxSubs = 64, maxInts = 0;
    int nextId = 100;
    bool comm = false, online = false, monitoring = false;
    bool dialogOk = true;
    QSet<int> openable;   // ids OpenProjectFile finds a document for (all when empty)

    tagFileProp* Find(int id)
    {
        for (auto& f : files)
            if (f.nID == id)
                return &f;
        return nullptr;
    }
    void Add(int id, int type, int kind, const QString& name, bool prot = false, int number = -1)
    {
        tagFileProp r;
        r.nID = id, r.nType = type, r.nKind = kind, r.strName = name, r.bProtected = prot, r.nNumber = number;
        r.strPath = QStringLiteral("/p/POUS/%1").arg(name);
        files << r;
    }

    bool IsProjectOpen() override { return true; }
    QList<tagFileProp> GetFiles() override { return files; }
    bool GetFile(int id, tagFileProp& out) override
    {
        if (auto* f = Find(id)) {
            out = *f;
            return true;
        }
        return false;
    }
    QString GetProjectPath() override { return QStringLiteral("/p/Demo.tprj"); }
    QString GetModelName() override { return QStringLiteral("NX20"); }
    CDataManageCenter* GetDataCenter() override { return &dc; }
    QStringList GetGuideNames() override { return {QStringLiteral("PID向导")}; }
    bool IsCommBusy() override { return comm; }
    bool IsOnlineModify() override { return online; }
    bool IsMonitoring() override { return monitoring; }
    void GetProgramCounts(int& subs, int& ints, int& ms, int& mi) override
    {
        subs = ints = 0;
        for (const auto& f : files) {
            subs += f.nKind == emPOUSubroutine;
            ints += f.nKind == emPOUInterrupt;
        }
        ms = maxSubs, mi = maxInts;
    }
    int AddProjectFile(int kind, int type, bool) override
    {
        const int id = nextId++;
        Add(id, type < 0 ? emFileLD : type, kind, QStringLiteral("NEW_%1").arg(id));
        log << QStringLiteral("add %1 %2").arg(kind).arg(type);
        dc.SetModifyFlag(1);
        return id;
    }
    void RemoveProjectFile(int id) override
    {
        files.removeIf([id](const tagFileProp& f) { return f.nID == id; });
        log << QStringLiteral("remove %1").arg(id);
        dc.SetModifyFlag(1);
    }
    bool OpenProjectFile(int id, int type) override
    {
        log << QStringLiteral("open %1 %2").arg(id).arg(type);
        return openable.isEmpty() || openable.contains(id);
    }
    bool SaveCurrentProject() override { log << "save"; return true; }
    bool SaveProjectAs() override { log << "saveas"; return true; }
    bool QuerySaveProject() override { return true; }
    void CloseProject() override { log << "close"; }
    bool SaveProjectFile() override { log << "saveprojectfile"; return true; }
    void SetProjectModified() override { dc.SetModifyFlag(1); }
    QString GetFilePathByType(int) override { return {}; }
    QString BuildFilePath(const tagFileProp& r) override { return QStringLiteral("/p/POUS/%1").arg(r.strName); }
    void UpdateFile(const tagFileProp& r, bool mark) override
    {
        if (auto* f = Find(r.nID))
            *f = r;
        if (mark)
            dc.SetModifyFlag(1);
    }
    void RefreshFilePath(int) override {}
    void SetPassword(const QString&) override { log << "password"; dc.SetModifyFlag(1); }
    void CrossRefRemove(const QString& n) override { log << "xref-remove " + n; }
    void CrossRefRename(const QString& a, const QString& b) override { log << "xref-rename " + a + " " + b; }
    bool RenameFile(const QString& a, const QString& b, QString&) override { log << "rename " + a + " " + b; return true; }
    bool FileExists(const QString& p) override
    {
        for (const auto& f : files)
            if (f.strPath == p)
                return true;
        return false;
    }
    void ChangePlcType() override { log << "changeplc"; }
    void ResetProjectPane() override {}
    void RenameDocWindow(int id, const QString&) override { log << QStringLiteral("renamedoc %1").arg(id); }
    void CloseDocWindow(int id) override { log << QStringLiteral("closedoc %1").arg(id); }
    void GotoLDRow(int row) override { log << QStringLiteral("row %1").arg(row); }
    void SwapDocIds(int a, int b) override { log << QStringLiteral("swap %1 %2").arg(a).arg(b); }
    void RefreshAxisDocs(int skip) override { log << QStringLiteral("axisdocs %1").arg(skip); }
    void RefreshAxisGroupDocs() override { log << "groupdocs"; }
    void RefreshEtherCATDocs() override { log << "ethercatdocs"; }
    void OnCommSettings() override { log << "commsettings"; }
    void ShowInstructionBar() override { log << "instructionbar"; }
    void FocusActiveChild() override {}
    bool RunProjCryptDlg(QString& p) override { p = "x"; return dialogOk; }
    bool RunCryptDlg(const tagFileProp&) override { return dialogOk; }
    bool RunFilePropDlg(tagFileProp& r, bool) override { r.strName = "RENAMED"; return dialogOk; }
    void OpenSystemBlockDlg(int page) override { log << QStringLiteral("sysblock %1").arg(page); }
    void RunCommPortDlg(int port) override { log << QStringLiteral("port %1").arg(port); }
    void RunCanOpenDlg() override { log << "can"; }
    void RunEthernetDlg() override { log << "ethernet"; }
    bool RunModbusLinkDlg(int port) override { log << QStringLiteral("modbus %1").arg(port); return dialogOk; }
    bool RunModbusTcpDlg() override { log << "modbustcp"; return dialogOk; }
    void RunOldCanOpenSheet() override { log << "oldcanopen"; }
    void OpenCamSettingsSheet() override { log << "camsheet"; }
    void OpenCamEditor(int ch) override { log << QStringLiteral("cam %1").arg(ch); }
    bool OpenMotionMasterDlg() override { log << "master"; return dialogOk; }
    void RunEthercatAddDevDlg() override { log << "adddev"; }
    bool RunGuide(const QString& n) override { log << "guide " + n; return true; }
    bool ModifyGuide(const QString& n, const QString&, int) override { log << "modifyguide " + n; return true; }
};

struct ModelValues {
    const char* name;
    std::vector<std::pair<const char*, int>> values;
};

// Model values as the five models' descriptions give them (those the tree reads).
const ModelValues kModels[] = {
    {"NX24", {}},
    {"NX20", {{"EthernetSurport", 1}}},
    {"NX46", {{"CamNumSupport", 4}, {"CamModelSuppert", 1}, {"ModListSupport", 1}}},
    {"NX60", {{"CamNumSupport", 32}, {"CamModelSuppert", 2}, {"EthernetSurport", 1}, {"MotionSupport", 1},
              {"SelfHasCom2", 1}, {"CanOnMain", 2}, {"GraphicMonitor", 1}}},
    // A test model with the eight older cam records (no shipped model has them).
    {"OLDCAM8", {{"CamNumSupport", 8}, {"CamModelSuppert", 1}}},
};

class ProjectTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        panetest::LoadChineseStrings();
        host.Add(1, emFileLD, emPOUMain, "MAIN");
        host.Add(2, emFileGVT, emPOUNone, "GVT");
        host.Add(3, emFileDB, emPOUNone, "DB");
        host.Add(4, emFileSysBlock, emPOUNone, "SYS");
        host.Add(5, emFileElemMon, emPOUNone, "MON_1");
        host.Add(6, emFileCrossRef, emPOUNone, "XREF");
        host.Add(7, emFileElemUsage, emPOUNone, "USAGE");
        host.Add(8, emFileLD, emPOUSubroutine, "SBR_2");
        host.Add(9, emFileLD, emPOUSubroutine, "SBR_1");
        host.Add(10, emFileLD, emPOUInterrupt, "INT_1");
        host.files[0].arrNotes2 = {{4, "note A"}, {9, "note B"}};
    }
    void TearDown() override { g_SetStringTables({}, {}); }
    void UseModel(const char* name)
    {
        host.dc.ClearCapabilities();
        for (const auto& m : kModels)
            if (QLatin1String(m.name) == QLatin1String(name))
                for (const auto& [k, v] : m.values)
                    host.dc.SetCapability(QString::fromLatin1(k), v);
        tree.Build();
        tree.Refresh();
    }
    HTREEITEM Node(const QString& path) { return tree.FindItemByPath(path); }
    QStringList Children(HTREEITEM h)
    {
        QStringList out;
        for (HTREEITEM c : tree.GetChildren(h))
            out << tree.GetItemText(c);
        return out;
    }
    bool Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        tree.OnUpdateCmdUI(ui);
        return ui.m_bEnabled;
    }
    void Select(const QString& path)
    {
        HTREEITEM h = Node(path);
        ASSERT_NE(h, nullptr) << path.toStdString();
        tree.SelectItem(h);
    }
    tagEtherCATCfg EtherCAT()
    {
        tagEtherCATCfg cfg;
        CProjTreeSysBlock(host.dc.GetSysBlockInfoPtr()).LoadEtherCAT(cfg);
        return cfg;
    }

    CFakeHost host;
    CWorkSpaceTreeCtrl tree{&host};
    CScopedScriptedPrompt prompt;
};

const QString P = QStringLiteral("Demo.tprj(NX20)");

TEST_F(ProjectTree, NodeSetPerModel)
{
    struct Row {
        const char* model;
        QStringList comm;
        QStringList project;
    };
    const QStringList common{"程序块", "全局变量表", "数据块", "系统块"};
    const Row rows[] = {
        {"NX24", {"COM0", "COM1"}, common + QStringList{"交叉引用表", "元件监控表", "指令向导", "通讯配置", "PLC连接"}},
        {"NX20", {"COM0", "COM1", "EtherNet"}, common + QStringList{"交叉引用表", "元件监控表", "指令向导", "通讯配置", "PLC连接"}},
        {"NX46", {"COM0", "COM1"},
         common + QStringList{"扩展模块配置", "电子凸轮", "交叉引用表", "元件监控表", "指令向导", "通讯配置", "PLC连接"}},
        {"NX60", {"COM0", "COM1", "COM2", "CAN", "EtherNet", "轴配置", "轴组配置", "EtherCAT"},
         common + QStringList{"电子凸轮", "交叉引用表", "元件监控表", "轨迹监控图", "指令向导", "通讯配置", "PLC连接"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.model);
        UseModel(r.model);
        EXPECT_EQ(Children(Node(P)), r.project);
        EXPECT_EQ(Children(Node(P + "/通讯配置")), r.comm);
        EXPECT_EQ(Children(Node(P + "/系统块")),
                  (QStringList{"保存范围", "输出表", "设置时间", "输入滤波器", "输入点", "高级设置"}));
        EXPECT_EQ(Children(Node(P + "/指令向导")), QStringList{"PID向导"});
    }
    UseModel("NX46");
    EXPECT_EQ(Children(Node(P + "/电子凸轮")), (QStringList{"CAM1", "CAM2", "CAM3", "CAM4"}));
    EXPECT_EQ(tree.GetItemData(Node(P + "/电子凸轮/CAM4")), 3);
    // A model with dynamic cam records shows one node per record, from CAM0.
    CProjTreeSysBlock sb(host.dc.GetSysBlockInfoPtr());
    sb.AddDynamicCam();
    sb.AddDynamicCam();
    UseModel("NX60");
    EXPECT_EQ(Children(Node(P + "/电子凸轮")), (QStringList{"CAM0", "CAM1"}));
    // A slave-only model without Ethernet support still shows the EtherNet node.
    host.dc.ClearCapabilities();
    host.dc.SetCapability("OnlySupportSlave", 1);
    tree.Build();
    EXPECT_NE(tree.FindItemByPath("项目/通讯配置/EtherNet"), nullptr);
}

TEST_F(ProjectTree, EightOlderCamChannels)
{
    UseModel("OLDCAM8");
    EXPECT_EQ(Children(Node(P + "/电子凸轮")), (QStringList{"CAM1", "CAM2", "CAM3", "CAM4", "CAM5", "CAM6", "CAM7", "CAM8"}));
    EXPECT_EQ(tree.GetItemData(Node(P + "/电子凸轮/CAM8")), 7);
    // Each channel opens its editor by index; the node itself opens nothing (no settings sheet).
    Select(P + "/电子凸轮/CAM6");
    host.log.clear();
    EXPECT_EQ(tree.OpenSelected(), CWorkSpaceTreeCtrl::emOpenCamEditor);
    EXPECT_EQ(host.log, QStringList{"cam 5"});
    // Their records have no type to choose.
    for (UINT id : {33137u, 33138u, 33139u}) {
        CCmdUI ui;
        ui.m_nID = id;
        tree.OnUpdateCmdUI(ui);
        EXPECT_FALSE(ui.m_bEnabled) << id;
        EXPECT_EQ(ui.m_nCheck, 0) << id;
    }
    Select(P + "/电子凸轮");
    host.log.clear();
    EXPECT_EQ(tree.OpenSelected(), CWorkSpaceTreeCtrl::emOpenNothing);
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(ProjectTree, ProgramsSortedWithNotesAndImages)
{
    UseModel("NX20");
    EXPECT_EQ(Children(Node(P + "/程序块")), (QStringList{"MAIN", "SBR_1", "SBR_2", "INT_1"}));
    EXPECT_EQ(Children(Node(P + "/程序块/MAIN")), (QStringList{"note A", "note B"}));
    EXPECT_EQ(tree.GetItemData(Node(P + "/程序块/MAIN/note B")), 100009);
    EXPECT_EQ(tree.GetItemImage(Node(P + "/程序块/SBR_1")), 3);
    EXPECT_EQ(tree.GetItemImage(Node(P + "/程序块/INT_1")), 5);
    EXPECT_EQ(tree.GetItemData(Node(P + "/全局变量表")), 2);
    EXPECT_EQ(tree.GetItemData(Node(P + "/系统块/输入点")), 4);
    EXPECT_EQ(Children(Node(P + "/元件监控表")), QStringList{"MON_1"});
    // Case is ignored between names; a protected program loses its notes and shows image 16.
    host.Add(11, emFileLD, emPOUSubroutine, "sbr_a");
    host.Add(12, emFileLD, emPOUSubroutine, "SBR_B");
    host.files[0].bProtected = TRUE;
    tree.Refresh();
    EXPECT_EQ(Children(Node(P + "/程序块")), (QStringList{"MAIN", "SBR_1", "SBR_2", "sbr_a", "SBR_B", "INT_1"}));
    EXPECT_EQ(tree.GetItemImage(Node(P + "/程序块/MAIN")), 16);
    EXPECT_TRUE(Children(Node(P + "/程序块/MAIN")).isEmpty());
    // A removed record's node goes at the next refresh.
    host.files.removeIf([](const tagFileProp& f) { return f.nID == 12; });
    tree.Refresh();
    EXPECT_EQ(Node(P + "/程序块/SBR_B"), nullptr);
}

TEST_F(ProjectTree, InsertUpToTheLimitsAndDelete)
{
    UseModel("NX20");
    host.maxSubs = 3;
    Select(P + "/程序块");
    host.dc.SetModifyFlag(0);
    tree.OnCmdMsg(32921);
    EXPECT_TRUE(host.dc.IsModified());
    EXPECT_EQ(Children(Node(P + "/程序块")).size(), 5);
    tree.OnCmdMsg(32921);   // the fourth subroutine is refused
    ASSERT_FALSE(prompt->Records().empty());
    EXPECT_EQ(prompt->Records().back().id, 62570u);
    EXPECT_EQ(prompt->Records().back().text, QStringLiteral("子程序不能超过 3 个"));
    tree.OnCmdMsg(32922);   // no bound model: no interrupt routine may be added
    EXPECT_EQ(prompt->Records().back().text, QStringLiteral("中断子程序不能超过 0 个"));

    for (int i = 2; i <= 20; ++i)
        tree.OnCmdMsg(33072);
    EXPECT_EQ(Children(Node(P + "/元件监控表")).size(), 20);
    tree.OnCmdMsg(33072);
    EXPECT_EQ(prompt->Records().back().text, QStringLiteral("元件监控表不能超过 20 个"));
    EXPECT_EQ(Children(Node(P + "/元件监控表")).size(), 20);

    // Delete: subroutines after confirmation, also by key while monitoring; main program never.
    host.monitoring = true;
    Select(P + "/程序块/SBR_1");
    EXPECT_FALSE(Enabled(32923));
    prompt->Answer(IDOK);
    tree.OnCmdMsg(32923);
    EXPECT_EQ(Node(P + "/程序块/SBR_1"), nullptr);
    EXPECT_TRUE(host.log.contains("xref-remove SBR_1"));
    host.monitoring = false;
    Select(P + "/程序块/MAIN");
    const auto before = host.files.size();
    prompt->Answer(IDOK);
    tree.OnCmdMsg(32923);
    EXPECT_EQ(host.files.size(), before);
    Select(P + "/交叉引用表/交叉引用表");
    EXPECT_FALSE(Enabled(32923));
}

TEST_F(ProjectTree, RenameProtectAndProperties)
{
    UseModel("NX20");
    Select(P + "/元件监控表/MON_1");
    QString editor;
    ASSERT_TRUE(tree.BeginRename(editor));
    EXPECT_EQ(editor, QStringLiteral("MON_1"));
    bool restart = false;
    EXPECT_FALSE(tree.EndRename(QStringLiteral("MON_1"), restart));
    EXPECT_FALSE(restart);
    tree.EndRename(QString(), restart);
    EXPECT_TRUE(restart);
    EXPECT_EQ(prompt->Records().back().id, 63159u);
    tree.EndRename(QStringLiteral("a/b"), restart);
    EXPECT_TRUE(restart);
    EXPECT_EQ(prompt->Records().back().id, 62787u);
    tree.EndRename(QStringLiteral("MAIN"), restart);   // a file of that name exists
    EXPECT_EQ(prompt->Records().back().id, 63160u);
    host.dc.SetModifyFlag(0);
    EXPECT_TRUE(tree.EndRename(QStringLiteral("Watch"), restart));
    EXPECT_EQ(host.Find(5)->strName, QStringLiteral("Watch"));
    EXPECT_TRUE(host.dc.IsModified());

    // Encrypt: image 16, notes gone; decrypt brings them back at once.
    Select(P + "/程序块/MAIN");
    tree.OnCmdMsg(33086);
    EXPECT_EQ(tree.GetItemImage(Node(P + "/程序块/MAIN")), 16);
    EXPECT_TRUE(Children(Node(P + "/程序块/MAIN")).isEmpty());
    tree.OnCmdMsg(33086);
    EXPECT_EQ(Children(Node(P + "/程序块/MAIN")).size(), 2);

    // Properties: program node also while monitoring, project node only when not busy.
    host.monitoring = true;
    EXPECT_TRUE(Enabled(32925));
    Select(P);
    EXPECT_FALSE(Enabled(32925));
    host.monitoring = false;
    Select(P + "/程序块/SBR_2");
    tree.OnCmdMsg(32925);
    EXPECT_EQ(host.Find(8)->strName, QStringLiteral("RENAMED"));
    EXPECT_TRUE(host.log.contains("rename /p/POUS/SBR_2 /p/POUS/RENAMED"));
    EXPECT_TRUE(host.log.contains("xref-rename SBR_2 RENAMED"));
}

TEST_F(ProjectTree, MenuPerNode)
{
    UseModel("NX60");
    const std::pair<QString, UINT> rows[] = {
        {P, 346},
        {P + "/程序块", 347},
        {P + "/程序块/MAIN", 348},
        {P + "/程序块/MAIN/note A", 348},
        {P + "/全局变量表", 349},
        {P + "/数据块", 349},
        {P + "/系统块", 0},
        {P + "/系统块/输出表", 349},
        {P + "/电子凸轮", 521},
        {P + "/交叉引用表", 0},
        {P + "/交叉引用表/元件浏览表", 349},
        {P + "/元件监控表", 375},
        {P + "/元件监控表/MON_1", 376},
        {P + "/轨迹监控图", 0},
        {P + "/轨迹监控图/轨迹监控图", 349},
        {P + "/指令向导", 0},
        {P + "/指令向导/PID向导", 349},
        {P + "/通讯配置", 348},
        {P + "/通讯配置/COM2", 483},
        {P + "/通讯配置/CAN", 483},
        {P + "/通讯配置/EtherCAT", 484},
        {P + "/通讯配置/轴配置", 488},
        {P + "/通讯配置/轴组配置", 490},
        {P + "/PLC连接", 0},
        {P + "/PLC连接/PLC连接", 349},
    };
    for (const auto& [path, menu] : rows) {
        Select(path);
        EXPECT_EQ(tree.GetMenuId(), menu) << path.toStdString();
    }
    // A right-click on empty space keeps the selection.
    Select(P + "/程序块");
    EXPECT_EQ(tree.ContextMenuFor(nullptr, true), 347u);
    EXPECT_EQ(tree.ContextMenuFor(Node(P + "/数据块"), true), 349u);
    // Entries of the EtherCAT lists.
    tree.SelectItem(Node(P + "/通讯配置/轴配置"));
    tree.OnCmdMsg(33175);
    tree.SelectItem(Node(P + "/通讯配置/轴组配置"));
    tree.OnCmdMsg(33180);
    Select(P + "/通讯配置/轴配置/Axis0");
    EXPECT_EQ(tree.GetMenuId(), 489u);
    Select(P + "/通讯配置/轴组配置/Group0");
    EXPECT_EQ(tree.GetMenuId(), 491u);
    host.dc.SetCapability("CamModelSuppert", 1);
    Select(P + "/电子凸轮");
    EXPECT_EQ(tree.GetMenuId(), 349u);
}

TEST_F(ProjectTree, OpenDispatch)
{
    CProjTreeSysBlock(host.dc.GetSysBlockInfoPtr()).AddDynamicCam();
    host.Add(20, emFileIL, emPOUSubroutine, "GUIDE_257", false, 257);
    UseModel("NX60");
    tagEtherCATCfg cfg;
    cfg.slaves = {{"Drive", {}}};
    CProjTreeSysBlock(host.dc.GetSysBlockInfoPtr()).StoreEtherCAT(cfg);
    tree.BuildSlaveEntries();
    using A = CWorkSpaceTreeCtrl;
    const struct {
        QString path;
        A::EOpenAction action;
        const char* log;
    } rows[] = {
        {P + "/轨迹监控图/轨迹监控图", A::emOpenTrajectory, "open -1 11"},
        {P + "/电子凸轮/CAM0", A::emOpenCamEditor, "cam 0"},
        {P + "/通讯配置/EtherCAT", A::emOpenMaster, "master"},
        {P + "/通讯配置/EtherCAT/0 - Drive", A::emOpenSlave, "open 20000 13"},
        {P + "/系统块/输入点", A::emOpenSysBlockPage, "sysblock 4"},
        {P + "/系统块", A::emOpenSysBlockPage, "sysblock 0"},
        {P + "/PLC连接/PLC连接", A::emOpenLinkSettings, "commsettings"},
        {P + "/通讯配置/COM2", A::emOpenPort, "port 2"},
        {P + "/通讯配置/CAN", A::emOpenPort, "can"},
        {P + "/通讯配置/EtherNet", A::emOpenPort, "ethernet"},
        {P + "/程序块/MAIN/note B", A::emOpenNote, "row 9"},
        {P + "/程序块/SBR_1", A::emOpenFile, "open 9 65535"},
        {P + "/全局变量表", A::emOpenFile, "open 2 65535"},
        {P + "/程序块", A::emOpenNothing, nullptr},
        {P, A::emOpenNothing, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        Select(r.path);
        host.log.clear();
        host.dc.SetModifyFlag(0);
        EXPECT_EQ(tree.OpenSelected(), r.action);
        if (r.log)
            EXPECT_TRUE(host.log.contains(QString::fromLatin1(r.log))) << host.log.join(", ").toStdString();
        else
            EXPECT_TRUE(host.log.isEmpty());
    }
    // Port dialogs mark the project modified whichever button closed them.
    Select(P + "/通讯配置/COM0");
    host.dialogOk = false;
    host.dc.SetModifyFlag(0);
    tree.OpenSelected();
    EXPECT_TRUE(host.dc.IsModified());
    // The link settings refuse while busy.
    host.monitoring = true;
    Select(P + "/PLC连接/PLC连接");
    tree.OpenSelected();
    EXPECT_EQ(prompt->Records().back().id, 63394u);
    host.monitoring = false;
    // A generated IL subroutine asks first; No opens it directly.
    Select(P + "/程序块/GUIDE_257");
    host.log.clear();
    prompt->Answer(IDNO);
    tree.OpenSelected();
    EXPECT_EQ(prompt->Records().back().id, 63284u);
    EXPECT_TRUE(host.log.contains("open 20 65535"));
    prompt->Answer(IDYES);
    tree.OpenSelected();
    EXPECT_TRUE(host.log.contains("modifyguide GUIDE_257"));
    EXPECT_TRUE(host.log.contains("closedoc 20"));
    // A missing slave document is reported; double-clicking the EtherCAT node does not toggle it.
    host.openable = {1};
    Select(P + "/通讯配置/EtherCAT/0 - Drive");
    tree.OpenSelected();
    EXPECT_EQ(prompt->Records().back().id, 64267u);
    EXPECT_TRUE(tree.DoubleClick(Node(P + "/通讯配置/EtherCAT")));
    EXPECT_FALSE(tree.DoubleClick(Node(P + "/通讯配置")));
}

TEST_F(ProjectTree, ConfigurationNodes)
{
    UseModel("NX60");
    Select(P + "/通讯配置/COM1");
    EXPECT_TRUE(Enabled(33151));
    host.dc.SetModifyFlag(0);
    tree.OnCmdMsg(33151);
    EXPECT_EQ(Children(Node(P + "/通讯配置/COM1")), QStringList{"MODBUS配置"});
    EXPECT_FALSE(Enabled(33151));
    EXPECT_TRUE(host.dc.IsModified());
    CProjTreeSysBlock sb(host.dc.GetSysBlockInfoPtr());
    EXPECT_TRUE(sb.GetFlag(CProjTreeSysBlock::nCom1ModbusFlag));
    CModLinkArray& com1 = host.dc.GetSysBlockInfoPtr()->m_linkTables[tagSysBlockInfo::emLinkCom1];
    com1.Add(CMODLINKItem{});
    Select(P + "/通讯配置/COM1/MODBUS配置");
    EXPECT_TRUE(Enabled(33153));
    tree.OnCmdMsg(33153);
    EXPECT_FALSE(sb.GetFlag(CProjTreeSysBlock::nCom1ModbusFlag));
    EXPECT_EQ(com1.GetSize(), 0);
    Select(P + "/通讯配置/COM1");
    EXPECT_TRUE(Enabled(33151));
    // The CAN node offers a configuration only as master.
    Select(P + "/通讯配置/CAN");
    EXPECT_FALSE(Enabled(33151));
    sb.SetCanProtocol(2, 2);
    EXPECT_TRUE(Enabled(33151));
    // Deleting the Ethernet configuration resets every Modbus TCP slave's port to 502.
    Select(P + "/通讯配置/EtherNet");
    tree.OnCmdMsg(33151);
    Select(P + "/通讯配置/EtherNet/以太网配置");
    tree.OnCmdMsg(33153);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(sb.GetModbusTcpPort(k), 502);
    // The configured flags decide the nodes at the next build.
    Select(P + "/通讯配置/COM2");
    tree.OnCmdMsg(33151);
    tree.Build();
    EXPECT_EQ(Children(Node("项目/通讯配置/COM2")), QStringList{"MODBUS配置"});
    EXPECT_TRUE(Children(Node("项目/通讯配置/EtherNet")).isEmpty());
    EXPECT_FALSE(Enabled(33152));
}

TEST_F(ProjectTree, CamConfigurations)
{
    host.dc.SetCapability("CamNumSupport", 2);
    host.dc.SetCapability("CamModelSuppert", 2);
    tree.Build();
    Select("项目/电子凸轮");
    tree.OnCmdMsg(33192);
    tree.OnCmdMsg(33192);
    tree.OnCmdMsg(33192);
    EXPECT_EQ(prompt->Records().back().id, 63450u);
    EXPECT_EQ(Children(Node("项目/电子凸轮")), (QStringList{"CAM0", "CAM1"}));
    Select("项目/电子凸轮/CAM0");
    prompt->Answer(IDOK);
    tree.OnCmdMsg(33193);
    EXPECT_EQ(Children(Node("项目/电子凸轮")), QStringList{"CAM0"});
    // Fixed channels: choosing the type it has asks nothing; another type asks first.
    host.dc.SetCapability("CamNumSupport", 4);
    host.dc.SetCapability("CamModelSuppert", 1);
    tree.Build();
    Select("项目/电子凸轮/CAM2");
    const auto asked = prompt->Records().size();
    tree.OnCmdMsg(33137);
    EXPECT_EQ(prompt->Records().size(), asked);
    prompt->Answer(IDYES);
    tree.OnCmdMsg(33138);
    EXPECT_EQ(prompt->Records().back().id, 63439u);
    EXPECT_EQ(CProjTreeSysBlock(host.dc.GetSysBlockInfoPtr()).GetCamType(1, false), 1);
    CCmdUI ui;
    ui.m_nID = 33138;
    tree.OnUpdateCmdUI(ui);
    EXPECT_EQ(ui.m_nCheck, 1);
}

TEST_F(ProjectTree, DeletingASlaveRenumbersAxesAndDocuments)
{
    UseModel("NX60");
    tagEtherCATCfg cfg;
    cfg.slaves = {{"A", {}}, {"B", {}}, {"C", {}}};
    for (int i = 0; i < 4; ++i) {
        tagEtherCATAxis a;
        a.nNumber = std::uint16_t(i);
        a.nSlave = std::uint16_t(i < 3 ? i : 1);
        a.objects.fill(5);
        cfg.axes.push_back(a);
    }
    cfg.axes[3].nKind = 2;   // not a slave axis: its reference is not the tree's
    CProjTreeSysBlock(host.dc.GetSysBlockInfoPtr()).StoreEtherCAT(cfg);
    tree.Build();
    EXPECT_EQ(Children(Node("项目/通讯配置/EtherCAT")), (QStringList{"0 - A", "1 - B", "2 - C"}));

    Select("项目/通讯配置/EtherCAT/1 - B");
    host.log.clear();
    host.dc.SetModifyFlag(0);
    prompt->Answer(IDOK);
    tree.OnCmdMsg(33146);
    EXPECT_EQ(host.log.mid(0, 2), (QStringList{"closedoc 20001", "swap 20002 20001"}));
    const tagEtherCATCfg after = EtherCAT();
    ASSERT_EQ(after.slaves.size(), 2u);
    EXPECT_EQ(after.slaves[1].strName, QStringLiteral("C"));
    EXPECT_EQ(after.axes[0].nSlave, 0);
    EXPECT_EQ(after.axes[1].nSlave, tagEtherCATAxis::nNoSlave);
    EXPECT_EQ(after.axes[1].objects[0], -1);
    EXPECT_EQ(after.axes[2].nSlave, 1) << "bound to slave 2, now slave 1";
    EXPECT_EQ(after.axes[3].nSlave, 1) << "other kinds keep their reference";
    EXPECT_TRUE(host.dc.IsModified());
    EXPECT_EQ(Children(Node("项目/通讯配置/EtherCAT")), (QStringList{"0 - A", "1 - C"}));

    // Moving: the first cannot go up, the last cannot go down; a move swaps ids and references.
    Select("项目/通讯配置/EtherCAT/0 - A");
    EXPECT_FALSE(Enabled(33142));
    EXPECT_TRUE(Enabled(33143));
    host.log.clear();
    tree.OnCmdMsg(33143);
    EXPECT_TRUE(host.log.contains("swap 20000 20001"));
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), QStringLiteral("1 - A"));
    EXPECT_FALSE(Enabled(33143));
    EXPECT_EQ(EtherCAT().axes[0].nSlave, 1);
    EXPECT_EQ(EtherCAT().axes[2].nSlave, 0);

    // Paste needs a new copy after each paste.
    tree.OnCmdMsg(33144);
    EXPECT_TRUE(Enabled(33145));
    tree.OnCmdMsg(33145);
    EXPECT_EQ(EtherCAT().slaves.size(), 3u);
    EXPECT_EQ(tree.CopiedSlave(), -1);
    EXPECT_FALSE(Enabled(33145));
}

TEST_F(ProjectTree, AxesAndGroups)
{
    UseModel("NX60");
    tagEtherCATCfg cfg;
    for (int n : {0, 1, 3}) {
        tagEtherCATAxis a;
        a.nNumber = std::uint16_t(n);
        a.nSlave = 0;
        cfg.axes.push_back(a);
    }
    cfg.axes[2].strName = QStringLiteral("Feed");
    tagEtherCATAxisGroup g;
    g.members = {65536 + 1, 65536 + 3};
    cfg.groups.push_back(g);
    CProjTreeSysBlock(host.dc.GetSysBlockInfoPtr()).StoreEtherCAT(cfg);
    tree.Build();
    const QString axes = QStringLiteral("项目/通讯配置/轴配置");
    EXPECT_EQ(Children(Node(axes)), (QStringList{"Axis0", "Axis1", "Axis3_Feed"}));
    Select(axes);
    tree.OnCmdMsg(33175);
    EXPECT_EQ(Children(Node(axes)).last(), QStringLiteral("Axis2"));

    // Rename: the editor shows the name part; an empty name clears it.
    Select(axes + "/Axis3_Feed");
    QString editor;
    tree.BeginRename(editor);
    EXPECT_EQ(editor, QStringLiteral("Feed"));
    bool restart = false;
    tree.EndRename(QStringLiteral("x?y"), restart);
    EXPECT_TRUE(restart);
    tree.BeginRename(editor);
    tree.EndRename(QString(), restart);
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), QStringLiteral("Axis3"));
    EXPECT_TRUE(EtherCAT().FindAxis(3)->strName.isEmpty());

    // Paste: unbound, no name, lowest free number; the copy stays for another paste.
    Select(axes + "/Axis1");
    tree.OnCmdMsg(33177);
    tree.OnCmdMsg(33178);
    tree.OnCmdMsg(33178);
    auto after = EtherCAT();
    ASSERT_NE(after.FindAxis(4), nullptr);
    EXPECT_EQ(after.FindAxis(4)->nSlave, tagEtherCATAxis::nNoSlave);
    EXPECT_NE(after.FindAxis(5), nullptr);

    // Deleting a slave axis takes it out of the groups.
    Select(axes + "/Axis3");
    prompt->Answer(IDOK);
    tree.OnCmdMsg(33179);
    EXPECT_EQ(EtherCAT().groups[0].members[1], 0u);
    EXPECT_EQ(EtherCAT().groups[0].members[0], 65537u);
    EXPECT_TRUE(host.log.contains("axisdocs 20503"));

    // Groups: add up to 8, paste copies the members.
    const QString groups = QStringLiteral("项目/通讯配置/轴组配置");
    Select(groups + "/Group0");
    tree.OnCmdMsg(33182);
    tree.OnCmdMsg(33183);
    EXPECT_EQ(EtherCAT().groups[1].members[0], 65537u);
    Select(groups);
    for (int i = 0; i < 6; ++i)
        tree.OnCmdMsg(33180);
    EXPECT_EQ(EtherCAT().groups.size(), 8u);
    tree.OnCmdMsg(33180);
    EXPECT_EQ(prompt->Records().back().id, 63450u);
    // Delete all axes empties every group's members.
    Select(axes);
    prompt->Answer(IDOK);
    tree.OnCmdMsg(33176);
    EXPECT_TRUE(EtherCAT().axes.empty());
    for (const auto& grp : EtherCAT().groups)
        for (auto m : grp.members)
            EXPECT_EQ(m, 0u);
}

}  // namespace

#include "app/panes/workspacebar.h"
#include "app/panes/projecttreeview.h"

namespace {

TEST(WorkspaceBar, BuildsOnceAndClears)
{
    panetest::LoadChineseStrings();
    CWorkspaceBar bar;
    auto owned = std::make_unique<CFakeHost>();
    CFakeHost* host = owned.get();
    host->Add(1, emFileLD, emPOUMain, "MAIN");
    bar.SetHost(std::move(owned));
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("工程管理器"));
    bar.ShowProject();
    EXPECT_TRUE(bar.IsBuilt());
    bar.GetView()->Rebuild();
    ASSERT_EQ(bar.GetView()->topLevelItemCount(), 1);
    EXPECT_EQ(bar.GetView()->topLevelItem(0)->text(0), QStringLiteral("Demo.tprj(NX20)"));
    host->Add(2, emFileLD, emPOUSubroutine, "SBR_1");
    EXPECT_TRUE(bar.RefreshProgramNodes(1, 0));
    EXPECT_NE(bar.GetTree()->FindItemByPath("Demo.tprj(NX20)/程序块/SBR_1"), nullptr);
    bar.ClearTree();
    EXPECT_FALSE(bar.IsBuilt());
    EXPECT_EQ(bar.GetTree()->GetCount(), 0);
    g_SetStringTables({}, {});
}

}  // namespace
