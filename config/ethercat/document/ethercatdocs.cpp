#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/axis/axisbasemodel.h"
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
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace {
constexpr UINT kDeviceTakenUndo = 65036;   // "%s 现在驱动着 %s，因此 %s 不分配设备：…"
}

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

CEtherCATDoc::CEtherCATDoc()
{
    OnCommand(ID_EDIT_UNDO, [this] { Undo(); });
    OnUpdate(ID_EDIT_UNDO, [this](CCmdUI& ui) { ui.Enable(CanUndo()); });
    OnCommand(ID_EDIT_REDO, [this] { Redo(); });
    OnUpdate(ID_EDIT_REDO, [this](CCmdUI& ui) { ui.Enable(CanRedo()); });
}

CEtherCATDoc::~CEtherCATDoc() = default;

BOOL CEtherCATDoc::InitDocument()
{
    tagEtherCATMaster* master = Master();
    if (!master)
        return FALSE;
    CEsiLibrary library(g_EsiFolders());
    library.Refresh();
    bool ok = Model().Open(master, library);
    // A slave whose description is gone opens on what the project saved, under its own name, and
    // says which file lacks what once its window shows.
    if (!ok && !Model().MissingDescription().isEmpty()) {
        ok = true;
        QMetaObject::invokeMethod(
            this, [text = Model().MissingDescription()] { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }, Qt::QueuedConnection);
    }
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
    m_history.reset();
    History();
    if (CEtherCATView* v = GetEtherCATView())
        v->FillPageList();
    return ok;
}

CItemHistory* CEtherCATDoc::History()
{
    const ecatdoc::EKind kind = Model().Kind();
    tagEtherCATMaster* master = Master();
    if (!master || (kind != ecatdoc::emAxis && kind != ecatdoc::emGroup)) {
        m_history.reset();
        return nullptr;
    }
    // A document that came to show another item starts the history of that one.
    const int item = ecatdoc::Item(m_nFileID);
    if (!m_history || item != m_nHistoryItem) {
        m_history = std::make_unique<CItemHistory>(kind == ecatdoc::emAxis ? CItemHistory::emAxis : CItemHistory::emGroup, item);
        m_history->Reset(*master);
        m_nHistoryItem = item;
    }
    return m_history.get();
}

void CEtherCATDoc::ItemEdited()
{
    SetDataModified();
    CItemHistory* history = History();
    if (!history)
        return;
    // The keys typed into one edit are one step; any other control's change is a step of its own.
    const void* source = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    history->Record(*Master(), source);
    SetModifiedFlag(history->IsModified(*Master()));
    UpdateFrameTitle();
}

void CEtherCATDoc::Undo()
{
    CItemHistory* history = History();
    if (!history || !history->Undo(*Master()))
        return;
    ShowItemChange();
}

void CEtherCATDoc::Redo()
{
    CItemHistory* history = History();
    if (!history || !history->Redo(*Master()))
        return;
    ShowItemChange();
}

void CEtherCATDoc::ShowItemChange()
{
    SetDataModified();
    SetModifiedFlag(m_history->IsModified(*Master()));
    // The type may be another one again: the page list follows, and the page shows the record.
    if (CEtherCATView* v = GetEtherCATView()) {
        v->FillPageList();
        v->ReloadCurrentPage();
    }
    UpdateFrameTitle();
    // Groups and other axes show what this item is now.
    if (IFrameHooks* frame = g_GetService<IFrameHooks>())
        frame->RefreshAxisDocuments();
    // The step would have bound the axis to a device another axis drives now: it was left without
    // one, and the user is told whose the device is.
    const tagEtherCATMaster* master = Master();
    const tagEtherCATAxis* axis = GetAxis();
    const tagEtherCATAxis* holder = master ? master->FindAxis(m_history->DeviceTakenBy()) : nullptr;
    if (axis && holder)
        AfxMessageBox(g_FormatString(kDeviceTakenUndo, {g_AxisTitle(*holder), axisbase::DeviceText(*master, holder->m_wAxisNo),
                                                        g_AxisTitle(*axis)}),
                      MB_OK | MB_ICONINFORMATION, kDeviceTakenUndo);
}

void CEtherCATDoc::UpdateFrameTitle()
{
    // An axis is named as the project tree names it.
    const tagEtherCATAxis* axis = GetAxis();
    SetTitle(axis ? g_AxisTitle(*axis) : Model().Title());
    CMDIDocBase::UpdateFrameTitle();
}

QString CEtherCATDoc::SaveQuestionName()
{
    const QString name = Model().Title();
    return name.isEmpty() ? g_LoadString(AFX_IDS_UNTITLED) : name;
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
    if (CItemHistory* history = History())
        history->MarkSaved(*master);
    SetModifiedFlag(FALSE);
    UpdateFrameTitle();
    return TRUE;
}

void CEtherCATDoc::RefreshLayout()
{
    // What another document or the tree changed is no step of this document's; the tab says when
    // it left the item other than saved (the tree's move or delete of a slave renumbers or clears
    // an axis's device).
    if (CItemHistory* history = History()) {
        history->Rebase(*Master());
        SetModifiedFlag(history->IsModified(*Master()));
    }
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
        // Later rebuilds (the axis type changed) keep the page that is shown, and its row.
        if (!m_bAxisPagesShown) {
            m_bAxisPagesShown = true;
            ShowPage(ecatdoc::pgAxisBase);
        } else {
            for (int r = 0; r < m_list->count(); ++r)
                if (m_list->item(r)->data(Qt::UserRole).toInt() == m_nCurrentPage)
                    m_list->setCurrentRow(r);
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
            for (QWidget* w : p->findChildren<QWidget*>())
                w->installEventFilter(this);
            p->OnInitialUpdate();
        } else if (page != ecatdoc::pgSlaveInfo) {
            p->OnInitialUpdate();
        }
        p->show();
    }
    m_bSwitching = false;
}

bool CEtherCATView::eventFilter(QObject* watched, QEvent* event)
{
    // An edit keeps Ctrl+Z for its own typing, which the document has taken step by step already:
    // on an axis or group page the keys undo and redo the document's steps wherever the focus is.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo), redo = key->matches(QKeySequence::Redo);
        CEtherCATDoc* doc = Doc();
        if ((undo || redo) && doc && doc->KeepsHistory()) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                undo ? doc->Undo() : doc->Redo();
            return true;
        }
    }
    return CView::eventFilter(watched, event);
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
