// The EtherCAT network of an NX60 project against nxsim started as a process: slaves added from
// a description the test writes, through the project tree's device library, are compiled and
// downloaded with the system block and read back by an upload; a servo drive mapped to D100-D105
// is switched on and positioned through the link, taken off the bus and put back; the cross
// reference lists the mapped registers under their slave; a motion axis bound to the drive moves
// it through the motion instructions and reports the drive leaving the bus; two revisions of one
// device in one file run side by side.
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "config/ethercat/axis/axisbasemodel.h"
#include "extlib/fieldbus/esilibrary.h"
#include "config/ethercat/devlib/devlibdlg.h"
#include "config/ethercat/tree/ethercattree.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/crossrefconfig.h"
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/plcdialogs.h"
#include "mainframe/plcfaults.h"
#include "platform/core/fileio.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/linkvalues.h"
#include "sim/tests/nxsimprocess.h"
#include "tables/crossrefgrid.h"
#include "tables/crossrefviews.h"
#include "platform/widgets/flexgrid.h"
#include <QDir>
#include <QFile>
#include <array>

namespace {

constexpr std::uint32_t kServo = 0x2001, kBlock = 0x2002;

// A description of two devices, written from the format's public rules: a servo drive with the
// drive profile's objects in one output and one input PDO, and a digital block.
const char kBusDescription[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<EtherCATInfo Version="1.6">
  <Vendor><Id>#x00000AB1</Id><Name>Quillet Drives</Name></Vendor>
  <Descriptions>
    <Devices>
      <Device Physics="YY">
        <Type ProductCode="#x00002001" RevisionNo="#x00010000">QS200</Type>
        <Name>QS-200 Servo Drive</Name>
        <Profile><ProfileNo>402</ProfileNo></Profile>
        <Sm StartAddress="#x1000" ControlByte="#x26" Enable="1">MBoxOut</Sm>
        <Sm StartAddress="#x1400" ControlByte="#x22" Enable="1">MBoxIn</Sm>
        <Sm StartAddress="#x1800" ControlByte="#x64" Enable="1">Outputs</Sm>
        <Sm StartAddress="#x1C00" ControlByte="#x20" Enable="1">Inputs</Sm>
        <RxPdo Fixed="1" Sm="2" Mandatory="1">
          <Index>#x1600</Index><Name>RxPDO 1</Name>
          <Entry><Index>#x6040</Index><SubIndex>0</SubIndex><BitLen>16</BitLen><Name>Controlword</Name><DataType>UINT</DataType></Entry>
          <Entry><Index>#x607A</Index><SubIndex>0</SubIndex><BitLen>32</BitLen><Name>Target position</Name><DataType>DINT</DataType></Entry>
        </RxPdo>
        <TxPdo Fixed="1" Sm="3" Mandatory="1">
          <Index>#x1A00</Index><Name>TxPDO 1</Name>
          <Entry><Index>#x6041</Index><SubIndex>0</SubIndex><BitLen>16</BitLen><Name>Statusword</Name><DataType>UINT</DataType></Entry>
          <Entry><Index>#x6064</Index><SubIndex>0</SubIndex><BitLen>32</BitLen><Name>Position actual value</Name><DataType>DINT</DataType></Entry>
        </TxPdo>
      </Device>
      <Device Physics="YY">
        <Type ProductCode="#x00002002" RevisionNo="1">QB16</Type>
        <Name>QB-16 Digital Block</Name>
        <Sm StartAddress="#x1000" ControlByte="#x26" Enable="1">MBoxOut</Sm>
        <Sm StartAddress="#x1400" ControlByte="#x22" Enable="1">MBoxIn</Sm>
        <Sm StartAddress="#x1800" ControlByte="#x64" Enable="1">Outputs</Sm>
        <Sm StartAddress="#x1C00" ControlByte="#x20" Enable="1">Inputs</Sm>
        <RxPdo Fixed="1" Sm="2"><Index>#x1600</Index><Name>Outputs</Name>
          <Entry><Index>#x7000</Index><SubIndex>1</SubIndex><BitLen>16</BitLen><Name>Outputs</Name><DataType>UINT</DataType></Entry>
        </RxPdo>
        <TxPdo Fixed="1" Sm="3"><Index>#x1A00</Index><Name>Inputs</Name>
          <Entry><Index>#x6000</Index><SubIndex>1</SubIndex><BitLen>16</BitLen><Name>Inputs</Name><DataType>UINT</DataType></Entry>
        </TxPdo>
      </Device>
    </Devices>
  </Descriptions>
</EtherCATInfo>
)";

struct EtherCATBus : quillettest::SimProjectFixture {
    // An NX60 project whose main program counts its scans in D0 and copies the drive's actual
    // position to D200, with nxsim of that model on TCP.
    void SetUpProject()
    {
        ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60"));
        ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
        Write(Record(emFileIL, emPOUMain), {"LD SM0", "INC D0", "DMOV D104 D200", "END"});
    }
    tagEtherCATMaster& Master() { return app->GetDataManageCenter()->GetSysBlockInfoPtr()->m_ethercat; }
    // A device of the library: its product code and revision (0: the first of that product).
    struct Wanted {
        Wanted(std::uint32_t p, std::uint32_t r = 0) : product(p), revision(r) {}
        std::uint32_t product, revision;
    };
    // Imports the description (contents written under name) in the project tree's device library
    // and adds those devices as slaves, in that order; with import false the devices of a
    // description the library already holds.
    void AddSlaves(const QString& name, std::initializer_list<Wanted> products, bool import = true,
                   const QByteArray& contents = kBusDescription)
    {
        const QString path = dir.filePath(name);
        if (import) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        ASSERT_TRUE(bar && bar->GetTree());
        CWorkSpaceTreeCtrl* tree = bar->GetTree();
        auto* section = tree->FindSection<CEtherCATTreeSection>();
        ASSERT_TRUE(section);
        int added = 0;
        CScopedModalRunner runner([&](QDialog& d) {
            auto* dlg = qobject_cast<CEthercatAddDevDlg*>(&d);
            if (!dlg)
                return d.exec();
            CEcatDevLibModel& lib = dlg->Model();
            if (import) {
                EXPECT_TRUE(lib.Import(path));
            }
            for (const Wanted& w : products)
                for (std::size_t i = 0; i < lib.Library().size(); ++i)
                    if (lib.Library()[i].m_dwProductCode == w.product && lib.Library()[i].m_strEsiFile == name &&
                        (!w.revision || lib.Library()[i].m_dwRevisionNo == w.revision) && lib.AddDevice(int(i))) {
                        ++added;
                        break;
                    }
            dlg->FillNetworkTree();
            return int(QDialog::Accepted);
        });
        tree->SelectItem(section->SlaveNode());
        tree->OnCmdMsg(ID_ETHERCAT_ADD_DEVICE);
        ASSERT_EQ(runner.Dialogs(), QStringList{"CEthercatAddDevDlg"});
        ASSERT_EQ(added, int(products.size()));
    }
    // The controller's stored system block, read back over the link.
    bool UploadSysBlock(tagSysBlockInfo& info)
    {
        const QString path = dir.filePath(QStringLiteral("uploaded.ssc"));
        QFile::remove(path);
        if (CCommunicater::Upload(path, emCmdUploadSysBlock, 0, emExecuteBlock, emCommandLevelNormal) != 1)
            return false;
        QByteArray bytes;
        CRawImage raw(ucode::emSSC);
        return g_ReadWholeFile(path, bytes, 1 << 26) && raw.Decode(bytes) && info.SetFromDownloadImage(raw.m_body);
    }
    // nxsim's answer to one standard-input line (without the echo of the wait).
    QStringList SimSays(const QByteArray& line)
    {
        const qsizetype before = sim.Output().size();
        if (!sim.CommandAndWait(line))
            return {};
        QStringList said = sim.Output().mid(before);
        said.removeIf([](const QString& l) { return l.startsWith(QLatin1String("sync ")); });
        return said;
    }
    // Waits for an element's value as the link reads it.
    static bool Becomes(const char* addr, int type, const QString& value)
    {
        return testutil::WaitFor([&] { return simlink::WatchValue(addr, type) == value; }, 5000);
    }
};

}  // namespace

TEST_F(EtherCATBus, SlavesAddedFromADescriptionAreDownloadedAndUploadedAlike)
{
    SetUpProject();
    AddSlaves(QStringLiteral("two-devices.xml"), {kServo, kBlock});
    ASSERT_EQ(Master().m_arrSlave.size(), 2u);
    EXPECT_EQ(Master().m_arrSlave[0].m_strName, QStringLiteral("QS-200 Servo Drive"));
    EXPECT_EQ(Master().m_arrSlave[1].m_dwProductCode, kBlock);
    EXPECT_EQ(Master().m_arrSlave[0].m_strEsiFile, QStringLiteral("two-devices.xml"));
    Master().m_bEnable = 1;

    ASSERT_TRUE(Download());
    // nxsim took the system block with its EtherCAT part: both slaves are on its bus.
    EXPECT_EQ(SimSays("ethercat list"),
              (QStringList{"ethercat on slaves 2", "slave 0 QS-200 Servo Drive plugged outputs 6 inputs 6 drive switch-on-disabled",
                           "slave 1 QB-16 Digital Block plugged outputs 2 inputs 2"}));
    tagSysBlockInfo uploaded;
    ASSERT_TRUE(UploadSysBlock(uploaded));
    EXPECT_TRUE(uploaded.m_ethercat == Master());
    EXPECT_EQ(uploaded.m_ethercat.m_arrSlave.size(), 2u);
}

TEST_F(EtherCATBus, TwoRevisionsOfOneDeviceInOneFileRunSideBySide)
{
    // The project's description with two revisions of a drive, one with a padded record object.
    SetUpProject();
    QByteArray traits;
    ASSERT_TRUE(g_ReadWholeFile(g_SourcePath(QStringLiteral("extlib/fieldbus/tests/data/esi/traits.xml")), traits, 1 << 20));
    AddSlaves(QStringLiteral("traits.xml"), {{0x1402, 0x20000}, {0x1402, 0x10000}}, true, traits);
    ASSERT_EQ(Master().m_arrSlave.size(), 2u);
    EXPECT_EQ(Master().m_arrSlave[0].m_dwRevisionNo, 0x20000u);
    EXPECT_EQ(Master().m_arrSlave[1].m_dwRevisionNo, 0x10000u);
    // Each slave keeps the process data of its own revision.
    EXPECT_TRUE(g_FindPdo(Master().m_arrSlave[0].m_arrInputPdo, 0x1A01));
    EXPECT_FALSE(g_FindPdo(Master().m_arrSlave[1].m_arrInputPdo, 0x1A01));
    Master().m_bEnable = 1;

    ASSERT_TRUE(Download()) << PageTexts();
    const QStringList list = SimSays("ethercat list");
    ASSERT_EQ(list.size(), 3) << list.join(u'\n').toStdString();
    EXPECT_EQ(list[0], QStringLiteral("ethercat on slaves 2"));
    for (const QString& line : list.mid(1))
        EXPECT_TRUE(line.contains(QLatin1String(" plugged "))) << line.toStdString();
    tagSysBlockInfo uploaded;
    ASSERT_TRUE(UploadSysBlock(uploaded));
    EXPECT_TRUE(uploaded.m_ethercat == Master());
}

TEST_F(EtherCATBus, ADriveMappedToRegistersIsSwitchedOnAndPositionedThroughTheLink)
{
    SetUpProject();
    AddSlaves(QStringLiteral("servo.xml"), {kServo});
    ASSERT_EQ(Master().m_arrSlave.size(), 1u);
    tagEtherCATSlave& servo = Master().m_arrSlave[0];
    // controlword → D100, target position → D102-D103; statusword → D101, actual position →
    // D104-D105.
    const std::pair<PdoList*, std::array<int, 2>> maps[] = {{&servo.m_arrOutputPdo, {100, 102}}, {&servo.m_arrInputPdo, {101, 104}}};
    for (const auto& [pdos, regs] : maps) {
        tagGroupPDO* pdo = g_FindPdo(*pdos, pdos == &servo.m_arrOutputPdo ? 0x1600 : 0x1A00);
        ASSERT_TRUE(pdo);
        ASSERT_EQ(pdo->m_listEntry.size(), 2u);
        pdo->m_bAssigned = 1;
        for (std::size_t k = 0; k < 2; ++k) {
            pdo->m_listEntry[k].m_wMapType = emMapD;
            pdo->m_listEntry[k].m_wMapNo = std::uint16_t(regs[k]);
        }
    }
    Master().m_bEnable = 1;
    ASSERT_TRUE(Download());

    // Shutdown, switch on, enable operation: the statusword shows each state.
    ASSERT_TRUE(simlink::WriteValue("D102", emGCMDataDInt, QStringLiteral("250000")));
    for (const auto& [control, status] : {std::pair{"6", "545"}, {"7", "563"}, {"15", "567"}}) {
        ASSERT_TRUE(simlink::WriteValue("D100", emGCMDataInt, QString::fromLatin1(control)));
        EXPECT_TRUE(Becomes("D101", emGCMDataInt, QString::fromLatin1(status))) << "controlword " << control;
    }
    EXPECT_TRUE(Becomes("D104", emGCMDataDInt, QStringLiteral("250000")));
    ASSERT_TRUE(simlink::WriteValue("D102", emGCMDataDInt, QStringLiteral("-4000")));
    EXPECT_TRUE(Becomes("D104", emGCMDataDInt, QStringLiteral("-4000")));
    EXPECT_TRUE(Becomes("D200", emGCMDataDInt, QStringLiteral("-4000"))) << "the program sees it";

    // Off the bus: fault 17, and the position stays while the program scans on.
    ASSERT_TRUE(sim.CommandAndWait("ethercat unplug 0"));
    EXPECT_TRUE(Becomes("SD3", emGCMDataInt, QStringLiteral("17")));
    ASSERT_TRUE(simlink::WriteValue("D102", emGCMDataDInt, QStringLiteral("77")));
    const int scans = simlink::WatchValue("D0", emGCMDataInt).toInt();
    ASSERT_TRUE(testutil::WaitFor([&] { return simlink::WatchValue("D0", emGCMDataInt).toInt() > scans + 20; }, 5000));
    EXPECT_EQ(simlink::WatchValue("D104", emGCMDataDInt), QStringLiteral("-4000"));
    // Back on it: the position follows again.
    ASSERT_TRUE(sim.CommandAndWait("ethercat plug 0"));
    EXPECT_TRUE(Becomes("D104", emGCMDataDInt, QStringLiteral("77")));
}

TEST_F(EtherCATBus, AMotionAxisBoundToTheDriveMovesItThroughTheMotionInstructions)
{
    SetUpProject();
    Write(Record(emFileIL, emPOUMain),
          {"LD SM0", "MC_POWER K0 SM0 M1 M2 D0", "LD M1", "MC_MOVEABSOLUTE K0 5.000000 100.000000 1000.000000 1000.000000 M10 M11 M12 D10",
           "END"});
    AddSlaves(QStringLiteral("axis-servo.xml"), {kServo});
    ASSERT_EQ(Master().m_arrSlave.size(), 1u);
    for (PdoList* pdos : {&Master().m_arrSlave[0].m_arrOutputPdo, &Master().m_arrSlave[0].m_arrInputPdo})
        pdos->front().m_bAssigned = 1;
    // Axis_0 on the drive, mapped automatically: 10 000 pulses and 10 mm a revolution, gear 1/1.
    ASSERT_EQ(Master().AddAxis(), 0);
    tagEtherCATAxis& axis = Master().m_arrAxis[0];
    axis.m_wDevice = 0;
    CEsiLibrary library(g_EsiFolders());
    library.Refresh();
    tagAxisPageEnv env;
    env.master = &Master();
    env.describe = g_AxisSlaveDescriber(&Master(), library);
    CAxisBaseModel page(axis, env);
    page.Init();
    page.AutoMap();
    EXPECT_EQ(axis.m_arrOutputRef[0], 0x60400010);
    EXPECT_EQ(axis.m_arrOutputRef[1], 0x607A0020);
    EXPECT_EQ(axis.m_arrInputRef[1], 0x60640020);
    EXPECT_EQ(axis.m_nPulsePerRev, 10000);
    EXPECT_EQ(axis.m_fTravelPerRev, 10.0f);
    Master().m_bEnable = 1;
    ASSERT_TRUE(Download());
    CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal);

    // Powered, then moved to 5 mm: the drive stands at 5000 pulses and SD600 shows 5.
    EXPECT_TRUE(Becomes("M10", emGCMDataBool, QStringLiteral("ON")));
    EXPECT_TRUE(Becomes("SD600", emGCMDataDInt, QStringLiteral("5")));
    EXPECT_EQ(SimSays("ethercat object 0 0x6064 0"), QStringList{"object 0 0x6064:00 5000"});
    EXPECT_EQ(SimSays("ethercat list").value(1), "slave 0 QS-200 Servo Drive plugged outputs 6 inputs 6 drive operation-enabled");
}

// A drive that leaves the bus under a powered, moving axis: MC_Power drops Status and shows Error
// with ErrorID 3, the move breaks off with the same error, and fault 17 names the slave (SD4, the
// fault list's step column). Back on the bus the fault goes by itself; the axis stays in error
// until MC_Reset, then powers again.
TEST_F(EtherCATBus, AnAxisWhoseDriveLeavesTheBusReportsItsErrorUntilReset)
{
    SetUpProject();
    Write(Record(emFileIL, emPOUMain),
          {"LD SM0", "MC_POWER K0 SM0 M1 M2 D0", "LD M5", "MC_MOVEABSOLUTE K0 50.000000 1.000000 1000.000000 1000.000000 M10 M11 M12 D10",
           "LD M20", "MC_RESET K0 M21 M22 M23 D20", "END"});
    // The drive is slave 1, behind a digital block.
    AddSlaves(QStringLiteral("lost-servo.xml"), {kBlock, kServo});
    ASSERT_EQ(Master().m_arrSlave.size(), 2u);
    for (PdoList* pdos : {&Master().m_arrSlave[1].m_arrOutputPdo, &Master().m_arrSlave[1].m_arrInputPdo})
        pdos->front().m_bAssigned = 1;
    ASSERT_EQ(Master().AddAxis(), 0);
    Master().m_arrAxis[0].m_wDevice = 1;
    CEsiLibrary library(g_EsiFolders());
    library.Refresh();
    tagAxisPageEnv env;
    env.master = &Master();
    env.describe = g_AxisSlaveDescriber(&Master(), library);
    CAxisBaseModel page(Master().m_arrAxis[0], env);
    page.Init();
    page.AutoMap();
    ASSERT_EQ(Master().m_arrAxis[0].m_arrOutputRef[0], 0x60400010);
    Master().m_bEnable = 1;
    ASSERT_TRUE(Download()) << PageTexts();
    CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal);
    ASSERT_TRUE(Becomes("M1", emGCMDataBool, QStringLiteral("ON")));
    ASSERT_TRUE(simlink::WriteValue("M5", emGCMDataBool, QStringLiteral("ON")));
    ASSERT_TRUE(Becomes("M11", emGCMDataBool, QStringLiteral("ON"))) << "moving at 1 mm/s";

    ASSERT_TRUE(sim.CommandAndWait("ethercat unplug 1"));
    EXPECT_TRUE(Becomes("M1", emGCMDataBool, QStringLiteral("OFF")));
    EXPECT_TRUE(Becomes("M2", emGCMDataBool, QStringLiteral("ON")));
    EXPECT_TRUE(Becomes("D0", emGCMDataInt, QStringLiteral("3")));
    EXPECT_TRUE(Becomes("M12", emGCMDataBool, QStringLiteral("ON"))) << "the move broke off";
    EXPECT_EQ(simlink::WatchValue("D10", emGCMDataInt), QStringLiteral("3"));
    EXPECT_EQ(simlink::WatchValue("M10", emGCMDataBool), QStringLiteral("OFF")) << "not done";
    EXPECT_TRUE(Becomes("SD3", emGCMDataInt, QStringLiteral("17")));
    EXPECT_EQ(simlink::WatchValue("SD4", emGCMDataInt), QStringLiteral("1")) << "the slave";
    {
        CPlcErrorHistoryDlg history;
        const CFlexGridModel& g = history.Grid()->Grid();
        int row = -1;
        for (int r = 1; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 2) == QLatin1String("17"))
                row = r;
        ASSERT_GT(row, 0);
        EXPECT_EQ(g.TextMatrix(row, 3), QStringLiteral("从站1"));
        EXPECT_EQ(history.Faults().StepOfRow(row), -1) << "no program step to go to";
    }

    // Back on the bus: the fault is over by itself, the axis error is not.
    ASSERT_TRUE(sim.CommandAndWait("ethercat plug 1"));
    EXPECT_TRUE(Becomes("SD3", emGCMDataInt, QStringLiteral("0")));
    EXPECT_EQ(simlink::WatchValue("D0", emGCMDataInt), QStringLiteral("3"));
    EXPECT_EQ(simlink::WatchValue("M1", emGCMDataBool), QStringLiteral("OFF"));
    ASSERT_TRUE(simlink::WriteValue("M20", emGCMDataBool, QStringLiteral("ON")));
    EXPECT_TRUE(Becomes("M21", emGCMDataBool, QStringLiteral("ON")));
    EXPECT_TRUE(Becomes("M1", emGCMDataBool, QStringLiteral("ON")));
    EXPECT_TRUE(Becomes("M2", emGCMDataBool, QStringLiteral("OFF")));
    EXPECT_TRUE(Becomes("D0", emGCMDataInt, QStringLiteral("0")));
}

TEST_F(EtherCATBus, ANewProjectBindsAnAxisToTheShippedDriveAndMovesIt)
{
    SetUpProject();
    Write(Record(emFileIL, emPOUMain),
          {"LD SM0", "MC_POWER K0 SM0 M1 M2 D0", "LD M1", "MC_MOVEABSOLUTE K0 5.000000 100.000000 1000.000000 1000.000000 M10 M11 M12 D10",
           "END"});
    // The drive the installation brings, from the device library as it opens.
    AddSlaves(QStringLiteral("TS402E.xml"), {0x00010402}, false);
    ASSERT_EQ(Master().m_arrSlave.size(), 1u);
    EXPECT_EQ(Master().m_arrSlave[0].m_strName, QStringLiteral("TS-402E 伺服驱动器"));
    // Axis_0 bound to it on the axis page, mapped automatically.
    ASSERT_EQ(Master().AddAxis(), 0);
    CEsiLibrary library(g_EsiFolders());
    tagAxisPageEnv env;
    env.master = &Master();
    env.describe = g_AxisSlaveDescriber(&Master(), library);
    CAxisBaseModel page(Master().m_arrAxis[0], env);
    page.Init();
    ASSERT_EQ(page.Devices().size(), 2u);
    page.SelectDevice(1);
    page.AutoMap();
    const tagEtherCATAxis& axis = Master().m_arrAxis[0];
    EXPECT_EQ(axis.m_arrOutputRef[0], 0x60400010);
    EXPECT_EQ(axis.m_arrOutputRef[1], 0x607A0020);
    EXPECT_EQ(axis.m_arrOutputRef[4], 0x60600008);
    EXPECT_EQ(axis.m_arrInputRef[1], 0x60640020);
    EXPECT_TRUE((*prompt)->Records().empty());
    Master().m_bEnable = 1;
    ASSERT_TRUE(Download()) << PageTexts();
    CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal);

    // Powered and moved to 5 mm: 5000 pulses at the drive, 5 in SD600.
    EXPECT_TRUE(Becomes("M10", emGCMDataBool, QStringLiteral("ON")));
    EXPECT_TRUE(Becomes("SD600", emGCMDataDInt, QStringLiteral("5")));
    EXPECT_EQ(SimSays("ethercat object 0 0x6064 0"), QStringList{"object 0 0x6064:00 5000"});
    EXPECT_EQ(SimSays("ethercat object 0 0x6061 0"), QStringList{"object 0 0x6061:00 8"});
}

TEST_F(EtherCATBus, TheCrossReferenceListsTheMappedRegistersUnderTheirSlave)
{
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "DMOV D104 D200", "END"});
    AddSlaves(QStringLiteral("xref.xml"), {kServo});
    tagEtherCATSlave& servo = Master().m_arrSlave[0];
    const int regs[2][2] = {{100, 102}, {101, 104}};
    int side = 0;
    for (PdoList* pdos : {&servo.m_arrOutputPdo, &servo.m_arrInputPdo}) {
        tagGroupPDO& pdo = pdos->front();
        pdo.m_bAssigned = 1;
        for (std::size_t k = 0; k < 2; ++k) {
            pdo.m_listEntry[k].m_wMapType = emMapD;
            pdo.m_listEntry[k].m_wMapNo = std::uint16_t(regs[side][k]);
        }
        ++side;
    }
    frame->resize(1100, 720);
    frame->show();
    CDocument* doc = app->OpenProjectFile(Record(emFileCrossRef, emPOUNone).nID);
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<CCrossRefTblView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    // The main window's regenerate: the table lists each register with its slave and "***" as
    // its position, beside the program's use of D104.
    frame->Router().Route(ID_XREF_REGENERATE);
    const CFlexGridModel& g = view->GetGrid()->Grid();
    QStringList ethercat, program;
    for (int r = 1; r < g.Rows(); ++r) {
        const QString line = g.TextMatrix(r, CCrossRefGrid::emColElement) + u' ' + g.TextMatrix(r, CCrossRefGrid::emColContext) +
                             u' ' + g.TextMatrix(r, CCrossRefGrid::emColPosition);
        if (g.TextMatrix(r, CCrossRefGrid::emColFile) == xref::kFileEtherCAT)
            ethercat << line;
        else if (g.TextMatrix(r, CCrossRefGrid::emColElement) == QLatin1String("D104"))
            program << g.TextMatrix(r, CCrossRefGrid::emColFile);
    }
    ethercat.sort();
    // The slave as the project tree names it.
    EXPECT_EQ(ethercat, (QStringList{"D100 0 - QS200 ***", "D101 0 - QS200 ***", "D102 0 - QS200 ***", "D103 0 - QS200 ***",
                                     "D104 0 - QS200 ***", "D105 0 - QS200 ***"}));
    EXPECT_EQ(program.size(), 1) << "the program's use of D104 beside the slave's";
}
