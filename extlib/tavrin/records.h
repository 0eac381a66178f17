#pragma once
// Wire form of the records the library hands out (little-endian, field by field).
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"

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
// A valid calendar time (years 2000..2099).
bool IsValidGCMTime(const tagGCMTime& t);
}
