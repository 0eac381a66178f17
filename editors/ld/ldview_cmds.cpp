// The ladder view's commands: their enable state from the view, their effects on the document,
// the dialogs they open and the context menus.
#include "app/appservices.h"
#include "app/cutwizards.h"
#include "app/panes/panemenus.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "editors/ld/ldcalldlg.h"
#include "editors/ld/ldclipboard.h"
#include "editors/ld/ldcommdlg.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldgrid.h"
#include "editors/ld/ldentry.h"
#include "editors/ld/ldinsdlg.h"
#include "editors/ld/ldnotes.h"
#include "editors/ld/ldoperandkinds.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/convertstring.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/queryer/queryer.h"
#include "mainframe/mainfrm.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <utility>


namespace {
constexpr char kCommentLinesKey[] = "nElemCommentLine";

bool ClipboardHasLadder()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    for (const char* format : {CLDClipboard::szClipFormatLD, CLDClipboard::szClipFormatPG})
        if (mime->hasFormat(QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QString::fromLatin1(format)))
            || mime->hasFormat(QString::fromLatin1(format)))
            return true;
    return false;
}

// Whether a block comment stands in one of the rows (the project tree lists them).
bool HasBlockComment(const CLDEditEngine& engine, std::uint32_t first, std::uint32_t last)
{
    const auto& map = engine.GetLDData()->m_mapElems;
    for (auto it = map.lower_bound(CLDElement::MakeKey(first, CLDData::nMinCol)); it != map.end() && it->second->m_nRow <= last; ++it)
        if (it->second->IsBlockComment())
            return true;
    return false;
}

bool IsCallElem(const LDElemPtr& e)
{
    return e && e->m_nType == CLDElement::emAppInstruction && CLDEntryModel::IsCallText(e->GetWholeInstruction());
}

// The guide number of the instruction of an element (0 for none).
int GuideOf(const LDElemPtr& e)
{
    if (!e || e->m_nType != CLDElement::emAppInstruction || IsCallElem(e))
        return 0;
    return g_CutWizardCode(e->GetInstructionName());
}
}  // namespace

void CLDView::RegisterCommands()
{
    for (UINT id : g_LDViewCommandIds()) {
        OnCommand(id, [this, id] {
            // A command runs only while its rule enables it (accelerators reach here too).
            tagLDCommandUI ui;
            if (g_LDCommandUI(id, GetCommandState(id), ui) && ui.enabled)
                RunCommand(id);
        });
        CCmdTarget::OnUpdate(id, [this, id](CCmdUI& cmd) {
            tagLDCommandUI ui;
            g_LDCommandUI(id, GetCommandState(id), ui);
            cmd.Enable(ui.enabled);
            cmd.ExplainGreyed(ui.whyGreyed);
            if (id == ID_COMMENT_HIDE || id == ID_COMMENT_SHOW_2_LINES || id == ID_COMMENT_SHOW_4_LINES)
                cmd.SetCheck(ui.check);
        });
    }
    OnCommandRange(ID_ADD_TO_MONITOR_FIRST, ID_ADD_TO_MONITOR_LAST, [this](UINT id) { AddCursorElemToMonitorTable(id); });
    OnUpdateRange(ID_ADD_TO_MONITOR_FIRST, ID_ADD_TO_MONITOR_LAST, [this](CCmdUI& cmd) { cmd.Enable(HasMonitorAddress()); });
    // The status bar's position pane shows the cursor while the ladder is in front, from the
    // moment it opens, in the pane's normal (enabled) colour.
    CCmdTarget::OnUpdate(ID_INDICATOR_SCRL, [this](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetText(CursorPositionText());
    });
}

tagLDCommandState CLDView::GetCommandState(UINT forId) const
{
    tagLDCommandState s;
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor) {
        s.isProtected = true;
        s.editBlocked = true;
        return s;
    }
    CLDEditEngine& engine = doc->GetEngine();
    s.editBlocked = IsEditBlocked();
    s.isProtected = doc->IsProtected();
    s.monitoring = m_nViewMode == emViewMonitor;
    s.hasElements = SelectionHasElements();
    s.canUndo = engine.CanUndo();
    s.canRedo = engine.CanRedo();
    // The clipboard and the instruction description are asked only by the commands that need them.
    s.clipboardHasLadder = (forId == 0 || forId == ID_EDIT_PASTE) && ClipboardHasLadder();
    const tagCoordinate c = m_pCursor->GetCursor();
    const LDElemPtr e = engine.GetElem(c.nRow, c.nCol);
    s.cursorElemType = e ? int(e->m_nType) : -1;
    s.cursorIsCall = IsCallElem(e);
    if (forId == 0 || forId == ID_DEBUG_OPEN)
        s.cursorGuide = GuideOf(e);
    s.innerOfSfc = doc->GetHostKind() != emStandAlone;
    const CResourceCenter* store = CResourceCenter::Instance();
    s.commentLines = store ? store->GetInt(QString::fromLatin1(kCommentLinesKey), 0) : 0;
    // The element checks of write and force ask the verifier: only for those commands, while monitoring.
    if (s.monitoring && !s.isProtected) {
        if (forId == 0 || forId == ID_DEBUG_FORCE)
            s.cursorCanForce = CanForceOrWriteAtCursor(TRUE);
        if (forId == 0 || forId == ID_DEBUG_WRITE || forId == ID_DEBUG_WRITE_ELEMENT) {
            s.cursorCanWrite = CanForceOrWriteAtCursor(FALSE);
            s.cursorInputsOnly = !s.cursorCanWrite && CursorReadsInputsOnly();
        }
        if (forId == 0 || forId == ID_DEBUG_UNFORCE)
            s.cursorCanUnforce = CanUnforceAtCursor();
    }
    return s;
}

void CLDView::GetSelectionBlock(std::uint32_t& row1, std::uint32_t& row2, std::uint32_t& col1, std::uint32_t& col2) const
{
    row1 = row2 = col1 = col2 = 0;
    if (m_pCursor)
        m_pCursor->GetSelectedRange(row1, row2, col1, col2);
}

BOOL CLDView::SelectionHasElements() const
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return FALSE;
    const CLDEditEngine& engine = doc->GetEngine();
    // The menus ask many times between two edits: the answer is kept for the selection and the
    // state of the ladder it was given for.
    if (m_nCachedStamp == engine.GetChangeStamp() && m_cachedSelection == m_pCursor->GetSelection())
        return m_bCachedHasElements;
    std::uint32_t r1, r2, c1, c2;
    GetSelectionBlock(r1, r2, c1, c2);
    const auto& map = doc->GetLDData()->m_mapElems;
    BOOL found = FALSE;
    for (auto it = map.lower_bound(CLDElement::MakeKey(r1, c1)); it != map.end() && !found; ++it) {
        const LDElemPtr& e = it->second;
        if (e->m_nRow > r2)
            break;
        if (e->m_nCol < c1 || e->m_nCol > c2)
            continue;
        // A vertical line in the last row leads out of the selection: it is no element of it.
        if (e->m_nRow == r2 && e->m_nType == CLDElement::emVLine)
            continue;
        found = TRUE;
    }
    m_nCachedStamp = engine.GetChangeStamp();
    m_cachedSelection = m_pCursor->GetSelection();
    m_bCachedHasElements = found;
    return found;
}

void CLDView::AfterEdit()
{
    UpdateScrollSizes();
    if (m_pCursor)
        m_pCursor->RefreshSelection();
    update();
    ShowCursorPosition();
}

BOOL CLDView::CheckRowFree()
{
    if (CanAddInCursorRow())
        return TRUE;
    AfxMessageBox(62265, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL CLDView::PrepareInsert(int type, BOOL bVLine, BOOL bOverwrite)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor || !CheckRowFree())
        return FALSE;
    const tagCoordinate c = m_pCursor->GetCursor();
    return doc->GetEngine().CheckPlacement(type, bVLine, c.nRow, c.nCol, bOverwrite, TRUE);
}

void CLDView::InsertHandElem(int type, BOOL bOverwrite)
{
    CLDDoc* doc = GetLDDoc();
    if (!PrepareInsert(type, type == CLDElement::emVLine, bOverwrite))
        return;
    CLDEditEngine& engine = doc->GetEngine();
    if (type == CLDElement::emVLine)
        engine.InsertVLine(engine.HandResult(type), nullptr, FALSE);
    else
        engine.InsertElem(engine.HandResult(type), bOverwrite, nullptr, FALSE, FALSE);
    AfterEdit();
}

void CLDView::RunCommand(UINT id)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return;
    CLDEditEngine& engine = doc->GetEngine();
    const tagCoordinate c = m_pCursor->GetCursor();
    switch (id) {
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
        id == ID_EDIT_UNDO ? engine.Undo() : engine.Redo();
        AfterEdit();
        // The step may lie far from where the user scrolled to: the cursor comes into view.
        EnsureVisible(m_pCursor->GetSelection());
        UpdateFileNotes(1, 0);
        break;
    case ID_EDIT_CUT:
        RunCommand(ID_EDIT_COPY);
        DeleteSelection();
        break;
    case ID_EDIT_COPY: {
        std::uint32_t r1, r2, c1, c2;
        GetSelectionBlock(r1, r2, c1, c2);
        CLDClipboard(engine).CopyToClipboard(r1, r2, c1, c2);
        break;
    }
    case ID_EDIT_PASTE:
        if (CLDClipboard(engine).PasteFromClipboard(c.nRow, c.nCol)) {
            doc->InvalidateElements(TRUE);
            AfterEdit();
        }
        break;
    case ID_EDIT_CLEAR:
    case ID_LD_DELETE_COLUMN: DeleteSelection(); break;
    case ID_EDIT_SELECT_ALL: SelectAll(); break;
    case ID_LD_INVERT:
        engine.InvertElem(c.nRow, c.nCol);
        AfterEdit();
        break;
    case ID_ROW_INSERT:
        if (engine.InsertRow(c.nRow)) {
            Refresh(TRUE, FALSE, FALSE);
            AfterEdit();
            UpdateFileNotes(0, 0);
        }
        break;
    case ID_ROW_INSERT_BELOW:
        // Below the last rung the ladder already ends in an empty row: the cursor goes there.
        if (c.nRow < engine.GetMaxElemRow() && !engine.InsertRow(c.nRow + 1))
            break;
        m_pCursor->SetCursorCell(tagCoordinate(std::min(c.nRow + 1, engine.GetRowExtent()), CLDData::nMinCol));
        m_pCursor->SetMarked(FALSE);
        UpdateScrollSizes();
        Refresh(TRUE, TRUE, FALSE);
        AfterEdit();
        UpdateFileNotes(0, 0);
        break;
    case ID_ROW_DELETE: DeleteSelectedRows(); break;
    case ID_LD_INSERT_COLUMN:
        // A column is always inserted: the rung moves right whatever the overwrite mode.
        InsertHandElem(CLDElement::emHLine, FALSE);
        break;
    case ID_EDIT_ELEMENT_COMMENT: EditElementComment(); break;
    case ID_LD_BLOCK_COMMENT: InsertBlockCommentAtCursor(); break;
    case ID_LD_LOCATE_SFC_ELEM:
        // The chart that owns this ladder comes to the front with its cursor on the owning element.
        if (CMDIDocBase* owner = doc->GetPartOwner())
            owner->ShowPartOwner(doc);
        break;
    case ID_COMMENT_HIDE: SetCommentLines(0); break;
    case ID_COMMENT_SHOW_2_LINES: SetCommentLines(2); break;
    case ID_COMMENT_SHOW_4_LINES: SetCommentLines(4); break;
    case ID_LD_OPTIMIZE_DISPLAY: OnOptimizeDisplay(); break;
    case ID_LD_NO_CONTACT:
    case ID_LD_NC_CONTACT:
    case ID_LD_RISING_CONTACT:
    case ID_LD_FALLING_CONTACT:
    case ID_LD_STEP_POINT:
    case ID_LD_COIL: {
        struct Wizard { UINT id; int kind; const char* word; UINT caption; };
        static const Wizard wizards[] = {
            {ID_LD_NO_CONTACT, CLDElement::emOpenContact, "LD", 63099},
            {ID_LD_NC_CONTACT, CLDElement::emCloseContact, "LDI", 63100},
            {ID_LD_RISING_CONTACT, CLDElement::emRiseContact, "LDP", 64227},
            {ID_LD_FALLING_CONTACT, CLDElement::emFallContact, "LDF", 64228},
            {ID_LD_STEP_POINT, CLDElement::emStepPoint, "STL", 63101},
            {ID_LD_COIL, CLDElement::emCoil, "OUT", 63102},
        };
        for (const Wizard& w : wizards)
            if (w.id == id && PrepareInsert(w.kind, FALSE, IsOverwriteMode()))
                RunSimpleWizard(w.kind, QString::fromLatin1(w.word), w.caption);
        break;
    }
    case ID_LD_COMPARE_CONTACT:
        if (PrepareInsert(CLDElement::emCompareContact, FALSE, IsOverwriteMode()))
            RunInstructionDialog(CLDElement::emCompareContact, 63103, TRUE, QString());
        break;
    case ID_LD_APP_INSTRUCTION:
        if (PrepareInsert(CLDElement::emAppInstruction, FALSE, IsOverwriteMode()))
            RunInstructionDialog(CLDElement::emAppInstruction, 63098, FALSE, QString());
        break;
    case ID_LD_SUBROUTINE_CALL:
        // On a call the command edits that call, its subroutine and values in the dialog, as a
        // double-click does; elsewhere it makes a new one at the cursor.
        if (const LDElemPtr e = engine.GetElem(c.nRow, c.nCol); IsCallElem(e))
            RunCallDialog(e->GetWholeInstruction(), e->m_bFuncBlock ? e->m_arrFbPinNames : QStringList());
        else if (PrepareInsert(CLDElement::emAppInstruction, FALSE, IsOverwriteMode()))
            RunCallDialog(QString());
        break;
    case ID_LD_HLINE: InsertHandElem(CLDElement::emHLine, IsOverwriteMode()); break;
    case ID_LD_VLINE: InsertHandElem(CLDElement::emVLine, IsOverwriteMode()); break;
    case ID_LD_INVERTER: InsertHandElem(CLDElement::emInverter, IsOverwriteMode()); break;
    // A pulse conversion always takes the cell it is put on.
    case ID_LD_RISING_PULSE: InsertHandElem(CLDElement::emPulseRise, TRUE); break;
    case ID_LD_FALLING_PULSE: InsertHandElem(CLDElement::emPulseFall, TRUE); break;
    case ID_LD_DELETE_VLINE:
        if (engine.DeleteVLineAt(c.nRow, c.nCol))
            AfterEdit();
        break;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT: OnFilePrint(); break;
    case ID_FILE_PRINT_PREVIEW: OnFilePrintPreview(); break;
    case ID_FILE_PRINT_SETUP: OnFilePrintSetup(); break;
    case ID_DEBUG_OPEN: OpenCursorElement(); break;
    default: RunForceCommand(id); break;
    }
}

void CLDView::DeleteSelection()
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return;
    CLDEditEngine& engine = doc->GetEngine();
    std::uint32_t r1, r2, c1, c2;
    GetSelectionBlock(r1, r2, c1, c2);
    const bool comment = HasBlockComment(engine, r1, r2);
    engine.DeleteRange(r1, r2, c1, c2, nullptr);
    doc->InvalidateElements(TRUE);
    Refresh(TRUE, FALSE, FALSE);
    AfterEdit();
    if (comment)
        UpdateFileNotes(1, 0);
}

void CLDView::SelectAll()
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return;
    CLDEditEngine& engine = doc->GetEngine();
    std::uint32_t last = engine.GetMaxElemRow();
    // A vertical line leaving the last row takes the row below into the selection.
    for (std::uint32_t c = CLDData::nMinCol; c <= CLDData::nMaxCol; ++c)
        if (engine.HasVLine(last, c)) {
            ++last;
            break;
        }
    m_pCursor->SelectCells(tagCoordinate(CLDData::nMinRow, CLDData::nMinCol), tagCoordinate(last, CLDData::nMaxCol));
    update();
    ShowCursorPosition();
}

void CLDView::DeleteSelectedRows()
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return;
    CLDEditEngine& engine = doc->GetEngine();
    std::uint32_t r1, r2, c1, c2;
    GetSelectionBlock(r1, r2, c1, c2);
    const bool comment = HasBlockComment(engine, r1, r2);
    const int before = engine.GetUndoManager().UndoCount();
    for (std::uint32_t r = r1; r <= r2; ++r) {
        engine.DeleteRow(r1);
        if (r == CLDData::nMaxRow)
            break;
    }
    // The rows go as one step: one undo brings them all back.
    engine.GetUndoManager().JoinLast(engine.GetUndoManager().UndoCount() - before);
    Refresh(TRUE, FALSE, FALSE);
    AfterEdit();
    UpdateFileNotes(comment ? 1 : 0, 0);
}

void CLDView::InsertBlockCommentAtCursor()
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return;
    CLDEditEngine& engine = doc->GetEngine();
    if (engine.RowHasElem(m_pCursor->GetCursor().nRow)) {
        AfxMessageBox(62264, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    QString text;
    if (!g_RunBlockCommDlg(text, this) || text.isEmpty())
        return;
    engine.InsertBlockComment(engine.HandResult(CLDElement::emBlockComment, text), nullptr, FALSE);
    AfterEdit();
    UpdateFileNotes(1, 0);
}

void CLDView::EditBlockComment(const LDElemPtr& elem)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !elem)
        return;
    QString text = elem->m_strText;
    if (!g_RunBlockCommDlg(text, this))
        return;
    // A comment edited down to blanks stays as an empty one: its row and the rungs below stay
    // where they are (Delete Row takes the row away).
    CLDEditEngine& engine = doc->GetEngine();
    engine.ModifyElemAtCursor(engine.HandResult(CLDElement::emBlockComment, text));
    AfterEdit();
    UpdateFileNotes(1, 0);
}

void CLDView::EditElementComment()
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return;
    const tagCoordinate c = m_pCursor->GetCursor();
    const LDElemPtr e = doc->GetEngine().GetElem(c.nRow, c.nCol);
    ICompileExecuter* verifier = doc->GetEngine().GetILVerifier();
    if (!e || !verifier)
        return;
    tagCheckResult result;
    if (!verifier->Verify(e->GetWholeInstruction(), result, 0, 0)) {
        if (result.HasError())
            g_ReportCheckFailure(result);
        return;
    }
    if (result.m_strInstruction.compare(QLatin1String("CALL"), Qt::CaseInsensitive) == 0
        || result.m_strInstruction.compare(QLatin1String("CALLP"), Qt::CaseInsensitive) == 0) {
        AfxMessageBox(63255, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (g_RunEditCommDlg(result, this) == IDOK) {
        doc->RefreshLayout();
        AfterEdit();
    }
}

void CLDView::SetCommentLines(int lines)
{
    CResourceCenter* store = CResourceCenter::Instance();
    if (!store)
        return;
    const QString key = QString::fromLatin1(kCommentLinesKey);
    if (store->GetInt(key, 0) == lines)
        return;  // the current value (0 also while nothing is stored)
    store->SetInt(key, lines);
    // Every ladder window changes together: the grid sizes are shared by all of them.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* v = qobject_cast<CLDView*>(w)) {
            v->ReloadStyle();
            v->UpdateScrollSizes();
            if (CLDDoc* d = v->GetLDDoc())
                d->RefreshLayout();
            // The cursor's frame is drawn from the cells as they are now sized.
            if (v->HasCursor())
                v->GetCursorModel().RefreshSelection();
            v->Refresh(FALSE, FALSE, v->HasCursor() && v->GetCursorModel().IsMarked());
        }
}

int CLDView::AlignedColumns()
{
    const CResourceCenter* store = CResourceCenter::Instance();
    int n = store ? store->GetInt(QStringLiteral("LDAlignCol"), 0) : 0;
    if (n <= 0) {
        const tagLDRect v = GetVisibleRect();
        const std::int64_t width = std::max<std::int64_t>(0, v.right - v.left - GetLDDoc()->GetEngine().GetLeftMargin());
        n = int(std::clamp<std::int64_t>(width / std::max(1, CLDGrid::CellWidth()) - 1, CLDData::nMinCol + 1, CLDData::nMaxCol + 1));
    }
    return n;
}

void CLDView::OnOptimizeDisplay()
{
    CLDDoc* doc = GetLDDoc();
    if (!doc)
        return;
    const int n = AlignedColumns();
    setUpdatesEnabled(false);
    doc->GetEngine().OptimizeDisplay(n);
    setUpdatesEnabled(true);
    AfterEdit();
    UpdateFileNotes(0, 0);
}

void CLDView::LayOutConverted()
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || doc->IsProtected() || doc->GetHostKind() != emStandAlone || doc->GetLDData()->m_mapElems.empty())
        return;
    OnOptimizeDisplay();
    // The converted file is the program's: it is written again as the window shows it.
    doc->DoFileSave();
}

void CLDView::AlignNewProgram()
{
    CLDDoc* doc = GetLDDoc();
    // Only while nothing was done in it: a step taken back must find the ladder as it left it.
    if (!doc || doc->IsProtected() || doc->GetEngine().CanUndo() || doc->GetEngine().CanRedo())
        return;
    if (doc->GetEngine().AlignClosingRung(AlignedColumns()))
        UpdateScrollSizes();
}

void CLDView::RunInstructionDialog(int elemKind, UINT captionId, BOOL bFixedCategory, const QString& text)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc)
        return;
    Q_UNUSED(elemKind);
    if (g_RunInsDlg(doc->GetEngine(), bFixedCategory, text, g_LoadString(captionId), this))
        AfterEdit();
}

void CLDView::RunCallDialog(const QString& text, const QStringList& boundTo)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc)
        return;
    if (g_RunCallDlg(doc->GetEngine(), doc->GetFileID(), text, this, boundTo))
        AfterEdit();
}

void CLDView::EnterTypedCall(const QString& text, bool enter)
{
    CLDDoc* doc = GetLDDoc();
    // A call of the program itself is refused for that, wherever it would stand.
    if (!doc || !doc->GetEngine().CheckCallee(text.simplified().section(QLatin1Char(' '), 1, 1), TRUE)
        || !PrepareInsert(CLDElement::emAppInstruction, FALSE, IsOverwriteMode()))
        return;
    if (g_EnterTypedCall(doc->GetEngine(), doc->GetFileID(), text, enter, this))
        AfterEdit();
}

void CLDView::OpenCursorElement()
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return;
    const tagCoordinate c = m_pCursor->GetCursor();
    const LDElemPtr e = doc->GetEngine().GetElem(c.nRow, c.nCol);
    if (IsCallElem(e)) {
        const QString name = g_CallTargetName(e->GetWholeInstruction().section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty));
        CStrovikApp* app = AfxGetApp();
        if (!app || !app->GetProjCenter())
            return;
        for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
            if (f.nKind == emPOUSubroutine && f.strName == name) {
                app->OpenProjectFile(f.nID, 0xFFFF);
                return;
            }
        return;
    }
    if (!GuideOf(e))
        return;
    QString text;
    if (!g_RunCutWizardOn(e->GetWholeInstruction(), m_nViewMode == emViewMonitor, text))
        return;
    ReplaceCursorElement(text);
}

bool CLDView::ReplaceCursorElement(const QString& text)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor || text.isEmpty() || m_nViewMode == emViewMonitor)
        return false;
    ICompileExecuter* verifier = doc->GetEngine().GetILVerifier();
    tagCheckResult result;
    // A text the verifier refuses is dropped and the element stays as it was.
    if (!verifier || !verifier->Verify(text, result, 0, 0))
        return false;
    const tagCoordinate c = m_pCursor->GetCursor();
    doc->GetEngine().SetCursorCell(c);
    if (!doc->GetEngine().ModifyElemAtCursor(result))
        return false;
    AfterEdit();
    return true;
}

QList<QPair<QString, quint32>> CLDView::CursorMonitorAddresses() const
{
    QList<QPair<QString, quint32>> out;
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return out;
    const tagCoordinate c = m_pCursor->GetCursor();
    const LDElemPtr e = doc->GetEngine().GetElem(c.nRow, c.nCol);
    ICompileExecuter* verifier = doc->GetEngine().GetILVerifier();
    if (!e || !verifier || e->IsBlockComment() || e->m_nType == CLDElement::emHLine || e->m_nType == CLDElement::emVLine)
        return out;
    tagCheckResult r;
    if (!verifier->Verify(e->GetWholeInstruction(), r, 0, 0))
        return out;
    const CLVTList* locals = doc->GetLVTList();
    for (int i = 0; i < r.m_lstOperand.size(); ++i)
        if (r.m_arrOperandClass.value(i, 0) != 1) {
            // A local variable is watched at the address its table gives it.
            const QString& operand = r.m_lstOperand[i];
            out.append({locals ? locals->WatchedAddress(operand) : operand, quint32(r.m_lstDataType.value(i, 0))});
        }
    return out;
}

void CLDView::AddCursorElemToMonitorTable(UINT commandId)
{
    CStrovikApp* app = AfxGetApp();
    if (!app)
        return;
    for (const auto& [address, type] : CursorMonitorAddresses())
        app->AddToMonitorTable(commandId, address, type);
}

void CLDView::RememberNotes(const QVector<tagFileNote>& notes)
{
    m_pNotesSeen = notes.constData();
    m_nNotesSeen = notes.size();
}

namespace {
const tagFileProp* FindRecord(const CProjCenter& center, int id)
{
    for (const tagFileProp& f : center.GetFileList())
        if (f.nID == id)
            return &f;
    return nullptr;
}
}  // namespace

void CLDView::AdoptFileNotes()
{
    CLDDoc* doc = GetLDDoc();
    CStrovikApp* app = AfxGetApp();
    CProjCenter* center = app ? app->GetProjCenter() : nullptr;
    // Notes already brought up to date by an edit, an inner ladder (its record is its chart's)
    // and a protected program (whose comments the tree never shows) are left as they are.
    if (!doc || !center || m_nNotesSeen >= 0 || doc->GetHostKind() != 3 || doc->IsProtected())
        return;
    const tagFileProp* current = FindRecord(*center, doc->GetFileID());
    if (!current)
        return;
    // The project file holds no notes: the record learns them now, as it would have at the
    // first edit, without marking the project modified.
    if (current->arrNotes2.isEmpty()) {
        UpdateFileNotes(0, 0);
        return;
    }
    // A record with notes of its own keeps them until the first edit lists them again; when
    // they are the ladder's, the engine's row changes move them in place from here on.
    ++m_nNotesWalks;
    if (current->arrNotes2 != g_LadderNotes(*doc->GetLDData()))
        return;
    std::vector<tagRowChange> changes;
    doc->GetEngine().TakeRowChanges(changes);
    RememberNotes(current->arrNotes2);
}

void CLDView::UpdateFileNotes(int nTreeFlag, int nMode)
{
    Q_UNUSED(nTreeFlag);
    CLDDoc* doc = GetLDDoc();
    CStrovikApp* app = AfxGetApp();
    CProjCenter* center = app ? app->GetProjCenter() : nullptr;
    if (!doc || !center)
        return;
    const int id = doc->GetFileID();
    auto find = [center, id] { return FindRecord(*center, id); };
    std::vector<tagRowChange> changes;
    const bool known = doc->GetEngine().TakeRowChanges(changes);
    const tagFileProp* current = find();
    if (!current)
        return;
    if (nMode == 0 && known && current->arrNotes2.constData() == m_pNotesSeen && current->arrNotes2.size() == m_nNotesSeen) {
        // The notes follow the rows that moved, in place: an inserted row costs the same in a
        // long program as in a short one.
        if (changes.empty())
            return;
        for (tagFileProp& f : center->GetFileList()) {
            if (f.nID != id)
                continue;
            bool changed = false, relisted = false;
            const bool followed = g_FollowRowChanges(f.arrNotes2, changes, *doc->GetLDData(), changed, &relisted);
            if (followed) {
                RememberNotes(f.arrNotes2);
                // Notes that only moved leave the project tree as it is: its note items find
                // their rows in the record when opened.
                if (relisted)
                    emit app->projectFileChanged(id);
                return;
            }
            break;
        }
        current = find();
        if (!current)
            return;
    }
    tagFileProp record = *current;
    BOOL save = FALSE;
    if (nMode == 2) {
        record.arrNotes2 = record.arrNotes1;
    } else {
        // The notes of a ladder are its block comments: row and first line.
        record.arrNotes2 = g_LadderNotes(*doc->GetLDData());
        ++m_nNotesWalks;
        if (nMode == 1) {
            record.arrNotes1 = record.arrNotes2;
            save = TRUE;
        }
    }
    if (*current == record) {
        RememberNotes(current->arrNotes2);
        return;
    }
    center->UpdateFile(&record, save);
    if (const tagFileProp* stored = find())
        RememberNotes(stored->arrNotes2);
    if (save)
        app->SaveProjectFile();
    emit app->projectFileChanged(id);
}

QMenu* CLDView::BuildContextMenu()
{
    const bool monitoring = m_nViewMode == emViewMonitor;
    QMenu* menu = g_BuildPaneMenu(monitoring ? IDR_MENU_DEBUG_CONTEXT : IDR_MENU_LD_CONTEXT, [this] { return g_ViewCommandChain({this, GetLDDoc()}, true); }, this);
    if (!menu || !monitoring)
        return menu;
    // The element's addresses can go into one of the project's monitor tables.
    if (CStrovikApp* app = AfxGetApp()) {
        QMenu* tables = app->BuildMonitorTableMenu(menu);
        tables->setTitle(g_LoadString(62835));
        QAction* before = menu->actions().value(1);
        menu->insertMenu(before, tables)->setEnabled(HasMonitorAddress() && !tables->isEmpty());
        connect(tables, &QMenu::triggered, this, [this](QAction* a) {
            const UINT id = a->data().toUInt();
            if (id)
                OnCmdMsg(id);
        });
    }
    return menu;
}

void CLDView::contextMenuEvent(QContextMenuEvent* event)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || doc->IsProtected())
        return;
    QMenu* menu = BuildContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard && m_pCursor) {
        // The menu key: under the cursor's cell, where the user looks, not the view's middle.
        const tagCoordinate c = m_pCursor->GetCursor();
        CLDEditEngine& engine = doc->GetEngine();
        std::int64_t x = CLDGrid(engine).Margin() + std::int64_t(c.nCol) * CLDGrid::CellWidth();
        std::int64_t y = engine.GetRowTop(c.nRow) + CLDGrid::CellHeight();
        LogicalToDevice(x, y);
        const QRect client = GetClientRect();
        at = mapToGlobal(QPoint(int(std::clamp<std::int64_t>(x, 0, client.width())), int(std::clamp<std::int64_t>(y, 0, client.height()))));
    }
    menu->popup(at);
}
