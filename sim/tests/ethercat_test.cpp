// The simulated EtherCAT bus: the slaves of the downloaded system block exchange their process
// data with the elements every scan in RUN (a forced input keeps its force), a drive behind a
// slave follows the drive profile, slaves are taken off the bus and back, and a system block that
// maps outside the controller's memory is refused whole.
#include "extlib/fieldbus/tests/startparam.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/tavrin/records.h"
#include "sim/controller/nxcontroller.h"
#include "sim/devices/ethercat/nxethercat.h"
#include "sim/devices/nxdevices.h"
#include "sim/state/nxstatefile.h"
#include "sim/tests/modbuspeer.h"
#include <gtest/gtest.h>

namespace {
// Leaves the memory alone, so an element that changes during a scan was changed by the bus or by
// the test itself.
class CIdleProgram : public IScanProgram {
public:
    bool Load(const std::map<QString, QByteArray>&, QString*) override { return true; }
    void Scan(CNxMemory&, const NxScanInput&, NxScanResult&) override {}
};

// What the program saw of D20 and X17 in its last scan.
struct Seen {
    std::uint16_t d20 = 0;
    bool x17 = false;
};

// Writes into a Seen it does not own. The Seen must outlive the controller holding the program, so
// a test declares it before its Bus.
class CWatchingProgram : public IScanProgram {
public:
    explicit CWatchingProgram(Seen& seen) : m_seen(seen) {}
    bool Load(const std::map<QString, QByteArray>&, QString*) override { return true; }
    void Scan(CNxMemory& mem, const NxScanInput&, NxScanResult&) override
    {
        m_seen.d20 = mem.GetWord(CElemAddr::D, 20);
        // Inputs are numbered in octal: X17 is 1 * 8 + 7 = bit 15.
        m_seen.x17 = mem.GetBit(CElemAddr::X, 15);
    }

private:
    Seen& m_seen;
};

// A digital and analogue I/O slave: words, a double word, single bits and a byte each way, a gap
// of padding bits between them, and a PDO not assigned.
tagEtherCATSlave IoSlave()
{
    tagEtherCATSlave s;
    s.m_strName = QStringLiteral("IO 16");
    // The assigned entries add up to 16 + 32 + 1 + 7 + 8 = 64 bits, or 8 bytes. The 7 padding bits
    // bring the byte for M16-M23 to bit 56, a byte boundary.
    s.m_arrOutputPdo = {EcatPdo(0x1600, {EcatEntry(0x7000, 1, 16, emMapD, 10), EcatEntry(0x7000, 2, 32, emMapD, 11),
                                         EcatEntry(0x7000, 3, 1, emMapY, 15), EcatEntry(0, 0, 7),
                                         EcatEntry(0x7000, 4, 8, emMapM, 16)}),
                        EcatPdo(0x1601, {EcatEntry(0x7010, 1, 16, emMapD, 30)}, false)};
    // 16 + 32 + 1 + 3 + 8 + 16 = 76 bits, rounded up to 10 bytes. With only 3 bits of padding the
    // byte for M40-M47 starts at bit 52 and so straddles two image bytes. The last entry is bound
    // to an axis object with number 3, which must not be taken for D3.
    s.m_arrInputPdo = {EcatPdo(0x1A00, {EcatEntry(0x6000, 1, 16, emMapD, 20), EcatEntry(0x6000, 2, 32, emMapR, 21),
                                        EcatEntry(0x6000, 3, 1, emMapX, 15), EcatEntry(0, 0, 3),
                                        EcatEntry(0x6000, 4, 8, emMapM, 40), EcatEntry(0x6000, 5, 16, emMapAxis + 1, 3)})};
    return s;
}

// A servo drive: controlword → D100, statusword → D101, target position → D102-D103, actual
// position → D104-D105, and a start-up parameter choosing cyclic synchronous position.
tagEtherCATSlave DriveSlave()
{
    tagEtherCATSlave s;
    s.m_strName = QStringLiteral("Servo");
    // Each way carries 16 + 32 = 48 bits, the 6 bytes that "ethercat list" reports for this slave.
    s.m_arrOutputPdo = {EcatPdo(0x1600, {EcatEntry(0x6040, 0, 16, emMapD, 100), EcatEntry(0x607A, 0, 32, emMapD, 102)})};
    s.m_arrInputPdo = {EcatPdo(0x1A00, {EcatEntry(0x6041, 0, 16, emMapD, 101), EcatEntry(0x6064, 0, 32, emMapD, 104)})};
    tagStartParam mode = EcatEntry(0x6060, 0, 8);
    mode.m_dwValue = 8;
    s.m_listStartParam = {mode};
    return s;
}

std::map<QString, QByteArray> EcatDownload(const tagEtherCATMaster& master)
{
    tagSysBlockInfo info;
    info.m_ethercat = master;
    return {{QStringLiteral("PLCAPP.UCD"), QByteArray("idle")}, {QStringLiteral("PLCAPP.SSC"), g_SysBlockFile(info, 100)}};
}

// A slave with one PDO of one entry.
tagEtherCATSlave EcatSlaveWith(const tagStartParam& entry, bool input = false, bool assigned = true)
{
    tagEtherCATSlave s;
    // The direction picks both the list and the PDO's index: 0x1A00 for inputs, 0x1600 for
    // outputs.
    PdoList& list = input ? s.m_arrInputPdo : s.m_arrOutputPdo;
    list.push_back(EcatPdo(input ? 0x1A00 : 0x1600, {entry}, assigned));
    return s;
}

tagEtherCATMaster EcatMaster(std::vector<tagEtherCATSlave> slaves, bool enabled = true)
{
    tagEtherCATMaster m;
    m.m_bEnable = enabled ? 1 : 0;
    m.m_arrSlave = std::move(slaves);
    return m;
}

// A controller of model NX60 with the EtherCAT bus as its one added device. The devices are
// started in the constructor, so a later Load configures the bus without further steps.
struct Bus {
    CNxController ctl{*g_FindNxModel(QStringLiteral("NX60"))};
    CNxEtherCAT* bus = nullptr;
    QStringList said;
    Bus()
    {
        ctl.SetScanProgramFactory([] { return std::make_unique<CIdleProgram>(); });
        ctl.SetSimTime(true);
        bus = static_cast<CNxEtherCAT*>(&ctl.AddDevice(std::make_unique<CNxEtherCAT>(ctl)));
        ctl.StartDevices();
    }
    void Load(const tagEtherCATMaster& master)
    {
        ctl.StoreFiles(EcatDownload(master));
        // The tick after storing lets the load's outcome reach the special registers, so tests can
        // read the fault from SD straight after Load, still in STOP.
        ctl.Tick();
    }
    // Two scans by default: a slave's answer to an output may need a further scan before it stands
    // in the elements.
    void Scans(int n = 2)
    {
        for (int i = 0; i < n; ++i)
            ctl.Tick();
    }
    std::uint16_t D(int n) { return ctl.Memory().GetWord(CElemAddr::D, n); }
    // Double words lie low word first: -123456 is 0xFFFE1DC0, so D102 holds 0x1DC0 and D103 holds
    // 0xFFFE.
    std::uint32_t D32(int n) { return D(n) | std::uint32_t(D(n + 1)) << 16; }
    void SetD32(int n, std::uint32_t v)
    {
        ctl.Memory().SetWord(CElemAddr::D, n, std::uint16_t(v));
        ctl.Memory().SetWord(CElemAddr::D, n + 1, std::uint16_t(v >> 16));
    }
    bool Command(const QString& line)
    {
        // The result says whether a device owns the first word, not whether the command was good;
        // a malformed "ethercat ..." line still gives true, and its error is found in said.
        return g_NxDeviceCommand(ctl, line.split(u' '), [this](const QString& l) { said << l; });
    }
    // Forces elements as the link's force request does; the request's status.
    std::uint16_t Force(const std::vector<tavrin::WireElemValue>& values)
    {
        tavrin::PayloadWriter w;
        tavrin::EncodeElemValues(w, values);
        tavrin::Frame request;
        request.seq = 1;
        request.cmd = tavrin::kCmdForce;
        request.payload = w.Take();
        // The session lives for this one request. The forces outlast it: the test that uses them
        // scans after EndSession and still finds the forced values.
        NxSession* s = ctl.NewSession();
        const std::uint16_t status = ctl.Handle(*s, request).status;
        ctl.EndSession(s);
        return status;
    }
};
}  // namespace

TEST(NxEtherCAT, EveryScanInRunCopiesOutputsIntoTheSlaveAndInputsIntoTheElements)
{
    Bus b;
    b.Load(EcatMaster({IoSlave()}));
    ASSERT_EQ(b.bus->SlaveCount(), 1);
    CNxEcatSlave& slave = *b.bus->Slave(0);
    EXPECT_EQ(slave.OutputImage().size(), 8u) << "16 + 32 + 1 + 7 + 8 bits; the PDO not assigned takes none";
    EXPECT_EQ(slave.InputImage().size(), 10u);
    ASSERT_EQ(b.ctl.StartRun(), tavrin::kResOk);

    CNxMemory& mem = b.ctl.Memory();
    mem.SetWord(CElemAddr::D, 10, 0xBEEF);
    b.SetD32(11, 0x12345678);
    mem.SetBit(CElemAddr::Y, 15, true);  // Y17
    // Only M16 and M23 are set, the first and last bit of the byte entry, so the slave must see
    // 0x81; a shifted or reversed copy would not give that for M16-M23 with neighbours clear.
    for (int m = 16; m < 24; ++m)
        mem.SetBit(CElemAddr::M, m, m == 16 || m == 23);
    mem.SetWord(CElemAddr::D, 30, 77);
    // Writing the slave's input objects stands for what its terminals would report; the bus then
    // carries the values into the elements.
    slave.WriteObject(0x6000, 1, 0xCAFE);
    slave.WriteObject(0x6000, 2, 0x89ABCDEF);
    slave.WriteObject(0x6000, 3, 1);
    slave.WriteObject(0x6000, 4, 0x81);
    // This entry is bound to an axis object, so 0x5555 must not turn up in D3.
    slave.WriteObject(0x6000, 5, 0x5555);
    b.Scans();

    struct Case {
        const char* what;
        std::uint16_t index;
        std::uint8_t sub;
        std::uint64_t value;
    };
    // value_or(~0ull) turns a missing object into a value that none of the cases expects, so a
    // missing object fails the comparison instead of ending the test.
    for (const Case& c : {Case{"a word", 0x7000, 1, 0xBEEF}, Case{"a double word, low word first", 0x7000, 2, 0x12345678},
                          Case{"a bit from Y17", 0x7000, 3, 1}, Case{"a byte from M16-M23", 0x7000, 4, 0x81}})
        EXPECT_EQ(slave.ReadObject(c.index, c.sub).value_or(~0ull), c.value) << c.what;
    EXPECT_FALSE(slave.ReadObject(0x7010, 1)) << "an entry of a PDO not assigned is not exchanged";

    EXPECT_EQ(b.D(20), 0xCAFE);
    EXPECT_EQ(mem.GetWord(CElemAddr::R, 21) | std::uint32_t(mem.GetWord(CElemAddr::R, 22)) << 16, 0x89ABCDEFu);
    EXPECT_TRUE(mem.GetBit(CElemAddr::X, 15)) << "X17";
    for (int m = 40; m < 48; ++m)
        EXPECT_EQ(mem.GetBit(CElemAddr::M, m), m == 40 || m == 47) << "M" << m;
    EXPECT_EQ(b.D(3), 0) << "an entry bound to an axis object touches no element";

    // In STOP nothing is exchanged.
    b.ctl.StopRun();
    // Both sides are changed after the stop, the slave's input to 1 and D10 to 2. The old 0xCAFE
    // and 0xBEEF must survive on the other side, which rules out a copy in either direction.
    slave.WriteObject(0x6000, 1, 1);
    mem.SetWord(CElemAddr::D, 10, 2);
    b.Scans();
    EXPECT_EQ(b.D(20), 0xCAFE);
    EXPECT_EQ(slave.ReadObject(0x7000, 1), 0xBEEFu);
}

TEST(NxEtherCAT, AForcedInputKeepsItsForcedValueInsideTheScan)
{
    Seen seen;
    Bus b;
    // Replaces the idle program set in the constructor; it has to come before Load, where the
    // factory makes the program.
    b.ctl.SetScanProgramFactory([&seen] { return std::make_unique<CWatchingProgram>(seen); });
    b.Load(EcatMaster({IoSlave()}));
    ASSERT_EQ(b.ctl.StartRun(), tavrin::kResOk);
    CNxEcatSlave& slave = *b.bus->Slave(0);
    slave.WriteObject(0x6000, 1, 0xCAFE);  // → D20
    slave.WriteObject(0x6000, 3, 1);       // → X17
    b.Scans();
    // First shows that the bus values do reach the program unforced, so the change seen below is
    // due to the force.
    ASSERT_EQ(seen.d20, 0xCAFE);
    ASSERT_TRUE(seen.x17);

    // Both forced values contradict the bus, which goes on delivering 0xCAFE for D20 and 1 for
    // X17.
    ASSERT_EQ(b.Force({{tavrin::WireElem{CElemAddr::D, 20, 0xFF, emGCMDataInt}, 1234},
                       {tavrin::WireElem{CElemAddr::X, 15, 0xFF, emGCMDataBool}, 0}}),
              tavrin::kResOk);
    b.Scans();
    EXPECT_EQ(seen.d20, 1234) << "the bus value must not reach the program over a force";
    EXPECT_FALSE(seen.x17);
    EXPECT_EQ(b.D(20), 1234);
    EXPECT_FALSE(b.ctl.Memory().GetBit(CElemAddr::X, 15));
}

TEST(NxEtherCAT, TheDriveFollowsTheProfileAndItsPositionFollowsTheTarget)
{
    Bus b;
    b.Load(EcatMaster({DriveSlave()}));
    ASSERT_EQ(b.ctl.StartRun(), tavrin::kResOk);
    EXPECT_EQ(b.bus->Slave(0)->ReadObject(0x6060, 0), 8u) << "the start-up parameter";
    // 0x1C12 lists the assigned output PDOs; its first entry must name the 0x1600 that DriveSlave
    // assigns.
    EXPECT_EQ(b.bus->Slave(0)->ReadObject(0x1C12, 1), 0x1600u) << "the generated PDO assignment";
    // The target is set before the drive is enabled, so the position must stay 0 through the first
    // three steps and jump to 5000 with the fourth.
    b.SetD32(102, 5000);
    struct Step {
        std::uint16_t controlWord;
        std::uint16_t statusWord;
        std::uint32_t position;
    };
    // Switch-on disabled, then shutdown, switch on, enable operation: only the enabled drive
    // takes the target.
    for (const Step& s : {Step{0, 0x0240, 0}, Step{6, 0x0221, 0}, Step{7, 0x0233, 0}, Step{15, 0x0237, 5000}}) {
        b.ctl.Memory().SetWord(CElemAddr::D, 100, s.controlWord);
        b.Scans();
        EXPECT_EQ(b.D(101), s.statusWord) << "controlword " << s.controlWord;
        EXPECT_EQ(b.D32(104), s.position) << "controlword " << s.controlWord;
    }
    // A negative target goes through two unsigned registers each way, and the cast back to 32
    // signed bits must give the sign again.
    b.SetD32(102, std::uint32_t(-123456));
    b.Scans();
    EXPECT_EQ(std::int32_t(b.D32(104)), -123456);
    b.Command(QStringLiteral("ethercat list"));
    EXPECT_EQ(b.said, (QStringList{"ethercat on slaves 1", "slave 0 Servo plugged outputs 6 inputs 6 drive operation-enabled"}));
}

TEST(NxEtherCAT, DriveStateMachine)
{
    using S = CNxEcatDrive::State;
    struct Case {
        const char* what;
        std::vector<std::uint16_t> controlWords;
        S state;
    };
    // Each controlword is applied for one cycle to a fresh drive. Controlword 15 counts only once
    // the drive is ready to switch on: {15} alone stays disabled, while {6, 15} goes straight to
    // enabled.
    const Case cases[] = {
        {"enable without shutdown first", {15}, S::SwitchOnDisabled},
        {"shutdown then enable passes switched on", {6, 15}, S::OperationEnabled},
        {"disable operation", {6, 7, 15, 7}, S::SwitchedOn},
        {"shutdown from enabled", {6, 7, 15, 6}, S::ReadyToSwitchOn},
        {"quick stop from enabled", {6, 15, 2}, S::QuickStopActive},
        {"quick stop then disable voltage", {6, 15, 2, 0}, S::SwitchOnDisabled},
        {"quick stop from ready", {6, 2}, S::SwitchOnDisabled},
        {"disable voltage from enabled", {6, 15, 0}, S::SwitchOnDisabled},
        {"a reset bit held does not switch on", {0x86, 0x8F}, S::SwitchOnDisabled},
    };
    for (const Case& c : cases) {
        CNxEcatDrive d;
        for (std::uint16_t cw : c.controlWords)
            d.Cycle(cw, CNxEcatDrive::kModePosition, 0, 0, 1000);
        EXPECT_EQ(d.GetState(), c.state) << c.what;
    }
    CNxEcatDrive d;
    d.SetFault();
    // The fresh drive has seen no controlword with bit 7 set, so 0x80 is a rising edge; a bit that
    // merely stays set is not one.
    d.Cycle(0x80, 8, 0, 0, 1000);
    EXPECT_EQ(d.GetState(), S::SwitchOnDisabled) << "a fault reset's rising edge";
    // Cyclic synchronous velocity: the position integrates the target velocity.
    for (std::uint16_t cw : {6, 15})
        d.Cycle(cw, CNxEcatDrive::kModeVelocity, 0, 0, 1000);
    // The last argument is the cycle time in microseconds: 2000 units a second for 10000
    // microseconds is 20 units, and ten cycles make 200.
    for (int i = 0; i < 10; ++i)
        d.Cycle(15, CNxEcatDrive::kModeVelocity, 0, 2000, 10000);
    EXPECT_EQ(d.Position(), 200);
    EXPECT_EQ(d.Velocity(), 2000);
}

TEST(NxEtherCAT, AnUnpluggedSlaveRaisesTheBusFaultAndStopsUntilPluggedAgain)
{
    Bus b;
    b.Load(EcatMaster({DriveSlave(), IoSlave()}));
    ASSERT_EQ(b.ctl.StartRun(), tavrin::kResOk);
    // Walks the drive to operation enabled while its target is still 0; D100 then keeps 15 for the
    // rest of the test.
    for (std::uint16_t cw : {6, 7, 15}) {
        b.ctl.Memory().SetWord(CElemAddr::D, 100, cw);
        b.Scans();
    }
    b.SetD32(102, 10);
    b.Scans();
    ASSERT_EQ(b.D32(104), 10u);

    // Slave 1 is unplugged twice and slave 0 once, yet two faults are expected: a slave that is
    // already off does not raise a second one.
    EXPECT_TRUE(b.Command(QStringLiteral("ethercat unplug 1")));
    EXPECT_TRUE(b.Command(QStringLiteral("ethercat unplug 1")));
    EXPECT_TRUE(b.Command(QStringLiteral("ethercat unplug 0")));
    b.Scans();
    EXPECT_EQ(b.ctl.Memory().GetWord(CElemAddr::SD, nxspecial::kSdFault), CNxEtherCAT::kBusFault);
    // All bus faults share one code and the step register tells which slave it is. Slave 1's fault
    // came first and stays the current one although slave 0's followed.
    EXPECT_EQ(b.ctl.Memory().GetWord(CElemAddr::SD, nxspecial::kSdFaultStep), 1) << "the slave, once";
    EXPECT_EQ(b.ctl.CurrentFaultCount(), 2u);
    // Plugging slave 1 back withdraws only its own fault, and slave 0's, raised later, moves up to
    // be the current one.
    EXPECT_TRUE(b.Command(QStringLiteral("ethercat plug 1")));
    b.Scans();
    EXPECT_EQ(b.ctl.Memory().GetWord(CElemAddr::SD, nxspecial::kSdFaultStep), 0) << "slave 0's is current";
    EXPECT_EQ(b.ctl.CurrentFaultCount(), 1u);
    EXPECT_TRUE(b.ctl.IsRunning()) << "the program goes on";
    // The program may still write a target for a slave that is off the bus. Its actual position
    // stays at the last value exchanged, 10, and is not cleared.
    b.SetD32(102, 20);
    b.Scans();
    EXPECT_EQ(b.D32(104), 10u) << "values stop";
    b.bus->Slave(1)->WriteObject(0x6000, 1, 9);
    b.Scans();
    EXPECT_EQ(b.D(20), 9) << "the other slave goes on";

    // Only the plug command is given. D100 still holds 15, which alone cannot enable a drive from
    // switch-on disabled, so reaching 20 shows that the drive kept its state while unplugged.
    EXPECT_TRUE(b.Command(QStringLiteral("ethercat plug 0")));
    b.Scans();
    EXPECT_EQ(b.D32(104), 20u) << "values resume";
    EXPECT_EQ(b.ctl.CurrentFaultCount(), 0u) << "the fault went with its cause";
    EXPECT_EQ(b.ctl.Memory().GetWord(CElemAddr::SD, nxspecial::kSdFault), 0);

    // One bad line of each kind: a slave number out of range, a number that is not one, a slave
    // the bus of two does not have, and an object index beyond 16 bits. Each is still taken by the
    // bus, hence true.
    for (const char* bad : {"ethercat unplug 64", "ethercat plug x", "ethercat object 5 0x6041 0", "ethercat object 0 0x10000 0"})
        EXPECT_TRUE(b.Command(QString::fromLatin1(bad)));
    // Without a value the command reads. The answer is decimal: 567 is 0x0237, the statusword of
    // the enabled drive.
    EXPECT_TRUE(b.Command(QStringLiteral("ethercat object 0 0x6041 0")));
    // With a fourth argument the command writes and then tells the value. Subindex 9 is in none of
    // the slave's PDOs, so an object need not be mapped to be written.
    EXPECT_TRUE(b.Command(QStringLiteral("ethercat object 1 0x6000 9 300")));
    EXPECT_TRUE(b.Command(QStringLiteral("ethercat fly")));
    EXPECT_EQ(b.said, (QStringList{"bad ethercat command: ethercat unplug 64", "bad ethercat command: ethercat plug x",
                                   "bad ethercat command: ethercat object 5 0x6041 0",
                                   "bad ethercat command: ethercat object 0 0x10000 0", "object 0 0x6041:00 567",
                                   "object 1 0x6000:09 300", "unknown command: ethercat fly"}));
}

TEST(NxEtherCAT, TheStateFileKeepsTheSlavesOffTheBus)
{
    Bus b;
    // No system block is loaded here: being off the bus is kept by slave number, whether or not
    // such a slave is configured.
    ASSERT_TRUE(b.bus->Unplug(3));
    ASSERT_TRUE(b.bus->Unplug(0));
    NxStoredState st;
    b.bus->SaveState(st);
    // The numbers are saved in ascending order, not in the order of unplugging, which was 3 and
    // then 0.
    EXPECT_EQ(st.devices["ethercat"], "0,3");

    Bus restored;
    restored.bus->RestoreState(st);
    EXPECT_FALSE(restored.bus->Plugged(0));
    EXPECT_FALSE(restored.bus->Plugged(3));
    EXPECT_TRUE(restored.bus->Plugged(1));
    // A configured bus that starts without a slave raises the fault at once.
    restored.Load(EcatMaster({DriveSlave()}));
    EXPECT_EQ(restored.ctl.Memory().GetWord(CElemAddr::SD, nxspecial::kSdFault), CNxEtherCAT::kBusFault);

    // The bus comes in with slave 0 off, so a damaged part must end with nothing unplugged rather
    // than leave the old set. "0,x" also shows that the good number before the damage is not taken
    // on its own.
    for (const QByteArray& damaged : {QByteArray("0,x"), QByteArray("64"), QByteArray(600, '1')}) {
        NxStoredState bad;
        bad.devices["ethercat"] = damaged;
        restored.bus->RestoreState(bad);
        EXPECT_TRUE(restored.bus->Plugged(0)) << damaged.left(10).constData();
    }
}

TEST(NxEtherCAT, AMappingOutsideTheMemoryIsRefusedBeforeAnythingIsApplied)
{
    Bus b;
    const CNxMemory& mem = b.ctl.Memory();
    // The limits come from the controller's own memory, so the cases sit exactly on the edge
    // whatever sizes the model has.
    const int d = mem.Size(CElemAddr::D), x = mem.Size(CElemAddr::X), m = mem.Size(CElemAddr::M);
    tagEtherCATSlave big;
    // 40 PDOs of 200 entries of 8 bits make 8000 bytes. The entries are bound to no element, so
    // only the size of the image can be refused.
    for (int i = 0; i < 40; ++i)
        big.m_arrOutputPdo.push_back(EcatPdo(std::uint16_t(0x1600 + i), std::vector<tagStartParam>(200, EcatEntry(0x7000, 1, 8))));
    struct Case {
        const char* what;
        tagEtherCATSlave slave;
        bool enabled;
        std::uint16_t code;
    };
    // The refused mappings all start inside the memory and run out of it: 32 bits at the last D
    // need one register more, a byte at the last X needs seven inputs more, and 16 bits at m - 8
    // fit only by half. A mapping wholly outside passes when its PDO is not assigned or the master
    // is off, and the 60000 passes because it is no element number.
    const Case cases[] = {
        {"the last register", EcatSlaveWith(EcatEntry(0x7000, 1, 16, emMapD, std::uint16_t(d - 1))), true, 0},
        {"32 bits from the last register", EcatSlaveWith(EcatEntry(0x7000, 1, 32, emMapD, std::uint16_t(d - 1))), true, 17},
        {"the last input", EcatSlaveWith(EcatEntry(0x6000, 1, 1, emMapX, std::uint16_t(x - 1)), true), true, 0},
        {"a byte from the last input", EcatSlaveWith(EcatEntry(0x6000, 1, 8, emMapX, std::uint16_t(x - 1)), true), true, 17},
        {"16 bits from the last relays", EcatSlaveWith(EcatEntry(0x7000, 1, 16, emMapM, std::uint16_t(m - 8))), true, 17},
        {"a PDO not assigned", EcatSlaveWith(EcatEntry(0x7000, 1, 32, emMapD, std::uint16_t(d)), false, false), true, 0},
        {"an axis object", EcatSlaveWith(EcatEntry(0x7000, 1, 32, emMapAxis + 2, 60000)), true, 0},
        {"a master that is off", EcatSlaveWith(EcatEntry(0x7000, 1, 32, emMapD, std::uint16_t(d))), false, 0},
        {"an image over its cap", big, true, 17},
    };
    for (const Case& c : cases) {
        QString why;
        // The slave under test stands second, behind a good one, so the reason must name slave 1
        // and not just the first in the list.
        EXPECT_EQ(CNxEtherCAT::CheckMaster(EcatMaster({IoSlave(), c.slave}, c.enabled), mem, &why), c.code) << c.what;
        if (c.code) {
            EXPECT_TRUE(why.startsWith(QStringLiteral("EtherCAT slave 1"))) << why.toStdString();
        }
    }
    // The message gives the register where the entry starts, which itself exists, along with the
    // length that takes it past the end.
    QString why;
    CNxEtherCAT::CheckMaster(EcatMaster({EcatSlaveWith(EcatEntry(0x607A, 0, 32, emMapD, std::uint16_t(d - 1)))}), mem, &why);
    EXPECT_EQ(why, QStringLiteral("EtherCAT slave 0 maps 0x607a:00 (32 bits) to D%1, outside the controller's memory").arg(d - 1));

    // Through the load: the controller keeps no program and the bus no slave of it.
    b.Load(EcatMaster({IoSlave()}));
    // A good bus is loaded first, so that the count of 0 below shows the old configuration being
    // dropped, not just the new one being turned down.
    ASSERT_EQ(b.bus->SlaveCount(), 1);
    b.Load(EcatMaster({IoSlave(), EcatSlaveWith(EcatEntry(0x7000, 1, 32, emMapD, std::uint16_t(d - 1)))}));
    EXPECT_FALSE(b.ctl.HasProgram());
    EXPECT_EQ(b.ctl.LoadFailure().code, CNxEtherCAT::kBusFault);
    EXPECT_EQ(b.bus->SlaveCount(), 0);
    EXPECT_EQ(b.ctl.Memory().GetWord(CElemAddr::SD, nxspecial::kSdFault), CNxEtherCAT::kBusFault);
}

// A download whose two bus servo axes are bound to one drive is refused before anything is
// applied, naming the slave and both axes; one axis on each of two drives loads.
TEST(NxEtherCAT, TwoAxesOnOneDriveAreRefused)
{
    // Axis 0 is always on drive 1. The second axis joins it there or takes drive 0, and the result
    // is checked both by CheckMaster alone and through a load.
    const struct {
        const char* what;
        std::uint16_t secondDevice;
        std::uint16_t code;
    } cases[] = {{"both on drive 1", 1, CNxEtherCAT::kBusFault}, {"one on each drive", 0, 0}};
    for (const auto& c : cases) {
        Bus b;
        tagEtherCATMaster m = EcatMaster({DriveSlave(), DriveSlave()});
        m.AddAxis();
        m.AddAxis();
        m.m_arrAxis[0].m_wDevice = 1;
        m.m_arrAxis[1].m_wDevice = c.secondDevice;
        QString why;
        EXPECT_EQ(CNxEtherCAT::CheckMaster(m, b.ctl.Memory(), &why), c.code) << c.what;
        if (c.code) {
            EXPECT_EQ(why, QStringLiteral("EtherCAT slave 1: bound to both axis 0 and axis 1"));
        }
        b.Load(m);
        EXPECT_EQ(b.ctl.HasProgram(), c.code == 0) << c.what;
        EXPECT_EQ(b.ctl.LoadFailure().code, c.code) << c.what;
    }
}

TEST(NxEtherCAT, AMotionAxisDrivesItsBoundDriveInUnits)
{
    Bus b;
    tagEtherCATSlave drive = DriveSlave();
    // The controlword, target, statusword and position stay in the PDOs but lose their elements,
    // so the values exchanged for them come from the axis.
    for (PdoList* pdos : {&drive.m_arrOutputPdo, &drive.m_arrInputPdo})
        for (tagStartParam& e : pdos->front().m_listEntry)
            e.m_wMapType = emMapNone;   // the axis, not the program, commands this drive
    tagEtherCATMaster m = EcatMaster({drive});
    m.AddAxis();
    m.AddAxis();
    tagEtherCATAxis& servo = m.m_arrAxis[0];
    servo.m_wDevice = 0;
    // 1000 pulses a turn, a gear of 3 and 2 units of travel give 1000 * 3 / 2 = 1500 pulses a
    // unit; with the direction reversed, a target of 2.0 units is -3000 pulses.
    servo.m_nPulsePerRev = 1000;
    servo.m_fTravelPerRev = 2;
    servo.m_wGearNum = 3;
    servo.m_byReverse = 1;   // 1500 pulses a Unit, counted the other way
    // An axis of type 1 is a pulse axis: its device number names a pulse channel, here 2, and not
    // a slave, so it needs no slave 2 on the bus.
    m.m_arrAxis[1].m_wAxisType = 1;
    m.m_arrAxis[1].m_wDevice = 2;
    b.Load(m);
    ASSERT_EQ(b.ctl.StartRun(), tavrin::kResOk);
    // The result is the actual position in units, so a present but unpowered drive answers 0.0 and
    // ignores the target of 1.0. An empty result means that there is no drive to command.
    EXPECT_EQ(b.bus->DriveAxis(0, false, 1.0), std::optional<double>(0.0));
    // The drive has to be led through its states scan by scan, so the axis asks again before each
    // one; four rounds are enough to enable it and reach the target.
    for (int i = 0; i < 4; ++i) {
        b.bus->DriveAxis(0, true, 2.0);
        b.Scans(1);
    }
    EXPECT_EQ(b.bus->Slave(0)->Drive()->GetState(), CNxEcatDrive::State::OperationEnabled);
    EXPECT_EQ(std::int32_t(b.bus->Slave(0)->ReadObject(0x6064, 0).value_or(0)), -3000);
    // The way back divides by the same signed factor: -3000 / -1500 = 2.0.
    EXPECT_EQ(b.bus->DriveAxis(0, true, 2.0), std::optional<double>(2.0));
    // Power off: the drive leaves operation.
    b.bus->DriveAxis(0, false, 2.0);
    b.Scans(1);
    EXPECT_EQ(b.bus->Slave(0)->Drive()->GetState(), CNxEcatDrive::State::SwitchOnDisabled);

    // The pulse axis has no drive on the bus and gives an empty result, but it does have a
    // channel. For the servo axis it is the other way round, with -1 as "no channel".
    EXPECT_FALSE(b.bus->DriveAxis(1, true, 1.0).has_value());
    EXPECT_EQ(b.bus->PulseChannel(1), 2);
    EXPECT_EQ(b.bus->PulseChannel(0), -1);
    ASSERT_TRUE(b.Command(QStringLiteral("ethercat unplug 0")));
    // A bound drive that is off the bus also gives an empty result, not its last position.
    EXPECT_FALSE(b.bus->DriveAxis(0, true, 1.0).has_value());
}

// Entries of every size at every bit position: 1-bit entries, entries that start inside a byte
// and cross into the next ones, whole bytes and registers, a register cut short, more than 64
// bits (the object takes the low 64). Each way, every element and object must come out as the
// bit-by-bit rule gives it: image bit i of an entry is bit i % 16 of register i / 16 (or bit
// element i), and the object is the entry's first 64 bits.
TEST(NxEtherCAT, EntriesOfAnySizeAtAnyBitMoveBitForBit)
{
    struct Way {
        std::uint16_t wordType, wordBase, bitType, bitBase;
    };
    // The register and relay ranges of the two directions do not overlap, so nothing the inputs
    // write can alter the outputs they are compared with.
    const Way out{emMapD, 1000, emMapM, 200}, in{emMapR, 300, emMapM, 1200};
    // The odd lengths push what follows off the byte boundaries: after 1 and 3 bits, the 16-bit
    // entry starts at bit 4 and spans three bytes.
    const std::vector<int> sizes = {1, 3, 16, 8, 1, 12, 32, 5, 16, 24, 1, 1, 64, 7, 72, 9, 16, 16, 2, 40, 16};
    // Entries alternate between registers and bit elements; every fifth is a gap.
    const auto pdo = [&](const Way& w, std::uint16_t objects, std::vector<tagStartParam>& entries) {
        int word = w.wordBase, bit = w.bitBase;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const auto bits = std::uint8_t(sizes[i]);
            if (i % 5 == 4) {
                // A gap has index 0, by which the checks below skip it; it still takes up its bits
                // and so shifts the entries after it.
                entries.push_back(EcatEntry(0, 0, bits));
            } else if (i % 2 == 0) {
                entries.push_back(EcatEntry(objects, std::uint8_t(i + 1), bits, w.wordType, std::uint16_t(word)));
                // Rounds up to whole registers and skips one: a 1-bit entry at D1000 puts the next
                // at D1002, and a 32-bit entry at D1004 puts the next at D1007.
                word += (bits + 15) / 16 + 1;  // a register left out between entries
            } else {
                entries.push_back(EcatEntry(objects, std::uint8_t(i + 1), bits, w.bitType, std::uint16_t(bit)));
                // Bit elements follow one another without a gap, so a copy running one bit too far
                // would land in the next entry's elements.
                bit += bits;
            }
        }
    };
    tagEtherCATSlave s;
    std::vector<tagStartParam> outEntries, inEntries;
    pdo(out, 0x7000, outEntries);
    pdo(in, 0x6000, inEntries);
    s.m_arrOutputPdo = {EcatPdo(0x1600, outEntries)};
    s.m_arrInputPdo = {EcatPdo(0x1A00, inEntries)};
    Bus b;
    b.Load(EcatMaster({s}));
    ASSERT_EQ(b.ctl.StartRun(), tavrin::kResOk);
    CNxEcatSlave& slave = *b.bus->Slave(0);
    CNxMemory& mem = b.ctl.Memory();

    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    // A xorshift generator with a fixed seed, so a failure repeats with the same values. The seed
    // must not be 0, which the shifts would leave at 0 for good.
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    // The entry's bits as the elements hold them.
    const auto elementBits = [&](const tagStartParam& e, int i) -> bool {
        // Bit 17 of an entry at D1004, for example, is bit 1 of D1005.
        if (e.m_wMapType == emMapD || e.m_wMapType == emMapR)
            return mem.GetWord(e.m_wMapType == emMapD ? CElemAddr::D : CElemAddr::R, e.m_wMapNo + i / 16) >> (i % 16) & 1;
        return mem.GetBit(CElemAddr::M, e.m_wMapNo + i);
    };
    // Further rounds write new values over the old ones, so a copy that sets bits but fails to
    // clear them is noticed.
    for (int round = 0; round < 3; ++round) {
        for (int n = 1000; n < 1100; ++n)
            mem.SetWord(CElemAddr::D, n, std::uint16_t(next()));
        for (int n = 200; n < 600; ++n)
            mem.SetBit(CElemAddr::M, n, next() & 1);
        for (const tagStartParam& e : inEntries)
            if (e.m_wIndex)
                slave.WriteObject(e.m_wIndex, e.m_bySubIndex, next());
        b.Scans();
        for (const tagStartParam& e : outEntries) {
            if (!e.m_wIndex)
                continue;
            std::uint64_t want = 0;
            // An object holds at most 64 bits, so the expected value stops there too; a longer
            // shift would be undefined.
            for (int i = 0; i < std::min<int>(e.m_byBitLen, 64); ++i)
                want |= std::uint64_t(elementBits(e, i)) << i;
            EXPECT_EQ(slave.ReadObject(e.m_wIndex, e.m_bySubIndex), want) << "output " << int(e.m_bySubIndex);
        }
        for (const tagStartParam& e : inEntries) {
            if (!e.m_wIndex)
                continue;
            const std::uint64_t object = slave.ReadObject(e.m_wIndex, e.m_bySubIndex).value_or(0);
            for (int i = 0; i < e.m_byBitLen; ++i) {
                const bool want = i < 64 && (object >> i & 1);
                // ASSERT rather than EXPECT, so that one misplaced entry ends the test at its
                // first wrong bit instead of reporting every one.
                ASSERT_EQ(elementBits(e, i), want) << "input " << int(e.m_bySubIndex) << " bit " << i;
            }
            // The register past a cut-short one keeps what it had.
            if (e.m_wMapType == emMapR) {
                // This is the register left out between entries. Nothing else writes the R range,
                // so anything but 0 is a copy that ran past its entry.
                EXPECT_EQ(mem.GetWord(CElemAddr::R, e.m_wMapNo + (e.m_byBitLen + 15) / 16), 0) << int(e.m_bySubIndex);
            }
        }
    }
}
