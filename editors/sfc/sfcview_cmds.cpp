// The commands of the chart view: insertion, lines, the element dialog, the edit commands and
// the clipboard, the palette's insert and drop, the context menu and the window's keys.
#include "app/panes/panemenus.h"
#include "app/strovikapp.h"
#include "editors/sfc/sfcdlg.h"
#include "editors/sfc/sfcdoc.h"
#include "editors/sfc/sfcview.h"
#include "editors/sfc/sfcviewclip.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QContextMenuEvent>
#include <algorithm>
#include <QMenu>

// Binds each chart command id to RunCommand and its enable state to IsCommandEnabled, so menus
// follow the same rules as palette insertions and drops. RunCommand checks the rule, lets
// DoCommand work through a chart editor or the document, then brings scroll sizes, cursor and
// picture up to date. The palette functions first settle where the cursor is, because insertions
// happen there. AcceleratorOf turns key presses into the same ids. The document's palette entry
// points at the end look up a chart view and hand over to it.
void CSFCView::RegisterCommands()
{
    for (UINT id : g_SFCViewCommandIds()) {
        OnCommand(id, [this, id] { RunCommand(id); });
        CCmdTarget::OnUpdate(id, [this, id](CCmdUI& cmd) { cmd.Enable(IsCommandEnabled(id)); });
    }
    // The status bar's position pane shows the cursor while the chart is in front.
    CCmdTarget::OnUpdate(ID_INDICATOR_SCRL, [this](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetText(CursorPositionText());
    });
}

tagSFCCommandState CSFCView::GetCommandState() const
{
    CSFCDoc* doc = GetSFCDoc();
    if (!doc || !m_pModel)
        return {};
    // The chart and the model supply the base state; edit permission and clipboard content are
    // added here because they depend on things outside both.
    tagSFCCommandState s = g_SFCCommandState(*doc, *m_pModel);
    s.canEdit = CanEdit();
    s.clipboardHasChart = sfcclip::ClipboardHasChart();
    return s;
}

bool CSFCView::IsCommandEnabled(UINT id) const
{
    bool enabled = false;
    // Both the return value and the filled-in flag must be true, so an id for which the function
    // returns false counts as disabled.
    return g_SFCCommandEnabled(id, GetCommandState(), enabled) && enabled;
}

bool CSFCView::RunCommand(UINT id)
{
    // A command runs only while its rule enables it (keys and menus alike).
    if (!IsCommandEnabled(id))
        return false;
    DoCommand(id);
    // Done after each command, even one that changes nothing such as copy. The grid is fitted to
    // the chart first, so that the cursor handling works with the new extent.
    UpdateScrollSizes();
    AfterCursorMove();
    update();
    return true;
}

void CSFCView::DoCommand(UINT id)
{
    CSFCDoc* doc = GetSFCDoc();
    // Document and model are dereferenced here without a test, so both must exist before this
    // method is called.
    CSFCChartEditor edit(*doc, *m_pModel);
    switch (id) {
    case ID_SFC_INITIAL_STEP:
    case ID_SFC_STEP: {
        QString kind;
        // A nonzero result is the id of a message whose %s takes the text returned in kind; zero
        // means there is nothing to report.
        if (const UINT message = edit.InsertStep(id == ID_SFC_STEP ? 1 : 0, kind))
            AfxMessageBox(g_LoadString(message).replace(QStringLiteral("%s"), kind), MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    case ID_SFC_LADDER_BLOCK: edit.InsertLadderBlock(); break;
    case ID_SFC_TRANSITION: edit.InsertTransition(); break;
    case ID_SFC_JUMP:
    case ID_SFC_RESET: {
        // "S0", or the target asked for when the options say so.
        QString target;
        // A false answer skips the insertion and leaves the chart as it is.
        if (g_AskSFCJumpTarget(*doc, this, target))
            edit.InsertJumpOrReset(id == ID_SFC_JUMP ? CSFCElemBase::emJump : CSFCElemBase::emReset, target);
        break;
    }
    case ID_SFC_SEL_BRANCH:
    case ID_SFC_SEL_MERGE:
    case ID_SFC_PAR_BRANCH:
    case ID_SFC_PAR_MERGE: edit.InsertStructure(id); break;
    case ID_SFC_HLINE: edit.HorizontalLine(); break;
    case ID_SFC_VLINE: edit.VerticalLine(); break;
    case ID_SFC_LINE_RIGHT_UP: edit.ObliqueLine(true); break;
    case ID_SFC_LINE_RIGHT_DOWN: edit.ObliqueLine(false); break;
    case ID_SFC_INNER_LADDER: OpenInnerLadderAtCursor(); break;
    case ID_SFC_MODIFY:
    case ID_SFC_PROPERTIES:
        // The dialog works on one element, so an empty or multiple selection does nothing.
        if (m_pModel->GetSelectedCount() == 1)
            EditElement(m_pModel->GetFirstSelected());
        break;
    case ID_EDIT_UNDO: doc->Undo(); break;
    case ID_EDIT_REDO: doc->Redo(); break;
    case ID_EDIT_COPY: Copy(); break;
    // The copy has to come first, since the clearing below removes the elements the clipboard data
    // is built from.
    case ID_EDIT_CUT: Copy(); [[fallthrough]];
    case ID_EDIT_CLEAR:
        if (CanEdit()) {
            // A local list is passed, so the document does not work on the model's own selection
            // while it removes elements.
            CSFCElemList list = m_pModel->GetSelection();
            doc->ClearElements(&list);
        }
        break;
    case ID_EDIT_PASTE: Paste(); break;
    case ID_EDIT_SELECT_ALL: edit.SelectAll(); break;
    case ID_ROW_INSERT:
        // The document says when the chart is full; below the last used row there is nothing to shift.
        doc->InsertRow(m_pModel->GetCursor().nRow);
        break;
    case ID_ROW_DELETE: edit.DeleteSelectedRows(); break;
    default: break;
    }
    // Commands, undo and redo included, may have replaced or removed selected elements, so the
    // selection is taken again from the chart.
    m_pModel->RefreshSelection();
}

void CSFCView::Copy()
{
    // With nothing selected the clipboard keeps its previous content.
    if (m_pModel && m_pModel->GetSelectedCount() > 0)
        sfcclip::WriteClipboard(sfcclip::Build(m_pModel->GetSelection()));
}

void CSFCView::Paste()
{
    CSFCDoc* doc = GetSFCDoc();
    CSFCElemList list;
    // Clipboard content that cannot be read as chart elements ends the paste without a message.
    if (!doc || !sfcclip::Read(sfcclip::ReadClipboard(), list))
        return;
    const int result = sfcclip::Paste(*doc, *m_pModel, list);
    // A positive result is the id of the message to show; zero or a negative result stays silent.
    if (result > 0)
        AfxMessageBox(UINT(result), MB_OK | MB_ICONEXCLAMATION);
}

void CSFCView::EditElement(const SFCElemPtr& e)
{
    CSFCDoc* doc = GetSFCDoc();
    // Element types beyond emReset have no dialog here, so a request for one is ignored.
    if (!doc || !e || e->GetType() > CSFCElemBase::emReset)
        return;
    // The element's own dialog changes it as one undo step (nothing on a read-only chart).
    if (g_EditSFCElement(*doc, e->GetItemKey(), this))
        m_pModel->RefreshSelection();
}

void CSFCView::InsertElementOfType(int index)
{
    // The order is the palette's index order: index 0 gives the initial step, index 3 the
    // transition. DropAt holds the same table, and the two must stay alike.
    static const UINT commands[] = {ID_SFC_INITIAL_STEP, ID_SFC_STEP, ID_SFC_LADDER_BLOCK,
                                    ID_SFC_TRANSITION,   ID_SFC_JUMP, ID_SFC_RESET};
    if (!m_pModel || index < 0 || index > 5)
        return;
    // The view may have been scrolled away from the selection, so it is brought back before the
    // element is inserted.
    EnsureRectVisible(m_pModel->GetSelectionRect());
    RunCommand(commands[index]);
}

int CSFCView::CanDropAt(const QPoint& screenPoint)
{
    const QPoint p = mapFromGlobal(screenPoint);
    CSFCDoc* doc = GetSFCDoc();
    if (!m_pModel || !doc || doc->IsProtected() || !GetClientRect().contains(p))
        return 0;
    int x = 0, y = 0;
    ToLogical(p, x, y);
    const tagCoordinate cell = m_pModel->CellAtClamped(x, y);
    // Called repeatedly while dragging, so it repaints only when the mouse enters another cell.
    // The model's cursor is moved directly, without the view's MoveCursorTo, which would also
    // scroll the chart under the mouse.
    if (cell != m_pModel->GetCursor()) {
        m_pModel->MoveCursorTo(cell);
        repaint();
    }
    return 1;
}

void CSFCView::DropAt(const QPoint& screenPoint, int index)
{
    static const UINT commands[] = {ID_SFC_INITIAL_STEP, ID_SFC_STEP, ID_SFC_LADDER_BLOCK,
                                    ID_SFC_TRANSITION,   ID_SFC_JUMP, ID_SFC_RESET};
    const QPoint p = mapFromGlobal(screenPoint);
    // Also turns away the negative index that DropInstruction passes on for a name the palette
    // does not know.
    if (!m_pModel || !GetClientRect().contains(p) || index < 0 || index > 5)
        return;
    int x = 0, y = 0;
    ToLogical(p, x, y);
    // The cursor is set again from the drop point, so the result does not depend on an earlier
    // CanDropAt call.
    m_pModel->MoveCursorTo(m_pModel->CellAtClamped(x, y));
    RunCommand(commands[index]);
}

UINT CSFCView::AcceleratorOf(int key, int modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier, shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    // Alt rules out every accelerator, even together with Ctrl: Ctrl+Alt+1 gives 0, not the ladder
    // block.
    if (alt)
        return 0;
    if (ctrl && !shift) {
        switch (key) {
        case Qt::Key_1: return ID_SFC_LADDER_BLOCK;
        case Qt::Key_2: return ID_SFC_INITIAL_STEP;
        case Qt::Key_3: return ID_SFC_STEP;
        case Qt::Key_4: return ID_SFC_TRANSITION;
        case Qt::Key_5: return ID_SFC_JUMP;
        case Qt::Key_6: return ID_SFC_RESET;
        case Qt::Key_7: return ID_SFC_SEL_BRANCH;
        case Qt::Key_8: return ID_SFC_SEL_MERGE;
        case Qt::Key_9: return ID_SFC_PAR_BRANCH;
        case Qt::Key_0: return ID_SFC_PAR_MERGE;
        case Qt::Key_Down: return ID_SFC_VLINE;
        case Qt::Key_Right: return ID_SFC_HLINE;
        case Qt::Key_C: return ID_EDIT_COPY;
        case Qt::Key_X: return ID_EDIT_CUT;
        case Qt::Key_V: return ID_EDIT_PASTE;
        case Qt::Key_Z: return ID_EDIT_UNDO;
        case Qt::Key_Y: return ID_EDIT_REDO;
        case Qt::Key_A: return ID_EDIT_SELECT_ALL;
        default: return 0;
        }
    }
    if (shift && !ctrl) {
        if (key == Qt::Key_Insert)
            return ID_ROW_INSERT;
        if (key == Qt::Key_Delete)
            return ID_ROW_DELETE;
        return 0;
    }
    // Ctrl+Shift combinations pass both blocks above and end here as 0. Without modifiers only the
    // O key is an accelerator.
    return !ctrl && key == Qt::Key_O ? UINT(ID_SFC_INNER_LADDER) : 0u;
}

QMenu* CSFCView::BuildContextMenu(UINT menuId)
{
    // Commands reach the view, its document, the main window and the application, in that order.
    return g_BuildPaneMenu(
        menuId,
        [this] { return g_ViewCommandChain({this, GetSFCDoc()}, true); },
        this);
}

void CSFCView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_pModel)
        return;
    // While monitoring the monitoring menu (271) replaces the editing one (206).
    QMenu* menu = m_nMonitorState == 1 ? BuildMonitorMenu() : BuildContextMenu(IDR_MENU_SFC_CONTEXT);
    if (!menu)
        return;
    // popup returns at once while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key: under the cursor's cell, not the view's middle.
        const tagSFCRect r = m_pModel->CellRect(m_pModel->GetCursor());
        std::int64_t x = r.left, y = r.bottom;
        LogicalToDevice(x, y);
        const QRect client = GetClientRect();
        // A cursor cell scrolled out of view would put the menu outside the window, so the point
        // is held to the client area: x = -50 becomes 0. Clamping before the cast also keeps the
        // 64-bit values within int.
        at = mapToGlobal(QPoint(int(std::clamp<std::int64_t>(x, 0, client.width())), int(std::clamp<std::int64_t>(y, 0, client.height()))));
    }
    menu->popup(at);
}

namespace {
CSFCView* ChartViewOf(const CSFCDoc& doc)
{
    // Other kinds of view on the document are skipped; with several chart views the first one is
    // used.
    for (CView* v : doc.GetViews())
        if (auto* view = qobject_cast<CSFCView*>(v))
            return view;
    return nullptr;
}
}  // namespace

BOOL CSFCDoc::InsertInstruction(const QString& name)
{
    CSFCView* view = ChartViewOf(*this);
    const int index = GetPaletteIndex(name);
    if (!view || IsReadOnly() || index < 0)
        return FALSE;
    // TRUE only says that the request was passed on: the command's rule can still refuse it, and
    // InsertElementOfType returns nothing.
    view->InsertElementOfType(index);
    return TRUE;
}

void CSFCDoc::DropInstruction(const QString& name, int screenX, int screenY)
{
    if (CSFCView* view = ChartViewOf(*this); view && !IsReadOnly())
        view->DropAt(QPoint(screenX, screenY), GetPaletteIndex(name));
}

BOOL CSFCDoc::CanDropInstruction(const QString& name, int screenX, int screenY)
{
    CSFCView* view = ChartViewOf(*this);
    // CanDropAt must stay last: it moves the cursor, which must not happen for a protected chart
    // or an unknown name.
    return view && !IsProtected() && GetPaletteIndex(name) >= 0 && view->CanDropAt(QPoint(screenX, screenY));
}
