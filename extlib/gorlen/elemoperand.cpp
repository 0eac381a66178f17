/*
 * Reads operand texts such as D100, K4M0 or D100.3 and answers what the tables ask about them:
 * canonical form, sort key, whether they may be written or forced, and data type.
 * CSymbolNameParser splits the text by shape alone, and the free functions build on its parts.
 * Only g_NormalizeElemAddress asks the model whether the elements exist. X and Y numbers stay
 * octal text throughout and become values in g_ParseElemNumber.
 */
#include "extlib/gorlen/elemoperand.h"
#include <algorithm>
#include "extlib/gorlen/commtypes.h"
#include "extlib/queryer/queryer.h"
#include <QRegularExpression>

bool CSymbolNameParser::IsRegisterName(const QString& letters)
{
    // The comparison is case-sensitive; SymNameParse passes letters it has already upper-cased.
    static const QStringList names = {"X", "Y", "M", "S", "T", "C", "D", "R", "W", "Z", "V", "SM", "SD", "LM", "RR"};
    return names.contains(letters);
}

void CSymbolNameParser::SymNameParse(const QString& input, int)
{
    // Everything is reset first, so a parser can be reused and an early return leaves it as
    // emSymNone with empty parts.
    m_type = emSymNone;
    m_reg.clear();
    m_number.clear();
    m_kn.clear();
    m_index.clear();
    m_constant.clear();
    m_dot = -1;
    const QString text = input.trimmed().toUpper();
    if (text.isEmpty() || text.size() > 64)
        return;

    // Constants: K decimal, H hexadecimal, E real.
    static const QRegularExpression kConst(QStringLiteral("^K([+-]?\\d{1,10})$"));
    static const QRegularExpression hConst(QStringLiteral("^H([0-9A-F]{1,8})$"));
    static const QRegularExpression eConst(QStringLiteral("^E([+-]?(\\d+\\.?\\d*|\\.\\d+)(E[+-]?\\d+)?)$"));
    // Each pattern is tried only on a text that starts as it does: a match costs far more than
    // the look at the first character, and tables check tens of thousands of operands at once.
    const QChar first = text.front();
    if (first == u'K') {
        // A K text that is no constant, such as K4M0, goes on to the element patterns below.
        if (auto m = kConst.match(text); m.hasMatch()) {
            m_type = emSymConstDec;
            m_constant = m.captured(1);
            return;
        }
    } else if (first == u'H') {
        if (auto m = hConst.match(text); m.hasMatch()) {
            m_type = emSymConstHex;
            m_constant = m.captured(1);
            return;
        }
    } else if (first == u'E') {
        if (auto m = eConst.match(text); m.hasMatch()) {
            m_type = emSymConstReal;
            m_constant = m.captured(1);
            return;
        }
    }
    // An element is made of letters, digits and a dot only, begins with a letter and holds a
    // digit; anything else (a symbol such as "Motor_1") is no element.
    auto ascii = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'; };
    if (first < u'A' || first > u'Z' || !std::all_of(text.cbegin(), text.cend(), ascii)
        || !std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return;
    // The common form, one or two letters and a number ("D100", "SM8"), read without the pattern.
    if (first != u'K') {
        // For D100 this gives one letter and three digits, for SM8 two letters and one digit. A
        // text with a suffix, such as D100Z2, fails the all-digits test and is left to the
        // pattern.
        const qsizetype letters = text.size() > 1 && text[1] >= u'A' && text[1] <= u'Z' ? 2 : 1;
        const qsizetype digits = text.size() - letters;
        if (digits >= 1 && digits <= 9
            && std::all_of(text.cbegin() + letters, text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            // Letters that name no area end the parse here, since the pattern would refuse them
            // too.
            if (IsRegisterName(text.left(letters))) {
                m_reg = text.left(letters);
                m_number = text.mid(letters);
                m_type = emSymElem;
            }
            return;
        }
    }

    // Elements: [K<n>] letters number [Z<index> | D<suffix> | .<bit>]. The letters must name an
    // element area, so that a symbol such as "Motor1" stays a symbol.
    static const QRegularExpression elem(QStringLiteral("^(?:K(\\d{1,2}))?([A-Z]{1,2}?)(\\d{1,9})(?:(Z)(\\d{1,9})|(D)(\\d{1,9})|(\\.)(\\d{1,9}))?$"));
    const auto m = elem.match(text);
    if (!m.hasMatch() || !IsRegisterName(m.captured(2)))
        return;
    // The parts are filled before the shape is decided. A bit group with a D suffix or a dot
    // returns with its parts set but the type still emSymNone, so a caller must check the type and
    // not just the register name.
    const bool group = m.capturedLength(1) > 0;
    m_kn = m.captured(1);
    m_reg = m.captured(2);
    m_number = m.captured(3);
    if (m.capturedLength(4)) {
        m_index = m.captured(5);
        m_type = group ? emSymKGroupIndexed : emSymElemIndexed;
    } else if (m.capturedLength(6)) {
        if (group)
            return;
        m_index = m.captured(7);
        m_type = emSymElemSuffix;
    } else if (m.capturedLength(8)) {
        if (group)
            return;
        // D100.3 gives bit 3. More than four digits give -1 while the shape stays emSymWordBit;
        // the limit of 15 is checked in g_NormalizeElemAddress.
        m_dot = m.captured(9).size() <= 4 ? m.captured(9).toInt() : -1;
        m_index = m.captured(9);
        m_type = emSymWordBit;
    } else {
        m_type = group ? emSymKGroup : emSymElem;
    }
}

void CSymbolNameParser::GetResult(unsigned& type, QString& reg, QString& number, QString& kn, QString& index, QString& constant) const
{
    type = m_type;
    reg = m_reg;
    number = m_number;
    kn = m_kn;
    index = m_index;
    constant = m_constant;
}

bool g_IsOctalText(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'7')
            return false;
    return true;
}

int g_ParseElemNumber(const QString& reg, const QString& number)
{
    const QChar first = reg.isEmpty() ? QChar() : reg.at(0).toUpper();
    qint64 value = 0;
    // X17 is 1 * 8 + 7 = 15. The sum is kept in 64 bits and tested after each digit, so it is
    // refused before it could overflow.
    if (first == u'X' || first == u'Y') {
        for (QChar c : number) {
            if (c < u'0' || c > u'7')
                return -1;
            value = value * 8 + (c.unicode() - u'0');
            if (value > 0x7FFFFFFF)
                return -1;
        }
        return int(value);
    }
    // Reading stops at the first character that is not a digit, and an empty number gives 0.
    for (QChar c : number) {
        if (!c.isDigit())
            break;
        value = value * 10 + (c.unicode() - u'0');
        if (value > 0x7FFFFFFF)
            return -1;
    }
    return int(value);
}

bool g_NormalizeElemAddress(QString& text, IHardwareQueryer* hw)
{
    const CSymbolNameParser p(text);
    const QString reg = p.GetRegName();
    const QString number = p.GetNumber();
    // Registers of local variables are refused here, whatever the model says.
    if (reg.isEmpty() || number.isEmpty() || reg == u"LM" || reg == u"V")
        return false;
    if ((reg == u"X" || reg == u"Y") && !g_IsOctalText(number))
        return false;
    if (!hw)
        return false;
    // The index checked and the digits written differ for X and Y: X017 is checked as element 15
    // but written as X17.
    const int n = g_ParseElemNumber(reg, number);
    if (n < 0)
        return false;
    // The canonical form keeps the digits as typed (octal X/Y stay octal) without leading zeros.
    const QString digits = QString::number(number.toLongLong());
    QString out;
    switch (p.GetSymType()) {
    case emSymElem:
        if (!hw->IsElemIndexValid(reg, n))
            return false;
        out = reg + digits;
        break;
    case emSymKGroup:
    case emSymKGroupIndexed: {
        const int k = p.GetKn().toInt();
        // Only the last element of the group is tested. K4M0 covers M0 to M15, so 0 + 4 * 4 - 1 =
        // 15 is asked for; eight digits make 32 bits, the widest group.
        if (k < 1 || k > 8 || !hw->IsElemIndexValid(reg, n + 4 * k - 1))
            return false;
        out = QStringLiteral("K%1%2%3").arg(k).arg(reg, digits);
        if (p.GetSymType() == emSymKGroupIndexed) {
            const int z = g_ParseElemNumber(QStringLiteral("Z"), p.GetIndex());
            if (!hw->IsElemIndexValid(QStringLiteral("Z"), z))
                return false;
            out += QStringLiteral("Z%1").arg(z);
        }
        break;
    }
    case emSymElemIndexed: {
        const int z = g_ParseElemNumber(QStringLiteral("Z"), p.GetIndex());
        if (!hw->IsElemIndexValid(reg, n) || !hw->IsElemIndexValid(QStringLiteral("Z"), z))
            return false;
        out = QStringLiteral("%1%2Z%3").arg(reg, digits).arg(z);
        break;
    }
    case emSymWordBit:
        // A word has bits 0 to 15, so D100.16 is refused, as is a bit of an R register.
        if (reg == u"R" || !hw->IsElemIndexValid(reg, n) || p.GetDDotValue() < 0 || p.GetDDotValue() > 15)
            return false;
        out = QStringLiteral("%1%2.%3").arg(reg, digits).arg(p.GetDDotValue());
        break;
    case emSymElemSuffix: {
        const int d = g_ParseElemNumber(QStringLiteral("D"), p.GetIndex());
        // The suffix is a number from 0 to 255 and is not looked up in the model.
        if (!hw->IsElemIndexValid(reg, n) || d < 0 || d > 255)
            return false;
        out = QStringLiteral("%1%2D%3").arg(reg, digits).arg(d);
        break;
    }
    default:
        return false;
    }
    // The caller's text is touched only here, after the checks have passed.
    text = out.toUpper();
    return true;
}

void g_MakeElemSortKey(QString& text)
{
    const CSymbolNameParser p(text);
    // Plain text order puts D100 before D5; padded, D0005 comes before D0100. Octal digits are
    // padded as they stand, which keeps their order too. Four is the least width, and a longer
    // number keeps its digits.
    auto pad = [](const QString& digits) { return QStringLiteral("%1").arg(digits.toLongLong(), 4, 10, QLatin1Char('0')); };
    const QString reg = p.GetRegName();
    switch (p.GetSymType()) {
    case emSymElem: text = reg + pad(p.GetNumber()); break;
    case emSymKGroup: text = QStringLiteral("K") + pad(p.GetKn()) + reg + pad(p.GetNumber()); break;
    case emSymElemIndexed: text = reg + pad(p.GetNumber()) + QStringLiteral("Z") + pad(p.GetIndex()); break;
    case emSymKGroupIndexed:
        text = QStringLiteral("K") + pad(p.GetKn()) + reg + pad(p.GetNumber()) + QStringLiteral("Z") + pad(p.GetIndex());
        break;
    case emSymElemSuffix: text = reg + pad(p.GetNumber()) + QStringLiteral("D") + pad(p.GetIndex()); break;
    // Constants, bits of words and symbols keep their text as the key.
    default: return;
    }
    text = text.toUpper();
}

bool g_IsElemAddressName(const QString& text)
{
    switch (CSymbolNameParser(text).GetSymType()) {
    case emSymElem:
    case emSymKGroup:
    case emSymElemIndexed:
    case emSymKGroupIndexed:
    case emSymElemSuffix:
        return true;
    // Bits of words and constants count as no address name here, so D100.3 and K5 give false.
    default:
        return false;
    }
}

bool g_IsLocalElemRegister(const QString& address)
{
    // The register name is enough, so an index or a bit behind the number makes no difference.
    const QString reg = CSymbolNameParser(address).GetRegName();
    return reg == u"LM" || reg == u"V";
}

QString g_fChangeAddrBase(const QString& address, int fromBase, int toBase)
{
    return g_ConvertXYAddrBase(address, fromBase, toBase);
}

bool CanForceOrWrite(const QString& address, int force)
{
    CElemAddr a;
    // The address parser is given decimal numbering, so X17 goes in as X15.
    const QString dec = g_fChangeAddrBase(address, 8, 10);
    // A bit group of eight digits ("K8Y0") is read as a 32-bit number only.
    if (!CElemAddr::Parse(dec, address.contains(u'.') ? emGCMDataBool : emGCMDataInt, a) && !CElemAddr::Parse(dec, emGCMDataBool, a) &&
        !CElemAddr::Parse(dec, emGCMDataDInt, a))
        return false;
    // The register is taken from the address as passed in, and a bit group counts by the register
    // inside it: K4Y0 is judged as Y.
    const QString reg = CSymbolNameParser(address).GetRegName();
    // Forcing works from a list of permitted registers, so one added to IsRegisterName cannot be
    // forced until it is named here too. Writing excludes X alone.
    if (force)
        return reg == u"X" || reg == u"Y" || reg == u"M" || reg == u"S" || reg == u"D" || reg == u"R" || reg == u"W";
    return reg != u"X";
}

int g_OperandDataType(const QString& address, unsigned typeMask)
{
    constexpr unsigned words = emGCMDataWord | emGCMDataInt | emGCMDataDWord | emGCMDataDInt | emGCMDataReal;
    const CSymbolNameParser p(address);
    const QString reg = p.GetRegName();
    const unsigned shape = p.GetSymType();
    // The bit test comes before the mask is looked at, so D100.3 is BOOL even where the
    // instruction takes words only.
    if (shape == emSymWordBit)
        return emGCMDataBool;
    // Bit groups are left out on purpose of the shape test: K4M0 lies in a bit area but is handled
    // as a number by the mask rules below.
    if (shape == emSymElem || shape == emSymElemIndexed) {
        if (reg == u"X" || reg == u"Y" || reg == u"M" || reg == u"S" || reg == u"SM" || reg == u"LM")
            return emGCMDataBool;
        // With a mask of BOOL alone T0 is its contact; with BOOL and INT it falls through and
        // becomes INT.
        if ((reg == u"T" || reg == u"C") && (typeMask & emGCMDataBool) && !(typeMask & words))
            return emGCMDataBool;
    }
    // Unsigned types are folded into the signed ones of the same width, WORD into INT and DWORD
    // into DINT. The narrower type wins, so a mask of INT and DINT gives INT.
    if (typeMask & (emGCMDataWord | emGCMDataInt))
        return emGCMDataInt;
    if (typeMask & (emGCMDataDWord | emGCMDataDInt))
        return emGCMDataDInt;
    if (typeMask & emGCMDataReal)
        return emGCMDataReal;
    // Reached when the mask is 0 or holds BOOL alone, as for D100 in an operand that takes only
    // bits.
    return emGCMDataInt;
}
