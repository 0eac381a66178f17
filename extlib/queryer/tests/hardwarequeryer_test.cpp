// The hardware queryer against the models' fixed values, and the installed-model list.
#include "extlib/queryer/modellibrary.h"
#include "queryertestutil.h"

#include <pugixml.hpp>
#include "platform/testing/testpaths.h"

using namespace qtest;

namespace {

// Ties these tests to the InstalledModels fixture. Tests that build an installation of their own
// use the suite HardwareQueryerInstall, because GoogleTest does not allow TEST and TEST_F in one
// suite.
class HardwareQueryer : public InstalledModels {};

TEST_F(HardwareQueryer, SupportedQueryListsTheFiveModels)
{
    IQueryerCreater creater;
    QList<tagGcmLib> list;
    ASSERT_TRUE(creater.SupportedQuery(g_fGetConfigPath(), list, 2));
    // Keyed by name, so the comparison below does not depend on the order in which the libraries
    // are found.
    QMap<QString, int> codes;
    for (const tagGcmLib& l : list) {
        codes.insert(l.strName, l.nCode);
        EXPECT_TRUE(l.strPath.startsWith(g_fGetConfigPath() + u'/'));
        // The identifier begins with the model name and a semicolon; what follows is left open
        // here.
        EXPECT_TRUE(l.strIdentifier.startsWith(l.strName + u';'));
    }
    const QMap<QString, int> expected{{"NX40", 80}, {"NX46", 90}, {"NX24", 40}, {"NX20", 50}, {"NX60", 100}};
    EXPECT_EQ(codes, expected);
    // The map would merge two entries of one name, so the size of the list itself is compared as
    // well.
    EXPECT_EQ(list.size(), 5);
}

TEST(HardwareQueryerInstall, SupportedQuerySkipsLibrariesThatAreNoModels)
{
    // Two real models stand beside two fixture libraries that load as no model, so the scan has to
    // pass over failures and go on.
    TempInstall install({"NX40", "NX60"}, {"queryer_fixture_noexports", "queryer_fixture_broken"});
    // Carries a library's suffix but holds plain text, so the suffix alone must not get it listed.
    QFile junk(install.Config() + QStringLiteral("/junk.so"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    // Closing flushes the text to disk before the scan below opens the folder.
    junk.close();
    IQueryerCreater creater;
    QList<tagGcmLib> list;
    ASSERT_TRUE(creater.SupportedQuery(install.Config(), list, 0xFFFF));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].strName, QLatin1String("NX40"));
    // Code 100 is NX60, as in the expected map of the test above; the order of the two entries
    // counts here.
    EXPECT_EQ(list[1].nCode, 100);
    // A folder outside the installation yields nothing, even with model libraries in it.
    QList<tagGcmLib> outside;
    // What counts is the list, which must stay empty; the return value is not looked at.
    creater.SupportedQuery(g_TestBinPath(QStringLiteral("config")), outside, 2);
    EXPECT_TRUE(outside.isEmpty());
}

TEST_F(HardwareQueryer, ModCharacterMatchesTheModelTable)
{
    // value: NX40, NX46, NX24, NX20, NX60
    struct Row {
        const char* key;
        // Columns are matched to kModels by the index m in the loop below, so a change of order in
        // one needs the same change in the other.
        int v[5];
    };
    // Keys are looked up by their exact spelling, odd ones such as EthernetSurport and
    // CamModelSuppert included. A key that is not found reads as 0 and raises no error, so a
    // respelled key would show up as a wrong value in the rows with figures other than 0.
    const Row rows[] = {
        {"FilterMode", {103, 103, 100, 100, 105}},
        {"SaveAreaMode", {5, 2, 1, 6, 5}},
        {"SupportedGuide", {7, 15, 11, 11, 7}},
        {"MaxModalCount", {8, 15, 15, 7, 8}},
        {"CommCount", {3, 3, 2, 3, 3}},
        {"SelfHasCom2", {1, 1, 0, 1, 1}},
        {"EthernetSurport", {1, 16, 0, 0, 1}},
        {"CanOnMain", {1, 1, 0, 0, 2}},
        {"CamNumSupport", {0, 4, 0, 0, 32}},
        {"CamModelSuppert", {0, 1, 0, 0, 2}},
        {"MotionSupport", {0, 0, 0, 0, 1}},
        {"OnlySupportSlave", {0, 0, 0, 1, 0}},
        // The values the system block sheet decides by.
        {"BatterySupport", {1, 1, 1, 1, 1}},
        {"FormatForbid", {1, 1, 1, 1, 1}},
        {"InputPoint0to17", {1, 1, 1, 1, 1}},
        {"BatterySaveR", {0, 0, 0, 0, 1}},
        {"SaveGroupNum", {2, 2, 2, 2, 2}},
        {"IntPriSupport", {0, 0, 0, 0, 0}},
        {"CommModalSupport", {0, 0, 0, 0, 0}},
        {"MDIConfigSupport", {0, 0, 0, 0, 0}},
    };
    ASSERT_EQ(tagModCharacter::Keys().size(), tagModCharacter::nCount);
    // Together with the count above, this pins a position in the key list: an entry added or
    // removed before index 26 shifts it.
    EXPECT_EQ(tagModCharacter::Keys()[26], QLatin1String("DispBatteryInfo"));
    for (int m = 0; m < 5; ++m) {
        ModelQueryers q(kModels[m]);
        ASSERT_NE(q.hw, nullptr);
        tagModCharacter rec;
        ASSERT_TRUE(q.hw->GetModCharacter(rec));
        for (const Row& r : rows)
            EXPECT_EQ(rec.Value(QString::fromLatin1(r.key)), r.v[m]) << kModels[m] << " " << r.key;
        // A key the record does not have answers 0, the same as a capability that is absent.
        EXPECT_EQ(rec.Value(u"NoSuchKey"), 0);
    }
}

// Reads the description text straight from each model library, past the queryer, and compares the
// element names in document order. The lists must agree in order as well as in content, so a
// capability added to one model has to be added to the others and to Keys() at the same place.
TEST_F(HardwareQueryer, EveryModelListsItsCapabilitiesInTheSharedKeyOrder)
{
    for (const char* model : kModels) {
        tagModelTexts t;
        QString error;
        ASSERT_TRUE(g_ReadModelLibrary(ModelPath(model), 2052, MODEL_READ_HARDWARE, t, error));
        pugi::xml_document doc;
        // load_string parses a copy of its own, so the temporary UTF-8 buffer may go away after
        // this statement.
        ASSERT_TRUE(doc.load_string(t.strHardware.toUtf8().constData()));
        QStringList keys;
        // pugixml answers a missing child with an empty node, so a description without this
        // section gives an empty key list and fails the comparison instead of crashing.
        for (pugi::xml_node e : doc.child("HARDWAREDEF").child("ModCharacter").children())
            keys << QString::fromUtf8(e.name());
        EXPECT_EQ(keys, tagModCharacter::Keys()) << model;
    }
}

TEST_F(HardwareQueryer, ModelValuesOfTheDifferenceTable)
{
    // The expected values of one model. The DWORD figures are compared with the fields of
    // tagDataBlockInfo; interrupts serves twice, as the routine count and as the length of the
    // priority table.
    struct Case {
        const char* model;
        const char* cpuModule;   // DefMainModule is not queried; ModuleName is
        DWORD ucd, sbk, dbk, gvt, dbkWords;
        int maxSub, interrupts;
    };
    const Case cases[] = {
        {"NX40", "NX40", 64000, 25600, 40960, 20480, 40768, 64, 53},
        {"NX46", "NX46", 64000, 25600, 40960, 20480, 40768, 64, 53},
        {"NX24", "NX20", 16384, 5120, 9216, 4096, 4000, 64, 53},
        {"NX20", "NX20", 16384, 5120, 9216, 4096, 4000, 64, 53},
        {"NX60", "NX60", 200000, 131072, 131072, 131072, 40768, 256, 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ModelQueryers q(c.model);
        ASSERT_NE(q.hw, nullptr);
        // The model name is the CPU module's, not the library's: the NX24 library answers NX20
        // here, while its system element table below is still named NX24.
        EXPECT_EQ(q.hw->GetModelName(), QLatin1String(c.cpuModule));
        tagDataBlockInfo info;
        ASSERT_TRUE(q.hw->GetDataBlockInfo(info));
        EXPECT_EQ(info.dwUcdCapability, c.ucd);
        EXPECT_EQ(info.dwSbkCapability, c.sbk);
        EXPECT_EQ(info.dwDbkCapability, c.dbk);
        EXPECT_EQ(info.dwGvtCapability, c.gvt);
        EXPECT_EQ(info.dwDbkWordCount, c.dbkWords);
        EXPECT_EQ(q.hw->GetMaxSubroutineCount(), c.maxSub);
        EXPECT_EQ(q.hw->GetMaxIntRoutineCount(), c.interrupts);
        QByteArray priorities;
        ASSERT_TRUE(q.hw->GetDefaultIntPriority(priorities));
        // One priority byte per interrupt routine, so 53 bytes for NX40 and 69 for NX60.
        EXPECT_EQ(priorities.size(), c.interrupts);
        QString name;
        EXPECT_TRUE(q.hw->GetSysElemTableName(name));
        EXPECT_EQ(name, QLatin1String(c.model));
    }
}

TEST_F(HardwareQueryer, ElementRangesPerModel)
{
    struct Case {
        const char* model;
        const char* letters;
        bool present;
        int first, last, base;
    };
    // first and last are plain indices, whatever the base: the 511 of X with base 8 is 777 in
    // octal digits. The lower-case "d" has to find the same range as an upper-case letter would.
    // Rows with false are letters the model lacks, and their zeros are not compared.
    const Case cases[] = {
        {"NX40", "X", true, 0, 511, 8},   {"NX40", "Y", true, 0, 511, 8},   {"NX20", "X", true, 0, 127, 8},
        {"NX24", "Y", true, 0, 127, 8},   {"NX40", "M", true, 0, 10239, 10}, {"NX20", "M", true, 0, 2047, 10},
        {"NX40", "S", true, 0, 4095, 10}, {"NX24", "S", true, 0, 1023, 10}, {"NX46", "T", true, 0, 511, 10},
        {"NX20", "T", true, 0, 255, 10},  {"NX60", "SM", true, 0, 1023, 10}, {"NX20", "SD", true, 0, 511, 10},
        {"NX40", "R", true, 0, 32767, 10}, {"NX60", "RR", true, 0, 32766, 10}, {"NX20", "R", false, 0, 0, 0},
        {"NX24", "RR", false, 0, 0, 0},   {"NX60", "W", true, 0, 32767, 10}, {"NX40", "W", false, 0, 0, 0},
        {"NX46", "W", false, 0, 0, 0},    {"NX20", "W", false, 0, 0, 0},    {"NX40", "d", true, 0, 7999, 10},
        {"NX40", "Q", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.letters);
        ModelQueryers q(c.model);
        // -1 is no expected value in the table, so an output that was not written shows up in the
        // comparisons.
        int first = -1, last = -1, base = -1;
        EXPECT_EQ(bool(q.hw->GetElemRange(QLatin1String(c.letters), 10, first, last, base)), c.present);
        if (c.present) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
            EXPECT_EQ(base, c.base);
            // Both ends of the range are tried: for X on NX40, index 511 is valid, 512 and -1 are
            // not.
            EXPECT_TRUE(q.hw->IsElemIndexValid(QLatin1String(c.letters), c.last));
            EXPECT_FALSE(q.hw->IsElemIndexValid(QLatin1String(c.letters), c.last + 1));
            EXPECT_FALSE(q.hw->IsElemIndexValid(QLatin1String(c.letters), -1));
        } else {
            // For a letter the model lacks, not even index 0 is valid.
            EXPECT_FALSE(q.hw->IsElemIndexValid(QLatin1String(c.letters), 0));
        }
    }
}

TEST_F(HardwareQueryer, ReservedElementsAndValueFormats)
{
    ModelQueryers q("NX40");
    EXPECT_TRUE(q.hw->IsReservedElem(QStringLiteral("SM0")));
    // Names are compared without regard to case or leading zeros: sd400 and SD0400 both mean
    // SD400.
    EXPECT_TRUE(q.hw->IsReservedElem(QStringLiteral("sd400")));
    EXPECT_TRUE(q.hw->IsReservedElem(QStringLiteral("SD0400")));
    EXPECT_FALSE(q.hw->IsReservedElem(QStringLiteral("SD100")));
    EXPECT_FALSE(q.hw->IsReservedElem(QStringLiteral("D0")));
    // An empty name is answered with false and needs no guard by the caller.
    EXPECT_FALSE(q.hw->IsReservedElem(QString()));
    int min = 0, max = 0;
    // The format gives the limits of an element's value, here 0 to 23 for SD52. An element without
    // such a format, like D0 below, makes the call fail.
    ASSERT_TRUE(q.hw->GetElemFormat(QStringLiteral("SD52"), min, max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 23);
    EXPECT_FALSE(q.hw->GetElemFormat(QStringLiteral("D0"), min, max));

    // Which elements are reserved depends on the model: SD400 is reserved on NX40 but not on NX20,
    // which reserves SD300.
    ModelQueryers small("NX20");
    EXPECT_FALSE(small.hw->IsReservedElem(QStringLiteral("SD400")));
    EXPECT_TRUE(small.hw->IsReservedElem(QStringLiteral("SD300")));
}

TEST_F(HardwareQueryer, TextsOfCodesInEveryModelAndLanguage)
{
    // The second argument is the language: 2052 gives the Chinese texts and 1033 the English ones.
    ModelQueryers zh("NX40", 2052);
    ModelQueryers en("NX40", 1033);
    // The models with numeric text ids give texts, never the ids.
    ModelQueryers numeric("NX46", 1033);
    QString text, level;
    ASSERT_TRUE(zh.hw->GetRunErrorText(103, text, level));
    EXPECT_EQ(text, QString::fromUtf8("除数为零"));
    EXPECT_EQ(level, QLatin1String("1"));
    ASSERT_TRUE(en.hw->GetRunErrorText(103, text, level));
    EXPECT_EQ(text, QLatin1String("Division by zero"));
    ASSERT_TRUE(numeric.hw->GetRunErrorText(103, text, level));
    EXPECT_EQ(text, QLatin1String("Division by zero"));
    // A code without a text makes the call fail; it does not hand back the number as a text.
    EXPECT_FALSE(zh.hw->GetRunErrorText(9999, text, level));

    ASSERT_TRUE(numeric.hw->GetRunStateText(1, text));
    EXPECT_EQ(text, QLatin1String("Running"));
    ASSERT_TRUE(zh.hw->GetBatteryStateText(1, text));
    EXPECT_EQ(text, QString::fromUtf8("电池电压低"));
    ASSERT_TRUE(zh.hw->GetExpModuleTypeName(8, text));
    EXPECT_EQ(text, QLatin1String("NX-4AD"));
    // Module type 192 has a name on NX46 and none on NX40, so type names must be asked of the
    // model in use.
    EXPECT_FALSE(zh.hw->GetExpModuleTypeName(192, text));
    EXPECT_TRUE(numeric.hw->GetExpModuleTypeName(192, text));
    ASSERT_TRUE(zh.hw->GetCommModuleTypeName(3, text));
    EXPECT_EQ(text, QLatin1String("NX-ENet"));
    QString t2;
    ASSERT_TRUE(en.hw->GetInverterFaultText(1, text, t2));
    EXPECT_EQ(text, QLatin1String("Overcurrent"));

    std::map<int, QString> ints;
    ASSERT_TRUE(numeric.hw->GetInterruptMap(ints));
    // Asserted before the lookup, because operator[] on a std::map would insert an empty text for
    // a missing interrupt.
    ASSERT_TRUE(ints.count(0));
    EXPECT_EQ(ints[0], QLatin1String("X0 rising edge interrupt"));
    std::map<int, QString> nx60;
    ModelQueryers big("NX60");
    ASSERT_TRUE(big.hw->GetInterruptMap(nx60));
    // The same 69 that GetMaxIntRoutineCount answers for NX60, so on this model each interrupt has
    // a name.
    EXPECT_EQ(nx60.size(), 69u);
    std::map<int, QString> nx20;
    ModelQueryers small("NX20");
    ASSERT_TRUE(small.hw->GetInterruptMap(nx20));
    EXPECT_EQ(nx20.count(50), 0u);   // an interrupt the small model does not use has no name
}

TEST_F(HardwareQueryer, SpecialModulesPerModel)
{
    // NX46 and NX24 list 14 modules and have NX-4AM among them; the other three list 12 and do
    // not.
    struct Case {
        const char* model;
        int count;
        bool hasAm;
    };
    for (const Case& c : {Case{"NX40", 12, false}, Case{"NX46", 14, true}, Case{"NX24", 14, true},
                          Case{"NX20", 12, false}, Case{"NX60", 12, false}}) {
        SCOPED_TRACE(c.model);
        IQueryerCreater creater;
        ISpecModalQueryer* q = creater.CreateSpecModalQueryer(ModelPath(c.model));
        ASSERT_NE(q, nullptr);
        QString names;
        ASSERT_TRUE(q->GetModalInstructions(names, 2));
        // The names come as one text joined with '|', so counting the parts counts the modules.
        EXPECT_EQ(names.split(u'|').size(), c.count);
        EXPECT_EQ(names.split(u'|').contains(QLatin1String("NX-4AM")), c.hasAm);
        int type = -1, ident = -1, value = -1;
        ASSERT_TRUE(q->GetModalInfo(QStringLiteral("NX-4AD"), type, ident, value));
        EXPECT_EQ(type, 0);
        EXPECT_EQ(value, 4);
        ASSERT_TRUE(q->GetModalInfo(QStringLiteral("NX-0016ENR"), type, ident, value));
        // NX-0016ENR is a known module of type 255, unlike NX-99, for which the query fails. It
        // still has no channel description, so GetModalChannelInfo refuses it further down.
        EXPECT_EQ(type, 255);
        EXPECT_FALSE(q->GetModalInfo(QStringLiteral("NX-99"), type, ident, value));
        int closedIn = -1, closedOut = -1, low = 0, high = 0, samples = 0;
        QList<WORD> inIds, outIds;
        QStringList inNames, outNames;
        ASSERT_TRUE(q->GetModalChannelInfo(QStringLiteral("NX-4DA"), closedIn, closedOut, inIds, inNames, outIds, outNames));
        // An output module has no input modes: the input list is empty and success is still
        // reported, with five names on the output side.
        EXPECT_EQ(inIds.size(), 0);
        EXPECT_EQ(outNames.size(), 5);
        EXPECT_FALSE(q->GetModalChannelInfo(QStringLiteral("NX-0016ENR"), closedIn, closedOut, inIds, inNames, outIds, outNames));
        ASSERT_TRUE(q->GetModalRangeInfo(QStringLiteral("NX-4TC"), low, high, samples));
        // Just the relations are required, so the exact range and sample count may differ between
        // models.
        EXPECT_LT(low, high);
        EXPECT_GT(samples, 0);
        // The layout a new module entry is made from: its buffer registers and channels.
        tagSpecModalLayout layout;
        ASSERT_TRUE(q->GetModalLayout(QStringLiteral("NX-4TC"), layout));
        EXPECT_EQ(layout.nIdentifier, 16450);
        EXPECT_EQ(layout.nColdJunctionReg, 27);
        ASSERT_EQ(layout.channels.size(), 4);
        EXPECT_TRUE(layout.channels[0].bInput);
        EXPECT_EQ(layout.channels[3].nValueReg, 43);
        // Reuses the layout filled for NX-4TC, so the call has to replace old contents: the
        // register goes from 27 to 65535 and the first channel from input to output.
        ASSERT_TRUE(q->GetModalLayout(QStringLiteral("NX-4DA"), layout));
        EXPECT_EQ(layout.nColdJunctionReg, 65535);
        EXPECT_FALSE(layout.channels[0].bInput);
        EXPECT_FALSE(q->GetModalLayout(QStringLiteral("NX-99"), layout));
        // The queryer is a raw pointer owned by this pass of the loop and is given back through
        // Release().
        q->Release();
    }
}

TEST(HardwareQueryerInstall, DamagedLibrariesFailClearly)
{
    TempInstall install({"NX20"}, {"queryer_fixture_noexports", "queryer_fixture_broken"});
    // Marker addresses that are never dereferenced. They are compared after the failed calls to
    // show that neither pointer was written, not even with null.
    IHardwareQueryer* hw = reinterpret_cast<IHardwareQueryer*>(0x1);
    IInstructionQueryer* ins = reinterpret_cast<IInstructionQueryer*>(0x1);
    IQueryerCreater creater;
    // Malformed hardware description: nothing is handed out and the outputs stay as they were.
    EXPECT_FALSE(creater.CreateGCMQueryer(install.Path("queryer_fixture_broken"), hw, ins));
    EXPECT_FALSE(creater.ErrorString().isEmpty());
    // A special-module resource that holds only its byte-order mark.
    EXPECT_EQ(creater.CreateSpecModalQueryer(install.Path("queryer_fixture_broken")), nullptr);
    // No exports, a missing file, a relative path.
    EXPECT_FALSE(creater.CreateGCMQueryer(install.Path("queryer_fixture_noexports"), hw, ins));
    EXPECT_FALSE(creater.CreateGCMQueryer(install.Path("missing"), hw, ins));
    // A bare file name is refused although NX20 is part of this installation: the path has to be
    // absolute.
    EXPECT_FALSE(creater.CreateGCMQueryer(QStringLiteral("NX20.so"), hw, ins));
    EXPECT_EQ(hw, reinterpret_cast<IHardwareQueryer*>(0x1));
    EXPECT_EQ(ins, reinterpret_cast<IInstructionQueryer*>(0x1));
    EXPECT_EQ(creater.CreateSpecModalQueryer(install.Path("queryer_fixture_noexports")), nullptr);
}

} // namespace
