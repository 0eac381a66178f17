#pragma once
// What the application, the documents and the panes ask of the main window. The main frame
// implements it and provides it in the application's service registry while it exists; the
// lower modules reach it through CStrovikApp::GetMainFrame without depending on its module.
#include "platform/core/commands.h"
#include "platform/core/messages.h"
#include <QString>

class QPoint;
class QWidget;
class CDocument;

// The request of the find sheet that a view carries out when it gets WM_FIND_REPLACE.
struct tagFindRequest {
    QString findWhat;      // after a go-to: the line number
    QString replaceWith;
    bool down = true;
    bool matchCase = false;
    bool wholeWord = false;
    bool fromCursor = false;  // a find may match at the caret itself
};

class CMainFrameServices : public CCmdTarget, public CMsgWnd {
public:
    ~CMainFrameServices() override = default;

    virtual QWidget* GetWindow() = 0;
    virtual bool IsMonitoring() const { return false; }
    virtual bool IsOnlineModify() const { return false; }
    // A controller task is pending (download, upload, compile, ...).
    virtual bool IsCommBusy() const { return false; }
    virtual bool IsConversionInProgress() const { return false; }
    // Puts the menu shown while no project is open into the menu bar.
    virtual void LoadNoProjectMenu() {}
    // Closes the window of the document with this project-file id.
    virtual void CloseDocWindow(int fileId) {}
    // Redraws every frame after a change of the visual style.
    virtual void RedrawAll() {}
    // The find sheet's request; false while the sheet's window does not exist.
    virtual bool GetFindRequest(tagFindRequest& out) const { return false; }
    // Moves the find sheet's window up or down when it covers this screen point (the start of
    // the match a view has just selected).
    virtual void MoveFindSheetOff(const QPoint& screenPoint) {}
    // The document of the active child window; null when there is none.
    virtual CDocument* GetActiveDocument() const { return nullptr; }
    // Gives the active child window the focus; FALSE when there is none.
    virtual BOOL FocusActiveChild() { return FALSE; }
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }
};
