/*
 * Turns keys, mouse actions, drops, scrolling and zoom in a ladder window into calls on the
 * document's edit engine, the cursor model, the painter and the entry box. OnInitialUpdate makes
 * the last three, so handlers that can run earlier test the pointers first. A device point becomes
 * drawing units in ToLogical, the cursor model turns it into a cell, and Refresh repaints, scrolls
 * to the selection and reports the position. Zoom, cell size and left margin feed both the scroll
 * range and the painting, so a change to one of them has to reach UpdateScrollSizes. While
 * monitoring, scrolling, zooming, resizing, showing and hiding post a watch list change.
 */
#include "editors/ld/ldview.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldentry.h"
#include "editors/ld/ldinputbox.h"
#include "editors/ld/ldoperanddlgs.h"
#include "extlib/gorlen/convertstring.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/queryer/queryer.h"
#include "mainframe/framesettings.h"
#include "mainframe/mainfrm.h"
#include "platform/core/services.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

namespace {
// Without a resource center the default stands, so a view can be built before or without one.
int Setting(const char* key, int def = 0)
{
    const CResourceCenter* store = CResourceCenter::Instance();
    return store ? store->GetInt(QString::fromLatin1(key), def) : def;
}

// Colours are kept as COLORREF numbers, with red in the lowest byte: 0xFF8000 is red 0, green 128,
// blue 255, a light blue and not an orange.
QColor ColorSetting(const char* key, std::uint32_t def)
{
    return g_FromColorRef(std::uint32_t(Setting(key, int(def))));
}

using ldbounds::kMaxCol;
}  // namespace

CLDView::CLDView()
{
    setFocusPolicy(Qt::StrongFocus);
    // With tracking off, move events come only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
    // Without an input method each letter arrives as its own key press with its text, which is
    // what keyPressEvent looks at to open the entry box.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // The style has to be filled before OnInitialUpdate hands it to the painter.
    ReloadStyle();
    RegisterCommands();
    // What is visible decides what is watched.
    connect(this, &CBigScrollView::scrolled, this, &CLDView::PostWatchListChangedWhileMonitoring);
    // A ladder window opened while monitoring starts in the monitor mode.
    if (CStrovikApp* app = AfxGetApp(); app && app->GetMainFrame())
        m_nViewMode = app->GetMainFrame()->IsMonitoring() ? emViewMonitor : emViewEdit;
}

// Defined here and not in the header because the header only declares CLDManualInputDlg, and
// unique_ptr needs the complete type to delete it.
CLDView::~CLDView() = default;

// Null when no document is attached or it is of another class, so callers test the result.
CLDDoc* CLDView::GetLDDoc() const { return qobject_cast<CLDDoc*>(GetDocument()); }

// Takes the font from the frame's drawing objects, or a default font without a frame, then works
// out the cell size again from the font and the number of comment lines. The cell size is held by
// CLDElement and not by the view, so it applies to every ladder window. Callers must renew the
// scroll sizes afterwards.
void CLDView::ReloadStyle()
{
    CMainFrame* frame = g_GetMainFrame();
    QFont font = frame ? frame->GetGDIItems()->GetFont(5) : g_DefaultLogFont(g_CurrentDefaultContext()).ToFont();
    // Scaled text keeps its proportions at every zoom: no snapping of glyphs to whole pixels.
    font.setHintingPreference(QFont::PreferNoHinting);
    m_style.font = font;
    m_style.line = ColorSetting("clrLDText", 0);
    // Texts share the colour of the lines; only comments and watched elements have their own.
    m_style.text = m_style.line;
    m_style.comment = ColorSetting("clrLDCommText", 0x008000);
    m_style.watch = ColorSetting("clrLDWatchElem", 0xFF8000);
    m_style.commentLines = Setting("nElemCommentLine");
    g_CalcLDGridSize(m_style.font, m_style.commentLines);
}

void CLDView::SetViewMode(int mode)
{
    if (mode != m_nViewMode) {
        if (CLDDoc* doc = GetLDDoc()) {
            // The next fill verifies every element again; leaving monitoring forgets the addresses.
            doc->MarkAllForRecheck();
            if (m_nViewMode == emViewMonitor && mode == emViewEdit)
                doc->ClearAllAddrLists();
        }
    }
    // Assigned last because the test above needs the mode being left.
    m_nViewMode = mode;
    update();
}

void CLDView::PostWatchListChangedWhileMonitoring()
{
    if (m_nViewMode == emViewMonitor)
        if (CLDDoc* doc = GetLDDoc())
            doc->GetEngine().PostWatchListChanged();
}

void CLDView::EnsureGridGeometry()
{
    // A grid width of 0 means the cell size was not worked out yet; otherwise this costs one
    // comparison, so OnDraw can call it on each paint.
    if (CLDElement::m_nGridWidth == 0)
        g_CalcLDGridSize(m_style.font, m_style.commentLines);
}

// Builds the helpers and then the geometry, in this order: the painter must exist before the
// margin can be measured, and the cell size must be known before SetZoom computes scroll sizes
// from it.
void CLDView::OnInitialUpdate()
{
    CLDDoc* doc = GetLDDoc();
    if (!doc)
        return;
    m_pCursor = std::make_unique<CLDCursorModel>(doc->GetEngine());
    m_pPainter = std::make_unique<CLDLadderPainter>(doc->GetEngine(), m_style);
    m_pInputBox = std::make_unique<CLDManualInputDlg>(this);
    EnsureGridGeometry();
    UpdateLeftMargin();
    const int zoom = Setting("nZoomScale", 100);
    // SetZoom returns early when the percentage does not change. Clearing the field makes a
    // setting of 100, which is also the member's initial value, take the full path and size the
    // scroll range.
    m_nZoom = 0;
    // A stored scale of zero or less counts as 100; SetZoom clamps the others.
    SetZoom(zoom > 0 ? zoom : 100);
    m_pCursor->CollapseSelection();
    // The document learns its project file only after its window is made.
    QTimer::singleShot(0, this, [this] { AdoptFileNotes(); });
    // Both layouts wait for the event loop, when the window has its real size. The view is the
    // timer's context object, so a call still waiting is dropped if the view is destroyed first.
    if (const auto* frame = g_GetService<CMainFrameServices>(); frame && frame->IsConversionInProgress())
        QTimer::singleShot(0, this, [this] { LayOutConverted(); });
    else
        QTimer::singleShot(0, this, [this] { AlignNewProgram(); });
}

void CLDView::OnUpdate(CView*, LPARAM)
{
    UpdateScrollSizes();
    // The document may send an update before OnInitialUpdate has made the cursor model.
    if (m_pCursor)
        m_pCursor->RefreshSelection();
    update();
}

void CLDView::UpdateLeftMargin()
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pPainter)
        return;
    // The elements are invalidated only when the engine reports that the margin really changed.
    if (doc->GetEngine().SetLeftMargin(m_pPainter->CalcLeftMargin()))
        doc->InvalidateElements(TRUE);
}

void CLDView::ShowSavedState()
{
    UpdateLeftMargin();
    UpdateScrollSizes();
    update();
}

// Works out the scroll range, page and line in device pixels. A line is one zoomed cell and a page
// a whole number of lines: a cell 90 units wide at 150 % gives 135 pixels, a client area 1000
// pixels wide holds 7 of them, and the page is 945. The lower bound of 1 on each value keeps the
// divisions valid in a tiny window or at a small zoom.
void CLDView::UpdateScrollSizes()
{
    CLDDoc* doc = GetLDDoc();
    if (!doc)
        return;
    // The margin holds the widest network label; an edit that adds or removes networks moves it.
    if (m_pPainter)
        doc->GetEngine().SetLeftMargin(m_pPainter->CalcLeftMargin());
    const CLDGrid grid(doc->GetEngine());
    const double z = m_nZoom / 100.0;
    const int W = CLDGrid::CellWidth(), H = CLDGrid::CellHeight();
    const QRect client = GetClientRect();
    const int lineX = std::max(1, int(W * z)), lineY = std::max(1, int(H * z));
    const int cols = std::max(1, client.width() / lineX), rows = std::max(1, client.height() / lineY);
    SetScrollSizes(std::int64_t(double(grid.TotalWidth()) * z), std::int64_t(double(grid.TotalHeight()) * z), cols * lineX,
                   rows * lineY, lineX, lineY);
    // From here on resizeEvent sizes again; resizes that come before the first sizing are passed
    // over.
    m_bScrollSized = true;
}

void CLDView::SetZoom(int percent)
{
    percent = std::clamp(percent, int(fMinZoom * 100), int(fMaxZoom * 100));
    if (percent == m_nZoom)
        return;
    // The percentage here and the factor in the base class express the same zoom and must change
    // together, before the scroll sizes and the visible area are worked out from them.
    m_nZoom = percent;
    SetZoomFactor(float(percent) / 100.0f);
    UpdateScrollSizes();
    update();
    if (m_pCursor)
        EnsureVisible(m_pCursor->GetSelection());
    PostWatchListChangedWhileMonitoring();
}

void CLDView::OnSymbolDisplayChanged()
{
    // New comment lines or a new font can change the cell size, so the scroll range follows before
    // Refresh scrolls to the selection.
    ReloadStyle();
    UpdateScrollSizes();
    Refresh(TRUE, TRUE, FALSE);
}

tagLDRect CLDView::GetVisibleRect() const
{
    const QRect client = GetClientRect();
    std::int64_t l = 0, t = 0, r = client.width(), b = client.height();
    DeviceToLogical(l, t);
    DeviceToLogical(r, b);
    return {l, t, r, b};
}

// Scrolls no further than needed, each axis on its own. A rectangle that is larger than the window
// or starts before it is aligned at its start; one that only sticks out at the end moves the view
// by the excess. With a visible right edge of 1200, a right edge of 1300 and 150 % zoom, x grows
// by 101 * 1.5, cut to 151 pixels.
void CLDView::EnsureVisible(const tagLDRect& r)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc)
        return;
    const tagLDRect v = GetVisibleRect();
    const double z = m_nZoom / 100.0;
    const std::int64_t margin = doc->GetEngine().GetLeftMargin();
    std::int64_t x = GetScrollX(), y = GetScrollY();
    // The margin is taken off so that it stays in view beside the cell: a rectangle starting right
    // at the margin scrolls to 0.
    if (r.right - r.left > v.right - v.left || r.left < v.left)
        x = std::int64_t(double(r.left - margin) * z);
    else if (r.right > v.right)
        x += std::int64_t(double(r.right - v.right + 1) * z);
    if (r.bottom - r.top > v.bottom - v.top || r.top < v.top)
        y = std::int64_t(double(r.top) * z);
    else if (r.bottom > v.bottom)
        y += std::int64_t(double(r.bottom - v.bottom + 1) * z);
    if (ScrollToPosition(x, y))
        doc->GetEngine().PostWatchListChanged();
}

// Counts only rows that fit completely: 700 pixels with rows of 60 give 11. The result is at least
// 1, so a page key still moves in a very low window.
int CLDView::RowsPerPage() const
{
    return std::max(1, int(GetClientRect().height() / std::max(1.0, CLDGrid::CellHeight() * m_nZoom / 100.0)));
}

// Collects what the painter needs to know about the window, so that the painter takes it as
// values. The client size is turned into drawing units and raised by 1 to cover the part lost in
// the division: 1001 pixels at 150 % become 667, then 668.
tagLDPaintState CLDView::PaintState(std::int64_t scrollX, std::int64_t scrollY) const
{
    tagLDPaintState s;
    CLDDoc* doc = GetLDDoc();
    s.scrollX = scrollX;
    s.scrollY = scrollY;
    const QRect client = GetClientRect();
    s.clientWidth = int(client.width() * 100 / std::max(1, m_nZoom)) + 1;
    s.clientHeight = int(client.height() * 100 / std::max(1, m_nZoom)) + 1;
    s.zoomPercent = m_nZoom;
    s.viewMode = m_nViewMode;
    s.overwrite = IsOverwriteMode();
    s.isProtected = doc && doc->IsProtected();
    s.railEdit = m_style.line;
    s.railMonitor = m_style.watch;
    s.focusFrame = ColorSetting("clrLDFocusRect", 0);
    if (AfxGetApp() && AfxGetApp()->GetDataManageCenter())
        s.gvt = AfxGetApp()->GetDataManageCenter()->GetGVTList();
    return s;
}

void CLDView::OnDraw(QPainter& dc, const QRect& updateLogical, std::int64_t scrollX, std::int64_t scrollY)
{
    // A paint can come before OnInitialUpdate has made the helpers; the area is then just cleared.
    if (!m_pPainter || !m_pCursor) {
        dc.fillRect(updateLogical, Qt::white);
        return;
    }
    EnsureGridGeometry();
    // A margin of 0 means it was not measured yet for this document.
    if (GetLDDoc()->GetEngine().GetLeftMargin() == 0)
        UpdateLeftMargin();
    // An empty selection is put back on the cursor's cell before painting.
    if (m_pCursor->GetSelection().IsEmpty())
        m_pCursor->CollapseSelection();
    m_pPainter->Paint(dc, PaintState(scrollX, scrollY), updateLogical, m_pCursor.get());
}

// With bEnsureVisible FALSE only the model moves: nothing is repainted, scrolled or reported, and
// the caller has to call Refresh.
void CLDView::SetCursorCell(const tagCoordinate& cell, BOOL bEnsureVisible)
{
    if (!m_pCursor)
        return;
    m_pCursor->SetCursorCell(cell);
    if (bEnsureVisible)
        Refresh(TRUE, TRUE, FALSE);
}

// The common end of a cursor move or edit. The collapse comes first because the scroll goes to the
// selection as it then stands; without it a larger selection is kept and scrolled to.
void CLDView::Refresh(BOOL bCollapse, BOOL bEnsureVisible, BOOL bMarked)
{
    if (!m_pCursor)
        return;
    if (bCollapse)
        m_pCursor->CollapseSelection();
    m_pCursor->SetMarked(bMarked);
    update();
    if (bEnsureVisible)
        EnsureVisible(m_pCursor->GetSelection());
    ShowCursorPosition();
}

void CLDView::ShowCursorPosition()
{
    // 59139 is both the pane of the status bar and, in CursorPositionText, the format string of
    // its text. The signal below goes out even without a main frame.
    if (CMainFrame* frame = g_GetMainFrame())
        frame->SetStatusPaneText(59139, CursorPositionText());
    emit cursorMoved();
}

void CLDView::AdvanceCursor(BOOL bNextRow)
{
    if (!m_pCursor)
        return;
    m_pCursor->AdvanceCursor(bNextRow);
    // The scroll range is renewed before Refresh, which may scroll to the new cell.
    UpdateScrollSizes();
    Refresh(FALSE, TRUE, FALSE);
}

// Monitoring blocks edits unless online modification is on, and busy communication blocks them in
// either mode. Without a frame only the mode counts. Document protection is not part of the
// answer, so callers that edit test IsProtected themselves.
BOOL CLDView::IsEditBlocked() const
{
    CStrovikApp* app = AfxGetApp();
    CMainFrameServices* frame = app ? app->GetMainFrame() : nullptr;
    if (!frame)
        return m_nViewMode == emViewMonitor;
    return (m_nViewMode == emViewMonitor && !frame->IsOnlineModify()) || frame->IsCommBusy();
}

BOOL CLDView::CanAddInCursorRow() const
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return FALSE;
    // A block comment is looked for in the first column only, wherever in the row the cursor
    // stands.
    LDElemPtr e = doc->GetEngine().GetElem(m_pCursor->GetCursor().nRow, CLDData::nMinCol);
    return !(e && e->IsBlockComment());
}

// The frame's insert mode decides whenever there is a frame; the engine's own flag counts only
// without one. The insert key in keyPressEvent switches the same one of the two.
BOOL CLDView::IsOverwriteMode() const
{
    if (CMainFrame* frame = g_GetMainFrame())
        return !frame->IsInsertMode();
    CLDDoc* doc = GetLDDoc();
    return doc ? doc->GetEngine().m_bOverwrite : TRUE;
}

bool CLDView::IsInputBoxOpen() const { return m_pInputBox && m_pInputBox->IsOpen(); }

// An empty result means that nothing was pending or that the entry was taken. Otherwise the reason
// is returned in a message naming the program by its project title, or by the document's title
// when that is empty.
QString CLDView::CommitPendingEdit()
{
    const QString why = m_pInputBox ? m_pInputBox->CommitPending() : QString();
    if (why.isEmpty())
        return {};
    CLDDoc* doc = GetLDDoc();
    CStrovikApp* app = AfxGetApp();
    QString title = doc && app ? app->GetProjectFileTitle(doc->GetFileID()) : QString();
    if (title.isEmpty() && doc)
        title = doc->GetTitle();
    return g_FormatString(IDS_PENDING_ENTRY_REFUSED, {title, why});
}

void CLDView::OpenInputBox(int mode, const QString& text, int elemKind, int operandIndex)
{
    if (!m_pInputBox)
        return;
    QString shown = text;
    switch (elemKind) {
    case CLDElement::emOpenContact: case CLDElement::emCloseContact: case CLDElement::emStepPoint:
    // For these kinds everything up to the first space is dropped: "LD X0" is shown as "X0", and a
    // text without a space as an empty line.
    case CLDElement::emCoil: case CLDElement::emRiseContact: case CLDElement::emFallContact:
        // The kind fixes the instruction: only the operand is edited.
        shown = text.section(QLatin1Char(' '), 1);
        break;
    default:
        break;
    }
    m_pInputBox->Open(mode, shown, elemKind, operandIndex);
}

// The element comes from the cursor, not from the point, so the cursor must already be on it. The
// point only serves to find out which part of a function block was hit.
void CLDView::OpenElementAt(std::int64_t x, std::int64_t y)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor || IsEditBlocked() || doc->IsProtected())
        return;
    const tagCoordinate c = m_pCursor->GetCursor();
    LDElemPtr e = doc->GetEngine().GetElem(c.nRow, c.nCol);
    if (!e || IsInputBoxOpen())
        return;
    if (e->IsBlockComment()) {
        EditBlockComment(e);
        return;
    }
    // Lines carry no instruction to edit.
    if (e->m_nType == CLDElement::emHLine || e->m_nType == CLDElement::emVLine)
        return;
    const QString whole = e->GetWholeInstruction();
    if (e->m_nType == CLDElement::emAppInstruction && CLDEntryModel::IsCallText(whole)) {
        RunCallDialog(whole, e->m_bFuncBlock ? e->m_arrFbPinNames : QStringList());
        return;
    }
    if (e->m_bFuncBlock) {
        const std::int64_t ex = CLDGrid(doc->GetEngine()).Margin() + std::int64_t(e->m_nCol) * CLDGrid::CellWidth();
        // The point is made relative to the element's upper left corner. A hit on a pin opens the
        // instruction dialog, a hit elsewhere the entry box.
        const int pin = e->GetMouseIndex(int(x - ex), int(y - doc->GetEngine().GetRowTop(e->m_nRow)));
        if (pin > 0)
            RunInstructionDialog(e->m_nType, 63098, FALSE, whole);
        else
            OpenInputBox(1, whole, e->m_nType, 1);
        return;
    }
    OpenInputBox(1, whole, e->m_nType, e->m_nHitOffset);
}

int CLDView::GetInstructionKind(const QString& word) const
{
    IInstructionQueryer* q = AfxGetApp() ? AfxGetApp()->GetInstructionQueryer() : nullptr;
    int kind = 9999;
    // Failure returns 9999 explicitly, whatever CheckInstruction may have left in kind.
    if (!q || !q->CheckInstruction(word, kind))
        return 9999;
    return kind;
}

// More than a question: while the pointer is over the grid it moves the cursor to the cell below
// it and marks it, so the user sees where the drop would go. DropInstruction relies on that move
// for its position.
BOOL CLDView::CanDropInstruction(const QString& text, int screenX, int screenY)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor || doc->IsProtected())
        return FALSE;
    const QPoint p = mapFromGlobal(QPoint(screenX, screenY));
    std::int64_t x = 0, y = 0;
    ToLogical(p, x, y);
    if (!GetClientRect().contains(p) || x < doc->GetEngine().GetLeftMargin())
        return FALSE;
    const tagCoordinate before = m_pCursor->GetCursor();
    m_pCursor->SetCursorFromPoint(x, y);
    m_pCursor->SetMarked(TRUE);
    // repaint draws at once, where update would wait for the event loop; it is done only when the
    // cell changed.
    if (m_pCursor->GetCursor() != before)
        repaint();
    const tagCoordinate c = m_pCursor->GetCursor();
    const int kind = GetInstructionKind(g_fConvertString(text, 0).toUpper());
    return CanAddInCursorRow() && !doc->GetEngine().IsInsideElem(c.nRow, c.nCol) && kind != 9999
           && doc->GetEngine().CheckPlacement(kind, kind == CLDElement::emVLine, c.nRow, c.nCol, IsOverwriteMode(), FALSE)
           && !IsEditBlocked();
}

// With bAtCursor the point is ignored and the placement tests are skipped, so the caller must have
// made them, as InsertInstructionAtCursor does. Otherwise CanDropInstruction tests the place and
// sets the cursor there.
BOOL CLDView::DropInstruction(const QString& text, int screenX, int screenY, BOOL bAtCursor)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return FALSE;
    const BOOL ok = bAtCursor ? TRUE : CanDropInstruction(text, screenX, screenY);
    // Runs for a refused drop too, so that the mark set while dragging goes away.
    Refresh(!bAtCursor, bAtCursor, FALSE);
    if (!ok || IsEditBlocked())
        return FALSE;
    const QString word = text.toUpper();
    const int kind = GetInstructionKind(g_fConvertString(word, 0));
    switch (kind) {
    case CLDElement::emOpenContact: RunSimpleWizard(kind, word, 63099); break;
    case CLDElement::emCloseContact: RunSimpleWizard(kind, word, 63100); break;
    case CLDElement::emRiseContact: RunSimpleWizard(kind, word, 64227); break;
    case CLDElement::emFallContact: RunSimpleWizard(kind, word, 64228); break;
    case CLDElement::emStepPoint: OnCmdMsg(ID_LD_STEP_POINT); break;
    case CLDElement::emCoil: OnCmdMsg(ID_LD_COIL); break;
    case CLDElement::emHLine: OnCmdMsg(ID_LD_HLINE); break;
    case CLDElement::emVLine: OnCmdMsg(ID_LD_VLINE); break;
    case CLDElement::emInverter: OnCmdMsg(ID_LD_INVERTER); break;
    case CLDElement::emAppInstruction: {
        tagInstructionInfo info;
        info.strName = g_fConvertString(word, 0);
        const IQueryerService* queryers = g_GetService<IQueryerService>();
        IInstructionQueryer* q = queryers ? queryers->InstructionQueryer() : nullptr;
        if (word == QLatin1String("CALL"))
            OnCmdMsg(ID_LD_SUBROUTINE_CALL);
        else if (q && q->GetInstructionInfo(info) && info.nInsType != 1)
            // A box the application instruction dialog does not offer (RET, which ends a step
            // ladder) is typed: the entry box opens with it, Enter writes it.
            OpenInputBox(0, info.nOperandNum > 0 ? word + QLatin1Char(' ') : word, -1, info.nOperandNum > 0 ? 1 : 0);
        else
            RunInstructionDialog(kind, 63098, FALSE, word);
        break;
    }
    case CLDElement::emCompareContact: RunInstructionDialog(kind, 63103, TRUE, word); break;
    default:
        // Pulse conversions and the like are typed in the entry box.
        OpenInputBox(0, word + QLatin1Char(' '), -1, 1);
        break;
    }
    // TRUE means that a command, dialog or entry box was started for the word, not that an element
    // was written: the user can still cancel.
    return TRUE;
}

// Makes the tests of a drop at the cursor's present cell, without a screen point, because
// DropInstruction is then told to skip them.
BOOL CLDView::InsertInstructionAtCursor(const QString& text)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor || doc->IsProtected() || IsEditBlocked() || !CanAddInCursorRow())
        return FALSE;
    const tagCoordinate c = m_pCursor->GetCursor();
    const int kind = GetInstructionKind(g_fConvertString(text, 0).toUpper());
    if (kind == 9999 || doc->GetEngine().IsInsideElem(c.nRow, c.nCol)
        || !doc->GetEngine().CheckPlacement(kind, kind == CLDElement::emVLine, c.nRow, c.nCol, IsOverwriteMode(), TRUE))
        return FALSE;
    return DropInstruction(text, 0, 0, TRUE);
}

void CLDView::RunSimpleWizard(int elemKind, const QString& word, UINT captionId)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc)
        return;
    // A caption id of 0 shows the instruction word itself.
    const QString caption = captionId ? g_LoadString(captionId) : word;
    if (g_RunSimpleWizardDlg(word, elemKind, caption, doc->GetEngine(), IsOverwriteMode(), this)) {
        UpdateScrollSizes();
        Refresh(TRUE, TRUE, FALSE);
    }
}

QString CLDView::CursorPositionText() const
{
    const tagCoordinate c = m_pCursor ? m_pCursor->GetCursor() : tagCoordinate();
    // Rows and columns count from 0 inside and from 1 for the user: row 4, column 0 reads as 5 and
    // 1.
    const QString place = g_FormatString(59139, {QString::number(c.nRow + 1), QString::number(c.nCol + 1)});
    // The network the row belongs to, labelled as in the margin: the row and the label the user
    // sees side by side.
    const CLDData* data = GetLDDoc() ? GetLDDoc()->GetLDData() : nullptr;
    // Asking for the row after the cursor's includes a network that starts in the cursor's own
    // row. With a count of 3 the cursor is in the network of index 2; with 0 no label is shown.
    const std::uint32_t networks = data && c.nRow < CLDData::nMaxRow ? data->m_mapElems.NetworksAbove(c.nRow + 1) : 0;
    return networks ? CLDLadderPainter::LabelOf(networks - 1) + QStringLiteral("  ") + place : place;
}

void CLDView::ToLogical(const QPoint& p, std::int64_t& x, std::int64_t& y) const
{
    x = p.x();
    y = p.y();
    DeviceToLogical(x, y);
}

// Tries the key in a fixed order: help, a letter, the slash, then the cursor model. Help comes
// before the edit tests, so it also works in a protected or monitored program. Moving and
// selecting stay possible while edits are blocked.
void CLDView::keyPressEvent(QKeyEvent* event)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_F1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        // The page of the instruction under the cursor; the contents on an empty cell.
        if (CStrovikApp* app = AfxGetApp())
            app->ShowHelp(GetCursorHelpKeyword());
        return;
    }
    const bool blocked = IsEditBlocked() || doc->IsProtected();
    const QString typed = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // A letter opens the entry box with it; "/" asks for a block comment.
    if (plain && typed.size() == 1 && typed[0].isLetter() && typed[0].unicode() < 128) {
        if (!blocked && CanAddInCursorRow() && !IsInputBoxOpen())
            OpenInputBox(0, typed, -1, -1);
        // The letter is used up even when no box may open, so it reaches neither the cursor model
        // nor the parent.
        return;
    }
    if (plain && typed == QLatin1String("/")) {
        if (!blocked && CanAddInCursorRow())
            OnCmdMsg(ID_LD_BLOCK_COMMENT);
        return;
    }
    const CLDCursorModel::EnumKeyAction action = m_pCursor->OnKey(event->key(), int(event->modifiers()), RowsPerPage());
    switch (action) {
    case CLDCursorModel::emKeyMoved:
        Refresh(FALSE, TRUE, FALSE);
        break;
    case CLDCursorModel::emKeyExtended:
        update();
        // Scrolls to the anchor cell and not to the whole selection: one larger than the window
        // would pull the view back to its start on each key.
        EnsureVisible(m_pCursor->AnchorRect());
        ShowCursorPosition();
        break;
    case CLDCursorModel::emKeyOpenElement: {
        const tagCoordinate c = m_pCursor->GetCursor();
        CLDEditEngine& engine = doc->GetEngine();
        if (!engine.FindCoveringElem(c.nRow, c.nCol, TRUE)) {
            // On an empty cell Enter starts the next row, as a new line in a text.
            m_pCursor->NewLine();
            UpdateScrollSizes();
            Refresh(FALSE, TRUE, FALSE);
            break;
        }
        // Enter has no mouse point, so the upper left corner of the cursor's cell is passed
        // instead.
        OpenElementAt(CLDGrid(engine).Margin() + std::int64_t(c.nCol) * CLDGrid::CellWidth(), engine.GetRowTop(c.nRow));
        break;
    }
    case CLDCursorModel::emKeyToggleInsert:
        if (CMainFrame* frame = g_GetMainFrame())
            frame->ToggleInsertMode(FALSE);
        else
            doc->GetEngine().m_bOverwrite = !doc->GetEngine().m_bOverwrite;
        update();
        break;
    case CLDCursorModel::emKeyDeleteSelection:
        Refresh(FALSE, TRUE, FALSE);
        if (!blocked)
            OnCmdMsg(ID_EDIT_CLEAR);
        break;
    case CLDCursorModel::emKeyIgnored:
        // A key nobody wants is handed on to the parent widget.
        event->ignore();
        return;
    }
}

void CLDView::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

bool CLDView::focusNextPrevChild(bool next)
{
    // Tab belongs to the grid (it does nothing there), not to the focus chain.
    if (IsInputBoxOpen())
        return CBigScrollView::focusNextPrevChild(next);
    return false;
}

bool CLDView::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        // The whole instruction of an element whose texts do not fit its cells.
        auto* help = static_cast<QHelpEvent*>(e);
        CLDDoc* doc = GetLDDoc();
        QString text;
        if (doc && !doc->IsProtected() && m_pCursor) {
            std::int64_t x = 0, y = 0;
            ToLogical(help->pos(), x, y);
            const CLDGrid::Hit hit = m_pCursor->Grid().HitTest(x, y);
            // The column is checked against the last one before it is narrowed to 32 bits for the
            // lookup. The covering element can be one whose cells do not include the point, hence
            // the column test that follows.
            if (!hit.inMargin && hit.col <= std::int64_t(kMaxCol))
                if (LDElemPtr el = doc->GetEngine().FindCoveringElem(hit.row, std::uint32_t(hit.col), TRUE))
                    if (el->m_nCol <= hit.col && hit.col < std::int64_t(el->EndCol())) {
                        if (el->NeedToolTip(m_style.font) || !el->m_strCallFault.isEmpty())
                            text = el->GetWholeInstruction();
                        // A call that no longer fits its subroutine says why.
                        if (!el->m_strCallFault.isEmpty())
                            text += QLatin1Char('\n') + el->m_strCallFault;
                    }
        }
        // An empty text hides a tip left from another element; the event counts as handled either
        // way.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Tab must reach keyPressEvent.
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            e->accept();
            return true;
        }
    }
    return CBigScrollView::event(e);
}

void CLDView::mousePressEvent(QMouseEvent* event)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor || doc->IsProtected())
        return;
    // The box is closed before the cursor leaves the cell it was opened for.
    if (IsInputBoxOpen())
        m_pInputBox->Close();
    setFocus(Qt::MouseFocusReason);
    std::int64_t x = 0, y = 0;
    ToLogical(event->pos(), x, y);
    if (event->button() == Qt::LeftButton) {
        BeginDrag();
        m_pCursor->OnLButtonDown(x, y, event->modifiers().testFlag(Qt::ShiftModifier));
        // A marked cell is not scrolled to, so the grid does not move under the pointer after such
        // a click.
        Refresh(FALSE, !m_pCursor->IsMarked(), m_pCursor->IsMarked());
        // Comes after the cursor has moved, because the operand index is that of the element at
        // the cursor.
        UpdateSetElementDlg(ClickedOperandIndex(x, y));
    } else if (event->button() == Qt::RightButton) {
        if (m_pCursor->OnRButtonDown(x, y))
            Refresh(FALSE, TRUE, FALSE);
    }
}

void CLDView::OnDragTo(const QPoint& pos)
{
    if (!m_pCursor)
        return;
    std::int64_t x = 0, y = 0;
    ToLogical(pos, x, y);
    if (m_pCursor->OnDrag(x, y)) {
        setCursor(Qt::CrossCursor);
        update();
    }
    // Done even when the selection did not change.
    EnsureVisible(m_pCursor->AnchorRect());
}

void CLDView::mouseReleaseEvent(QMouseEvent* event)
{
    // EndDrag is false when no drag was running, for instance after a press that a protected
    // program passed over.
    if (event->button() != Qt::LeftButton || !EndDrag())
        return;
    // A release outside the client area ends the drag but is not given to the cursor model, so the
    // selection stays as dragged.
    if (m_pCursor && GetClientRect().contains(event->pos())) {
        std::int64_t x = 0, y = 0;
        ToLogical(event->pos(), x, y);
        m_pCursor->OnLButtonUp(x, y);
    }
}

// Qt sends a press before the double click, so the cursor is already on the clicked cell, as
// OpenElementAt needs.
void CLDView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    std::int64_t x = 0, y = 0;
    ToLogical(event->pos(), x, y);
    OpenElementAt(x, y);
}

void CLDView::resizeEvent(QResizeEvent* event)
{
    CBigScrollView::resizeEvent(event);
    // Before the first sizing there is nothing to renew; OnInitialUpdate does it through SetZoom.
    if (m_bScrollSized)
        UpdateScrollSizes();
    // A new program follows the window's edge until the user puts something into it.
    if (m_pCursor && !isHidden())
        AlignNewProgram();
    PostWatchListChangedWhileMonitoring();
}

void CLDView::showEvent(QShowEvent* event)
{
    CBigScrollView::showEvent(event);
    // The calls show their subroutines' parameters as they came to be while the window was away.
    if (CLDDoc* doc = GetLDDoc())
        doc->FollowCallParameters(false);
    PostWatchListChangedWhileMonitoring();
}

void CLDView::hideEvent(QHideEvent* event)
{
    CBigScrollView::hideEvent(event);
    // Hiding changes what is visible just as showing does, so the watch list is posted here too.
    PostWatchListChangedWhileMonitoring();
}
