#pragma once
// The watch list by difference (link version 2, docs/protocol.md): the edit that turns the list
// the controller holds into a new one, elements in their short form, and the packed answer of a
// watch read. Both ends use these, the library to build requests, the controller to apply them.
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/records.h"
#include <cstdint>
#include <vector>

namespace tavrin {

// "Whatever the controller holds": an edit with this base count replaces the whole list.
constexpr std::uint16_t kWatchReplaceAll = 0xFFFF;

struct WatchRun {
    std::uint16_t first = 0;
    std::uint16_t count = 0;
};

// u16 base count, u16 r, r x (u16 first, u16 count) removed runs (ascending, apart, inside the
// list), u16 a, a x short element appended.
struct WatchEdit {
    std::uint16_t baseCount = 0;
    std::vector<WatchRun> removed;
    std::vector<WireElem> added;
};

bool SameElem(const WireElem& a, const WireElem& b);

// Short form of the elements of one request: u8 head (bits 0-3 area, 15: a u8 area follows;
// bits 4-6 data type: 0 BOOL, 1 WORD, 2 INT, 3 DWORD, 4 DINT, 5 REAL, 6 BYTE, 7 another; bit 7:
// a bit number follows), [u8 area], the index as the difference from the index of the element
// before it of the same area in the request (the first of an area: from 0), zigzag-coded
// (0, -1, 1, -2, ... as 0, 1, 2, 3, ...) in LEB128 (7 bits a byte, low first, at most 5 bytes),
// [u8 bit], [u8 data type when the code is 7].
class CShortElemCoder {
public:
    void Write(PayloadWriter& w, const WireElem& e);
    bool Read(PayloadReader& rd, WireElem& e);

private:
    std::uint32_t m_last[256] = {};
};

void EncodeWatchEdit(PayloadWriter& w, const WatchEdit& edit);
// Refuses more than maxAdded elements.
bool DecodeWatchEdit(PayloadReader& rd, WatchEdit& edit, std::size_t maxAdded);
// Applies the edit to the list; false (list untouched) when the base count is not the list's,
// the runs are out of order or outside it, or the result would exceed maxCount.
bool ApplyWatchEdit(std::vector<WireElem>& list, const WatchEdit& edit, std::size_t maxCount);

// The edit from the list held to the wanted one: elements both lists hold stay where they are,
// the others are removed or appended. held[i] of the result is the position in the new
// controller list of wanted[i].
WatchEdit MakeWatchEdit(const std::vector<WireElem>& held, const std::vector<WireElem>& wanted, std::vector<WireElem>& result,
                        std::vector<std::uint32_t>& positionOf);

// Packed answer of a watch read, values in list order: u16 n, u8 flags (bit 0: every element is
// valid and no valid flags follow), valid flags (one bit each, lowest bit first, ceil(n/8)
// bytes), the values of the valid BOOL elements one bit each (ceil(b/8) bytes), then the values
// of the other valid elements (BYTE 1 byte, WORD and INT 2, others 4), then the forced elements
// as in the unpacked answer.
void EncodePackedValues(PayloadWriter& w, const std::vector<WireElem>& list, const std::vector<WatchValue>& values,
                        const std::vector<WireElemValue>& forced);
// The list gives the data types; the answer must hold exactly its count.
bool DecodePackedValues(PayloadReader& rd, const std::vector<WireElem>& list, std::vector<WatchValue>& values,
                        std::vector<WireElemValue>& forced);

}  // namespace tavrin
