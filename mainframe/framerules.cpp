#include "mainframe/framerules.h"
#include "platform/core/strings.h"

namespace {
bool Idle(const tagFrameState& s) { return !s.onlineModify && !s.monitoring && s.pendingTask == 0; }
bool IsProgram(int type) { return type == 0 || type == 1 || type == 2; }
bool InsertView(const tagFrameState& s)
{
    return s.activeViewKind == emViewLadder || s.activeViewKind == emViewIL || s.activeViewKind == emViewDataBlock;
}
}

int g_ZoomPercentOfCommand(UINT id) { return id >= 32874 && id <= 32880 ? 50 + 25 * int(id - 32874) : 100; }
int g_ZoomPercentOfIndex(int index) { return index >= 0 && index <= 6 ? 50 + 25 * index : 100; }
int g_ZoomIndexOfPercent(int percent)
{
    return percent >= 50 && percent <= 200 && (percent - 50) % 25 == 0 ? (percent - 50) / 25 : -1;
}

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
    case EFrameRule::Offline: ui.Enable(s.projectOpen && s.pendingTask == 0 && !s.monitoring); break;
    case EFrameRule::Serial: ui.Enable(s.interfaceType == 0); break;
    case EFrameRule::ModelA: ui.Enable(!s.projectOpen || s.menuEVCUPRG != 0); break;
    case EFrameRule::ModelB: ui.Enable(!s.projectOpen || s.menuEVCUPRG == 0); break;
    case EFrameRule::Unprotected: ui.Enable(s.unprotected); break;
    case EFrameRule::ChangeType: ui.Enable(Idle(s) && s.projectOpen); break;
    case EFrameRule::ImportPrograms: ui.Enable(!s.onlineModify && !s.monitoring && s.projectOpen); break;
    case EFrameRule::Download:
        // During online modification the download sends the program alone, also while monitoring.
        ui.Enable(s.pendingTask == 0 && !(s.monitoring && !s.onlineModify) && s.projectOpen);
        break;
    case EFrameRule::ProjectNotMonitoring: ui.Enable(s.projectOpen && !s.monitoring); break;
    case EFrameRule::Monitor:
        ui.Enable(s.projectOpen && s.pendingTask == 0);
        ui.SetCheck(s.monitoring ? 1 : 0);
        break;
    case EFrameRule::OnlineModify:
        ui.Enable(s.pendingTask == 0 && s.activeChild && IsProgram(s.activeDocType));
        ui.SetCheck(s.onlineModify ? 1 : 0);
        break;
    case EFrameRule::Compile:
        ui.Enable(s.activeChild && s.pendingTask == 0 && !s.monitoring && s.projectOpen && s.activeDoc && !s.hostedBySFC &&
                  (IsProgram(s.activeDocType) || s.activeDocType == 4));
        break;
    case EFrameRule::ConvertIL:
        if (s.activeDocType == 0 && s.activeChild) {
            ui.SetRadio(true);
        } else {
            ui.SetRadio(false);
            ui.Enable(!s.monitoring && s.unprotected && s.activeChild && s.pendingTask == 0 &&
                      (s.activeDocType != 1 || !s.hostedBySFC));
        }
        break;
    case EFrameRule::ConvertLD:
        if (s.activeDocType == 1 && s.activeChild) {
            ui.SetRadio(true);
        } else {
            ui.SetRadio(false);
            ui.Enable(!(s.monitoring || !s.unprotected || !s.activeChild || s.pendingTask != 0));
        }
        break;
    case EFrameRule::ConvertSFC:
        if (s.activeDocType == 2 && s.activeChild) {
            ui.SetRadio(true);
        } else {
            ui.SetRadio(false);
            ui.Enable(!s.monitoring && s.unprotected && s.activeChild && s.pendingTask == 0 && s.activePOUKind == 0);
        }
        break;
    case EFrameRule::BarVisible: ui.SetCheck(s.visibleBars.contains(ui.m_nID) ? 1 : 0); break;
    case EFrameRule::UserToolbar:
        ui.Enable(s.userToolbars.contains(ui.m_nID));
        ui.SetCheck(s.visibleBars.contains(ui.m_nID) ? 1 : 0);
        break;
    case EFrameRule::AppLook: ui.SetRadio(s.appLook == ui.m_nID); break;
    case EFrameRule::Symbol:
        // Symbolic addressing is reached through a customised toolbar only; menus drop the item.
        ui.Enable(true);
        break;
    case EFrameRule::ZoomRadio:
        if (s.activeChild)
            ui.SetRadio(g_ZoomPercentOfCommand(ui.m_nID) == s.zoomScale);
        break;
    case EFrameRule::ZoomCombo:
        ui.Enable(s.projectOpen && s.activeDoc && (s.activeDocType == 1 || s.activeDocType == 2));
        break;
    case EFrameRule::InsertToggle:
        if (InsertView(s))
            ui.Enable(true);
        break;
    case EFrameRule::InsertPane:
        ui.SetText(g_LoadString(s.insertMode ? 63031 : 63032));
        ui.Enable(InsertView(s));
        break;
    case EFrameRule::CloseOthers: ui.Enable(!(s.activeDocType == 1 && s.hostedBySFC)); break;
    case EFrameRule::OpenFolder: ui.Enable(s.activeChild && s.activeDocHasPath); break;
    case EFrameRule::Qel: ui.Enable(s.projectOpen && s.supportVarn != 0); break;
    case EFrameRule::FaultPane: ui.Enable(s.monitoring); break;
    }
}

const std::vector<tagFrameCommand>& g_FrameCommandTable()
{
    using R = EFrameRule;
    static const std::vector<tagFrameCommand> table = [] {
        std::vector<tagFrameCommand> t = {
            // File
            {32858, R::Idle, true}, {32859, R::Idle, true}, {32861, R::IdleProject, true}, {32862, R::IdleProject, true},
            {32860, R::IdleProject, true}, {33104, R::ChangeType, true}, {33032, R::Project, false},
            {33031, R::ImportPrograms, false}, {33127, R::Idle, true}, {57665, R::NoTask, true},
            // View
            {33037, R::BarVisible, true}, {32803, R::BarVisible, true}, {32804, R::BarVisible, true},
            {59392, R::BarVisible, true}, {32959, R::BarVisible, true}, {32854, R::BarVisible, true},
            {32972, R::BarVisible, true}, {32917, R::BarVisible, true}, {33011, R::BarVisible, true},
            {33016, R::BarVisible, true}, {32770, R::None, false}, {32823, R::None, true},
            {32867, R::ConvertIL, false}, {32868, R::ConvertLD, false}, {32869, R::ConvertSFC, false},
            {32938, R::Symbol, true}, {32997, R::ZoomCombo, true}, {32974, R::None, true},
            // Edit and window
            {57636, R::Unprotected, true}, {57641, R::Unprotected, true}, {32866, R::Unprotected, true},
            {33097, R::Project, false}, {33098, R::InsertToggle, true}, {59140, R::InsertPane, true},
            {32989, R::None, true}, {33015, R::CloseOthers, true}, {33008, R::None, true}, {33217, R::OpenFolder, true},
            {33137, R::None, false}, {33138, R::None, false}, {33139, R::None, false}, {33140, R::None, false},
            {33141, R::None, true},
            // PLC and debug
            {32843, R::None, false}, {32844, R::None, false}, {32888, R::NotMonitoring, false}, {32992, R::Compile, false},
            {32993, R::Offline, false}, {32881, R::Idle, false}, {32882, R::Download, false},
            {33024, R::ProjectNotMonitoring, false}, {32883, R::IdleProject, false}, {33100, R::None, false},
            {33101, R::None, false}, {33102, R::None, false}, {33071, R::None, false}, {32885, R::NotMonitoring, false},
            {32886, R::NotMonitoring, false}, {32978, R::NotMonitoring, false}, {32887, R::NotMonitoring, false},
            {33009, R::NotMonitoring, false}, {32889, R::Always, false}, {32890, R::ModelB, false},
            {33126, R::Offline, false}, {33131, R::None, false}, {32893, R::Monitor, false},
            {32899, R::OnlineModify, false}, {33194, R::None, false}, {64349, R::FaultPane, false},
            {33195, R::None, false},
            // Tools, link and others
            {33019, R::IdleProject, false}, {33196, R::None, false}, {33197, R::None, false}, {33103, R::ModelB, false},
            {33051, R::None, true}, {32892, R::Idle, false}, {33166, R::Idle, false}, {33092, R::NoTask, false},
            {33088, R::Serial, false}, {33090, R::Serial, false}, {33106, R::Serial, false}, {33132, R::None, false},
            {33133, R::None, false}, {33115, R::None, false}, {33121, R::None, false}, {33122, R::None, false},
            {33116, R::ModelA, false}, {33118, R::ModelA, false}, {33119, R::Qel, false}, {33129, R::Always, false},
            {33022, R::None, true}, {33052, R::None, true}, {57669, R::None, true}, {57670, R::None, true},
            {57671, R::None, true}, {62854, R::Always, true}, {62752, R::Always, true}, {64347, R::Always, true},
            {64348, R::Always, true},
        };
        for (UINT id = 32793; id <= 32802; ++id)
            t.push_back({id, R::UserToolbar, true});
        for (UINT id = 32984; id <= 32988; ++id)
            t.push_back({id, R::AppLook, true});
        for (UINT id = 32874; id <= 32880; ++id)
            t.push_back({id, R::ZoomRadio, true});
        return t;
    }();
    return table;
}

const tagFrameCommand* g_FindFrameCommand(UINT id)
{
    for (const tagFrameCommand& c : g_FrameCommandTable())
        if (c.id == id)
            return &c;
    return nullptr;
}

bool g_FindSheetPosition(int storedX, int storedY, int sheetWidth, int sheetHeight, int screenWidth, int screenHeight,
                         int& x, int& y)
{
    if (storedX == 0xFFFF || storedY == 0xFFFF)
        return false;
    x = storedX >= screenWidth - 10 ? screenWidth - sheetWidth : storedX;
    y = storedY >= screenHeight - 10 ? screenHeight - sheetHeight : storedY;
    return true;
}
