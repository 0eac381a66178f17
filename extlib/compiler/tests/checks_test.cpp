// Faulty programs: every check of the compiler with its message code and the place it names.
#include "cmptestutil.h"
#include "extlib/gorlen/sysblockinfo.h"
#include <gtest/gtest.h>

using namespace cmptest;

namespace {

// The flag tells a missing code apart from a message whose fields happen to hold their defaults.
struct Found {
    bool ok = false;
    tagCmpMessage message;
};

// The first message with the code wins, so a table row pins the place of the first report and says
// nothing about later ones.
Found FindCode(const tagCmpOutput& out, const QString& code)
{
    for (const tagCmpMessage& m : out.messages)
        if (m.code == code)
            return {true, m};
    return {};
}

// Printed with failed expectations, so a wrong code shows what the compiler said instead.
QString Codes(const tagCmpOutput& out)
{
    QStringList codes;
    for (const tagCmpMessage& m : out.messages)
        codes << m.code + u' ' + m.text;
    return codes.join(QStringLiteral("; "));
}

// Kind 1 makes the program a subroutine. Its lines are taken as given, so each caller supplies the
// closing SRET itself.
tagCmpProgram Sub(const QString& name, int number, const QStringList& lines, QVector<tagCmpLocal> locals = {})
{
    tagCmpProgram p = Program(name, 1, number, lines);
    p.locals = std::move(locals);
    return p;
}

QStringList Repeat(const QString& line, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << line;
    return out;
}

}  // namespace

// Compiles each short program by itself and looks for one expected code at one expected line.
// Other messages may come along with it, since a single fault can upset several checks; the row is
// met as long as its own code is found and no file is written.
TEST(CompilerChecks, OneProgramTable)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    struct Case {
        const char* what;
        QStringList lines;
        int kind;
        const char* code;
        int line;  // -1: no place
    };
    const Case cases[] = {
        {"unknown instruction", {"FOO X0", "END"}, 0, "E0001", 0},
        {"element beyond the model", {"LD X1000", "OUT Y0", "END"}, 0, "E2103", 0},
        {"32-bit value in the last register", {"LD M0", "DMOV K1 D7999", "END"}, 0, "E2103", 1},
        {"operand count", {"LD X0", "MOV K1", "END"}, 0, "E2101", 1},
        {"unknown local variable", {"LD #nope", "OUT Y0", "END"}, 0, "E2107", 0},
        {"main program without END", {"LD X0", "OUT Y0"}, 0, "E0007", 1},
        {"instruction after END", {"LD X0", "OUT Y0", "END", "LD X1", "OUT Y1"}, 0, "E0008", 3},
        {"SRET in the main program", {"SRET", "END"}, 0, "E0009", 0},
        {"subroutine without SRET", {"LD X0", "OUT Y0"}, 1, "E0010", 1},
        {"interrupt routine without IRET", {"LD X0", "OUT Y0"}, 2, "E0011", 1},
        {"FOR without NEXT", {"FOR K3", "LD X0", "OUT Y0", "END"}, 0, "E0012", 0},
        {"NEXT without FOR", {"NEXT", "END"}, 0, "E0012", 0},
        {"FOR nested six deep", Repeat("FOR K1", 6) + Repeat("NEXT", 6) + QStringList{"END"}, 0, "E0013", 5},
        {"MC without MCR", {"LD X0", "MC K0 M100", "END"}, 0, "E0014", 1},
        {"MCR of a level not open", {"MCR K2", "END"}, 0, "E0014", 0},
        {"MC skipping a level", {"LD X0", "MC K1 M100", "MCR K1", "END"}, 0, "E0015", 1},
        {"RET without STL", {"RET", "END"}, 0, "E0016", 0},
        {"STL without RET", {"STL S20", "OUT Y0", "END"}, 0, "E0016", 0},
        {"label twice", {"LBL K1", "LBL K1", "END"}, 0, "E0017", 1},
        {"jump to no label", {"LD X0", "CJ K5", "END"}, 0, "E0018", 1},
        {"label beyond the model", {"LBL K200", "END"}, 0, "E0005", 0},
        {"MPP without MPS", {"LD X0", "MPP", "OUT Y0", "END"}, 0, "E0023", 1},
        {"MPS left open", {"LD X0", "MPS", "AND X1", "OUT Y0", "END"}, 0, "E0023", 4},
        {"MPS twelve deep", QStringList{"LD X0"} + Repeat("MPS", 12) + QStringList{"OUT Y0"} + Repeat("MPP", 12) + QStringList{"END"},
         0, "E0024", 12},
        {"network without output", {"LD X0", "AND X1", "END"}, 0, "E0025", 0},
        {"output without a contact", {"OUT Y0", "END"}, 0, "E0027", 0},
        {"ANB without a block", {"LD X0", "ANB", "OUT Y0", "END"}, 0, "E0028", 1},
        {"block left on the stack", {"LD X0", "LD X1", "OUT Y0", "END"}, 0, "E0028", 2},
        {"main-program instruction in a subroutine", {"FEND", "SRET"}, 1, "E1112", 0},
        {"subroutine instruction in an interrupt routine", {"SRET", "IRET"}, 2, "E1113", 0},
        {"END in a subroutine", {"END", "SRET"}, 1, "E1112", 0},
        {"transition condition in a program", {"LD X0", "TRANS", "END"}, 0, "E1119", 1},
        {"decimal constant beyond a signed word", {"LD X0", "MOV K40000 D0", "END"}, 0, "E2105", 1},
        {"decimal constant beyond a signed double word", {"LD X0", "DMOV K3000000000 D0", "END"}, 0, "E2105", 1},
        {"timer preset beyond a word", {"LD X0", "TMR T1 K40000", "END"}, 0, "E2105", 1},
        {"negative timer preset", {"LD X0", "TMR T0 K-1", "END"}, 0, "E2105", 1},
        {"counter preset beyond a word", {"LD X0", "CNT C0 K40000", "END"}, 0, "E2105", 1},
        {"counter preset as a bit pattern", {"LD X0", "CNT C0 H8000", "END"}, 0, "E2105", 1},
        {"16-bit counter instruction on a 32-bit counter", {"LD X0", "CNT C200 K2", "END"}, 0, "E2117", 1},
        {"32-bit counter instruction on a 16-bit counter", {"LD X0", "DCNT C1 K5", "END"}, 0, "E2117", 1},
        {"high-speed counter below C236", {"LD X0", "HCNT C200 K5", "END"}, 0, "E2117", 1},
        {"jump into a loop body", {"LD X0", "CJ K1", "FOR K3", "LBL K1", "LD X1", "OUT Y0", "NEXT", "END"}, 0, "E2116", 1},
        {"a transition's end outside a step", {"LD X0", "TRANS", "SET S20", "END"}, 0, "E1119", 1},
        {"a transition's end after the step ladder", {"LD SM2", "SET S0", "STL S0", "LD X0", "TRANS", "SET S20", "RET", "LD X1", "TRANS", "END"},
         0, "E1119", 8},
    };
    for (const Case& c : cases) {
        tagCmpInput in;
        in.model = m.code;
        // An interrupt routine gets number 0 because one without a number draws a message of its
        // own, W0000 in the project table below.
        tagCmpProgram p = Program(QStringLiteral("P"), c.kind, c.kind == 2 ? 0 : 3, c.lines);
        in.programs << p;
        // A subroutine or interrupt routine is joined by a minimal main program, so that the
        // project has one and the row's fault stays in the program under test.
        if (c.kind != 0)
            in.programs << Program(QStringLiteral("MAIN"), 0, -1, {"END"});
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileProject(in, out);
        const Found f = FindCode(out, QString::fromLatin1(c.code));
        // This has to be an ASSERT: without a found message the checks below would compare a
        // default one. It ends the whole table at the first row that fails this way.
        ASSERT_TRUE(f.ok) << c.what << ": " << Codes(out).toStdString();
        EXPECT_EQ(f.message.a, c.line) << c.what;
        // A message placed at a line carries location kind 3, and one without a place carries -1.
        EXPECT_EQ(f.message.locationKind, c.line >= 0 ? 3 : -1) << c.what;
        EXPECT_EQ(f.message.path, p.path) << c.what;
        EXPECT_TRUE(out.files.isEmpty()) << c.what;
    }
}

// Covers the faults that need more than one program, or a program's number, name or parameters, to
// appear. Unlike the table above it also holds warnings, which must leave the output files in
// place.
TEST(CompilerChecks, ProjectTable)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    // The second field is the direction: 0 for an input parameter, 1 for an output. An output
    // needs an element to write to, which is why the constant K5 is refused for outInt.
    const QVector<tagCmpLocal> inBool{{QStringLiteral("a"), 0, ucode::emVarBool, {}}};
    const QVector<tagCmpLocal> outInt{{QStringLiteral("c"), 1, ucode::emVarInt, {}}};
    auto main = [](const QStringList& lines) { return Program(QStringLiteral("MAIN"), 0, -1, lines + QStringList{"END"}); };
    QVector<tagCmpProgram> chain{main({"LD M0", "CALL \"S1\""})};
    for (int i = 1; i <= 7; ++i)
        chain << Sub(QStringLiteral("S%1").arg(i), i,
                     i < 7 ? QStringList{"LD M0", QStringLiteral("CALL \"S%1\"").arg(i + 1), "SRET"} : QStringList{"SRET"});
    // The 65 subroutines have different names and numbers, so the duplicate checks stay quiet and
    // the count alone is at fault. The message concerns the project as a whole and so has neither
    // a program nor a line.
    QVector<tagCmpProgram> many{main({})};
    for (int i = 0; i < 65; ++i)
        many << Sub(QStringLiteral("S%1").arg(i), i, {"SRET"});
    // No program calls the subroutine with these parameters, so E0086 must come from the
    // declaration and lead to the start of S1. The same code in the row with missing arguments
    // leads to the CALL in MAIN instead.
    QVector<tagCmpLocal> seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen << tagCmpLocal{QStringLiteral("p%1").arg(i), 0, ucode::emVarInt, {}};
    struct Case {
        const char* what;
        QVector<tagCmpProgram> programs;
        const char* code;
        // Compared as the beginning of the message text, so a row may give the program name alone
        // or pin more of the wording, as "S2 4 (S1)" does to require both subroutines of a shared
        // number.
        const char* program;  // the program the message names, "" for none
        int line;             // a message about a whole program leads to its start
        bool warning;
    };
    const Case cases[] = {
        {"call of a missing subroutine", {main({"LD X0", "CALL \"NOPE\""})}, "E0019", "MAIN", 1, false},
        {"arguments short of the parameters", {main({"LD X0", "CALL \"S1\""}), Sub("S1", 0, {"SRET"}, inBool)}, "E0086", "MAIN", 1, false},
        {"constant for an output parameter", {main({"LD X0", "CALL \"S1\" K5"}), Sub("S1", 0, {"SRET"}, outInt)}, "E0087", "MAIN", 1, false},
        {"word for a bit parameter", {main({"LD X0", "CALL \"S1\" D0"}), Sub("S1", 0, {"SRET"}, inBool)}, "E0087", "MAIN", 1, false},
        {"recursion", {main({}), Sub("S1", 0, {"LD M0", "CALL \"S1\"", "SRET"})}, "E0021", "S1", 1, false},
        {"calls seven deep", chain, "E0020", "S6", 1, false},
        {"call in an interrupt routine", {main({}), Sub("S1", 0, {"SRET"}), Program("I1", 2, 0, {"LD M0", "CALL \"S1\"", "IRET"})},
         "E1118", "I1", 1, false},
        {"more subroutines than the model has", many, "E0082", "", -1, false},
        {"more parameters than the model allows", {main({}), Sub("S1", 0, {"SRET"}, seventeen)}, "E0086", "S1", 0, false},
        {"interrupt the model does not have", {main({}), Program("I1", 2, 999, {"IRET"})}, "E0035", "I1", 0, false},
        {"one interrupt twice", {main({}), Program("I1", 2, 3, {"IRET"}), Program("I2", 2, 3, {"IRET"})}, "E0036", "I2", 0, false},
        {"two programs of one name", {main({}), Sub("MAIN", 0, {"SRET"})}, "E1109", "MAIN", 0, false},
        {"two subroutines of one number", {main({}), Sub("S1", 4, {"SRET"}), Sub("S2", 4, {"SRET"})}, "E2114", "S2 4 (S1)", 0, false},
        {"two main programs", {main({}), Program("MAIN2", 0, -1, {"END"})}, "E2115", "MAIN2", 0, false},
        {"interrupt routine without a number", {main({}), Program("I1", 2, -1, {"IRET"})}, "W0000", "I1", 0, true},
        {"coil driven twice", {main({"LD X0", "OUT Y0", "LD X1", "OUT Y0"})}, "W2011", "MAIN", 3, true},
        // The line is quoted as its instruction: one blank between the words, no comment.
        {"coil driven twice, the line as the editor spaces it", {main({"LD X0", "OUT\tY0", "LD X1", "OUT     \tY0   // again"})},
         "W2011", "MAIN(4) OUT Y0", 3, true},
    };
    for (const Case& c : cases) {
        tagCmpInput in;
        in.model = m.code;
        in.programs = c.programs;
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileProject(in, out);
        const Found f = FindCode(out, QString::fromLatin1(c.code));
        ASSERT_TRUE(f.ok) << c.what << ": " << Codes(out).toStdString();
        EXPECT_EQ(f.message.warning, c.warning) << c.what;
        EXPECT_EQ(f.message.a, c.line) << c.what;
        EXPECT_TRUE(f.message.text.startsWith(QString::fromLatin1(c.program))) << c.what << ": " << f.message.text.toStdString();
        // Holds for all rows, although the row with tabs and a trailing comment is the one that
        // puts it to work.
        EXPECT_FALSE(f.message.text.contains(u'\t') || f.message.text.contains(QStringLiteral("  "))) << c.what << ": " << f.message.text.toStdString();
        // Errors hold back the output and warnings do not, so the two flags must be opposite.
        EXPECT_EQ(out.files.isEmpty(), !c.warning) << c.what;
    }
}

// A step ladder written as a list (as a chart is when it is converted) ends its transitions'
// conditions with TRANS inside its steps, and compiles.
TEST(CompilerChecks, AStepLadderListEndsItsTransitionsWithTrans)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    tagCmpInput in;
    in.model = m.code;
    // The first scan's SM2 sets S0, S0 passes to S20 when X0 is on, and S20 goes back to S0 on X1.
    // Both steps therefore have a block and a way out, and RET closes the ladder before END.
    in.programs << Program(QStringLiteral("MAIN"), 0, -1,
                           {"LD SM2", "SET S0", "STL S0", "OUT Y0", "LD X0", "TRANS", "SET S20", "STL S20", "OUT Y1", "LD X1", "TRANS",
                            "SET S0", "RET", "END"});
    tagCmpOutput out;
    CProjectCompiler(m.tables).CompileProject(in, out);
    // An empty list rules out warnings as well as errors, so TRANS inside a step must pass without
    // remark.
    EXPECT_TRUE(out.messages.isEmpty()) << Codes(out).toStdString();
    EXPECT_TRUE(out.files.contains(QStringLiteral("PLCAPP.UCD")));
}

// A name the global table gives to two elements names neither: every line that uses it is
// refused, with both addresses; a name given once is the element it names.
TEST(CompilerChecks, ANameTheTableGivesTwiceIsRefusedWhereItIsUsed)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    // Names are compared without regard to case, so motor and Motor are one name given twice. The
    // message repeats the name as the line spells it, hence MOTOR in the second row, followed by
    // the addresses in table order.
    const struct {
        const char* line;
        const char* refused;  // the text the message carries, "" when the line compiles
    } cases[] = {
        {"OUT motor", "motor (Y0, Y1)"},
        {"OUT MOTOR", "MOTOR (Y0, Y1)"},
        {"MOV K5 speed", "speed (D0, D2)"},
        {"OUT pump", ""},
        {"OUT Y0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        tagCmpInput in;
        in.model = m.code;
        // The same table serves all rows, including the two that compile. This shows that a
        // repeated name does no harm until a line uses it: OUT pump passes although motor and
        // speed are both ambiguous.
        in.globals = {{"motor", "Y0", 1, {}}, {"pump", "Y2", 1, {}}, {"Motor", "Y1", 1, {}}, {"speed", "D0", 4, {}}, {"SPEED", "D2", 4, {}}};
        in.programs << Program(QStringLiteral("MAIN"), 0, -1, {"LD X0", QString::fromLatin1(c.line), "END"});
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileProject(in, out);
        const Found f = FindCode(out, QStringLiteral("E2141"));
        ASSERT_EQ(f.ok, *c.refused != 0) << Codes(out).toStdString();
        EXPECT_EQ(out.files.isEmpty(), f.ok);
        if (f.ok) {
            // The text numbers the line from 1 and the field a from 0, so the second line is
            // MAIN(2) here and 1 below.
            EXPECT_EQ(f.message.text, QStringLiteral("MAIN(2) ") + QString::fromLatin1(c.refused));
            EXPECT_EQ(f.message.a, 1);
        }
    }
}

// The program files go with the code while the controller's program information has room for
// them; files that do not fit stay behind, said as a warning, and the code goes all the same.
TEST(CompilerChecks, ProgramFilesThatDoNotFitStayBehindWithAWarning)
{
    Model m("NX24");
    ASSERT_TRUE(m.Ok());
    // The limit is read from the model's tables and the file sizes are derived from it, so the
    // cases keep their meaning if the model's figure changes.
    const qint64 room = m.tables.Memory().dwPouCapability;
    ASSERT_GT(room, 0);
    // Pseudo-random bytes hardly compress, so twice the room stays too large after packing. The
    // fixed seed gives the same bytes on each run, and the top byte of the generator is taken
    // because its low bits repeat after short periods.
    QByteArray noise(int(room) * 2, '\0');
    std::uint32_t seed = 1;
    for (char& c : noise)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    const struct {
        const char* what;
        QByteArray file;
        bool carried;
    } cases[] = {
        {"a small program", QByteArray("LD X0 // start\n").repeated(100), true},
        {"a file that does not pack into the room", noise, false},
        {"a file far larger than any packing brings in", QByteArray(int(room) * 17, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tagCmpInput in;
        in.model = m.code;
        tagCmpProgram main = Program(QStringLiteral("MAIN"), 0, -1, {"LD X0", "OUT Y0", "END"});
        main.stored = c.file;
        main.author = QStringLiteral("me");
        in.programs << main;
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileProject(in, out);
        // The warning and the missing file must go together: it appears exactly in the cases where
        // the file is not carried.
        EXPECT_EQ(FindCode(out, QStringLiteral("W2042")).ok, !c.carried) << Codes(out).toStdString();
        ASSERT_TRUE(out.files.contains(QStringLiteral("PLCAPP.UCD"))) << Codes(out).toStdString();
        CPouImage pou;
        ASSERT_TRUE(pou.Decode(out.files.value(QStringLiteral("PLCAPP.POU"))));
        // The program keeps its entry even when its file is dropped. An ASSERT guards the indexing
        // of that entry below.
        ASSERT_EQ(pou.m_texts.size(), 1);
        EXPECT_EQ(pou.m_texts[0].file, c.carried ? c.file : QByteArray());
        EXPECT_EQ(pou.m_texts[0].author, QStringLiteral("me")) << "the properties go in any case";
    }
}

// A parameter whose name the variable table marks wrong (a keyword) is still a parameter: the
// call passes it its value, and the compile names the name in the subroutine, not the call.
TEST(CompilerChecks, AParameterNamedWrongIsSaidInItsSubroutineNotAtItsCalls)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    tagCmpInput in;
    in.model = m.code;
    // One value is passed for one declared parameter. If the badly named parameter were left out
    // of the count, the call would have an argument too many and MAIN would be blamed; the fifth
    // field, 0x08, is the mark on the name.
    in.programs << Program(QStringLiteral("MAIN"), 0, -1, {"LD X0", "CALL SBR_2 77", "END"})
                << Sub(QStringLiteral("SBR_2"), 0, {"LD SM0", "MOV #spd D0", "SRET"},
                       {{QStringLiteral("spd"), 0, ucode::emVarInt, {}, 0x08}});
    tagCmpOutput out;
    CProjectCompiler(m.tables).CompileProject(in, out);
    const Found f = FindCode(out, QStringLiteral("E2153"));
    ASSERT_TRUE(f.ok) << Codes(out).toStdString();
    // The text is the bare subroutine name without a line number, and the parameter travels in the
    // arguments, because the fault lies in the variable table and not in an instruction.
    EXPECT_EQ(f.message.text, QStringLiteral("SBR_2"));
    EXPECT_EQ(f.message.args, QStringList{QStringLiteral("spd")});
    EXPECT_EQ(f.message.path, in.programs[1].path);
    for (const tagCmpMessage& said : out.messages)
        EXPECT_FALSE(said.text.startsWith(QLatin1String("MAIN"))) << "the call is right: " << Codes(out).toStdString();
    EXPECT_TRUE(out.files.isEmpty());
}

// Fills the model's program memory as far as whole networks allow, then adds one more network and
// expects the step limit to be reported.
TEST(CompilerChecks, StepCapacityOfTheModel)
{
    Model m("NX20");
    ASSERT_TRUE(m.Ok());
    const int capacity = int(m.tables.Memory().dwUcdCapability);
    ASSERT_GT(capacity, 0);
    // LD and OUT take two steps each, END one.
    QStringList lines;
    // One step is kept for END and the rest is shared out in fours. With a capacity of 100 this
    // gives 24 pairs and 97 steps, which fit, while one more pair makes 101. Whatever the
    // remainder of the division, the next pair goes over.
    const int pairs = (capacity - 1) / 4;
    // The remainder keeps the coils within M0 to M1999 however many pairs there are. Coils may
    // then repeat, so the test looks for E0113 alone and not for an empty message list.
    for (int i = 0; i < pairs; ++i)
        lines << "LD X0" << QStringLiteral("OUT M%1").arg(i % 2000);
    tagCmpInput in;
    in.model = m.code;
    in.programs << Program(QStringLiteral("MAIN"), 0, -1, lines + QStringList{"END"});
    tagCmpOutput out;
    CProjectCompiler(m.tables).CompileProject(in, out);
    EXPECT_FALSE(FindCode(out, QStringLiteral("E0113")).ok);
    EXPECT_EQ(out.steps, std::uint32_t(pairs * 4 + 1));
    // Both lines go in at the front, so OUT is inserted first and LD then lands before it.
    in.programs[0].lines.insert(0, tagCmpLine{QStringLiteral("OUT M0"), {}});
    in.programs[0].lines.insert(0, tagCmpLine{QStringLiteral("LD X1"), {}});
    tagCmpOutput over;
    CProjectCompiler(m.tables).CompileProject(in, over);
    EXPECT_TRUE(FindCode(over, QStringLiteral("E0113")).ok) << Codes(over).toStdString();
    EXPECT_TRUE(over.files.isEmpty());
}

// A data block with values and a system block whose "data block valid" is off: the compile warns
// that the values will not be applied, and still writes the file.
TEST(CompilerChecks, ADataBlockTheSystemBlockLeavesOffIsAWarning)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    // The rows "off" and "on" differ in bit 0x08 alone, so that bit decides the warning, and the
    // other bit set in both must not be mistaken for it. With no values there is nothing to lose,
    // and with no system block there is no setting to warn about, so both stay silent although
    // their flags are 0.
    const struct {
        const char* name;
        QStringList lines;
        bool hasSysBlock;
        std::uint8_t flags;
        bool warned;
    } cases[] = {
        {"off", {"D200 120, 35, 12"}, true, 0x04, true},
        {"on", {"D200 120, 35, 12"}, true, 0x0C, false},
        {"no values", {"// nothing yet", ""}, true, 0x00, false},
        {"no system block", {"D200 1"}, false, 0x00, false},
    };
    for (const auto& c : cases) {
        tagCmpInput in;
        in.model = m.code;
        in.dataBlock.name = QStringLiteral("数据块");
        in.dataBlock.lines = c.lines;
        in.dRange[1] = 7999;
        in.hasSysBlock = c.hasSysBlock;
        // The 512 bytes are filled in for the row without a system block too, so hasSysBlock alone
        // tells the compiler to disregard them.
        in.sysBlockPlain = QByteArray(512, '\0');
        in.sysBlockPlain[tagSysBlockInfo::nAdvancedFlags] = char(c.flags);
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileDataBlock(in, out);
        const Found f = FindCode(out, QStringLiteral("W2013"));
        EXPECT_EQ(f.ok, c.warned) << c.name << ": " << Codes(out).toStdString();
        if (f.ok) {
            EXPECT_TRUE(f.message.warning);
            EXPECT_EQ(f.message.text, in.dataBlock.name);
            EXPECT_TRUE(out.files.contains(QStringLiteral("PLCAPP.DB"))) << "a warning writes the file all the same";
        }
    }
}

// First the refused lines, each with its code and place, then one accepted block whose compiled
// words are read back.
TEST(CompilerChecks, DataBlockLines)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    struct Case {
        QStringList lines;
        const char* code;
        int line;
    };
    // Overlaps are judged by the words the values occupy. D0 1, 2, 3 fills D0 to D2, so D2 is
    // taken; 1.5 is a floating-point value of two words and fills D10 and D11. The last row fails
    // on its value, as 70000 is above 65535, the most a 16-bit word can hold.
    const Case cases[] = {
        {{"D0 1, 2, 3", "D2 5"}, "E0062", 1},
        {{"D10 1.5", "D11 7"}, "E0062", 1},
        {{"D0 1", "X0 5"}, "E2111", 1},
        {{"R0 70000"}, "E2112", 0},
    };
    for (const Case& c : cases) {
        tagCmpInput in;
        in.model = m.code;
        in.dataBlock.lines = c.lines;
        in.dataBlock.path = QStringLiteral("/p/DATA/db.db");
        in.dRange[1] = 7999;
        in.rRange[1] = 32767;
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileDataBlock(in, out);
        const Found f = FindCode(out, QString::fromLatin1(c.code));
        ASSERT_TRUE(f.ok) << Codes(out).toStdString();
        EXPECT_EQ(f.message.a, c.line);
        EXPECT_EQ(f.message.path, in.dataBlock.path);
        EXPECT_TRUE(out.files.isEmpty());
    }
    tagCmpInput in;
    in.model = m.code;
    // The comment line yields no block, which leaves one for D and one for R. The four D values
    // take different widths: three of one word each and 2.5 with two.
    in.dataBlock.lines = {"// start values", "D100 1, -2, 16#FF, 2.5", "R10 7"};
    in.dRange[1] = 7999;
    in.rRange[1] = 32767;
    in.keepDataBlockSource = true;
    tagCmpOutput out;
    CProjectCompiler(m.tables).CompileDataBlock(in, out);
    ASSERT_TRUE(out.messages.isEmpty()) << Codes(out).toStdString();
    CDataBlockImage db;
    ASSERT_TRUE(db.Decode(out.files.value(QStringLiteral("PLCAPP.DB"))));
    ASSERT_EQ(db.m_blocks.size(), 2);
    EXPECT_EQ(db.m_blocks[0].first, 100u);
    // -2 is stored as 0xFFFE in two's complement. 2.5 is 0x40200000 as a 32-bit float and is
    // stored low word first, as 0x0000 and then 0x4020, so four values make five words.
    EXPECT_EQ(db.m_blocks[0].words, (QVector<std::uint16_t>{1, 0xFFFE, 0xFF, 0x0000, 0x4020}));
    EXPECT_EQ(db.m_blocks[0].valueCount, 4);
    EXPECT_EQ(db.m_blocks[1].area, ucode::emOpR);
    CRawImage source(ucode::emDBSource);
    ASSERT_TRUE(source.Decode(out.files.value(QStringLiteral("DatBlock.DB"))));
    // The kept source is the text as entered, comment line included, with CR LF between the lines
    // and none after the last.
    EXPECT_EQ(QString::fromUtf8(source.m_body), in.dataBlock.lines.join(QStringLiteral("\r\n")));
}

// The edges of what the checks accept, and the forms they allow besides the usual ones.
TEST(CompilerChecks, AcceptedEdgesOfTheChecks)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    // Many of these lie right beside a refused row of the first table. H9C40 is 40000, accepted as
    // a bit pattern where K40000 is not; C199 still takes the 16-bit CNT, while C200 needs DCNT,
    // where a negative preset is allowed. CJ K1 jumps out of the FOR loop to a label behind NEXT,
    // which is permitted, unlike a jump into a loop body.
    const QStringList lines = {"LD X0",           "MOV K32767 D0",   "MOV K-32768 D1",   "MOV H9C40 D2",     "DMOV K2147483647 D4",
                               "DMOV HFFFFFFFF D6", "TMR T0 K32767", "TMR T1 K0",        "CNT C199 K32767",  "DCNT C200 K-5",
                               "HCNT C236 K100",    "ASC \"AB\" D30",  "CALL SUB1",     "FOR K3",           "LD X1",            "CJ K1",
                               "NEXT",              "LBL K1",        "LD X2",            "OUT Y0",           "END"};
    tagCmpInput in;
    in.model = m.code;
    // A NOP after the subroutine's SRET leaves SRET its closing instruction.
    in.programs << Program(QStringLiteral("MAIN"), 0, -1, lines) << Program(QStringLiteral("SUB1"), 1, 0, {"SRET", "NOP"});
    tagCmpOutput out;
    CProjectCompiler(m.tables).CompileProject(in, out);
    // Counts errors alone, so a warning about this crowded program would not fail the test.
    ASSERT_EQ(out.errors, 0) << Codes(out).toStdString();
    // The call without quotes is the call of SUB1.
    CUCodeImage img;
    // The image is decoded again to see what the unquoted call became: the operand's value leads
    // to a text, which must be the subroutine's name.
    ASSERT_TRUE(img.Decode(out.files.value(QStringLiteral("PLCAPP.UCD"))));
    int calls = 0;
    for (const tagUInstr& ins : img.m_instrs)
        if (img.Mnemonic(ins.code) == QLatin1String("CALL")) {
            ++calls;
            EXPECT_EQ(ins.link, 1u);
            EXPECT_EQ(img.Text(img.m_operands[qsizetype(ins.firstOp)].value), QStringLiteral("SUB1"));
        }
    // Without this count the loop would also pass on an image that holds no CALL at all.
    EXPECT_EQ(calls, 1);
}
