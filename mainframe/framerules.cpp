/*
 * Works out how each frame command looks, that is enabled, checked, radio-marked or labelled, from
 * a snapshot of the frame's state, and adds the zoom arithmetic and the find sheet's stored
 * position. A constant table pairs command ids with a rule and an owner; g_FindFrameCommand looks
 * an id up in it, and the rule found there goes with a tagFrameState to g_ApplyFrameRule, which
 * writes the outcome into the CCmdUI. The rules only read the snapshot, so one state gives the
 * same result each time. Apart from the table, built on first use, nothing is kept between calls.
 */
#include "mainframe/framerules.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

namespace {
// An open project is not part of this test; rules that need one add projectOpen themselves.
bool Idle(const tagFrameState& s) { return !s.onlineModify && !s.monitoring && s.pendingTask == 0; }
// Types 0, 1 and 2 are the ones the three convert rules mark as already shown, in the order IL,
// LD, SFC.
bool IsProgram(int type) { return type == 0 || type == 1 || type == 2; }
// The chart view is left out, so both insert rules treat it as a view without an insert mode.
bool InsertView(const tagFrameState& s)
{
    return s.activeViewKind == emViewLadder || s.activeViewKind == emViewIL || s.activeViewKind == emViewDataBlock;
}
}

// The ids must be consecutive in steps of 25 percent: the id two above ID_ZOOM_50 gives 50 + 25 *
// 2 = 100. An id outside the range also gives 100.
int g_ZoomPercentOfCommand(UINT id) { return id >= ID_ZOOM_50 && id <= ID_ZOOM_200 ? 50 + 25 * int(id - ID_ZOOM_50) : 100; }
// Index 0 gives 50 and index 6 gives 200; an index outside that, such as the -1 of
// g_ZoomIndexOfPercent, falls back to 100.
int g_ZoomPercentOfIndex(int index) { return index >= 0 && index <= 6 ? 50 + 25 * index : 100; }
// Inverse of g_ZoomPercentOfIndex for exact steps only: 125 gives (125 - 50) / 25 = 3, while 110
// leaves a remainder of 10 and gives -1.
int g_ZoomIndexOfPercent(int percent)
{
    return percent >= 50 && percent <= 200 && (percent - 50) % 25 == 0 ? (percent - 50) / 25 : -1;
}

// Calls only the CCmdUI setters its rule is about. Whatever a rule does not set keeps the state
// the caller passed in, so a missing Enable call is not the same as Enable(false).
void g_ApplyFrameRule(EFrameRule rule, const tagFrameState& s, CCmdUI& ui)
{
    switch (rule) {
    case EFrameRule::None: break;
    case EFrameRule::Always: ui.Enable(true); break;
    case EFrameRule::Project: ui.Enable(s.projectOpen); break;
    case EFrameRule::Idle: ui.Enable(Idle(s)); break;
    case EFrameRule::IdleProject: ui.Enable(Idle(s) && s.projectOpen); break;
    case EFrameRule::NotMonitoring: ui.Enable(!s.monitoring); break;
    case EFrameRule::NoTask: ui.Enable(s.pendingTask == 0); break;
    // Unlike IdleProject, this does not look at onlineModify.
    case EFrameRule::Offline: ui.Enable(s.projectOpen && s.pendingTask == 0 && !s.monitoring); break;
    case EFrameRule::Serial: ui.Enable(s.interfaceType == 0); break;
    // ModelA and ModelB are both enabled while no project is open; with one open, menuEVCUPRG
    // enables exactly one of the two.
    case EFrameRule::ModelA: ui.Enable(!s.projectOpen || s.menuEVCUPRG != 0); break;
    case EFrameRule::ModelB: ui.Enable(!s.projectOpen || s.menuEVCUPRG == 0); break;
    case EFrameRule::Unprotected: ui.Enable(s.unprotected); break;
    case EFrameRule::ChangeType: ui.Enable(Idle(s) && s.projectOpen); break;
    case EFrameRule::CloseProject: ui.Enable(Idle(s) && s.projectOpen); break;
    // A pending task does not disable the import, which is where this differs from IdleProject.
    case EFrameRule::ImportPrograms: ui.Enable(!s.onlineModify && !s.monitoring && s.projectOpen); break;
    // Monitoring blocks the download only outside online modification: with both flags set the
    // middle term is !(true && false), so it passes.
    case EFrameRule::Download:
        // During online modification the download sends the program alone, also while monitoring.
        ui.Enable(s.pendingTask == 0 && !(s.monitoring && !s.onlineModify) && s.projectOpen);
        break;
    case EFrameRule::ProjectNotMonitoring: ui.Enable(s.projectOpen && !s.monitoring); break;
    case EFrameRule::Monitor:
        // The monitoring flag affects the check mark only, so the command stays available to end
        // monitoring.
        ui.Enable(s.projectOpen && s.pendingTask == 0);
        ui.SetCheck(s.monitoring ? 1 : 0);
        break;
    case EFrameRule::OnlineModify:
        // Entered from a program; left from any window, as the data block's notice tells.
        ui.Enable(s.pendingTask == 0 && (s.onlineModify || (s.activeChild && IsProgram(s.activeDocType))));
        ui.SetCheck(s.onlineModify ? 1 : 0);
        break;
    case EFrameRule::Compile:
        // Document type 4 is accepted here in addition to the program types, although IsProgram
        // rejects it.
        ui.Enable(s.activeChild && s.pendingTask == 0 && !s.monitoring && s.projectOpen && s.activeDoc &&
                  (IsProgram(s.activeDocType) || s.activeDocType == 4));
        break;
    case EFrameRule::ConvertIL:
        // When the active document already has the target type, only the radio mark is set and the
        // enabled state is left alone. The two other convert rules follow the same pattern.
        if (s.activeDocType == 0 && s.activeChild) {
            ui.SetRadio(true);
        } else {
            ui.SetRadio(false);
            // The last term refuses only a type 1 document that is hosted by an SFC; for other
            // types hostedBySFC has no effect.
            ui.Enable(!s.monitoring && s.unprotected && s.activeChild && s.pendingTask == 0 &&
                      (s.activeDocType != 1 || !s.hostedBySFC));
        }
        break;
    case EFrameRule::ConvertLD:
        if (s.activeDocType == 1 && s.activeChild) {
            ui.SetRadio(true);
        } else {
            ui.SetRadio(false);
            // The same conditions as for IL in negated form, but without the test for an SFC host.
            ui.Enable(!(s.monitoring || !s.unprotected || !s.activeChild || s.pendingTask != 0));
        }
        break;
    case EFrameRule::ConvertSFC:
        if (s.activeDocType == 2 && s.activeChild) {
            ui.SetRadio(true);
        } else {
            ui.SetRadio(false);
            // Beyond the common conditions, the active program's activePOUKind must be 0.
            ui.Enable(!s.monitoring && s.unprotected && s.activeChild && s.pendingTask == 0 && s.activePOUKind == 0);
        }
        break;
    // The command id is itself the key in visibleBars, so a bar has to be recorded there under the
    // id of its command.
    case EFrameRule::BarVisible: ui.SetCheck(s.visibleBars.contains(ui.m_nID) ? 1 : 0); break;
    case EFrameRule::UserToolbar:
        // Availability and visibility come from separate sets: a toolbar can exist in userToolbars
        // and still be unchecked because it is hidden.
        ui.Enable(s.userToolbars.contains(ui.m_nID));
        ui.SetCheck(s.visibleBars.contains(ui.m_nID) ? 1 : 0);
        break;
    case EFrameRule::AppLook: ui.SetRadio(s.appLook == ui.m_nID); break;
    case EFrameRule::Symbol:
        // Symbolic addressing is reached through a customised toolbar only; menus drop the item.
        ui.Enable(true);
        break;
    case EFrameRule::ZoomRadio:
        // Without an active child the zoomScale is not consulted and the radio marks stay as they
        // came.
        if (s.activeChild)
            ui.SetRadio(g_ZoomPercentOfCommand(ui.m_nID) == s.zoomScale);
        break;
    case EFrameRule::ZoomCombo:
        ui.Enable(s.projectOpen && s.activeDoc && (s.activeDocType == 1 || s.activeDocType == 2));
        break;
    case EFrameRule::InsertToggle:
        // Other views are not disabled here, only left untouched, whereas the InsertPane rule
        // below disables its pane for them.
        if (InsertView(s))
            ui.Enable(true);
        break;
    case EFrameRule::InsertPane:
        // A chart has no overwrite mode: its pane stays empty.
        ui.SetText(s.activeViewKind == emViewChart ? QString() : g_LoadString(s.insertMode ? IDS_INSERT : IDS_OVERWRITE));
        ui.Enable(InsertView(s));
        break;
    // Stays enabled even with no document open; the one refusal is a type 1 document hosted by an
    // SFC.
    case EFrameRule::CloseOthers: ui.Enable(!(s.activeDocType == 1 && s.hostedBySFC)); break;
    case EFrameRule::OpenFolder: ui.Enable(s.activeChild && s.activeDocHasPath); break;
    case EFrameRule::Qel: ui.Enable(s.projectOpen && s.supportVarn != 0); break;
    case EFrameRule::FaultPane: ui.Enable(s.monitoring); break;
    case EFrameRule::TabGroup:
        switch (ui.m_nID) {
        case ID_MDI_NEW_HORZ_TAB_GROUP: ui.Enable(s.tabNewHorz); break;
        case ID_MDI_NEW_VERT_TAB_GROUP: ui.Enable(s.tabNewVert); break;
        case ID_MDI_MOVE_TO_NEXT_GROUP: ui.Enable(s.tabNext); break;
        case ID_MDI_MOVE_TO_PREV_GROUP: ui.Enable(s.tabPrev); break;
        // An id outside the four tab group commands keeps its state.
        default: break;
        }
        break;
    }
}

// The table is built once, on the first call, and never changes afterwards, so references and
// entry pointers into it stay valid for the rest of the run.
const std::vector<tagFrameCommand>& g_FrameCommandTable()
{
    using R = EFrameRule;
    // Being constants read by value, these can be used in the lambda below without a capture.
    constexpr ECmdOwner F = ECmdOwner::Frame, A = ECmdOwner::Application;
    // The lambda lets the id ranges be appended with loops before the result is fixed as const.
    static const std::vector<tagFrameCommand> table = [] {
        std::vector<tagFrameCommand> t = {
            // File
            {ID_PROJECT_NEW, R::Idle, F}, {ID_PROJECT_OPEN, R::Idle, F}, {ID_PROJECT_SAVE, R::IdleProject, F}, {ID_PROJECT_SAVE_AS, R::IdleProject, F},
            {ID_PROJECT_CLOSE, R::CloseProject, F}, {ID_PROJECT_CHANGE_PLC_TYPE, R::ChangeType, F}, {ID_PROGRAM_EXPORT, R::Project, F},
            {ID_PROGRAM_IMPORT, R::ImportPrograms, F}, {ID_PROJECT_IMPORT, R::Idle, F}, {ID_APP_EXIT, R::NoTask, F},
            // View
            {ID_VIEW_INSTRUCTIONBAR, R::BarVisible, F}, {ID_VIEW_WORKSPACEBAR, R::BarVisible, F}, {ID_VIEW_OUTPUTBAR, R::BarVisible, F},
            {ID_VIEW_TOOLBAR, R::BarVisible, F}, {ID_VIEW_BOOKMARK_TOOLBAR, R::BarVisible, F}, {ID_VIEW_COMPILE_TOOLBAR, R::BarVisible, F},
            {ID_VIEW_PLC_TOOLBAR, R::BarVisible, F}, {ID_VIEW_LD_TOOLBAR, R::BarVisible, F}, {ID_VIEW_SFC_TOOLBAR, R::BarVisible, F},
            {ID_VIEW_ZOOM_TOOLBAR, R::BarVisible, F}, {ID_VIEW_CUSTOMIZE, R::None, F}, {ID_WINDOW_MANAGER, R::None, F},
            {ID_CONVERT_TO_IL, R::ConvertIL, F}, {ID_CONVERT_TO_LD, R::ConvertLD, F}, {ID_CONVERT_TO_SFC, R::ConvertSFC, F},
            {ID_VIEW_SYMBOL, R::Symbol, F}, {ID_VIEW_ZOOM_COMBO, R::ZoomCombo, F}, {ID_VIEW_HIDE_OUTPUT, R::None, F},
            // Edit and window
            {ID_EDIT_FIND, R::Unprotected, F}, {ID_EDIT_REPLACE, R::Unprotected, F}, {ID_EDIT_GOTO, R::Unprotected, F},
            {ID_EDIT_FIND_IN_PROJECT, R::Project, F}, {ID_EDIT_TOGGLE_INSERT, R::InsertToggle, F}, {ID_INDICATOR_OVR, R::InsertPane, F},
            {ID_WINDOW_CLOSE_ALL, R::None, F}, {ID_WINDOW_CLOSE_OTHERS, R::CloseOthers, F}, {ID_FILE_SAVE_ALL, R::None, F}, {ID_WINDOW_OPEN_FOLDER, R::OpenFolder, F},
            {ID_MDI_NEW_HORZ_TAB_GROUP, R::TabGroup, F}, {ID_MDI_NEW_VERT_TAB_GROUP, R::TabGroup, F}, {ID_MDI_MOVE_TO_NEXT_GROUP, R::TabGroup, F}, {ID_MDI_MOVE_TO_PREV_GROUP, R::TabGroup, F},
            {ID_MDI_CANCEL, R::None, F}, {ID_FILE_CLOSE, R::None, F},
            // PLC and debug
            {ID_PLC_RUN, R::None, F}, {ID_PLC_STOP, R::None, F}, {ID_PLC_RESET, R::NotMonitoring, F}, {ID_PLC_COMPILE, R::Compile, F},
            {ID_PLC_COMPILE_ALL, R::Offline, F}, {ID_PLC_UPLOAD, R::Idle, F}, {ID_PLC_DOWNLOAD, R::Download, F},
            {ID_PLC_READ_DATA_BLOCK, R::ProjectNotMonitoring, F}, {ID_PLC_COMPARE, R::IdleProject, F}, {ID_PLC_DOWNLOAD_PASSWORD, R::None, F},
            {ID_PLC_UPLOAD_PASSWORD, R::None, F}, {ID_PLC_CLOCK_PASSWORD, R::None, F}, {ID_PLC_CLEAR_ERRORS, R::None, F}, {ID_PLC_CLEAR_ELEMENTS, R::NotMonitoring, F},
            {ID_PLC_CLEAR_PROGRAM, R::NotMonitoring, F}, {ID_PLC_CLEAR_DATA_BLOCK, R::NotMonitoring, F}, {ID_PLC_FORMAT, R::NotMonitoring, F},
            {ID_PLC_RESTORE_DEFAULTS, R::NotMonitoring, F}, {ID_PLC_INFORMATION, R::Always, F}, {ID_PLC_CLOCK, R::ModelB, F},
            {ID_PACKAGE_GENERATE, R::Offline, F}, {ID_PACKAGE_DOWNLOAD, R::None, F}, {ID_PLC_MONITOR, R::Monitor, F},
            {ID_PLC_ONLINE_MODIFY, R::OnlineModify, F}, {ID_PLC_CURRENT_FAULTS, R::None, F}, {ID_INDICATOR_FAULT, R::FaultPane, F},
            {ID_PLC_FAULT_HISTORY, R::None, F},
            // Tools, link and others
            {ID_TOOLS_INSTRUCTION_WIZARD, R::IdleProject, F}, {ID_TOOLS_TIMING_MONITOR, R::None, F}, {ID_TOOLS_TRAJECTORY_MONITOR, R::None, F}, {ID_TOOLS_POWER_CALCULATOR, R::ModelB, F},
            {ID_CLEAR_LOCAL_PASSWORDS, R::None, F}, {ID_LINK_SETTINGS, R::Idle, F}, {ID_SERIAL_SETTINGS, R::Idle, F}, {ID_LINK_DISCONNECT, R::NoTask, F},
            {ID_MODEM_DIAL, R::Serial, F}, {ID_MODEM_HANGUP, R::Serial, F}, {ID_MODEM_INIT, R::Serial, F}, {ID_PLC_FIRMWARE_UPGRADE, R::None, F},
            {ID_PLC_DOWNLOAD_FPGA, R::None, F}, {ID_PLC_STORAGE_CARD, R::None, F}, {ID_PLC_STORAGE_CARD_PASSWORD, R::None, F}, {ID_PLC_CLEAR_STORAGE_CARD_PASSWORD, R::None, F},
            {ID_INVERTER_CLEAR_ERRORS, R::ModelA, F}, {ID_INVERTER_INFORMATION, R::ModelA, F}, {ID_TOOLS_QEL, R::Qel, F}, {ID_GPRS_CONFIG, R::Always, F},
            {ID_TOOLS_OPTIONS, R::None, F}, {ID_HELP_TOPICS, R::None, F}, {ID_HELP_FINDER, R::None, A}, {ID_HELP, R::None, A},
            {ID_CONTEXT_HELP, R::None, A}, {ID_INDICATOR_MODEM, R::Always, F}, {ID_INDICATOR_PLC_STATE, R::Always, F}, {ID_INDICATOR_VERSION, R::Always, F},
            {ID_INDICATOR_SCAN_TIME, R::Always, F},
        };
        // Both ends of the range are included, so each id needs its own entry for the exact-match
        // lookup to find it.
        for (UINT id = ID_VIEW_USER_TOOLBAR_FIRST; id <= ID_VIEW_USER_TOOLBAR_LAST; ++id)
            t.push_back({id, R::UserToolbar, F});
        for (UINT id = ID_APP_LOOK; id <= ID_APP_LOOK_FLAT; ++id)
            t.push_back({id, R::AppLook, F});
        // This is the range g_ZoomPercentOfCommand accepts, so its fallback to 100 is not reached
        // for these entries.
        for (UINT id = ID_ZOOM_50; id <= ID_ZOOM_200; ++id)
            t.push_back({id, R::ZoomRadio, F});
        return t;
    }();
    return table;
}

// Searches linearly and returns the first match, so a second entry for an id would have no effect.
// Returns null for an id that is not in the table, which callers must check.
const tagFrameCommand* g_FindFrameCommand(UINT id)
{
    for (const tagFrameCommand& c : g_FrameCommandTable())
        if (c.id == id)
            return &c;
    return nullptr;
}

// Turns the stored corner into a usable one. A value of 0xFFFF in either coordinate means there is
// no stored position: the result is false and x and y are not written, so the caller needs its own
// placement.
bool g_FindSheetPosition(int storedX, int storedY, int sheetWidth, int sheetHeight, int screenWidth, int screenHeight,
                         int& x, int& y)
{
    if (storedX == 0xFFFF || storedY == 0xFFFF)
        return false;
    // Only a corner within 10 pixels of the right edge or beyond it is moved, so that the sheet
    // ends at the edge. With a screen 1920 wide and a sheet 400 wide, 1915 becomes 1520, while
    // 1900 is kept.
    x = storedX >= screenWidth - 10 ? screenWidth - sheetWidth : storedX;
    y = storedY >= screenHeight - 10 ? screenHeight - sheetHeight : storedY;
    return true;
}
