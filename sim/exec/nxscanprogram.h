#pragma once
// What the controller asks of the program it runs: load the stored download files, prepare a
// RUN, run one scan. The executor of the compiler's download format (sim/exec/nxexec.h) implements it;
// tests may put their own in its place.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CNxMemory;
class INxDevice;

// The special relays and registers the controller and its program keep (docs/instructions.md
// lists them). SD1, SD3, SD20, SD30 and SD50-SD53 are the status registers the environment
// watches: version, faults and scan time.
namespace nxspecial {
constexpr int kSmRunOn = 0, kSmRunOff = 1, kSmFirstOn = 2, kSmFirstOff = 3;
constexpr int kSmClock10ms = 4;  // SM4-SM7: 10 ms, 100 ms, 1 s and 1 min clock pulses
constexpr int kSmZero = 8, kSmBorrow = 9, kSmCarry = 10;
constexpr int kSmRunError = 12, kSmScanOver = 13, kSmOutputsOff = 14;
constexpr int kSdVersion = 1, kSdFault = 3, kSdFaultStep = 4;
constexpr int kSdClock = 10;        // SD10-SD16: year, month, day, hour, minute, second, weekday (0 Sunday)
constexpr int kSdRunError = 20;     // the run error that stopped the program, 0 none
constexpr int kSdScan = 30, kSdMinScan = 31, kSdMaxScan = 32;  // scan times in 0.1 ms
constexpr int kSdWatchdog = 33;     // the system block's watchdog time in ms
constexpr int kSdFaultGroup = 50;   // SD50-SD53: the further current faults
constexpr int kSdTimedIntPeriod = 60;  // SD60-SD63: period of timed interrupts 0-3 in ms, 0 off
}  // namespace nxspecial

// Which elements keep their values through STOP/RUN and restarts: the system block's
// retention ranges; without a system block the D and R registers whole.
struct NxRetention {
    enum Area { kM, kS, kC, kT, kD, kR, kAreas };
    std::uint16_t start[kAreas][2]{};
    std::uint32_t count[kAreas][2]{};
    bool wholeDR = true;
    bool Contains(int area, std::uint32_t n) const
    {
        if (wholeDR && (area == kD || area == kR))
            return true;
        for (int g = 0; g < 2; ++g)
            if (n >= start[area][g] && n - start[area][g] < count[area][g])
                return true;
        return false;
    }
};

// What a scan asks of its controller while it runs long.
class INxScanHost {
public:
    virtual ~INxScanHost() = default;
    // Called every few milliseconds while one scan runs long (a loop that the watchdog refresh
    // keeps alive): the controller serves its link. False ends the scan at once (STOP, or the
    // controller is shutting down).
    virtual bool KeepScanning() = 0;
    // The devices around the controller, for the instructions that drive one (the cam channels).
    virtual const std::vector<INxDevice*>& Devices() const = 0;
};

struct NxScanInput {
    std::uint32_t elapsedUs = 0;  // since the last scan
    std::uint64_t runUs = 0;      // time in RUN, this scan included
    bool firstScan = false;
    bool simTime = false;         // scan time counted from the instructions, not measured
    // A scan longer than this (ms; simulated time with simTime) ends with run error 109,
    // whatever the watchdog refreshes did; 0: no limit.
    std::uint32_t maxScanMs = 0;
    INxScanHost* host = nullptr;
};

struct NxScanResult {
    std::uint16_t error = 0;      // run error code (the model's GcmRunInfoCode), 0 none
    std::int32_t step = -1;       // step of the instruction that raised it
    bool stop = false;            // the program executed STOP
    bool clockWritten = false;    // TWR: the clock takes clock[0..6] (s, min, h, day, month, year, weekday)
    std::uint16_t clock[7]{};
    std::uint64_t executed = 0;   // instructions executed in this scan
    bool aborted = false;         // the host ended the scan before the program did
};

class IScanProgram {
public:
    virtual ~IScanProgram() = default;
    // Takes the stored download files by name ("PLCAPP.UCD", "PLCAPP.POU", ...); false with a
    // reason when the program cannot run.
    virtual bool Load(const std::map<QString, QByteArray>& files, QString* error) = 0;
    // The run error code of the last failed Load (0 when the reason has none) and the step of
    // the instruction it found at fault (-1 when none).
    virtual int LoadError() const { return 0; }
    virtual std::int32_t LoadErrorStep() const { return -1; }
    // Index register values (V0-V7, Z0-Z7) after the last scan; false when n is out of range.
    virtual bool IndexRegister(bool z, int n, std::int16_t& value) const
    {
        (void)z, (void)n, (void)value;
        return false;
    }
    // Sets an index register (a batch run's starting values); false when n is out of range.
    virtual bool SetIndexRegister(bool z, int n, std::int16_t value)
    {
        (void)z, (void)n, (void)value;
        return false;
    }
    // An online change while in RUN: this freshly loaded program takes over what the program
    // that ran until now holds, for its instructions that stayed as they were (edges, timers,
    // counters), so that the change does not count or time anything again.
    virtual void TakeOver(IScanProgram& previous) { (void)previous; }
    // STOP to RUN: edges, timers and frames start afresh.
    virtual void Start(CNxMemory& memory, const NxScanInput& in) { (void)memory; (void)in; }
    // One scan: inputs to outputs through the memory.
    virtual void Scan(CNxMemory& memory, const NxScanInput& in, NxScanResult& out) = 0;
    virtual const NxRetention& Retention() const
    {
        static const NxRetention whole;
        return whole;
    }
    // The system block's watchdog time (ms), its "keep element values" flag and its "data block
    // valid" flag (the registers the data block names take its values at every STOP to RUN).
    virtual std::uint16_t WatchdogMs() const { return 200; }
    virtual bool KeepValues() const { return false; }
    virtual bool DataBlockValid() const { return false; }
    // Data block values to write into the registers: when the block is stored, and at STOP to RUN
    // when the system block says the data block is valid.
    virtual void ApplyDataBlock(CNxMemory& memory) { (void)memory; }
};
using ScanProgramFactory = std::function<std::unique_ptr<IScanProgram>()>;
