/*
 * Holds the simulated controller's element values, one array per area, sized by the model. Bit
 * areas use bits and the others words, while counters from kFirst32BitCounter on live in cv32.
 * Read and Write first pass the element through IsValid, then pick the storage by area, bit number
 * and data type. Init must run first, since until then the areas have no size and elements are
 * refused.
 */
#include "sim/memory/nxmemory.h"

using tavrin::WireElem;

void CNxMemory::Init(const NxModel& model)
{
    // Area numbers start at 1. Each area fills one of its two arrays and leaves the other empty.
    for (int a = 1; a < CElemAddr::AreaCount; ++a) {
        bits[a].clear();
        words[a].clear();
        if (IsBitArea(a))
            bits[a].assign(static_cast<std::size_t>(model.size[a]), 0);
        else
            words[a].assign(static_cast<std::size_t>(model.size[a]), 0);
    }
    // As long as the CV area, so a counter's number indexes it directly; the entries below
    // kFirst32BitCounter stay unused.
    cv32.assign(static_cast<std::size_t>(model.size[CElemAddr::CV]), 0);
}

int CNxMemory::Size(int area) const
{
    // An unknown area has size 0, so the accessors' index tests fail before an array is touched.
    if (area <= 0 || area >= CElemAddr::AreaCount)
        return 0;
    return static_cast<int>(IsBitArea(area) ? bits[area].size() : words[area].size());
}

bool CNxMemory::GetBit(int area, int index) const
{
    return index >= 0 && index < Size(area) && bits[area][static_cast<std::size_t>(index)] != 0;
}

void CNxMemory::SetBit(int area, int index, bool on)
{
    if (index >= 0 && index < Size(area) && IsBitArea(area))
        bits[area][static_cast<std::size_t>(index)] = on ? 1 : 0;
}

std::uint16_t CNxMemory::GetWord(int area, int index) const
{
    return index >= 0 && index < Size(area) && !IsBitArea(area) ? words[area][static_cast<std::size_t>(index)] : 0;
}

void CNxMemory::SetWord(int area, int index, std::uint16_t v)
{
    if (index >= 0 && index < Size(area) && !IsBitArea(area))
        words[area][static_cast<std::size_t>(index)] = v;
}

int CNxMemory::GroupSpan(const WireElem& e)
{
    if (e.dataType == emGCMDataBool)
        return 1;
    // A bit area read as a word packs 16 (or 32) bits starting at the index; a digit group
    // ("K2M10") only its own bits, never more than the data type holds.
    const int full = 16 * CElemAddr::WordCount(e.dataType);
    const int digits = tavrin::WireGroupDigits(e);
    if (digits == 0)
        return full;
    // K2M10 spans 8 bits. K5 would need 20, too many for an INT, and gives 0, which IsValid
    // refuses.
    return 4 * digits <= full ? 4 * digits : 0;
}

bool CNxMemory::IsValid(const WireElem& e) const
{
    const int size = Size(e.area);
    if (size == 0 || e.index >= static_cast<std::uint32_t>(size))
        return false;
    const bool bitType = e.dataType == emGCMDataBool;
    if (IsBitArea(e.area)) {
        // In a bit area the bit byte may only carry a digit group, and only with a type other than
        // BOOL.
        if (e.bit != 0xFF && (bitType || tavrin::WireGroupDigits(e) == 0))
            return false;
        const int span = GroupSpan(e);
        // The whole span must fit: with 1024 bits, a 16-bit read may start at 1008 but not at
        // 1009. The index was checked against the size above, so the sum cannot wrap.
        return span > 0 && e.index + static_cast<std::uint32_t>(span) <= static_cast<std::uint32_t>(size);
    }
    // In a word area a bit number and BOOL need each other: D5.3 must be BOOL, and BOOL without a
    // bit is refused.
    if (e.bit != 0xFF)
        return bitType && e.bit <= 15;
    if (bitType)
        return false;
    // Such a counter holds 32 bits in one entry, so even the last one is valid as DINT without a
    // following word.
    if (e.area == CElemAddr::CV && e.index >= kFirst32BitCounter)
        return true;
    return e.index + static_cast<std::uint32_t>(CElemAddr::WordCount(e.dataType)) <= static_cast<std::uint32_t>(size);
}

bool CNxMemory::Read(const WireElem& e, std::uint32_t& raw) const
{
    if (!IsValid(e))
        return false;
    const int i = static_cast<int>(e.index);
    if (IsBitArea(e.area)) {
        if (e.dataType == emGCMDataBool) {
            raw = GetBit(e.area, i) ? 1 : 0;
        } else {
            const int n = GroupSpan(e);
            raw = 0;
            // The lowest index becomes bit 0: with only M10 and M12 on, K2M10 reads as 5.
            for (int k = 0; k < n; ++k)
                raw |= static_cast<std::uint32_t>(GetBit(e.area, i + k)) << k;
        }
        return true;
    }
    if (e.bit != 0xFF) {
        raw = (GetWord(e.area, i) >> e.bit) & 1u;
        return true;
    }
    if (e.area == CElemAddr::CV && e.index >= kFirst32BitCounter && e.index < cv32.size()) {
        // A 16-bit read gets the low half only.
        raw = CElemAddr::WordCount(e.dataType) == 2 ? cv32[e.index] : (cv32[e.index] & 0xFFFFu);
        return true;
    }
    // A 32-bit value lies low word first: 0x00012345 in D10 is 0x2345 in D10 and 1 in D11.
    raw = GetWord(e.area, i);
    if (CElemAddr::WordCount(e.dataType) == 2)
        raw |= static_cast<std::uint32_t>(GetWord(e.area, i + 1)) << 16;
    return true;
}

bool CNxMemory::Write(const WireElem& e, std::uint32_t raw)
{
    if (!IsValid(e))
        return false;
    const int i = static_cast<int>(e.index);
    if (IsBitArea(e.area)) {
        if (e.dataType == emGCMDataBool) {
            SetBit(e.area, i, raw != 0);
        } else {
            const int n = GroupSpan(e);
            // Bits of raw beyond the span are dropped: 0x1FF written to K2M10 turns on its 8 bits
            // and leaves M18 alone.
            for (int k = 0; k < n; ++k)
                SetBit(e.area, i + k, (raw >> k) & 1u);
        }
        return true;
    }
    if (e.bit != 0xFF) {
        // The word is read first so that its other 15 bits survive.
        std::uint16_t w = GetWord(e.area, i);
        w = raw ? static_cast<std::uint16_t>(w | (1u << e.bit)) : static_cast<std::uint16_t>(w & ~(1u << e.bit));
        SetWord(e.area, i, w);
        return true;
    }
    if (e.area == CElemAddr::CV && e.index >= kFirst32BitCounter && e.index < cv32.size()) {
        // A 16-bit write is sign-extended, so 0xFFFF stores -1 in all 32 bits, not 65535.
        cv32[e.index] = CElemAddr::WordCount(e.dataType) == 2 ? raw : static_cast<std::uint32_t>(static_cast<std::int16_t>(raw));
        return true;
    }
    SetWord(e.area, i, static_cast<std::uint16_t>(raw));
    if (CElemAddr::WordCount(e.dataType) == 2)
        SetWord(e.area, i + 1, static_cast<std::uint16_t>(raw >> 16));
    return true;
}

void CNxMemory::ClearValues(bool includeRetained)
{
    for (int a = 1; a < CElemAddr::AreaCount; ++a) {
        // SM and SD keep their values even when retained areas are included.
        if (a == CElemAddr::SM || a == CElemAddr::SD)
            continue;
        if (!includeRetained && (a == CElemAddr::D || a == CElemAddr::R))
            continue;
        // One of the two fills finds an empty array. The sizes set by Init remain.
        std::fill(bits[a].begin(), bits[a].end(), 0);
        std::fill(words[a].begin(), words[a].end(), 0);
    }
    std::fill(cv32.begin(), cv32.end(), 0);
}
