/*
 * Builds documents and views from registered class names and keeps the links between template,
 * document and view consistent while any of them goes away. OpenDocumentFile drives the creation:
 * it makes the document, fills it, attaches a view, gives that view to the frame host and then
 * runs its first update. Documents and views point at each other, as do templates and documents,
 * so each destructor clears the other side's pointer. Windows are reached only through the
 * CFrameHost found in the service registry, and without one the window steps are skipped.
 */
#include "platform/widgets/docview.h"
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include <QFile>
#include <QHash>

namespace {
QHash<QString, CRuntimeClass::Factory>& Classes()
{
    // A function-local static is built on first use, so classes can be registered from other
    // files' static initialisers whatever their order.
    static QHash<QString, CRuntimeClass::Factory> c;
    return c;
}
}

// Registering a name again replaces its earlier factory.
void CRuntimeClass::Register(const QString& className, Factory factory) { Classes().insert(className, std::move(factory)); }
bool CRuntimeClass::IsRegistered(const QString& className) { return Classes().contains(className); }
QObject* CRuntimeClass::CreateObject(const QString& className)
{
    auto it = Classes().constFind(className);
    return it == Classes().constEnd() ? nullptr : (*it)();
}

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    // A view that outlives its document must not reach back into it.
    for (CView* v : QList<CView*>(m_views))
        v->SetDocument(nullptr);
}

// A null template, or one without services, leaves m_pServices as it was.
void CDocument::SetDocTemplate(CDocTemplate* t)
{
    m_pDocTemplate = t;
    if (t && t->Services())
        m_pServices = t->Services();
}

CFrameHost* CDocument::FrameHost() const { return m_pServices ? m_pServices->Get<CFrameHost>() : nullptr; }

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const QString& path)
{
    // The file is opened before the contents are dropped, so a path that cannot be opened leaves
    // the current document untouched.
    QFile f;
    if (!g_OpenRegularFile(path, f))
        return FALSE;
    DeleteContents();
    // The document counts as modified while it loads; the flag is cleared only after Serialize has
    // finished without throwing.
    SetModifiedFlag(TRUE);
    try {
        CArchive ar(&f, CArchive::load, path);
        Serialize(ar);
    } catch (const std::exception&) {
        DeleteContents();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const QString& path)
{
    // The whole file is built first, so a failing serialisation never touches the old file.
    QByteArray bytes;
    // The archive goes out of scope with the try block, before the bytes are written to disk.
    try {
        CArchive ar(&bytes);
        ar.SetFileName(path);
        Serialize(ar);
    } catch (const std::exception&) {
        return FALSE;
    }
    if (!g_WriteFileAtomic(path, bytes))
        return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Windows are closed while the contents still exist, since their views may still read them.
// Deletion waits for the event loop, so callers further up the stack can finish with the object.
void CDocument::OnCloseDocument()
{
    emit closing();
    if (CFrameHost* host = FrameHost())
        host->CloseDocumentWindows(this);
    DeleteContents();
    // A closed document is no longer one of its template's open documents, even before the
    // event loop deletes it.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    deleteLater();
}

void CDocument::Serialize(CArchive&) {}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    QString name = m_strTitle.isEmpty() ? g_LoadString(AFX_IDS_UNTITLED) : m_strTitle;
    // No returns TRUE and leaves the modified flag set. Yes returns the result of the save, so a
    // failed save cancels the caller's action; with an empty path the base DoSave returns FALSE
    // too.
    switch (AfxMessageBox(g_FormatString(AFX_IDP_ASK_TO_SAVE, {name}), MB_YESNOCANCEL | MB_ICONEXCLAMATION, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL CDocument::DoFileSave() { return DoSave(m_strPathName); }

BOOL CDocument::DoSave(const QString& path, BOOL)
{
    if (path.isEmpty())
        return FALSE;
    return OnSaveDocument(path);
}

void CDocument::SetModifiedFlag(BOOL modified) { m_bModified = modified; }

void CDocument::SetTitle(const QString& title)
{
    m_strTitle = title;
    UpdateFrameCounts();
}

void CDocument::SetPathName(const QString& path, BOOL) { m_strPathName = path; }

void CDocument::AddView(CView* view)
{
    // The view is listed before SetDocument runs. SetDocument calls back into AddView, which then
    // finds the view and stops, so linking may start from either side.
    if (view && !m_views.contains(view)) {
        m_views.append(view);
        view->SetDocument(this);
    }
}

void CDocument::RemoveView(CView* view) { m_views.removeAll(view); }

// A null sender updates every view. An OnUpdate override must not add or remove views of this
// document, because the loop walks the list itself.
void CDocument::UpdateAllViews(CView* sender, LPARAM hint)
{
    for (CView* v : m_views)
        if (v != sender)
            v->OnUpdate(sender, hint);
}

void CDocument::UpdateFrameCounts()
{
    if (CFrameHost* host = FrameHost())
        host->SetDocumentWindowTitle(this, m_strTitle);
    emit titleChanged(m_strTitle);
}

CView::CView(QWidget* parent) : QWidget(parent) {}

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::SetDocument(CDocument* doc)
{
    m_pDocument = doc;
    if (doc)
        doc->AddView(this);
}

CDocTemplate::CDocTemplate(UINT resourceId, const QString& docClass, const QString& viewClass, const QStringList& docStrings,
                           CServiceRegistry* services)
    : m_pServices(services), m_nIDResource(resourceId), m_docClass(docClass), m_viewClass(viewClass), m_docStrings(docStrings)
{
}

CDocTemplate::~CDocTemplate()
{
    // SetDocTemplate leaves m_docs alone, so the loop is stable; the cleared pointers keep later
    // document destructors from calling this template.
    for (CDocument* d : m_docs)
        d->SetDocTemplate(nullptr);
}

bool CDocTemplate::GetDocString(QString& out, DocStringIndex index) const
{
    // An index past the end gives an empty string and false: with three strings, filterName (3) is
    // missing. A string that is present but empty also gives false.
    out = index < m_docStrings.size() ? m_docStrings[index] : QString();
    return !out.isEmpty();
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CDocument* doc = CRuntimeClass::Create<CDocument>(m_docClass);
    if (doc)
        AddDocument(doc);
    return doc;
}

CView* CDocTemplate::CreateView(CDocument* doc)
{
    CView* view = CRuntimeClass::Create<CView>(m_viewClass);
    if (view && doc)
        doc->AddView(view);
    return view;
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& path, BOOL makeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    const BOOL ok = path.isEmpty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
    if (!ok) {
        RemoveDocument(doc);
        delete doc;
        return nullptr;
    }
    if (!path.isEmpty())
        doc->SetPathName(path, FALSE);
    // The host must have had its chance to parent the view before parentWidget is tested below.
    // The view is the connection's context, so deleting it first drops the connection and it is
    // not deleted twice.
    CView* view = CreateView(doc);
    if (CFrameHost* host = GetFrameHost(); makeVisible && host && view)
        host->AddDocumentWindow(this, doc, view);
    // A view no frame took in has no other owner than its document: it goes with it.
    if (view && !view->parentWidget())
        QObject::connect(doc, &QObject::destroyed, view, [view] { delete view; });
    if (view)
        view->OnInitialUpdate();
    return doc;
}

void CDocTemplate::AddDocument(CDocument* doc)
{
    if (!m_docs.contains(doc)) {
        m_docs.append(doc);
        doc->SetDocTemplate(this);
    }
}

// Safe to repeat: closing a document clears its template pointer here, so its destructor later
// skips the call.
void CDocTemplate::RemoveDocument(CDocument* doc)
{
    m_docs.removeAll(doc);
    if (doc->GetDocTemplate() == this)
        doc->SetDocTemplate(nullptr);
}

CFrameHost* CDocTemplate::GetFrameHost() const { return m_pServices ? m_pServices->Get<CFrameHost>() : nullptr; }
