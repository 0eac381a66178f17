// View > Toolbars > Customize: the rules of the toolbar set and its stored form, and the dialog
// driven through the main window (a user toolbar with the symbolic-addressing button, kept over a
// restart; a damaged entry gives the program's toolbars).
#include "frametestutil.h"
#include "showndialog.h"
#include "app/panes/smallcontrols.h"
#include "mainframe/customizedlg.h"
#include "mainframe/toolbarset.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolBar>

using namespace frametest;

namespace {
// For loads where the ids are not in question: every command counts as known.
bool AnyCommand(UINT) { return true; }

// Reads a toolbar on screen back in the form the toolbar set stores, with 0 for a separator, so
// the two can be compared directly.
QList<UINT> Buttons(QToolBar* bar)
{
    QList<UINT> ids;
    // An action without a command id of its own is read by the number in its data instead.
    for (QAction* a : bar->actions())
        ids << (a->isSeparator() ? 0u : CCommandActions::CommandId(a) ? CCommandActions::CommandId(a) : a->data().toUInt());
    return ids;
}

// Looks at the menu's own entries only, not into submenus. Null means not listed, which the tests
// also use to show that an entry is absent.
QAction* MenuAction(QMenu* menu, UINT id)
{
    for (QAction* a : menu->actions())
        if (CCommandActions::CommandId(a) == id)
            return a;
    return nullptr;
}
}  // namespace

TEST(ToolbarSet, UserToolbarsAndButtons)
{
    CToolbarSet set = CToolbarSet::Defaults();
    EXPECT_EQ(set.Bars().size(), 7u);
    // 0 is the answer to every refused name; a name of blanks counts as none.
    EXPECT_EQ(set.AddUserToolbar(QStringLiteral("  ")), 0u);
    EXPECT_EQ(set.AddUserToolbar(QStringLiteral("Mine")), 59432u);
    EXPECT_EQ(set.AddUserToolbar(QStringLiteral("mine")), 0u) << "names differ in more than case";
    EXPECT_EQ(set.AddUserToolbar(QStringLiteral("Second")), 59433u);
    // The toggle commands run in step with the ids of the user toolbars: 59432 has 32793, 59433
    // has 32794. A toolbar of the program, such as 59392, is its own toggle command.
    EXPECT_EQ(CToolbarSet::ToggleCommandOf(59433), 32794u);
    EXPECT_EQ(CToolbarSet::ToolbarOfToggleCommand(32794), 59433u);
    EXPECT_EQ(CToolbarSet::ToolbarOfToggleCommand(59392), 59392u);
    // Deleting frees the first id again; ten is the most.
    EXPECT_TRUE(set.DeleteUserToolbar(59432));
    EXPECT_FALSE(set.DeleteUserToolbar(59392)) << "the program's toolbars stay";
    // "Second" is the only user toolbar left, so nine more make ten. The first of them takes the
    // freed 59432, and the next one after the loop is refused.
    for (int i = 0; i < 9; ++i)
        EXPECT_NE(set.AddUserToolbar(QStringLiteral("Bar %1").arg(i)), 0u);
    EXPECT_EQ(set.Find(59432)->name, QStringLiteral("Bar 0"));
    EXPECT_EQ(set.AddUserToolbar(QStringLiteral("Eleventh")), 0u);
    EXPECT_FALSE(set.RenameUserToolbar(59432, QStringLiteral("Second")));
    EXPECT_TRUE(set.RenameUserToolbar(59432, QStringLiteral("First")));

    // A command stands once on a toolbar; separators as often as wanted.
    EXPECT_TRUE(set.InsertButton(59432, -1, ID_VIEW_SYMBOL));
    // Position -1 appends.
    EXPECT_FALSE(set.InsertButton(59432, -1, ID_VIEW_SYMBOL));
    // Command 0 is a separator. Both go in at the front, which gives 0, 0, ID_VIEW_SYMBOL; moving
    // index 2 to 0 then puts the command first.
    EXPECT_TRUE(set.InsertButton(59432, 0, 0));
    EXPECT_TRUE(set.InsertButton(59432, 0, 0));
    EXPECT_TRUE(set.MoveButton(59432, 2, 0));
    EXPECT_EQ(set.Find(59432)->buttons, (QList<UINT>{ID_VIEW_SYMBOL, 0, 0}));
    // The zoom combo box exists once: placing it moves it; resetting its toolbar brings it home.
    EXPECT_TRUE(set.InsertButton(59432, -1, ID_VIEW_ZOOM_COMBO));
    EXPECT_TRUE(set.Find(ID_VIEW_ZOOM_TOOLBAR)->buttons.isEmpty());
    set.ResetToolbar(ID_VIEW_ZOOM_TOOLBAR);
    EXPECT_EQ(set.Find(ID_VIEW_ZOOM_TOOLBAR)->buttons, QList<UINT>{ID_VIEW_ZOOM_COMBO});
    EXPECT_FALSE(set.Find(59432)->buttons.contains(ID_VIEW_ZOOM_COMBO));
    // Takes a button away so that the reset of all has something to bring back.
    EXPECT_TRUE(set.RemoveButton(ID_VIEW_TOOLBAR, 0));
    set.ResetAll();
    EXPECT_EQ(set.Find(ID_VIEW_TOOLBAR)->buttons, CToolbarSet::DefaultButtons(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(set.Find(59432)) << "user toolbars stay through a reset of all";

    // The set saved here holds user toolbars, separators and a renamed bar, so the round trip
    // covers more than the defaults.
    CToolbarSet back;
    ASSERT_TRUE(CToolbarSet::Load(set.Save(), AnyCommand, back));
    EXPECT_TRUE(back == set);
}

TEST(ToolbarSet, DamagedOrForeignEntriesAreRefusedWhole)
{
    CToolbarSet mine = CToolbarSet::Defaults();
    mine.AddUserToolbar(QStringLiteral("Mine"));
    mine.InsertButton(59432, -1, ID_VIEW_SYMBOL);
    const QByteArray good = mine.Save();
    // Only 12345 is unknown, so the other rows are not refused for their command ids but for the
    // fault they are named after.
    auto known = [](UINT id) { return id != 12345; };
    // Opens the object and its list; each row adds its bars and closes both.
    const QByteArray head = R"({"format":"Quillet toolbars","version":1,"bars":[)";
    const struct {
        const char* what;
        // The row with too many buttons holds 64 times "0," and one more 0, so 65 separators.
        // Separators may repeat, which leaves their number as the only ground for refusing it.
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"cut short", good.left(good.size() / 2)},
        {"not JSON", "\x01\x02toolbars"},
        {"another format", R"({"format":"Other","version":1,"bars":[]})"},
        {"a newer version", R"({"format":"Quillet toolbars","version":2,"bars":[]})"},
        {"bars not a list", R"({"format":"Quillet toolbars","version":1,"bars":{}})"},
        {"unknown toolbar", head + R"({"id":59500,"buttons":[]}]})"},
        {"toolbar twice", head + R"({"id":59392,"buttons":[]},{"id":59392,"buttons":[]}]})"},
        {"unknown command", head + R"({"id":59392,"buttons":[12345]}]})"},
        {"command twice", head + R"({"id":59392,"buttons":[57603,57603]}]})"},
        {"fractional id", head + R"({"id":59392,"buttons":[57603.5]}]})"},
        {"negative id", head + R"({"id":59392,"buttons":[-1]}]})"},
        {"text id", head + R"({"id":"59392","buttons":[]}]})"},
        {"user toolbar without a name", head + R"({"id":59432,"buttons":[]}]})"},
        {"two user toolbars of one name", head + R"({"id":59432,"name":"A","buttons":[]},{"id":59433,"name":"a","buttons":[]}]})"},
        {"zoom box twice", head + R"({"id":59432,"name":"A","buttons":[32997]},{"id":33016,"buttons":[32997]}]})"},
        {"too many buttons", head + R"({"id":59392,"buttons":[)" + QByteArray("0,").repeated(64) + "0]}]}"},
        {"too large", QByteArray(CToolbarSet::kMaxStoredBytes + 1, ' ')},
    };
    for (const auto& c : cases) {
        // Starts from a set that differs from the defaults, so both a half-taken entry and a fall
        // back to the defaults would show in the comparison.
        CToolbarSet out = mine;
        EXPECT_FALSE(CToolbarSet::Load(c.bytes, known, out)) << c.what;
        EXPECT_TRUE(out == mine) << c.what << ": a refused entry leaves the set alone";
    }
    // A stored entry that leaves out a program toolbar keeps that toolbar's buttons.
    CToolbarSet partial;
    ASSERT_TRUE(CToolbarSet::Load(head + R"({"id":59432,"name":"A","buttons":[32938]}]})", known, partial));
    EXPECT_EQ(partial.Find(ID_VIEW_TOOLBAR)->buttons, CToolbarSet::DefaultButtons(ID_VIEW_TOOLBAR));
    // The seven toolbars of the program, though the entry names none of them, and the one user
    // toolbar it brings.
    EXPECT_EQ(partial.Bars().size(), 8u);
}

namespace {
struct Customizing : FrameFixture {
    // Closes the main window and the application and starts them again on the same settings.
    void Restart()
    {
        // Toolbars and documents do not outlive this, so a test must fetch its pointers to them
        // again afterwards.
        CloseApp();
        StartApp();
    }
    QString StoreKey() const { return CRegistry::WorkspaceKey() + QStringLiteral("\\Toolbars"); }
};

// The first category that holds the command, or -1. The last category lists all commands, so a hit
// there means that no category before it has the command.
int CategoryOf(const std::vector<tagCommandCategory>& categories, UINT command)
{
    for (size_t i = 0; i < categories.size(); ++i)
        if (categories[i].commands.contains(command))
            return int(i);
    return -1;
}
}  // namespace

// Builds a user toolbar through the dialog, uses it, and starts the application twice more: once
// on the layout it stored, once on a damaged one.
TEST_F(Customizing, AUserToolbarWithSymbolicAddressingStaysOverARestart)
{
    StartApp();
    std::unique_ptr<CDocTemplate> tmpl;
    CRecordingDoc* ladder = OpenDoc(QStringLiteral("CLDView"), 1, tmpl);
    ASSERT_TRUE(ladder);
    // Symbolic addressing is offered by a category of the menus although no menu shows it.
    const int view = CategoryOf(frame->CommandCategories(), ID_VIEW_SYMBOL);
    ASSERT_GE(view, 0);
    EXPECT_NE(view, int(frame->CommandCategories().size()) - 1) << "found in a menu's category, not only among all commands";

    QString seen;
    // One callback serves both dialogs. It is entered for the Customize dialog first, and again
    // from inside OnNewToolbar when that opens the name dialog. A dialog of another kind is
    // rejected, so it cannot hold up the test.
    CScopedModalRunner runner([&](QDialog& d) {
        if (auto* name = qobject_cast<CToolbarNameDlg*>(&d)) {
            seen = name->Name();
            const auto* label = name->findChild<QLabel*>();
            EXPECT_TRUE(label && label->buddy() == name->findChild<QLineEdit*>()) << "the label's mnemonic leads to the name";
            name->SetName(QStringLiteral("调试"));
            return int(QDialog::Accepted);
        }
        auto* dlg = qobject_cast<CCustomizeDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        // Returns after the nested name dialog has been accepted. The new toolbar is then the
        // current one, and OnAddCommand below puts its buttons there.
        dlg->OnNewToolbar();
        EXPECT_EQ(dlg->CurrentToolbar(), 59432u);
        dlg->SelectCategory(view);
        EXPECT_TRUE(dlg->SelectCommand(ID_VIEW_SYMBOL));
        dlg->OnAddCommand();
        // The zoom combo box can be placed as well: it leaves the zoom toolbar.
        dlg->SelectCategory(int(frame->CommandCategories().size()) - 1);
        EXPECT_TRUE(dlg->SelectCommand(ID_VIEW_ZOOM_COMBO));
        dlg->OnAddCommand();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(frame->Router().Route(ID_VIEW_CUSTOMIZE));
    // The name dialog comes second because it opens while the Customize dialog is still up.
    EXPECT_EQ(runner.Dialogs(), (QStringList{QStringLiteral("CCustomizeDlg"), QStringLiteral("CToolbarNameDlg")}));
    EXPECT_FALSE(seen.isEmpty()) << "the name dialog proposes a name";
    QToolBar* bar = frame->GetToolBar(59432);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("调试"));
    EXPECT_EQ(Buttons(bar), (QList<UINT>{ID_VIEW_SYMBOL, ID_VIEW_ZOOM_COMBO}));
    // The button without a picture reads as the command's name, without its menu mnemonic.
    auto buttonText = [&bar] {
        // `bar` is captured by reference, so after the restart the same lambda reads the new
        // toolbar once `bar` has been set again.
        auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().first()));
        return b ? b->text() : QString();
    };
    EXPECT_EQ(buttonText(), QStringLiteral("符号编址"));
    EXPECT_TRUE(Buttons(frame->GetToolBar(ID_VIEW_ZOOM_TOOLBAR)).isEmpty());
    ASSERT_TRUE(frame->GetZoomCombo());
    // The combo box itself has moved to the user toolbar; it is not a second one.
    EXPECT_EQ(frame->GetZoomCombo()->parentWidget(), bar);

    // The button toggles symbolic addressing in the open ladder, and back.
    bar->actions().first()->trigger();
    // The second trigger switches back, so the document has recorded 1 and then 0.
    bar->actions().first()->trigger();
    EXPECT_EQ(ladder->addressing, (QList<int>{1, 0}));

    // The toolbars popup lists the user toolbar under its name, checked while it shows.
    std::unique_ptr<QMenu> popup(frame->createPopupMenu());
    // 32793 is the toggle command of 59432, the first user toolbar.
    QAction* entry = MenuAction(popup.get(), 32793);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), QStringLiteral("调试"));
    EXPECT_TRUE(entry->isChecked());
    EXPECT_FALSE(MenuAction(popup.get(), 32794)) << "only user toolbars that exist are listed";
    EXPECT_TRUE(MenuAction(popup.get(), ID_VIEW_CUSTOMIZE));
    // `entry` belongs to the popup and must not be used from here on.
    popup.reset();
    ASSERT_TRUE(frame->Router().Route(32793));
    EXPECT_TRUE(bar->isHidden());
    ASSERT_TRUE(frame->Router().Route(32793));
    EXPECT_FALSE(bar->isHidden());

    ladder->OnCloseDocument();
    // `bar` and `ladder` are stale after this; both are fetched anew before they are used.
    Restart();
    bar = frame->GetToolBar(59432);
    ASSERT_TRUE(bar) << "the user toolbar is back";
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("调试"));
    EXPECT_EQ(Buttons(bar), (QList<UINT>{ID_VIEW_SYMBOL, ID_VIEW_ZOOM_COMBO}));
    EXPECT_EQ(buttonText(), QStringLiteral("符号编址"));
    ladder = OpenDoc(QStringLiteral("CLDView"), 1, tmpl);
    ASSERT_TRUE(ladder);
    bar->actions().first()->trigger();
    EXPECT_EQ(ladder->addressing, QList<int>{1});
    // The combo on the user toolbar zooms the active document.
    frame->GetZoomCombo()->setCurrentIndex(5);
    // setCurrentIndex does not send the signal of a choice made by the user, so the command is
    // routed by hand. Index 5 is expected to give a scale of 175.
    ASSERT_TRUE(frame->Router().Route(ID_VIEW_ZOOM_COMBO));
    EXPECT_EQ(CResourceCenter::Instance()->GetInt("nZoomScale"), 175);
    ladder->OnCloseDocument();

    // A damaged entry: the program's toolbars as they come, no user toolbar.
    CRegistry::SetBinary(StoreKey(), QStringLiteral("Layout"), QByteArray("{\"format\":\"Quillet toolbars\",\"version\":1,\"bars\":[{\"id\""));
    // The entry breaks off inside its first toolbar. It was written while the application still
    // ran, so this step relies on closing not storing the layout over it.
    Restart();
    EXPECT_FALSE(frame->GetToolBar(59432));
    EXPECT_TRUE(frame->GetToolbarSet() == CToolbarSet::Defaults());
    EXPECT_EQ(Buttons(frame->GetToolBar(ID_VIEW_ZOOM_TOOLBAR)), QList<UINT>{ID_VIEW_ZOOM_COMBO});
    EXPECT_EQ(Buttons(frame->GetToolBar(ID_VIEW_TOOLBAR)), CToolbarSet::DefaultButtons(ID_VIEW_TOOLBAR));
}

// The main window is checked from inside the callback, before the dialog is accepted: each change
// shows on its toolbars at once.
TEST_F(Customizing, TheDialogRenamesDeletesAndResets)
{
    StartApp();
    CScopedModalRunner runner([&](QDialog& d) {
        if (auto* name = qobject_cast<CToolbarNameDlg*>(&d)) {
            // The name dialog opens twice. For the new toolbar it comes up with a proposed name
            // and gets "A"; for the rename it comes up with "A" and gets "B".
            name->SetName(name->Name() == QStringLiteral("A") ? QStringLiteral("B") : QStringLiteral("A"));
            return int(QDialog::Accepted);
        }
        auto* dlg = qobject_cast<CCustomizeDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->OnNewToolbar();
        dlg->OnRenameToolbar();
        EXPECT_EQ(frame->GetToolBar(59432)->windowTitle(), QStringLiteral("B"));
        (*prompt)->Answer(IDOK);
        // The question is asked inside this call, so its answer had to be set before it. The same
        // goes for the reset below.
        dlg->OnDeleteToolbar();
        EXPECT_FALSE(frame->GetToolBar(59432));
        // A removed button of a program toolbar comes back with a reset.
        dlg->SelectToolbar(ID_VIEW_PLC_TOOLBAR);
        // Which button goes is left to the dialog's own selection; the test only needs the list to
        // differ from the defaults.
        dlg->OnRemoveButton();
        EXPECT_NE(Buttons(frame->GetToolBar(ID_VIEW_PLC_TOOLBAR)), CToolbarSet::DefaultButtons(ID_VIEW_PLC_TOOLBAR));
        (*prompt)->Answer(IDOK);
        dlg->OnResetToolbar();
        EXPECT_EQ(Buttons(frame->GetToolBar(ID_VIEW_PLC_TOOLBAR)), CToolbarSet::DefaultButtons(ID_VIEW_PLC_TOOLBAR));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(frame->Router().Route(ID_VIEW_CUSTOMIZE));
    // Objects passed to deleteLater wait for an event loop; this destroys them here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Everything done in the dialog has been undone in it, so the set must equal the defaults
    // again.
    EXPECT_TRUE(frame->GetToolbarSet() == CToolbarSet::Defaults());
}

// Saves pictures of both dialogs and of the main window, once in Chinese (2052) and once in
// English (1033). Without a folder for them the whole test is skipped, with the reason given.
TEST_F(Customizing, Pictures)
{
    for (int language : {2052, 1033}) {
        QString why;
        const QString folder = PictureFolder(language, why);
        if (folder.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // Clears what the round before stored, or its user toolbar would be there already. The
        // language is written after the clearing and before the start, so that the application
        // comes up in it.
        CRegistry::DeleteKeyTree(CRegistry::AppKey());
        CRegistry::SetDword(CRegistry::SettingsKey(), "Language", DWORD(language));
        // The first round has no application yet; the second must close the running one to change
        // the language.
        if (app)
            Restart();
        else
            StartApp();
        frame->resize(1280, 800);
        frame->show();
        // For example "zh", or "zh-200" when the scale factor is 2, so pictures of different
        // scales do not overwrite each other.
        const QString suffix = (language == 2052 ? QStringLiteral("zh") : QStringLiteral("en")) +
                               (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2") ? QStringLiteral("-200") : QString());
        CScopedModalRunner runner([&](QDialog& d) {
            if (auto* name = qobject_cast<CToolbarNameDlg*>(&d)) {
                SavePicture(*name, folder, QStringLiteral("customize-name-%1.png").arg(suffix));
                name->SetName(language == 2052 ? QStringLiteral("调试") : QStringLiteral("Debugging"));
                return int(QDialog::Accepted);
            }
            auto* dlg = qobject_cast<CCustomizeDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            dlg->OnNewToolbar();
            const auto categories = frame->CommandCategories();
            dlg->SelectCategory(CategoryOf(categories, ID_VIEW_SYMBOL));
            dlg->SelectCommand(ID_VIEW_SYMBOL);
            dlg->OnAddCommand();
            dlg->SelectCategory(CategoryOf(categories, ID_PLC_MONITOR));
            dlg->SelectCommand(ID_PLC_MONITOR);
            dlg->OnAddCommand();
            // At least 720 by 460, and larger where the dialog's content asks for it.
            dlg->resize(dlg->sizeHint().expandedTo(QSize(720, 460)));
            SavePicture(*dlg, folder, QStringLiteral("customize-commands-%1.png").arg(suffix));
            dlg->Tabs()->setCurrentIndex(1);
            SavePicture(*dlg, folder, QStringLiteral("customize-toolbars-%1.png").arg(suffix));
            return int(QDialog::Accepted);
        });
        frame->Router().Route(ID_VIEW_CUSTOMIZE);
        // About 200 ms of event handling, so that layout and painting after the dialog are done
        // before the picture is taken.
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QThread::msleep(20);
        }
        // Brings the states of the commands up to date before the main window is grabbed.
        frame->UpdateCommandUI();
        EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/customize-mainframe-%1.png").arg(suffix)));
    }
}

// A new toolbar named like one there is: OK is refused while the name dialog stays open with the
// name typed and the focus in it; the next name typed there is taken.
TEST_F(Customizing, ARefusedToolbarNameKeepsTheNameDialogOpenWithWhatWasTyped)
{
    StartApp();
    const auto typeName = [](CToolbarNameDlg& name, const QString& text) {
        QLineEdit* edit = name.findChild<QLineEdit*>();
        // The click gives the field the focus; with everything selected, the typed keys replace
        // the proposed name.
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    // Set only deep inside the nested dialogs. If one of them is left early it stays false, and
    // the check at the end fails.
    bool refusedStayedOpen = false;
    // The first function opens the dialog and the second works on it while it is shown. Calls are
    // nested the way the dialogs are, and real clicks and keys drive them, since a refused OK can
    // only be seen on a dialog that is really open.
    const bool shown = RunShownDialog<CCustomizeDlg>([&] { frame->Router().Route(ID_VIEW_CUSTOMIZE); }, [&](CCustomizeDlg& dlg) {
        ASSERT_TRUE(RunShownDialog<CToolbarNameDlg>([&] { dlg.OnNewToolbar(); }, [&](CToolbarNameDlg& name) {
            typeName(name, QStringLiteral("Debug"));
            QTest::mouseClick(ButtonByText(name, QStringLiteral("确定")), Qt::LeftButton);
        }));
        ASSERT_TRUE(RunShownDialog<CToolbarNameDlg>([&] { dlg.OnNewToolbar(); }, [&](CToolbarNameDlg& name) {
            (*prompt)->Clear();
            // "Debug" was taken by the dialog before, so this OK must bring exactly one message
            // box.
            typeName(name, QStringLiteral("Debug"));
            QTest::mouseClick(ButtonByText(name, QStringLiteral("确定")), Qt::LeftButton);
            ASSERT_EQ((*prompt)->Records().size(), 1u);
            EXPECT_EQ((*prompt)->Records()[0].text, QStringLiteral("已有同名的工具栏，请输入其它名称。"));
            refusedStayedOpen = name.isVisible() && name.Name() == QStringLiteral("Debug");
            EXPECT_TRUE(name.findChild<QLineEdit*>()->hasFocus());
            // Typed without a click or a selection first. The title is expected to be "Trace" and
            // not "DebugTrace", so the refusal must leave the old text selected.
            QTest::keyClicks(name.findChild<QLineEdit*>(), QStringLiteral("Trace"));
            QTest::keyClick(name.findChild<QLineEdit*>(), Qt::Key_Return);
        }));
        // The caption of a toolbar of the program is taken too.
        bool builtInRefused = false;
        ASSERT_TRUE(RunShownDialog<CToolbarNameDlg>([&] { dlg.OnNewToolbar(); }, [&](CToolbarNameDlg& name) {
            (*prompt)->Clear();
            // Pasted: the test's keys are ASCII only.
            QLineEdit* edit = name.findChild<QLineEdit*>();
            edit->selectAll();
            // insert replaces the selected text, as pasting does.
            edit->insert(g_LoadString(IDS_TOOLBAR_STANDARD));
            QTest::mouseClick(ButtonByText(name, QStringLiteral("确定")), Qt::LeftButton);
            builtInRefused = name.isVisible() && (*prompt)->Records().size() == 1u &&
                             (*prompt)->Records()[0].text == QStringLiteral("已有同名的工具栏，请输入其它名称。");
            // Leaves without a toolbar; the titles below are therefore only those of the first two
            // dialogs.
            name.reject();
        }));
        EXPECT_TRUE(builtInRefused) << g_LoadString(IDS_TOOLBAR_STANDARD).toStdString();
        QStringList titles;
        // The two names accepted above took the first two ids in turn.
        for (UINT id : {59432u, 59433u})
            if (QToolBar* bar = frame->GetToolBar(id))
                titles << bar->windowTitle();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Debug"), QStringLiteral("Trace")}));
        dlg.accept();
    });
    // Had the dialog not come up, none of the checks inside it would have run.
    ASSERT_TRUE(shown);
    EXPECT_TRUE(refusedStayedOpen) << "the refusal came after the dialog had closed";
}
