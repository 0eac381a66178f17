/*
 * Sends messages through a real error center into a real output pane and checks the resulting
 * lines, tabs, selection and commands. The fixture doubles as the pane's host, so a request to
 * show the pane, open a program or display help ends up in a vector or string list that the test
 * compares. Center and pane are linked in both directions: the center reaches the pane by window
 * handle, the pane reaches the center by pointer, and clearing on either side must empty both.
 * Most commands act on the selected line, which is why the tests lean on a newly added line
 * becoming the current one.
 */
#include "app/mdidocbase.h"
#include "app/panes/outputbar.h"
#include "app/panes/outputlist.h"
#include "app/tests/panetestutil.h"
#include "extlib/gorlen/errorcenter.h"
#include "platform/core/commands.h"
#include "app/panes/panemenus.h"
#include "resources/quillet_ids.h"
#include <QMenu>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// One recorded request to open a program. The four numbers keep the order of the host call, and
// their meaning depends on the location kind: the first is the row for kind 0 but the line for
// kind 3. The defaulted comparison lets whole vectors of calls be checked at once.
struct OpenCall {
    QString path;
    int a, b, c, d;
    bool operator==(const OpenCall&) const = default;
};

// A quick monitor document that remembers where it was opened and saved.
class CFakeMonDoc : public CMDIDocBase {
public:
    // Static because the pane creates the document through the registered class, so the test never
    // holds the instance. They outlive a test, which is why SetUp empties both lists.
    static inline QStringList opened, saved;
    static inline int fills = 0;
    BOOL OnOpenDocument(const QString& path) override { opened << path; return TRUE; }
    BOOL OnSaveDocument(const QString& path) override { saved << path; return TRUE; }
    // The 7 is arbitrary but differs from the 1 the pane answers without a page, so a test can
    // tell whether the call reached the document.
    BOOL FillMonitorBuffer(CMonitElemBuffer*) override { ++fills; return 7; }
};

// The fixture is the pane's host and records what the pane asks of the frame and application.
class OutputPane : public ::testing::Test, public IOutputPaneHost {
protected:
    // The string table is loaded before the pane is built, so the pane finds the Chinese texts
    // from the start. The pane is then joined to the center before any message is added.
    void SetUp() override
    {
        panetest::LoadChineseStrings();
        pane = std::make_unique<COutputBar>(nullptr, this);
        pane->SetErrorCenter(&ec);
        ec.SetOutputWnd(pane->GetSafeHwnd());
        // Registered again for every test because registrations outlast the fixture, and one test
        // below replaces the view's factory with one that yields nothing.
        CRuntimeClass::Register(QStringLiteral("CElemMonView"), [] { return new CView; });
        CRuntimeClass::Register(QStringLiteral("CElemMonDoc"), [] { return new CFakeMonDoc; });
        CFakeMonDoc::opened.clear();
        CFakeMonDoc::saved.clear();
    }
    // Only records the request. The pane is not actually shown, so a test sees what was asked of
    // the frame and not its effect.
    void ShowPane(COutputBar&, bool on) override { shown.push_back(on); }
    void FocusActiveChild() override {}
    void OpenSystemBlock(int page) override { sysBlockPages.push_back(page); }
    void OpenProgramAt(const QString& p, int a, int b, int c, int d) override { opens.push_back({p, a, b, c, d}); }
    void ShowHelp(const QString& k) override { help << k; }
    bool IsEnglishSelected() override { return english; }
    QString ProjectFolder() override { return QStringLiteral("/proj/P1"); }
    bool DockBack(COutputBar& bar) override
    {
        bar.setFloating(false);
        return !bar.isFloating();
    }
    // Takes the pane's handle out of the center before the members are destroyed. The pane goes
    // first, and the center must not be left with the handle of a window that is gone.
    void TearDown() override
    {
        ec.SetOutputWnd(0);
        g_SetStringTables({}, {});
    }
    // Adds a line with an explicit page and location and returns the index the center gave it.
    // Positions that do not apply to the location kind are passed as -1.
    int Add(const char* code, int page, int kind, int row, int col, int sfcRow, int sfcCol, int line,
            const QString& path = QStringLiteral("/proj/P1/POUS/MAIN.LD"))
    {
        auto* r = new tagErrorMessage;
        r->strCode = QString::fromLatin1(code);
        r->nPage = page;
        r->strText = QStringLiteral("line %1").arg(ec.GetPageCount(page));
        r->strFilePath = path;
        r->nLocationKind = kind;
        r->nRow = row, r->nCol = col, r->nSfcRow = sfcRow, r->nSfcCol = sfcCol, r->nLine = line;
        return ec.AddMessage(r);
    }
    // Sets nothing but the code: the page and the text have to come from the message catalogue,
    // which is what sets this apart from Add.
    int AddComm(const char* code)
    {
        auto* r = new tagErrorMessage;
        r->strCode = QString::fromLatin1(code);
        return ec.AddMessage(r, QStringLiteral("写入"));
    }
    // Asks the list the way a menu does before it opens, so the enable rule can be tested without
    // building a menu. The answer concerns the line selected at that moment.
    bool GoToEnabled(int page)
    {
        CCmdUI ui;
        ui.m_nID = ID_OUTPUT_GOTO;
        pane->GetList(page)->OnUpdateCmdUI(ui);
        return ui.m_bEnabled;
    }

    // Declared before the pane, so it is destroyed after it: the pane's pointer to the center
    // stays valid for the pane's whole life.
    CErrorCenter ec;
    std::unique_ptr<COutputBar> pane;
    std::vector<bool> shown;
    std::vector<OpenCall> opens;
    std::vector<int> sysBlockPages;
    QStringList help;
    bool english = false;
};

// The codes alone decide where a message goes: E1131 to tab 0, E1050 to tab 2 and W2004 to tab 1.
// The active tab follows each message, and the text given with E1131 is placed inside its
// quotation marks.
TEST_F(OutputPane, CatalogueTextsLandOnTheirPagesAndTabs)
{
    auto* compile = new tagErrorMessage;
    compile->strCode = QStringLiteral("E1131");
    ec.AddMessage(compile, QStringLiteral("输入点"));
    EXPECT_EQ(pane->GetList(emPageCompile)->item(0)->text(), QStringLiteral("系统块『输入点』页面存在配置错误"));
    EXPECT_EQ(pane->GetActiveTab(), 0);
    EXPECT_EQ(pane->GetList(emPageCompile)->currentRow(), 0);
    EXPECT_EQ(shown, std::vector<bool>{true}) << "a hidden pane asks the frame to show it";

    auto* convert = new tagErrorMessage;
    convert->strCode = QStringLiteral("E1050");
    ec.AddMessage(convert, QStringLiteral("MAIN"));
    EXPECT_EQ(pane->GetList(emPageConvert)->count(), 1);
    EXPECT_EQ(pane->GetActiveTab(), 2);

    AddComm("W2004");
    EXPECT_EQ(pane->GetList(emPageComm)->item(0)->text(), QStringLiteral("串口不能打开或以太网连接不存在"));
    EXPECT_EQ(pane->GetActiveTab(), 1);

    // Tab captions in creation order.
    const QStringList captions{QStringLiteral(" 编译 "), QStringLiteral(" 通讯"), QStringLiteral(" 转换 "),
                               QStringLiteral("查找")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pane->GetTabWnd()->tabText(i), captions[i]);
}

TEST_F(OutputPane, QuickMonitorPageKeptOnlyForSuccess)
{
    pane->AddQuickMonitorPage();
    ASSERT_TRUE(pane->HasQuickMonitorPage());
    // The four fixed tabs take 0 to 3, so the added page is number 4.
    EXPECT_EQ(pane->GetActiveTab(), 4);
    EXPECT_EQ(pane->GetTabWnd()->tabText(4), QStringLiteral("快速监控"));
    EXPECT_EQ(CFakeMonDoc::opened, QStringList{QStringLiteral("/proj/P1/DATA/FastMonitor.MON")});

    AddComm("W2001");
    EXPECT_EQ(pane->GetList(emPageComm)->count(), 1);
    EXPECT_EQ(pane->GetActiveTab(), 4) << "W2001 keeps the quick monitor page";
    auto* plain = new tagErrorMessage;
    plain->nPage = emPageComm;
    plain->strText = QStringLiteral("plain");
    ec.AddMessage(plain);
    EXPECT_EQ(pane->GetActiveTab(), 4) << "a line without code keeps it too";
    AddComm("W2002");
    EXPECT_EQ(pane->GetActiveTab(), 1) << "W2002 switches to the communication page";
    // The three lines are W2001, the plain one and W2002. Staying on the monitor page affects only
    // the active tab; the lines are still added behind it.
    EXPECT_EQ(pane->GetList(emPageComm)->count(), 3);

    EXPECT_EQ(pane->FillQuickMonitorBuffer(nullptr), 7);
    // Monitoring started again without a stop: one page, the old one saved first.
    pane->AddQuickMonitorPage();
    // Four fixed tabs and one monitor page: the second request replaced the page and did not add a
    // sixth. The save count of 1 comes from the page that was replaced, and removal below brings
    // it to 2.
    EXPECT_EQ(pane->GetTabWnd()->count(), 5);
    EXPECT_EQ(CFakeMonDoc::saved.size(), 1);
    pane->RemoveQuickMonitorPage();
    EXPECT_EQ(pane->GetTabWnd()->count(), 4);
    EXPECT_EQ(CFakeMonDoc::saved.size(), 2);
    EXPECT_EQ(pane->FillQuickMonitorBuffer(nullptr), 1) << "without the page monitoring reports success";
    EXPECT_EQ(pane->ReadQuickMonitorBuffer(nullptr), 1);
}

TEST_F(OutputPane, QuickMonitorPageMissingClassesAddsNothing)
{
    // Stands in for a view class that cannot be created. The pane must then leave its tabs alone
    // instead of adding an empty page.
    CRuntimeClass::Register(QStringLiteral("CElemMonView"), [] { return nullptr; });
    pane->AddQuickMonitorPage();
    EXPECT_FALSE(pane->HasQuickMonitorPage());
}

TEST_F(OutputPane, GoToLocationByKind)
{
    const QString path = QStringLiteral("/proj/P1/POUS/MAIN.LD");
    struct Case {
        // The positions in the order Add takes them. The expected call in each row shows which of
        // them the kind uses: kind 1 passes on all four, kind 2 only the last pair, kind 3 only
        // the line.
        int kind, row, col, sfcRow, sfcCol, line;
        QString path;
        std::vector<OpenCall> open;
        // Needed beside the list of opened programs because 0 is a real page: a system block
        // location asks for page 0, and it does so with an empty file path.
        int sysBlock;   // page asked for, -1 none
    };
    const Case cases[] = {
        {0, 3, 4, -1, -1, -1, path, {{path, 3, 4, -1, -1}}, -1},
        {0, -1, 4, -1, -1, -1, path, {}, -1},          // row -1: nothing opened
        {1, 2, 1, 5, 6, -1, path, {{path, 2, 1, 5, 6}}, -1},
        {2, -1, -1, 5, 6, -1, path, {{path, -1, -1, 5, 6}}, -1},
        {3, -1, -1, -1, -1, 12, path, {{path, 12, -1, -1, -1}}, -1},
        {3, -1, -1, -1, -1, -1, path, {}, -1},
        {4, -1, -1, -1, -1, -1, QString(), {}, 0},      // system block: its first page
        {0, 3, 4, -1, -1, -1, QString(), {}, -1},       // no file
        {9, 3, 4, 1, 1, 1, path, {}, -1},               // unknown kind
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind);
        opens.clear();
        sysBlockPages.clear();
        // The list is not cleared between cases, so the index grows from 0 to 8. Checking that it
        // is the current row matters because the command below acts on the selection.
        const int index = Add("E0001", emPageCompile, k.kind, k.row, k.col, k.sfcRow, k.sfcCol, k.line, k.path);
        ASSERT_EQ(pane->GetList(emPageCompile)->currentRow(), index);
        pane->GetList(emPageCompile)->OnCmdMsg(ID_OUTPUT_GOTO);
        EXPECT_EQ(opens, k.open);
        // Turns the table's -1 into an empty vector, so a case that expects no system block also
        // fails if one is opened.
        EXPECT_EQ(sysBlockPages, k.sysBlock < 0 ? std::vector<int>{} : std::vector<int>{k.sysBlock});
    }
}

TEST_F(OutputPane, GoToEnableRuleAndFindPage)
{
    // Each added line becomes the selected one, so every check that follows judges the line just
    // added. The codes vary while the location stays the same, which leaves the code as the only
    // reason for a different answer.
    Add("E0001", emPageCompile, 0, 1, 1, -1, -1, -1);
    EXPECT_TRUE(GoToEnabled(emPageCompile));
    Add("W0000", emPageCompile, 0, 1, 1, -1, -1, -1);
    EXPECT_TRUE(GoToEnabled(emPageCompile));
    Add("", emPageCompile, 0, 1, 1, -1, -1, -1);
    EXPECT_FALSE(GoToEnabled(emPageCompile)) << "empty code";
    Add("X1000", emPageCompile, 0, 1, 1, -1, -1, -1);
    EXPECT_FALSE(GoToEnabled(emPageCompile)) << "code of another letter";
    pane->GetList(emPageCompile)->clearSelection();
    // Clearing the selection is not enough in Qt: the current row is kept separately and would
    // still name a line.
    pane->GetList(emPageCompile)->setCurrentRow(-1);
    EXPECT_FALSE(GoToEnabled(emPageCompile)) << "no selection";
    Add("E1050", emPageConvert, 0, 1, 1, -1, -1, -1);
    EXPECT_TRUE(GoToEnabled(emPageConvert));
    AddComm("W2002");
    // W2002 would pass the rule on the first letter, so it is the page that disables the command
    // here.
    EXPECT_FALSE(GoToEnabled(emPageComm));

    // Find hits: appended at the end whatever their index, the line at the index selected; the
    // menu item is disabled there but the double-click path still jumps.
    Add("", emPageFind, 3, -1, -1, -1, -1, 7);
    Add("", emPageFind, 3, -1, -1, -1, -1, 9);
    EXPECT_EQ(pane->GetList(emPageFind)->count(), 2);
    EXPECT_EQ(pane->GetList(emPageFind)->item(1)->text(), QStringLiteral("line 1"));
    EXPECT_EQ(pane->GetList(emPageFind)->currentRow(), 1);
    EXPECT_EQ(pane->GetActiveTab(), 3);
    EXPECT_FALSE(GoToEnabled(emPageFind));
    opens.clear();
    pane->GetList(emPageFind)->GoToLocation();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].a, 9);
    // The communication page has no location to go to.
    opens.clear();
    pane->GetList(emPageComm)->GoToLocation();
    EXPECT_TRUE(opens.empty());
}

TEST_F(OutputPane, ClearingFromEitherSide)
{
    Add("E0001", emPageCompile, 0, 1, 1, -1, -1, -1);
    Add("E0002", emPageCompile, 0, 1, 1, -1, -1, -1);
    // Starts the clear from the pane's side; the count in the center must fall to 0 as well, or
    // later indices would no longer match the rows shown.
    pane->GetList(emPageCompile)->OnCmdMsg(ID_OUTPUT_CLEAR);
    EXPECT_EQ(pane->GetList(emPageCompile)->count(), 0);
    EXPECT_EQ(ec.GetPageCount(emPageCompile), 0);
    // The store clears a page (the frame before compiling): the pane follows.
    Add("E0001", emPageConvert, 0, 1, 1, -1, -1, -1);
    ec.ClearMessage(emPageConvert);
    EXPECT_EQ(pane->GetList(emPageConvert)->count(), 0);
    // Indices start again at 0 after a clear.
    EXPECT_EQ(Add("E0003", emPageCompile, 0, 1, 1, -1, -1, -1), 0);
    EXPECT_EQ(pane->GetList(emPageCompile)->count(), 1);
    // Hide goes to the frame.
    shown.clear();
    // The record was emptied just before because the lines added above may already have asked for
    // the pane to be shown; only this command's false should remain.
    pane->GetList(emPageCompile)->OnCmdMsg(ID_OUTPUT_HIDE);
    EXPECT_EQ(shown, std::vector<bool>{false});
}

TEST_F(OutputPane, HelpForSelectedCodeUnlessEnglish)
{
    Add("E0001", emPageCompile, 0, 1, 1, -1, -1, -1);
    pane->GetList(emPageCompile)->ShowMessageHelp();
    EXPECT_EQ(help, QStringList{QStringLiteral("E0001")});
    english = true;
    pane->GetList(emPageCompile)->ShowMessageHelp();
    // The count stays at 1, so the call made with English selected added nothing. The flag is put
    // back afterwards so that the empty code is the sole reason for the last refusal.
    EXPECT_EQ(help.size(), 1);
    english = false;
    Add("", emPageFind, 3, -1, -1, -1, -1, 1);
    pane->GetList(emPageFind)->ShowMessageHelp();
    EXPECT_EQ(help.size(), 1) << "empty code: no help";
}

TEST_F(OutputPane, ContextMenuFollowsTheRules)
{
    Add("E0001", emPageCompile, 0, 1, 1, -1, -1, -1);
    // The test owns the returned menu and keeps it until the end, because the actions used below
    // belong to it.
    std::unique_ptr<QMenu> menu(g_BuildPaneMenu(IDR_OUTPUT_MENU, pane->GetList(emPageCompile), nullptr));
    ASSERT_TRUE(menu);
    const auto items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("清除当前页"));
    EXPECT_TRUE(items[1]->isEnabled());
    std::unique_ptr<QMenu> comm(g_BuildPaneMenu(IDR_OUTPUT_MENU, pane->GetList(emPageComm), nullptr));
    // The same menu resource gives a disabled go-to item for the communication page, so the state
    // comes from the list passed in and not from the resource.
    EXPECT_FALSE(comm->actions()[1]->isEnabled());
    items[0]->trigger();   // clear current page
    EXPECT_EQ(pane->GetList(emPageCompile)->count(), 0);
}

}  // namespace
