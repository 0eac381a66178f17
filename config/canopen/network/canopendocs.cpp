/*
 * Connects the CANopen network model to a document and its three views: the drawn network, the
 * node tree and the device library. The document reads the network from the system block, holds
 * the model, and writes the network back on saving. Views reach the model through the document and
 * hold no network data of their own beyond what they display. Edits end in the document's Changed,
 * which takes over the model's modified state and refreshes the views; a mere change of selection
 * goes round it.
 */
#include "config/canopen/network/canopendocs.h"
#include "config/canopen/diag/canopendiagdlgs.h"
#include "app/docclasses.h"
#include "config/canopen/library/canopenlibmodel.h"
#include "config/canopen/master/canopenmasterdlg.h"
#include "config/canopen/slave/canopenslavedlg.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/regowners.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

using dlgtext::T;

namespace {
// The settings and delete numbers are also the string ids their menu texts are loaded by, so they
// cannot be renumbered freely.
constexpr int kCmdDelete = 33188, kCmdSettings = 33189, kCmdCopy = 33190, kCmdPaste = 33191;
// The number behind a tree item. Its meaning depends on the tree: a device or tool in the node
// tree, a library entry in the device tree.
constexpr int kDataRole = Qt::UserRole;

// The layout belongs to owner, and addWidget makes child a child of owner too, so neither needs
// deleting by hand.
QVBoxLayout* FillWith(QWidget* owner, QWidget* child)
{
    auto* l = new QVBoxLayout(owner);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
    return l;
}

QTreeWidget* MakeTree(QWidget* owner)
{
    auto* t = new QTreeWidget(owner);
    t->setHeaderHidden(true);
    t->setIconSize(QSize(16, 20));
    // With this policy the tree emits customContextMenuRequested instead of handling the menu
    // itself; the device view connects to it.
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    FillWith(owner, t);
    return t;
}
}  // namespace

QIcon g_CanopenTreeIcon(int icon)
{
    if (icon == 0)
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    // Device kinds 1..3: the inverter, the I/O station, any other device, drawn small.
    static const unsigned kinds[] = {3, 2, 1};
    // Icon 1 gives kind 3, 2 gives 2 and 3 gives 1. Other numbers are clamped first, so 7 is drawn
    // like 3.
    const unsigned kind = kinds[std::clamp(icon, 1, 3) - 1];
    const QSize s = g_CanopenPictureSize(kind);
    QImage img(s, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    g_DrawCanopenPicture(p, kind, QPoint(0, 0));
    // The painter has to let go of the image before it is scaled. Drawing at full size and
    // shrinking afterwards keeps the shapes the same as in the network picture.
    p.end();
    return QIcon(QPixmap::fromImage(img.scaled(16, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// ---- document ----

CCanopenDoc::CCanopenDoc() = default;
CCanopenDoc::~CCanopenDoc() = default;

bool CCanopenDoc::Load(tagSysBlockInfo* sysBlock, const QString& modelName, const QStringList& edsFolders)
{
    if (!sysBlock)
        return false;
    tagCanopenPart part;
    if (!part.Read(sysBlock->m_canopen))
        return false;
    // The new model stays local until it has loaded, so a failed Load leaves the document with the
    // model and system block it had.
    auto model = std::make_unique<CCanopenNetModel>(*this, edsFolders);
    if (!model->Load(part.network, modelName))
        return false;
    // The model's configurations when a project is open; a bare system block counts every one.
    IProjectService* project = g_GetService<IProjectService>();
    const CDataManageCenter* dc = project ? project->DataCenter() : nullptr;
    const tagRegOwnerScope scope = dc ? tagRegOwnerScope::Of(*dc) : tagRegOwnerScope();
    // The spans are gathered from the system block each time the function is called, so later
    // changes there count, while the scope is the one taken at loading. The block is captured as a
    // bare pointer and must outlive the model.
    model->SetOtherRegisters([sysBlock, scope] { return g_RegistersBeside(g_DRegisterSpans(*sysBlock, scope), tagRegSpan::emCanopen); });
    m_model = std::move(model);
    m_pSysBlock = sysBlock;
    // The flag follows the model's own state instead of simply being cleared after loading.
    SetModifiedFlag(m_model->IsModified());
    return true;
}

// Without a project and its data center there is no system block to load from, so the document is
// turned down before the base class sets anything up.
BOOL CCanopenDoc::OnNewDocument()
{
    IProjectService* project = g_GetService<IProjectService>();
    CDataManageCenter* dc = project ? project->DataCenter() : nullptr;
    if (!dc || !CMDIDocBase::OnNewDocument())
        return FALSE;
    return Load(dc->GetSysBlockInfoPtr(), dc->GetModelName()) ? TRUE : FALSE;
}

BOOL CCanopenDoc::DoFileSave()
{
    if (!m_pSysBlock || !m_model)
        return FALSE;
    // The part is read afresh and only its network replaced, so whatever else it carries goes back
    // as it was read.
    tagCanopenPart part;
    if (!part.Read(m_pSysBlock->m_canopen))
        return FALSE;
    if (!m_model->Save(part.network)) {
        // The model told the user why; a save around this one (Save All, the project's) adds no
        // message of its own.
        CFileBatch batch;
        batch.Fail(GetPathName(), kFileErrNotWritten, true);
        batch.Commit();
        return FALSE;
    }
    // The block in memory is updated before the project is written. If SaveConfiguration fails,
    // the document stays modified and can be saved again; without a project, updating the block is
    // all there is to do.
    m_pSysBlock->m_canopen = part.Write();
    // The document is saved when the system block's file is: Save, Save All, Ctrl+S and the
    // question at close all end here.
    if (IProjectService* project = g_GetService<IProjectService>()) {
        project->SetDataModified();
        if (!project->SaveConfiguration())
            return FALSE;
    }
    SetModifiedFlag(FALSE);
    UpdateFrameTitle();
    return TRUE;
}

void CCanopenDoc::Message(const QString& text, bool warning)
{
    AfxMessageBox(text, warning ? UINT(MB_OK | MB_ICONEXCLAMATION) : UINT(MB_OK));
}

// Returns null when no network view is open, which callers have to allow for.
CCanopenView* CCanopenDoc::GetNetworkView() const
{
    for (CView* v : GetViews())
        if (auto* n = qobject_cast<CCanopenView*>(v))
            return n;
    return nullptr;
}

// Expects a loaded model. The null sender means that no view is left out, including the one that
// caused the change.
void CCanopenDoc::Changed()
{
    SetModifiedFlag(m_model->IsModified());
    UpdateFrameTitle();
    UpdateAllViews(nullptr);
}

void CCanopenDoc::SelectInNetworkView(int device)
{
    m_model->Select(device, true);
    // Only the network view is refreshed. Updating all views would refill the node tree and delete
    // the item whose press is still being handled.
    if (CCanopenView* v = GetNetworkView())
        v->OnUpdate(nullptr, 0);
}

// Device 1 is the master and devices from 2 up are slaves; other numbers open nothing. The sheets
// work on copies, and their result replaces the network only after OK.
void CCanopenDoc::OpenSettings(int device)
{
    CanopenData& data = m_model->EditData();
    bool confirmed = false;
    const CanopenData before = data;
    if (device == 1) {
        CCanopenMasterDlg dlg(data);
        // Has to be set before the sheet runs, because automatic assignment inside it passes over
        // these registers.
        dlg.Model().SetOtherRegisters(m_model->OtherRegisters());
        dlg.SetActivePage(0);
        if (g_RunModal(dlg) == IDOK) {
            data = dlg.Result();
            confirmed = true;
        }
    } else if (device > 1 && m_model->CheckSlaveEds(device)) {
        // Slave positions start at 0 and devices at 2, so device 4 is m_slaves[2].
        const int index = device - 2;
        CCanopenSlaveDlg dlg(data, index, g_LoadEdsFile(m_model->EdsPath(data.m_slaves[size_t(index)])), m_model->NextFreeRegister(true),
                             m_model->NextFreeRegister(false));
        dlg.Model().SetOtherRegisters(m_model->OtherRegisters());
        dlg.SetActivePage(0);
        if (g_RunModal(dlg) == IDOK) {
            data = dlg.Result();
            confirmed = true;
        }
    }
    if (!confirmed)
        return;
    // A confirmed sheet ends a copy: what was copied may no longer be what the network holds.
    m_model->ClearCopySource();
    // OK without an actual change does not mark the network as modified, though the views are
    // still refreshed.
    if (!(data == before))
        m_model->SetModified(true);
    Changed();
}

bool CCanopenDoc::AddSlaveFromEds(const QString& fileName)
{
    const bool added = m_model->AddSlaveFromEds(fileName);
    if (added)
        Changed();
    return added;
}

// The library is refreshed before the slaves are bound to its files again. The views are updated
// even if no binding changed, but only a changed one marks the network as modified.
void CCanopenDoc::RebindSlaveEds(const std::vector<QString>& before)
{
    m_model->RefreshLibrary();
    if (m_model->RebindSlaveEds(before))
        m_model->SetModified(true);
    Changed();
}

// ---- network view ----

class CCanopenCanvas : public QWidget {
public:
    // The attribute tells Qt not to erase the background, which avoids flicker; in return
    // paintEvent has to cover the whole widget.
    explicit CCanopenCanvas(CCanopenView* view) : m_view(view) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A new QImage holds undefined pixels, so g_PaintCanopenNetwork must fill all of it. The
        // finished picture then reaches the screen in one step.
        QImage img(size(), QImage::Format_RGB32);
        QPainter ip(&img);
        g_PaintCanopenNetwork(ip, m_view->m_layout, m_view->m_devices, m_view->Doc() ? m_view->Doc()->Model().Selection() : 0);
        ip.end();
        QPainter(this).drawImage(0, 0, img);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The view, not the canvas, handles the Delete key, so a click has to give it the focus.
        // The device is selected before the menu opens because the menu's entries depend on the
        // selection.
        m_view->setFocus();
        m_view->ClickAt(e->position().toPoint());
        if (e->button() == Qt::RightButton)
            m_view->ShowMenu(e->globalPosition().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        m_view->ClickAt(e->position().toPoint());
        m_view->Command(kCmdSettings);
    }

private:
    // Not owned: the canvas sits in the view's scroll area and is destroyed along with the view.
    CCanopenView* m_view;
};

CCanopenView::CCanopenView()
{
    setFocusPolicy(Qt::StrongFocus);
    m_pScroll = new QScrollArea(this);
    m_pScroll->setObjectName(QStringLiteral("CanopenNetwork"));
    m_pScroll->setFrameShape(QFrame::NoFrame);
    // Relayout sets the canvas size itself; a resizable widget would be stretched to the viewport
    // instead.
    m_pScroll->setWidgetResizable(false);
    m_pCanvas = new CCanopenCanvas(this);
    m_pScroll->setWidget(m_pCanvas);
    m_pScroll->setBackgroundRole(QPalette::Base);
    m_pScroll->viewport()->installEventFilter(this);
    FillWith(this, m_pScroll);
}

CCanopenDoc* CCanopenView::Doc() const
{
    return qobject_cast<CCanopenDoc*>(GetDocument());
}

void CCanopenView::OnInitialUpdate()
{
    Relayout();
}

void CCanopenView::OnUpdate(CView*, LPARAM)
{
    // The layout comes first, since both the scroll position and the range of the scroll bar
    // depend on it.
    Relayout();
    CCanopenDoc* doc = Doc();
    if (doc && doc->Model().TakeScrollRequest() && doc->Model().Selection() > 0)
        m_pScroll->verticalScrollBar()->setValue(g_CanopenScrollFor(m_layout, doc->Model().Selection()));
    m_pCanvas->update();
}

bool CCanopenView::eventFilter(QObject* watched, QEvent* e)
{
    // The picture follows the width of the scroll area's viewport.
    if (watched == m_pScroll->viewport() && e->type() == QEvent::Resize)
        Relayout();
    return CView::eventFilter(watched, e);
}

void CCanopenView::Relayout()
{
    // m_devices, pictures and widths get one entry per device in the same order, so one index
    // serves all three. Without a document or devices they stay empty, and the canvas is still
    // laid out and sized.
    CCanopenDoc* doc = Doc();
    m_devices.clear();
    std::vector<QSize> pictures;
    std::vector<int> widths;
    const QFontMetrics fm(m_pCanvas->font());
    if (doc && doc->Model().Data().GetDeviceNum() > 0)
        for (const CCanopenNetModel::Device& d : doc->Model().Devices()) {
            m_devices.push_back({d.nNodeId, d.strName, d.nPicture});
            pictures.push_back(g_CanopenPictureSize(d.nPicture));
            widths.push_back(fm.horizontalAdvance(d.strName));
        }
    const QSize client = m_pScroll->viewport()->size();
    m_layout = g_LayoutCanopenNetwork(client, pictures, widths);
    m_pCanvas->resize(m_layout.canvas);
}

void CCanopenView::ClickAt(QPoint canvasPoint)
{
    CCanopenDoc* doc = Doc();
    if (!doc)
        return;
    const int hit = g_HitCanopenDevice(m_layout, canvasPoint);
    // Selecting is no change to the network, so only the canvas is repainted and Changed is not
    // called. Clicking the selected device again does nothing.
    if (hit != doc->Model().Selection()) {
        doc->Model().Select(hit);
        m_pCanvas->update();
    }
}

void CCanopenView::ShowMenu(QPoint globalPos)
{
    CCanopenDoc* doc = Doc();
    if (!doc)
        return;
    const CCanopenNetModel::MenuState s = doc->Model().Menu();
    QMenu menu(this);
    const struct {
        int id;
        QString text;
        bool on;
    } items[] = {{kCmdSettings, g_LoadString(kCmdSettings), s.settings}, {kCmdCopy, T("复制"), s.copy},
                 {kCmdDelete, g_LoadString(kCmdDelete), s.del}, {kCmdPaste, T("粘贴"), s.paste}};
    for (const auto& item : items) {
        QAction* a = menu.addAction(item.text);
        a->setEnabled(item.on);
        a->setData(item.id);
    }
    // exec returns null when the menu is dismissed, and then no command runs.
    if (QAction* chosen = menu.exec(globalPos))
        Command(chosen->data().toInt());
}

void CCanopenView::Command(int id)
{
    CCanopenDoc* doc = Doc();
    if (!doc)
        return;
    CCanopenNetModel& m = doc->Model();
    // Paste and delete are judged by their effect. Deleting from an already modified network
    // leaves the flag as it was, but the count drops, say from 5 to 4, and that triggers Changed.
    // A paste or delete that did nothing alters neither. Settings and copy return early;
    // OpenSettings calls Changed itself.
    const bool wasModified = m.IsModified();
    const std::size_t before = m.Data().m_slaves.size();
    switch (id) {
    case kCmdSettings: doc->OpenSettings(m.Selection()); return;
    case kCmdCopy: m.Copy(); return;
    case kCmdPaste: m.Paste(); break;
    case kCmdDelete: m.DeleteSelection(); break;
    default: return;
    }
    if (m.Data().m_slaves.size() != before || m.IsModified() != wasModified)
        doc->Changed();
}

void CCanopenView::keyPressEvent(QKeyEvent* e)
{
    // Selection 1 is the master, which cannot be deleted, so the key goes on to the base class for
    // it and for an empty selection.
    if (e->key() == Qt::Key_Delete && Doc() && Doc()->Model().Selection() > 1) {
        Command(kCmdDelete);
        return;
    }
    CView::keyPressEvent(e);
}

// ---- node view ----

CCanopenNodeView::CCanopenNodeView() : m_pTree(MakeTree(this))
{
    m_pTree->setObjectName(QStringLiteral("CanopenNodes"));
    connect(m_pTree, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item) {
        const int data = item->data(0, kDataRole).toInt();
        if (data > 0 && Doc())
            Doc()->SelectInNetworkView(data);
    });
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The number is copied out first because OpenSettings may end in Fill, which deletes the
        // item. Positive numbers open a device's settings, 0 the bus monitor and negative ones the
        // SDO debug dialog.
        const int data = item->data(0, kDataRole).toInt();
        if (!Doc())
            return;
        if (data > 0)
            Doc()->OpenSettings(data);
        else if (data == 0)
            g_RunCanBusMonitor(this, Doc()->Model().Data());
        else
            g_RunCanopenSdoDebug(this, Doc()->Model().Data(), [this](const tagCanSlave& slave) {
                // The EDS file is looked up and loaded only when the dialog asks for a slave.
                return g_LoadEdsFile(Doc()->Model().EdsPath(slave));
            });
    });
}

CCanopenDoc* CCanopenNodeView::Doc() const
{
    return qobject_cast<CCanopenDoc*>(GetDocument());
}

void CCanopenNodeView::OnInitialUpdate()
{
    Fill();
}

void CCanopenNodeView::OnUpdate(CView*, LPARAM)
{
    Fill();
}

void CCanopenNodeView::Fill()
{
    m_pTree->clear();
    if (!Doc())
        return;
    const QIcon icon = g_CanopenTreeIcon(0);
    QTreeWidgetItem* master = nullptr;
    for (const CCanopenNetModel::TreeItem& t : Doc()->Model().TreeItems()) {
        // Items hang under the master unless they are marked as top level. The master must
        // therefore come before its slaves in TreeItems; anything listed ahead of it lands at the
        // top level.
        auto* item = t.nParent == -2 || !master ? new QTreeWidgetItem(m_pTree) : new QTreeWidgetItem(master);
        item->setText(0, t.strText);
        item->setIcon(0, icon);
        item->setData(0, kDataRole, t.nData);
        if (t.nData == 1)
            master = item;
    }
    if (master)
        master->setExpanded(true);
}

void CCanopenNodeView::keyPressEvent(QKeyEvent* e)
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    // Numbers above 1 are slaves, so the master and the tool entries are left alone. The slave is
    // deleted by its own number, whatever the network view has selected.
    if (e->key() == Qt::Key_Delete && item && item->data(0, kDataRole).toInt() > 1 && Doc()) {
        Doc()->Model().DeleteSlave(item->data(0, kDataRole).toInt());
        Doc()->Changed();
        return;
    }
    CView::keyPressEvent(e);
}

// ---- device library view ----

CCanopenDeviceView::CCanopenDeviceView() : m_pTree(MakeTree(this))
{
    m_pTree->setObjectName(QStringLiteral("CanopenDevices"));
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { Activate(item); });
    connect(m_pTree, &QTreeWidget::customContextMenuRequested, this, [this](QPoint pos) { ShowMenu(pos); });
}

CCanopenDeviceView::~CCanopenDeviceView() = default;

CCanopenDoc* CCanopenDeviceView::Doc() const
{
    return qobject_cast<CCanopenDoc*>(GetDocument());
}

void CCanopenDeviceView::OnInitialUpdate()
{
    // The library model needs the document's library, which the constructor cannot reach yet.
    // Without a document m_lib stays null, and the methods that use it check for that.
    if (Doc())
        m_lib = std::make_unique<CCanopenLibModel>(*this, Doc()->Model().Library());
    FillDeviceTree();
}

void CCanopenDeviceView::FillDeviceTree()
{
    m_pTree->clear();
    if (!m_lib)
        return;
    m_lib->Fill();
    // A lambda cannot call itself by name, so it is handed itself as the first argument. Each item
    // is expanded once its children exist, and those with a number above 1 stay closed.
    const auto add = [&](auto& self, QTreeWidgetItem* item, const CCanopenLibModel::Item& from) -> void {
        item->setText(0, from.strText);
        item->setIcon(0, g_CanopenTreeIcon(from.nIcon));
        item->setData(0, kDataRole, from.nData);
        for (const CCanopenLibModel::Item& c : from.children)
            self(self, new QTreeWidgetItem(item), c);
        item->setExpanded(from.nData <= 1);
    };
    add(add, new QTreeWidgetItem(m_pTree), m_lib->Root());
}

void CCanopenDeviceView::Activate(QTreeWidgetItem* item)
{
    if (!item || !m_lib || !Doc())
        return;
    const QString file = m_lib->FileOf(item->data(0, kDataRole).toInt());
    // An entry that stands for no file gives an empty name, and double-clicking it adds nothing.
    if (!file.isEmpty())
        Doc()->AddSlaveFromEds(file);
}

void CCanopenDeviceView::Import(const QString& source)
{
    // After a successful import the tree is refilled and the slaves are bound again, as the new
    // file may concern one already in the network.
    if (m_lib && m_lib->Import(source)) {
        FillDeviceTree();
        if (Doc())
            Doc()->RebindSlaveEds();
    }
}

void CCanopenDeviceView::Unload(int data)
{
    // The files the slaves use before the library lists its folders again.
    const std::vector<QString> before = Doc() ? Doc()->Model().SlaveEdsPaths() : std::vector<QString>{};
    // A refused or failed unload leaves the tree and the slaves' bindings as they are.
    if (m_lib && m_lib->Unload(data)) {
        FillDeviceTree();
        if (Doc())
            Doc()->RebindSlaveEds(before);
    }
}

void CCanopenDeviceView::ShowMenu(QPoint pos)
{
    QTreeWidgetItem* item = m_pTree->itemAt(pos);
    if (!item)
        return;
    // The item under the pointer becomes the current one, so the highlight shows what the menu
    // acts on. A click beside the items opens no menu.
    m_pTree->setCurrentItem(item);
    const int data = item->data(0, kDataRole).toInt();
    const CCanopenLibModel::MenuState s = CCanopenLibModel::Menu(data);
    QMenu menu(this);
    QAction* import = menu.addAction(g_LoadString(ID_CANOPEN_IMPORT_EDS));
    import->setEnabled(s.import);
    QAction* unload = menu.addAction(g_LoadString(ID_CANOPEN_REMOVE_EDS));
    unload->setEnabled(s.unload);
    QAction* chosen = menu.exec(m_pTree->viewport()->mapToGlobal(pos));
    if (chosen == import) {
        // Files are imported one at a time, so one that fails does not stop those after it.
        // Cancelling the prompt leaves the loop with nothing to do.
        for (const QString& path : g_PromptOpenFiles(QString(), QStringLiteral("EDS Files(*.eds)")))
            Import(path);
    } else if (chosen == unload) {
        Unload(data);
    }
}

// Ask, Message and RemovalEffect are the library model's way to reach the user and the network; it
// gets this view as its host when it is built.
bool CCanopenDeviceView::Ask(const QString& text)
{
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CCanopenDeviceView::Message(const QString& text)
{
    AfxMessageBox(text, MB_OK);
}

QString CCanopenDeviceView::RemovalEffect(const QString& path) const
{
    return Doc() ? Doc()->Model().RemovalEffect(path) : QString();
}

// The strings are the keys the classes are registered under, so renaming a class here also affects
// whatever looks it up by name.
void g_RegisterCANopenClasses()
{
    g_RegisterClass<CCanopenDoc>("CCanopenDoc");
    g_RegisterClass<CCanopenView>("CCanopenView");
    g_RegisterClass<CCanopenNodeView>("CCanopenNodeView");
    g_RegisterClass<CCanopenDeviceView>("CCanopenDeviceView");
}
