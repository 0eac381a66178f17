#pragma once
// The theoretical bus load of a CANopen network's synchronous PDOs: what the bus monitor shows
// beside the measured load, and what the simulated master reports as its load.
#include "extlib/fieldbus/canopencfg.h"
#include <optional>

namespace canopen {
// Bit rate of a baud index of the record (0 1000 .. 8 10 kbit/s); any other index runs at 1000.
int BitRateKbit(int baudIndex);
// Bits the synchronous PDOs of the slaves put on the bus in one SYNC period: each enabled PDO
// with a mapping and a transmission type of at most 240 counts its mapped bits and 59 bits of
// frame; acyclic and event-driven PDOs (241..255) count nothing.
int SyncPdoBits(const CanopenData& network);
// Load in percent of one SYNC period: the PDOs' bits and the SYNC frame (49 bits, or 54 bits
// with no PDO at all) over the period's bits. 0 when the master produces no SYNC; nullopt for
// a SYNC period of 0, which gives no finite load.
std::optional<float> SyncLoadPercent(const CanopenData& network);
}  // namespace canopen
