#pragma once
// The project tree without its widget: the fixed nodes decided by the controller model, the
// program, table and note nodes refreshed from the project's files, the context menu of each
// node, the open dispatch and the node commands (project, programs and tables; configuration
// nodes; EtherCAT slaves, axes and axis groups). Commands are handlers of this target and act
// on the selected node; their enable rules are update rules.
#include "app/projecttree/projecttreectrl.h"
#include "platform/core/commands.h"
#include <QHash>
#include <QString>
#include <functional>

class IProjTreeHost;
class CProjTreeSysBlock;
struct tagFileProp;

namespace projtree {
// Item data of a ladder note node: the note's row plus this base.
constexpr int kNoteBase = 100000;
// A message box of the tree's commands: the string id, with its arguments when it has any.
void Say(UINT id, const QStringList& args = {});
}

class CWorkSpaceTreeCtrl : public CTreeCtrlEx, public CCmdTarget {
public:
    // What the open dispatch did (for the caller and the tests).
    enum EOpenAction {
        emOpenNothing, emOpenTrajectory, emOpenModuleList, emOpenCamSheet, emOpenCamEditor, emOpenMaster,
        emOpenSlave, emOpenAxis, emOpenGroup, emOpenSysBlockPage, emOpenLinkSettings, emOpenGuide, emOpenPort,
        emOpenModbusLink, emOpenModbusTcp, emOpenCanopen, emOpenNote, emOpenFile,
    };
    // The fixed nodes (null when the model has none).
    struct Nodes {
        HTREEITEM project = nullptr, programs = nullptr, gvt = nullptr, db = nullptr, sysBlock = nullptr,
                  modList = nullptr, cam = nullptr, crossFolder = nullptr, crossRef = nullptr, elemUsage = nullptr,
                  monitor = nullptr, trajFolder = nullptr, traj = nullptr, wizard = nullptr, comm = nullptr,
                  com0 = nullptr, com1 = nullptr, com2 = nullptr, can = nullptr, ethernet = nullptr, axis = nullptr,
                  group = nullptr, ethercat = nullptr, link = nullptr, linkSettings = nullptr;
    };

    explicit CWorkSpaceTreeCtrl(IProjTreeHost* host);
    ~CWorkSpaceTreeCtrl() override;

    IProjTreeHost* Host() const { return m_pHost; }
    const Nodes& GetNodes() const { return m_nodes; }

    void Build();
    void Refresh();
    void SetNoteRefresh(int fileId, int rebuild) { m_nNoteFileId = fileId, m_nNoteRebuild = rebuild; }
    void BuildSlaveEntries();
    void BuildAxisEntries();
    void BuildGroupEntries();

    // Menu resource for the selected node; 0 for none.
    UINT GetMenuId() const;
    // Screen request: the item under the point (when any) becomes selected first.
    UINT ContextMenuFor(HTREEITEM itemUnderPoint, bool hasPoint);
    EOpenAction OpenSelected();
    // Double-click on an item; true when the node must not be toggled (the EtherCAT node).
    bool DoubleClick(HTREEITEM item);

    // Label editing (rename of monitor tables and axis entries). Start gives the editor's text;
    // End returns true when the label is accepted, false with restart set when the editor must
    // open again on the item.
    bool BeginRename(QString& editorText);
    bool EndRename(const QString& typed, bool& restart);
    bool IsLabelEditing() const { return m_bEditLabels; }
    // The view opens its label editor on the item with the text (rename command, restarts).
    std::function<void(HTREEITEM, const QString&)> onStartLabelEdit;

    int CopiedSlave() const { return m_nCopiedSlave; }
    int CopiedAxis() const { return m_nCopiedAxis; }
    int CopiedGroup() const { return m_nCopiedGroup; }

    // Model value of the data centre (0 without one).
    int ModelValue(const char* key) const;
    bool IsBusy() const;

private:
    void RegisterCommands();
    void RegisterConfigCommands();
    void RegisterEtherCATCommands();
    // The nodes of the programs and tables (and the fixed nodes that carry a file id) by file id.
    QHash<int, HTREEITEM> FileNodes() const;
    void InsertProgramNode(const tagFileProp& r);
    void AppendNotes(HTREEITEM node, const tagFileProp& r);
    static int ProgramImage(const tagFileProp& r);
    int SelectedFileId(tagFileProp* out) const;
    bool IsChildOf(HTREEITEM item, HTREEITEM parent) const { return item && parent && GetParentItem(item) == parent; }
    CProjTreeSysBlock SysBlock() const;
    void RebuildCamChannels();

    // Commands of projects, programs and tables.
    void OnProjectPassword();
    void OnProperties();
    void OnInsertProgram(int kind);
    void OnInsertMonitorTable();
    void OnDeleteFile();
    void OnEncrypt();
    void OpenFileNode(HTREEITEM item);
    void RunWizardEntry(HTREEITEM item);
    // Configuration nodes.
    void OnAddConfig();
    void OnDeleteConfig();
    void OnSetCamType(int type);
    bool HasOlderCamRecords() const;
    void OnAddCam();
    void OnDeleteCam();
    // EtherCAT.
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
    bool EndAxisRename(const QString& typed, bool& restart);

    IProjTreeHost* m_pHost;
    Nodes m_nodes;
    QString m_strSavedLabel;
    QString m_strEditedLabel;
    int m_nCopiedSlave = -1, m_nCopiedAxis = -1, m_nCopiedGroup = -1;
    int m_nNoteFileId = -1, m_nNoteRebuild = 0;
    bool m_bEditLabels = false;
};
