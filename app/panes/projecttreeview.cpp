#include "app/panes/projecttreeview.h"
#include "app/panes/panemenus.h"
#include <QApplication>
#include <QHideEvent>
#include <QHeaderView>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <utility>
#include <vector>

CTreeCtrlView::CTreeCtrlView(CTreeCtrlEx* tree, QWidget* parent) : QTreeWidget(parent), m_pTree(tree)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    // The column takes the width of its widest text, so long names scroll instead of being cut;
    // the widest is looked for among the rows in view and those near them, not among the tens of
    // thousands of programs a project may hold (each measured text costs a text layout).
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setResizeContentsPrecision(100);
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    m_pTree->SetChangeListener([this] {
        // Items changed under an open label editor (its project closed, its node made anew) end
        // the edit without a rename: the item it was for may be gone.
        if (m_labelEditor && !HoldsItem(m_hEditing))
            EndLabelEdit(false);
        ScheduleRebuild();
    });
    m_pTree->SetItemChangeListener([this](HTREEITEM item) { UpdateItem(item); });
    // A box or a menu took the keys from the label editor for a while, and when it went they came
    // back elsewhere (another document came to the front): the edit ends then, entered or
    // refused, as when the focus leaves it; never left open without the keys.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!m_labelEditor || !now || now == m_labelEditor)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                QWidget* focus = QApplication::focusWidget();
                if (m_labelEditor && focus && focus != m_labelEditor && !QApplication::activeModalWidget() &&
                    !QApplication::activePopupWidget())
                    EndLabelEdit(true);
            },
            Qt::QueuedConnection);
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) {
        if (!m_bRebuilding)
            m_pTree->Expand(HandleOf(i), TVE_EXPAND);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* i) {
        if (!m_bRebuilding)
            m_pTree->Expand(HandleOf(i), TVE_COLLAPSE);
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* i) {
        if (!m_bRebuilding && i)
            m_pTree->SelectItem(HandleOf(i));
    });
    Rebuild();
}

void CTreeCtrlView::ScheduleRebuild()
{
    if (m_bPending)
        return;
    m_bPending = true;
    // Not again when it was done meanwhile (a label editor opened since would be lost).
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_bPending)
                Rebuild();
        },
        Qt::QueuedConnection);
}

// A widget item of a tree item: its text and image as they were when the tree was shown, its icon
// asked for only when it is drawn. Tens of thousands of them are made at every rebuild, so they
// hold their few values themselves; a text set on the item (while its label is edited) wins.
class CTreeViewItem : public QTreeWidgetItem {
public:
    CTreeViewItem(const CTreeCtrlView* view, HTREEITEM handle, const QString& text, int image)
        : QTreeWidgetItem(UserType), m_view(view), m_handle(handle), m_text(text), m_image(image)
    {
    }
    HTREEITEM Handle() const { return m_handle; }
    void SetShown(const QString& text, int image)
    {
        if (text == m_text && image == m_image)
            return;
        m_text = text;
        m_image = image;
        emitDataChanged();
    }
    QVariant data(int column, int role) const override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::DecorationRole)) {
            const QVariant own = QTreeWidgetItem::data(column, role);
            if (own.isValid())
                return own;
            if (role == Qt::DecorationRole)
                return m_image >= 0 && m_view->iconOf ? QVariant(m_view->IconOf(m_image)) : QVariant();
            return m_text;
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    const CTreeCtrlView* m_view;
    HTREEITEM m_handle;
    QString m_text;
    int m_image;
};

QIcon CTreeCtrlView::IconOf(int image) const
{
    auto icon = m_icons.find(image);
    if (icon == m_icons.end())
        icon = m_icons.insert(image, iconOf(image));
    return *icon;
}

QList<QTreeWidgetItem*> CTreeCtrlView::MakeItems(HTREEITEM parent)
{
    QList<QTreeWidgetItem*> out;
    for (HTREEITEM h : m_pTree->GetChildren(parent)) {
        auto* item = new CTreeViewItem(this, h, m_pTree->GetItemText(h), m_pTree->GetItemImage(h));
        m_items.insert(h, item);
        if (m_pTree->ItemHasChildren(h))
            item->addChildren(MakeItems(h));
        out << item;
    }
    return out;
}

void CTreeCtrlView::ExpandItems(HTREEITEM parent)
{
    for (HTREEITEM h : m_pTree->GetChildren(parent)) {
        ExpandItems(h);
        if (m_pTree->IsExpanded(h))
            m_items.value(h)->setExpanded(true);
    }
}

void CTreeCtrlView::Rebuild()
{
    m_bPending = false;
    m_bRebuilding = true;
    clear();
    m_items.clear();
    m_icons.clear();
    m_items.reserve(m_pTree->GetCount());
    addTopLevelItems(MakeItems(nullptr));
    ExpandItems(nullptr);
    if (QTreeWidgetItem* sel = m_items.value(m_pTree->GetSelectedItem()))
        setCurrentItem(sel);
    m_bRebuilding = false;
}

void CTreeCtrlView::ForgetItems(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        ForgetItems(item->child(i));
    m_items.remove(HandleOf(item));
}

void CTreeCtrlView::UpdateChildren(QTreeWidgetItem* item, HTREEITEM h)
{
    const std::vector<HTREEITEM> children = m_pTree->GetChildren(h);
    bool same = item->childCount() == int(children.size());
    for (size_t i = 0; same && i < children.size(); ++i)
        same = HandleOf(item->child(int(i))) == children[i];
    if (!same) {
        const QList<QTreeWidgetItem*> old = item->takeChildren();
        for (QTreeWidgetItem* child : old) {
            ForgetItems(child);
            delete child;
        }
        item->addChildren(MakeItems(h));
        ExpandItems(h);
        return;
    }
    // A program's notes that only moved keep their texts: nothing of the widget changes.
    for (size_t i = 0; i < children.size(); ++i) {
        auto* child = static_cast<CTreeViewItem*>(item->child(int(i)));
        child->SetShown(m_pTree->GetItemText(children[i]), m_pTree->GetItemImage(children[i]));
        UpdateChildren(child, children[i]);
        if (m_pTree->IsExpanded(children[i]) && !child->isExpanded())
            child->setExpanded(true);
    }
}

void CTreeCtrlView::UpdateItem(HTREEITEM h)
{
    if (m_bPending)
        return;  // the whole widget is made again anyway
    QTreeWidgetItem* item = m_items.value(h);
    if (!item || item->type() != QTreeWidgetItem::UserType) {
        ScheduleRebuild();
        return;
    }
    m_bRebuilding = true;
    static_cast<CTreeViewItem*>(item)->SetShown(m_pTree->GetItemText(h), m_pTree->GetItemImage(h));
    UpdateChildren(item, h);
    item->setExpanded(m_pTree->IsExpanded(h));
    if (QTreeWidgetItem* sel = m_items.value(m_pTree->GetSelectedItem()); sel && sel != currentItem())
        setCurrentItem(sel);
    m_bRebuilding = false;
}

HTREEITEM CTreeCtrlView::HandleOf(QTreeWidgetItem* item) const
{
    return item && item->type() == QTreeWidgetItem::UserType ? static_cast<CTreeViewItem*>(item)->Handle() : nullptr;
}

HTREEITEM CTreeCtrlView::ItemAt(const QPoint& pos) const
{
    return HandleOf(itemAt(pos));
}

void CTreeCtrlView::EditLabel(HTREEITEM h, const QString& initialText, bool refused)
{
    if (m_bPending)
        Rebuild();
    QTreeWidgetItem* item = m_items.value(h);
    if (!item)
        return;
    m_bRebuilding = true;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setText(0, initialText);
    m_bRebuilding = false;
    m_hEditing = h;
    m_bRefusedText = refused;
    editItem(item);
    auto* editor = qobject_cast<QLineEdit*>(itemWidget(item, 0));
    if (!editor) {
        m_hEditing = nullptr;
        return;
    }
    m_labelEditor = editor;
    // The editor's keys and its losing the focus come here before the item delegate's own
    // handling, which would commit through the model and let Enter go on to the tree.
    editor->installEventFilter(this);
    // What the user types replaces the label, as in every label editor.
    editor->selectAll();
}

bool CTreeCtrlView::HoldsItem(HTREEITEM h) const
{
    // Looked for by its address alone: a handle whose item is gone is never read.
    std::vector<HTREEITEM> pending = m_pTree->GetChildren(nullptr);
    while (!pending.empty()) {
        const HTREEITEM item = pending.back();
        pending.pop_back();
        if (item == h)
            return true;
        const std::vector<HTREEITEM> children = m_pTree->GetChildren(item);
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return false;
}

bool CTreeCtrlView::EndLabelEdit(bool commit)
{
    const HTREEITEM h = std::exchange(m_hEditing, nullptr);
    const QPointer<QWidget> editor = std::exchange(m_labelEditor, nullptr);
    if (!h || !editor)
        return true;
    // An editor already being destroyed is a line edit no more: nothing is read from it.
    auto* line = qobject_cast<QLineEdit*>(editor.data());
    const QString text = line ? line->text() : QString();
    editor->removeEventFilter(this);
    // The editor goes before the callback runs: a box it shows hands the keys back to the tree.
    if (line)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (QTreeWidgetItem* item = m_items.value(h)) {
        m_bRebuilding = true;
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // The label shows the tree's text again, never a refused one.
        item->setData(0, Qt::DisplayRole, QVariant());
        m_bRebuilding = false;
    }
    const bool taken = !commit || !line || !onEndLabelEdit || onEndLabelEdit(h, text);
    ScheduleRebuild();
    return taken;
}

bool CTreeCtrlView::LeavingCommits() const
{
    const auto* line = qobject_cast<QLineEdit*>(m_labelEditor.data());
    return !m_bRefusedText || !line || line->isModified();
}

void CTreeCtrlView::commitData(QWidget* editor)
{
    // The label's text goes to the tree's owner alone, never into the item through the model.
    if (!editor || editor != m_labelEditor)
        QTreeWidget::commitData(editor);
}

void CTreeCtrlView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor && editor == m_labelEditor) {
        // Closed from outside the keys (the view hidden, the delegate's own end): as when it loses
        // the keys, a refused name left untouched is not said again.
        EndLabelEdit(LeavingCommits());
        return;
    }
    QTreeWidget::closeEditor(editor, hint);
}

void CTreeCtrlView::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    if (!item)
        return;   // empty area: swallowed
    // On the expand button: swallowed, no toggle and no open.
    const QRect r = visualItemRect(item);
    if (item->childCount() > 0 && e->position().x() < r.left())
        return;
    setCurrentItem(item);
    if (onDoubleClick)
        onDoubleClick(HandleOf(item));
}

void CTreeCtrlView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_bPressed = true;
        m_pressPos = e->position().toPoint();
        m_pTree->SelectDropTarget(ItemAt(m_pressPos));
    }
    QTreeWidget::mousePressEvent(e);
}

void CTreeCtrlView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint global = e->globalPosition().toPoint();
    if (m_bDragging) {
        const bool ok = onDragMove ? onDragMove(global) : false;
        const Qt::CursorShape want = ok ? Qt::ArrowCursor : Qt::ForbiddenCursor;
        if (viewport()->cursor().shape() != want)
            viewport()->setCursor(want);
        return;
    }
    if (m_bPressed && onBeginDrag && (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_bPressed = false;
        if (onBeginDrag(ItemAt(m_pressPos))) {
            BeginDragGrab();
            return;
        }
    }
    QTreeWidget::mouseMoveEvent(e);
}

void CTreeCtrlView::mouseReleaseEvent(QMouseEvent* e)
{
    m_bPressed = false;
    if (m_bDragging) {
        EndDrag(true, e->globalPosition().toPoint());
        return;
    }
    QTreeWidget::mouseReleaseEvent(e);
}

// The drag holds the mouse on the viewport: that is where the scroll area takes mouse events (the
// tree widget itself drops them, and a grab there would keep every later click from the program).
// Escape, another button, the window losing the focus, the pane hidden or a grab taken away
// end the drag without a drop; in every case the grab goes.
void CTreeCtrlView::BeginDragGrab()
{
    m_bDragging = true;
    viewport()->grabMouse();
    qApp->installEventFilter(this);
}

void CTreeCtrlView::EndDrag(bool drop, const QPoint& globalPos)
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    qApp->removeEventFilter(this);
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
    viewport()->unsetCursor();
    viewport()->update();
    if (drop) {
        if (onDrop)
            onDrop(globalPos);
    } else if (onCancelDrag) {
        onCancelDrag();
    }
}

bool CTreeCtrlView::IsDragging() const
{
    return m_bDragging;
}

bool CTreeCtrlView::eventFilter(QObject* watched, QEvent* e)
{
    // Compared as objects: an editor being destroyed sends its last events as a plain widget.
    if (watched && watched == m_labelEditor.data()) {
        if (!qobject_cast<QLineEdit*>(watched)) {
            EndLabelEdit(false);
            return false;
        }
        const auto ends = [](QEvent* event) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape;
        };
        switch (e->type()) {
        case QEvent::ShortcutOverride:
            // The keys that end the edit are the editor's, not a shortcut's of the window.
            if (ends(e)) {
                e->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (ends(e)) {
                // A held key ends an edit once: its repeats (after a refusal it dismissed, in the
                // edit started again) end nothing, and go nowhere else.
                if (!static_cast<QKeyEvent*>(e)->isAutoRepeat())
                    EndLabelEdit(static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape);
                return true;
            }
            break;
        case QEvent::FocusOut: {
            // A box, a menu or another program taking the keys for a while leaves the edit open.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                EndLabelEdit(LeavingCommits());
            return true;
        }
        default: break;
        }
        return QTreeWidget::eventFilter(watched, e);
    }
    if (!m_bDragging || !watched->isWidgetType())
        return QTreeWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            EndDrag(false, {});
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A second button while dragging gives the drag up; the click itself goes nowhere.
        EndDrag(false, {});
        return true;
    case QEvent::MouseButtonRelease:
        // Wherever the release lands (the grab lost to a window that opened meanwhile), it ends
        // the drag there.
        if (watched != viewport()) {
            EndDrag(true, static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
            return true;
        }
        break;
    case QEvent::ApplicationStateChange:
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            EndDrag(false, {});
        break;
    default: break;
    }
    return QTreeWidget::eventFilter(watched, e);
}

void CTreeCtrlView::hideEvent(QHideEvent* e)
{
    EndDrag(false, {});
    QTreeWidget::hideEvent(e);
}

QPoint CTreeCtrlView::KeyboardMenuPoint()
{
    QTreeWidgetItem* item = currentItem();
    if (item)
        scrollToItem(item);
    return g_KeyboardMenuPoint(viewport(), item ? visualItemRect(item) : QRect());
}

void CTreeCtrlView::keyPressEvent(QKeyEvent* e)
{
    // A key the label editor left (a letter it had no room for) is not a command of the tree.
    if (m_labelEditor) {
        e->accept();
        return;
    }
    if (onKey && onKey(e)) {
        e->accept();
        return;
    }
    // The window system turns the Menu key into a context menu request on some platforms only,
    // and Shift+F10 on none: both are taken here.
    if (onContextMenu && g_IsContextMenuKey(e)) {
        e->accept();
        onContextMenu(KeyboardMenuPoint(), true);
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void CTreeCtrlView::contextMenuEvent(QContextMenuEvent* e)
{
    if (!onContextMenu)
        return;
    // A request of the keyboard comes with the mouse pointer's place or the widget's idea of a
    // cursor: the menu goes to the current item instead.
    const bool keyboard = e->reason() == QContextMenuEvent::Keyboard;
    onContextMenu(keyboard ? KeyboardMenuPoint() : e->globalPos(), keyboard);
}
