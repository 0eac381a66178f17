#include "platform/core/commands.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/menuresource.h"
#include <QAction>
#include <QBuffer>
#include <QKeyEvent>
#include <QMenu>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"

namespace {
QString Data(const char* name) { return g_TestDataPath(QString::fromUtf8(name)); }

CMenuNode ParseOne(const char* text)
{
    CMenuResource r;
    EXPECT_TRUE(r.Parse(QString::fromUtf8(text))) << r.ErrorText().toStdString();
    return r.Menus().empty() ? CMenuNode() : r.Menus().front();
}
}

TEST(MenuResource, ReadsAWellFormedFile)
{
    CMenuResource r;
    ASSERT_TRUE(r.Load(Data("menus.txt"))) << r.ErrorText().toStdString();
    ASSERT_EQ(r.Menus().size(), 2u);
    const CMenuNode* main = r.Find(128);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->items.size(), 2u);
    const CMenuNode& file = main->items[0];
    EXPECT_EQ(file.type, CMenuNode::Popup);
    EXPECT_EQ(file.text, QString::fromUtf8("文件(&F)"));
    ASSERT_EQ(file.items.size(), 6u);
    EXPECT_EQ(file.items[0].id, 32858u);
    EXPECT_EQ(file.items[0].text, QString::fromUtf8("新建工程(&N)...\tCtrl+N"));
    EXPECT_EQ(file.items[0].line, 4);
    EXPECT_EQ(file.items[2].type, CMenuNode::Separator);
    EXPECT_EQ(file.items[3].type, CMenuNode::Popup);
    EXPECT_EQ(file.items[3].items.at(0).id, 57616u);
    const CMenuNode* second = r.Find(129);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->items[1].text, "Say \"bye\"\\now");
    EXPECT_EQ(r.Find(130), nullptr);
    EXPECT_EQ(r.ErrorLine(), 0);
}

TEST(MenuResource, RefusesMalformedInputWithTheLine)
{
    struct Case { const char* text; int line; };
    const Case cases[] = {
        {"MENU 1\n  ITEM 5 \"a\"\n", 1},                    // MENU never closed
        {"MENU 1\n POPUP \"a\"\n  ITEM 3 \"b\"\n", 2},   // the innermost open block is told
        {"MENU 1\n  POPUP \"p\"\n  ITEM 5 \"a\"\nEND\n", 1}, // the END closes the POPUP: MENU open
        {"END\n", 1},
        {"ITEM 5 \"a\"\n", 1},                               // outside a MENU
        {"MENU 1\nMENU 2\nEND\nEND\n", 2},
        {"MENU x\nEND\n", 1},
        {"MENU 0\nEND\n", 1},
        {"MENU 70000\nEND\n", 1},
        {"MENU 1\nEND\nMENU 1\nEND\n", 3},                   // id twice
        {"MENU 1\n  ITEM \"no id\"\nEND\n", 2},
        {"MENU 1\n  ITEM 5 no quotes\nEND\n", 2},
        {"MENU 1\n  ITEM 5 \"open\nEND\n", 2},
        {"MENU 1\n  ITEM 5 \"bad \\q escape\"\nEND\n", 2},
        {"MENU 1\n  ITEM 5 \"a\" trailing\nEND\n", 2},
        {"MENU 1\n  ITEM -5 \"a\"\nEND\n", 2},
        {"MENU 1\n  SEPARATOR x\nEND\n", 2},
        {"MENU 1\n\n  MENUITEM 5 \"a\"\nEND\n", 3},
        {"MENU 1\n  POPUP\n  END\nEND\n", 2},
        {"MENU 1 END\n", 1},
    };
    for (const Case& c : cases) {
        CMenuResource r;
        EXPECT_FALSE(r.Parse(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(r.ErrorLine(), c.line) << c.text << " -> " << r.ErrorText().toStdString();
        EXPECT_TRUE(r.Menus().empty());
    }
}

TEST(MenuResource, RefusesDeepNestingBigFilesAndMissingFiles)
{
    QString deep = "MENU 1\n";
    for (int i = 0; i < 40; ++i)
        deep += "POPUP \"p\"\n";
    CMenuResource r;
    EXPECT_FALSE(r.Parse(deep));
    EXPECT_EQ(r.ErrorLine(), 1 + CMenuResource::kMaxDepth);
    EXPECT_FALSE(r.Load(Data("no-such-menus.txt")));
    EXPECT_TRUE(r.Menus().empty());
    QByteArray big(CMenuResource::kMaxFileSize + 10, '#');
    QBuffer buffer(&big);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(r.Load(buffer));
    // A failed read leaves nothing of an earlier good one.
    ASSERT_TRUE(r.Load(Data("menus.txt")));
    EXPECT_FALSE(r.Parse("END"));
    EXPECT_EQ(r.Find(128), nullptr);
}

TEST(MenuResource, StructuralComparison)
{
    const char* base = "MENU 1\n POPUP \"File\"\n  ITEM 10 \"New\"\n  SEPARATOR\n  ITEM 11 \"Open\"\n END\n ITEM 12 \"Help\"\nEND\n";
    struct Case { const char* name; const char* other; bool equal; };
    const Case cases[] = {
        {"same ids, other texts and menu id", "MENU 2\n POPUP \"文件\"\n  ITEM 10 \"新建\"\n  SEPARATOR\n  ITEM 11 \"打开\"\n END\n ITEM 12 \"帮助\"\nEND\n", true},
        {"separator elsewhere", "MENU 1\n POPUP \"File\"\n  ITEM 10 \"New\"\n  ITEM 11 \"Open\"\n  SEPARATOR\n END\n ITEM 12 \"Help\"\nEND\n", false},
        {"other id", "MENU 1\n POPUP \"File\"\n  ITEM 10 \"New\"\n  SEPARATOR\n  ITEM 13 \"Open\"\n END\n ITEM 12 \"Help\"\nEND\n", false},
        {"one item less", "MENU 1\n POPUP \"File\"\n  ITEM 10 \"New\"\n  SEPARATOR\n END\n ITEM 12 \"Help\"\nEND\n", false},
        {"popup instead of item", "MENU 1\n POPUP \"File\"\n  ITEM 10 \"New\"\n  SEPARATOR\n  ITEM 11 \"Open\"\n END\n POPUP \"Help\"\n END\nEND\n", false},
        {"command instead of separator", "MENU 1\n POPUP \"File\"\n  ITEM 10 \"New\"\n  ITEM 0 \"\"\n  ITEM 11 \"Open\"\n END\n ITEM 12 \"Help\"\nEND\n", false},
    };
    const CMenuNode a = ParseOne(base);
    for (const Case& c : cases) {
        const CMenuNode b = ParseOne(c.other);
        EXPECT_EQ(g_CompareMenus(a, b), c.equal) << c.name;
        EXPECT_EQ(CMenuResource::Compare(b, a), c.equal) << c.name;
    }
    // Finding the menu of the current language that matches a given one.
    CMenuResource english;
    ASSERT_TRUE(english.Parse("MENU 7\n ITEM 99 \"x\"\nEND\nMENU 8\n POPUP \"Datei\"\n  ITEM 10 \"n\"\n  SEPARATOR\n  ITEM 11 \"o\"\n END\n ITEM 12 \"h\"\nEND\n"));
    const CMenuNode* match = english.FindMatching(a);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->id, 8u);
}

namespace {
struct Fixture {
    CCmdTarget app;
    CCommandRouter router;
    CCommandActions actions{&router};
    std::vector<UINT> routed;
    bool canCopy = false;
    int checked = 0;
    Fixture()
    {
        router.SetChain([this] { return std::vector<CCmdTarget*>{&app}; });
        app.OnCommand(32858, [this] { routed.push_back(32858); });
        app.OnCommand(57634, [this] { routed.push_back(57634); });
        app.OnUpdate(57634, [this](CCmdUI& ui) { ui.Enable(canCopy); ui.SetCheck(checked); });
        app.OnUpdate(57643, [](CCmdUI& ui) { ui.SetText(QStringLiteral("撤消 输入(&U)\tCtrl+Z")); });
    }
};
}

TEST(CommandActions, MenusShareOneActionPerCommandAndRouteIt)
{
    CMenuResource r;
    ASSERT_TRUE(r.Load(Data("menus.txt")));
    Fixture f;
    QMenuBar bar;
    f.actions.BuildMenuBar(&bar, *r.Find(128));
    ASSERT_EQ(bar.actions().size(), 2);
    QMenu* file = bar.actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), QString::fromUtf8("文件(&F)"));
    ASSERT_EQ(file->actions().size(), 6);
    QAction* newProject = file->actions()[0];
    EXPECT_EQ(newProject, f.actions.Find(32858));
    EXPECT_EQ(newProject->text(), QString::fromUtf8("新建工程(&N)..."));
    EXPECT_EQ(newProject->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_TRUE(file->actions()[2]->isSeparator());
    EXPECT_NE(file->actions()[3]->menu(), nullptr);

    // A second menu built from the other MENU uses the same action.
    QMenu other;
    f.actions.BuildMenu(&other, *r.Find(129));
    EXPECT_EQ(other.actions()[0]->menu()->actions()[0], newProject);

    newProject->trigger();
    f.actions.Find(57634)->trigger();
    f.actions.Find(57643)->trigger();   // nobody handles it
    EXPECT_EQ(f.routed, (std::vector<UINT>{32858, 57634}));
    EXPECT_EQ(CCommandActions::CommandId(newProject), 32858u);

    // Rebuilding replaces the bar's menus and keeps the actions.
    f.actions.BuildMenuBar(&bar, *r.Find(129));
    EXPECT_EQ(bar.actions().size(), 2);
    EXPECT_EQ(f.actions.Find(32858), newProject);
}

// A command that changes the menus (opening a project does) and runs dialogs of its own: the menu
// it was chosen in stays until the command has returned, then goes; its action still triggers.
TEST(CommandActions, AMenuRebuiltByItsOwnCommandStaysUntilTheCommandReturns)
{
    CMenuResource r;
    ASSERT_TRUE(r.Load(Data("menus.txt")));
    Fixture f;
    QMenuBar bar;
    f.actions.BuildMenuBar(&bar, *r.Find(128));
    QPointer<QMenu> chosenIn = bar.actions()[0]->menu();
    bool aliveUnderTheCommand = false;
    f.app.OnCommand(57665, [&] {
        f.routed.push_back(57665);
        f.actions.BuildMenuBar(&bar, *r.Find(129));
        QEventLoop modal;  // a dialog's own loop
        QTimer::singleShot(0, &modal, &QEventLoop::quit);
        modal.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveUnderTheCommand = !chosenIn.isNull();
    });
    f.actions.Find(57665)->trigger();
    EXPECT_TRUE(aliveUnderTheCommand);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chosenIn.isNull()) << "the old menu goes once the command returned";
    f.actions.Find(57665)->trigger();
    EXPECT_EQ(f.routed, (std::vector<UINT>{57665, 57665}));
}

TEST(CommandActions, MenusUpdateTheirActionsBeforeShowing)
{
    Fixture f;
    CMenuResource r;
    ASSERT_TRUE(r.Load(Data("menus.txt")));
    QMenuBar bar;
    f.actions.BuildMenuBar(&bar, *r.Find(128));
    QMenu* edit = bar.actions()[1]->menu();
    QAction* undo = f.actions.Find(57643);
    QAction* copy = f.actions.Find(57634);
    QAction* exitAction = f.actions.Find(57665);

    emit edit->aboutToShow();
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(copy->isCheckable());
    EXPECT_TRUE(undo->isEnabled());   // an update rule that does not disable
    EXPECT_EQ(undo->text(), QString::fromUtf8("撤消 输入(&U)"));

    f.canCopy = true;
    f.checked = 1;
    emit edit->aboutToShow();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(copy->isChecked());
    f.checked = 0;
    emit edit->aboutToShow();
    EXPECT_FALSE(copy->isChecked());

    // Actions of menus that did not open keep their state until UpdateAll (toolbars).
    EXPECT_TRUE(exitAction->isEnabled());
    f.actions.UpdateAll();
    EXPECT_FALSE(exitAction->isEnabled());   // no handler: disabled
}

TEST(CommandActions, TextsAndShortcutsSplitAtTheTab)
{
    struct Case { const char* item; const char* text; const char* keys; };
    const Case cases[] = {
        {"打开(&O)...\tCtrl+O", "打开(&O)...", "Ctrl+O"},
        {"Plain", "Plain", ""},
        {"Del\tDel", "Del", "Del"},
        {"Two\tCtrl+Shift+F5", "Two", "Ctrl+Shift+F5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCommandActions::MenuText(QString::fromUtf8(c.item)), QString::fromUtf8(c.text));
        EXPECT_EQ(CCommandActions::ShortcutText(QString::fromUtf8(c.item)), QString::fromUtf8(c.keys));
    }
    // A shortcut text the key parser does not know leaves the action without a shortcut.
    Fixture f;
    QMenu menu;
    f.actions.BuildMenu(&menu, ParseOne("MENU 1\n ITEM 1 \"a\\tCtrl+Shift+F5\"\n ITEM 2 \"b\\tNoSuchKey+Q\"\nEND\n"));
    EXPECT_EQ(f.actions.Find(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5));
    EXPECT_TRUE(f.actions.Find(2)->shortcut().isEmpty());
    // Two menus giving one key to different commands (the ladder's and the chart's Ctrl+1): the
    // menu built last holds it, so that a toolbar keeping the other action alive makes no
    // ambiguous key.
    QMenuBar bar;
    const CMenuNode ladder = ParseOne("MENU 2\n POPUP \"L\"\n  ITEM 31 \"contact\\tCtrl+1\"\n END\nEND\n");
    const CMenuNode chart = ParseOne("MENU 3\n POPUP \"S\"\n  ITEM 32 \"block\\tCtrl+1\"\n END\nEND\n");
    f.actions.BuildMenuBar(&bar, ladder);
    f.actions.BuildMenuBar(&bar, chart);
    EXPECT_TRUE(f.actions.Find(31)->shortcut().isEmpty());
    EXPECT_EQ(f.actions.Find(32)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    f.actions.BuildMenuBar(&bar, ladder);
    EXPECT_EQ(f.actions.Find(31)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_TRUE(f.actions.Find(32)->shortcut().isEmpty());
}

// A command's key typed in a widget the gate gives it to reaches that widget as a key press and
// runs no command; typed elsewhere it runs the command. The gate judges the widget typed in, not
// the parents a key the widget does not take goes up to.
TEST(CommandActions, TheFocusKeyGateGivesTheKeyToTheWidgetTypedIn)
{
    CMenuResource r;
    ASSERT_TRUE(r.Load(Data("menus.txt")));
    Fixture f;
    f.canCopy = true;
    QWidget window;
    QMenuBar bar(&window);
    f.actions.BuildMenuBar(&bar, *r.Find(128));
    f.actions.BuildMenu(new QMenu(&window), *r.Find(129));
    window.addActions(bar.actions());
    for (QAction* a : bar.actions())
        if (a->menu())
            window.addActions(a->menu()->actions());
    window.addAction(f.actions.Find(57634));
    f.actions.UpdateAll();
    struct Pane : QWidget {
        using QWidget::QWidget;
        int presses = 0;   // of the command's key (the modifier comes as a key of its own)
        void keyPressEvent(QKeyEvent* e) override
        {
            presses += e->key() == Qt::Key_C;
            e->ignore();   // up to the parents, as a list does with a key it has no use for
        }
    };
    auto* paneBox = new QWidget(&window);
    auto* pane = new Pane(paneBox);
    pane->setFocusPolicy(Qt::StrongFocus);
    std::vector<QWidget*> asked;
    f.actions.SetFocusKeyGate([&](QWidget* focus, UINT id) {
        asked.push_back(focus);
        return id == 57634 && (focus == pane || paneBox->isAncestorOf(focus));
    });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    pane->setFocus();
    ASSERT_TRUE(testutil::WaitFor([pane] { return pane->hasFocus(); }, 5000));
    QTest::keyClick(window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(f.routed.empty());
    EXPECT_EQ(pane->presses, 1);
    EXPECT_EQ(asked, std::vector<QWidget*>{pane});

    // Outside the pane the key is the command's; the gate lets it be.
    asked.clear();
    QWidget* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus();
    ASSERT_TRUE(testutil::WaitFor([other] { return other->hasFocus(); }, 5000));
    QTest::keyClick(window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(f.routed, std::vector<UINT>{57634});
    EXPECT_EQ(asked, std::vector<QWidget*>{other});

    // A key typed before the next idle refresh finds its command as it is now: greyed a moment
    // ago and enabled since, it runs; enabled a moment ago and greyed since, it does not.
    f.routed.clear();
    f.canCopy = false;
    f.actions.UpdateAll();
    ASSERT_FALSE(f.actions.Find(57634)->isEnabled());
    f.canCopy = true;
    QTest::keyClick(window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(f.routed, std::vector<UINT>{57634});
    f.canCopy = false;
    QTest::keyClick(window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(f.routed, std::vector<UINT>{57634});
}
