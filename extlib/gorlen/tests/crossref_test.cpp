// The cross reference: the entries of program lines, ladders and the configuration, and the file.
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/tests/canopenfixture.h"
#include "extlib/fieldbus/tests/startparam.h"
#include "extlib/gorlen/camsetting.h"
#include "extlib/gorlen/crossrefbuild.h"
#include "extlib/gorlen/crossrefconfig.h"
#include "extlib/gorlen/crossrefwriters.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/sfcdata.h"
#include "extlib/gorlen/tests/modelfixture.h"
#include "platform/core/archive.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace xreftest {

// An empty file takes the entries of every file. The names keep the array's order and its repeats,
// so the comparisons below check order and duplicates as well as membership.
QStringList Names(const CCrossRefData& x, const QString& file = {})
{
    QStringList out;
    for (const CCrossRefInfo& e : x.GetCrossRefArray())
        if (file.isEmpty() || e.GetFileName() == file)
            out << e.GetElemName();
    return out;
}

// The entries of one IL line of a program "P.IL".
QStringList LineEntries(const tagXrefEnv& env, const QString& line)
{
    CILData il;
    il.SetText(line);
    CCrossRefData x;
    // The index is new for each call, so the names returned come from this one line and from no
    // earlier build of "P.IL".
    g_BuildILCrossRef(env, &il, QStringLiteral("P.IL"), &x);
    return Names(x);
}

// Names count consecutive elements from the first one. The text is split at its first digit, so it
// must contain one: "SM100" gives the register "SM" and the start 100. The octal argument is a
// flag, not a base. With it set, "X10" is read as 8 and eight names run from X10 to X17, where
// decimal counting would end the same run at X17 but go on to X18 rather than X20.
QStringList Seq(const char* first, int count, int octal = 0)
{
    QStringList out;
    const QString s = QString::fromLatin1(first);
    const int split = int(s.indexOf(QRegularExpression(QStringLiteral("\\d"))));
    const QString reg = s.left(split);
    const int start = s.mid(split).toInt(nullptr, octal ? 8 : 10);
    for (int i = 0; i < count; ++i)
        out << reg + QString::number(start + i, octal ? 8 : 10);
    return out;
}

// Builds one ladder element and puts it into the map. Put receives nothing but the element, so the
// cell has to be set on it first. The returned pointer is the stored element, which lets a caller
// set further members afterwards, as the CALL block does with m_bFuncBlock.
LDElemPtr PutElem(CLDData& d, int type, std::uint32_t row, std::uint32_t col, const QString& text)
{
    LDElemPtr e = CLDData::CreateCorrespondElem(type);
    e->m_nRow = row;
    e->m_nCol = col;
    e->m_strText = text;
    // The element keeps the address of the ladder, so the ladder has to stay where it is while its
    // elements are used.
    e->m_pOwner = &d;
    d.m_mapElems.Put(e);
    return e;
}

// The environment handed to the builders holds pointers to the model's instructions and to the
// variable table. Both are members beside it and live as long as the test. Each test gets a
// fixture of its own, so a symbol added to gvt in one is not seen in another.
struct CrossRefBuild : ::testing::Test {
    ModelQueryers model{"NX40"};
    CGVTList gvt;
    tagXrefEnv env;
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null instruction table.
        ASSERT_TRUE(model.ins);
        env.pInstructions = model.ins;
        env.pGVT = &gvt;
    }
};

// Each line is indexed alone and its entries compared in order. An indexed operand gives the whole
// text, then the index register, then the base: D10Z1, Z1, D10. A bit group gives itself and four
// bits for each unit of K, so K4M0 adds M0 to M15. X is counted in octal, so K2X10 ends at X17.
TEST_F(CrossRefBuild, InstructionTextGivesItsEntries)
{
    // The width comes from the instruction and the element together: DMOV D100 covers two
    // registers, and DMOV C199 covers C199 and C200, but DMOV C200 covers one counter, because
    // counters from C200 hold 32 bits. Counts in K stretch operands: SFTR with K16 K4 takes four
    // bits from X0 and sixteen from M0. The queue operand of PUSH and FIFO is one longer than its
    // count, so K5 gives six registers.
    struct Case {
        const char* line;
        QStringList entries;
    } cases[] = {
        {"LD X0", {"X0"}},
        {"LD X0 // start", {"X0"}},
        {"MOV D10Z1 D20", {"D10Z1", "Z1", "D10", "D20"}},
        {"MOV Z3 D0", {"Z3", "D0"}},
        {"MOV K4M0 D0", QStringList{"K4M0"} + Seq("M0", 16) + QStringList{"D0"}},
        {"MOV K2X0 D0", QStringList{"K2X0"} + Seq("X0", 8, 1) + QStringList{"D0"}},
        {"MOV K2X10 D0", QStringList{"K2X10"} + Seq("X10", 8, 1) + QStringList{"D0"}},
        {"MOV K1SM100 D0", QStringList{"K1SM100"} + Seq("SM100", 4) + QStringList{"D0"}},
        {"DMOV D100 D200", {"D100", "D101", "D200", "D201"}},
        {"DMOV C200 D0", {"C200", "D0", "D1"}},
        {"DMOV C199 D0", {"C199", "C200", "D0", "D1"}},
        // A call: the subroutine by its name, each value passed as a bit operand of its own.
        {"CALL SBR_1", {"SBR_1"}},
        {"CALL SBR_1 X4 Y4", {"SBR_1", "X4", "Y4"}},
        {"CALLP \"SBR_2\" D0 K5 #speed K1M0", {"SBR_2", "D0", "K1M0", "M0", "M1", "M2", "M3"}},
        {"MOV D0", {}},                  // fewer words than operands
        {"MOV D0 D1 D2", {"D0", "D1"}},  // extra words dropped
        {"MOV K5 D0", {"D0"}},           // constants make no entry
        {"MOV  D0   D1", {"D0", "D1"}},  // runs of blanks separate words
        {"   LD\tX7", {"X7"}},           // indented, tab after the mnemonic
        {"BMOV D0 D100 K10", Seq("D0", 10) + Seq("D100", 10)},
        {"FMOV K0 D0 K5", Seq("D0", 5)},
        {"FMOV K0 D0 D5", {"D0", "D5"}},  // a count written as an element counts 1
        {"ZRST M0 M100", {"M0", "M100"}},
        {"CMP D0 D1 M0", {"D0", "D1", "M0", "M1", "M2"}},
        {"SFTR X0 M0 K16 K4", Seq("X0", 4, 1) + Seq("M0", 16)},
        {"PUSH D0 D10 K5", QStringList{"D0"} + Seq("D10", 6)},
        {"FIFO D0 D10 K5", Seq("D0", 6) + QStringList{"D10"}},
        {"TCMPP D0 D10 M0", Seq("D0", 3) + Seq("D10", 3) + QStringList{"M0"}},
        {"DCMPP D0 D10 M0", Seq("D0", 3) + Seq("D10", 3) + QStringList{"M0"}},
        {"BKCMP= D0 D10 M0 K2", Seq("D0", 2) + Seq("D10", 2) + Seq("M0", 2)},
        {"bmov D0 D100 K10", {"D0", "D100"}},                  // no rule in another case: each operand once
        {"FMOV K0 D0 K2000000000", Seq("D0", nMaxXrefRange)},  // a count beyond every area is bounded
    };
    // A mismatch does not stop the loop, and the message prints the instruction text, so one run
    // shows all the table rows that differ.
    for (const Case& c : cases)
        EXPECT_EQ(LineEntries(env, QString::fromLatin1(c.line)), c.entries) << c.line;
}

TEST_F(CrossRefBuild, InstructionListEntriesCarryLineContextAndPosition)
{
    CILData il;
    // The blank second line still counts as a row, which puts MOV on row 2. Columns count from the
    // start of the raw line, indentation included: in "  MOV D0 D0" the operands start at 6 and 9.
    il.SetText(QStringLiteral("LD X0\n\n  MOV D0 D0 // copy\nOUT Y0\nADD D100 K2 D100\nBMOV D7 D7 K1"));
    CCrossRefData x;
    g_BuildILCrossRef(env, &il, QStringLiteral("MAIN.IL"), &x);
    const auto& a = x.GetCrossRefArray();
    // An element written twice on a line has the place of each writing.
    ASSERT_EQ(a.size(), 8u);
    // The two D100 of ADD stand at columns 4 and 12, with the constant K2 between them making no
    // entry. BMOV takes its operands through a count rule, and with K1 each D7 still has to keep
    // its own column.
    struct Want {
        const char* name;
        const char* context;
        int row, col;
    } want[] = {{"X0", "LD", 0, 3},    {"D0", "MOV", 2, 6},      {"D0", "MOV", 2, 9},     {"Y0", "OUT", 3, 4},
                {"D100", "ADD", 4, 4}, {"D100", "ADD", 4, 12}, {"D7", "BMOV", 5, 5}, {"D7", "BMOV", 5, 8}};
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(a[i].GetElemName(), QLatin1String(want[i].name)) << i;
        EXPECT_EQ(a[i].GetConText(), QLatin1String(want[i].context)) << i;
        EXPECT_EQ(a[i].m_nRow, want[i].row) << i;
        EXPECT_EQ(a[i].m_nCol, want[i].col) << i;
        // A row of -1 for the chart marks an entry that lies in no SFC step or transition.
        EXPECT_EQ(a[i].m_nSFCRow, -1);
        EXPECT_EQ(a[i].GetFileName(), QLatin1String("MAIN.IL"));
    }
    // Building again replaces the program's entries and leaves the others.
    CCrossRefInfo other;
    // This entry belongs to another file and is added after the first build, so the rebuild has
    // something to keep. The old entries of MAIN.IL go and the new one is appended, which is why
    // M5 stands before X1.
    other.SetElemName(QStringLiteral("M5"));
    other.SetFileName(QStringLiteral("SBR.IL"));
    x.Add(other);
    il.SetText(QStringLiteral("LD X1"));
    g_BuildILCrossRef(env, &il, QStringLiteral("MAIN.IL"), &x);
    EXPECT_EQ(Names(x), (QStringList{"M5", "X1"}));
}

TEST_F(CrossRefBuild, SymbolsOfTheGlobalVariableTable)
{
    // Speed stands for D100. The table is filled before any build, as the builder reaches it
    // through env.pGVT.
    CGVTItem speed;
    speed.SetName(QStringLiteral("Speed"));
    speed.SetAddress(QStringLiteral("D100"));
    gvt.Add(speed);
    // Written as a symbol in a program of addresses: one entry of the symbol, counting the
    // double word's two registers.
    CILData il;
    // Unknown is not in the table and gives no entry, while the D2 beside it is still listed.
    il.SetText(QStringLiteral("DMOV Speed D0\nMOV Unknown D2"));
    CCrossRefData x;
    g_BuildILCrossRef(env, &il, QStringLiteral("P.IL"), &x);
    ASSERT_EQ(Names(x), (QStringList{"Speed", "D0", "D1", "D2"}));
    // The symbol is not spread into register names here, so its width has to be carried by the
    // count. Entries written as addresses show their width by their number instead.
    EXPECT_EQ(x.GetCrossRefArray()[0].m_nCount, 2);
    // A program written in symbols enters the addresses; positions are those of the text shown.
    il.SetAddressWay(1, nullptr, FALSE);
    // The text is set again after the switch to symbols, and the build under the same file name
    // replaces the entries of the first one.
    il.SetText(QStringLiteral("DMOV Speed D0"));
    g_BuildILCrossRef(env, &il, QStringLiteral("P.IL"), &x);
    EXPECT_EQ(Names(x), (QStringList{"D100", "D101", "D0", "D1"}));
    // Speed starts at column 5 of "DMOV Speed D0". The entry is named D100, but its column is
    // measured in the text with the symbol.
    EXPECT_EQ(x.GetCrossRefArray()[0].m_nCol, 5);
}

// Contacts and coils are entered with a drawing of their symbol as context, instructions with
// their mnemonic. All entries of one element share its cell, so the four registers of the BMOV are
// all at row 2, column 2.
TEST_F(CrossRefBuild, LadderElementsAtTheirCells)
{
    CLDData ld;
    PutElem(ld, CLDElement::emOpenContact, 0, 0, QStringLiteral("X0"));
    PutElem(ld, CLDElement::emCloseContact, 0, 1, QStringLiteral("M10"));
    PutElem(ld, CLDElement::emRiseContact, 0, 2, QStringLiteral("X1"));
    PutElem(ld, CLDElement::emCoil, 0, 3, QStringLiteral("Motor"));
    PutElem(ld, CLDElement::emCoil, 1, 3, QStringLiteral("T0 D5"));
    PutElem(ld, CLDElement::emAppInstruction, 2, 2, QStringLiteral("BMOV D0 D100 K2"));
    PutElem(ld, CLDElement::emCompareContact, 3, 0, QStringLiteral("LD>= D7 K5"));
    PutElem(ld, CLDElement::emHLine, 3, 1, QString());
    PutElem(ld, CLDElement::emAppInstruction, 4, 1, QStringLiteral("CALL SBR_1 X4 Y4"))->m_bFuncBlock = 1;
    CCrossRefData x;
    g_BuildLDCrossRef(env, &ld, QStringLiteral("MAIN.LD"), &x);
    // Nine elements give fourteen entries. The horizontal line gives none, and neither does the
    // constant K5 of the comparison. The coil "T0 D5" gives two, both with the coil's context.
    struct Want {
        const char* name;
        const char* context;
        int row, col;
    } want[] = {{"X0", "-| |-", 0, 0},  {"M10", "-|/|-", 0, 1}, {"X1", "-|\u2191|-", 0, 2}, {"Motor", "-( )-", 0, 3},
                {"T0", "-( )-", 1, 3},  {"D5", "-( )-", 1, 3},  {"D0", "BMOV", 2, 2},       {"D1", "BMOV", 2, 2},
                {"D100", "BMOV", 2, 2}, {"D101", "BMOV", 2, 2}, {"D7", "LD>=", 3, 0},       {"SBR_1", "CALL", 4, 1},
                {"X4", "CALL", 4, 1},   {"Y4", "CALL", 4, 1}};
    const auto& a = x.GetCrossRefArray();
    ASSERT_EQ(a.size(), std::size(want));
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].GetElemName(), QString::fromUtf8(want[i].name)) << i;
        // The rising contact's context holds an arrow that Latin-1 cannot express, so these texts
        // are read as UTF-8.
        EXPECT_EQ(a[i].GetConText(), QString::fromUtf8(want[i].context)) << i;
        EXPECT_EQ(a[i].m_nRow, want[i].row) << i;
        EXPECT_EQ(a[i].m_nCol, want[i].col) << i;
        // The count stays 0 for addresses, and also for Motor, which is not in this test's
        // variable table.
        EXPECT_EQ(a[i].m_nCount, 0) << i;
    }
    // The inner ladder of an SFC step: the step's own entry first, nothing of the program removed.
    tagXrefSFCElem step{QStringLiteral("S20"), 2, 0, true};
    // The step is named S20 and stands at chart row 2, column 0. Passing it changes the build:
    // entries are added to those of MAIN.LD, where a build without a step replaces them. Otherwise
    // each inner ladder of a chart would wipe out the ones before it.
    CLDData inner;
    PutElem(inner, CLDElement::emOpenContact, 0, 5, QStringLiteral("X3"));
    g_BuildLDCrossRef(env, &inner, QStringLiteral("MAIN.LD"), &x, &step);
    const auto& b = x.GetCrossRefArray();
    ASSERT_EQ(b.size(), std::size(want) + 2);
    EXPECT_EQ(b[b.size() - 2].GetElemName(), QLatin1String("S20"));
    // The step's own entry has no cell in any ladder, so its row is -1. The contact after it has
    // both a ladder cell and the chart cell of the step.
    EXPECT_EQ(b[b.size() - 2].m_nRow, -1);
    EXPECT_EQ(b.back().GetSFCName(), QLatin1String("S20"));
    EXPECT_EQ(b.back().m_nSFCRow, 2);
    EXPECT_EQ(b.back().m_nCol, 5);
}

TEST_F(CrossRefBuild, ChartStepsTransitionsAndJumps)
{
    CSFCData chart;
    // Creates a chart element and stores it under the key the element derives for itself. The
    // pointer is returned so that a caller can fill the inner ladder of a step or transition.
    auto put = [&](int type, std::uint32_t row, std::uint32_t col, const QString& text) {
        const tagCoordinate cell(row, col);
        SFCElemPtr e = CSFCElemBase::CreateElem(type, &cell, &text);
        chart.GetSFCMap().SetAt(e->GetItemKey(), e);
        return e;
    };
    SFCElemPtr s0 = put(CSFCElemBase::emInitialStep, 0, 0, QStringLiteral("S0"));
    PutElem(*s0->GetLDData(), CLDElement::emCoil, 0, 9, QStringLiteral("Y0"));
    SFCElemPtr t = put(CSFCElemBase::emTransition, 1, 0, QString());
    PutElem(*t->GetLDData(), CLDElement::emOpenContact, 0, 0, QStringLiteral("X1"));
    put(CSFCElemBase::emLine, 2, 0, QString());
    put(CSFCElemBase::emJump, 3, 0, QStringLiteral("S0"));
    CCrossRefData x;
    // A chart written before keeps no stale entry.
    g_AddElemRef(QStringLiteral("D0"), QStringLiteral("CHART.SFC"), QString(), nullptr, 0, 0, &x);
    // The D0 entered beforehand under CHART.SFC has to be gone afterwards, although the steps
    // inside are indexed without removing anything. The clearing is therefore done once for the
    // whole chart.
    g_BuildSFCCrossRef(env, &chart, QStringLiteral("CHART.SFC"), &x);
    // A step enters its name and then its ladder. A transition has no name of its own, so X1
    // carries an empty SFC name and is found by chart row 1. The line at row 2 gives nothing. The
    // jump enters its target S0 with the jump's own row 3, not the row of the step it leads to.
    struct Want {
        const char* name;
        const char* sfcName;
        int row, col, sfcRow;
    } want[] = {{"S0", "S0", -1, -1, 0}, {"Y0", "S0", 0, 9, 0}, {"X1", "", 0, 0, 1}, {"S0", "S0", -1, -1, 3}};
    const auto& a = x.GetCrossRefArray();
    ASSERT_EQ(a.size(), std::size(want));
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].GetElemName(), QString::fromUtf8(want[i].name)) << i;
        EXPECT_EQ(a[i].GetSFCName(), QString::fromUtf8(want[i].sfcName)) << i;
        EXPECT_EQ(a[i].m_nRow, want[i].row) << i;
        EXPECT_EQ(a[i].m_nCol, want[i].col) << i;
        EXPECT_EQ(a[i].m_nSFCRow, want[i].sfcRow) << i;
        EXPECT_EQ(a[i].m_nSFCCol, 0) << i;
    }
}

TEST(CrossRefConfig, ModbusLinksAndModulesUnderTheirPseudoFiles)
{
    CDataManageCenter dc;
    dc.ResetSysBlock();
    tagSysBlockInfo* info = dc.GetSysBlockInfoPtr();
    ASSERT_TRUE(info);
    CMODLINKItem row;
    // The trigger 10 becomes M10. Function 3 counts its length in registers, so length 4 from
    // buffer 100 gives D100 to D103.
    row.nMode = 1;
    row.wTrigger = 10;
    row.nFunction = 3;
    row.wLength = 4;
    row.wBuffer = 100;
    info->m_linkTables[tagSysBlockInfo::emLinkCom1].Add(row);
    info->m_linkTables[tagSysBlockInfo::emLinkCom1].Add(std::nullopt);  // a blank row
    CMODLINKItem bits = row;
    // Function 1 counts its length in bits: 20 bits need two 16-bit registers. The top bit of the
    // buffer selects R in place of D, so 0x8000 + 5 gives R5 and R6.
    bits.nFunction = 1;
    bits.wLength = 20;
    bits.wBuffer = 0x8000 + 5;
    info->m_linkTables[tagSysBlockInfo::emLinkCom2].Add(bits);
    info->m_linkTables[tagSysBlockInfo::emLinkTcp0 + 2].Add(row);
    info->SetU16(574 + 2 * 2, 1);
    CCrossRefData x;
    g_BuildConfigCrossRef(&dc, &x);
    // Neither COM2 nor Modbus TCP without the model's capability.
    EXPECT_EQ(Names(x), (QStringList{"M10", "D100", "D101", "D102", "D103"}));
    for (const CCrossRefInfo& e : x.GetCrossRefArray()) {
        EXPECT_EQ(e.GetFileName(), xref::kFileModbus);
        EXPECT_EQ(e.GetConText(), QLatin1String("COM1"));
        // Configuration entries belong to no program cell, so they report no position.
        EXPECT_FALSE(e.HasPosition());
    }
    dc.SetCapability(QStringLiteral("SelfHasCom2"), 1);
    dc.SetCapability(QStringLiteral("EthernetSurport"), 1);
    g_BuildConfigCrossRef(&dc, &x);
    // M10 appears twice because COM1 and COM2 each have a row with that trigger. The COM1 entries
    // are not doubled by the second build, since it replaces the entries of its own pseudo files.
    EXPECT_EQ(Names(x, xref::kFileModbus), (QStringList{"M10", "D100", "D101", "D102", "D103", "M10", "R5", "R6"}));
    EXPECT_EQ(Names(x, xref::kFileEthernet), (QStringList{"M10", "D100", "D101", "D102", "D103"}));
    EXPECT_EQ(x.GetCrossRefArray().back().GetConText(), QLatin1String("NodeID:3"));

    // A thermocouple module without a cold-junction register and an analogue output module.
    auto item = [](QByteArray& rec, int offset, quint16 moduleReg, qint16 value, bool set) {
        // Writes one item of a module record: the module register and then the signed value, each
        // with the low byte first, and at offset 5 the byte that tells whether the item is set.
        // The byte at offset 4 is left as it is. The record must already reach past offset + 5.
        rec[offset] = char(moduleReg & 0xFF);
        rec[offset + 1] = char(moduleReg >> 8);
        rec[offset + 2] = char(value & 0xFF);
        rec[offset + 3] = char((value >> 8) & 0xFF);
        rec[offset + 5] = char(set ? 1 : 0);
    };
    SpecModal tc;
    tc.m_strName = QStringLiteral("NX-4TC");
    tc.SetType(3);
    // Of these three items one is entered. D200 is set and has a module register. The next has its
    // set byte at 0, and the last is set but has 65535 as its module register, so 201 and 202 stay
    // out.
    item(tc.m_entry, 22, 31, 200, true);
    item(tc.m_entry, 28, 30, 201, false);
    item(tc.m_entry, 40, 65535, 202, true);
    QByteArray ch(SpecModal::nChannelBytes, 0);
    item(ch, 20, 10, 210, true);
    item(ch, 26, 40, 211, true);
    tc.m_channels = {ch};
    SpecModal da;
    da.m_strName = QStringLiteral("NX-2DA");
    da.SetType(1);
    // The same two channel offsets as in the thermocouple module, but here the item at 20 is not
    // entered and D300 stays out. Which items count depends on the module's type.
    QByteArray out(SpecModal::nChannelBytes, 0);
    item(out, 20, 10, 300, true);
    item(out, 26, 40, 301, true);
    da.m_channels = {out};
    info->m_specModals = {{0, tc}, {1, da}};
    // Modules have a builder of their own, which adds to the index without touching the Modbus and
    // Ethernet entries already there.
    g_BuildModuleCrossRef(&info->m_specModals, xref::kFileModules, &x);
    EXPECT_EQ(Names(x, xref::kFileModules), (QStringList{"D200", "D210", "D211", "D301"}));
    EXPECT_EQ(x.GetCrossRefArray().back().GetConText(), QLatin1String("NX-2DA"));
    // The project save's builder leaves the modules' entries alone.
    g_BuildConfigCrossRef(&dc, &x);
    EXPECT_EQ(Names(x, xref::kFileModules).size(), 4);
}

TEST(CrossRefData, FileKeepsEntriesAndRefusesDamage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CrossRefTbl.CRS"));
    CCrossRefData x;
    // The three entries cover the cases the file has to keep apart: two programs' worth of file
    // names with one shared, an SFC name on entry 1, and no position on entry 2.
    for (int i = 0; i < 3; ++i) {
        CCrossRefInfo e;
        e.SetElemName(QStringLiteral("D%1").arg(i));
        e.SetFileName(i < 2 ? QStringLiteral("MAIN.LD") : QStringLiteral("MODBUS"));
        e.SetConText(QStringLiteral("MOV"));
        e.SetSFCName(i == 1 ? QStringLiteral("S20") : QString());
        e.m_nRow = i == 2 ? nXrefNoPosition : i;
        e.m_nCol = 3;
        e.m_nCount = i;
        x.Add(e);
    }
    // SBR.IL has no entries at all, so the protected mark has to be written and read back
    // independently of them.
    x.CryptChange(QStringLiteral("SBR.IL"), 1);
    ASSERT_TRUE(x.SaveFile(path));
    CCrossRefData back;
    ASSERT_TRUE(back.OpenFile(path));
    EXPECT_EQ(back, x);
    EXPECT_TRUE(back.IsCrypted(QStringLiteral("SBR.IL")));
    EXPECT_EQ(back.GetEntryCount(QStringLiteral("MAIN.LD")), 2);

    // Every cut of the payload and a count beyond the data is refused; the data stays.
    const QByteArray payload = x.Payload();
    // The data in back was loaded before the loop and must survive every refusal. A reader that
    // changed it while still parsing would fail the comparison further down.
    for (qsizetype n = 1; n < payload.size(); ++n)
        EXPECT_FALSE(back.SetPayload(payload.left(n))) << n;
    QByteArray bigCount;
    {
        // The block ends the archive's life before the bytes are handed to SetPayload.
        CArchive ar(&bigCount);
        ar.Write("XREF", 4);
        ar << quint16(1);
        ar.WriteCount(1);
        ar << QStringLiteral("MAIN.LD");
        ar.WriteCount(1);
        ar << QStringLiteral("MOV");
        // The count announces 16,777,215 entries and nothing follows, so it must be refused rather
        // than trusted as a size.
        ar.WriteCount(0x00FFFFFF);
    }
    EXPECT_FALSE(back.SetPayload(bigCount));
    EXPECT_EQ(back, x);

    // The form earlier builds wrote: protected programs, no entries.
    QByteArray earlier;
    {
        CArchive ar(&earlier);
        ar.WriteCount(1);
        ar << QStringLiteral("SBR_2.LD") << qint32(1) << quint32(0);
    }
    // This form starts directly with a count and has no "XREF" mark. Loading it replaces
    // everything, so the entries read before are gone, not merged.
    ASSERT_TRUE(back.SetPayload(earlier));
    EXPECT_TRUE(back.GetCrossRefArray().empty());
    EXPECT_TRUE(back.IsCrypted(QStringLiteral("SBR_2.LD")));

    // An entry whose element and SFC names are empty texts in their longest and shortest forms:
    // written again in the usual form, it is shorter, and what was written reads back.
    const QByteArray shortest = QByteArray::fromBase64(
        "WFJFRgEAAQD//v8ETQBBAEkATgABAP/+/wABAP/+/////wAAAAAAAAAAAAAAAAAEAAAAAAJYAAEAAP8r/wD4/////wAA");
    CCrossRefData read;
    ASSERT_TRUE(read.SetPayload(shortest));
    ASSERT_EQ(read.GetCrossRefArray().size(), 1u);
    EXPECT_EQ(read.GetCrossRefArray()[0].GetFileName(), QLatin1String("MAIN"));
    CCrossRefData again;
    // The bytes written differ from the bytes read, so the test compares the two parsed objects
    // instead of the payloads.
    ASSERT_TRUE(again.SetPayload(read.Payload()));
    EXPECT_EQ(again, read);
}

TEST(CrossRefData, ElementListMapsRowsAndSymbols)
{
    CCrossRefData x;
    // Eight names go in and six come out: K4M0 and the constant K5 are not elements of a register
    // row.
    for (const char* n : {"D123", "X17", "SM100", "D10Z1", "K4M0", "Speed", "K5", "D100.3"}) {
        CCrossRefInfo e;
        e.SetElemName(QString::fromLatin1(n));
        e.m_nCount = QLatin1String(n) == QLatin1String("Speed") ? 2 : 0;
        x.Add(e);
    }
    const auto& list = x.GetElemList();
    // The label is the first element of the row the element is shown in, and the offset its place
    // there. D rows hold ten, so D123 is place 3 of D120. X rows hold eight and are octal: X17 is
    // number 15, place 7 of X10. An index register or bit suffix is dropped, so D10Z1 counts as
    // D10 and D100.3 as D100. A symbol has no kind or row, and its offset carries the count, here
    // 2.
    struct Want {
        const char* name;
        const char* kind;
        const char* label;
        quint32 number;
        int offset;
    } want[] = {{"D123", "D", "D120", 123, 3}, {"X17", "X", "X10", 15, 7}, {"SM100", "SM", "SM100", 100, 0},
                {"D10Z1", "D", "D10", 10, 0},  {"Speed", "", "", 0, 2},    {"D100.3", "D", "D100", 100, 0}};
    ASSERT_EQ(list.size(), std::size(want));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].strName, QLatin1String(want[i].name));
        EXPECT_EQ(list[i].strKind, QLatin1String(want[i].kind)) << i;
        EXPECT_EQ(list[i].strRowLabel, QLatin1String(want[i].label)) << i;
        EXPECT_EQ(list[i].nNumber, want[i].number) << i;
        EXPECT_EQ(list[i].nOffset, want[i].offset) << i;
    }
}

// The data keeps each text once and numbers it by first use, so two cross references of the same
// entries may number their texts differently: comparisons, the file form and rebuilds must only
// ever see the texts.
CCrossRefInfo XrefEntry(const QString& elem, const QString& file, const QString& context, int row)
{
    // The count and the SFC members keep their defaults, which the hand-written file form below
    // relies on: 0 for the count and -1 for both chart coordinates.
    CCrossRefInfo e;
    e.SetElemName(elem);
    e.SetFileName(file);
    e.SetConText(context);
    e.m_nRow = row;
    e.m_nCol = 0;
    return e;
}

TEST(CrossRefData, TextsNumberedApartCompareAndWriteAlike)
{
    CCrossRefData a, b;
    a.Add(XrefEntry(QStringLiteral("D0"), QStringLiteral("A.IL"), QStringLiteral("MOV"), 0));
    // MOV is an element, a file and a context here, and A.IL a file and a context, so any mix-up
    // between the roles of a shared text would show.
    a.Add(XrefEntry(QStringLiteral("MOV"), QStringLiteral("MOV"), QStringLiteral("A.IL"), 1));
    // b meets the same texts in another order first.
    b.Add(XrefEntry(QStringLiteral("MOV"), QStringLiteral("MOV"), QStringLiteral("A.IL"), 1));
    // Clearing the entries and then adding and deleting B.IL leaves b with the same entries as a,
    // but reached by another path and with texts a has never held.
    b.FreeCrossRefInfo();
    b.Add(XrefEntry(QStringLiteral("X9"), QStringLiteral("B.IL"), QStringLiteral("LD"), 0));
    b.DelFromCrossRefTbl(QStringLiteral("B.IL"));
    b.Add(XrefEntry(QStringLiteral("D0"), QStringLiteral("A.IL"), QStringLiteral("MOV"), 0));
    b.Add(XrefEntry(QStringLiteral("MOV"), QStringLiteral("MOV"), QStringLiteral("A.IL"), 1));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Payload(), b.Payload());
    b.Add(XrefEntry(QStringLiteral("D1"), QStringLiteral("A.IL"), QStringLiteral("MOV"), 2));
    EXPECT_FALSE(a == b);

    // The file form as documented: file and context tables in first-use order (a text that is
    // both a file and a context is in both), element and SFC names with each entry.
    QByteArray want;
    {
        // The expected bytes are written by hand, so a change to the file form fails here even if
        // writer and reader change together.
        CArchive ar(&want);
        ar.Write("XREF", 4);
        ar << quint16(1);
        ar.WriteCount(2);
        ar << QStringLiteral("A.IL") << QStringLiteral("MOV");
        ar.WriteCount(2);
        ar << QStringLiteral("MOV") << QStringLiteral("A.IL");
        ar.WriteCount(2);
        // After the element name come the indexes into the file and context tables. D0 has 0 and
        // 0, for A.IL and MOV. The second entry has 1 and 1, for MOV and A.IL, as the two tables
        // list the same texts in opposite order.
        ar << QStringLiteral("D0") << quint32(0) << quint32(0) << QString();
        ar << qint32(0) << qint32(0) << qint32(0) << qint32(-1) << qint32(-1);
        ar << QStringLiteral("MOV") << quint32(1) << quint32(1) << QString();
        ar << qint32(0) << qint32(1) << qint32(0) << qint32(-1) << qint32(-1);
        ar.WriteCount(0);
    }
    EXPECT_EQ(a.Payload(), want);
    CCrossRefData back;
    ASSERT_TRUE(back.SetPayload(want));
    EXPECT_EQ(back, a);
    EXPECT_EQ(back.GetEntryCount(QStringLiteral("MOV")), 1);
    // D0 is a known text, but only as an element. Entries are counted by file name, so the result
    // is 0.
    EXPECT_EQ(back.GetEntryCount(QStringLiteral("D0")), 0);
}

TEST(CrossRefData, RebuildsOverManyNamesKeepEveryText)
{
    // Programs rebuilt again and again with new names: the names no entry uses any more are
    // dropped on the way, the others keep their texts, counts and renames.
    CCrossRefData x;
    x.Add(XrefEntry(QStringLiteral("Y0"), QStringLiteral("KEEP.LD"), QStringLiteral("-( )-"), 7));
    // Each round removes the 3000 entries of the round before and adds 3000 new names. Of the
    // 18000 names used, the last round leaves D15000 to D17999.
    for (int round = 0; round < 6; ++round) {
        x.DelFromCrossRefTbl(QStringLiteral("SBR.IL"));
        for (int i = 0; i < 3000; ++i)
            x.Add(XrefEntry(QStringLiteral("D%1").arg(round * 3000 + i), QStringLiteral("SBR.IL"), QStringLiteral("MOV"), i));
    }
    // The new name already belongs to another file, so the rename joins the two: 3000 entries and
    // the one of KEEP.LD make 3001. The order of the entries does not change.
    x.ChangeFileName(QStringLiteral("SBR.IL"), QStringLiteral("KEEP.LD"));
    EXPECT_EQ(x.GetEntryCount(QStringLiteral("KEEP.LD")), 3001);
    EXPECT_EQ(x.GetEntryCount(QStringLiteral("SBR.IL")), 0);
    const auto entries = x.GetCrossRefArray();
    EXPECT_EQ(entries.front().GetElemName(), QStringLiteral("Y0"));
    EXPECT_EQ(entries.front().m_nRow, 7);
    EXPECT_EQ(entries[1].GetElemName(), QStringLiteral("D15000"));
    EXPECT_EQ(entries.back().GetElemName(), QStringLiteral("D17999"));
    EXPECT_EQ(entries.back().GetConText(), QStringLiteral("MOV"));
    CCrossRefData back;
    ASSERT_TRUE(back.SetPayload(x.Payload()));
    EXPECT_EQ(back, x);
}

// The entry list keeps its first entries in one place and the rest in large blocks: every
// entry stays where it was through growth, removal, truncation over both parts, copy and move.
TEST(CrossRefData, EntryListAcrossItsFirstPartAndItsBlocks)
{
    // Large enough to fill the first part and two whole blocks and to start a third with five
    // entries. The row of each entry is its index, so a misplaced entry can be recognised.
    const size_t n = CXrefEntryList::nFirst + 2 * CXrefEntryList::nChunk + 5;
    CXrefEntryList list;
    for (size_t i = 0; i < n; ++i) {
        tagXrefEntry e;
        e.nRow = std::int32_t(i);
        list.push_back(e);
    }
    // The size is compared before the entries, so the loop does not read past the end of a list
    // that is too short. rowOf gives the row expected at an index, and the first difference is
    // reported with its place.
    const auto rowsAre = [](const CXrefEntryList& l, size_t count, auto rowOf) {
        if (l.size() != count)
            return testing::AssertionFailure() << "size " << l.size() << " for " << count;
        for (size_t i = 0; i < count; ++i)
            if (l[i].nRow != rowOf(i))
                return testing::AssertionFailure() << "entry " << i << " holds " << l[i].nRow;
        return testing::AssertionSuccess();
    };
    EXPECT_TRUE(rowsAre(list, n, [](size_t i) { return std::int32_t(i); }));
    // Every odd entry removed: the even ones close up over the boundaries (into the first block).
    list.erase_if([](const tagXrefEntry& e) { return e.nRow % 2 != 0; });
    EXPECT_TRUE(rowsAre(list, (n + 1) / 2, [](size_t i) { return std::int32_t(2 * i); }));
    // Taken before the truncations, so that the check on the copy further down also proves that it
    // shares no storage with the list.
    const CXrefEntryList copy = list;
    // The sizes fall from the middle of a block to one entry in it, then to exactly the first part
    // and into that part. They have to stay in falling order, as truncation only shortens, and the
    // first must not exceed the (n + 1) / 2 entries left.
    for (const size_t keep : {CXrefEntryList::nFirst + CXrefEntryList::nChunk / 2 + 1, CXrefEntryList::nFirst + 1,
                              CXrefEntryList::nFirst, size_t(3)}) {
        list.truncate(keep);
        ASSERT_TRUE(rowsAre(list, keep, [](size_t i) { return std::int32_t(2 * i); })) << keep;
    }
    // Growing again after a truncation writes past the kept entries only.
    for (size_t i = 0; i < CXrefEntryList::nFirst + 10; ++i) {
        tagXrefEntry e;
        e.nRow = -1;
        list.push_back(e);
    }
    // Three entries were kept and nFirst + 10 added, which makes nFirst + 13 and crosses into the
    // blocks again.
    EXPECT_TRUE(rowsAre(list, CXrefEntryList::nFirst + 13, [](size_t i) { return i < 3 ? std::int32_t(2 * i) : -1; }));
    EXPECT_TRUE(rowsAre(copy, (n + 1) / 2, [](size_t i) { return std::int32_t(2 * i); }));
    CXrefEntryList moved = std::move(list);
    EXPECT_EQ(moved.size(), CXrefEntryList::nFirst + 13);
    // The list must be empty after the move and still usable, since the next step assigns to it.
    EXPECT_TRUE(list.empty());
    list = copy;
    EXPECT_TRUE(rowsAre(list, (n + 1) / 2, [](size_t i) { return std::int32_t(2 * i); }));
}

TEST(CrossRefData, DistinctElementsOnceEachSymbolPerCount)
{
    CCrossRefData x;
    for (const char* n : {"D5", "Speed", "D5", "K5", "Speed", "X7", "D5"}) {
        CCrossRefInfo e;
        e.SetElemName(QString::fromLatin1(n));
        // Four entries are present when the fifth name is added, so the second Speed gets 3 and
        // all the others 2.
        e.m_nCount = x.GetCrossRefArray().size() == 4 ? 3 : 2;  // the second "Speed" covers three
        x.Add(e);
    }
    QStringList names;
    QList<int> offsets;
    for (const tagCrossRefElem& rec : x.GetDistinctElems()) {
        names << rec.strName;
        offsets << rec.nOffset;
    }
    // Addresses are listed once in the order of first use, whatever their count. Speed appears
    // twice because its counts differ, and each record shows its count as offset, while D5 and X7
    // show their place in the row.
    EXPECT_EQ(names, (QStringList{"D5", "Speed", "Speed", "X7"}));
    EXPECT_EQ(offsets, (QList<int>{5, 2, 3, 7}));
    // The full list keeps the repeats: seven names less the constant K5.
    EXPECT_EQ(x.GetElemList().size(), 6u);
}

// What an instruction writes, as the pulse envelope's table asks before it takes a block of
// registers: destinations and in-out operands with the size their type and count give them; read
// operands, calls and contacts write nothing.
TEST_F(CrossRefBuild, TheElementsAnInstructionWritesAndThePlacesThatWriteABlock)
{
    // The width rules are those of the index: DMOV to D99 also writes D100, and CMP writes three
    // bits. A count given as a register, as in FMOV K0 D100 D5, counts as one. An unknown mnemonic
    // has no operand description and gives an empty list.
    const struct {
        const char* line;
        QStringList written;
    } cases[] = {
        {"MOV K1 D100", {"D100"}},
        {"MOV D100 D0", {"D0"}},
        {"MOV K1 D100 // table", {"D100"}},
        {"DMOV K1 D99", {"D99", "D100"}},
        {"BMOV D0 D100 K3", Seq("D100", 3)},
        {"FMOV K0 D100 D5", {"D100"}},
        {"CMP D100 K1 M0", Seq("M0", 3)},
        {"LD X0", {}},
        {"CALL SBR_1 D100", {}},
        {"NOSUCH D100", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g_WrittenElements(env, QString::fromLatin1(c.line)), c.written) << c.line;

    CILData il;
    // The block runs from D100 to D108, both included: the write to D108 is a place and the one to
    // D109 is not. DMOV to D99 reaches the block with its second register, and MOV D100 D0 only
    // reads it.
    il.SetText(QStringLiteral("LD SM0\nMOV D100 D0\nMOV K1 D108\nDMOV K1 D99\nMOV K1 D109"));
    CLDData ld;
    PutElem(ld, CLDElement::emOpenContact, 0, 0, QStringLiteral("D100.0"));
    PutElem(ld, CLDElement::emCoil, 0, 3, QStringLiteral("Y0"));
    // Six registers from D95 end at D100, so this block move just touches the first register asked
    // for. The contact on D100.0 reads and is not a place.
    PutElem(ld, CLDElement::emAppInstruction, 1, 2, QStringLiteral("BMOV D0 D95 K6"));
    CCrossRefData config;
    g_AddConfigRef(QStringLiteral("D104"), xref::kFileModbus, QStringLiteral("COM1"), &config);
    g_AddConfigRef(QStringLiteral("D200"), xref::kFileModbus, QStringLiteral("COM1"), &config);
    CElementWriters writers(env, QStringLiteral("D"), 100, 108);
    writers.AddProgram(QStringLiteral("SBR_2"), il);
    writers.AddProgram(QStringLiteral("MAIN"), ld);
    writers.AddConfiguration(config);
    // The places come in the order the sources were added. Lines and cells are shown counted from
    // 1, so line index 2 appears as (3) and the cell at row 1, column 2 as (2,3).
    EXPECT_EQ(writers.Places(), (QStringList{"SBR_2(3): MOV K1 D108", "SBR_2(4): DMOV K1 D99", "MAIN(2,3): BMOV D0 D95 K6",
                                             "MODBUS: COM1"}));
}

}  // namespace xreftest

TEST(CrossRefConfig, CamSwitchElementsAndTheirMirror)
{
    CDataManageCenter dc;
    dc.ResetSysBlock();
    tagSysBlockInfo* info = dc.GetSysBlockInfoPtr();
    tagCamSettings cams;
    tagCamSwitchSet& set = cams.m_CamSettings[1].m_CamSwitch;
    // The literal 017 is octal, that is 15, and the entry reads Y17 because Y is numbered in octal
    // too.
    set.lstSwitches = {{50, emSwitchElemM, 10, emSwitchOn, 2, 0}, {60, emSwitchElemY, 017, emSwitchOff, 2, 0}};
    set.nSyncToElem = 1;
    set.nSyncStartD = 100;
    // The system block holds the settings in written form, so a later change to cams has no effect
    // until Write is called again.
    info->m_cams = cams.Write();
    CCrossRefData x;
    g_BuildConfigCrossRef(&dc, &x);
    EXPECT_TRUE(xreftest::Names(x, xref::kFileCam).isEmpty());  // a model without cams
    dc.SetCapability(QStringLiteral("CamNumSupport"), 4);
    g_BuildConfigCrossRef(&dc, &x);
    QStringList want = {"M10", "Y17"};
    // The mirror takes six registers for each switch: two switches from D100 fill D100 to D111.
    for (int d = 100; d < 112; ++d)
        want << QStringLiteral("D%1").arg(d);
    EXPECT_EQ(xreftest::Names(x, xref::kFileCam), want);
    EXPECT_EQ(x.GetCrossRefArray().back().GetConText(), QLatin1String("Cam2")) << "cams are counted from 1";

    // The models with eight older records: their switch tables and mirrors.
    tagCamSwitchSet& old = cams.m_OldCamSettings[0].m_CamSwitch;
    old.lstSwitches = {{10, emSwitchElemM, 5, emSwitchOn, 0, 0}, {20, emSwitchElemY, 010, emSwitchOff, 0, 0},
                       {30, emSwitchElemM, 6, emSwitchInv, 0, 0}};
    // Three switches at six registers each give eighteen, D2000 to D2017.
    old.nSyncToElem = 1;
    old.nSyncStartD = 2000;
    cams.m_OldCamSettings[7].m_CamSwitch.lstSwitches = {{10, emSwitchElemY, 7, emSwitchOn, 0, 0}};
    info->m_cams = cams.Write();
    // With this capability the older records are read in place of the newer ones. The M10 and Y17
    // set above are still stored but no longer entered.
    dc.SetCapability(QStringLiteral("CamModelSuppert"), 1);
    dc.SetCapability(QStringLiteral("CamNumSupport"), 8);
    g_BuildConfigCrossRef(&dc, &x);
    want = QStringList{"M5", "Y10", "M6"};
    for (int d = 2000; d < 2018; ++d)
        want << QStringLiteral("D%1").arg(d);
    // Each cam is finished before the next: its switches, then its mirror. The eighth record has
    // no mirror, so it adds just Y7.
    EXPECT_EQ(xreftest::Names(x, xref::kFileCam), want + QStringList{"Y7"});
    EXPECT_EQ(x.GetCrossRefArray().front().GetConText(), QLatin1String("Cam1"));
    EXPECT_EQ(x.GetCrossRefArray().back().GetConText(), QLatin1String("Cam8"));
}

TEST(CrossRefConfig, EtherCATMappingsUnderTheirSlave)
{
    CDataManageCenter dc;
    dc.ResetSysBlock();
    auto entry = [](std::uint8_t bits, std::uint16_t type, std::uint16_t no) { return EcatEntry(0x7000, 0, bits, type, no); };
    auto pdo = [](std::vector<tagStartParam> entries, bool assigned = true) { return EcatPdo(0, std::move(entries), assigned); };
    tagEtherCATSlave first, second;
    first.m_strNodeName = QStringLiteral("QS200");
    second.m_strNodeName = QStringLiteral("QB16");
    // Eight bits from X 010, which is octal, give X10 to X17. The axis mapping names no element,
    // and the second PDO is not assigned, so D900 is not entered.
    first.m_arrInputPdo = {pdo({entry(8, emMapX, 010), entry(16, emMapAxis + 1, 3)}), pdo({entry(16, emMapD, 900)}, false)};
    // The registers follow from the bit length: 32 bits take D1000 and D1001, and 64 bits take R5
    // to R8. The entry without a mapping adds nothing.
    first.m_arrOutputPdo = {pdo({entry(32, emMapD, 1000), entry(0, emMapNone, 0), entry(64, emMapR, 5)})};
    // For bit elements each bit is an entry, so two bits from M20 give M20 and M21. For registers
    // the length is rounded up, so the eight bits on W7 still take one.
    second.m_arrOutputPdo = {pdo({entry(1, emMapY, 017), entry(8, emMapW, 7), entry(2, emMapM, 20), entry(1, emMapS, 3)})};
    dc.GetSysBlockInfoPtr()->m_ethercat.m_arrSlave = {first, second};
    CCrossRefData x;
    g_BuildConfigCrossRef(&dc, &x);
    EXPECT_TRUE(xreftest::Names(x, xref::kFileEtherCAT).isEmpty()) << "a model without motion";

    dc.SetCapability(QStringLiteral("MotionSupport"), 1);
    g_BuildConfigCrossRef(&dc, &x);
    const QStringList first8 = {"X10", "X11", "X12", "X13", "X14", "X15", "X16", "X17"};
    const QStringList rest = {"D1000", "D1001", "R5", "R6", "R7", "R8", "Y17", "W7", "M20", "M21", "S3"};
    EXPECT_EQ(xreftest::Names(x, xref::kFileEtherCAT), first8 + rest);
    QStringList contexts;
    for (const CCrossRefInfo& e : x.GetCrossRefArray())
        if (e.GetFileName() == xref::kFileEtherCAT) {
            contexts << e.GetConText();
            EXPECT_EQ(e.m_nRow, nXrefNoPosition);
        }
    // Each slave as the project tree names it.
    EXPECT_EQ(contexts.count(QStringLiteral("0 - QS200")), 14);
    EXPECT_EQ(contexts.count(QStringLiteral("1 - QB16")), 5);
    g_BuildConfigCrossRef(&dc, &x);
    EXPECT_EQ(xreftest::Names(x, xref::kFileEtherCAT).size(), 19) << "a rebuild replaces the entries";
}

TEST(CrossRefConfig, CanopenPdoRegistersWithTheirNodes)
{
    CDataManageCenter dc;
    dc.ResetSysBlock();
    tagCanopenPart part;
    using canopentest::PlacedPdo;
    tagCanSlave io;
    io.byNodeId = 2;
    // The PDO on D504 and D505 has 0 as its last argument and gives no entries. The one placed on
    // D500 to D503 gives one entry for each register, both ends included.
    io.listRxPdo = {PlacedPdo(0x1400, 500, 503, 2), PlacedPdo(0x1401, 504, 505, 0)};
    io.listTxPdo = {PlacedPdo(0x1800, 200, 200, 1)};
    tagCanSlave drive;
    drive.byNodeId = 5;
    // A damaged range lists only what 64 bits fill; an empty one nothing.
    drive.listRxPdo = {PlacedPdo(0x1400, 7000, 65535, 1), PlacedPdo(0x1401, 10, 9, 1)};
    part.network.m_slaves = {io, drive};
    dc.GetSysBlockInfoPtr()->m_canopen = part.Write();
    CCrossRefData x;
    g_BuildConfigCrossRef(&dc, &x);
    EXPECT_TRUE(xreftest::Names(x, xref::kFileCANopen).isEmpty());  // a model without the network
    dc.SetCapability(QStringLiteral("CanOnMain"), 2);
    g_BuildConfigCrossRef(&dc, &x);
    // Sixty-four bits are four registers, so the range from 7000 to 65535 stops at D7003. Within a
    // slave the receive PDOs come before the transmit ones.
    EXPECT_EQ(xreftest::Names(x, xref::kFileCANopen),
              (QStringList{"D500", "D501", "D502", "D503", "D200", "D7000", "D7001", "D7002", "D7003"}));
    QStringList contexts;
    for (const CCrossRefInfo& e : x.GetCrossRefArray()) {
        contexts << e.GetConText();
        EXPECT_FALSE(e.HasPosition());
    }
    EXPECT_EQ(contexts.count(QStringLiteral("NodeID:2")), 5);
    EXPECT_EQ(contexts.count(QStringLiteral("NodeID:5")), 4);
    // The older network of NX40/NX46 (CanOnMain 1): each object's register, two for 32 bits.
    tagSLAVEINFO older;
    older.byNodeId = 3;
    older.byRxCount = 1;
    older.byTxCount = 2;
    older.rxPdo[0].byObjectCount = 2;
    older.rxPdo[0].wRegister[0] = 600;
    // Sizes are in bytes here: 4 gives D600 and D601, 2 gives D602, and the single byte of the
    // transmit PDO still takes one register, D700.
    older.rxPdo[0].bySize[0] = 4;
    older.rxPdo[0].wRegister[1] = 602;
    older.rxPdo[0].bySize[1] = 2;
    older.txPdo[0].byObjectCount = 1;
    older.txPdo[0].wRegister[0] = 700;
    older.txPdo[0].bySize[0] = 1;
    older.txPdo[1].byObjectCount = 1;   // not yet assigned: no register
    older.txPdo[2].byObjectCount = 1;   // beyond the slave's count
    older.txPdo[2].wRegister[0] = 800;
    part.older.slaveList = {older};
    dc.GetSysBlockInfoPtr()->m_canopen = part.Write();
    // The part now holds both networks, and the capability value chooses between them: with 1 the
    // slaves 2 and 5 of the newer one are not entered.
    dc.SetCapability(QStringLiteral("CanOnMain"), 1);
    g_BuildConfigCrossRef(&dc, &x);
    EXPECT_EQ(xreftest::Names(x, xref::kFileCANopen), (QStringList{"D600", "D601", "D602", "D700"}));
    for (const CCrossRefInfo& e : x.GetCrossRefArray())
        EXPECT_EQ(e.GetConText(), QLatin1String("NodeID:3"));
    // A damaged part adds nothing.
    dc.GetSysBlockInfoPtr()->m_canopen = "QCAN damaged";
    // The entries of the previous build must go as well, although the new content cannot be read.
    g_BuildConfigCrossRef(&dc, &x);
    EXPECT_TRUE(xreftest::Names(x, xref::kFileCANopen).isEmpty());
}
