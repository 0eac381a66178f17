/*
 * Checks CSFCConverter in both directions: ToIL turns a step chart into step-ladder instruction
 * lines, and ToChart builds a chart from such lines. The accepted inputs are compared as whole
 * listings or as a cell-by-cell picture, and one generated listing also goes through
 * CProjectCompiler. The refused inputs stand in tables of small faulty charts or programs, each
 * with the complete list of message codes and positions it must give. Each test first makes a
 * Model, because the converter works from its tables.
 */
#include "cmptestutil.h"
#include "extlib/compiler/sfcconvert.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/sfcdata.h"
#include "sfctestutil.h"
#include <gtest/gtest.h>

using namespace cmptest;

namespace {

// Places are dropped here, so a test that cares where a line comes from has to look at the line
// itself.
QStringList SfcTexts(const QVector<tagCmpLine>& lines)
{
    QStringList out;
    for (const tagCmpLine& l : lines)
        out << l.text;
    return out;
}

// Gives each message as "code@a,b", in the order reported. After ToIL the two numbers are the row
// and column of the chart element, as in "E1089@1,0"; after ToChart they are the zero-based line
// and -1, as in "E1035@5,-1".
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
    // The lines go straight into the program that is passed as context, so the same p can be
    // handed to the compiler below.
    ASSERT_TRUE(CSFCConverter(m.tables).ToIL(chart, p, p.lines, messages)) << SfcCodes(messages).join(u' ').toStdString();
    EXPECT_EQ(SfcTexts(p.lines), sfctest::SampleChartIL());
    // Every line names the chart element it comes from.
    EXPECT_EQ(p.lines[2].place.a, 0);
    // The text is checked along with the place: if the listing shifts, this line fails first and
    // shows that the index is off, not the place.
    EXPECT_EQ(p.lines[15].text, QStringLiteral("STL S21"));
    EXPECT_EQ(p.lines[15].place.a, 5);

    tagCmpInput in;
    in.model = m.code;
    in.modelName = m.name;
    in.programs << p;
    tagCmpOutput out;
    CProjectCompiler(m.tables).CompileProject(in, out);
    QStringList errors;
    // Warnings are let through; only errors fail the test, and their texts are collected so that a
    // failure prints all of them.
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
    // The expected list is complete and ordered, so a further message that merely follows from the
    // first fault fails the case as well. Positions are zero-based rows and columns.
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
             // Two faults in one chart: S0 is followed by a step instead of a transition, and S20
             // below it has no transition of its own. Both are expected, the upper element first.
             sfctest::Put(c, E::emInitialStep, 0, 0, "S0");
             sfctest::Put(c, E::emStep, 1, 0, "S20");
         },
         {"E1095@0,0", "E1089@1,0"}},
        {"two steps after a transition without a parallel line",
         [](CSFCData& c) {
             sfctest::Put(c, E::emInitialStep, 0, 0, "S0");
             sfctest::Put(c, E::emTransition, 1, 0);
             // The last five arguments are the sides up, down, left, right and the parallel mark.
             // These two lines fork column 0 into columns 0 and 1 without the mark, which is the
             // form of a selective branch and needs transitions below it, not steps. The
             // transition above the fork is therefore named, and then each step for lacking its
             // own transition.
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
             // The form of this chart is complete, so the empty ladder of the transition is the
             // only thing left to report.
             sfctest::Put(c, E::emInitialStep, 0, 0, "S0");
             sfctest::Put(c, E::emTransition, 1, 0);
             sfctest::Put(c, E::emJump, 2, 0, "S0");
         },
         {"E1086@1,0"}},
        // The element's own ladder: what is wrong in it follows at the element.
        {"transition written without TRANS",
         [&](CSFCData& c) {
             sfctest::Put(c, E::emInitialStep, 0, 0, "S0");
             // Unlike the case before, the transition has a ladder with a contact in it; a
             // condition alone does not count without the TRANS that ends it.
             sfctest::PutInnerLadder(m.tables, sfctest::Put(c, E::emTransition, 1, 0), {"LD X0"});
             sfctest::Put(c, E::emJump, 2, 0, "S0");
         },
         {"E1086@1,0"}},
        {"step action on the rail",
         [&](CSFCData& c) {
             sfctest::Put(c, E::emInitialStep, 0, 0, "S0");
             SFCElemPtr t = sfctest::Put(c, E::emTransition, 1, 0);
             sfctest::PutInnerLadder(m.tables, t, {"LD X0", "TRANS"});
             SFCElemPtr s = sfctest::Put(c, E::emStep, 2, 0, "S20");
             // The assertion is allowed here because the lambda returns void. If it fails it
             // leaves only this drawing, and the loop below still converts what was drawn so far.
             ASSERT_TRUE(sfctest::PutInnerLadder(m.tables, s, {"LD X1", "OUT Y0"}));
             // The contact taken away: the output stands on the rail.
             sfctest::LineInsteadOf(s, QStringLiteral("LD X1"));
             // Both transitions have a proper TRANS, so the messages can come only from the step
             // in row 2.
             sfctest::PutInnerLadder(m.tables, sfctest::Put(c, E::emTransition, 3, 0), {"LD X1", "TRANS"});
             sfctest::Put(c, E::emJump, 4, 0, "S0");
         },
         {"E1083@2,0", "E1006@2,0"}},
        {"ladder block on the initial step",
         [](CSFCData& c) {
             // The transition in row 2 has no TRANS either, yet E1086 is not expected: when the
             // form of the chart is wrong, the inner ladders are not reported on.
             sfctest::Put(c, E::emLadderBlock, 0, 0, "B");
             sfctest::Put(c, E::emInitialStep, 1, 0, "S0");
             sfctest::Put(c, E::emTransition, 2, 0);
             sfctest::Put(c, E::emJump, 3, 0, "S0");
         },
         {"E1088@0,0"}},
    };
    for (const Case& c : cases) {
        CSFCData chart;
        c.draw(chart);
        tagCmpProgram p = Program(QStringLiteral("MAIN"), 0, -1, {}, 2);
        QVector<tagCmpMessage> messages;
        EXPECT_FALSE(CSFCConverter(m.tables).ToIL(chart, p, p.lines, messages)) << c.what;
        EXPECT_EQ(SfcCodes(messages), c.expected) << c.what;
        // Picks out the rail case by its code. The message text counts rows and columns from one,
        // so the element at 2,0 reads as MAIN(3,1), followed by the step and the instruction at
        // fault.
        if (c.expected.contains(QStringLiteral("E1006@2,0"))) {
            EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("MAIN(3,1) S20, OUT Y0"))) << messages.last().text.toStdString();
        }
    }
}

namespace {

// The chart cell by cell: "row,col kind text" with the sides of a line ("udlrp").
QStringList SfcPicture(const CSFCData& chart)
{
    // Indexed by the element type, so the letters must keep the order of the type values in
    // CSFCElemBase, and a new type needs its entry here. The pictures expected below list cells
    // row by row, left to right, which relies on the order of the chart's map.
    static const char* const kinds[] = {"I", "S", "B", "T", "J", "R", "L", "?", "?"};
    QStringList out;
    for (const auto& [key, e] : chart.GetSFCMap()) {
        QString text = QStringLiteral("%1,%2 %3").arg(e->GetRow()).arg(e->GetCol()).arg(QLatin1String(kinds[e->GetType()]));
        if (e->GetType() == CSFCElemBase::emLine) {
            text += u' ';
            const char flags[] = "udlrp";
            // Bit b of the flags belongs to letter b: u is 1, d is 2, l is 4, r is 8 and p is 16.
            // A line with flags 27 therefore reads "udrp".
            for (int b = 0; b < 5; ++b)
                if (e->GetLineFlags() & (1 << b))
                    text += QLatin1Char(flags[b]);
        } else if (!e->GetSoftAddr().isEmpty()) {
            text += u' ' + e->GetSoftAddr();
        }
        out << text;
    }
    return out;
}

// Makes a program from plain texts. A line's index in the list is the position that ToChart's
// messages carry.
tagCmpProgram SfcIL(const QStringList& lines)
{
    return Program(QStringLiteral("MAIN"), 0, -1, lines);
}

}  // namespace

TEST(SFCConvert, ChartThroughILGivesTheSameChart)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    CSFCData chart;
    ASSERT_TRUE(sfctest::BuildSampleChart(m.tables, chart));
    tagCmpProgram p = Program(QStringLiteral("MAIN"), 0, -1, {}, 2);
    QVector<tagCmpMessage> messages;
    ASSERT_TRUE(CSFCConverter(m.tables).ToIL(chart, p, p.lines, messages));
    // The IL as a program file holds it: lines without places.
    tagCmpProgram il = SfcIL(SfcTexts(p.lines));
    CSFCData back;
    ASSERT_TRUE(CSFCConverter(m.tables).ToChart(il.lines, il, back, messages)) << SfcCodes(messages).join(u' ').toStdString();
    // The picture compares cells, not just the flow, so the sample has to be drawn where ToChart
    // puts its elements. It comes before the snapshot because its difference is readable.
    EXPECT_EQ(SfcPicture(back), SfcPicture(chart));
    EXPECT_EQ(back.Snapshot(), chart.Snapshot());  // inner ladders included
}

// IL written by hand in step-ladder form: a block of plain ladder before the steps, a parallel
// branch whose join stands in the block of its first step, a selective branch that ends in a
// jump and in a reset.
TEST(SFCConvert, HandWrittenStepLadderBecomesAChart)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    const QStringList il{"// lamp test", "LD X10",  "OUT Y10", "LD SM2",  "SET S0",  "STL S0", "LD X0",  "TRANS",
                         "SET S20",      "SET S21", "STL S20", "LD SM0",  "OUT Y0",  "LD X2",  "ANI X5", "TRANS",
                         "AND S21",      "SET S23", "RST S21", "STL S21", "STL S23", "LD X3",  "TRANS",  "SET S0",
                         "LDP X4",       "TRANS",   "RST S0",  "RST S23", "RET",     "END"};
    // S21 has no transition of its own: the join waits for it.
    tagCmpProgram p = SfcIL(il);
    CSFCData chart;
    QVector<tagCmpMessage> messages;
    ASSERT_TRUE(CSFCConverter(m.tables).ToChart(p.lines, p, chart, messages)) << SfcCodes(messages).join(u' ').toStdString();
    // The plain ladder ahead of the steps becomes block LAD1 in column 2, right of the two columns
    // the branches take. Rows 2 and 4 are the parallel fork and join, marked p; row 7 is the
    // selective fork, without p. SET S0 gives the jump in row 9, while RST S0 gives the reset, and
    // the RST S23 after it only ends the step itself.
    EXPECT_EQ(SfcPicture(chart), (QStringList{"0,0 I S0", "0,2 B LAD1", "1,0 T", "2,0 L udrp", "2,1 L dlp", "3,0 S S20",
                                              "3,1 S S21", "4,0 L udrp", "4,1 L ulp", "5,0 T", "6,0 S S23", "7,0 L udr",
                                              "7,1 L dl", "8,0 T", "8,1 T", "9,0 J S0", "9,1 R S0"}));
    // Back to IL: the same program, the join now in the block of the last step it waits for.
    tagCmpProgram again = Program(QStringLiteral("MAIN"), 0, -1, {}, 2);
    ASSERT_TRUE(CSFCConverter(m.tables).ToIL(chart, again, again.lines, messages));
    // A block's own step is implied by its STL, so only the other steps of a join are written out.
    // With the join moved from S20 to S21, AND S21 and RST S21 turn into AND S20 and RST S20.
    EXPECT_EQ(SfcTexts(again.lines),
              (QStringList{"// lamp test", "LD X10",  "OUT Y10", "LD SM2",  "SET S0",  "STL S0",  "LD X0", "TRANS",
                           "SET S20",      "SET S21", "STL S20", "LD SM0",  "OUT Y0",  "STL S21", "LD X2", "ANI X5",
                           "TRANS",        "AND S20", "SET S23", "RST S20", "STL S23", "LD X3",   "TRANS", "SET S0",
                           "LDP X4",       "TRANS",   "RST S0",  "RST S23", "RET",     "END"}));
}

TEST(SFCConvert, ILWithoutAChartFormSaysWhyAtItsLine)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    const QStringList head{"LD SM2", "SET S0", "STL S0", "LD X0", "TRANS"};  // lines 0-4
    QStringList manyBranches = head;
    // 33 parallel branches, one more than fits. The SET lines take indexes 5 to 37.
    for (int i = 0; i < 33; ++i)
        manyBranches << QStringLiteral("SET S%1").arg(20 + i);
    // Each branch is complete in four lines, so nothing but the width can be refused. The block of
    // the last one, S52, starts at 5 + 33 + 32 * 4 = 166, the line expected in E1092.
    for (int i = 0; i < 33; ++i)
        manyBranches << QStringLiteral("STL S%1").arg(20 + i) << "LD X1"
                     << "TRANS"
                     << "SET S0";
    manyBranches << "RET"
                 << "END";
    // Most cases start with the five lines of head, so their own first line has index 5. The line
    // named is not always the last one read: a bad join or a bad reset is reported at its TRANS (8
    // and 4), and a program that just stops is reported at its last instruction, with a trailing
    // comment skipped (5, not 6).
    const struct {
        const char* what;
        QStringList lines;
        QStringList expected;
    } cases[] = {
        {"no step at all", {"LD X0", "OUT Y0", "END"}, {"E1048@0,-1"}},
        {"an unknown instruction", {"LD X0", "FROB Y0", "END"}, {"E1022@1,-1"}},
        {"an action after a transition",
         head + QStringList{"SET S20", "LD X1", "OUT Y1", "STL S20", "LD X2", "TRANS", "SET S0", "RET", "END"},
         {"E1035@6,-1"}},
        {"an output of the transition that is no step", head + QStringList{"OUT Y0", "RET", "END"}, {"E1035@5,-1"}},
        {"a step used twice", head + QStringList{"SET S0", "STL S0", "RET", "END"}, {"E1061@6,-1"}},
        {"a step ladder that never ends", head + QStringList{"SET S0", "END"}, {"E1147@6,-1"}},
        {"a step ladder without RET nor closing", head + QStringList{"SET S0", "// done"}, {"E1147@5,-1"}},
        {"lines after the step ladder", head + QStringList{"SET S0", "RET", "LD X1", "OUT Y1", "END"}, {"E1097@7,-1"}},
        {"no closing instruction", head + QStringList{"SET S0", "RET"}, {"E1089@6,-1"}},
        {"a step without a transition",
         head + QStringList{"SET S20", "STL S20", "LD SM0", "OUT Y0", "RET", "END"},
         {"E1089@6,-1"}},
        {"a step left by SET with no TRANS in front",
         {"LD SM2", "SET S0", "STL S0", "LD X2", "AND M0", "SET S20", "STL S20", "LD X3", "TRANS", "SET S0", "RET", "END"},
         {"E1145@5,-1"}},
        {"a parallel branch into a step drawn already",
         head + QStringList{"SET S20", "SET S0", "STL S20", "LD X1", "TRANS", "SET S0", "RET", "END"},
         {"E1071@5,-1"}},
        {"a join of steps no parallel branch started",
         head + QStringList{"SET S20", "STL S20", "LD X1", "TRANS", "AND S0", "SET S21", "RST S0", "STL S21", "LD X2", "TRANS",
                            "SET S0", "RET", "END"},
         {"E1071@8,-1"}},
        {"a transition reset that does not end its step", head + QStringList{"RST S30", "RST S31", "RET", "END"}, {"E1035@4,-1"}},
        {"wider than the chart", manyBranches, {"E1092@166,-1"}},
    };
    for (const auto& c : cases) {
        tagCmpProgram p = SfcIL(c.lines);
        CSFCData chart;
        QVector<tagCmpMessage> messages;
        EXPECT_FALSE(CSFCConverter(m.tables).ToChart(p.lines, p, chart, messages)) << c.what;
        EXPECT_EQ(SfcCodes(messages), c.expected) << c.what;
        // A refused program must leave nothing half drawn in the chart.
        EXPECT_TRUE(chart.IsEmpty()) << c.what;
    }
    // The missing TRANS is named with the step it belongs in.
    {
        tagCmpProgram p = SfcIL({"LD SM2", "SET S0", "STL S0", "LD X2", "AND M0", "SET S20", "STL S20", "LD X3", "TRANS", "SET S0", "RET", "END"});
        CSFCData chart;
        QVector<tagCmpMessage> messages;
        ASSERT_FALSE(CSFCConverter(m.tables).ToChart(p.lines, p, chart, messages));
        // Fatal, since the checks below index the first message.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].args, QStringList{"S0"});
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("SET S20"))) << messages[0].text.toStdString();
    }
    // A program that holds only its closing instruction is an empty chart to start from.
    for (const QStringList& lines : {QStringList{"END"}, QStringList{"// first chart", "", "END"}}) {
        // Comments and blank lines do not count as content here, whereas a rung without any step,
        // as in the first case above, is refused with E1048.
        tagCmpProgram p = SfcIL(lines);
        CSFCData chart;
        QVector<tagCmpMessage> messages;
        EXPECT_TRUE(CSFCConverter(m.tables).ToChart(p.lines, p, chart, messages)) << SfcCodes(messages).join(u' ').toStdString();
        EXPECT_TRUE(chart.IsEmpty());
    }
}
