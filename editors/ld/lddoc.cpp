#include "editors/ld/lddoc.h"
#include "app/framesvc.h"
#include "app/strovikapp.h"
#include "editors/ld/ldview.h"
#include "platform/core/archive.h"
#include "platform/core/messages.h"

namespace {
CLDDoc::CrossRefWriter& CrossRefWriterSlot()
{
    static CLDDoc::CrossRefWriter writer;
    return writer;
}
CLDDoc::VerifierProvider& VerifierSlot()
{
    static CLDDoc::VerifierProvider provider;
    return provider;
}
}  // namespace

void CLDDoc::SetCrossRefWriter(CrossRefWriter writer) { CrossRefWriterSlot() = std::move(writer); }
void CLDDoc::SetVerifierProvider(VerifierProvider provider) { VerifierSlot() = std::move(provider); }

CLDDoc::CLDDoc() = default;
CLDDoc::~CLDDoc() = default;

CLDView* CLDDoc::GetLDView() const
{
    for (CView* v : GetViews())
        if (auto* ld = qobject_cast<CLDView*>(v))
            return ld;
    return nullptr;
}

void CLDDoc::AttachInnerLadder(CLDData* data, int hostKind, CMDIDocBase* owner)
{
    SetLDData(data, false);
    SetHostKind(hostKind);
    m_pOwnerDoc = owner;
    data->ClearNetworks();
    CDocument::SetModifiedFlag(FALSE);
    SetCursorCell(tagCoordinate(CLDData::nMinRow, CLDData::nMinCol));
}

void CLDDoc::ReloadFromFile()
{
    auto* fresh = new CLDData;
    fresh->OpenFile(GetPathName());
    SetLDData(fresh, true);
    GetUndoManager().Clear();
    InvalidateView();
}

void CLDDoc::DeleteContents()
{
    if (GetHostKind() == 3) {
        GetLDData()->Clear();
        GetUndoManager().Clear();
    }
}

void CLDDoc::Serialize(CArchive& ar)
{
    if (IsModified())
        GetLDData()->m_bModified = 1;
    GetLDData()->Serialize(ar);
    const bool converting = AfxGetApp() && AfxGetApp()->GetMainFrame() && AfxGetApp()->GetMainFrame()->IsConversionInProgress();
    if (ar.IsStoring() || converting) {
        // The cross reference follows the program when it is written, not when it is read.
        QString name = ar.GetFileName();
        name = name.mid(std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/')) + 1);
        if (CrossRefWriterSlot())
            CrossRefWriterSlot()(GetLDData(), name);
    }
}

BOOL CLDDoc::IsModified()
{
    if (GetHostKind() != 3 || GetLDData()->m_bProtected)
        return FALSE;
    return IsDirty() ? TRUE : FALSE;
}

void CLDDoc::SetModifiedFlag(BOOL modified)
{
    if (m_pOwnerDoc)
        m_pOwnerDoc->SetModifiedFlag(modified);
    else
        CDocument::SetModifiedFlag(modified);
}

BOOL CLDDoc::OnSaveDocument(const QString& path)
{
    if (!CMDIDocBase::OnSaveDocument(path))
        return FALSE;
    MarkSaved();
    UpdateFrameTitle();
    return TRUE;
}

void CLDDoc::RefreshLayout()
{
    InvalidateAll(1);
    InvalidateView();
}

BOOL CLDDoc::ShowCheckResult(tagCheckResult* result)
{
    return result ? CLDEditEngine::GetCheckResultText(*result, TRUE, GetHostKind()) : TRUE;
}

void CLDDoc::UpdateFrameTitle()
{
    CMDIDocBase::UpdateFrameTitle();
}

BOOL CLDDoc::InsertElemFromResult(tagCheckResult* result)
{
    return result ? InsertElem(*result, IsOverwriteMode(), nullptr, FALSE, FALSE) : FALSE;
}

BOOL CLDDoc::ModifyElemFromResult(tagCheckResult* result)
{
    return result ? ModifyElemAtCursor(*result) : FALSE;
}

void CLDDoc::InvalidateView()
{
    if (CLDView* v = GetLDView())
        v->update();
}

void CLDDoc::PostWatchListChanged()
{
    CLDEditEngine::PostWatchListChanged();
    if (CStrovikApp* app = AfxGetApp())
        if (CMainFrameServices* frame = app->GetMainFrame())
            PostMessage(frame->GetSafeHwnd(), WM_WATCH_LIST_CHANGED, 0, 0);
}

ICompileExecuter* CLDDoc::GetILVerifier() const
{
    if (VerifierSlot())
        return VerifierSlot()();
    return CLDEditEngine::GetILVerifier();
}

int CLDDoc::GetRecordKind() const
{
    return const_cast<CLDDoc*>(this)->GetPOUKind();
}
