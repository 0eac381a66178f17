/*
 * Runs the whole application object inside the test process and checks what a start and an exit
 * leave behind: menu, windows, messages and registry keys. The tests share one order of calls: a
 * scripted prompt, the app, RegisterMainFrame, then InitInstance; at the end the frame is deleted,
 * SetMainFrame(nullptr) drops the pointer to it, and ExitInstance runs last. Registry values that
 * steer a start are therefore written before InitInstance, and those an exit writes or removes are
 * read after ExitInstance.
 */
#include "app/project/languagelist.h"
#include "app/strovikapp.h"
#include "mainframe/mainfrm.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/widgets/docview.h"
#include "resources/quillet_strings.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include "mainframe/tabgroups.h"
#include <QMdiArea>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

namespace {
struct Startup : ::testing::Test {
    void SetUp() override
    {
        quillet_InitStringResources();
        // Cleared here as well as in TearDown, because a run that was killed leaves its keys
        // behind and the next test would not see a first start.
        CRegistry::DeleteKeyTree(CRegistry::AppKey());
        g_SetProgramFolder(g_TestBinDir());
    }
    void TearDown() override
    {
        g_SetProgramFolder({});
        CRegistry::DeleteKeyTree(CRegistry::AppKey());
    }
    // The titles keep their accelerator marks, so an expected text must carry them too, as in
    // "&File".
    static QStringList MenuTitles(CMainFrame* f)
    {
        QStringList t;
        for (QAction* a : f->menuBar()->actions())
            t << a->text();
        return t;
    }
};
}

TEST_F(Startup, NoArgumentShowsNoProjectMenuAndExitWritesTheSettings)
{
    // Declared outside the app's block, so that the messages of the exit are still recorded and
    // can be read once the app is gone.
    CScopedScriptedPrompt prompt;
    {
        CStrovikApp app;
        RegisterMainFrame(app);
        ASSERT_TRUE(app.InitInstance({}));
        auto* frame = dynamic_cast<CMainFrame*>(app.GetMainFrame());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetMenuId(), 128u);
        EXPECT_TRUE(MenuTitles(frame).contains(QStringLiteral("文件(&F)")));
        EXPECT_EQ(app.GetAppLook(), 32984u);  // first start: the base look, not the default 32986
        EXPECT_EQ(app.GetHelpFilePath(), g_TestBinDir() + "/help/2052");
        EXPECT_FALSE(app.IsProjectOpen());
        frame->close();
        // No event loop runs here, so deletions put off with deleteLater are delivered by hand
        // before the frame itself goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete frame;
        app.SetMainFrame(nullptr);
        app.ExitInstance();
    }
    EXPECT_TRUE(prompt->Records().empty());
    // SetUp emptied the tree, so keys found now were written by this run.
    EXPECT_TRUE(CRegistry::SubKeys(CRegistry::WorkspaceKey()).contains("BCGToolbarParameters"));
    EXPECT_FALSE(CRegistry::GetBinary(CRegistry::WorkspaceKey() + "\\MainFrame", "State").isEmpty());
    EXPECT_TRUE(CRegistry::KeyExists(CRegistry::AppKey() + "\\Recent File List"));
}

// A project named on the command line that does not open is named with the reason, and the
// program stays without a project (it does not vanish after the message).
TEST_F(Startup, UnreadableProjectOnTheCommandLineIsNamedAndTheProgramStays)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("Damaged.tprj"));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a project at all");
    // Closed now so that the buffered text is on disk before the app reads the file.
    f.close();
    struct Case {
        QString path;
        std::vector<UINT> ids;
    };
    // The whole list of ids is compared, so a second box for the same path fails the case.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("Missing.tprj")), {63640}},
        {dir.path(), {63641}},  // a folder
        {damaged, {64900}},  // one box: the file and why it is no project
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new prompt and app for each path, so that no ids carry over from the case before.
        CScopedScriptedPrompt prompt;
        CStrovikApp app;
        RegisterMainFrame(app);
        EXPECT_TRUE(app.InitInstance({c.path}));
        EXPECT_EQ(prompt->Ids(), c.ids);
        EXPECT_TRUE(prompt->Records().front().text.contains(QDir::toNativeSeparators(c.path)));
        EXPECT_FALSE(app.IsProjectOpen());
        ASSERT_TRUE(app.GetMainFrame());
        EXPECT_TRUE(app.GetMainFrame()->GetWindow()->isVisible());
        delete app.GetMainFrame();
        app.SetMainFrame(nullptr);
        app.ExitInstance();
    }
}

TEST_F(Startup, TemplatesOpenEveryFileTypeIntoAWindow)
{
    CScopedScriptedPrompt prompt;
    CStrovikApp app;
    RegisterMainFrame(app);
    ASSERT_TRUE(app.InitInstance({}));
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainFrame());
    QTemporaryDir dir;
    int opened = 0;
    for (int type : {0, 1, 2, 3, 4, 6, 7, 10, 11, 12, 13, 14}) {
        CDocTemplate* t = app.GetDocTemplate(type);
        ASSERT_TRUE(t) << type;
        const QString path = dir.filePath(QStringLiteral("f%1").arg(type));
        // The temporary QFile creates an empty file and closes it at the end of the statement;
        // each template thus opens a document of zero bytes.
        QFile(path).open(QIODevice::WriteOnly);
        CDocument* doc = t->OpenDocumentFile(path);
        ASSERT_TRUE(doc) << type;
        EXPECT_TRUE(doc->inherits("CMDIDocBase")) << type;
        ++opened;
    }
    // The gaps in the list above (5, 8, 9) and a number beyond either end have no template.
    for (int type : {5, 8, 9, 15, -1})
        EXPECT_EQ(app.GetDocTemplate(type), nullptr) << type;
    // One window per document: the twelve types opened must give twelve windows.
    EXPECT_EQ(frame->GetTabGroups()->subWindowList().size(), opened);
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->GetTabGroups()->subWindowList().isEmpty());
    delete frame;
    app.SetMainFrame(nullptr);
    app.ExitInstance();
}

TEST_F(Startup, LanguageChangeResetsLayoutAtExit)
{
    CScopedScriptedPrompt prompt;
    // Two keys planted before the start: the exit after a language change must keep the first and
    // remove the second.
    CRegistry::SetString(CRegistry::WorkspaceKey() + "\\BCGToolbarParameters", "Keep", "1");
    CRegistry::SetString(CRegistry::WorkspaceKey() + "\\Pane-32803", "Drop", "1");
    CStrovikApp app;
    RegisterMainFrame(app);
    ASSERT_TRUE(app.InitInstance({}));
    g_GetLanguageList()->SetLanguageChanged(TRUE);
    delete app.GetMainFrame();
    app.SetMainFrame(nullptr);
    app.ExitInstance();
    const QStringList subs = CRegistry::SubKeys(CRegistry::WorkspaceKey());
    EXPECT_TRUE(subs.contains("BCGToolbarParameters"));
    EXPECT_FALSE(subs.contains("Pane-32803"));
}

TEST_F(Startup, EnglishWhenSelectedAndTheBundleIsPresent)
{
    if (!QFile::exists(g_TestBinDir() + "/languages.rcc"))
        GTEST_SKIP() << "languages.rcc not built";
    // Stored before InitInstance, which picks the language; with nothing stored, the first test
    // gets the Chinese menu and help folder 2052.
    CRegistry::SetDword(CRegistry::SettingsKey(), "Language", 1033);
    CScopedScriptedPrompt prompt;
    CStrovikApp app;
    RegisterMainFrame(app);
    ASSERT_TRUE(app.InitInstance({}));
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainFrame());
    EXPECT_TRUE(MenuTitles(frame).contains(QStringLiteral("&File")));
    EXPECT_EQ(g_LoadString(62204).isEmpty(), false);
    EXPECT_EQ(app.GetHelpFilePath(), g_TestBinDir() + "/help/1033");
    delete frame;
    app.SetMainFrame(nullptr);
    app.ExitInstance();
}
