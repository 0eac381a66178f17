// The start of the monitor programs: the language of each pass, the language dialog's rule and
// the restart in the same process.
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "tools/monitorcore/monitorlang.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
enum FileState { NoFile, EmptyFile, Zero, One };

void PutLanguageFile(const QString& path, FileState state)
{
    QFile::remove(path);
    if (state == NoFile)
        return;
    const QByteArray text = state == EmptyFile ? QByteArray("\n1") : state == Zero ? QByteArray("0\n") : QByteArray(" 1 \r\n");
    ASSERT_TRUE(g_WriteFileAtomic(path, text));
}
}

TEST(MonitorLanguage, ArgumentThenFileThenSystemDecide)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Language.cfg");
    // The argument decides when it reads as 0 or 1; otherwise the file, and without one the system.
    const char* args[] = {"1", "0", "2", "x", ""};
    const FileState files[] = {NoFile, EmptyFile, Zero, One};
    for (const char* arg : args)
        for (FileState f : files)
            for (int system : {2052, 1033}) {
                PutLanguageFile(file, f);
                QString commandLine = QString::fromLatin1(arg);
                int expected;
                if (commandLine == "1" || commandLine == "0" || commandLine == "x")
                    expected = commandLine == "1" ? 1 : 0;
                else if (f == NoFile)
                    expected = system == 2052 ? 0 : 1;
                else
                    expected = f == One ? 1 : 0;
                EXPECT_EQ(g_ChooseUiLanguage(commandLine, file, system), expected) << arg << " " << f << " " << system;
                EXPECT_TRUE(commandLine.isEmpty());
            }
}

TEST(MonitorLanguage, DialogWritesTheDigitAndAsksForARestartOnlyForANewLanguage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("sub/Language.cfg");
    int selected = 0;  // running Chinese, last saved Chinese
    {
        CLanguageModel m(0, selected, file, 165);
        m.m_sel = 1;
        m.OnOK();
        EXPECT_TRUE(m.Changed());
        QByteArray bytes;
        ASSERT_TRUE(g_ReadWholeFile(file, bytes, 16));
        EXPECT_EQ(bytes, "1");  // the bare digit
        EXPECT_EQ(selected, 1);
    }
    {
        // After answering No: the same choice again neither writes nor asks.
        ASSERT_TRUE(QFile::remove(file));
        CLanguageModel m(0, selected, file, 165);
        m.m_sel = 1;
        m.OnOK();
        EXPECT_FALSE(m.Changed());
        EXPECT_FALSE(QFile::exists(file));
    }
    {
        // Back to the running language: written, no restart.
        CLanguageModel m(0, selected, file, 165);
        m.m_sel = 0;
        m.OnOK();
        EXPECT_FALSE(m.Changed());
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(selected, 0);
    }
    {
        // A file that cannot be written: message 165, no restart.
        CScopedScriptedPrompt prompt;
        const QString blocked = dir.filePath("blocked");
        ASSERT_TRUE(g_WriteFileAtomic(blocked, "x"));
        CLanguageModel m(0, selected, blocked + "/Language.cfg", 165);
        m.m_sel = 1;
        m.OnOK();
        EXPECT_FALSE(m.Changed());
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{165});
        EXPECT_EQ(selected, 0);
    }
}

TEST(MonitorLanguage, ARestartPassIgnoresTheArgumentAndTakesTheFile)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    CMonitorApp app({QStringLiteral("corvel")}, QStringLiteral("1"), folder, 2052);
    std::vector<int> languages;
    app.Run([&](CMonitorApp& a) {
        languages.push_back(a.RunningLanguage());
        if (languages.size() == 1) {
            CLanguageModel m(a.RunningLanguage(), a.SelectedLanguage(), a.LanguageFile(), 165);
            m.m_sel = 0;
            m.OnOK();
            if (m.Changed())
                a.RequestRestart();
        }
    });
    EXPECT_EQ(languages, (std::vector<int>{1, 0}));
}
