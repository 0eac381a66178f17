#include "app/tests/projtreetestutil.h"
#include "platform/core/services.h"
#include "resources/quillet_ids.h"

namespace {

using projtreetest::CFakeHost;
using projtreetest::P;
class ProjectTree : public projtreetest::ProjectTreeFixture {};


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
        // The CAN node and the EtherCAT lists are the fieldbus sections' (their modules' tests, and
        // the program's with every section registered).
        {"NX60", {"COM0", "COM1", "COM2", "EtherNet"},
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

TEST_F(ProjectTree, AChangedRecordUpdatesItsNodeAlone)
{
    UseModel("NX20");
    int changes = 0;
    std::vector<HTREEITEM> items;
    tree.SetChangeListener([&] { ++changes; });
    tree.SetItemChangeListener([&](HTREEITEM h) { items.push_back(h); });
    HTREEITEM main = Node(P + "/程序块/MAIN");
    // Notes that only moved change nothing in the tree; a note opens at the row it has now.
    host.files[0].arrNotes2 = {{5, "note A"}, {10, "note B"}};
    tree.RefreshFileNode(1);
    EXPECT_TRUE(items.empty());
    Select(P + "/程序块/MAIN/note B");
    EXPECT_EQ(tree.OpenSelected(), CWorkSpaceTreeCtrl::emOpenNote);
    EXPECT_TRUE(host.log.contains(QStringLiteral("row 10"))) << host.log.join(", ").toStdString();
    host.files[0].arrNotes2 = {{6, "note A"}, {11, "note B"}};
    host.log.clear();
    EXPECT_EQ(tree.OpenSelected(), CWorkSpaceTreeCtrl::emOpenNote);
    EXPECT_TRUE(host.log.contains(QStringLiteral("row 11"))) << host.log.join(", ").toStdString();
    changes = 0;  // the selection was one; the refreshes below make none
    // A note that came, one that changed its text and one that went: one update of the node.
    host.files[0].arrNotes2 = {{5, "note A"}, {7, "note C"}, {10, "note D"}};
    tree.RefreshFileNode(1);
    EXPECT_EQ(Children(main), (QStringList{"note A", "note C", "note D"}));
    host.files[0].arrNotes2 = {{5, "note A"}};
    tree.RefreshFileNode(1);
    EXPECT_EQ(Children(main), QStringList{"note A"});
    EXPECT_EQ(items, (std::vector<HTREEITEM>{main, main}));
    EXPECT_EQ(changes, 0);
    // Opening an item of a note that is gone opens nothing (a note item never outlives a refresh,
    // but its place is checked against the record all the same).
    host.files[0].arrNotes2 = {{5, "note A"}, {7, "note C"}};
    tree.RefreshFileNode(1);
    HTREEITEM noteC = Node(P + "/程序块/MAIN/note C");
    ASSERT_NE(noteC, nullptr);
    tree.SelectItem(noteC);
    host.files[0].arrNotes2 = {{5, "note A"}};
    host.log.clear();
    EXPECT_EQ(tree.OpenSelected(), CWorkSpaceTreeCtrl::emOpenNote);
    EXPECT_FALSE(host.log.join(", ").contains(QStringLiteral("row"))) << host.log.join(", ").toStdString();
    // A record without a node yet refreshes the tree.
    changes = 0;
    host.Add(11, emFileLD, emPOUSubroutine, "SBR_3");
    tree.RefreshFileNode(11);
    EXPECT_NE(Node(P + "/程序块/SBR_3"), nullptr);
    EXPECT_GT(changes, 0);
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
    // A name that cannot be a file's is refused naming the cause.
    const struct {
        const char* typed;
        const char* text;
    } faults[] = {
        {"a/b", "名称“a/b”不能使用：字符“/”不能用在文件名中。请重新输入"},
        {"a\x01" "b", "名称“a\x01" "b”不能使用：字符“U+0001”不能用在文件名中。请重新输入"},
        {"..", "名称“..”不能使用：名称不能以“.”开头（“.”和“..”是文件夹本身和上一级文件夹的名称）。请重新输入"},
        {".x", "名称“.x”不能使用：名称不能以“.”开头（“.”和“..”是文件夹本身和上一级文件夹的名称）。请重新输入"},
    };
    for (const auto& f : faults) {
        tree.EndRename(QString::fromUtf8(f.typed), restart);
        EXPECT_TRUE(restart) << f.typed;
        EXPECT_EQ(prompt->Records().back().id, UINT(IDS_TREE_NAME_REFUSED)) << f.typed;
        EXPECT_EQ(prompt->Records().back().text, QString::fromUtf8(f.text));
    }
    tree.EndRename(QStringLiteral("MAIN"), restart);   // a file of that name exists: named
    EXPECT_EQ(prompt->Records().back().id, UINT(IDS_TREE_NAME_REFUSED));
    EXPECT_TRUE(prompt->Records().back().text.startsWith(QStringLiteral("名称“MAIN”不能使用：已有这个名称的文件 ")))
        << prompt->Records().back().text.toStdString();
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
        {P + "/通讯配置/EtherNet", 483},
        {P + "/PLC连接", 0},
        {P + "/PLC连接/连接设置", 349},
    };
    for (const auto& [path, menu] : rows) {
        Select(path);
        EXPECT_EQ(tree.GetMenuId(), menu) << path.toStdString();
    }
    // A right-click on empty space keeps the selection.
    Select(P + "/程序块");
    EXPECT_EQ(tree.ContextMenuFor(nullptr, true), 347u);
    EXPECT_EQ(tree.ContextMenuFor(Node(P + "/数据块"), true), 349u);
    host.dc.SetCapability("CamModelSuppert", 1);
    Select(P + "/电子凸轮");
    EXPECT_EQ(tree.GetMenuId(), 349u);
}

TEST_F(ProjectTree, OpenDispatch)
{
    CProjTreeSysBlock(host.dc.GetSysBlockInfoPtr()).AddDynamicCam();
    host.Add(20, emFileIL, emPOUSubroutine, "GUIDE_257", false, 257);
    UseModel("NX60");
    using A = CWorkSpaceTreeCtrl;
    const struct {
        QString path;
        int action;
        const char* log;
    } rows[] = {
        {P + "/轨迹监控图/轨迹监控图", A::emOpenTrajectory, "open 21200 11"},
        {P + "/电子凸轮/CAM0", A::emOpenCamEditor, "cam 0"},
        {P + "/系统块/输入点", A::emOpenSysBlockPage, "sysblock 4"},
        {P + "/系统块", A::emOpenSysBlockPage, "sysblock 0"},
        {P + "/PLC连接/连接设置", A::emOpenLinkSettings, "commsettings"},
        {P + "/通讯配置/COM2", A::emOpenPort, "port 2"},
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
    // Port dialogs mark the project modified on OK only: Cancel leaves it as it was.
    for (const QString& port : {P + "/通讯配置/COM0", P + "/通讯配置/EtherNet"})
        for (const bool ok : {false, true}) {
            Select(port);
            host.dialogOk = ok;
            host.dc.SetModifyFlag(0);
            tree.OpenSelected();
            EXPECT_EQ(bool(host.dc.IsModified()), ok) << port.toStdString();
        }
    host.dialogOk = true;
    // The link settings refuse while busy.
    host.monitoring = true;
    Select(P + "/PLC连接/连接设置");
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
    // A double-click opens and lets the view toggle the node.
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

// A configuration module's section as small as it gets: a "Bus" node with one entry between
// the serial ports and Ethernet, its own menu, open action, command and rename.
class CBusSection : public CProjTreeSection {
public:
    CBusSection(CWorkSpaceTreeCtrl& tree, QStringList& log) : CProjTreeSection(tree), m_log(log)
    {
        OnCommand(ID_CONFIG_ADD, [this] { m_log << "bus add"; });
        OnUpdate(ID_CONFIG_ADD, [](CCmdUI& ui) { ui.Enable(true); });
    }
    int Place() const override { return 200; }
    void Build(HTREEITEM comm) override
    {
        m_bus = AddTop(comm, QStringLiteral("Bus"), 18);
        RefreshEntries();
    }
    void RefreshEntries() override
    {
        Tree().DeleteChildren(m_bus);
        Tree().SetItemData(Tree().InsertItem(QStringLiteral("Node%1").arg(++m_builds), 26, m_bus), 7);
    }
    UINT MenuId(HTREEITEM item) const override { return item == m_bus ? 900 : 901; }
    int Open(HTREEITEM item) override
    {
        m_log << QStringLiteral("bus open %1").arg(Tree().GetItemData(item));
        return CWorkSpaceTreeCtrl::emOpenSection + 1;
    }
    bool KeepsExpansion(HTREEITEM item) const override { return item == m_bus; }
    bool BeginRename(HTREEITEM item, const QString& label, QString& editorText) override
    {
        if (item == m_bus)
            return false;   // the bus node's label is the tree's to rename
        editorText = label.mid(4);
        return true;
    }
    bool EndRename(HTREEITEM item, const QString& saved, const QString& typed, bool& restart) override
    {
        Tree().SetItemText(item, saved.left(4) + typed);
        return false;
    }

private:
    QStringList& m_log;
    HTREEITEM m_bus = nullptr;
    int m_builds = 0;
};

TEST(ProjectTreeSections, OwnTheirNodesMenusCommandsAndRenames)
{
    panetest::LoadChineseStrings();
    CFakeHost host;
    host.Add(1, emFileLD, emPOUMain, "MAIN");
    host.dc.SetCapability("EthernetSurport", 1);
    // Registered as a module registers it: into an application's registry.
    CServiceRegistry services;
    g_RegisterProjTreeSection(services, [&host](CWorkSpaceTreeCtrl& t) { return std::make_unique<CBusSection>(t, host.log); });
    ASSERT_NE(services.Get<CProjTreeSections>(), nullptr);
    CWorkSpaceTreeCtrl tree(&host, services.Get<CProjTreeSections>());
    CScopedScriptedPrompt prompt;
    tree.Build();
    const QString comm = QStringLiteral("项目/通讯配置");
    auto children = [&](const QString& path) {
        QStringList out;
        for (HTREEITEM c : tree.GetChildren(tree.FindItemByPath(path)))
            out << tree.GetItemText(c);
        return out;
    };
    EXPECT_EQ(children(comm), (QStringList{"COM0", "COM1", "Bus", "EtherNet"}));
    HTREEITEM bus = tree.FindItemByPath(comm + "/Bus");
    HTREEITEM entry = tree.FindItemByPath(comm + "/Bus/Node1");
    ASSERT_TRUE(bus && entry);
    EXPECT_EQ(tree.SectionOf(entry), tree.Sections().front().get());
    EXPECT_EQ(tree.SectionOf(tree.FindItemByPath(comm + "/COM1")), nullptr);

    // Menu, open and double-click of its nodes are the section's.
    tree.SelectItem(entry);
    EXPECT_EQ(tree.GetMenuId(), 901u);
    EXPECT_EQ(tree.OpenSelected(), CWorkSpaceTreeCtrl::emOpenSection + 1);
    EXPECT_TRUE(host.log.contains("bus open 7"));
    CCmdUI open;
    open.m_nID = ID_ITEM_OPEN;
    tree.OnUpdateCmdUI(open);
    EXPECT_TRUE(open.m_bEnabled);
    EXPECT_TRUE(tree.DoubleClick(bus));
    EXPECT_FALSE(tree.DoubleClick(tree.FindItemByPath(comm + "/COM1")));

    // A command both have: the owner of the selected node takes it, the tree keeps its own.
    host.log.clear();
    tree.SelectItem(bus);
    tree.OnCmdMsg(ID_CONFIG_ADD);
    EXPECT_EQ(host.log, QStringList{"bus add"});
    tree.SelectItem(tree.FindItemByPath(comm + "/COM1"));
    tree.OnCmdMsg(ID_CONFIG_ADD);
    EXPECT_EQ(children(comm + "/COM1"), QStringList{"MODBUS配置"});
    EXPECT_EQ(host.log, QStringList{"bus add"});

    // A rename the section takes; one it leaves to the tree (the label alone: no record).
    tree.SelectItem(entry);
    QString editor;
    ASSERT_TRUE(tree.BeginRename(editor));
    EXPECT_EQ(editor, QStringLiteral("1"));
    bool restart = true;
    EXPECT_FALSE(tree.EndRename(QStringLiteral("42"), restart));
    EXPECT_FALSE(restart);
    EXPECT_EQ(tree.GetItemText(entry), QStringLiteral("Node42"));
    tree.SelectItem(bus);
    ASSERT_TRUE(tree.BeginRename(editor));
    EXPECT_EQ(editor, QStringLiteral("Bus"));
    EXPECT_TRUE(tree.EndRename(QStringLiteral("CAN"), restart));
    EXPECT_EQ(tree.GetItemText(bus), QStringLiteral("CAN"));

    // Its entries are rebuilt on request; its nodes go with the tree's items.
    tree.RefreshSectionEntries();
    EXPECT_EQ(children(comm + "/CAN"), QStringList{"Node2"});
    tree.Clear();
    EXPECT_EQ(tree.GetCount(), 0);
    tree.Build();
    EXPECT_EQ(children(comm), (QStringList{"COM0", "COM1", "Bus", "EtherNet"}));
    EXPECT_NE(tree.SectionOf(tree.FindItemByPath(comm + "/Bus/Node3")), nullptr);
    g_SetStringTables({}, {});
}

}  // namespace

#include "app/panes/workspacebar.h"
#include "app/panes/projecttreeview.h"
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItemIterator>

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

TEST(WorkspaceBar, AChangedRecordRemakesOnlyItsWidgetItems)
{
    panetest::LoadChineseStrings();
    CWorkspaceBar bar;
    auto owned = std::make_unique<CFakeHost>();
    CFakeHost* host = owned.get();
    host->Add(1, emFileLD, emPOUMain, "MAIN");
    host->files[0].arrNotes2 = {{3, "first"}};
    bar.SetHost(std::move(owned));
    bar.ShowProject();
    bar.GetView()->Rebuild();
    QApplication::processEvents();
    // A mark that a rebuild of the whole widget would lose.
    QTreeWidgetItem* root = bar.GetView()->topLevelItem(0);
    root->setData(0, Qt::UserRole + 7, 42);
    host->files[0].arrNotes2 = {{3, "first"}, {8, "second"}};
    bar.RefreshFileNode(1);
    QApplication::processEvents();
    ASSERT_EQ(bar.GetView()->topLevelItem(0)->data(0, Qt::UserRole + 7).toInt(), 42);
    HTREEITEM main = bar.GetTree()->FindItemByPath("Demo.tprj(NX20)/程序块/MAIN");
    ASSERT_NE(main, nullptr);
    QTreeWidgetItem* shown = nullptr;
    for (QTreeWidgetItemIterator it(bar.GetView()); *it; ++it)
        if (bar.GetView()->HandleOf(*it) == main)
            shown = *it;
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->childCount(), 2);
    EXPECT_EQ(shown->child(1)->text(0), QStringLiteral("second"));
    EXPECT_EQ(bar.GetView()->HandleOf(shown->child(1)), bar.GetTree()->GetNextSiblingItem(bar.GetTree()->GetChildItem(main)));
    // A note whose text changed keeps its widget item, which shows the new text.
    QTreeWidgetItem* kept = shown->child(0);
    host->files[0].arrNotes2 = {{4, "first, edited"}, {9, "second"}};
    bar.RefreshFileNode(1);
    QApplication::processEvents();
    ASSERT_EQ(shown->childCount(), 2);
    EXPECT_EQ(shown->child(0), kept);
    EXPECT_EQ(kept->text(0), QStringLiteral("first, edited"));
    // Sibling steps either way, also after an item went.
    HTREEITEM first = bar.GetTree()->GetChildItem(main), second = bar.GetTree()->GetNextSiblingItem(first);
    EXPECT_EQ(bar.GetTree()->GetPrevSiblingItem(second), first);
    EXPECT_EQ(bar.GetTree()->GetNextSiblingItem(second), nullptr);
    bar.GetTree()->DeleteItem(first);
    EXPECT_EQ(bar.GetTree()->GetChildItem(main), second);
    EXPECT_EQ(bar.GetTree()->GetPrevSiblingItem(second), nullptr);
    g_SetStringTables({}, {});
}

// A name the tree refuses opens the label editor on the item again, where the user types another.
TEST(WorkspaceBar, RefusedRenameOpensTheEditorAgain)
{
    panetest::LoadChineseStrings();
    CScopedScriptedPrompt prompt;
    CWorkspaceBar bar;
    auto owned = std::make_unique<CFakeHost>();
    CFakeHost* host = owned.get();
    host->Add(1, emFileLD, emPOUMain, "MAIN");
    host->Add(2, emFileLD, emPOUSubroutine, "SBR_1");
    host->Add(3, emFileElemMon, emPOUNone, "MON_1");
    bar.SetHost(std::move(owned));
    bar.ShowProject();
    bar.resize(300, 400);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    CTreeCtrlView* view = bar.GetView();
    QApplication::processEvents();
    view->expandAll();
    auto shownItem = [&](const QString& text) -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(view); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    };
    auto openEditor = [&]() -> QLineEdit* {
        QApplication::processEvents();
        for (QLineEdit* e : view->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    QTreeWidgetItem* sbr = shownItem("SBR_1");
    ASSERT_NE(sbr, nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(sbr).center());
    ASSERT_EQ(bar.GetTree()->GetItemText(bar.GetTree()->GetSelectedItem()), "SBR_1");
    bar.GetTree()->OnCmdMsg(ID_ITEM_RENAME);
    struct Refusal {
        const char* typed;
        UINT id;
    } refusals[] = {{"a/b", IDS_TREE_NAME_REFUSED}, {"..", IDS_TREE_NAME_REFUSED}, {"", IDS_PROGRAM_NAME_EMPTY}, {"MON_1", IDS_TREE_NAME_REFUSED}};
    // The editor opens again holding the refused name, taken whole, to be mended or typed over.
    QString shown = QStringLiteral("SBR_1");
    for (const Refusal& r : refusals) {
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr) << r.typed;
        EXPECT_EQ(editor->text(), shown) << r.typed;
        shown = QString::fromUtf8(r.typed);
        EXPECT_EQ(editor->selectedText(), editor->text()) << "the label is taken whole by what is typed: " << r.typed;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, r.typed);
        prompt->Clear();
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();  // the editor hands its text over after the key
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{r.id}) << r.typed << " " << host->log.join(", ").toStdString();
    }
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr) << "no editor after the last refusal";
    editor->selectAll();
    QTest::keyClicks(editor, "SBR_9");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(host->log.contains("rename /p/POUS/SBR_1 /p/POUS/SBR_9")) << host->log.join(", ").toStdString();
    EXPECT_EQ(openEditor(), nullptr);
    g_SetStringTables({}, {});
}

}  // namespace
