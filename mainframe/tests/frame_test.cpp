/*
 * Tests of the application's main frame, from its settings up to whole commands. The plain tests
 * call free functions on objects they build themselves, such as a CResourceCenter of their own or
 * a tagFrameState. The FrameFixture tests begin with StartApp and then drive the frame as a user
 * would, mostly by routing command ids through its router. Answers to message boxes and dialogs
 * are set up before the command that raises them, because the question is asked while the command
 * is still running. Results are read from the frame, the stored settings, the recording documents
 * and the list of prompts. Registry values and the program folder are shared state and must be set
 * before the code that reads them.
 */
#include "frametestutil.h"
#include "app/project/languagelist.h"
#include "extlib/queryer/queryer.h"
#include "app/dialogs/optionsdlg.h"
#include "app/panes/smallcontrols.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/framerules.h"
#include "mainframe/framesettings.h"
#include "resources/quillet_ids.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/menuresource.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <set>
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "mainframe/findsheet.h"
#include <QLineEdit>

using namespace frametest;

namespace {
// Asks the queryer for the model libraries under the configuration path and returns the path of
// the first whose name equals the model exactly. An unknown model gives an empty string, which the
// caller asserts against before it relies on the path.
QString ModelLibrary(const QString& model)
{
    IQueryerCreater creater;
    QList<tagGcmLib> libs;
    creater.SupportedQuery(g_fGetConfigPath(), libs, 2);
    for (const tagGcmLib& l : libs)
        if (l.strName == model)
            return l.strPath;
    return {};
}

// Fixed inputs for the defaults, so the expected font, model and folder do not depend on the
// machine. The chinese flag is left at its own default; the first settings test turns it off to
// get the other font.
tagDefaultContext Context()
{
    tagDefaultContext ctx;
    ctx.fontFace = QStringLiteral("宋体");
    ctx.defaultModel = QStringLiteral("NX20");
    ctx.documentsFolder = QStringLiteral("/home/user/Documents");
    return ctx;
}

// Walks the menu tree depth first. Only Command nodes give an id, but the children of every node
// are visited, so commands in nested popups are found too. The set merges an id that occurs in
// several menus.
void CollectIds(const CMenuNode& n, std::set<UINT>& ids)
{
    if (n.type == CMenuNode::Command)
        ids.insert(n.id);
    for (const CMenuNode& c : n.items)
        CollectIds(c, ids);
}
}

// ---- Settings ------------------------------------------------------------------------------

TEST(FrameSettings, FirstStartWritesEveryDefault)
{
    // The store starts empty, so each default counts as missing and has to be written.
    CResourceCenter store;
    const QStringList written = g_EnsureDefaultSettings(store, Context());
    // The expected count comes from the default table itself, so a new default needs no change
    // here. The next check pins the first key, and with it the start of the order in which keys
    // are reported.
    EXPECT_EQ(written.size(), int(g_DefaultSettings(Context()).size()));
    EXPECT_EQ(written.first(), QStringLiteral("bLineNumber"));
    EXPECT_EQ(store.GetInt("nZoomScale"), 100);
    EXPECT_EQ(store.GetInt("clrLDWatchElem"), 0xFF8000);
    EXPECT_EQ(store.GetInt("FindDlgPos_X"), 0xFFFF);
    EXPECT_EQ(store.GetInt("EPMIP"), 0x0A01A8C0);
    EXPECT_EQ(store.GetInt("bShowRetJumpDlg"), 1);
    // The model and the project path come out of the context passed in, not out of constants in
    // the table.
    EXPECT_EQ(store.GetString("DefaultPLCModel"), QStringLiteral("NX20"));
    EXPECT_EQ(store.GetString("RecentProjPath"), QStringLiteral("/home/user/Documents"));
    tagLogFontW font;
    // An assertion, because the font fields below mean nothing if the bytes could not be read back
    // as a font record.
    ASSERT_TRUE(tagLogFontW::FromBytes(store.GetBinary("LDFontText"), font));
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfCharSet, 134);
    EXPECT_EQ(font.lfPitchAndFamily, 0x20);
    EXPECT_EQ(font.FaceName(), QStringLiteral("宋体"));
    // The chart font and the ladder font start as the same record, byte for byte.
    EXPECT_EQ(store.GetBinary("SFC_FONT"), store.GetBinary("LDFontText"));
    EXPECT_EQ(store.GetBinary("CommunicaterConfig").size(), 36);
    // A second start writes nothing.
    EXPECT_TRUE(g_EnsureDefaultSettings(store, Context()).isEmpty());

    // Only the language differs from the first context. The font record is built directly here,
    // without a store, and the height goes from -12 to -10 and the character set from 134 to 1.
    tagDefaultContext en = Context();
    en.chinese = false;
    ASSERT_TRUE(tagLogFontW::FromBytes(g_DefaultLogFont(en).ToBytes(), font));
    EXPECT_EQ(font.lfHeight, -10);
    EXPECT_EQ(font.lfCharSet, 1);
}

// A stored value is judged by its type, and a binary record also by its size. A value that fails
// is replaced by the default, not converted: the text "150" ends as the number 100, not 150.
TEST(FrameSettings, WrongTypedValuesAreRewrittenAndRightOnesKept)
{
    CResourceCenter store;
    store.SetString("nZoomScale", "150");              // number stored as text
    store.SetInt("DefaultPLCModel", 3);                 // text stored as number
    store.SetBinary("LDFontText", QByteArray(40, 'x')); // record of the wrong size
    // One byte short of the 36 that a first start writes, which is enough for the record to be
    // replaced.
    store.SetBinary("CommunicaterConfig", QByteArray(35, 0));
    store.SetInt("SFCOneGridWidth", 90);                // right type: kept
    store.SetString("DefaultExportPath", "/exports");
    const QStringList written = g_EnsureDefaultSettings(store, Context());
    // Looks for single keys instead of comparing the whole list, because the store lacks most
    // other settings and those are written in the same call.
    for (const char* key : {"nZoomScale", "DefaultPLCModel", "LDFontText", "CommunicaterConfig"})
        EXPECT_TRUE(written.contains(QLatin1String(key))) << key;
    EXPECT_FALSE(written.contains("SFCOneGridWidth"));
    EXPECT_EQ(store.GetInt("nZoomScale"), 100);
    EXPECT_EQ(store.GetString("DefaultPLCModel"), QStringLiteral("NX20"));
    // 92 bytes is the full font record; the 40 bytes stored above were replaced, not padded.
    EXPECT_EQ(store.GetBinary("LDFontText").size(), 92);
    EXPECT_EQ(store.GetInt("SFCOneGridWidth"), 90);
    EXPECT_EQ(store.GetString("DefaultExportPath"), QStringLiteral("/exports"));
}

// The installation's first model fills a missing or wrongly typed model setting; a stored model
// stays, and so does everything else a first start wrote.
TEST(FrameSettings, TheCurrentDefaultsFindTheModelOnlyWhereItIsMissing)
{
    // The program folder is global and is cleared again at the end of the test. Only EXPECT checks
    // stand in between, so a failed check does not return early and leave the folder set for later
    // tests.
    g_SetProgramFolder(g_TestBinDir());  // the built model libraries
    const QString first = g_CurrentDefaultContext().defaultModel;
    EXPECT_FALSE(first.isEmpty());
    // With false the context is built without a model, even though the libraries are there to be
    // found.
    EXPECT_TRUE(g_CurrentDefaultContext(false).defaultModel.isEmpty());
    // The invalid QVariant stands for a store without the key, the 3 for a key of the wrong type.
    // Each pass gets a store of its own, and both must end with the first installed model.
    for (const QVariant& stored : {QVariant(), QVariant(3)}) {
        CResourceCenter store;
        if (stored.isValid())
            store.SetInt("DefaultPLCModel", stored.toInt());
        EXPECT_TRUE(g_EnsureCurrentDefaultSettings(store).contains("DefaultPLCModel"));
        EXPECT_EQ(store.GetString("DefaultPLCModel"), first);
    }
    CResourceCenter store;
    g_EnsureCurrentDefaultSettings(store);
    // Any text has the right type, so this name stays although it differs from the model the first
    // call wrote. The second call must then report nothing written at all.
    store.SetString("DefaultPLCModel", "NX99");
    EXPECT_TRUE(g_EnsureCurrentDefaultSettings(store).isEmpty());
    EXPECT_EQ(store.GetString("DefaultPLCModel"), QStringLiteral("NX99"));
    g_SetProgramFolder({});
}

// The registry is filled before StartApp because the start is what reads it. The interface is
// first set to Ethernet, so finding serial afterwards proves that the stored mode was applied and
// not that serial happened to be in force already.
TEST_F(FrameFixture, StartAppliesTheStoredLinkAndTurnsSymbolsOff)
{
    CRegistry::SetDword(CRegistry::ResourceKey(), "PlcConnMode", 3);
    CRegistry::SetDword(CRegistry::ResourceKey(), "bShowSymbol", 1);
    CRegistry::SetString(CRegistry::ResourceKey(), "nZoomScale", "abc");
    CCommunicater::SetInterface(emInterfaceEthernet);
    StartApp();
    EXPECT_EQ(CCommunicater::GetInterface(), emInterfaceSerial);
    EXPECT_EQ(frame->GetInterface(), emInterfaceSerial);
    EXPECT_EQ(CCommunicater::GetProtocal(), emProtocalProgramPort);
    CResourceCenter* store = CResourceCenter::Instance();
    // The fallback of -1 tells a missing key from a stored 0. The value was 1 before the start, so
    // the 0 must have been written by it.
    EXPECT_EQ(store->GetInt("bShowSymbol", -1), 0);
    EXPECT_EQ(store->GetInt("nZoomScale", -1), 100);
    // The table is used only for its keys: whatever the start found in the registry, afterwards no
    // default may be absent.
    for (const tagDefaultSetting& s : g_DefaultSettings(g_CurrentDefaultContext()))
        EXPECT_TRUE(store->Contains(s.key)) << s.key.toStdString();
    EXPECT_EQ(frame->GetGDIItems()->GetItem(9).width, 3);
    EXPECT_EQ(frame->GetGDIItems()->GetItem(26).color, QColor(240, 240, 240));
}

// ---- Layout --------------------------------------------------------------------------------

TEST_F(FrameFixture, BarsPanesAndStatusPanesAreInPlace)
{
    StartApp();
    // Each pair holds a toolbar id and whether the bar is showing after a start. Two of the seven
    // start hidden, and the tools menu test relies on 33016 being one of them.
    const std::pair<UINT, bool> bars[] = {{59392, true}, {32959, false}, {32854, true}, {32972, true},
                                          {32917, true}, {33011, true},  {33016, false}};
    for (auto [id, shown] : bars) {
        QToolBar* bar = frame->GetToolBar(id);
        ASSERT_TRUE(bar) << id;
        // isHidden tells whether the bar itself was hidden, so the check holds whether or not the
        // frame is on screen. isVisible would also depend on the parent windows.
        EXPECT_EQ(!bar->isHidden(), shown) << id;
        EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
    }
    EXPECT_EQ(frame->GetToolBar(59392)->windowTitle(), QStringLiteral("标准工具栏"));
    EXPECT_TRUE(frame->GetZoomCombo());
    const std::tuple<UINT, const char*, Qt::DockWidgetArea> panes[] = {
        {33037, "指令树", Qt::RightDockWidgetArea}, {32803, "工程管理器", Qt::LeftDockWidgetArea},
        {32804, "信息输出窗口", Qt::BottomDockWidgetArea}};
    // Caption and docking side are checked together for each pane. The assertion comes first
    // because both later checks use the pointer.
    for (auto [id, caption, area] : panes) {
        QDockWidget* pane = frame->GetPane(id);
        ASSERT_TRUE(pane) << id;
        EXPECT_EQ(pane->windowTitle(), QString::fromUtf8(caption));
        EXPECT_EQ(frame->dockWidgetArea(pane), area);
    }
    const std::pair<UINT, int> widths[] = {{62854, 120}, {62752, 80}, {64347, 80}, {64348, 110},
                                           {64349, 70},  {59140, 40}, {59139, 120}};
    // The monitoring panes grow to their longest text with its state picture; none is narrower
    // than the width the frame gives it.
    for (auto [id, w] : widths) {
        ASSERT_TRUE(frame->GetStatusPane(id)) << id;
        EXPECT_GE(frame->GetStatusPane(id)->width(), w) << id;
    }
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tessaly Quillet"));
    // The fault pane follows monitoring; the insert pane tells the mode.
    frame->UpdateCommandUI();
    // No monitoring runs yet, so the fault pane must be disabled. The panes show their state as of
    // the last UpdateCommandUI, which is why it is called again after each change of state below.
    EXPECT_FALSE(frame->GetStatusPane(64349)->isEnabled());
    EXPECT_EQ(frame->GetStatusPane(59140)->text(), QStringLiteral("改写")) << "the ladder starts in overwrite mode";
    // Monitoring is switched on by setting the counter directly, so no link to a controller is
    // needed to see the panes react.
    frame->m_nMonitoring = 1;
    frame->ToggleInsertMode(TRUE);
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->GetStatusPane(64349)->isEnabled());
    EXPECT_EQ(frame->GetStatusPane(59140)->text(), QStringLiteral("插入"));
}

// ---- Command table -------------------------------------------------------------------------

TEST(FrameRules, EnableRulesOverStateTuples)
{
    // Sets the four fields that most cases vary; all others keep the defaults of tagFrameState.
    // States that need more are built below by copying one of these and changing a few fields.
    auto state = [](bool project, bool monitoring, bool online, int task) {
        tagFrameState s;
        s.projectOpen = project;
        s.monitoring = monitoring;
        s.onlineModify = online;
        s.pendingTask = task;
        return s;
    };
    // One row of the table: a state, a command and the expected outcome. The what text is printed
    // on failure, since the ids alone say little.
    struct Case {
        const char* what;
        tagFrameState s;
        UINT id;
        bool enabled;
        int check;  // -1: not set
    };
    tagFrameState inverter = state(true, false, false, 0);
    inverter.menuEVCUPRG = 1;
    tagFrameState ethernet = state(false, false, false, 0);
    ethernet.interfaceType = 1;
    tagFrameState qel = state(true, false, false, 0);
    qel.supportVarn = 1;
    // The base for the document cases: an open, unprotected ladder document with a path. The
    // states copied from it differ in few fields, so a changed result points at those fields.
    tagFrameState ld = state(true, false, false, 0);
    ld.activeChild = ld.activeDoc = ld.unprotected = true;
    ld.activeDocType = 1;
    ld.activeViewKind = emViewLadder;
    ld.activeDocHasPath = true;
    // Differs from ld in one flag only. It shows that compiling stays possible for a ladder inside
    // a chart, while conversion to IL and closing the others do not.
    tagFrameState ldInSfc = ld;
    ldInSfc.hostedBySFC = true;
    tagFrameState gvt = ld;
    gvt.activeDocType = 3;
    gvt.activeViewKind = emViewOther;
    gvt.activePOUKind = 3;
    // Built from the table state, so it keeps the other kind of view; only the document type and
    // the POU kind change to 0. That difference alone turns the conversion to SFC from off to on.
    tagFrameState mainProgram = gvt;
    mainProgram.activeDocType = 0;
    mainProgram.activePOUKind = 0;
    tagFrameState monitoringLd = ld;
    monitoringLd.monitoring = true;
    tagFrameState monitoringIl = mainProgram;
    monitoringIl.monitoring = true;
    // Cases often come in pairs that differ in one condition. Command 32882, the download, is off
    // while monitoring but on when online modification is active as well, and a pending task turns
    // it off again. Where a command also carries a check mark, the mark is tested apart from the
    // enabling: the monitor command stays checked with a task pending although it is disabled.
    const Case cases[] = {
        {"no project: download off", state(false, false, false, 0), 32882, false, -1},
        {"no project: upload on", state(false, false, false, 0), 32881, true, -1},
        {"no project: PLC info on", state(false, true, false, 3), 32889, true, -1},
        {"no project: clock on", state(false, false, false, 0), 32890, true, -1},
        {"no project: power calculator on", state(false, false, false, 0), 33103, true, -1},
        {"no project: Qel off", state(false, false, false, 0), 33119, false, -1},
        {"no project: save off", state(false, false, false, 0), 32861, false, -1},
        {"no project: new on", state(false, false, false, 0), 32858, true, -1},
        {"online modify: download on while monitoring", state(true, true, true, 0), 32882, true, -1},
        {"online modify: upload off", state(true, true, true, 0), 32881, false, -1},
        {"monitoring: download off", state(true, true, false, 0), 32882, false, -1},
        {"task: download off", state(true, false, false, 2), 32882, false, -1},
        {"inverter model: clock off", inverter, 32890, false, -1},
        {"inverter model: power off", inverter, 33103, false, -1},
        {"inverter model: inverter info on", inverter, 33118, true, -1},
        {"plain model: inverter clear off", state(true, false, false, 0), 33116, false, -1},
        {"Qel model", qel, 33119, true, -1},
        {"task: exit off", state(true, false, false, 1), 57665, false, -1},
        {"monitoring: exit on", state(true, true, false, 0), 57665, true, -1},
        {"monitor: checked while monitoring", state(true, true, false, 0), 32893, true, 1},
        {"monitor: off with a task", state(true, true, false, 1), 32893, false, 1},
        {"monitor: off without project", state(false, false, false, 0), 32893, false, 0},
        {"change type: off in online modify", state(true, false, true, 0), 33104, false, -1},
        {"change type: on", state(true, false, false, 0), 33104, true, -1},
        {"import programs: on with task", state(true, false, false, 1), 33031, true, -1},
        {"modem on serial", state(false, false, false, 0), 33088, true, -1},
        {"modem off on Ethernet", ethernet, 33088, false, -1},
        {"compile LD", ld, 32992, true, -1},
        {"compile: ladder of an SFC chart on (its chart compiles)", ldInSfc, 32992, true, -1},
        {"compile: table off", gvt, 32992, false, -1},
        {"compile all: monitoring off", monitoringLd, 32993, false, -1},
        {"online modify: LD on", ld, 32899, true, 0},
        {"online modify: table off", gvt, 32899, false, 0},
        {"convert LD: checked on LD", ld, 32868, true, 1},
        {"convert IL from LD", ld, 32867, true, 0},
        {"convert IL: ladder of an SFC chart off", ldInSfc, 32867, false, 0},
        {"convert SFC: only main programs", gvt, 32869, false, 0},
        {"convert SFC from the main program", mainProgram, 32869, true, 0},
        {"convert LD from IL: monitoring off", monitoringIl, 32868, false, 0},
        {"convert LD from IL", mainProgram, 32868, true, 0},
        {"close others: ladder of an SFC chart off", ldInSfc, 33015, false, -1},
        {"close others", ld, 33015, true, -1},
        {"open folder", ld, 33217, true, -1},
        {"open folder: no child", state(true, false, false, 0), 33217, false, -1},
        {"zoom combo on LD", ld, 32997, true, -1},
        {"zoom combo off on a table", gvt, 32997, false, -1},
        {"find: unprotected", ld, 57636, true, -1},
        {"find: no child", state(true, false, false, 0), 57636, false, -1},
        {"zoom 100% checked", ld, 32876, true, 1},
        {"zoom 150% unchecked", ld, 32878, true, 0},
        {"zoom: no child leaves the item", state(true, false, false, 0), 32876, true, -1},
        {"fault pane while monitoring", state(true, true, false, 0), 64349, true, -1},
        {"fault pane off", state(true, false, false, 0), 64349, false, -1},
        {"data block from RAM: monitoring off", state(true, true, false, 0), 33024, false, -1},
    };
    for (const Case& c : cases) {
        // The rule is taken from the command table by id, so a case covers both the table's choice
        // of rule and the rule itself. An id that is not in the table stops the test before the
        // pointer is used.
        const tagFrameCommand* cmd = g_FindFrameCommand(c.id);
        ASSERT_TRUE(cmd) << c.what;
        // A fresh object for each case keeps results from carrying over. The check is set to -1
        // beforehand, so a rule that does not touch it can be told from one that clears it to 0.
        CCmdUI ui;
        ui.m_nID = c.id;
        ui.m_nCheck = -1;
        g_ApplyFrameRule(cmd->rule, c.s, ui);
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.what;
        EXPECT_EQ(ui.m_nCheck, c.check) << c.what;
    }
    // Insert toggle leaves other views' items as they are.
    CCmdUI ui;
    // One object serves both calls, so the table state goes first, while the handled flag is still
    // unset; the ladder state then has to set it.
    ui.m_nID = 33098;
    g_ApplyFrameRule(EFrameRule::InsertToggle, gvt, ui);
    EXPECT_FALSE(ui.m_bHandled);
    g_ApplyFrameRule(EFrameRule::InsertToggle, ld, ui);
    EXPECT_TRUE(ui.m_bHandled);
    // The insert/overwrite pane names the mode of the text views and stays empty over a chart.
    tagFrameState chart = ld;
    chart.activeDocType = 2;
    chart.activeViewKind = emViewChart;
    // Text and enabling are separate results. The ladder gives a text and an enabled pane, the
    // chart an empty text and a disabled pane, and the table a text in a disabled pane.
    for (const auto& [s, shown] : {std::pair{ld, true}, std::pair{chart, false}, std::pair{gvt, true}}) {
        CCmdUI pane;
        pane.m_nID = ID_INDICATOR_OVR;
        g_ApplyFrameRule(EFrameRule::InsertPane, s, pane);
        EXPECT_EQ(pane.m_strText, shown ? g_LoadString(s.insertMode ? IDS_INSERT : IDS_OVERWRITE) : QString()) << s.activeDocType;
        EXPECT_EQ(pane.m_bEnabled, s.activeViewKind == emViewLadder) << s.activeDocType;
    }
}

// Checks routing only, without running anything: IsHandled is asked for each id found in the
// menus, the command table and four toolbars. An id that belongs to a document must be listed as
// an exemption, or the test fails for it.
TEST_F(FrameFixture, EveryMenuAndToolbarCommandReachesAHandler)
{
    StartApp();
    CMenuResource menus;
    ASSERT_TRUE(menus.LoadLanguage(QStringLiteral("quillet"), 2052)) << menus.ErrorText().toStdString();
    // The popups that belong to the editors are offered to the views first; the rest is the frame's.
    const QStringList editorPopups = {"编辑(&E)", "梯形图(&L)", "顺序功能图(&S)", "交叉引用表(&C)", "全局变量表(&G)", "元件监控表(&M)"};
    // Popups are told apart by their exact caption, including the accelerator letter. If an editor
    // popup is renamed in the menu resource but not in the list above, its commands land in this
    // set and are expected to be the frame's.
    std::set<UINT> frameIds;
    for (const CMenuNode& m : menus.Menus())
        for (const CMenuNode& popup : m.items)
            if (!editorPopups.contains(popup.text))
                CollectIds(popup, frameIds);
    // Document commands of the File and Debug popups (save file, print, watch commands).
    const std::set<UINT> documentIds = {57603, 57609, 57607, 57606, 32966, 32895, 32896, 32897, 32898, 33123, 33124, 33125, 33020};
    for (UINT id : frameIds)
        if (!documentIds.count(id)) {
            EXPECT_TRUE(frame->Router().IsHandled(id)) << id;
        }
    // The other direction: each entry of the command table needs a handler, even if no menu shows
    // it. No exemptions apply here.
    for (const tagFrameCommand& c : g_FrameCommandTable())
        EXPECT_TRUE(frame->Router().IsHandled(c.id)) << c.id;
    // Toolbar buttons of the frame's own bars.
    for (UINT bar : {59392u, 32854u, 32972u, 33016u})
        for (QAction* a : frame->GetToolBar(bar)->actions()) {
            // Actions that carry no command have the id 0 and are skipped. The second list of
            // exemptions holds ids that sit on these bars but are not asked of the frame.
            const UINT id = CCommandActions::CommandId(a);
            if (id && !documentIds.count(id) && !QList<UINT>{57635, 57634, 57637, 57643, 57644, 57632, 57603, 33149}.contains(id)) {
                EXPECT_TRUE(frame->Router().IsHandled(id)) << "toolbar " << bar << " button " << id;
            }
        }
    // Both languages hold the same menus.
    CMenuResource en;
    if (en.Load(QDir::cleanPath(g_SourcePath(QStringLiteral("mainframe/menus/1033.txt"))))) {
        // The counts have to agree before the loop, because it reads both lists with the same
        // index.
        ASSERT_EQ(en.Menus().size(), menus.Menus().size());
        for (size_t i = 0; i < en.Menus().size(); ++i)
            EXPECT_TRUE(g_CompareMenus(en.Menus()[i], menus.Menus()[i])) << en.Menus()[i].id;
    } else {
        // Without this a menu file that cannot be loaded would skip the comparison and the test
        // would still pass.
        ADD_FAILURE() << en.ErrorText().toStdString();
    }
}

TEST_F(FrameFixture, FrameCommandsOfTheToolsAndViewMenus)
{
    StartApp();
    // Clearing the remembered passwords is the frame's own, after its question.
    g_RememberedPassword(emDownloadPassword) = {true, QStringLiteral("1234")};
    (*prompt)->Answer(IDYES);
    // The remembered password was set through the reference that g_RememberedPassword returns, and
    // the answer Yes was queued, both before routing. The route call comes back only after the
    // question and the closing notice.
    ASSERT_TRUE(frame->Router().Route(33051));
    EXPECT_FALSE(g_RememberedPassword(emDownloadPassword).valid);
    EXPECT_TRUE(g_RememberedPassword(emDownloadPassword).text.isEmpty());
    // Two prompts are expected: the question, recognised by its id, and the notice, recognised by
    // its text. A third one, or a missing notice, stops the test.
    ASSERT_EQ((*prompt)->Records().size(), 2u);
    EXPECT_EQ((*prompt)->Records()[0].id, 62779u);
    EXPECT_EQ((*prompt)->Records()[1].text, g_DialogText(QStringLiteral("本机记住的PLC密码已清除。")));
    // Every command of the frame's table is built: none says it is not available.
    for (const tagFrameCommand& c : g_FrameCommandTable())
        EXPECT_NE(c.owner, ECmdOwner::NotBuilt) << c.id;
    // Toggling a toolbar; the output pane's command first gives it the keys, then hides it.
    ASSERT_TRUE(frame->Router().Route(33016));
    // This bar is hidden after a start, so a single toggle has to show it.
    EXPECT_FALSE(frame->GetToolBar(33016)->isHidden());
    ASSERT_TRUE(frame->Router().Route(32804));
    EXPECT_FALSE(frame->GetPane(32804)->isHidden());
    // The first command finds the pane without the keyboard, so it moves the focus into the pane
    // and leaves it showing. The second finds the focus already inside and hides the pane. The two
    // calls are the same; only the focus decides.
    EXPECT_TRUE(frame->focusWidget() && frame->GetPane(32804)->isAncestorOf(frame->focusWidget()));
    ASSERT_TRUE(frame->Router().Route(32804));
    EXPECT_TRUE(frame->GetPane(32804)->isHidden());
    frame->ShowOutputBar(true);
    EXPECT_FALSE(frame->GetPane(32804)->isHidden());
}

// ---- Closing -------------------------------------------------------------------------------

TEST_F(FrameFixture, CloseOrderFollowsTheOnlineState)
{
    // Three attempts to close run on one frame and build on each other: refused for a task,
    // cancelled at the save question, then carried out. State left by one attempt is used by the
    // next.
    StartApp();
    ASSERT_TRUE(NewProject());
    ASSERT_TRUE(app->IsProjectOpen());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tessaly Quillet - [") + app->GetProjectPath() + u']');
    // Shared log of the two hooks below, which append to it by reference. An empty log after a
    // refused close proves that neither hook ran.
    QStringList steps;
    // The entry records whether the project was open at the moment of the call. That is how the
    // test sees that monitoring stops before the project closes, and not just that it stops.
    frame->m_fnStopMonitoring = [&] { steps << (app->IsProjectOpen() ? "stop monitor (project open)" : "stop monitor (closed)"); };
    frame->m_fnLeaveOnlineModify = [&] {
        steps << "leave online";
        return 1L;
    };

    // A pending task refuses the close.
    frame->m_nPendingTask = 2;
    // The refusal must come before anything else happens: no hook runs and the project stays open.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(app->IsProjectOpen());
    EXPECT_TRUE(steps.isEmpty());
    frame->m_nPendingTask = 0;

    // Cancel at the save question keeps everything as it was.
    app->GetProjCenter()->SetModified(TRUE);
    // Set together with the modified flag, so this attempt has something to ask about and
    // something to stop. Both settings outlive the cancelled close and are used again by the last
    // attempt.
    frame->m_nMonitoring = 1;
    (*prompt)->Answer(IDCANCEL);
    EXPECT_FALSE(frame->close());
    // Compares the whole list, so the save question must be the only prompt so far; the refusal
    // for the pending task raised none.
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62173});
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(frame->IsMonitoring());

    // No at the save question: the monitor stops first, online modification is left, then the
    // project closes.
    frame->m_nOnlineModify = 1;
    app->GetDataManageCenter()->SetCapability(QStringLiteral("InOutOnline"), 1);
    // The report goes to the communication page before closing the project clears the pages.
    struct Recorder : CMsgWnd {
        // Texts are copied out while the message is being handled, so the recorder keeps no
        // pointer to the payload.
        QStringList texts;
        LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override
        {
            // Takes only output messages for page 0 that carry a payload. The parameter is first
            // read as the payload base and then cast down to the error message; going straight to
            // the derived type would be wrong wherever the base does not sit at the same address.
            if (msg == WM_OUTPUT_MESSAGE && w == 0 && l)
                texts << static_cast<const tagErrorMessage*>(reinterpret_cast<const CMsgPayload*>(l))->strText;
            return 0;
        }
    } recorder;
    // The output window is swapped for the recorder and put back after the close. The recorder is
    // a local object, so the error centre would otherwise keep the handle of a destroyed window.
    // Between the two calls only EXPECT checks are used, so the restoring line is reached even
    // when one fails.
    const HWND pane = CErrorCenter::Instance()->GetOutputWnd();
    CErrorCenter::Instance()->SetOutputWnd(recorder.GetSafeHwnd());
    frame->m_fnLeaveOnlineModify = [&] {
        steps << "leave online";
        return 1L;
    };
    (*prompt)->Answer(IDNO);
    EXPECT_TRUE(frame->close());
    // The log was still empty after the two refused attempts, so these two entries both belong to
    // this close. The first also shows that the project was open when monitoring stopped.
    EXPECT_EQ(steps, (QStringList{"stop monitor (project open)", "leave online"}));
    EXPECT_FALSE(app->IsProjectOpen());
    EXPECT_FALSE(frame->IsMonitoring());
    EXPECT_FALSE(frame->IsOnlineModify());
    CErrorCenter::Instance()->SetOutputWnd(pane);
    // Comes after the output window is restored because a failed assertion leaves the test at
    // once. The text below is read only if exactly one message arrived.
    ASSERT_EQ(recorder.texts.size(), 1);
    EXPECT_TRUE(recorder.texts[0].contains(QStringLiteral("退出在线修改状态"))) << recorder.texts[0].toStdString();
}

// ---- Child frames --------------------------------------------------------------------------

TEST_F(FrameFixture, ChildFrameLayoutsAndDocumentTypes)
{
    StartApp();
    // The size and the visible window give the splitters real room, so the pane heights read below
    // are the result of a true layout.
    frame->resize(1400, 900);
    frame->show();
    // Declared outside the OpenDoc calls so that the templates live until the end of the test,
    // after the documents have been closed.
    std::unique_ptr<CDocTemplate> t1, t2, t3;
    CRecordingDoc* ld = OpenDoc(QStringLiteral("CLDView"), 1, t1);
    ASSERT_TRUE(ld);
    CChildFrame* child = frame->GetActiveChild();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetLayoutKind(), tagChildLayout::emLocalVars);
    ASSERT_TRUE(child->GetSplitter());
    // Lets pending layout events run; the splitter sizes are not settled before that.
    QCoreApplication::processEvents();
    EXPECT_EQ(child->GetSplitter()->count(), 2);
    EXPECT_EQ(child->GetSplitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(child->GetSplitter()->sizes().value(0), CChildFrame::kLocalVarsHeight);
    EXPECT_EQ(CChildFrame::ViewClassName(qobject_cast<CView*>(child->GetSplitter()->widget(0))), QStringLiteral("CLVTView"));
    // The ladder view, not the variable pane, is the active view.
    EXPECT_EQ(CChildFrame::ViewClassName(child->GetActiveView()), QStringLiteral("CLDView"));
    EXPECT_EQ(child->GetDocumentType(), 1);
    // The frame's menu follows the active child: 130 with the ladder in front, and 128 once the
    // last child has gone at the end of the test.
    EXPECT_EQ(frame->GetMenuId(), 130u);
    EXPECT_FALSE(child->windowFlags() & Qt::WindowSystemMenuHint);

    // The number given to OpenDoc is not the type code that the child reports. Here 14 gives 9,
    // and below 30 gives 10; only the ladder has 1 for both.
    CRecordingDoc* canopen = OpenDoc(QStringLiteral("CCanopenView"), 14, t2);
    ASSERT_TRUE(canopen);
    child = frame->GetActiveChild();
    EXPECT_EQ(child->GetLayoutKind(), tagChildLayout::emCANopen);
    EXPECT_EQ(child->GetSplitter()->count(), 3);
    // The node view comes first among the document's views, so the type code is 9.
    EXPECT_EQ(CChildFrame::ViewClassName(canopen->GetViews().first()), QStringLiteral("CCanopenNodeView"));
    EXPECT_EQ(child->GetDocumentType(), 9);

    CRecordingDoc* usage = OpenDoc(QStringLiteral("CCRTUsageView"), 30, t3);
    ASSERT_TRUE(usage);
    child = frame->GetActiveChild();
    EXPECT_EQ(child->GetLayoutKind(), tagChildLayout::emUsage);
    EXPECT_TRUE(child->GetSplitter()->widget(1)->property("embedded").toBool());
    EXPECT_EQ(child->GetDocumentType(), 10);
    for (CDocument* d : QList<CDocument*>{ld, canopen, usage})
        d->OnCloseDocument();
    // Qt holds back deletions requested with deleteLater until control returns to the event loop,
    // which does not happen inside a test. Sending them by hand makes the children really go
    // before the list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->GetAllChildFrames().isEmpty());
    EXPECT_EQ(frame->GetMenuId(), 128u);
}

// ---- View and project commands ---------------------------------------------------------------

TEST_F(FrameFixture, ZoomReachesTheActiveDocumentAndSymbolsReachEveryDocument)
{
    StartApp();
    // Zoom without any document still stores the scale.
    frame->OnZoom(32874);
    // Id 32874 is the 50 percent command: the scale is stored even though no view could receive
    // it.
    EXPECT_EQ(CResourceCenter::Instance()->GetInt("nZoomScale"), 50);
    std::unique_ptr<CDocTemplate> t1, t2;
    CRecordingDoc* a = OpenDoc(QStringLiteral("CLDView"), 1, t1);
    // Opened last, so this document is the active one. The zoom and the folder command are
    // therefore checked on b, while the symbol switch is checked on both.
    CRecordingDoc* b = OpenDoc(QStringLiteral("CSFCView"), 2, t2);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(frame->Router().Route(32878));
    EXPECT_EQ(CResourceCenter::Instance()->GetInt("nZoomScale"), 150);
    EXPECT_EQ(b->zooms, QList<int>{150});
    EXPECT_EQ(frame->GetZoomCombo()->currentIndex(), 4);
    // Choosing an entry does not apply it here; the combo's command has to be routed after it.
    // Entry 4 was 150 percent and entry 6 is 200, so b records 150 and then 200.
    frame->GetZoomCombo()->setCurrentIndex(6);
    ASSERT_TRUE(frame->Router().Route(32997));
    EXPECT_EQ(CResourceCenter::Instance()->GetInt("nZoomScale"), 200);
    EXPECT_EQ(b->zooms, (QList<int>{150, 200}));
    // Asks for the state of the menu item instead of running it: after the combo set 200 percent,
    // the item for that scale must be the checked one.
    CCmdUI ui;
    ui.m_nID = 32880;
    frame->Router().Update(ui);
    EXPECT_EQ(ui.m_nCheck, 1);

    // Routed twice on purpose. The start leaves symbols off, so the first call sends 1 and the
    // second 0 to each document, and the stored setting ends at 0 again.
    ASSERT_TRUE(frame->Router().Route(32938));
    ASSERT_TRUE(frame->Router().Route(32938));
    EXPECT_EQ(a->addressing, (QList<int>{1, 0}));
    EXPECT_EQ(b->addressing, (QList<int>{1, 0}));
    EXPECT_EQ(CResourceCenter::Instance()->GetInt("bShowSymbol"), 0);
    // Symbolic addressing is not in any menu.
    std::function<bool(QMenu*)> has = [&](QMenu* m) {
        // Searches submenus by calling itself, which is why it is held in a std::function: a plain
        // auto lambda cannot name itself. It stops at the first match.
        for (QAction* act : m->actions())
            if (CCommandActions::CommandId(act) == 32938 || (act->menu() && has(act->menu())))
                return true;
        return false;
    };
    for (QAction* act : frame->menuBar()->actions())
        EXPECT_FALSE(act->menu() && has(act->menu()));
    // Insert mode flips and opening the folder names the document.
    EXPECT_TRUE(frame->ToggleInsertMode(TRUE));
    // The return value is the new mode. The frame starts in overwrite mode, so the first call
    // gives true and this one flips it back.
    EXPECT_FALSE(frame->ToggleInsertMode(TRUE));
    // Has to exist before the command is routed, so that it collects the address that would
    // otherwise be opened on the desktop.
    CUrlRecorder desktop;
    b->SetPathName(dir.filePath("POUS/main.sfc"), FALSE);
    ASSERT_TRUE(frame->Router().Route(33217));
    // The folder is opened, not the file: a path ending in POUS/main.sfc gives POUS.
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("POUS"))});
    a->OnCloseDocument();
    b->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FrameFixture, ChangeOfControllerModelRebindsAndEmptiesRelease)
{
    StartApp();
    ASSERT_TRUE(NewProject());
    CProjCenter* proj = app->GetProjCenter();
    ASSERT_EQ(proj->GetModelName(), QStringLiteral("NX20"));
    const QString release = proj->GetProjectFolder() + QStringLiteral("/Release");
    QDir().mkpath(release);
    // Two files with dummy content play the compiled program. Only their presence matters: both
    // must outlive the first run and be gone after the second.
    for (const char* name : {"PLCAPP.UCD", "PLCAPP.POU"}) {
        QFile f(release + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QString target = QStringLiteral("NX20");
    int runs = 0;
    // Returning true accepts the dialog. Model and library path are set together, because the path
    // is what leads to the library to bind.
    prompts.property = [&](CProjPropertyModel& m) {
        ++runs;
        EXPECT_EQ(m.m_nMode, int(CProjPropertyModel::emProperties));
        m.m_strModel = target;
        m.m_strLibPath = ModelLibrary(target);
        return true;
    };
    // Same model: no window closes and no compiled file goes.
    const int windows = frame->GetAllChildFrames().size();
    ASSERT_TRUE(frame->Router().Route(33104));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(frame->GetAllChildFrames().size(), windows);
    EXPECT_EQ(QDir(release).entryList(QDir::Files).size(), 2);

    target = QStringLiteral("NX40");
    // Makes sure that the second model is installed. Without its library the change would fail and
    // the checks below would blame the command.
    ASSERT_FALSE(ModelLibrary(target).isEmpty());
    ASSERT_TRUE(frame->Router().Route(33104));
    // The model name is held in three places: the project, the bound model and the data centre.
    // All three have to move together.
    EXPECT_EQ(proj->GetModelName(), QStringLiteral("NX40"));
    ASSERT_TRUE(app->GetBoundModel());
    EXPECT_EQ(app->GetBoundModel()->modelName, QStringLiteral("NX40"));
    EXPECT_EQ(app->GetDataManageCenter()->GetModelName(), QStringLiteral("NX40"));
    EXPECT_TRUE(QDir(release).entryList(QDir::Files).isEmpty());
    // The main program is open again.
    EXPECT_TRUE(frame->FindChildByDocId(1));
    // Covers the whole test, from creating the project to the second change: no message box at any
    // point.
    EXPECT_TRUE((*prompt)->Ids().empty());
}

// The chosen library path does not exist, so binding fails after the dialog was accepted. The
// command still counts as handled, one message is shown, and both the project and the bound model
// keep the old name.
TEST_F(FrameFixture, FailedBindingKeepsTheOldModel)
{
    StartApp();
    ASSERT_TRUE(NewProject());
    prompts.property = [](CProjPropertyModel& m) {
        m.m_strModel = QStringLiteral("NX99");
        m.m_strLibPath = QStringLiteral("/nowhere/NX99.so");
        return true;
    };
    ASSERT_TRUE(frame->Router().Route(33104));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62730});
    EXPECT_EQ(app->GetProjCenter()->GetModelName(), QStringLiteral("NX20"));
    EXPECT_EQ(app->GetBoundModel()->modelName, QStringLiteral("NX20"));
}

TEST_F(FrameFixture, OptionsAskForARestartOnlyWhenTheLanguageChanged)
{
    StartApp();
    int runs = 0;
    // Takes the place of running a dialog on screen for as long as it lives. A dialog other than
    // the options is rejected, so it can neither block the test nor count as a run.
    CScopedModalRunner dialogs([&](QDialog& d) {
        auto* dlg = qobject_cast<COptionDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        COptionModel& m = dlg->Model();
        ++runs;
        // The first run picks the language already in use. Later runs pick a different one where
        // there is one: with two languages, index 0 leads to 1 and index 1 leads to 0. With a
        // single language the index stays 0, which is no change.
        m.m_nLanguage = runs == 1 ? m.m_nCurrentLanguage : (m.m_nCurrentLanguage == 0 && m.m_languages.size() > 1 ? 1 : 0);
        COptionModel::Focus f;
        // Runs the model's own OK step, which may refuse; the dialog's result follows it, as if
        // the button had been pressed.
        return int(m.OnOK(*CResourceCenter::Instance(), f) ? QDialog::Accepted : QDialog::Rejected);
    });
    ASSERT_TRUE(frame->Router().Route(33022));
    EXPECT_TRUE((*prompt)->Ids().empty());
    // A change needs a second language, so the rest is left out where only one is installed.
    if (g_GetLanguageList() && g_GetLanguageList()->GetCount() > 1) {
        (*prompt)->Answer(IDNO);
        ASSERT_TRUE(frame->Router().Route(33022));
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{63167});
        // Answering No declines the restart only; the new language stays chosen. The next check
        // requires the second button to be the default of that question.
        EXPECT_TRUE(g_GetLanguageList()->IsLanguageChanged());
        EXPECT_EQ((*prompt)->Records()[0].flags & MB_DEFMASK, UINT(MB_DEFBUTTON2));
    }
}

// ---- Services --------------------------------------------------------------------------------

TEST(FrameServices, CommResultKeys)
{
    // The key does not follow from the number: 5 gives W2002 while 6 gives W2006. The values 0, 2,
    // 7 and 11 share W2002 with 5, so the table has to be read entry by entry.
    const std::pair<long, const char*> cases[] = {{1, "W2001"}, {3, "W2003"}, {4, "W2004"}, {5, "W2002"}, {6, "W2006"},
                                                  {8, "W2007"}, {9, "W2008"}, {10, "W2009"}, {0, "W2002"}, {2, "W2002"},
                                                  {7, "W2002"}, {11, "W2002"}, {16, "W2014"}, {14, "W2024"}, {21, "W2023"}};
    for (auto [result, key] : cases)
        EXPECT_EQ(g_CommResultKey(result), QLatin1String(key)) << result;
    const tagCommReport r = g_FormatCommResult(1, QStringLiteral("写入"), QStringLiteral("D100"), {}, 1);
    EXPECT_EQ(r.variant, 1);
    EXPECT_TRUE(r.text.contains(QStringLiteral("D100")));
}

// Sends the frame its messages by calling OnMessage directly, so each answer can be checked at
// once. The second half follows the find sheet through opening, Escape, reopening and removal.
TEST_F(FrameFixture, CrossingMessages)
{
    StartApp();
    // Starting may already have left messages; clearing them lets the page count begin at 0.
    CErrorCenter::Instance()->ClearAllMessage();
    EXPECT_EQ(frame->OnMessage(WM_COMM_RUN_REPORT, 2, 0), 0);
    EXPECT_EQ(CErrorCenter::Instance()->GetPageCount(emPageComm), 0);
    frame->OnMessage(WM_COMM_RUN_REPORT, 1, 0);
    frame->OnMessage(WM_COMM_RUN_REPORT, 0, 0);
    // The parameters 1 and 0 add one line each, while the 2 sent before added none, so the count
    // is 2.
    EXPECT_EQ(CErrorCenter::Instance()->GetPageCount(emPageComm), 2);
    EXPECT_EQ(frame->OnMessage(WM_WATCH_LIST_CHANGED, 0, 0), 0);
    EXPECT_TRUE(frame->m_bWatchListChanged);
    // Without a find sheet the frame answers 0; with one but no view it still answers 1.
    EXPECT_EQ(frame->OnMessage(WM_FIND_REPLACE, 0, 0), 0);
    std::unique_ptr<CDocTemplate> t;
    CRecordingDoc* doc = OpenDoc(QStringLiteral("CGVTView"), 3, t);
    frame->ShowFindSheet(1, QStringLiteral("D100"));
    ASSERT_TRUE(frame->GetFindReplaceSheet());
    // The sheet opens with the keyboard in its text field, the text selected: what the user types
    // replaces it.
    auto* field = qobject_cast<QLineEdit*>(frame->GetFindReplaceSheet()->Control(1, CFindReplaceDlg::IDC_FIND_TEXT));
    ASSERT_TRUE(field);
    // Focus and activation arrive through events from the window system, so these checks wait for
    // up to five seconds instead of looking once.
    EXPECT_TRUE(testutil::WaitFor([&] { return field->hasFocus(); }, 5000));
    EXPECT_EQ(field->selectedText(), QStringLiteral("D100"));
    // Escape closes it and gives the keyboard back to the main window, whose shortcuts work again.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &escape);
    // The sheet counts as closed either when the frame no longer holds it or when it is merely
    // hidden.
    EXPECT_TRUE(testutil::WaitFor([&] { return !frame->GetFindReplaceSheet() || !frame->GetFindReplaceSheet()->isVisible(); }, 5000));
    EXPECT_TRUE(testutil::WaitFor([&] { return QApplication::activeWindow() == frame; }, 5000))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "no active window");
    frame->ShowFindSheet(1, QStringLiteral("D100"));
    ASSERT_TRUE(frame->GetFindReplaceSheet());
    EXPECT_EQ(frame->OnMessage(WM_FIND_REPLACE, 0, 0), 1) << "the sheet exists: the request went on";
    // A child window without a document closes the sheet; the request then goes nowhere.
    frame->OnChildActivate(nullptr);
    // The sheet's deletion is deferred, so it is carried out here; only then can the frame be
    // expected to hold no sheet and to answer 0 again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frame->GetFindReplaceSheet());
    EXPECT_EQ(frame->OnMessage(WM_FIND_REPLACE, 0, 0), 0);
    doc->OnCloseDocument();
}

// Places a sheet of 300 by 200 on a screen of 1920 by 1080. A position too far right or down is
// pulled back until the sheet fits: 5000 becomes 1920 - 300 = 1620, and 1070 becomes 1080 - 200 =
// 880. The limit is not where the sheet begins to overhang: 1909 is kept although the sheet then
// reaches 2209, while 1910 is pulled back. With 0xFFFF in either coordinate, the default that a
// first start stores for x, the sheet is not moved.
TEST(FrameServices, FindSheetPlacement)
{
    struct Case {
        int x, y;
        bool moved;
        int ex, ey;
    } cases[] = {{5000, 100, true, 1920 - 300, 100}, {100, 5000, true, 100, 1080 - 200}, {0xFFFF, 100, false, 0, 0},
                 {100, 0xFFFF, false, 0, 0},        {1910, 1070, true, 1620, 880},     {1909, 1069, true, 1909, 1069}};
    for (const Case& c : cases) {
        // Results are compared only when the function reports a move; otherwise the expected
        // coordinates are just fillers.
        int x = 0, y = 0;
        EXPECT_EQ(g_FindSheetPosition(c.x, c.y, 300, 200, 1920, 1080, x, y), c.moved) << c.x << "," << c.y;
        if (c.moved) {
            EXPECT_EQ(x, c.ex) << c.x;
            EXPECT_EQ(y, c.ey) << c.y;
        }
    }
}

// Every document window stays in its tab: choosing one by its tab brings it in front and leaves
// the others as they were, none of them minimised.
TEST_F(FrameFixture, ChoosingATabKeepsTheOtherWindowsAsTheyWere)
{
    StartApp();
    ASSERT_TRUE(NewProject());
    // Tabs have usable rectangles only in a window that has been sized and shown, and the clicks
    // below are aimed with those rectangles.
    frame->resize(1280, 800);
    frame->show();
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.nKind == emPOUMain || f.nKind == emPOUSubroutine || f.nType == emFileGVT)
            app->OpenProjectFile(f.nID);
    QCoreApplication::processEvents();
    QMdiArea* area = frame->GetTabGroups()->Group(0);
    auto* tabs = area->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    // At least three windows are needed, so that one is chosen while several others could be
    // disturbed.
    ASSERT_GE(area->subWindowList().size(), 3);
    // The second round returns to windows that were already left by a tab click, which the first
    // round alone does not cover.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < tabs->count(); ++i) {
            // A click on the tab, as the mouse gives it.
            const QPointF at = tabs->tabRect(i).center();
            // The press reports the left button as held and the release reports none, as Qt does
            // for a real click. Both go straight to the tab bar, so the pointer's real position
            // has no influence.
            QMouseEvent press(QEvent::MouseButtonPress, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(tabs, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
            QApplication::sendEvent(tabs, &release);
            QCoreApplication::processEvents();
            EXPECT_EQ(tabs->currentIndex(), i);
            // Creation order is the one that stays put and matches the tabs. Stacking or
            // activation order changes with each click, so the same index would mean another
            // window.
            EXPECT_EQ(frame->FrontSubWindow(), area->subWindowList(QMdiArea::CreationOrder).at(i));
            for (QMdiSubWindow* w : area->subWindowList())
                EXPECT_FALSE(w->windowState() & Qt::WindowMinimized) << "after tab " << i;
        }
}
