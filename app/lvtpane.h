#pragma once
// The local-variable pane above a program view, as the program documents and the child frame
// drive it. The pane itself belongs to a higher module (the tables); it is found among a
// document's views by this interface.
#include "platform/core/wintypes.h"

class CLVTList;

class ILVTPane {
public:
    virtual ~ILVTPane() = default;
    // Shows the given list (null: none); the pane never owns it. No refill.
    virtual void SetLVTList(CLVTList* list) = 0;
    // The program kind of the document's project record: only subroutines have parameters.
    virtual void SetPOUKind(int kind) = 0;
    // While nonzero the pane refuses every edit.
    virtual void SetOnlineModify(int on) = 0;
    // A protected program, or a ladder that shows a copy of its chart's list: read-only.
    virtual void SetProtected(BOOL on) = 0;
    // Reloads the grid from the list.
    virtual void FillGrid() = 0;
};
