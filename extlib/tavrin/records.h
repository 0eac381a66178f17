#pragma once
// Wire form of the records both ends exchange (little-endian, field by field): the records the
// library hands out, and the element lists of watching, forcing and writing.
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"
#include <vector>

namespace tavrin {
void EncodeGCMInfo(PayloadWriter& w, const tagGCMInfo& r);
bool DecodeGCMInfo(PayloadReader& rd, tagGCMInfo& r);
void EncodeMDIInfo(PayloadWriter& w, const tagMDIInfo& r);
bool DecodeMDIInfo(PayloadReader& rd, tagMDIInfo& r);
void EncodeGCMTime(PayloadWriter& w, const tagGCMTime& r);
bool DecodeGCMTime(PayloadReader& rd, tagGCMTime& r);
void EncodeErrorInfo(PayloadWriter& w, const tagErrorInfo& r);
bool DecodeErrorInfo(PayloadReader& rd, tagErrorInfo& r);
void EncodeProgramCheck(PayloadWriter& w, const tagProgramCheck& r);
bool DecodeProgramCheck(PayloadReader& rd, tagProgramCheck& r);
// The answer of kCmdStoredFiles: u8 n, n x (u16 transfer code, u8 held, u32 size, u32 CRC-32).
// Decoding refuses more than kMaxStoredFiles records and anything after them.
constexpr std::size_t kMaxStoredFiles = 16;
void EncodeStoredFiles(PayloadWriter& w, const QVector<tagStoredFile>& files);
bool DecodeStoredFiles(PayloadReader& rd, QVector<tagStoredFile>& files);
// A valid calendar time (years 2000..2099).
bool IsValidGCMTime(const tagGCMTime& t);

// An element with a raw value: forced elements, and the items of force/unforce/write requests.
struct WireElemValue {
    WireElem elem;
    std::uint32_t raw = 0;
};
// One value of a watch read: valid is false for an element outside the controller's memory.
struct WatchValue {
    bool valid = false;
    std::uint32_t raw = 0;
};

// u16 n, n elements (the watch list). Decoding refuses more than maxCount elements.
void EncodeElemList(PayloadWriter& w, const std::vector<WireElem>& list);
bool DecodeElemList(PayloadReader& rd, std::vector<WireElem>& list, std::size_t maxCount);
// u16 n, n x (element, u32 value): the force table, and force/unforce/write requests.
void EncodeElemValues(PayloadWriter& w, const std::vector<WireElemValue>& list);
bool DecodeElemValues(PayloadReader& rd, std::vector<WireElemValue>& list, std::size_t maxCount);
// The answer of a watch read: u16 n, n x (u8 valid, u32 value), then the forced elements.
void EncodeWatchValues(PayloadWriter& w, const std::vector<WatchValue>& values, const std::vector<WireElemValue>& forced);
bool DecodeWatchValues(PayloadReader& rd, std::vector<WatchValue>& values, std::vector<WireElemValue>& forced);
// The answer of force/unforce/write: u16 n, n x u8 element status (ElemStatus).
void EncodeElemStatus(PayloadWriter& w, const std::vector<std::uint8_t>& status);
bool DecodeElemStatus(PayloadReader& rd, std::vector<std::uint8_t>& status);
}
