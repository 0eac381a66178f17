// The instruction queryer: editor categories, operand descriptions and the instruction set.
#include "queryertestutil.h"

using namespace qtest;

namespace {

// Selectors in XPath form. The same query calls serve the function list, the ladder tree and the
// SFC palette; the selector decides which part of the description they read.
const QString kFunc = QStringLiteral("//INSTRUCTION_DESC/FUNCTYPE/function");
const QString kTree = QStringLiteral("//INSTRUCTION_DESC/INSTRUCTTYPE/instruct");
const QString kSfc = QStringLiteral("//INSTRUCTION_DESC/SFCINSTRUCTTYPE/instruct");
// Puts the mnemonic into the path as an element name. GetOperandTypes also takes a bare mnemonic,
// as the completeness test below does.
QString OperandPath(const char* name) { return QStringLiteral("//INSTRUCTION_DESC/INSTRUCTION/%1/operand").arg(QLatin1String(name)); }

// One bit per kind of operand, so an operand that accepts several kinds carries their sum:
// constant and D together are 1 + 128 = 129. The numbering has gaps, and the values must match the
// masks the queryer answers. The DWORD base keeps the bit operations unsigned.
enum : DWORD {
    kConst = 1u << 0, kKnX = 1u << 1, kKnY = 1u << 2, kKnM = 1u << 3, kD = 1u << 7, kSD = 1u << 8,
    kC = 1u << 9, kT = 1u << 10, kZ = 1u << 12, kX = 1u << 13, kY = 1u << 14, kM = 1u << 15, kS = 1u << 16,
    kDxy = 1u << 21, kR = 1u << 22, kString = 1u << 23, kW = 1u << 24,
};

// Gives the tests of this suite the installed models that ModelQueryers opens.
class InstructionQueryer : public InstalledModels {};

TEST_F(InstructionQueryer, CategoriesOfTheEditors)
{
    ModelQueryers q("NX40");
    QStringList ids, captions;
    ASSERT_TRUE(q.ins->QueryInstructionList(kFunc, ids, captions));
    ASSERT_GE(ids.size(), 2);
    // Category ids come as texts, while QueryNodeList takes a number; the ladder and SFC parts
    // below depend on ids that convert.
    EXPECT_EQ(ids[0], QLatin1String("0"));
    EXPECT_EQ(ids[1], QLatin1String("1"));
    EXPECT_EQ(ids.size(), captions.size());

    // Category 0: every application instruction; comparison contacts and contacts are not in it.
    QStringList names;
    QList<WORD> codes;
    // With 0 for both flags the names are bare mnemonics. The ladder query below passes 1 for both
    // and gets names with their text, and element types in place of codes.
    ASSERT_TRUE(q.ins->QueryNodeList(kFunc, 0, names, 0, codes, 0));
    EXPECT_TRUE(names.contains(QLatin1String("MOV")));
    EXPECT_TRUE(names.contains(QLatin1String("CALL")));
    EXPECT_FALSE(names.contains(QLatin1String("LD")));
    EXPECT_FALSE(names.contains(QLatin1String("LD0")));
    EXPECT_FALSE(names.contains(QLatin1String("MC_ROTARYCUT")));   // NX60 only
    // Names and codes run side by side: the entry at one index of either list belongs to the same
    // instruction.
    EXPECT_EQ(codes.size(), names.size());
    QString caption;
    ASSERT_TRUE(q.ins->GetFunctionCaption(kFunc, 1, caption));
    EXPECT_EQ(caption, QString::fromUtf8("比较指令"));
    ASSERT_TRUE(q.ins->QueryNodeList(kFunc, 1, names, 0, codes, 0));
    EXPECT_TRUE(names.contains(QLatin1String("CMP")));
    EXPECT_TRUE(names.contains(QLatin1String("LD20")));   // LD>= in description form

    // Ladder tree: "NAME (text)" with the element type as picture index.
    ASSERT_TRUE(q.ins->QueryInstructionList(kTree, ids, captions));
    ASSERT_TRUE(q.ins->QueryNodeList(kTree, ids[0].toInt(), names, 1, codes, 1));
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names[0], QString::fromUtf8("LD (常开触点)"));
    EXPECT_EQ(codes[0], 0);
    // The position is looked up by the full display text. The assertion after it matters because
    // indexOf answers -1 for a missing name, and codes[-1] would be out of bounds.
    const qsizetype ldp = names.indexOf(QString::fromUtf8("LDP (上升沿触点)"));
    ASSERT_GE(ldp, 0);
    EXPECT_EQ(codes[ldp], 12);

    // SFC palette: one category "2", six elements in palette order.
    ASSERT_TRUE(q.ins->QueryInstructionList(kSfc, ids, captions));
    // The list is compared as a whole, so a second category would fail here too.
    ASSERT_EQ(ids, QStringList{QStringLiteral("2")});
    ASSERT_TRUE(q.ins->QueryNodeList(kSfc, 2, names, 0, codes, 0));
    EXPECT_EQ(names, (QStringList{"初始步进符", "普通步进符", "梯形图块", "转移符", "跳转符", "重置符"}));
    EXPECT_EQ(codes, (QList<WORD>{0, 1, 2, 3, 4, 5}));

    // The same palette in the other language: the element order must not change, since the codes 0
    // to 5 follow it.
    ModelQueryers en("NX40", 1033);
    ASSERT_TRUE(en.ins->QueryNodeList(kSfc, 2, names, 0, codes, 0));
    EXPECT_EQ(names, (QStringList{"initial-step-symbol", "common-step-symbol", "ladder-chart-block", "transfer-symbol",
                                  "jump-symbol", "reset-symbol"}));

    // An unknown category and a malformed selector are both reported by the return value.
    EXPECT_FALSE(q.ins->QueryNodeList(kFunc, 999, names, 0, codes, 0));
    EXPECT_FALSE(q.ins->QueryInstructionList(QStringLiteral("//[broken"), ids, captions));
}

TEST_F(InstructionQueryer, OperandsOfMov)
{
    ModelQueryers q("NX60");
    QList<DWORD> kinds, index, types, io, optional;
    // Fills two lists side by side: kinds holds what an operand accepts, index holds which of
    // those kinds may carry an index register.
    ASSERT_TRUE(q.ins->GetOperandTypes(OperandPath("MOV"), kinds, index));
    ASSERT_EQ(kinds.size(), 2);
    // Source: constants, bit groups and every word element; destination: no constant, no KnX.
    for (DWORD k : {kConst, kKnX, kKnY, kKnM, kD, kSD, kC, kT, kZ, kR, kW})
        EXPECT_TRUE(kinds[0] & k) << k;
    for (DWORD k : {kX, kY, kM, kS, kString})
        EXPECT_FALSE(kinds[0] & k) << k;
    EXPECT_FALSE(kinds[1] & kConst);
    EXPECT_FALSE(kinds[1] & kKnX);
    EXPECT_TRUE(kinds[1] & kD);
    EXPECT_TRUE(index[0] & kD);
    // A constant is accepted as the source but cannot be indexed, so the index mask is narrower
    // than the kind mask.
    EXPECT_FALSE(index[0] & kConst);
    ASSERT_TRUE(q.ins->GetOperandTypesEx(OperandPath("MOV"), types, io, &optional));
    EXPECT_EQ(types, (QList<DWORD>{4, 4}));
    // 0 marks an operand that is read and 1 one that is written, in the order of the names S and D
    // below.
    EXPECT_EQ(io, (QList<DWORD>{0, 1}));
    EXPECT_EQ(optional, (QList<DWORD>{0, 0}));
    QStringList desc, names;
    ASSERT_TRUE(q.ins->GetOperandTexts(OperandPath("MOV"), desc, names));
    EXPECT_EQ(names, (QStringList{"S", "D"}));
    EXPECT_EQ(desc.size(), 2);

    tagInstructionInfo info;
    // strName is both the key and an input to keep: the lookup ignores case, the proper spelling
    // goes to strDisplay, and strName stays "mov".
    info.strName = QStringLiteral("mov");
    ASSERT_TRUE(q.ins->GetInstructionInfo(info));
    EXPECT_EQ(info.strDisplay, QLatin1String("MOV"));
    EXPECT_EQ(info.nElemType, 5);
    EXPECT_EQ(info.nOperandNum, 2);
    EXPECT_EQ(info.strName, QLatin1String("mov"));
}

TEST_F(InstructionQueryer, UnknownMnemonicAnswersTheUnknownCode)
{
    ModelQueryers q("NX40");
    // Starts at 0, which is itself a valid element type (that of LD), so the 9999 below must have
    // been written by the failing call.
    int type = 0;
    EXPECT_FALSE(q.ins->CheckInstruction(QStringLiteral("FOO"), type));
    EXPECT_EQ(type, 9999);
    EXPECT_FALSE(q.ins->CheckInstruction(QString(), type));
    EXPECT_EQ(type, 9999);
    // Described for NX60 only.
    EXPECT_FALSE(q.ins->CheckInstruction(QStringLiteral("MC_ROTARYCUT"), type));
    QList<DWORD> kinds, index;
    EXPECT_FALSE(q.ins->GetOperandTypes(OperandPath("FOO"), kinds, index));
    // A failed query leaves no operands behind that a caller could take for those of the
    // instruction.
    EXPECT_TRUE(kinds.isEmpty());
    tagInstructionInfo info;
    info.strName = QStringLiteral("FOO");
    EXPECT_FALSE(q.ins->GetInstructionInfo(info));
    QString comment;
    EXPECT_FALSE(q.ins->GetInstructionComment(QStringLiteral("FOO"), comment));
}

TEST_F(InstructionQueryer, ElementTypesAndForms)
{
    ModelQueryers q("NX40");
    struct Case {
        const char* name;
        int elemType;
    };
    // Mixes the spellings a caller may use: lower case, a comparison contact by its sign and by
    // its number. LD>= and LD20 are the same instruction and both give type 10.
    const Case cases[] = {{"LD", 0},   {"ldi", 1},  {"EU", 2},     {"ED", 3},   {"STL", 4},  {"MOV", 5},
                          {"OUT", 6},  {"ORB", 8},  {"INV", 9},    {"LD>=", 10}, {"LD20", 10}, {"AND<>", 10},
                          {"LDP", 12}, {"LDF", 13}, {"BLD", 10},   {"CALL", 5}};
    for (const Case& c : cases) {
        int type = 0;
        EXPECT_TRUE(q.ins->CheckInstruction(QLatin1String(c.name), type)) << c.name;
        EXPECT_EQ(type, c.elemType) << c.name;
    }
    tagInstructionInfo info;
    info.strName = QStringLiteral("LD12");
    ASSERT_TRUE(q.ins->GetInstructionInfo(info));
    // The numbered form is turned into the sign for display: LD12 becomes LD<>.
    EXPECT_EQ(info.strDisplay, QLatin1String("LD<>"));
    // These are running codes, not the bit masks above: D is 62 here but bit 7 in a kind mask, so
    // the two must not be mixed. Letters are taken in either case, and an unknown one gives 0.
    EXPECT_EQ(q.ins->GetElemTypeCode(QStringLiteral("D")), 62u);
    EXPECT_EQ(q.ins->GetElemTypeCode(QStringLiteral("X")), 1u);
    EXPECT_EQ(q.ins->GetElemTypeCode(QStringLiteral("c")), 5u);
    EXPECT_EQ(q.ins->GetElemTypeCode(QStringLiteral("QQ")), 0u);

    QStringList words;
    ASSERT_TRUE(q.ins->GetAllILOperand(words));
    EXPECT_TRUE(words.contains(QLatin1String("LD")));
    // The word list holds comparison contacts in their sign form, while the category list above
    // gives them by number, as LD20.
    EXPECT_TRUE(words.contains(QLatin1String("LD>=")));
    EXPECT_TRUE(words.contains(QLatin1String("MOV")));
}

TEST_F(InstructionQueryer, GuidedMotionInstructions)
{
    ModelQueryers q("NX60");
    struct Case {
        const char* name;
        int code, operands;
        QList<DWORD> types, io;
    };
    // types and io have one entry per operand, inputs before outputs. MC_RotaryCut has 15
    // operands, seven read and eight written; MC_ChasingCut has 16, eight and eight.
    const Case cases[] = {
        {"MC_RotaryCut", 61911, 15, {4, 4, 32, 32, 32, 32, 4, 1, 32, 32, 1, 1, 1, 1, 4}, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"MC_ChasingCut", 61912, 16, {4, 4, 32, 4, 32, 32, 32, 4, 1, 32, 32, 1, 1, 1, 1, 4}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        tagInstructionInfo info;
        // Looks the instruction up in capitals, while strDisplay must still answer the mixed-case
        // name.
        info.strName = QString::fromLatin1(c.name).toUpper();
        ASSERT_TRUE(q.ins->GetInstructionInfo(info)) << c.name;
        EXPECT_EQ(info.nCode, c.code);
        EXPECT_EQ(info.strDisplay, QLatin1String(c.name));
        QList<DWORD> types, io;
        // The list of optional operands may be left out by passing null.
        ASSERT_TRUE(q.ins->GetOperandTypesEx(OperandPath(c.name), types, io, nullptr));
        EXPECT_EQ(types, c.types) << c.name;
        EXPECT_EQ(io, c.io) << c.name;
    }
}

TEST_F(InstructionQueryer, VariableAndSpecialOperandLists)
{
    ModelQueryers q("NX40");
    tagInstructionInfo call;
    call.strName = QStringLiteral("CALL");
    ASSERT_TRUE(q.ins->GetInstructionInfo(call));
    EXPECT_EQ(call.nOperandNum, 1);
    // nOperandNum counts the operands that must be there and nMoreOperands those that may follow,
    // so CALL takes from 1 to 17.
    EXPECT_EQ(call.nMoreOperands, 16);
    // ASC: a text, continuations, then the destination.
    QList<DWORD> kinds, index;
    ASSERT_TRUE(q.ins->GetOperandTypes(OperandPath("ASC"), kinds, index));
    ASSERT_GT(kinds.size(), 2);
    // Compared for equality and not with a bit test: the first operand takes a text and no other
    // kind.
    EXPECT_EQ(kinds.first(), DWORD(kString));
    EXPECT_TRUE(kinds.last() & kD);
    // MODRW: port, station, function code, data, count (operand 3 takes the count of operand 4).
    ASSERT_TRUE(q.ins->GetOperandTypes(OperandPath("MODRW"), kinds, index));
    ASSERT_GE(kinds.size(), 5);
    // The function code accepts a constant and nothing else, so a register there is refused.
    EXPECT_EQ(kinds[2], DWORD(kConst));
    EXPECT_TRUE(kinds[3] & kD);
    // Bit operands take bits; the coil no inputs.
    ASSERT_TRUE(q.ins->GetOperandTypes(OperandPath("OUT"), kinds, index));
    ASSERT_EQ(kinds.size(), 1);
    EXPECT_TRUE(kinds[0] & kY);
    // The coil also accepts the kDxy form, a kind with a bit of its own beside the plain kD.
    EXPECT_TRUE(kinds[0] & kDxy);
    EXPECT_FALSE(kinds[0] & kX);
    int maxKn = -1, minKn = -1;
    DWORD type = 0;
    ASSERT_TRUE(q.ins->GetOperandKnLimits(QStringLiteral("DMOV"), 0, maxKn, minKn, type));
    EXPECT_EQ(type, 16u);
    // Operands count from 0: the first of DMOV answers, and index 2 lies past its last operand.
    EXPECT_FALSE(q.ins->GetOperandKnLimits(QStringLiteral("DMOV"), 2, maxKn, minKn, type));
}

TEST_F(InstructionQueryer, EveryMnemonicTheSystemNamesIsDescribed)
{
    // Mnemonics that the environment's editors, wizards, guides, cross-reference rules and
    // generated programs use.
    const QStringList common = {
        "LD", "LDI", "LDP", "LDF", "AND", "ANI", "OR", "ORI", "ORB", "ANB", "BLD", "BOR", "BORI",
        "EU", "ED", "INV", "OUT", "SET", "RST", "STL", "RET", "TRANS", "CALL", "CALLP", "MOV", "DMOV",
        "PLS", "MODRW", "ASC", "ZRST", "ZSET", "ATI", "REF", "EROMWR", "LOADR", "UNI", "BMOV", "FMOV",
        "DFMOV", "ITA", "MEAN", "DMEAN", "FROM", "DFROM", "TO", "DTO", "XMT", "RCV", "DIS", "CMP",
        "LCMP", "RCMP", "TRD", "TWR", "TADD", "TSUB", "DCMP", "DCMPP", "TCMP", "TCMPP", "HTOS", "STOH",
        "PUSH", "FIFO", "LIFO", "WSFR", "WSFL", "SFTR", "SFTL", "SUM", "DSUM", "CCITT", "CRC16", "LRC",
        "LCNV", "RLCNV", "BKADD", "BKSUB", "BKCMP=", "BKCMP>", "BKCMP<", "PR", "TKY", "DHSZ", "DHST",
        "DHSP", "ABSD", "DABSD", "SER", "STRRIGHT", "STRLEFT", "DDIV", "DIV", "STRMIDR", "STRMIDW",
        "LIN", "CW", "CCW", "WTOB", "BTOW", "LD=", "LD<>", "AND>=", "OR<=", "MPS", "MRD", "MPP",
        "MC", "MCR", "FEND", "END", "SRET", "IRET", "PID",
    };
    for (const char* model : kModels) {
        ModelQueryers q(model);
        for (const QString& m : common) {
            int type = 0;
            EXPECT_TRUE(q.ins->CheckInstruction(m, type)) << model << " " << m.toStdString();
        }
    }
    ModelQueryers nx60("NX60");
    // The motion names are accepted in mixed case and in capitals.
    for (const char* m : {"MC_RotaryCut", "MC_ChasingCut", "MC_ROTARYCUT"}) {
        int type = 0;
        EXPECT_TRUE(nx60.ins->CheckInstruction(QLatin1String(m), type)) << m;
    }
}

TEST_F(InstructionQueryer, DescriptionIsComplete)
{
    // Every instruction has a caption in both languages, a code, and operands whose kinds are
    // not empty and whose index kinds are kinds it accepts.
    for (const char* model : kModels) {
        for (int language : {2052, 1033}) {
            ModelQueryers q(model, language);
            QStringList names;
            ASSERT_TRUE(q.ins->GetInstructionNames(names));
            // Made anew for each model and language, because codes must be unique within one
            // description but recur from one to the next.
            QSet<int> codes;
            for (const QString& n : names) {
                tagInstructionInfo info;
                info.strName = n;
                ASSERT_TRUE(q.ins->GetInstructionInfo(info));
                EXPECT_FALSE(info.strCaption.isEmpty()) << model << " " << n.toStdString();
                EXPECT_GT(info.nCode, 0);
                EXPECT_FALSE(codes.contains(info.nCode)) << n.toStdString();
                codes.insert(info.nCode);
                QList<DWORD> kinds, index;
                // Takes the bare mnemonic from GetInstructionNames instead of a selector path.
                ASSERT_TRUE(q.ins->GetOperandTypes(n, kinds, index));
                for (int i = 0; i < kinds.size(); ++i) {
                    EXPECT_NE(kinds[i], 0u) << n.toStdString() << " " << i;
                    // The expression keeps the index kinds that the operand does not accept, so it
                    // has to be 0. With kinds D and T (128 + 1024) an index mask of D gives 0,
                    // while an index mask of C would leave 512.
                    EXPECT_EQ(index[i] & ~kinds[i], 0u) << n.toStdString() << " " << i;
                }
            }
        }
    }
}

} // namespace

// Stands after the unnamed namespace, yet the fixture and the selectors declared in it can be
// used, as such names are visible in the rest of the file.
TEST_F(InstructionQueryer, ModelsWithNumericTextIdsSpeakTheInterfacesLanguage)
{
    // NX46 and NX24 ship one version of their descriptions whose texts are ids; the ids resolve
    // into the language the queryers are made for, like the other models' own versions.
    for (const char* model : {"NX46", "NX24"}) {
        SCOPED_TRACE(model);
        ModelQueryers en(QString::fromLatin1(model), 1033);
        ModelQueryers zh(QString::fromLatin1(model), 2052);
        QStringList ids, captions, names;
        QList<WORD> codes;
        ASSERT_TRUE(en.ins->QueryInstructionList(kTree, ids, captions));
        EXPECT_FALSE(captions.isEmpty());
        // A leading digit would mean an id that was not resolved, and a first character from
        // U+2E80 upwards a Chinese text in the English interface. The test for an empty text must
        // come first, because at(0) needs a character.
        for (const QString& c : captions)
            EXPECT_FALSE(c.isEmpty() || c.at(0).isDigit() || c.at(0).unicode() >= 0x2E80) << c.toStdString();
        ASSERT_TRUE(en.ins->QueryNodeList(kTree, ids[0].toInt(), names, 1, codes, 1));
        // value(0) answers an empty text for an empty list, so a missing entry fails the
        // comparison and does not index out of bounds.
        EXPECT_EQ(names.value(0), QLatin1String("LD (Normally open contact)"));
        ASSERT_TRUE(zh.ins->QueryNodeList(kTree, ids[0].toInt(), names, 1, codes, 1));
        EXPECT_EQ(names.value(0), QString::fromUtf8("LD (常开触点)"));
        QString text;
        ASSERT_TRUE(en.ins->GetInstructionComment(QStringLiteral("MOV"), text));
        EXPECT_EQ(text, QLatin1String("16-bit move"));
        QString caption;
        ASSERT_TRUE(en.ins->GetFunctionCaption(kFunc, 1, caption));
        EXPECT_EQ(caption, QLatin1String("Comparison"));
        QStringList descs, opNames;
        ASSERT_TRUE(en.ins->GetOperandTexts(OperandPath("MOV"), descs, opNames));
        ASSERT_FALSE(descs.isEmpty());
        EXPECT_FALSE(descs[0].at(0).isDigit()) << descs[0].toStdString();
        // Codes, kinds and sizes are numbers and stay what they are.
        tagInstructionInfo info;
        info.strName = QStringLiteral("MOV");
        ASSERT_TRUE(en.ins->GetInstructionInfo(info));
        tagInstructionInfo other;
        other.strName = QStringLiteral("MOV");
        // NX40 serves as the reference: its English caption and its code for MOV must equal what
        // NX46 and NX24 give after their ids are resolved.
        ModelQueryers nx40("NX40", 1033);
        ASSERT_TRUE(nx40.ins->GetInstructionInfo(other));
        EXPECT_EQ(info.nCode, other.nCode);
        EXPECT_EQ(info.strCaption, other.strCaption);
    }
    // The language given to the creater also reaches the special-module queryer, whose channel
    // mode names are ids in NX46 as well.
    IQueryerCreater creater(1033);
    ISpecModalQueryer* q = creater.CreateSpecModalQueryer(ModelPath(QStringLiteral("NX46")));
    ASSERT_NE(q, nullptr);
    int closedIn = -1, closedOut = -1;
    QList<WORD> inIds, outIds;
    QStringList inNames, outNames;
    ASSERT_TRUE(q->GetModalChannelInfo(QStringLiteral("NX-4DA"), closedIn, closedOut, inIds, inNames, outIds, outNames));
    EXPECT_TRUE(outNames.contains(QLatin1String("Channel closed"))) << outNames.join(u'|').toStdString();
    q->Release();
}
