#pragma once
// Instruction names in their two forms: the description form the model descriptions key by
// (comparison signs as digits: "=" 0, "<" 1, ">" 2, e.g. "LD20") and the display form the user
// sees ("LD>=").
#include <QString>

enum EnumConvDirect : int { emConvToDesc = 0, emConvToDisplay = 1 };

// Direction 1 turns the digits of a comparison instruction (LD, AND or OR, optionally followed
// by D, then one or two of the digits 0-2) into signs; other names are returned unchanged.
// Direction 0 gives the description form (upper case, signs as digits).
QString g_fConvertString(const QString& name, int direction);
