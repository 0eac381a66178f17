#pragma once
// The cross-reference entries of the configuration: the elements the system block ties to Modbus
// links, fieldbus process data, cams and expansion modules, under pseudo file names instead of
// program file names. They have no program position (row nXrefNoPosition), so the table shows
// "***" for them and cannot open them.
//
// g_BuildConfigCrossRef runs when the project is saved; each configuration adds its line to the
// one table of sources in crossrefconfig.cpp (its pseudo file and the function that lists its
// elements). g_BuildModuleCrossRef runs when the expansion module list is saved and when the
// cross reference is regenerated.
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/sysblockinfo.h"
#include <QString>

class CDataManageCenter;

namespace xref {
inline const QString kFileModbus = QStringLiteral("MODBUS");
inline const QString kFileCANopen = QStringLiteral("CANOPEN");
inline const QString kFileEthernet = QStringLiteral("EtherNet");
inline const QString kFileEtherCAT = QStringLiteral("EtherCAT");
inline const QString kFileCam = QStringLiteral("CAM");
inline const QString kFileModules = QStringLiteral("ExtensionModules");
}  // namespace xref

// One entry without a program position; no element test is made.
void g_AddConfigRef(const QString& elem, const QString& file, const QString& context, CCrossRefData* pXref);
// The entries of one Modbus link table: per row its trigger relay (when the row is started by
// one) and the registers of its buffer (bit functions fill whole 16-bit registers).
void g_AddModbusLinkRefs(const CModLinkArray& table, const QString& file, const QString& context, CCrossRefData* pXref);
// The D register an item of a module entry or channel record names (6 bytes at offset: register
// in the module, value, unused byte, set flag), when its set flag is on.
void g_AddModuleRegisterRef(const QByteArray& record, int offset, const QString& file, const QString& context,
                            CCrossRefData* pXref);
// Rebuilds the entries of every configuration pseudo file from the project's system block.
void g_BuildConfigCrossRef(CDataManageCenter* pCenter, CCrossRefData* pXref);
// Rebuilds the entries of the expansion modules' registers under the pseudo file.
void g_BuildModuleCrossRef(const CSpecModalsMap* pMap, const QString& file, CCrossRefData* pXref);
// The name a module is shown by (form 2: in lists and cross-reference contexts).
QString g_GetSpecModalShowName(const QString& name, int form);
