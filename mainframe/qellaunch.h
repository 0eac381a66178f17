#pragma once
// Tools command 33119: the temperature-module wizard plug-in (libqel.so in the plug-in folder),
// run after the checks that keep it from fighting the environment over the link or over the
// controller's N:N exchange area.
#include <QString>
#include <functional>

class CCrossRefData;
class IPluginServices;
struct tagSysBlockInfo;

// The first element of the project that lies in the N:N exchange area of the temperature modules
// (D7500-D7755, M1400-M1911) when COM1 runs N:N as station 0 with refresh mode 16; empty when
// none does or the port is set up otherwise.
QString g_QelExchangeAreaConflict(const tagSysBlockInfo& info, const CCrossRefData& xref);

// The steps of the command after the checks of the environment: loads the plug-in by absolute
// path from pluginFolder, refuses a model without temperature-module support (63307) and runs
// the wizard. A library or entry that cannot be loaded is told. True when the wizard ran.
bool g_RunQelWizard(const QString& pluginFolder, int supportVarn, IPluginServices& services);
