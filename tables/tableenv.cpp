/*
 * Answers the tables' questions about the rest of the application: project lists, monitoring
 * state, find text, colours and fonts. Answers are looked up through the application object at
 * each call and not kept, so a table sees the project as it is then. Where the application, the
 * project data or the main frame is absent, the lookups give null, false, an empty value or a
 * default, and callers must be ready for that.
 */
#include "tables/tableenv.h"
#include "tables/gridtable.h"
#include "app/framesvc.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/keyword.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/queryer/queryer.h"
#include "mainframe/debugdlg.h"
#include "mainframe/framesettings.h"
#include "mainframe/mainfrm.h"

bool CTableEnv::IsKeyword(const QString& name) const
{
    IKeyWordSource* source = AfxGetService<IKeyWordSource>();
    const CKeyWord* list = source ? source->GetKeyWord() : nullptr;
    // Without a keyword source or list no name counts as a keyword.
    return list && list->VeryfyKeyword(name);
}

QFont CTableEnv::PrintFont() const { return g_DefaultLogFont(g_CurrentDefaultContext()).ToFont(); }

CTableEnv* g_TableEnvForNewView()
{
    // An environment registered as a service takes precedence over the shared one. The result is
    // never null, which the views rely on: each keeps the pointer for life and uses it unchecked,
    // so a registered environment must outlive them.
    if (CStrovikApp* app = AfxGetApp())
        if (CTableEnv* env = app->Services().Get<CTableEnv>())
            return env;
    return &CAppTableEnv::Instance();
}

CAppTableEnv& CAppTableEnv::Instance()
{
    // Made at the first call and kept until the program ends, so pointers to it held by views stay
    // valid.
    static CAppTableEnv env;
    return env;
}

IHardwareQueryer* CAppTableEnv::Hardware() const { return AfxGetApp() ? AfxGetApp()->GetHardwareQueryer() : nullptr; }
IInstructionQueryer* CAppTableEnv::Instructions() const { return AfxGetApp() ? AfxGetApp()->GetInstructionQueryer() : nullptr; }

CGVTList* CAppTableEnv::GlobalVars() const
{
    CDataManageCenter* dc = AfxGetApp() ? AfxGetApp()->GetDataManageCenter() : nullptr;
    return dc ? dc->GetGVTList() : nullptr;
}

CCrossRefData* CAppTableEnv::CrossRef() const
{
    CDataManageCenter* dc = AfxGetApp() ? AfxGetApp()->GetDataManageCenter() : nullptr;
    return dc ? dc->GetCrossRefData() : nullptr;
}

bool CAppTableEnv::OpenProgramAt(const QString& fileName, int row, int col, int sfcRow, int sfcCol)
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    if (!dc || fileName.isEmpty())
        return false;
    // Program files are looked for in the project's POUS folder: project path C:/Proj and file
    // Main give C:/Proj/POUS/Main. The positions are passed on unchanged.
    return app->OpenProgramAt(dc->GetProjectPath() + QStringLiteral("/POUS/") + fileName, row, col, sfcRow, sfcCol);
}

void CAppTableEnv::RebuildCrossReference()
{
    if (CStrovikApp* app = AfxGetApp())
        app->RebuildCrossReference();
}

CGVTList* CAppTableEnv::SysElems() const
{
    CDataManageCenter* dc = AfxGetApp() ? AfxGetApp()->GetDataManageCenter() : nullptr;
    return dc ? dc->GetSysElemList() : nullptr;
}

bool CAppTableEnv::IsMonitoring() const
{
    return AfxGetApp() && AfxGetApp()->GetMainFrame() && AfxGetApp()->GetMainFrame()->IsMonitoring();
}

bool CAppTableEnv::IsOnlineModify() const
{
    return AfxGetApp() && AfxGetApp()->GetMainFrame() && AfxGetApp()->GetMainFrame()->IsOnlineModify();
}

CForceTable* CAppTableEnv::ForceTable() const
{
    // The frame is reached through a general interface, but the force table belongs to CMainFrame;
    // another kind of frame gives null.
    auto* frame = AfxGetApp() ? dynamic_cast<CMainFrame*>(AfxGetApp()->GetMainFrame()) : nullptr;
    return frame ? frame->GetForceTable() : nullptr;
}

HWND CAppTableEnv::ResultWindow() const
{
    return AfxGetApp() && AfxGetApp()->GetMainFrame() ? AfxGetApp()->GetMainFrame()->GetSafeHwnd() : 0;
}

void CAppTableEnv::PostWatchListChanged()
{
    // Posted, not sent: the caller finishes its own work before the frame handles the message.
    // With no window the request is dropped.
    if (HWND w = ResultWindow())
        PostMessage(w, WM_WATCH_LIST_CHANGED, 0, 0);
}

void CAppTableEnv::UnforceAll()
{
    if (auto* frame = AfxGetApp() ? dynamic_cast<CMainFrame*>(AfxGetApp()->GetMainFrame()) : nullptr)
        frame->UnforceAll();
}

void CAppTableEnv::ShowReadAllForced() { g_ShowReadAllForcedDlg(); }

QString CAppTableEnv::ProjectFileName() const { return AfxGetApp() ? AfxGetApp()->GetProjectFileName() : QString(); }

bool CAppTableEnv::FindRequest(tagFindParams& out) const
{
    CMainFrameServices* frame = AfxGetApp() ? AfxGetApp()->GetMainFrame() : nullptr;
    tagFindRequest r;
    // On failure out is left untouched, so its fields may be used only after true.
    if (!frame || !frame->GetFindRequest(r))
        return false;
    out.findWhat = r.findWhat;
    out.replaceWith = r.replaceWith;
    out.down = r.down;
    out.matchCase = r.matchCase;
    out.wholeWord = r.wholeWord;
    return true;
}

QString CAppTableEnv::FileRecordName(int fileId) const
{
    tagFileProp record;
    // Id 0 stands for no file, and an id the project does not know also gives an empty name.
    return fileId && AfxGetApp() && AfxGetApp()->GetProjectFile(fileId, record) ? record.strName : QString();
}

QColor CAppTableEnv::WatchColor() const
{
    // A colour reference keeps red in its lowest byte, so this is red 0, green 128, blue 255: a
    // light blue.
    constexpr int kDefault = 0xFF8000;  // as the settings table sets it first
    const CResourceCenter* store = CResourceCenter::Instance();
    return g_FromColorRef(std::uint32_t(store ? store->GetInt(QStringLiteral("clrLDWatchElem"), kDefault) : kDefault));
}

QFont CAppTableEnv::PrintFont() const
{
    auto* frame = AfxGetApp() ? dynamic_cast<CMainFrame*>(AfxGetApp()->GetMainFrame()) : nullptr;
    // Without a CMainFrame the base class's font is used, taken from the default context.
    return frame ? frame->GetGDIItems()->GetFont(5) : CTableEnv::PrintFont();
}
