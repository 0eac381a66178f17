#pragma once
// The wizards of the cut instructions (MC_RotaryCut, MC_ChasingCut) as the program editors run
// them on an instruction: the ladder on its element, the instruction list on its line.
#include <QString>

// The instruction code of the wizard that edits this mnemonic (61911 or 61912); 0 for any other.
int g_CutWizardCode(const QString& mnemonic);
// Runs the wizard of the instruction text; true with the rewritten text in result when the user
// confirmed it. A mnemonic without a wizard does nothing; a missing wizard says so.
bool g_RunCutWizardOn(const QString& instructionText, bool readOnly, QString& result);
