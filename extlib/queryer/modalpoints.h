#pragma once
// The digital points the model's description gives an expansion module ("Inputs", "Outputs"),
// which the special-module queryer's interface does not carry: the controller's information
// record counts them.
#include "extlib/queryer/queryer.h"
#include <QString>

// False when the queryer was not made by this library or names no such module.
bool g_SpecModalPoints(ISpecModalQueryer* queryer, const QString& name, int& inputs, int& outputs);
