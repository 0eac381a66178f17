#pragma once
// Memory layout and identity of each simulated controller model. Kept here, apart from the
// model descriptions, so that the simulator runs on its own.
#include "extlib/gorlen/commtypes.h"
#include <QString>
#include <cstdint>

struct NxModel {
    const char* name;
    std::uint16_t code;          // model code of the information record
    std::uint16_t cpuVersion;    // x 100
    std::uint8_t localInputs;
    std::uint8_t localOutputs;
    int size[CElemAddr::AreaCount];  // elements per area, 0 = area absent
    std::uint8_t canOnMain = 0;      // the CAN port: 0 none, 1 the older CANopen, 2 the CANopen master
};

// The model of a name ("NX40") or of a model code ("80"); null when unknown.
const NxModel* g_FindNxModel(const QString& nameOrCode);
const NxModel* g_NxModels(int* count);
