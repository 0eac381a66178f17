// The wizard window over its model: the tree and the sheets follow the stations, both monitoring
// entries open their pages, the grid pages edit the record; and its pictures.
#include "plugins/qel/wizard/varnview.h"

#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/qtprompt.h"
#include "plugins/qel/core/qelstrings.h"
#include "plugins/qel/wizard/cfgsheet.h"
#include "qelpictures.h"
#include "qelinput.h"
#include "varnfakes.h"
#include "platform/testing/testutil.h"
#include <atomic>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QAction>
#include "plugins/qel/core/qelfiles.h"
#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QDir>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(VarnView, TreeSheetsAndMonitoringEntries)
{
    CScopedScriptedPrompt prompt;
    CVarnViewFixture f;
    CVarnView view(f.link, nullptr, f.host);
    QTreeWidget* tree = view.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), g_QelString(57711));
    QTreeWidgetItem* station = tree->topLevelItem(0)->child(0);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->text(0), g_QelString(57706).arg(1));
    EXPECT_EQ(station->childCount(), 5);
    QTreeWidgetItem* monitor = tree->topLevelItem(1)->child(0);
    EXPECT_TRUE(monitor->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(monitor->child(0)->flags() & Qt::ItemIsEnabled);  // the diagram
    EXPECT_TRUE(monitor->child(1)->flags() & Qt::ItemIsEnabled);  // the curve

    view.SelectPage(emPageChannel);
    EXPECT_EQ(view.Sheet()->currentIndex(), 1);
    QTableWidget* grid = view.Sheet()->GridPage(1)->Grid();
    EXPECT_EQ(grid->columnCount(), 5);  // labels and CH1-CH4
    EXPECT_EQ(grid->horizontalHeaderItem(4)->text(), "CH4");

    // A filter value out of range keeps the editor and the page.
    view.Sheet()->GridPage(1)->OpenCell(0, 2);
    auto* editor = grid->viewport()->findChild<QLineEdit*>("editor");
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isHidden());
    editor->setText("101");
    emit editor->editingFinished();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57798});
    EXPECT_FALSE(view.Sheet()->KillActive());
    editor->setText("7");
    emit editor->editingFinished();
    EXPECT_EQ(view.Model().Current()->filter[1], 7);
    EXPECT_EQ(grid->item(0, 2)->text(), "7");
    EXPECT_TRUE(view.Sheet()->KillActive());
}

TEST(VarnView, TheProgressNamesTheStationItTransfers)
{
    CScopedScriptedPrompt prompt;
    CVarnViewFixture f;
    QStringList groups;
    f.host.runProgress = [&](CProgressModel& p) {
        groups << p.Group();
        return 0;
    };
    CVarnView view(f.link, nullptr, f.host);
    ASSERT_TRUE(view.Model().AddStation(4, 2));
    QTreeWidget* tree = view.Tree();
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    // Station 2 chosen in the tree, on its station item and on one of its pages (the tree is
    // built anew after each transfer).
    for (int page : {-1, 2}) {
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        QTreeWidgetItem* station = tree->topLevelItem(0)->child(1);
        tree->setCurrentItem(page < 0 ? station : station->child(page));
        ASSERT_EQ(view.Model().Current()->nStation, 2);
        groups.clear();
        view.Model().Command(ID_VARN_DOWNLOAD);
        view.Model().Command(ID_VARN_UPLOAD);
        EXPECT_EQ(groups, (QStringList{g_QelString(57783).arg(2), g_QelString(57784).arg(2)}));
    }
}

// The tree item of a station's page under "Module configuration".
QTreeWidgetItem* PageItem(CVarnView& view, int station, UINT page)
{
    return qelinput::Item(view.Tree(), {g_QelString(57711), g_QelString(57706).arg(station), g_QelString(page)});
}

// Module › Download All with Station1 chosen: the menu says it takes every station, each station's
// line names it as a station (not as a count), and the status ends naming every station sent.
TEST(VarnView, DownloadAllNamesEveryStationItSent)
{
    CScopedScriptedPrompt prompt;
    const int applied = g_GetStringLanguage();
    struct Case {
        int language;
        const char* menu;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {1033, "&Download All", "Start downloading configuration of Station1",
         "Configuration of every station downloaded: Station1, Station2"},
        {2052, "全部下载(&D)", "开始下载1号站的配置", "全部站点的配置下载完成：站点1、站点2"},
    };
    for (const Case& c : cases) {
        g_SetStringTables(CStringTable(), CStringTable(), c.language);
        CVarnViewFixture f;
        CVarnView* shown = nullptr;
        QStringList lines;  // the status line as each station's transfer runs
        f.host.runProgress = [&](CProgressModel& p) {
            p.RunFirst();
            lines << shown->findChild<QLabel*>(QStringLiteral("status"))->text();
            return 1;
        };
        CVarnView view(f.link, nullptr, f.host);
        shown = &view;
        ASSERT_TRUE(view.Model().AddStation(4, 2));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        qelinput::ClickItem(view.Tree(), PageItem(view, 1, 57714));
        ASSERT_EQ(view.Model().Current()->nStation, 1);
        QAction* all = view.findChild<QAction*>(QStringLiteral("cmd%1").arg(ID_VARN_DOWNLOAD_ALL));
        ASSERT_TRUE(all);
        EXPECT_EQ(all->text(), QString::fromUtf8(c.menu));
        auto* bar = view.findChild<QMenuBar*>();
        QMenu* module = nullptr;
        for (QAction* a : bar->actions())
            if (a->menu() && a->menu()->actions().contains(all))
                module = a->menu();
        ASSERT_TRUE(module);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(module->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(module));
        QTest::mouseClick(module, Qt::LeftButton, {}, module->actionGeometry(all).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.issued.size() == 2; }));
        EXPECT_EQ(f.issued, (std::vector<Issued>{{1, emKindDownload}, {2, emKindDownload}}));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], QString::fromUtf8(c.first));
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("status"))->text(), QString::fromUtf8(c.last));
        EXPECT_EQ(view.Model().Current()->nStation, 1);
    }
    g_SetStringTables(CStringTable(), CStringTable(), applied);
}

// The menu's download to a module that does not answer: the module check waits for it with the
// progress up, the window painting and Cancel answering; Cancel sends nothing, and the module's
// time-out is told once it comes.
TEST(VarnView, ADownloadToASilentModuleWaitsPaintingAndCancels)
{
    CScopedScriptedPrompt prompt;
    std::atomic<bool> answerLate = false;
    CNullLink link([&] { return answerLate.load(); });
    CNullPrompts prompts;
    CVarnModel::Host host;
    QelTimings timings;
    timings.waitLimit = std::chrono::minutes(10);
    CCmdBase* cmd = nullptr;
    host.makeCommand = [&](QelMode) -> std::unique_ptr<CCmdBase> {
        auto made = std::make_unique<CCmdModBus>(link, prompts, timings);
        cmd = made.get();
        return made;
    };
    CVarnView view(link, nullptr, host);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    std::atomic<int> paints = 0;
    struct PaintCounter : QObject {
        std::atomic<int>* paints = nullptr;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter;
    counter.paints = &paints;
    view.Tree()->viewport()->installEventFilter(&counter);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &view, [&] { view.Tree()->viewport()->update(); });
    repaint.start(20);

    QVector<int> queuedWhileShown;
    CScopedModalRunner runner([&](QDialog& d) {
        if (d.objectName() != QLatin1String("CProgressDlg"))
            return int(QDialog::Rejected);
        d.show();
        const int before = paints;
        EXPECT_TRUE(testutil::WaitFor([&] { return paints >= before + 3; })) << "the window painted while the check waited";
        queuedWhileShown = cmd->QueuedCodes();
        QPushButton* cancel = testutil::ButtonNamed(&d, g_QelString(18054));
        EXPECT_TRUE(cancel);
        if (cancel)
            QTest::mouseClick(cancel, Qt::LeftButton);
        return d.result();
    });
    auto* bar = view.findChild<QMenuBar*>();
    QAction* all = view.Action(ID_VARN_DOWNLOAD_ALL);
    QMenu* module = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->actions().contains(all))
            module = a->menu();
    ASSERT_TRUE(module);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(module->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(module));
    QTest::mouseClick(module, Qt::LeftButton, {}, module->actionGeometry(all).center());
    ASSERT_EQ(runner.Dialogs(), QStringList{QStringLiteral("QDialog")});
    EXPECT_EQ(queuedWhileShown, QVector<int>{41}) << "only the module's identification was asked for";
    // Cancelled: nothing of the download was queued, the check gave up its wait.
    EXPECT_EQ(cmd->QueueLength(), 0);
    EXPECT_EQ(view.Model().Status(), g_QelString(57738).arg(1));
    EXPECT_TRUE(prompt->Ids().empty());
    answerLate = true;
    EXPECT_TRUE(testutil::WaitFor([&] { return prompt->Ids() == std::vector<UINT>{57740}; }));
}

// The repeated part's step lists open on the stored step, and taking the highlighted entry keeps
// it; another entry stores its own step.
TEST(VarnView, RepeatStepListsOpenOnTheStoredStep)
{
    CScopedScriptedPrompt prompt;
    CVarnViewFixture f;
    CVarnView view(f.link, nullptr, f.host);
    CVarnConfigData* r = view.Model().Current();
    r->firstRepeat[0] = 2;
    r->lastRepeat[0] = 8;
    r->lastRepeat[1] = 1;
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    qelinput::ClickItem(view.Tree(), PageItem(view, 1, 57716));
    ASSERT_EQ(view.Sheet()->currentIndex(), 2);
    QTableWidget* grid = view.Sheet()->GridPage(2)->Grid();
    auto* list = grid->viewport()->findChild<QComboBox*>("list");
    ASSERT_TRUE(list);
    const struct {
        int row, column, down;
        const char* shown;
        int stored;
    } cases[] = {
        {16, 1, 0, "2", 2},  // taken as highlighted
        {17, 1, 0, "8", 8},
        {17, 2, 0, "1", 1},
        {16, 1, 2, "2", 4},  // two entries further down
    };
    for (const auto& c : cases) {
        qelinput::ClickCell(grid, c.row, c.column);
        ASSERT_TRUE(list->isVisible()) << c.row << "/" << c.column;
        EXPECT_EQ(list->currentText(), QString::fromLatin1(c.shown)) << c.row << "/" << c.column;
        qelinput::ChooseInPopup(list, c.down);
        EXPECT_FALSE(list->isVisible());
        const std::int16_t stored = (c.row == 16 ? r->firstRepeat : r->lastRepeat)[c.column - 1];
        EXPECT_EQ(stored, c.stored) << c.row << "/" << c.column;
        EXPECT_EQ(grid->item(c.row, c.column)->text(), QString::number(c.stored));
    }
}

// A value out of range typed into a cell is refused with one message (the focus going to the
// message does not check it again), and the editor keeps it until it is mended.
TEST(VarnView, ARefusedValueIsToldOnceAndStaysInItsEditor)
{
    qelinput::CScopedFocusTakingPrompt prompt;
    CVarnViewFixture f;
    CVarnView view(f.link, nullptr, f.host);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    qelinput::ClickItem(view.Tree(), PageItem(view, 1, 57714));
    QTableWidget* grid = view.Sheet()->GridPage(0)->Grid();
    auto* editor = grid->viewport()->findChild<QLineEdit*>("editor");
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Return}) {
        prompt->ids.clear();
        qelinput::ClickCell(grid, 2, 1);  // the control output cycle, 1 ... 100
        ASSERT_TRUE(editor->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
        editor->selectAll();
        QTest::keyClicks(editor, "0");
        QTest::keyClick(editor, key);
        EXPECT_EQ(prompt->ids, std::vector<UINT>{57798}) << key;
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(view.Model().Current()->cycle[0], 30);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, "45");
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(prompt->ids, std::vector<UINT>{57798});
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(view.Model().Current()->cycle[0], 45);
        EXPECT_EQ(grid->item(2, 1)->text(), "45");
        view.Model().Current()->cycle[0] = 30;
    }
}

// Escape in a cell's editor or list closes it and the cell keeps its stored value, also when the
// editor holds a value already refused: no second box, and the window stays.
TEST(VarnView, EscapeInACellGoesBackToItsStoredValue)
{
    qelinput::CScopedFocusTakingPrompt prompt;
    CVarnViewFixture f;
    CVarnView view(f.link, nullptr, f.host);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    qelinput::ClickItem(view.Tree(), PageItem(view, 1, 57714));
    QTableWidget* grid = view.Sheet()->GridPage(0)->Grid();
    auto* editor = grid->viewport()->findChild<QLineEdit*>("editor");
    auto* list = grid->viewport()->findChild<QComboBox*>("list");
    const struct {
        const char* typed;
        bool pressReturn;        // the value was confirmed (and refused) before Escape
        std::vector<UINT> boxes;
    } cases[] = {{"99999", true, {57798}}, {"45", false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompt->ids.clear();
        qelinput::ClickCell(grid, 2, 1);  // the control output cycle, 1 ... 100, stored 30
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
        editor->selectAll();
        QTest::keyClicks(editor, c.typed);
        if (c.pressReturn) {
            QTest::keyClick(editor, Qt::Key_Return);
            editor->setFocus();
        }
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(prompt->ids, c.boxes);
        EXPECT_FALSE(editor->isVisible());
        EXPECT_TRUE(view.isVisible());
        EXPECT_EQ(view.Model().Current()->cycle[0], 30);
        EXPECT_EQ(grid->item(2, 1)->text(), "30");
        EXPECT_TRUE(view.Sheet()->KillActive()) << "the page may be left";
    }
    prompt->ids.clear();
    qelinput::ClickCell(grid, 6, 1);  // a row of entries
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }));
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(view.isVisible());
    EXPECT_TRUE(prompt->ids.empty());
}

// The alarm page's dead zone and delay show their range and default as the note while they have
// the focus; a cell shows its own again.
TEST(VarnView, TheDeadZoneAndDelayShowTheirNotesOnFocus)
{
    CScopedScriptedPrompt prompt;
    CVarnViewFixture f;
    CVarnView view(f.link, nullptr, f.host);
    view.Model().Current()->inputType[0] = 3;
    view.Model().SetCurrent(nullptr);
    view.Model().SetCurrent(view.Model().Stations().front().get());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    qelinput::ClickItem(view.Tree(), PageItem(view, 1, 57717));
    ASSERT_EQ(view.Sheet()->currentIndex(), 3);
    auto* note = view.Sheet()->GridPage(3)->findChild<QLabel*>("note");
    for (const auto& [field, id] : {std::pair{"deadZone", 57611u}, std::pair{"delay", 57610u}}) {
        auto* box = view.Sheet()->findChild<QSpinBox*>(QLatin1String(field));
        ASSERT_TRUE(box) << field;
        qelinput::Click(box);
        EXPECT_TRUE(QTest::qWaitFor([&] { return note->text() == g_QelString(id); })) << field << ": " << note->text().toStdString();
    }
    // A number typed beyond its maximum is refused at that key naming the field, and the box shows
    // and stores the number from before the typing (not the prefix the earlier keys left).
    const struct {
        const char* field;
        UINT label;
        const char* typed;
        int max;
    } beyond[] = {{"deadZone", 57837, "5000", 999}, {"delay", 57838, "300", 255}};
    const auto zoneBefore = view.Model().Current()->deadZone;
    const auto delayBefore = view.Model().Current()->delayTimes;
    for (const auto& c : beyond) {
        SCOPED_TRACE(c.field);
        auto* box = view.Sheet()->findChild<QSpinBox*>(QLatin1String(c.field));
        ASSERT_TRUE(box);
        const QString before = box->text();
        prompt->Clear();
        qelinput::Click(box);
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_EQ(prompt->Records()[0].text, g_QelString(c.label) + QStringLiteral("：请输入 0 到 %1 之间的整数。").arg(c.max));
        EXPECT_EQ(box->text(), before);
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->text(), before);
    }
    EXPECT_EQ(view.Model().Current()->deadZone, zoneBefore);
    EXPECT_EQ(view.Model().Current()->delayTimes, delayBefore);
    QTableWidget* grid = view.Sheet()->GridPage(3)->Grid();
    qelinput::ClickCell(grid, 0, 1);
    EXPECT_EQ(note->text(), view.Sheet()->GridPage(3)->Model().CurrentNote());
    EXPECT_TRUE(note->text().startsWith(g_QelString(57606)));
}

// A box the modal wizard asks stands in front of it, whichever window the activation is with
// when it is asked: another program's (the focus leaving a cell ends its edit, and the typed
// value is refused then), or the environment's window behind the wizard (a click on the
// wizard's toolbar came before the window manager moved the activation).
TEST(VarnView, ABoxTheWizardAsksStandsInFrontOfIt)
{
    auto previous = g_SetPromptService(std::make_unique<CQtPromptService>());
    CVarnViewFixture f;
    QMainWindow main;
    main.resize(400, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    struct Case {
        const char* what;
        UINT id;
    };
    const Case cases[] = {{"a refused set value", 57798}, {"starting to monitor unsaved stations", 57731}};
    for (const Case& c : cases) {
        CVarnView view(f.link, &main, f.host);
        // As the plug-in runs it: modal over the environment's window.
        view.setWindowModality(Qt::ApplicationModal);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view)) << c.what;
        // The box as it is shown: its text, and whether the wizard is among the windows it
        // stands in front of; answered with its last button (OK, or Cancel).
        QString text;
        bool inFront = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            text = box->text();
            for (QWidget* w = box->parentWidget(); w; w = w->parentWidget())
                inFront = inFront || w == &view;
            box->buttons().last()->click();
        });
        watch.start();
        if (c.id == 57798) {
            qelinput::ClickItem(view.Tree(), PageItem(view, 1, 57714));
            QTableWidget* grid = view.Sheet()->GridPage(0)->Grid();
            auto* editor = grid->viewport()->findChild<QLineEdit*>("editor");
            qelinput::ClickCell(grid, 1, 1);  // CH1's set value
            ASSERT_TRUE(editor->isVisible());
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
            editor->selectAll();
            QTest::keyClicks(editor, "185.5");
            // The user turns to another program.
            QApplication::setActiveWindow(nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 5000)) << c.what;
            // Named with its row and channel, and told that a temperature is typed in tenths.
            EXPECT_TRUE(text.startsWith(g_QelString(57921).arg(g_QelString(57623)).arg(1).section(u'%', 0, 0))) << text.toStdString();
            EXPECT_TRUE(text.contains(g_QelString(57798).section(u'%', 0, 0))) << text.toStdString();
            EXPECT_TRUE(text.endsWith(g_QelString(57922).arg(QStringLiteral("0.1°C")))) << text.toStdString();
            EXPECT_TRUE(editor->isVisible()) << c.what;  // the typed value stays to be mended
        } else {
            // The environment's window holds the activation while the toolbar is clicked.
            QApplication::setActiveWindow(&main);
            QAction* start = view.findChild<QAction*>(QStringLiteral("cmd%1").arg(ID_VARN_START));
            ASSERT_TRUE(start);
            QWidget* button = view.findChild<QToolBar*>()->widgetForAction(start);
            ASSERT_TRUE(button);
            qelinput::Click(button);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 5000)) << c.what;
            EXPECT_EQ(text, g_QelString(57731)) << c.what;
        }
        EXPECT_TRUE(inFront) << c.what;
        watch.stop();
        view.hide();
    }
    g_SetPromptService(std::move(previous));
}

// A station added through the toolbar and its dialog is the one the tree selects and the sheet
// shows; a click on another station's page shows that one; deleting a station selects the first.
TEST(VarnView, AddedAndDeletedStationsMoveTheTreeWithTheSheet)
{
    CScopedScriptedPrompt prompt;
    CVarnViewFixture f;
    CVarnView view(f.link, nullptr, f.host);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTreeWidget* tree = view.Tree();
    qelinput::ClickItem(tree, PageItem(view, 1, 57716));  // station 1 on another page first
    QTableWidget* control = view.Sheet()->GridPage(0)->Grid();
    {
        CScopedModalRunner runner([](QDialog& d) {
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            auto* type = d.findChild<QComboBox*>("moduleType");
            auto* station = d.findChild<QComboBox*>("station");
            type->setFocus();
            QTest::keyClick(type, Qt::Key_Down);  // Qel08
            station->lineEdit()->selectAll();
            QTest::keyClicks(station->lineEdit(), "2");
            for (QAbstractButton* b : d.findChild<QDialogButtonBox*>()->buttons())
                if (b->text() == g_QelString(18053))
                    qelinput::Click(b);
            return d.result();
        });
        auto* toolBar = view.findChild<QToolBar*>();
        qelinput::Click(toolBar->widgetForAction(view.Action(ID_VARN_ADD)));
    }
    ASSERT_EQ(view.Model().Stations().size(), 2u);
    EXPECT_EQ(view.Model().Current()->nStation, 2);
    EXPECT_EQ(tree->currentItem(), PageItem(view, 2, 57714)) << tree->currentItem()->text(0).toStdString();
    EXPECT_EQ(view.Sheet()->currentIndex(), 0);
    EXPECT_EQ(control->columnCount(), 9);  // CH1-CH8 of the Qel08

    qelinput::ClickItem(tree, PageItem(view, 1, 57714));
    EXPECT_EQ(view.Model().Current()->nStation, 1);
    EXPECT_EQ(control->columnCount(), 5);

    qelinput::ClickItem(tree, PageItem(view, 2, 57714));
    ASSERT_EQ(view.Model().Current()->nStation, 2);
    view.Action(ID_VARN_DELETE)->trigger();  // the station's popup command
    ASSERT_EQ(view.Model().Stations().size(), 1u);
    EXPECT_EQ(view.Model().Current()->nStation, 1);
    ASSERT_TRUE(tree->currentItem());
    EXPECT_EQ(tree->currentItem(), PageItem(view, 1, 57714));
    EXPECT_EQ(control->columnCount(), 5);
}

// "Display at start" cleared in the connection diagram is kept: the next start does not show it.
TEST(VarnView, TheDiagramsStartFlagIsKept)
{
    QTemporaryDir home;  // a user whose configuration folder does not exist yet
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    CScopedScriptedPrompt prompt;
    CVarnViewFixture f;
    {
        CVarnView view(f.link, nullptr, f.host);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_TRUE(g_LoadTipFlag());
        CScopedModalRunner runner([](QDialog& d) {
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            auto* check = d.findChild<QCheckBox*>();
            EXPECT_TRUE(check && check->isChecked());
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
            qelinput::Click(d.findChild<QDialogButtonBox*>()->buttons().value(0));
            return d.result();
        });
        view.Action(ID_VARN_DIAGRAM)->trigger();
    }
    EXPECT_FALSE(g_LoadTipFlag());
    EXPECT_TRUE(QFile::exists(g_TipFlagPath()));
    EXPECT_TRUE(prompt->Ids().empty());
    qputenv("HOME", oldHome);
}

// The pictures: every configuration page, the add-module dialog, the progress and the tip, as
// qel-<name>-<language>[-200].png.
TEST(VarnView, Pictures)
{
    CScopedScriptedPrompt prompt;
    const bool taken = g_TakeQelPictures([&](const QelPictureSaver& save) {
        CVarnViewFixture f;
        CVarnView view(f.link, nullptr, f.host);
        ASSERT_TRUE(view.Model().AddStation(8, 2));
        CVarnConfigData* r = view.Model().Current();
        r->inputType = {3, 3, 1, 14, 26, 0, 3, 3};
        r->sv = {1500, 1800, 900, 2000, 600, 0, 1200, 1250};
        r->d1 = {12000, 12000, 2000, 12000, 1500, 12000, 12000, 12000};  // D1 follows the input type
        r->alarmMode = {1, 3, 0, 0};
        view.Model().SetCurrent(nullptr);
        view.Model().SetCurrent(r);
        view.show();
        const char* pages[] = {"control", "channel", "multistage", "alarm", "save"};
        for (int p = emPageControl; p <= emPageSave; ++p) {
            view.SelectPage(VarnPage(p));
            if (p == emPageChannel)
                view.Sheet()->GridPage(1)->OpenCell(2, 3);
            save(view, QStringLiteral("wizard-%1").arg(QString::fromLatin1(pages[p])));
        }
        CScopedModalRunner runner([&](QDialog& d) {
            d.show();
            if (d.objectName() == QLatin1String("CVARNModuleAdd")) {
                save(d, QStringLiteral("add-module"));
            } else if (d.objectName() == QLatin1String("CProgressDlg")) {
                for (int i = 0; i < 3; ++i)
                    view.Model().Progress().Step();
                save(d, QStringLiteral("progress"));
            } else if (d.objectName() == QLatin1String("CTipDialog")) {
                save(d, QStringLiteral("tip"));
            }
            return int(QDialog::Rejected);
        });
        view.Model().Command(ID_VARN_ADD);
        view.Model().Command(ID_VARN_UPLOAD);
        view.ShowConnectionDiagram();
    });
    if (!taken)
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
}

}  // namespace
}  // namespace qel
