/*
 * Answers a plug-in's questions from the running application, looked up at each call so that the
 * replies follow the current project, model and window. Where there is no main frame, bound model
 * or open project, the methods return a neutral value: null, false, 0 or an empty list. The
 * largest job, ElementWriters, opens the project's programs one by one and gathers the places that
 * write a range of elements.
 */
#include "app/pluginservices.h"
#include "app/framesvc.h"
#include "app/project/modelbinding.h"
#include "app/project/projcenter.h"
#include "app/projectcrossref.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/crossrefwriters.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/sfcdata.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

int CAppPluginServices::Language() const
{
    // A language of 0 means none has been set, and 2052 (Chinese) is reported instead.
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
    // One of the three states is enough to count as busy. Without a main frame the link counts as
    // idle.
    const CMainFrameServices* frame = m_app.GetMainFrame();
    return frame && (frame->IsCommBusy() || frame->IsMonitoring() || frame->IsOnlineModify());
}

QStringList CAppPluginServices::ElementWriters(const QString& letters, int first, int last) const
{
    const CProjCenter* proj = m_app.GetProjCenter();
    if (!proj)
        return {};
    const CProjectCrossRef xref(m_app);
    const tagXrefEnv env = xref.MakeEnv();
    CElementWriters writers(env, letters, first, last);
    // Copies: reading a program must not change the list under the walk. A protected program
    // cannot be read.
    const QList<tagFileProp> files = proj->GetFileList();
    // The type picks the reader class. Other file types, and programs that fail to open, add
    // nothing and raise no error, so the result covers the readable programs only.
    for (const tagFileProp& f : files) {
        if (f.nType == emFileIL) {
            CILData data;
            if (data.OpenFile(f.strPath) && !data.m_bProtected)
                writers.AddProgram(f.strName, data);
        } else if (f.nType == emFileLD) {
            CLDData data;
            if (data.OpenFile(f.strPath) && !data.m_bProtected)
                writers.AddProgram(f.strName, data);
        } else if (f.nType == emFileSFC) {
            CSFCData data;
            if (data.OpenFile(f.strPath) && !data.IsProtected())
                writers.AddProgram(f.strName, data);
        }
    }
    // Writers found in the configuration data are added after those of the programs, and only when
    // that data exists.
    if (const CCrossRefData* data = xref.Data())
        writers.AddConfiguration(*data);
    return writers.Places();
}
