#pragma once
// The element kinds a channel dialog offers for one controller model, taken from the model's
// description (the installed model libraries), so that the monitors offer what the controller
// has and no second table of ranges can drift from it.
#include "tools/monitorcore/monitorkit.h"
#include <QString>
#include <vector>

// Of the program's kinds (g_CorvelElemKinds, g_DravinElemKinds: letters, data types, list order),
// those the model describes, each with the model's largest address and number base. An empty or
// unknown model name gives the kinds of every installed model (each letter with the largest
// range any model has); with no model description readable at all, the program's kinds.
std::vector<tagElemKind> g_ModelElemKinds(const std::vector<tagElemKind>& programKinds, const QString& model);
// Whether a model description of this name is installed.
bool g_IsKnownModel(const QString& model);
// The name of the installed model with this code ("NX46" for 90); empty when none has it.
QString g_ModelNameOfCode(int code);
