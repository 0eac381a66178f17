#pragma once
// Document/view: documents hold data and know their views; a template creates a document, its
// view and the window that shows them; classes are created by name through the runtime class
// registry so that modules register their document and view classes at start-up.
#include "platform/core/commands.h"
#include "platform/core/wintypes.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

class CArchive;
class CDocTemplate;
class CFrameHost;
class CServiceRegistry;
class CView;

// Creation of objects by class name (the document and view classes of the templates).
class CRuntimeClass {
public:
    using Factory = std::function<QObject*()>;
    static void Register(const QString& className, Factory factory);
    static bool IsRegistered(const QString& className);
    static QObject* CreateObject(const QString& className);
    template <typename T> static T* Create(const QString& className) { return qobject_cast<T*>(CreateObject(className)); }
};

class CDocument : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CDocument();
    ~CDocument() override;

    virtual BOOL OnNewDocument();
    // Reads the file through Serialize; FALSE when it cannot be read.
    virtual BOOL OnOpenDocument(const QString& path);
    // Writes the file atomically through Serialize; FALSE when it cannot be written.
    virtual BOOL OnSaveDocument(const QString& path);
    virtual void OnCloseDocument();
    virtual void Serialize(CArchive& ar);
    virtual void DeleteContents() {}
    // Asks whether to save a modified document; FALSE cancels what was going on.
    virtual BOOL SaveModified();
    virtual BOOL DoFileSave();
    virtual BOOL DoSave(const QString& path, BOOL replace = TRUE);

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE);
    virtual void SetTitle(const QString& title);
    QString GetTitle() const { return m_strTitle; }
    virtual void SetPathName(const QString& path, BOOL addToMRU = TRUE);
    QString GetPathName() const { return m_strPathName; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    const QList<CView*>& GetViews() const { return m_views; }
    void UpdateAllViews(CView* sender, LPARAM hint = 0);
    // Retitles the windows that show the document.
    void UpdateFrameCounts();

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    // The document keeps its template's registry when the template goes before it, so that
    // closing it still closes its windows.
    void SetDocTemplate(CDocTemplate* t);

signals:
    void titleChanged(const QString& title);
    void closing();

protected:
    QString m_strTitle;
    QString m_strPathName;
    BOOL m_bModified = FALSE;

private:
    CFrameHost* FrameHost() const;
    QList<CView*> m_views;
    CDocTemplate* m_pDocTemplate = nullptr;
    CServiceRegistry* m_pServices = nullptr;
};

class CView : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(CDocument* doc);
    virtual void OnInitialUpdate() {}
    virtual void OnUpdate(CView* sender, LPARAM hint) { update(); }
    // The view's window came to the front (the frame's activation): a view that shows what may
    // have changed behind it shows it again.
    virtual void OnWindowActivated() {}

private:
    CDocument* m_pDocument = nullptr;
};

// Where template-created windows go (the main frame's MDI area). The main window provides it in
// the service registry the templates were given.
class CFrameHost {
public:
    virtual ~CFrameHost() = default;
    // Shows a new window for doc with its first view; returns the window.
    virtual QWidget* AddDocumentWindow(CDocTemplate* tmpl, CDocument* doc, CView* view) = 0;
    // Closes every window of doc.
    virtual void CloseDocumentWindows(CDocument* doc) = 0;
    virtual void SetDocumentWindowTitle(CDocument* doc, const QString& title) = 0;
};

class CDocTemplate {
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    // services: the registry in which the frame host is found (none: documents get no window).
    CDocTemplate(UINT resourceId, const QString& docClass, const QString& viewClass, const QStringList& docStrings,
                 CServiceRegistry* services = nullptr);
    virtual ~CDocTemplate();

    UINT GetResourceID() const { return m_nIDResource; }
    QString GetDocClass() const { return m_docClass; }
    QString GetViewClass() const { return m_viewClass; }
    bool GetDocString(QString& out, DocStringIndex index) const;

    CDocument* CreateNewDocument();
    CView* CreateView(CDocument* doc);
    // Opens a document for path (a new one when path is empty); null on failure.
    virtual CDocument* OpenDocumentFile(const QString& path, BOOL makeVisible = TRUE);
    void AddDocument(CDocument* doc);
    void RemoveDocument(CDocument* doc);
    const QList<CDocument*>& GetDocuments() const { return m_docs; }

    CFrameHost* GetFrameHost() const;
    CServiceRegistry* Services() const { return m_pServices; }

private:
    CServiceRegistry* m_pServices;
    UINT m_nIDResource;
    QString m_docClass;
    QString m_viewClass;
    QStringList m_docStrings;
    QList<CDocument*> m_docs;
};

using CMultiDocTemplate = CDocTemplate;
