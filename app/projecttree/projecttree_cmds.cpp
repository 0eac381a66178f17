// Commands of the project, program and table nodes and of the configuration nodes.
#include "app/project/fileproblem.h"
#include "app/project/naming.h"
#include "app/project/refusalids.h"
#include "app/projecttree/projecttree.h"
#include "app/projecttree/projecttreecfg.h"
#include "app/projecttree/projecttreehost.h"
#include "app/projecttree/projtreesection.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QRegularExpression>
#include <utility>

namespace {
using projtree::kNoteBase;
using projtree::Say;
// Carries out the tree's commands on the project, its files and the controller's configuration,
// and decides when they are enabled. Two register methods bind handlers and update rules to
// command ids; handlers that work on a node read the selection again when they run and find a
// file's record through the node's item data. A file rename goes in a fixed order: the disk file
// first, then the record, and UndoFileChange steps back if the record cannot be written. Label
// editing spans two calls, BeginRename and then EndRename, which share the saved label, the
// renaming section and the editing flag. Configuration handlers change the system block and set
// the data centre's modify flag.
constexpr int kMaxMonitorTables = 20;
// Reduces a path to its last part, because the cross reference is told of programs by file name
// and not by path. Both separators count: "dir\sub/main.x" gives "main.x", and a path without a
// separator comes back whole.
QString FileNameOf(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p.section(u'/', -1);
}
// One box for a rename or a change of properties taken back: what was refused, the project file
// and why. Nothing is said when the user chose not to write the project file.
void TellNotRecorded(const QString& name, const QString& newName, const tagFileFailure& failure)
{
    // A failure marked as told has already been shown to the user, so a second box for the same
    // problem is avoided.
    if (!failure || failure.told)
        return;
    const QString file = QDir::toNativeSeparators(failure.path), cause = g_FileErrorText(failure.error, failure.path);
    // The same failure reads differently depending on the edit: with a changed name the message
    // gives both names, otherwise it speaks of the properties alone.
    if (newName != name)
        Say(IDS_RENAME_NOT_RECORDED, {name, newName, file, cause});
    else
        Say(IDS_PROPERTIES_NOT_RECORDED, {name, file, cause});
}
}  // namespace

// Why a name typed in the tree cannot be a file's name (empty when it can): no separators, no
// characters the file systems refuse, and no leading dot ("." and ".." name folders, and a file
// whose name begins with one is hidden).
static QString TreeNameFault(const QString& name)
{
    if (name.startsWith(u'.'))
        return g_LoadString(IDS_NAME_LEADING_DOT);
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    // Control characters are invisible in a message, so they are named by code: a tab becomes
    // "U+0009" and 0x1F becomes "U+001F". Other refused characters are shown as they are. The
    // first bad character ends the search, and an empty name passes here because EndRename handles
    // it separately.
    for (QChar c : name)
        if (bad.contains(c) || c.unicode() < 0x20)
            return g_FormatString(IDS_NAME_BAD_CHARACTER,
                                  {c.unicode() < 0x20 ? QStringLiteral("U+%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper() : QString(c)});
    return {};
}

// Returns the record's id, or -1 when nothing is selected or the host has no record for the node's
// item data. The out record is written only on success, so callers must test the result before
// they read it; a null out asks just whether a record exists.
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

void CWorkSpaceTreeCtrl::RegisterCommands()
{
    // Captures nothing but the tree and is copied into several rules, so the busy state is asked
    // again at each update and not fixed at registration.
    auto notBusy = [this](CCmdUI& ui) { ui.Enable(!IsBusy()); };
    OnCommand(ID_PROJECT_SAVE, [this] { m_pHost->SaveCurrentProject(); });
    OnUpdate(ID_PROJECT_SAVE, notBusy);
    OnCommand(ID_PROJECT_SAVE_AS, [this] { m_pHost->SaveProjectAs(); });
    OnUpdate(ID_PROJECT_SAVE_AS, notBusy);
    OnCommand(ID_PROJECT_CLOSE, [this] {
        // A false answer from the save question stops the close and leaves the project open.
        if (m_pHost->QuerySaveProject())
            m_pHost->CloseProject();
    });
    // The File menu's rule: no task of the controller, no monitoring, no online modification.
    OnUpdate(ID_PROJECT_CLOSE, notBusy);
    OnCommand(ID_PROJECT_PASSWORD, [this] { OnProjectPassword(); });
    OnUpdate(ID_PROJECT_PASSWORD, notBusy);
    OnCommand(ID_FILE_PROPERTIES, [this] { OnProperties(); });
    OnUpdate(ID_FILE_PROPERTIES, [this](CCmdUI& ui) {
        HTREEITEM s = GetSelectedItem();
        if (!s)
            return ui.Enable(false);
        // The project node has no properties of its own here: the command changes the controller
        // type instead, which is why it follows the busy rule while file nodes do not.
        if (s == m_nodes.project)
            return ui.Enable(!IsBusy());
        tagFileProp r;
        // The order of the test matters: r is filled only when SelectedFileId succeeds. Tables
        // have the kind emPOUNone and so have no properties.
        ui.Enable(SelectedFileId(&r) >= 0 && r.nKind != emPOUNone);
    });
    auto insertRule = [this](CCmdUI& ui) {
        HTREEITEM s = GetSelectedItem();
        // Insertion is offered with nothing selected or on the programs folder itself, but not on
        // a program inside it.
        ui.Enable(!IsBusy() && (!s || s == m_nodes.programs));
    };
    OnCommand(ID_INSERT_SUBROUTINE, [this] { OnInsertProgram(emPOUSubroutine); });
    OnUpdate(ID_INSERT_SUBROUTINE, insertRule);
    OnCommand(ID_INSERT_INTERRUPT, [this] { OnInsertProgram(emPOUInterrupt); });
    OnUpdate(ID_INSERT_INTERRUPT, insertRule);
    OnCommand(ID_INSERT_MONITOR_TABLE, [this] { OnInsertMonitorTable(); });
    OnUpdate(ID_INSERT_MONITOR_TABLE, [](CCmdUI& ui) { ui.Enable(true); });
    OnCommand(ID_ITEM_OPEN, [this] { OpenSelected(); });
    OnCommand(ID_CONFIG_OPEN, [this] { OpenSelected(); });
    OnUpdate(ID_CONFIG_OPEN, [](CCmdUI& ui) { ui.Enable(true); });
    OnUpdate(ID_ITEM_OPEN, [this](CCmdUI& ui) {
        HTREEITEM s = GetSelectedItem();
        if (!s)
            return ui.Enable(false);
        // Configuration, section and note nodes open through the dispatch; file nodes need a record.
        HTREEITEM p = GetParentItem(s);
        // These nodes are accepted without a record lookup. The last test recognises ladder notes
        // by their item data: the note at place 3 carries 100003, and anything from 100000 up
        // counts as a note.
        const bool special = s == m_nodes.traj || s == m_nodes.modList || s == m_nodes.cam || SectionOf(s) ||
                             (p && (p == m_nodes.cam || p == m_nodes.sysBlock || p == m_nodes.wizard || p == m_nodes.link)) ||
                             GetItemData(s) >= kNoteBase;
        // A plain folder that is not special and has no record ends up disabled here.
        ui.Enable(special || SelectedFileId(nullptr) >= 0);
    });
    OnCommand(ID_DELETE_FILE, [this] { OnDeleteFile(); });
    OnUpdate(ID_DELETE_FILE, [this](CCmdUI& ui) {
        tagFileProp r;
        if (m_pHost->IsCommBusy() || SelectedFileId(&r) < 0)
            return ui.Enable(false);
        // Decided before the online checks below, so a monitor table can be deleted during
        // monitoring or online modification, though not while communication is busy.
        if (r.nType == emFileElemMon)
            return ui.Enable(true);
        if (r.nType == emFileCrossRef || r.nType == emFileElemUsage || r.nType == emFileTrajectory)
            return ui.Enable(false);
        ui.Enable(!m_pHost->IsOnlineModify() && !m_pHost->IsMonitoring());
    });
    OnCommand(ID_ITEM_RENAME, [this] {
        QString text;
        // BeginRename must run first: it saves the old label that EndRename compares with and
        // supplies the text for the editor. It returns false when no node is selected, and then no
        // editor opens.
        if (BeginRename(text) && onStartLabelEdit)
            onStartLabelEdit(GetSelectedItem(), text);
    });
    OnUpdate(ID_ITEM_RENAME, [](CCmdUI& ui) { ui.Enable(true); });
    OnCommand(ID_FILE_ENCRYPT, [this] { OnEncrypt(); });
    OnUpdate(ID_FILE_ENCRYPT, [this](CCmdUI& ui) {
        tagFileProp r;
        // The range test relies on the program kinds lying together in the enumeration, from
        // emPOUMain to emPOUInterrupt. A new kind placed between them would become encryptable as
        // well.
        ui.Enable(!IsBusy() && SelectedFileId(&r) >= 0 && r.nKind >= emPOUMain && r.nKind <= emPOUInterrupt);
    });
}

void CWorkSpaceTreeCtrl::OnProjectPassword()
{
    QString password;
    if (m_pHost->RunProjCryptDlg(password))
        m_pHost->SetPassword(password);
}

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
    // The dialog works on a copy, so cancelling it, or declining at the question about the project
    // file, leaves the record untouched.
    tagFileProp edited = record;
    if (!m_pHost->RunFilePropDlg(edited, !IsBusy()) || !m_pHost->BeforeProjectFileWrite())
        return;
    const QString oldPath = record.strPath;
    const tagFileProp before = record;
    // The new path is worked out from the old record with just the name replaced, so that an edit
    // of the number or description alone does not influence it.
    tagFileProp renamed = record;
    renamed.strName = edited.strName;
    const QString newPath = m_pHost->BuildFilePath(renamed);
    // The disk file moves only when both paths are known and differ. A change of description alone
    // keeps the path and skips the rename and the cross reference.
    const bool moved = !oldPath.isEmpty() && !newPath.isEmpty() && oldPath != newPath;
    if (moved) {
        QString reason;
        if (!m_pHost->RenameFile(oldPath, newPath, reason)) {
            Say(IDS_RENAME_FAILED, {record.strName, edited.strName, reason});
            return;
        }
        m_pHost->CrossRefRename(FileNameOf(oldPath), FileNameOf(newPath));
    }
    // Four fields are taken over from the dialog's copy. Anything else the dialog altered in it is
    // dropped, so a new editable property must be added here too.
    record.strName = edited.strName;
    record.strDesc = edited.strDesc;
    record.strAuthor = edited.strAuthor;
    record.nNumber = edited.nNumber;
    if (tagFileFailure failure; !m_pHost->WriteFileRecord(record, failure)) {
        // The disk file may already have its new name at this point. An empty path tells the undo
        // that no file was moved.
        UndoFileChange(before, moved ? newPath : QString());
        TellNotRecorded(before.strName, edited.strName, failure);
        return;
    }
    m_pHost->ResetProjectPane();
    m_pHost->RenameDocWindow(record.nID, newPath);
}

// A rename whose project file could not be written is taken back whole: the file its old name,
// the cross reference and the record (with its path) as they were, the project not marked
// modified by it.
void CWorkSpaceTreeCtrl::UndoFileChange(const tagFileProp& before, const QString& movedTo)
{
    if (!movedTo.isEmpty()) {
        QString reason;
        // The cross reference returns to the old name only if the file did, so that its entry
        // keeps matching the name on disk.
        if (m_pHost->RenameFile(movedTo, before.strPath, reason))
            m_pHost->CrossRefRename(FileNameOf(movedTo), FileNameOf(before.strPath));
    }
    m_pHost->UpdateFile(before, false);
    m_pHost->ResetProjectPane();
}

// Adds a subroutine or an interrupt program if the controller's limit allows it; a kind other than
// emPOUSubroutine is counted as an interrupt. The limit is inclusive: with 64 allowed, the 64th is
// added and the 65th refused.
void CWorkSpaceTreeCtrl::OnInsertProgram(int kind)
{
    // The starting values hold if the host leaves them unchanged: up to 64 subroutines, and no
    // interrupts at all since 0 >= 0 refuses the first.
    int subs = 0, ints = 0, maxSubs = 64, maxInts = 0;
    m_pHost->GetProgramCounts(subs, ints, maxSubs, maxInts);
    const bool sub = kind == emPOUSubroutine;
    if ((sub ? subs : ints) >= (sub ? maxSubs : maxInts)) {
        Say(sub ? IDS_TOO_MANY_SUBROUTINES : IDS_TOO_MANY_INTERRUPTS, {QString::number(sub ? maxSubs : maxInts)});
        return;
    }
    // The application chooses the language from the project's default editor.
    m_pHost->AddProjectFile(kind, -1, true);
    Refresh();
}

void CWorkSpaceTreeCtrl::OnInsertMonitorTable()
{
    int tables = 0;
    for (const tagFileProp& r : m_pHost->GetFiles())
        tables += r.nType == emFileElemMon;
    // The tables are counted in the project's records and not in the tree's nodes. With 19 the
    // command adds the twentieth, with 20 it is refused.
    if (tables >= kMaxMonitorTables) {
        Say(IDS_TOO_MANY_MONITOR_TABLES, {QString::number(kMaxMonitorTables)});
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
    // Repeats the limits by kind, since the update rule does not test for them: a main program,
    // for instance, ends here without a message.
    if (r.nKind != emPOUSubroutine && r.nKind != emPOUInterrupt && r.nType != emFileElemMon)
        return;
    if (AfxMessageBox(g_FormatString(IDS_DELETE_FILE_NAMED, {r.strName}), MB_OKCANCEL, IDS_DELETE_FILE_NAMED) != IDOK)
        return;
    // The local copy r outlives the removal, and its id and path are still needed below to see
    // whether the record is gone and to clear its cross reference.
    m_pHost->RemoveProjectFile(r.nID);
    // A project file that could not be written keeps the record and its file (the save said
    // why); the cross reference keeps the program's entries with them.
    if (tagFileProp kept; !m_pHost->GetFile(r.nID, kept))
        m_pHost->CrossRefRemove(FileNameOf(r.strPath));
    Refresh();
}

void CWorkSpaceTreeCtrl::OnEncrypt()
{
    HTREEITEM s = GetSelectedItem();
    tagFileProp r;
    // The program's file is written at once and the project file names it protected: a project
    // file changed outside the program is chosen about before either is.
    if (SelectedFileId(&r) < 0 || !m_pHost->BeforeProjectFileWrite() || !m_pHost->RunCryptDlg(r))
        return;
    // One command serves both directions: a protected program loses its protection and an open one
    // gains it, once the dialog has been confirmed.
    r.bProtected = r.bProtected ? FALSE : TRUE;
    m_pHost->UpdateFile(r, false);
    // ProgramImage gives a negative value when it has no picture for the record; the node then
    // keeps the one it shows.
    if (ProgramImage(r) >= 0)
        SetItemImage(s, ProgramImage(r));
    // The old note nodes go first, otherwise AppendNotes would add a second set beneath them.
    DeleteChildren(s);
    AppendNotes(s, r);
}

void CWorkSpaceTreeCtrl::OpenFileNode(HTREEITEM item)
{
    tagFileProp r;
    const int id = GetItemData(item);
    const bool found = m_pHost->GetFile(id, r);
    // Recognises subroutines that can be edited through their guide: unprotected IL with a number
    // above 256, so 257 qualifies and 256 does not. Protected ones go straight to the normal open.
    const bool guided = found && r.nKind == emPOUSubroutine && r.nType == emFileIL && r.nNumber > 256 && !r.bProtected;
    if (guided && AfxMessageBox(IDS_MODIFY_WIZARD_PARAMETERS, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The editor window is closed before the guide changes the program, so that no open window
        // is left showing the former text. Answering no to the question skips this and opens the
        // program as usual.
        m_pHost->CloseDocWindow(id);
        if (m_pHost->ModifyGuide(r.strName, r.strPath, id))
            m_pHost->SaveProjectFile();
        // Returns whether or not the guide was completed; a cancelled guide does not fall through
        // to the editor.
        return;
    }
    m_pHost->OpenProjectFile(id, 0xFFFF);
}

void CWorkSpaceTreeCtrl::RunWizardEntry(HTREEITEM item)
{
    // The guide asks whether to generate (and save the project) once its wizard is finished.
    if (m_pHost->RunGuide(GetItemText(item)))
        m_pHost->SetProjectModified();
}

// Starts a rename on the selected node and keeps its label for EndRename. The owning section may
// replace the editor's text; if it declines, the tree itself handles the rename, and the method
// still returns true.
bool CWorkSpaceTreeCtrl::BeginRename(QString& editorText)
{
    HTREEITEM s = GetSelectedItem();
    if (!s)
        return false;
    m_bEditLabels = true;
    m_strSavedLabel = GetItemText(s);
    editorText = m_strSavedLabel;
    CProjTreeSection* section = SectionOf(s);
    m_pRenaming = section && section->BeginRename(s, m_strSavedLabel, editorText) ? section : nullptr;
    return true;
}

// Judges the typed label in steps: length and characters first, for section nodes as well, then
// the owning section, then the tree's own rules. Where restart is set the editing state is kept,
// so the next attempt still compares with the label saved by BeginRename. Other outcomes on the
// tree's own path end the editing.
bool CWorkSpaceTreeCtrl::EndRename(const QString& typed, bool& restart)
{
    restart = false;
    HTREEITEM s = GetSelectedItem();
    m_strEditedLabel = typed;
    // A name longer than a label takes is refused as typed (the editor does not cut it silently),
    // counted in the characters the user sees.
    if (const int length = g_UserLength(typed); length > kMaxLabel) {
        Say(IDS_NAME_TOO_LONG, {g_LoadString(IDS_FIELD_NAME), QString::number(kMaxLabel), QString::number(length)});
        restart = true;
        return false;
    }
    if (const QString why = TreeNameFault(typed); !why.isEmpty()) {
        Say(IDS_TREE_NAME_REFUSED, {typed, why});
        restart = true;
        return false;
    }
    // The selection can have changed since the rename began, so the section must still own the
    // node before it is handed the result.
    if (m_pRenaming && s && m_pRenaming->Owns(s)) {
        m_bEditLabels = false;
        // The pointer is cleared before the section runs, so a finished rename leaves no section
        // behind for the next one. The section may still ask for a restart through the reference.
        CProjTreeSection* section = std::exchange(m_pRenaming, nullptr);
        return section->EndRename(s, m_strSavedLabel, typed, restart);
    }
    // An unchanged label ends the edit without touching the disk or the record. This comes before
    // the test for an empty name, so an item whose label was already empty can be left that way.
    if (typed == m_strSavedLabel) {
        m_bEditLabels = false;
        return false;
    }
    tagFileProp r;
    const bool isFile = s && m_pHost->GetFile(GetItemData(s), r);
    if (typed.isEmpty()) {
        // The refusal names the kind of item being renamed: a program is no monitor table.
        const bool program = isFile && (r.nType == emFileIL || r.nType == emFileLD || r.nType == emFileSFC);
        Say(program ? IDS_PROGRAM_NAME_EMPTY : IDS_MONITOR_NAME_EMPTY);
        restart = true;
        return false;
    }
    // Nodes without a record have nothing to rename on disk, so just the label changes.
    if (!isFile) {
        m_bEditLabels = false;
        if (s)
            SetItemText(s, typed);
        return true;
    }
    const QString oldPath = r.strPath;
    const tagFileProp before = r;
    r.strName = typed;
    const QString newPath = m_pHost->BuildFilePath(r);
    // The file's own path is excepted: a new label that leads to the same path is no collision.
    if (m_pHost->FileExists(newPath) && newPath != oldPath) {
        // The name and the file that holds it: another program, a table, or a file left in the folder.
        Say(IDS_TREE_NAME_REFUSED, {typed, g_DialogText(QStringLiteral("已有这个名称的文件 %1")).arg(QDir::toNativeSeparators(newPath))});
        restart = true;
        return false;
    }
    // Nothing is renamed before a project file changed outside the program is chosen about.
    if (!m_pHost->BeforeProjectFileWrite()) {
        // Declining is the user's choice and no fault in the name, so the editor closes and the
        // old label stays.
        m_bEditLabels = false;
        return false;
    }
    if (!oldPath.isEmpty() && !newPath.isEmpty() && oldPath != newPath) {
        QString reason;
        if (!m_pHost->RenameFile(oldPath, newPath, reason)) {
            Say(IDS_RENAME_FAILED_2, {before.strName, typed, reason});
            m_bEditLabels = false;
            return false;
        }
    }
    if (tagFileFailure failure; !m_pHost->WriteFileRecord(r, failure)) {
        UndoFileChange(before, oldPath != newPath ? newPath : QString());
        m_bEditLabels = false;
        TellNotRecorded(before.strName, typed, failure);
        return false;
    }
    m_pHost->ResetProjectPane();
    m_pHost->RenameDocWindow(r.nID, newPath);
    m_bEditLabels = false;
    // The label changes last, after file and record have both succeeded; the failure paths above
    // therefore have no label to restore.
    SetItemText(s, typed);
    return true;
}

// ---- configuration nodes -------------------------------------------------------------------

void CWorkSpaceTreeCtrl::RegisterConfigCommands()
{
    OnCommand(ID_CONFIG_ADD, [this] { OnAddConfig(); });
    OnUpdate(ID_CONFIG_ADD, [this](CCmdUI& ui) {
        HTREEITEM s = GetSelectedItem();
        const Nodes& n = m_nodes;
        // A node that already has an entry is refused, which keeps a port or the Ethernet node to
        // one configuration.
        if (!s || ItemHasChildren(s))
            return ui.Enable(false);
        if (s == n.com1 || (n.com2 && s == n.com2))
            return ui.Enable(true);
        // A controller with a nonzero OnlySupportSlave takes no Ethernet configuration. ModelValue
        // gives 0 without a data centre, which counts as allowed.
        if (n.ethernet && s == n.ethernet)
            return ui.Enable(ModelValue("OnlySupportSlave") == 0);
        ui.Enable(false);
    });
    OnUpdate(ID_CONFIG_ENCRYPT, [](CCmdUI& ui) { ui.Enable(false); });   // no handler anywhere: always disabled
    OnCommand(ID_CONFIG_DELETE, [this] { OnDeleteConfig(); });
    OnUpdate(ID_CONFIG_DELETE, [this](CCmdUI& ui) {
        HTREEITEM p = GetParentItem(GetSelectedItem());
        const Nodes& n = m_nodes;
        // The first test is needed because com2 and ethernet are null on models without them, and
        // a null parent would otherwise equal them.
        ui.Enable(p && (p == n.com1 || p == n.com2 || p == n.ethernet));
    });
    for (UINT id = ID_CAM_TYPE_GENERAL; id <= ID_CAM_TYPE_CHASING_CUT; ++id) {
        // The type is the id's distance from the first one: ID_CAM_TYPE_GENERAL is type 0 and the
        // next id type 1. The resource ids must stay consecutive and in the order of the types.
        const int type = int(id - ID_CAM_TYPE_GENERAL);
        OnCommand(id, [this, type] { OnSetCamType(type); });
        OnUpdate(id, [this, type](CCmdUI& ui) {
            HTREEITEM s = GetSelectedItem();
            const bool channel = !HasOlderCamRecords() && s && m_nodes.cam && GetParentItem(s) == m_nodes.cam;
            ui.Enable(channel);
            // The type is read only for a real channel node; elsewhere the item data is no channel
            // and the check mark is cleared.
            ui.SetCheck(channel && SysBlock().GetCamType(GetItemData(s), ModelValue("CamModelSuppert") == 2) == type);
        });
    }
    OnCommand(ID_CAM_ADD, [this] { OnAddCam(); });
    OnUpdate(ID_CAM_ADD, [](CCmdUI& ui) { ui.Enable(true); });
    OnCommand(ID_CAM_DELETE, [this] { OnDeleteCam(); });
    OnUpdate(ID_CAM_DELETE, [this](CCmdUI& ui) { ui.Enable(ModelValue("CamModelSuppert") == 2); });
}

void CWorkSpaceTreeCtrl::OnAddConfig()
{
    HTREEITEM s = GetSelectedItem();
    CProjTreeSysBlock sb = SysBlock();
    const Nodes& n = m_nodes;
    auto add = [this](HTREEITEM parent, UINT text) {
        // The item data -1 lies below the note base, so the new entry is not mistaken for a ladder
        // note.
        SetItemData(InsertItem(g_LoadString(text), 26, parent), -1);
        Expand(parent, TVE_EXPAND);
    };
    if (s && s == n.com1) {
        add(s, IDS_TREE_MODBUS);
        sb.SetFlag(CProjTreeSysBlock::nCom1ModbusFlag, true);
    } else if (s && s == n.com2) {
        add(s, IDS_TREE_MODBUS);
        sb.SetFlag(CProjTreeSysBlock::nCom2ModbusFlag, true);
    } else if (s && s == n.ethernet) {
        add(s, IDS_TREE_ETHERNET);
        sb.SetFlag(CProjTreeSysBlock::nEthernetCfgFlag, true);
    }
    if (CDataManageCenter* dc = m_pHost->GetDataCenter())
        dc->SetModifyFlag(1);
}

// Removes the selected entry together with its settings: the port's flag and link table, or the
// Ethernet flag and the Modbus TCP data. The parent is fetched before the deletion because the
// item's handle is no longer valid afterwards.
void CWorkSpaceTreeCtrl::OnDeleteConfig()
{
    HTREEITEM s = GetSelectedItem();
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
    } else if (s && p && p == n.ethernet) {
        DeleteItem(s);
        sb.SetFlag(CProjTreeSysBlock::nEthernetCfgFlag, false);
        sb.ResetModbusTcp();
    }
    if (CDataManageCenter* dc = m_pHost->GetDataCenter())
        dc->SetModifyFlag(1);
}

bool CWorkSpaceTreeCtrl::HasOlderCamRecords() const
{
    // The older eight-channel records have no type: their one editor opens whatever.
    return ModelValue("CamNumSupport") == 8 && ModelValue("CamModelSuppert") != 2;
}

void CWorkSpaceTreeCtrl::OnSetCamType(int type)
{
    HTREEITEM s = GetSelectedItem();
    CProjTreeSysBlock sb = SysBlock();
    if (!s || !m_nodes.cam || GetParentItem(s) != m_nodes.cam || !sb.IsValid() || HasOlderCamRecords())
        return;
    const bool dynamic = ModelValue("CamModelSuppert") == 2;
    // Choosing the type already set ends here, before the question, so the channel's data is not
    // cleared for nothing.
    if (sb.GetCamType(GetItemData(s), dynamic) == type)
        return;
    if (AfxMessageBox(IDS_CAM_TYPE_CHANGE_CLEARS, MB_YESNO) != IDYES)
        return;
    sb.SetCamType(GetItemData(s), dynamic, type);
    m_pHost->GetDataCenter()->SetModifyFlag(1);
}

void CWorkSpaceTreeCtrl::OnAddCam()
{
    CProjTreeSysBlock sb = SysBlock();
    if (!sb.IsValid())
        return;
    // A limit of 8 accepts the eighth channel and refuses the ninth. A model value of 0 refuses
    // even the first.
    if (sb.GetDynamicCamCount() >= ModelValue("CamNumSupport")) {
        Say(IDS_MAXIMUM_REACHED);
        return;
    }
    sb.AddDynamicCam();
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    RebuildCamChannels();
}

void CWorkSpaceTreeCtrl::OnDeleteCam()
{
    HTREEITEM s = GetSelectedItem();
    CProjTreeSysBlock sb = SysBlock();
    if (!s || !sb.IsValid() || GetParentItem(s) != m_nodes.cam)
        return;
    if (AfxMessageBox(g_FormatString(IDS_DELETE_FILE_NAMED, {GetItemText(s)}), MB_OKCANCEL, IDS_DELETE_FILE_NAMED) != IDOK)
        return;
    // The node's item data tells the system block which channel to remove, so it is read before
    // RebuildCamChannels renews the nodes.
    sb.RemoveDynamicCam(GetItemData(s));
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    RebuildCamChannels();
}
