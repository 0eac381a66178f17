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
class CLVTList;

// The request of the find sheet that a view carries out when it gets WM_FIND_REPLACE.
struct tagFindRequest {
    QString findWhat;      // after a go-to: the line number
    QString replaceWith;
    bool down = true;
    bool matchCase = false;
    bool wholeWord = false;
    bool fromCursor = false;  // a find may match at the caret itself
};

// What the searches over several programs ask of the view of an open program. The ladder and
// the instruction-list views take part; the main window finds them by this interface.
class IProgramSearchView {
public:
    virtual ~IProgramSearchView() = default;
    // Selects the next match after the caret (at it when the request says fromCursor); false
    // when the program has no further match. Neither wraps nor tells.
    virtual bool FindNextInProgram(const tagFindRequest& request) = 0;
    // Replaces the selected match and selects the next one; false when there is none further.
    virtual bool ReplaceInProgram(const tagFindRequest& request) = 0;
    // Replaces every match as one undoable step of the document; the number replaced, or -1 when
    // the user cancelled it (nothing replaced in the program).
    virtual int ReplaceAllInProgram(const tagFindRequest& request) = 0;
    // The number of matches in the view's content; with list each one becomes a line of the
    // output pane's find page under programPath.
    virtual int FindAllInProgram(const tagFindRequest& request, const QString& programPath, bool list) = 0;
};

class CMainFrameServices : public CCmdTarget, public CMsgWnd {
public:
    ~CMainFrameServices() override = default;

    virtual QWidget* GetWindow() = 0;
    virtual bool IsMonitoring() const { return false; }
    virtual bool IsOnlineModify() const { return false; }
    // While paused the watch cycle neither writes its watch list nor reads values (a dialog
    // polls a list of its own meanwhile); the controller-state poll goes on.
    virtual void SetMonitorPaused(BOOL paused) {}
    // A controller task is pending (download, upload, compile, ...).
    virtual bool IsCommBusy() const { return false; }
    virtual bool IsConversionInProgress() const { return false; }
    // Puts the menu shown while no project is open into the menu bar.
    virtual void LoadNoProjectMenu() {}
    // Closes the window of the document with this project-file id.
    virtual void CloseDocWindow(int fileId) {}
    // The window of the document with this id takes the path and its record's title (after a
    // rename of its file), so that its next save writes the renamed file.
    virtual void RenameDocWindow(int fileId, const QString& path) {}
    // The open documents of the two ids exchange them (the records they stand for changed places).
    virtual void SwapDocIds(int a, int b) {}
    // The open documents with ids from first to last, but skipId, show their records again.
    virtual void RefreshDocWindows(int first, int last, int skipId) {}
    // Puts the caret of the active ladder view on the row; FALSE when the active view is none.
    virtual BOOL GotoLDRow(int row) { return FALSE; }
    // Shows the instruction pane (docked when it floats).
    virtual void ShowInstructionBar() {}
    // Redraws every frame after a change of the visual style.
    virtual void RedrawAll() {}
    // The find sheet's request; false while the sheet's window does not exist.
    virtual bool GetFindRequest(tagFindRequest& out) const { return false; }
    // Moves the find sheet's window up or down when it covers this screen point (the start of
    // the match a view has just selected).
    virtual void MoveFindSheetOff(const QPoint& screenPoint) {}
    // The document of the active child window; null when there is none.
    virtual CDocument* GetActiveDocument() const { return nullptr; }
    // The local variables of the program open in a window, as typed there; null when no window
    // shows the program.
    virtual CLVTList* GetDocLocalVars(int id) const { return nullptr; }
    // Gives the active child window the focus; FALSE when there is none.
    virtual BOOL FocusActiveChild() { return FALSE; }
    // Commits the value typed into the field that has the focus, wherever it is in the window
    // (before a save, compile, download or close); false after the box that says which typed
    // text was refused: the command that asked ends there.
    virtual bool CommitActiveEdit() { return true; }
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }
};
