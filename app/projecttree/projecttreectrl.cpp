/*
 * Keeps a tree of items in memory and reports changes to listeners. Each item is owned by its
 * parent's child list, or by the root list, and a handle is the plain pointer to it, valid until
 * the item or an ancestor is deleted. Deletions first drop the selection and drop target if they
 * lie in the doomed part. Structural and visible changes go through one notifier, which holds them
 * back during a batch or an item update and reports them once at the end.
 */
#include "app/projecttree/projecttreectrl.h"
#include <QStringList>
#include <algorithm>

// The position among siblings is not stored; it is searched for in the parent's list when needed.
// The parent pointer does not own.
struct CTreeItem {
    QString text;
    int image = -1;
    int data = 0;
    bool expanded = false;
    CTreeItem* parent = nullptr;
    std::vector<std::unique_ptr<CTreeItem>> children;
};

// A reference without a tree gives an empty reference here and in the getters below. With a tree
// but no item, the new item becomes a root.
CTreeItemRef CTreeItemRef::InsertChild(const QString& text, int image, HTREEITEM after) const
{
    if (!m_pTree)
        return {};
    return CTreeItemRef(m_pTree->InsertItem(text, image, m_hItem, after), m_pTree);
}
CTreeItemRef CTreeItemRef::GetFirstChild() const { return m_pTree ? CTreeItemRef(m_pTree->GetChildItem(m_hItem), m_pTree) : CTreeItemRef(); }
CTreeItemRef CTreeItemRef::GetNextSibling() const { return m_pTree ? CTreeItemRef(m_pTree->GetNextSiblingItem(m_hItem), m_pTree) : CTreeItemRef(); }
CTreeItemRef CTreeItemRef::GetParent() const { return m_pTree ? CTreeItemRef(m_pTree->GetParentItem(m_hItem), m_pTree) : CTreeItemRef(); }
QString CTreeItemRef::GetText() const { return m_pTree ? m_pTree->GetItemText(m_hItem) : QString(); }
void CTreeItemRef::SetText(const QString& text) const { if (m_pTree) m_pTree->SetItemText(m_hItem, text); }
int CTreeItemRef::GetData() const { return m_pTree ? m_pTree->GetItemData(m_hItem) : 0; }
void CTreeItemRef::SetData(int data) const { if (m_pTree) m_pTree->SetItemData(m_hItem, data); }
int CTreeItemRef::GetImage() const { return m_pTree ? m_pTree->GetItemImage(m_hItem) : -1; }
void CTreeItemRef::SetImage(int image) const { if (m_pTree) m_pTree->SetItemImage(m_hItem, image); }
void CTreeItemRef::Select() const { if (m_pTree) m_pTree->SelectItem(m_hItem); }
// Other references to the same item are left dangling by this.
void CTreeItemRef::Delete() const { if (m_pTree && m_hItem) m_pTree->DeleteItem(m_hItem); }

// Defined here because the item lists can be destroyed only where CTreeItem is a complete type.
CTreeCtrlEx::CTreeCtrlEx() = default;
CTreeCtrlEx::~CTreeCtrlEx() = default;

std::vector<std::unique_ptr<CTreeItem>>& CTreeCtrlEx::Siblings(HTREEITEM parent)
{
    return parent ? parent->children : m_roots;
}

const std::vector<std::unique_ptr<CTreeItem>>& CTreeCtrlEx::Siblings(HTREEITEM parent) const
{
    return parent ? parent->children : m_roots;
}

// An open item update takes the change before an open batch does, so that EndItemUpdate can decide
// where it goes.
void CTreeCtrlEx::Changed()
{
    if (m_hItemUpdate) {
        m_bItemPending = true;
        return;
    }
    if (m_nBatch > 0) {
        m_bPending = true;
        return;
    }
    if (m_changed)
        m_changed();
}

void CTreeCtrlEx::EndUpdate()
{
    if (m_nBatch > 0 && --m_nBatch == 0 && m_bPending) {
        m_bPending = false;
        Changed();
    }
}

// Item updates do not nest: a second call replaces the item and forgets the pending change. The
// item must live until EndItemUpdate, which passes it to the listener.
void CTreeCtrlEx::BeginItemUpdate(HTREEITEM item)
{
    m_hItemUpdate = item;
    m_bItemPending = false;
}

void CTreeCtrlEx::EndItemUpdate()
{
    HTREEITEM item = m_hItemUpdate;
    // Reset before Changed is called below; otherwise Changed would only mark the item update as
    // pending again and the change would be lost.
    m_hItemUpdate = nullptr;
    if (!m_bItemPending)
        return;
    m_bItemPending = false;
    // Inside a batch the change goes to the batch instead. Two text changes in an item update
    // within a batch thus lead to one call of the change listener, at EndUpdate.
    if (m_itemChanged && m_nBatch == 0)
        m_itemChanged(item);
    else
        Changed();
}

HTREEITEM CTreeCtrlEx::InsertItem(const QString& text, int image, HTREEITEM parent, HTREEITEM after)
{
    auto item = std::make_unique<CTreeItem>();
    item->text = text;
    item->image = image;
    item->parent = parent;
    // Taken before the move, which leaves the local pointer empty.
    HTREEITEM h = item.get();
    auto& list = Siblings(parent);
    if (after == TVI_FIRST) {
        list.insert(list.begin(), std::move(item));
    } else if (after == TVI_LAST) {
        list.push_back(std::move(item));
    } else {
        // An item that is not among the siblings, null included, puts the new one at the end. The
        // two position constants are only compared and never dereferenced.
        auto it = std::find_if(list.begin(), list.end(), [after](const auto& p) { return p.get() == after; });
        list.insert(it == list.end() ? list.end() : it + 1, std::move(item));
    }
    Changed();
    return h;
}

// Covers the whole subtree, since the selection may lie deep below the deleted item. It has to run
// before the items are destroyed.
void CTreeCtrlEx::Forget(CTreeItem* item)
{
    if (m_hSelected == item)
        m_hSelected = nullptr;
    if (m_hDrop == item)
        m_hDrop = nullptr;
    for (auto& c : item->children)
        Forget(c.get());
}

void CTreeCtrlEx::DeleteItem(HTREEITEM item)
{
    if (!item)
        return;
    auto& list = Siblings(item->parent);
    auto it = std::find_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; });
    if (it == list.end())
        return;
    Forget(item);
    list.erase(it);
    Changed();
}

void CTreeCtrlEx::DeleteAllItems()
{
    m_roots.clear();
    m_hSelected = m_hDrop = nullptr;
    Changed();
}

void CTreeCtrlEx::DeleteChildren(HTREEITEM item)
{
    if (!item || item->children.empty())
        return;
    for (auto& c : item->children)
        Forget(c.get());
    item->children.clear();
    Changed();
}

void CTreeCtrlEx::DeleteChildrenIf(HTREEITEM item, const std::function<bool(HTREEITEM)>& doomed)
{
    auto& list = Siblings(item);
    // The survivors keep their order and the doomed children gather at the end for a single erase.
    // The predicate should judge the child alone: during the partition the sibling list may hold
    // moved-from pointers.
    const auto gone = std::stable_partition(list.begin(), list.end(), [&](const auto& c) { return !doomed(c.get()); });
    if (gone == list.end())
        return;
    for (auto it = gone; it != list.end(); ++it)
        Forget(it->get());
    list.erase(gone, list.end());
    Changed();
}

HTREEITEM CTreeCtrlEx::GetRootItem() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }
HTREEITEM CTreeCtrlEx::GetParentItem(HTREEITEM item) const { return item ? item->parent : nullptr; }
HTREEITEM CTreeCtrlEx::GetChildItem(HTREEITEM item) const
{
    const auto& list = Siblings(item);
    return list.empty() ? nullptr : list.front().get();
}

size_t CTreeCtrlEx::SiblingIndex(const std::vector<std::unique_ptr<CTreeItem>>& list, HTREEITEM item) const
{
    // The hint is trusted only if it still names the item, so inserting or deleting siblings
    // cannot make it give a wrong index; it merely costs a scan.
    if (m_siblingHint < list.size() && list[m_siblingHint].get() == item)
        return m_siblingHint;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item)
            return i;
    return list.size();
}

HTREEITEM CTreeCtrlEx::GetNextSiblingItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    const auto& list = Siblings(item->parent);
    const size_t i = SiblingIndex(list, item);
    // An absent item has the index list.size(), so this test covers it along with the last
    // sibling.
    if (i + 1 >= list.size())
        return nullptr;
    m_siblingHint = i + 1;
    return list[i + 1].get();
}

HTREEITEM CTreeCtrlEx::GetPrevSiblingItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    const auto& list = Siblings(item->parent);
    const size_t i = SiblingIndex(list, item);
    if (i == 0 || i >= list.size())
        return nullptr;
    m_siblingHint = i - 1;
    return list[i - 1].get();
}

bool CTreeCtrlEx::ItemHasChildren(HTREEITEM item) const { return item && !item->children.empty(); }

// A snapshot of the handles, so the caller may change the list while looping, as long as it does
// not use handles of deleted items.
std::vector<HTREEITEM> CTreeCtrlEx::GetChildren(HTREEITEM item) const
{
    std::vector<HTREEITEM> out;
    for (const auto& c : Siblings(item))
        out.push_back(c.get());
    return out;
}

int CTreeCtrlEx::GetCount() const
{
    // A std::function because a lambda held in an auto variable cannot name itself in its own
    // initializer. Collapsed items are counted too.
    std::function<int(const std::vector<std::unique_ptr<CTreeItem>>&)> count = [&](const auto& list) {
        int n = 0;
        for (const auto& c : list)
            n += 1 + count(c->children);
        return n;
    };
    return count(m_roots);
}

QString CTreeCtrlEx::GetItemText(HTREEITEM item) const { return item ? item->text : QString(); }
void CTreeCtrlEx::SetItemText(HTREEITEM item, const QString& text)
{
    if (item && item->text != text) {
        item->text = text;
        Changed();
    }
}
int CTreeCtrlEx::GetItemData(HTREEITEM item) const { return item ? item->data : 0; }
// Unlike a change of text or image, this does not notify the listeners.
void CTreeCtrlEx::SetItemData(HTREEITEM item, int data)
{
    if (item)
        item->data = data;
}
int CTreeCtrlEx::GetItemImage(HTREEITEM item) const { return item ? item->image : -1; }
void CTreeCtrlEx::SetItemImage(HTREEITEM item, int image)
{
    if (item && item->image != image) {
        item->image = image;
        Changed();
    }
}

void CTreeCtrlEx::Expand(HTREEITEM item, ETreeExpand code)
{
    if (!item)
        return;
    const bool on = code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !item->expanded;
    if (item->expanded != on) {
        item->expanded = on;
        Changed();
    }
}

bool CTreeCtrlEx::IsExpanded(HTREEITEM item) const { return item && item->expanded; }

void CTreeCtrlEx::SelectItem(HTREEITEM item)
{
    if (m_hSelected != item) {
        m_hSelected = item;
        Changed();
    }
}

// Sets the highlight without telling the listeners.
void CTreeCtrlEx::SelectDropTarget(HTREEITEM item)
{
    m_hDrop = item;
}

HTREEITEM CTreeCtrlEx::GetFirstVisibleItem() const { return GetRootItem(); }

HTREEITEM CTreeCtrlEx::GetNextVisibleItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    if (item->expanded && !item->children.empty())
        return item->children.front().get();
    // With no open children, the next item is the next sibling of the item or of its nearest
    // ancestor that has one. After the last child of A comes A's sibling B.
    for (HTREEITEM h = item; h; h = h->parent) {
        if (HTREEITEM next = GetNextSiblingItem(h))
            return next;
    }
    return nullptr;
}

HTREEITEM CTreeCtrlEx::GetPrevVisibleItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    HTREEITEM prev = GetPrevSiblingItem(item);
    if (!prev)
        return item->parent;
    // The item shown just above is the last open descendant of the previous sibling, not the
    // sibling itself, unless that is collapsed or empty.
    while (prev->expanded && !prev->children.empty())
        prev = prev->children.back().get();
    return prev;
}

HTREEITEM CTreeCtrlEx::GetLastVisibleItem() const
{
    if (m_roots.empty())
        return nullptr;
    HTREEITEM h = m_roots.back().get();
    while (h->expanded && !h->children.empty())
        h = h->children.back().get();
    return h;
}

void CTreeCtrlEx::SortChildren(HTREEITEM parent, const std::function<bool(int, int)>& less)
{
    auto& list = Siblings(parent);
    std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return less(a->data, b->data); });
    Changed();
}

void CTreeCtrlEx::SortChildrenByKey(HTREEITEM parent, const std::function<int(int)>& key)
{
    auto& list = Siblings(parent);
    std::vector<std::pair<int, std::size_t>> keys(list.size());
    // All keys are fetched before any item is moved. Keys 5, 2, 5 give the pairs (5,0), (2,1),
    // (5,2), sorted to (2,1), (5,0), (5,2), so the children are taken in the order 1, 0, 2.
    for (std::size_t i = 0; i < list.size(); ++i)
        keys[i] = {key(list[i]->data), i};
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::remove_reference_t<decltype(list)> sorted;
    sorted.reserve(list.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(list[k.second]));
    list.swap(sorted);
    Changed();
}

QString CTreeCtrlEx::GetItemPath(HTREEITEM item) const
{
    QStringList parts;
    for (HTREEITEM h = item; h; h = h->parent)
        parts.prepend(h->text);
    return parts.join(u'/');
}

// Inverse of GetItemPath as long as the texts contain no slash and siblings differ in text; among
// equal texts the first is taken. An empty path looks for a root with an empty text.
HTREEITEM CTreeCtrlEx::FindItemByPath(const QString& path) const
{
    const QStringList parts = path.split(u'/');
    HTREEITEM cur = nullptr;
    for (const QString& p : parts) {
        HTREEITEM found = nullptr;
        for (const auto& c : Siblings(cur))
            if (c->text == p) {
                found = c.get();
                break;
            }
        if (!found)
            return nullptr;
        cur = found;
    }
    return cur;
}
