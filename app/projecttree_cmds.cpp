// Commands of the project, program and table nodes and of the configuration nodes.
#include "app/projecttree.h"
#include "app/projecttreecfg.h"
#include "app/projecttreehost.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QRegularExpression>

namespace {
// Item data from this value up marks a note node, which the open command accepts without looking
// for a file record.
constexpr int kNoteBase = 100000;
constexpr int kMaxMonitorTables = 20;
void Say(UINT id, const QStringList& args = {})
{
    AfxMessageBox(args.isEmpty() ? g_LoadString(id) : g_FormatString(id, args), MB_OK, id);
}
QString FileNameOf(const QString& path)
{
    QString p = path;
    // With one kind of separator, section() finds the last part of either path style: "a\b/c.x"
    // gives "c.x".
    p.replace(u'\\', u'/');
    return p.section(u'/', -1);
}
}  // namespace

// A name typed in the tree must be usable as a file name: not empty of meaning, no separators,
// no characters the file systems refuse, not "." or "..".
static bool IsValidSBRName(const QString& name)
{
    // An empty name passes, as it holds no refused character; EndRename tests for it separately.
    static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    return !name.contains(bad) && name != QLatin1String(".") && name != QLatin1String("..");
}

// Resolves the selection to a file record through its item data. Gives -1 when nothing is selected
// or the host has no record for that id; out is written only on success.
int CWorkSpaceTreeCtrl::SelectedFileId(tagFileProp* out) const
{
    HTREEITEM s = GetSelectedItem();
    if (!s)
        return -1;
    tagFileProp r;
    if (!m_pHost->GetFile(GetItemData(s), r))
        return -1;
    if (out)
        *out = r;
    return r.nID;
}

// Binds command ids to handlers and to rules for their enabled state. The rules read the selection
// and the host whenever they run, so nothing is registered again when either changes. The lambdas
// hold this, so they must not be called after the tree is gone.
void CWorkSpaceTreeCtrl::RegisterCommands()
{
    auto notBusy = [this](CCmdUI& ui) { ui.Enable(!IsBusy()); };
    OnCommand(32861, [this] { m_pHost->SaveCurrentProject(); });
    OnUpdate(32861, notBusy);
    OnCommand(32862, [this] { m_pHost->SaveProjectAs(); });
    OnUpdate(32862, notBusy);
    OnCommand(32860, [this] {
        if (m_pHost->QuerySaveProject())
            m_pHost->CloseProject();
    });
    OnUpdate(32860, notBusy);
    OnCommand(33126, [this] { OnProjectPassword(); });
    OnUpdate(33126, notBusy);
    OnCommand(32925, [this] { OnProperties(); });
    // On the project node this command changes the PLC type, so it is barred while busy. On a
    // record it stays available, and OnProperties then opens the dialog as not editable.
    OnUpdate(32925, [this](CCmdUI& ui) {
        HTREEITEM s = GetSelectedItem();
        if (!s)
            return ui.Enable(false);
        if (s == m_nodes.project)
            return ui.Enable(!IsBusy());
        tagFileProp r;
        ui.Enable(SelectedFileId(&r) >= 0 && r.nKind != emPOUNone);
    });
    // Inserting is offered with no selection or on the programs node itself, not on a program
    // below it.
    auto insertRule = [this](CCmdUI& ui) {
        HTREEITEM s = GetSelectedItem();
        ui.Enable(!IsBusy() && (!s || s == m_nodes.programs));
    };
    OnCommand(32921, [this] { OnInsertProgram(emPOUSubroutine); });
    OnUpdate(32921, insertRule);
    OnCommand(32922, [this] { OnInsertProgram(emPOUInterrupt); });
    OnUpdate(32922, insertRule);
    OnCommand(33072, [this] { OnInsertMonitorTable(); });
    OnUpdate(33072, [](CCmdUI& ui) { ui.Enable(true); });
    OnCommand(32920, [this] { OpenSelected(); });
    OnCommand(33150, [this] { OpenSelected(); });
    OnUpdate(33150, [](CCmdUI& ui) { ui.Enable(true); });
    OnUpdate(32920, [this](CCmdUI& ui) {
        HTREEITEM s = GetSelectedItem();
        if (!s)
            return ui.Enable(false);
        // Configuration, EtherCAT and note nodes open through the dispatch; file nodes need a record.
        HTREEITEM p = GetParentItem(s);
        // p is tested first because an item without a parent gives null, which would equal any
        // node handle that is itself null.
        const bool special = s == m_nodes.traj || s == m_nodes.modList || s == m_nodes.cam || s == m_nodes.ethercat ||
                             (p && (p == m_nodes.cam || p == m_nodes.ethercat || p == m_nodes.axis ||
                                    p == m_nodes.group || p == m_nodes.sysBlock || p == m_nodes.wizard ||
                                    p == m_nodes.link)) ||
                             GetItemData(s) >= kNoteBase;
        ui.Enable(special || SelectedFileId(nullptr) >= 0);
    });
    OnCommand(32923, [this] { OnDeleteFile(); });
    // Busy communication blocks every deletion. The monitor table test comes before the last rule,
    // so these tables can still be deleted during online modification and monitoring, while
    // programs cannot.
    OnUpdate(32923, [this](CCmdUI& ui) {
        tagFileProp r;
        if (m_pHost->IsCommBusy() || SelectedFileId(&r) < 0)
            return ui.Enable(false);
        if (r.nType == emFileElemMon)
            return ui.Enable(true);
        if (r.nType == emFileCrossRef || r.nType == emFileElemUsage || r.nType == emFileTrajectory)
            return ui.Enable(false);
        ui.Enable(!m_pHost->IsOnlineModify() && !m_pHost->IsMonitoring());
    });
    // BeginRename only prepares the text; the callback starts the label editor, and EndRename
    // handles what was typed.
    OnCommand(33073, [this] {
        QString text;
        if (BeginRename(text) && onStartLabelEdit)
            onStartLabelEdit(GetSelectedItem(), text);
    });
    OnUpdate(33073, [](CCmdUI& ui) { ui.Enable(true); });
    OnCommand(33086, [this] { OnEncrypt(); });
    OnUpdate(33086, [this](CCmdUI& ui) {
        tagFileProp r;
        ui.Enable(!IsBusy() && SelectedFileId(&r) >= 0 && r.nKind >= emPOUMain && r.nKind <= emPOUInterrupt);
    });
}

void CWorkSpaceTreeCtrl::OnProjectPassword()
{
    QString password;
    if (m_pHost->RunProjCryptDlg(password))
        m_pHost->SetPassword(password);
}

// The dialog edits a copy, and the file on disk is renamed before the record, the cross reference
// or the project is touched. A refused rename therefore leaves them all as they were.
void CWorkSpaceTreeCtrl::OnProperties()
{
    HTREEITEM s = GetSelectedItem();
    if (!s)
        return;
    if (s == m_nodes.project) {
        m_pHost->ChangePlcType();
        return;
    }
    tagFileProp record;
    if (SelectedFileId(&record) < 0)
        return;
    tagFileProp edited = record;
    if (!m_pHost->RunFilePropDlg(edited, !IsBusy()))
        return;
    const QString oldPath = record.strPath;
    // Works out the path the new name would give while record still holds the old one.
    tagFileProp renamed = record;
    renamed.strName = edited.strName;
    const QString newPath = m_pHost->BuildFilePath(renamed);
    // An empty path on either side skips the rename on disk and the cross reference, but the
    // record below is still updated.
    if (!oldPath.isEmpty() && !newPath.isEmpty() && oldPath != newPath) {
        QString reason;
        if (!m_pHost->RenameFile(oldPath, newPath, reason)) {
            Say(63157, {reason});
            return;
        }
        m_pHost->CrossRefRename(FileNameOf(oldPath), FileNameOf(newPath));
    }
    // Only these four fields are taken over from the dialog's copy; a change to another field is
    // dropped.
    record.strName = edited.strName;
    record.strDesc = edited.strDesc;
    record.strAuthor = edited.strAuthor;
    record.nNumber = edited.nNumber;
    m_pHost->UpdateFile(record, true);
    m_pHost->RefreshFilePath(record.nID);
    // A project without a path has no file to write, so the change stays in memory, marked as
    // modified by UpdateFile.
    if (!m_pHost->GetProjectPath().isEmpty())
        m_pHost->SaveProjectFile();
    m_pHost->ResetProjectPane();
    m_pHost->RenameDocWindow(record.nID, newPath);
}

void CWorkSpaceTreeCtrl::OnInsertProgram(int kind)
{
    // These values hold where the host sets none: a subroutine would be allowed, as 0 >= 64 is
    // false, and an interrupt refused, as 0 >= 0 is true.
    int subs = 0, ints = 0, maxSubs = 64, maxInts = 0;
    m_pHost->GetProgramCounts(subs, ints, maxSubs, maxInts);
    const bool sub = kind == emPOUSubroutine;
    if ((sub ? subs : ints) >= (sub ? maxSubs : maxInts)) {
        Say(sub ? 62570 : 62571, {QString::number(sub ? maxSubs : maxInts)});
        return;
    }
    // The application chooses the language from the project's default editor.
    m_pHost->AddProjectFile(kind, -1, true);
    Refresh();
}

void CWorkSpaceTreeCtrl::OnInsertMonitorTable()
{
    int tables = 0;
    // Each comparison adds 1 for a monitor table. With 19 found, one more is added; with 20, the
    // command refuses.
    for (const tagFileProp& r : m_pHost->GetFiles())
        tables += r.nType == emFileElemMon;
    if (tables >= kMaxMonitorTables) {
        Say(62833, {QString::number(kMaxMonitorTables)});
        return;
    }
    m_pHost->AddProjectFile(emPOUNone, emFileElemMon, true);
    Refresh();
}

void CWorkSpaceTreeCtrl::OnDeleteFile()
{
    if (m_pHost->IsCommBusy())
        return;
    tagFileProp r;
    if (SelectedFileId(&r) < 0)
        return;
    // Only subroutines, interrupts and monitor tables go further; other files, the main program
    // among them, stop here without a message.
    if (r.nKind != emPOUSubroutine && r.nKind != emPOUInterrupt && r.nType != emFileElemMon)
        return;
    if (AfxMessageBox(62202, MB_OKCANCEL) != IDOK)
        return;
    m_pHost->CrossRefRemove(FileNameOf(r.strPath));
    m_pHost->RemoveProjectFile(r.nID);
    Refresh();
}

// One command both sets and lifts the protection: the flag is flipped once the dialog returns OK.
// The node is then updated in place, without a Refresh, so s stays usable.
void CWorkSpaceTreeCtrl::OnEncrypt()
{
    HTREEITEM s = GetSelectedItem();
    tagFileProp r;
    if (SelectedFileId(&r) < 0 || !m_pHost->RunCryptDlg(r))
        return;
    r.bProtected = r.bProtected ? FALSE : TRUE;
    m_pHost->UpdateFile(r, false);
    // A negative image means there is none for this record, and the node keeps the one it has.
    if (ProgramImage(r) >= 0)
        SetItemImage(s, ProgramImage(r));
    // The notes are appended anew from the changed record; without the deletion the old children
    // would stay beside them.
    DeleteChildren(s);
    AppendNotes(s, r);
}

void CWorkSpaceTreeCtrl::OpenFileNode(HTREEITEM item)
{
    tagFileProp r;
    const int id = GetItemData(item);
    const bool found = m_pHost->GetFile(id, r);
    // Only an unprotected IL subroutine numbered above 256 is offered to its guide: 257 asks, 256
    // opens directly. Answering no falls through to the normal open.
    const bool guided = found && r.nKind == emPOUSubroutine && r.nType == emFileIL && r.nNumber > 256 && !r.bProtected;
    if (guided && AfxMessageBox(63284, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The document window is closed before the guide works on the same file, and the project
        // file is written only if the guide reports OK.
        m_pHost->CloseDocWindow(id);
        if (m_pHost->ModifyGuide(r.strName, r.strPath, id))
            m_pHost->SaveProjectFile();
        return;
    }
    m_pHost->OpenProjectFile(id, 0xFFFF);
}

void CWorkSpaceTreeCtrl::RunWizardEntry(HTREEITEM item)
{
    if (AfxMessageBox(62721, MB_YESNO) != IDYES)
        return;
    // The order matters: the guide runs only after a successful save, and the project is marked
    // modified only if the guide returned OK.
    if (m_pHost->SaveCurrentProject() && m_pHost->RunGuide(GetItemText(item)))
        m_pHost->SetProjectModified();
}

// Saves the current label, which EndRename compares with the typed text to tell whether anything
// changed, and hands out the text the editor starts with.
bool CWorkSpaceTreeCtrl::BeginRename(QString& editorText)
{
    HTREEITEM s = GetSelectedItem();
    if (!s)
        return false;
    m_bEditLabels = true;
    m_strSavedLabel = GetItemText(s);
    editorText = m_strSavedLabel;
    if (GetParentItem(s) && GetParentItem(s) == m_nodes.axis) {
        // Below the axis node only the part after the first underscore is edited: "A_B_C" offers
        // "B_C", and a label without an underscore offers an empty text.
        const qsizetype at = m_strSavedLabel.indexOf(u'_');
        editorText = at < 0 ? QString() : m_strSavedLabel.mid(at + 1);
    }
    return true;
}

// True accepts the typed text as the label. With restart set, the user gets the editor back to
// correct the name, and m_bEditLabels stays set; the exits here that end the edit clear it. The
// order of the tests decides which message a name gets.
bool CWorkSpaceTreeCtrl::EndRename(const QString& typed, bool& restart)
{
    restart = false;
    HTREEITEM s = GetSelectedItem();
    m_strEditedLabel = typed;
    if (!IsValidSBRName(typed)) {
        Say(62787);
        restart = true;
        return false;
    }
    // Axis names leave before the comparison below, because the saved label still holds the part
    // up to the underscore that the editor did not show. An empty axis name is thus also left to
    // EndAxisRename.
    if (s && GetParentItem(s) && GetParentItem(s) == m_nodes.axis)
        return EndAxisRename(typed, restart);
    if (typed == m_strSavedLabel) {
        m_bEditLabels = false;
        return false;
    }
    if (typed.isEmpty()) {
        Say(63159);
        restart = true;
        return false;
    }
    tagFileProp r;
    // A node without a file record has only its label to change, so nothing is renamed on disk or
    // saved.
    if (!s || !m_pHost->GetFile(GetItemData(s), r)) {
        m_bEditLabels = false;
        if (s)
            SetItemText(s, typed);
        return true;
    }
    const QString oldPath = r.strPath;
    // r is a local copy, so the host's record keeps the old name until UpdateFile.
    r.strName = typed;
    const QString newPath = m_pHost->BuildFilePath(r);
    // An existing file at the record's own path is no clash: a different label can still build the
    // same path.
    if (m_pHost->FileExists(newPath) && newPath != oldPath) {
        Say(63160);
        restart = true;
        return false;
    }
    if (!oldPath.isEmpty() && !newPath.isEmpty() && oldPath != newPath) {
        QString reason;
        // Unlike a name clash, a failed rename ends the edit instead of restarting it, and the
        // record stays unchanged.
        if (!m_pHost->RenameFile(oldPath, newPath, reason)) {
            Say(63161, {reason});
            m_bEditLabels = false;
            return false;
        }
    }
    // UpdateFile has to come first: RefreshFilePath gets only the id, so it can work only from the
    // record already stored.
    m_pHost->UpdateFile(r, true);
    m_pHost->RefreshFilePath(r.nID);
    if (!m_pHost->GetProjectPath().isEmpty())
        m_pHost->SaveProjectFile();
    m_pHost->ResetProjectPane();
    m_pHost->RenameDocWindow(r.nID, newPath);
    m_bEditLabels = false;
    SetItemText(s, typed);
    return true;
}

// ---- configuration nodes -------------------------------------------------------------------

void CWorkSpaceTreeCtrl::RegisterConfigCommands()
{
    OnCommand(33151, [this] { OnAddConfig(); });
    // A node that already has a child refuses another, so a port gets one configuration at a time.
    // Ethernet also needs a model whose OnlySupportSlave is 0, and the CAN node a protocol value
    // of 2.
    OnUpdate(33151, [this](CCmdUI& ui) {
        HTREEITEM s = GetSelectedItem();
        const Nodes& n = m_nodes;
        if (!s || ItemHasChildren(s))
            return ui.Enable(false);
        if (s == n.com1 || (n.com2 && s == n.com2))
            return ui.Enable(true);
        if (n.ethernet && s == n.ethernet)
            return ui.Enable(ModelValue("OnlySupportSlave") == 0);
        if (n.can && s == n.can)
            return ui.Enable(SysBlock().GetCanProtocol(ModelValue("CanOnMain")) == 2);
        ui.Enable(false);
    });
    OnUpdate(33152, [](CCmdUI& ui) { ui.Enable(false); });   // no handler anywhere: always disabled
    OnCommand(33153, [this] { OnDeleteConfig(); });
    OnUpdate(33153, [this](CCmdUI& ui) {
        // The test of p keeps a missing parent from matching a node handle that is null.
        HTREEITEM p = GetParentItem(GetSelectedItem());
        const Nodes& n = m_nodes;
        ui.Enable(p && (p == n.com1 || p == n.com2 || p == n.ethernet || p == n.can));
    });
    for (UINT id = 33137; id <= 33139; ++id) {
        // Three consecutive ids become types 0 to 2, so 33138 sets type 1. The lambdas capture
        // type by value, as each needs its own number after the loop has moved on.
        const int type = int(id - 33137);
        OnCommand(id, [this, type] { OnSetCamType(type); });
        OnUpdate(id, [this, type](CCmdUI& ui) {
            HTREEITEM s = GetSelectedItem();
            const bool channel = s && m_nodes.cam && GetParentItem(s) == m_nodes.cam;
            ui.Enable(channel);
            // The check mark follows the channel's stored type, so one of the three entries at
            // most is checked; outside a cam channel none is.
            ui.SetCheck(channel && SysBlock().GetCamType(GetItemData(s), ModelValue("CamModelSuppert") == 2) == type);
        });
    }
    OnCommand(33192, [this] { OnAddCam(); });
    OnUpdate(33192, [](CCmdUI& ui) { ui.Enable(true); });
    OnCommand(33193, [this] { OnDeleteCam(); });
    OnUpdate(33193, [this](CCmdUI& ui) { ui.Enable(ModelValue("CamModelSuppert") == 2); });
}

// Adds the configuration's child node and sets the matching mark in the system block, so that tree
// and data agree. OnDeleteConfig is the counterpart: a mark added here needs its removal there.
void CWorkSpaceTreeCtrl::OnAddConfig()
{
    HTREEITEM s = GetSelectedItem();
    CProjTreeSysBlock sb = SysBlock();
    const Nodes& n = m_nodes;
    auto add = [this](HTREEITEM parent, UINT text) {
        SetItemData(InsertItem(g_LoadString(text), 26, parent), -1);
        Expand(parent, TVE_EXPAND);
    };
    if (s && s == n.com1) {
        add(s, 64220);
        sb.SetFlag(CProjTreeSysBlock::nCom1ModbusFlag, true);
    } else if (s && s == n.com2) {
        add(s, 64220);
        sb.SetFlag(CProjTreeSysBlock::nCom2ModbusFlag, true);
    } else if (s && s == n.can) {
        add(s, 63343);
        // Any model value other than 2 counts as 1, so 0 gives 1 too. OnDeleteConfig uses the same
        // mapping, which makes it clear the mark that was set here.
        sb.SetCanConfigured(ModelValue("CanOnMain") == 2 ? 2 : 1, true);
    } else if (s && s == n.ethernet) {
        add(s, 64221);
        sb.SetFlag(CProjTreeSysBlock::nEthernetCfgFlag, true);
    }
    if (CDataManageCenter* dc = m_pHost->GetDataCenter())
        dc->SetModifyFlag(1);
}

// Removes the node and its mark, and also the data behind it: the port's link table, the CAN
// slaves or the Modbus TCP settings. A configuration added again later does not start with the old
// entries.
void CWorkSpaceTreeCtrl::OnDeleteConfig()
{
    HTREEITEM s = GetSelectedItem();
    // The parent is fetched before DeleteItem, since s no longer names an item afterwards and the
    // branches depend on p.
    HTREEITEM p = GetParentItem(s);
    CProjTreeSysBlock sb = SysBlock();
    const Nodes& n = m_nodes;
    if (s && p && p == n.com1) {
        DeleteItem(s);
        sb.SetFlag(CProjTreeSysBlock::nCom1ModbusFlag, false);
        sb.ClearLinkTable(1);
    } else if (s && p && p == n.com2) {
        DeleteItem(s);
        sb.SetFlag(CProjTreeSysBlock::nCom2ModbusFlag, false);
        sb.ClearLinkTable(2);
    } else if (s && p && p == n.can) {
        DeleteItem(s);
        const int canOnMain = ModelValue("CanOnMain") == 2 ? 2 : 1;
        sb.SetCanConfigured(canOnMain, false);
        sb.ClearCanSlaves();
        // Only a CanOnMain value of 2 has a document window to close here.
        if (canOnMain == 2)
            m_pHost->CloseDocWindow(21100);
    } else if (s && p && p == n.ethernet) {
        DeleteItem(s);
        sb.SetFlag(CProjTreeSysBlock::nEthernetCfgFlag, false);
        sb.ResetModbusTcp();
    }
    if (CDataManageCenter* dc = m_pHost->GetDataCenter())
        dc->SetModifyFlag(1);
}

void CWorkSpaceTreeCtrl::OnSetCamType(int type)
{
    HTREEITEM s = GetSelectedItem();
    CProjTreeSysBlock sb = SysBlock();
    if (!s || !m_nodes.cam || GetParentItem(s) != m_nodes.cam || !sb.IsValid())
        return;
    const bool dynamic = ModelValue("CamModelSuppert") == 2;
    // Choosing the type already set ends here, so it neither asks the user nor marks the project
    // modified.
    if (sb.GetCamType(GetItemData(s), dynamic) == type)
        return;
    if (AfxMessageBox(63439, MB_YESNO) != IDYES)
        return;
    sb.SetCamType(GetItemData(s), dynamic, type);
    m_pHost->GetDataCenter()->SetModifyFlag(1);
}

void CWorkSpaceTreeCtrl::OnAddCam()
{
    CProjTreeSysBlock sb = SysBlock();
    if (!sb.IsValid())
        return;
    // The limit comes from the model: if it allows 8 cams, the eighth is added at a count of 7 and
    // a ninth is refused at 8.
    if (sb.GetDynamicCamCount() >= ModelValue("CamNumSupport")) {
        Say(63450);
        return;
    }
    sb.AddDynamicCam();
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    // The count in the system block has changed, so the channel nodes are rebuilt to match; doing
    // it earlier would show the old count.
    RebuildCamChannels();
}

void CWorkSpaceTreeCtrl::OnDeleteCam()
{
    HTREEITEM s = GetSelectedItem();
    CProjTreeSysBlock sb = SysBlock();
    if (!s || !sb.IsValid() || GetParentItem(s) != m_nodes.cam)
        return;
    if (AfxMessageBox(62202, MB_OKCANCEL) != IDOK)
        return;
    // The node's item data tells which cam to remove, so it is read while the node still exists,
    // before the channels are rebuilt.
    sb.RemoveDynamicCam(GetItemData(s));
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    RebuildCamChannels();
}
