#pragma once
// The instruction descriptions and element ranges of a model, read once per process from the
// model library in the installation's configuration folder. The simulator checks every program
// against them before it runs any of it (extlib/compiler/ucodecheck.h).
#include "sim/memory/nxmodel.h"
#include <QByteArray>
#include <QString>
#include <QStringView>

class CModelTables;

// The tables of the model; null with the reason when its library cannot be read. They live
// until the process ends.
const CModelTables* g_NxModelTables(const NxModel& model, QString* error = nullptr);
// The system block file (PLCAPP.SSC as downloaded) of the model's default configuration, the one
// a new project of the model starts with: what a controller holds before its first download
// and after its default configuration is restored. Empty when the description cannot be read.
QByteArray g_NxDefaultSysBlock(const NxModel& model);
// A capability the model's description states ("InOutOnline": it knows the enter and leave
// commands of online modification); 0 when the description cannot be read.
int g_NxModelCapability(const NxModel& model, QStringView key);
// Whether the model has an Ethernet port ("EthernetSurport"); true when its description cannot be
// read, so that nothing is taken away for a description missing.
bool g_NxModelHasEthernet(const NxModel& model);

// What the model's descriptions tell of an expansion module for the controller's information
// record: its code in the model's table of expansion module types (-1 when the table has none
// of that name), and the digital points of a digital module.
struct NxModuleDescription {
    int typeCode = -1;
    int inputs = 0;
    int outputs = 0;
};
NxModuleDescription g_NxDescribeModule(const NxModel& model, const QString& name);
