#pragma once
// A configuration module's part of the project tree: the nodes it owns under the communication
// node with their images and item data, their context menus, the commands of those menus, what
// opening, renaming and deleting them does, and the windows of its documents. A module registers
// one factory (g_RegisterProjTreeSection, in its g_Register… function); every project tree makes
// its own sections from the factories and asks the section that owns a node before its own
// rules. The tree's host (IProjTreeHost) serves sections and tree alike: it does not grow with
// the sections.
#include "app/projecttree/projecttreectrl.h"
#include "platform/core/commands.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CWorkSpaceTreeCtrl;
struct tagSysBlockInfo;
class CServiceRegistry;
class IProjTreeHost;

namespace projtree {
// Places of the communication node's children, in order: the tree's serial ports, then (between
// these) the sections' nodes by their Place.
constexpr int kPlaceSerialPorts = 100;   // COM0, COM1, COM2
constexpr int kPlaceEthernet = 300;      // EtherNet
}  // namespace projtree

class CProjTreeSection : public CCmdTarget {
public:
    explicit CProjTreeSection(CWorkSpaceTreeCtrl& tree) : m_tree(tree) {}
    CProjTreeSection(const CProjTreeSection&) = delete;
    CProjTreeSection& operator=(const CProjTreeSection&) = delete;

    // Where the section's nodes stand among the communication node's children (projtree::kPlace…).
    virtual int Place() const = 0;
    // Appends the section's nodes for the bound model under the communication node (AddTop),
    // at every build of the tree; the nodes of the build before are gone.
    virtual void Build(HTREEITEM comm) = 0;
    // The menu resource of one of its nodes; 0 for none.
    virtual UINT MenuId(HTREEITEM item) const = 0;
    // Opens one of its nodes: the action taken, a CWorkSpaceTreeCtrl::EOpenAction or one of the
    // section's own from CWorkSpaceTreeCtrl::emOpenSection on.
    virtual int Open(HTREEITEM item) = 0;
    // A double-click opened the node; true when it must not be expanded or collapsed as well.
    virtual bool KeepsExpansion(HTREEITEM item) const { return false; }
    // Label editing of one of its nodes: false leaves the label to the tree's own rename (of a
    // file record, or of the label alone); true takes it, with the editor's text.
    virtual bool BeginRename(HTREEITEM item, const QString& label, QString& editorText);
    // The end of a rename the section took; the tree has checked the typed name already. As
    // CWorkSpaceTreeCtrl::EndRename: true accepts the editor's text as the label.
    virtual bool EndRename(HTREEITEM item, const QString& savedLabel, const QString& typed, bool& restart);
    // Rebuilds the section's entries from its records (a dialog changed them).
    virtual void RefreshEntries() {}

    // The item is a node of the section: one of its top nodes or below one.
    bool Owns(HTREEITEM item) const;
    // Forgets the top nodes (the tree's items are about to go).
    void Forget() { m_tops.clear(); }

protected:
    // Appends a top node under the communication node (item data -1) and remembers it.
    HTREEITEM AddTop(HTREEITEM comm, const QString& text, int image);
    CWorkSpaceTreeCtrl& Tree() const { return m_tree; }
    IProjTreeHost& Host() const;
    // The system block record of the open project; null without one.
    tagSysBlockInfo* SysBlockInfo() const;
    int ModelValue(const char* key) const;
    // Marks the project modified.
    void SetModified() const;

private:
    CWorkSpaceTreeCtrl& m_tree;
    std::vector<HTREEITEM> m_tops;
};

// The factories of the sections, in the application's service registry.
class CProjTreeSections {
public:
    using Factory = std::function<std::unique_ptr<CProjTreeSection>(CWorkSpaceTreeCtrl&)>;
    void Add(Factory make) { m_factories.push_back(std::move(make)); }
    // One section of every factory for this tree, in the order of their places.
    std::vector<std::unique_ptr<CProjTreeSection>> Make(CWorkSpaceTreeCtrl& tree) const;
    bool IsEmpty() const { return m_factories.empty(); }

private:
    std::vector<Factory> m_factories;
};

// The registration of a configuration module's section (the registry's list is made at the
// first one).
void g_RegisterProjTreeSection(CServiceRegistry& services, CProjTreeSections::Factory make);
