#pragma once
// What the application and the documents ask of the main window. The main frame implements it;
// documents and panes reach it through CStrovikApp::GetMainFrame without depending on its module.
#include "platform/core/commands.h"
#include "platform/core/messages.h"
#include <QString>

class QWidget;
class CDocument;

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
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }
};
