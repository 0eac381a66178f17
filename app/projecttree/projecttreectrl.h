#pragma once
// The tree control shared by the project tree and the instruction tree, without a widget: items
// with text, image and 32-bit data, expansion, selection and drop highlight, and the visible-item
// walk. A view (CTreeCtrlView) shows it and forwards the user's input; the rules of both trees
// run on this class alone.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct CTreeItem;
using HTREEITEM = CTreeItem*;
class CTreeCtrlEx;

// Insert positions.
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFE));
enum ETreeExpand { TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3 };

// A reference to one item of one tree, copied by value; null members mean "no item".
class CTreeItemRef {
public:
    CTreeItemRef() = default;
    CTreeItemRef(HTREEITEM item, CTreeCtrlEx* tree) : m_hItem(item), m_pTree(tree) {}

    HTREEITEM GetHandle() const { return m_hItem; }
    CTreeCtrlEx* GetTree() const { return m_pTree; }
    explicit operator bool() const { return m_hItem != nullptr; }
    bool operator==(const CTreeItemRef& o) const { return m_hItem == o.m_hItem; }

    CTreeItemRef InsertChild(const QString& text, int image, HTREEITEM after) const;
    CTreeItemRef AppendChild(const QString& text, int image) const { return InsertChild(text, image, TVI_LAST); }
    CTreeItemRef GetFirstChild() const;
    CTreeItemRef GetNextSibling() const;
    CTreeItemRef GetParent() const;
    QString GetText() const;
    void SetText(const QString& text) const;
    int GetData() const;
    void SetData(int data) const;
    int GetImage() const;
    void SetImage(int image) const;
    void Select() const;
    void Delete() const;

private:
    HTREEITEM m_hItem = nullptr;
    CTreeCtrlEx* m_pTree = nullptr;
};

class CTreeCtrlEx {
public:
    CTreeCtrlEx();
    virtual ~CTreeCtrlEx();
    CTreeCtrlEx(const CTreeCtrlEx&) = delete;
    CTreeCtrlEx& operator=(const CTreeCtrlEx&) = delete;

    // Parent null: a root item. image -1 leaves the item without image.
    HTREEITEM InsertItem(const QString& text, int image, HTREEITEM parent, HTREEITEM after = TVI_LAST);
    void DeleteItem(HTREEITEM item);
    void DeleteAllItems();
    void DeleteChildren(HTREEITEM item);
    // Deletes the children the predicate names, in one pass.
    void DeleteChildrenIf(HTREEITEM item, const std::function<bool(HTREEITEM child)>& doomed);

    HTREEITEM GetRootItem() const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    bool ItemHasChildren(HTREEITEM item) const;
    std::vector<HTREEITEM> GetChildren(HTREEITEM item) const;   // null: the roots
    int GetCount() const;

    QString GetItemText(HTREEITEM item) const;
    void SetItemText(HTREEITEM item, const QString& text);
    int GetItemData(HTREEITEM item) const;
    void SetItemData(HTREEITEM item, int data);
    int GetItemImage(HTREEITEM item) const;
    void SetItemImage(HTREEITEM item, int image);

    void Expand(HTREEITEM item, ETreeExpand code);
    bool IsExpanded(HTREEITEM item) const;
    void SelectItem(HTREEITEM item);
    HTREEITEM GetSelectedItem() const { return m_hSelected; }
    void SelectDropTarget(HTREEITEM item);
    HTREEITEM GetDropHilightItem() const { return m_hDrop; }

    // Visible items: the roots and every child of an expanded visible item, in display order.
    HTREEITEM GetFirstVisibleItem() const;
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const;
    HTREEITEM GetLastVisibleItem() const;

    // Stable sort of an item's children; less(a, b) compares two children by their data.
    void SortChildren(HTREEITEM parent, const std::function<bool(int dataA, int dataB)>& less);
    // Orders the children by a key of their data, asked for once a child; equal keys keep their
    // order.
    void SortChildrenByKey(HTREEITEM parent, const std::function<int(int data)>& key);

    CTreeItemRef Ref(HTREEITEM item) { return CTreeItemRef(item, this); }
    CTreeItemRef GetSelectedRef() { return Ref(m_hSelected); }
    // Path of texts from the root to the item, for tests and logs ("项目/程序块/MAIN").
    QString GetItemPath(HTREEITEM item) const;
    HTREEITEM FindItemByPath(const QString& path) const;

    // Told after every change (a view refreshes itself).
    void SetChangeListener(std::function<void()> listener) { m_changed = std::move(listener); }
    // A change listener runs once at the end of a batch of changes.
    void BeginUpdate() { ++m_nBatch; }
    void EndUpdate();
    // Changes between BeginItemUpdate and EndItemUpdate touch that item and its children only:
    // the item listener hears of them once with the item (a view remakes that item alone),
    // where there is none the change listener.
    void SetItemChangeListener(std::function<void(HTREEITEM item)> listener) { m_itemChanged = std::move(listener); }
    void BeginItemUpdate(HTREEITEM item);
    void EndItemUpdate();

protected:
    void Changed();

private:
    std::vector<std::unique_ptr<CTreeItem>>& Siblings(HTREEITEM parent);
    const std::vector<std::unique_ptr<CTreeItem>>& Siblings(HTREEITEM parent) const;
    void Forget(CTreeItem* item);
    // The index of item in list (its size when absent), tried first where the last step ended.
    size_t SiblingIndex(const std::vector<std::unique_ptr<CTreeItem>>& list, HTREEITEM item) const;

    std::vector<std::unique_ptr<CTreeItem>> m_roots;
    HTREEITEM m_hSelected = nullptr;
    HTREEITEM m_hDrop = nullptr;
    std::function<void()> m_changed;
    std::function<void(HTREEITEM)> m_itemChanged;
    int m_nBatch = 0;
    bool m_bPending = false;
    HTREEITEM m_hItemUpdate = nullptr;
    // Where the last sibling step ended, so that a walk over many siblings costs a step each.
    mutable size_t m_siblingHint = 0;
    bool m_bItemPending = false;
};
