/*
 * Checks the conversion between instruction lists and ladders in both directions, and the binding
 * of a call's operands to the parameters of its subroutine. Lists are drawn as ladders and read
 * back; snapshots compare the ladders, plain texts the lists, and some results also go through
 * CProjectCompiler to show that they are valid programs. A line carries its place along, an index
 * in a list or a row and column in a ladder, and error messages have to point there. Networks that
 * no list would produce are built cell by cell with small helpers.
 */
#include "cmptestutil.h"
#include "extlib/compiler/callparams.h"
#include "extlib/compiler/ldconvert.h"
#include "extlib/gorlen/lddata.h"
#include <gtest/gtest.h>

using namespace cmptest;

namespace {

// A list line's place is its index with -1 for the column, so a line with a column of 0 or more
// must have come from a ladder cell.
QVector<tagCmpLine> Lines(const QStringList& texts)
{
    QVector<tagCmpLine> out;
    for (int i = 0; i < texts.size(); ++i)
        out << tagCmpLine{texts[i], {i, -1}};
    return out;
}

QStringList Texts(const QVector<tagCmpLine>& lines)
{
    QStringList out;
    for (const tagCmpLine& l : lines)
        out << l.text;
    return out;
}

QString Codes(const QVector<tagCmpMessage>& messages)
{
    QStringList out;
    for (const tagCmpMessage& m : messages)
        out << m.code + u' ' + m.text;
    return out.join(QStringLiteral("; "));
}

// A ladder element placed by hand, as an editor would leave it.
LDElemPtr Put(CLDData& l, int type, std::uint32_t r, std::uint32_t c, const QString& text = {}, std::uint16_t width = 1)
{
    // The map's Put receives the element alone, so row and column have to be set before it goes
    // in. The text holds the operand of a contact or coil and the whole instruction of a box,
    // whose width is given in cells.
    LDElemPtr e = CLDData::CreateCorrespondElem(type);
    e->m_nRow = r;
    e->m_nCol = c;
    e->m_nWidth = width;
    e->m_strText = text;
    e->m_pOwner = &l;
    l.m_mapElems.Put(e);
    return e;
}

// Marks a line down the left side of cell (r, c) to the row below. An element in that cell takes
// the mark; an empty cell gets an element of its own. VLine(l, 0, 1) joins the right end of (1, 0)
// to the right end of (0, 0).
void VLine(CLDData& l, std::uint32_t r, std::uint32_t c)
{
    LDElemPtr e;
    if (l.GetElemByCoor(r, c, e))
        e->m_bVLine = 1;
    else
        Put(l, CLDElement::emVLine, r, c);
}

tagCmpProgram Where(int source)
{
    tagCmpProgram p;
    p.name = QStringLiteral("MAIN");
    p.path = QStringLiteral("/p/POUS/MAIN.ld");
    p.source = source;
    return p;
}

}  // namespace

// Ladders of every instruction the model places in a network: ladder -> IL -> ladder gives
// the same cells, and the IL it gives compiles.
TEST(LadderConverter, EveryInstructionSurvivesLadderToILToLadder)
{
    for (const char* name : {"NX40", "NX60"}) {
        SCOPED_TRACE(name);
        Model m(name);
        ASSERT_TRUE(m.Ok());
        // Every instruction: one too long for a row after its contact is drawn as a block.
        const Fixture f = Generate(m.tables, m.ins, false, 0, 1);
        CLadderConverter conv(m.tables);
        QVector<tagCmpMessage> messages;
        CLDData first;
        ASSERT_TRUE(conv.ToLadder(f.programs[0].lines, Where(0), first, messages)) << Codes(messages).toStdString();
        QVector<tagCmpLine> il;
        ASSERT_TRUE(conv.ToIL(first, Where(1), il, messages)) << Codes(messages).toStdString();
        CLDData second;
        ASSERT_TRUE(conv.ToLadder(il, Where(0), second, messages)) << Codes(messages).toStdString();
        // Ladders are compared, not lists, since the converter may write a network in a shorter
        // form than the one it was given. The count below keeps two nearly empty ladders from
        // passing as equal.
        EXPECT_EQ(first.Snapshot(), second.Snapshot());
        EXPECT_GT(first.m_mapElems.size(), 500u);

        // The IL of the ladder is a valid program.
        tagCmpInput in;
        in.model = m.code;
        // Main takes the converted lines while the other two generated programs stay as they were,
        // so an error found here points at the conversion.
        tagCmpProgram main = f.programs[0];
        main.lines = il;
        main.source = 1;
        in.programs << main << f.programs[1] << f.programs[2];
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileProject(in, out);
        int errors = 0;
        for (const tagCmpMessage& msg : out.messages)
            errors += !msg.warning;
        EXPECT_EQ(errors, 0) << Codes(out.messages).toStdString();
    }
}

// The cut instructions after a contact: a block of pins in the contact's rung, which gives its
// instruction back as it was, whatever the network around it.
TEST(LadderConverter, InstructionsLongerThanARowStandAsBlocksInTheirRung)
{
    Model m("NX60");
    ASSERT_TRUE(m.Ok());
    CLadderConverter conv(m.tables);
    // A block stands once behind one contact and once behind two with a coil in the same network,
    // and a plain rung follows, so that the room a block takes is tested against its neighbours.
    const QStringList il = {
        "LD M0",
        "MC_ROTARYCUT K0 1 500 100 1 200 K0 M20 D20 D22 M21 M22 M23 M24 D24",
        "LD M1",
        "AND M2",
        "MC_CHASINGCUT K1 0 200 100 100 1 400 K0 M30 D30 D32 M31 M32 M33 M34 D34",
        "OUT Y0",
        "LD M3",
        "OUT Y1",
    };
    QVector<tagCmpMessage> messages;
    CLDData ladder;
    ASSERT_TRUE(conv.ToLadder(Lines(il), Where(1), ladder, messages)) << Codes(messages).toStdString();
    int blocks = 0;
    for (const auto& [key, e] : ladder.m_mapElems) {
        if (!e->m_bFuncBlock)
            continue;
        ++blocks;
        EXPECT_LE(e->m_nWidth, CLDElement::nFbMaxWidth);
        // EndCol is the column behind the element, hence the + 1 for a block whose last cell is
        // nMaxCol.
        EXPECT_EQ(e->EndCol(), CLDData::nMaxCol + 1) << "an output stands at the right edge";
        EXPECT_EQ(e->m_arrFbPinNames.value(0), QStringLiteral("CamTable"));
        // Single spaces separate the operands, so counting spaces counts operands: 15 for
        // MC_ROTARYCUT above, and as many pins.
        EXPECT_EQ(e->m_arrFbPins.size(), e->GetWholeInstruction().count(u' '));
    }
    // Without this count the loop would pass on a ladder that held no block.
    EXPECT_EQ(blocks, 2);
    QVector<tagCmpLine> back;
    ASSERT_TRUE(conv.ToIL(ladder, Where(0), back, messages)) << Codes(messages).toStdString();
    QStringList upper;
    for (const QString& l : il)
        upper << l.toUpper();
    EXPECT_EQ(Texts(back), upper);
}

// A call converted from IL has the pins of the subroutine's parameters (IN on the left, OUT on
// the right), as a call typed in the ladder has; TEMP variables and unnamed rows are no pins.
// Without the project's subroutines, or with values that do not match them, the pins are inputs.
TEST(LadderConverter, ACallsBoxHasThePinsOfTheSubroutinesParameters)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    CCallTable calls;
    // Two of these four rows become pins: inA (class 0, input) and outB (class 1, output). The row
    // work has class 3 and the third row has no name, so a call matches with exactly two operands.
    calls.Add(QStringLiteral("SBR_1"), {{QStringLiteral("inA"), 0, ucode::emVarBool, {}},
                                        {QStringLiteral("work"), 3, ucode::emVarInt, {}},
                                        {QString(), 0, ucode::emVarInt, {}},
                                        {QStringLiteral("outB"), 1, ucode::emVarBool, {}}});
    // A name is matched without regard to case or quotes, as the second row shows, and CALLP is
    // treated like CALL. The last three rows fall back to inputs named IN1, IN2: no table, one
    // operand for two pins, and a subroutine the table does not hold.
    const struct {
        const char* call;
        bool known;
        QList<unsigned> pins;
        const char* names;
    } cases[] = {
        {"CALL SBR_1 X3 Y5", true, {0, 1}, "inA|outB"},
        {"CALLP \"sbr_1\" X3 Y5", true, {0, 1}, "inA|outB"},
        {"CALL SBR_1 X3 Y5", false, {0, 0}, "IN1|IN2"},
        {"CALL SBR_1 X3", true, {0}, "IN1"},
        {"CALL SBR_9 X3 Y5", true, {0, 0}, "IN1|IN2"},
    };
    for (const auto& c : cases) {
        const CLadderConverter conv(m.tables, c.known ? &calls : nullptr);
        QVector<tagCmpMessage> messages;
        CLDData ladder;
        const QStringList il{"LD X0", QString::fromLatin1(c.call)};
        ASSERT_TRUE(conv.ToLadder(Lines(il), Where(0), ladder, messages)) << c.call << Codes(messages).toStdString();
        LDElemPtr box;
        for (const auto& [key, e] : ladder.m_mapElems)
            if (e->IsCallIns())
                box = e;
        ASSERT_TRUE(box) << c.call;
        EXPECT_TRUE(box->m_bFuncBlock) << c.call;
        EXPECT_EQ(box->m_arrFbPins, c.pins) << c.call;
        EXPECT_EQ(box->m_arrFbPinNames.join(u'|'), QString::fromLatin1(c.names)) << c.call;
        // Back to IL as it was written.
        QVector<tagCmpLine> back;
        ASSERT_TRUE(conv.ToIL(ladder, Where(1), back, messages)) << c.call;
        EXPECT_EQ(Texts(back), il);
    }
}

// The operands of a call meet the subroutine's parameters by the names its box showed: a new
// order of the parameters takes each operand along; a parameter gone or new is named; a call
// without names (typed as text, or drawn while its subroutine was unknown) binds by place.
TEST(CallBinding, OperandsFollowTheParameterTheirBoxNamed)
{
    // The operands as a box with inA, inB and outQ would hold them. In the row with the new order
    // X5 belongs to inA and X6 to inB, so the parameters inB, inA, outQ receive X6, X5, M0.
    const QStringList xs{"X5", "X6", "M0"};
    const struct {
        const char* what;
        QStringList boundTo, params;
        // gone holds the operands left without a parameter and goneTo, at the same index, the name
        // the box had shown, empty when binding goes by place; unfed holds the parameters that got
        // no operand. In rows where something is gone or unfed the operands keep their old order.
        QStringList operands, gone, goneTo, unfed;
    } cases[] = {
        {"same order", {"inA", "inB", "outQ"}, {"inA", "inB", "outQ"}, xs, {}, {}, {}},
        {"new order", {"inA", "inB", "outQ"}, {"inB", "inA", "outQ"}, {"X6", "X5", "M0"}, {}, {}, {}},
        {"names in another case", {"INA", "inb", "outQ"}, {"outQ", "inA", "inB"}, {"M0", "X5", "X6"}, {}, {}, {}},
        {"a parameter gone", {"inA", "inB", "outQ"}, {"inB", "outQ"}, xs, {"X5"}, {"inA"}, {}},
        {"a parameter added", {"inA", "inB", "outQ"}, {"inA", "inC", "inB", "outQ"}, xs, {}, {}, {"inC"}},
        {"a parameter renamed", {"inA", "inB", "outQ"}, {"start", "inB", "outQ"}, xs, {"X5"}, {"inA"}, {"start"}},
        {"no names: by place", {}, {"inB", "inA", "outQ"}, xs, {}, {}, {}},
        {"made-up names: by place", {"IN1", "IN2", "IN3"}, {"inB", "inA", "outQ"}, xs, {}, {}, {}},
        {"a name twice: by place", {"inA", "inA", "outQ"}, {"inB", "inA", "outQ"}, xs, {}, {}, {}},
        {"by place, one operand too many", {}, {"inA", "inB"}, xs, {"M0"}, {""}, {}},
        {"by place, one operand short", {}, {"inA", "inB", "outQ", "done"}, xs, {}, {}, {"done"}},
    };
    for (const auto& c : cases) {
        const tagCallBinding b = g_BindCall(xs, c.boundTo, c.params);
        EXPECT_EQ(b.operands, c.operands) << c.what;
        EXPECT_EQ(b.gone, c.gone) << c.what;
        EXPECT_EQ(b.goneTo, c.goneTo) << c.what;
        EXPECT_EQ(b.unfed, c.unfed) << c.what;
        EXPECT_EQ(b.Fits(), c.gone.isEmpty() && c.unfed.isEmpty()) << c.what;
    }
}

// A ladder's call keeps, through its IL, the parameters its operands went to: after the
// subroutine's parameters changed order the compile and the conversion pass each operand to the
// parameter of its name; a parameter gone is said at the call's cell, once, and the line stays.
TEST(CallBinding, ALaddersCallGoesOnToTheParametersItsBoxShowed)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    const QVector<tagCmpLocal> before{{QStringLiteral("inA"), 0, ucode::emVarBool, {}},
                                      {QStringLiteral("inB"), 0, ucode::emVarBool, {}},
                                      {QStringLiteral("outQ"), 1, ucode::emVarBool, {}}};
    // The table as it was when the call was drawn; the table called now, further down, is the one
    // at compile time. The box keeps the names it showed, which is what links the two.
    CCallTable was;
    was.Add(QStringLiteral("SBR_1"), before);
    CLDData ladder;
    QVector<tagCmpMessage> messages;
    ASSERT_TRUE(CLadderConverter(m.tables, &was).ToLadder(Lines({"LD X0", "CALL SBR_1 X5 X6 Y3"}), Where(0), ladder, messages));
    QVector<tagCmpLine> lines;
    // Converted without a call table, so the names in boundTo can come from the box alone. The
    // contact's line leaves boundTo empty.
    ASSERT_TRUE(CLadderConverter(m.tables).ToIL(ladder, Where(1), lines, messages));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].boundTo, (QStringList{"inA", "inB", "outQ"}));
    EXPECT_TRUE(lines[0].boundTo.isEmpty());

    const struct {
        const char* what;
        QVector<tagCmpLocal> params;
        const char* text;               // the call's line after binding
        QStringList codes;              // what the compile says
    } cases[] = {
        {"as it was", before, "CALL SBR_1 X5 X6 Y3", {}},
        {"inB first", {before[1], before[0], before[2]}, "CALL SBR_1 X6 X5 Y3", {}},
        {"inA gone", {before[1], before[2]}, "CALL SBR_1 X5 X6 Y3", {"E2151"}},
        {"inC added", {before[0], {QStringLiteral("inC"), 0, ucode::emVarBool, {}}, before[1], before[2]}, "CALL SBR_1 X5 X6 Y3",
         {"E2152"}},
    };
    for (const auto& c : cases) {
        CCallTable now;
        now.Add(QStringLiteral("SBR_1"), c.params);
        // A copy, because binding rewrites the call's text in place, and the compile below needs
        // the lines unbound to show that it does the binding itself.
        QVector<tagCmpLine> bound = lines;
        QVector<tagCmpMessage> said;
        // Returns true for a changed order too, which is settled in the text: X5 X6 Y3 becomes X6
        // X5 Y3. With a parameter gone or added it returns false and the text stays.
        EXPECT_EQ(g_BindCallLines(bound, now, Where(1), said), c.codes.isEmpty()) << c.what;
        EXPECT_EQ(bound[1].text, QString::fromLatin1(c.text)) << c.what;

        // The project's compile: MAIN as the ladder's lines, SBR_1 with the parameters now.
        tagCmpInput in;
        in.model = m.code;
        tagCmpProgram main = Program(QStringLiteral("MAIN"), 0, -1, {}, 1);
        main.lines = lines;
        // END gets a cell of its own in row 2, so a message placed at it could not pass for one at
        // the call.
        main.lines << tagCmpLine{QStringLiteral("END"), {2, 0}};
        tagCmpProgram sub = Program(QStringLiteral("SBR_1"), 1, 0, {"SRET"});
        sub.locals = c.params;
        in.programs = {main, sub};
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileProject(in, out);
        QStringList codes;
        for (const tagCmpMessage& msg : out.messages) {
            codes << msg.code;
            EXPECT_EQ(msg.locationKind, 0) << c.what;
            EXPECT_EQ(msg.a, lines[1].place.a) << c.what;
            EXPECT_EQ(msg.b, lines[1].place.b) << c.what;
        }
        EXPECT_EQ(codes, c.codes) << c.what << ": " << Codes(out.messages).toStdString();
        // Files and messages exclude each other in these cases: one call that does not fit leaves
        // the project without output files.
        EXPECT_EQ(out.files.isEmpty(), !c.codes.isEmpty()) << c.what;
    }
}

TEST(LadderConverter, NetworkShapesTable)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    CLadderConverter conv(m.tables);
    struct Case {
        QStringList il;
        QStringList back;  // the IL of the ladder; empty: the same lines
    };
    // Rows with a second list may change shape on the way. LD X1 with ANB puts one contact in
    // series, so it comes back as AND X1. In the nested MPS row OUT Y4 hangs straight on X0 and
    // comes first, which saves the outer MPS and MPP.
    const Case cases[] = {
        {{"LD X0", "OR X1", "ANI X2", "OUT Y0"}, {}},
        {{"LD X0", "LD X1", "OR X2", "ANB", "OUT Y0"}, {}},
        {{"LD X0", "AND X1", "LD X2", "AND X3", "ORB", "OUT Y0"}, {}},
        {{"LD X0", "LD X1", "ANB", "OUT Y0"}, {"LD X0", "AND X1", "OUT Y0"}},
        {{"LD X0", "MPS", "AND X1", "OUT Y1", "MRD", "AND X2", "OUT Y2", "MPP", "AND X3", "OUT Y3"}, {}},
        {{"LD X0", "OUT Y0", "AND X1", "OUT Y1", "ANI X2", "OUT Y2"}, {}},
        {{"LD X0", "OUT Y0", "SET M0", "MOV K1 D0"}, {}},
        {{"LD X0", "MPS", "AND X1", "MPS", "AND X2", "OUT Y2", "MPP", "AND X3", "OUT Y3", "MPP", "OUT Y4"},
         {"LD X0", "OUT Y4", "AND X1", "MPS", "AND X2", "OUT Y2", "MPP", "AND X3", "OUT Y3"}},
        {{"LD X0", "OUT Y0", "LD X1", "OR X2", "ANB", "OUT Y1"}, {"LD X0", "OUT Y0", "LD X1", "OR X2", "ANB", "OUT Y1"}},
        {{"LD= D0 K1", "AND> D1 K2", "OR<> D2 K3", "OUT Y0"}, {}},
        {{"LDP X0", "ANDF X1", "ORI X2", "INV", "EU", "OUT Y0"}, {}},
        {{"BLD D0 K3", "BANI D1 K4", "OUT Y0"}, {}},
        {{"STL S20", "OUT Y0", "LD X1", "SET S21", "STL S21", "LD X2", "OUT Y1", "RET"}, {}},
        {{"// first network", "// second line", "LD X0", "OUT Y0", "// last"}, {}},
        {{"LD X0", "CALL \"SUB1\" D0 M0 K3"}, {}},
        {{"FOR K3", "LD X0", "OUT Y0", "NEXT", "LD X1", "CJ K1", "LBL K1", "FEND", "END"}, {}},
        {{"LD X0", "MC K0 M100", "LD X1", "OUT Y1", "MCR K0"}, {}},
    };
    for (const Case& c : cases) {
        QVector<tagCmpMessage> messages;
        CLDData ladder;
        ASSERT_TRUE(conv.ToLadder(Lines(c.il), Where(0), ladder, messages)) << c.il.join(" / ").toStdString() << Codes(messages).toStdString();
        QVector<tagCmpLine> il;
        ASSERT_TRUE(conv.ToIL(ladder, Where(1), il, messages)) << c.il.join(" / ").toStdString() << Codes(messages).toStdString();
        EXPECT_EQ(Texts(il), c.back.isEmpty() ? c.il : c.back) << c.il.join(" / ").toStdString();
        CLDData again;
        ASSERT_TRUE(conv.ToLadder(il, Where(0), again, messages));
        // The list that came back must draw the ladder it came from, so a second round changes
        // nothing more.
        EXPECT_EQ(ladder.Snapshot(), again.Snapshot()) << c.il.join(" / ").toStdString();
        // Every IL line names the cell of its element.
        for (const tagCmpLine& l : il)
            EXPECT_GE(l.place.b, 0) << l.text.toStdString();
    }

    // The layout: series to the right, branches below, outputs at the right edge.
    QVector<tagCmpMessage> messages;
    CLDData ladder;
    ASSERT_TRUE(conv.ToLadder(Lines({"LD X0", "OR X1", "AND X2", "OUT Y0"}), Where(0), ladder, messages));
    LDElemPtr e;
    ASSERT_TRUE(ladder.GetElemByCoor(1, 0, e));
    EXPECT_EQ(e->m_strText, QStringLiteral("X1"));
    ASSERT_TRUE(ladder.GetElemByCoor(0, 1, e));
    EXPECT_EQ(e->m_strText, QStringLiteral("X2"));
    // The mark on X2's cell is the line down to row 1, where the branch with X1 rejoins behind X0.
    EXPECT_TRUE(e->m_bVLine);
    ASSERT_TRUE(ladder.GetElemByCoor(0, CLDData::nMaxCol, e));
    EXPECT_EQ(e->m_nType, CLDElement::emCoil);
    ASSERT_TRUE(ladder.GetElemByCoor(0, 5, e));
    EXPECT_EQ(e->m_nType, CLDElement::emHLine);
}

// A ladder that comes to a window as it is (an upload, a chart's ladders): the outputs of every
// network end at one column right behind the widest network, boxes too, and the ladder comes
// back cell for cell from its instruction list.
TEST(LadderConverter, OutputsBehindTheWidestNetworkStartTheLadderAtTheLeft)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    // The second network is the widest: four contacts in columns 0 to 3 put its coil, and with it
    // the other outputs, into column 4. The MOV box is three cells wide and so covers columns 2 to
    // 4. The branch X1 takes row 1, which moves the later networks to rows 2, 3 and 4.
    const QStringList il{"LD X0", "OR X1", "AND X2", "OUT Y0", "LD X3", "AND X4", "AND X5", "AND X6", "OUT Y1",
                         "LD X7", "MOV K1 D0", "SRET"};
    QVector<tagCmpMessage> messages;
    CLDData ladder;
    ASSERT_TRUE(CLadderConverter(m.tables).OutputsBehindWidestNetwork().ToLadder(Lines(il), Where(0), ladder, messages));
    LDElemPtr e;
    ASSERT_TRUE(ladder.GetElemByCoor(0, 2, e));
    EXPECT_EQ(e->m_nType, CLDElement::emHLine) << "the wire on to the column of the outputs";
    ASSERT_TRUE(ladder.GetElemByCoor(0, 4, e));
    EXPECT_EQ(e->m_nType, CLDElement::emCoil);
    ASSERT_TRUE(ladder.GetElemByCoor(2, 4, e)) << "the widest network: four contacts, then its coil";
    EXPECT_EQ(e->m_nType, CLDElement::emCoil);
    ASSERT_TRUE(ladder.GetElemByCoor(3, 2, e));
    EXPECT_EQ(e->GetWholeInstruction(), QStringLiteral("MOV K1 D0")) << "a box of three cells ends there too";
    ASSERT_TRUE(ladder.GetElemByCoor(4, 4, e));
    EXPECT_EQ(e->GetWholeInstruction(), QStringLiteral("SRET"));

    QVector<tagCmpLine> back;
    // Read back by a converter without the option, since the column of an output makes no
    // difference to the list.
    ASSERT_TRUE(CLadderConverter(m.tables).ToIL(ladder, Where(1), back, messages));
    EXPECT_EQ(Texts(back), il);
    CLDData again;
    ASSERT_TRUE(CLadderConverter(m.tables).OutputsBehindWidestNetwork().ToLadder(back, Where(0), again, messages));
    EXPECT_EQ(again.Snapshot(), ladder.Snapshot());
}

TEST(LadderConverter, ILThatFormsNoLadderNamesItsFirstLine)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    CLadderConverter conv(m.tables);
    // X0 and 16 more contacts make 17 in series, which together with the coil do not fit into a
    // row.
    QStringList wide{"LD X0"};
    for (int i = 1; i < 17; ++i)
        wide << QStringLiteral("AND X%1").arg(i);
    wide << "OUT Y0";
    struct Case {
        QStringList il;
        const char* code;
        int line;
    };
    const Case cases[] = {
        {{"LD X0", "OR X1", "OUT Y0", "OR X2", "OUT Y1"}, "E1023", 3},
        {{"AND X0", "OUT Y0"}, "E1024", 0},
        {{"LD X0", "ANB", "OUT Y0"}, "E1025", 1},
        {{"LD X0", "ORB", "OUT Y0"}, "E1026", 1},
        {{"LD X0", "MPP", "OUT Y0"}, "E1027", 1},
        {{"LD X0", "MPS", "AND X1", "OUT Y0", "END"}, "E1027", 0},
        {{"LD X0", "OUT Y0", "LD X1", "AND X2", "END"}, "E1022", 2},
        {{"LD X0", "NOSUCH D0"}, "E1022", 1},
        {{"LD X0", "LD X1", "OUT Y0"}, "E1025", 2},
        {wide, "E1008", 0},
    };
    for (const Case& c : cases) {
        QVector<tagCmpMessage> messages;
        CLDData ladder;
        EXPECT_FALSE(conv.ToLadder(Lines(c.il), Where(0), ladder, messages)) << c.il.join(" / ").toStdString();
        ASSERT_EQ(messages.size(), 1) << c.il.join(" / ").toStdString();
        EXPECT_EQ(messages[0].code, QString::fromLatin1(c.code)) << c.il.join(" / ").toStdString();
        EXPECT_EQ(messages[0].a, c.line) << c.il.join(" / ").toStdString();
        EXPECT_EQ(messages[0].locationKind, 3);
    }
}

TEST(LadderConverter, LaddersWithoutAnILFormNameTheirCell)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    CLadderConverter conv(m.tables);
    const int contact = CLDElement::emOpenContact, coil = CLDElement::emCoil, line = CLDElement::emHLine;
    struct Case {
        const char* what;
        std::function<void(CLDData&)> build;
        const char* code;
        int row, col;
    };
    // Row and column name the cell to be reported; -2 marks a case where no cell is checked, as
    // the bridge concerns the network as a whole.
    const Case cases[] = {
        {"coil on the rail", [&](CLDData& l) { Put(l, coil, 0, 0, "Y0"); }, "E1006", 0, 0},
        {"contact after a coil", [&](CLDData& l) { Put(l, contact, 0, 0, "X0"); Put(l, coil, 0, 1, "Y0"); Put(l, contact, 0, 2, "X1"); },
         "E1005", 0, 2},
        {"contact leading nowhere",
         [&](CLDData& l) {
             // The line at column 1 feeds X1 in the row below the coil, and nothing stands to the
             // right of X1.
             Put(l, contact, 0, 0, "X0");
             Put(l, coil, 0, 1, "Y0");
             VLine(l, 0, 1);
             Put(l, contact, 1, 1, "X1");
         },
         "E1002", 1, 1},
        {"wire across a contact",
         [&](CLDData& l) {
             // The wire in row 1 runs from the rail to the line at column 1 and so joins both ends
             // of X0, whose state would no longer decide anything.
             Put(l, contact, 0, 0, "X0");
             Put(l, coil, 0, 1, "Y0");
             Put(l, line, 1, 0);
             VLine(l, 0, 1);
         },
         "E1004", 1, 0},
        {"contact cut off from the rail",
         [&](CLDData& l) {
             // X1 reaches the line at column 3 on its right, but nothing leads to its left end in
             // column 2.
             Put(l, contact, 0, 0, "X0");
             Put(l, coil, 0, 1, "Y0");
             VLine(l, 0, 3);
             Put(l, contact, 1, 2, "X1");
         },
         "E1003", 1, 2},
        {"bridge",
         [&](CLDData& l) {
             // X1 lies between two inner points. X0 leads from the rail to the first, and X3 and
             // X4 lead on from it; X2 leads to the second, and X5 leads on from that. Current
             // could pass X1 in both directions, so no nesting of series and parallel blocks
             // describes the network.
             Put(l, contact, 0, 0, "X2");
             Put(l, line, 0, 1);
             Put(l, contact, 0, 2, "X5");
             Put(l, coil, 0, 3, "Y0");
             Put(l, contact, 1, 0, "X0");
             Put(l, contact, 1, 1, "X1");
             Put(l, contact, 2, 1, "X3");
             Put(l, contact, 2, 2, "X4");
             VLine(l, 0, 2);
             VLine(l, 0, 3);
             VLine(l, 1, 3);
             VLine(l, 1, 1);
         },
         "E1001", -2, -2},
        {"contact without operand", [&](CLDData& l) { Put(l, contact, 0, 0); Put(l, coil, 0, 1, "Y0"); }, "E1015", 0, 0},
        {"vertical line below the network", [&](CLDData& l) { Put(l, contact, 0, 0, "X0"); Put(l, coil, 0, 1, "Y0"); VLine(l, 0, 1); },
         "E1010", 0, 1},
    };
    for (const Case& c : cases) {
        CLDData ladder;
        c.build(ladder);
        QVector<tagCmpLine> il;
        QVector<tagCmpMessage> messages;
        EXPECT_FALSE(conv.ToIL(ladder, Where(1), il, messages)) << c.what;
        ASSERT_EQ(messages.size(), 1) << c.what << ": " << Codes(messages).toStdString();
        EXPECT_EQ(messages[0].code, QString::fromLatin1(c.code)) << c.what;
        EXPECT_EQ(messages[0].locationKind, 0) << c.what;
        if (c.row != -2) {
            EXPECT_EQ(messages[0].a, c.row) << c.what;
            EXPECT_EQ(messages[0].b, c.col) << c.what;
        }
    }

    // A ladder drawn by hand, its coil not at the right edge.
    CLDData hand;
    Put(hand, contact, 0, 0, "X0");
    Put(hand, line, 0, 1);
    Put(hand, coil, 0, 2, "Y0");
    Put(hand, CLDElement::emCloseContact, 1, 0, "X1");
    // Three cells wide, the box covers columns 1 to 3 and ends further right than the coil above
    // it; its line is placed at its first cell, row 1, column 1.
    Put(hand, CLDElement::emAppInstruction, 1, 1, "MOV K1 D0", 3);
    QVector<tagCmpLine> il;
    QVector<tagCmpMessage> messages;
    ASSERT_TRUE(conv.ToIL(hand, Where(1), il, messages)) << Codes(messages).toStdString();
    EXPECT_EQ(Texts(il), (QStringList{"LD X0", "OUT Y0", "LDI X1", "MOV K1 D0"}));
    EXPECT_EQ(il[3].place.a, 1);
    EXPECT_EQ(il[3].place.b, 1);
}

// A ladder longer than 65 535 rows converts whole: its last rungs are networks like the first.
TEST(LadderConverter, RungsPastSixteenBitRowsAreConverted)
{
    Model m("NX40");
    ASSERT_TRUE(m.Ok());
    CLDData ladder;
    // 70,000 is beyond 65,535, the largest row 16 bits can hold. The last row, 69,999, would wrap
    // to 69,999 - 65,536 = 4,463.
    constexpr std::uint32_t kRows = 70000;
    for (std::uint32_t r = 0; r < kRows; ++r) {
        Put(ladder, CLDElement::emOpenContact, r, 0, QStringLiteral("X%1").arg(r % 8));
        Put(ladder, CLDElement::emCoil, r, 1, QStringLiteral("M%1").arg(r % 1000));
    }
    QVector<tagCmpLine> il;
    QVector<tagCmpMessage> messages;
    ASSERT_TRUE(CLadderConverter(m.tables).ToIL(ladder, Where(1), il, messages)) << Codes(messages).toStdString();
    // A contact and a coil per row make two lines each, 140,000 in all. The last coil is M999,
    // from 69,999 % 1000.
    ASSERT_EQ(il.size(), int(2 * kRows));
    EXPECT_EQ(il.last().text, QStringLiteral("OUT M%1").arg((kRows - 1) % 1000));
    EXPECT_EQ(il.last().place.a, int(kRows - 1)) << "the line names its rung";
}
