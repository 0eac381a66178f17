/*
 * Builds the project tree, keeps it matched to the project's file records and turns a selected
 * node into a menu or an opened document or dialog. Build makes the fixed nodes and lets the
 * sections add theirs under the communication node; Refresh then gives nodes their file ids, adds
 * and removes program and monitor nodes and sorts the programs, so it has to follow Build. The
 * number stored with a node (file id, page, channel or note index) is what OpenSelected and
 * GetMenuId later act on, together with the handles in m_nodes. Commands pass through Offer, which
 * shares them between the tree and its sections.
 */
#include "app/projecttree/projecttree.h"
#include "app/projecttree/projecttreecfg.h"
#include "app/projecttree/projecttreehost.h"
#include "app/projecttree/projtreesection.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <climits>
#include <vector>

namespace {
// QString::compare ignoring case, without folding whole names: ASCII letters are compared at
// once, from the first other character on the names are compared as Qt does.
int CompareNamesNoCase(const QString& a, const QString& b)
{
    // Only the common length is walked; if no difference turns up there, the lengths decide at the
    // end.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Everything before i is already known to be equal, so comparing the remainders gives the
        // result for the whole names.
        if (x >= 0x80 || y >= 0x80)
            return QStringView(a).mid(i).compare(QStringView(b).mid(i), Qt::CaseInsensitive);
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return x < y ? -1 : 1;
    }
    // One name is the start of the other here, and the shorter goes first: "Init" comes before
    // "INIT2".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}  // namespace

void projtree::Say(UINT id, const QStringList& args)
{
    // Without arguments the text is shown as loaded and does not pass through the formatter. The
    // text's id goes to the box as well.
    AfxMessageBox(args.isEmpty() ? g_LoadString(id) : g_FormatString(id, args), MB_OK, id);
}

namespace {
using projtree::kNoteBase;
using projtree::Say;
}  // namespace

// The sections are made last, since they receive this tree by reference. Without a section set the
// list stays empty, and the tree works with its own nodes alone.
CWorkSpaceTreeCtrl::CWorkSpaceTreeCtrl(IProjTreeHost* host, const CProjTreeSections* sections) : m_pHost(host)
{
    RegisterCommands();
    RegisterConfigCommands();
    if (sections)
        m_sections = sections->Make(*this);
}

CWorkSpaceTreeCtrl::~CWorkSpaceTreeCtrl() = default;

// The first section that claims the item wins. Null, for no item or one no section owns, tells
// callers to treat the node as the tree's own.
CProjTreeSection* CWorkSpaceTreeCtrl::SectionOf(HTREEITEM item) const
{
    if (item)
        for (const auto& s : m_sections)
            if (s->Owns(item))
                return s.get();
    return nullptr;
}

// Offers a command in a fixed order and stops at the first taker: the section owning the selected
// node, the tree itself (passed as null), then the other sections. A command that several sections
// know therefore goes to the one the user is working in.
bool CWorkSpaceTreeCtrl::Offer(const std::function<bool(CCmdTarget*)>& take)
{
    CProjTreeSection* owner = SectionOf(GetSelectedItem());
    if (owner && take(owner))
        return true;
    if (take(nullptr))
        return true;
    // The owner was asked first and is passed over here, so no section is offered the same command
    // twice.
    for (const auto& s : m_sections)
        if (s.get() != owner && take(s.get()))
            return true;
    return false;
}

bool CWorkSpaceTreeCtrl::OnCmdMsg(UINT id)
{
    // Null stands for the tree's own command table. The base class method is named explicitly
    // because a plain OnCmdMsg call would enter Offer again and never end.
    return Offer([&](CCmdTarget* t) { return t ? t->OnCmdMsg(id) : CCmdTarget::OnCmdMsg(id); });
}

bool CWorkSpaceTreeCtrl::OnUpdateCmdUI(CCmdUI& ui)
{
    return Offer([&](CCmdTarget* t) { return t ? t->OnUpdateCmdUI(ui) : CCmdTarget::OnUpdateCmdUI(ui); });
}

void CWorkSpaceTreeCtrl::RefreshSectionEntries()
{
    BeginUpdate();
    for (const auto& s : m_sections)
        s->RefreshEntries();
    EndUpdate();
}

void CWorkSpaceTreeCtrl::Clear()
{
    // The sections drop what they remember of the tree before the items go, and m_nodes and
    // m_pRenaming are reset as well, so that no handle to a deleted item is kept.
    for (const auto& s : m_sections)
        s->Forget();
    m_nodes = Nodes();
    m_pRenaming = nullptr;
    DeleteAllItems();
}

// Reads a capability of the project's controller model as a signed 16-bit number: 65535 comes back
// as -1, which a test for "> 0" rejects but a plain truth test accepts. Without a data centre
// every capability reads 0.
int CWorkSpaceTreeCtrl::ModelValue(const char* key) const
{
    CDataManageCenter* dc = m_pHost->GetDataCenter();
    return dc ? qint16(dc->GetCapability(QString::fromLatin1(key))) : 0;
}

bool CWorkSpaceTreeCtrl::IsBusy() const
{
    return m_pHost->IsCommBusy() || m_pHost->IsOnlineModify() || m_pHost->IsMonitoring();
}

CProjTreeSysBlock CWorkSpaceTreeCtrl::SysBlock() const
{
    // Made afresh at each call from the data centre's current block, with a null pointer when
    // there is no data centre.
    CDataManageCenter* dc = m_pHost->GetDataCenter();
    return CProjTreeSysBlock(dc ? dc->GetSysBlockInfoPtr() : nullptr);
}

// ---- build and refresh ---------------------------------------------------------------------

void CWorkSpaceTreeCtrl::Build()
{
    // Starts from an empty tree, so all handles held from an earlier build are void afterwards.
    // Optional nodes the model lacks keep a null handle, which later comparisons must allow for.
    BeginUpdate();
    Clear();
    const CProjTreeSysBlock sb = SysBlock();
    Nodes& n = m_nodes;
    auto add = [this](HTREEITEM parent, UINT textId, int image) {
        HTREEITEM h = InsertItem(g_LoadString(textId), image, parent);
        // -1 marks a node with nothing of its own to open; Refresh or the code below replaces it
        // where a node stands for a document, page or channel.
        SetItemData(h, -1);
        return h;
    };
    auto addText = [this](HTREEITEM parent, const QString& text, int image) {
        HTREEITEM h = InsertItem(text, image, parent);
        SetItemData(h, -1);
        return h;
    };
    n.project = add(nullptr, IDS_TREE_PROJECT, 0);
    n.programs = add(n.project, IDS_TREE_PROGRAMS, 1);
    n.gvt = add(n.project, IDS_GLOBAL_VARIABLE_TABLE, 6);
    n.db = add(n.project, IDS_DATA_BLOCK, 21);
    n.sysBlock = add(n.project, IDS_SYSTEM_BLOCK, 11);
    // The order of these pages matters: Refresh numbers them by position and OpenSelected passes
    // that number to the system block dialog. The six fixed pages become 0 to 5, and the first
    // optional one the model supports becomes 6.
    for (UINT id : {IDS_TREE_RETENTION, IDS_TREE_OUTPUT_TABLE, IDS_TREE_TIME_SETTINGS, IDS_TREE_INPUT_FILTERS, IDS_TREE_INPUT_POINTS, IDS_TREE_ADVANCED})
        add(n.sysBlock, id, 9);
    if (ModelValue("IntPriSupport"))
        add(n.sysBlock, IDS_TREE_INTERRUPT_PRIORITIES, 9);
    if (ModelValue("CommModalSupport"))
        add(n.sysBlock, IDS_TREE_LEFT_MODULES, 9);
    if (ModelValue("MDIConfigSupport"))
        add(n.sysBlock, IDS_TREE_INVERTER, 9);
    if (ModelValue("ModListSupport")) {
        n.modList = add(n.project, IDS_EXPANSION_MODULES, 26);
        SetItemData(n.modList, kModListDocId);
    }
    // The capability is the number of cams. With fixed cams the label counts from 1 and the stored
    // channel from 0, so CAM1 carries channel 0; a model value of 2 takes its channels from the
    // system block instead.
    const int cams = ModelValue("CamNumSupport");
    if (cams > 0) {
        n.cam = add(n.project, IDS_ELECTRONIC_CAM, 14);
        if (ModelValue("CamModelSuppert") == 2) {
            RebuildCamChannels();
        } else {
            for (int i = 0; i < cams; ++i)
                SetItemData(InsertItem(QStringLiteral("CAM%1").arg(i + 1), 15, n.cam), i);
        }
    }
    n.crossFolder = add(n.project, IDS_TREE_XREF_TABLES, 12);
    n.crossRef = add(n.crossFolder, IDS_CROSS_REFERENCE_TABLE, 13);
    n.elemUsage = add(n.crossFolder, IDS_ELEMENT_USAGE_TABLE, 13);
    n.monitor = add(n.project, IDS_TREE_MONITOR_TABLES, 7);
    if (ModelValue("GraphicMonitor")) {
        n.trajFolder = add(n.project, IDS_TREE_TRAJECTORY_CHARTS, 10);
        n.traj = add(n.trajFolder, IDS_TRAJECTORY_CHART, 10);
        SetItemData(n.traj, kTrajectoryDocId);
    }
    n.wizard = add(n.project, IDS_TREE_WIZARDS, 20);
    for (const QString& guide : m_pHost->GetGuideNames())
        addText(n.wizard, guide, 22);
    n.comm = add(n.project, IDS_TREE_COMMUNICATION, 24);
    // The communication node's children in the order of their places: the tree's ports and the
    // sections' nodes between them.
    std::vector<std::pair<int, std::function<void()>>> comm;
    // Nothing is inserted yet: each entry is a place and a function, run after the sort. The
    // functions hold references to locals of this method, which is sound because they all run
    // before it returns.
    comm.emplace_back(projtree::kPlaceSerialPorts, [&] {
        n.com0 = add(n.comm, IDS_TREE_COM0, 25);
        n.com1 = add(n.comm, IDS_TREE_COM1, 25);
        if (sb.GetFlag(CProjTreeSysBlock::nCom1ModbusFlag))
            add(n.com1, IDS_TREE_MODBUS, 26);
        if (ModelValue("SelfHasCom2")) {
            n.com2 = add(n.comm, IDS_TREE_COM2, 25);
            if (sb.GetFlag(CProjTreeSysBlock::nCom2ModbusFlag))
                add(n.com2, IDS_TREE_MODBUS, 26);
        }
    });
    comm.emplace_back(projtree::kPlaceEthernet, [&] {
        if (ModelValue("EthernetSurport") || ModelValue("OnlySupportSlave")) {
            n.ethernet = addText(n.comm, QStringLiteral("EtherNet"), 30);
            if (sb.GetFlag(CProjTreeSysBlock::nEthernetCfgFlag))
                add(n.ethernet, IDS_TREE_ETHERNET, 26);
        }
    });
    // The section pointer is captured by value because the loop variable it comes from is gone
    // when the function runs.
    for (const auto& section : m_sections)
        comm.emplace_back(section->Place(), [&, s = section.get()] { s->Build(n.comm); });
    // A stable sort keeps entries of equal place in the order they were added, so the tree's own
    // ports come before a section with the same place.
    std::stable_sort(comm.begin(), comm.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [place, build] : comm)
        build();
    n.link = add(n.project, IDS_TREE_PLC_LINK, 25);
    n.linkSettings = add(n.link, IDS_TREE_LINK_SETTINGS, 25);
    Expand(n.project, TVE_EXPAND);
    Expand(n.comm, TVE_EXPAND);
    EndUpdate();
}

void CWorkSpaceTreeCtrl::RebuildCamChannels()
{
    if (!m_nodes.cam)
        return;
    // The channels are made again from the system block's present count rather than adjusted.
    // Label and stored channel both count from 0 here, unlike the fixed cams in Build.
    DeleteChildren(m_nodes.cam);
    const int count = SysBlock().GetDynamicCamCount();
    for (int i = 0; i < count; ++i)
        SetItemData(InsertItem(QStringLiteral("CAM%1").arg(i), 15, m_nodes.cam), i);
    Expand(m_nodes.cam, TVE_EXPAND);
}

int CWorkSpaceTreeCtrl::ProgramImage(const tagFileProp& r)
{
    // Protection is looked at before the kind, so a protected program shows the same image
    // whatever it is. -1 means no image: InsertProgramNode then adds no node, and the refreshes
    // leave the present image alone.
    if (r.bProtected)
        return 16;
    switch (r.nKind) {
    case emPOUMain: return 2;
    case emPOUSubroutine: return 3;
    case emPOUInterrupt: return 5;
    default: return -1;
    }
}

QHash<int, HTREEITEM> CWorkSpaceTreeCtrl::FileNodes() const
{
    // Maps the stored number to its node for the direct children of three parents; notes lie one
    // level deeper and stay out. Several nodes may share -1, and the first found is kept.
    QHash<int, HTREEITEM> nodes;
    for (HTREEITEM parent : {m_nodes.project, m_nodes.programs, m_nodes.monitor})
        for (HTREEITEM h : GetChildren(parent))
            if (!nodes.contains(GetItemData(h)))
                nodes.insert(GetItemData(h), h);
    return nodes;
}

void CWorkSpaceTreeCtrl::AppendNotes(HTREEITEM node, const tagFileProp& r)
{
    if (r.bProtected)
        return;
    // A note stores its index plus kNoteBase, which sets it apart from a file id; OpenSelected
    // subtracts the base to find the note again.
    for (qsizetype i = 0; i < r.arrNotes2.size(); ++i)
        SetItemData(InsertItem(r.arrNotes2[i].strText, 9, node), int(i) + kNoteBase);
}

void CWorkSpaceTreeCtrl::InsertProgramNode(const tagFileProp& r)
{
    const int image = ProgramImage(r);
    if (image < 0 || !m_nodes.programs)
        return;
    // Appended: the refresh sorts the programs afterwards.
    HTREEITEM h = InsertItem(r.strName, image, m_nodes.programs);
    SetItemData(h, r.nID);
    AppendNotes(h, r);
}

void CWorkSpaceTreeCtrl::RefreshFileNode(int fileId)
{
    tagFileProp r;
    // Brings one program's node up to date without the cost of a full refresh. A closed project or
    // an unknown id changes nothing.
    if (!m_pHost->IsProjectOpen() || !m_pHost->GetFile(fileId, r))
        return;
    const bool program = r.nType == emFileIL || r.nType == emFileLD || r.nType == emFileSFC;
    HTREEITEM node = nullptr;
    // For a file that is not a program the search starts at null and finds nothing, so the full
    // Refresh below deals with it, as it does for a program that has no node yet.
    for (HTREEITEM h = program && m_nodes.programs ? GetChildItem(m_nodes.programs) : nullptr; h && !node; h = GetNextSiblingItem(h))
        if (GetItemData(h) == fileId)
            node = h;
    if (!node) {
        Refresh();
        return;
    }
    BeginItemUpdate(node);
    SetItemText(node, r.strName);
    if (ProgramImage(r) >= 0)
        SetItemImage(node, ProgramImage(r));
    if (r.bProtected) {
        DeleteChildren(node);  // a protected program shows no notes
    } else {
        // The notes in place: a note that only moved changes no text, so the view stays as it is.
        HTREEITEM c = GetChildItem(node);
        // Nodes and notes are walked in step until either runs out. After that, c is the first
        // surplus node or i the first note without one, so at most one of the two steps below has
        // work.
        qsizetype i = 0;
        for (; c && i < r.arrNotes2.size(); ++i, c = GetNextSiblingItem(c)) {
            SetItemText(c, r.arrNotes2[i].strText);
            SetItemData(c, int(i) + kNoteBase);
        }
        // Deletes c and everything after it, which relies on the children being visited in order.
        // With five nodes and three notes, c is the fourth node: seen turns true there and stays
        // true for the fifth.
        if (c)
            DeleteChildrenIf(node, [extra = c, seen = false](HTREEITEM child) mutable {
                seen = seen || child == extra;
                return seen;
            });
        for (; i < r.arrNotes2.size(); ++i)
            SetItemData(InsertItem(r.arrNotes2[i].strText, 9, node), int(i) + kNoteBase);
    }
    EndItemUpdate();
}

void CWorkSpaceTreeCtrl::Refresh()
{
    // Needs a tree made by Build as well as an open project.
    if (!m_pHost->IsProjectOpen() || !m_nodes.project)
        return;
    BeginUpdate();
    const QString name = QFileInfo(m_pHost->GetProjectPath()).fileName();
    if (!name.isEmpty())
        SetItemText(m_nodes.project, name + u'(' + m_pHost->GetModelName() + u')');
    const QList<tagFileProp> files = m_pHost->GetFiles();
    // Every look-up below goes through these maps, so that a refresh stays linear in the number of
    // records (a project may hold thousands of programs).
    const QHash<int, HTREEITEM> nodes = FileNodes();
    // The map points into files, so that list must stay unchanged until the refresh ends.
    QHash<int, const tagFileProp*> records;
    records.reserve(files.size());
    for (const tagFileProp& r : files)
        records.insert(r.nID, &r);
    for (const tagFileProp& r : files) {
        switch (r.nType) {
        case emFileIL:
        case emFileLD:
        case emFileSFC: {
            HTREEITEM h = nodes.value(r.nID);
            if (!h) {
                InsertProgramNode(r);
                break;
            }
            SetItemText(h, r.strName);
            if (ProgramImage(r) >= 0)
                SetItemImage(h, ProgramImage(r));
            // Notes are touched just for the program named in m_nNoteFileId. Without
            // m_nNoteRebuild the existing nodes are only relabelled, none added or removed, so a
            // change in the number of notes needs the rebuild.
            if (r.nID == m_nNoteFileId) {
                if (m_nNoteRebuild || r.bProtected) {
                    DeleteChildren(h);
                    AppendNotes(h, r);
                } else {
                    HTREEITEM c = GetChildItem(h);
                    for (int i = 0; c && i < r.arrNotes2.size(); ++i, c = GetNextSiblingItem(c)) {
                        SetItemText(c, r.arrNotes2[i].strText);
                        SetItemData(c, i + kNoteBase);
                    }
                }
            } else if (r.bProtected) {
                DeleteChildren(h);   // a protected program shows no notes
            }
            break;
        }
        // These nodes exist since Build; the record merely gives them the file id that opening
        // them uses.
        case emFileGVT: SetItemData(m_nodes.gvt, r.nID); break;
        case emFileDB: SetItemData(m_nodes.db, r.nID); break;
        case emFileSysBlock: {
            // The stored number is the page's position under the node, not a file id.
            int page = 0;
            for (HTREEITEM h : GetChildren(m_nodes.sysBlock))
                SetItemData(h, page++);
            break;
        }
        case emFileElemMon:
            if (HTREEITEM h = nodes.value(r.nID)) {
                SetItemText(h, r.strName);
            } else if (m_nodes.monitor) {
                SetItemData(InsertItem(r.strName, 8, m_nodes.monitor), r.nID);
            }
            break;
        case emFileCrossRef: SetItemData(m_nodes.crossRef, r.nID); break;
        case emFileElemUsage: SetItemData(m_nodes.elemUsage, r.nID); break;
        default: break;
        }
    }
    // Nodes whose record went, then the programs in order: main program, subroutines, interrupt
    // routines, each by name ignoring case.
    for (HTREEITEM parent : {m_nodes.programs, m_nodes.monitor})
        if (parent)
            DeleteChildrenIf(parent, [&](HTREEITEM h) { return !records.contains(GetItemData(h)); });
    // The order is worked out once over the records; the nodes then take their record's place.
    // ASCII names (nearly all) are compared by their lower-case bytes.
    struct Place {
        const tagFileProp* r;
        QByteArray lower;  // empty unless the name is ASCII
    };
    std::vector<Place> order;
    order.reserve(std::size_t(files.size()));
    for (const tagFileProp& r : files) {
        Place p{&r, {}};
        // One character outside ASCII leaves lower empty, and the comparison then falls back to
        // CompareNamesNoCase.
        bool ascii = true;
        for (QChar c : r.strName)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            p.lower = r.strName.toLatin1().toLower();
        order.push_back(std::move(p));
    }
    // Kind decides first, then the name. For two ASCII names the byte comparison and
    // CompareNamesNoCase agree, which the sort needs because both are used in one list: "Init" and
    // "main" compare as "init" and "main" either way.
    std::stable_sort(order.begin(), order.end(), [](const Place& a, const Place& b) {
        if (a.r->nKind != b.r->nKind)
            return a.r->nKind < b.r->nKind;
        if (!a.lower.isEmpty() && !b.lower.isEmpty())
            return a.lower < b.lower;
        return CompareNamesNoCase(a.r->strName, b.r->strName) < 0;
    });
    // Ranks are given to all records, not just programs. The gaps this leaves among the programs
    // do no harm, as only the relative order counts.
    QHash<int, int> rank;
    rank.reserve(qsizetype(order.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        rank.insert(order[i].r->nID, int(i));
    // A node without a record (none are left) would go last.
    SortChildrenByKey(m_nodes.programs, [&](int id) { return rank.value(id, INT_MAX); });
    Expand(m_nodes.programs, TVE_EXPAND);
    // The request for a note update holds for one refresh and is cleared here.
    m_nNoteFileId = -1;
    m_nNoteRebuild = 0;
    EndUpdate();
}

// ---- menus and open dispatch ---------------------------------------------------------------

UINT CWorkSpaceTreeCtrl::GetMenuId() const
{
    // Returns 0 where no menu applies. The checks run from particular nodes to general ones, so
    // the file menu at the end is reached only by what nothing above has claimed.
    HTREEITEM s = GetSelectedItem();
    if (!s || !m_pHost->IsProjectOpen())
        return 0;
    const Nodes& n = m_nodes;
    HTREEITEM parent = GetParentItem(s);
    // The null test matters: a model without COM2 or Ethernet leaves those handles null, and a
    // node without a parent would otherwise match them.
    auto isPort = [&](HTREEITEM h) { return h && (h == n.com0 || h == n.com1 || h == n.com2 || h == n.ethernet); };
    if (s == n.project)
        return IDR_MENU_TREE_PROJECT;
    if (s == n.programs)
        return IDR_MENU_TREE_PROGRAMS;
    // Asked before the port checks, so a section's node gets its own section's menu.
    if (CProjTreeSection* section = SectionOf(s))
        return section->MenuId(s);
    if (isPort(s) || isPort(parent))
        return IDR_MENU_TREE_COMM;
    if (s == n.gvt || s == n.db || s == n.crossRef || s == n.elemUsage || s == n.traj || s == n.modList)
        return IDR_MENU_TREE_OPEN;
    if (s == n.cam)
        return ModelValue("CamModelSuppert") == 2 ? IDR_MENU_TREE_CAMS : IDR_MENU_TREE_OPEN;
    if (s == n.monitor)
        return IDR_MENU_TREE_MONITORS;
    if (s == n.crossFolder || s == n.sysBlock || s == n.trajFolder || s == n.wizard || s == n.link)
        return 0;
    if (parent && (parent == n.sysBlock || parent == n.wizard || parent == n.link))
        return IDR_MENU_TREE_OPEN;
    if (parent && parent == n.cam)
        return IDR_MENU_TREE_CAM_CHANNEL;
    tagFileProp r;
    // The type of the record behind the stored number tells a monitor table from the rest.
    if (m_pHost->GetFile(GetItemData(s), r) && r.nType == emFileElemMon)
        return IDR_MENU_TREE_MONITOR;
    return IDR_MENU_TREE_FILE;
}

UINT CWorkSpaceTreeCtrl::ContextMenuFor(HTREEITEM itemUnderPoint, bool hasPoint)
{
    if (!m_pHost->IsProjectOpen())
        return 0;
    // The menu is chosen from the selection, so the item under the pointer is selected first.
    // Without a point, or with none under it, the present selection stands.
    if (hasPoint && itemUnderPoint)
        SelectItem(itemUnderPoint);
    return GetMenuId();
}

bool CWorkSpaceTreeCtrl::DoubleClick(HTREEITEM item)
{
    if (!item)
        return true;
    SelectItem(item);
    // The count is taken before opening and compared afterwards; if it has not changed, no modal
    // dialog ran in between.
    const int dialogs = m_pHost->ModalDialogsRun();
    OpenSelected();
    // A document opened takes the keys; a dialog the node opened gave them back to the tree.
    if (m_pHost->ModalDialogsRun() == dialogs)
        m_pHost->FocusActiveChild();
    CProjTreeSection* section = SectionOf(item);
    // The result is true when the section wants the node's expansion left as it is; a double click
    // on no item gives true too.
    return section && section->KeepsExpansion(item);
}

bool CWorkSpaceTreeCtrl::EnterKey(HTREEITEM item)
{
    if (!item)
        return false;
    SelectItem(item);
    const int dialogs = m_pHost->ModalDialogsRun();
    // Unlike a double click, a node that opens nothing ends here with false, and the focus is not
    // moved.
    if (OpenSelected() == emOpenNothing)
        return false;
    if (m_pHost->ModalDialogsRun() == dialogs)
        m_pHost->FocusActiveChild();
    return true;
}

int CWorkSpaceTreeCtrl::OpenSelected()
{
    // Opens whatever the selected node stands for. The result names the kind of node acted on, not
    // success: a cancelled dialog or a file that failed to open gives the same value. Until the
    // null check further down, s may be null, hence the tests on it before that.
    HTREEITEM s = GetSelectedItem();
    const Nodes& n = m_nodes;
    HTREEITEM parent = GetParentItem(s);
    if (CProjTreeSection* section = SectionOf(s))
        return section->Open(s);
    if (s && s == n.traj) {
        m_pHost->OpenProjectFile(GetItemData(s), emFileTrajectory);
        return emOpenTrajectory;
    }
    if (s && s == n.modList) {
        // The instruction bar is brought up only when the module list did open.
        if (m_pHost->OpenProjectFile(GetItemData(s), emFileModList))
            m_pHost->ShowInstructionBar();
        return emOpenModuleList;
    }
    // Exactly four fixed cams share one settings sheet, opened from the folder node; other cam
    // folders fall through to the next case.
    if (s && s == n.cam && ModelValue("CamNumSupport") == 4 && ModelValue("CamModelSuppert") != 2) {
        m_pHost->OpenCamSettingsSheet();
        return emOpenCamSheet;
    }
    if (s && s == n.cam) {
        // The node itself opens nothing here; without channels under it, say how to add one.
        if (!ItemHasChildren(s))
            AfxMessageBox(g_DialogText(QStringLiteral("还没有凸轮配置。请在“%1”的右键菜单中选择“%2”。"))
                              .arg(GetItemText(s), g_PlainMenuText(g_LoadString(33192))),
                          MB_OK | MB_ICONINFORMATION);
        return emOpenNothing;
    }
    // The test on n.cam keeps a node without a parent from matching when the model has no cams and
    // both handles are null.
    if (s && parent == n.cam && n.cam) {
        m_pHost->OpenCamEditor(GetItemData(s));
        return emOpenCamEditor;
    }
    if (!s)
        return emOpenNothing;
    if (parent && parent == n.sysBlock) {
        // The stored number is the page index Refresh assigned.
        m_pHost->OpenSystemBlockDlg(GetItemData(s));
        return emOpenSysBlockPage;
    }
    if (s == n.sysBlock) {
        // The node of the sheet opens the sheet, at its first page.
        m_pHost->OpenSystemBlockDlg(0);
        return emOpenSysBlockPage;
    }
    if (s == n.linkSettings) {
        // The link may not be changed during communication, online modification or monitoring; the
        // user is told so instead.
        if (IsBusy())
            Say(IDS_COMM_LOCKED_ONLINE);
        else
            m_pHost->OnCommSettings();
        return emOpenLinkSettings;
    }
    if (parent && parent == n.wizard) {
        RunWizardEntry(s);
        return emOpenGuide;
    }
    CDataManageCenter* dc = m_pHost->GetDataCenter();
    // Marks the project as modified; the port and Modbus dialogs below call it only when they
    // report true.
    auto modified = [dc] {
        if (dc)
            dc->SetModifyFlag(1);
    };
    if (s == n.com0 || s == n.com1 || (n.com2 && s == n.com2)) {
        // The port number follows from the node: 0 for COM0, 1 for COM1, otherwise 2.
        if (m_pHost->RunCommPortDlg(s == n.com0 ? 0 : s == n.com1 ? 1 : 2))
            modified();
        return emOpenPort;
    }
    if (n.ethernet && s == n.ethernet) {
        if (m_pHost->RunEthernetDlg())
            modified();
        return emOpenPort;
    }
    if (parent && (parent == n.com1 || (n.com2 && parent == n.com2))) {
        if (m_pHost->RunModbusLinkDlg(parent == n.com1 ? 1 : 2))
            modified();
        return emOpenModbusLink;
    }
    if (parent && n.ethernet && parent == n.ethernet) {
        if (m_pHost->RunModbusTcpDlg())
            modified();
        return emOpenModbusTcp;
    }
    const int data = GetItemData(s);
    // From kNoteBase upwards the number is a note's, so file ids must stay below it. A node
    // holding kNoteBase + 2 is the third note of the program whose id its parent stores.
    if (data >= kNoteBase) {
        const int id = GetItemData(parent);
        tagFileProp r;
        const qsizetype note = data - kNoteBase;
        // The tree can be behind the record, so a note index past the present list opens nothing.
        if (parent && m_pHost->GetFile(id, r) && note < r.arrNotes2.size()) {
            // Read before the open: opening the program may bring its notes up to date.
            const int row = r.arrNotes2[note].nRow;
            if (m_pHost->OpenProjectFile(id, 0xFFFF))
                m_pHost->GotoLDRow(row);
        }
        return emOpenNote;
    }
    // What remains with a number is a file node; -1 is a plain folder or label.
    if (data != -1) {
        OpenFileNode(s);
        return emOpenFile;
    }
    return emOpenNothing;
}
