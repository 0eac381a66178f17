/*
 * Runs single instruction lines, data block lines and step names through the checkers and compares
 * the verdict, the error code and the parsed parts. Models loads the hardware and instruction
 * tables of one controller model, and CSymbols supplies a fixed set of symbols and subroutine
 * parameters; the instruction verifier is created from them, and each Verify call fills a
 * tagCheckResult. The verifier is handed plain pointers, so the tests release it before their
 * Models and CSymbols go out of scope.
 */
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/sfcstringhelper.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

namespace {

// FindGlobal and FindLocal compare names exactly, GetCallParameters without regard to case. A
// lookup that returns false leaves its outputs as they were, so they mean something just after
// true. Type 1 goes with the bit addresses here, 4 with the word D100 and the local count.
class CSymbols : public ISymbolSource {
public:
    bool FindGlobal(const QString& name, QString& address, unsigned& type) const override
    {
        if (name == QLatin1String("speed")) {
            address = QStringLiteral("D100");
            type = 4;
            return true;
        }
        if (name == QLatin1String("start")) {
            address = QStringLiteral("X1");
            type = 1;
            return true;
        }
        // Beyond the inputs of the NX40: LD far has to fail with the range error E2103 although
        // the name itself is found.
        if (name == QLatin1String("far")) {
            address = QStringLiteral("X1000");
            type = 1;
            return true;
        }
        if (name == QLatin1String("step1")) {
            address = QStringLiteral("S20");
            type = 1;
            return true;
        }
        return false;
    }
    bool FindLocal(const QString& name, unsigned& type) const override
    {
        // The name arrives without its sign: #count in a line is looked up as count.
        if (name == QLatin1String("count")) {
            type = 4;
            return true;
        }
        return false;
    }
    QString SymbolOf(const QString& address) const override { return address == QLatin1String("D100") ? QStringLiteral("speed") : QString(); }
    // SBR_1 takes inA (IN), outB (OUT) and both (IN_OUT); SBR_2 takes nothing.
    bool GetCallParameters(const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const override
    {
        if (subroutine.compare(QLatin1String("SBR_1"), Qt::CaseInsensitive) == 0) {
            kinds = {0, 1, 2};
            names = {QStringLiteral("inA"), QStringLiteral("outB"), QStringLiteral("both")};
            return true;
        }
        if (subroutine.compare(QLatin1String("SBR_2"), Qt::CaseInsensitive) == 0) {
            // True with empty lists means a known subroutine that takes nothing, false means that
            // there is no such subroutine. The lists are cleared because the caller's may hold
            // earlier entries.
            kinds.clear();
            names.clear();
            return true;
        }
        return false;
    }
};

// Holds the two query objects of one model from construction to destruction. The pointers start as
// null, so a test can see whether the library was loaded and asserts that before it uses them.
struct Models {
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    explicit Models(const char* model)
    {
        // Model libraries load only from the installation's configuration folder.
        g_SetProgramFolder(g_TestBinDir());
        IQueryerCreater creater;
        creater.CreateGCMQueryer(g_fGetConfigPath() + u'/' + QString::fromLatin1(model) + QStringLiteral(".so"), hw, ins);
    }
    ~Models()
    {
        // The folder is a setting shared by the whole process, so it is reset here and does not
        // carry over into the next test.
        g_SetProgramFolder(QString());
        if (hw)
            hw->Release();
        if (ins)
            ins->Release();
    }
};

}  // namespace

TEST(ILVerifier, LineTable)
{
    Models nx40("NX40");
    ASSERT_TRUE(nx40.hw && nx40.ins);
    CSymbols symbols;
    ICompilerCreater creater;
    ICompileExecuter* v = creater.CreateILVerifier(nx40.ins, nx40.hw, &symbols);
    struct Case {
        const char* line;
        BOOL ok;
        const char* key;       // first error key, or the element type and class when valid
        // 0 for LD and OR, 1 for LDI, 4 for STL, 6 for OUT, 10 for a comparison, 5 for the other
        // instructions in the table and 0xFFFF for a line without an instruction.
        int elemType;
        // 3 for ordinary instructions and for a bare comment; 0 for STL, 1 for SRET, 2 for IRET, 4
        // for TRANS and 5 for CALL.
        int cls;
        const char* operands;  // address forms joined by '|'
    };
    // X numbers are octal: X777 is the 512th input, so X1000 is out of range and X8 is no number
    // at all. 70000 exceeds the 65535 that 16 bits can hold, so MOV refuses it and the 32-bit DMOV
    // takes it. K4X0 is four groups of 4 bits; eight groups fill 32 bits, so K9X0 fails. The bits
    // of a word run from 0 to 15, hence the error for D0.16. For ASC the joining blank counts: AB
    // CDEF has 7 characters and passes, ABCD EFGH has 9 and fails.
    const Case cases[] = {
        {"LD X0", TRUE, "", 0, 3, "X0"},
        {"ld x777", TRUE, "", 0, 3, "X777"},
        {"LD X1000", FALSE, "E2103", 0, 0, ""},
        {"LD X8", FALSE, "E2103", 0, 0, ""},
        {"LDI M100", TRUE, "", 1, 3, "M100"},
        {"OR start", TRUE, "", 0, 3, "X1"},
        {"LD far", FALSE, "E2103", 0, 0, ""},
        {"OUT Y0", TRUE, "", 6, 3, "Y0"},
        {"OUT X0", FALSE, "E2102", 0, 0, ""},
        {"MOV K10 D0", TRUE, "", 5, 3, "K10|D0"},
        {"MOV 16#FF D0", TRUE, "", 5, 3, "16#FF|D0"},
        {"MOV 2#1010 D0", TRUE, "", 5, 3, "2#1010|D0"},
        {"MOV 8#17 D0", TRUE, "", 5, 3, "8#17|D0"},
        {"MOV H1F D0Z1", TRUE, "", 5, 3, "H1F|D0Z1"},
        {"MOV K70000 D0", FALSE, "E2105", 0, 0, ""},
        {"DMOV K70000 D0", TRUE, "", 5, 3, "K70000|D0"},
        {"MOV K10", FALSE, "E2101", 0, 0, ""},
        {"MOV K10 D0 D1", FALSE, "E2101", 0, 0, ""},
        {"MOV K10 K20", FALSE, "E2102", 0, 0, ""},
        {"MOV speed #count", TRUE, "", 5, 3, "D100|#count"},
        {"MOV #nothing D0", FALSE, "E2107", 0, 0, ""},
        {"MOV count D0", FALSE, "E2119", 0, 0, ""},
        {"MOV K1 nothing", FALSE, "E2107", 0, 0, ""},
        {"MOV K4X0 D0", TRUE, "", 5, 3, "K4X0|D0"},
        {"MOV K9X0 D0", FALSE, "E2108", 0, 0, ""},
        {"LD D0.3", TRUE, "", 0, 3, "D0.3"},
        {"LD D0.16", FALSE, "E2109", 0, 0, ""},
        {"LD X0Z1", TRUE, "", 0, 3, "X0Z1"},
        {"LD= D0 K5", TRUE, "", 10, 3, "D0|K5"},
        {"STL S20", TRUE, "", 4, 0, "S20"},
        {"SRET", TRUE, "", 5, 1, ""},
        {"IRET", TRUE, "", 5, 2, ""},
        {"TRANS", TRUE, "", 5, 4, ""},
        {"CALL \"SBR_1\"", TRUE, "", 5, 5, "\"SBR_1\""},
        {"CALL \"SBR_1\" D0 M0", TRUE, "", 5, 5, "\"SBR_1\"|D0|M0"},
        {"CALL \"SBR_1", FALSE, "E2110", 0, 0, ""},
        // ASC writes one text of at most 8 ASCII characters, bare or quoted; further words
        // continue it after a blank.
        {"ASC ABCDEFGH D0", TRUE, "", 5, 3, "ABCDEFGH|D0"},
        {"ASC Ab1 D0", TRUE, "", 5, 3, "Ab1|D0"},
        {"ASC \"AB, CD\" D0", TRUE, "", 5, 3, "\"AB, CD\"|D0"},
        {"ASC AB CDEF D0", TRUE, "", 5, 3, "AB|CDEF|D0"},
        {"ASC ABCDEFGHI D0", FALSE, "E2110", 0, 0, ""},
        {"ASC \"ABCDEFGHI\" D0", FALSE, "E2110", 0, 0, ""},
        {"ASC ABCD EFGH D0", FALSE, "E2110", 0, 0, ""},
        {"ASC D0 D0", TRUE, "", 5, 3, "D0|D0"},
        {"ASC \"AB\" K5", FALSE, "E2102", 0, 0, ""},
        {"NOSUCH D0", FALSE, "E0001", 0, 0, ""},
        {"// only a comment", TRUE, "", 0xFFFF, 3, ""},
        {"LD X0 // start button", TRUE, "", 0, 3, "X0"},
    };
    for (const Case& c : cases) {
        tagCheckResult r;
        const BOOL ok = v->Verify(QString::fromLatin1(c.line), r, 0, 0);
        EXPECT_EQ(ok, c.ok) << c.line;
        if (!c.ok) {
            // Has to stop the test when there is no code, since the next line takes the first
            // entry.
            ASSERT_FALSE(r.m_arrErrCode.isEmpty()) << c.line;
            EXPECT_EQ(r.m_arrErrCode[0], QString::fromLatin1(c.key)) << c.line;
            // Codes, texts and arguments are parallel lists: the same position in each belongs to
            // the same error.
            EXPECT_EQ(r.m_arrErrText.size(), r.m_arrErrCode.size()) << c.line;
            EXPECT_EQ(r.m_arrErrArg.size(), r.m_arrErrCode.size()) << c.line;
            continue;
        }
        EXPECT_TRUE(r.m_arrErrCode.isEmpty()) << c.line;
        EXPECT_EQ(r.m_nElemType, c.elemType) << c.line;
        EXPECT_EQ(r.m_nClass, c.cls) << c.line;
        EXPECT_EQ(r.m_lstOperand.join(u'|'), QString::fromLatin1(c.operands)) << c.line;
    }
    tagCheckResult r;
    ASSERT_TRUE(v->Verify(QStringLiteral("MOV speed D0 // copy"), r, 0, 0));
    // One entry per operand: the symbol where one was written, and an empty one for D0, which was
    // written as an address.
    EXPECT_EQ(r.m_lstSymbol, (QStringList{QStringLiteral("speed"), QString()}));
    EXPECT_EQ(r.m_arrOperandClass, (QList<std::uint16_t>{0, 0}));
    EXPECT_EQ(r.m_strComment, QStringLiteral("copy"));
    ASSERT_TRUE(v->Verify(QStringLiteral("MOV K1 D0"), r, 0, 0));
    // The constant K1 has class 1, the register D0 class 0. r still held the lists of the line
    // before, so the exact match also shows that Verify replaces them and does not append.
    EXPECT_EQ(r.m_arrOperandClass, (QList<std::uint16_t>{1, 0}));
    ASSERT_TRUE(v->Verify(QStringLiteral("CALL \"SBR_1\" D0 M0"), r, 0, 0));
    EXPECT_TRUE(r.m_bFuncBlock);
    // Two pins for the two values; the subroutine's name is an operand but gets no pin.
    EXPECT_EQ(r.m_arrParamName.size(), 2);
    v->Release();
}

// A word the model does not know but another installed model has (the NX60's motion
// instructions on an NX46) is refused as an instruction this model lacks; a word no model has is
// a wrong instruction.
TEST(ILVerifier, AnInstructionOfAnotherModelIsNamedAsOneThisModelLacks)
{
    Models nx46("NX46");
    ASSERT_TRUE(nx46.hw && nx46.ins);
    CSymbols symbols;
    // The creater is a temporary that is gone after this statement, so the verifier has to live on
    // without it until Release.
    ICompileExecuter* v = ICompilerCreater().CreateILVerifier(nx46.ins, nx46.hw, &symbols);
    const struct {
        const char* line;
        const char* key;
    } cases[] = {{"MC_Power K0 1 1 M0 M1 M2 M3", "E2120"}, {"mc_home K0", "E2120"}, {"FROB X0", "E0001"}};
    for (const auto& c : cases) {
        tagCheckResult r;
        EXPECT_FALSE(v->Verify(QString::fromLatin1(c.line), r, 0, 0)) << c.line;
        // value(0) gives an empty string when there is no code, so a missing error shows up as a
        // failed comparison and not as an access beyond the list.
        EXPECT_EQ(r.m_arrErrCode.value(0), QString::fromLatin1(c.key)) << c.line;
    }
    v->Release();
}

// A call's box has a pin per parameter of the subroutine, of its kind and with its name, however
// the name is written; the name stays as written. Values that do not match the parameters, or a
// subroutine the project does not have, give inputs.
TEST(ILVerifier, ACallGetsThePinsOfTheSubroutinesParameters)
{
    Models nx40("NX40");
    ASSERT_TRUE(nx40.hw && nx40.ins);
    CSymbols symbols;
    ICompileExecuter* v = ICompilerCreater().CreateILVerifier(nx40.ins, nx40.hw, &symbols);
    // Three values match the three parameters of SBR_1, so kinds 0, 1, 2 and the names come from
    // CSymbols. Two values do not match, and each pin becomes kind 0 with the name IN1 or IN2. A
    // call without values gets no box, whether the subroutine has parameters (SBR_1) or not
    // (SBR_2).
    const struct {
        const char* line;
        const char* operands;
        bool box;
        QList<unsigned> kinds;
        const char* names;
    } cases[] = {
        {"CALL SBR_1 X3 Y5 D0", "SBR_1|X3|Y5|D0", true, {0, 1, 2}, "inA|outB|both"},
        {"CALL sbr_1 X3 Y5 D0", "sbr_1|X3|Y5|D0", true, {0, 1, 2}, "inA|outB|both"},
        {"CALL \"SBR_1\" X3 Y5 D0", "\"SBR_1\"|X3|Y5|D0", true, {0, 1, 2}, "inA|outB|both"},
        {"CALLP SBR_1 X3 Y5 D0", "SBR_1|X3|Y5|D0", true, {0, 1, 2}, "inA|outB|both"},
        {"CALL SBR_1 X3 Y5", "SBR_1|X3|Y5", true, {0, 0}, "IN1|IN2"},
        {"CALL OTHER X3 Y5", "OTHER|X3|Y5", true, {0, 0}, "IN1|IN2"},
        {"CALL SBR_1", "SBR_1", false, {}, ""},
        {"CALL SBR_2", "SBR_2", false, {}, ""},
    };
    for (const auto& c : cases) {
        tagCheckResult r;
        ASSERT_TRUE(v->Verify(QString::fromLatin1(c.line), r, 0, 0)) << c.line;
        EXPECT_EQ(r.m_lstOperand.join(u'|'), QString::fromLatin1(c.operands)) << c.line;
        EXPECT_EQ(r.m_bFuncBlock != 0, c.box) << c.line;
        EXPECT_EQ(r.m_arrParamIO, c.kinds) << c.line;
        EXPECT_EQ(r.m_arrParamName.join(u'|'), QString::fromLatin1(c.names)) << c.line;
    }
    v->Release();
}

TEST(ILVerifier, RangesFollowTheModel)
{
    Models nx20("NX20");
    ASSERT_TRUE(nx20.hw && nx20.ins);
    ICompilerCreater creater;
    // Without a symbol source, plain addresses must still be checked.
    ICompileExecuter* v = creater.CreateILVerifier(nx20.ins, nx20.hw, nullptr);
    tagCheckResult r;
    // Octal 177 is 127, the last of 128 inputs, so X200 is the first one refused here, while the
    // NX40 goes up to X777.
    EXPECT_TRUE(v->Verify(QStringLiteral("LD X177"), r, 0, 0));
    EXPECT_FALSE(v->Verify(QStringLiteral("LD X200"), r, 0, 0));
    EXPECT_EQ(r.m_arrErrCode.value(0), QStringLiteral("E2103"));
    EXPECT_FALSE(v->Verify(QStringLiteral("MOV K1 R0"), r, 0, 0)) << "no R registers on this model";
    v->Release();
}

TEST(DBVerifier, LineTable)
{
    ICompilerCreater creater;
    // The first pair of limits is for D, the second for R, both ends included. They are passed as
    // numbers, so this test needs no model library.
    ICompileExecuter* v = creater.CreateDBVerifier(0, 7999, 0, 32767);
    // The range holds for each register that a line fills: D7999 1 2 starts inside it, but its
    // second value would go to D8000. Values may be separated by blanks or commas, and an address
    // without a value is an error.
    const struct {
        const char* line;
        BOOL ok;
        const char* key;
    } cases[] = {
        {"D0 1 2 3", TRUE, ""},
        {"d100 -5, 16#FF, 2#11, H10 // table", TRUE, ""},
        {"R32767 7", TRUE, ""},
        {"D7999 1 2", FALSE, "E2111"},
        {"D8000 1", FALSE, "E2111"},
        {"X0 1", FALSE, "E2111"},
        {"D0 70000", FALSE, "E2112"},
        {"D0 abc", FALSE, "E2112"},
        {"D0", FALSE, "E2112"},
        {"D10 1.5", TRUE, ""},
        {"// comment", TRUE, ""},
        // Forms of other tools and languages: named with the form of ours.
        {"D200=120 ;bag length", FALSE, "E2118"},
        {"D200 = 120", FALSE, "E2118"},
        {"D200 120 ;bag length", FALSE, "E2118"},
        {"120, 35, 12", FALSE, "E2118"},
    };
    for (const auto& c : cases) {
        tagCheckResult r;
        EXPECT_EQ(v->Verify(QString::fromLatin1(c.line), r, 0, 0), c.ok) << c.line;
        if (!c.ok) {
            EXPECT_EQ(r.m_arrErrCode.value(0), QString::fromLatin1(c.key)) << c.line;
        }
    }
    tagCheckResult r;
    ASSERT_TRUE(v->Verify(QStringLiteral("D5 1 2"), r, 0, 0));
    // The address comes first, then one entry for each value.
    EXPECT_EQ(r.m_lstSymbol, (QStringList{"D5", "1", "2"}));
    v->Release();
}

TEST(SFCStringHelper, Checks)
{
    Models nx40("NX40");
    ASSERT_TRUE(nx40.hw);
    CSymbols symbols;
    // Start at -1, a value that neither check below accepts, so the test shows that both limits
    // were written.
    long first = -1, last = -1;
    ASSERT_TRUE(CSFCStringHelper::GetSFCRange(first, last, nx40.hw));
    EXPECT_EQ(first, 0);
    EXPECT_GT(last, 20);
    QString addr;
    // A step written in lower case comes back in upper case, a symbol comes back as its address,
    // and a device other than S is refused.
    EXPECT_TRUE(CSFCStringHelper::Get_S_String(addr, QStringLiteral("s20"), &symbols));
    EXPECT_EQ(addr, QStringLiteral("S20"));
    EXPECT_TRUE(CSFCStringHelper::Get_S_String(addr, QStringLiteral("step1"), &symbols));
    EXPECT_EQ(addr, QStringLiteral("S20"));
    EXPECT_FALSE(CSFCStringHelper::Get_S_String(addr, QStringLiteral("M20"), &symbols));
    EXPECT_EQ(CSFCStringHelper::GetSFCStepNumber(QStringLiteral("S20")), 20);
    // The second argument selects the kind of step: 0 for an initial step, 1 for an ordinary one.
    // 20 is therefore refused with 0 and accepted with 1, up to the last step of the model.
    EXPECT_TRUE(CSFCStringHelper::CheckIDInRange(0, 0, nx40.hw));
    EXPECT_FALSE(CSFCStringHelper::CheckIDInRange(20, 0, nx40.hw));
    EXPECT_TRUE(CSFCStringHelper::CheckIDInRange(20, 1, nx40.hw));
    EXPECT_FALSE(CSFCStringHelper::CheckIDInRange(last + 1, 1, nx40.hw));
    // 0 means that the name can be used. A leading digit or a name that a global symbol already
    // has gives another value.
    EXPECT_EQ(CSFCStringHelper::IsLADString(QStringLiteral("Block_1"), &symbols), 0);
    EXPECT_NE(CSFCStringHelper::IsLADString(QStringLiteral("1abc"), &symbols), 0);
    EXPECT_NE(CSFCStringHelper::IsLADString(QStringLiteral("speed"), &symbols), 0);
    // The two flags decide what counts as a match. With the first setting S20 stays, although it
    // begins like s2 apart from case; with the second a digit inside the word is replaced.
    EXPECT_EQ(CSFCStringHelper::GetReplaceString(QStringLiteral("S20 s2"), QStringLiteral("s2"), QStringLiteral("S3"), FALSE, TRUE),
              QStringLiteral("S20 S3"));
    EXPECT_EQ(CSFCStringHelper::GetReplaceString(QStringLiteral("S20"), QStringLiteral("2"), QStringLiteral("3"), TRUE, FALSE),
              QStringLiteral("S30"));
    // Success is the text "true" and not a bool, so a refusal is tested as any other text. S0
    // passes as an initial step but not as an ordinary one, and X0 is no step.
    EXPECT_EQ(CSFCStringHelper::CheckSFCString(QStringLiteral("S0"), 0, nx40.hw, &symbols), QStringLiteral("true"));
    EXPECT_NE(CSFCStringHelper::CheckSFCString(QStringLiteral("S0"), 1, nx40.hw, &symbols), QStringLiteral("true"));
    EXPECT_NE(CSFCStringHelper::CheckSFCString(QStringLiteral("X0"), 1, nx40.hw, &symbols), QStringLiteral("true"));
}
