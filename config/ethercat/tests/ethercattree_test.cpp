// The EtherCAT section of the project tree: the axis, group and slave lists under the
// communication node, their menus and what opening them does, and the commands that keep the
// axes' slave references, the groups' members and the open documents' ids in step.
#include "app/tests/projtreetestutil.h"
#include "config/ethercat/tree/ethercattree.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

namespace {

using projtreetest::P;

// The dialogs as a test sees them: each call logged in the host's log.
class CLoggedDialogs : public IEtherCATTreeDialogs {
public:
    CLoggedDialogs(QStringList& log, const bool& ok) : m_log(log), m_ok(ok) {}
    bool OpenMotionMasterDlg() override
    {
        m_log << "master";
        return m_ok;
    }
    // The library adds a slave to the master it was given.
    void RunEthercatAddDevDlg(tagEtherCATMaster& master, IEcatNetworkHost& host) override
    {
        m_log << "adddev";
        tagEtherCATSlave s;
        s.m_strNodeName = "New";
        master.AddSlave(s);
        host.NetworkChanged();
    }

private:
    QStringList& m_log;
    const bool& m_ok;
};

class EtherCATTree : public projtreetest::ProjectTreeFixture {
protected:
    EtherCATTree() : ProjectTreeFixture(Sections(host)) {}
    static CProjTreeSections Sections(projtreetest::CFakeHost& host)
    {
        CProjTreeSections s;
        s.Add([&host](CWorkSpaceTreeCtrl& t) {
            return std::make_unique<CEtherCATTreeSection>(t, std::make_unique<CLoggedDialogs>(host.log, host.dialogOk));
        });
        return s;
    }
    CEtherCATTreeSection& Section() { return *tree.FindSection<CEtherCATTreeSection>(); }
    void Store(const tagEtherCATMaster& cfg) { host.dc.GetSysBlockInfoPtr()->m_ethercat = cfg; }
    tagEtherCATMaster EtherCAT() { return host.dc.GetSysBlockInfoPtr()->m_ethercat; }
    // Bus servo axes of those numbers, bound to the slave given.
    static std::vector<tagEtherCATAxis> Axes(std::initializer_list<int> numbers, int device = tagEtherCATAxis::kNoDevice)
    {
        std::vector<tagEtherCATAxis> out;
        for (int n : numbers) {
            tagEtherCATAxis a;
            a.m_wAxisNo = std::uint16_t(n);
            a.m_wDevice = std::uint16_t(device);
            out.push_back(a);
        }
        return out;
    }
    static std::vector<tagEtherCATSlave> Slaves(std::initializer_list<const char*> names)
    {
        std::vector<tagEtherCATSlave> out;
        for (const char* n : names) {
            tagEtherCATSlave s;
            s.m_strNodeName = QString::fromUtf8(n);
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(EtherCATTree, ListsMenusAndOpens)
{
    UseModel("NX24");
    EXPECT_EQ(Children(Node(P + "/通讯配置")), (QStringList{"COM0", "COM1"})) << "no motion support";
    UseModel("NX60");
    EXPECT_EQ(Children(Node(P + "/通讯配置")), (QStringList{"COM0", "COM1", "COM2", "EtherNet", "轴配置", "轴组配置", "EtherCAT"}));
    tagEtherCATMaster cfg;
    cfg.m_arrSlave = Slaves({"Drive"});
    Store(cfg);
    Section().BuildSlaveEntries();
    Select(P + "/通讯配置/轴配置");
    tree.OnCmdMsg(33175);
    Select(P + "/通讯配置/轴组配置");
    tree.OnCmdMsg(33180);
    const struct {
        QString path;
        UINT menu;
        int action;
        const char* log;
    } rows[] = {
        {P + "/通讯配置/EtherCAT", 484, CEtherCATTreeSection::emOpenMaster, "master"},
        {P + "/通讯配置/EtherCAT/0 - Drive", 487, CEtherCATTreeSection::emOpenSlave, "open 20000 13"},
        {P + "/通讯配置/轴配置", 488, CWorkSpaceTreeCtrl::emOpenNothing, nullptr},
        {P + "/通讯配置/轴配置/Axis0", 489, CEtherCATTreeSection::emOpenAxis, "open 20500 13"},
        {P + "/通讯配置/轴组配置", 490, CWorkSpaceTreeCtrl::emOpenNothing, nullptr},
        {P + "/通讯配置/轴组配置/Group0", 491, CEtherCATTreeSection::emOpenGroup, "open 21000 13"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        Select(r.path);
        EXPECT_EQ(tree.GetMenuId(), r.menu);
        host.log.clear();
        EXPECT_EQ(tree.OpenSelected(), r.action);
        if (r.log)
            EXPECT_TRUE(host.log.contains(QString::fromLatin1(r.log))) << host.log.join(", ").toStdString();
        else
            EXPECT_TRUE(host.log.isEmpty());
    }
    // The master settings confirmed: every open EtherCAT document shows them; cancelled: none.
    Select(P + "/通讯配置/EtherCAT");
    host.log.clear();
    tree.OpenSelected();
    EXPECT_EQ(host.log, (QStringList{"master", "refresh 20000 21099 0"}));
    host.dialogOk = false;
    host.log.clear();
    tree.OpenSelected();
    EXPECT_EQ(host.log, QStringList{"master"});
    // The device library is the EtherCAT node's command.
    host.dc.SetModifyFlag(0);
    tree.OnCmdMsg(33169);
    EXPECT_TRUE(host.log.contains("adddev"));
    EXPECT_EQ(Children(Node(P + "/通讯配置/EtherCAT")), (QStringList{"0 - Drive", "1 - New"}));
    EXPECT_TRUE(host.log.contains("refresh 20500 20999 0")) << host.log.join(", ").toStdString();
    EXPECT_TRUE(host.dc.IsModified());
    // A missing slave document is reported; double-clicking the EtherCAT node does not toggle it.
    host.openable = {1};
    Select(P + "/通讯配置/EtherCAT/0 - Drive");
    tree.OpenSelected();
    EXPECT_EQ(prompt->Records().back().id, 64267u);
    EXPECT_TRUE(tree.DoubleClick(Node(P + "/通讯配置/EtherCAT")));
    EXPECT_FALSE(tree.DoubleClick(Node(P + "/通讯配置/轴配置")));
    // The section's nodes open through the dispatch.
    Select(P + "/通讯配置/轴配置/Axis0");
    EXPECT_TRUE(Enabled(32920));
}

TEST_F(EtherCATTree, DeletingASlaveRenumbersAxesAndDocuments)
{
    UseModel("NX60");
    tagEtherCATMaster cfg;
    cfg.m_arrSlave = Slaves({"A", "B", "C"});
    for (int i = 0; i < 4; ++i) {
        tagEtherCATAxis a;
        a.m_wAxisNo = std::uint16_t(i);
        a.m_wDevice = std::uint16_t(i < 3 ? i : 1);
        a.m_arrOutputRef.fill(5);
        cfg.m_arrAxis.push_back(a);
    }
    cfg.m_arrAxis[3].m_wAxisType = 2;   // not a slave axis: its reference is not the tree's
    Store(cfg);
    tree.Build();
    EXPECT_EQ(Children(Node("项目/通讯配置/EtherCAT")), (QStringList{"0 - A", "1 - B", "2 - C"}));

    Select("项目/通讯配置/EtherCAT/1 - B");
    host.log.clear();
    host.dc.SetModifyFlag(0);
    prompt->Answer(IDOK);
    tree.OnCmdMsg(33146);
    ASSERT_FALSE(prompt->Records().empty());
    EXPECT_EQ(prompt->Records().back().text, QStringLiteral("确认删除从站“1 - B”？\n\n绑定到它的轴 Axis1 将失去驱动器和已映射的全部驱动对象。"))
        << "the question names the slave and the axis bound to it";
    EXPECT_EQ(host.log.mid(0, 2), (QStringList{"closedoc 20001", "swap 20002 20001"}));
    const tagEtherCATMaster after = EtherCAT();
    ASSERT_EQ(after.m_arrSlave.size(), 2u);
    EXPECT_EQ(after.m_arrSlave[1].m_strNodeName, QStringLiteral("C"));
    EXPECT_EQ(after.m_arrAxis[0].m_wDevice, 0);
    EXPECT_EQ(after.m_arrAxis[1].m_wDevice, tagEtherCATAxis::kNoDevice);
    EXPECT_EQ(after.m_arrAxis[1].m_arrOutputRef[0], -1);
    EXPECT_EQ(after.m_arrAxis[2].m_wDevice, 1) << "bound to slave 2, now slave 1";
    EXPECT_EQ(after.m_arrAxis[3].m_wDevice, 1) << "other kinds keep their reference";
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
    EXPECT_EQ(EtherCAT().m_arrAxis[0].m_wDevice, 1);
    EXPECT_EQ(EtherCAT().m_arrAxis[2].m_wDevice, 0);

    // Paste needs a new copy after each paste.
    tree.OnCmdMsg(33144);
    EXPECT_TRUE(Enabled(33145));
    tree.OnCmdMsg(33145);
    EXPECT_EQ(EtherCAT().m_arrSlave.size(), 3u);
    EXPECT_EQ(Section().CopiedSlave(), -1);
    EXPECT_FALSE(Enabled(33145));
}

TEST_F(EtherCATTree, AxesAndGroups)
{
    UseModel("NX60");
    tagEtherCATMaster cfg;
    cfg.m_arrAxis = Axes({0, 1, 3}, 0);
    cfg.m_arrAxis[2].m_strText = QStringLiteral("Feed");
    tagEtherCATAxisGroup g;
    g.m_arrMember = {65536 + 1, 65536 + 3};
    cfg.m_arrGroup.push_back(g);
    Store(cfg);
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
    EXPECT_TRUE(EtherCAT().FindAxis(3)->m_strText.isEmpty());

    // Paste: unbound, no name, lowest free number; the copy stays for another paste.
    Select(axes + "/Axis1");
    tree.OnCmdMsg(33177);
    tree.OnCmdMsg(33178);
    tree.OnCmdMsg(33178);
    auto after = EtherCAT();
    ASSERT_NE(after.FindAxis(4), nullptr);
    EXPECT_EQ(after.FindAxis(4)->m_wDevice, tagEtherCATAxis::kNoDevice);
    EXPECT_NE(after.FindAxis(5), nullptr);

    // Deleting a slave axis takes it out of the groups.
    Select(axes + "/Axis3");
    prompt->Answer(IDOK);
    tree.OnCmdMsg(33179);
    EXPECT_EQ(prompt->Records().back().text,
              QStringLiteral("确认删除轴“Axis3”？\n\n轴组 Group0 使用这个轴：其Y轴将被清空，变为未分配。"))
        << "the question names the axis and the group that loses it";
    EXPECT_EQ(EtherCAT().m_arrGroup[0].m_arrMember[1], 0);
    EXPECT_EQ(EtherCAT().m_arrGroup[0].m_arrMember[0], 65537);
    EXPECT_TRUE(host.log.contains("refresh 20500 20999 20503"));

    // Groups: add up to 8, paste copies the members.
    const QString groups = QStringLiteral("项目/通讯配置/轴组配置");
    Select(groups + "/Group0");
    tree.OnCmdMsg(33182);
    tree.OnCmdMsg(33183);
    EXPECT_EQ(EtherCAT().m_arrGroup[1].m_arrMember[0], 65537);
    Select(groups);
    for (int i = 0; i < 6; ++i)
        tree.OnCmdMsg(33180);
    EXPECT_EQ(EtherCAT().m_arrGroup.size(), 8u);
    tree.OnCmdMsg(33180);
    EXPECT_EQ(prompt->Records().back().id, 63450u);
    // Delete all axes empties every group's members.
    Select(axes);
    prompt->Answer(IDOK);
    tree.OnCmdMsg(33176);
    EXPECT_TRUE(EtherCAT().m_arrAxis.empty());
    for (const auto& grp : EtherCAT().m_arrGroup)
        for (auto m : grp.m_arrMember)
            EXPECT_EQ(m, 0);
}

// An axis takes no name another axis goes by (its name, or the "AxisN" it shows), in any case of
// the letters; its own number form and a free name are taken.
TEST_F(EtherCATTree, AnAxisNameAnotherAxisGoesByIsRefused)
{
    UseModel("NX60");
    tagEtherCATMaster cfg;
    cfg.m_arrAxis = Axes({0, 1, 3});
    cfg.m_arrAxis[2].m_strText = QStringLiteral("Feed");
    const struct {
        const char* typed;
        const char* other;
    } cases[] = {{"Feed", "Axis3_Feed"}, {"FEED", "Axis3_Feed"}, {"Axis1", "Axis1"}, {"axis3", "Axis3_Feed"},
                 {"Axis0", ""},          {"Axis2", ""},          {"Pump", ""},       {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(CEtherCATTreeSection::AxisNameTakenBy(cfg, 0, QString::fromLatin1(c.typed)), QString::fromLatin1(c.other)) << c.typed;

    // Through the tree: one box naming the name and the axis, the rename starts again, nothing
    // changes; a free name is taken then.
    Store(cfg);
    tree.Build();
    const QString axes = QStringLiteral("项目/通讯配置/轴配置");
    Select(axes + "/Axis0");
    QString editor;
    ASSERT_TRUE(tree.BeginRename(editor));
    bool restart = false;
    tree.EndRename(QStringLiteral("Axis1"), restart);
    EXPECT_TRUE(restart);
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records().back().text, QStringLiteral("名称“Axis1”不能使用：轴 Axis1 已使用这个名称。请重新输入"));
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), QStringLiteral("Axis0"));
    EXPECT_TRUE(EtherCAT().FindAxis(0)->m_strText.isEmpty());
    ASSERT_TRUE(tree.BeginRename(editor));
    tree.EndRename(QStringLiteral("Pump"), restart);
    EXPECT_FALSE(restart);
    EXPECT_EQ(EtherCAT().FindAxis(0)->m_strText, QStringLiteral("Pump"));
}

// Delete All under the slaves asks naming every axis bound to one of them, under the axes naming
// every axis; Cancel keeps all.
TEST_F(EtherCATTree, DeletingAllSlavesOrAxesNamesTheAxes)
{
    UseModel("NX60");
    tagEtherCATMaster cfg;
    cfg.m_arrSlave = Slaves({"A", "B"});
    for (int i = 0; i < 3; ++i) {
        tagEtherCATAxis a;
        a.m_wAxisNo = std::uint16_t(i);
        a.m_wDevice = i < 2 ? std::uint16_t(1 - i) : tagEtherCATAxis::kNoDevice;
        a.m_arrOutputRef.fill(5);
        cfg.m_arrAxis.push_back(a);
    }
    cfg.m_arrAxis[1].m_strText = QStringLiteral("Feed");
    Store(cfg);
    tree.Build();
    for (const int answer : {IDCANCEL, IDOK}) {
        Select("项目/通讯配置/EtherCAT");
        prompt->Answer(answer);
        tree.OnCmdMsg(ID_ETHERCAT_DELETE_ALL);
        ASSERT_FALSE(prompt->Records().empty());
        EXPECT_EQ(prompt->Records().back().text,
                  g_LoadString(IDS_DELETE_ALL_QUESTION) + QStringLiteral("\n\n绑定到从站的轴 Axis0、Axis1_Feed 将失去驱动器和已映射的全部驱动对象。"));
        const tagEtherCATMaster after = EtherCAT();
        EXPECT_EQ(after.m_arrSlave.size(), answer == IDOK ? 0u : 2u);
        EXPECT_EQ(after.m_arrAxis[0].m_wDevice, answer == IDOK ? tagEtherCATAxis::kNoDevice : 1);
        EXPECT_EQ(after.m_arrAxis[1].m_arrOutputRef[0], answer == IDOK ? -1 : 5);
    }
    for (const int answer : {IDCANCEL, IDOK}) {
        Select("项目/通讯配置/轴配置");
        prompt->Answer(answer);
        tree.OnCmdMsg(ID_AXIS_DELETE_ALL);
        ASSERT_FALSE(prompt->Records().empty());
        EXPECT_EQ(prompt->Records().back().text, QStringLiteral("确认删除全部轴（Axis0、Axis1_Feed、Axis2）？"));
        EXPECT_EQ(EtherCAT().m_arrAxis.size(), answer == IDOK ? 0u : 3u);
    }
}

}  // namespace
