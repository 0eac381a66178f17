#pragma once
// The instruction handlers of the executor, registered by mnemonic. Each group of instructions
// lives in its own file (nxexecbasic, nxexecdata, nxexecblock, nxexecdevice) and adds its
// handlers to the one table; the loader binds them by the NAME section of PLCAPP.UCD.
#include "sim/exec/nxexec.h"
#include <string>
#include <unordered_map>

namespace nxexec {

constexpr int kMaxCallDepth = 6;  // the models' MaxCallDepth

struct HandlerSpec {
    Handler fn = nullptr;
    // A faster handler for the operands at hand (plain bits, no index register), or null.
    Handler (*special)(const Ref* r, int n) = nullptr;
};
using HandlerMap = std::unordered_map<std::string, HandlerSpec>;

void RegisterBasic(HandlerMap& m);   // contacts, coils, stacks, flow, timers, counters
void RegisterData(HandlerMap& m);    // comparisons, moves, arithmetic, logic, shifts, conversions
void RegisterBlock(HandlerMap& m);   // tables, blocks, strings, clock, checksums, PID, ramp
void RegisterDevice(HandlerMap& m);  // high-speed counters, pulses, positioning, modules, links, motion
void RegisterText(HandlerMap& m);    // strings, printing, ten keys, PID, ramp
// Pulse outputs and axes move on by the scan's time (after the program).
void AdvanceDevices(CNxExec& x);
// Every handler by upper-case mnemonic.
const HandlerMap& Handlers();

// Bit i of a bit block: consecutive bit elements, or the bits of consecutive words.
inline bool BitAt(CNxExec& x, const Ref& r, std::uint32_t i)
{
    if (r.cls == kBit || r.cls == kLocBit)
        return x.GetBit(r, i);
    return (static_cast<std::uint32_t>(x.GetW(r, i / 16)) >> (i % 16)) & 1u;
}
inline void SetBitAt(CNxExec& x, const Ref& r, std::uint32_t i, bool on)
{
    if (r.cls == kBit || r.cls == kLocBit) {
        x.SetBit(r, on, i);
        return;
    }
    std::uint32_t w = static_cast<std::uint16_t>(x.GetW(r, i / 16));
    w = on ? (w | (1u << (i % 16))) : (w & ~(1u << (i % 16)));
    x.SetW(r, w, i / 16);
}
// Bits an operand block holds from its element on.
inline std::uint32_t BitRoom(CNxExec& x, const Ref& r)
{
    return r.cls == kBit ? x.Room(r) : r.cls == kLocBit ? 1u : x.Room(r) * 16u;
}

// Pushes the current result onto the logic stack before a load.
inline void Push(CNxExec& x)
{
    x.lstack = (x.lstack << 1) | (x.acc ? 1u : 0u);
    ++x.ldepth;
}
inline bool Pop(CNxExec& x)
{
    const bool b = x.lstack & 1u;
    x.lstack >>= 1;
    if (x.ldepth)
        --x.ldepth;
    return b;
}
// A load: the new result, under an MC or STL block whose condition is off always off.
inline void Load(CNxExec& x, bool v)
{
    Push(x);
    x.acc = v && x.mcOn;
}

// Comparison of two values by the sign of the name: = > < <> <= >=.
enum Cmp : std::uint8_t { kEq, kGt, kLt, kNe, kLe, kGe };
template <typename T>
inline bool Compare(Cmp c, T a, T b)
{
    switch (c) {
    case kEq: return a == b;
    case kGt: return a > b;
    case kLt: return a < b;
    case kNe: return a != b;
    case kLe: return a <= b;
    default: return a >= b;
    }
}

// Run errors of the model (GcmRunInfoCode).
enum RunError : std::uint16_t {
    kErrWatchdog = 10,
    kErrIllegal = 101,
    kErrOperand = 102,
    kErrDivZero = 103,
    kErrCallDepth = 104,
    kErrForDepth = 105,
    kErrLabel = 106,
    kErrIndex = 107,
    kErrReal = 108,
    kErrScanTime = 109,
    kErrHsc = 110,
    kErrPulse = 111,
    kErrComm = 112,
    kErrPid = 113,
    kErrCam = 114,
    kErrString = 115,
};

// The ErrorID the motion blocks give for an axis whose drive left the EtherCAT bus (1: the axis is
// not powered, 2: a velocity not above 0).
constexpr std::uint16_t kAxisDriveLost = 3;

}  // namespace nxexec
