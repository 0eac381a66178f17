#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "extlib/fieldbus/esilibrary.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/widgets/editcommit.h"
#include "resources/quillet_ids.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

// ---- document ------------------------------------------------------------------------------

tagEtherCATMaster* CEtherCATDoc::Master() const
{
    if (m_pMaster)
        return m_pMaster;
    IProjectService* project = g_GetService<IProjectService>();
    CDataManageCenter* dc = project ? project->DataCenter() : nullptr;
    tagSysBlockInfo* info = dc ? dc->GetSysBlockInfoPtr() : nullptr;
    return info ? &info->m_ethercat : nullptr;
}

CEtherCATDocModel& CEtherCATDoc::Model()
{
    // The id follows the window when the slaves are renumbered.
    m_model.SetId(m_nFileID);
    return m_model;
}

BOOL CEtherCATDoc::InitDocument()
{
    tagEtherCATMaster* master = Master();
    if (!master)
        return FALSE;
    CEsiLibrary library(g_EsiFolders());
    library.Refresh();
    const bool ok = Model().Open(master, library);
    if (Model().Kind() == ecatdoc::emAxis) {
        std::array<int, 6> ranges{};
        IQueryerService* queryers = g_GetService<IQueryerService>();
        if (IHardwareQueryer* q = queryers ? queryers->HardwareQueryer() : nullptr) {
            int base = 10;
            const char* letters[] = {"X", "M", "S"};
            for (int k = 0; k < 3; ++k)
                q->GetElemRange(QString::fromLatin1(letters[k]), 10, ranges[size_t(k) * 2], ranges[size_t(k) * 2 + 1], base);
        }
        m_model.SetElemRanges(ranges);
    }
    m_bOpened = true;
    if (CEtherCATView* v = GetEtherCATView())
        v->FillPageList();
    return ok;
}

void CEtherCATDoc::UpdateFrameTitle()
{
    // An axis is named as the project tree names it.
    const tagEtherCATAxis* axis = GetAxis();
    SetTitle(axis ? g_AxisTitle(*axis) : Model().Title());
    CMDIDocBase::UpdateFrameTitle();
}

BOOL CEtherCATDoc::SaveModified()
{
    CommitViewEdits();
    if (!IsModified())
        return TRUE;
    const QString name = Model().Title();
    switch (AfxMessageBox(g_FormatString(AFX_IDP_ASK_TO_SAVE, {name.isEmpty() ? g_LoadString(AFX_IDS_UNTITLED) : name}),
                          MB_YESNOCANCEL | MB_ICONEXCLAMATION, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CEtherCATDoc::DoFileSave()
{
    tagEtherCATMaster* master = Master();
    if (!master)
        return FALSE;
    // An axis about to lose drive objects: applied only with the user's word.
    if (!Model().ConfirmSave(master)) {
        // The question said it all; a save around this one (Save All, the project's) adds no
        // message of its own.
        CFileBatch batch;
        batch.Fail(GetPathName(), kFileErrNotWritten, true);
        batch.Commit();
        return FALSE;
    }
    if (!Model().Save(master))
        return FALSE;
    if (Model().Kind() == ecatdoc::emSlave)
        if (IFrameHooks* frame = g_GetService<IFrameHooks>())
            frame->RefreshAxisDocuments();
    SetDataModified();
    // The document is saved when the system block's file is: Save, Save All, Ctrl+S and the
    // question at close all end here.
    if (IProjectService* project = g_GetService<IProjectService>(); project && !project->SaveConfiguration())
        return FALSE;
    SetModifiedFlag(FALSE);
    UpdateFrameTitle();
    return TRUE;
}

void CEtherCATDoc::RefreshLayout()
{
    CEtherCATView* v = GetEtherCATView();
    if (!v)
        return;
    if (Model().Kind() == ecatdoc::emSlave)
        v->RefreshDcPage();
    else
        v->ReloadCurrentPage();
    UpdateFrameTitle();   // a renamed axis
}

CEtherCATView* CEtherCATDoc::GetEtherCATView() const
{
    for (CView* v : GetViews())
        if (auto* e = qobject_cast<CEtherCATView*>(v))
            return e;
    return nullptr;
}

int CEtherCATDoc::GetMasterCycleTime() const
{
    const tagEtherCATMaster* m = Master();
    return m ? m->m_nCycleTime : 0;
}

tagEtherCATAxis* CEtherCATDoc::GetAxis()
{
    tagEtherCATMaster* m = Master();
    return m && Model().Kind() == ecatdoc::emAxis ? m->FindAxis(ecatdoc::Item(m_nFileID)) : nullptr;
}

tagEtherCATAxisGroup* CEtherCATDoc::GetAxisGroup()
{
    tagEtherCATMaster* m = Master();
    return m && Model().Kind() == ecatdoc::emGroup ? m->FindGroup(ecatdoc::Item(m_nFileID)) : nullptr;
}

bool CEtherCATDoc::IsLocalEncoderUsed(int device) const
{
    const tagEtherCATMaster* m = Master();
    if (!m)
        return false;
    for (const tagEtherCATAxis& a : m->m_arrAxis)
        if (a.m_wAxisType == 3 && a.m_wDevice == device)
            return true;
    return false;
}

void CEtherCATDoc::SetDocModified()
{
    SetModifiedFlag(TRUE);
    UpdateFrameTitle();
}

void CEtherCATDoc::SetDataModified()
{
    if (IProjectService* project = g_GetService<IProjectService>())
        project->SetDataModified();
}

void CEtherCATDoc::RefreshAxisPageList()
{
    if (CEtherCATView* v = GetEtherCATView())
        v->FillPageList();
}

// ---- pages ---------------------------------------------------------------------------------

namespace {
std::map<int, EtherCATPageFactory>& PageFactories()
{
    static std::map<int, EtherCATPageFactory> factories;
    return factories;
}

// A page whose editor is not part of this build.
class CUnavailablePage : public CEtherCATPage {
public:
    CUnavailablePage(CEtherCATDoc& doc, QWidget* parent, int page) : CEtherCATPage(doc, parent)
    {
        auto* lay = new QVBoxLayout(this);
        auto* title = new QLabel(ecatdoc::PageText(page), this);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        lay->addWidget(title);
        lay->addWidget(new QLabel(dlgtext::T("该功能暂不可用"), this));
        lay->addStretch(1);
    }
    void OnInitialUpdate() override {}
};
}  // namespace

void g_RegisterEtherCATPage(int page, EtherCATPageFactory factory) { PageFactories()[page] = std::move(factory); }

CEtherCATPage* g_CreateEtherCATPage(int page, CEtherCATDoc& doc, QWidget* parent)
{
    auto it = PageFactories().find(page);
    if (it != PageFactories().end())
        return it->second(doc, parent);
    return new CUnavailablePage(doc, parent, page);
}

// ---- view ----------------------------------------------------------------------------------

namespace {
// The host of the pages inside the view's scroll area: as tall as the shown page needs, as wide
// as the window (the lists of the pages scroll their own columns).
class CPageArea : public QWidget {
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }
};
}  // namespace

CEtherCATView::CEtherCATView()
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    m_list = new CCustomListCtrl(this);
    m_list->setFixedWidth(m_list->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMMMMMM")) + 16);
    lay->addWidget(m_list);
    // A page taller than the window (a small window, a large scale) scrolls; the wheel reaches it
    // over a closed combo box too, which leaves its choice alone.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area = new CPageArea(scroll);
    auto* areaLay = new QVBoxLayout(m_area);
    areaLay->setContentsMargins(8, 8, 8, 8);
    scroll->setWidget(m_area);
    lay->addWidget(scroll, 1);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        if (it)
            ShowPage(it->data(Qt::UserRole).toInt());
    });
}

CEtherCATDoc* CEtherCATView::Doc() const { return qobject_cast<CEtherCATDoc*>(GetDocument()); }

void CEtherCATView::OnInitialUpdate()
{
    // Before the document has opened its record there is nothing to show yet.
    if (Doc() && Doc()->IsOpened())
        FillPageList();
}

CEtherCATPage* CEtherCATView::Page(int page) const
{
    return page >= 0 && page < ecatdoc::kPageCount ? m_pages[size_t(page)] : nullptr;
}

void CEtherCATView::FillPageList()
{
    CEtherCATDoc* doc = Doc();
    if (!doc)
        return;
    m_list->clear();
    // Wide enough for the longest page name of the language.
    int width = m_list->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMMMMMM"));
    for (int page : doc->Model().Pages(doc->Master())) {
        auto* it = new QListWidgetItem(ecatdoc::PageText(page), m_list);
        it->setData(Qt::UserRole, page);
        it->setTextAlignment(Qt::AlignCenter);
        width = std::max(width, m_list->fontMetrics().horizontalAdvance(it->text()));
    }
    m_list->setFixedWidth(width + 16);
    m_list->setCurrentRow(0);
    switch (doc->Model().Kind()) {
    case ecatdoc::emAxis:
        // Later rebuilds (the axis type changed) keep the page that is shown.
        if (!m_bAxisPagesShown) {
            m_bAxisPagesShown = true;
            ShowPage(ecatdoc::pgAxisBase);
        }
        break;
    case ecatdoc::emGroup:
        ShowPage(ecatdoc::pgGroupBase);
        break;
    default:
        ShowPage(ecatdoc::pgSlaveInfo);
    }
}

void CEtherCATView::ShowPage(int page)
{
    CEtherCATDoc* doc = Doc();
    if (m_bSwitching || !doc)
        return;
    m_bSwitching = true;
    if (page != m_nCurrentPage)
        if (CEtherCATPage* old = Page(m_nCurrentPage))
            old->hide();
    m_nCurrentPage = page;
    if (page >= 0 && page < ecatdoc::kPageCount) {
        CEtherCATPage*& p = m_pages[size_t(page)];
        if (!p) {
            p = g_CreateEtherCATPage(page, *doc, m_area);
            m_area->layout()->addWidget(p);
            p->OnInitialUpdate();
        } else if (page != ecatdoc::pgSlaveInfo) {
            p->OnInitialUpdate();
        }
        p->show();
    }
    m_bSwitching = false;
}

void CEtherCATView::RefreshDcPage()
{
    if (m_nCurrentPage == ecatdoc::pgSlaveDc)
        if (CEtherCATPage* p = Page(ecatdoc::pgSlaveDc))
            p->OnInitialUpdate();
}

void g_RegisterEtherCATPages();

void g_RegisterEtherCATClasses()
{
    g_RegisterClass<CEtherCATDoc>("CEtherCATDoc");
    g_RegisterClass<CEtherCATView>("CEtherCATView");
    g_RegisterEtherCATPages();
}
