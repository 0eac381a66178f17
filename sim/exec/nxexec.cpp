/*
 * Runs a controller's compiled programs scan by scan on its memory. Start clears the run state;
 * Scan then binds the memory and runs the due interrupt routines, the main program and the
 * devices, in that order. RunProgram steps through operations that each return the next position,
 * and subroutines and interrupt routines re-enter it with frames of their own stacked above the
 * caller's. The element accessors check ranges and report through Fault; a code in m_err ends the
 * program loops and the rest of the scan. Bind must have set the area pointers before an accessor
 * runs.
 */
#include "sim/exec/nxexec.h"
#include "sim/exec/nxexecops.h"
#include "extlib/gorlen/commtypes.h"
#include <QElapsedTimer>
#include <cmath>
#include <cstring>
#include <time.h>

using namespace nxexec;
using namespace nxspecial;

namespace {
constexpr int kTimedIntFirst = 16, kTimedIntCount = 4;
// Simulated time a scan takes with --sim-time: 0.1 us per instruction.
constexpr std::uint64_t kSimNsPerInstr = 100;
// A long scan looks at the clock every this many back edges, and asks its host to serve the
// link at most this often.
constexpr std::uint32_t kBackEdgesPerClock = 256;
// 10 ms. This is a lower bound: the time is compared only every kBackEdgesPerClock back edges, so
// a slow loop is served later.
constexpr std::uint64_t kServiceEveryNs = 10'000'000;

// The monotonic clock does not jump when the wall clock is set, so the unsigned differences taken
// from it do not wrap.
std::uint64_t MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}
}

CNxExec::CNxExec(std::uint32_t model, const CModelTables* tables) : m_model(model), m_tables(tables)
{
    // -1 marks an event number without a routine; RunInterrupt returns at once for it.
    m_intProg.fill(-1);
}

// Outside 0-7 the result is false and value stays untouched.
bool CNxExec::IndexRegister(bool z, int n, std::int16_t& value) const
{
    if (n < 0 || n >= 8)
        return false;
    value = static_cast<std::int16_t>(z ? m_z[static_cast<std::size_t>(n)] : m_v[static_cast<std::size_t>(n)]);
    return true;
}

bool CNxExec::SetIndexRegister(bool z, int n, std::int16_t value)
{
    if (n < 0 || n >= 8)
        return false;
    (z ? m_z : m_v)[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(value);
    return true;
}

CNxExec::~CNxExec() = default;

// ---- element access --------------------------------------------------------------------------

bool CNxExec::Index(const Ref& r, std::uint32_t off, std::uint32_t width, std::uint32_t& i)
{
    // The sum is signed and 64 bits wide so that a negative index shows instead of wrapping:
    // element 10 with an index register of -12 gives -2 and faults. r.z counts from one, 0 meaning
    // no index register.
    std::int64_t n = static_cast<std::int64_t>(r.n) + off;
    if (r.z)
        n += static_cast<std::int16_t>(m_z[r.z - 1u]);
    // The whole width must fit: in an area of 8000 words, a double word at 7999 needs 8001 and is
    // refused. The code tells an indexed operand (107) from a fixed one (102).
    if (n < 0 || static_cast<std::uint64_t>(n) + width > size[r.area]) {
        Fault(r.z ? 107 : 102);
        return false;
    }
    i = static_cast<std::uint32_t>(n);
    return true;
}

bool CNxExec::Local(const Ref& r, std::uint32_t off, std::uint32_t width, std::uint32_t& i)
{
    // The limit is the frame of the running program, not the whole stack, so a routine cannot
    // reach its caller's locals. Index registers are not applied here.
    const std::uint64_t n = static_cast<std::uint64_t>(r.n) + off;
    if (n + width > (r.cls == kLocBit ? frameBitCount : frameWordCount)) {
        Fault(102);
        return false;
    }
    i = static_cast<std::uint32_t>(n);
    return true;
}

bool CNxExec::GetBit(const Ref& r, std::uint32_t off)
{
    std::uint32_t i = 0;
    switch (r.cls) {
    case kBit: return Index(r, off, 1, i) && bits[r.area][i] != 0;
    // The bit number wraps within the same word: sub 14 with off 3 is 17, which selects bit 1, not
    // a bit of the next word.
    case kWordBit: return Index(r, 0, 1, i) && ((words[r.area][i] >> ((r.sub + off) & 15)) & 1u);
    case kLocBit: return Local(r, off, 1, i) && frameBits[i] != 0;
    case kConst: return (r.n >> (off & 31)) & 1u;
    case kText: Fault(102); return false;  // a text holds no value
    // The remaining classes are read as a 32-bit value. GetD sends back here whatever it does not
    // name itself, so a new class must be handled in one of the two switches or they call each
    // other without end.
    default: return (GetD(r) >> (off & 31)) & 1;
    }
}

void CNxExec::SetBit(const Ref& r, bool on, std::uint32_t off)
{
    std::uint32_t i = 0;
    switch (r.cls) {
    case kBit:
        if (Index(r, off, 1, i))
            bits[r.area][i] = on;
        break;
    case kWordBit:
        if (Index(r, 0, 1, i)) {
            const unsigned b = (r.sub + off) & 15;
            // Only the one bit changes; the other 15 keep their values.
            words[r.area][i] = static_cast<std::uint16_t>(on ? words[r.area][i] | (1u << b) : words[r.area][i] & ~(1u << b));
        }
        break;
    case kLocBit:
        if (Local(r, off, 1, i))
            frameBits[i] = on;
        break;
    default: Fault(102); break;
    }
}

std::int32_t CNxExec::GetW(const Ref& r, std::uint32_t off)
{
    std::uint32_t i = 0;
    switch (r.cls) {
    case kConst: return static_cast<std::int16_t>(r.n);
    case kWord: return Index(r, off, 1, i) ? static_cast<std::int16_t>(words[r.area][i]) : 0;
    case kCv32: return Index(r, off, 1, i) ? static_cast<std::int16_t>(cv32[i]) : 0;
    case kLocWord: return Local(r, off, 1, i) ? static_cast<std::int16_t>(frameWords[i]) : 0;
    case kGroup: {
        // sub counts groups of four bits, and off steps by whole operands: sub 2 with off 1 starts
        // 8 bits further on.
        const std::uint32_t nb = 4u * r.sub;
        if (!Index(r, off * nb, nb, i))
            return 0;
        std::uint32_t v = 0;
        for (std::uint32_t k = 0; k < nb; ++k)
            v |= static_cast<std::uint32_t>(bits[r.area][i + k] != 0) << k;
        // From 16 bits up the low word is taken as signed, a shorter group as unsigned: 16 bits
        // all on read as -1, 12 bits all on as 4095.
        return nb >= 16 ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
    }
    case kText: Fault(102); return 0;
    default: return GetBit(r, off) ? 1 : 0;
    }
}

void CNxExec::SetW(const Ref& r, std::uint32_t v, std::uint32_t off)
{
    std::uint32_t i = 0;
    switch (r.cls) {
    case kWord:
        if (Index(r, off, 1, i))
            words[r.area][i] = static_cast<std::uint16_t>(v);
        break;
    case kCv32:
        if (Index(r, off, 1, i))
            cv32[i] = static_cast<std::uint32_t>(static_cast<std::int16_t>(v));
        break;
    case kLocWord:
        if (Local(r, off, 1, i))
            frameWords[i] = static_cast<std::uint16_t>(v);
        break;
    case kGroup: {
        // At most 16 bits are written, while off still steps by the full group: sub 8 with off 1
        // starts 32 bits further on, and the upper 16 bits of that group stay as they were.
        const std::uint32_t nb = std::min(16u, 4u * r.sub);
        if (Index(r, off * 4u * r.sub, nb, i))
            for (std::uint32_t k = 0; k < nb; ++k)
                bits[r.area][i + k] = (v >> k) & 1u;
        break;
    }
    case kBit:
    case kWordBit:
    case kLocBit: SetBit(r, v & 1u, off); break;
    default: Fault(102); break;
    }
}

std::int32_t CNxExec::GetD(const Ref& r, std::uint32_t off)
{
    std::uint32_t i = 0;
    switch (r.cls) {
    case kConst: return static_cast<std::int32_t>(r.n);
    case kWord:
        // The low word comes first: 0x5678 followed by 0x1234 reads as 0x12345678. SetD and the
        // subroutine parameters keep the same order.
        return Index(r, off, 2, i) ? static_cast<std::int32_t>(words[r.area][i] | (static_cast<std::uint32_t>(words[r.area][i + 1]) << 16)) : 0;
    // off counts words, and a 32-bit counter stands for two of them, so off 4 is the counter two
    // places on. Groups step the same way below.
    case kCv32: return Index(r, off / 2, 1, i) ? static_cast<std::int32_t>(cv32[i]) : 0;
    case kLocWord:
        return Local(r, off, 2, i) ? static_cast<std::int32_t>(frameWords[i] | (static_cast<std::uint32_t>(frameWords[i + 1]) << 16)) : 0;
    case kGroup: {
        // This relies on sub being at most 8: shifting a 32-bit value by 32 or more is undefined.
        const std::uint32_t nb = 4u * r.sub;
        if (!Index(r, off / 2 * nb, nb, i))
            return 0;
        std::uint32_t v = 0;
        for (std::uint32_t k = 0; k < nb; ++k)
            v |= static_cast<std::uint32_t>(bits[r.area][i + k] != 0) << k;
        return static_cast<std::int32_t>(v);
    }
    case kText: Fault(102); return 0;
    default: return GetBit(r, off) ? 1 : 0;
    }
}

void CNxExec::SetD(const Ref& r, std::uint32_t v, std::uint32_t off)
{
    std::uint32_t i = 0;
    switch (r.cls) {
    case kWord:
        if (Index(r, off, 2, i)) {
            words[r.area][i] = static_cast<std::uint16_t>(v);
            words[r.area][i + 1] = static_cast<std::uint16_t>(v >> 16);
        }
        break;
    case kCv32:
        if (Index(r, off / 2, 1, i))
            cv32[i] = v;
        break;
    case kLocWord:
        if (Local(r, off, 2, i)) {
            frameWords[i] = static_cast<std::uint16_t>(v);
            frameWords[i + 1] = static_cast<std::uint16_t>(v >> 16);
        }
        break;
    case kGroup: {
        // Bits of v beyond the group are dropped: 0x1FF written with sub 2 sets eight bits, 0xFF.
        const std::uint32_t nb = 4u * r.sub;
        if (Index(r, off / 2 * nb, nb, i))
            for (std::uint32_t k = 0; k < nb; ++k)
                bits[r.area][i + k] = (v >> k) & 1u;
        break;
    }
    case kBit:
    case kWordBit:
    case kLocBit: SetBit(r, v & 1u, off); break;
    default: Fault(102); break;
    }
}

float CNxExec::GetR(const Ref& r, std::uint32_t off)
{
    // An integer constant is converted by value, so 5 becomes 5.0. A constant of kind kKindF
    // already holds the bits of a float, as elements do, and must be reinterpreted, not converted.
    if (r.cls == kConst && r.sub != kKindF)
        return static_cast<float>(static_cast<std::int32_t>(r.n));
    const std::uint32_t raw = static_cast<std::uint32_t>(GetD(r, off));
    float f;
    std::memcpy(&f, &raw, 4);
    return f;
}

void CNxExec::SetR(const Ref& r, float v, std::uint32_t off)
{
    std::uint32_t raw;
    std::memcpy(&raw, &v, 4);
    SetD(r, raw, off);
}

QByteArray CNxExec::Text(const Ref& r) const
{
    // r.n is a byte offset into the string pool, where a two-byte length, low byte first, precedes
    // the characters: 03 00 41 42 43 gives "ABC". A length that runs past the pool is cut at its
    // end.
    if (r.cls != kText || static_cast<qint64>(r.n) + 2 > m_strings.size())
        return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(m_strings.constData()) + r.n;
    const std::uint32_t len = p[0] | (p[1] << 8);
    return m_strings.mid(static_cast<qsizetype>(r.n) + 2, static_cast<qsizetype>(len));
}

// Counts how many words, or bits for kBit, a block may take from the operand to the end of its
// area, with the index register included. An operand that starts outside has room for 0.
std::uint32_t CNxExec::Room(const Ref& r) const
{
    std::int64_t n = r.n;
    if (r.z)
        n += static_cast<std::int16_t>(m_z[r.z - 1u]);
    if (r.cls == kWord || r.cls == kBit)
        return n < 0 || n >= size[r.area] ? 0 : static_cast<std::uint32_t>(size[r.area] - n);
    // Only whole groups count: 100 bits left with sub 4 make 6.
    if (r.cls == kGroup)
        return n < 0 || n >= size[r.area] ? 0 : static_cast<std::uint32_t>((size[r.area] - n) / (4u * r.sub));
    // Counted in words, two for each 32-bit counter, to match the offsets of GetD and SetD.
    if (r.cls == kCv32)
        return n < 0 || n >= size[r.area] ? 0 : static_cast<std::uint32_t>(size[r.area] - n) * 2;
    // Other operands have room for a single element, so CheckBlock refuses a longer block on them.
    return 1;
}

bool CNxExec::CheckBlock(const Ref& r, std::uint32_t n, std::uint32_t width)
{
    // The product is taken in 64 bits so that a large count cannot wrap and pass. A count of 0
    // passes.
    if (static_cast<std::uint64_t>(n) * width > Room(r)) {
        Fault(r.z ? 107 : 102);
        return false;
    }
    return true;
}

// True only on the change from off to on: off, on, on, off, on gives false, true, false, false,
// true. It must also be called while the condition is off, since that call re-arms it.
bool CNxExec::Edge(const Op& op, bool now)
{
    bool& last = EdgeBit(op);
    const bool rise = now && !last;
    last = now;
    return rise;
}

void CNxExec::SetFlags(bool zero, bool borrow, bool carry)
{
    std::uint8_t* sm = bits[CElemAddr::SM];
    sm[kSmZero] = zero;
    sm[kSmBorrow] = borrow;
    sm[kSmCarry] = carry;
}

// ---- scans -----------------------------------------------------------------------------------

void CNxExec::Bind(CNxMemory& memory)
{
    // Start and Scan both bind, so the raw pointers follow the memory object they are given.
    mem = &memory;
    for (int a = 1; a < CElemAddr::AreaCount; ++a) {
        bits[a] = memory.bits[a].empty() ? nullptr : memory.bits[a].data();
        words[a] = memory.words[a].empty() ? nullptr : memory.words[a].data();
        size[a] = static_cast<std::uint32_t>(memory.Size(a));
    }
    // V and Z belong to the executor, yet they sit in the same tables as the memory's areas, so
    // Index and the accessors need no special case for them.
    words[kAreaV] = m_v.data();
    size[kAreaV] = 8;
    words[kAreaZ] = m_z.data();
    size[kAreaZ] = 8;
    // Only the size is set here; RunProgram points the area at the LM of the program it runs.
    size[kAreaLM] = 64;
    cv32 = memory.cv32.data();
    cv32Count = static_cast<std::uint32_t>(memory.cv32.size());
    // Reassigned only when the number of timers changes, so the timers' running state survives
    // from scan to scan.
    if (timerLast.size() != size[CElemAddr::TV]) {
        timerLast.assign(size[CElemAddr::TV], 0);
        timerRem.assign(size[CElemAddr::TV], 0);
    }
    // The flags are also rebuilt when m_stateStale is set, because the retention ranges can change
    // while the number of timers stays the same.
    if (timerRetentive.size() != size[CElemAddr::TV] || m_stateStale) {
        timerRetentive.assign(size[CElemAddr::TV], 0);
        for (std::uint32_t t = 0; t < size[CElemAddr::TV]; ++t)
            timerRetentive[t] = m_retention.Contains(NxRetention::kT, t);
        m_stateStale = false;
    }
    if (hscLast.size() != cv32Count) {
        hscLast.assign(cv32Count, 0);
        hscFrac.assign(cv32Count, 0.0);
    }
    // Allocated once and not cleared by Start, so the contents outlive a restart of the program.
    if (moduleBuf.empty()) {
        moduleBuf.assign(16 * 256, 0);
        eeprom.assign(65536, 0);
        envelope.assign(8 * kMaxEnvelopeSteps, {});
    }
}

void CNxExec::Start(CNxMemory& memory, const NxScanInput& in0)
{
    Bind(memory);
    std::fill(m_edge.begin(), m_edge.end(), 0);
    std::fill(timerLast.begin(), timerLast.end(), 0);
    std::fill(timerRem.begin(), timerRem.end(), 0);
    std::fill(hscLast.begin(), hscLast.end(), 0);
    std::fill(hscFrac.begin(), hscFrac.end(), 0.0);
    for (Prog& p : m_progs)
        std::fill(p.lm.begin(), p.lm.end(), 0);
    m_v.fill(0);
    m_z.fill(0);
    pulse.fill(Pulse{});
    for (Axis& a : axes)
        a = Axis{};
    for (Pid& p : pid)
        p = Pid{};
    std::fill(opState.begin(), opState.end(), 0);
    // Inputs already on at the start count as seen, so they raise no rising event in the first
    // scan.
    for (int k = 0; k < 8; ++k)
        xLast[k] = memory.GetBit(CElemAddr::X, k);
    // Timed interrupts count their first period from the start, not from time 0.
    m_timedLast.fill(in0.runUs);
    interruptsOn = false;
    m_err = 0;
}

void CNxExec::Scan(CNxMemory& memory, const NxScanInput& scanIn, NxScanResult& result)
{
    Bind(memory);
    in = &scanIn;
    out = &result;
    cams = scanIn.host ? g_NxFindDevice<CNxCams>(scanIn.host->Devices()) : nullptr;
    ethercat = scanIn.host ? g_NxFindDevice<CNxEtherCAT>(scanIn.host->Devices()) : nullptr;
    nowUs = scanIn.runUs;
    elapsedUs = scanIn.elapsedUs;
    executed = 0;
    scanStartNs = scanIn.simTime ? 0 : MonotonicNs();
    // Unlike scanStartNs, this is not moved by RefreshWatchdog, so a program cannot stretch the
    // limit of maxScanMs that way.
    m_scanBeginNs = MonotonicNs();
    m_lastServiceNs = m_scanBeginNs;
    m_backEdges = 0;
    m_err = 0;
    m_errPlaced = false;
    m_aborted = false;
    m_wdtCreditNs = 0;
    callDepth = 0;
    forDepth = forBase = 0;
    lstack = bstack = 0;
    ldepth = bdepth = 0;
    frameBits = m_frameBitStack.data();
    frameWords = m_frameWordStack.data();
    // The main program's frame lies at the bottom of the stacks and is zeroed every scan. Frames
    // of interrupt routines and subroutines start at the tops set here.
    if (m_main >= 0) {
        const Prog& mainProg = m_progs[static_cast<std::size_t>(m_main)];
        std::fill(m_frameBitStack.begin(), m_frameBitStack.begin() + mainProg.frameBits, 0);
        std::fill(m_frameWordStack.begin(), m_frameWordStack.begin() + mainProg.frameWords, 0);
        m_frameBitTop = mainProg.frameBits;
        m_frameWordTop = mainProg.frameWords;
    }
    if (m_main < 0) {
        Fault(101);
    } else {
        Interrupts(false);
        if (!m_err && !m_aborted)
            RunProgram(m_main);
        // After an error or an abort the devices do not advance.
        if (!m_err && !m_aborted)
            AdvanceDevices(*this);
    }
    // Taken even after a failed scan; otherwise the next one would compare against older inputs
    // and could raise the same event again.
    for (int k = 0; k < 8; ++k)
        xLast[k] = bits[CElemAddr::X] && size[CElemAddr::X] > static_cast<std::uint32_t>(k) ? bits[CElemAddr::X][k] : 0;
    result.executed = executed;
    result.aborted = m_aborted;
    if (m_err) {
        result.error = m_err;
        // Faults raised outside a program, such as a missing main program, have no step and report
        // -1.
        if (!m_errPlaced)
            result.step = -1;
        bits[CElemAddr::SM][kSmRunError] = 1;
    }
    m_lastNowUs = nowUs;
}

void CNxExec::RunProgram(int progIndex)
{
    const Prog& p = m_progs[static_cast<std::size_t>(progIndex)];
    const Op* ops = m_ops.data();
    // LM is kept per program, not per call, so a program that calls itself shares it. The pointer
    // must be put back for the caller to find its own LM again.
    std::uint8_t* savedLm = bits[kAreaLM];
    bits[kAreaLM] = const_cast<std::uint8_t*>(p.lm.data());
    const bool savedMc = mcOn;
    const int savedStl = stlStep;
    const std::uint32_t savedFrameBits = frameBitCount, savedFrameWords = frameWordCount;
    frameBitCount = p.frameBits;
    frameWordCount = p.frameWords;
    mcOn = true;
    stlStep = -1;
    // acc is not restored at the end of this method; CallSubroutine and RunInterrupt save it
    // themselves.
    acc = false;
    std::uint32_t pc = p.first;
    const Op* last = nullptr;
    // pc - first wraps round for a pc before the program: one comparison keeps it inside.
    while (pc - p.first < p.count) {
        const Op& op = ops[pc];
        last = &op;
        // The operation returns the position to go on at. Any value outside the program, kHalt
        // included, fails the range test and ends the loop.
        pc = op.fn(*this, op, pc);
        ++executed;
        if (m_err) [[unlikely]] {
            // The innermost program sets the step, and the flag keeps its callers from overwriting
            // it: a fault at step 40 of a subroutine called at step 12 is reported as 40.
            if (!m_errPlaced) {
                m_errPlaced = true;
                out->step = static_cast<std::int32_t>(op.step);
            }
            break;
        }
    }
    // A program that runs past its last instruction lacks its END (or its return); anywhere
    // else outside the program the code is broken.
    if (pc != kHalt && !m_err && !m_aborted) {
        Fault(101);
        m_errPlaced = true;
        out->step = last ? static_cast<std::int32_t>(last->step) : 0;
    }
    bits[kAreaLM] = savedLm;
    mcOn = savedMc;
    stlStep = savedStl;
    frameBitCount = savedFrameBits;
    frameWordCount = savedFrameWords;
}

std::uint32_t CNxExec::CallSubroutine(const Op& op, std::uint32_t pc)
{
    // Each call nests RunProgram on the host's own stack, so this limit also ends endless
    // recursion.
    if (callDepth >= kMaxCallDepth) {
        Fault(104);
        return kHalt;
    }
    const Prog& callee = m_progs[op.link];
    if (m_frameBitTop + callee.frameBits > m_frameBitStack.size() ||
        m_frameWordTop + callee.frameWords > m_frameWordStack.size()) {
        Fault(104);
        return kHalt;
    }
    // The arguments are read in the caller's frame and written into the callee's.
    std::uint8_t* savedBits = frameBits;
    std::uint16_t* savedWords = frameWords;
    std::uint8_t* newBits = m_frameBitStack.data() + m_frameBitTop;
    std::uint16_t* newWords = m_frameWordStack.data() + m_frameWordTop;
    // Locals and pure outputs start at 0 on every call.
    std::memset(newBits, 0, callee.frameBits);
    std::memset(newWords, 0, callee.frameWords * sizeof(std::uint16_t));
    const auto& params = m_params[op.link];
    // The first operand is not an argument. An operation with 3 operands thus passes 2, and
    // further parameters of the callee keep 0.
    const std::size_t nArgs = std::min<std::size_t>(params.size(), op.nOps > 0 ? op.nOps - 1u : 0u);
    for (std::size_t k = 0; k < nArgs; ++k) {
        const auto& prm = params[k];
        // io 1 is not copied in and io 0 is not copied back; other values travel both ways.
        if (prm.io == 1)
            continue;
        const Ref& a = op.r[k + 1];
        switch (prm.type) {
        case 1: newBits[prm.slot] = GetBit(a); break;
        case 2: newWords[prm.slot] = static_cast<std::uint16_t>(GetW(a)); break;
        default: {
            const std::uint32_t v = static_cast<std::uint32_t>(GetD(a));
            newWords[prm.slot] = static_cast<std::uint16_t>(v);
            newWords[prm.slot + 1] = static_cast<std::uint16_t>(v >> 16);
        }
        }
    }
    // An argument may fault while it is read. Nothing of the caller's state has changed yet, so
    // there is nothing to restore.
    if (m_err)
        return kHalt;
    const bool savedAcc = acc;
    const std::uint64_t savedL = lstack, savedB = bstack;
    const std::uint32_t savedLd = ldepth, savedBd = bdepth;
    const int savedBase = forBase;
    // The tops rise before the callee runs, so that calls it makes place their frames above this
    // one.
    m_frameBitTop += callee.frameBits;
    m_frameWordTop += callee.frameWords;
    frameBits = newBits;
    frameWords = newWords;
    ++callDepth;
    // The callee's loops count from here, which keeps the caller's open loops apart from them.
    forBase = forDepth;
    RunProgram(static_cast<int>(op.link));
    --callDepth;
    // Loops the callee left open (SRET inside a loop) end with it.
    forDepth = forBase;
    forBase = savedBase;
    // The caller's frame must be back before the outputs are stored, because the argument operands
    // may name its locals.
    frameBits = savedBits;
    frameWords = savedWords;
    m_frameBitTop -= callee.frameBits;
    m_frameWordTop -= callee.frameWords;
    acc = savedAcc;
    lstack = savedL;
    bstack = static_cast<std::uint32_t>(savedB);
    ldepth = savedLd;
    bdepth = savedBd;
    // A callee that failed or was aborted writes no outputs back.
    if (m_err || m_aborted)
        return kHalt;
    for (std::size_t k = 0; k < nArgs; ++k) {
        const auto& prm = params[k];
        if (prm.io == 0)
            continue;
        const Ref& a = op.r[k + 1];
        switch (prm.type) {
        case 1: SetBit(a, newBits[prm.slot]); break;
        case 2: SetW(a, newWords[prm.slot]); break;
        default: SetD(a, newWords[prm.slot] | (static_cast<std::uint32_t>(newWords[prm.slot + 1]) << 16)); break;
        }
    }
    return m_err ? kHalt : pc + 1;
}

// ---- interrupts ------------------------------------------------------------------------------

void CNxExec::RunInterrupt(int number)
{
    // An event without a routine is dropped, and after an error or abort the remaining due events
    // do not run either.
    const int prog = m_intProg[static_cast<std::size_t>(number)];
    if (prog < 0 || m_err || m_aborted)
        return;
    const bool savedAcc = acc;
    const std::uint64_t savedL = lstack;
    const std::uint32_t savedB = bstack, savedLd = ldepth, savedBd = bdepth;
    std::uint8_t* savedBits = frameBits;
    std::uint16_t* savedWords = frameWords;
    const Prog& p = m_progs[static_cast<std::size_t>(prog)];
    if (m_frameBitTop + p.frameBits > m_frameBitStack.size() || m_frameWordTop + p.frameWords > m_frameWordStack.size()) {
        Fault(104);
        return;
    }
    frameBits = m_frameBitStack.data() + m_frameBitTop;
    frameWords = m_frameWordStack.data() + m_frameWordTop;
    std::memset(frameBits, 0, p.frameBits);
    std::memset(frameWords, 0, p.frameWords * sizeof(std::uint16_t));
    m_frameBitTop += p.frameBits;
    m_frameWordTop += p.frameWords;
    // Loop depth, acc and both stacks are saved as for a call, so whatever was being evaluated
    // goes on unchanged.
    const int savedDepth = forDepth, savedBase = forBase;
    forBase = forDepth;
    RunProgram(prog);
    forDepth = savedDepth;
    forBase = savedBase;
    m_frameBitTop -= p.frameBits;
    m_frameWordTop -= p.frameWords;
    frameBits = savedBits;
    frameWords = savedWords;
    acc = savedAcc;
    lstack = savedL;
    bstack = savedB;
    ldepth = savedLd;
    bdepth = savedBd;
}

// Events of the inputs X0-X7 (rising 0-7, falling 8-15), the timed interrupts (16-19, period
// in SD60-SD63) and the finished pulse outputs (36-43) run their routines at the start of the
// scan while interrupts are enabled: high priority first, then by number.
void CNxExec::Interrupts(bool)
{
    // While interrupts are off, input changes are lost, since Scan moves xLast on regardless. A
    // finished pulse output keeps its flag here and is still due once they are enabled.
    if (!interruptsOn || !m_hasInterrupts)
        return;
    std::array<bool, 80> due{};
    const std::uint8_t* x = bits[CElemAddr::X];
    for (int k = 0; k < 8 && static_cast<std::uint32_t>(k) < size[CElemAddr::X]; ++k) {
        if (x[k] && !xLast[k])
            due[static_cast<std::size_t>(k)] = true;
        if (!x[k] && xLast[k])
            due[static_cast<std::size_t>(8 + k)] = true;
    }
    for (int k = 0; k < kTimedIntCount; ++k) {
        // The period is in milliseconds and nowUs in microseconds: 50 is due after 50,000. A
        // period of 0 switches the event off and keeps moving its start, so a period set later
        // counts from then.
        const std::uint16_t period = words[CElemAddr::SD][kSdTimedIntPeriod + k];
        if (period == 0) {
            m_timedLast[static_cast<std::size_t>(k)] = nowUs;
            continue;
        }
        if (nowUs - m_timedLast[static_cast<std::size_t>(k)] >= period * 1000ull) {
            // Restarted from now rather than advanced by one period, so a long scan does not cause
            // a burst: 35 ms with a period of 10 ms gives one event, not three.
            m_timedLast[static_cast<std::size_t>(k)] = nowUs;
            due[static_cast<std::size_t>(kTimedIntFirst + k)] = true;
        }
    }
    for (int k = 0; k < 8; ++k)
        if (pulseDone[static_cast<std::size_t>(k)]) {
            pulseDone[static_cast<std::size_t>(k)] = false;
            due[static_cast<std::size_t>(36 + k)] = true;
        }
    // The first pass takes the high-priority events, the second the others: with 3 low and 5 and
    // 17 high, the order is 5, 17, 3.
    for (int pass = 0; pass < 2; ++pass)
        for (int n = 0; n < static_cast<int>(due.size()); ++n)
            if (due[static_cast<std::size_t>(n)] && m_intHigh[static_cast<std::size_t>(n)] == (pass == 0))
                RunInterrupt(n);
}

void CNxExec::ApplyDataBlock(CNxMemory& memory)
{
    // Each line fills consecutive words: first 100 with three words sets 100 to 102. Where lines
    // overlap, the later one wins.
    for (const DbLine& l : m_dataBlock)
        for (std::size_t k = 0; k < l.words.size(); ++k)
            memory.SetWord(l.area, static_cast<int>(l.first + k), l.words[k]);
}

// In simulated time the result depends on the instruction count alone, not on the host's speed: a
// limit of 200 ms is passed after 2,000,000 instructions at 100 ns each.
bool CNxExec::WatchdogExpired()
{
    const std::uint64_t limitNs = static_cast<std::uint64_t>(m_watchdogMs) * 1000000ull;
    if (in->simTime)
        return executed * kSimNsPerInstr > limitNs + m_wdtCreditNs;
    return MonotonicNs() - scanStartNs > limitNs;
}

void CNxExec::RefreshWatchdog()
{
    // The simulated clock cannot be set back, so the time used so far is credited: a refresh at
    // 1,500,000 instructions adds 150 ms, and a 200 ms limit then ends after 3,500,000.
    if (in->simTime)
        m_wdtCreditNs = executed * kSimNsPerInstr;
    else
        scanStartNs = MonotonicNs();
}

// False tells the calling operation to stop. The watchdog is checked on every back edge; the scan
// limit and the host only on every 256th, to keep short loops fast.
bool CNxExec::BackEdge()
{
    if (WatchdogExpired()) {
        Fault(kErrWatchdog);
        return false;
    }
    if (++m_backEdges % kBackEdgesPerClock != 0)
        return true;
    const std::uint64_t now = MonotonicNs();
    // 0 means no limit.
    if (in->maxScanMs) {
        const std::uint64_t ran = in->simTime ? executed * kSimNsPerInstr : now - m_scanBeginNs;
        if (ran > in->maxScanMs * 1000000ull) {
            Fault(kErrScanTime);
            return false;
        }
    }
    if (in->host && now - m_lastServiceNs >= kServiceEveryNs) {
        const bool go = in->host->KeepScanning();
        // Read again after the call, so the time the host spent serving does not count toward the
        // next interval.
        m_lastServiceNs = MonotonicNs();
        if (!go) {
            // An abort is not an error: m_err stays 0, no step is reported, and the result only
            // carries the aborted flag.
            m_aborted = true;
            return false;
        }
    }
    return true;
}
