#pragma once
// The instruction descriptions and element ranges of a model, read once per process from the
// model library in the installation's configuration folder. The simulator checks every program
// against them before it runs any of it (extlib/compiler/ucodecheck.h).
#include "sim/memory/nxmodel.h"
#include <QString>

class CModelTables;

// The tables of the model; null with the reason when its library cannot be read. They live
// until the process ends.
const CModelTables* g_NxModelTables(const NxModel& model, QString* error = nullptr);
