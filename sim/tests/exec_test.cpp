// The executor: programs assembled through the shared writer run in a controller with
// simulated time; element values set, N scans, values expected, per instruction class.
#include "execfixture.h"
#include "sim/exec/nxexec.h"
#include "platform/testing/named.h"

namespace {
// One row of a table test. Rows are filled by position, so the field order is part of every table
// below. The last two fields have defaults; a row that names a build must also write out its
// error, as in "0, Build::Assembled".
struct Case {
    const char* name;
    const char* program;  // main program; END is added
    const char* set;
    // More than one scan shows whether an effect repeats: INC D0 behind a rising edge leaves D0=1
    // after five scans, where an unconditional one would leave 5.
    int scans;
    // Values are compared as text, so they must be spelled as Get returns them: a register holding
    // 16#8000 is "-32768". An empty string checks the run error alone.
    const char* expect;  // "D0=5,Y0=1"
    int error = 0;       // run error expected
    Build build = Build::Compiled;
};

// Each row gets its own Sim, so rows share no element values and may stand in any order. A failed
// ASSERT returns from here and drops the remaining rows of the table, while a failed EXPECT lets
// them go on.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // All rows fail at the same source lines; the trace adds the row's name to the message.
        SCOPED_TRACE(c.name);
        Sim sim(QString::fromLatin1(c.program) + QStringLiteral("\nEND"), {}, c.build);
        ASSERT_TRUE(sim.ctl->HasProgram());
        ASSERT_EQ(sim.ctl->StartRun(), 1);
        // Values go in after the start and before the first scan, so that scan already sees them.
        // Rows with edge contacts count on this: X0=1 is a rising edge in scan one.
        sim.Set(QString::fromLatin1(c.set));
        sim.Scans(c.scans);
        // Compared for every row, so a row that gives no error also demands that the run had none.
        EXPECT_EQ(sim.ctl->RunError(), c.error);
        // Without SkipEmptyParts an empty expect would still yield one empty entry and look up an
        // element with no name.
        for (const QString& e : QString::fromLatin1(c.expect).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString name = e.section(QLatin1Char('='), 0, 0);
            EXPECT_EQ(sim.Get(name), e.section(QLatin1Char('='), 1)) << name.toStdString();
        }
    }
}
}  // namespace

// ANB and ORB join the two blocks opened by separate LDs: with X1 alone on, (X0 or X1) and (X2 or
// X3) stays open. In the branch stack row MPS keeps X0=1, MRD reads it again for Y1 and MPP takes
// it off for Y2, so the open X1 affects Y0 only.
TEST(ExecTest, BitLogicContactsStacksAndCoils)
{
    // Bits count from 0: D0=8 has only bit 3 set, so BLD with K3 and BLDI with K2 both conduct,
    // and K16 is outside the word. Setting bit 15 of D1 gives -32768, the sign bit alone. SM0 is
    // on in all three scans of the last row but SM2 only in the first, hence D0=1.
    RunCases({
        {"contact to coil", "LD X0\nOUT Y0", "X0=1", 1, "Y0=1"},
        {"normally closed", "LDI X0\nOUT Y0", "", 1, "Y0=1"},
        {"series and parallel", "LD X0\nAND X1\nOR X2\nOUT Y0", "X2=1", 1, "Y0=1"},
        {"octal inputs", "LD X17\nANI X10\nOUT Y17", "X17=1", 1, "Y17=1,Y15=0"},
        {"blocks in series", "LD X0\nOR X1\nLD X2\nOR X3\nANB\nOUT Y0", "X1=1,X3=1", 1, "Y0=1"},
        {"blocks in series, one open", "LD X0\nOR X1\nLD X2\nOR X3\nANB\nOUT Y0", "X1=1", 1, "Y0=0"},
        {"blocks in parallel", "LD X0\nAND X1\nLD X2\nAND X3\nORB\nOUT Y0", "X2=1,X3=1", 1, "Y0=1"},
        {"branch stack", "LD X0\nMPS\nAND X1\nOUT Y0\nMRD\nAND X2\nOUT Y1\nMPP\nOUT Y2", "X0=1,X2=1", 1, "Y0=0,Y1=1,Y2=1"},
        {"a network goes on after its coil", "LD X0\nOUT Y0\nAND X1\nOUT Y1", "X0=1", 1, "Y0=1,Y1=0"},
        {"rising-edge contact counts once", "LDP X0\nINC D0", "X0=1", 5, "D0=1"},
        {"rising edge of the result", "LD X0\nEU\nINC D0", "X0=1", 5, "D0=1"},
        {"invert", "LD X0\nINV\nOUT Y0", "", 1, "Y0=1"},
        {"set holds", "LD X0\nSET Y0\nLD X1\nRST Y0", "X0=1", 2, "Y0=1"},
        {"reset of a register", "LD SM0\nRST D5", "D5=77", 1, "D5=0"},
        {"alternate toggles on the edge only", "LD X0\nALT Y0", "X0=1", 5, "Y0=1"},
        {"word bit contact", "BLD D0 K3\nOUT Y0\nBLDI D0 K2\nOUT Y1", "D0=8", 1, "Y0=1,Y1=1"},
        {"bit of a register", "LD D0.3\nOUT D1.15", "D0=8", 1, "D1=-32768"},
        {"word bit number out of range", "BLD D0 K16\nOUT Y0", "", 1, "Y0=0", 102},
        {"always on and first scan", "LD SM0\nOUT Y0\nLD SM2\nINC D0", "", 3, "Y0=1,D0=1"},
    });
}

// CMP and ZCP write three neighbouring bits from the one named. CMP of 7 with 5 sets the third,
// M2; equality sets the middle one, as M11 shows for -70000. ZCP sets the middle bit for 15 within
// 10 to 20.
TEST(ExecTest, Comparisons)
{
    // The 32-bit rows use values such as 70001 that do not fit one register, so a handler that
    // read only the low word would fail them. BKCMP compares K3 with D0, D1 and D2 in turn; D1 is
    // left unset, which gives 1, 0, 1.
    RunCases({
        {"16-bit equal", "LD= D0 K5\nOUT Y0\nLD> D0 K5\nOUT Y1", "D0=5", 1, "Y0=1,Y1=0"},
        {"16-bit signed", "LD< D0 K0\nOUT Y0", "D0=-1", 1, "Y0=1"},
        {"series and parallel", "LD X0\nAND<> D0 K1\nOR>= D1 K10\nOUT Y0", "D1=10", 1, "Y0=1"},
        {"32-bit", "LDD> D0 K70000\nOUT Y0", "D0:DINT=70001", 1, "Y0=1"},
        {"real", "LDR<= D0 F1.5\nOUT Y0", "D0:REAL=1.25", 1, "Y0=1"},
        // 0x7FC00000 is a NaN: it is equal to nothing, not even itself.
        {"real NaN", "LDR= D0 D0\nOUT Y0\nLDR<> D0 D0\nOUT Y1\nLDR< D0 F1.0\nOUT Y2", "D0:DINT=2143289344", 1, "Y0=0,Y1=1,Y2=0"},
        {"compare into three bits", "LD SM0\nCMP D0 K5 M0", "D0=7", 1, "M0=0,M1=0,M2=1"},
        {"zone compare", "LD SM0\nZCP K10 K20 D0 M0", "D0=15", 1, "M0=0,M1=1,M2=0"},
        {"32-bit compare", "LD SM0\nLCMP D0 K-70000 M10", "D0:DINT=-70000", 1, "M11=1"},
        {"block compare", "LD SM0\nBKCMP= K3 D0 M0 K3", "D0=3,D2=3", 1, "M0=1,M1=0,M2=1"},
    });
}

// D ends at D7999. Z0=7999 still reaches D7999 with a 16-bit move, but a 32-bit move needs a
// second register and fails. A bad address formed through an index register gives error 107; a
// fixed operand or block that runs past the end gives 102.
TEST(ExecTest, DataTransfer)
{
    // K1Y0 is a group of four bits, so 5 sets Y0 and Y2; K2X0 is eight bits, so X0 and X7 read as
    // 1 + 128 = 129. The overlapping move must act as if the source were read first: a plain
    // ascending copy of 1, 2, 3 from D0 to D1 would leave 1, 1, 1. SWAP turns 4660, 16#1234, into
    // 16#3412 = 13330.
    RunCases({
        {"move", "LD SM0\nMOV K10 D0", "", 1, "D0=10"},
        {"move through an index register", "LD SM0\nMOV K3 Z0\nMOV K7 D10Z0", "", 1, "D13=7"},
        {"index register at the range's end", "LD SM0\nMOV K7999 Z0\nMOV K1 D0Z0", "", 1, "D7999=1"},
        {"index register beyond the range", "LD SM0\nMOV K8000 Z0\nMOV K1 D0Z0", "", 1, "D0=0", 107},
        {"negative index register", "LD SM0\nMOV K-1 Z1\nMOV K1 D0Z1", "", 1, "D0=0", 107},
        {"32-bit value in the last register", "LD SM0\nMOV K7999 Z0\nDMOV K1 D0Z0", "", 1, "D7999=0", 107},
        {"32-bit value in the last register, foreign code", "LD SM0\nDMOV K1 D7999", "", 1, "D7999=0", 102, Build::Assembled},
        {"32-bit move", "LD SM0\nDMOV K70000 D0", "", 1, "D0:DINT=70000"},
        {"real move", "LD SM0\nRMOV F1.5 D0", "", 1, "D0:REAL=1.5"},
        {"move on the edge", "LD SM0\nMOVP D1 D0\nINC D1", "D1=1", 3, "D0=1,D1=4"},
        {"bit group", "LD SM0\nMOV K5 K1Y0\nMOV K2X0 D0", "X0=1,X7=1", 1, "Y0=1,Y1=0,Y2=1,D0=129"},
        {"block move", "LD SM0\nBMOV D0 D10 K3", "D0=1,D1=2,D2=3", 1, "D10=1,D12=3"},
        {"overlapping block move", "LD SM0\nBMOV D0 D1 K3", "D0=1,D1=2,D2=3", 1, "D1=1,D2=2,D3=3"},
        {"block beyond the area", "LD SM0\nBMOV D0 D7998 K3", "", 1, "D7998=0", 102},
        {"fill", "LD SM0\nFMOV K7 D0 K4\nDFMOV K70000 D10 K2", "", 1, "D3=7,D4=0,D12:DINT=70000"},
        {"exchange", "LD SM0\nXCH D0 D1", "D0=1,D1=2", 1, "D0=2,D1=1"},
        {"swap bytes", "LD SM0\nSWAP D0", "D0=4660", 1, "D0=13330"},
        {"zone reset and set", "LD SM0\nZRST M0 M9\nZSET M20 M22", "M5=1", 1, "M5=0,M20=1,M22=1,M23=0"},
        {"zone reset of timers", "LD SM0\nZRST T0 T3", "T2=9", 1, "T2=0"},
    });
}

// Results wrap and the flags tell of it: 32767 + 1 gives -32768 with carry SM10, while SM8 marks
// zero and SM9 borrow. Division truncates toward zero and puts the remainder after the quotient:
// -7 / 2 is -3 in D0 and -1 in D1.
TEST(ExecTest, Arithmetic)
{
    // A run error ends the scan at its instruction, so the MOV after the division by zero leaves
    // D5 at 0. Real division by zero is 103 like the integer one; other real results that are not
    // finite numbers give 108. DMUL fills four registers: 65536 squared is 2^32, so the low pair
    // is 0 and the high pair 1.
    RunCases({
        {"add with carry", "LD SM0\nADD K32767 K1 D0", "", 1, "D0=-32768,SM10=1,SM8=0"},
        {"subtract with borrow", "LD SM0\nSUB K-32768 K1 D0", "", 1, "D0=32767,SM9=1"},
        {"zero flag", "LD SM0\nADD K5 K-5 D0", "", 1, "D0=0,SM8=1"},
        {"multiply into 32 bits", "LD SM0\nMUL K300 K300 D0", "", 1, "D0:DINT=90000"},
        {"32-bit add overflows", "LD SM0\nDADD K2147483647 K1 D0", "", 1, "D0:DINT=-2147483648,SM10=1"},
        {"32-bit multiply into 64 bits", "LD SM0\nDMUL K65536 K65536 D0", "", 1, "D0:DINT=0,D2:DINT=1"},
        {"divide", "LD SM0\nDIV K-7 K2 D0", "", 1, "D0=-3,D1=-1"},
        {"32-bit divide", "LD SM0\nDDIV K100000 K7 D0", "", 1, "D0:DINT=14285,D2:DINT=5"},
        {"division by zero", "LD SM0\nDIV K1 K0 D0\nMOV K1 D5", "", 1, "D5=0", 103},
        {"real", "LD SM0\nRADD F1.5 F2.25 D0\nRMUL D0 K2 D2\nRDIV D2 F4.0 D4", "", 1, "D0:REAL=3.75,D2:REAL=7.5,D4:REAL=1.875"},
        {"real division by zero", "LD SM0\nRDIV F1.0 F0.0 D0", "", 1, "", 103},
        {"real result not a number", "LD SM0\nRSQRT F-1.0 D0", "", 1, "", 108},
        {"logarithm of zero", "LD SM0\nLN F0.0 D0", "", 1, "", 108},
        {"real overflow", "LD SM0\nRMUL F3.0E38 F10.0 D0", "", 1, "", 108},
        {"functions", "LD SM0\nSIN F0.0 D0\nEXP F0.0 D2\nSQRT K17 D4", "", 1, "D0:REAL=0,D2:REAL=1,D4=4"},
        {"increment wraps", "LD SM0\nINC D0\nDINC D2\nDEC D4", "D0=32767,D2:DINT=2147483647", 1, "D0=-32768,D2:DINT=-2147483648,D4=-1"},
        {"increment on the edge", "LD SM0\nINCP D0\nDECP D1", "", 4, "D0=1,D1=-1"},
        {"negate", "LD SM0\nNEG D0\nDNEG D2", "D0=5,D2:DINT=-70000", 1, "D0=-5,D2:DINT=70000"},
        {"word logic", "LD SM0\nWAND H0F0F H00FF D0\nWOR K1 K2 D1\nWXOR K3 K1 D2\nCML K0 D3\nDAND H12345678 HFFFF0000 D4",
         "", 1, "D0=15,D1=3,D2=2,D3=-1,D4:DINT=305397760"},
        {"no condition, no effect", "LD X0\nADD K1 K1 D0", "", 1, "D0=0"},
    });
}

// Rotating 16#1234 by one digit gives 16#2341 = 9025 to the left and 16#4123 = 16675 to the right.
// SFTR feeds X0 in at the top bit M3 and moves M1 to M0; SFTL feeds it in at M0 and moves M1 to
// M2.
TEST(ExecTest, ShiftsAndConversions)
{
    // WTOB and DIS start with the low part: 16961 is 16#4241, giving 65 and then 66, and nibble 4
    // of 16#1234 lands in D10. ITA starts with the high digit instead. ENCO reports the highest
    // set bit: 68 is 64 + 4, so 6. DECO with K3 replaces eight bits and keeps the rest, so -1
    // becomes 16#FF20 = -224.
    RunCases({
        {"shift out into carry", "LD SM0\nSHL D0 K1", "D0=-32768", 1, "D0=0,SM10=1"},
        {"rotate", "LD SM0\nROL D0 K4\nROR D1 K4", "D0=4660,D1=4660", 1, "D0=9025,D1=16675"},
        {"32-bit shifts", "LD SM0\nDSHR D0 K16\nDROL D2 K1", "D0:DINT=65536,D2:DINT=-2147483648", 1, "D0:DINT=1,D2:DINT=1"},
        {"shift count beyond the width", "LD SM0\nSHL D0 K17", "", 1, "", 102},
        {"bit shift right", "LD SM0\nSFTR X0 M0 K4 K1", "X0=1,M3=0,M1=1", 1, "M0=1,M3=1"},
        {"bit shift left", "LD SM0\nSFTL X0 M0 K4 K1", "X0=1,M0=0,M1=1", 1, "M0=1,M2=1,M1=0"},
        {"word shift", "LD SM0\nWSFL D10 D0 K3 K1", "D10=9,D0=1,D1=2", 1, "D0=9,D1=1,D2=2"},
        {"to BCD and back", "LD SM0\nBCD K1234 D0\nBIN D0 D1", "", 1, "D0=4660,D1=1234"},
        {"BCD out of range", "LD SM0\nBCD K10000 D0", "", 1, "", 102},
        {"not a BCD digit", "LD SM0\nBIN H001A D0", "", 1, "", 102},
        {"32-bit BCD", "LD SM0\nDBCD K12345678 D0\nDBIN D0 D2", "", 1, "D0:DINT=305419896,D2:DINT=12345678"},
        {"to real and back", "LD SM0\nFLT K-3 D0\nTRUNC F-2.7 D2\nDFLT K100000 D4\nDTRUNC D4 D6", "", 1,
         "D0:REAL=-3,D2=-2,D4:REAL=100000,D6:DINT=100000"},
        {"real beyond 16 bits", "LD SM0\nTRUNC F40000.0 D0", "", 1, "", 108},
        {"words to bytes and back", "LD SM0\nWTOB D0 D10 K3\nBTOW D10 D20 K3", "D0=16961,D1=67", 1, "D10=65,D11=66,D12=67,D20=16961,D21=67"},
        {"nibbles", "LD SM0\nDIS D0 D10 K4\nUNI D10 D20 K4", "D0=4660", 1, "D10=4,D13=1,D20=4660"},
        // One character a word: 16#ABCD is "A" "B" "C" "D" = 65 66 67 68 in D10-D13.
        {"hexadecimal text", "LD SM0\nITA D0 D10 K4\nATI D10 D20 K4", "D0=43981,D14=9", 1, "D10=65,D11=66,D12=67,D13=68,D14=9,D20=-21555"},
        {"hexadecimal text, low digits", "LD SM0\nITA D0 D10 K2\nATI D10 D20 K2", "D0=43981", 1, "D10=67,D11=68,D12=0,D20=205"},
        {"hexadecimal text read from low bytes, small letters too", "LD SM0\nATI D10 D20 K3", "D10=305,D11=102,D12=48", 1, "D20=496"},
        {"a character that is no hexadecimal digit", "LD SM0\nATI D10 D20 K2", "D10=49,D11=71", 1, "", 102},
        {"encode and decode", "LD SM0\nENCO D20 D0 K3\nDECO K5 D30 K3", "D20=68,D30=-1", 1, "D0=6,D30=-224"},
        {"encode with no bit set", "LD SM0\nENCO D20 D0 K3", "", 1, "", 102},
        {"seven segments", "LD SM0\nSEGD K3 D0", "", 1, "D0=79"},
    });
}

// SER writes five results: for 5, 1, 5, 9 and the key 5 they are the match count 2, first match 0,
// last match 2, and the positions 1 and 3 of the smallest and largest value. PUSH keeps its count
// in D0, and FIFO moves the remaining entries down, so 8 ends up in D1.
TEST(ExecTest, TablesBlocksChecksumsAndStrings)
{
    // The falling table rounds to nearest: x=1 gives 10 - 10/3 = 6.67, stored as 7, and x=2 gives
    // 3.33, stored as 3. Strings pack two characters a register, low byte first, so "AB" is 66 *
    // 256 + 65 = 16961. The times 23:30 and 1:45 add up past midnight to 1:15, which HTOS turns
    // into 4500 seconds.
    RunCases({
        {"sum and mean", "LD SM0\nSUM D0 K3 D10\nMEAN D12 D0 K3", "D0=1,D1=2,D2=6", 1, "D10:DINT=9,D12=3"},
        {"search", "LD SM0\nSER D0 K5 D10 K4", "D0=5,D1=1,D2=5,D3=9", 1, "D10=2,D11=0,D12=2,D13=1,D14=3"},
        {"sort", "LD SM0\nSORT D0 K4", "D0=3,D1=-1,D2=2,D3=0", 1, "D0=-1,D1=0,D2=2,D3=3"},
        {"block add", "LD SM0\nBKADD D0 K10 D10 K2", "D0=1,D1=2", 1, "D10=11,D11=12"},
        // n values by one table (x1 y1 x2 y2), each limited to y1..y2.
        {"linear conversion", "LD SM0\nLCNV D0 D10 D20 K1", "D0=50,D1=7,D10=0,D11=0,D12=100,D13=1000", 1, "D20=500,D21=0"},
        {"linear conversion of n values", "LD SM0\nLCNV D0 D10 D20 K3", "D0=50,D1=150,D2=-5,D10=0,D11=0,D12=100,D13=1000", 1,
         "D20=500,D21=1000,D22=0"},
        {"linear conversion, falling table, rounded", "LD SM0\nLCNV D0 D10 D20 K2", "D0=1,D1=2,D10=0,D11=10,D12=3,D13=0", 1,
         "D20=7,D21=3"},
        {"real linear conversion", "LD SM0\nRLCNV D0 D10 D20 K2", "D0:REAL=0.5,D2:REAL=2,D10:REAL=0,D12:REAL=0,D14:REAL=1,D16:REAL=10", 1,
         "D20:REAL=5,D22:REAL=10"},
        {"linear conversion of no value", "LD SM0\nLCNV D0 D10 D20 K0", "", 1, "", 102},
        {"linear conversion past the end of D", "LD SM0\nLCNV D7990 D10 D7995 K6", "D12=1", 1, "", 102},
        {"limit", "LD SM0\nLIMIT K0 K10 D0 D1", "D0=15", 1, "D1=10"},
        {"cam control", "LD SM0\nABSD D0 D10 M0 K2", "D0=10,D1=20,D2=30,D3=40,D10=35", 1, "M0=0,M1=1"},
        {"CRC-16 of 123456789", "LD SM0\nCRC16 D0 K9 D20\nCCITT D0 K9 D21",
         "D0=49,D1=50,D2=51,D3=52,D4=53,D5=54,D6=55,D7=56,D8=57", 1, "D20=19255,D21=10673"},
        {"LRC", "LD SM0\nLRC D0 K2 D10", "D0=1,D1=3", 1, "D10=252"},
        {"table push and first out", "LD SM0\nPUSH K7 D0 K5\nPUSH K8 D0 K5\nFIFO D0 D10 K5", "", 1, "D0=1,D1=8,D10=7"},
        {"last out", "LD SM0\nPUSH K7 D0 K5\nPUSH K8 D0 K5\nLIFO D0 D10 K5", "", 1, "D0=1,D10=8"},
        {"text into registers", "LD SM0\nASC \"AB\" D0\nSTRLEN D0 D10", "", 1, "D0=16961,D1=0,D10=2", 0, Build::Assembled},
        {"strings", "LD SM0\nASC \"HELLO\" D0\nSTRRIGHT D0 D10 K2\nSTRLEFT D0 D20 K2\nSTRADD D20 D10 D30\nSTRLEN D30 D40", "", 1,
         "D10=20300,D20=17736,D40=4", 0, Build::Assembled},
        {"middle of a string", "LD SM0\nASC \"ABCDE\" D0\nMOV K2 D50\nMOV K3 D51\nSTRMIDR D0 D10 D50", "", 1, "D10=17218,D11=68", 0, Build::Assembled},
        {"string bound", "LD SM0\nASC \"AB\" D0\nSTRRIGHT D0 D10 K3", "", 1, "", 115, Build::Assembled},
        // ASC: one text of at most 8 characters, its words joined by a blank, ended by a zero byte.
        {"a text of 8 characters", "LD SM0\nASC ABCDEFGH D0", "D4=9", 1, "D0=16961,D1=17475,D2=17989,D3=18503,D4=0"},
        {"a bare text of two words", "LD SM0\nASC AB CD D10", "", 1, "D10=16961,D11=17184,D12=68"},
        {"a text longer than 8 characters in foreign code", "LD SM0\nASC \"ABCDEFGHI\" D0", "", 1, "D0=0", 115, Build::Assembled},
        {"string without its end", "LD SM0\nSTRLEN D7998 D0", "D7998=16705,D7999=16705", 1, "", 115},
        {"time arithmetic", "LD SM0\nTADD D0 D3 D6\nHTOS D6 D10", "D0=23,D1=30,D3=1,D4=45", 1, "D6=1,D7=15,D8=0,D10:DINT=4500"},
        {"clock write refuses a month 13", "LD SM0\nTWR D0", "D0=24,D1=13,D2=1", 1, "", 102},
    });
}

namespace {
// Run errors the arbitrary operands of the compiler's fixture may cause: out of range, division
// by zero, bad counts, real results that are no numbers, strings without their end.
bool Tolerated(int error)
{
    // So 0, 102, 103 and 107 to 115 pass; 101, 104, 105, 106 and 116 do not.
    return error == 0 || (error >= 102 && error <= 115 && error != 104 && error != 105 && error != 106);
}

// Every instruction of the main program of `ucd` on its own, after LD SM0 and before END, for
// two scans: each handler meets the operands the compiler gives it.
void RunEachInstruction(const QByteArray& ucd, const NxModel& model, const CModelTables& tables, QSet<QString>& done)
{
    CUCodeImage full;
    QString why;
    ASSERT_TRUE(full.Decode(ucd, &why)) << why.toStdString();
    // Finds the code of a mnemonic by its name. If the program never used it, a code from 60000 up
    // is entered into full.m_names, where the copy of names below finds it. The map grows with
    // each entry, so a second missing mnemonic gets another number.
    auto codeOf = [&](const char* mnemonic) {
        for (auto it = full.m_names.cbegin(); it != full.m_names.cend(); ++it)
            if (it.value() == QLatin1String(mnemonic))
                return it.key();
        const auto code = static_cast<std::uint16_t>(60000 + full.m_names.size());
        full.m_names[code] = QString::fromLatin1(mnemonic);
        return code;
    };
    const std::uint16_t ld = codeOf("LD"), end = codeOf("END");
    // Instructions whose links tie them to others of their program.
    static const QStringList linked{"CALL", "CALLP", "CJ", "LBL", "FOR", "NEXT", "MC", "MCR", "STL", "RET",
                                    "SRET", "IRET", "FEND", "END", "ANB", "ORB", "MPP", "MRD"};
    // One executor and one memory serve all instructions of the model. Init runs once, before the
    // loop.
    CNxExec exec(full.m_nModel, &tables);
    CNxMemory memory;
    memory.Init(model);
    const tagUProgram& main = full.m_programs[0];
    for (std::uint32_t i = main.firstInstr; i < main.firstInstr + main.instrCount; ++i) {
        const tagUInstr& instr = full.m_instrs[static_cast<qsizetype>(i)];
        const QString text = full.Mnemonic(instr.code);
        // done is shared between models and marks a mnemonic, not its operand forms: only its
        // first use is run.
        if (linked.contains(text) || done.contains(text))
            continue;
        done.insert(text);
        CUCodeImage one;
        one.m_nModel = full.m_nModel;
        // The names this program uses, not the whole model's: its load looks up only these.
        for (const std::uint16_t code : {ld, end, instr.code})
            one.m_names[code] = full.m_names.value(code);
        // The whole table is copied, so a string keeps its place for operands that refer to it.
        one.m_strings = full.m_strings;
        tagUOperand sm0;
        sm0.kind = ucode::emOpSM;
        sm0.dataType = 1;
        // This operand takes index 0, so those of the tested instruction start at index 1.
        one.m_operands << sm0;
        tagUInstr load;
        load.code = ld;
        load.nOps = 1;
        one.m_instrs << load;
        tagUInstr copy = instr;
        // Operands are addressed by index into the image's list. An instruction with three
        // operands from index 120 has them copied to 1 to 3 here; keeping the old index would
        // point past the end of the small list.
        copy.firstOp = 1;
        // A link refers to the full program, which this image of three instructions does not hold.
        copy.link = ucode::nNoLink;
        for (std::uint32_t k = 0; k < instr.nOps; ++k)
            one.m_operands << full.m_operands[static_cast<qsizetype>(instr.firstOp + k)];
        one.m_instrs << copy;
        tagUInstr stop;
        stop.code = end;
        one.m_instrs << stop;
        tagUProgram p;
        p.instrCount = 3;
        one.m_programs << p;
        // Needs the finished instruction list, and must come before Encode writes the image out.
        one.ComputeSteps();
        // The image is encoded and loaded as a file, so it takes the same path as a compiled
        // program. A failed load returns from the function and skips the rest of this model.
        ASSERT_TRUE(exec.Load({{QStringLiteral("PLCAPP.UCD"), one.Encode()}}, &why)) << text.toStdString() << ": " << why.toStdString();
        NxScanInput in;
        in.simTime = true;
        in.elapsedUs = 10000;
        exec.Start(memory, in);
        NxScanResult out;
        // The second scan runs only if the first had no error, so out.error still holds the first
        // one after the loop. Run time advances before each scan: 10000, then 20000 microseconds.
        for (int scan = 0; scan < 2 && !out.error; ++scan) {
            in.runUs += in.elapsedUs;
            exec.Scan(memory, in, out);
        }
        EXPECT_TRUE(Tolerated(out.error)) << text.toStdString() << ": run error " << out.error;
    }
}
}  // namespace

// The compiler's fixture of every instruction of a model (every operand kind of every operand,
// a subroutine with parameters, an interrupt routine) loads: every mnemonic binds a handler and
// every operand resolves. Its scans end at END or with one of the run errors its arbitrary
// operands cause. One case per model, so that the models run side by side.
class ExecEveryInstruction : public ::testing::TestWithParam<testutil::Named<>> {};

// Goes through the whole controller: generate, compile, store the files, start, tick. Unlike the
// test of single instructions, the linked ones such as CALL, FOR and MC stay in their program
// here.
TEST_P(ExecEveryInstruction, TheModelsFixtureRuns)
{
    const char* name = GetParam().name;
    cmptest::Model& m = simcmp::ModelOf(QString::fromLatin1(name));
    ASSERT_TRUE(m.Ok());
    // A model with a capability below 20000 gets the fixture in three parts, each compiled and run
    // as a project of its own.
    const int parts = m.tables.Memory().dwUcdCapability < 20000 ? 3 : 1;
    for (int part = 0; part < parts; ++part) {
        const cmptest::Fixture f = cmptest::Generate(m.tables, m.ins, true, part, parts);
        tagCmpInput in;
        in.model = m.code;
        in.programs = f.programs;
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileProject(in, out);
        ASSERT_EQ(out.errors, 0);
        CNxController ctl(*g_FindNxModel(QString::fromLatin1(name)));
        ctl.SetSimTime(true);
        std::map<QString, QByteArray> files;
        for (auto it = out.files.cbegin(); it != out.files.cend(); ++it)
            files[it.key()] = it.value();
        ctl.StoreFiles(files);
        ASSERT_TRUE(ctl.HasProgram());
        ASSERT_EQ(ctl.StartRun(), 1);
        // IsRunning ends the loop early once the controller has stopped, as after a run error.
        // Fewer than five ticks are no failure in themselves; the error code below decides.
        for (int scan = 0; scan < 5 && ctl.IsRunning(); ++scan)
            ctl.Tick();
        EXPECT_TRUE(Tolerated(ctl.RunError())) << ctl.RunError() << " at step " << ctl.RunErrorStep();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ExecEveryInstruction,
                         ::testing::Values(testutil::Named<>{"NX40"}, testutil::Named<>{"NX46"}, testutil::Named<>{"NX24"},
                                           testutil::Named<>{"NX20"}, testutil::Named<>{"NX60"}));

// Every instruction runs on its own with the operands the compiler gave it.
TEST(ExecTest, EveryInstructionOfEveryModelRuns)
{
    // Each mnemonic once, in the first model that has it.
    QSet<QString> done;
    // The order decides where a shared mnemonic is tested: one that both NX60 and NX20 have runs
    // with the NX60 tables and operands only.
    for (const char* name : {"NX60", "NX46", "NX40", "NX24", "NX20"}) {
        cmptest::Model& m = simcmp::ModelOf(QString::fromLatin1(name));
        ASSERT_TRUE(m.Ok()) << name;
        tagCmpInput in;
        in.model = m.code;
        in.programs = cmptest::Generate(m.tables, m.ins, false).programs;
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileProject(in, out);
        ASSERT_EQ(out.errors, 0);
        // A failed ASSERT in there leaves only that function; the next model still runs, with the
        // mnemonics done so far.
        RunEachInstruction(out.files.value(QStringLiteral("PLCAPP.UCD")), *g_FindNxModel(QString::fromLatin1(name)), m.tables, done);
    }
    // Keeps the test from passing with little or nothing run, for instance if the fixtures came
    // out nearly empty.
    EXPECT_GT(done.size(), 200);
}
