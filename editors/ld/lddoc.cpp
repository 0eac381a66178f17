/*
 * Ties a ladder program's edit engine to its document, its view and the main window. The engine
 * calls virtual hooks for the cursor, titles, messages and call parameters, and the nested engine
 * class answers them from the view when there is one and from the engine's own state otherwise. A
 * document is either a program with a file of its own or an inner ladder attached to a chart, and
 * saving, the modified flag and the title go to the chart in the second case. Loading replaces or
 * fills the ladder data, reads the local variable table from it and then brings the call boxes up
 * to date, in that order.
 */
#include "editors/ld/lddoc.h"
#include "app/framesvc.h"
#include "app/programverifier.h"
#include "app/project/programlocals.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "editors/ld/ldservices.h"
#include "editors/ld/ldview.h"
#include "platform/core/archive.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/services.h"
#include "platform/core/messages.h"
#include "platform/core/services.h"
#include <memory>

// The engine of a document: its hooks reach the document, its view and the application.
class CLDDoc::CDocEngine : public CLDEditEngine {
public:
    // The verifier gets a function rather than a pointer: the engine is declared ahead of m_lvt
    // and so is built before the table exists, and the answer turns to null whenever m_bLVTRead is
    // false.
    explicit CDocEngine(CLDDoc& doc) : m_doc(doc), m_verifier([&doc]() -> const CLVTList* { return doc.GetLVTList(); }) {}

    tagCoordinate GetCursorCell() const override
    {
        // The view's cursor counts as soon as it has one; until then the engine's own cell
        // answers, so edits have a place to work even without a window.
        CLDView* view = m_doc.GetLDView();
        return view && view->HasCursor() ? view->GetCursorModel().GetCursor() : CLDEditEngine::GetCursorCell();
    }
    void SetCursorCell(const tagCoordinate& cell, BOOL ensureVisible) override
    {
        // The engine's cell is set first and clamped to the grid, so it stays usable when the view
        // is absent; the view receives the cell as the caller gave it.
        CLDEditEngine::SetCursorCell(cell, ensureVisible);
        if (CLDView* view = m_doc.GetLDView())
            view->SetCursorCell(cell, ensureVisible);
    }
    void AdvanceCursor(BOOL nextRow) override
    {
        CLDView* view = m_doc.GetLDView();
        if (view && view->HasCursor())
            view->AdvanceCursor(nextRow);
        else
            CLDEditEngine::AdvanceCursor(nextRow);
    }
    BOOL IsOverwriteMode() const override
    {
        CLDView* view = m_doc.GetLDView();
        return view ? view->IsOverwriteMode() : CLDEditEngine::IsOverwriteMode();
    }
    int GetShowSymbol() const override
    {
        const CResourceCenter* store = CResourceCenter::Instance();
        return store ? store->GetInt(QStringLiteral("bShowSymbol"), 0) : CLDEditEngine::GetShowSymbol();
    }
    void InvalidateView() override { m_doc.InvalidateView(); }
    void OnRowExtentGrew() override { m_doc.InvalidateView(); }
    void UpdateFrameTitle() override { m_doc.UpdateFrameTitle(); }
    void PostWatchListChanged() override
    {
        CLDEditEngine::PostWatchListChanged();
        // An edit of many elements (a large paste) tells the main window once, when its event
        // loop comes round, rather than once for each element.
        if (m_bWatchPosted)
            return;
        m_bWatchPosted = true;
        // The document is the context of the queued call, so Qt drops a call still waiting when
        // the document is destroyed, and the captured engine, which the document owns, goes with
        // it.
        QMetaObject::invokeMethod(
            &m_doc,
            [this] {
                // Cleared before the message is sent, so that a change made while the main window
                // handles it posts a new notice instead of being swallowed.
                m_bWatchPosted = false;
                if (auto* frame = g_GetService<CMainFrameServices>())
                    SendMessage(frame->GetSafeHwnd(), WM_WATCH_LIST_CHANGED, 0, 0);
            },
            Qt::QueuedConnection);
    }
    ICompileExecuter* GetILVerifier() const override
    {
        // The program's own local variables, also when another window is active.
        if (CProgramVerifier::Available())
            return &m_verifier;
        return CLDEditEngine::GetILVerifier();
    }
    const ICallParameters* GetCallParameters() const override { return &m_calls; }
    int GetRecordKind() const override { return m_doc.GetPOUKind(); }
    QString GetProgramName() const override
    {
        // An inner ladder of a chart belongs to the chart's program.
        const CMDIDocBase* program = m_doc.GetOwnerDoc() ? m_doc.GetOwnerDoc() : &m_doc;
        // Without a project or a record the name stays empty, and the engine's test for a program
        // that calls itself then lets every call through.
        const IProjectService* project = g_GetService<IProjectService>();
        tagFileProp record;
        return project && project->ProjCenter() && project->ProjCenter()->GetFile(program->GetFileID(), record) ? record.strName
                                                                                                             : QString();
    }
    // The qualified call goes past CLDDoc::SetModifiedFlag, which would pass the flag on to the
    // chart: marking an inner ladder as saved must not mark its chart as saved too.
    void SetDocModified(BOOL modified) override { m_doc.CDocument::SetModifiedFlag(modified); }
    BOOL GetDocModified() const override { return m_doc.CDocument::IsModified(); }

private:
    CLDDoc& m_doc;
    // Mutable because the const hook GetILVerifier hands it out as a pointer to a non-const
    // executer.
    mutable CProgramVerifier m_verifier;
    CProjectCallParameters m_calls;
    bool m_bWatchPosted = false;
};

CLDDoc::CLDDoc() : m_pEngine(std::make_unique<CDocEngine>(*this))
{
    // A subroutine's variables changed as they stand: its calls here show them once the edit is
    // through. A step's ladder reads the chart's data, which may be freed once the document closes
    // while a notice posted before is still to come: a closed document takes none.
    auto closed = std::make_shared<bool>(false);
    connect(this, &CDocument::closing, this, [closed] { *closed = true; });
    connect(&CLocalVarsWatch::Instance(), &CLocalVarsWatch::changed, this, [this, closed](int fileId) {
        if (*closed)
            return;
        const IProjectService* project = g_GetService<IProjectService>();
        tagFileProp record;
        // The record's kind is read only after GetFile has filled it. A change in this document's
        // own variables is passed over, and so is one in a program that is not a subroutine.
        if (fileId != GetFileID() && project && project->ProjCenter() && project->ProjCenter()->GetFile(fileId, record)
            && record.nKind == emPOUSubroutine)
            FollowCallParameters(true);
    }, Qt::QueuedConnection);
}

void CLDDoc::FollowCallParameters(bool always)
{
    // Compares a running count of variable changes with the one noted last time. The field starts
    // at the largest quint64, so the first call does its work even when always is false.
    if (!always && m_nCallsFollowed == CLocalVarsWatch::Changes())
        return;
    // Noted before the engine runs, so a change counted in the meantime leaves the two numbers
    // different and the next call follows again.
    m_nCallsFollowed = CLocalVarsWatch::Changes();
    if (m_pEngine->FollowCallParameters())
        InvalidateView();
}

CLDDoc::~CLDDoc() = default;

CLDView* CLDDoc::GetLDView() const
{
    // The first ladder view found is the one used everywhere. The result is null while there is
    // none, so callers have to test it.
    for (CView* v : GetViews())
        if (auto* ld = qobject_cast<CLDView*>(v))
            return ld;
    return nullptr;
}

void CLDDoc::AttachInnerLadder(CLDData* data, int hostKind, CMDIDocBase* owner)
{
    // Passed as not owned: the engine works on the chart's own data in place and will not delete
    // it when the document goes or takes other data.
    m_pEngine->SetLDData(data, false);
    m_pEngine->SetHostKind(hostKind);
    m_pOwnerDoc = owner;
    data->ClearNetworks();
    // m_pOwnerDoc is set by now, so the plain SetModifiedFlag would clear the chart's flag; the
    // base version clears this document's alone.
    CDocument::SetModifiedFlag(FALSE);
    m_pEngine->SetCursorCell(tagCoordinate(CLDData::nMinRow, CLDData::nMinCol));
    FollowCallParameters(true);
}

void CLDDoc::ReloadFromFile()
{
    auto* fresh = new CLDData;
    fresh->OpenFile(GetPathName());
    // The engine takes ownership of the new data and deletes the old if it owned it, so no pointer
    // to the old ladder may be used after this.
    m_pEngine->SetLDData(fresh, true);
    m_bLVTRead = m_lvt.ReadStoredForm(fresh->m_lvtList);
    RefreshLVTView();
    // The recorded steps belong to the ladder just replaced, and undoing them would put its
    // elements into the new one.
    m_pEngine->GetUndoManager().Clear();
    FollowCallParameters(true);
    InvalidateView();
}

void CLDDoc::DeleteContents()
{
    // Only a program of its own is emptied. The data of an inner ladder belongs to the chart and
    // must outlive this document.
    if (GetHostKind() == emStandAlone) {
        GetLDData()->Clear();
        m_pEngine->GetUndoManager().Clear();
        m_pEngine->InvalidateRowLayout();
        m_lvt.ReleaseAll();
        // An emptied table counts as read, so the variables can be edited again even if the
        // previous file's table did not read.
        m_bLVTRead = true;
    }
}

void CLDDoc::Serialize(CArchive& ar)
{
    if (IsModified())
        GetLDData()->m_bModified = 1;
    // The stored form is rebuilt only from a table that was read. Otherwise m_lvtList still holds
    // what the file had, and it is written back unchanged.
    if (ar.IsStoring() && m_bLVTRead)
        GetLDData()->m_lvtList = m_lvt.StoredForm();
    GetLDData()->Serialize(ar);
    if (!ar.IsStoring()) {
        m_pEngine->InvalidateRowLayout();
        // The table is taken out of the data just read, so this has to follow Serialize; the
        // operands and call boxes after it are verified against these variables.
        m_bLVTRead = m_lvt.ReadStoredForm(GetLDData()->m_lvtList);
        if (GetHostKind() == emStandAlone)
            ShowOperandsAsSet();
        FollowCallParameters(true);
    }
    const bool converting = AfxGetApp() && AfxGetApp()->GetMainFrame() && AfxGetApp()->GetMainFrame()->IsConversionInProgress();
    if (ar.IsStoring() || converting) {
        // The cross reference follows the program when it is written, not when it is read.
        QString name = ar.GetFileName();
        // Takes the name behind the last separator of either kind. In "a\b/main" they stand at 1
        // and 3, so the name starts at 4; with no separator both searches give -1 and the whole
        // name is kept.
        name = name.mid(std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/')) + 1);
        if (CStrovikApp* app = AfxGetApp())
            if (auto* writer = app->Services().Get<ILDCrossRefWriter>())
                writer->WriteProgramCrossRef(GetLDData(), name);
    }
}

BOOL CLDDoc::IsModified()
{
    // An inner ladder or a protected program always answers FALSE, whatever its history says, so
    // closing it raises no question about saving.
    if (GetHostKind() != emStandAlone || GetLDData()->m_bProtected)
        return FALSE;
    return m_pEngine->IsDirty() ? TRUE : FALSE;
}

void CLDDoc::SetModifiedFlag(BOOL modified)
{
    if (m_pOwnerDoc)
        m_pOwnerDoc->SetModifiedFlag(modified);
    else
        CDocument::SetModifiedFlag(modified);
}

void CLDDoc::UpdateFrameTitle()
{
    if (!m_pOwnerDoc) {
        CMDIDocBase::UpdateFrameTitle();
        return;
    }
    // The framework's modified state of an inner ladder stays FALSE (it closes without asking and
    // is saved with its chart), so the mark comes from the ladder's own history.
    if (m_strTitleText.isEmpty())
        m_strTitleText = m_strTitle;
    // The mark is added to a copy of the unmarked text, so it cannot pile up over repeated calls,
    // and the title is replaced only when it differs.
    if (!m_strTitleText.isEmpty()) {
        QString t = m_strTitleText;
        if (!GetLDData()->m_bProtected && (m_pEngine->IsDirty() || HasTypedEdit()))
            t += QStringLiteral(" *");
        if (t != m_strTitle) {
            m_strTitle = t;
            UpdateFrameCounts();
        }
    }
    m_pOwnerDoc->UpdateFrameTitle();
}

BOOL CLDDoc::DoFileSave()
{
    if (!m_pOwnerDoc)
        return CMDIDocBase::DoFileSave();
    // The chart writes its inner ladders along with itself, so saving one means saving the chart;
    // its title is renewed only after that succeeded.
    if (!m_pOwnerDoc->DoFileSave())
        return FALSE;
    m_pOwnerDoc->UpdateFrameTitle();
    return TRUE;
}

BOOL CLDDoc::OnSaveDocument(const QString& path)
{
    // The file keeps every call as its box shows it.
    FollowCallParameters(false);
    if (!CMDIDocBase::OnSaveDocument(path))
        return FALSE;
    // Reached only after the file was written: a failed save leaves the ladder dirty and its title
    // marked.
    m_pEngine->MarkSaved();
    UpdateFrameTitle();
    if (CLDView* view = GetLDView())
        view->ShowSavedState();
    return TRUE;
}

void CLDDoc::InvalidateElements(int reset)
{
    m_pEngine->InvalidateAll(reset);
    InvalidateView();
}

void CLDDoc::RefreshLayout()
{
    m_pEngine->InvalidateAll(1);
    InvalidateView();
}

BOOL CLDDoc::ShowCheckResult(tagCheckResult* result)
{
    // Without a result there is nothing to object to, so the answer is TRUE; the insert and modify
    // calls below answer FALSE, since they have nothing to put in.
    return result ? m_pEngine->GetCheckResultText(*result, TRUE, GetHostKind()) : TRUE;
}

BOOL CLDDoc::InsertElemFromResult(tagCheckResult* result)
{
    return result ? m_pEngine->InsertElem(*result, m_pEngine->IsOverwriteMode(), nullptr, FALSE, FALSE) : FALSE;
}

BOOL CLDDoc::ModifyElemFromResult(tagCheckResult* result)
{
    return result ? m_pEngine->ModifyElemAtCursor(*result) : FALSE;
}

void CLDDoc::InvalidateView()
{
    if (CLDView* v = GetLDView()) {
        // The scroll ranges are renewed before the repaint, because an edit may have changed the
        // number of rows.
        v->UpdateScrollSizes();
        v->update();
    }
}

void CLDDoc::SetZoom(int percent)
{
    CMDIDocBase::SetZoom(percent);
    if (CLDView* v = GetLDView())
        v->SetZoom(percent);
}

void CLDDoc::ShowOperandsAsSet()
{
    // A ladder written while its operands showed the global variables' names opens in the form
    // the setting asks for now (addresses after every start), so that the first switch changes it.
    CResourceCenter* store = CResourceCenter::Instance();
    if (store && store->GetInt(QStringLiteral("bShowSymbol"), 0)) {
        SetAddressingWay(1);
        return;
    }
    IProjectService* project = g_GetService<IProjectService>();
    CDataManageCenter* dc = project ? project->DataCenter() : nullptr;
    const CGVTList* gvt = dc ? dc->GetGVTList() : nullptr;
    // Names are looked up straight in the global table without verifying each element. With no
    // table or an empty one there is nothing to translate, and the operands keep their text.
    if (gvt && gvt->GetCount() > 0)
        GetLDData()->SetAddressingWay(0, [gvt](const QString& word, int) { return gvt->FindAddressByName(word); });
}

void CLDDoc::SetAddressingWay(int showSymbol)
{
    // Every element is verified again and takes its operands in the form asked for.
    ICompileExecuter* verifier = m_pEngine->GetILVerifier();
    if (verifier) {
        for (auto& [key, e] : GetLDData()->m_mapElems) {
            // Comments and plain wires carry no instruction to verify.
            if (e->IsBlockComment() || e->m_nType == CLDElement::emHLine || e->m_nType == CLDElement::emVLine)
                continue;
            tagCheckResult result;
            // The text is rewritten only from a successful check, so an element that does not
            // verify keeps what was entered.
            if (verifier->Verify(e->GetWholeInstruction(), result, 0, 0))
                e->m_strText = e->GetInsByCheckRet(result, showSymbol);
        }
    }
    m_pEngine->InvalidateAll(0);
    if (CLDView* v = GetLDView())
        v->OnSymbolDisplayChanged();
}

BOOL CLDDoc::CanDropInstruction(const QString& text, int x, int y)
{
    // Protection is tested ahead of the view, so a protected program refuses the drop wherever the
    // pointer is.
    if (IsProtected())
        return FALSE;
    CLDView* v = GetLDView();
    return v ? v->CanDropInstruction(text, x, y) : FALSE;
}

void CLDDoc::DropInstruction(const QString& text, int x, int y)
{
    if (CLDView* v = GetLDView())
        v->DropInstruction(text, x, y, FALSE);
}

BOOL CLDDoc::InsertInstruction(const QString& text)
{
    CLDView* v = GetLDView();
    return v ? v->InsertInstructionAtCursor(text) : FALSE;
}

QString CLDDoc::GetSearchText()
{
    const CLDView* view = GetLDView();
    return view ? view->GetCursorOperand() : QString();
}
