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
    constexpr ECmdOwner F = ECmdOwner::Frame, A = ECmdOwner::Application, L = ECmdOwner::NotBuilt;
    static const std::vector<tagFrameCommand> table = [] {
        std::vector<tagFrameCommand> t = {
            // File
            {32858, R::Idle, F}, {32859, R::Idle, F}, {32861, R::IdleProject, F}, {32862, R::IdleProject, F},
            {32860, R::IdleProject, F}, {33104, R::ChangeType, F}, {33032, R::Project, F},
            {33031, R::ImportPrograms, F}, {33127, R::Idle, F}, {57665, R::NoTask, F},
            // View
            {33037, R::BarVisible, F}, {32803, R::BarVisible, F}, {32804, R::BarVisible, F},
            {59392, R::BarVisible, F}, {32959, R::BarVisible, F}, {32854, R::BarVisible, F},
            {32972, R::BarVisible, F}, {32917, R::BarVisible, F}, {33011, R::BarVisible, F},
            {33016, R::BarVisible, F}, {32770, R::None, L}, {32823, R::None, F},
            {32867, R::ConvertIL, L}, {32868, R::ConvertLD, L}, {32869, R::ConvertSFC, L},
            {32938, R::Symbol, F}, {32997, R::ZoomCombo, F}, {32974, R::None, F},
            // Edit and window
            {57636, R::Unprotected, F}, {57641, R::Unprotected, F}, {32866, R::Unprotected, F},
            {33097, R::Project, L}, {33098, R::InsertToggle, F}, {59140, R::InsertPane, F},
            {32989, R::None, F}, {33015, R::CloseOthers, F}, {33008, R::None, F}, {33217, R::OpenFolder, F},
            {33137, R::None, L}, {33138, R::None, L}, {33139, R::None, L}, {33140, R::None, L},
            {33141, R::None, F},
            // PLC and debug
            {32843, R::None, L}, {32844, R::None, L}, {32888, R::NotMonitoring, L}, {32992, R::Compile, L},
            {32993, R::Offline, L}, {32881, R::Idle, L}, {32882, R::Download, L},
            {33024, R::ProjectNotMonitoring, L}, {32883, R::IdleProject, L}, {33100, R::None, L},
            {33101, R::None, L}, {33102, R::None, L}, {33071, R::None, L}, {32885, R::NotMonitoring, L},
            {32886, R::NotMonitoring, L}, {32978, R::NotMonitoring, L}, {32887, R::NotMonitoring, L},
            {33009, R::NotMonitoring, L}, {32889, R::Always, L}, {32890, R::ModelB, L},
            {33126, R::Offline, L}, {33131, R::None, L}, {32893, R::Monitor, L},
            {32899, R::OnlineModify, L}, {33194, R::None, L}, {64349, R::FaultPane, F},
            {33195, R::None, L},
            // Tools, link and others
            {33019, R::IdleProject, L}, {33196, R::None, L}, {33197, R::None, L}, {33103, R::ModelB, L},
            {33051, R::None, F}, {32892, R::Idle, L}, {33166, R::Idle, L}, {33092, R::NoTask, L},
            {33088, R::Serial, L}, {33090, R::Serial, L}, {33106, R::Serial, L}, {33132, R::None, L},
            {33133, R::None, L}, {33115, R::None, L}, {33121, R::None, L}, {33122, R::None, L},
            {33116, R::ModelA, L}, {33118, R::ModelA, L}, {33119, R::Qel, L}, {33129, R::Always, L},
            {33022, R::None, F}, {33052, R::None, F}, {57669, R::None, A}, {57670, R::None, A},
            {57671, R::None, A}, {62854, R::Always, F}, {62752, R::Always, F}, {64347, R::Always, F},
            {64348, R::Always, F},
        };
        for (UINT id = 32793; id <= 32802; ++id)
            t.push_back({id, R::UserToolbar, F});
        for (UINT id = 32984; id <= 32988; ++id)
            t.push_back({id, R::AppLook, F});
        for (UINT id = 32874; id <= 32880; ++id)
            t.push_back({id, R::ZoomRadio, F});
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
