// The pulse-output guide as a plug-in: the environment attaches it with its services, the
// guide takes the environment's language for its own texts and runs its wizard per call.
#include "plugins/api/guideapi.h"
#include "plugins/ferrik/ferrikstrings.h"
#include "plugins/ferrik/ptoguide.h"
#include <QObject>

class CFerrikGuide : public QObject, public IQuilletPlugin, public IInstructionGuide {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IInstructionGuide_iid FILE "ferrik.json")
    Q_INTERFACES(IQuilletPlugin IInstructionGuide)
public:
    bool Attach(IPluginServices& services) override
    {
        if (services.ApiVersion() != QUILLET_PLUGIN_API_VERSION)
            return false;
        m_services = &services;
        return true;
    }
    void Detach() override { m_services = nullptr; }
    int GetGuideID() const override { return CPTOGuide::kGuideID; }
    int Instruction(const tagGuideParam* param, int, tagGuideResult* result) override
    {
        if (!param)
            return 0;
        ferrik::SetLanguage(m_services ? m_services->Language() : 2052);
        m_guide.m_pParent = m_services ? m_services->MainWindow() : nullptr;
        if (m_services) {
            IPluginServices* services = m_services;
            m_guide.m_writers = [services](int first, int last) { return services->ElementWriters(QStringLiteral("D"), first, last); };
        } else {
            m_guide.m_writers = nullptr;
        }
        return m_guide.Run(param, result);
    }

private:
    IPluginServices* m_services = nullptr;
    CPTOGuide m_guide;
};

#include "ferrik.moc"
