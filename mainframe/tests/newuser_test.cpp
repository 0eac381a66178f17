// The main window as a new user meets it: buttons with pictures, plain texts in messages, status
// line and tool tips, the recent projects, the status line with the project's model, and commands
// that say why they do nothing.
#include "frametestutil.h"
#include "config/link/linksetup.h"
#include "mainframe/framerules.h"
#include "platform/widgets/commandactions.h"
#include "resources/icons/iconset.h"
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

using namespace frametest;

namespace {
// "&" before a letter, or a mnemonic suffix "(X)" / "(&X)" at the end of a text.
bool HasAcceleratorMark(const QString& text)
{
    // The first part finds "&Open" but not "Save & close", where a blank follows the sign. The
    // second finds one letter or digit in plain or full-width brackets, only at the end of the
    // text and with optional dots after it: "打开(O)..." matches, "Run (1) now" does not.
    static const QRegularExpression mark(QStringLiteral("&[^&\\s]|[(（]&?[A-Za-z0-9][)）](\\.\\.\\.)?\\s*$"));
    return mark.match(text).hasMatch();
}

// Walks depth first and lists the action that opens a submenu before the submenu's own entries, so
// titles are checked too. The menu must not be null; callers test for that.
void CollectActions(QMenu* menu, QList<QAction*>& out)
{
    for (QAction* a : menu->actions()) {
        out << a;
        if (a->menu())
            CollectActions(a->menu(), out);
    }
}

// Runs every test of this suite once per language. The parameter is a Windows language id: 2052 is
// Simplified Chinese and 1033 is English.
struct NewUser : FrameFixture, ::testing::WithParamInterface<int> {
    void Start()
    {
        // Written before StartApp, so that the application already finds the language when it
        // starts.
        CRegistry::SetDword(CRegistry::SettingsKey(), "Language", DWORD(GetParam()));
        StartApp();
    }
};
}  // namespace

TEST_P(NewUser, EveryToolbarButtonHasItsOwnPicture)
{
    Start();
    // One set for all toolbars, so a picture used on two different bars counts as a repeat as
    // well.
    QSet<QString> names;
    for (const QString& barId : frame->ToolBarIds())
        for (QAction* a : frame->GetToolBar(barId.toUInt())->actions()) {
            const UINT id = CCommandActions::CommandId(a);
            if (!id || a->isSeparator() || id == 32997)   // the zoom box is a widget
                continue;
            EXPECT_FALSE(a->icon().isNull()) << "button " << id;
            EXPECT_FALSE(g_CommandIconName(id).isEmpty()) << "button " << id;
            EXPECT_FALSE(names.contains(g_CommandIconName(id))) << "button " << id << " repeats a picture";
            names.insert(g_CommandIconName(id));
        }
    // Keeps the test from passing on missing toolbars or on buttons that were all skipped: at
    // least 56 different pictures are required.
    EXPECT_GT(names.size(), 55);
}

TEST_P(NewUser, MessagesStatusLinesAndToolTipsCarryNoAcceleratorMarks)
{
    Start();
    ASSERT_TRUE(NewProject());
    // Every menu of the frame: its items' status lines and tool tips.
    for (UINT menuId : {128u, 130u}) {
        frame->InstallMenu(menuId);
        QList<QAction*> actions;
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                CollectActions(top->menu(), actions);
        // With no actions the loop below would check nothing and still pass.
        ASSERT_FALSE(actions.isEmpty());
        for (QAction* a : actions) {
            if (a->isSeparator())
                continue;
            const UINT id = CCommandActions::CommandId(a);
            EXPECT_FALSE(HasAcceleratorMark(a->statusTip())) << id << " status: " << a->statusTip().toStdString();
            EXPECT_FALSE(HasAcceleratorMark(a->toolTip())) << id << " tip: " << a->toolTip().toStdString();
            // English menus put their accelerators inside the words.
            if (GetParam() == 1033 && !a->menu()) {
                // HasAcceleratorMark cannot be used on the menu text itself, because "&Open" is
                // correct there. Only the bracketed form is rejected, wherever it stands in the
                // text.
                EXPECT_FALSE(QRegularExpression(QStringLiteral("\\(&?[A-Za-z0-9]\\)")).match(a->text()).hasMatch())
                    << id << " menu: " << a->text().toStdString();
            }
        }
    }
    // Toolbar buttons (also those no menu shows).
    for (const QString& barId : frame->ToolBarIds())
        for (QAction* a : frame->GetToolBar(barId.toUInt())->actions())
            EXPECT_FALSE(HasAcceleratorMark(a->toolTip())) << CCommandActions::CommandId(a) << " " << a->toolTip().toStdString();
    EXPECT_FALSE(HasAcceleratorMark(frame->GetStatusInfo()->text()));
}

TEST_P(NewUser, StatusLineShowsTheProjectsModelAndLink)
{
    Start();
    // The status text is refreshed by this call, so the test makes it before each look instead of
    // waiting for the program to be idle.
    frame->UpdateCommandUI();
    EXPECT_EQ(frame->GetStatusInfo()->text(), g_DialogText(QStringLiteral("就绪")));
    // Has to be set before NewProject, which creates the project with this model.
    nextModel = QStringLiteral("NX40");
    ASSERT_TRUE(NewProject());
    frame->UpdateCommandUI();
    const QString info = frame->GetStatusInfo()->text();
    EXPECT_TRUE(info.contains(QStringLiteral("NX40"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("/dev/ttyS0"))) << "the port as the link settings list it: " << info.toStdString();
    // Insert / overwrite pane.
    EXPECT_FALSE(frame->GetStatusPane(59140)->text().isEmpty());
}

TEST_P(NewUser, StatusLineShowsTheWholeLinkBesideTheIndicators)
{
    Start();
    nextModel = QStringLiteral("NX40");
    ASSERT_TRUE(NewProject());
    frame->show();
    // Widths are only meaningful once the window is really on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QLabel* info = frame->GetStatusInfo();
    // Each pane holds its whole text: the separator of the pane beside it never crosses it.
    const auto fits = [&](const char* when) {
        frame->UpdateCommandUI();
        QTRY_VERIFY(info->isVisible());
        // Lets the layout take up the new text before anything is measured.
        QCoreApplication::processEvents();
        const QString text = info->text();
        // The link text ends with the baud rate, so this shows that the end of the text was not
        // cut off.
        EXPECT_TRUE(text.endsWith(QStringLiteral("bps"))) << when << ": " << text.toStdString();
        const int needed = info->fontMetrics().horizontalAdvance(text);
        for (QLabel* pane : frame->statusBar()->findChildren<QLabel*>()) fprintf(stderr, "DBG  %s x=%d w=%d vis=%d '%s'\n", qPrintable(pane->objectName()), pane->x(), pane->width(), pane->isVisible(), qPrintable(pane->text()));
        EXPECT_GE(info->contentsRect().width(), needed) << when << ": " << text.toStdString();
        for (QLabel* pane : frame->statusBar()->findChildren<QLabel*>()) {
            if (pane == info || !pane->isVisible())
                continue;
            EXPECT_GE(pane->contentsRect().width(), pane->fontMetrics().horizontalAdvance(pane->text()))
                << when << ": " << pane->objectName().toStdString() << " " << pane->text().toStdString();
            // Measured from the end of the text, not of the label: with the label at 4 and a text
            // 300 wide, every other visible pane must start at 304 or later.
            EXPECT_GE(pane->geometry().left(), info->geometry().left() + needed) << when << ": " << pane->objectName().toStdString();
        }
    };
    fits("serial link");
    // A longer link chosen later widens the pane again.
    tagLinkSetup link = g_ReadLinkSettings(*CResourceCenter::Instance());
    link.device = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    g_WriteLinkSettings(*CResourceCenter::Instance(), link);
    // Writing the settings only stores them; this call makes the running frame take them over.
    frame->ApplyDisplayAndLinkSettings();
    fits("longer serial link");
}

TEST_P(NewUser, RecentProjectsAreNumberedEntriesByPathAndUnopenableOnesGo)
{
    Start();
    ASSERT_TRUE(NewProject(QStringLiteral("One")));
    const QString one = app->GetProjectPath();
    ASSERT_TRUE(NewProject(QStringLiteral("Two")));
    const QString two = app->GetProjectPath();
    // This project was never created. Added last, it becomes the newest entry and so the first one
    // in the menu.
    app->AddToRecentProjects(dir.filePath(QStringLiteral("Gone/Gone.tprj")));
    frame->InstallMenu(130);
    QMenu* file = frame->menuBar()->actions().value(0)->menu();
    ASSERT_TRUE(file);
    // The entries are filled in when the menu is about to open, so the signal is sent by hand.
    emit file->aboutToShow();
    QStringList entries;
    for (QAction* a : file->actions()) {
        const UINT id = CCommandActions::CommandId(a);
        // The recent projects have four consecutive command ids, 57616 to 57619, one for each
        // place in the list.
        if (id >= 57616 && id <= 57619)
            entries << a->text();
    }
    ASSERT_EQ(entries.size(), 3);
    // Newest first: Gone was added last, then comes Two, then One.
    EXPECT_TRUE(entries[0].startsWith(QStringLiteral("&1 "))) << entries[0].toStdString();
    EXPECT_TRUE(entries[0].endsWith(QStringLiteral("Gone.tprj")));
    EXPECT_TRUE(entries[1].startsWith(QStringLiteral("&2 ")) && entries[1].endsWith(QStringLiteral("Two.tprj")));
    EXPECT_TRUE(entries[2].startsWith(QStringLiteral("&3 ")) && entries[2].endsWith(QStringLiteral("One.tprj")));
    // The entry whose project cannot be read is removed after it said so; the others stay.
    app->GetProjCenter()->SetModified(FALSE);
    (*prompt)->Clear();
    // The first place, which holds the project that does not exist.
    frame->Router().Route(57616);
    EXPECT_FALSE((*prompt)->Ids().empty());
    EXPECT_EQ(app->GetRecentProjects(), (QStringList{two, one}));
    emit file->aboutToShow();
    int shown = 0;
    // Each comparison counts as 0 or 1, so the sum is the number of entries left.
    for (QAction* a : file->actions())
        shown += CCommandActions::CommandId(a) >= 57616 && CCommandActions::CommandId(a) <= 57619;
    EXPECT_EQ(shown, 2);
    // Choosing an entry opens that project.
    frame->Router().Route(57617);
    // The places moved up when Gone was removed: 57616 is now Two, and 57617, which was Two
    // before, is One.
    EXPECT_EQ(app->GetProjectPath(), one);
}

TEST_P(NewUser, ReopenedProjectShowsItsModelInTheChangeOfModelDialog)
{
    Start();
    for (const char* model : {"NX20", "NX40", "NX60"}) {
        SCOPED_TRACE(model);
        nextModel = QLatin1String(model);
        ASSERT_TRUE(NewProject(QStringLiteral("R") + QLatin1String(model)));
        const QString path = app->GetProjectPath();
        app->GetProjCenter()->SetModified(FALSE);
        app->CloseProject(FALSE, TRUE);
        // Either sign of success is enough: the return value, or a project being open afterwards.
        ASSERT_TRUE(app->OpenProject(path) || app->IsProjectOpen());
        QString offered, selected;
        QStringList names;
        // Stands in for the property dialog. Init has to run before the model list and the
        // selection are read, and returning false ends the dialog as cancelled, so the project
        // keeps its model.
        prompts.property = [&](CProjPropertyModel& m) {
            m.Init();
            offered = m.ModelNames().join(u',');
            selected = m.m_strModel;
            return false;
        };
        ASSERT_TRUE(frame->Router().Route(33104));
        // The model has to come from the reopened file, since the project was closed in between.
        EXPECT_EQ(selected, QLatin1String(model));
        EXPECT_TRUE(offered.split(u',').contains(QLatin1String(model)));
        frame->UpdateCommandUI();
        EXPECT_TRUE(frame->GetStatusInfo()->text().contains(QLatin1String(model)));
        app->GetProjCenter()->SetModified(FALSE);
    }
}

TEST_P(NewUser, CommandsWithNothingToDoSaySo)
{
    Start();
    // Help in a program folder without its pages.
    QTemporaryDir empty;
    g_SetProgramFolder(empty.path());
    // Called after the folder has changed, so that the help file is looked for in the empty
    // folder.
    app->SetHelpFileByLanguage();
    (*prompt)->Clear();
    frame->Router().Route(33052);
    EXPECT_FALSE(app->GetHelpWindow());
    // Exactly one message: the command must neither stay silent nor report the same thing twice.
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_FALSE((*prompt)->Records()[0].text.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Languages, NewUser, ::testing::Values(2052, 1033));
