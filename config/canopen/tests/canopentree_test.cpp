// The CANopen section of the project tree: the CAN node and its CANopen configuration under the
// communication node, for both generations of the CANopen record.
#include "app/tests/projtreetestutil.h"
#include "config/canopen/tree/canopentree.h"
#include "extlib/fieldbus/canopenhead.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/sysblockinfo.h"
#include <functional>

namespace {

using projtreetest::P;

// The port dialog changes the stored part when the test says how.
inline std::function<void(QByteArray&)> g_portEdit;

// Stands in for the real dialogs: each call leaves a line in the log, so a test can tell which
// dialog the section chose.
class CLoggedCanDialogs : public ICANopenTreeDialogs {
public:
    explicit CLoggedCanDialogs(QStringList& log) : m_log(log) {}
    void RunCanOpenDlg(QByteArray& stored, int canOnMain) override
    {
        m_log << QStringLiteral("canport %1").arg(canOnMain);
        if (g_portEdit)
            g_portEdit(stored);
    }
    void RunOldCanOpenSheet(QByteArray&) override { m_log << "oldcanopen"; }

private:
    // Refers to the list the tests read as host.log, which must outlive this object.
    QStringList& m_log;
};

class CANopenTree : public projtreetest::ProjectTreeFixture {
protected:
    // The argument is evaluated before the base constructor runs, so Sections may only bind a
    // reference to the inherited host, not read it.
    CANopenTree() : ProjectTreeFixture(Sections(host)) {}
    static CProjTreeSections Sections(projtreetest::CFakeHost& host)
    {
        CProjTreeSections s;
        // host.log is first touched when this factory is called with a tree, not while the
        // sections are being collected.
        s.Add([&host](CWorkSpaceTreeCtrl& t) { return std::make_unique<CCANopenTreeSection>(t, std::make_unique<CLoggedCanDialogs>(host.log)); });
        return s;
    }
    // Gives the record itself, not a copy, so the canopenhead setters called on it change the
    // project's data directly.
    QByteArray& Stored() { return host.dc.GetSysBlockInfoPtr()->m_canopen; }
};

TEST_F(CANopenTree, NetworkConfigurationAddedOpenedAndDeleted)
{
    UseModel("NX46");
    EXPECT_EQ(Children(Node(P + "/通讯配置")), (QStringList{"COM0", "COM1"})) << "no CAN port";
    UseModel("NX60");
    EXPECT_EQ(Children(Node(P + "/通讯配置")), (QStringList{"COM0", "COM1", "COM2", "CAN", "EtherNet"}));
    const QString can = P + "/通讯配置/CAN";
    Select(can);
    EXPECT_EQ(tree.GetMenuId(), 483u);
    // The port settings mark the project modified when they changed the port.
    host.dc.SetModifyFlag(0);
    // No edit is installed yet, so the dialog leaves the bytes alone and the modified flag must
    // stay clear.
    EXPECT_EQ(tree.OpenSelected(), CWorkSpaceTreeCtrl::emOpenPort);
    EXPECT_EQ(host.log.last(), QStringLiteral("canport 2"));
    EXPECT_FALSE(host.dc.IsModified());
    g_portEdit = [](QByteArray& stored) { canopenhead::SetProtocol(stored, 2, 1); };
    EXPECT_EQ(tree.OpenSelected(), CWorkSpaceTreeCtrl::emOpenPort);
    // The hook is a global; left set, it would edit the port again at every later opening, in
    // other tests too.
    g_portEdit = nullptr;
    EXPECT_TRUE(host.dc.IsModified());

    // Only a master has a configuration to add.
    EXPECT_FALSE(Enabled(33151));
    // The port edit above left protocol 1, under which the add command is off. No rebuild follows
    // this change, yet the command must see it.
    canopenhead::SetProtocol(Stored(), 2, 2);
    EXPECT_TRUE(Enabled(33151));
    tree.OnCmdMsg(33151);
    EXPECT_EQ(Children(Node(can)), QStringList{"CANopen配置"});
    EXPECT_FALSE(Enabled(33151));
    EXPECT_TRUE(canopenhead::IsConfigured(Stored(), 2));
    // The flag is kept per generation: adding under 2 must leave the one for 1 clear.
    EXPECT_FALSE(canopenhead::IsConfigured(Stored(), 1));

    Select(can + "/CANopen配置");
    EXPECT_EQ(tree.GetMenuId(), 483u);
    host.log.clear();
    EXPECT_EQ(tree.OpenSelected(), CCANopenTreeSection::emOpenCanopen);
    EXPECT_EQ(host.log, QStringList{"open 21100 14"});
    // The configured flag decides the node at the next build.
    tree.Build();
    EXPECT_EQ(Children(Node("项目/通讯配置/CAN")), QStringList{"CANopen配置"});

    // Deleting empties the network and closes its document.
    {
        tagCanopenPart part;
        ASSERT_TRUE(part.Read(Stored()));
        // Two slaves go in first, so that the empty list after the delete shows the network was
        // really cleared.
        part.network.m_slaves.resize(2);
        part.network.m_slaves[0].byNodeId = 2;
        part.network.m_slaves[1].byNodeId = 3;
        Stored() = part.Write();
    }
    Select("项目/通讯配置/CAN/CANopen配置");
    EXPECT_TRUE(Enabled(33153));
    host.log.clear();
    tree.OnCmdMsg(33153);
    EXPECT_TRUE(Children(Node("项目/通讯配置/CAN")).isEmpty());
    EXPECT_FALSE(canopenhead::IsConfigured(Stored(), 2));
    tagCanopenPart after;
    ASSERT_TRUE(after.Read(Stored()));
    EXPECT_TRUE(after.network.m_slaves.empty());
    EXPECT_EQ(host.log, QStringList{"closedoc 21100"});
}

TEST_F(CANopenTree, OlderConfigurationOpensItsSheet)
{
    // With 1 here the same node leads to the older sheet instead of a document window.
    host.dc.SetCapability("CanOnMain", 1);
    canopenhead::SetProtocol(Stored(), 1, 2);
    canopenhead::SetConfigured(Stored(), 1, true);
    tree.Build();
    Select("项目/通讯配置/CAN/CANopen配置");
    host.dc.SetModifyFlag(0);
    EXPECT_EQ(tree.OpenSelected(), CCANopenTreeSection::emOpenCanopen);
    EXPECT_EQ(host.log, QStringList{"oldcanopen"});
    EXPECT_FALSE(host.dc.IsModified()) << "the older sheet marks the project itself";
    tree.OnCmdMsg(33153);
    EXPECT_FALSE(canopenhead::IsConfigured(Stored(), 1));
    // The older configuration opens in a sheet, so deleting it has no document to close.
    EXPECT_FALSE(host.log.contains("closedoc 21100"));
}

}  // namespace
