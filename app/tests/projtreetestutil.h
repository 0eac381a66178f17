/*
 * Lets a test drive the project tree and then check what it did from two places: the host's log
 * and the host's data centre. SetUp fills the host with ten records but builds nothing; UseModel
 * sets the model's capabilities and then builds and refreshes the tree, so it comes before any
 * lookup by path. From there Select and Enabled act on the tree, which turns to the host for
 * records, dialogs and documents. The host changes its list in memory, adds a line to the log for
 * many of the requests and sets the data centre's modify flag where a change would dirty the
 * project.
 */
#pragma once
// The project tree without the application: a host that keeps records in memory with a real data
// centre and logs every service the tree asked for, the model values of the five models, and a
// fixture that builds a tree (with the sections a test gives it) over them. Shared by the tree's
// tests and by the tests of the configuration modules' sections.
#include "app/projecttree/projecttree.h"
#include "app/projecttree/projecttreecfg.h"
#include "app/projecttree/projecttreehost.h"
#include "app/projecttree/projtreesection.h"
#include "app/tests/panetestutil.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include <QSet>
#include <gtest/gtest.h>

namespace projtreetest {

// The application as the tree sees it: records in memory, a real data centre, and a log of
// every service the tree asked for.
class CFakeHost : public IProjTreeHost {
public:
    QList<tagFileProp> files;
    CDataManageCenter dc;
    QStringList log;
    int maxSubs = 64, maxInts = 0;
    // Starts above the ids 1 to 10 that the fixture gives its own records, so an added file never
    // shares an id with them.
    int nextId = 100;
    bool comm = false, online = false, monitoring = false;
    bool dialogOk = true;
    QSet<int> openable;   // ids OpenProjectFile finds a document for (all when empty)

    // The pointer goes into the list itself, so it holds only until files is next added to or
    // removed from. With a duplicate id the first record wins.
    tagFileProp* Find(int id)
    {
        for (auto& f : files)
            if (f.nID == id)
                return &f;
        return nullptr;
    }
    // Set-up helper: it neither logs nor sets the modify flag, so records prepared by a test leave
    // no trace of their own. It does not check for an id already in use.
    void Add(int id, int type, int kind, const QString& name, bool prot = false, int number = -1)
    {
        tagFileProp r;
        r.nID = id, r.nType = type, r.nKind = kind, r.strName = name, r.bProtected = prot, r.nNumber = number;
        r.strPath = QStringLiteral("/p/POUS/%1").arg(name);
        files << r;
    }

    bool IsProjectOpen() override { return true; }
    QList<tagFileProp> GetFiles() override { return files; }
    // Hands out a copy; an unknown id returns false and leaves out untouched.
    bool GetFile(int id, tagFileProp& out) override
    {
        if (auto* f = Find(id)) {
            out = *f;
            return true;
        }
        return false;
    }
    QString GetProjectPath() override { return QStringLiteral("/p/Demo.tprj"); }
    QString GetModelName() override { return QStringLiteral("NX20"); }
    CDataManageCenter* GetDataCenter() override { return &dc; }
    QStringList GetGuideNames() override { return {QStringLiteral("PID向导")}; }
    bool IsCommBusy() override { return comm; }
    bool IsOnlineModify() override { return online; }
    bool IsMonitoring() override { return monitoring; }
    // Counts by kind, not by type: the fixture's records give 2 subroutines and 1 interrupt, and
    // MAIN is in neither count. The limits come from maxSubs and maxInts, which a test may set.
    void GetProgramCounts(int& subs, int& ints, int& ms, int& mi) override
    {
        subs = ints = 0;
        for (const auto& f : files) {
            subs += f.nKind == emPOUSubroutine;
            ints += f.nKind == emPOUInterrupt;
        }
        ms = maxSubs, mi = maxInts;
    }
    // A negative type is stored as emFileLD, but the log keeps the number as it was passed. The
    // first call in a test gives id 100 and the name NEW_100.
    int AddProjectFile(int kind, int type, bool) override
    {
        const int id = nextId++;
        Add(id, type < 0 ? emFileLD : type, kind, QStringLiteral("NEW_%1").arg(id));
        log << QStringLiteral("add %1 %2").arg(kind).arg(type);
        dc.SetModifyFlag(1);
        return id;
    }
    // An id that is not in the list removes nothing, yet the call is still logged and the modify
    // flag still set.
    void RemoveProjectFile(int id) override
    {
        files.removeIf([id](const tagFileProp& f) { return f.nID == id; });
        log << QStringLiteral("remove %1").arg(id);
        dc.SetModifyFlag(1);
    }
    // The request is logged before the answer is worked out, so a refused open shows in the log
    // too.
    bool OpenProjectFile(int id, int type) override
    {
        log << QStringLiteral("open %1 %2").arg(id).arg(type);
        return openable.isEmpty() || openable.contains(id);
    }
    bool SaveCurrentProject() override { log << "save"; return true; }
    bool SaveProjectAs() override { log << "saveas"; return true; }
    bool QuerySaveProject() override { return true; }
    void CloseProject() override { log << "close"; }
    bool SaveProjectFile() override { log << "saveprojectfile"; return true; }
    // Goes through UpdateFile with the mark set, so the record in memory changes and the project
    // becomes modified. It logs the same word as SaveProjectFile, so the log alone does not tell
    // the two apart.
    bool WriteFileRecord(const tagFileProp& r, tagFileFailure&) override
    {
        UpdateFile(r, true);
        log << "saveprojectfile";
        return true;
    }
    bool BeforeProjectFileWrite() override { return true; }
    void SetProjectModified() override { dc.SetModifyFlag(1); }
    QString GetFilePathByType(int) override { return {}; }
    // Same form as the path Add gives a record, so FileExists finds the built path of a name in
    // the list: MAIN gives /p/POUS/MAIN in both.
    QString BuildFilePath(const tagFileProp& r) override { return QStringLiteral("/p/POUS/%1").arg(r.strName); }
    // Replaces the whole record, path included, matched by id. An unknown id is dropped without a
    // new record, but mark still sets the modify flag.
    void UpdateFile(const tagFileProp& r, bool mark) override
    {
        if (auto* f = Find(r.nID))
            *f = r;
        if (mark)
            dc.SetModifyFlag(1);
    }
    void RefreshFilePath(int) override {}
    void SetPassword(const QString&) override { log << "password"; dc.SetModifyFlag(1); }
    void CrossRefRemove(const QString& n) override { log << "xref-remove " + n; }
    void CrossRefRename(const QString& a, const QString& b) override { log << "xref-rename " + a + " " + b; }
    // Only logs: the record keeps its old name and path until UpdateFile brings the new ones.
    bool RenameFile(const QString& a, const QString& b, QString&) override { log << "rename " + a + " " + b; return true; }
    // Looks through the paths of the records in memory, never on the disk, and the comparison is
    // case-sensitive.
    bool FileExists(const QString& p) override
    {
        for (const auto& f : files)
            if (f.strPath == p)
                return true;
        return false;
    }
    void ChangePlcType() override { log << "changeplc"; }
    void ResetProjectPane() override {}
    void RenameDocWindow(int id, const QString&) override { log << QStringLiteral("renamedoc %1").arg(id); }
    void CloseDocWindow(int id) override { log << QStringLiteral("closedoc %1").arg(id); }
    void GotoLDRow(int row) override { log << QStringLiteral("row %1").arg(row); }
    void SwapDocIds(int a, int b) override { log << QStringLiteral("swap %1 %2").arg(a).arg(b); }
    void RefreshDocWindows(int first, int last, int skip) override
    {
        log << QStringLiteral("refresh %1 %2 %3").arg(first).arg(last).arg(skip);
    }
    void OnCommSettings() override { log << "commsettings"; }
    void ShowInstructionBar() override { log << "instructionbar"; }
    void FocusActiveChild() override {}
    // The text is filled in even when dialogOk is false, so a caller that ignores the result is
    // caught using it. RunFilePropDlg does the same with the name.
    bool RunProjCryptDlg(QString& p) override { p = "x"; return dialogOk; }
    bool RunCryptDlg(const tagFileProp&) override { return dialogOk; }
    bool RunFilePropDlg(tagFileProp& r, bool) override { r.strName = "RENAMED"; return dialogOk; }
    void OpenSystemBlockDlg(int page) override { log << QStringLiteral("sysblock %1").arg(page); }
    bool RunCommPortDlg(int port) override { log << QStringLiteral("port %1").arg(port); return dialogOk; }
    bool RunEthernetDlg() override { log << "ethernet"; return dialogOk; }
    bool RunModbusLinkDlg(int port) override { log << QStringLiteral("modbus %1").arg(port); return dialogOk; }
    bool RunModbusTcpDlg() override { log << "modbustcp"; return dialogOk; }
    void OpenCamSettingsSheet() override { log << "camsheet"; }
    void OpenCamEditor(int ch) override { log << QStringLiteral("cam %1").arg(ch); }
    bool RunGuide(const QString& n) override { log << "guide " + n; return true; }
    bool ModifyGuide(const QString& n, const QString&, int) override { log << "modifyguide " + n; return true; }
};

// One model's name and the capabilities UseModel sets for it; a capability not listed stays
// cleared.
struct ModelValues {
    const char* name;
    std::vector<std::pair<const char*, int>> values;
};

// Model values as the five models' descriptions give them (those the tree reads).
inline const ModelValues kModels[] = {
    {"NX24", {}},
    {"NX20", {{"EthernetSurport", 1}}},
    {"NX46", {{"CamNumSupport", 4}, {"CamModelSuppert", 1}, {"ModListSupport", 1}}},
    {"NX60", {{"CamNumSupport", 32}, {"CamModelSuppert", 2}, {"EthernetSurport", 1}, {"MotionSupport", 1},
              {"SelfHasCom2", 1}, {"CanOnMain", 2}, {"GraphicMonitor", 1}}},
    // A test model with the eight older cam records (no shipped model has them).
    {"OLDCAM8", {{"CamNumSupport", 8}, {"CamModelSuppert", 1}}},
};

class ProjectTreeFixture : public ::testing::Test {
protected:
    // A tree with the sections of these factories (none by default).
    explicit ProjectTreeFixture(CProjTreeSections made = {}) : sections(std::move(made)) {}
    void SetUp() override
    {
        panetest::LoadChineseStrings();
        // SBR_2 comes before SBR_1 here and has the lower id, so a test can tell an order by name
        // from an order by id or by insertion.
        host.Add(1, emFileLD, emPOUMain, "MAIN");
        host.Add(2, emFileGVT, emPOUNone, "GVT");
        host.Add(3, emFileDB, emPOUNone, "DB");
        host.Add(4, emFileSysBlock, emPOUNone, "SYS");
        host.Add(5, emFileElemMon, emPOUNone, "MON_1");
        host.Add(6, emFileCrossRef, emPOUNone, "XREF");
        host.Add(7, emFileElemUsage, emPOUNone, "USAGE");
        host.Add(8, emFileLD, emPOUSubroutine, "SBR_2");
        host.Add(9, emFileLD, emPOUSubroutine, "SBR_1");
        host.Add(10, emFileLD, emPOUInterrupt, "INT_1");
        // files[0] is MAIN because it was added first; moving its Add call would give the notes to
        // another record.
        host.files[0].arrNotes2 = {{4, "note A"}, {9, "note B"}};
    }
    void TearDown() override { g_SetStringTables({}, {}); }
    // Clears first so that nothing of an earlier model remains when a test switches models. A name
    // missing from kModels therefore acts like NX24, with no capability set. The host's
    // GetModelName stays NX20 whatever is chosen here.
    void UseModel(const char* name)
    {
        host.dc.ClearCapabilities();
        for (const auto& m : kModels)
            if (QLatin1String(m.name) == QLatin1String(name))
                for (const auto& [k, v] : m.values)
                    host.dc.SetCapability(QString::fromLatin1(k), v);
        tree.Build();
        tree.Refresh();
    }
    HTREEITEM Node(const QString& path) { return tree.FindItemByPath(path); }
    QStringList Children(HTREEITEM h)
    {
        QStringList out;
        for (HTREEITEM c : tree.GetChildren(h))
            out << tree.GetItemText(c);
        return out;
    }
    // Asks the tree as the command routing would. For an id the tree does not handle, the answer
    // is the default of a fresh CCmdUI.
    bool Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        tree.OnUpdateCmdUI(ui);
        return ui.m_bEnabled;
    }
    // A failed ASSERT leaves only this function; the calling test runs on with the old selection.
    void Select(const QString& path)
    {
        HTREEITEM h = Node(path);
        ASSERT_NE(h, nullptr) << path.toStdString();
        tree.SelectItem(h);
    }

    // The order of these members matters: tree takes the addresses of host and sections, so both
    // are declared before it and destroyed after it.
    CFakeHost host;
    CProjTreeSections sections;
    CWorkSpaceTreeCtrl tree{&host, &sections};
    CScopedScriptedPrompt prompt;
};

// Joins the file name of the host's project path and its model name. Both are fixed in CFakeHost,
// so the text holds under every UseModel.
inline const QString P = QStringLiteral("Demo.tprj(NX20)");

}  // namespace projtreetest
