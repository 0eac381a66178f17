// The application's model binding: the queryers and verifiers of the bound model library, the
// data centre's capability values, the system element list and the fault-code table.
#include "app/project/faultcodes.h"
#include "app/project/fileproblem.h"
#include "app/project/gvtsymbols.h"
#include "app/project/languagelist.h"
#include "app/project/modelbinding.h"
#include "app/framesvc.h"
#include "app/mdidocbase.h"
#include "app/project/projcenter.h"
#include "app/projectsession.h"
#include "app/strovikapp.h"
#include "app/diskwatch.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include "resources/quillet_ids.h"

namespace {
CMDIDocBase* DocumentInFront(const CStrovikApp& app)
{
    const CMainFrameServices* frame = app.GetMainFrame();
    return frame ? qobject_cast<CMDIDocBase*>(frame->GetActiveDocument()) : nullptr;
}
}  // namespace

void CStrovikApp::RegisterProjectCommands()
{
    // The project file commands are the main window's (it starts the project operations); the
    // cross-reference views rebuild the cross reference. Save File (Ctrl+S) writes what changed
    // of the work in front: the document in front and the project's configuration (system block,
    // ports, modules and cams confirmed with OK), so that neither waits for Save Project.
    const auto configChanged = [this] { return IsProjectOpen() && m_pDataCenter && m_pDataCenter->IsModified(); };
    const auto canSave = [this, configChanged] {
        const CMainFrameServices* frame = GetMainFrame();
        if (frame && frame->IsCommBusy())
            return false;
        CMDIDocBase* doc = DocumentInFront(*this);
        return (doc && doc->CanSave()) || configChanged();
    };
    OnCommand(ID_FILE_SAVE, [this, canSave, configChanged] {
        // A value still in the field it was typed into is part of what is written; a text refused
        // there ends the save.
        if (CMainFrameServices* frame = GetMainFrame(); frame && !frame->CommitActiveEdit())
            return;
        if (!canSave())
            return;
        // The cross reference written with the document and the configuration are the project's:
        // a project file changed outside the program, also one the user chose to decide about
        // later, is chosen about first.
        if (CDiskWatch* watch = m_services.Get<CDiskWatch>(); watch && !watch->BeforeProjectFileWrite())
            return;
        // The document and the configuration are written together or not at all.
        CFileBatch batch;
        CMDIDocBase* doc = DocumentInFront(*this);
        const bool saveDoc = doc && doc->CanSave();
        bool ok = !saveDoc || doc->DoFileSave();
        if (ok && configChanged())
            ok = m_pSession->SaveConfiguration();
        if (g_FinishSave(batch, ok, saveDoc ? doc->GetPathName() : GetFilePathByType(emFileSysBlock)) && saveDoc)
            doc->UpdateFrameTitle();
    });
    OnUpdate(ID_FILE_SAVE, [canSave](CCmdUI& ui) { ui.Enable(canSave()); });
}

BOOL CStrovikApp::CreateModelQueryers(const QString& libraryPath)
{
    // A failed bind keeps the earlier binding and everything taken from it.
    if (!m_pBinding->Bind(libraryPath))
        return FALSE;
    IHardwareQueryer* hw = m_pBinding->GetHardwareQueryer();
    tagBoundModel bound;
    bound.libraryPath = libraryPath;
    bound.modelName = hw->GetModelName();
    if (!hw->GetCPUVersion(bound.cpuVersion))
        bound.cpuVersion.clear();
    bound.maxSubroutines = hw->GetMaxSubroutineCount();
    bound.maxIntRoutines = hw->GetMaxIntRoutineCount();
    std::map<int, QString> map;
    bound.hasInterruptMap = hw->GetInterruptMap(map) != FALSE;
    if (bound.hasInterruptMap)
        bound.interrupts.assign(map.begin(), map.end());
    tagModCharacter caps;
    if (hw->GetModCharacter(caps))
        bound.cryptSupport = caps.Value(u"CryptSupport");
    m_boundModel = bound;
    m_bModelBound = true;
    m_pBinding->ClearILOperandWords();
    m_pBinding->LoadILOperandWords();
    m_ilOperandWords = m_pBinding->GetILOperandWords();
    BindDataCentre();
    return TRUE;
}

void CStrovikApp::ReleaseModelQueryers()
{
    if (m_pDataCenter && m_pDataCenter->GetHardwareQueryer())
        m_pDataCenter->SetHardwareFile(m_pDataCenter->GetHardwareFile(), nullptr);
    m_pBinding->ReleaseModelQueryers();
    m_pBinding->ClearILOperandWords();
    m_ilOperandWords.clear();
    m_bModelBound = false;
    m_boundModel = tagBoundModel();
}

IHardwareQueryer* CStrovikApp::GetHardwareQueryer() const
{
    return m_pBinding->GetHardwareQueryer();
}
IInstructionQueryer* CStrovikApp::GetInstructionQueryer() const
{
    return m_pBinding->GetInstructionQueryer();
}
const CLVTList* CStrovikApp::SetVerifierLocals(const CLVTList* locals) { return m_pSymbols->SetLocals(locals); }

ICompileExecuter* CStrovikApp::GetILVerifier()
{
    return m_pBinding->GetILVerifier();
}
ICompileExecuter* CStrovikApp::GetDBVerifier()
{
    return m_pBinding->GetDBVerifier();
}
CKeyWord* CStrovikApp::GetKeyWord()
{
    return m_pBinding->GetKeyWord();
}

bool CStrovikApp::ProbeModelCryptSupport(const QString& libraryPath, int& cryptSupport)
{
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    if (!IQueryerCreater().CreateGCMQueryer(libraryPath, hw, ins))
        return false;
    tagModCharacter caps;
    const bool ok = hw->GetModCharacter(caps) != FALSE;
    cryptSupport = ok ? caps.Value(u"CryptSupport") : 0;
    hw->Release();
    ins->Release();
    return ok;
}

BOOL CStrovikApp::LoadFaultCodes()
{
    CLanguageList* list = g_GetLanguageList();
    const bool chinese = !list || list->IsChinese();
    return m_pFaultCodes->Load(g_fGetConfigPath() + QStringLiteral("/FaultCode.cfg"), chinese) ? TRUE : FALSE;
}

QString CStrovikApp::GetFaultTypeName(WORD code) const
{
    return m_pFaultCodes->GetFaultTypeName(code);
}

void CStrovikApp::LookupFaultCode(QString& code, QString& stepPrefix, QString& description, QString& detail) const
{
    m_pFaultCodes->LookupFaultCode(code, stepPrefix, description, detail);
}

void CStrovikApp::LoadSysElemList()
{
    if (!m_pDataCenter)
        return;
    CGVTList* list = m_pDataCenter->GetSysElemList();
    list->ReleaseAll();
    IHardwareQueryer* hw = m_pDataCenter->GetHardwareQueryer();
    QString name;
    if (!hw || !hw->GetSysElemTableName(name))
        return;
    // The name comes from the model description: only a bare name inside the gvt folder is read.
    const QString path = g_SysElemListPath(g_fGetConfigPath(), name);
    if (path.isEmpty())
        return;
    CLanguageList* langs = g_GetLanguageList();
    for (const tagSysElem& e : g_LoadSysElemList(path, !langs || langs->IsChinese())) {
        CGVTItem item;
        item.SetAddress(e.strAddress);
        item.SetComment(e.strComment);
        list->Add(item);
    }
}

void CStrovikApp::SetProjectEnvironment(CProjCenter& centre)
{
    tagProjEnvironment env;
    env.maxSubroutines = [this] { return m_bModelBound ? m_boundModel.maxSubroutines : -1; };
    env.cpuVersion = [this] { return m_bModelBound ? m_boundModel.cpuVersion : QString(); };
    env.othersModified = [this] { return (m_pDataCenter && m_pDataCenter->IsModified()) || AnyDocumentModified(); };
    env.askPassword = [this](const QString& word, QString& typed) { return AskPassword(word, typed); };
    centre.SetEnvironment(env);
}

void CStrovikApp::WireProjectCentre()
{
    SetProjectEnvironment(*m_pProjCenter);
    m_pRecords = m_pProjCenter;
}

void CStrovikApp::BindDataCentre()
{
    if (!m_pDataCenter || !m_bModelBound)
        return;
    // The binding was made before the data centre: give it the queryer and the capabilities.
    const tagBoundModel bound = m_boundModel;
    IHardwareQueryer* hw = m_pBinding->GetHardwareQueryer();
    m_pDataCenter->SetHardwareFile(bound.libraryPath, hw);
    m_pDataCenter->ClearCapabilities();
    tagModCharacter caps;
    if (hw && hw->GetModCharacter(caps))
        for (int i = 0; i < tagModCharacter::nCount; ++i)
            m_pDataCenter->SetCapability(tagModCharacter::Keys().at(i), caps.values[size_t(i)]);
}
