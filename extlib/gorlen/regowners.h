#pragma once
// Which D registers the configurations of the system block map, and to whom. A register is one
// place for one value of the controller: the Modbus link tables (COM1, COM2 and the Modbus TCP
// slaves) fill or send their buffers there, the CANopen network keeps its PDOs' data and its node
// states there (or the older network its objects), the EtherCAT slaves' I/O mapping and the motion
// axes' process data lie there. Two owners of one register overwrite or misread each other's value.
//
// This is the one rule of those owners: the CANopen configuration hands out its registers around
// the others' (g_RegistersBeside), and the compile names every register two owners share
// (g_FindRegisterClashes). The owners are the configurations the model has, as the cross reference
// lists them.
#include "extlib/fieldbus/canopencfg.h"

#include <QString>
#include <vector>

class CDataManageCenter;
struct tagSysBlockInfo;

// The configurations a model has (its capabilities).
struct tagRegOwnerScope {
    bool bCom2 = true;        // SelfHasCom2
    bool bModbusTcp = true;   // EthernetSurport
    bool bEtherCAT = true;    // MotionSupport
    int nCanopen = 2;         // CanOnMain: 1 the older network, 2 the newer, else none
    static tagRegOwnerScope Of(const CDataManageCenter& center);
};

// A run of registers one owner maps.
struct tagRegSpan {
    enum Source : int { emModbus, emCanopen, emEtherCAT, emAxis };
    Source source = emModbus;
    QString strOwner;   // as the user finds the owner: "Modbus COM1", "CANopen (2) e35", "EtherCAT 1 - QB16"
    int nFirst = 0, nLast = 0;
};

// Every run of D registers the system block's configurations map, in the order: Modbus, CANopen,
// EtherCAT, motion axes.
std::vector<tagRegSpan> g_DRegisterSpans(const tagSysBlockInfo& info, const tagRegOwnerScope& scope);

// The registers owners of other sources than `source` hold.
canopen::CRegisterSet g_RegistersBeside(const std::vector<tagRegSpan>& spans, tagRegSpan::Source source);

// Registers first .. last that two owners both map.
struct tagRegClash {
    int nFirst = 0, nLast = 0;
    QString strOwnerA, strOwnerB;   // in the order of g_DRegisterSpans
    bool operator==(const tagRegClash&) const = default;
};
// Every clash, each run of registers shared by the same two owners once, by first register.
std::vector<tagRegClash> g_FindRegisterClashes(const std::vector<tagRegSpan>& spans);
// "D200" or "D200-D210".
QString g_RegisterRunText(int first, int last);
