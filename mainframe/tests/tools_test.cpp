// The Tools menu's programs through the main window: each started without a shell with the
// language it must speak (the monitors on the window's link), a missing one named with its path,
// and help from the Help menu.
#include "frametestutil.h"
#include "help/helpwindow.h"
#include "mainframe/toollaunch.h"
#include "app/appservices.h"
#include "app/pluginservices.h"
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "config/link/linksetup.h"
#include "extlib/tavrin/communicater.h"
#include "config/link/linkdialogservice.h"
#include "mainframe/qellaunch.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

using namespace frametest;

namespace {
// The argument with which a monitor learns which process to end with: this one.
QString EnvironmentProcess()
{
    // The number is joined straight to the prefix, so the monitor receives one argument and not a
    // flag followed by a value.
    return QString::fromLatin1(kEnvironmentProcessArgument) + QString::number(QCoreApplication::applicationPid());
}

// Stands in for the operating system's side of a tool start: the frame looks for programs in an
// empty temporary folder, and what it would have started is recorded instead of run. A test calls
// Start first, then Place for each program that is to exist; whatever it does not place counts as
// missing.
struct ToolsFixture : FrameFixture {
    QTemporaryDir programs;
    // Full program path and arguments of each start, in order. Nothing clears it between commands,
    // so a test that counts per command has to do so itself.
    QList<QPair<QString, QStringList>> started;
    // Read when a start happens, not when the starter is installed, so a test can switch it to
    // false halfway through.
    bool startResult = true;
    void Start(DWORD language)
    {
        // Stored before StartApp so that the application comes up in this language.
        CRegistry::SetDword(CRegistry::SettingsKey(), "Language", language);
        StartApp();
        frame->SetToolStarter(programs.path(), [this](const QString& p, const QStringList& a) {
            started.push_back({p, a});
            return startResult;
        });
    }
    // An empty file is enough, because the recording starter never runs it. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
    void Place(const QString& name)
    {
        QFile f(programs.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};
}  // namespace

TEST_F(ToolsFixture, TheMonitorsAndTheCalculatorStartWithTheirArguments)
{
    Start(1033);
    for (const char* name : {"corvel", "dravin", "brevo"})
        Place(QString::fromLatin1(name));
    const struct {
        UINT id;
        const char* program;
        QStringList args;
    } cases[] = {
        {ID_TOOLS_TIMING_MONITOR, "corvel", {QStringLiteral("1"), kEnvironmentLinkArgument, EnvironmentProcess()}},
        {ID_TOOLS_TRAJECTORY_MONITOR, "dravin", {QStringLiteral("1"), kEnvironmentLinkArgument, EnvironmentProcess()}},
        {ID_TOOLS_POWER_CALCULATOR, "brevo", {}},
    };
    for (const auto& c : cases) {
        // Emptied for each command, so that a size of 1 means this command started exactly one
        // program.
        started.clear();
        // A true result says the command was handled, not that a program ran: it is also true
        // below for a start that fails.
        ASSERT_TRUE(frame->Router().Route(c.id)) << c.id;
        ASSERT_EQ(started.size(), 1) << c.id;
        EXPECT_EQ(started[0].first, programs.filePath(QString::fromLatin1(c.program)));
        EXPECT_EQ(started[0].second, c.args);
    }
    EXPECT_TRUE((*prompt)->Records().empty());
    // A start that fails is told, not swallowed.
    startResult = false;
    // The file for brevo exists here, so this reaches the starter and its false result, unlike a
    // program missing from the folder, which is refused before the starter is called.
    ASSERT_TRUE(frame->Router().Route(ID_TOOLS_POWER_CALCULATOR));
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_TRUE((*prompt)->Records()[0].text.contains(programs.filePath(QStringLiteral("brevo"))));
}

// With a project open the monitors are told its controller model, so that their channel dialogs
// offer that model's elements (without one, above, they are told none and ask the controller).
TEST_F(ToolsFixture, TheMonitorsAreToldTheOpenProjectsModel)
{
    Start(1033);
    for (const char* name : {"corvel", "dravin"})
        Place(QString::fromLatin1(name));
    // Has to be set before NewProject, since the new project is to have this model.
    nextModel = QStringLiteral("NX46");
    ASSERT_TRUE(NewProject());
    for (UINT id : {UINT(ID_TOOLS_TIMING_MONITOR), UINT(ID_TOOLS_TRAJECTORY_MONITOR)}) {
        started.clear();
        ASSERT_TRUE(frame->Router().Route(id)) << id;
        ASSERT_EQ(started.size(), 1) << id;
        // The model comes last, after the three arguments sent without a project, and is again a
        // single argument made of prefix and value.
        EXPECT_EQ(started[0].second, (QStringList{QStringLiteral("1"), kEnvironmentLinkArgument, EnvironmentProcess(),
                                                  QString::fromLatin1(kEnvironmentModelArgument) + QStringLiteral("NX46")}));
    }
}

TEST_F(ToolsFixture, AChineseInterfaceSaysZeroAndAMissingProgramIsNamed)
{
    Start(2052);
    // Only corvel is placed, which leaves dravin and brevo as the missing programs.
    Place(QStringLiteral("corvel"));
    ASSERT_TRUE(frame->Router().Route(ID_TOOLS_TIMING_MONITOR));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].second, (QStringList{QStringLiteral("0"), kEnvironmentLinkArgument, EnvironmentProcess()}));
    for (UINT id : {ID_TOOLS_TRAJECTORY_MONITOR, ID_TOOLS_POWER_CALCULATOR})
        ASSERT_TRUE(frame->Router().Route(id));
    // The list was not cleared, so the one entry is still the start of corvel.
    EXPECT_EQ(started.size(), 1) << "nothing missing is started";
    ASSERT_EQ((*prompt)->Records().size(), 2u);
    EXPECT_EQ((*prompt)->Records()[0].id, 62800u);
    // The records follow the order of the commands, and each message ends with the full path that
    // was looked for.
    EXPECT_EQ((*prompt)->Records()[0].text, QStringLiteral("文件不存在 ") + programs.filePath(QStringLiteral("dravin")));
    EXPECT_EQ((*prompt)->Records()[1].text, QStringLiteral("文件不存在 ") + programs.filePath(QStringLiteral("brevo")));
}

namespace {
// The link settings dialog as a user answers it: Ethernet to another controller.
struct CChosenLink : ILinkSettingsDialog {
    // The results go back through the reference parameters, and IDOK makes the caller take them.
    // The unnamed int is left as it came in.
    int EditLink(tagSerialInfo& link, int&, int& iface, QString& device) override
    {
        // The first part of the address sits in the lowest byte: C0 is 192, A8 is 168, 01 is 1 and
        // 4D is 77.
        link.nIPAddr = 0x4D01A8C0;  // 192.168.1.77
        link.nTcpPort = 9020;
        link.nTimeout = 3;
        iface = emInterfaceEthernet;
        device.clear();
        return IDOK;
    }
};
}  // namespace

TEST_F(ToolsFixture, TheMonitorsAreStartedOnTheWindowsCurrentLink)
{
    Start(1033);
    Place(QStringLiteral("corvel"));
    Place(QStringLiteral("dravin"));
    // Provided before the link command is routed, so that the command gets these answers instead
    // of waiting for a user.
    app->Services().Provide<ILinkSettingsDialog>(std::make_unique<CChosenLink>());
    ASSERT_TRUE(frame->Router().Route(ID_LINK_SETTINGS));
    // The foreign link is stored anew in each round. Otherwise the second monitor would find the
    // window's link left by the first start and pass without anything having been written for it.
    for (UINT id : {ID_TOOLS_TIMING_MONITOR, ID_TOOLS_TRAJECTORY_MONITOR}) {
        // Another window of the environment stored a link of its own since.
        CRegistry::SetDword(CRegistry::ResourceKey(), "PlcConnMode", emInterfaceSerial);
        CRegistry::SetDword(CRegistry::ResourceKey(), "EPMIP", 0x0A01A8C0);
        started.clear();
        ASSERT_TRUE(frame->Router().Route(id));
        ASSERT_EQ(started.size(), 1);
        // The arguments carry no address; the link itself travels through the store, which is read
        // back next.
        EXPECT_EQ(started[0].second, (QStringList{QStringLiteral("1"), kEnvironmentLinkArgument, EnvironmentProcess()}));
        // What the monitor reads from the store when it starts is this window's link.
        const tagLinkSetup read = g_ReadStoredLinkSettings();
        EXPECT_EQ(read.interfaceType, emInterfaceEthernet) << id;
        EXPECT_EQ(read.serial.nIPAddr, 0x4D01A8C0) << id;
        EXPECT_EQ(read.serial.nTcpPort, 9020);
        EXPECT_EQ(read.serial.nTimeout, 3);
        EXPECT_EQ(read.protocol, emProtocalProgramPort);
    }
    EXPECT_TRUE((*prompt)->Records().empty());
    CCommunicater::Destroy();
}

TEST_F(ToolsFixture, AToolInsideTheProgramRunsThroughItsLauncherWithoutAProject)
{
    Start(2052);
    // None registered: the user is told, nothing is started.
    ASSERT_TRUE(frame->Router().Route(ID_GPRS_CONFIG));
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_TRUE(started.isEmpty());
    QList<QWidget*> parents;
    // Registered after the command has already failed once, so the launcher must be looked up at
    // each command and not once at start-up.
    g_RegisterToolLauncher(app->Services(), ID_GPRS_CONFIG, [&](QWidget* parent) { parents << parent; });
    ASSERT_TRUE(frame->Router().Route(ID_GPRS_CONFIG));
    // The launcher ran exactly once and was given the main window as its parent.
    EXPECT_EQ(parents, QList<QWidget*>{frame});
    EXPECT_TRUE(started.isEmpty());
    // Still the one record from the first attempt: the launched tool added no message.
    EXPECT_EQ((*prompt)->Records().size(), 1u);
}

TEST_F(ToolsFixture, HelpTopicsOpenTheContentsOfTheInterfaceLanguage)
{
    Start(1033);
    ASSERT_TRUE(frame->Router().Route(ID_HELP_TOPICS));
    ASSERT_TRUE(app->GetHelpWindow());
    // Only the end is compared, because the folder in front depends on where the program lies.
    EXPECT_TRUE(app->GetHelpWindow()->CurrentPage().endsWith(QStringLiteral("/help/1033/index.html")));
    EXPECT_EQ(app->GetHelpWindow()->windowTitle(), QStringLiteral("Tessaly Quillet Help"));
    EXPECT_TRUE((*prompt)->Records().empty());
    // The window lies whole on the main window's screen, however small the screen is.
    const QRect free = frame->screen()->availableGeometry();
    // The frame geometry includes the title bar and borders, so those must fit into the available
    // area too.
    EXPECT_TRUE(free.contains(app->GetHelpWindow()->frameGeometry()))
        << app->GetHelpWindow()->width() << "x" << app->GetHelpWindow()->height() << " on " << free.width() << "x" << free.height();
}

namespace {
// The parameter is the language number handed to Start.
struct HelpPicture : ToolsFixture, ::testing::WithParamInterface<int> {};
}  // namespace

TEST_P(HelpPicture, TheHelpWindowAtAnInstructionAndAtTheContents)
{
    const int language = GetParam();
    QString why;
    // Asked before Start, so a skipped run never brings up the application; the reason for the
    // skip comes back in why.
    const QString folder = PictureFolder(language, why);
    if (folder.isEmpty())
        GTEST_SKIP() << why.toStdString();
    Start(DWORD(language));
    // With language 1033 and a pixel ratio of 2 this gives "en-200", and the first picture becomes
    // help-mov-en-200.png.
    const QString suffix = (language == 2052 ? QStringLiteral("zh") : QStringLiteral("en")) +
                           (qApp->devicePixelRatio() > 1.5 ? QStringLiteral("-200") : QString());
    app->ShowHelp(QStringLiteral("MOV"));
    ASSERT_TRUE(app->GetHelpWindow());
    SavePicture(*app->GetHelpWindow(), folder, QStringLiteral("help-mov-%1.png").arg(suffix));
    app->ShowHelp();
    SavePicture(*app->GetHelpWindow(), folder, QStringLiteral("help-contents-%1.png").arg(suffix));
    app->ShowHelp(QStringLiteral("CNTX"));
    SavePicture(*app->GetHelpWindow(), folder, QStringLiteral("help-index-%1.png").arg(suffix));
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpPicture, ::testing::Values(2052, 1033));

TEST_F(ToolsFixture, TheTemperatureModuleWizardRunsAfterItsChecks)
{
    Start(1033);
    nextModel = QStringLiteral("NX24");  // a model with temperature-module support
    ASSERT_TRUE(NewProject());
    // Replaces the temporary folder set by Start, because this test needs the real plug-in. The
    // recording starter goes with it, so the started list says nothing here.
    frame->SetToolStarter(g_TestBinDir(), {});

    // Monitoring: refused before anything is saved or loaded.
    frame->m_nMonitoring = 1;
    {
        // Lives only in this block, so the dialogs of the refused attempt are counted apart from
        // those of the run below.
        CScopedModalRunner runner;
        frame->OnQelWizard();
        EXPECT_TRUE(runner.Dialogs().isEmpty());
    }
    ASSERT_EQ((*prompt)->Ids(), std::vector<UINT>{63306});
    frame->m_nMonitoring = 0;

    // The wizard window runs, from the plug-in folder of the program.
    (*prompt)->Clear();
    CScopedModalRunner runner;
    ASSERT_TRUE(frame->Router().Route(ID_TOOLS_QEL));
    EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("qel::CVarnView")});
    EXPECT_TRUE((*prompt)->Records().empty());
}

TEST_F(ToolsFixture, TheWizardPluginIsLoadedOnlyFromItsFolderAndForItsModels)
{
    Start(1033);
    ASSERT_TRUE(NewProject());
    CAppPluginServices services(*app);
    CScopedModalRunner runner;
    // A model without support: 63307 and no window.
    EXPECT_FALSE(g_RunQelWizard(g_TestBinPath(QStringLiteral("plugins")), 0, services));
    // The folder is the right one here, so the refusal comes from the 0 passed for the model's
    // support alone.
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{63307});
    // A folder without the library: the message names the path it looked at.
    (*prompt)->Clear();
    // Passing 1 gets past the model check, so that the search for the library is reached.
    EXPECT_FALSE(g_RunQelWizard(programs.path(), 1, services));
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_TRUE((*prompt)->Records()[0].text.contains(programs.filePath(QStringLiteral("libqel.so"))));
    EXPECT_TRUE(runner.Dialogs().isEmpty());
}

// A conflict needs three things together: the NN protocol, station 0 and refresh mode 16. The
// cases then probe the edges of the area: D7499 and D7756 are free while D7500 and D7755 count,
// and M1911 counts while M1399 and M1912 do not. DD7500 shows that the whole element name has to
// match.
TEST(QelExchangeArea, UsedElementsOfTheNNExchangeAreaAreFound)
{
    // Fills the NN block of port 1 whatever the protocol is, so the Modbus case differs from a
    // conflicting one in its protocol only.
    const auto info = [](int protocol, int station, int refresh) {
        tagSysBlockInfo i;
        sysblockports::SetProtocol(i, 1, protocol);
        tagPortParam nn = sysblockports::GetBlock(i, 1, emPortNN);
        nn.SetWord(tagPortParam::nStation, std::uint16_t(station));
        nn.SetWord(tagPortParam::nRefreshMode, std::uint16_t(refresh));
        // The words were changed in a local copy of the block, so without this step they would not
        // reach the result.
        sysblockports::SetBlock(i, 1, emPortNN, nn);
        return i;
    };
    // Builds cross-reference data in which each name is used once, all in the same file.
    const auto xref = [](QStringList names) {
        CCrossRefData d;
        for (const QString& n : names) {
            CCrossRefInfo e;
            e.SetElemName(n);
            e.SetFileName(QStringLiteral("MAIN"));
            d.Add(e);
        }
        return d;
    };
    const struct {
        tagSysBlockInfo sys;
        QStringList elements;
        QString found;
    } cases[] = {
        {info(emPortNN, 0, 16), {"D7499", "M1399", "D7756", "M1912", "DD7500"}, {}},
        {info(emPortNN, 0, 16), {"X0", "M1911", "D7500"}, "M1911"},
        {info(emPortNN, 0, 16), {"D7755"}, "D7755"},
        {info(emPortNN, 1, 16), {"D7500"}, {}},  // another station
        {info(emPortNN, 0, 8), {"D7500"}, {}},   // another refresh mode
        {info(emPortModbus, 0, 16), {"D7500"}, {}},
    };
    for (const auto& c : cases) {
        const CCrossRefData d = xref(c.elements);
        // One name is reported even when several conflict: M1911 and D7500 together give M1911. An
        // empty string means no conflict.
        EXPECT_EQ(g_QelExchangeAreaConflict(c.sys, d), c.found) << c.elements.join(',').toStdString();
    }
}
