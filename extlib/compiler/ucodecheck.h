#pragma once
// What a controller checks of decoded download files before it runs any of them: every
// instruction against the model's instruction description (the mnemonic, where it may stand,
// how many operands, their kinds, data types and index registers, the counters a counting
// instruction takes), every data block line against the model's D and R ranges. The compiler
// writes nothing that fails here; a file that does was damaged or made elsewhere.
#include "extlib/compiler/cmpmodel.h"
#include "extlib/compiler/ucodefile.h"
#include <QString>
#include <cstdint>

struct tagUCodeFault {
    int runError = 0;        // the run error the controller reports (GcmRunInfoCode)
    int program = -1;        // index in PROG; -1 when the fault is not in the code
    std::int32_t step = -1;  // step of the instruction within its program; -1 when none
    QString why;
};

bool g_CheckUCode(const CUCodeImage& code, const CModelTables& model, tagUCodeFault& fault);
bool g_CheckDataBlock(const CDataBlockImage& block, const CModelTables& model, tagUCodeFault& fault);
