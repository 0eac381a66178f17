/*
 * Carries changes of a watch list and the answers of a watch read as compact bytes, and takes them
 * apart again. MakeWatchEdit compares two lists, EncodeWatchEdit and DecodeWatchEdit move the
 * difference over the link, and ApplyWatchEdit rebuilds the list in the order MakeWatchEdit
 * predicted. That order matters afterwards: packed values carry neither addresses nor types, so
 * encoder and decoder must walk the same list.
 */
#include "extlib/tavrin/watchwire.h"
#include <unordered_map>

namespace tavrin {

namespace {
constexpr std::uint8_t kAreaFollows = 15;
constexpr std::uint8_t kTypeOther = 7;
constexpr std::uint8_t kHasBit = 0x80;
constexpr std::uint8_t kAllValid = 0x01;  // packed values: no valid flags follow
// Data types by short code (EnumGCMDataType values).
constexpr std::uint8_t kTypes[] = {1, 2, 4, 8, 16, 32, 64};

// The code is the position in kTypes, counted from 0, so the order of that table is part of the
// wire format: type 4 travels as 2. For a type not in the table the caller must send the type
// itself as well.
std::uint8_t TypeCode(std::uint8_t dataType)
{
    for (std::uint8_t i = 0; i < sizeof kTypes; ++i)
        if (kTypes[i] == dataType)
            return i;
    return kTypeOther;
}

// Bytes a valid value of the type takes in the packed answer (BOOL: one bit, elsewhere).
int ValueBytes(std::uint8_t dataType)
{
    switch (dataType) {
    case 64: return 1;
    case 2:
    case 4: return 2;
    default: return 4;
    }
}

std::uint64_t ElemHash(const WireElem& e)
{
    return (std::uint64_t(e.area) << 48) ^ (std::uint64_t(e.bit) << 40) ^ (std::uint64_t(e.dataType) << 32) ^ e.index;
}
}  // namespace

bool SameElem(const WireElem& a, const WireElem& b)
{
    return a.area == b.area && a.index == b.index && a.bit == b.bit && a.dataType == b.dataType;
}

void CShortElemCoder::Write(PayloadWriter& w, const WireElem& e)
{
    const std::uint8_t code = TypeCode(e.dataType);
    // Area 15 itself also needs the extra byte, since 15 in the head means that one follows.
    const std::uint8_t area = e.area < kAreaFollows ? e.area : kAreaFollows;
    // Area 3, type 4 and no bit number give 3 | 2 << 4 = 0x23; with a bit number the head is 0xA3.
    w.U8(static_cast<std::uint8_t>(area | (code << 4) | (e.bit != 0xFF ? kHasBit : 0)));
    if (area == kAreaFollows)
        w.U8(e.area);
    // The unsigned subtraction wraps, so Read gets the index back by adding, whichever way the
    // step goes. Keeping the last index per area lets areas alternate without making the
    // differences large.
    const auto diff = static_cast<std::int32_t>(e.index - m_last[e.area]);
    m_last[e.area] = e.index;
    // Moves the sign into the lowest bit so that small negative steps stay short: -3 becomes 5 and
    // takes one byte, while 100 becomes 200 and goes out as 0xC8 0x01.
    auto v = (static_cast<std::uint32_t>(diff) << 1) ^ static_cast<std::uint32_t>(diff >> 31);
    while (v >= 0x80) {
        w.U8(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    w.U8(static_cast<std::uint8_t>(v));
    if (e.bit != 0xFF)
        w.U8(e.bit);
    if (code == kTypeOther)
        w.U8(e.dataType);
}

bool CShortElemCoder::Read(PayloadReader& rd, WireElem& e)
{
    const std::uint8_t head = rd.U8();
    e.area = head & 0x0F;
    if (e.area == kAreaFollows)
        e.area = rd.U8();
    std::uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t b = rd.U8();
        // The fifth byte can add only four bits to the 28 already read. A value up to 0x0F also
        // has its top bit clear, so the loop ends there at the latest.
        if (!rd.Ok() || (shift == 28 && b > 0x0F))
            return false;  // cut short or more than 32 bits
        v |= std::uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    // Undoes the folding of the sign: 5 gives 2 ^ 0xFFFFFFFF, which is -3.
    const auto diff = static_cast<std::int32_t>((v >> 1) ^ (0u - (v & 1)));
    e.index = m_last[e.area] + static_cast<std::uint32_t>(diff);
    m_last[e.area] = e.index;
    e.bit = (head & kHasBit) ? rd.U8() : 0xFF;
    const std::uint8_t code = (head >> 4) & 0x07;
    e.dataType = code == kTypeOther ? rd.U8() : kTypes[code];
    return rd.Ok();
}

void EncodeWatchEdit(PayloadWriter& w, const WatchEdit& edit)
{
    w.U16(edit.baseCount);
    w.U16(static_cast<std::uint16_t>(edit.removed.size()));
    for (const WatchRun& r : edit.removed)
        w.U16(r.first).U16(r.count);
    w.U16(static_cast<std::uint16_t>(edit.added.size()));
    // A new coder starts every area from index 0, as the decoder's does; one reused across edits
    // would send differences from indexes the other side no longer has.
    CShortElemCoder coder;
    for (const WireElem& e : edit.added)
        coder.Write(w, e);
}

bool DecodeWatchEdit(PayloadReader& rd, WatchEdit& edit, std::size_t maxAdded)
{
    edit.baseCount = rd.U16();
    const std::uint16_t runs = rd.U16();
    if (!rd.CanRead(runs, 4))
        return false;
    edit.removed.resize(runs);
    for (WatchRun& r : edit.removed) {
        r.first = rd.U16();
        r.count = rd.U16();
    }
    const std::uint16_t added = rd.U16();
    // A short element takes at least two bytes.
    if (added > maxAdded || !rd.CanRead(added, 2))
        return false;
    edit.added.resize(added);
    CShortElemCoder coder;
    for (WireElem& e : edit.added)
        if (!coder.Read(rd, e))
            return false;
    return rd.Ok();
}

bool ApplyWatchEdit(std::vector<WireElem>& list, const WatchEdit& edit, std::size_t maxCount)
{
    const bool replace = edit.baseCount == kWatchReplaceAll;
    if (!replace && edit.baseCount != list.size())
        return false;
    if (replace && !edit.removed.empty())
        return false;
    std::size_t end = 0, removed = 0;
    // The end of one run is the lowest start allowed for the next: after first 2, count 3, a run
    // may start at 5 but not at 4. So no position is counted twice, and the subtraction for kept
    // can't wrap.
    for (const WatchRun& r : edit.removed) {
        if (r.count == 0 || r.first < end || std::size_t(r.first) + r.count > list.size())
            return false;
        end = std::size_t(r.first) + r.count;
        removed += r.count;
    }
    const std::size_t kept = replace ? 0 : list.size() - removed;
    if (kept + edit.added.size() > maxCount)
        return false;
    // The new list is built aside and swapped in last, so a refusal above leaves the caller's list
    // as it was.
    std::vector<WireElem> out;
    out.reserve(kept + edit.added.size());
    if (!replace) {
        std::size_t at = 0;
        for (const WatchRun& r : edit.removed) {
            out.insert(out.end(), list.begin() + std::ptrdiff_t(at), list.begin() + r.first);
            at = std::size_t(r.first) + r.count;
        }
        out.insert(out.end(), list.begin() + std::ptrdiff_t(at), list.end());
    }
    out.insert(out.end(), edit.added.begin(), edit.added.end());
    list.swap(out);
    return true;
}

// Pairs wanted elements with held ones, keeps those in held order and appends the rest. With held
// A B C and wanted C A D, the run (1, 1) removes B, result is A C D and positionOf is 1, 0, 2. An
// element wanted twice but held once is kept once and appended once.
WatchEdit MakeWatchEdit(const std::vector<WireElem>& held, const std::vector<WireElem>& wanted, std::vector<WireElem>& result,
                        std::vector<std::uint32_t>& positionOf)
{
    // The held positions of each element: a repeated element keeps as many places as the new
    // list wants.
    std::unordered_multimap<std::uint64_t, std::uint32_t> where;
    where.reserve(held.size());
    for (std::size_t i = 0; i < held.size(); ++i)
        where.emplace(ElemHash(held[i]), static_cast<std::uint32_t>(i));
    std::vector<std::int64_t> keptFor(wanted.size(), -1);
    std::vector<bool> keep(held.size(), false);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        auto [lo, hi] = where.equal_range(ElemHash(wanted[i]));
        for (auto it = lo; it != hi; ++it) {
            if (!keep[it->second] && SameElem(held[it->second], wanted[i])) {
                keep[it->second] = true;
                keptFor[i] = it->second;
                where.erase(it);
                // The iterator went with the erased entry, so the loop must not advance it.
                break;
            }
        }
    }
    WatchEdit edit;
    edit.baseCount = static_cast<std::uint16_t>(held.size());
    std::vector<std::uint32_t> newPos(held.size(), 0);
    result.clear();
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (keep[i]) {
            newPos[i] = static_cast<std::uint32_t>(result.size());
            result.push_back(held[i]);
            continue;
        }
        // Widens the last run when this position follows it directly: dropping 3 and 4 gives the
        // one run (3, 2).
        if (!edit.removed.empty() && edit.removed.back().first + edit.removed.back().count == i)
            ++edit.removed.back().count;
        else
            edit.removed.push_back({static_cast<std::uint16_t>(i), 1});
    }
    positionOf.assign(wanted.size(), 0);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (keptFor[i] >= 0) {
            positionOf[i] = newPos[std::size_t(keptFor[i])];
        } else {
            positionOf[i] = static_cast<std::uint32_t>(result.size());
            result.push_back(wanted[i]);
            edit.added.push_back(wanted[i]);
        }
    }
    return edit;
}

// The type of values[i] comes from list[i], so list must be at least as long as values. Bits and
// wider values collect in separate buffers because all bits go out before the first wider value.
// With no values, allValid stays true and no flags are sent.
void EncodePackedValues(PayloadWriter& w, const std::vector<WireElem>& list, const std::vector<WatchValue>& values,
                        const std::vector<WireElemValue>& forced)
{
    const std::size_t n = values.size();
    w.U16(static_cast<std::uint16_t>(n));
    std::vector<std::uint8_t> valid((n + 7) / 8, 0), bits;
    bool allValid = true;
    std::size_t nBits = 0;
    PayloadWriter words;
    for (std::size_t i = 0; i < n; ++i) {
        if (!values[i].valid) {
            allValid = false;
            continue;
        }
        valid[i / 8] |= std::uint8_t(1u << (i % 8));
        const std::uint8_t type = list[i].dataType;
        if (type == 1) {
            if (nBits % 8 == 0)
                bits.push_back(0);
            if (values[i].raw & 1)
                bits.back() |= std::uint8_t(1u << (nBits % 8));
            ++nBits;
        } else if (ValueBytes(type) == 1) {
            words.U8(static_cast<std::uint8_t>(values[i].raw));
        } else if (ValueBytes(type) == 2) {
            words.U16(static_cast<std::uint16_t>(values[i].raw));
        } else {
            words.U32(values[i].raw);
        }
    }
    w.U8(allValid ? kAllValid : 0);
    if (!allValid)
        w.Raw(valid);
    w.Raw(bits).Raw(words.Data());
    EncodeElemValues(w, forced);
}

bool DecodePackedValues(PayloadReader& rd, const std::vector<WireElem>& list, std::vector<WatchValue>& values,
                        std::vector<WireElemValue>& forced)
{
    const std::uint16_t n = rd.U16();
    const std::uint8_t flags = rd.U8();
    if (!rd.Ok() || n != list.size() || n > kMaxWatchElems || (flags & ~kAllValid))
        return false;
    // When the flags were left out, bytes of ones stand in for them, so the loops below need no
    // second case.
    const Bytes valid = (flags & kAllValid) ? Bytes((std::size_t(n) + 7) / 8, 0xFF) : rd.Raw((std::size_t(n) + 7) / 8);
    if (!rd.Ok())
        return false;
    values.assign(n, WatchValue{});
    // The valid BOOL elements are counted first, as their number fixes how many bytes lie before
    // the wider values.
    std::size_t nBits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        values[i].valid = (valid[i / 8] >> (i % 8)) & 1;
        if (values[i].valid && list[i].dataType == 1)
            ++nBits;
    }
    const Bytes bits = rd.Raw((nBits + 7) / 8);
    if (!rd.Ok())
        return false;
    std::size_t b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!values[i].valid)
            continue;
        const std::uint8_t type = list[i].dataType;
        if (type == 1) {
            values[i].raw = (bits[b / 8] >> (b % 8)) & 1;
            ++b;
        } else if (ValueBytes(type) == 1) {
            values[i].raw = rd.U8();
        } else if (ValueBytes(type) == 2) {
            values[i].raw = rd.U16();
        } else {
            values[i].raw = rd.U32();
        }
    }
    return rd.Ok() && DecodeElemValues(rd, forced, 0xFFFF);
}

}  // namespace tavrin
