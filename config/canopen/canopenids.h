/*
 * Gives names to the string-table numbers used by the CANopen user interface, and makes those
 * names usable without a qualifier wherever the header is included.
 */
#pragma once
// The string-table ids the CANopen sheets and dialogs show.
#include "platform/core/wintypes.h"

namespace canopenids {
// The enum is unscoped with a fixed underlying type, so an id converts to UINT without a cast.
// Each value is written out because the numbers have gaps; a new entry must not rely on counting
// up.
enum : UINT {
    kIdsRange = 62828,
    kIdsDownloadCol = 62925,
    kIdsOk = 63006,
    kIdsCancel = 63218,
    kIdsUnsupported = 63332,
    kIdsMaximum = 63450,
    kIdsName = 64275,
    kIdsIndex = 64276,
    kIdsSubIndex = 64277,
    kIdsBitLength = 64278,
    kIdsObjType = 64280,
    kIdsNumberCol = 64283,
    kIdsValueCol = 64284,
    kIdsObjAccess = 64286,
    kIdsObjDefault = 64287,
    kIdsMasterCaption = 64300,
    kIdsSlaveCaption = 64302,
    kIdsNodeExists = 64303,
    kIdsSwitchSync = 64304,
    kIdsConsume = 64305,
    kIdsConsumerNode = 64306,
    kIdsConsumerTimeCol = 64307,
    kIdsConsumerRepeat = 64308,
    kIdsConsumerTime = 64309,
    kIdsAddress = 64310,
    kIdsTransCol = 64311,
    kIdsPdoTooLong = 64312,
    kIdsCyclicSync = 64313,
    kIdsRtrOnly = 64314,
    kIdsMaker = 64315,
    kIdsProfile = 64316,
    kIdsAcyclicSync = 64317,
    kIdsDeviceName = 64318,
    kIdsReassign = 64319,
    kIdsBelowStart = 64320,
    kIdsAdd = 64365,
    kIdsModify = 64366,
};
}  // namespace canopenids

using namespace canopenids;
