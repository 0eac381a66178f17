/*
 * Decides which chart commands are enabled and carries out the element edits behind them.
 * g_SFCCommandState gathers facts about the selection, the cursor cell and its neighbours, and
 * g_SFCCommandEnabled judges a command from those facts alone. The editor's insert and line
 * methods build new elements or changed copies, hand them to the document, and then bring the
 * model's cursor and selection in line. The line methods test selection and neighbours themselves
 * instead of relying on the enable rules. Where the cursor ends up matters, because the next
 * command starts from that cell and from what is selected in it.
 */
#include "editors/sfc/sfcviewedit.h"
#include "editors/sfc/sfcdoc.h"
#include "extlib/compiler/sfcstringhelper.h"
#include "platform/core/strings.h"
#include <algorithm>

namespace {
bool UsableCell(std::uint32_t row, std::uint32_t col)
{
    return CSFCElemMap::CanBeUsed(tagCoordinate(row, col));
}

// The chart's own line stays unchanged, so ModifyElement receives both the old and the new state.
// Removal is applied last: a flag named in both sets ends up cleared.
SFCElemPtr LineCopy(const SFCElemPtr& line, std::uint8_t addFlags, std::uint8_t removeFlags = 0)
{
    SFCElemPtr copy = CSFCElemBase::CloneElem(line);
    copy->SetLineFlags(std::uint8_t((line->GetLineFlags() | addFlags) & ~removeFlags));
    return copy;
}

SFCElemPtr NewTransition(std::uint32_t row, std::uint32_t col)
{
    const tagCoordinate cell(row, col);
    return CSFCElemBase::CreateElem(CSFCElemBase::emTransition, &cell);
}
}  // namespace

// Null counts as no, so callers can pass the result of a map lookup for an empty cell straight in.
// A line qualifies only if it has a down end; types not listed in the switch end the flow.
bool g_SFCIsDownConnectable(const CSFCElemBase* e)
{
    if (!e)
        return false;
    switch (e->GetType()) {
    case CSFCElemBase::emInitialStep:
    case CSFCElemBase::emStep:
    case CSFCElemBase::emTransition: return true;
    case CSFCElemBase::emLine: return e->IsDownConnect();
    default: return false;
    }
}

// The list is built on the first call and lives until the program ends, so the returned reference
// may be kept.
const std::vector<UINT>& g_SFCViewCommandIds()
{
    static const std::vector<UINT> ids{
        ID_SFC_LADDER_BLOCK,    ID_SFC_INITIAL_STEP,  ID_SFC_STEP,
        ID_SFC_TRANSITION,      ID_SFC_JUMP,          ID_SFC_RESET,
        ID_SFC_SEL_BRANCH,      ID_SFC_SEL_MERGE,     ID_SFC_PAR_BRANCH,
        ID_SFC_PAR_MERGE,       ID_SFC_HLINE,         ID_SFC_VLINE,
        ID_SFC_LINE_RIGHT_DOWN, ID_SFC_LINE_RIGHT_UP, ID_SFC_INNER_LADDER,
        ID_SFC_MODIFY,          ID_SFC_PROPERTIES,    ID_EDIT_UNDO,
        ID_EDIT_REDO,           ID_EDIT_CUT,          ID_EDIT_COPY,
        ID_EDIT_PASTE,          ID_EDIT_CLEAR,        ID_EDIT_SELECT_ALL,
        ID_ROW_INSERT,          ID_ROW_DELETE,
    };
    return ids;
}

// Writes enabled only for an id it knows; when it returns false the caller's value is untouched.
bool g_SFCCommandEnabled(UINT id, const tagSFCCommandState& s, bool& enabled)
{
    const std::uint32_t r = s.cursorRow, c = s.cursorCol;
    const bool selLine = s.selected == 1 && s.selType == CSFCElemBase::emLine;
    // The line commands start from one line or from an empty selection; with two or more elements
    // there is no single line to extend. Row 0 is ruled out for all of them.
    const bool lineBase = s.canEdit && r != 0 && s.selected < 2;
    switch (id) {
    case ID_SFC_LADDER_BLOCK:
    case ID_SFC_INITIAL_STEP:
    case ID_SFC_STEP:
    case ID_SFC_TRANSITION:
    case ID_SFC_JUMP:
    case ID_SFC_RESET:
    case ID_ROW_INSERT:
    case ID_ROW_DELETE: enabled = s.canEdit; break;
    // The structures fill two rows and two columns, so their far corner must be usable. The
    // selection branch asks for one row more: with the cursor at row 4, column 2 it tests cell (6,
    // 3), while the other three test (5, 3).
    case ID_SFC_SEL_BRANCH: enabled = s.canEdit && UsableCell(r + 2, c + 1); break;
    case ID_SFC_SEL_MERGE:
    case ID_SFC_PAR_BRANCH:
    case ID_SFC_PAR_MERGE: enabled = s.canEdit && UsableCell(r + 1, c + 1); break;
    case ID_SFC_HLINE:
        // A selected line must not reach right yet. With nothing selected, the line left of the
        // cursor is extended and the cursor cell takes the new piece, so that cell must be usable.
        enabled = lineBase &&
                  (s.selected == 1 ? selLine && !(s.selLineFlags & CSFCElemBase::emRight) : s.leftIsLine && UsableCell(r, c));
        break;
    case ID_SFC_VLINE:
        // With nothing selected only the element above the cursor counts, because the new piece
        // hangs under it.
        enabled =
            lineBase && (s.selected == 1 ? !s.selDownConnectable &&
                                               ((selLine && !(s.selLineFlags & CSFCElemBase::emDown)) || s.selUpIsDownConnectable)
                                         : s.aboveDownConnectable);
        break;
    case ID_SFC_LINE_RIGHT_DOWN:
    case ID_SFC_LINE_RIGHT_UP:
        // The corner piece goes one column to the right of a selected line, but into the cursor
        // cell itself when nothing is selected; the cell tested differs accordingly.
        enabled = lineBase && (s.selected == 1 ? selLine && UsableCell(r, c + 1) : s.leftIsLine && UsableCell(r, c));
        break;
    case ID_SFC_INNER_LADDER:
        // Asks for protection instead of canEdit, so the inner ladder stays reachable while
        // monitoring bars edits. The range test relies on the order of the type values.
        enabled = s.selected == 1 && !s.isProtected && s.selType >= CSFCElemBase::emInitialStep &&
                  s.selType <= CSFCElemBase::emTransition;
        break;
    case ID_SFC_MODIFY:
        // An empty selection leaves selType at -1, which the lower bound refuses.
        enabled = s.canEdit && s.selected == 1 && s.selType >= 0 && s.selType <= CSFCElemBase::emReset &&
                  s.selType != CSFCElemBase::emTransition;
        break;
    case ID_SFC_PROPERTIES: enabled = true; break;
    case ID_EDIT_UNDO: enabled = s.canEdit && s.canUndo; break;
    case ID_EDIT_REDO: enabled = s.canEdit && s.canRedo; break;
    case ID_EDIT_CUT:
    case ID_EDIT_CLEAR: enabled = s.canEdit && s.selected > 0; break;
    // Copying leaves the chart as it is, so it needs no right to edit, unlike cut and clear.
    case ID_EDIT_COPY: enabled = s.selected > 0 && !s.isProtected; break;
    case ID_EDIT_PASTE: enabled = s.canEdit && s.clipboardHasChart; break;
    case ID_EDIT_SELECT_ALL: enabled = !s.isProtected; break;
    default: return false;
    }
    return true;
}

// canEdit reflects protection alone and clipboardHasChart keeps its false; a caller that knows
// about monitoring or the clipboard has to set them afterwards.
tagSFCCommandState g_SFCCommandState(CSFCDoc& doc, const CSFCViewModel& model)
{
    tagSFCCommandState s;
    s.isProtected = doc.IsProtected();
    s.canEdit = !s.isProtected;
    s.selected = model.GetSelectedCount();
    // With nothing selected the fields keep their defaults: type -1, no line flags, neither
    // element continuing downwards.
    if (const SFCElemPtr e = model.GetFirstSelected()) {
        s.selType = e->GetType();
        s.selLineFlags = e->GetLineFlags();
        s.selDownConnectable = g_SFCIsDownConnectable(e.get());
        s.selUpIsDownConnectable = g_SFCIsDownConnectable(doc.GetUpElem(e).get());
    }
    const tagCoordinate cur = model.GetCursor();
    s.cursorRow = cur.nRow;
    s.cursorCol = cur.nCol;
    const CSFCElemMap& map = *doc.GetSFCMap();
    // Columns and rows are unsigned, so without this test column 0 minus 1 would wrap to a huge
    // number; the same holds for the row below.
    if (cur.nCol > 0)
        if (const SFCElemPtr left = map.At(tagCoordinate(cur.nRow, cur.nCol - 1)))
            s.leftIsLine = left->GetType() == CSFCElemBase::emLine;
    if (cur.nRow > 0)
        s.aboveDownConnectable = g_SFCIsDownConnectable(map.At(tagCoordinate(cur.nRow - 1, cur.nCol)).get());
    s.canUndo = doc.CanUndo();
    s.canRedo = doc.CanRedo();
    return s;
}

void CSFCChartEditor::AddElement(const SFCElemPtr& e, bool moveDown)
{
    const tagCoordinate cell = e->GetCoordinate();
    // Moving the cursor first selects whatever the cell held before. The selection is therefore
    // refreshed after placing, so that it holds the new element.
    m_model.MoveCursorTo(cell);
    CSFCElemList list{e};
    m_doc.PlaceElements(&list);
    m_model.RefreshSelection();
    // A ladder block stands apart from the flow with an empty cell below it, so the element
    // typed next (the initial step, as a chart is usually begun) does not touch it.
    const std::uint32_t down = e->GetType() == CSFCElemBase::emLadderBlock ? 2 : 1;
    // From row 3 a step leads to row 4 and a ladder block to row 5. If that row lies beyond the
    // model's grid, MoveCursorTo refuses and the cursor stays on the new element.
    if (moveDown)
        m_model.MoveCursorTo(tagCoordinate(cell.nRow + down, cell.nCol));
}

bool CSFCChartEditor::InsertElements(CSFCElemList& list)
{
    if (list.empty())
        return false;
    tagSFCRect bound;
    bool first = true;
    for (const SFCElemPtr& e : list) {
        const tagSFCRect r = m_model.CellRect(e->GetCoordinate());
        // Cells (4, 2) and (5, 3) give one rectangle over rows 4 to 5 and columns 2 to 3, so
        // elements that already stand inside it get selected as well.
        bound = first ? r
                      : tagSFCRect{std::min(bound.left, r.left), std::min(bound.top, r.top), std::max(bound.right, r.right),
                                   std::max(bound.bottom, r.bottom)};
        first = false;
    }
    if (bound.IsEmpty())
        return false;
    m_doc.PlaceElements(&list);
    m_model.GrowToChart(m_doc.GetLastRow(), m_doc.GetLastCol());
    // Set only after placing, because the selection collects the elements found under the
    // rectangle at that moment.
    m_model.SetSelectionRect(bound);
    return true;
}

// The number is settled before anything is placed, so a returned message id means the chart is
// unchanged, though the cursor may have moved to the last mouse cell.
UINT CSFCChartEditor::InsertStep(int kind, QString& messageArg)
{
    m_model.SyncCursorToMouse();
    IHardwareQueryer* hardware = m_doc.Env().Hardware();
    long first = 0, last = -1;
    CSFCStringHelper::GetSFCRange(first, last, hardware);
    const long n = m_doc.GetSFCData()->GetFirstUnuseID(kind, first, last);
    // A negative number means none is free; a number that was found must also pass the range check
    // for this kind of step.
    if (n < 0 || !CSFCStringHelper::CheckIDInRange(n, kind, hardware)) {
        messageArg = g_LoadString(kind == CSFCElemBase::emInitialStep ? 62573 : 62574);
        return 62759;
    }
    // The number becomes the name, so 20 gives S20. The kind is not passed on: the document
    // receives only the name and the cell.
    AddElement(m_doc.CreateStepElem(QStringLiteral("S%1").arg(n), QString(), m_model.GetCursor()), true);
    return 0;
}

void CSFCChartEditor::InsertLadderBlock()
{
    m_model.SyncCursorToMouse();
    const tagCoordinate cell = m_model.GetCursor();
    SFCElemPtr block = CSFCElemBase::CreateElem(CSFCElemBase::emLadderBlock, &cell);
    // The first block name the chart does not use yet.
    const QString form = g_LoadString(62790);
    // Counts up from 0 until a name is free: with 0 and 1 taken, the block gets 2. The loaded text
    // must contain %d, since otherwise every round would test the same name.
    for (long n = 0;; ++n) {
        const QString name = QString(form).replace(QStringLiteral("%d"), QString::number(n));
        if (!m_doc.GetSFCData()->GetFirstBlockbyName(name)) {
            block->SetSoftAddr(name);
            break;
        }
    }
    AddElement(block, true);
}

void CSFCChartEditor::InsertTransition()
{
    m_model.SyncCursorToMouse();
    AddElement(NewTransition(m_model.GetCursor().nRow, m_model.GetCursor().nCol), true);
}

void CSFCChartEditor::InsertJumpOrReset(int type, const QString& target)
{
    m_model.SyncCursorToMouse();
    const tagCoordinate cell = m_model.GetCursor();
    AddElement(CSFCElemBase::CreateElem(type, &cell, &target), true);
}

void CSFCChartEditor::InsertStructure(UINT id)
{
    const tagCoordinate cur = m_model.GetCursor();
    const std::uint32_t r = cur.nRow, c = cur.nCol;
    // The five numbers after the cell are the ends up, down, left and right, then parallel: 1, 1,
    // 0, 1, 0 is a line joined up, down and right that is not parallel.
    const auto line = [](std::uint32_t row, std::uint32_t col, int up, int down, int left, int right, int parallel) {
        return CSFCElemBase::CreateLine(tagCoordinate(row, col), up, down, left, right, parallel);
    };
    CSFCElemList list;
    switch (id) {
    case ID_SFC_SEL_BRANCH:
        // In a selection branch each path has its own transition, so two stand below the line; the
        // merge below mirrors this with two above.
        list = {line(r, c, 1, 1, 0, 1, 0), line(r, c + 1, 0, 1, 1, 0, 0), NewTransition(r + 1, c + 1), NewTransition(r + 1, c)};
        break;
    case ID_SFC_SEL_MERGE:
        list = {NewTransition(r, c), NewTransition(r, c + 1), line(r + 1, c + 1, 1, 0, 1, 0, 0), line(r + 1, c, 1, 1, 0, 1, 0)};
        break;
    // Parallel paths share a single transition, above the line for a branch and below it for a
    // merge. Only column c gets one.
    case ID_SFC_PAR_BRANCH: list = {NewTransition(r, c), line(r + 1, c, 1, 1, 0, 1, 1), line(r + 1, c + 1, 0, 1, 1, 0, 1)}; break;
    case ID_SFC_PAR_MERGE: list = {line(r, c, 1, 1, 0, 1, 1), line(r, c + 1, 1, 0, 1, 0, 1), NewTransition(r + 1, c)}; break;
    default: return;
    }
    InsertElements(list);
    // With the cursor in row 4 the structure fills rows 4 and 5. InsertElements has grown the grid
    // by a spare row, so row 6 can take the cursor unless the chart's row limit is reached.
    m_model.MoveCursorTo(tagCoordinate(r + 2, c));
}

SFCElemPtr CSFCChartEditor::LineLeftOfCursor() const
{
    const tagCoordinate cur = m_model.GetCursor();
    if (cur.nCol == 0)
        return nullptr;
    SFCElemPtr left = m_doc.GetSFCMap()->At(tagCoordinate(cur.nRow, cur.nCol - 1));
    return left && left->GetType() == CSFCElemBase::emLine ? left : nullptr;
}

// Either gives the selected line a right end, or draws a new piece into the cursor cell from the
// line to its left. Called again and again over empty cells, it switches between the two and draws
// the line onwards.
void CSFCChartEditor::HorizontalLine()
{
    const tagCoordinate cur = m_model.GetCursor();
    if (m_model.GetSelectedCount() == 1) {
        const SFCElemPtr l = m_model.GetFirstSelected();
        if (l->GetType() != CSFCElemBase::emLine || l->IsRightConnect())
            return;
        m_doc.ModifyElement(l, LineCopy(l, CSFCElemBase::emRight));
        m_model.RefreshSelection();
        // If the next cell is empty, nothing is selected after this move, so the next call takes
        // the path below and fills that cell.
        m_model.MoveCursorTo(tagCoordinate(cur.nRow, cur.nCol + 1));
        return;
    }
    const SFCElemPtr l = m_model.GetSelectedCount() == 0 ? LineLeftOfCursor() : nullptr;
    // A purely vertical line on the left is not extended; it needs a left or right end already.
    if (!l || !(l->IsLeftConnect() || l->IsRightConnect()))
        return;
    // Two steps: the left line reaches right, the new piece joins it from the cursor cell.
    m_doc.ModifyElement(l, LineCopy(l, CSFCElemBase::emRight));
    SFCElemPtr piece = CSFCElemBase::CloneElem(l);
    piece->MoveRight(1);
    // The clone supplies the place and the parallel mark; its other ends are dropped, so the new
    // piece is joined only to the left.
    piece->SetLineFlags(std::uint8_t(CSFCElemBase::emLeft | (l->GetLineFlags() & CSFCElemBase::emParallel)));
    AddElement(piece, false);
}

// Draws downwards one step per call. In an empty cell under a connectable element the first call
// adds a piece with only an up end, the second gives that piece its down end and moves the cursor
// below it, and the third starts again there.
void CSFCChartEditor::VerticalLine()
{
    const tagCoordinate cur = m_model.GetCursor();
    if (m_model.GetSelectedCount() == 0) {
        if (cur.nRow == 0 || !g_SFCIsDownConnectable(m_doc.GetSFCMap()->At(tagCoordinate(cur.nRow - 1, cur.nCol)).get()))
            return;
        AddElement(CSFCElemBase::CreateLine(cur, 1, 0, 0, 0, 0), false);
        return;
    }
    if (m_model.GetSelectedCount() != 1)
        return;
    const SFCElemPtr l = m_model.GetFirstSelected();
    if (l->GetType() != CSFCElemBase::emLine)
        return;
    const tagCoordinate at = l->GetCoordinate();
    if (!l->IsUpConnect() && !l->IsDownConnect()) {
        // A line with neither end joins upwards if the element above continues down to it; the
        // cursor then stays. Otherwise it gets a down end and the cursor follows.
        const bool up = g_SFCIsDownConnectable(m_doc.GetUpElem(l).get());
        m_doc.ModifyElement(l, LineCopy(l, up ? CSFCElemBase::emUp : CSFCElemBase::emDown));
        m_model.RefreshSelection();
        if (!up)
            m_model.MoveCursorTo(tagCoordinate(at.nRow + 1, at.nCol));
    } else if (l->IsUpConnect()) {
        m_doc.ModifyElement(l, LineCopy(l, CSFCElemBase::emDown));
        m_model.RefreshSelection();
        m_model.MoveCursorTo(tagCoordinate(at.nRow + 1, at.nCol));
    } else {
        // The line already goes down but not up, so the cell below is completed: an empty cell
        // gets a piece with an up end, and a line without one receives it. Other elements stay as
        // they are.
        const SFCElemPtr d = m_doc.GetDownElem(l);
        if (!d)
            AddElement(CSFCElemBase::CreateLine(tagCoordinate(at.nRow + 1, at.nCol), 1, 0, 0, 0, 0), true);
        else if (d->GetType() == CSFCElemBase::emLine && !d->IsUpConnect())
            m_doc.ModifyElement(d, LineCopy(d, CSFCElemBase::emUp));
        m_model.RefreshSelection();
    }
}

// With a line selected in row 3, column 2, right-up gives it a right end, puts a corner with left
// and up ends into column 3 and moves the cursor to row 2, column 3.
void CSFCChartEditor::ObliqueLine(bool up)
{
    const tagCoordinate cur = m_model.GetCursor();
    SFCElemPtr l;
    tagCoordinate target = cur;
    if (m_model.GetSelectedCount() == 1 && m_model.GetFirstSelected()->GetType() == CSFCElemBase::emLine) {
        l = m_model.GetFirstSelected();
        target = tagCoordinate(cur.nRow, cur.nCol + 1);
    } else if (m_model.GetSelectedCount() == 0) {
        l = LineLeftOfCursor();
    }
    // Going up from row 0 has no target, and the row reduced by one below would wrap.
    if (!l || !CSFCElemMap::CanBeUsed(target) || (up && target.nRow == 0))
        return;
    CSFCElemList list;
    // The extended line goes into the same list as the corner, so both are placed together; one
    // that already reaches right is left out.
    if (!l->IsRightConnect())
        list.push_back(LineCopy(l, CSFCElemBase::emRight));
    list.push_back(CSFCElemBase::CreateLine(target, up ? 1 : 0, up ? 0 : 1, 1, 0, l->IsParallel() ? 1 : 0));
    InsertElements(list);
    m_model.MoveCursorTo(tagCoordinate(up ? target.nRow - 1 : target.nRow + 1, target.nCol));
}

void CSFCChartEditor::DeleteSelectedRows()
{
    const tagSFCRect r = m_model.GetSelectionRect();
    const int h = m_model.CellHeight();
    // Turns pixel edges back into rows. The bottom edge is exclusive, hence the - 1: with a height
    // of 22, rows 2 to 3 span 44 to 88 past the margin, and 45 / 22 gives 2 while 87 / 22 gives 3.
    const int first = (r.top - CSFCViewModel::nMargin + 1) / h, last = (r.bottom - CSFCViewModel::nMargin - 1) / h;
    // Each deletion moves the following rows up, so the same index is deleted every time and i
    // only counts.
    for (int i = first; i <= last && first >= 0; ++i)
        m_doc.DeleteRow(std::uint32_t(first));
    m_doc.UpdateTitleAndViews();
    m_model.RefreshSelection();
}

void CSFCChartEditor::SelectAll()
{
    constexpr int m = CSFCViewModel::nMargin;
    m_model.SetSelectionRect({m, m, m_model.ColCount() * m_model.CellWidth() + m, m_model.RowCount() * m_model.CellHeight() + m});
}
