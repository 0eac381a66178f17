// The model description libraries as shared libraries: their exports, texts and languages.
#include "extlib/queryer/modellibrary.h"
#include "platform/core/library.h"
#include "queryertestutil.h"
#include "platform/testing/testpaths.h"

using namespace qtest;

namespace {

using IdentFn = const char16_t* (*)(int*);
using TextFn = const char16_t* (*)();
using LangFn = void (*)(int);

QString Text(const char16_t* p) { return p ? QString::fromUtf16(p) : QString(); }

class ModelLibrary : public InstalledModels {};

TEST_F(ModelLibrary, IdentifierGivesCodeItemsAndProjectModelName)
{
    struct Case {
        const char* model;
        int code;
        QStringList items;
        const char* projectModel;   // third item when there are three, else the first
    };
    const Case cases[] = {
        {"NX40", 80, {"NX40", "NX40", "NX41"}, "NX41"},
        {"NX46", 90, {"NX46", "Series_NX"}, "NX46"},
        {"NX24", 40, {"NX24", "Series_NX"}, "NX24"},
        {"NX20", 50, {"NX20", "NX20", "NX21"}, "NX21"},
        {"NX60", 100, {"NX60", "NX60", "NX61"}, "NX61"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        CLibrary lib;
        ASSERT_TRUE(lib.Load(ModelPath(c.model))) << lib.ErrorString().toStdString();
        auto ident = lib.ResolveAs<IdentFn>("GetModuleIdentifier");
        ASSERT_NE(ident, nullptr);
        int code = 0;
        const QString text = Text(ident(&code));
        EXPECT_EQ(code, c.code);
        // Items end with ";" and are separated by CR LF; the last has no line end.
        EXPECT_EQ(text, c.items.join(QStringLiteral(";\r\n")) + u';');
        const QStringList items = g_SplitModelIdentifier(text);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(items.size() >= 3 ? items[2] : items[0], QLatin1String(c.projectModel));
    }
}

TEST_F(ModelLibrary, EveryExportReusesTheOneResultString)
{
    CLibrary lib;
    ASSERT_TRUE(lib.Load(ModelPath("NX40")));
    auto hw = lib.ResolveAs<TextFn>("ReadHardwareInfo");
    auto ins = lib.ResolveAs<TextFn>("ReadIstructionInfo");
    const char16_t* first = hw();
    ASSERT_TRUE(Text(first).contains(QLatin1String("<HARDWAREDEF>")));
    ins();
    EXPECT_TRUE(Text(first).contains(QLatin1String("<INSTRUCTION_DESC>")));
    EXPECT_FALSE(Text(first).contains(QLatin1String("<HARDWAREDEF>")));
}

TEST_F(ModelLibrary, LanguageVersionsAndFallback)
{
    struct Case {
        const char* model;
        int language;
        const char* expected;   // a caption of the SFC palette in the version returned
    };
    const Case cases[] = {
        {"NX40", 2052, "初始步进符"},
        {"NX40", 1033, "initial-step-symbol"},
        {"NX40", 1049, "initial-step-symbol"},
        {"NX60", 1033, "initial-step-symbol"},
        // Only a Chinese version: every language gets it.
        {"NX46", 1033, "初始步进符"},
        {"NX24", 1049, "初始步进符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.language));
        tagModelTexts t;
        QString error;
        ASSERT_TRUE(g_ReadModelLibrary(ModelPath(c.model), c.language, MODEL_READ_INSTRUCTION | MODEL_READ_HARDWARE, t, error));
        EXPECT_TRUE(t.strInstruction.contains(QString::fromUtf8(c.expected)));
    }
    // The Russian version carries Russian texts where they are authored.
    tagModelTexts ru;
    QString error;
    ASSERT_TRUE(g_ReadModelLibrary(ModelPath("NX20"), 1049, MODEL_READ_HARDWARE, ru, error));
    EXPECT_TRUE(ru.strHardware.contains(QString::fromUtf8("Прерывание по фронту X0")));
}

TEST(ModelLibraryDamaged, MissingResourceIsNullWhileTheCodeIsWritten)
{
    TempInstall install({}, {"queryer_fixture_broken"});
    CLibrary lib;
    ASSERT_TRUE(lib.Load(install.Path("queryer_fixture_broken"))) << lib.ErrorString().toStdString();
    auto ident = lib.ResolveAs<IdentFn>("GetModuleIdentifier");
    int code = 0;
    EXPECT_EQ(ident(&code), nullptr);
    EXPECT_EQ(code, 7);
    // A resource of no more than its byte-order mark reads as an empty text, not as null.
    auto spec = lib.ResolveAs<TextFn>("ReadSpecModalInfo");
    const char16_t* p = spec();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], u'\0');
    ident(nullptr);   // a null code pointer is tolerated
}

TEST(ModelLibraryDamaged, LoadsOnlyByAbsolutePathFromTheConfigurationFolder)
{
    TempInstall install({"NX20"}, {"queryer_fixture_noexports"});
    tagModelTexts t;
    QString error;
    EXPECT_FALSE(g_ReadModelLibrary(QStringLiteral("NX20.so"), 2052, MODEL_READ_IDENTIFIER, t, error));
    EXPECT_FALSE(g_ReadModelLibrary(QStringLiteral("config/NX20.so"), 2052, MODEL_READ_IDENTIFIER, t, error));
    // The build's own library exists but lies outside this installation's configuration folder.
    EXPECT_FALSE(g_ReadModelLibrary(g_TestBinPath(QStringLiteral("config/NX20.so")), 2052, MODEL_READ_IDENTIFIER, t, error));
    EXPECT_FALSE(g_ReadModelLibrary(install.Config() + QStringLiteral("/../config/NX20.so.missing"), 2052,
                                    MODEL_READ_IDENTIFIER, t, error));
    EXPECT_FALSE(g_ReadModelLibrary(install.Path("queryer_fixture_noexports"), 2052, MODEL_READ_IDENTIFIER, t, error));
    EXPECT_TRUE(error.contains(QLatin1String("GetModuleIdentifier")));
    EXPECT_TRUE(g_ReadModelLibrary(install.Path("NX20"), 2052, MODEL_READ_IDENTIFIER, t, error));
    EXPECT_EQ(t.nCode, 50);
}

} // namespace
