#pragma once
// The MDI child window of every document. By the class of the template's view it shows a
// local-variable pane above the program view (ladder, IL, SFC), three panes side by side
// (CANopen configuration), the usage table above its detail table, or the single view.
#include "platform/core/commands.h"
#include <QMdiSubWindow>
#include <QString>
#include <vector>

class CDocument;
class CView;
class CLVTList;
class QSplitter;

// The layout a view class gets, with the initial pane sizes (pixels) for an MDI client area.
struct tagChildLayout {
    enum Kind { emSingle, emLocalVars, emCANopen, emUsage };
    Kind kind = emSingle;
    Qt::Orientation orientation = Qt::Vertical;
    struct Pane {
        QString viewClass;
        int size = 0;
        bool detail = false;   // the usage table's detail pane
    };
    std::vector<Pane> panes;
};
tagChildLayout g_ChildLayoutFor(const QString& viewClass, int clientWidth, int clientHeight);
// File type code of a view class (9 for any other class).
int g_DocumentTypeOfViewClass(const QString& viewClass);

class CChildFrame : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    static constexpr int kLocalVarsHeight = 80;

    // Builds the layout around the view the template created; clientSize is the MDI client's.
    CChildFrame(CDocument* doc, CView* view, const QString& viewClass, const QSize& clientSize);
    ~CChildFrame() override;

    CDocument* GetActiveDocument() const { return m_doc; }
    CView* GetActiveView() const;
    QSplitter* GetSplitter() const { return m_splitter; }
    tagChildLayout::Kind GetLayoutKind() const { return m_layout; }

    // Saves the window's document (a chart's inner ladder: its chart) after entering what its
    // fields hold typed; TRUE when there was nothing to save.
    BOOL SaveActiveDocument();
    int GetDocumentFileID() const;
    CLVTList* GetLVTList() const;
    void ActivateProgramView();
    int GetDocumentType() const;
    void SetLVTViewList(CLVTList* list);
    QString GetDocumentPath() const;
    // Called when this frame becomes the active child.
    void OnActivated();

    // The widget of a view that takes its keys: the view itself when it takes the focus (or hands
    // it on), else the part of it that does (a table's grid, a page's first field).
    static QWidget* KeyWidget(QWidget* view);
    // The runtime class a view was created as.
    static QString ViewClassName(const CView* view);
    // The local-variable list of the active program window (null when none).
    static CLVTList* GetCurrentLVTList();

    // Closing from the document's side: no save question.
    bool m_closingFromDocument = false;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    CView* AddPane(const QString& viewClass, CView* given, bool detail);
    void SetCurrentLVTList(CLVTList* list);
    void DetachViews();

    CDocument* m_doc;
    QSplitter* m_splitter = nullptr;
    CView* m_programView = nullptr;
    tagChildLayout::Kind m_layout = tagChildLayout::emSingle;
};
