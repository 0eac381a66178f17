// The application's own services for the modules above it: the open project, the bound model's
// queryers and the main window's hooks, each a thin face over the application object.
#include "app/framesvc.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "help/helpwindow.h"
#include "platform/widgets/dialoghelp.h"
#include <QWindow>

namespace {
class CAppProjectService : public IProjectService {
public:
    explicit CAppProjectService(CStrovikApp& app) : m_app(app) {}
    CProjCenter* ProjCenter() const override { return m_app.GetProjCenter(); }
    CDataManageCenter* DataCenter() const override { return m_app.GetDataManageCenter(); }
    QString FilePathByType(int type) const override { return m_app.GetFilePathByType(type); }
    void SetDataModified() override
    {
        if (CDataManageCenter* dc = m_app.GetDataManageCenter())
            dc->SetModifyFlag(TRUE);
    }
    bool SaveConfiguration() override { return m_app.IsProjectOpen() ? m_app.SaveConfiguration() != FALSE : true; }
    bool IsSystemBlockEditable() const override { return m_app.IsSystemBlockEditable(); }
    bool EditMotionMaster() override { return m_app.OpenMotionMasterDlg() != FALSE; }

private:
    CStrovikApp& m_app;
};

class CAppQueryerService : public IQueryerService {
public:
    explicit CAppQueryerService(CStrovikApp& app) : m_app(app) {}
    IHardwareQueryer* HardwareQueryer() const override { return m_app.GetHardwareQueryer(); }
    IInstructionQueryer* InstructionQueryer() const override { return m_app.GetInstructionQueryer(); }
    ICompileExecuter* ILVerifier() const override { return m_app.GetILVerifier(); }

private:
    CStrovikApp& m_app;
};

// The main window comes and goes with the application's start and end: each hook asks for it.
class CAppFrameHooks : public IFrameHooks {
public:
    explicit CAppFrameHooks(CStrovikApp& app) : m_app(app) {}
    bool IsMonitoring() const override { return Frame() && Frame()->IsMonitoring(); }
    bool IsOnlineModify() const override { return Frame() && Frame()->IsOnlineModify(); }
    void SetMonitorPaused(bool paused) override
    {
        if (CMainFrameServices* f = Frame())
            f->SetMonitorPaused(paused ? TRUE : FALSE);
    }
    bool CommitActiveEdit() override
    {
        CMainFrameServices* f = Frame();
        return !f || f->CommitActiveEdit();
    }
    void RefreshAxisDocuments() override { emit m_app.axisDocumentsChanged(); }
    CLVTList* OpenProgramLocalVars(int fileId) const override
    {
        return Frame() ? Frame()->GetDocLocalVars(fileId) : nullptr;
    }

private:
    CMainFrameServices* Frame() const { return m_app.GetMainFrame(); }
    CStrovikApp& m_app;
};
}  // namespace

namespace {
// F1 in a dialog: the topic of its template (related templates share one), in the help window,
// which the open dialog owns for the time being so that it takes the mouse and keys beside it.
class CAppDialogHelp : public IDialogHelp {
public:
    explicit CAppDialogHelp(CStrovikApp& app) : m_app(app) {}
    void ShowDialogHelp(QWidget* dialog, unsigned templateId) override
    {
        m_app.ShowHelp(QStringLiteral("HIDD_%1").arg(CStrovikApp::MapDialogHelpID(templateId)));
        CHelpWindow* help = m_app.GetHelpWindow();
        if (!help || !dialog)
            return;
        help->winId();
        if (QWindow* own = help->windowHandle())
            own->setTransientParent(dialog->window()->windowHandle());
        help->raise();
        help->activateWindow();
    }
    void ShowTopic(const QString& keyword) override { m_app.ShowHelp(keyword); }

private:
    CStrovikApp& m_app;
};
}  // namespace

void g_RegisterAppServices(CStrovikApp& app)
{
    app.Services().Provide<IDialogHelp>(std::make_unique<CAppDialogHelp>(app));
    app.Services().Provide<IProjectService>(std::make_unique<CAppProjectService>(app));
    app.Services().Provide<IQueryerService>(std::make_unique<CAppQueryerService>(app));
    app.Services().Provide<IFrameHooks>(std::make_unique<CAppFrameHooks>(app));
}
