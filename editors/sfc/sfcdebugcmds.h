#pragma once
// The chart's monitoring commands: write, force and unforce of the selected steps, unforce all,
// read all forced and "add to monitor table". Only steps are written, forced and watched;
// transitions, jumps, resets, ladder blocks and lines are skipped. The rules are plain functions of
// the view's monitor state, the document and the selection, so the view only passes them on.
#include "extlib/gorlen/sfcdata.h"
#include "platform/core/wintypes.h"

class CForceTable;
class CSFCDoc;
class CSoftAddrMap;
class QWidget;

struct tagSFCDebugState {
    int monitorState = 0;  // 1 while the view shows monitoring
    bool isProtected = false;
};

// Whether the view offers the command (ID_DEBUG_WRITE … ID_DEBUG_READ_ALL_FORCED, the add-to-table
// range); false for any other command.
bool g_SFCDebugCommandEnabled(UINT id, const tagSFCDebugState& state, const CSFCDoc& doc, const CSFCElemList& selection,
                              const CForceTable* forces);
// The records the write (one step), force (every selected step) or unforce (the forced selected
// steps) dialog gets, keyed "0", "1", … in selection order.
void g_SFCDebugRecords(UINT id, const CSFCDoc& doc, const CSFCElemList& selection, const CForceTable* forces, CSoftAddrMap& out);
// Runs an enabled command with the main window's force table and dialogs; false for a command
// that is not one of these.
bool g_RunSFCDebugCommand(UINT id, const tagSFCDebugState& state, const CSFCDoc& doc, const CSFCElemList& selection,
                          QWidget* parent);
