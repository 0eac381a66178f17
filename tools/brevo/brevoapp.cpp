/*
 * Starts the power calculator: the language is settled first, then the window is built, given the
 * module table and run until it closes. The order matters, because the window's texts and the
 * table come from resources that ApplyLanguage registers.
 */
#include "tools/brevo/brevoapp.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/core/uilanguage.h"
#include "platform/widgets/modalrunner.h"
#include "tools/brevo/brevodlg.h"

static void InitBrevoResource()
{
    Q_INIT_RESOURCE(brevo);
}

void CBrevoApp::InitResources()
{
    static const bool once = (InitBrevoResource(), true);
    (void)once;
}

DWORD CBrevoApp::ChooseLanguage(DWORD stored, DWORD system)
{
    // A stored language outside the list does not fall back to the system's: stored 1031 with
    // system 1049 gives 1033.
    const DWORD language = stored ? stored : system;
    switch (language) {
    case 2052:
    case 1033:
    case 1049: return language;
    default: return 1033;
    }
}

DWORD CBrevoApp::StoredLanguage()
{
    return CRegistry::GetDword(CRegistry::SettingsKey(), QStringLiteral("Language"), 0);
}

DWORD CBrevoApp::ApplyLanguage()
{
    InitResources();
    const DWORD language = ChooseLanguage(StoredLanguage(), g_UserDefaultUILanguage());
    g_SetStringLanguage(QStringLiteral("brevo"), int(language), 2052);
    return language;
}

int CBrevoApp::InitInstance()
{
    ApplyLanguage();
    CBrevoDlg dlg;
    dlg.Init(g_BrevoTableText());
    return g_RunModal(dlg);
}
