// Contacts, coils, the logic and branch stacks, program flow, timers and counters.
#include "extlib/gorlen/commtypes.h"
#include "sim/exec/nxexecops.h"

using namespace nxexec;

namespace {

// ---- contacts --------------------------------------------------------------------------------

enum Combine { kLoad, kAnd, kOr };

// Joins one contact's state v to the current result, chosen at compile time so that a handler
// carries no run-time switch. AND can only turn the result off, so it needs no master-control
// test. OR could turn it on, so v counts only while mcOn is set; otherwise a parallel contact
// would feed coils inside a block that is switched off.
template <Combine C>
inline void Apply(CNxExec& x, bool v)
{
    if constexpr (C == kLoad)
        Load(x, v);
    else if constexpr (C == kAnd)
        x.acc = x.acc && v;
    else
        x.acc = x.acc || (v && x.mcOn);
}

template <Combine C, bool Invert>
std::uint32_t Contact(CNxExec& x, const Op& op, std::uint32_t pc)
{
    // Comparing with Invert flips the state for the normally closed forms: an element that is off
    // gives false != true, so LDI sees on.
    Apply<C>(x, x.GetBit(op.r[0]) != Invert);
    return pc + 1;
}

// Plain bit element without index register: read straight from the area.
template <Combine C, bool Invert>
std::uint32_t ContactFast(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const Ref& r = op.r[0];
    // The area size is compared at every run because this path bypasses GetBit and its range
    // check; the fault must come before the read.
    if (r.n >= x.size[r.area]) [[unlikely]] {
        x.Fault(kErrOperand);
        return kHalt;
    }
    Apply<C>(x, (x.bits[r.area][r.n] != 0) != Invert);
    return pc + 1;
}

// Picks the direct read for a single plain bit without an index register. Null means that the
// operand needs GetBit, which applies Z and handles group, word-bit and local operands.
template <Combine C, bool Invert>
Handler ContactSpecial(const Ref* r, int n)
{
    return n == 1 && r[0].cls == kBit && r[0].z == 0 ? &ContactFast<C, Invert> : nullptr;
}

// Edge contacts: rising (P) or falling (F) edge of the element since this instruction last ran.
template <Combine C, bool Rising>
std::uint32_t EdgeContact(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const bool now = x.GetBit(op.r[0]);
    bool& last = x.EdgeBit(op);
    // The edge is worked out before last is overwritten, and last is stored at every run, whatever
    // the result so far. The edge is therefore relative to this instruction's previous run, not to
    // the previous scan: a contact that was jumped over compares with the state it saw before the
    // jump.
    const bool edge = Rising ? (now && !last) : (!now && last);
    last = now;
    Apply<C>(x, edge);
    return pc + 1;
}

// Word-bit contacts: bit n of the word S.
template <Combine C, bool Invert>
std::uint32_t WordBit(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const std::int32_t bit = x.GetW(op.r[1]);
    // The bit number is itself an operand and may change at run time, so it is checked before the
    // shift. GetW sign-extends, but bits 0 to 15 stay as stored: 0x8001 reads as -32767 and still
    // gives 1 for bits 15 and 0.
    if (bit < 0 || bit > 15) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    const bool v = (static_cast<std::uint32_t>(x.GetW(op.r[0])) >> bit) & 1u;
    Apply<C>(x, v != Invert);
    return pc + 1;
}

// ---- stacks and result -----------------------------------------------------------------------

std::uint32_t Anb(CNxExec& x, const Op&, std::uint32_t pc)
{
    // Pop stands in its own statement so that the stack level is always removed; inside a
    // short-circuited condition it could be skipped and leave the logic stack one level too deep.
    const bool a = Pop(x);
    x.acc = a && x.acc;
    return pc + 1;
}
std::uint32_t Orb(CNxExec& x, const Op&, std::uint32_t pc)
{
    const bool a = Pop(x);
    x.acc = a || x.acc;
    return pc + 1;
}
std::uint32_t Mps(CNxExec& x, const Op&, std::uint32_t pc)
{
    // The newest branch result is bit 0: with bstack 1 and the result off, the push gives binary
    // 10. The word has room for 32 levels.
    x.bstack = (x.bstack << 1) | (x.acc ? 1u : 0u);
    ++x.bdepth;
    return pc + 1;
}
std::uint32_t Mrd(CNxExec& x, const Op&, std::uint32_t pc)
{
    // Reads the top level and leaves it in place, so several branches can start from the same
    // result before MPP removes it.
    x.acc = x.bstack & 1u;
    return pc + 1;
}
std::uint32_t Mpp(CNxExec& x, const Op&, std::uint32_t pc)
{
    x.acc = x.bstack & 1u;
    x.bstack >>= 1;
    // An MPP on an empty stack leaves the depth at 0 instead of wrapping it round.
    if (x.bdepth)
        --x.bdepth;
    return pc + 1;
}
std::uint32_t Inv(CNxExec& x, const Op&, std::uint32_t pc)
{
    // Without mcOn, the off result inside a switched-off block would be inverted to on and would
    // drive its coils.
    x.acc = !x.acc && x.mcOn;
    return pc + 1;
}
std::uint32_t Eu(CNxExec& x, const Op& op, std::uint32_t pc)
{
    x.acc = x.Edge(op, x.acc);
    return pc + 1;
}
std::uint32_t Ed(CNxExec& x, const Op& op, std::uint32_t pc)
{
    bool& last = x.EdgeBit(op);
    const bool fall = !x.acc && last;
    last = x.acc;
    // A block that switches off drops the result, which looks like a falling edge; mcOn masks it.
    // The edge bit was stored before that, so the masked edge does not turn up later when the
    // block comes on again.
    x.acc = fall && x.mcOn;
    return pc + 1;
}
std::uint32_t Nop(CNxExec&, const Op&, std::uint32_t pc)
{
    return pc + 1;
}

// ---- coils -----------------------------------------------------------------------------------

std::uint32_t Out(CNxExec& x, const Op& op, std::uint32_t pc)
{
    x.SetBit(op.r[0], x.acc);
    return pc + 1;
}
std::uint32_t OutFast(CNxExec& x, const Op& op, std::uint32_t pc)
{
    const Ref& r = op.r[0];
    if (r.n >= x.size[r.area]) [[unlikely]] {
        x.Fault(kErrOperand);
        return kHalt;
    }
    x.bits[r.area][r.n] = x.acc;
    return pc + 1;
}
// As for contacts: only a plain bit without an index register may be written directly, everything
// else goes through SetBit.
Handler OutSpecial(const Ref* r, int n)
{
    return n == 1 && r[0].cls == kBit && r[0].z == 0 ? &OutFast : nullptr;
}

std::uint32_t Set(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const Ref& d = op.r[0];
    x.SetBit(d, true);
    // Setting another step inside a step block moves the step on: the running one ends.
    if (x.stlStep >= 0 && d.cls == kBit && d.area == CElemAddr::S && d.z == 0 && static_cast<int>(d.n) != x.stlStep)
        x.bits[CElemAddr::S][x.stlStep] = 0;
    return pc + 1;
}

// Clears value, contact and timing together. With timerLast at 0 the timer counts as stopped, so
// the next TMR only takes a new starting time, and no part of an old tick is carried over.
void ResetTimer(CNxExec& x, std::uint32_t t)
{
    if (t < x.size[CElemAddr::TV]) {
        x.words[CElemAddr::TV][t] = 0;
        x.bits[CElemAddr::T][t] = 0;
        x.timerLast[t] = 0;
        x.timerRem[t] = 0;
    }
}

void ResetCounter(CNxExec& x, std::uint32_t c)
{
    if (c < x.size[CElemAddr::CV]) {
        x.words[CElemAddr::CV][c] = 0;
        x.bits[CElemAddr::C][c] = 0;
        // The 32-bit values and the hsc arrays are indexed by the counter number itself, without
        // subtracting the first 32-bit counter.
        if (c < x.cv32Count) {
            x.cv32[c] = 0;
            x.hscLast[c] = 0;
            x.hscFrac[c] = 0;
        }
    }
}

std::uint32_t Rst(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const Ref& d = op.r[0];
    std::uint32_t i = 0;
    // Timers and counters are tested by area before the word case, since a TV or CV word would
    // otherwise be zeroed alone, leaving its contact on and its remainder waiting. When Index
    // fails it has raised the run error and nothing is reset.
    if (d.area == CElemAddr::T || d.area == CElemAddr::TV) {
        if (x.Index(d, 0, 1, i))
            ResetTimer(x, i);
    } else if (d.area == CElemAddr::C || d.area == CElemAddr::CV) {
        if (x.Index(d, 0, 1, i))
            ResetCounter(x, i);
    } else if (d.cls == kWord || d.cls == kLocWord) {
        x.SetW(d, 0);
    } else {
        x.SetBit(d, false);
    }
    return pc + 1;
}

std::uint32_t Alt(CNxExec& x, const Op& op, std::uint32_t pc)
{
    // Toggles on the rising edge only; otherwise a condition that stays on would flip the element
    // at every run.
    if (x.Edge(op, x.acc))
        x.SetBit(op.r[0], !x.GetBit(op.r[0]));
    return pc + 1;
}

// ---- master control and step ladders ---------------------------------------------------------

std::uint32_t Mc(CNxExec& x, const Op& op, std::uint32_t pc)
{
    // The mask keeps the level within the eight slots of mcSaved.
    const std::uint32_t level = static_cast<std::uint32_t>(op.r[0].n) & 7u;
    x.mcSaved[level] = x.mcOn;
    if (op.nOps > 1)
        x.SetBit(op.r[1], x.acc);
    // An inner block can never switch on inside an outer one that is off. Example: N0 with the
    // result off saves true and sets mcOn false; N1 then saves false, MCR N1 restores false, and
    // MCR N0 restores true.
    x.mcOn = x.mcOn && x.acc;
    return pc + 1;
}
std::uint32_t Mcr(CNxExec& x, const Op& op, std::uint32_t pc)
{
    x.mcOn = x.mcSaved[static_cast<std::uint32_t>(op.r[0].n) & 7u];
    return pc + 1;
}

// STL S: the block up to the next STL or RET runs while S is on. In the scan after S went off
// it runs once more with every condition off, so that its coils and timers drop.
// stlStep: -1 outside a step block, -2 in the last run of a block whose step went off.
std::uint32_t Stl(CNxExec& x, const Op& op, std::uint32_t pc)
{
    // Saved only when coming from outside a step block. When one STL follows another without RET,
    // mcOn belongs to the previous step, and saving it would pass that step's state on to the next
    // ones.
    if (x.stlStep == -1)
        x.stlSavedMc = x.mcOn;
    const bool on = x.GetBit(op.r[0]);
    bool& was = x.EdgeBit(op);
    const bool dropping = !on && was;
    was = on;
    // A step that is off and was off before is skipped through the link. mcOn is put back first,
    // since the preceding block may have left it off.
    if (!on && !dropping) {
        x.stlStep = -1;
        x.mcOn = x.stlSavedMc;
        return op.link;
    }
    std::uint32_t s = 0;
    x.Index(op.r[0], 0, 1, s);
    // The marker -2 keeps the block recognisable as open for RET and the next STL, yet fails the
    // >= 0 tests in SET and TRANS, so a dropping step cannot move the ladder on.
    x.stlStep = on ? static_cast<int>(s) : -2;
    x.mcOn = x.stlSavedMc && on;
    x.acc = x.mcOn;
    return pc + 1;
}
std::uint32_t Ret(CNxExec& x, const Op&, std::uint32_t pc)
{
    // Outside a step block stlSavedMc may be left from an earlier one, so it is not restored then.
    if (x.stlStep != -1)
        x.mcOn = x.stlSavedMc;
    x.stlStep = -1;
    x.acc = false;
    return pc + 1;
}
// TRANS closes a transition's condition: it holds only in the running step.
std::uint32_t Trans(CNxExec& x, const Op&, std::uint32_t pc)
{
    x.acc = x.acc && x.mcOn && x.stlStep >= 0;
    return pc + 1;
}

// ---- program flow ----------------------------------------------------------------------------

std::uint32_t BackEdge(CNxExec& x, std::uint32_t to)
{
    // CJ upwards and a repeating NEXT both pass through here, so a program that keeps going back
    // still meets the watchdog; kHalt ends the run when the check fails.
    return x.BackEdge() ? to : kHalt;
}

// A jump out of a loop body ends the loops it leaves.
std::uint32_t Cj(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    // An unresolved label raises its error only when the jump is actually taken.
    if (op.link == 0xFFFFFFFFu) {
        x.Fault(kErrLabel);
        return kHalt;
    }
    // Loops are ended before the jump, or they would keep occupying levels and the next NEXT would
    // meet the wrong one. For a loop with FOR at 10 and NEXT at 20, targets 11 to 20 keep it; 10
    // or 21 end it.
    x.UnwindLoops(op.link);
    return op.link <= pc ? BackEdge(x, op.link) : op.link;
}
std::uint32_t Lbl(CNxExec&, const Op&, std::uint32_t pc)
{
    return pc + 1;
}
std::uint32_t Call(CNxExec& x, const Op& op, std::uint32_t pc)
{
    return x.acc ? x.CallSubroutine(op, pc) : pc + 1;
}
std::uint32_t CallP(CNxExec& x, const Op& op, std::uint32_t pc)
{
    // Edge is evaluated at every run, also with the result off, which arms it for the next call.
    return x.Edge(op, x.acc) ? x.CallSubroutine(op, pc) : pc + 1;
}
std::uint32_t Return(CNxExec&, const Op&, std::uint32_t)
{
    // Shared by the ends of main program, subroutine and interrupt routine. A fault leaves with
    // the same kHalt, but here no run error is raised.
    return kHalt;
}
std::uint32_t Ei(CNxExec& x, const Op&, std::uint32_t pc)
{
    x.interruptsOn = true;
    return pc + 1;
}
std::uint32_t Di(CNxExec& x, const Op&, std::uint32_t pc)
{
    x.interruptsOn = false;
    return pc + 1;
}
std::uint32_t Wdt(CNxExec& x, const Op&, std::uint32_t pc)
{
    if (x.acc)
        x.RefreshWatchdog();
    return pc + 1;
}
// Loops nest over calls: the limit counts the loops of every call level.
std::uint32_t For(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (x.forDepth >= CNxExec::kMaxLoops) {
        x.Fault(kErrForDepth);
        return kHalt;
    }
    const std::int32_t n = x.GetW(op.r[0]);
    // An operand that cannot be read ends the run before a loop level is taken.
    if (x.Failed())
        return kHalt;
    CNxExec::Loop& l = x.loops[static_cast<std::size_t>(x.forDepth++)];
    // A count of zero or less runs the body once. NEXT decrements before testing, so a stored 0
    // would wrap to a huge count; with 3 the body runs three times, as the count goes 2, 1, 0.
    l.count = n > 0 ? static_cast<std::uint32_t>(n) : 1u;
    l.forPc = pc;
    l.nextPc = op.link;
    return pc + 1;
}
// A NEXT closes the innermost loop of its call level, which must be its own FOR's.
std::uint32_t NextLoop(CNxExec& x, const Op& op, std::uint32_t pc)
{
    // The forBase test comes first: it keeps a subroutine from closing its caller's loop and
    // guarantees that the index is not negative.
    if (x.forDepth <= x.forBase || x.loops[static_cast<std::size_t>(x.forDepth - 1)].forPc != op.link) {
        x.Fault(kErrForDepth);
        return kHalt;
    }
    CNxExec::Loop& l = x.loops[static_cast<std::size_t>(x.forDepth - 1)];
    // Repeats from the instruction after FOR, because running FOR again would open another level.
    if (--l.count > 0)
        return BackEdge(x, l.forPc + 1);
    --x.forDepth;
    return pc + 1;
}
std::uint32_t Stop(CNxExec& x, const Op&, std::uint32_t pc)
{
    // Only sets the request in the scan result; the instructions after it still run.
    if (x.acc)
        x.out->stop = true;
    return pc + 1;
}

// ---- timers and counters ---------------------------------------------------------------------

// T0-T199 count 100 ms, T200-T245 10 ms, T246-T255 1 ms, T256 and above 100 ms.
std::uint32_t TimerUnitUs(std::uint32_t t)
{
    if (t >= 200 && t <= 245)
        return 10000;
    if (t >= 246 && t <= 255)
        return 1000;
    return 100000;
}

// A timer or counter operand of the area the instruction needs: the loader refuses anything
// else, this is the second line.
bool TimerOrCounter(CNxExec& x, const Ref& r, int area, std::uint32_t& n)
{
    // Index applies the index register and fills n before the size test. If it has already raised
    // an error, Fault keeps that first code.
    if (r.area != area || !x.Index(r, 0, 1, n) || n >= x.size[area]) {
        x.Fault(kErrOperand);
        return false;
    }
    return true;
}

// Counts elapsed run time rather than scans, so the value does not depend on how long scans last.
// The first run with the condition on only notes the time; later runs add what has passed since.
std::uint32_t Tmr(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::uint32_t t = 0;
    if (!TimerOrCounter(x, op.r[0], CElemAddr::TV, t))
        return kHalt;
    std::uint16_t& tv = x.words[CElemAddr::TV][t];
    if (x.acc) {
        const std::int32_t pv = x.GetW(op.r[1]);
        const std::uint64_t now = x.nowUs + 1;  // 0 means stopped
        if (x.timerLast[t] != 0) {
            const std::uint64_t rem = x.timerRem[t] + (now - x.timerLast[t]);
            const std::uint32_t unit = TimerUnitUs(t);
            // Whole ticks go to the value and the rest waits. Example with a 100 ms unit: 30000 us
            // left over plus 90000 us elapsed is 120000, which gives one tick and leaves 20000.
            const std::uint64_t ticks = rem / unit;
            x.timerRem[t] = static_cast<std::uint32_t>(rem % unit);
            // Capped at 32767, the largest value a signed 16-bit preset can have, so a timer left
            // on does not wrap and drop its contact.
            tv = static_cast<std::uint16_t>(std::min<std::uint64_t>(32767, tv + ticks));
        }
        x.timerLast[t] = now;
        x.bits[CElemAddr::T][t] = static_cast<std::int32_t>(tv) >= pv;
    } else {
        // Marked as stopped in either case, so time spent off is never counted. A retentive timer
        // keeps its value, remainder and contact and continues from there.
        x.timerLast[t] = 0;
        if (!x.timerRetentive.empty() && !x.timerRetentive[t]) {
            tv = 0;
            x.timerRem[t] = 0;
            x.bits[CElemAddr::T][t] = 0;
        }
    }
    return pc + 1;
}

// 16-bit counters are C0-C199; the 32-bit ones keep their values elsewhere.
std::uint32_t Cnt(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::uint32_t c = 0;
    if (!TimerOrCounter(x, op.r[0], CElemAddr::CV, c))
        return kHalt;
    if (c >= CNxMemory::kFirst32BitCounter) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    const std::int32_t pv = x.GetW(op.r[1]);
    std::uint16_t& cv = x.words[CElemAddr::CV][c];
    // Edge stands first so that its bit is updated even when the counter has reached its preset;
    // behind the comparison it would be skipped and go stale. Counting stops at the preset.
    if (x.Edge(op, x.acc) && static_cast<std::int32_t>(cv) < pv && cv < 32767)
        ++cv;
    // Compared at every run, not just on a count, so a changed preset acts on the contact at once.
    x.bits[CElemAddr::C][c] = static_cast<std::int32_t>(cv) >= pv;
    return pc + 1;
}

// 32-bit counters count up, or down while their direction relay SM<n> (SM200-SM255) is on.
std::uint32_t Dcnt(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::uint32_t c = 0;
    if (!TimerOrCounter(x, op.r[0], CElemAddr::CV, c))
        return kHalt;
    if (c < CNxMemory::kFirst32BitCounter || c >= x.cv32Count) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    const std::int32_t pv = x.GetD(op.r[1]);
    const bool down = c < x.size[CElemAddr::SM] && x.bits[CElemAddr::SM][c];
    // Unlike CNT this does not stop at the preset. The arithmetic is unsigned and wraps: counting
    // down from 0 gives 0xFFFFFFFF, which the signed comparison below reads as -1, so the contact
    // goes off again once the value falls below the preset.
    if (x.Edge(op, x.acc))
        x.cv32[c] = down ? x.cv32[c] - 1u : x.cv32[c] + 1u;
    x.bits[CElemAddr::C][c] = static_cast<std::int32_t>(x.cv32[c]) >= pv;
    return pc + 1;
}

}  // namespace

// Ties each instruction name to its general handler and, for the plain contacts and OUT, to a
// selector that can offer a faster one after looking at the operands.
void nxexec::RegisterBasic(HandlerMap& m)
{
    m["LD"] = {&Contact<kLoad, false>, &ContactSpecial<kLoad, false>};
    m["LDI"] = {&Contact<kLoad, true>, &ContactSpecial<kLoad, true>};
    m["AND"] = {&Contact<kAnd, false>, &ContactSpecial<kAnd, false>};
    m["ANI"] = {&Contact<kAnd, true>, &ContactSpecial<kAnd, true>};
    m["OR"] = {&Contact<kOr, false>, &ContactSpecial<kOr, false>};
    m["ORI"] = {&Contact<kOr, true>, &ContactSpecial<kOr, true>};
    m["LDP"] = {&EdgeContact<kLoad, true>};
    m["LDF"] = {&EdgeContact<kLoad, false>};
    m["ANDP"] = {&EdgeContact<kAnd, true>};
    m["ANDF"] = {&EdgeContact<kAnd, false>};
    m["ORP"] = {&EdgeContact<kOr, true>};
    m["ORF"] = {&EdgeContact<kOr, false>};
    m["BLD"] = {&WordBit<kLoad, false>};
    m["BLDI"] = {&WordBit<kLoad, true>};
    m["BAND"] = {&WordBit<kAnd, false>};
    m["BANI"] = {&WordBit<kAnd, true>};
    m["BOR"] = {&WordBit<kOr, false>};
    m["BORI"] = {&WordBit<kOr, true>};
    m["ANB"] = {&Anb};
    m["ORB"] = {&Orb};
    m["MPS"] = {&Mps};
    m["MRD"] = {&Mrd};
    m["MPP"] = {&Mpp};
    m["INV"] = {&Inv};
    m["EU"] = {&Eu};
    m["ED"] = {&Ed};
    m["NOP"] = {&Nop};
    m["OUT"] = {&Out, &OutSpecial};
    m["SET"] = {&Set};
    m["RST"] = {&Rst};
    m["ALT"] = {&Alt};
    m["MC"] = {&Mc};
    m["MCR"] = {&Mcr};
    m["STL"] = {&Stl};
    m["RET"] = {&Ret};
    m["TRANS"] = {&Trans};
    m["CJ"] = {&Cj};
    m["LBL"] = {&Lbl};
    m["CALL"] = {&Call};
    m["CALLP"] = {&CallP};
    m["SRET"] = {&Return};
    m["IRET"] = {&Return};
    m["FEND"] = {&Return};
    m["END"] = {&Return};
    m["EI"] = {&Ei};
    m["DI"] = {&Di};
    m["WDT"] = {&Wdt};
    m["FOR"] = {&For};
    m["NEXT"] = {&NextLoop};
    m["STOP"] = {&Stop};
    m["TMR"] = {&Tmr};
    m["CNT"] = {&Cnt};
    m["DCNT"] = {&Dcnt};
}
