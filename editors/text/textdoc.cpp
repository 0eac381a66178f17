/*
 * Moves program and data-block text between the stored data objects and the text control of the
 * view. Loading fills the data object and sets m_bLoaded; the text reaches the control in
 * OnViewReady, at once if a view exists and otherwise when the view reports itself ready. Saving
 * goes the other way: ExchangeText reads text and markers back, then the data object writes
 * itself. Whether there is something to save is asked of the control as well as of the document's
 * own flag, so both are reset together.
 */
#include "editors/text/textdoc.h"
#include "extlib/gorlen/crypter.h"
#include "app/framesvc.h"
#include "app/strovikapp.h"
#include "editors/text/dbview.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "editors/text/textview.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

namespace {
CMainFrameServices* Frame()
{
    CStrovikApp* app = AfxGetApp();
    return app ? app->GetMainFrame() : nullptr;
}

template <class View> View* FirstView(const CDocument* doc)
{
    for (CView* v : doc->GetViews())
        if (auto* view = qobject_cast<View*>(v))
            return view;
    return nullptr;
}

// Moves the control's markers into the data object as stored marker values.
template <class Map> void CollectMarkers(CGCMTextCtrl* ctrl, CTextBaseData* data, Map storedValue)
{
    // Emptied first, so markers removed in the control do not survive in the data.
    data->CleanMarker();
    const int mask = (1 << CGCMTextCtrl::nBookmarkMarker) | (1 << CGCMTextCtrl::nCheckMarker);
    // The search resumes at line + 1, as it would find the same line again otherwise, and ends
    // when the control answers with a negative line.
    for (long line = ctrl->SendScintilla(QsciScintillaBase::SCI_MARKERNEXT, 0, mask); line >= 0;
         line = ctrl->SendScintilla(QsciScintillaBase::SCI_MARKERNEXT, line + 1, mask)) {
        const long markers = ctrl->SendScintilla(QsciScintillaBase::SCI_MARKERGET, line);
        // A line with both markers gives two entries, the bookmark first. storedValue translates
        // the control's marker numbers, since the data objects may number theirs differently.
        for (int m : {int(CGCMTextCtrl::nBookmarkMarker), int(CGCMTextCtrl::nCheckMarker)})
            if (markers & (1 << m))
                data->AddMarker(int(line), storedValue(m));
    }
}
}  // namespace

// ---- text document base ----------------------------------------------------------------------

CTextDoc::CTextDoc() = default;
CTextDoc::~CTextDoc() = default;

CGCMTextView* CTextDoc::GetTextView() const { return FirstView<CGCMTextView>(this); }

CGCMTextCtrl* CTextDoc::GetTextCtrl() const
{
    CGCMTextView* v = GetTextView();
    return v ? v->GetCtrl() : nullptr;
}

void CTextDoc::SetTextReadOnly(BOOL readOnly)
{
    // Protection wins over the argument: a protected program stays read-only even when FALSE is
    // passed.
    if (CGCMTextCtrl* ctrl = GetTextCtrl())
        ctrl->SetReadOnly(readOnly || IsProtected());
}

BOOL CTextDoc::IsTextModified()
{
    CGCMTextCtrl* ctrl = GetTextCtrl();
    return m_bModified || (ctrl && ctrl->IsModified());
}

void CTextDoc::OnViewReady(CGCMTextView* view)
{
    // Serialize and the view can both call this, in either order. The transfer waits until there
    // is a view as well as loaded data, and clearing the flag makes it run once per load, so a
    // later call does not overwrite what the user typed.
    if (!view || !m_bLoaded)
        return;
    m_bLoaded = false;
    ExchangeText(TRUE, IsProtected());
    // Filling the control counts as a change and adds bookmarks that no saved list holds yet, so
    // the present state is declared the saved one only after the exchange.
    view->GetCtrl()->SetModified(FALSE);
    SetTextReadOnly(IsReadOnly());
}

BOOL CTextDoc::OnOpenDocument(const QString& path)
{
    // Outside bytes: a file beyond any program's size is refused before it is read, named with
    // why, as every file that does not open is.
    static_assert(nMaxFileBytes == CCrypter::nMaxFileBytes, "the program reader's cap is the text document's");
    return CMDIDocBase::OnOpenDocument(path);
}

BOOL CTextDoc::OnSaveDocument(const QString& path)
{
    // A failed save returns before the flags are reset, so the text still counts as modified.
    if (!CMDIDocBase::OnSaveDocument(path))
        return FALSE;
    if (CGCMTextCtrl* ctrl = GetTextCtrl())
        ctrl->SetModified(FALSE);
    CDocument::SetModifiedFlag(FALSE);
    UpdateFrameTitle();
    return TRUE;
}

BOOL CTextDoc::IsModified()
{
    // The control of a protected program shows a fixed message instead of the program, so its
    // state says nothing about unsaved work.
    if (IsProtected())
        return FALSE;
    return IsTextModified();
}

void CTextDoc::SetModifiedFlag(BOOL modified)
{
    CDocument::SetModifiedFlag(modified);
    // Only clearing is passed on to the control; setting the flag marks the document alone, which
    // IsTextModified accepts as well.
    if (!modified)
        if (CGCMTextCtrl* ctrl = GetTextCtrl())
            ctrl->SetModified(FALSE);
}

BOOL CTextDoc::SetMonitorMode(BOOL on)
{
    CMDIDocBase::SetMonitorMode(on);
    // The base class switches the mode first; then the control takes over what IsReadOnly now
    // answers, and a read-only notice is withdrawn once editing is possible again.
    SetTextReadOnly(IsReadOnly());
    if (!IsReadOnly())
        AfxWithdrawNotice(kReadOnlyKeyNotice);
    return TRUE;
}

BOOL CTextDoc::SetOnlineModifyMode(BOOL on)
{
    CMDIDocBase::SetOnlineModifyMode(on);
    SetTextReadOnly(IsReadOnly());
    if (!IsReadOnly())
        AfxWithdrawNotice(kReadOnlyKeyNotice);
    return TRUE;
}

void CTextDoc::SetPassword(const QString& password)
{
    if (m_pData)
        m_pData->SetPassword(password);
}

QString CTextDoc::ReadOnlyCause()
{
    return g_DialogText(QStringLiteral("监控中不能修改程序：请先停止监控（F9），或开始在线修改"));
}

BOOL CTextDoc::IsProtected() { return m_pData && m_pData->m_bProtected ? TRUE : FALSE; }

int CTextDoc::GetEditInsertMode()
{
    CGCMTextView* view = GetTextView();
    // 1 is insert, 0 overtype and -1 no view to ask.
    return view ? (view->IsOvertype() ? 0 : 1) : -1;
}

void CTextDoc::ToggleEditInsertMode()
{
    if (CGCMTextView* view = GetTextView())
        view->ToggleOvertype();
}

// ---- instruction-list document ---------------------------------------------------------------

CILDoc::CILDoc() { m_pData = std::make_unique<CILData>(); }
CILDoc::~CILDoc() = default;

// The cast relies on the constructor having put a CILData into m_pData; another kind of data
// object there would break each caller.
CILData* CILDoc::GetILData() const { return static_cast<CILData*>(m_pData.get()); }

CILView* CILDoc::FindILView() const { return FirstView<CILView>(this); }

void CILDoc::ExchangeText(BOOL toControl, BOOL isProtected)
{
    CILView* view = FindILView();
    if (!view)
        return;
    CGCMTextCtrl* ctrl = view->GetCtrl();
    using S = QsciScintillaBase;
    // Silences modification notifications for the whole exchange, markers included. The missing
    // view is handled before this point, so the only way out from here restores the mask at the
    // end.
    const long mask = ctrl->SendScintilla(S::SCI_GETMODEVENTMASK);
    ctrl->SendScintilla(S::SCI_SETMODEVENTMASK, 0);
    if (toControl) {
        view->ResetCaretTracking();
        // Scintilla refuses text changes while read-only. The unprotected branch leaves the
        // control writable, and OnViewReady sets the final state afterwards.
        ctrl->SetReadOnly(false);
        if (isProtected) {
            ctrl->SetTextQuiet(g_LoadString(62841).toUtf8());
            // Without this, undo could bring back the text that was in the control before.
            ctrl->SendScintilla(S::SCI_EMPTYUNDOBUFFER);
            ctrl->SetReadOnly(true);
        } else {
            ctrl->SetTextQuiet(GetILData()->GetText().toUtf8());
            ctrl->SendScintilla(S::SCI_EMPTYUNDOBUFFER);
            // Markers left from the previous text go before the stored ones are added, and the
            // bookmark list is emptied with them.
            ctrl->DeleteAllMarkers(CGCMTextCtrl::nBookmarkMarker);
            ctrl->DeleteAllMarkers(CGCMTextCtrl::nCheckMarker);
            view->UpdateLineNumberMargin();
            int line = 0, marker = 0;
            for (int i = 0; i < GetILData()->MarkerCount(); ++i)
                if (GetILData()->GetMarker(i, line, marker))
                    ctrl->AddMarker(line, marker);
        }
        if (!m_strTitleText.isEmpty())
            SetTitle(m_strTitleText);
    } else {
        // The line under the caret may not have been judged yet, as the caret has not left it.
        // Checking it before the text and markers are read lets the result go into the data.
        view->CheckLine(ctrl->CaretLine(), TRUE);
        GetILData()->SetText(ctrl->GetText());
        CollectMarkers(ctrl, GetILData(), [](int m) { return m; });
    }
    ctrl->SendScintilla(S::SCI_SETMODEVENTMASK, mask);
}

void CILDoc::SetTextReadOnly(BOOL readOnly)
{
    CTextDoc::SetTextReadOnly(readOnly);
}

void CILDoc::OnViewReady(CGCMTextView* view)
{
    if (auto* il = qobject_cast<CILView*>(view))
        il->OnActivate();
    // Asked before the base class runs, because that clears the flag; the steps below are thus
    // taken once per load, while OnActivate runs on each call.
    if (!m_bLoaded)
        return;
    CTextDoc::OnViewReady(view);
    // A program written with the other operand form is shown in the current one.
    const CResourceCenter* store = CResourceCenter::Instance();
    // Without a resource centre the setting counts as 0.
    const int symbol = store ? store->GetInt(QStringLiteral("bShowSymbol"), 0) : 0;
    CILView* il = FindILView();
    if (il && !IsProtected() && symbol != GetILData()->GetAddressWay())
        il->SetAddressingWay(symbol);
    if (IsProtected())
        RefreshLVTView();
}

void CILDoc::Serialize(CArchive& ar)
{
    CILData* data = GetILData();
    if (ar.IsLoading()) {
        data->Serialize(ar);
        // Remembers whether the stored form could be read. If not, saving leaves m_lvtList as it
        // came from the file instead of replacing it with the contents of m_lvt.
        m_bLVTRead = m_lvt.ReadStoredForm(data->m_lvtList);
        m_bLoaded = true;
        // With no view yet m_bLoaded stays set, and the text waits for the view's own call of
        // OnViewReady.
        if (CGCMTextView* view = GetTextView())
            OnViewReady(view);
        return;
    }
    if (IsModified())
        data->CleanLineStepArr();  // the steps the compiler gave the lines are stale
    CILView* view = FindILView();
    // Reading back a protected program would replace it with the message shown in its place.
    // Without a view the data is written as it stands.
    if (view && !IsProtected()) {
        data->SetAddressWay(view->GetAddressingWay(), nullptr, FALSE);
        ExchangeText(FALSE, FALSE);
    }
    if (m_bLVTRead)
        data->m_lvtList = m_lvt.StoredForm();
    data->Serialize(ar);
    // The cross reference follows the program when it is written.
    CStrovikApp* app = AfxGetApp();
    if (IILCrossRefBuilder* builder = app ? app->Services().Get<IILCrossRefBuilder>() : nullptr) {
        QString name = ar.GetFileName();
        // Keeps what follows the last separator of either kind: "C:\prj\MAIN.il" has it at 6 and
        // gives "MAIN.il". With no separator both searches return -1 and the whole name remains.
        name = name.mid(std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/')) + 1);
        builder->BuildILCrossRef(data, name);
    }
}

void CILDoc::DeleteContents()
{
    CTextDoc::DeleteContents();
    GetILData()->Clear();
    m_lvt.ReleaseAll();
    // The emptied table is a valid one, so a new program saves it; a failed read of the previous
    // file must not linger.
    m_bLVTRead = true;
    if (CGCMTextCtrl* ctrl = GetTextCtrl()) {
        // The control has to be writable to be cleared, and gets its former state back afterwards.
        // Emptying the undo history keeps the closed program from returning by undo.
        const bool readOnly = ctrl->IsReadOnly();
        ctrl->SetReadOnly(false);
        ctrl->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        ctrl->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        ctrl->SetReadOnly(readOnly);
    }
}

int CILDoc::GetPOUKind()
{
    CStrovikApp* app = AfxGetApp();
    if (m_nFileID != -1 && app && app->IsProjectOpen())
        return CMDIDocBase::GetPOUKind();
    // Outside an open project, or without a file ID, the kind comes from the program data; values
    // above 2 become 3, so 5 gives 3.
    return GetILData()->m_nKind <= 2 ? GetILData()->m_nKind : 3;
}

void CILDoc::SetAddressingWay(int symbol)
{
    if (CILView* view = FindILView())
        view->SetAddressingWay(symbol);
}

void CILDoc::DropInstruction(const QString& name, int x, int y)
{
    if (IsReadOnly() || IsProtected())
        return;
    if (CILView* view = FindILView())
        view->DropInstructionAt(name, QPoint(x, y));
}

BOOL CILDoc::InsertInstruction(const QString& name)
{
    if (IsReadOnly() || IsProtected())
        return FALSE;
    CILView* view = FindILView();
    if (!view)
        return FALSE;
    view->InsertInstructionText(name);
    return TRUE;
}

BOOL CILDoc::CanDropInstruction(const QString&, int x, int y)
{
    if (IsReadOnly() || IsProtected())
        return FALSE;
    CILView* view = FindILView();
    // Asking has an effect: the view is told to place the caret at the point, and its answer
    // decides whether a drop is allowed there.
    return view ? view->PlaceCaretAtPoint(QPoint(x, y)) : FALSE;
}

// ---- data-block document ---------------------------------------------------------------------

CDBDoc::CDBDoc() { m_pData = std::make_unique<CDBData>(); }
CDBDoc::~CDBDoc() = default;

CDBData* CDBDoc::GetDBData() const { return static_cast<CDBData*>(m_pData.get()); }

CDBView* CDBDoc::FindDBView() const { return FirstView<CDBView>(this); }

BOOL CDBDoc::IsReadOnly()
{
    // Decided by the frame's modes alone; without a frame the block can be edited.
    CMainFrameServices* f = Frame();
    return f && (f->IsMonitoring() || f->IsOnlineModify());
}

QString CDBDoc::ReadOnlyCause()
{
    // Online modification sends programs only: the data block waits for it to end, whether or not
    // the program is monitored.
    CMainFrameServices* f = Frame();
    if (f && f->IsOnlineModify())
        return g_DialogText(QStringLiteral("在线修改中不能修改数据块：数据块只能离线修改，请先退出在线修改"));
    return g_DialogText(QStringLiteral("监控中不能修改数据块：请先停止监控（F9）"));
}

void CDBDoc::ExchangeText(BOOL toControl, BOOL)
{
    CDBView* view = FindDBView();
    if (!view)
        return;
    CDBGCMEditCtrl* ctrl = view->GetDBEditCtrl();
    if (toControl) {
        view->ResetCaretTracking();
        // Unlike the program document, this one restores the read-only state it found.
        const bool readOnly = ctrl->IsReadOnly();
        ctrl->SetReadOnly(false);
        ctrl->SetTextQuiet(GetDBData()->GetText().toUtf8());
        ctrl->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        ctrl->DeleteAllMarkers(CGCMTextCtrl::nBookmarkMarker);
        int line = 0, marker = 0;
        for (int i = 0; i < GetDBData()->MarkerCount(); ++i) {
            if (!GetDBData()->GetMarker(i, line, marker))
                continue;
            // Stored marks are translated to the control's markers, the reverse of the mapping
            // used when reading back below; a mark of another value is passed over.
            if (marker == CDBData::nErrorMark)
                ctrl->MarkLineError(line);
            else if (marker == CDBData::nBookmark)
                ctrl->AddMarker(line, CGCMTextCtrl::nBookmarkMarker);
        }
        ctrl->SetReadOnly(readOnly);
        // Comes after the markers, because it records the current bookmarks as saved; done
        // earlier, the loaded bookmarks would count as changes.
        ctrl->SetModified(FALSE);
        return;
    }
    GetDBData()->SetText(ctrl->GetText());
    CollectMarkers(ctrl, GetDBData(),
                   [](int m) { return m == CGCMTextCtrl::nCheckMarker ? CDBData::nErrorMark : CDBData::nBookmark; });
}

void CDBDoc::OnViewReady(CGCMTextView* view)
{
    if (auto* db = qobject_cast<CDBView*>(view))
        db->OnActivate();
    CTextDoc::OnViewReady(view);
}

void CDBDoc::Serialize(CArchive& ar)
{
    if (ar.IsLoading()) {
        GetDBData()->Serialize(ar);
        m_bLoaded = true;
        if (CGCMTextView* view = GetTextView())
            OnViewReady(view);
        return;
    }
    // Without a view this returns at once, and the data object is written with the text it already
    // holds.
    ExchangeText(FALSE, FALSE);
    GetDBData()->Serialize(ar);
}

void CDBDoc::DeleteContents()
{
    CTextDoc::DeleteContents();
    GetDBData()->Clear();
}

void CDBDoc::SetZoom(int percent)
{
    if (CDBView* view = FindDBView())
        view->ApplyZoom(percent);
}

BOOL CDBDoc::ApplyGeneratedText(const QString& text, BOOL replaceAll)
{
    CDBView* view = FindDBView();
    // Both the document's mode and the control's own state can forbid the change, so each is
    // tested before anything is touched.
    if (!view || IsReadOnly())
        return FALSE;
    CDBGCMEditCtrl* ctrl = view->GetDBEditCtrl();
    if (ctrl->IsReadOnly())
        return FALSE;
    const QByteArray utf8 = text.toUtf8();
    // The group joins clearing and appending, so a single undo brings back the former text.
    ctrl->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    if (replaceAll)
        ctrl->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    // Appends directly behind the last byte with no line break between: "x" followed by "y"
    // becomes "xy". The change leaves the control's save point, so the document counts as modified
    // without a flag being set here.
    ctrl->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.constData());
    ctrl->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
    return TRUE;
}
