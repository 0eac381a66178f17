#pragma once
// The two instruction-list subprograms of a pulse-output configuration: the parameter
// subprogram writes the envelope table and the motor limits into D registers from the start
// element on, the execution subprogram runs PLS over that table.
#include "plugins/api/guideapi.h"
#include "plugins/ferrik/ptoconfig.h"

struct tagPTOPrograms {
    QStringList paramLines;
    QStringList execLines;
};

// The lines of both subprograms, in the language of the guide's tables (only the comments
// differ). A comment block gives one line per line of its text; each subprogram ends in SRET.
tagPTOPrograms g_GeneratePTO(const tagPTOConfig& config);

// Stores both subprograms under the configuration's names in the result (an entry of either
// name is replaced); false, nothing written, when a pointer is null.
bool g_GeneratePTO(tagGuideResult* result, const tagPTOConfig* config);
