// Instructions that drive hardware, with the simulated effects docs/instructions.md names:
// high-speed counters count input edges and the simulated pulse frequency of their input,
// pulse outputs count pulses and finish after the computed time, positioning moves simulated
// axis positions, module reads and writes use simulated module buffers, and communication
// instructions complete with the "no partner" error.
#include "extlib/cam/camcut.h"
#include "extlib/gorlen/commtypes.h"
#include "sim/exec/nxexecops.h"
#include <cmath>

using namespace nxexec;

namespace {
constexpr int kFirstHsc = 236;
constexpr int kSdHscValue = 400;    // SD400-SD419: low words of C236-C255
constexpr int kSdPulseFreq = 420;   // SD420-SD427: simulated pulse frequency (Hz) on X0-X7
constexpr int kSdHstRow = 430;      // SD430: row reached by DHST; SM430 on after the last row
constexpr int kSmPulseDone = 300;   // SM300-SM307: pulse output Yk finished
constexpr int kSmPulseBusy = 310;   // SM310-SM317: pulse output Yk busy
constexpr int kSmCommError = 320;   // SM320-SM323: COM0-COM2, CAN: last instruction failed
constexpr int kSmCommDone = 330;    // SM330-SM333: last instruction completed
constexpr int kSdCommError = 320;   // SD320-SD323: its error code
constexpr int kSdCommCount = 340;   // SD340-SD343: values received
constexpr int kSdPulseCount = 440;  // SD440-SD455: pulses output by Yk (32-bit)
constexpr int kSdAxisPos = 460;     // SD460-SD475: position of the axis of Yk (32-bit)
constexpr int kSdCamState = 480;    // SD480-SD495: cam channel 0-15 asked to run
constexpr int kSdPulseRate = 496;   // SD496-SD511: output frequency of Yk in Hz (32-bit), 0 idle
constexpr int kSdMotionPos = 600;   // SD600-SD727: position of motion axis 0-63 (32-bit)
constexpr std::uint16_t kNoPartner = 3;

std::uint16_t* Sd(CNxExec& x) { return x.words[CElemAddr::SD]; }
std::uint8_t* Sm(CNxExec& x) { return x.bits[CElemAddr::SM]; }

void PutSd32(CNxExec& x, int at, std::int32_t v)
{
    if (static_cast<std::uint32_t>(at + 1) < x.size[CElemAddr::SD]) {
        Sd(x)[at] = static_cast<std::uint16_t>(v);
        Sd(x)[at + 1] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16);
    }
}
std::int32_t GetSd32(CNxExec& x, int at)
{
    if (static_cast<std::uint32_t>(at + 1) >= x.size[CElemAddr::SD])
        return 0;
    return static_cast<std::int32_t>(Sd(x)[at] | (static_cast<std::uint32_t>(Sd(x)[at + 1]) << 16));
}
void PutSm(CNxExec& x, int at, bool on)
{
    if (static_cast<std::uint32_t>(at) < x.size[CElemAddr::SM])
        Sm(x)[at] = on;
}

// ---- high-speed counters ---------------------------------------------------------------------

// HCNT C PV (C236-C255, input X((C-236) mod 8)): while on, counts the input's rising edges
// and the pulses of its simulated frequency SD420+k; down while SM<C> is on.
std::uint32_t Hcnt(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::uint32_t c = 0;
    if (!x.Index(op.r[0], 0, 1, c))
        return kHalt;
    if (c < kFirstHsc || c >= kFirstHsc + 20 || c >= x.cv32Count) {
        x.Fault(kErrHsc);
        return kHalt;
    }
    const std::uint32_t k = (c - kFirstHsc) % 8;
    const bool in = k < x.size[CElemAddr::X] && x.bits[CElemAddr::X][k];
    bool& lastIn = x.EdgeBit(op);
    if (x.acc) {
        double pulses = in && !lastIn ? 1.0 : 0.0;
        const std::uint64_t now = x.nowUs + 1;
        if (x.hscLast[c] != 0)
            pulses += Sd(x)[kSdPulseFreq + k] * static_cast<double>(now - x.hscLast[c]) / 1e6;
        x.hscLast[c] = now;
        x.hscFrac[c] += pulses;
        const auto whole = static_cast<std::uint32_t>(x.hscFrac[c]);
        x.hscFrac[c] -= whole;
        const bool down = c < x.size[CElemAddr::SM] && Sm(x)[c];
        x.cv32[c] = down ? x.cv32[c] - whole : x.cv32[c] + whole;
    } else {
        x.hscLast[c] = 0;
    }
    lastIn = in;
    x.bits[CElemAddr::C][c] = static_cast<std::int32_t>(x.cv32[c]) >= x.GetD(op.r[1]);
    Sd(x)[kSdHscValue + (c - kFirstHsc)] = static_cast<std::uint16_t>(x.cv32[c]);
    return pc + 1;
}

std::int32_t CounterValue(CNxExec& x, const Ref& c)
{
    std::uint32_t i = 0;
    if (!x.Index(c, 0, 1, i) || i >= x.cv32Count)
        return 0;
    return static_cast<std::int32_t>(x.cv32[i]);
}

// DHSCS S1 C D / DHSCR S1 C D: D set (reset) once the counter reaches S1 (also when it passed
// it between two scans).
template <bool On>
std::uint32_t Dhsc(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int64_t v = CounterValue(x, op.r[1]), target = x.GetD(op.r[0]);
    std::int64_t& last = x.opState[op.aux];
    const bool reached = v == target || (last < target && v > target) || (last > target && v < target);
    last = v;
    if (reached) {
        const Ref& d = op.r[2];
        if (!On && d.area == CElemAddr::C && d.cls == kBit && d.n < x.cv32Count) {
            x.cv32[d.n] = 0;
            x.bits[CElemAddr::C][d.n] = 0;
        } else {
            x.SetBit(d, On);
        }
    }
    return x.Failed() ? kHalt : pc + 1;
}

std::uint32_t Dhsz(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int32_t lo = x.GetD(op.r[0]), hi = x.GetD(op.r[1]), v = CounterValue(x, op.r[2]);
    if (BitRoom(x, op.r[3]) < 3) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    SetBitAt(x, op.r[3], 0, v < lo);
    SetBitAt(x, op.r[3], 1, v >= lo && v <= hi);
    SetBitAt(x, op.r[3], 2, v > hi);
    return x.Failed() ? kHalt : pc + 1;
}

// DHST S n C: the table S holds n 32-bit values; each one the counter reaches moves the row
// (SD430) on; SM430 turns on after the last. DHSP S n Y: the same, with a one-scan pulse on Y
// at every row passed.
template <bool PulseOut>
std::uint32_t Dhst(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int32_t n = x.GetW(op.r[1]);
    if (n <= 0 || n > 128 || !x.CheckBlock(op.r[0], static_cast<std::uint32_t>(2 * n), 1)) {
        x.Fault(kErrHsc);
        return kHalt;
    }
    std::int64_t& row = x.opState[op.aux];
    bool passed = false;
    const std::int32_t v = PulseOut ? x.cv32[kFirstHsc] : CounterValue(x, op.r[2]);
    while (row < n && v >= x.GetD(op.r[0], static_cast<std::uint32_t>(2 * row))) {
        ++row;
        passed = true;
    }
    Sd(x)[kSdHstRow] = static_cast<std::uint16_t>(row);
    PutSm(x, kSdHstRow, row >= n);
    if (PulseOut)
        x.SetBit(op.r[2], passed);
    return x.Failed() ? kHalt : pc + 1;
}

// SPD X S D: edges of X (and its simulated frequency) counted over windows of S ms; D the
// count of the last window, D+1 the running count, D+2 the ms left.
std::uint32_t Spd(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc || !x.CheckBlock(op.r[2], 3, 1))
        return x.Failed() ? kHalt : pc + 1;
    std::uint32_t k = 0;
    if (!x.Index(op.r[0], 0, 1, k) || k >= 8) {
        x.Fault(kErrHsc);
        return kHalt;
    }
    const std::int32_t window = x.GetW(op.r[1]);
    if (window <= 0) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    bool& last = x.EdgeBit(op);
    const bool in = x.bits[CElemAddr::X][k];
    std::int32_t count = x.GetW(op.r[2], 1) + (in && !last ? 1 : 0);
    last = in;
    count += static_cast<std::int32_t>(Sd(x)[kSdPulseFreq + k] * static_cast<double>(x.elapsedUs) / 1e6);
    std::int64_t& elapsed = x.opState[op.aux];
    elapsed += x.elapsedUs;
    if (elapsed >= window * 1000ll) {
        x.SetW(op.r[2], static_cast<std::uint32_t>(count), 0);
        count = 0;
        elapsed = 0;
    }
    x.SetW(op.r[2], static_cast<std::uint32_t>(count), 1);
    x.SetW(op.r[2], static_cast<std::uint32_t>(window - elapsed / 1000), 2);
    return pc + 1;
}

// ---- pulse outputs and positioning -----------------------------------------------------------

// The pulse channel of a Y operand (Y0-Y7); -1 and a run error otherwise.
int Channel(CNxExec& x, const Ref& y)
{
    std::uint32_t i = 0;
    if (y.area != CElemAddr::Y || !x.Index(y, 0, 1, i) || i >= 8) {
        x.Fault(kErrPulse);
        return -1;
    }
    return static_cast<int>(i);
}

void StopPulse(CNxExec& x, int ch)
{
    x.pulse[static_cast<std::size_t>(ch)].busy = false;
    PutSm(x, kSmPulseBusy + ch, false);
    if (static_cast<std::uint32_t>(ch) < x.size[CElemAddr::Y])
        x.bits[CElemAddr::Y][ch] = 0;
}

// Starts (on the rising edge) or keeps a channel; stops it when the condition drops.
bool Drive(CNxExec& x, const Op& op, int ch, std::int64_t pulses, double freq, int sign)
{
    CNxExec::Pulse& p = x.pulse[static_cast<std::size_t>(ch)];
    if (!x.acc) {
        if (p.busy && p.op == op.aux)
            StopPulse(x, ch);
        x.EdgeBit(op) = false;
        return false;
    }
    if (!x.Edge(op, true))
        return false;
    if (freq <= 0 || freq > 200000) {
        x.Fault(kErrPulse);
        return false;
    }
    p = CNxExec::Pulse{};
    p.busy = true;
    p.target = pulses;
    p.freq = freq;
    p.sign = sign;
    p.op = op.aux;
    PutSm(x, kSmPulseDone + ch, false);
    PutSm(x, kSmPulseBusy + ch, true);
    return true;
}

std::uint32_t Plsy(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const int ch = Channel(x, op.r[op.nOps - 1]);
    if (ch < 0)
        return kHalt;
    const std::int32_t count = x.GetD(op.r[1]);
    Drive(x, op, ch, count <= 0 ? -1 : count, x.GetD(op.r[0]), 1);
    return x.Failed() ? kHalt : pc + 1;
}

// PLSV S Y D2: endless output at |S| Hz; D2 shows the direction (on when S < 0).
std::uint32_t Plsv(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const int ch = Channel(x, op.r[1]);
    if (ch < 0)
        return kHalt;
    const std::int32_t f = x.GetD(op.r[0]);
    if (x.acc)
        x.SetBit(op.r[2], f < 0);
    CNxExec::Pulse& p = x.pulse[static_cast<std::size_t>(ch)];
    if (Drive(x, op, ch, -1, std::abs(static_cast<double>(f)), f < 0 ? -1 : 1) || (x.acc && p.busy && p.op == op.aux)) {
        p.freq = std::abs(static_cast<double>(f));
        p.sign = f < 0 ? -1 : 1;
    }
    return x.Failed() ? kHalt : pc + 1;
}

// PLS S n Y: the envelope of n steps at D<S>, each a frequency and a pulse count (32-bit each,
// as the pulse-output guide writes them), runs step after step, each at its own frequency; the
// table is read when the output starts, at the rising edge: a program fills it while the
// condition is still off, so an empty table before then is no fault.
std::uint32_t Pls(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const int ch = Channel(x, op.r[2]);
    if (ch < 0)
        return kHalt;
    if (!x.acc || x.EdgeBit(op)) {
        // Off (the running output stops) or still on (the output runs on): no edge, no table.
        Drive(x, op, ch, 0, 1, 1);
        return pc + 1;
    }
    const std::int32_t first = x.GetW(op.r[0]), n = x.GetW(op.r[1]);
    if (n <= 0 || n > static_cast<std::int32_t>(CNxExec::kMaxEnvelopeSteps) || first < 0 ||
        static_cast<std::uint32_t>(first + 4 * n) > x.size[CElemAddr::D]) {
        x.Fault(kErrPulse);
        return kHalt;
    }
    const std::uint16_t* d = x.words[CElemAddr::D] + first;
    auto at = [d](std::int32_t w) { return static_cast<std::int32_t>(d[w] | (static_cast<std::uint32_t>(d[w + 1]) << 16)); };
    std::int64_t pulses = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        if (at(4 * k) <= 0 || at(4 * k) > 200000 || at(4 * k + 2) < 0) {
            x.Fault(kErrPulse);
            return kHalt;
        }
        pulses += at(4 * k + 2);
    }
    if (Drive(x, op, ch, pulses, at(0), 1)) {
        CNxExec::Pulse& p = x.pulse[static_cast<std::size_t>(ch)];
        p.steps = static_cast<std::uint32_t>(n);
        for (std::int32_t k = 0; k < n; ++k)
            x.envelope[static_cast<std::size_t>(ch) * CNxExec::kMaxEnvelopeSteps + static_cast<std::size_t>(k)] = {at(4 * k), at(4 * k + 2)};
    }
    return x.Failed() ? kHalt : pc + 1;
}

// PWM S1 S2 Y: Y on for S1 ms of every S2 ms.
std::uint32_t Pwm(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const std::int32_t width = x.GetW(op.r[0]), period = x.GetW(op.r[1]);
    if (!x.acc) {
        x.SetBit(op.r[2], false);
        return x.Failed() ? kHalt : pc + 1;
    }
    if (period <= 0 || width < 0 || width > period) {
        x.Fault(kErrPulse);
        return kHalt;
    }
    x.SetBit(op.r[2], (x.nowUs / 1000) % static_cast<std::uint64_t>(period) < static_cast<std::uint64_t>(width));
    return x.Failed() ? kHalt : pc + 1;
}

// DRVI S1 S2 Y D2 (relative) / DRVA (absolute): S1 pulses at S2 Hz; the axis position of Y
// (SD460+2k) follows; D2 on for a negative direction.
template <bool Absolute>
std::uint32_t Drv(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const int ch = Channel(x, op.r[2]);
    if (ch < 0)
        return kHalt;
    const std::int64_t pos = GetSd32(x, kSdAxisPos + 2 * ch);
    const std::int64_t dist = Absolute ? x.GetD(op.r[0]) - pos : x.GetD(op.r[0]);
    if (x.acc && !x.EdgeBit(op))
        x.SetBit(op.r[3], dist < 0);
    Drive(x, op, ch, std::llabs(dist), x.GetD(op.r[1]), dist < 0 ? -1 : 1);
    return x.Failed() ? kHalt : pc + 1;
}

// ZRN S1 S2 X Y: towards the origin at S1 Hz until the near point X turns on; the position
// becomes 0 there.
std::uint32_t Zrn(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const int ch = Channel(x, op.r[3]);
    if (ch < 0)
        return kHalt;
    if (Drive(x, op, ch, -1, x.GetD(op.r[0]), -1))
        x.pulse[static_cast<std::size_t>(ch)].nearPoint = &op.r[2];
    return x.Failed() ? kHalt : pc + 1;
}

// LIN / CW / CCW S Y1 Y2 Y3 Y4 (S: 12 / 13 / 16 parameter words; Y1 and Y2 the X axis's pulse
// and direction outputs, Y3 and Y4 the Y axis's): on the rising edge both axes move to the end
// point S (x), S+2 (y), the one with the longer move at S+4 Hz and the other in proportion, so
// that both arrive together; a direction output is on for its axis's negative move. The path
// between is not simulated.
template <std::uint32_t Words>
std::uint32_t Interp(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const int a = Channel(x, op.r[1]), b = Channel(x, op.r[3]);
    if (a < 0 || b < 0 || !x.CheckBlock(op.r[0], Words, 1))
        return kHalt;
    CNxExec::Pulse& pb = x.pulse[static_cast<std::size_t>(b)];
    const bool bOurs = pb.busy && pb.op == op.aux;
    const std::int32_t tx = x.GetD(op.r[0], 0), ty = x.GetD(op.r[0], 2), f = x.GetD(op.r[0], 4);
    const std::int64_t dx = tx - static_cast<std::int64_t>(GetSd32(x, kSdAxisPos + 2 * a));
    const std::int64_t dy = ty - static_cast<std::int64_t>(GetSd32(x, kSdAxisPos + 2 * b));
    if (x.acc && !x.EdgeBit(op)) {
        x.SetBit(op.r[2], dx < 0);
        x.SetBit(op.r[4], dy < 0);
    }
    const std::int64_t lx = std::llabs(dx), ly = std::llabs(dy);
    const double longer = static_cast<double>(std::max(lx, ly));
    if (Drive(x, op, a, lx, f, dx < 0 ? -1 : 1)) {
        x.pulse[static_cast<std::size_t>(a)].freq = longer > 0 ? f * static_cast<double>(lx) / longer : f;
        pb = CNxExec::Pulse{};
        pb.busy = true;
        pb.target = ly;
        pb.freq = longer > 0 ? f * static_cast<double>(ly) / longer : f;
        pb.sign = dy < 0 ? -1 : 1;
        pb.op = op.aux;
        PutSm(x, kSmPulseDone + b, false);
        PutSm(x, kSmPulseBusy + b, true);
    } else if (!x.acc && bOurs) {
        StopPulse(x, b);
    }
    return x.Failed() ? kHalt : pc + 1;
}

// ---- modules and memories --------------------------------------------------------------------

// m: module (high byte, 0-15) and buffer address (low byte) of the simulated module buffers.
template <bool Read, bool Wide>
std::uint32_t ModuleIo(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int32_t m = Wide ? x.GetD(op.r[0]) : x.GetW(op.r[0]);
    const std::int32_t n = x.GetW(op.r[2]);
    const std::int64_t first = static_cast<std::int64_t>((m >> 8) & 0xFF) * 256 + (m & 0xFF);
    const std::int64_t words = static_cast<std::int64_t>(n) * (Wide ? 2 : 1);
    if (m < 0 || ((m >> 8) & 0xFF) > 15 || n <= 0 || (m & 0xFF) + words > 256 ||
        !x.CheckBlock(op.r[1], static_cast<std::uint32_t>(words), 1)) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    for (std::int64_t i = 0; i < words; ++i) {
        std::uint16_t& buf = x.moduleBuf[static_cast<std::size_t>(first + i)];
        if (Read)
            x.SetW(op.r[1], buf, static_cast<std::uint32_t>(i));
        else
            buf = static_cast<std::uint16_t>(x.GetW(op.r[1], static_cast<std::uint32_t>(i)));
    }
    return pc + 1;
}

// REF D n: the simulator's input and output images are always current; the instruction checks
// its range (n a multiple of 8 within the area).
std::uint32_t Ref_(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int32_t n = x.GetW(op.r[1]);
    if (n <= 0 || n % 8 != 0 || op.r[0].n % 8 != 0 || !x.CheckBlock(op.r[0], static_cast<std::uint32_t>(n), 1)) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    return pc + 1;
}

// EROMWR S A n: n words into the simulated EEPROM at address A. LOADR D n: D..D+n-1 from the
// EEPROM words at D's own number.
std::uint32_t Eromwr(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.Edge(op, x.acc))
        return pc + 1;
    const std::int32_t a = x.GetW(op.r[1]), n = x.GetW(op.r[2]);
    if (a < 0 || n <= 0 || a + n > static_cast<std::int32_t>(x.eeprom.size()) || !x.CheckBlock(op.r[0], static_cast<std::uint32_t>(n), 1)) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    for (std::int32_t i = 0; i < n; ++i)
        x.eeprom[static_cast<std::size_t>(a + i)] = static_cast<std::uint16_t>(x.GetW(op.r[0], static_cast<std::uint32_t>(i)));
    return pc + 1;
}

std::uint32_t Loadr(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.Edge(op, x.acc))
        return pc + 1;
    const std::int32_t n = x.GetW(op.r[1]);
    const std::int64_t a = op.r[0].n;
    if (n <= 0 || a + n > static_cast<std::int64_t>(x.eeprom.size()) || !x.CheckBlock(op.r[0], static_cast<std::uint32_t>(n), 1)) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    for (std::int32_t i = 0; i < n; ++i)
        x.SetW(op.r[0], x.eeprom[static_cast<std::size_t>(a + i)], static_cast<std::uint32_t>(i));
    return pc + 1;
}

// ---- communication ---------------------------------------------------------------------------

// Every link instruction finds no partner: on its rising edge it completes with the error
// flags of its port (0-2 COM, 3 CAN): SM320+p on, SD320+p = 3, SM330+p (done) on, SD340+p 0.
template <int Port>
std::uint32_t Link(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.Edge(op, x.acc))
        return pc + 1;
    const std::int32_t port = Port >= 0 ? Port : x.GetW(op.r[0]);
    if (port < 0 || port > 3) {
        x.Fault(kErrComm);
        return kHalt;
    }
    PutSm(x, kSmCommError + port, true);
    PutSm(x, kSmCommDone + port, true);
    Sd(x)[kSdCommError + port] = kNoPartner;
    Sd(x)[kSdCommCount + port] = 0;
    return pc + 1;
}

// ---- electronic cam and motion ---------------------------------------------------------------

// CAM CH D: while on, channel CH runs as its settings in the system block say (sim/devices/cam/nxcam.h): it
// starts on its start trigger and follows its master through the cam table until its stop
// trigger or its cycle count ends the run. D and SD480+CH say whether it runs. A channel without
// a valid table faults (114).
std::uint32_t Cam(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const std::int32_t ch = x.GetW(op.r[0]);
    if (ch < 0 || ch > 15) {
        x.Fault(kErrCam);
        return kHalt;
    }
    if (!x.acc) {
        x.Cams().Stop(ch);
    } else if (!x.Cams().Step(x, ch)) {
        x.Fault(kErrCam);
        return kHalt;
    }
    const bool running = x.acc && x.Cams().Running(ch);
    x.SetBit(op.r[1], running);
    Sd(x)[kSdCamState + ch] = running ? 1 : 0;
    return x.Failed() ? kHalt : pc + 1;
}

CNxExec::Axis* AxisOf(CNxExec& x, const Ref& r)
{
    const std::int32_t a = x.GetW(r);
    if (a < 0 || a >= static_cast<std::int32_t>(x.axes.size())) {
        x.Fault(kErrOperand);
        return nullptr;
    }
    return &x.axes[static_cast<std::size_t>(a)];
}

// Outputs Done, Busy, Error, ErrorID from operand index first on.
void Outputs(CNxExec& x, const Op& op, int first, bool done, bool busy, std::uint16_t errorId)
{
    x.SetBit(op.r[first], done);
    x.SetBit(op.r[first + 1], busy);
    x.SetBit(op.r[first + 2], errorId != 0);
    x.SetW(op.r[first + 3], errorId);
}

std::uint32_t McPower(CNxExec& x, const Op& op, std::uint32_t pc)
{
    CNxExec::Axis* a = AxisOf(x, op.r[0]);
    if (!a)
        return kHalt;
    // An axis in error is not powered, whatever Enable says, until MC_Reset.
    a->power = x.acc && x.GetBit(op.r[1]) && a->error == 0;
    if (!a->power)
        a->busy = false;
    x.SetBit(op.r[2], a->power);
    x.SetBit(op.r[3], a->error != 0);
    x.SetW(op.r[4], a->error);
    return x.Failed() ? kHalt : pc + 1;
}

// Moves: on the rising edge the axis (powered, else ErrorID 1; velocity above 0, else 2)
// starts towards its target at the velocity; Done when it got there.
template <int Kind>  // 0 home, 1 absolute, 2 relative, 3 stop, 4 reset, 5 cam in, 6 cam out
std::uint32_t McMove(CNxExec& x, const Op& op, std::uint32_t pc)
{
    CNxExec::Axis* a = AxisOf(x, op.r[Kind == 5 ? 1 : 0]);
    if (!a)
        return kHalt;
    const int outAt = Kind == 0 ? 2 : Kind <= 2 ? 5 : Kind == 3 ? 2 : Kind == 4 ? 1 : Kind == 5 ? 3 : 1;
    std::int64_t& st = x.opState[op.aux];  // 0 idle, 1 moving, 2 done, 3 + id: error
    if (x.Edge(op, x.acc)) {
        const bool needsPower = Kind <= 2 || Kind == 5;
        if (Kind == 4) {
            // Reset: the axis's error goes once its cause did (a drive back on the bus).
            if (a->error && x.ethercat && x.ethercat->DriveLost(static_cast<int>(a - x.axes.data())))
                st = 3 + a->error;
            else {
                a->error = 0;
                st = 2;
            }
        } else if (needsPower && a->error) {
            st = 3 + a->error;
        } else if (needsPower && !a->power) {
            st = 3 + 1;
        } else if (Kind == 1 || Kind == 2) {
            const double v = x.GetR(op.r[2]);
            if (!(v > 0)) {
                st = 3 + 2;
            } else {
                a->target = Kind == 1 ? x.GetR(op.r[1]) : a->pos + x.GetR(op.r[1]);
                a->vel = v;
                a->busy = true;
                a->done = false;
                st = 1;
            }
        } else {
            if (Kind == 0)
                a->pos = x.GetR(op.r[1]);
            if (Kind == 3)
                a->busy = false;
            if (Kind == 5) {
                // The slave follows through a table that keeps the rules, or the program stops.
                const std::int32_t table = x.GetW(op.r[2]);
                const std::int32_t master = x.GetW(op.r[0]);
                if (!x.Cams().CanCouple(table)) {
                    x.Fault(kErrCam);
                    return kHalt;
                }
                if (master < 0 || master >= static_cast<std::int32_t>(x.axes.size()) || a == &x.axes[static_cast<std::size_t>(master)]) {
                    x.Fault(kErrOperand);
                    return kHalt;
                }
                x.Cams().Uncouple(static_cast<int>(a - x.axes.data()));
                a->follow = master;
                a->cam = table;
            }
            if (Kind == 6) {
                x.Cams().Uncouple(static_cast<int>(a - x.axes.data()));
                a->follow = a->cam = -1;
            }
            st = 2;
        }
    }
    if (st == 1 && a->error)
        st = 3 + a->error;   // the move broke off
    else if (st == 1 && !a->busy)
        st = 2;
    if (!x.acc && st != 1)
        st = 0;
    Outputs(x, op, outAt, st == 2, st == 1, st >= 3 ? static_cast<std::uint16_t>(st - 3) : 0);
    return x.Failed() ? kHalt : pc + 1;
}

// The cut instructions: on the rising edge the cycle their operands describe (the key points
// the wizards preview) replaces the table of record CamTable, so that an axis coupled through it
// by MC_CamIn follows the cut; MaxRatio and MinRatio get the cycle's sampled speed-ratio extremes.
// Busy while the input stays on, Done once it went off after a run. ErrorID 1: no such record;
// 2: parameters that make no cycle (the wizards' checks).
template <bool Chasing>
std::uint32_t McCut(CNxExec& x, const Op& op, std::uint32_t pc)
{
    constexpr int out = Chasing ? 8 : 7;  // LongShort, MaxRatio, MinRatio, Done, Busy, Aborted, Error, ErrorID
    std::int64_t& st = x.opState[op.aux];  // 0 idle, 1 running, 2 done, 3 + id: error
    if (x.Edge(op, x.acc)) {
        const std::int32_t table = x.GetW(op.r[0]);
        const int mode = x.GetW(op.r[1]) == 1 ? 1 : 0;
        tagCutCycle cycle;
        CutParamFault fault;
        if (Chasing) {
            const double R = x.GetR(op.r[2]), S = x.GetR(op.r[4]), K = x.GetR(op.r[5]), C = x.GetR(op.r[6]);
            const std::int32_t rc = x.GetW(op.r[3]);
            fault = g_ChasingCutParamFault(C, R, S, K, rc, mode);
            if (fault == CutParamFault::None)
                cycle = g_ChasingCutCycle(C, R, S, K, rc, mode);
        } else {
            const double L = x.GetR(op.r[2]), S = x.GetR(op.r[3]), K = x.GetR(op.r[4]), C = x.GetR(op.r[5]);
            fault = g_RotaryCutParamFault(C, L, S, K);
            if (fault == CutParamFault::None)
                cycle = g_RotaryCutCycle(C, L, S, K, mode);
        }
        if (fault != CutParamFault::None) {
            st = 3 + 2;
        } else if (!x.Cams().SetCutProfile(table, cycle.points, cycle.dMasterLength) || !x.Cams().CanCouple(table)) {
            st = 3 + 1;
        } else {
            const tagCutRatios r = g_CutCycleRatios(cycle);
            x.SetR(op.r[out + 1], float(r.dMax));
            x.SetR(op.r[out + 2], float(r.dMin));
            st = 1;
        }
    }
    if (!x.acc && st == 1)
        st = 2;
    else if (!x.acc && st >= 3)
        st = 0;
    x.SetBit(op.r[out], false);  // LongShort: every piece has the set length
    x.SetBit(op.r[out + 3], st == 2);
    x.SetBit(op.r[out + 4], st == 1);
    x.SetBit(op.r[out + 5], false);
    x.SetBit(op.r[out + 6], st >= 3);
    x.SetW(op.r[out + 7], st >= 3 ? static_cast<std::uint16_t>(st - 3) : 0);
    return x.Failed() ? kHalt : pc + 1;
}

// Whole pulses an output gives in dt seconds at its frequency, the fraction of the next one
// carried on.
std::int64_t WholePulses(CNxExec::Pulse& p, double f, double dt)
{
    const double can = p.carry + f * dt;
    const auto whole = static_cast<std::int64_t>(can);
    p.carry = can - static_cast<double>(whole);
    return whole;
}

// Pulses a stepped output gives in dt seconds, moving it through its steps: a step ends on
// exactly its count, and the time left of the scan runs the next one; its frequency becomes the
// running step's.
std::int64_t AdvanceSteps(CNxExec& x, int ch, CNxExec::Pulse& p, double dt)
{
    const std::array<std::int32_t, 2>* steps = x.envelope.data() + static_cast<std::size_t>(ch) * CNxExec::kMaxEnvelopeSteps;
    std::int64_t out = 0;
    while (p.stepAt < p.steps) {
        const double f = steps[p.stepAt][0];
        const std::int64_t left = steps[p.stepAt][1] - p.stepDone;
        if (p.carry + f * dt < static_cast<double>(left)) {
            const std::int64_t whole = WholePulses(p, f, dt);
            out += whole;
            p.stepDone += whole;
            break;
        }
        out += left;
        dt = std::max(0.0, dt - (static_cast<double>(left) - p.carry) / f);
        ++p.stepAt;
        p.stepDone = 0;
        p.carry = 0;
    }
    p.freq = p.stepAt < p.steps ? steps[p.stepAt][0] : 0;
    return out;
}

}  // namespace

void nxexec::AdvanceDevices(CNxExec& x)
{
    const double dt = x.elapsedUs / 1e6;
    for (int ch = 0; ch < 8; ++ch) {
        CNxExec::Pulse& p = x.pulse[static_cast<std::size_t>(ch)];
        if (!p.busy) {
            PutSd32(x, kSdPulseRate + 2 * ch, 0);
            continue;
        }
        std::int64_t step = p.steps ? AdvanceSteps(x, ch, p, dt) : WholePulses(p, p.freq, dt);
        bool finished = p.steps && p.stepAt >= p.steps;
        if (p.target >= 0 && p.done + step >= p.target) {
            step = p.target - p.done;
            finished = true;
        }
        if (p.nearPoint && x.GetBit(*p.nearPoint))
            finished = true;
        p.done += step;
        PutSd32(x, kSdPulseCount + 2 * ch, GetSd32(x, kSdPulseCount + 2 * ch) + static_cast<std::int32_t>(step));
        PutSd32(x, kSdAxisPos + 2 * ch, p.nearPoint && finished ? 0 : GetSd32(x, kSdAxisPos + 2 * ch) + p.sign * static_cast<std::int32_t>(step));
        PutSd32(x, kSdPulseRate + 2 * ch, finished ? 0 : static_cast<std::int32_t>(std::lround(p.freq)));
        if (static_cast<std::uint32_t>(ch) < x.size[CElemAddr::Y])
            x.bits[CElemAddr::Y][ch] = !finished;
        if (finished) {
            StopPulse(x, ch);
            PutSm(x, kSmPulseDone + ch, true);
            x.pulseDone[static_cast<std::size_t>(ch)] = true;
        }
    }
    for (std::size_t i = 0; i < x.axes.size(); ++i) {
        CNxExec::Axis& a = x.axes[i];
        if (a.follow >= 0 && static_cast<std::size_t>(a.follow) < x.axes.size())
            x.Cams().Follow(x, a.cam, static_cast<int>(i), x.axes[static_cast<std::size_t>(a.follow)].pos, a.pos);
        if (a.busy) {
            const double step = a.vel * dt;
            if (std::abs(a.target - a.pos) <= step) {
                a.pos = a.target;
                a.busy = false;
            } else {
                a.pos += a.target > a.pos ? step : -step;
            }
        }
        // A bus servo axis is where its drive is; a local pulse axis shows its motion on its
        // channel's outputs (pulses on Y2n, direction on Y2n+1). A drive that left the bus puts
        // its axis in error: not powered, its move broken off.
        double shown = a.pos;
        if (x.ethercat && x.ethercat->DriveLost(static_cast<int>(i)) && a.error == 0) {
            a.error = kAxisDriveLost;
            a.power = a.busy = false;
        }
        if (x.ethercat) {
            bool holding = false;
            if (const auto actual = x.ethercat->DriveAxis(static_cast<int>(i), a.power, a.pos, &holding)) {
                shown = *actual;
                // A drive not (yet) enabled under the powered axis stays where it is: the axis
                // is there too, and a move starts from there.
                if (holding)
                    a.pos = *actual;
            }
            const int ch = x.ethercat->PulseChannel(static_cast<int>(i));
            if (ch >= 0 && static_cast<std::uint32_t>(2 * ch + 1) < x.size[CElemAddr::Y]) {
                x.bits[CElemAddr::Y][static_cast<std::size_t>(2 * ch)] = a.busy;
                if (a.busy)
                    x.bits[CElemAddr::Y][static_cast<std::size_t>(2 * ch + 1)] = a.target < a.pos;
            }
        }
        if (static_cast<std::uint32_t>(kSdMotionPos + 2 * i + 1) < x.size[CElemAddr::SD])
            PutSd32(x, kSdMotionPos + 2 * static_cast<int>(i), static_cast<std::int32_t>(std::lround(shown)));
    }
}

void nxexec::RegisterDevice(HandlerMap& m)
{
    m["HCNT"] = {&Hcnt};
    m["DHSCS"] = {&Dhsc<true>};
    m["DHSCR"] = {&Dhsc<false>};
    m["DHSZ"] = {&Dhsz};
    m["DHST"] = {&Dhst<false>};
    m["DHSP"] = {&Dhst<true>};
    m["SPD"] = {&Spd};
    m["PLSY"] = {&Plsy};
    m["PLSR"] = {&Plsy};
    m["PLSV"] = {&Plsv};
    m["PLS"] = {&Pls};
    m["PWM"] = {&Pwm};
    m["ZRN"] = {&Zrn};
    m["DRVI"] = {&Drv<false>};
    m["DRVA"] = {&Drv<true>};
    m["LIN"] = {&Interp<12>};
    m["CW"] = {&Interp<13>};
    m["CCW"] = {&Interp<16>};
    m["FROM"] = {&ModuleIo<true, false>};
    m["DFROM"] = {&ModuleIo<true, true>};
    m["TO"] = {&ModuleIo<false, false>};
    m["DTO"] = {&ModuleIo<false, true>};
    m["REF"] = {&Ref_};
    m["EROMWR"] = {&Eromwr};
    m["LOADR"] = {&Loadr};
    m["MODRW"] = {&Link<-1>};
    m["XMT"] = {&Link<-1>};
    m["RCV"] = {&Link<-1>};
    m["CANXMT"] = {&Link<3>};
    m["CANRCV"] = {&Link<3>};
    m["CAM"] = {&Cam};
    m["MC_POWER"] = {&McPower};
    m["MC_HOME"] = {&McMove<0>};
    m["MC_MOVEABSOLUTE"] = {&McMove<1>};
    m["MC_MOVERELATIVE"] = {&McMove<2>};
    m["MC_STOP"] = {&McMove<3>};
    m["MC_RESET"] = {&McMove<4>};
    m["MC_CAMIN"] = {&McMove<5>};
    m["MC_CAMOUT"] = {&McMove<6>};
    m["MC_ROTARYCUT"] = {&McCut<false>};
    m["MC_CHASINGCUT"] = {&McCut<true>};
}
