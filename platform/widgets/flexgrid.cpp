#include "platform/widgets/flexgrid.h"
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>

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

QString EditorText(QWidget* editor)
{
    if (auto* c = qobject_cast<QComboBox*>(editor))
        return c->currentText();
    if (QLineEdit* e = LineEditOf(editor))
        return e->text();
    return {};
}
}

// Creates the editor the model asks for and hands every keystroke of it to the model's protocol.
class CFlexGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CFlexGrid* view) : QStyledItemDelegate(view), m_view(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        CFlexGridModel& g = m_view->Grid();
        const CFlexComboList list = CFlexComboList::Parse(g.ComboList());
        const int maxLength = g.EffectiveEditMaxLength();
        QWidget* editor = nullptr;
        if (list.ellipsis) {
            auto* x = new CEllipsisEditor(parent);
            const int row = index.row(), col = index.column();
            QObject::connect(x->button, &QToolButton::clicked, m_view, [this, row, col] {
                if (m_view->Grid().Events.CellButtonClick)
                    m_view->Grid().Events.CellButtonClick(row, col);
            });
            editor = x;
        } else if (!list.items.empty()) {
            auto* c = new QComboBox(parent);
            c->addItems(list.Texts());
            c->setEditable(list.editable);
            QObject::connect(c, &QComboBox::currentTextChanged, m_view, [this](const QString& t) { m_view->Grid().SetEditText(t); });
            editor = c;
        } else {
            editor = new QLineEdit(parent);
        }
        if (QLineEdit* e = LineEditOf(editor)) {
            if (maxLength > 0)
                e->setMaxLength(maxLength);
            QObject::connect(e, &QLineEdit::textEdited, m_view, [this](const QString& t) { m_view->Grid().SetEditText(t); });
        }
        editor->installEventFilter(const_cast<Delegate*>(this));
        if (QLineEdit* e = LineEditOf(editor); e && e != editor)
            e->installEventFilter(const_cast<Delegate*>(this));
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex&) const override
    {
        const QString text = m_view->Grid().EditText();
        if (auto* c = qobject_cast<QComboBox*>(editor)) {
            const QSignalBlocker block(c);
            const int i = c->findText(text);
            if (i >= 0)
                c->setCurrentIndex(i);
            else if (c->isEditable())
                c->setEditText(text);
        } else if (QLineEdit* e = LineEditOf(editor)) {
            e->setText(text);
            e->selectAll();
        }
    }

    // The view commits through here when it closes an editor on its own (e.g. on focus loss).
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        CFlexGridModel& g = m_view->Grid();
        if (g.IsEditing() && g.EditRow() == index.row() && g.EditCol() == index.column()) {
            g.SetEditText(EditorText(editor));
            g.CommitEdit();
        }
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        CFlexGridModel& g = m_view->Grid();
        if (g.IsEditing() && g.EditRow() == index.row() && g.EditCol() == index.column())
            g.CancelEdit();
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        CFlexGridModel& g = m_view->Grid();
        QWidget* editor = qobject_cast<QWidget*>(object);
        if (editor && !qobject_cast<QComboBox*>(editor) && !dynamic_cast<CEllipsisEditor*>(editor)
            && editor->parentWidget() && (qobject_cast<QComboBox*>(editor->parentWidget()) || dynamic_cast<CEllipsisEditor*>(editor->parentWidget())))
            editor = editor->parentWidget();
        if (event->type() == QEvent::KeyPress && g.IsEditing()) {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                // The model closes the editor when the edit is accepted; a refused one stays open.
                g.SetEditText(EditorText(editor));
                g.CommitEdit();
                return true;
            case Qt::Key_Escape:
                g.CancelEdit();
                return true;
            default:
                break;
            }
            if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
                if (g.FireKeyPressEdit(key->text().at(0).unicode()) == 0)
                    return true;
            }
            return false;
        }
        if (event->type() == QEvent::FocusOut && g.IsEditing()) {
            // Focus moving into the editor's own popup or button is not the end of the edit.
            QWidget* focus = QApplication::focusWidget();
            if (focus && editor && (focus == editor || editor->isAncestorOf(focus)))
                return false;
            if (auto* c = qobject_cast<QComboBox*>(editor); c && c->view() && c->view()->isVisible())
                return false;
            g.SetEditText(EditorText(editor));
            g.CommitEdit();
            return false;
        }
        return false;
    }

private:
    CFlexGrid* m_view;
};

CFlexGrid::CFlexGrid(QWidget* parent) : QTableView(parent), m_grid(new CFlexGridModel(this)), m_delegate(new Delegate(this))
{
    setModel(m_grid);
    setItemDelegate(m_delegate);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    if (!m_grid->BackColorFixed().isValid())
        m_grid->SetBackColorFixed(palette().color(QPalette::Button));
    // Layout changes come in bursts (a dialog filling its rows); they are applied once per turn
    // of the event loop.
    connect(m_grid, &CFlexGridModel::LayoutPropertiesChanged, this, &CFlexGrid::ScheduleLayout);
    connect(m_grid, &QAbstractItemModel::modelReset, this, &CFlexGrid::ScheduleLayout);
    connect(m_grid, &CFlexGridModel::CursorChanged, this, &CFlexGrid::SyncCursor);
    connect(m_grid, &CFlexGridModel::AppearanceChanged, this, &CFlexGrid::SyncAppearance);
    connect(m_grid, &CFlexGridModel::RedrawChanged, this, [this](bool on) { viewport()->setUpdatesEnabled(on); if (on) viewport()->update(); });
    connect(m_grid, &CFlexGridModel::EditStarted, this, &CFlexGrid::OnEditStarted);
    connect(m_grid, &CFlexGridModel::EditEnded, this, &CFlexGrid::OnEditEnded);
    connect(m_grid, &CFlexGridModel::TopRowChanged, this, [this](int row) {
        if (m_syncing)
            return;
        const QScopedValueRollback guard(m_syncing, true);
        scrollTo(m_grid->index(row, std::max(0, m_grid->Col())), QAbstractItemView::PositionAtTop);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_syncing)
            return;
        const QScopedValueRollback guard(m_syncing, true);
        const int top = rowAt(0);
        if (top >= 0)
            m_grid->SetTopRow(top);
        ReportVisibleRows();
    });
    SyncLayout();
    SyncAppearance();
    SyncCursor();
}

CFlexGrid::~CFlexGrid()
{
    // The model outlives no view: drop the event handlers that may point into the owner.
    m_grid->Events = {};
}

QWidget* CFlexGrid::EditorWidget() const
{
    if (!m_grid->IsEditing())
        return nullptr;
    return indexWidget(m_grid->index(m_grid->EditRow(), m_grid->EditCol()));
}

void CFlexGrid::ScheduleLayout()
{
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QMetaObject::invokeMethod(this, &CFlexGrid::SyncLayout, Qt::QueuedConnection);
}

void CFlexGrid::SyncLayout()
{
    m_layoutPending = false;
    const CFlexGridModel& g = *m_grid;
    const int defaultWidth = horizontalHeader()->defaultSectionSize();
    const int defaultHeight = verticalHeader()->defaultSectionSize();
    for (int c = 0; c < g.Cols(); ++c) {
        const bool hide = g.ColHidden(c) || g.ColWidth(c) == 0;
        if (isColumnHidden(c) != hide)
            setColumnHidden(c, hide);
        const int w = TwipsToPixels(g.ColWidth(c));
        if (w > 0)
            setColumnWidth(c, w);
        else if (w < 0 && columnWidth(c) == 0)
            setColumnWidth(c, defaultWidth);
    }
    for (int r = 0; r < g.Rows(); ++r) {
        const bool hide = g.RowHidden(r) || g.RowHeight(r) == 0;
        if (isRowHidden(r) != hide)
            setRowHidden(r, hide);
        const int h = TwipsToPixels(g.RowHeight(r));
        const int want = h > 0 ? h : defaultHeight;
        if (!hide && rowHeight(r) != want)
            setRowHeight(r, want);
    }
    horizontalHeader()->setStretchLastSection(g.ExtendLastCol());
    clearSpans();
    for (const CFlexGridModel::Range& m : g.MergedRanges())
        setSpan(m.row1, m.col1, m.row2 - m.row1 + 1, m.col2 - m.col1 + 1);
    ReportVisibleRows();
}

void CFlexGrid::SyncAppearance()
{
    const CFlexGridModel& g = *m_grid;
    switch (g.SelectionMode()) {
    case CFlexGridModel::SelByRow:
    case CFlexGridModel::SelListBox: setSelectionBehavior(QAbstractItemView::SelectRows); break;
    case CFlexGridModel::SelByColumn: setSelectionBehavior(QAbstractItemView::SelectColumns); break;
    default: setSelectionBehavior(QAbstractItemView::SelectItems); break;
    }
    if (!g.FontName().isEmpty()) {
        QFont f = font();
        f.setFamily(g.FontName());
        setFont(f);
    }
    if (g.GridColor().isValid())
        setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(g.GridColor().name()));
    const bool resizable = g.AllowUserResizing() != 0;
    horizontalHeader()->setSectionResizeMode(resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void CFlexGrid::SyncCursor()
{
    if (m_syncing)
        return;
    const QScopedValueRollback guard(m_syncing, true);
    int r1, c1, r2, c2;
    if (!m_grid->GetSelection(r1, c1, r2, c2)) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(m_grid->index(m_grid->Row(), m_grid->Col()), QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(m_grid->index(r1, c1), m_grid->index(r2, c2)), QItemSelectionModel::ClearAndSelect);
}

void CFlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (!m_syncing && current.isValid()) {
        const QScopedValueRollback guard(m_syncing, true);
        if (!m_grid->SetRowCol(current.row(), current.column())) {
            // Refused (fixed cell, refused edit, BeforeRowColChange): back to the model's cursor.
            if (m_grid->Row() >= 0 && m_grid->Col() >= 0)
                selectionModel()->setCurrentIndex(m_grid->index(m_grid->Row(), m_grid->Col()), QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    QTableView::currentChanged(current, previous);
}

void CFlexGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    if (m_syncing)
        return;
    const QScopedValueRollback guard(m_syncing, true);
    const QModelIndex cur = currentIndex();
    const QItemSelection sel = selectionModel()->selection();
    if (!cur.isValid() || sel.size() != 1 || !sel.first().contains(cur))
        return;
    const QItemSelectionRange& range = sel.first();
    // The model keeps the current cell; the selection end is the corner opposite it.
    m_grid->SetRowSel(cur.row() == range.top() ? range.bottom() : range.top());
    m_grid->SetColSel(cur.column() == range.left() ? range.right() : range.left());
}

bool CFlexGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!index.isValid())
        return false;
    if (m_openingEditor)
        return QTableView::edit(index, trigger, event);
    // Triggers the grid's setting does not allow.
    const int mode = m_grid->Editable();
    if (trigger != AllEditTriggers) {
        if (mode == CFlexGridModel::EditNone)
            return false;
        if (mode == CFlexGridModel::EditKbd && (trigger == DoubleClicked || trigger == SelectedClicked))
            return false;
        if (!(trigger & editTriggers()) && trigger != SelectedClicked)
            return false;
    }
    if (m_grid->IsEditing() && m_grid->EditRow() == index.row() && m_grid->EditCol() == index.column())
        return QTableView::edit(index, trigger, event);
    // EditCell raises BeforeEdit/StartEdit; on success EditStarted opens the widget.
    const QString typed = trigger == AnyKeyPressed && event ? static_cast<QKeyEvent*>(event)->text() : QString();
    if (!m_grid->EditCell(index.row(), index.column()))
        return false;
    // A typed character replaces the cell's text, as it does in a line edit with everything selected.
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        m_grid->SetEditText(typed);
        if (QLineEdit* e = LineEditOf(indexWidget(index)); e && qobject_cast<QComboBox*>(indexWidget(index)) == nullptr)
            e->setText(m_grid->EditText());
    }
    return true;
}

void CFlexGrid::OnEditStarted(int row, int col)
{
    const QModelIndex index = m_grid->index(row, col);
    const QScopedValueRollback guard(m_openingEditor, true);
    QTableView::edit(index, AllEditTriggers, nullptr);
    if (QWidget* editor = indexWidget(index)) {
        editor->setFocus();
    }
}

void CFlexGrid::OnEditEnded(int row, int col)
{
    if (QWidget* editor = indexWidget(m_grid->index(row, col))) {
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (isVisible())
            setFocus();
    }
}

void CFlexGrid::keyPressEvent(QKeyEvent* event)
{
    int shift = 0;
    if (event->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (event->modifiers() & Qt::ControlModifier) shift |= 2;
    if (event->modifiers() & Qt::AltModifier) shift |= 4;
    if (m_grid->FireKeyDown(event->key(), shift) == 0)
        return;
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        if (m_grid->FireKeyPress(event->text().at(0).unicode()) == 0)
            return;
    }
    QTableView::keyPressEvent(event);
}

bool CFlexGrid::FireMouse(QMouseEvent* event, bool down)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_grid->SetMouseCell(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
    int button = 0;
    if (event->button() == Qt::LeftButton) button = 1;
    else if (event->button() == Qt::RightButton) button = 2;
    else if (event->button() == Qt::MiddleButton) button = 4;
    int shift = 0;
    if (event->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (event->modifiers() & Qt::ControlModifier) shift |= 2;
    if (event->modifiers() & Qt::AltModifier) shift |= 4;
    const QPoint p = event->position().toPoint();
    auto& handler = down ? m_grid->Events.MouseDown : m_grid->Events.MouseUp;
    if (handler)
        handler(button, shift, p.x(), p.y());
    return index.isValid();
}

void CFlexGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click elsewhere ends the open edit first; a refused edit keeps the editor and the cursor.
    if (m_grid->IsEditing() && (index.row() != m_grid->EditRow() || index.column() != m_grid->EditCol())) {
        if (QWidget* editor = EditorWidget())
            m_grid->SetEditText(EditorText(editor));
        if (!m_grid->CommitEdit())
            return;
    }
    FireMouse(event, true);
    QTableView::mousePressEvent(event);
}

void CFlexGrid::mouseReleaseEvent(QMouseEvent* event)
{
    FireMouse(event, false);
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_grid->Events.Click)
        m_grid->Events.Click();
}

void CFlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    FireMouse(event, true);
    if (m_grid->Events.DblClick)
        m_grid->Events.DblClick();
    QTableView::mouseDoubleClickEvent(event);
}

void CFlexGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    ReportVisibleRows();
}

void CFlexGrid::ReportVisibleRows()
{
    const int h = std::max(1, verticalHeader()->defaultSectionSize());
    m_grid->SetVisibleRowCount(std::max(1, viewport()->height() / h));
}
