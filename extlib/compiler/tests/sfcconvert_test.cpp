#include "cmptestutil.h"
#include "extlib/compiler/sfcconvert.h"
#include "extlib/gorlen/sfcdata.h"
#include "sfctestutil.h"
#include <gtest/gtest.h>

using namespace cmptest;

namespace {

QStringList SfcTexts(const QVector<tagCmpLine>& lines)
{
    QStringList out;
    for (const tagCmpLine& l : lines)
        out << l.text;
    return out;
}

QStringList SfcCodes(const QVector<tagCmpMessage>& messages)
{
    QStringList out;
    for (const tagCmpMessage& m : messages)
        out << QStringLiteral("%1@%2,%3").arg(m.code).arg(m.a).arg(m.b);
    return out;
}

}  // namespace

TEST(SFCConvert, ChartBecomesStepLadderThatCompiles)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    CSFCData chart;
    ASSERT_TRUE(sfctest::BuildSampleChart(m.tables, chart));
    tagCmpProgram p = Program(QStringLiteral("MAIN"), 0, -1, {}, 2);
    QVector<tagCmpMessage> messages;
    ASSERT_TRUE(CSFCConverter(m.tables).ToIL(chart, p, p.lines, messages)) << SfcCodes(messages).join(u' ').toStdString();
    EXPECT_EQ(SfcTexts(p.lines), sfctest::SampleChartIL());
    // Every line names the chart element it comes from.
    EXPECT_EQ(p.lines[2].place.a, 0);
    EXPECT_EQ(p.lines[15].text, QStringLiteral("STL S21"));
    EXPECT_EQ(p.lines[15].place.a, 5);

    tagCmpInput in;
    in.model = m.code;
    in.modelName = m.name;
    in.programs << p;
    tagCmpOutput out;
    CProjectCompiler(m.tables).CompileProject(in, out);
    QStringList errors;
    for (const tagCmpMessage& msg : out.messages)
        if (!msg.warning)
            errors << msg.code + u' ' + msg.text;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST(SFCConvert, ChartsWithoutAStepLadderFormNameTheElement)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    using E = CSFCElemBase;
    struct Case {
        const char* what;
        std::function<void(CSFCData&)> draw;
        QStringList expected;
    };
    const Case cases[] = {
        {"step without a transition", [](CSFCData& c) { sfctest::Put(c, E::emInitialStep, 0, 0, "S0"); }, {"E1089@0,0"}},
        {"transition without its end",
         [](CSFCData& c) {
             sfctest::Put(c, E::emInitialStep, 0, 0, "S0");
             sfctest::Put(c, E::emTransition, 1, 0);
         },
         {"E1089@1,0"}},
        {"step below a step",
         [](CSFCData& c) {
             sfctest::Put(c, E::emInitialStep, 0, 0, "S0");
             sfctest::Put(c, E::emStep, 1, 0, "S20");
         },
         {"E1095@0,0", "E1089@1,0"}},
        {"two steps after a transition without a parallel line",
         [](CSFCData& c) {
             sfctest::Put(c, E::emInitialStep, 0, 0, "S0");
             sfctest::Put(c, E::emTransition, 1, 0);
             sfctest::Line(c, 2, 0, 1, 1, 0, 1, 0);
             sfctest::Line(c, 2, 1, 0, 1, 1, 0, 0);
             sfctest::Put(c, E::emStep, 3, 0, "S20");
             sfctest::Put(c, E::emStep, 3, 1, "S21");
         },
         {"E1095@1,0", "E1089@3,0", "E1089@3,1"}},
        {"ladder block in the flow",
         [](CSFCData& c) {
             sfctest::Put(c, E::emLadderBlock, 0, 0, "B");
             sfctest::Put(c, E::emJump, 1, 0, "S0");
         },
         {"E1088@0,0", "E1095@1,0"}},
        {"transition whose ladder has no TRANS",
         [](CSFCData& c) {
             sfctest::Put(c, E::emInitialStep, 0, 0, "S0");
             sfctest::Put(c, E::emTransition, 1, 0);
             sfctest::Put(c, E::emJump, 2, 0, "S0");
         },
         {"E1086@1,0"}},
    };
    for (const Case& c : cases) {
        CSFCData chart;
        c.draw(chart);
        tagCmpProgram p = Program(QStringLiteral("MAIN"), 0, -1, {}, 2);
        QVector<tagCmpMessage> messages;
        EXPECT_FALSE(CSFCConverter(m.tables).ToIL(chart, p, p.lines, messages)) << c.what;
        EXPECT_EQ(SfcCodes(messages), c.expected) << c.what;
    }
}
