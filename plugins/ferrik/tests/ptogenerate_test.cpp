// The generated subprograms, line by line, and the guide's entry around the wizard.
#include "plugins/ferrik/ferrikstrings.h"
#include "plugins/ferrik/ptogenerate.h"
#include "plugins/ferrik/ptoguide.h"
#include <gtest/gtest.h>

namespace {

// Gives the lines from the first one equal to from through the end, which skips the comment block
// whose wording depends on the language. A missing line gives an empty list, so the comparison
// fails without reading out of range.
QStringList Tail(const QStringList& lines, const QString& from)
{
    const int at = int(lines.indexOf(from));
    return at < 0 ? QStringList{} : lines.mid(at);
}

// Only the steps and names are set; the rest keeps its defaults, which the expected lines below
// show: D3000, Y0, 500 to 200000 Hz, 1000 ms for both times.
tagPTOConfig TwoSteps()
{
    tagPTOConfig c;
    c.steps = {{10000, 5000}, {20000, 8000}};
    c.strParamName = QStringLiteral("PLS_SET");
    c.strExecName = QStringLiteral("PLS_EXE");
    return c;
}

// The language is shared by the whole process and one test below leaves it at 1049, so it is set
// again before each test.
struct Generate : ::testing::Test {
    void SetUp() override { ferrik::SetLanguage(1033); }
};

}  // namespace

TEST_F(Generate, TwoStepsGiveTheTableAndThePlsLine)
{
    const tagPTOPrograms p = g_GeneratePTO(TwoSteps());
    // A step takes four registers, a double word for the speed and one for the pulses, so step i
    // starts at D3000 + 4i. The limits follow at 3000 + 4 × 2 = D3008: the maximum speed in two
    // registers, then the minimum speed and the two times in one each, which makes 13 registers up
    // to D3012.
    EXPECT_EQ(Tail(p.paramLines, QStringLiteral("LD SM0")),
              QStringList({"LD SM0", "DMOV 10000 D3000", "DMOV 5000 D3002", "DMOV 20000 D3004", "DMOV 8000 D3006",
                           "DMOV 200000 D3008", "MOV 500 D3010", "MOV 1000 D3011", "MOV 1000 D3012", "SRET"}));
    // PLS takes the table's first register, the number of steps and the output.
    EXPECT_EQ(Tail(p.execLines, QStringLiteral("LD SM0")), QStringList({"LD SM0", "PLS 3000 2 Y0", "SRET"}));
}

TEST_F(Generate, WithoutStepsOnlyTheLimitsAtTheStart)
{
    tagPTOConfig c;
    c.nStartD = 100;
    c.strOutput = QStringLiteral("Y3");
    c.strParamName = QStringLiteral("A");
    const tagPTOPrograms p = g_GeneratePTO(c);
    // With no step the limits move up to the start register itself, and five registers suffice,
    // D100 to D104.
    EXPECT_EQ(Tail(p.paramLines, QStringLiteral("LD SM0")),
              QStringList({"LD SM0", "DMOV 200000 D100", "MOV 500 D102", "MOV 1000 D103", "MOV 1000 D104", "SRET"}));
    EXPECT_EQ(Tail(p.execLines, QStringLiteral("LD SM0")), QStringList({"LD SM0", "PLS 100 0 Y3", "SRET"}));
}

TEST_F(Generate, CommentsAreTheLinesOfTheTextsInTheLanguage)
{
    const tagPTOPrograms en = g_GeneratePTO(TwoSteps());
    const QStringList paramComment{
        "//This POU is generated automatically by PTO instruction wizard.",
        "//To enable this configuration in program, the subprogram should be called after user program launched. ",
        "//The codes configure the initialization parameters of PTO instruction. For the detailed information of the "
        "initialization parameters of PTO instruction, ",
        "//please refer to the user manual. ",
        "",
        "//Note: This subprogram is executed one time at startup and needs to be called again if the parameter "
        "settings have any changes.",
        "",
        ""};
    EXPECT_EQ(en.paramLines.mid(0, paramComment.size()), paramComment);
    // Ten instructions follow the eight comment lines, LD SM0 to SRET.
    EXPECT_EQ(en.paramLines.size(), paramComment.size() + 10);
    EXPECT_TRUE(en.execLines[1].contains(QLatin1String("according to the PLS_SET subprogram contents and ")));
    EXPECT_EQ(en.execLines.size(), 10);

    ferrik::SetLanguage(2052);
    const tagPTOPrograms zh = g_GeneratePTO(TwoSteps());
    EXPECT_EQ(zh.paramLines[0], QStringLiteral("//该POU由PTO指令向导自动生成。"));
    EXPECT_EQ(zh.paramLines[2], QStringLiteral("//请参阅用户使用手册。"));
    EXPECT_TRUE(zh.execLines[1].contains(QStringLiteral("根据PLS_SET子程序设置内容及")));
    EXPECT_EQ(Tail(zh.execLines, QStringLiteral("LD SM0")), QStringList({"LD SM0", "PLS 3000 2 Y0", "SRET"}));
    for (const QStringList* lines : {&en.paramLines, &en.execLines, &zh.paramLines, &zh.execLines})
        for (const QString& l : *lines)
            EXPECT_FALSE(l.contains(u'\n') || l.contains(u'\r')) << l.toStdString();
    // Russian shows the English texts.
    ferrik::SetLanguage(1049);
    EXPECT_EQ(g_GeneratePTO(TwoSteps()).paramLines, en.paramLines);
}

// 255 × 4 + 5 = 1025 registers, so the last value lies at 3000 + 1024 = D4024, on the line before
// SRET. The last step starts at 3000 + 4 × 254 = D4016 and its pulses lie at D4018. The generator
// writes the steps as given, though their sum is far above the total the outline editor accepts.
TEST_F(Generate, TheLargestTableNeeds1025Registers)
{
    tagPTOConfig c = TwoSteps();
    c.steps.clear();
    for (int i = 0; i < 255; ++i)
        c.steps << tagPTOStepData{quint32(1000 + i), 214783647};
    const QStringList lines = g_GeneratePTO(c).paramLines;
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("MOV 1000 D%1").arg(3000 + 1024));
    EXPECT_TRUE(lines.contains(QStringLiteral("DMOV 214783647 D%1").arg(3000 + 4 * 254 + 2)));
}

TEST_F(Generate, IntoTheResultReplacingAnEntryOfTheSameName)
{
    tagGuideResult result;
    result.mapSubPrograms.insert(QStringLiteral("PLS_SET"), {tagBaseData{0, 0, QStringLiteral("OLD")}});
    result.mapIntPrograms.insert(QStringLiteral("INT"), {});
    result.lstExtra1 << tagBaseData{1, 2, QStringLiteral("x")};
    const tagPTOConfig config = TwoSteps();
    ASSERT_TRUE(g_GeneratePTO(&result, &config));
    // Checked before the lookups below, since operator[] on a map that is not const adds an empty
    // entry for a missing key.
    ASSERT_EQ(result.mapSubPrograms.size(), 2);
    const tagChildProgramData set = result.mapSubPrograms[QStringLiteral("PLS_SET")];
    const tagChildProgramData exe = result.mapSubPrograms[QStringLiteral("PLS_EXE")];
    ASSERT_GT(set.size(), 2);
    EXPECT_EQ(set[set.size() - 2].strText, QStringLiteral("MOV 1000 D3012"));
    EXPECT_EQ(exe[exe.size() - 2].strText, QStringLiteral("PLS 3000 2 Y0"));
    EXPECT_EQ(result.mapIntPrograms.size(), 1);
    EXPECT_EQ(result.lstExtra1.size(), 1);
    EXPECT_FALSE(g_GeneratePTO(nullptr, &config));
    EXPECT_FALSE(g_GeneratePTO(&result, nullptr));
}

TEST(PTOGuideEntry, ModelDefaultsCancelAndNullRecords)
{
    struct Case {
        int model;
        quint32 maxSpeed;
    };
    for (const Case& c : {Case{50, 100000}, Case{40, 100000}, Case{0, 200000}, Case{80, 200000}}) {
        CPTOGuide guide;
        quint32 seen = 0;
        guide.m_runWizard = [&](tagPTOConfig& config, const tagGuideParam&, QWidget*) {
            seen = config.nMaxSpeed;
            config.strParamName = QStringLiteral("S");
            config.strExecName = QStringLiteral("E");
            return true;
        };
        tagGuideParam param;
        param.nModelID = c.model;
        tagGuideResult result;
        EXPECT_EQ(guide.Run(&param, &result), 1);
        EXPECT_EQ(seen, c.maxSpeed) << c.model;
        QStringList lines;
        for (const tagBaseData& d : result.mapSubPrograms[QStringLiteral("S")])
            lines << d.strText;
        // No steps were added, so the maximum speed is the first value of the table.
        EXPECT_EQ(Tail(lines, QStringLiteral("LD SM0")).value(1), QStringLiteral("DMOV %1 D3000").arg(c.maxSpeed));
    }
    CPTOGuide guide;
    int runs = 0;
    bool answer = false;
    // answer is captured by reference, so this one function first cancels and later accepts.
    guide.m_runWizard = [&](tagPTOConfig& config, const tagGuideParam&, QWidget*) {
        ++runs;
        config.strParamName = QStringLiteral("S");
        config.strExecName = QStringLiteral("E");
        return answer;
    };
    tagGuideParam param;
    tagGuideResult result;
    EXPECT_EQ(guide.Run(nullptr, &result), 0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(guide.Run(&param, &result), 0) << "cancelled";
    EXPECT_TRUE(result.mapSubPrograms.isEmpty());
    answer = true;
    EXPECT_EQ(guide.Run(&param, nullptr), 1) << "no result record: runs, writes nothing";
    // The cancelled run and the one without a result record; a null parameter returns before the
    // wizard.
    EXPECT_EQ(runs, 2);
}
