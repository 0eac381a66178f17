#pragma once
// The fixture of a monitor program's window tests: the string tables of the environment and of
// the monitors (English too where the language file is built), the controller behind a link of
// the test's choice, scripted prompts, and the program's language as its command line sets it.
#include "platform/core/prompt.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"
#include "tools/monitorcore/monitorlang.h"
#include <QResource>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

template <class Link>
struct MonitorWindowFixture : ::testing::Test {
    const char* program;  // "corvel", "dravin": the program's own string table
    QTemporaryDir dir;
    Link link;
    CScopedScriptedPrompt prompt;
    std::unique_ptr<CMonitorApp> app;

    explicit MonitorWindowFixture(const char* name) : program(name) {}
    static void SetUpTestSuite()
    {
        quillet_InitStringResources();
        g_InitMonitorResources();
        QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc")));
    }
    // The program started with the language argument (1 the system's) on a Chinese system.
    void UseLanguage(int language)
    {
        app = std::make_unique<CMonitorApp>(QStringList{QLatin1String(program), QStringLiteral("monitor"), QStringLiteral("quillet")},
                                            QString::number(language), dir.path() + "/", 2052);
        app->SelectUiLanguage();
    }
    void SetUp() override { UseLanguage(1); }
};
