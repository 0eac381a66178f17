// The plug-in as the environment meets it: its metadata read without loading, its two plain
// exports, its window run through the environment's modal runner, and the link it works on being
// the environment's own (one communication library in the process).
#include "extlib/tavrin/communicater.h"
#include "platform/core/library.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/testing/pluginlife.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/modalrunner.h"
#include "plugins/api/qelapi.h"
#include "plugins/api/quilletplugin.h"
#include "plugins/qel/core/qelcmd.h"
#include "plugins/qel/core/qelstrings.h"
#include <QApplication>
#include <QTreeWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

class CTestServices final : public IPluginServices {
public:
    int ApiVersion() const override { return QUILLET_PLUGIN_API_VERSION; }
    int Language() const override { return 1033; }
    QString ModelName() const override { return QStringLiteral("NX46"); }
    int ModelId() const override { return 0; }
    IPromptService& Prompts() override { return g_PromptService(); }
    QWidget* MainWindow() override { return nullptr; }
    bool IsLinkBusy() const override { return false; }
    QStringList ElementWriters(const QString&, int, int) const override { return {}; }
};

QString PluginFile()
{
    return g_TestBinPath(QStringLiteral("plugins/libqel.so"));
}

// The plug-in loads from the installation's folders only: the built programs' folder is it here.
class QelPlugin : public ::testing::Test {
protected:
    void SetUp() override { g_SetProgramFolder(g_TestBinDir()); }
    void TearDown() override { g_SetProgramFolder(QString()); }
};

TEST_F(QelPlugin, MetadataAndExports)
{
    CPluginLibrary plugin;
    ASSERT_TRUE(plugin.SetFile(PluginFile())) << plugin.ErrorString().toStdString();
    EXPECT_EQ(plugin.InterfaceId(), QLatin1String(IQelWizard_iid));
    EXPECT_EQ(plugin.MetaData().value("Comments").toString(), QLatin1String(kQelWizardComments));
    EXPECT_EQ(plugin.MetaData().value("GuideID").toInt(), 4);
    EXPECT_FALSE(plugin.IsLoaded());

    CLibrary lib;
    ASSERT_TRUE(lib.Load(PluginFile())) << lib.ErrorString().toStdString();
    auto guideId = lib.ResolveAs<PFN_QelGetGuideID>("GetGuideID");
    ASSERT_NE(guideId, nullptr);
    EXPECT_EQ(guideId(), 4);
    EXPECT_NE(lib.ResolveAs<PFN_QelInstruction>("Instruction"), nullptr);
    // Hidden visibility: nothing of the wizard's own classes is exported.
    EXPECT_EQ(lib.Resolve("_ZTVN3qel9CVarnViewE"), nullptr);
    EXPECT_EQ(lib.Resolve("_ZTVN3qel10CVarnModelE"), nullptr);
    EXPECT_EQ(lib.Resolve("_ZN3qel10CVarnModel5StartEv"), nullptr);
}

TEST_F(QelPlugin, WorksOnTheEnvironmentsLink)
{
    CLibrary lib;
    ASSERT_TRUE(lib.Load(PluginFile())) << lib.ErrorString().toStdString();
    void* handle = dlopen(PluginFile().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    // The plug-in's way to the link resolves to the very functions (and so the state) of the
    // communication library this program opened its link with, not to a copy of its own.
    const struct {
        const char* symbol;
        void* here;
    } shared[] = {
        {"_ZN13CCommunicater8InstanceEv", reinterpret_cast<void*>(&CCommunicater::Instance)},
        {"_ZN13CCommunicater12SetInterfaceE17EnumInterfaceType", reinterpret_cast<void*>(&CCommunicater::SetInterface)},
    };
    for (const auto& s : shared) {
        void* there = dlsym(handle, s.symbol);
        ASSERT_NE(there, nullptr) << s.symbol;
        EXPECT_EQ(there, s.here) << s.symbol;
        Dl_info where{};
        ASSERT_NE(dladdr(there, &where), 0);
        EXPECT_TRUE(QString::fromLocal8Bit(where.dli_fname).endsWith(QLatin1String("libtavrin.so"))) << where.dli_fname;
    }
    // The command objects come from the shared core as well.
    Dl_info core{};
    void* cmd = dlsym(handle, "_ZN3qel8CCmdBase10ClearQueueEv");
    ASSERT_NE(cmd, nullptr);
    ASSERT_NE(dladdr(cmd, &core), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(core.dli_fname).endsWith(QLatin1String("libqelcore.so"))) << core.dli_fname;
    EXPECT_EQ(cmd, dlsym(RTLD_DEFAULT, "_ZN3qel8CCmdBase10ClearQueueEv"));
    dlclose(handle);
}

TEST_F(QelPlugin, InstructionRunsTheWizardWindow)
{
    CScopedScriptedPrompt prompt;
    CTestServices services;
    CPluginLibrary plugin;
    ASSERT_TRUE(plugin.SetFile(PluginFile()));
    auto* object = qobject_cast<IQuilletPlugin*>(plugin.Load());
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->Attach(services));
    CLibrary lib;
    ASSERT_TRUE(lib.Load(PluginFile()));
    QString caption;
    int stations = -1;
    CScopedModalRunner runner([&](QDialog& d) {
        caption = d.windowTitle();
        if (auto* tree = d.findChild<QTreeWidget*>(QStringLiteral("stations")))
            stations = tree->topLevelItem(0) ? tree->topLevelItem(0)->childCount() : 0;
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(lib.ResolveAs<PFN_QelInstruction>("Instruction")(), 1);
    EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("qel::CVarnView")});
    EXPECT_EQ(caption, qel::g_QelString(57745));
    EXPECT_EQ(stations, 1);
    EXPECT_TRUE(prompt->Records().empty());
    object->Detach();
    lib.Unload();
    plugin.Unload();
}

TEST_F(QelPlugin, LoadsRunsUnloadsAndLoadsAgain)
{
    CScopedScriptedPrompt prompt;
    CTestServices services;
    QStringList windows;
    CScopedModalRunner runner([&](QDialog& d) {
        // The window shown and laid out, as the user sees it.
        d.show();
        QApplication::processEvents();
        windows << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    });
    pluginlife::LoadRunUnloadTwice(PluginFile(), [&](QObject& object) {
        auto* plugin = qobject_cast<IQuilletPlugin*>(&object);
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->Attach(services));
        CLibrary lib;
        ASSERT_TRUE(lib.Load(PluginFile()));
        EXPECT_EQ(lib.ResolveAs<PFN_QelInstruction>("Instruction")(), 1);
        plugin->Detach();
    });
    EXPECT_EQ(windows.count(QStringLiteral("qel::CVarnView")), 2) << windows.join(u' ').toStdString();
}

}  // namespace
