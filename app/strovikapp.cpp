#include "app/strovikapp.h"
#include "app/dialogs/aboutdlg.h"
#include "app/appservices.h"
#include "app/appstyle.h"
#include "app/childframe.h"
#include "app/diskwatch.h"
#include "app/docclasses.h"
#include "app/project/faultcodes.h"
#include "app/framesvc.h"
#include "app/project/gvtsymbols.h"
#include "app/project/languagelist.h"
#include "app/mdidocbase.h"
#include "app/project/modelbinding.h"
#include "app/dialogs/projdialogs.h"
#include "app/projectfileservices.h"
#include "app/projectsession.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "help/helpwindow.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/filefolders.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/widgets/docview.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {
CStrovikApp* g_app = nullptr;

struct TemplateDef {
    UINT resourceId;
    const char* docClass;
    const char* viewClass;
    int fileType;
    UINT nameId;  // 0: the fixed document strings below
    const char* docName;
    const char* filter;
    const char* ext;
};

// The twelve templates, in registration order.
const TemplateDef kTemplates[] = {
    {IDR_XREFTYPE, "CCrossRefTblDoc", "CCrossRefTblView", 7, 0, "Cross", "CRS 文件 (*.crs)", ".crs"},
    {IDR_XREFTYPE, "CCRTUsageDoc", "CCRTUsageView", 10, 0, "Cross", "CRS 文件 (*.crs)", ".crs"},
    {IDR_DBTYPE, "CDBDoc", "CDBView", 4, 0, "DB", "DB 文件 (*.db)", ".db"},
    {IDR_GVTTYPE, "CGVTDoc", "CGVTView", 3, 0, "GVT", "GVT 文件 (*.gvt)", ".gvt"},
    {IDR_ILTYPE, "CILDoc", "CILView", 0, 0, "IL", "IL 文件 (*.IL)", ".IL"},
    {IDR_LDTYPE, "CLDDoc", "CLDView", 1, 0, "LD", "LD 文件 (*.ld)", ".ld"},
    {IDR_MONTYPE, "CElemMonDoc", "CElemMonView", 6, 0, "Mon", "CMT 文件 (*.cmt)", ".cmt"},
    {IDR_GRAPHICMONTYPE, "CElemGraphicMonDoc", "CElemGraphicMonView", 11, 0, "", "", ""},
    {IDR_SFCTYPE, "CSFCDoc", "CSFCView", 2, 0, "SFC", "SFC 文件 (*.sfc)", ".sfc"},
    {IDR_CONFIGTYPE, "CModListDoc", "CModListView", 12, 0, "", "", ""},
    {IDR_CONFIGTYPE, "CEtherCATDoc", "CEtherCATView", 13, 0, "", "", ""},
    {IDR_CONFIGTYPE, "CCanopenDoc", "CCanopenView", 14, 0, "", "", ""},
};

const QString kRecentKey = QStringLiteral("Recent File List");
}

CStrovikApp* AfxGetApp() { return g_app; }

CStrovikApp::CStrovikApp()
    : m_pBinding(std::make_unique<CModelBinding>()),
      m_pSymbols(std::make_unique<CGVTSymbolSource>(
          [this]() -> const CGVTList* { return m_pDataCenter ? m_pDataCenter->GetGVTList() : nullptr; },
          []() -> const CLVTList* { return CChildFrame::GetCurrentLVTList(); })),
      m_pFaultCodes(std::make_unique<CFaultCodeTable>()),
      m_pSession(std::make_unique<CProjectSession>(*this)),
      m_pFileServices(std::make_unique<CProjectFileServices>(*this))
{
    g_app = this;
    g_SetAppServices(&m_services);
    // The verifiers of the bound model come from the compiler; the IL verifier sees the open
    // project's global variables.
    m_pBinding->SetILVerifierFactory([this](IInstructionQueryer* ins, IHardwareQueryer* hw) {
        return ICompilerCreater().CreateILVerifier(ins, hw, m_pSymbols.get());
    });
    m_pBinding->SetDBVerifierFactory([](long firstD, long lastD, long firstR, long lastR) {
        return ICompilerCreater().CreateDBVerifier(firstD, lastD, firstR, lastR);
    });
    // The variable tables check names against the binding's keyword list.
    m_services.Provide<IKeyWordSource>(m_pBinding.get());
    m_pDiskWatch = std::make_unique<CDiskWatch>(*this);
    m_services.Provide<CDiskWatch>(m_pDiskWatch.get());
    m_nAppLook = ID_APP_LOOK_OFFICE_2003;
    // Commands the application object handles itself.
    OnCommandRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, [this](UINT id) { OnOpenRecentProject(id); });
    OnUpdateRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_FILE12, [this](CCmdUI& ui) { UpdateRecentProjectMenu(ui); });
    // The framework's help commands.
    OnCommandRange(ID_HELP_FINDER, ID_CONTEXT_HELP, [this](UINT) { ShowHelp(); });
    OnCommand(ID_APP_ABOUT, [this] {
        CAboutDlg dlg(GetMainFrame() ? GetMainFrame()->GetWindow() : nullptr);
        g_RunModal(dlg);
    });
    RegisterProjectCommands();
}

CStrovikApp::~CStrovikApp()
{
    DeleteProjectObjects();
    m_services.Withdraw<CDiskWatch>(m_pDiskWatch.get());
    m_pDiskWatch.reset();
    // The verifiers borrow the symbol source: they go before it does.
    m_pBinding->ReleaseModelQueryers();
    m_ownedTemplates.clear();
    g_SetAppServices(nullptr, &m_services);
    if (g_app == this)
        g_app = nullptr;
}

CMainFrameServices* CStrovikApp::GetMainFrame() const { return m_services.Get<CMainFrameServices>(); }

void CStrovikApp::SetMainFrame(CMainFrameServices* frame)
{
    if (frame)
        m_services.Provide<CMainFrameServices>(frame);
    else
        m_services.Withdraw<CMainFrameServices>();
}

bool CStrovikApp::RunProjProperty(CProjPropertyModel& model)
{
    IProjectPrompts* prompts = m_services.Get<IProjectPrompts>();
    return prompts && prompts->RunProjProperty(model);
}

bool CStrovikApp::AskPassword(const QString& word, QString& typed)
{
    IProjectPrompts* prompts = m_services.Get<IProjectPrompts>();
    return prompts && prompts->AskPassword(word, typed);
}

const std::vector<CStrovikApp::ContextMenu>& CStrovikApp::ContextMenuRegistrations()
{
    static const std::vector<ContextMenu> regs = {
        {"LD Context menu", IDR_MENU_LD_CONTEXT}, {"Debug Context menu", IDR_MENU_DEBUG_CONTEXT}, {"OutPut Context menu", IDR_OUTPUT_MENU}, {"MDI Tabs menu", IDR_MENU_MDI_TABS},
        {"MON Context menu", IDR_MENU_MON_CONTEXT}, {"Table Edit menu", IDR_MENU_TABLE_EDIT}, {"LD Context menu", IDR_MENU_LD_EDIT}, {"IL Context menu", IDR_MENU_IL_CONTEXT},
        {"IL Debug menu", IDR_MENU_IL_DEBUG}, {"SFC Context menu", IDR_MENU_SFC_CONTEXT}, {"SFC Debug menu", IDR_MENU_SFC_DEBUG}, {"Program Files menu", IDR_MENU_TREE_OPEN},
        {"Pou File Popup menu", IDR_MENU_TREE_FILE}, {"Pou File Popup menu", IDR_MENU_TREE_MONITOR}, {"Pou File Popup menu", IDR_MENU_TREE_MONITORS},
        {"Pou Files Popup menu", IDR_MENU_TREE_PROGRAMS}, {"Workspace Pop menu", IDR_MENU_TREE_PROJECT}, {"CRT Pop menu", IDR_MENU_XREF},
        {"ModList Context menu", IDR_MENU_MODLIST_CONTEXT}, {"Debug Context menu", IDR_MENU_DEBUG_TABLE},
    };
    return regs;
}

void CStrovikApp::PreLoadState()
{
    // The stored look is read but never written by the program: a first start uses the base look.
    const DWORD look = CRegistry::GetDword(CRegistry::WorkspaceKey(), QStringLiteral("MDI Config"), ID_APP_LOOK);
    SetAppLook(look);
}

void CStrovikApp::CreateDocTemplates()
{
    QStringList docs, views;
    for (const TemplateDef& t : kTemplates) {
        docs << QString::fromLatin1(t.docClass);
        views << QString::fromLatin1(t.viewClass);
    }
    g_RegisterPlaceholderClasses(docs, false);
    g_RegisterPlaceholderClasses(views, true);
    m_templates.fill(nullptr);
    m_ownedTemplates.clear();
    for (const TemplateDef& t : kTemplates) {
        QStringList strings;
        if (*t.docName)
            // The filter's name is shown in file dialogs; its pattern is the same in every language.
            strings = {QString(), QString::fromUtf8(t.docName), QString::fromUtf8(t.docName),
                       g_DialogText(QString::fromUtf8(t.filter)), QString::fromUtf8(t.ext)};
        auto tmpl = std::make_unique<CDocTemplate>(t.resourceId, QString::fromLatin1(t.docClass),
                                                   QString::fromLatin1(t.viewClass), strings, &m_services);
        m_templates[size_t(t.fileType)] = tmpl.get();
        m_ownedTemplates.push_back(std::move(tmpl));
    }
}

CDocTemplate* CStrovikApp::GetDocTemplate(int fileType) const
{
    if (fileType < 0 || fileType >= int(m_templates.size()) || fileType == 5 || fileType == 8)
        return nullptr;
    return m_templates[size_t(fileType)];
}

BOOL CStrovikApp::InitInstance(const QStringList& args)
{
    m_nStartupFailure = 1;
    // Language first: nothing before it shows text.
    CLanguageList::Create();
    g_GetLanguageList()->ApplyLanguage();

    CResourceCenter::Instance()->LoadFromReg();
    // The project's own windows, unless a test or a scripted run registered its answers.
    if (!m_services.Get<IProjectPrompts>())
        m_services.Provide<IProjectPrompts>(std::make_unique<CProjectDialogs>());
    LoadRecentProjects();
    CreateDocTemplates();

    // Fault texts in the applied language; a missing table leaves them empty without a word.
    LoadFaultCodes();

    IMainFrameFactory* factory = m_services.Get<IMainFrameFactory>();
    CMainFrameServices* frame = factory ? factory->CreateMainFrame() : nullptr;
    if (!frame)
        return FALSE;
    SetMainFrame(frame);
    PreLoadState();
    frame->LoadNoProjectMenu();

    // Only a file to open is taken from the command line; switches are ignored.
    QString toOpen;
    for (const QString& a : args) {
        if (a.startsWith(u'-'))
            continue;
        toOpen = a;
        break;
    }
    // A project that does not open was named with the reason; the program stays, without a
    // project, so that the user can open another one.
    if (!toOpen.isEmpty())
        OpenDocumentFile(toOpen);
    if (m_nAppLook != 0)
        SetAppLook(m_nAppLook);
    SetHelpFileByLanguage();
    if (QWidget* w = frame->GetWindow())
        w->show();
    m_bInitialised = true;
    return TRUE;
}

int CStrovikApp::ExitInstance()
{
    // The recent list was kept at every change; it is written back as stored, since this
    // window's copy would drop what another window added meanwhile.
    CResourceCenter::Instance()->SaveToReg();
    LoadRecentProjects();
    SaveRecentProjects();
    if (CLanguageList* list = g_GetLanguageList(); list && list->IsLanguageChanged())
        g_ResetLayoutAfterLanguageChange();
    // The project was closed with the main window; whatever is still bound goes now.
    ReleaseModelQueryers();
    CRegistry::Flush();
    CLanguageList::Destroy();
    return 0;
}

CDocument* CStrovikApp::OpenDocumentFile(const QString& path) { return OpenProject(path); }


void CStrovikApp::SetAppLook(UINT styleId)
{
    m_nAppLook = styleId;
    if (styleId == 0)
        return;
    if (styleId == ID_APP_LOOK_WINDOWS_XP)
        AfxMessageBox(QStringLiteral("This skin can be viewed under Windows(r) XP themes only. Because your system doesn't support "
                                     "Windows (r) XP theme, you'll see an Office XP look"),
                      MB_OK);
    g_ApplyAppLook(styleId);
    if (CMainFrameServices* frame = GetMainFrame())
        frame->RedrawAll();
}

void CStrovikApp::SetHelpFileByLanguage()
{
    CLanguageList* list = g_GetLanguageList();
    const bool chinese = !list || list->IsSelectedChinese();
    m_strHelpFilePath = g_HelpFolder(g_GetProgramFolder(), chinese);
    // A window of the other language is made again at the next request.
    m_pHelpWindow.reset();
}

void CStrovikApp::ShowHelp(const QString& keyword)
{
    if (!m_pHelpWindow) {
        auto window = std::make_unique<CHelpWindow>();
        // Without the help pages the command says so instead of doing nothing.
        if (!window->SetBook(m_strHelpFilePath)) {
            AfxMessageBox(g_DialogText(QStringLiteral("没有找到帮助文件 %1。")).arg(QDir::toNativeSeparators(m_strHelpFilePath)),
                          MB_OK | MB_ICONINFORMATION);
            return;
        }
        m_pHelpWindow = std::move(window);
        m_pHelpWindow->PlaceOver(GetMainFrame() ? GetMainFrame()->GetWindow() : nullptr);
    }
    if (keyword.trimmed().isEmpty())
        m_pHelpWindow->ShowContents();
    else
        m_pHelpWindow->ShowKeyword(keyword);
    m_pHelpWindow->show();
    m_pHelpWindow->raise();
    m_pHelpWindow->activateWindow();
}

UINT CStrovikApp::MapDialogHelpID(UINT templateId)
{
    switch (templateId) {
    case IDD_LD_SIMPLE_WIZARD: case IDD_LD_CALL: return IDD_LD_INSTRUCTION;
    case IDD_INT_LIST: return IDD_FILE_PROPERTY;
    case IDD_OPTIONS: return IDD_PROJ_PROPERTY;
    case IDD_FREE_PORT: case IDD_MODBUS: return IDD_PORT_PROTOCOL;
    default: return templateId;
    }
}

void CStrovikApp::LoadRecentProjects()
{
    // Another window of the program keeps the same list: what it wrote since is read too.
    CRegistry::Flush();
    m_recent.clear();
    const QString key = CRegistry::AppKey() + u'\\' + kRecentKey;
    for (int i = 1; i <= 4; ++i) {
        const QString p = CRegistry::GetString(key, QStringLiteral("File%1").arg(i));
        if (!p.isEmpty())
            m_recent << p;
    }
}

void CStrovikApp::SaveRecentProjects() const
{
    const QString key = CRegistry::AppKey() + u'\\' + kRecentKey;
    CRegistry::DeleteKeyTree(key);
    for (int i = 0; i < 4; ++i)
        CRegistry::SetString(key, QStringLiteral("File%1").arg(i + 1), m_recent.value(i));
}

void CStrovikApp::RefreshRecentProjects() { LoadRecentProjects(); }

void CStrovikApp::AddToRecentProjects(const QString& path)
{
    // Changed on the list as stored, so that the entries of another window stay on it.
    LoadRecentProjects();
    m_recent.removeAll(path);
    m_recent.prepend(path);
    while (m_recent.size() > 4)
        m_recent.removeLast();
    // The file dialogs start where this project lies.
    g_RememberFileFolder(QFileInfo(path).absolutePath());
    // Kept at once: an application that is ended by a signal keeps its list.
    SaveRecentProjects();
    CRegistry::Flush();
    emit recentProjectsChanged();
}

void CStrovikApp::RemoveFromRecentProjects(int index)
{
    if (index >= 0 && index < m_recent.size()) {
        const QString path = m_recent[index];
        LoadRecentProjects();
        m_recent.removeAll(path);
        SaveRecentProjects();
        CRegistry::Flush();
        emit recentProjectsChanged();
    }
}

BOOL CStrovikApp::OnOpenRecentProject(UINT commandId)
{
    if (CMainFrameServices* frame = GetMainFrame(); frame && (frame->IsCommBusy() || frame->IsMonitoring()))
        return FALSE;
    const int index = int(commandId) - ID_FILE_MRU_FIRST;
    if (index < 0 || index >= m_recent.size())
        return TRUE;
    const QString path = m_recent[index];
    if (m_pProjCenter && QFileInfo(path) == QFileInfo(m_strCurrentProjectPath))
        return TRUE;
    // An entry goes when its file is no longer there. One that did not open for a reason of the
    // moment (a wrong or no password, the project open in another window, the save question of
    // the open project cancelled) stays where it is.
    if (!OpenProject(path) && !QFileInfo::exists(path))
        RemoveFromRecentProjects(int(m_recent.indexOf(path)));
    return TRUE;
}

void CStrovikApp::UpdateRecentProjectMenu(CCmdUI& ui) const
{
    if (m_recent.isEmpty()) {
        ui.Enable(false);
        return;
    }
    const CMainFrameServices* frame = GetMainFrame();
    ui.Enable(!(frame && (frame->IsMonitoring() || frame->IsCommBusy())));
}

QString CStrovikApp::GetProjectFileTitle(int fileId) const
{
    return m_pRecords && m_pRecords->HasFile(fileId) ? m_pRecords->GetFileTitle(fileId) : QString();
}

int CStrovikApp::GetFileKind(int fileId) const
{
    return m_pRecords && m_pRecords->HasFile(fileId) ? m_pRecords->GetFileKind(fileId) : 3;
}

void CStrovikApp::OnDocumentSaved(int fileId)
{
    if (!m_pRecords || !m_pRecords->HasFile(fileId))
        return;
    if (m_pRecords->GetFileNumber(fileId) > 256) {
        // A project file changed outside the program is chosen about before it is written over.
        if (CDiskWatch* watch = m_services.Get<CDiskWatch>(); watch && IsProjectOpen() && !watch->BeforeProjectFileWrite())
            return;
        m_pRecords->SetFileNumber(fileId, m_pRecords->FindFreeSubroutineNumber());
        m_pRecords->SaveProjectFile();
    }
}
