#pragma once
// What the environment hands a plug-in at load (plugins/api/quilletplugin.h): the running
// application's language, project model, prompt service, main window and link state, and
// where the project writes a block of elements.
#include "plugins/api/quilletplugin.h"

class CStrovikApp;

class CAppPluginServices : public IPluginServices {
public:
    explicit CAppPluginServices(CStrovikApp& app) : m_app(app) {}
    int ApiVersion() const override { return QUILLET_PLUGIN_API_VERSION; }
    int Language() const override;
    QString ModelName() const override;
    int ModelId() const override;
    IPromptService& Prompts() override;
    QWidget* MainWindow() override;
    bool IsLinkBusy() const override;
    QStringList ElementWriters(const QString& letters, int first, int last) const override;

private:
    CStrovikApp& m_app;
};
