#pragma once
// The CANopen bus, simulated in the process: the controller is the master of the network the
// downloaded system block configures, every slave of the record is a simulated node
// (nxcannode.h). No CAN interface is used. The newer controllers take the network record; the
// older ones (NX40, NX46) the older record behind their CAN port settings (nxcanopenold.cpp),
// whose slaves have no start-up list and whose mapped objects each have a D register of their own.
//
// In RUN the master brings every slave of its node list up, one step a scan: it resets their
// communication and takes their boot-up messages, carries out each one's start-up SDO list on the
// node (unless the slave is not to be initialised): the entries of the identity objects (1000h,
// 1018h sub 1-3) are read and compared with the expected value (0 expects nothing), every other
// entry is written; a refused entry or an identity that differs (abort code 08000000h) stops that
// slave in pre-operational unless SDO errors are to be passed over. Then it starts the slave.
// From then on every scan the objects of the transmit PDOs that are valid on an operational node
// (bit 31 of the node's COB-ID clear) reach their D registers before the program, and after it
// the receive-PDO objects take theirs from D. STOP puts the nodes in pre-operational; the next RUN
// brings them up again.
//
// With node monitoring on, the master keeps the NMT states at D(monitoring start) (its own) and
// D(monitoring start + node id): 0 initialising, 4 stopped, 5 operational, 127
// pre-operational, 255 offline. A node that leaves the bus is reported offline once its heartbeat
// time (or guard time times life-time factor) has passed without a sign of it; a slave that
// never boots, after the SDO time-out. Back on the bus it boots and is brought up again.
//
// Standard input: "canopen offline <node>", "canopen online <node>", "canopen set <node>
// <index>:<sub> <value>" (the node's own value, as its inputs would set it), "canopen get <node>
// <index>:<sub>", "canopen state", and for the diagnostic registers (nxcandiag.h) "canopen emcy
// <node> <code> <error register> [up to 5 bytes]", "canopen load <percent>|auto", "canopen
// sdo-delay <ms>". The option --canopen-offline <nodes> starts with those nodes
// off the bus; the state file keeps which nodes are off it.
#include "extlib/fieldbus/canopencfg.h"
#include "sim/devices/canopen/nxcandiag.h"
#include "sim/devices/canopen/nxcannode.h"
#include "sim/devices/nxdevice.h"
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CNxController;
class CNxMemory;
struct tagCanopenPart;
struct tagSLAVEINFO;

class CNxCanopen : public INxDevice {
public:
    // Where the master's configuration of a slave failed: its node id, the 1-based place of the
    // start-up entry in the slave's list, and the abort code.
    struct ConfigError {
        std::uint8_t node = 0;
        int step = 0;
        std::uint32_t abort = 0;
    };

    // The CAN port of the model (NxModel::canOnMain): 2 the newer network's master, 1 the older
    // network's, anything else none (no record is read).
    static constexpr int kOlderPort = 1;
    static constexpr int kMasterPort = 2;
    explicit CNxCanopen(const CNxController& controller);
    explicit CNxCanopen(int canOnMain = kMasterPort) : m_canOnMain(canOnMain) {}
    ~CNxCanopen() override;

    // Takes the network (a record whose port is no master, or that is not configured, is no bus).
    void Configure(const CanopenData& network);
    // The same for the older network: the port settings and the record of the CANopen part.
    void ConfigureOlder(const tagCanopenPart& part);
    void Clear();
    bool Empty() const { return m_links.empty() && !m_active; }

    // One scan's exchange around the program: NMT steps and the transmit objects into D before
    // it, the receive objects out of D after it.
    void Before(CNxMemory& mem, bool running, std::uint32_t elapsedUs);
    void After(CNxMemory& mem, bool running);

    // The nodes of every slave of the record (null for a node id without one).
    CNxCanNode* Node(int nodeId);
    const CNxCanNode* Node(int nodeId) const;
    // The state the master reports for itself (0) or a configured node; 255 for no such node.
    std::uint8_t ReportedState(int nodeId) const;
    // The master's NMT command to one node (0: every node of its list).
    void SendNmt(int nodeId, nxcan::NmtCommand command);
    // The master's SDO transfers: 0 or an abort code (a node that is not there times out).
    std::uint32_t SdoRead(int nodeId, std::uint16_t index, std::uint8_t sub, std::uint64_t& value) const;
    std::uint32_t SdoWrite(int nodeId, std::uint16_t index, std::uint8_t sub, std::uint64_t value, int bytes);
    // The latest configuration failure (node 0: none since the network was configured).
    const ConfigError& LastConfigError() const { return m_configError; }
    const CanopenData& Network() const { return m_network; }
    // Takes a node off the bus or puts it back; false for a node id of no slave.
    bool SetNodeOnline(int nodeId, bool online);
    // The node sends an emergency; false for a node id of no slave or a node off the bus.
    bool SendEmergency(int nodeId, const NxCanEmergency& e);
    // The diagnostic registers in SD and their request block.
    CNxCanDiag& Diag() { return m_diag; }

    // The device.
    static void AddOptions(QCommandLineParser& parser);
    QString CommandPrefix() const override { return QStringLiteral("canopen"); }
    bool HandleCommand(const QStringList& words, const NxSay& say) override;
    int Start(NxDeviceSetUp& setUp) override;
    void Configure(const NxDownload& download) override;
    void BeforeScan(NxDeviceScan& scan) override { Before(scan.memory, scan.running, scan.elapsedUs); }
    void AfterScan(NxDeviceScan& scan) override { After(scan.memory, scan.running); }
    void SaveState(NxStoredState& state) const override;
    void RestoreState(const NxStoredState& state) override;

private:
    // Where the master stands with a slave.
    enum Phase : std::uint8_t {
        emIdle,        // not brought up (the master has not run yet)
        emWaitBootUp,  // communication reset, no boot-up yet
        emConfigure,   // booted: the start-up list goes next
        emStartNode,   // configured: NMT start goes next
        emRunning,     // brought up; monitored
        emFailed,      // its configuration was refused: left in pre-operational
    };
    // One mapped object of a PDO and its place in D.
    struct Exchange {
        enum Part : std::uint8_t { emLow, emHigh, emWord, emDouble };
        std::uint16_t reg = 0;
        Part part = emWord;
        int object = 0;
        int cobId = -1;   // the node's COB-ID object of the PDO: bit 31 set, the PDO is not sent
    };
    struct Link {
        std::unique_ptr<CNxCanNode> node;
        const tagCanSlave* slave = nullptr;  // null on the older network
        bool managed = false;      // in the master's node list
        Phase phase = emIdle;
        std::uint8_t reported = nxcan::kInitialising;
        std::uint32_t silentUs = 0;  // without a sign of the node
        std::uint32_t monitorUs = 0; // after which silence means offline (0: never noticed)
        std::vector<Exchange> receive, transmit;
    };
    void BuildNode(Link& link);
    void BuildExchange(Link& link, bool receive);
    static void BuildOlderExchange(Link& link, const tagSLAVEINFO& slave, bool receive);
    static bool PdoValid(const CNxCanNode& node, const Exchange& e);
    void StepNmt(Link& link, std::uint32_t elapsedUs);
    void Configure(Link& link);
    void WriteStates(CNxMemory& mem) const;
    bool HandleDiagCommand(const QStringList& words);
    Link* Find(int nodeId);
    const Link* Find(int nodeId) const;

    int m_canOnMain = kMasterPort;
    bool m_active = false;   // a master network is configured
    bool m_older = false;    // it is the older network
    bool m_started = false;  // the master has brought the bus up since it was configured
    bool m_wasRunning = false;
    std::uint8_t m_masterState = nxcan::kInitialising;
    CanopenData m_network;
    std::vector<Link> m_links;
    std::set<int> m_offline;  // node ids off the bus, whether configured or not
    ConfigError m_configError;
    CNxCanDiag m_diag;
};
