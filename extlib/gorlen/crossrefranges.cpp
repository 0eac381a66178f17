// The instructions whose operands name a block of elements by its first element: for each, how
// many consecutive elements which operand covers and where that number comes from. The rules are
// tried in the table's order; the first that matches applies.
#include "extlib/gorlen/crossrefbuild.h"
#include <algorithm>
#include <iterator>
#include <vector>

namespace {
// How an operand's count is worked out. n is the value of the operand the rule names (Value:
// g_GetCountOperand); "Min1" forms take n as 1 when it is 0.
enum class EnumXrefCount {
    Fixed,       // the number given
    Value,       // n
    TwiceMin1,   // 2 × n
    HalfUpMin1,  // (n + 1) / 2
    Min1,        // n
    Stack,       // 1 when the operand is an element, else n + 1
};

struct tagXrefCountSpec {
    int nOperand;  // the operand that gets the count
    EnumXrefCount eCount;
    int nSource;  // the operand whose value is n; -1 the last one
    int nFixed = 0;
};

struct tagXrefRangeRule {
    const char* names[12];       // ended by the first null
    int nPrefix;                 // 0: exact names; otherwise the names are prefixes
    tagXrefCountSpec counts[2];  // the second one unused when its operand is -1
    int nBelow = 0;              // > 0: every operand below this index gets the count of counts[0]
};

constexpr int kXrefLastOperand = -1;
constexpr tagXrefCountSpec kXrefNoCount{-1, EnumXrefCount::Fixed, 0, 1};

const tagXrefRangeRule kXrefRangeRules[] = {
    {{"ZRST", "ZSET", "ATI", "REF", "EROMWR", "LOADR", "UNI"}, 0, {{0, EnumXrefCount::Value, kXrefLastOperand}, kXrefNoCount}},
    {{"BMOV"}, 0, {{0, EnumXrefCount::Value, kXrefLastOperand}, kXrefNoCount}, 2},
    {{"FMOV", "DFMOV", "ITA", "MEAN", "DMEAN", "FROM", "DFROM", "TO", "DTO", "XMT", "RCV", "DIS"},
     0,
     {{1, EnumXrefCount::Value, kXrefLastOperand}, kXrefNoCount}},
    {{"MODRW"}, 0, {{3, EnumXrefCount::Value, 4}, kXrefNoCount}},
    {{"CMP", "LCMP", "RCMP"}, 0, {{2, EnumXrefCount::Fixed, 0, 3}, kXrefNoCount}},
    {{"TRD", "TWR"}, 0, {{0, EnumXrefCount::Fixed, 0, 7}, kXrefNoCount}},
    {{"TADD", "TSUB"}, 0, {{0, EnumXrefCount::Fixed, 0, 3}, kXrefNoCount}, 3},
    {{"DCMP", "TCMP"}, 4, {{0, EnumXrefCount::Fixed, 0, 3}, kXrefNoCount}, 2},
    {{"HTOS"}, 0, {{0, EnumXrefCount::Fixed, 0, 3}, kXrefNoCount}},
    {{"STOH"}, 0, {{1, EnumXrefCount::Fixed, 0, 3}, kXrefNoCount}},
    {{"PUSH"}, 0, {{1, EnumXrefCount::Stack, kXrefLastOperand}, kXrefNoCount}},
    {{"FIFO", "LIFO"}, 0, {{0, EnumXrefCount::Stack, kXrefLastOperand}, kXrefNoCount}},
    {{"WSFR", "WSFL", "SFTR", "SFTL"}, 0, {{0, EnumXrefCount::Value, kXrefLastOperand}, {1, EnumXrefCount::Value, 2}}},
    {{"SUM", "DSUM", "CCITT", "CRC16", "LRC"}, 0, {{0, EnumXrefCount::Value, 1}, kXrefNoCount}},
    {{"LCNV", "RLCNV", "BKADD", "BKSUB"}, 0, {{0, EnumXrefCount::Value, kXrefLastOperand}, kXrefNoCount}, 3},
    {{"BKCMP"}, 5, {{0, EnumXrefCount::Value, kXrefLastOperand}, kXrefNoCount}, 3},
    {{"PR"}, 0, {{0, EnumXrefCount::Fixed, 0, 8}, kXrefNoCount}, 2},
    {{"TKY"}, 0, {{0, EnumXrefCount::Fixed, 0, 10}, {2, EnumXrefCount::Fixed, 0, 11}}},
    {{"DHSZ"}, 0, {{3, EnumXrefCount::Fixed, 0, 3}, kXrefNoCount}},
    {{"DHST", "DHSP", "PLS"}, 0, {{0, EnumXrefCount::TwiceMin1, 1}, kXrefNoCount}},
    {{"ABSD", "DABSD"}, 0, {{0, EnumXrefCount::TwiceMin1, kXrefLastOperand}, {2, EnumXrefCount::Min1, kXrefLastOperand}}},
    {{"SER"}, 0, {{0, EnumXrefCount::Value, kXrefLastOperand}, {2, EnumXrefCount::Fixed, 0, 5}}},
    {{"STRRIGHT", "STRLEFT"}, 0, {{1, EnumXrefCount::HalfUpMin1, kXrefLastOperand}, kXrefNoCount}},
    {{"DDIV", "DIV", "STRMIDR", "STRMIDW"}, 0, {{2, EnumXrefCount::Fixed, 0, 2}, kXrefNoCount}},
    {{"LIN"}, 0, {{0, EnumXrefCount::Fixed, 0, 12}, kXrefNoCount}},
    {{"CW"}, 0, {{0, EnumXrefCount::Fixed, 0, 13}, kXrefNoCount}},
    {{"CCW"}, 0, {{0, EnumXrefCount::Fixed, 0, 16}, kXrefNoCount}},
    {{"WTOB"}, 0, {{0, EnumXrefCount::HalfUpMin1, kXrefLastOperand}, {1, EnumXrefCount::Min1, kXrefLastOperand}}},
    {{"BTOW"}, 0, {{0, EnumXrefCount::Min1, kXrefLastOperand}, {1, EnumXrefCount::HalfUpMin1, kXrefLastOperand}}},
};

bool XrefRuleMatches(const tagXrefRangeRule& rule, const QString& mnemonic)
{
    for (const char* name : rule.names) {
        if (!name)
            break;
        const QLatin1String n(name);
        if (rule.nPrefix ? mnemonic.startsWith(n, Qt::CaseSensitive) : mnemonic == n)
            return true;
    }
    return false;
}

// A count operand read once per environment: its value and whether it names an element.
std::pair<int, bool> XrefCountOperand(const tagXrefEnv& env, const QString& text)
{
    if (const std::pair<int, bool>* known = env.countOperands.Find(text))
        return *known;
    const std::pair<int, bool> operand{g_GetCountOperand(text), g_IsElemAddress(g_ConvertToDEC(text))};
    env.countOperands.TryEmplace(text, operand);
    return operand;
}

// The count of one spec; an operand the list does not have counts 1.
int XrefRuleCount(const tagXrefEnv& env, const tagXrefCountSpec& spec, const CElemTypeList& list)
{
    const qsizetype source = spec.nSource == kXrefLastOperand ? list.size() - 1 : spec.nSource;
    const bool has = source >= 0 && source < list.size();
    const std::pair<int, bool> operand = has ? XrefCountOperand(env, list[source].strOperand) : std::pair<int, bool>{1, false};
    const int n = operand.first;
    const int n1 = n == 0 ? 1 : n;
    switch (spec.eCount) {
    case EnumXrefCount::Fixed: return spec.nFixed;
    case EnumXrefCount::Value: return n;
    case EnumXrefCount::TwiceMin1: return int(std::min<qint64>(2 * qint64(n1), nMaxXrefRange));
    case EnumXrefCount::HalfUpMin1: return int((qint64(n1) + 1) / 2);
    case EnumXrefCount::Min1: return n1;
    case EnumXrefCount::Stack:
        if (!has || operand.second)
            return 1;
        return int(std::min<qint64>(qint64(n) + 1, nMaxXrefRange));
    }
    return 1;
}
}  // namespace

int g_AddInstructionRefs(const tagXrefEnv& env, const CElemTypeList& list, const QString& strSearch, const QString& strMnemonic,
                         const QString& strFile, const tagXrefSFCElem* pSFCElem, int nRow, int nCol, CCrossRefData* pXref,
                         int bFindPos)
{
    const int* cached = env.rangeRules.Find(strMnemonic);
    if (!cached) {
        int index = -1;
        for (size_t i = 0; i < std::size(kXrefRangeRules); ++i)
            if (XrefRuleMatches(kXrefRangeRules[i], strMnemonic)) {
                index = int(i);
                break;
            }
        cached = env.rangeRules.TryEmplace(strMnemonic, index).first;
    }
    if (*cached < 0)
        return 0;
    const tagXrefRangeRule* rule = &kXrefRangeRules[size_t(*cached)];
    std::vector<int> counts(size_t(list.size()), 1);
    if (rule->nBelow > 0) {
        const int c = XrefRuleCount(env, rule->counts[0], list);
        for (qsizetype i = 0; i < list.size() && i < rule->nBelow; ++i)
            counts[size_t(i)] = c;
    } else {
        for (const tagXrefCountSpec& spec : rule->counts)
            if (spec.nOperand >= 0 && spec.nOperand < list.size())
                counts[size_t(spec.nOperand)] = XrefRuleCount(env, spec, list);
    }
    const std::vector<int> columns = bFindPos ? g_XrefOperandColumns(strSearch, list) : std::vector<int>();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const tagElemType& op = list[i];
        const int col = bFindPos ? columns[size_t(i)] : nCol;
        g_AddOperandRef(env, op.strOperand, op.nType, strFile, strMnemonic, pSFCElem, nRow, col, pXref, counts[size_t(i)]);
    }
    return 1;
}
