// The road from the port dialogs to the controller's behaviour: a project whose Modbus TCP slave
// list and link table are set up through the project tree's dialogs is compiled and downloaded
// into nxsim, which then polls a libmodbus server as Modbus TCP master.
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "config/sysblock/ethernetdlg.h"
#include "config/sysblock/modbusdlgs.h"
#include "config/sysblock/portdlgs.h"
#include "config/sysblock/portwidgets.h"
#include "extlib/gorlen/sysblockports.h"
#include "platform/widgets/flexgrid.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/linkvalues.h"
#include "sim/tests/modbuspeer.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The fixture opens the port dialogs through the workspace tree, and each test supplies a modal
// runner that fills them in. The two tests run the link in opposite directions: in the first the
// controller polls a server held by the test, in the second the test is the client and reads the
// controller. Both start the simulator, create the project and write the program first, then
// confirm the dialogs and download last, because the values checked at the end come from the
// downloaded program and port settings.
struct ModbusProject : quillettest::SimProjectFixture {
    CWorkSpaceTreeCtrl* Tree()
    {
        // A pane that is not a CWorkspaceBar gives null, which the tests assert against before
        // using the tree.
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(32803));
        return bar ? bar->GetTree() : nullptr;
    }
    // Only for dialogs with a QDialogButtonBox that has an Ok button; the COM port dialogs are
    // confirmed through their own OkButton().
    static void ClickOk(QDialog& d) { d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }
    // Types the cells of one row of a link table as the user does.
    static void TypeRow(CModbusLinkDlg& d, int row, const QStringList& cells)
    {
        // The row must have been added already. The first entry of cells goes to column 1, and
        // since the text is put straight into the grid, the model is told of each edit by hand,
        // from left to right.
        CFlexGridModel& g = d.Grid()->Grid();
        for (int c = 1; c <= cells.size(); ++c) {
            g.SetTextMatrix(row, c, cells[c - 1]);
            d.Model().AfterCellEdit(row, c);
        }
    }
};

}  // namespace

TEST_F(ModbusProject, LinkTableConfiguredInTheTreeIsPolledByTheDownloadedController)
{
    CModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    // Registers 10, 11 and 12 hold 500, 501 and 502, the values the read request should bring into
    // D100 to D102.
    for (int i = 0; i < 3; ++i)
        server.SetRegister(10 + i, std::uint16_t(500 + i));
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40"));
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K1234 D200", "END"});
    Write(Record(emFileIL, emPOUSubroutine), {"LD SM0", "MOV K1 D300", "SRET"});
    CWorkSpaceTreeCtrl* tree = Tree();
    ASSERT_TRUE(tree);
    const CWorkSpaceTreeCtrl::Nodes& n = tree->GetNodes();
    ASSERT_TRUE(n.com1 && n.ethernet);

    // COM1 through its node: Modbus, its dialog confirmed with the defaults.
    QStringList dialogs;
    {
        // Clicking the settings button brings up the Modbus dialog while the port dialog is still
        // being handled, so this lambda is entered again from within itself. Names are noted
        // before any click, which puts the outer dialog first in the list.
        CScopedModalRunner runner([&](QDialog& d) {
            dialogs << d.metaObject()->className();
            if (auto* port = qobject_cast<CCommPortSettingDlg*>(&d)) {
                port->Radio(emPortModbus)->click();
                port->SettingsButton(emPortModbus)->click();
                port->OkButton()->click();
            } else if (auto* mb = qobject_cast<CModbusPortDlg*>(&d)) {
                mb->OkButton()->click();
            }
            return d.result();
        });
        tree->SelectItem(n.com1);
        EXPECT_EQ(tree->OpenSelected(), CWorkSpaceTreeCtrl::emOpenPort);
    }
    EXPECT_EQ(dialogs, (QStringList{"CCommPortSettingDlg", "CModbusPortDlg"}));
    // The pointer is used again after the Modbus TCP dialog, to look for changes made later than
    // this call.
    tagSysBlockInfo* record = app->GetDataManageCenter()->GetSysBlockInfoPtr();
    EXPECT_EQ(sysblockports::GetProtocol(*record, 1), emPortModbus);
    EXPECT_TRUE(sysblockports::GetBlock(*record, 1, emPortModbus).IsModbusValid());

    // The Modbus TCP node under Ethernet: slave 1 on the server with two requests.
    tree->SelectItem(n.ethernet);
    // The command acts on the selected node, so Ethernet is selected first, and the new child can
    // only be fetched afterwards.
    tree->OnCmdMsg(ID_CONFIG_ADD);
    const HTREEITEM tcpNode = tree->GetChildItem(n.ethernet);
    ASSERT_TRUE(tcpNode);
    dialogs.clear();
    {
        CScopedModalRunner runner([&](QDialog& d) {
            dialogs << d.metaObject()->className();
            if (auto* links = qobject_cast<CModbusLinkDlg*>(&d)) {
                links->CommandButton(CModbusLinkDlg::emAdd)->click();
                links->CommandButton(CModbusLinkDlg::emAdd)->click();
                // 16#000A is 10, so three registers from 10 on are read into D100, D101 and D102.
                TypeRow(*links, 1, {"1", "循环", "读寄存器(03)", "", "16#000A", "3", "D100"});
                // 16#0014 is 20, so the one word in D200, set to 1234 by the main program, is
                // written to server register 20.
                TypeRow(*links, 2, {"1", "循环", "写寄存器(16)", "", "16#0014", "1", "D200"});
                ClickOk(d);
            } else if (auto* tcp = qobject_cast<CModbusTcpDlg*>(&d)) {
                tcp->SlaveBox(0)->click();
                tcp->AddressEdit(0)->SetAddress({127, 0, 0, 1});
                emit tcp->AddressEdit(0)->Edited();
                tcp->PortEdit(0)->setText(QString::number(server.Port()));
                // QLineEdit emits textEdited for a user's typing but not for setText, so the
                // signal is emitted by hand, as Edited is for the address.
                emit tcp->PortEdit(0)->textEdited(tcp->PortEdit(0)->text());
                // The link table is filled in and confirmed inside this click, before the outer
                // dialog gets its own OK.
                tcp->LinksButton(0)->click();
                ClickOk(d);
            }
            return d.result();
        });
        tree->SelectItem(tcpNode);
        EXPECT_EQ(tree->OpenSelected(), CWorkSpaceTreeCtrl::emOpenModbusTcp);
    }
    EXPECT_EQ(dialogs, (QStringList{"CModbusTcpDlg", "CModbusLinkDlg"}));
    EXPECT_TRUE((*prompt)->Ids().empty());
    EXPECT_TRUE(sysblockports::IsTcpSlaveEnabled(*record, 0));
    EXPECT_EQ(record->m_linkTables[tagSysBlockInfo::emLinkTcp0].GetSize(), 2);
    EXPECT_TRUE(app->GetDataManageCenter()->IsModified());

    // Compiled, downloaded and run: the server's registers land in D100-D102 and D200 reaches it.
    ASSERT_TRUE(Download()) << [this] {
        // Runs only when the download fails, to put the output page's messages into the report.
        QStringList texts;
        for (const tagErrorMessage& m : Page())
            texts << m.strText;
        return texts.join(u'\n').toStdString();
    }() << " messages " << ::testing::PrintToString((*prompt)->Ids());
    // D102 is the last of the three registers read by one request, so once it holds 502, D100 is
    // checked without waiting.
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("D102", emGCMDataInt) == QLatin1String("502"); }, 30000));
    EXPECT_EQ(simlink::WatchValue("D100", emGCMDataInt), QStringLiteral("500"));
    EXPECT_TRUE(testutil::WaitFor([&] { return server.Register(20) == 1234; }, 30000));
    // A change made after the first values arrived reaches D101 only if the request keeps
    // repeating: register 11 goes from 501 to 4242.
    server.SetRegister(11, 4242);
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("D101", emGCMDataInt) == QLatin1String("4242"); }, 30000));
}

TEST_F(ModbusProject, ANewProjectsEthernetDialogConfirmsTheSlaveRoleAndTheControllerServesIt)
{
    // Port 0 lets the system pick a free port; the one chosen is read from the simulator's output
    // below.
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40", {"--modbus-tcp", "127.0.0.1:0"}));
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K4321 D10", "END"});
    CWorkSpaceTreeCtrl* tree = Tree();
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->GetNodes().ethernet);

    // The dialog of a new project as it opens: OK takes it with the slave role chosen.
    QStringList dialogs;
    {
        CScopedModalRunner runner([&](QDialog& d) {
            dialogs << d.metaObject()->className();
            if (auto* e = qobject_cast<CEthernetDlg*>(&d)) {
                EXPECT_FALSE(e->CustomBox()->isHidden()) << "the note's tick is there";
                EXPECT_FALSE(e->CustomBox()->isChecked()) << "the switch sets the last part";
                EXPECT_FALSE(e->PartEdit(3)->isEnabled()) << "the switch sets the last part";
                // Index 1 is the slave role, as the check of the record after the dialog confirms.
                e->RoleBox()->setCurrentIndex(1);
                ClickOk(d);
            }
            return d.result();
        });
        tree->SelectItem(tree->GetNodes().ethernet);
        tree->OpenSelected();
    }
    EXPECT_EQ(dialogs, QStringList{"CEthernetDlg"});
    EXPECT_TRUE((*prompt)->Ids().empty()) << ::testing::PrintToString((*prompt)->Ids());
    tagSysBlockInfo* record = app->GetDataManageCenter()->GetSysBlockInfoPtr();
    EXPECT_EQ(sysblockports::GetModbusTcpRole(*record), sysblockports::emTcpSlave);

    ASSERT_TRUE(Download()) << ::testing::PrintToString((*prompt)->Ids());
    QString listening;
    // If several lines match, the last one is kept.
    for (const QString& line : sim.Output())
        if (line.startsWith(QLatin1String("listening modbus-tcp ")))
            listening = line;
    ASSERT_FALSE(listening.isEmpty());
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", g_ListeningPort(listening));
    ASSERT_NE(ctx, nullptr);
    // libmodbus takes seconds and microseconds here, so the milliseconds are cut to whole seconds.
    modbus_set_response_timeout(ctx, kTestAnswerTimeoutMs / 1000, 0);
    ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
    std::uint16_t value = 0;
    // Register 10 answers with D10. A failed read, or a value from before the program has written
    // 4321, just leads to another try until the time is up. Being an EXPECT, a miss still lets the
    // connection be closed and freed.
    EXPECT_TRUE(testutil::WaitFor([&] { return modbus_read_registers(ctx, 10, 1, &value) == 1 && value == 4321; }, 30000));
    modbus_close(ctx);
    modbus_free(ctx);
}
