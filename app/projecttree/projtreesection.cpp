/*
 * Gives the configuration modules' tree sections their common behaviour and turns registered
 * factories into sections. g_RegisterProjTreeSection gathers the factories in one service of the
 * registry; Make then runs them for a given tree and orders the results by place. A section adds
 * its top nodes through AddTop, which remembers the handles that Owns looks for, so Forget has to
 * run before the tree discards those items.
 */
#include "app/projecttree/projtreesection.h"
#include "app/projecttree/projecttree.h"
#include "app/projecttree/projecttreehost.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/services.h"
#include <algorithm>

bool CProjTreeSection::BeginRename(HTREEITEM, const QString&, QString&) { return false; }

bool CProjTreeSection::EndRename(HTREEITEM, const QString&, const QString&, bool& restart)
{
    restart = false;
    return false;
}

bool CProjTreeSection::Owns(HTREEITEM item) const
{
    // Climbs from the item towards the root, so a node at any depth below a remembered top counts;
    // a null item gives false.
    for (HTREEITEM h = item; h; h = m_tree.GetParentItem(h))
        if (std::find(m_tops.begin(), m_tops.end(), h) != m_tops.end())
            return true;
    return false;
}

HTREEITEM CProjTreeSection::AddTop(HTREEITEM comm, const QString& text, int image)
{
    HTREEITEM h = m_tree.InsertItem(text, image, comm);
    m_tree.SetItemData(h, -1);
    m_tops.push_back(h);
    return h;
}

IProjTreeHost& CProjTreeSection::Host() const { return *m_tree.Host(); }

tagSysBlockInfo* CProjTreeSection::SysBlockInfo() const
{
    CDataManageCenter* dc = m_tree.Host()->GetDataCenter();
    return dc ? dc->GetSysBlockInfoPtr() : nullptr;
}

int CProjTreeSection::ModelValue(const char* key) const { return m_tree.ModelValue(key); }

void CProjTreeSection::SetModified() const
{
    if (CDataManageCenter* dc = m_tree.Host()->GetDataCenter())
        dc->SetModifyFlag(1);
}

std::vector<std::unique_ptr<CProjTreeSection>> CProjTreeSections::Make(CWorkSpaceTreeCtrl& tree) const
{
    std::vector<std::unique_ptr<CProjTreeSection>> out;
    // A factory may return null, which leaves this tree without that section.
    for (const Factory& make : m_factories)
        if (auto section = make(tree))
            out.push_back(std::move(section));
    // Stable, so sections with equal places keep their registration order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->Place() < b->Place(); });
    return out;
}

void g_RegisterProjTreeSection(CServiceRegistry& services, CProjTreeSections::Factory make)
{
    CProjTreeSections* sections = services.Get<CProjTreeSections>();
    if (!sections)
        sections = services.Provide<CProjTreeSections>(std::make_unique<CProjTreeSections>());
    sections->Add(std::move(make));
}
