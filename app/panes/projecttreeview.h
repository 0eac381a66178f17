#pragma once
// The widget over a CTreeCtrlEx: shows its items, follows its changes, and forwards clicks,
// keys, context-menu requests and mouse drags to the tree's owner through callbacks.
#include "app/projecttree/projecttreectrl.h"
#include "platform/widgets/editcommit.h"
#include <QHash>
#include <QPointer>
#include <QTreeWidget>

class CTreeCtrlView : public QTreeWidget, public IEditCommitter {
    Q_OBJECT
public:
    CTreeCtrlView(CTreeCtrlEx* tree, QWidget* parent = nullptr);

    CTreeCtrlEx* Tree() const { return m_pTree; }
    HTREEITEM ItemAt(const QPoint& viewportPos) const;
    HTREEITEM HandleOf(QTreeWidgetItem* item) const;
    // Rebuilds the widget items from the tree (also done after every change of the tree).
    void Rebuild();
    // The width the widest shown item needs, with its indentation and icon.
    int ContentWidth() const { return sizeHintForColumn(0); }
    // Where a menu asked for by the keyboard opens: in the current item's row, scrolled into view
    // (the viewport's corner without a current item); a global position.
    QPoint KeyboardMenuPoint();

    std::function<void(HTREEITEM)> onDoubleClick;                // an item was double-clicked
    // A menu is asked for at a screen point: where the mouse was, or, from the keyboard (the
    // Menu key, Shift+F10), in the current item's row.
    std::function<void(const QPoint& globalPos, bool byKeyboard)> onContextMenu;
    std::function<bool(QKeyEvent*)> onKey;                        // true: handled
    std::function<bool(HTREEITEM)> onBeginDrag;                   // true: the drag runs
    std::function<bool(const QPoint& globalPos)> onDragMove;      // true: drop accepted there
    std::function<void(const QPoint& globalPos)> onDrop;
    std::function<void()> onCancelDrag;                           // Escape, focus lost: no drop
    bool IsDragging() const;
    std::function<QIcon(int image)> iconOf;
    // Label editing of one item. Enter, Tab or the focus leaving end it with the typed text, which
    // the callback gets; Escape ends it with the label as it was. The key that ends it goes no
    // further (Enter does not also open the item), and the editor is gone before the callback
    // runs, so that a box the callback shows never hands the keys back to it. A text the
    // callback refused is given again (refused) for the user to mend: Enter tries it again, and
    // the focus leaving it untouched ends the edit with the label as it was, without a second box.
    void EditLabel(HTREEITEM item, const QString& initialText, bool refused = false);
    // The callback says whether it took the text: false when it refused it (its box said why).
    std::function<bool(HTREEITEM, const QString& text)> onEndLabelEdit;
    bool IsEditingLabel() const { return !m_labelEditor.isNull(); }
    // IEditCommitter: an open label editor ends as with Enter (before a save or close); a refused
    // name given back and left untouched ends as when the focus leaves it, without a second box.
    void CommitFocusedEdit() override { EndLabelEdit(LeavingCommits()); }
    bool CommitFocusedEditTaken() override { return EndLabelEdit(LeavingCommits()); }

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The item view's own closing of the label editor (the current item changed under it) ends
    // the edit as the focus leaving it does: entered or refused, never dropped unseen.
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Ends the open label edit, with the typed text (commit) or without; false when the callback
    // refused the text.
    bool EndLabelEdit(bool commit);
    // Whether the edit, ended otherwise than by its keys, offers its text: not a refused name
    // given back and left as it was (the user saw its box once).
    bool LeavingCommits() const;
    bool m_bRefusedText = false;   // the open editor was given a refused text
    // Whether the tree still has the item.
    bool HoldsItem(HTREEITEM h) const;
    void BeginDragGrab();
    // Ends a drag: the mouse is let go first, then the drop or the cancel is reported.
    void EndDrag(bool drop, const QPoint& globalPos);
    void ScheduleRebuild();
    // One item changed with its children: its widget item takes the text and picture and its
    // children are made again; the rest of the widget stays.
    void UpdateItem(HTREEITEM item);
    void ForgetItems(QTreeWidgetItem* item);
    // Brings the children of item up to the tree's children of h: in place where they are the
    // same items (texts, images, expansion), made again where they are not.
    void UpdateChildren(QTreeWidgetItem* item, HTREEITEM h);
    // The widget items of the tree item's children, made outside the widget (so that a project
    // of thousands of programs is not inserted item by item), and their expanded states.
    QList<QTreeWidgetItem*> MakeItems(HTREEITEM parent);
    void ExpandItems(HTREEITEM parent);
    friend class CTreeViewItem;
    // The icon of an image, made once.
    QIcon IconOf(int image) const;

    CTreeCtrlEx* m_pTree;
    QHash<HTREEITEM, QTreeWidgetItem*> m_items;
    mutable QHash<int, QIcon> m_icons;
    bool m_bRebuilding = false;
    bool m_bPending = false;
    bool m_bDragging = false;
    bool m_bPressed = false;
    QPoint m_pressPos;
    HTREEITEM m_hEditing = nullptr;
    // Held as a widget: while it is being destroyed it is no longer a line edit, and its last
    // events still come through the filter.
    QPointer<QWidget> m_labelEditor;
};
