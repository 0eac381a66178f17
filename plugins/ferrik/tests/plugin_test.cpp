// The pulse-output guide as the environment meets it: loaded from the plug-in folder, attached,
// its wizard run to the end, detached and unloaded, and all of it once more; nothing of its
// image stays registered, so the registries work after it is gone.
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/testing/pluginlife.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/modalrunner.h"
#include "plugins/api/guideapi.h"
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

class CGuideServices final : public IPluginServices {
public:
    int ApiVersion() const override { return QUILLET_PLUGIN_API_VERSION; }
    int Language() const override { return 1033; }
    QString ModelName() const override { return QStringLiteral("NX40"); }
    int ModelId() const override { return 0; }
    IPromptService& Prompts() override { return g_PromptService(); }
    QWidget* MainWindow() override { return nullptr; }
    bool IsLinkBusy() const override { return false; }
    QStringList ElementWriters(const QString&, int, int) const override { return {}; }
};

bool Press(QWidget& w, const char* name)
{
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
    if (!b || !b->isEnabled())
        return false;
    b->click();
    return true;
}

}  // namespace

TEST(FerrikPlugin, LoadsRunsUnloadsAndLoadsAgain)
{
    g_SetProgramFolder(g_TestBinDir());
    CScopedScriptedPrompt prompt;
    CGuideServices services;
    tagGuideParam param;
    param.strModel = QStringLiteral("NX40");
    param.nDLast = 7999;
    param.lstFileNames = QStringList{QStringLiteral("MAIN")};
    // The wizard as proposed, with two steps in the outline editor.
    CScopedModalRunner runner([&](QDialog& d) {
        // Each window shown and laid out, as the user sees it.
        d.show();
        QApplication::processEvents();
        if (QLatin1String(d.metaObject()->className()) == QLatin1String("CPTOOutLineDefDlg")) {
            auto* speed = d.findChild<QSpinBox*>(QStringLiteral("9024"));
            auto* pulses = d.findChild<QSpinBox*>(QStringLiteral("9013"));
            if (!speed || !pulses)
                return int(QDialog::Rejected);
            for (auto [v, p] : {std::pair{10000, 5000}, std::pair{20000, 8000}}) {
                speed->setValue(v);
                pulses->setValue(p);
                EXPECT_TRUE(Press(d, "9009"));
            }
            EXPECT_TRUE(Press(d, "ok"));
            return d.result();
        }
        for (int page = 0; page < 4; ++page)
            EXPECT_TRUE(Press(d, "next")) << page;
        return d.result();
    });
    QList<QString> programs;
    pluginlife::LoadRunUnloadTwice(g_TestBinPath(QStringLiteral("plugins/libferrik.so")), [&](QObject& object) {
        auto* plugin = qobject_cast<IQuilletPlugin*>(&object);
        auto* guide = qobject_cast<IInstructionGuide*>(&object);
        ASSERT_TRUE(plugin && guide);
        ASSERT_TRUE(plugin->Attach(services));
        tagGuideResult result;
        EXPECT_EQ(guide->Instruction(&param, 0, &result), 1);
        // Copies: the names may be literals of the library, which goes next.
        programs.clear();
        for (const QString& name : result.mapSubPrograms.keys())
            programs << QString(name.constData(), name.size());
        plugin->Detach();
    });
    EXPECT_EQ(programs, (QList<QString>{QStringLiteral("PLS_EXE"), QStringLiteral("PLS_SET")}));
    EXPECT_TRUE(prompt->Records().empty());
    g_SetProgramFolder(QString());
}
