#pragma once
// The fixture of a monitor program's window tests: the string tables of the environment and of
// the monitors (English too where the language file is built), the controller behind a link of
// the test's choice, scripted prompts, and the program's language as its command line sets it.
#include "platform/core/prompt.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"
#include "tools/monitorcore/monitorlang.h"
#include "tools/monitorcore/monitorwindow.h"
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QResource>
#include <QTest>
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

    // What the shown window holds goes out through Export Data; copies of that file cut short
    // come back through Import Data and are refused naming the file; a second Export Data then
    // writes the first file byte for byte: the window still holds what it showed.
    void ExpectACutShortImportKeepsWhatIsShown(CMonitorWindow& window, UINT exported, UINT importFailed)
    {
        const QString whole = dir.filePath("whole.data");
        prompt->Clear();
        prompt->AnswerFile(whole);
        QTest::mouseClick(window.Button(1013), Qt::LeftButton);
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{exported});
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        ASSERT_GT(bytes.size(), 200);
        // Inside the link fields, inside the channels, and one byte short of the end.
        for (const qsizetype cut : {qsizetype(30), qsizetype(90), bytes.size() - 1}) {
            SCOPED_TRACE(cut);
            const QString cutPath = dir.filePath(QStringLiteral("cut%1.data").arg(cut));
            QFile out(cutPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes.left(cut));
            out.close();
            prompt->Clear();
            prompt->AnswerFile(cutPath);
            QTest::mouseClick(window.Button(1014), Qt::LeftButton);
            ASSERT_EQ(prompt->Ids(), std::vector<UINT>{importFailed});
            EXPECT_TRUE(prompt->Records().back().text.contains(QDir::toNativeSeparators(cutPath)));
            const QString again = dir.filePath(QStringLiteral("again%1.data").arg(cut));
            prompt->Clear();
            prompt->AnswerFile(again);
            QTest::mouseClick(window.Button(1013), Qt::LeftButton);
            ASSERT_EQ(prompt->Ids(), std::vector<UINT>{exported});
            QFile back(again);
            ASSERT_TRUE(back.open(QIODevice::ReadOnly));
            EXPECT_TRUE(back.readAll() == bytes) << "the export after the refused import differs from the one before";
        }
    }
};
