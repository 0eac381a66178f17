#include "app/project/languagelist.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

TEST(Language, LayoutResetKeepsToolbarParametersAndDropsFonts)
{
    const QString ws = CRegistry::WorkspaceKey();
    CRegistry::SetString(ws + "\\BCGToolbarParameters", "a", "1");
    CRegistry::SetString(ws + "\\MainFrame", "b", "2");
    CRegistry::SetBinary(ws + "\\MainFrame", "Geometry", QByteArray("size"));
    CRegistry::SetString(ws + "\\Pane-33037", "c", "3");
    CRegistry::SetString(ws + "\\Deep\\Child", "d", "4");  // has a subkey: left, as plain deletion does
    CRegistry::SetString(CRegistry::ResourceKey() + "\\LDFontText", "f", "x");
    CRegistry::SetString(CRegistry::ResourceKey() + "\\SFC_FONT", "f", "x");
    CRegistry::SetString(CRegistry::ResourceKey() + "\\Other", "f", "x");
    g_ResetLayoutAfterLanguageChange();
    const QStringList left = CRegistry::SubKeys(ws);
    EXPECT_TRUE(left.contains("BCGToolbarParameters"));
    EXPECT_EQ(CRegistry::GetBinary(ws + "\\MainFrame", "Geometry"), QByteArray("size")) << "the window keeps its size";
    EXPECT_TRUE(CRegistry::GetString(ws + "\\MainFrame", "b").isEmpty()) << "the pane layout goes";
    EXPECT_FALSE(left.contains("Pane-33037"));
    EXPECT_TRUE(left.contains("Deep"));
    EXPECT_EQ(CRegistry::SubKeys(CRegistry::ResourceKey()), QStringList{"Other"});
    CRegistry::DeleteKeyTree(CRegistry::AppKey());
}

TEST(Language, SelectionWithAndWithoutTheBundle)
{
    // The tests after this one start in Chinese again, also when it ends early.
    struct Restore {
        ~Restore()
        {
            CLanguageList::Destroy();
            g_SetProgramFolder({});
            CRegistry::DeleteKeyTree(CRegistry::AppKey());
            g_SetStringLanguage(QStringLiteral("quillet"), 2052);
            QLocale::setDefault(QLocale::c());
        }
    } restore;
    // Without languages.rcc only the program's own language exists.
    QTemporaryDir noBundle;
    g_SetProgramFolder(noBundle.path());
    CRegistry::SetDword(CRegistry::SettingsKey(), "Language", 1033);
    CLanguageList::Create();
    CLanguageList* list = g_GetLanguageList();
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetEntry(0).m_nLanguage, 2052u);
    list->ApplyLanguage();
    EXPECT_TRUE(list->IsChinese());
    EXPECT_EQ(g_DialogText("产品信息"), "产品信息");
    CLanguageList::Destroy();

    // With the bundle: its languages come first, the stored choice selects, a change is kept
    // for the next start only.
    const QString rcc = g_TestBinDir() + "/languages.rcc";
    if (!QFile::exists(rcc))
        GTEST_SKIP() << "languages.rcc not built";
    g_SetProgramFolder(g_TestBinDir());
    CLanguageList::Create();
    list = g_GetLanguageList();
    ASSERT_GE(list->GetCount(), 2);
    EXPECT_EQ(list->GetEntry(0).m_nLanguage, 1033u);
    EXPECT_EQ(list->GetEntry(list->GetCount() - 1).m_nLanguage, 2052u);
    EXPECT_EQ(list->FindSelectedIndex(), 0);
    list->ApplyLanguage();
    EXPECT_FALSE(list->IsChinese());
    EXPECT_EQ(g_LoadString(57344), "Tessaly Quillet");
    EXPECT_EQ(g_DialogText("产品信息"), "Product Information");
    EXPECT_EQ(g_DialogText("没有译文的文字"), "没有译文的文字");
    list->SelectLanguage(list->GetCount() - 1);
    EXPECT_EQ(CRegistry::GetDword(CRegistry::SettingsKey(), "Language", 0), 2052u);
    EXPECT_TRUE(list->IsSelectedChinese());
    EXPECT_FALSE(list->IsChinese());
    // The bundle goes with the list even when the program folder moved meanwhile.
    g_SetProgramFolder(noBundle.path());
    CLanguageList::Destroy();
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/lang/translations")));
    g_SetProgramFolder({});
    CRegistry::DeleteKeyTree(CRegistry::AppKey());
}
