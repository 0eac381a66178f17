#pragma once
// Tying configured slaves to their descriptions: finding the file that describes a slave's
// device, building the description record, merging the description's PDOs into the slave's
// without losing the user's settings, and filling a new slave from its device.
#include "extlib/fieldbus/esilibrary.h"
#include "extlib/fieldbus/ethercatcfg.h"

// A new slave's settings from its device: clock settings from the first operation mode, the
// PDOs as the description assigns them, the default module of every slot with what it brings,
// and the description's start-up commands. The identity part is left as it is.
void g_FillNewSlave(tagEtherCATSlave& slave, const tagEsiDevice& device);
// Refreshes what a configured slave keeps from its description (identity, module types,
// start-up commands); the user's settings stay. The node name and file name stay too.
void g_RefreshSlaveFromDevice(tagEtherCATSlave& slave, const tagEsiDevice& device);
// The description record of a device (everything but the identity part, which the caller sets):
// clock mode texts, PDO lists and dictionary; for a modular device the dictionaries of the module
// types placed in the slave's slots are added where the description has no object of that index.
void g_FillDescription(tagEtherCATCfg& desc, const tagEsiDevice& device, const tagEtherCATSlave* slave = nullptr);

// The first file of the library describing the slave's device (vendor id, product code and
// revision, where the slave has one): the slave takes the file's identity and name. False (the
// slave unchanged) when no file describes that revision.
bool g_FindSlaveEsiFile(tagEtherCATSlave& slave, const CEsiLibrary& library);
// Makes sure the slave names a readable description file of the library (searching when its
// file is missing, or its stored name is not a plain file name of the folder); with reload the
// slave is refreshed from the file. False when no file describes the device.
bool g_CheckSlaveEsiFile(tagEtherCATSlave& slave, bool reload, const CEsiLibrary& library);
// What a project does with each slave when it opens: a slave whose file the library still has is
// refreshed from it; one whose file is gone is linked to another file that describes its device (of
// its revision) and refreshed from that; one no file describes keeps what the project saved, its
// file name included.
// True when the slave was refreshed.
bool g_RefreshSlaveAtLoad(tagEtherCATSlave& slave, const CEsiLibrary& library);
// Checks the slave's file and fills the description record from it (identity included).
bool g_LoadSlaveDescription(tagEtherCATCfg& desc, tagEtherCATSlave& slave, const CEsiLibrary& library);
// Rebuilds the slave's PDO lists: the description's PDOs (the device's, then those of the slot
// modules in slot order), each replaced by the user's PDO of the same index where the old list
// has one (the first occurrence takes it; a PDO the description lost is dropped).
void g_MergeSlavePdos(const tagEtherCATCfg& desc, tagEtherCATSlave& slave);
