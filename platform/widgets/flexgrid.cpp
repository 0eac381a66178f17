#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridpaint.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <algorithm>

namespace {
// Editor with a "..." button beside its line edit (combo list "...").
class CEllipsisEditor : public QWidget {
public:
    explicit CEllipsisEditor(QWidget* parent) : QWidget(parent)
    {
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        edit = new QLineEdit(this);
        button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        lay->addWidget(edit, 1);
        lay->addWidget(button);
        setFocusProxy(edit);
        setAutoFillBackground(true);
    }
    QLineEdit* edit;
    QToolButton* button;
};

QLineEdit* LineEditOf(QWidget* editor)
{
    if (auto* e = qobject_cast<QLineEdit*>(editor))
        return e;
    if (auto* c = qobject_cast<QComboBox*>(editor))
        return c->lineEdit();
    if (auto* x = dynamic_cast<CEllipsisEditor*>(editor))
        return x->edit;
    return nullptr;
}

int ShiftState(Qt::KeyboardModifiers m)
{
    int shift = 0;
    if (m & Qt::ShiftModifier) shift |= 1;
    if (m & Qt::ControlModifier) shift |= 2;
    if (m & Qt::AltModifier) shift |= 4;
    return shift;
}
}

CFlexGrid::CFlexGrid(QWidget* parent) : QAbstractScrollArea(parent), m_grid(new CFlexGridModel(this))
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    if (!m_grid->BackColorFixed().isValid())
        m_grid->SetBackColorFixed(palette().color(QPalette::Button));
    auto schedule = [this] {
        // Layout changes come in bursts (a view filling its rows); they are applied once per
        // turn of the event loop.
        if (m_layoutPending)
            return;
        m_layoutPending = true;
        QMetaObject::invokeMethod(this, &CFlexGrid::SyncLayout, Qt::QueuedConnection);
    };
    connect(m_grid, &CFlexGridModel::LayoutPropertiesChanged, this, schedule);
    connect(m_grid, &QAbstractItemModel::modelReset, this, schedule);
    connect(m_grid, &QAbstractItemModel::rowsInserted, this, schedule);
    connect(m_grid, &QAbstractItemModel::rowsRemoved, this, schedule);
    connect(m_grid, &QAbstractItemModel::columnsInserted, this, schedule);
    connect(m_grid, &QAbstractItemModel::columnsRemoved, this, schedule);
    connect(m_grid, &QAbstractItemModel::layoutChanged, this, schedule);
    connect(m_grid, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
    connect(m_grid, &CFlexGridModel::AppearanceChanged, viewport(), qOverload<>(&QWidget::update));
    connect(m_grid, &CFlexGridModel::CursorChanged, this, &CFlexGrid::OnCursorChanged);
    connect(m_grid, &CFlexGridModel::RedrawChanged, this, [this](bool on) {
        viewport()->setUpdatesEnabled(on);
        if (on)
            SyncLayout();
    });
    connect(m_grid, &CFlexGridModel::EditStarted, this, &CFlexGrid::OnEditStarted);
    connect(m_grid, &CFlexGridModel::EditEnded, this, &CFlexGrid::OnEditEnded);
    auto scrolled = [this] {
        if (!m_syncing)
            UpdateScrollBars();
        PlaceEditor();
        viewport()->update();
    };
    connect(m_grid, &CFlexGridModel::TopRowChanged, this, scrolled);
    connect(m_grid, &CFlexGridModel::LeftColChanged, this, scrolled);
    SyncLayout();
}

CFlexGrid::~CFlexGrid()
{
    // The model outlives no view: drop the event handlers that may point into the owner.
    m_grid->Events = {};
}

int CFlexGrid::DefaultRowHeight() const { return fontMetrics().height() + 6; }
int CFlexGrid::DefaultColWidth() const { return fontMetrics().averageCharWidth() * 10 + 8; }

CFlexGridLayout CFlexGrid::Layout() const
{
    return CFlexGridLayout(*m_grid, viewport()->width(), viewport()->height(), DefaultRowHeight(), DefaultColWidth());
}

QRect CFlexGrid::CellRect(int row, int col) const { return Layout().CellRect(row, col); }

bool CFlexGrid::CellAt(const QPoint& p, int& row, int& col) const { return Layout().HitTest(p, row, col); }

void CFlexGrid::ApplyGridFont()
{
    if (!m_grid->FontName().isEmpty() && font().family() != m_grid->FontName()) {
        QFont f = font();
        f.setFamily(m_grid->FontName());
        setFont(f);
    }
}

void CFlexGrid::WidenColumnToFit(int col, const QStringList& texts, bool dropDown)
{
    if (col < 0 || col >= m_grid->Cols() || m_grid->ColWidth(col) < 0)
        return;
    ApplyGridFont();
    const QFontMetrics fm = fontMetrics();
    int text = 0;
    for (const QString& t : texts)
        text = std::max(text, fm.horizontalAdvance(t));
    int pixels = text + 2 * kFlexTextMargin;
    if (dropDown) {
        QStyleOptionComboBox opt;
        opt.initFrom(this);
        pixels = std::max(pixels, style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text, fm.height()), this).width());
    }
    // One pixel of the grid line at the cell's edge.
    const int twips = (pixels + 1) * CFlexGridModel::kTwipsPerPixel;
    if (m_grid->ColWidth(col) < twips)
        m_grid->SetColWidth(col, twips);
}

void CFlexGrid::WidenColumnsToTitles()
{
    if (m_grid->Rows() < 1)
        return;
    for (int c = 0; c < m_grid->Cols(); ++c)
        WidenColumnToFit(c, {m_grid->TextMatrix(0, c)});
}

void CFlexGrid::SyncLayout()
{
    m_layoutPending = false;
    ApplyGridFont();
    UpdateScrollBars();
    ReportVisible();
    PlaceEditor();
    viewport()->update();
}

void CFlexGrid::UpdateScrollBars()
{
    const QScopedValueRollback guard(m_syncing, true);
    const CFlexGridLayout l = Layout();
    const CFlexGridModel& g = *m_grid;
    const int scrollRows = std::max(0, g.Rows() - g.FixedRows());
    const int pageRows = std::max(1, l.WholeRows());
    const int vMax = std::max(0, scrollRows - pageRows);
    verticalScrollBar()->setRange(0, vMax);
    verticalScrollBar()->setPageStep(pageRows);
    verticalScrollBar()->setSingleStep(1);
    // A view that grew shows the rows above that now fit, instead of keeping them hidden
    // without a scroll bar to reach them.
    if (g.TopRow() - g.FixedRows() > vMax)
        m_grid->SetTopRow(g.FixedRows() + vMax);
    verticalScrollBar()->setValue(std::max(0, g.TopRow() - g.FixedRows()));
    // Columns scroll one by one; the last one may stand at the left edge alone.
    int scrollCols = 0;
    int widthLeft = viewport()->width() - l.FixedWidth();
    int lastFitting = g.Cols();
    for (int c = g.Cols() - 1; c >= g.FixedCols(); --c) {
        const int w = l.ColPixels(c);
        if (w <= 0)
            continue;
        ++scrollCols;
        widthLeft -= w;
        if (widthLeft >= 0)
            lastFitting = c;
    }
    const int hMax = lastFitting >= g.Cols() ? std::max(0, g.Cols() - 1 - g.FixedCols()) : std::max(0, lastFitting - g.FixedCols());
    horizontalScrollBar()->setRange(0, scrollCols > 0 ? hMax : 0);
    // As for the rows: a left column beyond the last scroll position would hide columns that no
    // scroll bar brings back.
    if (g.LeftCol() - g.FixedCols() > hMax && g.LeftCol() > g.FixedCols())
        m_grid->SetLeftCol(g.FixedCols() + hMax);
    horizontalScrollBar()->setPageStep(std::max(1, l.WholeCols()));
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setValue(std::max(0, g.LeftCol() - g.FixedCols()));
}

void CFlexGrid::scrollContentsBy(int, int)
{
    if (m_syncing)
        return;
    const QScopedValueRollback guard(m_syncing, true);
    m_grid->SetTopRow(m_grid->FixedRows() + verticalScrollBar()->value());
    m_grid->SetLeftCol(m_grid->FixedCols() + horizontalScrollBar()->value());
    PlaceEditor();
    viewport()->update();
}

void CFlexGrid::ReportVisible()
{
    m_grid->SetVisibleRowCount(std::max(1, Layout().WholeRows()));
}

void CFlexGrid::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    tagFlexGridLook look;
    look.font = font();
    look.palette = palette();
    look.hasFocus = hasFocus() || m_editor;
    g_PaintFlexGrid(p, *m_grid, Layout(), look, viewport()->rect());
}

void CFlexGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    ReportVisible();
    PlaceEditor();
}

void CFlexGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CFlexGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void CFlexGrid::EnsureColVisible(int col)
{
    const CFlexGridModel& g = *m_grid;
    // A hidden column (a table's check results) has no place on screen: the nearest shown column
    // to its left stands for it, else nothing scrolls.
    const CFlexGridLayout l0 = Layout();
    while (col >= g.FixedCols() && col < g.Cols() && l0.ColPixels(col) <= 0)
        --col;
    if (col < g.FixedCols() || col >= g.Cols())
        return;
    if (col < g.LeftCol()) {
        m_grid->SetLeftCol(col);
        return;
    }
    // Scroll right until the column stands whole inside the viewport.
    for (int guard = 0; guard < g.Cols(); ++guard) {
        const CFlexGridLayout l = Layout();
        const QRect r = l.CellRect(std::max(g.TopRow(), g.FixedRows() < g.Rows() ? g.FixedRows() : 0), col);
        if ((r.isValid() && r.right() < viewport()->width()) || g.LeftCol() >= col)
            return;
        m_grid->SetLeftCol(g.LeftCol() + 1);
    }
}

void CFlexGrid::OnCursorChanged()
{
    if (m_grid->Row() >= 0 && m_grid->Col() >= 0) {
        // The end of the selection is what the user moves; it is kept in view.
        m_grid->ShowCell(m_grid->RowSel(), m_grid->ColSel());
        EnsureColVisible(m_grid->ColSel());
    }
    viewport()->update();
}

void CFlexGrid::MoveCursor(int row, int col, bool extend)
{
    const CFlexGridModel& g = *m_grid;
    if (g.Rows() <= g.FixedRows() || g.Cols() <= g.FixedCols())
        return;
    row = std::clamp(row, g.FixedRows(), g.Rows() - 1);
    col = std::clamp(col, g.FixedCols(), g.Cols() - 1);
    if (extend && g.Row() >= 0) {
        m_grid->SetRowSel(row);
        m_grid->SetColSel(col);
    } else {
        m_grid->SetRowCol(row, col);
    }
}

void CFlexGrid::keyPressEvent(QKeyEvent* event)
{
    const int shift = ShiftState(event->modifiers());
    // Ctrl+Tab leaves the grid whatever cell the cursor stands on (Tab moves between the cells).
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (shift & 2)) {
        QAbstractScrollArea::focusNextPrevChild(event->key() == Qt::Key_Tab && !(shift & 1));
        return;
    }
    if (m_grid->FireKeyDown(event->key(), shift) == 0)
        return;
    CFlexGridModel& g = *m_grid;
    const bool extend = (shift & 1) && g.SelectionMode() != CFlexGridModel::SelListBox;
    const int row = extend ? g.RowSel() : g.Row();
    const int col = extend ? g.ColSel() : g.Col();
    const int page = std::max(1, g.VisibleRowCount());
    // Hidden columns are stepped over.
    auto step = [&](int c, int d) {
        for (int n = c + d; n >= g.FixedCols() && n < g.Cols(); n += d)
            if (!g.ColHidden(n) && g.ColWidth(n) != 0)
                return n;
        return c;
    };
    switch (event->key()) {
    case Qt::Key_Up: MoveCursor(row - 1, col, extend); return;
    case Qt::Key_Down: MoveCursor(row + 1, col, extend); return;
    case Qt::Key_Left: MoveCursor(row, step(col, -1), extend); return;
    case Qt::Key_Right: MoveCursor(row, step(col, 1), extend); return;
    // The owner has seen these keys already.
    case Qt::Key_Tab: StepToCell(true); return;
    case Qt::Key_Backtab: StepToCell(false); return;
    case Qt::Key_PageUp: MoveCursor(row - page, col, extend); return;
    case Qt::Key_PageDown: MoveCursor(row + page, col, extend); return;
    case Qt::Key_Home: MoveCursor((shift & 2) ? g.FixedRows() : row, (shift & 2) ? col : step(g.FixedCols() - 1, 1), extend); return;
    case Qt::Key_End: MoveCursor((shift & 2) ? g.Rows() - 1 : row, (shift & 2) ? col : step(g.Cols(), -1), extend); return;
    case Qt::Key_F2:
        if (g.Editable() != CFlexGridModel::EditNone)
            g.EditCell();
        return;
    case Qt::Key_Space:
        if (!(shift & 2) && g.Row() >= 0 && g.CellChecked(g.Row(), g.Col()) != CFlexGridModel::NoCheckbox) {
            ToggleSelectedChecks();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In a grid the user types into, Enter moves on to the row below; on the last row of a
        // grid that lets it leave, it reaches the dialog around the grid, whose default button it
        // presses.
        if (g.Editable() == CFlexGridModel::EditNone || (m_bEnterOnLastRowLeaves && g.Row() + 1 >= g.Rows()))
            break;
        MoveCursor(row + 1, col, false);
        return;
    default: break;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(shift & 2)) {
        if (g.FireKeyPress(typed.at(0).unicode()) == 0)
            return;
        // A typed character opens the editor and replaces the cell's text.
        if (g.Editable() != CFlexGridModel::EditNone && !g.IsEditing() && g.EditCell()) {
            // A list that takes no text picks its entry by the typed letter.
            if (auto* combo = qobject_cast<QComboBox*>(m_editor); combo && !combo->isEditable()) {
                QKeyEvent pick(QEvent::KeyPress, event->key(), event->modifiers(), typed);
                QApplication::sendEvent(combo, &pick);
                return;
            }
            g.SetEditText(typed);
            if (QLineEdit* e = LineEditOf(m_editor))
                e->setText(g.EditText());
        }
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CFlexGrid::ToggleSelectedChecks()
{
    // Space on a check box ticks or clears it, and gives every selected box of its column the
    // same state, so a block of rows is ticked at once.
    CFlexGridModel& g = *m_grid;
    const int row = g.Row(), col = g.Col();
    if (!g.ToggleCheck(row, col))
        return;
    const int state = g.CellChecked(row, col);
    int r1 = 0, c1 = 0, r2 = -1, c2 = 0;
    g.GetSelection(r1, c1, r2, c2);
    for (int r = r1; r <= r2; ++r)
        if (r != row && g.CellChecked(r, col) != CFlexGridModel::NoCheckbox && g.CellChecked(r, col) != state)
            g.ToggleCheck(r, col);
}

bool CFlexGrid::TabToCell(bool forward)
{
    // The owner sees the key first (it may add a row past the last, or take the key).
    if (m_grid->FireKeyDown(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? 0 : 1) == 0)
        return true;
    return StepToCell(forward);
}

bool CFlexGrid::StepToCell(bool forward)
{
    // The next visible cell of the row, and past its last one the first of the next row; false
    // past the last cell (or before the first).
    CFlexGridModel& g = *m_grid;
    if (g.Rows() <= g.FixedRows() || g.Cols() <= g.FixedCols())
        return false;
    int row = std::max(g.Row(), g.FixedRows()), col = std::max(g.Col(), g.FixedCols());
    const int d = forward ? 1 : -1;
    for (int n = 0; n < g.Cols() * 2; ++n) {
        col += d;
        if (col >= g.Cols()) {
            if (row + 1 >= g.Rows())
                return false;
            ++row;
            col = g.FixedCols();
        } else if (col < g.FixedCols()) {
            if (row - 1 < g.FixedRows())
                return false;
            --row;
            col = g.Cols() - 1;
        }
        if (!g.ColHidden(col) && g.ColWidth(col) != 0) {
            MoveCursor(row, col, false);
            return true;
        }
    }
    return false;
}

bool CFlexGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1, col = -1;
        const QString tip = CellAt(help->pos(), row, col) ? m_grid->CellToolTip(row, col) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool CFlexGrid::focusNextPrevChild(bool next)
{
    // Tab moves between the cells, as in a spreadsheet; past the last cell (Shift+Tab: before
    // the first) it goes on to the next control, so a dialog's buttons are reached by keys.
    if (hasFocus() && m_grid->Rows() > m_grid->FixedRows() && m_grid->Cols() > m_grid->FixedCols() && TabToCell(next))
        return true;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void CFlexGrid::FireMouse(QMouseEvent* event, bool down)
{
    int row = -1, col = -1;
    CellAt(event->position().toPoint(), row, col);
    m_grid->SetMouseCell(row, col);
    int button = 0;
    if (event->button() == Qt::LeftButton) button = 1;
    else if (event->button() == Qt::RightButton) button = 2;
    else if (event->button() == Qt::MiddleButton) button = 4;
    const QPoint p = event->position().toPoint();
    auto& handler = down ? m_grid->Events.MouseDown : m_grid->Events.MouseUp;
    if (handler)
        handler(button, ShiftState(event->modifiers()), p.x(), p.y());
}

void CFlexGrid::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const QPoint p = event->position().toPoint();
    const CFlexGridLayout l = Layout();
    int row = -1, col = -1;
    l.HitTest(p, row, col);
    CFlexGridModel& g = *m_grid;
    // A click elsewhere ends the open edit first; a refused edit keeps the editor and the cursor.
    if (g.IsEditing() && (row != g.EditRow() || col != g.EditCol())) {
        CommitEditor();
        if (g.IsEditing())
            return;
    }
    if (event->button() == Qt::LeftButton && (g.AllowUserResizing() & 1) && p.y() < l.FixedHeight()) {
        const int edge = l.ColEdgeAt(p.x());
        if (edge >= 0) {
            m_resizeCol = edge;
            m_resizeStartX = p.x();
            m_resizeStartWidth = l.ColPixels(edge);
            return;
        }
    }
    FireMouse(event, true);
    // A grid that opens its actions as its menu acts on the cell right-clicked, as the owner of a
    // menu of its own chooses in its handler.
    if (event->button() == Qt::RightButton && contextMenuPolicy() == Qt::ActionsContextMenu && row >= 0 && col >= 0)
        g.SetCursorForMenu(row, col);
    if (event->button() != Qt::LeftButton || row < 0 || col < 0)
        return;
    const bool extend = (event->modifiers() & Qt::ShiftModifier) && g.Row() >= 0;
    if (!g.IsFixedCell(row, col)) {
        MoveCursor(row, col, extend);
        // A click on a check box ticks or clears it (once the cursor stands on it: moving there
        // may be what makes the cell editable).
        if (!extend && g.CellChecked(row, col) != CFlexGridModel::NoCheckbox && g.Row() == row && g.Col() == col) {
            TickByMouse(row, col, event->timestamp());
            return;
        }
        m_dragSelecting = true;
    } else if (col < g.FixedCols() && row >= g.FixedRows() && g.Cols() > g.FixedCols()) {
        // The row header selects the whole row.
        if (!extend)
            g.SetRowCol(row, g.FixedCols());
        g.SetRowSel(row);
        g.SetColSel(g.Cols() - 1);
        m_dragSelecting = true;
    } else if (row < g.FixedRows() && col >= g.FixedCols() && g.Rows() > g.FixedRows()) {
        // The column header selects the whole column; the rows shown stay (a sort on the header
        // shows the top of its list).
        const int top = g.TopRow();
        if (!extend)
            g.SetRowCol(g.FixedRows(), col);
        g.SetColSel(col);
        g.SetRowSel(g.Rows() - 1);
        g.SetTopRow(top);
    }
}

void CFlexGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_resizeCol >= 0) {
        const int px = std::max(4, m_resizeStartWidth + p.x() - m_resizeStartX);
        m_grid->SetColWidth(m_resizeCol, px * CFlexGridModel::kTwipsPerPixel);
        SyncLayout();
        return;
    }
    if (m_dragSelecting && (event->buttons() & Qt::LeftButton)) {
        int row = -1, col = -1;
        if (CellAt(p, row, col)) {
            const CFlexGridModel& g = *m_grid;
            if (g.Col() >= 0 && col >= g.FixedCols() && row >= g.FixedRows())
                MoveCursor(row, g.ColSel() == g.Cols() - 1 && g.Col() == g.FixedCols() && col < g.FixedCols() ? g.ColSel() : col, true);
            else if (row >= g.FixedRows())
                MoveCursor(row, g.ColSel(), true);
        }
        return;
    }
    const CFlexGridLayout l = Layout();
    const bool onEdge = (m_grid->AllowUserResizing() & 1) && p.y() < l.FixedHeight() && l.ColEdgeAt(p.x()) >= 0;
    viewport()->setCursor(onEdge ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void CFlexGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_resizeCol >= 0) {
        const int col = m_resizeCol;
        m_resizeCol = -1;
        emit ColumnResized(col);
        return;
    }
    m_dragSelecting = false;
    FireMouse(event, false);
    if (event->button() == Qt::LeftButton && m_grid->Events.Click)
        m_grid->Events.Click();
}

void CFlexGrid::TickByMouse(int row, int col, ulong time)
{
    // The second press of a double click on the same box is no second tick: a double click
    // ticks as a click does.
    if (m_lastTick.row == row && m_lastTick.col == col && time - m_lastTick.time < ulong(QApplication::doubleClickInterval()))
        return;
    if (m_grid->ToggleCheck(row, col))
        m_lastTick = {row, col, time};
}

void CFlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    int row = -1, col = -1;
    CFlexGridModel& g = *m_grid;
    if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint(), row, col) && !g.IsFixedCell(row, col)
        && g.CellChecked(row, col) != CFlexGridModel::NoCheckbox) {
        if (g.Row() != row || g.Col() != col)
            MoveCursor(row, col, false);
        if (g.Row() == row && g.Col() == col)
            TickByMouse(row, col, event->timestamp());
        // The double click is over: the next press is a click of its own.
        m_lastTick = {};
    }
    FireMouse(event, true);
    if (m_grid->Events.DblClick)
        m_grid->Events.DblClick();
    if (event->button() == Qt::LeftButton && g.Editable() == CFlexGridModel::EditKbdMouse && !g.IsEditing()
        && CellAt(event->position().toPoint(), row, col) && !g.IsFixedCell(row, col) && row == g.Row() && col == g.Col())
        g.EditCell(row, col);
}

void CFlexGrid::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y() / 40;   // three rows per notch
    if (steps)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - steps);
    event->accept();
}

// ---- In-place editors ------------------------------------------------------------------------------

QString CFlexGrid::EditorText() const
{
    if (auto* c = qobject_cast<QComboBox*>(m_editor))
        return c->currentText();
    if (QLineEdit* e = LineEditOf(m_editor))
        return e->text();
    return {};
}

void CFlexGrid::CommitEditor()
{
    if (!m_grid->IsEditing())
        return;
    if (m_editor)
        m_grid->SetEditText(EditorText());
    m_grid->CommitEdit();
}

void CFlexGrid::OnEditStarted(int row, int col)
{
    if (m_editor)
        OnEditEnded(-1, -1);
    CFlexGridModel& g = *m_grid;
    EnsureColVisible(col);
    g.ShowCell(row, col);
    const CFlexComboList list = CFlexComboList::Parse(g.ComboList());
    const int maxLength = g.EffectiveEditMaxLength();
    QWidget* editor = nullptr;
    if (list.ellipsis) {
        auto* x = new CEllipsisEditor(viewport());
        connect(x->button, &QToolButton::clicked, this, [this, row, col] {
            if (m_grid->Events.CellButtonClick)
                m_grid->Events.CellButtonClick(row, col);
        });
        editor = x;
    } else if (!list.items.empty()) {
        auto* c = new QComboBox(viewport());
        c->addItems(list.Texts());
        c->setEditable(list.editable);
        const int i = c->findText(g.EditText());
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(g.EditText());
        else
            c->setCurrentIndex(-1);
        connect(c, &QComboBox::currentTextChanged, this, [this](const QString& t) { m_grid->SetEditText(t); });
        // A choice from the list ends the edit, as a typed Return would; so does the list
        // closing on another entry than the edit began with, however the entry was taken, so
        // that the keyboard goes back to the grid and no later key changes the choice.
        connect(c, &QComboBox::activated, this, [this] { QMetaObject::invokeMethod(this, &CFlexGrid::CommitEditor, Qt::QueuedConnection); });
        m_comboStartIndex = c->currentIndex();
        c->view()->installEventFilter(this);
        editor = c;
    } else {
        editor = new QLineEdit(viewport());
    }
    if (QLineEdit* e = LineEditOf(editor)) {
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        if (!qobject_cast<QComboBox*>(editor))
            e->setText(g.EditText());
        // The text stands selected, in a list's edit too: what is typed replaces it.
        e->selectAll();
        connect(e, &QLineEdit::textEdited, this, [this](const QString& t) { m_grid->SetEditText(t); });
        if (e != editor)
            e->installEventFilter(this);
    }
    editor->installEventFilter(this);
    m_editor = editor;
    PlaceEditor();
    editor->show();
    editor->setFocus();
}

void CFlexGrid::OnEditEnded(int, int)
{
    if (!m_editor)
        return;
    QWidget* editor = m_editor;
    m_editor = nullptr;
    const bool hadFocus = editor->isAncestorOf(QApplication::focusWidget()) || editor == QApplication::focusWidget();
    editor->removeEventFilter(this);
    if (QLineEdit* e = LineEditOf(editor))
        e->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    if (hadFocus && isVisible())
        setFocus();
    viewport()->update();
}

void CFlexGrid::PlaceEditor()
{
    if (!m_editor || !m_grid->IsEditing())
        return;
    const QRect r = CellRect(m_grid->EditRow(), m_grid->EditCol());
    if (!r.isValid()) {
        m_editor->hide();
        return;
    }
    m_editor->setGeometry(r.adjusted(0, 0, -1, -1).united(QRect(r.topLeft(), QSize(r.width(), std::max(r.height(), m_editor->sizeHint().height())))));
    m_editor->setVisible(true);
}

bool CFlexGrid::eventFilter(QObject* object, QEvent* event)
{
    CFlexGridModel& g = *m_grid;
    if (!m_editor || !g.IsEditing())
        return QAbstractScrollArea::eventFilter(object, event);
    if (event->type() == QEvent::Hide) {
        if (auto* c = qobject_cast<QComboBox*>(m_editor); c && object == c->view()) {
            if (c->currentIndex() != m_comboStartIndex)
                QMetaObject::invokeMethod(this, &CFlexGrid::CommitEditor, Qt::QueuedConnection);
            return false;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // The model closes the editor when the edit is accepted; a refused one stays open.
            // Accepted, the key goes on to the grid, whose owner moves to the next cell.
            CommitEditor();
            if (!g.IsEditing()) {
                QKeyEvent onGrid(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                keyPressEvent(&onGrid);
            }
            return true;
        }
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // An accepted edit goes on in the next cell, as the Tab key does outside the editor.
            CommitEditor();
            if (g.IsEditing())
                return true;
            if ((key->modifiers() & Qt::ControlModifier) || !TabToCell(key->key() == Qt::Key_Tab))
                QAbstractScrollArea::focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        case Qt::Key_Escape:
            g.CancelEdit();
            return true;
        default:
            break;
        }
        if (!key->text().isEmpty() && key->text().at(0).isPrint() && g.FireKeyPressEdit(key->text().at(0).unicode()) == 0)
            return true;
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // Focus moving into the editor's own popup or button is not the end of the edit.
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == m_editor || m_editor->isAncestorOf(focus)))
            return false;
        if (auto* c = qobject_cast<QComboBox*>(m_editor); c && c->view() && c->view()->isVisible())
            return false;
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        QMetaObject::invokeMethod(this, &CFlexGrid::CommitEditor, Qt::QueuedConnection);
        return false;
    }
    return QAbstractScrollArea::eventFilter(object, event);
}
