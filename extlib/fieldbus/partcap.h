#pragma once
// The caps of the system block's stored form, one for each: a part (an embedded record: the
// EtherCAT configuration, the CANopen records of both generations, the motion slaves, the cams,
// each CANopen module's record) and the whole record. The system block's writer refuses to store
// more, and its reader and every record reader it holds take exactly as much, so that nothing is
// saved that the next open refuses. docs/sysblock.md tells how they were sized.
#include <QtGlobal>

namespace sysblockcap {
// The generated worst case of a part is 64 modular EtherCAT couplers, each keeping the
// description of the 150 module types its device offers: 116.8 MB (extlib/fieldbus/tests/
// largeconfig.h); 62 CANopen slaves with 2 500 start-up SDOs each take 13.0 MB.
constexpr qint64 kMaxPartBytes = 128ll << 20;
// Both fieldbuses at their worst with every other part: the whole record.
constexpr qint64 kMaxRecordBytes = 192ll << 20;
}  // namespace sysblockcap
