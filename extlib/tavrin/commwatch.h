#pragma once
// Watch reads and element requests (force, unforce, write) of the library, run on its worker.
#include "extlib/tavrin/communicater.h"
#include <cstdint>

namespace tavrin {
class CCommEngine;

// Registers the buffer's element list with the controller.
long DoWriteWatch(CCommEngine& e, CMonitElemBuffer* buf);
// One watch cycle: registers the list again when it changed or the link is new, then reads
// every value and the forced elements in one request.
long DoReadWatch(CCommEngine& e, CMonitElemBuffer* buf);
// Adds the controller's forced elements to map (when given).
long DoReadForceTable(CCommEngine& e, CSoftAddrMap* map);
// Force, unforce or write (wire command wireCmd): blocking with the caller's maps, or queued
// with WM_FORCE_RESULT (command resultCmd) carrying both maps.
long RunElemOp(std::uint16_t wireCmd, int resultCmd, CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest,
               EnumExecuteMode mode, EnumCommandLevel level);
}  // namespace tavrin
