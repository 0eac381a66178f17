#pragma once
// The instructions of the installed models taken together: a word the bound model does not know
// may be an instruction another model has (the motion instructions of the NX60 typed for an
// NX46), which its refusal says instead of calling it a wrong instruction.
#include <QString>

// Whether an installed model other than `model` has the instruction (any case, display form).
// The configuration folder's model libraries are read once and the answer kept.
bool g_IsInstructionOfAnotherModel(const QString& word, const QString& model);
