#pragma once
// The EtherCAT bus of the simulated controller: the slaves of the downloaded system block, each a
// CNxEcatSlave. Every scan in RUN the input images go to their elements before the program and
// the elements go to the output images after it, each slave then taking its outputs and giving
// its inputs for the next scan (bits, registers of 16 bits, 32 bits and more over consecutive
// registers; X and Y by the link's decimal numbers). A system block that maps an entry outside
// the model's memory is refused before anything of it is applied. Standard input takes slaves
// off the bus and back ("ethercat unplug <n>", "ethercat plug <n>"): a slave off the bus
// exchanges nothing and raises fault 17 with the slave's number in its step field, which goes
// from the current faults when the slave is back.
#include "sim/devices/ethercat/nxecatslave.h"
#include "sim/devices/nxdevice.h"
#include <QString>
#include <array>
#include <optional>
#include <set>
#include <vector>

class CNxController;
class CNxMemory;

class CNxEtherCAT : public INxDevice {
public:
    // The fault of the model description a lost slave raises ("EtherCAT总线错误").
    static constexpr std::uint16_t kBusFault = 17;

    explicit CNxEtherCAT(CNxController& controller);

    // Whether the master's configuration fits the model: kBusFault with the reason for an entry
    // mapped outside its element area (or to an area the controller lacks) and for a slave whose
    // process data exceed the image cap; 0 when it fits or the master is off.
    static std::uint16_t CheckMaster(const tagEtherCATMaster& master, const CNxMemory& memory, QString* why);

    // The bus runs: the master is on and has slaves.
    bool Running() const { return m_enabled && !m_slaves.empty(); }
    int SlaveCount() const { return int(m_slaves.size()); }
    CNxEcatSlave* Slave(int n) { return n >= 0 && n < SlaveCount() ? &m_slaves[std::size_t(n)] : nullptr; }
    bool Plugged(int n) const { return n < 0 || n >= 64 || !(m_unpluggedBits >> n & 1); }
    // Takes slave n (0-63) off the bus or puts it back; false for another number. Taking a
    // configured slave of a running bus off raises kBusFault.
    bool Unplug(int n);
    bool Plug(int n);

    // A bus servo axis (0-63) bound to a drive of the running bus: the drive is switched on while
    // the axis is powered (off otherwise) and follows the axis's position in Unit, turned into
    // pulses by the axis's unit settings; the drive's actual position comes back in Unit.
    // nullopt when the axis drives no slave that is on the bus. Until the drive is enabled under
    // the powered axis, and in the cycle it becomes so, its target is where it stands, whatever
    // the axis's position: holding (when given) says so, and the axis then takes the drive's
    // position as its own, so that a drive enabled again never runs to a position commanded
    // before.
    std::optional<double> DriveAxis(int axisNo, bool power, double positionUnits, bool* holding = nullptr);
    // The pulse channel (0-3, outputs Y2n and Y2n+1) of a local pulse axis, -1 for any other axis.
    int PulseChannel(int axisNo) const;
    // A bus servo axis of the running bus whose drive is a configured slave now off the bus.
    bool DriveLost(int axisNo) const;

    // The device: --ethercat-unplugged, the commands under "ethercat", the system block's
    // EtherCAT part, the exchange around every scan in RUN, the unplugged slaves in the state file.
    static void AddOptions(QCommandLineParser& parser);
    int Prepare(NxDeviceSetUp& setUp) override;
    QString CommandPrefix() const override { return QStringLiteral("ethercat"); }
    bool HandleCommand(const QStringList& words, const NxSay& say) override;
    std::uint16_t Check(const NxDownload& download, QString* why) const override;
    void Configure(const NxDownload& download) override;
    void BeforeScan(NxDeviceScan& scan) override;
    void AfterScan(NxDeviceScan& scan) override;
    void SaveState(NxStoredState& state) const override;
    void RestoreState(const NxStoredState& state) override;

private:
    // "0,2": the slave numbers of a list; false for anything else.
    static bool ParseSlaves(const QString& text, std::set<int>& out);
    // Fault 17 for configured slave n off the running bus (once while it is current), and its end.
    void RaiseBusFault(int slave);
    void EndBusFault(int slave);
    void SetUnplugged(std::set<int> slaves);

    // One piece of a slave's exchange with the elements, laid out when the bus is configured:
    // `count` consecutive registers of 16 bits that start on a whole byte (copied as bytes), one
    // register of fewer bits or off the byte grid, or `count` consecutive bit elements.
    struct Copy {
        int area = 0;
        bool word = false;
        int elem = 0;
        int count = 1;
        int bitOffset = 0;
        int bitLen = 0;  // of one register
    };
    struct SlaveCopies {
        std::vector<Copy> outputs, inputs;
    };
    static void AddCopies(const std::vector<CNxEcatSlave::Entry>& entries, std::vector<Copy>& out);
    static void ElemsToImage(const CNxMemory& mem, const std::vector<Copy>& copies, std::vector<std::uint8_t>& image);
    static void ImageToElems(const std::vector<std::uint8_t>& image, const std::vector<Copy>& copies, CNxMemory& mem);

    CNxController& m_controller;
    bool m_enabled = false;
    std::vector<CNxEcatSlave> m_slaves;
    std::vector<SlaveCopies> m_copies;
    std::vector<QString> m_names;
    std::set<int> m_unplugged;
    std::uint64_t m_unpluggedBits = 0;  // the same, for the exchange of every scan
    // The motion axes of the configuration: pulses per Unit, and for a bus servo axis its slave
    // and the objects its references name (the drive profile's own where one is unbound).
    struct AxisLink {
        int type = -1;
        int device = -1;
        double pulsesPerUnit = 0;
        bool reverse = false;
        std::array<std::uint32_t, 4> objects{};   // controlword, target position, mode, actual position: index << 8 | sub
        bool follows = false;  // the enabled drive follows the axis's position
    };
    std::array<AxisLink, tagEtherCATMaster::nMaxAxes> m_axes;
};
