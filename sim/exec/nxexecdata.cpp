// Comparisons, moves, arithmetic, word logic, shifts and rotations, conversions.
#include "extlib/gorlen/commtypes.h"
#include "sim/exec/nxexecops.h"
#include <cmath>
#include <limits>

using namespace nxexec;

namespace {

// Executes the data instructions of the machine held in CNxExec, one handler template per family,
// and enters the handlers by mnemonic in the map that RegisterData fills. A handler receives the
// state, the decoded operands and the current pc, and returns pc + 1 to go on or kHalt to stop.
// Outside the comparison contacts, which compute x.acc themselves, the handlers do their work only
// while x.acc is on, the pulse forms only when Edge accepts it. Operands are reached mostly
// through the Get, Set and CheckBlock calls of x, and results can also go to the flags through
// SetFlags. Width fixes the operand size at compile time: one word, two words or a real.
enum Width { kW16, kW32, kReal };

// Shared by the contacts and the CMP family. The offsets count from the operand's first element
// and are handed on to the getters unchanged, so a caller stepping through two-word values has to
// advance them by 2.
template <Width W>
inline bool CmpValues(CNxExec& x, Cmp c, const Ref& a, const Ref& b, std::uint32_t offA = 0, std::uint32_t offB = 0)
{
    if constexpr (W == kW16)
        return Compare(c, x.GetW(a, offA), x.GetW(b, offB));
    else if constexpr (W == kW32)
        return Compare(c, x.GetD(a, offA), x.GetD(b, offB));
    else
        return Compare(c, x.GetR(a, offA), x.GetR(b, offB));  // NaN: only <> holds
}

// ---- comparison contacts and compare instructions --------------------------------------------

template <int Combine, Width W, Cmp C>
std::uint32_t CmpContact(CNxExec& x, const Op& op, std::uint32_t pc)
{
    // The operands are read whatever acc holds, because a starting or OR contact needs the result
    // while acc is off.
    const bool v = CmpValues<W>(x, C, op.r[0], op.r[1]);
    // Combine 0 starts a new logic result through Load, 1 is a series contact, 2 a parallel one.
    // The parallel form also asks for mcOn, since it alone of the last two could turn acc on; a
    // series contact can only turn it off.
    if constexpr (Combine == 0)
        Load(x, v);
    else if constexpr (Combine == 1)
        x.acc = x.acc && v;
    else
        x.acc = x.acc || (v && x.mcOn);
    return pc + 1;
}

// Writes three neighbouring bits: less, equal, greater. Comparing 5 with 7 gives on, off, off. For
// reals with a NaN operand all three go off, as none of these comparisons holds. With acc off the
// bits keep their last state.
template <Width W>
std::uint32_t CmpOut(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const Ref& d = op.r[2];
    const bool lt = CmpValues<W>(x, kLt, op.r[0], op.r[1]);
    const bool eq = CmpValues<W>(x, kEq, op.r[0], op.r[1]);
    const bool gt = CmpValues<W>(x, kGt, op.r[0], op.r[1]);
    // The whole block of three is checked before the first write, so a destination that does not
    // fit is not left half updated.
    if (x.CheckBlock(d, 3, 1)) {
        x.SetBit(d, lt, 0);
        x.SetBit(d, eq, 1);
        x.SetBit(d, gt, 2);
    }
    return pc + 1;
}

// Compares the third operand with a zone whose two limits belong to it: with limits 10 and 20, the
// value 20 sets the middle bit and 21 the last one. The lower limit is expected first; with 20 and
// 10, the value 15 sets both outer bits and not the middle one.
std::uint32_t Zcp(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int32_t lo = x.GetW(op.r[0]), hi = x.GetW(op.r[1]), s = x.GetW(op.r[2]);
    const Ref& d = op.r[3];
    if (x.CheckBlock(d, 3, 1)) {
        x.SetBit(d, s < lo, 0);
        x.SetBit(d, s >= lo && s <= hi, 1);
        x.SetBit(d, s > hi, 2);
    }
    return pc + 1;
}

// BKCMP S1 S2 D n: D+i = S1+i op S2+i (a constant S1 compares with every S2+i).
template <Cmp C>
std::uint32_t Bkcmp(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int32_t n = x.GetW(op.r[3]);
    const Ref &s1 = op.r[0], &s2 = op.r[1], &d = op.r[2];
    // A count of zero is a fault here, unlike in Bmov and Fmov. A constant S1 has no block of
    // elements behind it and skips the check.
    if (n <= 0 || (s1.cls != kConst && !x.CheckBlock(s1, static_cast<std::uint32_t>(n), 1)) ||
        !x.CheckBlock(s2, static_cast<std::uint32_t>(n), 1) || !x.CheckBlock(d, static_cast<std::uint32_t>(n), 1)) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    // A constant is read at offset 0 each time, while S2 and the result bits move on with i.
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n); ++i)
        SetBitAt(x, d, i, Compare(C, x.GetW(s1, s1.cls == kConst ? 0 : i), x.GetW(s2, i)));
    return pc + 1;
}

// ---- moves -----------------------------------------------------------------------------------

template <Width W, bool Pulse>
std::uint32_t Mov(CNxExec& x, const Op& op, std::uint32_t pc)
{
    // The pulse form hands acc to Edge even when acc is off, because a rising edge can only be
    // told from the state seen before. Testing acc first would hide the off passes from it.
    if (Pulse ? !x.Edge(op, x.acc) : !x.acc)
        return pc + 1;
    if constexpr (W == kW16)
        x.SetW(op.r[1], static_cast<std::uint32_t>(x.GetW(op.r[0])));
    else if constexpr (W == kW32)
        x.SetD(op.r[1], static_cast<std::uint32_t>(x.GetD(op.r[0])));
    else
        x.SetR(op.r[1], x.GetR(op.r[0]));
    return pc + 1;
}

// MOV between plain registers: one load and one store.
std::uint32_t MovFast(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const Ref &s = op.r[0], &d = op.r[1];
    // This path writes to the word array directly instead of through SetW, so it has to do its own
    // range checks. Both come before the store, and a fault changes nothing.
    if (d.n >= x.size[d.area]) [[unlikely]] {
        x.Fault(kErrOperand);
        return kHalt;
    }
    // A constant carries its value in n, not an element number, so it is never used as an index;
    // only its low 16 bits are stored.
    if (s.cls == kConst) {
        x.words[d.area][d.n] = static_cast<std::uint16_t>(s.n);
    } else {
        if (s.n >= x.size[s.area]) [[unlikely]] {
            x.Fault(kErrOperand);
            return kHalt;
        }
        x.words[d.area][d.n] = x.words[s.area][s.n];
    }
    return pc + 1;
}
// Chooses MovFast when both operands allow it and returns nullptr otherwise. MovFast uses n as it
// stands and ignores z, so operands with a nonzero z or of another class do not qualify.
Handler MovSpecial(const Ref* r, int n)
{
    // r[0] is read before n is tested, so the caller must pass at least one operand.
    const bool plainS = r[0].cls == kConst || (r[0].cls == kWord && r[0].z == 0);
    return n == 2 && plainS && r[1].cls == kWord && r[1].z == 0 ? &MovFast : nullptr;
}

template <bool Pulse>
std::uint32_t Bmov(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (Pulse ? !x.Edge(op, x.acc) : !x.acc)
        return pc + 1;
    const std::int32_t n = x.GetW(op.r[2]);
    const Ref &s = op.r[0], &d = op.r[1];
    // Both blocks are checked in full before any word moves. A count of 0 is not refused by the
    // sign test, and the loop then copies nothing.
    if (n < 0 || !x.CheckBlock(s, static_cast<std::uint32_t>(n), 1) || !x.CheckBlock(d, static_cast<std::uint32_t>(n), 1)) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    // Overlapping blocks of one area copy as if through a buffer.
    const bool backward = s.area == d.area && s.cls == d.cls && d.n > s.n;
    // With the source at 0, the destination at 1 and n = 3, the copy runs 2 to 3, 1 to 2, 0 to 1.
    // Running forward would overwrite word 1 before it was read and spread word 0 over the whole
    // destination.
    for (std::int32_t k = 0; k < n; ++k) {
        const auto i = static_cast<std::uint32_t>(backward ? n - 1 - k : k);
        x.SetW(d, static_cast<std::uint32_t>(x.GetW(s, i)), i);
    }
    return pc + 1;
}

template <Width W>
std::uint32_t Fmov(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int32_t n = x.GetW(op.r[2]);
    const Ref& d = op.r[1];
    // The count is in values, not words: DFMOV with n = 3 fills six words, at offsets 0, 2 and 4.
    const std::uint32_t width = W == kW16 ? 1 : 2;
    if (n < 0 || !x.CheckBlock(d, static_cast<std::uint32_t>(n), width)) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    // The source is read once before the loop, so it may lie inside the block being filled without
    // changing the value halfway.
    const std::int32_t v = W == kW16 ? x.GetW(op.r[0]) : x.GetD(op.r[0]);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n); ++i) {
        if constexpr (W == kW16)
            x.SetW(d, static_cast<std::uint32_t>(v), i);
        else
            x.SetD(d, static_cast<std::uint32_t>(v), i * 2);
    }
    return pc + 1;
}

template <Width W>
std::uint32_t Xch(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    // Both values are read before either is written; otherwise the second store would put back
    // what the first had just stored.
    if constexpr (W == kW16) {
        const std::int32_t a = x.GetW(op.r[0]), b = x.GetW(op.r[1]);
        x.SetW(op.r[0], static_cast<std::uint32_t>(b));
        x.SetW(op.r[1], static_cast<std::uint32_t>(a));
    } else {
        const std::int32_t a = x.GetD(op.r[0]), b = x.GetD(op.r[1]);
        x.SetD(op.r[0], static_cast<std::uint32_t>(b));
        x.SetD(op.r[1], static_cast<std::uint32_t>(a));
    }
    return pc + 1;
}

std::uint32_t Swap(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (x.acc) {
        // The value is cut to 16 unsigned bits first, so that the right shift brings in zeros and
        // not copies of the sign. The outer cast drops what the left shift pushes past bit 15:
        // 0x1234 becomes 0x3412.
        const auto v = static_cast<std::uint16_t>(x.GetW(op.r[0]));
        x.SetW(op.r[0], static_cast<std::uint16_t>((v >> 8) | (v << 8)));
    }
    return pc + 1;
}

// ZRST D1 D2 / ZSET D1 D2: every element from D1 to D2 (one area) reset or set.
template <bool On>
std::uint32_t Zone(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const Ref &a = op.r[0], &b = op.r[1];
    std::uint32_t i = 0, j = 0;
    // The order test below uses the element numbers Index delivers in i and j, not the n fields of
    // the operands.
    if (!x.Index(a, 0, 1, i) || !x.Index(b, 0, 1, j))
        return kHalt;
    // Both ends must be of the same area and class, in rising order. Equal ends are allowed and
    // cover one element, since the loop includes j.
    if (a.area != b.area || a.cls != b.cls || i > j) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    for (std::uint32_t k = i; k <= j; ++k) {
        if (a.cls == kWord || a.cls == kCv32) {
            x.words[a.area][k] = 0;
            // Clearing a timer's value also clears its contact and the stored timing state, so
            // that the timer does not go on from old data.
            if (a.area == CElemAddr::TV) {
                x.bits[CElemAddr::T][k] = 0;
                x.timerLast[k] = 0;
                x.timerRem[k] = 0;
            } else if (a.area == CElemAddr::CV) {
                // A counter has a contact as well, and those numbered below cv32Count also a
                // 32-bit value; the test keeps k inside that shorter array.
                x.bits[CElemAddr::C][k] = 0;
                if (k < x.cv32Count)
                    x.cv32[k] = 0;
            }
        } else if (a.cls == kBit) {
            x.bits[a.area][k] = On;
            // Setting writes the bit alone. Resetting a timer or counter contact clears the value
            // behind it too, so the contact and the value agree afterwards.
            if (!On && a.area == CElemAddr::T) {
                x.words[CElemAddr::TV][k] = 0;
                x.timerLast[k] = 0;
            } else if (!On && a.area == CElemAddr::C) {
                x.words[CElemAddr::CV][k] = 0;
                if (k < x.cv32Count)
                    x.cv32[k] = 0;
            }
        }
    }
    return pc + 1;
}

// ---- arithmetic ------------------------------------------------------------------------------

enum Arith { kAdd, kSub, kMul };

// One-word operands are widened to 64 bits before the operation, so the true result is known when
// the flags are formed.
template <Arith A>
std::uint32_t Arith16(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int64_t a = x.GetW(op.r[0]), b = x.GetW(op.r[1]);
    // The product takes two words at the destination. It always fits, the largest being 32768 *
    // 32768 = 1073741824, and the flags stay as they were.
    if constexpr (A == kMul) {
        x.SetD(op.r[2], static_cast<std::uint32_t>(a * b));
    } else {
        const std::int64_t r = A == kAdd ? a + b : a - b;
        // The stored result wraps to 16 bits, while the range flags are taken from the unwrapped
        // r; v could never be out of range. 32767 + 1 stores -32768 with the carry flag on, and
        // -32768 + -32768 stores 0 with both the zero and the second flag on.
        const auto v = static_cast<std::int16_t>(r);
        x.SetW(op.r[2], static_cast<std::uint16_t>(v));
        x.SetFlags(v == 0, r < -32768, r > 32767);
    }
    return pc + 1;
}

template <Arith A>
std::uint32_t Arith32(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int64_t a = x.GetD(op.r[0]), b = x.GetD(op.r[1]);
    if constexpr (A == kMul) {
        // The full 64-bit product is kept, low half in the first two destination words and high
        // half in the next two, so a product needs four words. Signed 32-bit factors cannot
        // overflow the 64-bit multiplication.
        const auto r = static_cast<std::uint64_t>(a * b);
        x.SetD(op.r[2], static_cast<std::uint32_t>(r));
        x.SetD(op.r[2], static_cast<std::uint32_t>(r >> 32), 2);
    } else {
        const std::int64_t r = A == kAdd ? a + b : a - b;
        // As in Arith16, the wrapped value is stored and the flags judge the 64-bit r: 2147483647
        // + 1 stores -2147483648 and raises the carry flag.
        const auto v = static_cast<std::int32_t>(r);
        x.SetD(op.r[2], static_cast<std::uint32_t>(v));
        x.SetFlags(v == 0, r < std::numeric_limits<std::int32_t>::min(), r > std::numeric_limits<std::int32_t>::max());
    }
    return pc + 1;
}

// A real result that is not a number or infinite is a floating-point run error.
bool StoreReal(CNxExec& x, const Ref& d, double v)
{
    // The value is narrowed before it is tested, so 1e39, finite as a double but too large for a
    // float, faults as well. Nothing is stored in that case.
    const auto f = static_cast<float>(v);
    if (!std::isfinite(f)) {
        x.Fault(kErrReal);
        return false;
    }
    x.SetR(d, f);
    // The zero flag also follows the narrowed value: a result such as 1e-60 becomes 0 as a float
    // and turns it on.
    x.SetFlags(f == 0.0f, false, false);
    return true;
}

enum RealOp { kRAdd, kRSub, kRMul, kRDiv };

template <RealOp R>
std::uint32_t ArithReal(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    // The calculation runs in double and is rounded to float once, in StoreReal, which also
    // catches overflow and NaN.
    const double a = x.GetR(op.r[0]), b = x.GetR(op.r[1]);
    double r = 0;
    if constexpr (R == kRAdd)
        r = a + b;
    else if constexpr (R == kRSub)
        r = a - b;
    else if constexpr (R == kRMul)
        r = a * b;
    else {
        // Tested separately so that the program sees the divide error and not the general real
        // error. Negative zero compares equal to 0.0 and is caught too.
        if (b == 0.0) {
            x.Fault(kErrDivZero);
            return kHalt;
        }
        r = a / b;
    }
    return StoreReal(x, op.r[2], r) ? pc + 1 : kHalt;
}

// DIV: D = quotient, D+1 = remainder; DDIV: D, D+1 quotient, D+2, D+3 remainder.
template <Width W>
std::uint32_t Div(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    // The 64-bit type matters for -2147483648 / -1: the quotient 2147483648 does not fit 32 bits,
    // and a 32-bit division would be undefined. It is cut to the destination width only when
    // stored.
    const std::int64_t a = W == kW16 ? x.GetW(op.r[0]) : x.GetD(op.r[0]);
    const std::int64_t b = W == kW16 ? x.GetW(op.r[1]) : x.GetD(op.r[1]);
    if (b == 0) {
        x.Fault(kErrDivZero);
        return kHalt;
    }
    // Division truncates towards zero and the remainder takes the sign of the dividend: -7 / 2
    // gives -3 and -1.
    const std::int64_t q = a / b, r = a % b;
    if constexpr (W == kW16) {
        x.SetW(op.r[2], static_cast<std::uint32_t>(q), 0);
        x.SetW(op.r[2], static_cast<std::uint32_t>(r), 1);
    } else {
        x.SetD(op.r[2], static_cast<std::uint32_t>(q), 0);
        x.SetD(op.r[2], static_cast<std::uint32_t>(r), 2);
    }
    // The zero flag looks at the quotient alone, so 3 / 5 turns it on although the remainder is 3.
    x.SetFlags(q == 0, false, false);
    return pc + 1;
}

// Adds Delta in place and leaves the flags alone. The plain forms count on each execution with acc
// on; the pulse forms count once for each edge.
template <Width W, int Delta, bool Pulse>
std::uint32_t IncDec(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (Pulse ? !x.Edge(op, x.acc) : !x.acc)
        return pc + 1;
    // The 32-bit sum is formed unsigned, where passing 2147483647 wraps to the lowest value; in
    // signed arithmetic that overflow would be undefined. The 16-bit sum has room in the wider
    // type GetW returns.
    if constexpr (W == kW16)
        x.SetW(op.r[0], static_cast<std::uint32_t>(x.GetW(op.r[0]) + Delta));
    else
        x.SetD(op.r[0], static_cast<std::uint32_t>(x.GetD(op.r[0])) + static_cast<std::uint32_t>(Delta));
    return pc + 1;
}

template <Width W>
std::uint32_t Neg(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (x.acc) {
        // The most negative number has no positive counterpart and comes back unchanged: 0 -
        // 0x80000000 is 0x80000000 again. The unsigned subtraction keeps this defined for 32 bits.
        if constexpr (W == kW16)
            x.SetW(op.r[0], static_cast<std::uint32_t>(-x.GetW(op.r[0])));
        else
            x.SetD(op.r[0], 0u - static_cast<std::uint32_t>(x.GetD(op.r[0])));
    }
    return pc + 1;
}

// Integer square root with the fraction dropped, so 10 gives 3. A negative operand raises the same
// error as an invalid real result and leaves the destination alone.
std::uint32_t Sqrt(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int32_t v = x.GetW(op.r[0]);
    if (v < 0) {
        x.Fault(kErrReal);
        return kHalt;
    }
    x.SetW(op.r[1], static_cast<std::uint32_t>(std::sqrt(static_cast<double>(v))));
    return pc + 1;
}

enum Fn { kSqrt, kSin, kCos, kTan, kLn, kExp };

// Arguments outside a function's domain are turned into NaN, so that StoreReal is the one place
// that faults. This covers the square root of a negative number and the logarithm of zero or less.
// Angles are in radians. EXP of 100 faults as well, since its result is beyond the range of a
// float.
template <Fn F>
std::uint32_t RealFn(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const double v = x.GetR(op.r[0]);
    double r = 0;
    if constexpr (F == kSqrt)
        r = v < 0 ? std::numeric_limits<double>::quiet_NaN() : std::sqrt(v);
    else if constexpr (F == kSin)
        r = std::sin(v);
    else if constexpr (F == kCos)
        r = std::cos(v);
    else if constexpr (F == kTan)
        r = std::tan(v);
    else if constexpr (F == kLn)
        r = v <= 0 ? std::numeric_limits<double>::quiet_NaN() : std::log(v);
    else
        r = std::exp(v);
    return StoreReal(x, op.r[1], r) ? pc + 1 : kHalt;
}

// ---- word logic ------------------------------------------------------------------------------

enum Logic { kWordAnd, kWordOr, kWordXor };

template <Width W, Logic L>
std::uint32_t WordLogic(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    // A negative 16-bit operand arrives with its upper half filled with ones. That does no harm
    // here, because these operations work bit by bit and the upper half cannot reach the low 16
    // bits.
    const auto a = static_cast<std::uint32_t>(W == kW16 ? x.GetW(op.r[0]) : x.GetD(op.r[0]));
    const auto b = static_cast<std::uint32_t>(W == kW16 ? x.GetW(op.r[1]) : x.GetD(op.r[1]));
    const std::uint32_t r = L == kWordAnd ? (a & b) : L == kWordOr ? (a | b) : (a ^ b);
    if constexpr (W == kW16)
        x.SetW(op.r[2], r);
    else
        x.SetD(op.r[2], r);
    return pc + 1;
}

// Writes the ones' complement to a separate destination, 0x00FF giving 0xFF00, whereas Neg works
// in place and forms the two's complement.
template <Width W>
std::uint32_t Cml(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (x.acc) {
        if constexpr (W == kW16)
            x.SetW(op.r[1], ~static_cast<std::uint32_t>(x.GetW(op.r[0])));
        else
            x.SetD(op.r[1], ~static_cast<std::uint32_t>(x.GetD(op.r[0])));
    }
    return pc + 1;
}

// ---- shifts and rotations --------------------------------------------------------------------

enum Shift { kShl, kShr, kRol, kRor };

// The last bit shifted or rotated out goes to the carry relay.
template <Width W, Shift S>
std::uint32_t ShiftWord(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    constexpr std::uint32_t bitsN = W == kW16 ? 16 : 32;
    constexpr std::uint64_t mask = W == kW16 ? 0xFFFFu : 0xFFFFFFFFu;
    const std::int32_t n = x.GetW(op.r[1]);
    // A count equal to the full width is allowed: SHL by 16 leaves 0 with the old bit 0 in the
    // carry, and ROL by 16 gives the word back.
    if (n < 0 || n > static_cast<std::int32_t>(bitsN)) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    // The mask removes the sign extension, so that right shifts bring in zeros.
    std::uint64_t v = static_cast<std::uint32_t>(W == kW16 ? x.GetW(op.r[0]) : x.GetD(op.r[0])) & mask;
    bool carry = false;
    // Moving one place at a time leaves the last bit pushed out in carry and avoids a shift by the
    // whole width. For 0x8001 and n = 1, SHL gives 0x0002 and ROL 0x0003, both with carry on.
    for (std::int32_t k = 0; k < n; ++k) {
        if constexpr (S == kShl || S == kRol) {
            carry = (v >> (bitsN - 1)) & 1u;
            v = ((v << 1) | (S == kRol && carry ? 1u : 0u)) & mask;
        } else {
            carry = v & 1u;
            v = (v >> 1) | (S == kRor && carry ? (1ull << (bitsN - 1)) : 0u);
        }
    }
    if constexpr (W == kW16)
        x.SetW(op.r[0], static_cast<std::uint32_t>(v));
    else
        x.SetD(op.r[0], static_cast<std::uint32_t>(v));
    // The flags are written even for a count of 0, which leaves the value alone but turns the
    // carry off.
    x.SetFlags(v == 0, false, carry);
    return pc + 1;
}

// SFTR/SFTL S D n1 n2: the n1 bits from D move n2 places; S's n2 bits fill the vacated end.
// WSFR/WSFL do the same with words.
template <bool Words, bool Right>
std::uint32_t ShiftBlock(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const Ref &s = op.r[0], &d = op.r[1];
    const std::int32_t n1 = x.GetW(op.r[2]), n2 = x.GetW(op.r[3]);
    const std::uint32_t room = Words ? x.Room(d) : BitRoom(x, d);
    const std::uint32_t sroom = Words ? x.Room(s) : BitRoom(x, s);
    // S can fill no more places than the block has, so n2 may not exceed n1, and each operand
    // needs room for its own count. With n2 = 0 the checks pass and the block stays as it is.
    if (n1 <= 0 || n2 < 0 || n2 > n1 || static_cast<std::uint32_t>(n1) > room || static_cast<std::uint32_t>(n2) > sroom) {
        x.Fault(d.z || s.z ? kErrIndex : kErrOperand);
        return kHalt;
    }
    const auto N1 = static_cast<std::uint32_t>(n1), N2 = static_cast<std::uint32_t>(n2);
    // get and put hide whether the elements are bits or words, so the moves below are written once
    // for both.
    auto get = [&](const Ref& r, std::uint32_t i) { return Words ? static_cast<std::uint32_t>(x.GetW(r, i)) : BitAt(x, r, i) ? 1u : 0u; };
    auto put = [&](std::uint32_t i, std::uint32_t v) {
        if (Words)
            x.SetW(d, v, i);
        else
            SetBitAt(x, d, i, v != 0);
    };
    // Right moves towards lower numbers, so the copy runs upward and reads each element before it
    // is overwritten. With n1 = 8 and n2 = 3, elements 3 to 7 go to 0 to 4 and S fills 5 to 7. S
    // is read after the move, which matters if it overlaps the block.
    if (Right) {
        for (std::uint32_t i = 0; i + N2 < N1; ++i)
            put(i, get(d, i + N2));
        for (std::uint32_t i = 0; i < N2; ++i)
            put(N1 - N2 + i, get(s, i));
    } else {
        // The mirror case runs downward for the same reason: with 8 and 3, elements 4 to 0 go to 7
        // to 3 and S fills 0 to 2. The decrement inside the condition lets the unsigned i stop at
        // N2 without passing below zero.
        for (std::uint32_t i = N1; i-- > N2;)
            put(i, get(d, i - N2));
        for (std::uint32_t i = 0; i < N2; ++i)
            put(i, get(s, i));
    }
    return pc + 1;
}

// ---- conversions -----------------------------------------------------------------------------

template <Width W>
std::uint32_t ToBcd(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::int64_t v = W == kW16 ? x.GetW(op.r[0]) : x.GetD(op.r[0]);
    // BCD holds one decimal digit in four bits, so a word takes four digits and two words take
    // eight. Negative values have no form here and fault.
    const std::int64_t max = W == kW16 ? 9999 : 99999999;
    if (v < 0 || v > max) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    std::uint32_t r = 0;
    std::int64_t rest = v;
    // The lowest digit is taken off first and placed in the lowest nibble: 1234 yields 4, 3, 2, 1
    // at shifts 0, 4, 8, 12, which is 0x1234. Zero skips the loop and leaves r at 0.
    for (int shift = 0; rest > 0; shift += 4, rest /= 10)
        r |= static_cast<std::uint32_t>(rest % 10) << shift;
    if constexpr (W == kW16)
        x.SetW(op.r[1], r);
    else
        x.SetD(op.r[1], r);
    return pc + 1;
}

template <Width W>
std::uint32_t FromBcd(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    auto v = static_cast<std::uint32_t>(W == kW16 ? x.GetW(op.r[0]) & 0xFFFF : x.GetD(op.r[0]));
    std::uint32_t r = 0, scale = 1;
    for (int k = 0; k < (W == kW16 ? 4 : 8); ++k, v >>= 4, scale *= 10) {
        // A nibble above 9 is no decimal digit. The fault comes before the store, so the
        // destination keeps its old value.
        if ((v & 15u) > 9) {
            x.Fault(kErrOperand);
            return kHalt;
        }
        // Nibbles are weighted 1, 10, 100 and so on: 0x1234 adds 4 + 30 + 200 + 1000.
        r += (v & 15u) * scale;
    }
    if constexpr (W == kW16)
        x.SetW(op.r[1], r);
    else
        x.SetD(op.r[1], r);
    return pc + 1;
}

// A 16-bit value converts exactly. A 32-bit one can be rounded, because a float carries 24
// significant bits: 16777217 becomes 16777216.
template <Width W>
std::uint32_t Flt(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (x.acc)
        x.SetR(op.r[1], static_cast<float>(W == kW16 ? x.GetW(op.r[0]) : x.GetD(op.r[0])));
    return pc + 1;
}

// TRUNC/DTRUNC: towards zero; NaN or a value beyond the integer's range is a run error.
template <Width W>
std::uint32_t Trunc(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const double v = x.GetR(op.r[0]);
    const double lo = W == kW16 ? -32768.0 : -2147483648.0, hi = W == kW16 ? 32767.0 : 2147483647.0;
    // The margin admits fractions that truncate into range: 32767.5 gives 32767, while 32768
    // faults. The test is written as a negated range because NaN fails both comparisons and so
    // ends up in the fault.
    if (!(v >= lo - 0.999999 && v <= hi + 0.999999)) {
        x.Fault(kErrReal);
        return kHalt;
    }
    const auto r = static_cast<std::int64_t>(std::trunc(v));
    if constexpr (W == kW16)
        x.SetW(op.r[1], static_cast<std::uint32_t>(r));
    else
        x.SetD(op.r[1], static_cast<std::uint32_t>(r));
    return pc + 1;
}

}  // namespace

// Fills the map from mnemonic to handler. Template arguments must be compile-time constants, so
// the comparison families are listed in tables and their names put together in loops.
void nxexec::RegisterData(HandlerMap& m)
{
    // The order of the signs must match the columns of NX_ROW and of bk below, and heads and
    // widths must follow the Combine and Width numbering. A change to one list alone would bind
    // names to the wrong comparison.
    static const char* const signs[] = {"=", ">", "<", "<>", "<=", ">="};
    static const Handler contacts[3][3][6] = {
#define NX_ROW(C, W) {&CmpContact<C, W, kEq>, &CmpContact<C, W, kGt>, &CmpContact<C, W, kLt>, &CmpContact<C, W, kNe>, &CmpContact<C, W, kLe>, &CmpContact<C, W, kGe>}
        {NX_ROW(0, kW16), NX_ROW(0, kW32), NX_ROW(0, kReal)},
        {NX_ROW(1, kW16), NX_ROW(1, kW32), NX_ROW(1, kReal)},
        {NX_ROW(2, kW16), NX_ROW(2, kW32), NX_ROW(2, kReal)},
#undef NX_ROW
    };
    static const char* const heads[] = {"LD", "AND", "OR"};
    static const char* const widths[] = {"", "D", "R"};
    // For example c = 1, w = 1, s = 4 builds the name ANDD<= and binds it to the series contact
    // for 32-bit values with kLe.
    for (int c = 0; c < 3; ++c)
        for (int w = 0; w < 3; ++w)
            for (int s = 0; s < 6; ++s)
                m[std::string(heads[c]) + widths[w] + signs[s]] = {contacts[c][w][s]};
    static const Handler bk[] = {&Bkcmp<kEq>, &Bkcmp<kGt>, &Bkcmp<kLt>, &Bkcmp<kNe>, &Bkcmp<kLe>, &Bkcmp<kGe>};
    for (int s = 0; s < 6; ++s)
        m[std::string("BKCMP") + signs[s]] = {bk[s]};
    m["CMP"] = {&CmpOut<kW16>};
    m["LCMP"] = {&CmpOut<kW32>};
    m["RCMP"] = {&CmpOut<kReal>};
    m["ZCP"] = {&Zcp};

    // The only entry here with a second member: MovSpecial can offer MovFast for suitable
    // operands, with the general Mov as the handler for the rest.
    m["MOV"] = {&Mov<kW16, false>, &MovSpecial};
    m["MOVP"] = {&Mov<kW16, true>};
    m["DMOV"] = {&Mov<kW32, false>};
    m["DMOVP"] = {&Mov<kW32, true>};
    m["RMOV"] = {&Mov<kReal, false>};
    m["BMOV"] = {&Bmov<false>};
    m["BMOVP"] = {&Bmov<true>};
    m["FMOV"] = {&Fmov<kW16>};
    m["DFMOV"] = {&Fmov<kW32>};
    m["XCH"] = {&Xch<kW16>};
    m["DXCH"] = {&Xch<kW32>};
    m["SWAP"] = {&Swap};
    m["ZRST"] = {&Zone<false>};
    m["ZSET"] = {&Zone<true>};

    m["ADD"] = {&Arith16<kAdd>};
    m["SUB"] = {&Arith16<kSub>};
    m["MUL"] = {&Arith16<kMul>};
    m["DADD"] = {&Arith32<kAdd>};
    m["DSUB"] = {&Arith32<kSub>};
    m["DMUL"] = {&Arith32<kMul>};
    m["RADD"] = {&ArithReal<kRAdd>};
    m["RSUB"] = {&ArithReal<kRSub>};
    m["RMUL"] = {&ArithReal<kRMul>};
    m["RDIV"] = {&ArithReal<kRDiv>};
    m["DIV"] = {&Div<kW16>};
    m["DDIV"] = {&Div<kW32>};
    m["INC"] = {&IncDec<kW16, 1, false>};
    m["DEC"] = {&IncDec<kW16, -1, false>};
    m["INCP"] = {&IncDec<kW16, 1, true>};
    m["DECP"] = {&IncDec<kW16, -1, true>};
    m["DINC"] = {&IncDec<kW32, 1, false>};
    m["DDEC"] = {&IncDec<kW32, -1, false>};
    m["NEG"] = {&Neg<kW16>};
    m["DNEG"] = {&Neg<kW32>};
    m["SQRT"] = {&Sqrt};
    m["RSQRT"] = {&RealFn<kSqrt>};
    m["SIN"] = {&RealFn<kSin>};
    m["COS"] = {&RealFn<kCos>};
    m["TAN"] = {&RealFn<kTan>};
    m["LN"] = {&RealFn<kLn>};
    m["EXP"] = {&RealFn<kExp>};

    m["WAND"] = {&WordLogic<kW16, kWordAnd>};
    m["WOR"] = {&WordLogic<kW16, kWordOr>};
    m["WXOR"] = {&WordLogic<kW16, kWordXor>};
    m["DAND"] = {&WordLogic<kW32, kWordAnd>};
    m["DOR"] = {&WordLogic<kW32, kWordOr>};
    m["DXOR"] = {&WordLogic<kW32, kWordXor>};
    m["CML"] = {&Cml<kW16>};
    m["DCML"] = {&Cml<kW32>};

    m["SHL"] = {&ShiftWord<kW16, kShl>};
    m["SHR"] = {&ShiftWord<kW16, kShr>};
    m["ROL"] = {&ShiftWord<kW16, kRol>};
    m["ROR"] = {&ShiftWord<kW16, kRor>};
    m["DSHL"] = {&ShiftWord<kW32, kShl>};
    m["DSHR"] = {&ShiftWord<kW32, kShr>};
    m["DROL"] = {&ShiftWord<kW32, kRol>};
    m["DROR"] = {&ShiftWord<kW32, kRor>};
    // The first argument selects words instead of bits, the second the direction towards lower
    // numbers.
    m["SFTR"] = {&ShiftBlock<false, true>};
    m["SFTL"] = {&ShiftBlock<false, false>};
    m["WSFR"] = {&ShiftBlock<true, true>};
    m["WSFL"] = {&ShiftBlock<true, false>};

    m["BCD"] = {&ToBcd<kW16>};
    m["DBCD"] = {&ToBcd<kW32>};
    m["BIN"] = {&FromBcd<kW16>};
    m["DBIN"] = {&FromBcd<kW32>};
    m["FLT"] = {&Flt<kW16>};
    m["DFLT"] = {&Flt<kW32>};
    m["TRUNC"] = {&Trunc<kW16>};
    m["DTRUNC"] = {&Trunc<kW32>};
}
