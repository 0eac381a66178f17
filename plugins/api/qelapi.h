#pragma once
// The temperature-module wizard plug-in (libqel.so): a plug-in of quilletplugin.h whose metadata
// carries "IID" IQelWizard_iid and "Comments" kQelWizardComments, and which exports two plain C
// functions besides its plug-in object. The host loads it, attaches it with its services, calls
// Instruction on its user-interface thread (the call returns when the wizard window is closed),
// detaches and unloads it.
#define IQelWizard_iid "org.tessaly.quillet.QelWizard/2"
inline constexpr const char* kQelWizardComments = "Temperature Module Wizard";

// The guide-kind bit of the wizard (4).
using PFN_QelGetGuideID = int (*)();
// Runs the wizard modally; returns 1.
using PFN_QelInstruction = int (*)();
