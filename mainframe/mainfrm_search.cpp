// The main window's part of the searches over every program of the project: the find sheet's
// "all programs" scope and the find-in-project dialog.
#include "app/childframe.h"
#include "app/mdidocbase.h"
#include "app/panes/outputbar.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "mainframe/findinproject.h"
#include "mainframe/findsheet.h"
#include "mainframe/mainfrm.h"
#include "mainframe/projectsearch.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QDialog>

namespace {
// The main window as the surroundings of a project search.
class CFrameSearchHost : public IProjectSearchHost {
public:
    explicit CFrameSearchHost(CMainFrame& frame) : m_frame(frame) {}

    QStringList ProjectPrograms() const override
    {
        QStringList out;
        CStrovikApp* app = AfxGetApp();
        CProjCenter* center = app ? app->GetProjCenter() : nullptr;
        if (!center)
            return out;
        for (const tagFileProp& f : center->GetFileList())
            if ((f.nType == emFileIL || f.nType == emFileLD || f.nType == emFileSFC) && !f.strPath.isEmpty())
                out << f.strPath;
        return out;
    }
    QStringList OpenPrograms(bool activeOnly) const override
    {
        QStringList out;
        m_frame.GetOpenProgramNames(out, activeOnly);
        return out;
    }
    bool OpenProgram(const QString& path) override
    {
        CStrovikApp* app = AfxGetApp();
        return app && app->OpenProgram(path);
    }
    bool OpenProgramAtStart(const QString& path) override
    {
        CStrovikApp* app = AfxGetApp();
        return app && app->OpenProgramAt(path, 0, 0, 0, 0);
    }
    IProgramSearchView* ActiveSearchView() const override { return dynamic_cast<IProgramSearchView*>(m_frame.GetActiveView()); }
    IProgramSearchView* SearchViewOf(const QString& path) const override
    {
        for (CChildFrame* c : m_frame.GetAllChildFrames())
            if (c->GetDocumentPath() == path)
                return dynamic_cast<IProgramSearchView*>(c->GetActiveView());
        return nullptr;
    }
    void FindFromStart() override
    {
        CFindReplaceModel* model = m_frame.GetFindReplaceModel();
        model->SetFromCursor(true);
        SendMessage(m_frame.GetSafeHwnd(), WM_FIND_REPLACE, WPARAM(CFindReplaceModel::emFindNext), 0);
        model->SetFromCursor(false);
    }
    void TellReplaced(int count) override
    {
        AfxMessageBox(g_FormatString(62272, {QString::number(count)}), MB_OK | MB_ICONINFORMATION, 62272);
    }
    bool AskToSaveModified() override { return m_frame.AskToSaveModified() != FALSE; }

private:
    CMainFrame& m_frame;
};
}  // namespace

void CMainFrame::RunProjectSearch(int command)
{
    CFrameSearchHost host(*this);
    CProjectSearch search(host, m_pFindModel->GetRequest());
    switch (command) {
    case CFindReplaceModel::emFindNext: search.FindNext(); break;
    case CFindReplaceModel::emReplace: search.Replace(); break;
    case CFindReplaceModel::emReplaceAll: search.ReplaceAll(); break;
    case CFindReplaceModel::emFindAll: search.FindAll(true); break;
    default: break;
    }
}

void CMainFrame::OnFindInProject()
{
    CFrameSearchHost host(*this);
    CFindInProgModel model;
    // The word at the ladder's cursor is offered while no search has been kept yet.
    if (auto* doc = qobject_cast<CMDIDocBase*>(GetActiveDocument()))
        model.OfferFindText(doc->GetSearchText());
    CFindInProgDlg dlg(model, host, this);
    if (g_RunModal(dlg) != QDialog::Accepted || model.m_nMatches == 0)
        return;
    // The hits take the keys: the arrows walk them and Enter opens the program at one.
    if (auto* output = qobject_cast<COutputBar*>(GetPane(ID_VIEW_OUTPUTBAR)))
        output->FocusFirstHit();
}
