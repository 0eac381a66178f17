#pragma once
// The EtherCAT section of the project tree, on models with motion support: the motion axes
// ("轴配置"), the axis groups ("轴组配置") and the EtherCAT slaves under the communication node,
// their commands, and the windows of their documents (slave 20000 + index, axis 20500 +
// number, group 21000 + number), whose ids follow the slaves when they move or go.
#include "app/projecttree/projecttree.h"
#include "app/projecttree/projtreesection.h"
#include "config/ethercat/devlib/devlibmodel.h"
#include <functional>
#include <memory>

class CServiceRegistry;

struct tagEtherCATMaster;
struct tagEtherCATAxis;

// The dialogs the section opens (the running application's, or a test's).
class IEtherCATTreeDialogs {
public:
    virtual ~IEtherCATTreeDialogs() = default;
    // The motion master settings; true on OK.
    virtual bool OpenMotionMasterDlg() = 0;
    // The device library, which changes the master's slaves in place and tells host.
    virtual void RunEthercatAddDevDlg(tagEtherCATMaster& master, IEcatNetworkHost& host) = 0;
};

class CEtherCATTreeSection : public CProjTreeSection, private IEcatNetworkHost {
public:
    // Document ids of the EtherCAT documents.
    static constexpr int kSlaveDoc = 20000, kAxisDoc = 20500, kGroupDoc = 21000, kLastGroupDoc = 21099;
    // What opening a node did.
    enum EOpen { emOpenMaster = CWorkSpaceTreeCtrl::emOpenSection, emOpenSlave, emOpenAxis, emOpenGroup };

    CEtherCATTreeSection(CWorkSpaceTreeCtrl& tree, std::unique_ptr<IEtherCATTreeDialogs> dialogs);
    ~CEtherCATTreeSection() override;

    int Place() const override { return 400; }
    void Build(HTREEITEM comm) override;
    UINT MenuId(HTREEITEM item) const override;
    int Open(HTREEITEM item) override;
    bool KeepsExpansion(HTREEITEM item) const override { return item && item == m_hSlaves; }
    bool BeginRename(HTREEITEM item, const QString& label, QString& editorText) override;
    bool EndRename(HTREEITEM item, const QString& savedLabel, const QString& typed, bool& restart) override;
    void RefreshEntries() override { BuildSlaveEntries(); }

    void BuildSlaveEntries();
    void BuildAxisEntries();
    void BuildGroupEntries();
    HTREEITEM AxisNode() const { return m_hAxes; }
    HTREEITEM GroupNode() const { return m_hGroups; }
    HTREEITEM SlaveNode() const { return m_hSlaves; }
    int CopiedSlave() const { return m_nCopiedSlave; }
    int CopiedAxis() const { return m_nCopiedAxis; }
    int CopiedGroup() const { return m_nCopiedGroup; }
    // The title of the other axis that already goes by `name` (its own name, or the number form
    // "AxisN" it shows without one), in any case of the letters; empty when none does.
    static QString AxisNameTakenBy(const tagEtherCATMaster& cfg, int axisNo, const QString& name);

private:
    // The device library's surroundings: the section's open documents and its slave list.
    void CloseDocWindow(int id) override;
    void SwapDocIds(int a, int b) override;
    void NetworkChanged() override;
    void OnAddDevice();
    void RegisterCommands();
    // Rebuilds the entries of one list (label and item data of each) and clears its copy mark.
    using CEntries = std::function<void(const QString& label, int data)>;
    void RebuildList(HTREEITEM list, int& copied, const std::function<void(const tagEtherCATMaster&, CEntries&)>& entries);
    // The configuration of the open project; false (and nothing to store) without a system
    // block or with a stored form that cannot be read.
    bool Load(tagEtherCATMaster& cfg) const;
    void Store(const tagEtherCATMaster& cfg);
    bool IsEntryOf(HTREEITEM item, HTREEITEM list) const;
    HTREEITEM SelectedEntryOf(HTREEITEM list) const;
    static QString AxisLabel(const tagEtherCATAxis& a);
    // The configuration when the axis (group) list has room for one more; 63450 when full.
    bool LoadWithRoom(HTREEITEM list, tagEtherCATMaster& cfg);
    // Appends an entry: selected, or with its list expanded.
    HTREEITEM AppendEntry(HTREEITEM list, const QString& label, int data, bool select);
    // The selected entry of a list and its item data, once the user confirmed deleting it.
    HTREEITEM ConfirmDelete(HTREEITEM list, tagEtherCATMaster& cfg, int& number);
    // After 64265 was confirmed (for the slaves, naming the axes bound to them): the
    // configuration, with the documents of the list's entries closed; false when the list is empty.
    bool ConfirmDeleteAll(HTREEITEM list, tagEtherCATMaster& cfg);
    void RefreshAxisDocs(int skipId);
    void RefreshGroupDocs();

    void OnDeleteAllSlaves();
    void OnMoveSlave(int delta);
    void OnPasteSlave();
    void OnDeleteSlave();
    void OnAddAxis();
    void OnPasteAxis();
    void OnDeleteAxis();
    void OnDeleteAllAxes();
    void OnAddGroup();
    void OnPasteGroup();
    void OnDeleteGroup();
    void OnDeleteAllGroups();

    std::unique_ptr<IEtherCATTreeDialogs> m_pDialogs;
    HTREEITEM m_hAxes = nullptr, m_hGroups = nullptr, m_hSlaves = nullptr;
    int m_nCopiedSlave = -1, m_nCopiedAxis = -1, m_nCopiedGroup = -1;
};

// The section's registration, with the running application's dialogs.
void g_RegisterEtherCATTreeSection(CServiceRegistry& services);
