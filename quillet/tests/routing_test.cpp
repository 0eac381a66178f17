// The whole environment in-process, with the modules registered as the program registers them:
// every command id has one handler in the routing chain, whichever document is active, and the
// commands of the menus reach their dialogs through the real main window.
#include "app/mdidocbase.h"
#include "app/dialogs/progexport.h"
#include "app/dialogs/progexportdlg.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datafile.h"
#include "mainframe/framerules.h"
#include "mainframe/mainfrm.h"
#include "mainframe/tests/frametestutil.h"
#include "quillet/tests/projectfixture.h"
#include "platform/core/prompt.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/docview.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

// Drives a main window with real projects to check command routing, export and import, and menu
// shortcuts. The shared fixture supplies the application, the frame and the recorded prompts,
// while its helpers search the menus and compare the routing chain with the frame's command table.
// One test repeats the chain check without a project, with one, and for each window it manages to
// open. The others trigger menu actions and answer the dialogs from a callback, or switch between
// two windows and compare their keys. Menu and chain are read as they stand, so the wanted window
// has to be activated first.
void g_RegisterModules(CStrovikApp& app);

namespace {

// Clicks the dialog's button with this text.
void ClickButton(QDialog& dialog, const QString& text)
{
    // A text that no button carries clicks nothing and reports nothing here; the caller notices
    // only by the missing file or message afterwards.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text)
            b->click();
}

QString TargetName(CCmdTarget* t)
{
    // The cast goes sideways from the routing base to QObject, whose meta-object knows the class
    // name. It gives null for a target that is no QObject, and the failure text then shows a
    // question mark.
    if (auto* o = dynamic_cast<QObject*>(t))
        return QString::fromLatin1(o->metaObject()->className());
    return QStringLiteral("?");
}

// The main window's fixture, with the application started as the program starts it.
struct Program : quillettest::ProgramFixture {
    // The menu-bar action of a command in the menu shown now.
    QAction* MenuAction(UINT id) const
    {
        // A std::function, because the lambda has to call itself by name for nested menus. The
        // search goes depth first and returns the first match; an entry that opens a submenu is
        // searched, not compared.
        std::function<QAction*(QMenu*)> find = [&](QMenu* m) -> QAction* {
            for (QAction* a : m->actions()) {
                if (a->menu()) {
                    if (QAction* inner = find(a->menu()))
                        return inner;
                } else if (CCommandActions::CommandId(a) == id) {
                    return a;
                }
            }
            return nullptr;
        };
        // Menu-bar entries without a menu are skipped, so a command placed directly on the bar is
        // not found.
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                if (QAction* a = find(top->menu()))
                    return a;
        return nullptr;
    }

    // Every id handled in the chain as it stands: one target each, its update rule beside its
    // handler, and the frame's table kept by the owner it names.
    void CheckChain(const QString& state)
    {
        const std::vector<CCmdTarget*> chain = frame->Router().Targets();
        std::map<UINT, std::vector<CCmdTarget*>> handlers, rules;
        for (CCmdTarget* t : chain) {
            if (!t)
                continue;
            // Ranges include both ends: {100, 102} enters ids 100, 101 and 102. A target's ranges
            // are handled together, so comparing with the last entry is enough to count it once
            // when its ranges overlap.
            for (auto [first, last] : t->HandlerRanges())
                for (UINT id = first; id <= last; ++id)
                    if (handlers[id].empty() || handlers[id].back() != t)
                        handlers[id].push_back(t);
            for (auto [first, last] : t->UpdateRuleRanges())
                for (UINT id = first; id <= last; ++id)
                    if (rules[id].empty() || rules[id].back() != t)
                        rules[id].push_back(t);
        }
        // More than one entry means different targets claim the same id. The failure is not fatal,
        // so one run lists the conflicts of the whole chain.
        for (const auto& [id, targets] : handlers) {
            if (targets.size() > 1) {
                QStringList names;
                for (CCmdTarget* t : targets)
                    names << TargetName(t);
                ADD_FAILURE() << state.toStdString() << ": command " << id << " has handlers in "
                              << names.join(QStringLiteral(" and ")).toStdString();
            }
        }
        for (const auto& [id, targets] : rules) {
            const auto h = handlers.find(id);
            // A rule with no handler passes as long as a single target holds it. Where a handler
            // exists, the first rule and the first handler in chain order must belong to the same
            // target.
            if (targets.size() > 1 || (h != handlers.end() && h->second.front() != targets.front()))
                ADD_FAILURE() << state.toStdString() << ": the update rule of command " << id << " is in "
                              << TargetName(targets.front()).toStdString() << ", its handler in "
                              << (h != handlers.end() ? TargetName(h->second.front()).toStdString() : "none");
        }
        // Converted to the routing base first, so that the comparisons below are between pointers
        // of the type the chain holds.
        CCmdTarget* appTarget = app.get();
        CCmdTarget* frameTarget = frame;
        for (const tagFrameCommand& c : g_FrameCommandTable()) {
            const auto h = handlers.find(c.id);
            // Null when nobody handles the id, which fails in each of the cases below.
            CCmdTarget* owner = h == handlers.end() ? nullptr : h->second.front();
            switch (c.owner) {
            // A command marked not built still needs the frame as its handler. Once another target
            // takes it over, this fails until the table names the new owner.
            case ECmdOwner::NotBuilt:
                EXPECT_EQ(owner, frameTarget) << state.toStdString() << ": command " << c.id
                                              << " is marked not built, but " << (owner ? TargetName(owner).toStdString() : "nobody")
                                              << " handles it; give the frame's table the new owner";
                break;
            case ECmdOwner::Frame:
                EXPECT_EQ(owner, frameTarget) << state.toStdString() << ": frame command " << c.id;
                break;
            case ECmdOwner::Application:
                EXPECT_EQ(owner, appTarget) << state.toStdString() << ": application command " << c.id;
                break;
            }
        }
    }
};

}  // namespace

TEST_F(Program, EveryCommandHasOneHandlerWhicheverDocumentIsActive)
{
    CheckChain(QStringLiteral("no project"));
    ASSERT_TRUE(NewProject());
    CheckChain(QStringLiteral("main program"));

    // One window of every document kind; the project's own records where it has them.
    CProjCenter* proj = app->GetProjCenter();
    // Keeps the first record of each type; later files of the same type are ignored.
    std::map<int, int> recordOfType;
    for (const tagFileProp& f : proj->GetFileList())
        if (!recordOfType.count(f.nType))
            recordOfType[f.nType] = f.nID;
    for (int type : {emFileIL, emFileSFC})
        if (!recordOfType.count(type)) {
            // The record alone is not enough to open a document: its data file is written at the
            // path the record names before OpenProjectFile is called.
            const int id = proj->CreateFileRecord(type, emPOUSubroutine);
            tagFileProp f;
            ASSERT_TRUE(proj->GetFile(id, f));
            ASSERT_TRUE(gorlen::WriteEmptyDataFile(f.nType, f.nKind, f.strPath));
            recordOfType[type] = id;
        }
    std::set<QString> viewClasses;
    for (int type : {0, 1, 2, 3, 4, 6, 7, 10, 11, 12, 13, 14}) {
        // Documents opened by their type alone take an id no record has.
        CDocument* doc = recordOfType.count(type) ? app->OpenProjectFile(recordOfType[type])
                                                  : app->OpenProjectFile(90000 + type, type);
        if (!doc)
            continue;  // a kind that needs more of the project than it has here
        frame->ActivateDocumentWindow(doc);
        ASSERT_EQ(frame->GetActiveDocument(), doc) << type;
        CView* view = frame->GetActiveView();
        ASSERT_TRUE(view) << type;
        // A set, so two types shown by the same view class count once.
        viewClasses.insert(QString::fromLatin1(view->metaObject()->className()));
        CheckChain(QStringLiteral("active %1").arg(QString::fromLatin1(view->metaObject()->className())));
    }
    // Twelve types are tried, so at most one may be skipped above or share its view class with
    // another. Without this bound, documents that fail to open would go unnoticed.
    EXPECT_GE(viewClasses.size(), 11u);
}

TEST_F(Program, ProgramExportAndImportRunFromTheMenu)
{
    ASSERT_TRUE(NewProject());
    QTemporaryDir lib;
    g_SetExportFolder(lib.path());

    // Export: SBR_1 into the library folder, through the dialog's own button.
    QAction* exportAction = MenuAction(33032);
    ASSERT_TRUE(exportAction);
    // Brings the enabled state up to date with the new project. Qt ignores trigger() on a disabled
    // action, so a stale state would keep the dialog from opening.
    frame->UpdateCommandUI();
    ASSERT_TRUE(exportAction->isEnabled());
    {
        // The callback stands in for the user while the dialog is up. A dialog of another class is
        // rejected, and its name then makes the list compared below differ.
        CScopedModalRunner runner([](QDialog& d) {
            auto* dlg = qobject_cast<CExportPrgdlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            CExportPrgModel& m = dlg->Model();
            // Rows count from 1. Each one is set explicitly, so a row that was checked beforehand
            // is cleared unless it is SBR_1.
            for (int row = 1; row <= m.RowCount(); ++row)
                m.SetChecked(row, m.Grid().TextMatrix(row, CPrgLibModel::emColName) == QStringLiteral("SBR_1"));
            ClickButton(*dlg, QStringLiteral("导出程序"));
            return int(QDialog::Accepted);
        });
        exportAction->trigger();
        EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CExportPrgdlg")});
    }
    EXPECT_TRUE(QFileInfo::exists(lib.filePath(QStringLiteral("SBR_1.EXP"))));
    // Fatal on purpose: back() on an empty list is undefined.
    ASSERT_FALSE((*prompt)->Records().empty());
    EXPECT_EQ((*prompt)->Records().back().id, 62823u);
    for (const auto& r : (*prompt)->Records())
        EXPECT_FALSE(r.text.contains(QStringLiteral("暂不可用"))) << r.text.toStdString();

    // Import: the library file comes back as a new subroutine of the project.
    (*prompt)->Clear();
    QAction* importAction = MenuAction(33031);
    ASSERT_TRUE(importAction);
    frame->UpdateCommandUI();
    ASSERT_TRUE(importAction->isEnabled());
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto* dlg = qobject_cast<CImportPrgDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            CImportPrgModel& m = dlg->Model();
            // The folder started empty and received one export, so exactly one row is expected.
            EXPECT_EQ(m.RowCount(), 1);
            // The project still holds SBR_1, so the import is given a target name of its own,
            // which the lookup below relies on.
            m.Grid().SetTextMatrix(1, CPrgLibModel::emColTarget, QStringLiteral("SBR_COPY"));
            m.SetChecked(1, true);
            ClickButton(*dlg, QStringLiteral("导入程序"));
            return int(QDialog::Accepted);
        });
        importAction->trigger();
        EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CImportPrgDlg")});
    }
    tagFileProp copy;
    ASSERT_TRUE(app->GetProjCenter()->FindFileByName(QStringLiteral("SBR_COPY"), copy));
    EXPECT_EQ(copy.nKind, emPOUSubroutine);
    EXPECT_TRUE(QFileInfo::exists(copy.strPath));
    ASSERT_FALSE((*prompt)->Records().empty());
    EXPECT_EQ((*prompt)->Records().back().id, 62822u);
    // The project gained a record, yet the import must leave it with no unsaved change.
    EXPECT_FALSE(app->GetProjCenter()->IsModified());
}

TEST_F(Program, TheChartMenuShowsTheViewsKeysAndItsElementCommands)
{
    ASSERT_TRUE(NewProject());
    CProjCenter* proj = app->GetProjCenter();
    const int chartId = proj->CreateFileRecord(emFileSFC, emPOUSubroutine);
    tagFileProp chart;
    ASSERT_TRUE(proj->GetFile(chartId, chart));
    ASSERT_TRUE(gorlen::WriteEmptyDataFile(chart.nType, chart.nKind, chart.strPath));
    int ladderId = -1;
    // Takes the first ladder in the list; -1 means none was found, and the assertion below stops
    // the test.
    for (const tagFileProp& f : proj->GetFileList())
        if (f.nType == emFileLD && ladderId < 0)
            ladderId = f.nID;
    ASSERT_GE(ladderId, 0);
    CDocument* ladder = app->OpenProjectFile(ladderId);
    CDocument* sfc = app->OpenProjectFile(chartId);
    ASSERT_TRUE(ladder && sfc);
    // The ids do not follow the digits: Ctrl+6 belongs to 32947, between 32848 and 32849. Each
    // pair is therefore written out.
    const struct {
        UINT id;
        const char* keys;
    } keys[] = {{32853, "Ctrl+1"}, {32845, "Ctrl+2"},     {32846, "Ctrl+3"},    {32847, "Ctrl+4"},
                {32848, "Ctrl+5"}, {32947, "Ctrl+6"},     {32849, "Ctrl+7"},    {32850, "Ctrl+8"},
                {32851, "Ctrl+9"}, {32852, "Ctrl+0"},     {32948, "Ctrl+Right"}, {32949, "Ctrl+Down"}};
    // Each window's menu holds the keys its view binds; the other one's commands give them up,
    // so that no key is left to two commands at once.
    for (int round = 0; round < 2; ++round) {
        // The second round comes back from the ladder, which shows that the chart regains its keys
        // after having given them up.
        frame->ActivateDocumentWindow(sfc);
        ASSERT_EQ(frame->GetActiveDocument(), sfc);
        for (const auto& k : keys) {
            // Looked up again on each pass, because the menu shown changes with the window in
            // front.
            QAction* a = MenuAction(k.id);
            ASSERT_TRUE(a) << k.id;
            EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(k.keys))) << k.id;
        }
        for (UINT id : {32953u, 32952u})
            EXPECT_TRUE(MenuAction(id)) << id << " in the chart's menu";
        // Asked of the frame's action set, not of the menu, so the check does not depend on the
        // chart's menu holding the ladder's command. Qt treats a key shared by two enabled actions
        // as ambiguous and triggers neither.
        EXPECT_TRUE(frame->Actions()->Action(32931)->shortcut().isEmpty()) << "the ladder's Ctrl+1 rests";
        frame->ActivateDocumentWindow(ladder);
        ASSERT_EQ(frame->GetActiveDocument(), ladder);
        // Ctrl+1 moves from 32853 to 32931 when the ladder comes to the front, and the next round
        // moves it back.
        EXPECT_EQ(frame->Actions()->Action(32931)->shortcut(), QKeySequence(QStringLiteral("Ctrl+1")));
        EXPECT_TRUE(frame->Actions()->Action(32853)->shortcut().isEmpty());
    }
}
