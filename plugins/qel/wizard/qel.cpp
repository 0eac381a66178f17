// The temperature-module wizard as a plug-in: the environment attaches it with its services and
// calls the exported Instruction, which runs the wizard window on the environment's link (the
// communication library is a shared library of the program folder, so its link is the one the
// environment opened).
#include "platform/widgets/modalrunner.h"
#include "plugins/api/qelapi.h"
#include "plugins/api/quilletplugin.h"
#include "plugins/qel/core/qeltavrinlink.h"
#include "plugins/qel/wizard/varnview.h"
#include <QObject>
#include <QTimer>

namespace {
IPluginServices* g_services = nullptr;
}

class CQelWizardPlugin : public QObject, public IQuilletPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IQelWizard_iid FILE "qel.json")
    Q_INTERFACES(IQuilletPlugin)
public:
    bool Attach(IPluginServices& services) override
    {
        if (services.ApiVersion() != QUILLET_PLUGIN_API_VERSION)
            return false;
        g_services = &services;
        return true;
    }
    void Detach() override { g_services = nullptr; }
};

extern "C" __attribute__((visibility("default"))) int GetGuideID()
{
    return 4;
}

extern "C" __attribute__((visibility("default"))) int Instruction()
{
    qel::CTavrinQelLink link;
    qel::CVarnView view(link, g_services ? g_services->MainWindow() : nullptr);
    // The connection diagram comes up over the shown window while its flag is set.
    QTimer::singleShot(0, &view, [&view] {
        if (qel::g_LoadTipFlag())
            view.ShowConnectionDiagram();
    });
    g_RunModal(view);
    return 1;
}

#include "qel.moc"
