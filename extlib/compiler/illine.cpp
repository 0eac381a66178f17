/*
 * Checks one IL line against the instruction set and element ranges of a model and, on request,
 * gives its parsed form. Check splits the line into words, looks the first one up, and passes each
 * further word with its masks of accepted kinds, index kinds and data types to ParseOperand, which
 * tries the operand forms in a fixed order and calls itself for the address behind a global
 * symbol. Rules that need the parsed operand or the whole line, such as counter ranges and the ASC
 * text, follow after that. A refusal leaves a message key, the refused text and class 0xFFFF in
 * the check result.
 */
#include "extlib/compiler/illine.h"
#include "extlib/compiler/callparams.h"
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/othermodels.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/lddata.h"
#include "platform/core/strings.h"
#include "platform/core/texthash.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Operand kind bits of the instruction description; an operand's kind code is its bit + 1.
enum KindBit {
    // The values are bit positions in the masks of the instruction description, so they cannot be
    // renumbered alone: kD is bit 7, tested as 0x80 and stored in an operand as kind 8.
    kConst = 0, kKnX = 1, kKnY, kKnM, kKnS, kKnLM, kKnSM, kD = 7, kSD, kC, kT, kV, kZ, kX, kY, kM, kS, kLM, kSM,
    kF = 19, kH = 20, kDxy = 21, kR = 22, kStr = 23, kW = 24
};

CTextMap<int> KindBits(std::initializer_list<std::pair<const char16_t*, int>> bits)
{
    CTextMap<int> map;
    for (const auto& [letters, bit] : bits)
        map[QStringView(letters)] = bit;
    return map;
}

int KindBitOf(const CTextMap<int>& bits, QStringView letters)
{
    const int* bit = bits.Find(letters);
    return bit ? *bit : -1;
}

// Gives -1 for letters that name no element; callers must test for that before they shift by the
// result.
int ElementBit(QStringView letters)
{
    static const CTextMap<int> bits = KindBits({{u"D", kD}, {u"SD", kSD}, {u"C", kC}, {u"T", kT}, {u"V", kV},
                                                {u"Z", kZ}, {u"X", kX}, {u"Y", kY}, {u"M", kM}, {u"S", kS},
                                                {u"LM", kLM}, {u"SM", kSM}, {u"R", kR}, {u"W", kW}});
    return KindBitOf(bits, letters);
}

// The same letters have another bit inside a group: X is bit 13 as an element of its own but bit 1
// in K1X0.
int BitGroupBit(QStringView letters)
{
    static const CTextMap<int> bits =
        KindBits({{u"X", kKnX}, {u"Y", kKnY}, {u"M", kKnM}, {u"S", kKnS}, {u"LM", kKnLM}, {u"SM", kKnSM}});
    return KindBitOf(bits, letters);
}

// Masks of data type bits. In the INT and DINT pairs the lower bit is the unsigned type, which
// ParseOperand uses to widen the range of constants. kText is compared as a whole value and
// switches the type checks off.
constexpr unsigned kInt = 0x02 | 0x04, kDint = 0x08 | 0x10, kReal = 0x20, kText = 0xFFFF;

// Plain ASCII tests: QChar's own isDigit would also accept the digits of other scripts.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsUpper(QChar c) { return c >= u'A' && c <= u'Z'; }

// Length of the run of characters from pos that satisfy the test.
template <class Test>
qsizetype Run(QStringView s, qsizetype pos, Test test)
{
    qsizetype n = 0;
    while (pos + n < s.size() && test(s[pos + n]))
        ++n;
    return n;
}

// An element-like token: letters, digits, optionally "Z" and digits. Views into the text.
struct ElemToken {
    // The views do not own their characters, so the text that was split must outlive the token.
    QStringView letters, digits, zDigits;
    bool indexed = false;
};

// Succeeds only when the whole text is used up: D10Z2 gives D, 10 and index 2, while D10Z and D10A
// fail. After a failure the token may be partly filled.
bool SplitElement(QStringView t, ElemToken& e)
{
    const qsizetype nl = Run(t, 0, IsUpper);
    const qsizetype nd = Run(t, nl, IsDigit);
    if (nl == 0 || nd == 0)
        return false;
    e.letters = t.mid(0, nl);
    e.digits = t.mid(nl, nd);
    qsizetype pos = nl + nd;
    if (pos == t.size())
        return true;
    if (t[pos] != u'Z')
        return false;
    const qsizetype nz = Run(t, pos + 1, IsDigit);
    if (nz == 0 || pos + 1 + nz != t.size())
        return false;
    e.zDigits = t.mid(pos + 1, nz);
    e.indexed = true;
    return true;
}

// Returns FALSE so that a check can refuse and return in one statement. An arg of -1 means that no
// single operand is to blame.
BOOL Fail(tagCheckResult& r, const QString& key, const QString& text, int arg = -1)
{
    r.AddError(key, text, arg);
    r.m_nClass = 0xFFFF;
    return FALSE;
}

// ASC writes one text of at most this many ASCII characters. Its text may be written bare
// (ASC ABCDEFGH D0) or in quotes (ASC "AB CD" D0); words after the first continue it after one
// blank, as a bare text with blanks is split into words.
constexpr qsizetype kAscMaxText = 8;

bool IsAsc(const tagInsDesc& desc)
{
    return desc.info.strDescName == QLatin1String("ASC");
}

// The text ASC writes from its text operands; false when it is too long, or holds a character
// that is no printable ASCII or a double quote (which its written form could not hold).
bool AscText(const QVector<tagILOperand>& ops, QString& text)
{
    QStringList words;
    for (const tagILOperand& op : ops)
        if (op.kind == ucode::emOpStr)
            words << op.text;
    // The joining blanks count towards the length: AB and CD make five characters, two words of
    // four letters make nine and are refused. The text is handed out on failure too, as Check
    // shows it in the message.
    text = words.join(u' ');
    if (text.size() > kAscMaxText)
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == u'"')
            return false;
    return true;
}

// What counting instructions take beyond their description: the counters of their width
// (16-bit C0-C199, 32-bit C200-C255, high-speed C236-C255) and presets a 16-bit counter or a
// timer can reach (0-32767; a negative one would switch the contact on at once). The message
// key of a broken rule, or null.
const char* CountingRule(const QString& name, int index, const tagILOperand& op)
{
    const bool sixteen = name == QLatin1String("CNT") || name == QLatin1String("TMR");
    // Only a constant preset can be judged here; one held in a register is known at run time. K-5
    // fits the signed 16-bit range of ParseOperand and is refused by this test.
    if (index == 1 && sixteen && ucode::IsConstant(op.kind) && (op.number < 0 || op.number > 32767))
        return "E2105";
    // A counter with an index register is let through, since its final number depends on the
    // register's value.
    if (index != 0 || op.kind != ucode::emOpC || op.z >= 0)
        return nullptr;
    if (name == QLatin1String("CNT") && op.number >= 200)
        return "E2117";
    if (name == QLatin1String("DCNT") && op.number < 200)
        return "E2117";
    if (name == QLatin1String("HCNT") && (op.number < 236 || op.number > 255))
        return "E2117";
    return nullptr;
}

// TRANS and the calls go by name before the scope is looked at. Of the scope the low three bits
// count: exactly one of them set gives class 0, 1 or 2, and a mixture such as 3, or none, gives
// class 3.
int ClassOf(const QString& word, int scope)
{
    if (word == QLatin1String("TRANS"))
        return 4;
    if (g_IsCallInstruction(word))
        return 5;
    switch (scope & 7) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return 3;
    }
}

// A refused operand of an instruction with many operands is named by its place and pin, since
// the same text may stand at several of them ("K0 (operand 7, MasterAxis)").
QString RefusedOperand(const QString& raw, const tagInsDesc& desc, int index)
{
    // With three operands or fewer the text alone is enough. The larger of both counts is taken,
    // so either one can ask for the longer form.
    if (std::max(desc.most, int(desc.kinds.size())) <= 3)
        return raw;
    const QString name = desc.names.value(index);
    if (name.isEmpty())
        return g_DialogText(QStringLiteral("%1（第 %2 个操作数）")).arg(raw).arg(index + 1);
    return g_DialogText(QStringLiteral("%1（第 %2 个操作数 %3）")).arg(raw).arg(index + 1).arg(name);
}

}  // namespace

// Brings differently spaced lines to one form and drops the comment: "ADD D0,D1 // sum" becomes
// "ADD D0 D1". A line with an open quote or without words only has its blanks simplified, so a
// comment line keeps its comment.
QString CILLineChecker::CanonicalText(const QString& line)
{
    QString comment;
    bool badString = false;
    const QStringList words = SplitLine(line, comment, badString);
    return badString || words.isEmpty() ? line.simplified() : words.join(u' ');
}

// Quotes stay part of the word, and ParseOperand relies on them to know a text: ASC "A, B" D0
// gives three words. The comment is assigned only when one is found, so the caller should pass an
// empty string.
QStringList CILLineChecker::SplitLine(const QString& line, QString& comment, bool& badString)
{
    // A word is a run of the line: blanks and commas end it, except inside a quoted text.
    QStringList words;
    words.reserve(6);
    qsizetype start = -1;
    bool inString = false;
    badString = false;
    const auto endWord = [&](qsizetype end) {
        if (start >= 0)
            words << line.mid(start, end - start);
        start = -1;
    };
    qsizetype i = 0;
    for (; i < line.size(); ++i) {
        const QChar ch = line[i];
        // Inside quotes only the closing quote matters. This comes before the comment and
        // separator tests, so a "//" or a comma in a text does not end the word.
        if (inString) {
            if (ch == u'"')
                inString = false;
            continue;
        }
        if (ch == u'/' && i + 1 < line.size() && line[i + 1] == u'/') {
            comment = line.mid(i + 2).trimmed();
            break;
        }
        if (ch.isSpace() || ch == u',') {
            endWord(i);
            continue;
        }
        if (ch == u'"')
            inString = true;
        if (start < 0)
            start = i;
    }
    if (inString)
        badString = true;
    // Here i is the end of the line or the start of the comment, so in "OUT Y0//lamp" the last
    // word is still Y0. With an open quote the last word takes the rest of the line.
    endWord(i);
    return words;
}

// Looks at the form alone and expects upper case; whether the value can be held is left to
// ParseInteger. A prefix needs something behind it, so H or K alone fails, but 2#_ passes here and
// fails there.
bool CILLineChecker::IsIntegerForm(const QString& t)
{
    auto allOf = [&](qsizetype from, auto test) {
        if (from >= t.size())
            return false;
        for (qsizetype i = from; i < t.size(); ++i)
            if (!test(t[i]))
                return false;
        return true;
    };
    if (t.startsWith(QLatin1String("2#")))
        return allOf(2, [](QChar c) { return c == u'0' || c == u'1' || c == u'_'; });
    if (t.startsWith(QLatin1String("8#")))
        return allOf(2, [](QChar c) { return (c >= u'0' && c <= u'7') || c == u'_'; });
    if (t.startsWith(QLatin1String("16#")))
        return allOf(3, [](QChar c) { return IsDigit(c) || (c >= u'A' && c <= u'F') || c == u'_'; });
    if (t.startsWith(u'H'))
        return allOf(1, [](QChar c) { return IsDigit(c) || (c >= u'A' && c <= u'F'); });
    qsizetype i = t.startsWith(u'K') ? 1 : 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    return allOf(i, IsDigit);
}

// A number counts as real only with a point or an exponent, which keeps it apart from the
// integers: 1.5, F1.5, .5 and 1E3 pass, while 5 and F5 do not. A leading E is a prefix like F, so
// E1.5 is 1.5, and an exponent needs digits before the point.
bool CILLineChecker::IsRealForm(const QString& t)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'F' || t[i] == u'E'))
        ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const qsizetype intDigits = Run(QStringView(t), i, IsDigit);
    i += intDigits;
    bool dot = false;
    qsizetype fracDigits = 0;
    if (i < t.size() && t[i] == u'.') {
        dot = true;
        ++i;
        fracDigits = Run(QStringView(t), i, IsDigit);
        i += fracDigits;
    }
    if (intDigits == 0 && fracDigits == 0)
        return false;
    if (i == t.size())
        return dot && (intDigits > 0 || fracDigits > 0);
    if (t[i] != u'E' || intDigits == 0)
        return false;
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const qsizetype expDigits = Run(QStringView(t), i, IsDigit);
    return expDigits > 0 && i + expDigits == t.size();
}

// Takes off the prefix, then the underscores, and converts in the base found: 2#1111_0000 gives
// 240 and 16#FF gives 255. The result is only held to 64 bits; ParseOperand applies the operand's
// range.
bool CILLineChecker::ParseInteger(const QString& input, qint64& value)
{
    QString text = input;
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
    // The conversion itself would accept a sign in any base, but a sign belongs to decimal
    // constants only.
    if (base != 10 && (text.startsWith(u'-') || text.startsWith(u'+')))
        return false;
    bool ok = false;
    value = text.toLongLong(&ok, base);
    return ok;
}

bool CILLineChecker::ParseReal(const QString& input, double& value)
{
    QString text = input;
    if (text.startsWith(u'F') || text.startsWith(u'E'))
        text = text.mid(1);
    if (!text.contains(u'.') && !text.contains(u'E') && !text.contains(u'e'))
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    // The limit is that of float, because the operand stores the value as one: 1E39 is a valid
    // double and is still refused.
    return ok && std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max());
}

// The model decides the base for the letters, with 10 when there is no model. In base 8 the digits
// 10 mean element 8, and a digit 8 or 9 fails. At most nine digits are taken, so the number cannot
// overflow.
bool CILLineChecker::ParseNumber(const QString& letters, QStringView digits, qint64& number) const
{
    if (digits.isEmpty() || digits.size() > 9)
        return false;
    bool ok = false;
    number = digits.toLongLong(&ok, m_model ? m_model->NumberBase(letters) : 10);
    return ok;
}

// Three things must hold: the operand allows an index on this kind, the digits convert, and the
// model has that Z register. It enters E2106 itself, so callers return false without adding a
// second error.
bool CILLineChecker::CheckIndex(int bit, DWORD indexed, const QString& digits, const QString& raw, int arg,
                                tagCheckResult& r) const
{
    qint64 z = 0;
    if (!(indexed & (1u << bit)) || !ParseNumber(QStringLiteral("Z"), digits, z) || !m_model ||
        !m_model->InRange(QStringLiteral("Z"), z)) {
        Fail(r, QStringLiteral("E2106"), raw, arg);
        return false;
    }
    return true;
}

// Both outputs are reset first. The parsed instruction is handed over only at the very end, so
// after a refusal it is at its default, while r keeps the entries of the operands accepted before
// the bad one.
BOOL CILLineChecker::Check(const QString& line, tagCheckResult& r, tagILInstr* parsed) const
{
    r = tagCheckResult();
    if (parsed)
        *parsed = tagILInstr();
    bool badString = false;
    QStringList words = SplitLine(line, r.m_strComment, badString);
    if (words.isEmpty()) {
        if (badString)
            return Fail(r, QStringLiteral("E2110"), line.trimmed());
        // An empty or comment-only line is valid and gets class 3; the parsed form stays at its
        // default.
        r.m_nClass = 3;
        return TRUE;  // comment only
    }
    // Only the instruction word is folded to upper case here; operands keep their spelling for
    // texts and symbol names.
    const QString word = words.takeFirst().toUpper();
    // Without a model nothing is found and the line is refused, which is why ParseOperand can use
    // m_model without a test of its own.
    const tagInsDesc* desc = m_model ? m_model->Find(word) : nullptr;
    if (!desc) {
        // An instruction of another model is named as one this model lacks.
        const bool elsewhere = m_model && g_IsInstructionOfAnotherModel(word, m_model->ModelName());
        return Fail(r, elsewhere ? QStringLiteral("E2120") : QStringLiteral("E0001"), word);
    }
    r.m_strInstruction = desc->info.strDisplay.isEmpty() ? word : desc->info.strDisplay;
    r.m_nElemType = std::uint16_t(desc->info.nElemType);
    // Reported only now, so that an unknown instruction is named first and the result already
    // holds the instruction's display name.
    if (badString)
        return Fail(r, QStringLiteral("E2110"), line.trimmed());
    const bool call = g_IsCallInstruction(word);
    // The number passed with this error is the least operand count, not the place of an operand.
    if (words.size() < desc->required || words.size() > desc->most)
        return Fail(r, QStringLiteral("E2101"), word, desc->required);

    tagILInstr instr;
    instr.desc = desc;
    // Maps each written operand to its description. A negative entry leaves the masks at 0, which
    // accept no constant or element unless the call rule below replaces them.
    const QVector<int> descOf = g_OperandDescriptions(*desc, int(words.size()));
    for (int i = 0; i < words.size(); ++i) {
        // Parameters of a call take any operand.
        const int d = descOf[i];
        DWORD accept = d >= 0 ? desc->kinds[d] : 0;
        DWORD indexed = d >= 0 && d < desc->indexKinds.size() ? desc->indexKinds[d] : 0;
        unsigned type = d >= 0 && d < desc->dataTypes.size() ? unsigned(desc->dataTypes[d]) : 0;
        if (call && i > 0) {
            // The mask has bits 0 to 24, thus every kind up to kW, less the text kind. As the type
            // includes INT, constants are held to 16 bits: K65535 passes, K70000 gives E2105.
            accept = 0x1FFFFFF & ~(1u << kStr);
            indexed = (1u << kD) | (1u << kR) | (1u << kW) | (1u << kX) | (1u << kY) | (1u << kM);
            type = kInt | kDint | kReal | 1;
        }
        tagILOperand op;
        QString address, symbol;
        if (call && i == 0 && g_IsBareCallee(words[i])) {
            // The subroutine's name may stand without its quotes, and stays so written.
            op.kind = kStr + 1;
            op.text = words[i];
            address = words[i];
        } else if (!ParseOperand(words[i], accept, indexed, type, *desc, i, op, address, symbol, r)) {
            return FALSE;
        }
        // Runs after the parsing because it needs the operand's kind, number and index register.
        if (const char* key = CountingRule(desc->info.strDescName, i, op))
            return Fail(r, QString::fromLatin1(key), words[i], i + 1);
        op.dataType = type;
        // These lists and instr.ops grow together, so entry i of each belongs to operand i.
        r.m_lstOperand << address;
        r.m_lstSymbol << symbol;
        r.m_lstDataType << std::uint16_t(type);
        r.m_arrOperandClass << std::uint16_t(ucode::IsConstant(op.kind) ? 1 : 0);
        instr.ops << op;
    }
    // The length applies to the joined text, so it can be tested only when all operands are
    // parsed.
    if (QString text; IsAsc(*desc) && !AscText(instr.ops, text))
        return Fail(r, QStringLiteral("E2110"), text);
    r.m_nClass = ClassOf(word, desc->info.nScope);
    if (!call && r.m_nElemType == CLDElement::emAppInstruction && CLDData::IsBlockInstruction(words.size())) {
        // Too many operands for a row: the ladder draws a block with a pin per operand.
        r.m_bFuncBlock = 1;
        g_BlockPins(*desc, int(words.size()), r.m_arrParamIO, r.m_arrParamName);
    }
    if (call && words.size() > 1) {
        r.m_bFuncBlock = 1;
        QList<unsigned> pins;
        QStringList names;
        // The pins of the subroutine's parameters; a count that differs from the project's (the
        // compile names it) or a subroutine the project does not have gives inputs.
        if (!(m_symbols && m_symbols->GetCallParameters(g_CalleeName(r.m_lstOperand[0]), pins, names))
            || pins.size() != words.size() - 1) {
            // The lookup may have filled the lists before the count was found to differ, so they
            // are emptied first. For CALL SCALE D0 D2 there are three words and the fallback pins
            // are IN1 and IN2.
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
    if (parsed)
        *parsed = std::move(instr);
    return TRUE;
}

// Tries the forms in order: text, local variable, integer, real, bit group, register bit, element,
// global symbol. The order decides what a word means: D10 is the register even if a symbol has
// that name. Once a form is recognised, a broken rule refuses the operand instead of trying the
// next form.
bool CILLineChecker::ParseOperand(const QString& raw, DWORD accept, DWORD indexed, unsigned type, const tagInsDesc& desc,
                                  int index, tagILOperand& op, QString& address, QString& symbol, tagCheckResult& r) const
{
    const int arg = index + 1;
    auto fail = [&](const char* key) {
        Fail(r, QString::fromLatin1(key), RefusedOperand(raw, desc, index), arg);
        return false;
    };
    auto needs = [&](int bit) { return (accept & (1u << bit)) != 0; };

    // Strings.
    if (raw.startsWith(u'"')) {
        if (!needs(kStr))
            return fail("E2102");
        // The 32 characters are counted without the quotes, and a lone quote is caught by the size
        // test.
        if (raw.size() < 2 || !raw.endsWith(u'"') || raw.mid(1, raw.size() - 2).contains(u'"') || raw.size() - 2 > 32)
            return fail("E2110");
        op.kind = kStr + 1;
        op.text = raw.mid(1, raw.size() - 2);
        address = raw;
        return true;
    }
    // Stands before the number and local variable tests, so that a bare 123 or #A is taken as text
    // where the operand accepts nothing else.
    if (IsAsc(desc) && accept == (1u << kStr)) {
        op.kind = kStr + 1;
        op.text = raw;
        address = raw;
        return true;
    }
    // Local variables.
    if (raw.startsWith(u'#')) {
        unsigned localType = 0;
        const QString name = raw.mid(1);
        if (name.isEmpty() || !m_symbols || !m_symbols->FindLocal(name, localType))
            return fail("E2107");
        // A local of type 0 is not compared, and a text-typed operand takes any local.
        if (type != kText && localType && !(localType & type))
            return fail("E2102");
        op.kind = ucode::emOpLocal;
        op.text = name;
        address = raw;
        symbol = raw;
        return true;
    }
    const QString text = raw.toUpper();
    // Constants.
    if (IsIntegerForm(text)) {
        const int bit = text.startsWith(u'H') ? kH : kConst;
        // An H constant also goes where decimal constants are accepted, but a decimal one does not
        // go where only H is.
        if (!needs(bit) && !(bit == kH && needs(kConst)))
            return fail("E2102");
        qint64 v = 0;
        if (!ParseInteger(text, v))
            return fail("E2104");
        // Signed operands take signed values; a hexadecimal constant is a bit pattern and fills
        // the whole width, as does a decimal one where the operand is unsigned (WORD, DWORD).
        const bool wide = (type & (kDint | kReal)) && !(type & kInt);
        const bool pattern = bit == kH || (type & (wide ? 0x08u : 0x02u));
        const qint64 lo = wide ? std::numeric_limits<qint32>::min() : -32768;
        const qint64 hi = wide ? (pattern ? qint64(std::numeric_limits<quint32>::max()) : std::numeric_limits<qint32>::max())
                               : (pattern ? 65535 : 32767);
        if (v < lo || v > hi)
            return fail("E2105");
        op.kind = bit + 1;
        op.number = v;
        address = text;
        return true;
    }
    if (IsRealForm(text)) {
        double v = 0;
        if (!needs(kF) && !needs(kConst))
            return fail("E2102");
        if (!ParseReal(text, v))
            return fail("E2104");
        if (!(type & kReal) && type != kText)
            return fail("E2104");
        op.kind = kF + 1;
        op.real = float(v);
        address = text;
        return true;
    }
    ElemToken e;
    // Bit groups K<n><letters><number>.
    if (text.size() > 1 && text[0] == u'K' && IsDigit(text[1])) {
        const qsizetype nd = Run(QStringView(text), 1, IsDigit);
        // If the rest is not shaped like an element, the word goes on to the later tests and may
        // still be a symbol.
        if (SplitElement(QStringView(text).mid(1 + nd), e)) {
            const int bit = BitGroupBit(e.letters);
            const int n = QStringView(text).mid(1, nd).toInt();
            // The count is in groups of four bits, so K8 covers 32. Too many digits for an int
            // convert to 0 and are refused here as well.
            if (bit < 0 || n < 1 || n > 8)
                return fail("E2108");
            if (!needs(bit))
                return fail("E2102");
            // INT takes 1 to 4 groups, DINT or REAL alone 5 to 8, and both together 1 to 8: K4M0
            // is refused for a pure DINT operand, K8M0 is accepted. The description can only
            // narrow this.
            int lo = (type & kInt) ? 1 : 5, hi = (type & (kDint | kReal)) ? 8 : 4;
            // Operands past the end of knMax use its last entry. knMin is read at the same index
            // and must be as long.
            const int d = std::min<int>(index, int(desc.knMax.size()) - 1);
            if (d >= 0) {
                if (desc.knMax[d] && desc.knMax[d] < hi)
                    hi = desc.knMax[d];
                if (desc.knMin[d] && desc.knMin[d] > lo)
                    lo = desc.knMin[d];
            }
            if (n < lo || n > hi)
                return fail("E2108");
            const QString letters = e.letters.toString();
            qint64 number = 0;
            // The whole group has to lie in the range: K2M0 needs eight elements from M0 on.
            if (!ParseNumber(letters, e.digits, number) || !m_model->InRange(letters, number, qint64(n) * 4))
                return fail("E2103");
            if (e.indexed && !CheckIndex(bit, indexed, e.zDigits.toString(), raw, arg, r))
                return false;
            op.kind = bit + 1;
            op.number = number;
            op.sub = n;
            op.z = e.indexed ? e.zDigits.toInt() : -1;
            address = text;
            return true;
        }
    }
    // Bits of a data register D<x>.<y>.
    if (const qsizetype dot = text.indexOf(u'.'); text.startsWith(u'D') && dot > 1 && dot + 1 < text.size() &&
                                                 Run(QStringView(text), 1, IsDigit) == dot - 1 &&
                                                 Run(QStringView(text), dot + 1, IsDigit) == text.size() - dot - 1) {
        if (!needs(kDxy))
            return fail("E2102");
        const QStringView x = QStringView(text).mid(1, dot - 1), y = QStringView(text).mid(dot + 1);
        // The size tests keep both conversions from overflowing. Bits are written in decimal, so
        // D10.15 is the last bit and D10.16 is refused.
        if (x.size() > 9 || y.size() > 2 || y.toInt() > 15)
            return fail("E2109");
        const qint64 number = x.toLongLong();
        if (!m_model->InRange(QStringLiteral("D"), number))
            return fail("E2103");
        op.kind = kDxy + 1;
        op.number = number;
        op.sub = y.toInt();
        address = text;
        return true;
    }
    // Elements with an optional index register.
    if (SplitElement(text, e) && ElementBit(e.letters) >= 0) {
        const QString letters = e.letters.toString();
        const int bit = ElementBit(e.letters);
        if (!needs(bit))
            return fail("E2102");
        qint64 number = 0;
        if (!ParseNumber(letters, e.digits, number))
            return fail("E2103");
        tagElemRange range;
        if (!m_model->Range(letters, range))
            return fail("E2113");
        // A 32-bit value takes two registers: the last one of a range cannot hold it.
        const bool twoWords = (bit == kD || bit == kSD || bit == kR || bit == kW || bit == kV) && (type & (kDint | kReal)) &&
                              !(type & kInt) && type != kText;
        if (!m_model->InRange(letters, number, twoWords ? 2 : 1))
            return fail("E2103");
        if (e.indexed && !CheckIndex(bit, indexed, e.zDigits.toString(), raw, arg, r))
            return false;
        op.kind = bit + 1;
        op.number = number;
        op.z = e.indexed ? e.zDigits.toInt() : -1;
        address = text;
        if (m_symbols)
            symbol = m_symbols->SymbolOf(text);
        return true;
    }
    // Global symbols. A name the table gives twice stands for no element: which one the user
    // meant is not for the compiler to guess, so the line is refused with both.
    if (m_symbols) {
        // Asked before FindGlobal, which gives one address only and could not show that there are
        // more.
        if (const QStringList all = m_symbols->GlobalAddresses(raw); all.size() > 1) {
            Fail(r, QStringLiteral("E2141"), RefusedOperand(raw, desc, index) + QStringLiteral(" (") + all.join(QStringLiteral(", ")) + u')',
                 arg);
            return false;
        }
    }
    QString target;
    unsigned symType = 0;
    // The comparison with the name keeps a symbol whose address is its own name from leading back
    // here without end.
    if (m_symbols && m_symbols->FindGlobal(raw, target, symType) && !target.isEmpty() && target.toUpper() != text) {
        tagCheckResult scratch;
        QString resolvedAddress, unused;
        // The address must meet the same masks as a written one. Its errors go to a scratch
        // result, and only the first code is taken over, together with the name the user wrote
        // instead of the address.
        if (!ParseOperand(target, accept, indexed, type, desc, index, op, resolvedAddress, unused, scratch)) {
            r.AddError(scratch.m_arrErrCode.value(0), raw, arg);
            r.m_nClass = 0xFFFF;
            return false;
        }
        address = resolvedAddress;
        symbol = raw;
        return true;
    }
    // A local variable's name written without its "#": said so, not left as an unknown word.
    if (unsigned localType = 0; m_symbols && m_symbols->FindLocal(raw, localType))
        return fail("E2119");
    return fail("E2107");
}
