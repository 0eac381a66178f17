#pragma once
// The executor of the downloaded program. Load decodes the download files through the shared
// reader (extlib/compiler/ucodefile.h) once and turns every instruction into a handler with
// pre-resolved operands; a scan then runs over that array without allocating. Element memory
// is the controller's (CNxMemory); the index registers V and Z, the local relays LM, call
// frames, edge bits, timer and counter state, pulse outputs, axes and module buffers are the
// executor's own.
#include "sim/devices/cam/nxcam.h"
#include "sim/devices/ethercat/nxethercat.h"
#include "sim/memory/nxmemory.h"
#include "sim/exec/nxscanprogram.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

class CNxExec;
class CModelTables;

namespace nxexec {

// Where an operand lives, decided once at load.
enum RefClass : std::uint8_t {
    kConst,    // a constant: raw 32 bits (K as i32, F as IEEE bits, H as u32)
    kText,     // a text of the STRS pool: offset
    kBit,      // one element of a bit area
    kWord,     // one register of a word area
    kGroup,    // Kn bit group: sub = digits
    kWordBit,  // Dx.y: sub = bit
    kLocBit,   // a BOOL local variable: bit slot of the frame
    kLocWord,  // any other local variable: word offset in the frame
    kCv32,     // current value of a 32-bit counter (C200 and above)
};

// Exec-own areas after the controller's (CElemAddr::Area).
enum ExecArea : std::uint8_t { kAreaV = 14, kAreaZ, kAreaLM, kAreaCount };

constexpr std::uint8_t kKindK = 1, kKindF = 20, kKindH = 21;  // constant kinds, kept in Ref::sub

struct Ref {
    std::uint8_t cls = kConst;
    std::uint8_t area = 0;
    std::uint8_t sub = 0;
    std::uint8_t z = 0;  // 0, or Z number + 1
    std::uint32_t n = 0;
    std::uint16_t type = 0;  // data type bits the instruction gave the operand
};

struct Op;
// A handler runs one instruction and returns the index of the next one (kHalt to leave).
using Handler = std::uint32_t (*)(CNxExec& x, const Op& op, std::uint32_t pc);
constexpr std::uint32_t kHalt = 0xFFFFFFFFu;

struct Op {
    Handler fn = nullptr;
    const Ref* r = nullptr;  // operands
    std::uint16_t nOps = 0;
    std::uint16_t prog = 0;   // program index
    std::uint32_t link = 0;   // resolved link (instruction index or program index)
    std::uint32_t step = 0;   // step address within the program
    std::uint32_t aux = 0;    // handler's own: a slot of its state
};

}  // namespace nxexec

class CNxExec final : public IScanProgram {
public:
    // model: the model code the program must have been compiled for; 0 accepts any. tables:
    // the model's instruction descriptions every program is checked against before it runs
    // (borrowed; without them no program loads).
    CNxExec(std::uint32_t model, const CModelTables* tables);
    ~CNxExec() override;

    bool Load(const std::map<QString, QByteArray>& files, QString* error) override;
    void TakeOver(IScanProgram& previous) override;
    void Start(CNxMemory& memory, const NxScanInput& in) override;
    void Scan(CNxMemory& memory, const NxScanInput& in, NxScanResult& out) override;
    const NxRetention& Retention() const override { return m_retention; }
    int LoadError() const override { return m_loadError; }
    std::int32_t LoadErrorStep() const override { return m_loadErrorStep; }
    bool IndexRegister(bool z, int n, std::int16_t& value) const override;
    bool SetIndexRegister(bool z, int n, std::int16_t value) override;
    void ApplyDataBlock(CNxMemory& memory) override;
    std::uint16_t WatchdogMs() const override { return m_watchdogMs; }
    bool KeepValues() const override { return m_keepValues; }
    bool DataBlockValid() const override { return m_dataBlockValid; }
    std::size_t StepCount() const { return m_steps; }
    std::size_t InstructionCount() const { return m_ops.size(); }

    // ---- used by the handlers (nxexec*.cpp) --------------------------------------------------
    bool acc = false;            // the current result
    std::uint64_t lstack = 0;    // logic stack (loads), one bit per level
    std::uint32_t ldepth = 0;
    std::uint32_t bstack = 0;    // branch stack (MPS)
    std::uint32_t bdepth = 0;
    bool mcOn = true;            // off inside an MC block whose condition is off
    std::array<bool, 8> mcSaved{};
    int stlStep = -1;            // S of the running STL block
    bool stlSavedMc = true;

    // Raises a run error; the running instruction's step is recorded by the loop.
    void Fault(std::uint16_t code)
    {
        if (!m_err)
            m_err = code;
    }
    bool Failed() const { return m_err != 0; }

    // Element access. Out-of-range addresses (through an index register, or a block past the
    // end of its area) raise a run error and read 0 / write nothing.
    bool GetBit(const nxexec::Ref& r, std::uint32_t off = 0);
    void SetBit(const nxexec::Ref& r, bool on, std::uint32_t off = 0);
    std::int32_t GetW(const nxexec::Ref& r, std::uint32_t off = 0);  // 16-bit, sign-extended
    void SetW(const nxexec::Ref& r, std::uint32_t v, std::uint32_t off = 0);
    std::int32_t GetD(const nxexec::Ref& r, std::uint32_t off = 0);  // 32-bit
    void SetD(const nxexec::Ref& r, std::uint32_t v, std::uint32_t off = 0);
    float GetR(const nxexec::Ref& r, std::uint32_t off = 0);
    void SetR(const nxexec::Ref& r, float v, std::uint32_t off = 0);
    QByteArray Text(const nxexec::Ref& r) const;
    // Words an operand can address from its element on (for block sizes).
    std::uint32_t Room(const nxexec::Ref& r) const;
    // Checks that n elements from r lie in their area; raises 102 otherwise.
    bool CheckBlock(const nxexec::Ref& r, std::uint32_t n, std::uint32_t width);
    // The element number an operand reaches at a word offset, index register applied; false
    // (and a run error) when width elements from there leave the area.
    bool Index(const nxexec::Ref& r, std::uint32_t off, std::uint32_t width, std::uint32_t& i);
    // The frame slot of a local variable at an offset; false (and a run error) outside the frame.
    bool Local(const nxexec::Ref& r, std::uint32_t off, std::uint32_t width, std::uint32_t& i);

    bool Edge(const nxexec::Op& op, bool now);  // rising edge of now at this instruction
    bool& EdgeBit(const nxexec::Op& op) { return reinterpret_cast<bool&>(m_edge[op.aux]); }
    void SetFlags(bool zero, bool borrow, bool carry);

    // Direct area access for the fast handlers.
    std::uint8_t* bits[nxexec::kAreaCount]{};
    std::uint16_t* words[nxexec::kAreaCount]{};
    std::uint32_t size[nxexec::kAreaCount]{};
    std::uint8_t* frameBits = nullptr;
    std::uint16_t* frameWords = nullptr;
    std::uint32_t frameBitCount = 0, frameWordCount = 0;  // of the running program's frame
    std::uint32_t* cv32 = nullptr;
    std::uint32_t cv32Count = 0;

    // Run-time context of the scan.
    CNxMemory* mem = nullptr;
    const NxScanInput* in = nullptr;
    NxScanResult* out = nullptr;
    std::uint64_t nowUs = 0;       // run time of this scan
    std::uint32_t elapsedUs = 0;   // since the last scan
    std::uint64_t executed = 0;    // instructions this scan
    std::uint64_t scanStartNs = 0;
    bool interruptsOn = false;
    int callDepth = 0;
    // Running FOR loops. Loops nest across calls (a loop in a subroutine called from inside a
    // loop is the second level), but each call level sees only its own: a NEXT closes a loop
    // of its program, and a return leaves the callee's loops.
    struct Loop {
        std::uint32_t forPc = 0, nextPc = 0, count = 0;
    };
    static constexpr int kMaxLoops = 5;
    std::array<Loop, kMaxLoops> loops{};
    int forDepth = 0;  // loops running, all call levels together
    int forBase = 0;   // the first loop of the running call level
    // A jump to an instruction leaves the loops of this call level whose body does not hold it.
    void UnwindLoops(std::uint32_t target)
    {
        while (forDepth > forBase && !(target > loops[forDepth - 1].forPc && target <= loops[forDepth - 1].nextPc))
            --forDepth;
    }

    // State of timers, counters and hardware, indexed by element.
    std::vector<std::uint64_t> timerLast;  // run time of the last update; 0 = stopped
    std::vector<std::uint32_t> timerRem;   // microseconds not yet counted
    std::vector<std::uint8_t> timerRetentive;
    std::vector<std::uint64_t> hscLast;
    std::vector<double> hscFrac;
    // The cam channels of the system block: the controller's cam device, found at every scan;
    // without one no channel has a table.
    CNxCams* cams = nullptr;
    CNxCams noCams;
    CNxCams& Cams() { return cams ? *cams : noCams; }
    // The EtherCAT bus, found at every scan: the bus servo axes drive their drives through it.
    CNxEtherCAT* ethercat = nullptr;
    std::array<std::uint8_t, 16> xLast{};  // X0-X7 at the last scan (interrupts, counters)

    // Pulses are counted whole: the time of a scan gives a fraction of a pulse beyond them,
    // which waits in carry for the next scan, so an output gives exactly the pulses it was asked
    // for whatever its scans last.
    struct Pulse {
        bool busy = false;
        std::int64_t done = 0;    // pulses output so far
        std::int64_t target = 0;  // pulses to output; < 0 endless
        double freq = 0;          // pulses per second
        double carry = 0;         // the part of the next pulse the time so far gave (0 to 1)
        int sign = 1;             // direction of the axis position
        const nxexec::Ref* nearPoint = nullptr;  // origin return: ends when it turns on
        std::uint32_t op = 0;  // the instruction that drives it
        // A stepped output (PLS): its steps in envelope, the running one and its pulses so far.
        std::uint32_t steps = 0, stepAt = 0;
        std::int64_t stepDone = 0;
    };
    std::array<Pulse, 8> pulse{};
    // The steps of each channel's stepped output, read when it starts: frequency and pulses.
    static constexpr std::uint32_t kMaxEnvelopeSteps = 255;
    std::vector<std::array<std::int32_t, 2>> envelope;  // 8 x kMaxEnvelopeSteps

    std::vector<std::uint16_t> moduleBuf;  // 16 modules x 256 words
    std::vector<std::uint16_t> eeprom;
    struct Pid {
        double integral = 0, lastErr = 0;
        std::uint64_t last = 0;
    };
    std::vector<Pid> pid;                // per instruction
    std::vector<std::int64_t> opState;   // per instruction: a handler's own counter or position
    struct Axis {
        bool power = false, busy = false, done = false;
        // The axis's error (the motion blocks' ErrorID), kept until MC_Reset clears it: 3 its
        // drive left the EtherCAT bus.
        std::uint16_t error = 0;
        double pos = 0, target = 0, vel = 0;
        int follow = -1;  // master axis of a cam coupling
        int cam = -1;     // its record in the dynamic cam list
    };
    std::array<Axis, 64> axes{};

    // The watchdog: true when this scan has run longer than the system block allows (with
    // simulated time: 0.1 us per instruction executed).
    bool WatchdogExpired();
    void RefreshWatchdog();
    // At every backward jump and loop repetition: the watchdog, the maximum scan time and, now
    // and then, the host. False (with a run error, or the scan aborted) ends the scan.
    bool BackEdge();
    std::array<bool, 8> pulseDone{};  // a pulse output finished: its interrupt is due

    // Runs a program from its first instruction (main, subroutine or interrupt routine).
    void RunProgram(int prog);
    std::uint32_t CallSubroutine(const nxexec::Op& op, std::uint32_t pc);
    const std::vector<nxexec::Op>& Ops() const { return m_ops; }

private:
    friend struct ExecLoader;
    void Bind(CNxMemory& memory);
    void Interrupts(bool edgesOnly);
    void RunInterrupt(int number);
    bool LoadSysBlock(const QByteArray& file, QString* error);
    bool LoadDataBlock(const QByteArray& file, QString* error);

    struct Prog {
        std::uint8_t kind = 0;
        std::uint16_t number = 0;
        std::uint32_t first = 0, count = 0;
        std::uint16_t frameBits = 0, frameWords = 0;
        std::vector<std::uint8_t> lm;  // its local relays
    };
    std::vector<Prog> m_progs;
    std::vector<nxexec::Op> m_ops;
    std::vector<nxexec::Ref> m_refs;
    QByteArray m_strings;
    std::vector<std::uint8_t> m_edge;
    std::vector<std::uint8_t> m_frameBitStack;
    std::vector<std::uint16_t> m_frameWordStack;
    std::size_t m_frameBitTop = 0, m_frameWordTop = 0;
    std::array<std::uint16_t, 8> m_v{}, m_z{};
    std::array<int, 80> m_intProg{};  // program index of each interrupt number, -1 none
    std::array<bool, 80> m_intHigh{};
    std::array<std::uint64_t, 4> m_timedLast{};
    struct Param {
        std::uint8_t io = 0, type = 0;
        std::uint16_t slot = 0;
    };
    std::vector<std::vector<Param>> m_params;  // per program
    bool m_hasInterrupts = false;
    std::uint32_t m_model = 0;
    bool m_stateStale = true;
    std::uint64_t m_wdtCreditNs = 0;
    std::uint16_t m_err = 0;
    bool m_errPlaced = false;
    bool m_aborted = false;
    std::uint32_t m_backEdges = 0;
    std::uint64_t m_scanBeginNs = 0;  // not moved by WDT
    std::uint64_t m_lastServiceNs = 0;
    const CModelTables* m_tables = nullptr;
    int m_loadError = 0;
    std::int32_t m_loadErrorStep = -1;
    int m_main = -1;
    std::size_t m_steps = 0;
    NxRetention m_retention;
    std::uint16_t m_watchdogMs = 200;
    bool m_keepValues = false;
    bool m_dataBlockValid = false;
    struct DbLine {
        int area = 0;
        std::uint32_t first = 0;
        std::vector<std::uint16_t> words;
    };
    std::vector<DbLine> m_dataBlock;
    std::uint8_t m_scratchBits[64]{};
    std::uint16_t m_scratchWords[64]{};
    std::uint64_t m_lastNowUs = 0;
    bool m_hasIntHigh = false;
};
