#pragma once
// The project tree without its widget: the fixed nodes decided by the controller model, the
// program, table and note nodes refreshed from the project's files, the context menu of each
// node, the open dispatch and the node commands (project, programs and tables; configuration
// nodes). Commands are handlers of this target and act on the selected node; their enable rules
// are update rules. The configuration modules' nodes are their sections (projtreesection.h):
// a command, a menu, an open or a rename on a section's node goes to that section first.
#include "app/projecttree/projecttreectrl.h"
#include "platform/core/commands.h"
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class IProjTreeHost;
class CProjTreeSysBlock;
class CProjTreeSection;
class CProjTreeSections;
struct tagFileProp;

namespace projtree {
// Item data of a ladder note node: the note's place among its program's notes plus this base. The
// row is read from the record when the note is opened, so notes that only moved leave the tree as
// it is.
constexpr int kNoteBase = 100000;
// A message box of the tree's commands: the string id, with its arguments when it has any.
void Say(UINT id, const QStringList& args = {});
}

class CWorkSpaceTreeCtrl : public CTreeCtrlEx, public CCmdTarget {
public:
    // What the open dispatch did (for the caller and the tests).
    enum EOpenAction {
        emOpenNothing, emOpenTrajectory, emOpenModuleList, emOpenCamSheet, emOpenCamEditor, emOpenSysBlockPage,
        emOpenLinkSettings, emOpenGuide, emOpenPort, emOpenModbusLink, emOpenModbusTcp, emOpenNote, emOpenFile,
        // The sections' own actions start here.
        emOpenSection = 100,
    };
    // The fixed nodes (null when the model has none).
    struct Nodes {
        HTREEITEM project = nullptr, programs = nullptr, gvt = nullptr, db = nullptr, sysBlock = nullptr,
                  modList = nullptr, cam = nullptr, crossFolder = nullptr, crossRef = nullptr, elemUsage = nullptr,
                  monitor = nullptr, trajFolder = nullptr, traj = nullptr, wizard = nullptr, comm = nullptr,
                  com0 = nullptr, com1 = nullptr, com2 = nullptr, ethernet = nullptr, link = nullptr,
                  linkSettings = nullptr;
    };

    // The tree makes one section of each of the sections' factories (none without them).
    explicit CWorkSpaceTreeCtrl(IProjTreeHost* host, const CProjTreeSections* sections = nullptr);
    ~CWorkSpaceTreeCtrl() override;

    IProjTreeHost* Host() const { return m_pHost; }
    const Nodes& GetNodes() const { return m_nodes; }
    // The sections in the order of their places; the one that owns an item (null for none).
    const std::vector<std::unique_ptr<CProjTreeSection>>& Sections() const { return m_sections; }
    CProjTreeSection* SectionOf(HTREEITEM item) const;
    template <class T> T* FindSection() const
    {
        for (const auto& s : m_sections)
            if (auto* t = dynamic_cast<T*>(s.get()))
                return t;
        return nullptr;
    }

    void Build();
    void Refresh();
    // Deletes every item (the project closed).
    void Clear();
    void SetNoteRefresh(int fileId, int rebuild) { m_nNoteFileId = fileId, m_nNoteRebuild = rebuild; }
    // The sections rebuild their entries from their records (a dialog changed them).
    void RefreshSectionEntries();
    // One record changed (a program's name, picture or notes): its node alone follows, as one
    // item update; the whole tree is refreshed when the record has no node yet.
    void RefreshFileNode(int fileId);

    // Menu resource for the selected node; 0 for none.
    UINT GetMenuId() const;
    // Screen request: the item under the point (when any) becomes selected first.
    UINT ContextMenuFor(HTREEITEM itemUnderPoint, bool hasPoint);
    // The action taken: an EOpenAction, or a section's own.
    int OpenSelected();
    // Double-click on an item; true when the node must not be toggled (the EtherCAT node).
    bool DoubleClick(HTREEITEM item);
    // Enter on an item: it opens as by a double-click and what it opened takes the keys; true when
    // it opened something. An item that opens nothing (a folder) leaves the keys in the tree.
    bool EnterKey(HTREEITEM item);

    // Label editing (rename of monitor tables and axis entries). Start gives the editor's text;
    // End returns true when the label is accepted, false with restart set when the editor must
    // open again on the item.
    bool BeginRename(QString& editorText);
    bool EndRename(const QString& typed, bool& restart);
    // The longest label a rename takes (UTF-16 units); a longer name is refused as typed.
    static constexpr int kMaxLabel = 128;
    bool IsLabelEditing() const { return m_bEditLabels; }
    // The view opens its label editor on the item with the text (rename command, restarts).
    std::function<void(HTREEITEM, const QString&)> onStartLabelEdit;

    // Commands and their update rules: the section that owns the selected node first, then the
    // tree's own, then the other sections.
    bool OnCmdMsg(UINT id) override;
    bool OnUpdateCmdUI(CCmdUI& ui) override;

    // Model value of the data centre (0 without one).
    int ModelValue(const char* key) const;
    bool IsBusy() const;

private:
    void RegisterCommands();
    void RegisterConfigCommands();
    // Offers a command to the section that owns the selected node, the tree (null), the other
    // sections; true when one took it.
    bool Offer(const std::function<bool(CCmdTarget*)>& take);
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
    void UndoFileChange(const tagFileProp& before, const QString& movedTo);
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

    IProjTreeHost* m_pHost;
    std::vector<std::unique_ptr<CProjTreeSection>> m_sections;
    Nodes m_nodes;
    QString m_strSavedLabel;
    QString m_strEditedLabel;
    CProjTreeSection* m_pRenaming = nullptr;   // the section that took the running rename
    int m_nNoteFileId = -1, m_nNoteRebuild = 0;
    bool m_bEditLabels = false;
};
