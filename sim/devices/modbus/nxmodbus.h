#pragma once
// The controller's Modbus roles, as its system block sets them (docs/modbus.md). After every
// change of the stored download files the ports are applied again:
//  - a serial port (COM1, COM2: a pseudo-terminal each) set to Modbus slave answers Modbus RTU
//    with its station number; set to Modbus master it sends the requests of its link table;
//  - with the Ethernet settings' Modbus TCP slave role the controller serves Modbus TCP; as Modbus
//    TCP master it polls every enabled slave of the slave list with that slave's link table.
// The slave roles are served by one loop of non-blocking descriptors (nxmodbusserver.h), the
// masters on a thread each with descriptors they poll beside a wake-up pipe; every write and
// every access of a master runs on the controller's thread, between scans, from a bounded
// queue. Reads are answered on the loop's thread from the copy of the memory the controller's
// thread publishes when each of its turns ends (while reads use it), as long as no turn that
// may answer a peer began since (CNxController::MemoryEpoch); otherwise they queue like writes,
// and answering them renews the copy.
#include "sim/devices/modbus/nxmodbusframe.h"
#include "sim/devices/modbus/nxmodbusserver.h"
#include "sim/devices/nxdevice.h"
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CNxController;
class CNxMemory;
struct tagSysBlockInfo;
struct _modbus_mapping_t;

// The element areas behind the Modbus addresses of one request: the table the function code
// reads or writes and the area its start address falls into, pointing straight into the memory.
// Addresses outside every area leave the table empty, so the request is answered with the
// illegal data address exception.
void g_NxModbusMapping(CNxMemory& memory, int function, int address, _modbus_mapping_t& map);

class CNxModbusWorker;
class QCommandLineParser;

class CNxModbus : public QObject, public INxDevice {
    Q_OBJECT
public:
    explicit CNxModbus(CNxController* controller, QObject* parent = nullptr);
    ~CNxModbus() override;

    // A fixed address for the Modbus TCP slave role instead of the configured port on
    // 127.0.0.1: bound at once (port 0: any free port), served while the system block makes the
    // controller a Modbus TCP slave and refused otherwise.
    bool SetTcpAddress(const QHostAddress& address, quint16 port, QString* error);
    quint16 TcpPort() const { return m_tcpPort; }
    // A pseudo-terminal as serial port COM1 (1) or COM2 (2); its path is what a peer opens.
    bool OpenPortPty(int port, QString* path, QString* error);
    // Modbus TCP slaves of the slave list are polled only on this machine unless allowed.
    void SetAllowRemote(bool on) { m_allowRemote = on; }
    // Lines for the operator (a role that cannot start, the port Modbus TCP is served on, a
    // client dropped).
    void SetReporter(std::function<void(const QString&)> say) { m_say = std::move(say); }
    // The caps and time-outs of the slave roles' clients (taken when the roles are applied).
    void SetLimits(const NxModbusServerLimits& limits) { m_limits = limits; }

    // Applies the ports of the stored system block (none stored: every role stops).
    void Apply();
    void Apply(const tagSysBlockInfo& info);
    void StopAll();

    // What the roles did, for tests and the operator.
    struct Counters {
        std::atomic<std::uint64_t> answered{0};   // requests answered as slave
        std::atomic<std::uint64_t> fromCopy{0};   // of them, reads answered from the copy
        std::atomic<std::uint64_t> exchanged{0};  // master requests that got their answer
        std::atomic<std::uint64_t> failed{0};     // master requests without a valid answer
    };
    const Counters& Stats() const { return m_stats; }
    bool IsTcpSlaveRunning() const;
    int MasterCount() const;
    int TcpClients() const { return m_server ? m_server->Clients() : 0; }

    // The device: the options below, the ports of every stored system block.
    static void AddOptions(QCommandLineParser& parser);
    int Start(NxDeviceSetUp& setUp) override;
    void Configure(const NxDownload& download) override;
    void BeforeScan(NxDeviceScan& scan) override { Drain(); }
    void TurnEnded() override;
    void Close() override { StopAll(); }
    bool ServesPeers() const override { return true; }

private:
    bool BindTcp(bool listen, QString* error);
    void Say(const QString& line) const;
    // The slave roles' requests: taken from the loop, answered between scans.
    void Submit(std::uint64_t client, nxmodbus::Bytes pdu);
    void Drain();
    // A read answered from the copy of the memory (the loop's thread); false when the copy
    // lacks the function's areas or is out of date.
    bool AnswerFromCopy(const nxmodbus::Bytes& pdu, nxmodbus::Bytes& answer);
    // Copies the areas the loop's reads asked for (the controller's thread).
    void RenewCopy();
    CNxModbusServer& Server();

    CNxController* m_ctl;
    // The controller's model has an Ethernet port (the Modbus TCP roles need one).
    bool HasEthernet() const;
    std::function<void(const QString&)> m_say;
    std::vector<std::unique_ptr<CNxModbusWorker>> m_workers;
    std::unique_ptr<CNxModbusServer> m_server;
    bool m_serverTcp = false;
    NxModbusServerLimits m_limits;
    std::mutex m_jobMutex;  // the requests below and whether a drain is on its way
    std::vector<std::pair<std::uint64_t, nxmodbus::Bytes>> m_jobs;
    bool m_drainPosted = false;
    // The copy the loop answers reads from; the one before it is reused once the loop let it go.
    struct MemoryCopy;
    std::mutex m_copyMutex;  // the pointer below, held only to take it or to swap it
    std::shared_ptr<MemoryCopy> m_copy;
    std::shared_ptr<MemoryCopy> m_spareCopy;
    std::atomic<unsigned> m_copyWanted{0};  // the function groups the loop's reads asked for
    std::atomic<bool> m_copyRead{false};    // a read came for the copy since it was last renewed
    Counters m_stats;
    // Modbus TCP slave role.
    bool m_allowRemote = false;
    bool m_fixedTcp = false;
    QHostAddress m_tcpAddress = QHostAddress::LocalHost;
    quint16 m_tcpPort = 0;
    int m_listenFd = -1;
    bool m_listening = false;
    // Serial ports: the pty's two ends per port (COM1, COM2).
    struct Pty {
        int master = -1;
        int slaveKeep = -1;  // the far end, kept open so that the line never hangs up
    };
    std::array<Pty, 3> m_ptys;
};

// The program's options of the Modbus roles: --modbus-tcp address:port, --com1-pty, --com2-pty,
// --modbus-idle-timeout, --modbus-partial-timeout.
void g_NxAddModbusOptions(QCommandLineParser& parser);
// Opens what the options ask for (saying a "listening ..." line for each); false, with the reason
// said, for an option that cannot be followed.
bool g_NxSetUpModbus(CNxModbus& modbus, const QCommandLineParser& parser, const std::function<void(const QString&)>& say,
                     bool ethernet = true);
