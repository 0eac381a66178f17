#pragma once
// The main window's command table: every command the frame serves, with the rule that enables
// or checks its menu items and toolbar buttons. Rules are plain functions of the frame state, so
// the table is exercised without windows; the frame fills the state from its flags, the open
// project and the active child window.
#include "platform/core/commands.h"
#include <QSet>
#include <vector>

struct tagFrameState {
    bool projectOpen = false;
    bool monitoring = false;
    bool onlineModify = false;
    int pendingTask = 0;
    int interfaceType = 0;       // EnumInterfaceType of the PC link
    int menuEVCUPRG = 0;         // capabilities of the open project's model
    int supportVarn = 0;
    // The active child window and its document.
    bool activeChild = false;
    bool activeDoc = false;
    int activeDocType = 9;       // CChildFrame::GetDocumentType
    bool hostedBySFC = false;    // a ladder that belongs to an SFC program
    bool unprotected = false;    // IsActiveFileUnprotected
    int activePOUKind = 3;       // EnumPOUKind of the active file record
    bool activeDocHasPath = false;
    int activeViewKind = 0;      // EnumActiveViewKind
    // Display state.
    bool insertMode = true;
    int zoomScale = 100;
    QSet<UINT> visibleBars;      // toolbars and panes shown, by control id
    QSet<UINT> userToolbars;     // user toolbars that exist (32793-32802)
    UINT appLook = 0;
    // What the tab groups allow for the active window (new horizontal or vertical group, move to
    // the next or previous group).
    bool tabNewHorz = false, tabNewVert = false, tabNext = false, tabPrev = false;
};

enum EnumActiveViewKind { emViewOther = 0, emViewLadder = 1, emViewIL = 2, emViewDataBlock = 3, emViewChart = 4 };

enum class EFrameRule {
    None,            // no update rule: enabled whenever a handler exists
    Always,
    Project,
    Idle,
    IdleProject,
    NotMonitoring,
    NoTask,
    Offline,
    Serial,
    ModelA,
    ModelB,
    Unprotected,
    ChangeType,      // project, no task, no online modification, not monitoring
    CloseProject,    // project, no task, neither monitoring nor online modification
    ImportPrograms,  // not online modify, not monitoring, project
    Download,
    ProjectNotMonitoring,
    Monitor,
    OnlineModify,
    Compile,
    ConvertIL,
    ConvertLD,
    ConvertSFC,
    BarVisible,      // checked while the toolbar or pane is shown
    UserToolbar,
    AppLook,
    Symbol,          // the item is taken out of every menu
    ZoomRadio,
    ZoomCombo,
    InsertToggle,
    InsertPane,
    CloseOthers,
    OpenFolder,
    Qel,
    FaultPane,
    TabGroup,        // enabled when the tab groups allow it for the active window
};

// Applies a rule to one command's UI state. Rules that leave an item as it is do not touch ui.
void g_ApplyFrameRule(EFrameRule rule, const tagFrameState& state, CCmdUI& ui);

// Zoom steps of commands 32874-32880 and of the zoom combo: index i stands for 50 + 25 i.
int g_ZoomPercentOfCommand(UINT id);   // 100 for any other id
int g_ZoomPercentOfIndex(int index);   // 100 for an index outside 0..6
int g_ZoomIndexOfPercent(int percent); // -1 for a value that is no zoom step

// Who handles a command of the frame's menus. Every id has exactly one handler in the routing
// chain: the frame's own commands, the framework commands of the application object, and the
// commands whose function is not built yet, which the frame answers with "not available" until
// their owner takes them (the entry then changes to the new owner).
enum class ECmdOwner {
    Frame,
    Application,
    NotBuilt,
};

struct tagFrameCommand {
    UINT id;
    EFrameRule rule;     // registered by the frame whoever handles the command
    ECmdOwner owner;
};

// Every command of the frame's menus, in menu order.
const std::vector<tagFrameCommand>& g_FrameCommandTable();
const tagFrameCommand* g_FindFrameCommand(UINT id);

// Where the find sheet goes from its stored position (0xFFFF in either key: the default place,
// false). A position at or beyond the screen's right or bottom edge less 10 pixels is pulled
// in so the whole sheet shows.
bool g_FindSheetPosition(int storedX, int storedY, int sheetWidth, int sheetHeight, int screenWidth, int screenHeight,
                         int& x, int& y);
