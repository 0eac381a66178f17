// The IL and data-block verifiers.
//
// IL line:   MNEMONIC [operand ...] [// comment]
// Operands:  elements (letters + number, X and Y in the model's number base), an index register
//            suffix "Z<n>", bit groups "K<n><letters><number>", data-register bits "D<x>.<y>",
//            constants (K10, -5, 2#101, 8#17, 16#FF, H1F, reals 1.5 / F1.5), strings "...",
//            local variables "#name", global symbols.
// Data block: D<n> or R<n>, then values (integers in the bases above, reals), "//" comment.
//
// Message keys (the output pane's catalogue):
//   E0001 unknown instruction          E2101 wrong number of operands
//   E2102 operand kind not accepted    E2103 element out of the model's range
//   E2104 malformed constant           E2105 constant out of range
//   E2106 index register not allowed   E2107 unknown symbol
//   E2108 bad bit group                E2109 bad bit address Dx.y
//   E2110 bad string                   E2111 data block: bad address
//   E2112 data block: bad value        E2113 unknown element letters
#include "extlib/compiler/compiler.h"
#include "extlib/queryer/queryer.h"
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// Operand kind bits of the instruction description.
enum KindBit {
    kConst = 0, kKnX = 1, kKnY, kKnM, kKnS, kKnLM, kKnSM, kD = 7, kSD, kC, kT, kV, kZ, kX, kY, kM, kS, kLM, kSM,
    kF = 19, kH = 20, kDxy = 21, kR = 22, kStr = 23, kW = 24
};

int ElementBit(const QString& letters)
{
    static const QHash<QString, int> bits{{"D", kD}, {"SD", kSD}, {"C", kC},   {"T", kT},   {"V", kV},
                                          {"Z", kZ}, {"X", kX},   {"Y", kY},   {"M", kM},   {"S", kS},
                                          {"LM", kLM}, {"SM", kSM}, {"R", kR}, {"W", kW}};
    return bits.value(letters, -1);
}

int BitGroupBit(const QString& letters)
{
    static const QHash<QString, int> bits{{"X", kKnX}, {"Y", kKnY}, {"M", kKnM}, {"S", kKnS}, {"LM", kKnLM}, {"SM", kKnSM}};
    return bits.value(letters, -1);
}

constexpr unsigned kInt = 0x02 | 0x04, kDint = 0x08 | 0x10, kReal = 0x20, kText = 0xFFFF;

// Splits the line into words, keeping "..." strings whole; the comment goes to comment.
QStringList SplitLine(const QString& line, QString& comment, bool& badString)
{
    QStringList words;
    QString cur;
    bool inString = false;
    badString = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (inString) {
            cur += ch;
            if (ch == u'"')
                inString = false;
            continue;
        }
        if (ch == u'/' && i + 1 < line.size() && line[i + 1] == u'/') {
            comment = line.mid(i + 2).trimmed();
            break;
        }
        if (ch.isSpace() || ch == u',') {
            if (!cur.isEmpty())
                words << cur;
            cur.clear();
            continue;
        }
        if (ch == u'"')
            inString = true;
        cur += ch;
    }
    if (inString)
        badString = true;
    if (!cur.isEmpty())
        words << cur;
    return words;
}

// An integer constant in one of the accepted forms; false when malformed.
bool ParseInteger(QString text, qint64& value)
{
    int base = 10;
    if (text.startsWith(QLatin1String("2#")))
        base = 2, text = text.mid(2);
    else if (text.startsWith(QLatin1String("8#")))
        base = 8, text = text.mid(2);
    else if (text.startsWith(QLatin1String("16#")))
        base = 16, text = text.mid(3);
    else if (text.startsWith(u'H'))
        base = 16, text = text.mid(1);
    else if (text.startsWith(u'K'))
        text = text.mid(1);
    text.remove(u'_');
    if (text.isEmpty() || text.size() > 40)
        return false;
    if (base != 10 && (text.startsWith(u'-') || text.startsWith(u'+')))
        return false;
    bool ok = false;
    value = text.toLongLong(&ok, base);
    return ok;
}

bool ParseReal(QString text, double& value)
{
    if (text.startsWith(u'F') || text.startsWith(u'E'))
        text = text.mid(1);
    if (!text.contains(u'.') && !text.contains(u'E') && !text.contains(u'e'))
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

struct OperandInfo {
    int bit = -1;           // kind bit
    QString address;        // address form
    QString symbol;         // symbol form, empty when none
    int constant = 0;
};

class CILVerifier : public ICompileExecuter {
public:
    CILVerifier(IInstructionQueryer* ins, IHardwareQueryer* hw, const ISymbolSource* symbols)
        : m_ins(ins), m_hw(hw), m_symbols(symbols) {}

    BOOL Verify(const QString& line, tagCheckResult& r, int, int) override
    {
        r = tagCheckResult();
        bool badString = false;
        QStringList words = SplitLine(line, r.m_strComment, badString);
        if (words.isEmpty()) {
            if (badString)
                return Fail(r, QStringLiteral("E2110"), line.trimmed());
            r.m_nClass = 3;
            return TRUE;  // comment only
        }
        const QString word = words.takeFirst().toUpper();
        tagInstructionInfo info;
        info.strName = word;
        int elemType = 9999;
        if (!m_ins || !m_ins->GetInstructionInfo(info) || !m_ins->CheckInstruction(word, elemType) || elemType == 9999)
            return Fail(r, QStringLiteral("E0001"), word);
        r.m_strInstruction = info.strDisplay.isEmpty() ? word : info.strDisplay;
        r.m_nElemType = std::uint16_t(elemType);
        if (badString)
            return Fail(r, QStringLiteral("E2110"), line.trimmed());

        const QString path = QStringLiteral("//INSTRUCTION_DESC/INSTRUCTION/") + info.strDescName + QStringLiteral("/operand");
        QList<DWORD> kinds, indexKinds, dataTypes, io, optional;
        m_ins->GetOperandTypes(path, kinds, indexKinds);
        m_ins->GetOperandTypesEx(path, dataTypes, io, &optional);
        int required = 0;
        for (int i = 0; i < kinds.size(); ++i)
            if (i >= optional.size() || !optional[i])
                ++required;
        const int most = int(kinds.size()) + info.nMoreOperands;
        const bool call = word == QLatin1String("CALL") || word == QLatin1String("CALLP");
        if (words.size() < required || words.size() > most)
            return Fail(r, QStringLiteral("E2101"), word, required);

        for (int i = 0; i < words.size(); ++i) {
            // Further operands of a variable-length instruction: parameters of a call take any
            // operand, other instructions repeat their last operand's description.
            const int d = std::min<int>(i, int(kinds.size()) - 1);
            DWORD accept = d >= 0 ? kinds[d] : 0;
            DWORD indexed = d >= 0 && d < indexKinds.size() ? indexKinds[d] : 0;
            DWORD type = d >= 0 && d < dataTypes.size() ? dataTypes[d] : 0;
            if (call && i > 0) {
                accept = 0x1FFFFFF & ~(1u << kStr);
                indexed = (1u << kD) | (1u << kR) | (1u << kW) | (1u << kX) | (1u << kY) | (1u << kM);
                type = kInt | kDint | kReal | 1;
            }
            OperandInfo op;
            if (!ParseOperand(words[i], accept, indexed, type, word, i, op, r))
                return FALSE;
            r.m_lstOperand << op.address;
            r.m_lstSymbol << op.symbol;
            r.m_lstDataType << std::uint16_t(type);
            r.m_arrOperandClass << std::uint16_t(op.constant);
        }
        r.m_nClass = ClassOf(word, info.nScope);
        if (call && words.size() > 1) {
            r.m_bFuncBlock = 1;
            QList<unsigned> pins;
            QStringList names;
            if (!(m_symbols && m_symbols->GetCallParameters(r.m_lstOperand[0], pins, names)) || pins.size() != words.size() - 1) {
                pins.clear();
                names.clear();
                for (int i = 1; i < words.size(); ++i) {
                    pins << 0u;
                    names << QStringLiteral("IN%1").arg(i);
                }
            }
            r.m_arrParamIO = pins;
            r.m_arrParamName = names;
        }
        return TRUE;
    }

    void Release() override { delete this; }

private:
    static int ClassOf(const QString& word, int scope)
    {
        if (word == QLatin1String("TRANS"))
            return 4;
        if (word == QLatin1String("CALL") || word == QLatin1String("CALLP"))
            return 5;
        switch (scope & 7) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        default: return 3;
        }
    }

    static BOOL Fail(tagCheckResult& r, const QString& key, const QString& text, int arg = -1)
    {
        r.AddError(key, text, arg);
        r.m_nClass = 0xFFFF;
        return FALSE;
    }

    bool InRange(const QString& letters, qint64 number, qint64 count = 1) const
    {
        int first = 0, last = -1, base = 10;
        if (!m_hw || !m_hw->GetElemRange(letters, 8, first, last, base))
            return false;
        return number >= first && number + count - 1 <= last;
    }

    int NumberBase(const QString& letters) const
    {
        int first = 0, last = -1, base = 10;
        if (m_hw && m_hw->GetElemRange(letters, 8, first, last, base))
            return base == 8 ? 8 : 10;
        return 10;
    }

    bool ParseNumber(const QString& letters, const QString& digits, qint64& number) const
    {
        if (digits.isEmpty() || digits.size() > 9)
            return false;
        bool ok = false;
        number = digits.toLongLong(&ok, NumberBase(letters));
        return ok;
    }

    bool ParseOperand(const QString& raw, DWORD accept, DWORD indexed, DWORD type, const QString& word, int index,
                      OperandInfo& op, tagCheckResult& r) const
    {
        const int arg = index + 1;
        auto fail = [&](const char* key) {
            Fail(r, QString::fromLatin1(key), raw, arg);
            return false;
        };
        auto needs = [&](int bit) { return (accept & (1u << bit)) != 0; };

        // Strings.
        if (raw.startsWith(u'"')) {
            if (!needs(kStr))
                return fail("E2102");
            if (raw.size() < 2 || !raw.endsWith(u'"') || raw.mid(1, raw.size() - 2).contains(u'"') || raw.size() - 2 > 32)
                return fail("E2110");
            op.bit = kStr;
            op.address = raw;
            op.constant = 1;
            return true;
        }
        // Local variables.
        if (raw.startsWith(u'#')) {
            unsigned localType = 0;
            const QString name = raw.mid(1);
            if (name.isEmpty() || !m_symbols || !m_symbols->FindLocal(name, localType))
                return fail("E2107");
            if (type != kText && localType && !(localType & type))
                return fail("E2102");
            op.address = raw;
            op.symbol = raw;
            return true;
        }
        const QString text = raw.toUpper();
        // Constants.
        static const QRegularExpression intForm(QStringLiteral("^(K?[+-]?\\d+|2#[01_]+|8#[0-7_]+|16#[0-9A-F_]+|H[0-9A-F]+)$"));
        static const QRegularExpression realForm(QStringLiteral("^(F|E)?[+-]?(\\d+\\.\\d*|\\.\\d+|\\d+(\\.\\d*)?E[+-]?\\d+)$"));
        if (intForm.match(text).hasMatch()) {
            const int bit = text.startsWith(u'H') ? kH : kConst;
            if (!needs(bit) && !(bit == kH && needs(kConst)))
                return fail("E2102");
            qint64 v = 0;
            if (!ParseInteger(text, v))
                return fail("E2104");
            const bool wide = (type & (kDint | kReal)) && !(type & kInt);
            const qint64 lo = wide ? std::numeric_limits<qint32>::min() : -32768;
            const qint64 hi = wide ? std::numeric_limits<quint32>::max() : 65535;
            if (v < lo || v > hi)
                return fail("E2105");
            op.bit = bit;
            op.address = text;
            op.constant = 1;
            return true;
        }
        if (realForm.match(text).hasMatch()) {
            double v = 0;
            if (!needs(kF) && !needs(kConst))
                return fail("E2102");
            if (!ParseReal(text, v))
                return fail("E2104");
            if (!(type & kReal) && type != kText)
                return fail("E2104");
            op.bit = kF;
            op.address = text;
            op.constant = 1;
            return true;
        }
        // Bit groups K<n><letters><number>.
        static const QRegularExpression knForm(QStringLiteral("^K(\\d+)([A-Z]+)(\\d+)(Z(\\d+))?$"));
        if (auto m = knForm.match(text); m.hasMatch()) {
            const int bit = BitGroupBit(m.captured(2));
            const int n = m.captured(1).toInt();
            if (bit < 0 || n < 1 || n > 8)
                return fail("E2108");
            if (!needs(bit))
                return fail("E2102");
            int maxKn = 0, minKn = 0;
            DWORD dt = 0;
            int lo = (type & kInt) ? 1 : 5, hi = (type & (kDint | kReal)) ? 8 : 4;
            if (m_ins && m_ins->GetOperandKnLimits(word, index, maxKn, minKn, dt)) {
                if (maxKn && maxKn < hi)
                    hi = maxKn;
                if (minKn && minKn > lo)
                    lo = minKn;
            }
            if (n < lo || n > hi)
                return fail("E2108");
            qint64 number = 0;
            if (!ParseNumber(m.captured(2), m.captured(3), number))
                return fail("E2103");
            if (!InRange(m.captured(2), number, qint64(n) * 4))
                return fail("E2103");
            if (m.capturedLength(4) && !CheckIndex(bit, indexed, m.captured(5), raw, arg, r))
                return false;
            op.bit = bit;
            op.address = text;
            return true;
        }
        // Bits of a data register D<x>.<y>.
        static const QRegularExpression bitForm(QStringLiteral("^D(\\d+)\\.(\\d+)$"));
        if (auto m = bitForm.match(text); m.hasMatch()) {
            if (!needs(kDxy))
                return fail("E2102");
            const qint64 x = m.captured(1).toLongLong();
            const int y = m.captured(2).toInt();
            if (m.captured(1).size() > 9 || y > 15 || m.captured(2).size() > 2)
                return fail("E2109");
            if (!InRange(QStringLiteral("D"), x))
                return fail("E2103");
            op.bit = kDxy;
            op.address = text;
            return true;
        }
        // Elements with an optional index register.
        static const QRegularExpression elemForm(QStringLiteral("^([A-Z]+?)(\\d+)(Z(\\d+))?$"));
        if (auto m = elemForm.match(text); m.hasMatch() && ElementBit(m.captured(1)) >= 0) {
            const QString letters = m.captured(1);
            const int bit = ElementBit(letters);
            if (!needs(bit))
                return fail("E2102");
            qint64 number = 0;
            if (!ParseNumber(letters, m.captured(2), number))
                return fail("E2103");
            int first = 0, last = -1, base = 10;
            if (!m_hw || !m_hw->GetElemRange(letters, 8, first, last, base))
                return fail("E2113");
            if (!InRange(letters, number))
                return fail("E2103");
            if (m.capturedLength(3) && !CheckIndex(bit, indexed, m.captured(4), raw, arg, r))
                return false;
            op.bit = bit;
            op.address = text;
            if (m_symbols)
                op.symbol = m_symbols->SymbolOf(text);
            return true;
        }
        // Global symbols.
        QString address;
        unsigned symType = 0;
        if (m_symbols && m_symbols->FindGlobal(raw, address, symType) && !address.isEmpty() && address.toUpper() != text) {
            OperandInfo resolved;
            tagCheckResult scratch;
            if (!ParseOperand(address, accept, indexed, type, word, index, resolved, scratch)) {
                r.AddError(scratch.m_arrErrCode.value(0), raw, arg);
                r.m_nClass = 0xFFFF;
                return false;
            }
            op = resolved;
            op.symbol = raw;
            return true;
        }
        return fail("E2107");
    }

    bool CheckIndex(int bit, DWORD indexed, const QString& digits, const QString& raw, int arg, tagCheckResult& r) const
    {
        if (!(indexed & (1u << bit))) {
            Fail(r, QStringLiteral("E2106"), raw, arg);
            return false;
        }
        qint64 z = 0;
        if (!ParseNumber(QStringLiteral("Z"), digits, z) || !InRange(QStringLiteral("Z"), z)) {
            Fail(r, QStringLiteral("E2106"), raw, arg);
            return false;
        }
        return true;
    }

    IInstructionQueryer* m_ins;
    IHardwareQueryer* m_hw;
    const ISymbolSource* m_symbols;
};

class CDBVerifier : public ICompileExecuter {
public:
    CDBVerifier(long firstD, long lastD, long firstR, long lastR) : m_d{firstD, lastD}, m_r{firstR, lastR} {}

    BOOL Verify(const QString& line, tagCheckResult& r, int, int) override
    {
        r = tagCheckResult();
        bool badString = false;
        QStringList words = SplitLine(line, r.m_strComment, badString);
        if (words.isEmpty()) {
            r.m_nClass = 3;
            return TRUE;
        }
        static const QRegularExpression addrForm(QStringLiteral("^(D|R)(\\d{1,9})$"));
        const QString addr = words.takeFirst().toUpper();
        auto m = addrForm.match(addr);
        const auto& range = m.hasMatch() && m.captured(1) == QLatin1String("R") ? m_r : m_d;
        const long number = m.hasMatch() ? m.captured(2).toLong() : -1;
        if (!m.hasMatch() || number < range.first || number > range.second || range.second < range.first)
            return Fail(r, QStringLiteral("E2111"), addr);
        if (words.isEmpty() || words.size() > 256)
            return Fail(r, QStringLiteral("E2112"), addr, int(words.size()));
        r.m_lstSymbol << addr;
        long words16 = 0;
        for (const QString& w : words) {
            const QString v = w.toUpper();
            qint64 iv = 0;
            double dv = 0;
            if (ParseInteger(v, iv) && QRegularExpression(QStringLiteral("^(K?[+-]?\\d+|2#[01_]+|8#[0-7_]+|16#[0-9A-F_]+|H[0-9A-F]+)$")).match(v).hasMatch()) {
                if (iv < -32768 || iv > 65535)
                    return Fail(r, QStringLiteral("E2112"), w);
                words16 += 1;
            } else if (ParseReal(v, dv)) {
                words16 += 2;
            } else {
                return Fail(r, QStringLiteral("E2112"), w);
            }
            r.m_lstSymbol << v;
            r.m_lstOperand << v;
            r.m_lstDataType << std::uint16_t(iv || !dv ? kInt : kReal);
            r.m_arrOperandClass << std::uint16_t(1);
        }
        if (number + words16 - 1 > range.second)
            return Fail(r, QStringLiteral("E2111"), addr, int(words16));
        r.m_lstOperand.prepend(addr);
        r.m_lstDataType.prepend(std::uint16_t(kInt));
        r.m_arrOperandClass.prepend(std::uint16_t(0));
        r.m_strInstruction = addr;
        r.m_nClass = 3;
        return TRUE;
    }
    void Release() override { delete this; }

private:
    static BOOL Fail(tagCheckResult& r, const QString& key, const QString& text, int arg = -1)
    {
        r.AddError(key, text, arg);
        r.m_nClass = 0xFFFF;
        return FALSE;
    }
    std::pair<long, long> m_d, m_r;
};

}  // namespace

ICompileExecuter* ICompilerCreater::CreateILVerifier(IInstructionQueryer* instructions, IHardwareQueryer* hardware,
                                                      const ISymbolSource* symbols)
{
    return new CILVerifier(instructions, hardware, symbols);
}

ICompileExecuter* ICompilerCreater::CreateDBVerifier(long firstD, long lastD, long firstR, long lastR)
{
    return new CDBVerifier(firstD, lastD, firstR, lastR);
}
