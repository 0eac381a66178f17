// Tables and blocks, data processing, checksums, clock, strings, PID and ramp.
#include "extlib/gorlen/commtypes.h"
#include "sim/exec/nxexecops.h"
#include <algorithm>
#include <cmath>

using namespace nxexec;

namespace {

// The count operand n of a block instruction: 1 .. limit, and the blocks fit their areas.
bool Count(CNxExec& x, const Ref& nRef, std::int32_t limit, std::int32_t& n)
{
    n = x.GetW(nRef);
    if (n <= 0 || n > limit) {
        x.Fault(kErrOperand);
        return false;
    }
    return true;
}

bool Fits(CNxExec& x, std::initializer_list<std::pair<const Ref*, std::uint32_t>> blocks)
{
    for (const auto& [r, words] : blocks)
        if (r->cls != kConst && !x.CheckBlock(*r, words, 1))
            return false;
    return true;
}

// ---- bytes, nibbles, ASCII -------------------------------------------------------------------

// WTOB S D n: n bytes of S (low byte first) into the low bytes of D..D+n-1. BTOW: back.
template <bool ToBytes>
std::uint32_t ByteSplit(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::int32_t n = 0;
    if (!x.acc)
        return pc + 1;
    if (!Count(x, op.r[2], 32767, n))
        return kHalt;
    const auto N = static_cast<std::uint32_t>(n), words = (N + 1) / 2;
    if (!Fits(x, {{&op.r[0], ToBytes ? words : N}, {&op.r[1], ToBytes ? N : words}}))
        return kHalt;
    for (std::uint32_t i = 0; i < N; ++i) {
        if (ToBytes) {
            const auto w = static_cast<std::uint16_t>(x.GetW(op.r[0], i / 2));
            x.SetW(op.r[1], i % 2 ? w >> 8 : w & 0xFF, i);
        } else {
            auto w = static_cast<std::uint16_t>(x.GetW(op.r[1], i / 2));
            const std::uint32_t b = static_cast<std::uint32_t>(x.GetW(op.r[0], i)) & 0xFF;
            w = static_cast<std::uint16_t>(i % 2 ? (w & 0x00FF) | (b << 8) : (w & 0xFF00) | b);
            x.SetW(op.r[1], w, i / 2);
        }
    }
    return pc + 1;
}

// UNI S D n: the low nibbles of S..S+n-1 into D; DIS S D n: D's n nibbles into S.. (n 1-4).
template <bool Unite>
std::uint32_t Nibbles(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::int32_t n = 0;
    if (!x.acc)
        return pc + 1;
    if (!Count(x, op.r[2], 4, n))
        return kHalt;
    if (Unite) {
        std::uint32_t v = 0;
        for (std::int32_t i = 0; i < n; ++i)
            v |= (static_cast<std::uint32_t>(x.GetW(op.r[0], static_cast<std::uint32_t>(i))) & 15u) << (4 * i);
        x.SetW(op.r[1], v);
    } else {
        const auto v = static_cast<std::uint32_t>(x.GetW(op.r[0]));
        for (std::int32_t i = 0; i < n; ++i)
            x.SetW(op.r[1], (v >> (4 * i)) & 15u, static_cast<std::uint32_t>(i));
    }
    return pc + 1;
}

// ITA S D n: the n lowest hexadecimal digits of S (the most significant first) as ASCII, one
// character a word (its low byte; the high byte 0) in D..D+n-1; ATI S D n: the n characters of
// S..S+n-1 (low bytes) read back as hexadecimal digits into D. n 1-4.
template <bool ToAscii>
std::uint32_t HexAscii(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::int32_t n = 0;
    if (!x.acc)
        return pc + 1;
    if (!Count(x, op.r[2], 4, n) || !x.CheckBlock(op.r[ToAscii ? 1 : 0], static_cast<std::uint32_t>(n), 1))
        return kHalt;
    static const char digits[] = "0123456789ABCDEF";
    if (ToAscii) {
        const auto v = static_cast<std::uint32_t>(x.GetW(op.r[0])) & 0xFFFF;
        for (std::int32_t i = 0; i < n; ++i)
            x.SetW(op.r[1], static_cast<std::uint8_t>(digits[(v >> (4 * (n - 1 - i))) & 15u]), static_cast<std::uint32_t>(i));
    } else {
        std::uint32_t v = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(x.GetW(op.r[0], static_cast<std::uint32_t>(i)) & 0xFF);
            const char* p = std::find(digits, digits + 16, static_cast<char>(std::toupper(c)));
            if (p == digits + 16) {
                x.Fault(kErrOperand);
                return kHalt;
            }
            v = (v << 4) | static_cast<std::uint32_t>(p - digits);
        }
        x.SetW(op.r[1], v);
    }
    return pc + 1;
}

// ENCO S D n: the number of the highest bit set among S's 2^n bits; DECO S D n: D's 2^n bits
// all off but the one S names.
std::uint32_t Enco(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::int32_t n = 0;
    if (!x.acc)
        return pc + 1;
    if (!Count(x, op.r[2], 8, n))
        return kHalt;
    const std::uint32_t nb = 1u << n;
    if (BitRoom(x, op.r[0]) < nb) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    for (std::uint32_t i = nb; i-- > 0;)
        if (BitAt(x, op.r[0], i)) {
            x.SetW(op.r[1], i);
            return pc + 1;
        }
    x.Fault(kErrOperand);  // no bit set
    return kHalt;
}

std::uint32_t Deco(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::int32_t n = 0;
    if (!x.acc)
        return pc + 1;
    if (!Count(x, op.r[2], 8, n))
        return kHalt;
    const std::uint32_t nb = 1u << n;
    if (BitRoom(x, op.r[1]) < nb) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    const std::uint32_t which = static_cast<std::uint32_t>(x.GetW(op.r[0])) & (nb - 1);
    for (std::uint32_t i = 0; i < nb; ++i)
        SetBitAt(x, op.r[1], i, i == which);
    return pc + 1;
}

std::uint32_t Segd(CNxExec& x, const Op& op, std::uint32_t pc)
{
    static const std::uint8_t seg[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                         0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};
    if (x.acc)
        x.SetW(op.r[1], seg[static_cast<std::uint32_t>(x.GetW(op.r[0])) & 15u]);
    return pc + 1;
}

// ---- data processing -------------------------------------------------------------------------

// SUM S n D / MEAN D S n (16 and 32 bits).
template <bool Wide, bool Mean>
std::uint32_t SumMean(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const Ref& s = Mean ? op.r[1] : op.r[0];
    const Ref& nR = Mean ? op.r[2] : op.r[1];
    const Ref& d = Mean ? op.r[0] : op.r[2];
    std::int32_t n = 0;
    if (!Count(x, nR, 32767, n) || !x.CheckBlock(s, static_cast<std::uint32_t>(n), Wide ? 2 : 1))
        return kHalt;
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < n; ++i)
        sum += Wide ? x.GetD(s, static_cast<std::uint32_t>(2 * i)) : x.GetW(s, static_cast<std::uint32_t>(i));
    const std::int64_t r = Mean ? sum / n : sum;
    if (Wide || !Mean)
        x.SetD(d, static_cast<std::uint32_t>(r));
    else
        x.SetW(d, static_cast<std::uint32_t>(r));
    return pc + 1;
}

// SER S1 S2 D n: search n words from S1 for S2; D: matches, first, last, minimum's and
// maximum's positions.
std::uint32_t Ser(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::int32_t n = 0;
    if (!x.acc)
        return pc + 1;
    if (!Count(x, op.r[3], 256, n) || !Fits(x, {{&op.r[0], static_cast<std::uint32_t>(n)}, {&op.r[2], 5}}))
        return kHalt;
    const std::int32_t key = x.GetW(op.r[1]);
    std::int32_t count = 0, first = -1, last = -1, minAt = 0, maxAt = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t v = x.GetW(op.r[0], static_cast<std::uint32_t>(i));
        if (v == key) {
            ++count;
            if (first < 0)
                first = i;
            last = i;
        }
        if (v < x.GetW(op.r[0], static_cast<std::uint32_t>(minAt)))
            minAt = i;
        if (v >= x.GetW(op.r[0], static_cast<std::uint32_t>(maxAt)))
            maxAt = i;
    }
    const std::int32_t outs[5] = {count, first < 0 ? 0 : first, last < 0 ? 0 : last, minAt, maxAt};
    for (std::uint32_t k = 0; k < 5; ++k)
        x.SetW(op.r[2], static_cast<std::uint32_t>(outs[k]), k);
    return pc + 1;
}

std::uint32_t Sort(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::int32_t n = 0;
    if (!x.acc)
        return pc + 1;
    if (!Count(x, op.r[1], 256, n) || !x.CheckBlock(op.r[0], static_cast<std::uint32_t>(n), 1))
        return kHalt;
    // Insertion sort in place: no buffer.
    for (std::int32_t i = 1; i < n; ++i)
        for (std::int32_t j = i; j > 0; --j) {
            const std::int32_t a = x.GetW(op.r[0], static_cast<std::uint32_t>(j - 1)), b = x.GetW(op.r[0], static_cast<std::uint32_t>(j));
            if (a <= b)
                break;
            x.SetW(op.r[0], static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(j - 1));
            x.SetW(op.r[0], static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(j));
        }
    return pc + 1;
}

template <bool Add>
std::uint32_t BlockArith(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::int32_t n = 0;
    if (!x.acc)
        return pc + 1;
    if (!Count(x, op.r[3], 32767, n))
        return kHalt;
    const auto N = static_cast<std::uint32_t>(n);
    if (!Fits(x, {{&op.r[0], N}, {&op.r[1], N}, {&op.r[2], N}}))
        return kHalt;
    for (std::uint32_t i = 0; i < N; ++i) {
        const std::int32_t a = x.GetW(op.r[0], op.r[0].cls == kConst ? 0 : i), b = x.GetW(op.r[1], op.r[1].cls == kConst ? 0 : i);
        x.SetW(op.r[2], static_cast<std::uint32_t>(Add ? a + b : a - b), i);
    }
    return pc + 1;
}

// LCNV S1 S2 D n: the n values S1..S1+n-1 scaled linearly by the one table S2 (x1, y1, x2, y2)
// into D..D+n-1: y1 + (v - x1) * (y2 - y1) / (x2 - x1), limited to y1..y2 and rounded to the
// nearest integer. RLCNV: the same with reals (two words each).
template <bool Real>
std::uint32_t Lcnv(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    const std::uint32_t w = Real ? 2 : 1;
    std::int32_t n = 0;
    if (!Count(x, op.r[3], 32767, n) || !x.CheckBlock(op.r[1], 4, w) || !x.CheckBlock(op.r[0], static_cast<std::uint32_t>(n), w) ||
        !x.CheckBlock(op.r[2], static_cast<std::uint32_t>(n), w))
        return kHalt;
    auto get = [&](const Ref& r, std::uint32_t k) { return Real ? static_cast<double>(x.GetR(r, k * w)) : static_cast<double>(x.GetW(r, k)); };
    const Ref& t = op.r[1];
    const double x1 = get(t, 0), y1 = get(t, 1), x2 = get(t, 2), y2 = get(t, 3);
    if (x2 == x1) {
        x.Fault(kErrDivZero);
        return kHalt;
    }
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n); ++i) {
        const double r = std::clamp(y1 + (get(op.r[0], i) - x1) * (y2 - y1) / (x2 - x1), std::min(y1, y2), std::max(y1, y2));
        if (Real)
            x.SetR(op.r[2], static_cast<float>(r), i * w);
        else
            x.SetW(op.r[2], static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(r))), i);
    }
    return pc + 1;
}

// LIMIT S1 S2 S3 D: S3 limited to S1 .. S2.
std::uint32_t Limit(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (x.acc) {
        const std::int32_t lo = x.GetW(op.r[0]), hi = x.GetW(op.r[1]), v = x.GetW(op.r[2]);
        x.SetW(op.r[3], static_cast<std::uint32_t>(v < lo ? lo : v > hi ? hi : v));
    }
    return pc + 1;
}

// ABSD S1 S2 D n: n outputs, output i on while S2 lies in [S1+2i, S1+2i+1] (a rising and a
// falling point per output).
template <bool Wide>
std::uint32_t Absd(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::int32_t n = 0;
    if (!x.acc)
        return pc + 1;
    if (!Count(x, op.r[3], 64, n) || !x.CheckBlock(op.r[0], static_cast<std::uint32_t>(2 * n), Wide ? 2 : 1) ||
        BitRoom(x, op.r[2]) < static_cast<std::uint32_t>(n))
        return x.Failed() ? kHalt : (x.Fault(kErrOperand), kHalt);
    const std::int64_t v = Wide ? x.GetD(op.r[1]) : x.GetW(op.r[1]);
    for (std::int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::uint32_t>(2 * i);
        const std::int64_t on = Wide ? x.GetD(op.r[0], 2 * k) : x.GetW(op.r[0], k);
        const std::int64_t off = Wide ? x.GetD(op.r[0], 2 * k + 2) : x.GetW(op.r[0], k + 1);
        const bool in = on <= off ? (v >= on && v <= off) : (v >= on || v <= off);
        SetBitAt(x, op.r[2], static_cast<std::uint32_t>(i), in);
    }
    return pc + 1;
}

// ---- checksums (over the low bytes of n words) -----------------------------------------------

enum Sum { kCcitt, kCrc16, kLrc };

template <Sum S>
std::uint32_t Checksum(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::int32_t n = 0;
    if (!x.acc)
        return pc + 1;
    if (!Count(x, op.r[1], 4096, n) || !x.CheckBlock(op.r[0], static_cast<std::uint32_t>(n), 1))
        return kHalt;
    std::uint32_t crc = S == kCcitt ? 0xFFFF : S == kCrc16 ? 0xFFFF : 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t b = static_cast<std::uint32_t>(x.GetW(op.r[0], static_cast<std::uint32_t>(i))) & 0xFF;
        if constexpr (S == kCcitt) {  // CRC-16/CCITT-FALSE
            crc ^= b << 8;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
        } else if constexpr (S == kCrc16) {  // CRC-16/MODBUS
            crc ^= b;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        } else {
            crc = (crc + b) & 0xFF;
        }
    }
    if (S == kLrc)
        crc = (0x100 - crc) & 0xFF;
    x.SetW(op.r[2], crc);
    return pc + 1;
}

// ---- clock -----------------------------------------------------------------------------------

// TRD/TWR use 7 words: year of the century, month, day, hour, minute, second, weekday.
using nxspecial::kSdClock;

std::uint32_t Trd(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc || !x.CheckBlock(op.r[0], 7, 1))
        return x.Failed() ? kHalt : pc + 1;
    const std::uint16_t* sd = x.words[CElemAddr::SD] + kSdClock;
    const std::uint16_t v[7] = {static_cast<std::uint16_t>(sd[0] % 100), sd[1], sd[2], sd[3], sd[4], sd[5], sd[6]};
    for (std::uint32_t k = 0; k < 7; ++k)
        x.SetW(op.r[0], v[k], k);
    return pc + 1;
}

std::uint32_t Twr(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc || !x.CheckBlock(op.r[0], 7, 1))
        return x.Failed() ? kHalt : pc + 1;
    std::int32_t v[7];
    for (std::uint32_t k = 0; k < 7; ++k)
        v[k] = x.GetW(op.r[0], k);
    const bool ok = v[0] >= 0 && v[0] <= 99 && v[1] >= 1 && v[1] <= 12 && v[2] >= 1 && v[2] <= 31 && v[3] >= 0 && v[3] <= 23 &&
                    v[4] >= 0 && v[4] <= 59 && v[5] >= 0 && v[5] <= 59 && v[6] >= 0 && v[6] <= 6;
    if (!ok) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    const int order[7] = {5, 4, 3, 2, 1, 0, 6};  // into s, min, h, day, month, year, weekday
    for (int k = 0; k < 7; ++k) {
        x.out->clock[k] = static_cast<std::uint16_t>(v[order[k]]);
        x.words[CElemAddr::SD][kSdClock + k] = static_cast<std::uint16_t>(k == 0 ? 2000 + v[0] : v[k]);
    }
    x.out->clockWritten = true;
    return pc + 1;
}

// Times as three words h, min, s.
std::int32_t Seconds(CNxExec& x, const Ref& r)
{
    return x.GetW(r, 0) * 3600 + x.GetW(r, 1) * 60 + x.GetW(r, 2);
}
void PutHms(CNxExec& x, const Ref& d, std::int32_t s)
{
    s = ((s % 86400) + 86400) % 86400;
    x.SetW(d, static_cast<std::uint32_t>(s / 3600), 0);
    x.SetW(d, static_cast<std::uint32_t>(s / 60 % 60), 1);
    x.SetW(d, static_cast<std::uint32_t>(s % 60), 2);
}

template <bool Add>
std::uint32_t TimeArith(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc || !Fits(x, {{&op.r[0], 3}, {&op.r[1], 3}, {&op.r[2], 3}}))
        return x.Failed() ? kHalt : pc + 1;
    const std::int32_t a = Seconds(x, op.r[0]), b = Seconds(x, op.r[1]);
    const std::int32_t r = Add ? a + b : a - b;
    PutHms(x, op.r[2], r);
    x.SetFlags(r % 86400 == 0, r < 0, r >= 86400);
    return pc + 1;
}

std::uint32_t Htos(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (x.acc && x.CheckBlock(op.r[0], 3, 1))
        x.SetD(op.r[1], static_cast<std::uint32_t>(Seconds(x, op.r[0])));
    return x.Failed() ? kHalt : pc + 1;
}

std::uint32_t Stoh(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (x.acc && x.CheckBlock(op.r[1], 3, 1)) {
        const std::int32_t s = x.GetD(op.r[0]);
        x.SetW(op.r[1], static_cast<std::uint32_t>(s / 3600), 0);
        x.SetW(op.r[1], static_cast<std::uint32_t>(s / 60 % 60), 1);
        x.SetW(op.r[1], static_cast<std::uint32_t>(s % 60), 2);
    }
    return x.Failed() ? kHalt : pc + 1;
}

// TCMP S1 S2 D: time S1 (h, min, s) against S2; DCMP: date (year, month, day). D: <, =, >.
template <bool Date, bool Pulse>
std::uint32_t TimeCmp(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if ((Pulse ? !x.Edge(op, x.acc) : !x.acc) || !Fits(x, {{&op.r[0], 3}, {&op.r[1], 3}}) || BitRoom(x, op.r[2]) < 3)
        return x.Failed() ? kHalt : pc + 1;
    auto key = [&](const Ref& r) {
        return Date ? x.GetW(r, 0) * 10000 + x.GetW(r, 1) * 100 + x.GetW(r, 2) : Seconds(x, r);
    };
    const std::int32_t a = key(op.r[0]), b = key(op.r[1]);
    SetBitAt(x, op.r[2], 0, a < b);
    SetBitAt(x, op.r[2], 1, a == b);
    SetBitAt(x, op.r[2], 2, a > b);
    return pc + 1;
}

// ---- tables ----------------------------------------------------------------------------------

// A table of n entries: its count word, then the entries. PUSH S D n appends S to the table D
// (carry on, nothing appended, when it holds n); FIFO S D n moves the oldest entry of table S
// to D and the rest up, LIFO the newest (zero on, nothing taken, when it is empty). A count
// outside 0..n is no table: run error 102.
bool TableCount(CNxExec& x, const Ref& table, const Ref& nRef, std::int32_t& count, std::int32_t& n)
{
    if (!Count(x, nRef, 32766, n) || !x.CheckBlock(table, static_cast<std::uint32_t>(n) + 1, 1))
        return false;
    count = x.GetW(table);
    if (count < 0 || count > n) {
        x.Fault(kErrOperand);
        return false;
    }
    return true;
}

std::uint32_t PushT(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    std::int32_t count = 0, n = 0;
    if (!TableCount(x, op.r[1], op.r[2], count, n))
        return kHalt;
    x.SetFlags(false, false, count == n);
    if (count == n)
        return pc + 1;
    x.SetW(op.r[1], static_cast<std::uint32_t>(x.GetW(op.r[0])), static_cast<std::uint32_t>(count + 1));
    x.SetW(op.r[1], static_cast<std::uint32_t>(count + 1));
    return x.Failed() ? kHalt : pc + 1;
}

template <bool First>
std::uint32_t PopT(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    std::int32_t count = 0, n = 0;
    if (!TableCount(x, op.r[0], op.r[2], count, n))
        return kHalt;
    x.SetFlags(count == 0, false, false);
    if (count == 0)
        return pc + 1;
    const std::uint32_t at = First ? 1u : static_cast<std::uint32_t>(count);
    x.SetW(op.r[1], static_cast<std::uint32_t>(x.GetW(op.r[0], at)));
    if (First)
        for (std::int32_t i = 1; i < count; ++i)
            x.SetW(op.r[0], static_cast<std::uint32_t>(x.GetW(op.r[0], static_cast<std::uint32_t>(i + 1))), static_cast<std::uint32_t>(i));
    x.SetW(op.r[0], static_cast<std::uint32_t>(count - 1));
    return x.Failed() ? kHalt : pc + 1;
}

}  // namespace

void nxexec::RegisterBlock(HandlerMap& m)
{
    m["WTOB"] = {&ByteSplit<true>};
    m["BTOW"] = {&ByteSplit<false>};
    m["UNI"] = {&Nibbles<true>};
    m["DIS"] = {&Nibbles<false>};
    m["ITA"] = {&HexAscii<true>};
    m["ATI"] = {&HexAscii<false>};
    m["ENCO"] = {&Enco};
    m["DECO"] = {&Deco};
    m["SEGD"] = {&Segd};
    m["SUM"] = {&SumMean<false, false>};
    m["DSUM"] = {&SumMean<true, false>};
    m["MEAN"] = {&SumMean<false, true>};
    m["DMEAN"] = {&SumMean<true, true>};
    m["SER"] = {&Ser};
    m["SORT"] = {&Sort};
    m["BKADD"] = {&BlockArith<true>};
    m["BKSUB"] = {&BlockArith<false>};
    m["LCNV"] = {&Lcnv<false>};
    m["RLCNV"] = {&Lcnv<true>};
    m["LIMIT"] = {&Limit};
    m["ABSD"] = {&Absd<false>};
    m["DABSD"] = {&Absd<true>};
    m["CCITT"] = {&Checksum<kCcitt>};
    m["CRC16"] = {&Checksum<kCrc16>};
    m["LRC"] = {&Checksum<kLrc>};
    m["TRD"] = {&Trd};
    m["TWR"] = {&Twr};
    m["TADD"] = {&TimeArith<true>};
    m["TSUB"] = {&TimeArith<false>};
    m["HTOS"] = {&Htos};
    m["STOH"] = {&Stoh};
    m["TCMP"] = {&TimeCmp<false, false>};
    m["TCMPP"] = {&TimeCmp<false, true>};
    m["DCMP"] = {&TimeCmp<true, false>};
    m["DCMPP"] = {&TimeCmp<true, true>};
    m["PUSH"] = {&PushT};
    m["FIFO"] = {&PopT<true>};
    m["LIFO"] = {&PopT<false>};
}
