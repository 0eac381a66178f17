#include "app/childframe.h"
#include "app/diskwatch.h"
#include "app/lvtpane.h"
#include "app/mdidocbase.h"
#include "app/strovikapp.h"
#include "app/framesvc.h"
#include "platform/core/services.h"
#include "platform/widgets/docview.h"
#include <QCloseEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
const char* const kClassProperty = "quilletViewClass";

CLVTList*& CurrentList()
{
    static CLVTList* list = nullptr;
    return list;
}

// A pane whose class no module has registered yet: an empty view that still joins the document.
class CEmptyPaneView : public CView {};
}

tagChildLayout g_ChildLayoutFor(const QString& viewClass, int w, int h)
{
    tagChildLayout l;
    if (viewClass == QLatin1String("CLDView") || viewClass == QLatin1String("CILView") || viewClass == QLatin1String("CSFCView")) {
        l.kind = tagChildLayout::emLocalVars;
        l.orientation = Qt::Vertical;
        l.panes = {{QStringLiteral("CLVTView"), CChildFrame::kLocalVarsHeight, false}, {viewClass, 0, false}};
    } else if (viewClass == QLatin1String("CCanopenView")) {
        l.kind = tagChildLayout::emCANopen;
        l.orientation = Qt::Horizontal;
        // Integer fractions of the client width, multiplied first, rounded towards zero.
        l.panes = {{QStringLiteral("CCanopenNodeView"), w * 6 / 32, false},
                   {viewClass, w * 18 / 32, false},
                   {QStringLiteral("CCanopenDeviceView"), w * 8 / 32, false}};
    } else if (viewClass == QLatin1String("CCRTUsageView")) {
        l.kind = tagChildLayout::emUsage;
        l.orientation = Qt::Vertical;
        l.panes = {{viewClass, h * 2 / 3, false}, {QStringLiteral("CCrossRefTblView"), 0, true}};
    } else {
        l.kind = tagChildLayout::emSingle;
        l.panes = {{viewClass, 0, false}};
    }
    return l;
}

int g_DocumentTypeOfViewClass(const QString& c)
{
    static const std::pair<const char*, int> map[] = {
        {"CILView", 0}, {"CLDView", 1}, {"CSFCView", 2}, {"CGVTView", 3}, {"CDBView", 4}, {"CElemMonView", 6},
        {"CCrossRefTblView", 7}, {"CCRTUsageView", 10}, {"CElemGraphicMonView", 11}, {"CModListView", 12},
        {"CEtherCATView", 13}, {"CCanopenView", 14},
    };
    for (const auto& [name, code] : map)
        if (c == QLatin1String(name))
            return code;
    return 9;
}

CChildFrame::CChildFrame(CDocument* doc, CView* view, const QString& viewClass, const QSize& client) : m_doc(doc)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // No system menu: the tab and the frame's own commands close and arrange the windows.
    setWindowFlags(windowFlags() & ~Qt::WindowSystemMenuHint);
    if (view)
        view->setProperty(kClassProperty, viewClass);
    const tagChildLayout layout = g_ChildLayoutFor(viewClass, client.width(), client.height());
    m_layout = layout.kind;
    // Only program windows have local variables.
    if (layout.kind != tagChildLayout::emLocalVars)
        SetCurrentLVTList(nullptr);
    if (layout.kind == tagChildLayout::emSingle) {
        m_programView = view;
        setWidget(view);
        return;
    }
    m_splitter = new QSplitter(layout.orientation);
    m_splitter->setObjectName(QStringLiteral("ChildSplitter"));
    m_splitter->setChildrenCollapsible(false);
    if (layout.kind == tagChildLayout::emCANopen && doc && view)
        doc->RemoveView(view);  // the node view comes first among the document's views
    QList<int> sizes;
    for (const tagChildLayout::Pane& p : layout.panes) {
        // The detail pane starts empty and is not refilled on activation: it knows before its
        // first update.
        AddPane(p.viewClass, p.viewClass == viewClass ? view : nullptr, p.detail);
        sizes << p.size;
    }
    if (layout.kind == tagChildLayout::emLocalVars) {
        // The variable pane keeps its height; the program view takes what is left.
        m_splitter->setStretchFactor(0, 0);
        m_splitter->setStretchFactor(1, 1);
        // At least the pane's own height: its header and a few variables in view.
        sizes[0] = qMax(kLocalVarsHeight, m_splitter->widget(0)->sizeHint().height());
        sizes[1] = qMax(1, client.height() - sizes[0]);
        m_programView = view;
        SetLVTViewList(GetLVTList());
        SetCurrentLVTList(GetLVTList());
    } else if (layout.kind == tagChildLayout::emUsage) {
        sizes[1] = qMax(1, client.height() - sizes[0]);
        m_programView = view;
    } else {
        for (int i = 0; i < 3; ++i)
            m_splitter->setStretchFactor(i, sizes[i]);
        m_programView = view;
    }
    m_splitter->setSizes(sizes);
    setWidget(m_splitter);
}

CChildFrame::~CChildFrame() = default;

CView* CChildFrame::AddPane(const QString& viewClass, CView* given, bool detail)
{
    CView* v = given;
    if (!v) {
        v = CRuntimeClass::Create<CView>(viewClass);
        if (!v)
            v = new CEmptyPaneView;
        v->setProperty(kClassProperty, viewClass);
    }
    if (detail)
        v->setProperty("embedded", true);
    if (m_doc)
        m_doc->AddView(v);
    m_splitter->addWidget(v);
    if (!given)
        v->OnInitialUpdate();
    return v;
}

QString CChildFrame::ViewClassName(const CView* view)
{
    if (!view)
        return {};
    const QVariant c = view->property(kClassProperty);
    return c.isValid() ? c.toString() : QString::fromLatin1(view->metaObject()->className());
}

CLVTList* CChildFrame::GetCurrentLVTList() { return CurrentList(); }

void CChildFrame::SetCurrentLVTList(CLVTList* list)
{
    CurrentList() = list;
}

CView* CChildFrame::GetActiveView() const
{
    if (m_programView)
        return m_programView;
    return m_splitter ? nullptr : qobject_cast<CView*>(widget());
}

BOOL CChildFrame::SaveActiveDocument()
{
    if (!m_doc)
        return FALSE;
    auto* d = qobject_cast<CMDIDocBase*>(m_doc);
    // What is typed and not yet entered is part of what is saved; a text refused ends the save.
    if (d && !d->CommitViewEdits())
        return FALSE;
    // A file changed outside the program is chosen about before the window is saved or compiled.
    CServiceRegistry* services = g_AppServices();
    if (CDiskWatch* watch = services ? services->Get<CDiskWatch>() : nullptr; watch && !watch->Check(true))
        return FALSE;
    if (!d)
        return m_doc->IsModified() ? m_doc->DoFileSave() : TRUE;
    // A part of another document (a chart's inner ladder) never counts as modified itself: it
    // is saved with the document it belongs to, which CanSave asks about.
    return d->IsModified() || d->CanSave() ? d->DoFileSave() : TRUE;
}

int CChildFrame::GetDocumentFileID() const
{
    auto* d = qobject_cast<CMDIDocBase*>(m_doc);
    return d ? d->GetFileID() : -1;
}

CLVTList* CChildFrame::GetLVTList() const
{
    auto* d = qobject_cast<CMDIDocBase*>(m_doc);
    return d ? d->GetLVTList() : nullptr;
}

void CChildFrame::ActivateProgramView()
{
    if (!m_doc)
        return;
    for (CView* v : m_doc->GetViews()) {
        if (ViewClassName(v) == QLatin1String("CLVTView"))
            continue;
        m_programView = v;
        KeyWidget(v)->setFocus(Qt::OtherFocusReason);
        return;
    }
}

QWidget* CChildFrame::KeyWidget(QWidget* view)
{
    if (!view || view->focusPolicy() != Qt::NoFocus || view->focusProxy())
        return view;
    QWidget* last = view->focusWidget();
    if (last && last != view && view->isAncestorOf(last) && last->focusPolicy() != Qt::NoFocus && last->isVisibleTo(view))
        return last;
    for (QWidget* w = view->nextInFocusChain(); w && w != view && view->isAncestorOf(w); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::ClickFocus) && w->isEnabled() && w->isVisibleTo(view))
            return w;
    return view;
}

int CChildFrame::GetDocumentType() const
{
    if (!m_doc)
        return 9;
    for (CView* v : m_doc->GetViews())
        if (ViewClassName(v) != QLatin1String("CLVTView"))
            return g_DocumentTypeOfViewClass(ViewClassName(v));
    return 9;
}

void CChildFrame::SetLVTViewList(CLVTList* list)
{
    if (!m_doc)
        return;
    for (CView* v : m_doc->GetViews())
        if (auto* pane = dynamic_cast<ILVTPane*>(v)) {
            // A protected program shows its variables but keeps them.
            auto* program = qobject_cast<CMDIDocBase*>(m_doc);
            pane->SetLVTList(list);
            pane->SetProtected(program && program->IsProtected());
            pane->FillGrid();
            return;
        }
}

QString CChildFrame::GetDocumentPath() const { return m_doc ? m_doc->GetPathName() : QString(); }

void CChildFrame::OnActivated()
{
    ActivateProgramView();
    if (CView* view = GetActiveView())
        view->OnWindowActivated();
    const int type = GetDocumentType();
    if (type == 0 || type == 1 || type == 2)
        SetCurrentLVTList(GetLVTList());
}

void CChildFrame::closeEvent(QCloseEvent* e)
{
    if (m_doc && !m_closingFromDocument) {
        if (!m_doc->SaveModified()) {
            e->ignore();
            return;
        }
        m_closingFromDocument = true;
        CDocument* doc = m_doc;
        DetachViews();
        m_doc = nullptr;
        doc->OnCloseDocument();
    }
    DetachViews();
    m_doc = nullptr;
    m_programView = nullptr;
    QMdiSubWindow::closeEvent(e);
}

void CChildFrame::DetachViews()
{
    // The document may go before this window: its views forget it now.
    for (CView* v : findChildren<CView*>()) {
        if (CDocument* d = v->GetDocument()) {
            d->RemoveView(v);
            v->SetDocument(nullptr);
        }
    }
}
