#include "app/pluginservices.h"
#include "app/framesvc.h"
#include "app/project/modelbinding.h"
#include "app/strovikapp.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

int CAppPluginServices::Language() const
{
    const int language = g_GetStringLanguage();
    return language ? language : 2052;
}

QString CAppPluginServices::ModelName() const
{
    QString model;
    m_app.GetPLCModel(model);
    return model;
}

int CAppPluginServices::ModelId() const
{
    const CStrovikApp::tagBoundModel* bound = m_app.GetBoundModel();
    return bound ? CModelBinding::GetModelIdentifier(bound->libraryPath) : 0;
}

IPromptService& CAppPluginServices::Prompts()
{
    return g_PromptService();
}

QWidget* CAppPluginServices::MainWindow()
{
    CMainFrameServices* frame = m_app.GetMainFrame();
    return frame ? frame->GetWindow() : nullptr;
}

bool CAppPluginServices::IsLinkBusy() const
{
    const CMainFrameServices* frame = m_app.GetMainFrame();
    return frame && (frame->IsCommBusy() || frame->IsMonitoring() || frame->IsOnlineModify());
}
