// The controller speaking Modbus as its system block says: the address map of the slave roles,
// the master polling a libmodbus server with a link table, and nxsim as a process answering a
// libmodbus client over Modbus TCP and over Modbus RTU on a pseudo-terminal.
#include "cmpfixture.h"
#include "extlib/gorlen/sysblockports.h"
#include "sim/controller/nxcontroller.h"
#include "sim/devices/modbus/nxmodbus.h"
#include "sim/tests/linkvalues.h"
#include "sim/tests/modbuspeer.h"
#include "simfixture.h"
#include <QTemporaryDir>
#include <cerrno>
#include <modbus/modbus.h>

namespace sp = sysblockports;

namespace {
// A program that does nothing: the master roles work while the controller runs.
class CIdleProgram : public IScanProgram {
public:
    bool Load(const std::map<QString, QByteArray>&, QString*) override { return true; }
    void Scan(CNxMemory&, const NxScanInput&, NxScanResult&) override {}
};

CMODLINKItem Request(int station, int function, int address, int length, int buffer, int trigger = -1)
{
    CMODLINKItem it;
    it.nStation = std::uint8_t(station);
    it.nFunction = std::uint8_t(function);
    it.wSlaveAddr = std::uint16_t(address);
    it.wLength = std::uint16_t(length);
    it.wBuffer = std::uint16_t(buffer);
    it.nMode = trigger >= 0 ? 1 : 0;
    it.wTrigger = std::uint16_t(std::max(trigger, 0));
    return it;
}

// PLCAPP.UCD of a program for NX40.
QByteArray ModbusProgram(const QString& source)
{
    QString why;
    const std::map<QString, QByteArray> files = simcmp::Compile(source, QStringLiteral("NX40"), &why);
    EXPECT_FALSE(files.empty()) << why.toStdString();
    return files.empty() ? QByteArray() : files.at(QStringLiteral("PLCAPP.UCD"));
}

// A download of one file, ended as the environment ends one: with a request about the
// controller, which applies what the download brought.
bool DownloadFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes, int code)
{
    tagGCMInfo info;
    return CCommunicater::Download(WriteFile(dir, QString::fromLatin1(name), bytes), code, 0, emExecuteBlock,
                                   emCommandLevelNormal) == 1 &&
           CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal) == 1;
}
}  // namespace

TEST(NxModbusMap, FunctionsReachTheirAreasAndNothingElse)
{
    const NxModel* nx60 = g_FindNxModel(QStringLiteral("NX60"));
    CNxMemory mem;
    mem.Init(*nx60);
    struct Case {
        int function, address;
        int area;  // None: no table for the request
        int base, count;
    };
    const Case cases[] = {
        // The NX60's areas: M0-M10239, S0-S4095, X and Y 0-777 octal, SM and SD 0-1023,
        // D0-D7999, R0-R32767.
        {1, 0, CElemAddr::M, 0x0000, 10240},      {5, 10239, CElemAddr::M, 0x0000, 10240},
        {5, 10240, CElemAddr::None, 0, 0},        {15, 0x4000, CElemAddr::S, 0x4000, 4096},
        {1, 0x5000, CElemAddr::Y, 0x5000, 512},   {1, 0x5200, CElemAddr::None, 0, 0},
        {2, 0x0000, CElemAddr::X, 0x0000, 512},   {2, 0x1000, CElemAddr::SM, 0x1000, 1024},
        {3, 7999, CElemAddr::D, 0x0000, 8000},    {6, 8000, CElemAddr::None, 0, 0},
        {16, 0x8000, CElemAddr::R, 0x8000, 32768}, {3, 0xFFFF, CElemAddr::R, 0x8000, 32768},
        {4, 30, CElemAddr::SD, 0x0000, 1024},     {4, 0x8000, CElemAddr::None, 0, 0},
        {8, 0, CElemAddr::None, 0, 0},
    };
    for (const Case& c : cases) {
        modbus_mapping_t map{};
        g_NxModbusMapping(mem, c.function, c.address, map);
        const void* table = nullptr;
        int base = 0, count = 0;
        if (map.tab_bits)
            table = map.tab_bits, base = map.start_bits, count = map.nb_bits;
        else if (map.tab_input_bits)
            table = map.tab_input_bits, base = map.start_input_bits, count = map.nb_input_bits;
        else if (map.tab_registers)
            table = map.tab_registers, base = map.start_registers, count = map.nb_registers;
        else if (map.tab_input_registers)
            table = map.tab_input_registers, base = map.start_input_registers, count = map.nb_input_registers;
        if (c.area == CElemAddr::None) {
            EXPECT_EQ(table, nullptr) << c.function << " " << c.address;
            continue;
        }
        const void* want = CElemAddr::IsBitArea(CElemAddr::Area(c.area)) ? static_cast<const void*>(mem.bits[c.area].data())
                                                                         : static_cast<const void*>(mem.words[c.area].data());
        EXPECT_EQ(table, want) << c.function << " " << c.address;
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(count, c.count);
    }
}

// The controller in-process with its Modbus roles, running an idle program.
class NxModbusMaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.Run([&] {
            host.Controller().SetScanProgramFactory([] { return std::make_unique<CIdleProgram>(); });
            modbus = host.Controller().Device<CNxModbus>();
        });
    }
    // Stores the system block and a program (the roles follow the stored files) and runs.
    void Download(const tagSysBlockInfo& info)
    {
        host.Run([&] {
            host.Controller().StopRun();
            host.Controller().StoreFiles(
                {{QStringLiteral("PLCAPP.UCD"), QByteArray("idle")}, {QStringLiteral("PLCAPP.SSC"), g_SysBlockFile(info)}});
            host.Controller().StartRun();
        });
    }
    std::uint16_t D(int n)
    {
        std::uint16_t v = 0;
        host.Run([&] { v = host.Controller().Memory().GetWord(CElemAddr::D, n); });
        return v;
    }
    void SetD(int n, std::uint16_t v)
    {
        host.Run([&] { host.Controller().Memory().SetWord(CElemAddr::D, n, v); });
    }
    bool M(int n)
    {
        bool on = false;
        host.Run([&] { on = host.Controller().Memory().GetBit(CElemAddr::M, n); });
        return on;
    }
    void SetM(int n, bool on)
    {
        host.Run([&] { host.Controller().Memory().SetBit(CElemAddr::M, n, on); });
    }
    CNxSimHost host;
    CNxModbus* modbus = nullptr;
};

TEST_F(NxModbusMaster, TcpMasterPollsItsSlavesWithTheirLinkTables)
{
    CModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    for (int i = 0; i < 130; ++i)
        server.SetRegister(10 + i, std::uint16_t(1000 + i));
    server.SetCoil(3, true);
    server.SetCoil(20, true);

    tagSysBlockInfo info;
    sp::SetTcpSlave(info, 2, true, {127, 0, 0, 1}, server.Port());
    CModLinkArray& t = info.m_linkTables[tagSysBlockInfo::emLinkTcp0 + 2];
    t.Add(Request(1, 3, 10, 130, 100));         // more than one request can carry
    t.Add(std::nullopt);                        // a blank row sends nothing
    t.Add(Request(1, 16, 500, 2, 0x8000 | 7));  // from R7, R8
    t.Add(Request(1, 1, 0, 21, 300));           // 21 coils packed into D300, D301
    t.Add(Request(1, 6, 600, 1, 50, 12));       // only when M12 is set
    // A disabled slave and a slave on another machine are not polled.
    sp::SetTcpSlave(info, 5, false, {127, 0, 0, 1}, server.Port());
    info.m_linkTables[tagSysBlockInfo::emLinkTcp0 + 5].Add(Request(1, 6, 700, 1, 51));
    sp::SetTcpSlave(info, 6, true, {192, 0, 2, 1}, 502);
    info.m_linkTables[tagSysBlockInfo::emLinkTcp0 + 6].Add(Request(1, 6, 701, 1, 51));
    host.Run([&] {
        host.Controller().Memory().SetWord(CElemAddr::R, 7, 0xBEEF);
        host.Controller().Memory().SetWord(CElemAddr::R, 8, 42);
        host.Controller().Memory().SetWord(CElemAddr::D, 301, 0xFF00);  // bits beyond the 21st stay
    });
    SetD(50, 4711);
    QStringList said;
    host.Run([&] { modbus->SetReporter([&said](const QString& l) { said << l; }); });
    Download(info);
    host.Run([&] {});
    EXPECT_EQ(said.size(), 1);
    EXPECT_TRUE(said.value(0).contains(QStringLiteral("192.0.2.1"))) << said.join(u'\n').toStdString();
    EXPECT_EQ(modbus->MasterCount(), 1);

    EXPECT_TRUE(testutil::WaitFor([&] { return D(100) == 1000 && D(229) == 1129; }));
    EXPECT_TRUE(testutil::WaitFor([&] { return server.Register(500) == 0xBEEF && server.Register(501) == 42; }));
    EXPECT_TRUE(testutil::WaitFor([&] { return D(300) == (1u << 3) && D(301) == (0xFF00 | (1u << 4)); }))
        << D(300) << " " << D(301);
    EXPECT_EQ(server.Register(600), 0) << "the triggered request waits for its relay";
    EXPECT_EQ(server.Register(700), 0);

    SetM(12, true);
    EXPECT_TRUE(testutil::WaitFor([&] { return server.Register(600) == 4711; }));
    EXPECT_TRUE(testutil::WaitFor([&] { return !M(12); })) << "the relay is reset once the request is done";

    // Stopped, the master ends its pass, closes its connection and sends nothing more; running
    // again, it polls again.
    ASSERT_TRUE(server.Connected());
    host.Run([&] { host.Controller().StopRun(); });
    ASSERT_TRUE(testutil::WaitFor([&] { return !server.Connected(); }));
    const int before = server.Requests();
    server.SetRegister(10, 5);
    host.Run([&] {});
    EXPECT_EQ(D(100), 1000);
    EXPECT_EQ(server.Requests(), before);
    EXPECT_FALSE(server.Connected());
    host.Run([&] { host.Controller().StartRun(); });
    EXPECT_TRUE(testutil::WaitFor([&] { return D(100) == 5; }));
    EXPECT_EQ(modbus->Stats().failed.load(), 0u);
}

TEST_F(NxModbusMaster, RefusedRequestsAreCountedAndABrokenLinkIsOpenedAgain)
{
    auto server = std::make_unique<CModbusTestServer>();
    ASSERT_TRUE(server->StartTcp());
    const quint16 port = server->Port();
    server->SetRegister(0, 9);
    tagSysBlockInfo info;
    sp::SetTcpSlave(info, 0, true, {127, 0, 0, 1}, port);
    CModLinkArray& t = info.m_linkTables[tagSysBlockInfo::emLinkTcp0];
    t.Add(Request(1, 3, 1999, 2, 11));  // beyond the server's registers: an exception answer
    t.Add(Request(1, 3, 0, 2, 7999));   // the answer would not fit behind D7999
    t.Add(Request(1, 65, 0, 1, 20));    // a function the controller does not send
    t.Add(Request(1, 3, 0, 1, 10));
    Download(info);
    EXPECT_TRUE(testutil::WaitFor([&] { return D(10) == 9 && modbus->Stats().failed.load() >= 3; }))
        << D(10) << " failed " << modbus->Stats().failed.load() << " exchanged " << modbus->Stats().exchanged.load()
        << " requests " << server->Requests();

    // The server goes and comes back on its port: the master connects again.
    server.reset();
    SetD(10, 0);
    CModbusTestServer again;
    ASSERT_TRUE(testutil::WaitFor([&] { return again.StartTcp(port); }));
    again.SetRegister(0, 77);
    EXPECT_TRUE(testutil::WaitFor([&] { return D(10) == 77; }, 30000));
}

TEST_F(NxModbusMaster, ADiagnosticsEchoIsAcceptedAndTheRowsAfterItRunEveryPass)
{
    CModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    server.SetRegister(10, 1);
    tagSysBlockInfo info;
    sp::SetTcpSlave(info, 0, true, {127, 0, 0, 1}, server.Port());
    CModLinkArray& t = info.m_linkTables[tagSysBlockInfo::emLinkTcp0];
    t.Add(Request(1, 8, 0, 1, 50));
    t.Add(Request(1, 3, 10, 1, 100));
    SetD(50, 0x1234);
    Download(info);
    for (std::uint16_t v : {1, 2, 3}) {
        server.SetRegister(10, v);
        EXPECT_TRUE(testutil::WaitFor([&] { return D(100) == v; })) << v;
    }
    EXPECT_EQ(modbus->Stats().failed.load(), 0u);
}

// ---- nxsim as a process --------------------------------------------------------------------------

namespace {
class NxModbusProcess : public ::testing::Test {
protected:
    // nxsim with its link on TCP and the Modbus ports the arguments ask for; the lines it said.
    QStringList Start(const QStringList& extra, int lines)
    {
        const QStringList said = sim.Start(QStringList{"--model", "NX40", "--tcp", "127.0.0.1:0"} + extra, lines);
        if (said.size() == lines) {
            UseTcp(g_ListeningPort(said[0]));
        }
        return said;
    }
    void TearDown() override
    {
        CCommunicater::Destroy();
        sim.Kill();
    }
    CNxSimProcess sim;
    QTemporaryDir dir;
};

modbus_t* TcpClient(quint16 port)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (ctx && modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return nullptr;
    }
    return ctx;
}
}  // namespace

TEST_F(NxModbusProcess, ModbusTcpClientReadsAndWritesRegistersAndRelays)
{
    const QStringList said = Start({"--modbus-tcp", "127.0.0.1:0"}, 2);
    ASSERT_EQ(said.size(), 2);
    const quint16 port = g_ListeningPort(said[1]);
    ASSERT_TRUE(said[1].startsWith(QLatin1String("listening modbus-tcp 127.0.0.1:"))) << said[1].toStdString();
    // Not a Modbus TCP slave yet: connections are refused.
    EXPECT_EQ(TcpClient(port), nullptr);

    tagSysBlockInfo info;
    sp::SetModbusTcpRole(info, sp::emTcpSlave);
    ASSERT_TRUE(DownloadFile(dir, "PLCAPP.SSC", g_SysBlockFile(info), emCmdDownloadSysBlock));
    ModbusCtx c{TcpClient(port)};
    ASSERT_NE(c.ctx, nullptr) << modbus_strerror(errno);
    modbus_set_response_timeout(c.ctx, kTestAnswerTimeoutMs / 1000, 0);

    // Registers both ways.
    ASSERT_EQ(modbus_write_register(c.ctx, 100, 1234), 1);
    EXPECT_EQ(simlink::WatchValue("D100", emGCMDataInt), QStringLiteral("1234"));
    const std::uint16_t block[3] = {7, 8, 65535};
    ASSERT_EQ(modbus_write_registers(c.ctx, 0x8000 + 5, 3, block), 3);
    EXPECT_EQ(simlink::WatchValue("R7", emGCMDataInt), QStringLiteral("-1"));
    ASSERT_TRUE(simlink::WriteValue("D200", emGCMDataInt, QStringLiteral("77")));
    std::uint16_t regs[2] = {};
    ASSERT_EQ(modbus_read_registers(c.ctx, 199, 2, regs), 2);
    EXPECT_EQ(regs[1], 77);
    // Relays both ways, and an input.
    ASSERT_EQ(modbus_write_bit(c.ctx, 5, 1), 1);
    EXPECT_EQ(simlink::WatchValue("M5", emGCMDataBool), QStringLiteral("ON"));
    const std::uint8_t on[2] = {1, 1};
    ASSERT_EQ(modbus_write_bits(c.ctx, 8190, 2, on), 2);
    EXPECT_EQ(simlink::WatchValue("M8191", emGCMDataBool), QStringLiteral("ON"));
    ASSERT_TRUE(simlink::WriteBit("M20", true));
    std::uint8_t bits[4] = {};
    ASSERT_EQ(modbus_read_bits(c.ctx, 18, 4, bits), 4);
    EXPECT_EQ(bits[2], 1);
    EXPECT_EQ(bits[3], 0);
    // Addresses the controller does not have, and the read-only areas: the exception answer.
    EXPECT_EQ(modbus_read_registers(c.ctx, 7999, 2, regs), -1);
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(modbus_write_bit(c.ctx, 0x5400, 1), -1);
    EXPECT_EQ(errno, EMBXILADD);
    std::uint8_t inputs[1];
    EXPECT_EQ(modbus_read_input_bits(c.ctx, 0, 1, inputs), 1);
    EXPECT_EQ(modbus_write_register(c.ctx, 0, 1), 1) << "the link stays usable after refusals";

    // A system block without the slave role closes the port again.
    ASSERT_TRUE(DownloadFile(dir, "PLCAPP.SSC", g_SysBlockFile(tagSysBlockInfo{}), emCmdDownloadSysBlock));
    EXPECT_TRUE(testutil::WaitFor([&] { return modbus_read_registers(c.ctx, 0, 1, regs) == -1; }));
    EXPECT_EQ(TcpClient(port), nullptr);
}

// A model without an Ethernet port (NX24) offers no Modbus TCP port: nxsim says so instead of a
// "listening" line, and `ethernet` answers none even with a system block stored. On an NX40 whose
// system block leaves the ports at 0, `ethernet` tells the ports the controller takes instead.
TEST_F(NxModbusProcess, ModbusTcpOnlyWhereTheModelHasEthernetAndThePortsItTakes)
{
    {
        CNxSimProcess nx24;
        const QStringList said = nx24.Start({"--model", "NX24", "--tcp", "127.0.0.1:0", "--modbus-tcp", "127.0.0.1:0"}, 1);
        ASSERT_EQ(said.size(), 1);
        UseTcp(g_ListeningPort(said[0]));
        tagSysBlockInfo info;
        sp::SetModbusTcpRole(info, sp::emTcpSlave);
        ASSERT_TRUE(DownloadFile(dir, "PLCAPP.SSC", g_SysBlockFile(info, 40), emCmdDownloadSysBlock));
        ASSERT_TRUE(nx24.CommandAndWait("ethernet"));
        const QStringList out = nx24.Output();
        EXPECT_TRUE(out.filter(QStringLiteral("listening modbus-tcp")).isEmpty()) << out.join(u'\n').toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("modbus-tcp none: NX24 has no Ethernet port"))) << out.join(u'\n').toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("ethernet none"))) << out.join(u'\n').toStdString();
        CCommunicater::Destroy();
    }
    ASSERT_EQ(Start({}, 1).size(), 1);
    tagSysBlockInfo info;
    info.SetU16(sp::nEthernet + 8, 0);
    info.SetU16(sp::nEthernet + 10, 0);
    ASSERT_TRUE(DownloadFile(dir, "PLCAPP.SSC", g_SysBlockFile(info), emCmdDownloadSysBlock));
    ASSERT_TRUE(sim.CommandAndWait("ethernet"));
    const QStringList ethernet = sim.Output().filter(QStringLiteral("ethernet address"));
    ASSERT_EQ(ethernet.size(), 1);
    EXPECT_TRUE(ethernet[0].contains(QStringLiteral(" ports 502 9016 "))) << ethernet[0].toStdString();
}

TEST_F(NxModbusProcess, ModbusRtuOnThePortsPseudoTerminals)
{
    const QStringList said = Start({"--com1-pty", "--com2-pty"}, 3);
    ASSERT_EQ(said.size(), 3);
    ASSERT_TRUE(said[1].startsWith(QLatin1String("listening com1 ")));
    const QString com1 = said[1].section(u' ', 2), com2 = said[2].section(u' ', 2);

    // COM1: slave station 3 at 9600 baud, no parity, 2 stop bits; COM2: master of station 5.
    tagSysBlockInfo info;
    tagPortParam slave;
    slave.SetFormat(0x0A);
    slave.SetFlags(tagPortParam::nModbusMark);
    slave.SetWord(tagPortParam::nStation, 3);
    sp::SetProtocol(info, 1, emPortModbus);
    sp::SetBlock(info, 1, emPortModbus, slave);
    tagPortParam master;
    master.SetFormat(0x21);
    master.SetFlags(tagPortParam::nModbusMark | tagPortParam::emModbusMaster);
    master.SetWord(tagPortParam::nMasterTimeout, 200);
    master.SetWord(tagPortParam::nRetries, 1);
    sp::SetProtocol(info, 2, emPortModbus);
    sp::SetBlock(info, 2, emPortModbus, master);
    info.m_linkTables[tagSysBlockInfo::emLinkCom2].Add(Request(5, 4, 10, 2, 300));
    info.m_linkTables[tagSysBlockInfo::emLinkCom2].Add(Request(5, 16, 20, 1, 310));
    ASSERT_TRUE(DownloadFile(dir, "PLCAPP.SSC", g_SysBlockFile(info), emCmdDownloadSysBlock));

    // A libmodbus RTU client reads the controller as slave 3; other stations get no answer.
    ASSERT_TRUE(simlink::WriteValue("D40", emGCMDataInt, QStringLiteral("-2")));
    ASSERT_TRUE(simlink::WriteBit("M1", true));
    modbus_t* ctx = modbus_new_rtu(com1.toLocal8Bit().constData(), 9600, 'N', 8, 2);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
    modbus_set_response_timeout(ctx, kTestAnswerTimeoutMs / 1000, 0);
    modbus_set_slave(ctx, 3);
    std::uint16_t regs[2] = {};
    EXPECT_EQ(modbus_read_registers(ctx, 39, 2, regs), 2) << modbus_strerror(errno);
    EXPECT_EQ(regs[1], 0xFFFE);
    std::uint8_t bits[2] = {};
    EXPECT_EQ(modbus_read_bits(ctx, 0, 2, bits), 2);
    EXPECT_EQ(bits[1], 1);
    EXPECT_EQ(modbus_write_register(ctx, 41, 99), 1);
    EXPECT_EQ(simlink::WatchValue("D41", emGCMDataInt), QStringLiteral("99"));
    modbus_set_slave(ctx, 4);
    modbus_set_response_timeout(ctx, 0, 300000);
    EXPECT_EQ(modbus_read_registers(ctx, 39, 1, regs), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    modbus_close(ctx);
    modbus_free(ctx);

    // COM2 polls station 5 while the controller runs.
    CModbusTestServer station5;
    ASSERT_TRUE(station5.StartRtu(com2, 5, 19200, 'E'));
    station5.SetInputRegister(10, 321);
    station5.SetInputRegister(11, 654);
    ASSERT_TRUE(DownloadFile(dir, "PLCAPP.UCD", ModbusProgram(QStringLiteral("LD SM0\nOUT Y0\nEND")), emCmdDownloadUCode));
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_TRUE(simlink::WriteValue("D310", emGCMDataInt, QStringLiteral("555")));
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("D301", emGCMDataInt) == QLatin1String("654"); }));
    EXPECT_EQ(simlink::WatchValue("D300", emGCMDataInt), QStringLiteral("321"));
    EXPECT_TRUE(testutil::WaitFor([&] { return station5.Register(20) == 555; }));
}

// ---- the slave roles in-process ------------------------------------------------------------------

namespace {
// Counts its scans in D0.
class CCountingProgram : public IScanProgram {
public:
    bool Load(const std::map<QString, QByteArray>&, QString*) override { return true; }
    void Scan(CNxMemory& mem, const NxScanInput&, NxScanResult&) override
    {
        mem.SetWord(CElemAddr::D, 0, std::uint16_t(mem.GetWord(CElemAddr::D, 0) + 1));
    }
};

class NxModbusSlave : public NxModbusMaster {
protected:
    // The Modbus TCP slave role on a free port, the counting program running; the port.
    quint16 StartSlave()
    {
        quint16 port = 0;
        host.Run([&] {
            host.Controller().SetScanProgramFactory([] { return std::make_unique<CCountingProgram>(); });
            modbus->SetTcpAddress(QHostAddress::LocalHost, 0, nullptr);
            port = modbus->TcpPort();
        });
        tagSysBlockInfo info;
        sp::SetModbusTcpRole(info, sp::emTcpSlave);
        Download(info);
        return port;
    }
};
}  // namespace

// Reads are answered from a copy of the memory off the controller's thread, yet none misses a
// change done before it was sent: a write of the same or of another client, one of the
// controller's own turns (here the in-process host), the program's scans.
TEST_F(NxModbusSlave, ReadsSeeEveryChangeDoneBeforeThem)
{
    const quint16 port = StartSlave();
    ModbusCtx a{TcpClient(port)}, b{TcpClient(port)};
    ASSERT_NE(a.ctx, nullptr);
    ASSERT_NE(b.ctx, nullptr);
    for (modbus_t* c : {a.ctx, b.ctx})
        modbus_set_response_timeout(c, kTestAnswerTimeoutMs / 1000, 0);
    std::uint16_t reg = 0;
    std::uint8_t bit = 0;
    for (int i = 1; i <= 300; ++i) {
        const auto v = std::uint16_t(i);
        switch (i % 3) {
        case 0: ASSERT_EQ(modbus_write_register(a.ctx, 10, v), 1); break;
        case 1: SetD(10, v); break;
        default: ASSERT_EQ(modbus_write_registers(b.ctx, 10, 1, &v), 1); break;
        }
        ASSERT_EQ(modbus_read_registers(b.ctx, 10, 1, &reg), 1);
        ASSERT_EQ(reg, v) << "client b after change " << i;
        ASSERT_EQ(modbus_read_registers(a.ctx, 10, 1, &reg), 1);
        ASSERT_EQ(reg, v) << "client a after change " << i;
        if (i % 2) {
            SetM(7, i % 4 == 1);
        } else {
            ASSERT_EQ(modbus_write_bit(a.ctx, 7, i % 4 == 2), 1);
        }
        ASSERT_EQ(modbus_read_bits(b.ctx, 7, 1, &bit), 1);
        ASSERT_EQ(bit != 0, i % 4 == 1 || i % 4 == 2) << "M7 after change " << i;
    }
    // Reads do come from the copy, and the scans move it on.
    const std::uint64_t before = modbus->Stats().fromCopy.load();
    EXPECT_TRUE(testutil::WaitFor([&] {
        return modbus_read_registers(a.ctx, 10, 1, &reg) == 1 && modbus->Stats().fromCopy.load() > before;
    }));
    std::uint16_t first = 0, later = 0;
    ASSERT_EQ(modbus_read_registers(a.ctx, 0, 1, &first), 1);
    EXPECT_TRUE(testutil::WaitFor([&] { return modbus_read_registers(b.ctx, 0, 1, &later) == 1 && later != first; }));
}
