// Strings, printing, ten-key input, PID and ramp.
#include "extlib/gorlen/commtypes.h"
#include "sim/exec/nxexecops.h"
#include <algorithm>
#include <cmath>

using namespace nxexec;

namespace {
// Strings live in registers, two characters a word (low byte first), ended by a zero byte;
// at most 255 characters.
constexpr std::uint32_t kMaxString = 255;

// Reads the string from r; false (and a string run error) when it has no end in its area.
bool ReadString(CNxExec& x, const Ref& r, char* buf, std::uint32_t& len)
{
    const std::uint32_t room = std::min(x.Room(r) * 2, kMaxString + 1);
    for (len = 0; len < room; ++len) {
        const auto w = static_cast<std::uint16_t>(x.GetW(r, len / 2));
        const char c = static_cast<char>(len % 2 ? w >> 8 : w & 0xFF);
        if (c == 0)
            return true;
        buf[len] = c;
    }
    x.Fault(kErrString);
    return false;
}

bool WriteString(CNxExec& x, const Ref& d, const char* s, std::uint32_t len)
{
    if (len > kMaxString || x.Room(d) * 2 < len + 1) {
        x.Fault(kErrString);
        return false;
    }
    for (std::uint32_t i = 0; i <= len; i += 2) {
        const std::uint32_t lo = i < len ? static_cast<std::uint8_t>(s[i]) : 0;
        const std::uint32_t hi = i + 1 < len ? static_cast<std::uint8_t>(s[i + 1]) : 0;
        x.SetW(d, lo | (hi << 8), i / 2);
    }
    return true;
}

// ASC "text" ... D: the text, at most 8 characters, as a string; further text operands continue
// it after one blank (a bare text is split at its blanks). A longer text (code the compiler did
// not write) is a string run error.
constexpr std::uint32_t kMaxAscText = 8;

std::uint32_t Asc(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    char buf[kMaxAscText];
    std::uint32_t len = 0;
    for (int k = 0; k + 1 < op.nOps; ++k) {
        const QByteArray t = x.Text(op.r[k]);
        const std::uint32_t gap = k > 0 ? 1 : 0;
        if (len + gap + static_cast<std::uint32_t>(t.size()) > kMaxAscText) {
            x.Fault(kErrString);
            return kHalt;
        }
        if (gap)
            buf[len++] = ' ';
        std::copy(t.begin(), t.end(), buf + len);
        len += static_cast<std::uint32_t>(t.size());
    }
    return WriteString(x, op.r[op.nOps - 1], buf, len) ? pc + 1 : kHalt;
}

std::uint32_t Strlen(CNxExec& x, const Op& op, std::uint32_t pc)
{
    char buf[kMaxString + 1];
    std::uint32_t len = 0;
    if (x.acc && ReadString(x, op.r[0], buf, len))
        x.SetW(op.r[1], len);
    return x.Failed() ? kHalt : pc + 1;
}

std::uint32_t Stradd(CNxExec& x, const Op& op, std::uint32_t pc)
{
    char a[2 * kMaxString + 2];
    std::uint32_t la = 0, lb = 0;
    if (!x.acc)
        return pc + 1;
    if (!ReadString(x, op.r[0], a, la) || !ReadString(x, op.r[1], a + la, lb))
        return kHalt;
    return WriteString(x, op.r[2], a, la + lb) ? pc + 1 : kHalt;
}

// STRRIGHT/STRLEFT S D n: the last / first n characters (n beyond the length: run error).
template <bool Right>
std::uint32_t StrSide(CNxExec& x, const Op& op, std::uint32_t pc)
{
    char buf[kMaxString + 1];
    std::uint32_t len = 0;
    if (!x.acc)
        return pc + 1;
    if (!ReadString(x, op.r[0], buf, len))
        return kHalt;
    const std::int32_t n = x.GetW(op.r[2]);
    if (n < 0 || static_cast<std::uint32_t>(n) > len) {
        x.Fault(kErrString);
        return kHalt;
    }
    return WriteString(x, op.r[1], buf + (Right ? len - static_cast<std::uint32_t>(n) : 0), static_cast<std::uint32_t>(n)) ? pc + 1 : kHalt;
}

// STRMIDR S1 D S2: the S2+1 characters from position S2 (from 1) of S1 into D. STRMIDW S1 D
// S2: they replace D's characters there.
template <bool Write>
std::uint32_t StrMid(CNxExec& x, const Op& op, std::uint32_t pc)
{
    char s[kMaxString + 1], d[kMaxString + 1];
    std::uint32_t ls = 0, ld = 0;
    if (!x.acc)
        return pc + 1;
    if (!x.CheckBlock(op.r[2], 2, 1) || !ReadString(x, op.r[0], s, ls))
        return kHalt;
    const std::int32_t pos = x.GetW(op.r[2], 0), n = x.GetW(op.r[2], 1);
    if (!Write) {
        if (pos < 1 || n < 0 || static_cast<std::uint32_t>(pos - 1 + n) > ls) {
            x.Fault(kErrString);
            return kHalt;
        }
        return WriteString(x, op.r[1], s + pos - 1, static_cast<std::uint32_t>(n)) ? pc + 1 : kHalt;
    }
    if (!ReadString(x, op.r[1], d, ld))
        return kHalt;
    if (pos < 1 || n < 0 || static_cast<std::uint32_t>(n) > ls || static_cast<std::uint32_t>(pos - 1 + n) > ld) {
        x.Fault(kErrString);
        return kHalt;
    }
    std::copy(s, s + n, d + pos - 1);
    return WriteString(x, op.r[1], d, ld) ? pc + 1 : kHalt;
}

// PR S Y: one character of the 8 in S..S+3 a scan on Y..Y+7 with the strobe Y+8, busy Y+9.
std::uint32_t Pr(CNxExec& x, const Op& op, std::uint32_t pc)
{
    std::int64_t& at = x.opState[op.aux];
    const Ref& y = op.r[1];
    if (!x.CheckBlock(y, 10, 1))
        return kHalt;
    if (x.Edge(op, x.acc))
        at = 1;
    if (at <= 0 || at > 8) {
        x.SetBit(y, false, 8);
        x.SetBit(y, false, 9);
        at = 0;
        return x.Failed() ? kHalt : pc + 1;
    }
    const auto w = static_cast<std::uint16_t>(x.GetW(op.r[0], static_cast<std::uint32_t>((at - 1) / 2)));
    const std::uint32_t c = (at - 1) % 2 ? w >> 8 : w & 0xFF;
    for (std::uint32_t b = 0; b < 8; ++b)
        x.SetBit(y, (c >> b) & 1u, b);
    x.SetBit(y, true, 8);
    x.SetBit(y, true, 9);
    at = c == 0 ? 9 : at + 1;
    return x.Failed() ? kHalt : pc + 1;
}

// TKY S D D2: keys S..S+9 (digits 0-9); a pressed key shifts its digit into D (32-bit, eight
// digits kept) and turns D2+k on while held; D2+10 is on while any key is.
std::uint32_t Tky(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc)
        return pc + 1;
    if (BitRoom(x, op.r[0]) < 10 || BitRoom(x, op.r[2]) < 11) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    std::int64_t& held = x.opState[op.aux];
    bool any = false;
    for (std::uint32_t k = 0; k < 10; ++k) {
        const bool on = BitAt(x, op.r[0], k);
        if (on && !(held & (1ll << k)))
            x.SetD(op.r[1], static_cast<std::uint32_t>((x.GetD(op.r[1]) % 10000000) * 10 + static_cast<std::int32_t>(k)));
        held = on ? (held | (1ll << k)) : (held & ~(1ll << k));
        SetBitAt(x, op.r[2], k, on);
        any = any || on;
    }
    SetBitAt(x, op.r[2], 10, any);
    return x.Failed() ? kHalt : pc + 1;
}

// PID SV PV PAR D: PAR = sample time (ms), Kp, Ki, Kd (x 0.01, Ki per second, Kd in
// seconds), output minimum, maximum. Every sample time: D = Kp e + Ki sum(e dt) + Kd de/dt,
// limited.
std::uint32_t Pid(CNxExec& x, const Op& op, std::uint32_t pc)
{
    CNxExec::Pid& st = x.pid[op.aux];
    if (!x.acc) {
        st = CNxExec::Pid{};
        return pc + 1;
    }
    if (!x.CheckBlock(op.r[2], 6, 1))
        return kHalt;
    const std::int32_t ts = x.GetW(op.r[2], 0), lo = x.GetW(op.r[2], 4), hi = x.GetW(op.r[2], 5);
    if (ts <= 0 || lo > hi) {
        x.Fault(kErrPid);
        return kHalt;
    }
    const std::uint64_t now = x.nowUs + 1;
    if (st.last != 0 && now - st.last < static_cast<std::uint64_t>(ts) * 1000)
        return pc + 1;
    const double dt = st.last == 0 ? ts / 1000.0 : (now - st.last) / 1e6;
    st.last = now;
    const double kp = x.GetW(op.r[2], 1) / 100.0, ki = x.GetW(op.r[2], 2) / 100.0, kd = x.GetW(op.r[2], 3) / 100.0;
    const double e = x.GetW(op.r[0]) - x.GetW(op.r[1]);
    st.integral = std::clamp(st.integral + e * dt, -1e9, 1e9);
    const double out = kp * e + ki * st.integral + kd * (e - st.lastErr) / dt;
    st.lastErr = e;
    x.SetW(op.r[3], static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp(std::lround(out), static_cast<long>(lo), static_cast<long>(hi)))));
    return x.Failed() ? kHalt : pc + 1;
}

// RAMP S1 S2 D n: D goes from S1 to S2 in n scans; D+1 counts the scans; SM15 on at the end.
std::uint32_t Ramp(CNxExec& x, const Op& op, std::uint32_t pc)
{
    if (!x.acc) {
        x.SetW(op.r[2], 0, 1);
        return x.Failed() ? kHalt : pc + 1;
    }
    const std::int32_t a = x.GetW(op.r[0]), b = x.GetW(op.r[1]), n = x.GetW(op.r[3]);
    if (n <= 0 || !x.CheckBlock(op.r[2], 2, 1)) {
        x.Fault(kErrOperand);
        return kHalt;
    }
    std::int32_t k = x.GetW(op.r[2], 1);
    if (k < n)
        ++k;
    x.SetW(op.r[2], static_cast<std::uint32_t>(a + static_cast<std::int32_t>(static_cast<std::int64_t>(b - a) * k / n)), 0);
    x.SetW(op.r[2], static_cast<std::uint32_t>(k), 1);
    x.bits[CElemAddr::SM][15] = k >= n;
    return x.Failed() ? kHalt : pc + 1;
}
}  // namespace

void nxexec::RegisterText(HandlerMap& m)
{
    m["ASC"] = {&Asc};
    m["STRLEN"] = {&Strlen};
    m["STRADD"] = {&Stradd};
    m["STRRIGHT"] = {&StrSide<true>};
    m["STRLEFT"] = {&StrSide<false>};
    m["STRMIDR"] = {&StrMid<false>};
    m["STRMIDW"] = {&StrMid<true>};
    m["PR"] = {&Pr};
    m["TKY"] = {&Tky};
    m["PID"] = {&Pid};
    m["RAMP"] = {&Ramp};
}
