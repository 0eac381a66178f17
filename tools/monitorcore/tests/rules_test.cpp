// The tables and rules the two monitors share: value conversion and texts, the trigger test,
// the element write rules, the channel dialog and the CSV header cells.
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "tools/monitorcore/elemselectmodel.h"
#include "tools/monitorcore/elemwrite.h"
#include "tools/monitorcore/modelelems.h"
#include "tools/monitorcore/monitorlang.h"
#include "tools/monitorcore/monitorkit.h"
#include "platform/core/paths.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include <cmath>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>

// Reading and formatting are two separate steps: g_ConvertRaw turns a stored 32-bit word into a
// double by the channel's type, and the format functions turn that double into text by the same
// type.
TEST(MonitorRules, RawWordsConvertByTypeAndFormatByType)
{
    // The word of a REAL sample holds the bit pattern of a float, so the expected input is made by
    // copying the bytes; assigning 1.5 to an integer would give 1 instead.
    float f = 1.5f;
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // The same word gives -1 as a signed INT and 4294967295 as an unsigned DWORD; only the type
    // tells them apart.
    EXPECT_EQ(g_ConvertRaw(0xFFFFFFFF, emGCMDataInt), -1.0);
    EXPECT_EQ(g_ConvertRaw(0xFFFFFFFF, emGCMDataDWord), 4294967295.0);
    EXPECT_EQ(g_ConvertRaw(0xFFFF, emGCMDataWord), 65535.0);
    EXPECT_EQ(g_ConvertRaw(bits, emGCMDataReal), 1.5);
    // 0.5 must read ON, so a BOOL is compared with zero before any cut to an integer, which would
    // turn it into 0 and OFF.
    EXPECT_EQ(g_FormatSampleValue(0.5, emGCMDataBool), "ON");
    EXPECT_EQ(g_FormatSampleValue(0, emGCMDataBool), "OFF");
    // The fraction is dropped towards zero: -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(g_FormatSampleValue(-7.9, emGCMDataInt), "-7");
    EXPECT_EQ(g_FormatSampleValue(2.5, emGCMDataReal), "2.500000");
    // A double beyond the int range stops at the nearest limit, because a plain cast of 1e300 to
    // int is undefined in C++.
    EXPECT_EQ(g_FormatSampleValue(1e300, emGCMDataDInt), "2147483647");
    EXPECT_EQ(g_GridTypeText(emGCMDataDWord), "DINT");
    EXPECT_EQ(g_GridTypeText(emGCMDataByte), "INT");
    // The texts the CSV export formats into its buffer are those of printf's "%f" and "%d".
    for (double v : {0.0, -0.0, -1e-7, 2.5, -1.0 / 3, 1e-7, 123456.7890125, -9.9999995, 3.4028234663852886e38, 1e300, 0.1f * 3.0,
                     std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(g_FormatSampleValue(v, emGCMDataReal), QString::asprintf("%f", v)) << v;
        // The buffer starts with a character of its own to show that the text is appended and what
        // was there stays.
        std::string buffer = "x";
        g_AppendSampleText(buffer, v, emGCMDataReal);
        EXPECT_EQ(QString::fromStdString(buffer), "x" + QString::asprintf("%f", v)) << v;
        // The expected text itself casts to int, which is defined only for finite values in range;
        // 2e9 lies below the limit of 2147483647.
        if (std::isfinite(v) && std::fabs(v) < 2e9) {
            EXPECT_EQ(g_IntText(v), QString::asprintf("%d", int(v))) << v;
        }
    }
    // The values the loop has to leave out: not-a-number becomes 0, and a value far below the
    // range stops at the lowest int.
    EXPECT_EQ(g_IntText(std::nan("")), "0");
    EXPECT_EQ(g_IntText(-1e300), "-2147483648");
}

// Condition 0 fires above the value but not on it, 3 and 4 also fire on it, and 5 does not.
// Equality has a tolerance: a sample off by 5e-10 still counts as equal to 1.0, one off by 2e-9 no
// longer does.
TEST(MonitorRules, TriggerConditions)
{
    struct Case {
        double sample, value;
        int condition;
        bool fires;
    } cases[] = {
        {5, 4, 0, true},  {4, 4, 0, false},        {4, 4, 1, true},    {1.0 + 5e-10, 1.0, 1, true},
        {1.0 + 2e-9, 1.0, 1, false}, {3, 4, 2, true}, {4, 4, 3, true}, {4, 4, 4, true},
        {5, 4, 4, false}, {4, 4, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_TestTrigger(c.sample, c.value, c.condition), c.fires) << c.sample << " " << c.condition;
}

// The address has more say than the chosen type: m10 asked as INT is sent as a bit (ON:1), D10
// asked as BOOL as a word (5:4). D10.15 is the last bit of a 16-bit word, so D10.16 is refused,
// and X8 is refused because X counts in octal. 1e39 is refused as it exceeds the largest float,
// about 3.4e38.
TEST(MonitorRules, WriteRulesCorrectTypesAndValues)
{
    struct Case {
        const char* address;
        const char* value;
        int typeIndex;  // 0 BOOL, 1 INT, 2 DINT, 3 REAL
        bool writes;
        // The type here is the data type code, not the index above: 1 BOOL, 4 INT, 16 DINT, 32
        // REAL.
        const char* sent;  // "value:type"
    } cases[] = {
        {"m10", "1", 1, true, "ON:1"},        {"D10", "5", 0, true, "5:4"},   {"X8", "1", 0, false, ""},
        {"LM3", "1", 1, false, ""},           {"D10.15", "1", 1, true, "1:4"}, {"D10.16", "1", 1, false, ""},
        {"R10.3", "1", 1, false, ""},         {"D20", "abc", 3, false, ""},   {"T5", "0", 0, true, "OFF:1"},
        {"C3", "7", 0, true, "ON:1"},         {" x17 ", "0", 2, true, "OFF:1"}, {"D1", "", 1, false, ""},
        {"K4M0", "3", 1, true, "ON:1"},        {"D5", "99999999999", 2, false, ""},
        // A value goes whole in its type or not at all: never a prefix of it, never 0 for a word.
        {"Y0", "ON", 1, true, "ON:1"},        {"Y0", "off", 0, true, "OFF:1"}, {"M1", "yes", 0, false, ""},
        {"D10", "70000", 1, false, ""},       {"D10", "-32768", 1, true, "-32768:4"}, {"D10", "32768", 1, false, ""},
        {"D10", "70000", 2, true, "70000:16"}, {"D10", "12abc", 1, false, ""},  {"D10", "1.5", 1, false, ""},
        {"D10", "2147483648", 2, false, ""},  {"D20", "1.5e3", 3, true, "1500.000000:32"}, {"D20", "2.5x", 3, false, ""},
        {"D20", "1e39", 3, false, ""},
    };
    for (const Case& c : cases) {
        // A new object for each row, so that a value left by an earlier row cannot pass for this
        // one's.
        tagElemWrite w;
        ASSERT_EQ(g_PrepareElemWrite(QString::fromLatin1(c.address), QString::fromLatin1(c.value), c.typeIndex, w), c.writes)
            << c.address;
        // A refused row has nothing to send, so its empty text is not compared.
        if (c.writes) {
            EXPECT_EQ(QStringLiteral("%1:%2").arg(w.value).arg(w.type), QString::fromLatin1(c.sent)) << c.address;
        }
    }
    // The refusal names the value and what it should be.
    tagElemWrite w;
    QString refusal;
    ASSERT_FALSE(g_PrepareElemWrite(QStringLiteral("D10"), QStringLiteral("70000"), 1, w, &refusal));
    EXPECT_TRUE(refusal.contains(QLatin1String("70000")) && refusal.contains(QLatin1String("32767"))) << refusal.toStdString();
}

// The dialog may change what was chosen: 0007 becomes D7, and a counter's number settles its
// width. C199 asked as DINT comes out as type 4, C200 asked as INT as 16, while C200 asked as BOOL
// stays 1.
TEST(MonitorRules, ChannelDialogChecksAddressesAndTypes)
{
    struct Case {
        const char* kindGroup;
        const char* address;
        const char* type;
        const char* name;  // empty: refused with message 164
        int dataType;
    } cases[] = {
        {"X", "17", "BOOL", "X17", 1}, {"X", "777", "BOOL", "X777", 1}, {"X", "1000", "BOOL", "", 0},
        {"X", "8", "BOOL", "X0", 1},   {"D", "0007", "INT", "D7", 4},   {"C", "199", "DINT", "C199", 4},
        {"C", "200", "INT", "C200", 16}, {"C", "200", "BOOL", "C200", 1}, {"D", "8000", "INT", "", 0},
        {"R", "32767", "REAL", "R32767", 32},
    };
    for (const Case& c : cases) {
        // Set up before the dialog model and renewed for each row, so the recorded messages are
        // those of this row alone.
        CScopedScriptedPrompt prompt;
        CElemSelectModel m(CElemSelectModel::emCorvel, true);
        m.Open();
        // Kinds are chosen by position, so the position is looked up by the group's letters.
        for (int k = 0; k < int(m.Kinds().size()); ++k)
            if (m.Kinds()[size_t(k)].group == QLatin1String(c.kindGroup))
                m.OnKindChange(k);
        m.m_address = QString::fromLatin1(c.address);
        // Must follow the change of kind, since the index counts within the types offered for that
        // kind. A type not offered gives -1, which the assertion below stops.
        m.m_type = int(m.m_types.indexOf(QString::fromLatin1(c.type)));
        ASSERT_GE(m.m_type, 0) << c.address;
        const bool ok = m.OnOK();
        EXPECT_EQ(ok, *c.name != 0) << c.kindGroup << c.address;
        if (ok) {
            EXPECT_EQ(m.m_elem.strName, QString::fromLatin1(c.name));
            EXPECT_EQ(m.m_elem.nDataType, c.dataType) << c.name;
        } else {
            EXPECT_EQ(prompt->Ids(), std::vector<UINT>{164});
        }
    }
    // Axis 3, "Input1-ActPosition".
    CElemSelectModel axis(CElemSelectModel::emCorvel, true);
    axis.Open();
    axis.OnKindChange(axis.AxisKind());
    axis.m_axis = 3;
    // 10 is the row in the item list, not the stored item number, which comes out as 17 below.
    // Choosing the item also sets the types on offer, here DINT alone.
    axis.OnItemChange(10);
    EXPECT_EQ(axis.m_types, QStringList{"DINT"});
    ASSERT_TRUE(axis.OnOK());
    EXPECT_EQ(axis.m_elem.strName, "AXIS3");
    EXPECT_EQ(axis.m_elem.nAxisItem, 17);
    EXPECT_EQ(axis.m_elem.nDataType, 16);
    // Opening a stored axis channel selects its axis and item; Dravin never offers BOOL.
    CElemSelectModel again(CElemSelectModel::emDravin, false);
    // The stored channel has to be in place before Open, which works out kind, axis and list row
    // from it; item 17 leads back to row 10.
    again.m_elem = axis.m_elem;
    again.Open();
    EXPECT_EQ(again.m_kind, again.AxisKind());
    EXPECT_EQ(again.m_axis, 3);
    EXPECT_EQ(again.m_item, 10);
    for (const tagElemKind& k : g_DravinElemKinds())
        EXPECT_FALSE(k.types.contains("BOOL"));
}

// The channel dialog offers the element kinds of the controller's model with the model's ranges,
// as the installed model descriptions give them; without a known model every model's.
TEST(MonitorRules, TheChannelKindsAreTheModelsOwn)
{
    g_SetProgramFolder(g_TestBinDir());
    // The limits of X and Y are octal: 777 is 511 in decimal, so 512 points, and 177 is 127, so
    // 128 points.
    const QStringList large{"X(0~777)", "Y(0~777)", "M(0~10239)", "S(0~4095)", "SM(0~1023)", "C(0~255)",
                            "T(0~511)", "D(0~7999)", "SD(0~1023)", "R(0~32767)"};
    const QStringList small{"X(0~177)", "Y(0~177)", "M(0~2047)", "S(0~1023)", "SM(0~511)", "C(0~255)",
                            "T(0~255)", "D(0~7999)", "SD(0~511)"};
    const struct {
        const char* model;
        QStringList corvel;
        QStringList dravin;
    } cases[] = {
        {"NX46", large, {"C(0~255)", "T(0~511)", "D(0~7999)", "SD(0~1023)", "R(0~32767)"}},
        {"NX40", large, {"C(0~255)", "T(0~511)", "D(0~7999)", "SD(0~1023)", "R(0~32767)"}},
        {"NX60", large + QStringList{"W(0~32767)"}, {"C(0~255)", "T(0~511)", "D(0~7999)", "SD(0~1023)", "R(0~32767)", "W(0~32767)"}},
        {"NX24", small, {"C(0~255)", "T(0~255)", "D(0~7999)", "SD(0~511)"}},
        {"nx20", small, {"C(0~255)", "T(0~255)", "D(0~7999)", "SD(0~511)"}},
        // Unknown: what any installed model has.
        {"", large + QStringList{"W(0~32767)"}, {"C(0~255)", "T(0~511)", "D(0~7999)", "SD(0~1023)", "R(0~32767)", "W(0~32767)"}},
        {"NX99", large + QStringList{"W(0~32767)"}, {"C(0~255)", "T(0~511)", "D(0~7999)", "SD(0~1023)", "R(0~32767)", "W(0~32767)"}},
    };
    // Comparing the texts checks the order of the kinds and their ranges in one go.
    const auto texts = [](const std::vector<tagElemKind>& kinds) {
        QStringList out;
        for (const tagElemKind& k : kinds)
            out << g_ElemKindText(k);
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const QString model = QString::fromLatin1(c.model);
        // The program's own table goes in and comes out cut to the model's kinds and ranges. The
        // model's name matches in either case, as the nx20 row shows.
        const std::vector<tagElemKind> corvel = g_ModelElemKinds(g_CorvelElemKinds(), model);
        EXPECT_EQ(texts(corvel), c.corvel);
        EXPECT_EQ(texts(g_ModelElemKinds(g_DravinElemKinds(), model)), c.dravin);
        // The data types are the program's; the letters of X and Y count in octal.
        for (const tagElemKind& k : corvel) {
            EXPECT_EQ(k.octal, k.group == "X" || k.group == "Y") << k.group.toStdString();
            // Paired by group and not by position, because a model may lack some of the program's
            // kinds, as the NX24 has no R.
            for (const tagElemKind& p : g_CorvelElemKinds()) {
                if (p.group == k.group) {
                    EXPECT_EQ(k.types, p.types) << k.group.toStdString();
                }
            }
        }
    }
    EXPECT_EQ(g_ModelNameOfCode(90), "NX46");
    EXPECT_EQ(g_ModelNameOfCode(100), "NX60");
    // An unknown code gives an empty name, which g_ModelElemKinds above answers with the kinds of
    // all installed models.
    EXPECT_EQ(g_ModelNameOfCode(7), "");

    // The dialog of an NX46 takes the last counter and refuses one past it, naming the address
    // field, what was typed and the range; an X address past an NX24's inputs alike.
    const struct {
        const char* model;
        const char* group;
        const char* address;
        const char* refusal;  // empty: taken
    } limits[] = {
        {"NX46", "C", "255", ""},       {"NX46", "C", "256", "C256 is not within C0 to C255."},
        {"NX46", "C", "263", "C263 is not within C0 to C255."},
        {"NX24", "X", "177", ""},       {"NX24", "X", "200", "X200 is not within X0 to X177."},
        {"NX60", "W", "32767", ""},     {"NX24", "T", "256", "T256 is not within T0 to T255."},
    };
    g_InitMonitorResources();
    // The refusals are compared word for word in English, so the language must be set before a
    // dialog produces one.
    g_SetStringLanguage(QStringList{"corvel", "monitor"}, 1033);
    for (const auto& l : limits) {
        SCOPED_TRACE(std::string(l.model) + l.group + l.address);
        CScopedScriptedPrompt prompt;
        CElemSelectModel m(CElemSelectModel::emCorvel, true, g_ModelElemKinds(g_CorvelElemKinds(), QString::fromLatin1(l.model)));
        m.Open();
        // Starts at -1 so that a group missing from the model's kinds fails the assertion, rather
        // than the row running on whichever kind Open selected.
        int kind = -1;
        for (int k = 0; k < int(m.Kinds().size()); ++k)
            if (m.Kinds()[size_t(k)].group == QLatin1String(l.group))
                kind = k;
        ASSERT_GE(kind, 0);
        m.OnKindChange(kind);
        m.m_address = QString::fromLatin1(l.address);
        const bool taken = m.OnOK();
        EXPECT_EQ(taken, *l.refusal == 0);
        if (taken) {
            EXPECT_EQ(m.m_elem.strName, QString::fromLatin1(l.group) + QString::fromLatin1(l.address));
            continue;
        }
        // Asserted, not just expected: the next line takes the last record, which must exist.
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{164});
        const QString text = prompt->Records().back().text;
        EXPECT_TRUE(text.startsWith("Address")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(l.refusal))) << text.toStdString();
    }
}

// A header cell reads name:type, and for an axis name(item):type. Parsing and g_CsvChannelHeader
// are each other's reverse for current spellings; the older ones are read but written back in the
// current form.
TEST(MonitorRules, CsvHeaderCellsAndChannelChecks)
{
    tagOscilloElem ch;
    ASSERT_TRUE(g_ParseCsvChannelHeader("D0:INT", ch));
    EXPECT_EQ(ch.strName, "D0");
    EXPECT_EQ(ch.nDataType, emGCMDataInt);
    ASSERT_TRUE(g_ParseCsvChannelHeader("AXIS2(Input2-ActVelocity):DINT", ch));
    EXPECT_EQ(ch.strName, "AXIS2");
    EXPECT_EQ(ch.nAxisItem, 18);
    EXPECT_EQ(g_CsvChannelHeader(ch), "AXIS2(Input2-ActVelocity):DINT");
    // The display name differs from the header cell: the axis is in mixed case and the type is
    // left off.
    EXPECT_EQ(g_ChannelDisplayName(ch), "Axis2(Input2-ActVelocity)");
    // The operation mode items, also as files of earlier versions spelt them.
    for (const char* cell : {"AXIS1(Input4-ActOperationMode):INT", "AXIS1(Input4-ActOprationMode):INT"}) {
        ASSERT_TRUE(g_ParseCsvChannelHeader(QString::fromLatin1(cell), ch)) << cell;
        EXPECT_EQ(ch.nAxisItem, 20) << cell;
        EXPECT_EQ(g_CsvChannelHeader(ch), "AXIS1(Input4-ActOperationMode):INT");
    }
    ASSERT_TRUE(g_ParseCsvChannelHeader("AXIS1(Output4-OprationMode):INT", ch));
    EXPECT_EQ(ch.nAxisItem, 4);
    // An axis needs its item, a channel needs its type, and the type must be a known one.
    EXPECT_FALSE(g_ParseCsvChannelHeader("AXIS2:DINT", ch));
    EXPECT_FALSE(g_ParseCsvChannelHeader("D0", ch));
    EXPECT_FALSE(g_ParseCsvChannelHeader("D0:LONG", ch));
    // The item defaults to 0, the value for channels that are no axis.
    const auto valid = [](const char* name, int type, int item = 0) {
        return g_IsValidChannel(tagOscilloElem{QString::fromLatin1(name), std::int16_t(item), type, 0}, g_CorvelElemKinds());
    };
    // X777 is the last octal input, and 778 holds a digit octal does not have. Further down, text
    // after the number refuses the whole name, and axis numbers end at 31.
    EXPECT_TRUE(valid("X777", 1));
    EXPECT_FALSE(valid("X778", 1));
    EXPECT_FALSE(valid("D8000", 4));
    EXPECT_FALSE(valid("Q1", 4));
    EXPECT_FALSE(valid("D1;rm", 4));
    EXPECT_TRUE(valid("AXIS31", 16, 17));
    EXPECT_FALSE(valid("AXIS32", 16, 17));
    EXPECT_FALSE(valid("AXIS1", 16, 9));
    EXPECT_FALSE(valid("M1", 4, 5));
}
