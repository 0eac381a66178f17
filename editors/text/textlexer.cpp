/*
 * Cuts program text lines into coloured runs for the instruction list and the data block, and
 * reads the matching fonts and colours from the settings store. A line first takes the shortcuts
 * for its state. An ordinary instruction line is then split into tokens, and each token's place
 * and spelling choose its style. The text between tokens is appended as well, so the run lengths
 * add up to the whole line. No state passes from one line to the next. Instruction colouring
 * depends on the keywords, context and protected flag set beforehand, and the context pointer must
 * stay valid while lines are styled.
 */
#include "editors/text/textlexer.h"
#include "extlib/gorlen/iltokens.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/strings.h"
#include <cstring>

namespace {

// Counts the bytes without building a UTF-8 copy of the text. One UTF-16 unit takes one to three
// bytes, so "D中" gives 1 + 3 = 4.
int Utf8Length(QStringView s)
{
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            // A surrogate pair is one character of four bytes, so its second half is skipped here.
            // A surrogate without its partner falls through to three bytes.
            n += 4;
            ++i;
        } else
            n += 3;
    }
    return n;
}

// Accepts ASCII digits only; QChar::isDigit would also let digits of other scripts into addresses
// and literals.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Digits from pos on; the position after them.
qsizetype SkipDigits(QStringView t, qsizetype pos)
{
    while (pos < t.size() && IsDigit(t[pos]))
        ++pos;
    // When no digit stands at pos, pos itself comes back; callers compare the two to detect a
    // missing number.
    return pos;
}

bool AllOf(QStringView t, const char* set)
{
    // An empty rest is refused, so a bare base prefix such as "16#" is no literal.
    if (t.isEmpty())
        return false;
    // The range test must come before the cast to char: U+0141 would otherwise be cut to 0x41 and
    // pass as the hex digit A. The sets hold capitals because each character is raised to upper
    // case first.
    for (QChar c : t)
        if (c.unicode() > 0x7F || !std::strchr(set, char(c.toUpper().unicode())))
            return false;
    return true;
}

// The element prefix at the token's start out of the one-letter and two-letter sets; its
// length, 0 when none. Two-letter prefixes are tried first.
int ElementPrefix(QStringView t, const char* oneLetter, std::initializer_list<const char*> twoLetters)
{
    // With the one-letter set first, SM400 would match as S and leave "M400", which is not a
    // number.
    if (t.size() >= 2)
        for (const char* two : twoLetters)
            if (t.left(2).compare(QLatin1String(two), Qt::CaseInsensitive) == 0)
                return 2;
    if (!t.isEmpty() && t[0].unicode() < 0x80 && std::strchr(oneLetter, char(t[0].toUpper().unicode())))
        return 1;
    return 0;
}

// Colours are kept as the settings store keeps them (0x00BBGGRR).
QColor ColorSetting(const char* key, QRgb def)
{
    const CResourceCenter* store = CResourceCenter::Instance();
    // QRgb keeps red in the high byte and the store keeps it in the low one, so the default is
    // repacked before it is passed on. For example, (221, 0, 111) becomes 221 + 111 * 65536 =
    // 7274717, and the return line takes the same three bytes apart again.
    const int defRef = qRed(def) | qGreen(def) << 8 | qBlue(def) << 16;
    const int ref = store ? store->GetInt(QString::fromLatin1(key), defRef) : defRef;
    return QColor(ref & 0xFF, ref >> 8 & 0xFF, ref >> 16 & 0xFF);
}

tagTextLook BaseLook(const char* fontKey, const QString& defaultFont, const char* sizeKey, int defaultSize)
{
    tagTextLook look;
    const CResourceCenter* store = CResourceCenter::Instance();
    look.fontName = store ? store->GetString(QString::fromLatin1(fontKey)) : QString();
    // A missing name and one stored empty both end in the default font.
    if (look.fontName.isEmpty())
        look.fontName = defaultFont;
    look.fontSize = store ? store->GetInt(QString::fromLatin1(sizeKey), defaultSize) : defaultSize;
    // A stored size outside 4 to 72 is replaced by the default, not clamped to the nearer limit.
    if (look.fontSize < 4 || look.fontSize > 72)
        look.fontSize = defaultSize;
    return look;
}

}  // namespace

void CTextLexer::AppendBytes(QList<tagStyleRun>& runs, int bytes, int style)
{
    // Empty pieces are dropped here, so callers may append the gap between two adjoining tokens
    // without testing it.
    if (bytes <= 0)
        return;
    if (!runs.isEmpty() && runs.last().style == style)
        runs.last().bytes += bytes;
    else
        runs.append({bytes, style});
}

void CTextLexer::Append(QList<tagStyleRun>& runs, QStringView piece, int style)
{
    AppendBytes(runs, Utf8Length(piece), style);
}

// ---- instruction list ------------------------------------------------------------------------

void CILLexer::SetKeywords(const QStringList& words)
{
    // The new list replaces the old one. Words are stored in upper case because IsKeyword raises
    // the token to upper case before its lookup.
    m_keywords.clear();
    for (const QString& w : words)
        m_keywords.insert(w.toUpper());
}

bool CILLexer::IsHexLiteral(QStringView t)
{
    return t.startsWith(QLatin1String("16#")) && AllOf(t.mid(3), "0123456789ABCDEF");
}

bool CILLexer::IsOctalLiteral(QStringView t) { return t.startsWith(QLatin1String("8#")) && AllOf(t.mid(2), "01234567"); }

bool CILLexer::IsBinaryLiteral(QStringView t) { return t.startsWith(QLatin1String("2#")) && AllOf(t.mid(2), "01"); }

bool CILLexer::IsDecimalLiteral(QStringView t)
{
    if (t.isEmpty())
        return false;
    qsizetype i = (t[0] == u'+' || t[0] == u'-') ? 1 : 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] == u'.') {
            if (point)
                return false;
            point = true;
        } else if (!IsDigit(t[i]))
            return false;
    }
    return true;
}

bool CILLexer::IsRealLiteral(QStringView t)
{
    qsizetype i = 0;
    const bool sign = !t.isEmpty() && (t[0] == u'+' || t[0] == u'-');
    if (sign)
        ++i;
    const qsizetype intEnd = SkipDigits(t, i);
    // An unsigned number needs a digit before the point, whereas a signed one may go straight to
    // it: ".5E3" is refused and "+.5E3" is accepted.
    if (intEnd == i && !sign)
        return false;
    if (intEnd >= t.size() || t[intEnd] != u'.')
        return false;
    const qsizetype fracEnd = SkipDigits(t, intEnd + 1);
    // The fraction and the exponent letter are both required. "1.5" is refused here and left to
    // IsDecimalLiteral; "1.5E3" has fracEnd 3 and goes on with e at 4.
    if (fracEnd == intEnd + 1 || fracEnd >= t.size() || (t[fracEnd] != u'E' && t[fracEnd] != u'e'))
        return false;
    qsizetype e = fracEnd + 1;
    if (e >= t.size())
        return false;
    if (t[e] == u'+' || t[e] == u'-' || IsDigit(t[e]))
        ++e;
    else
        return false;
    return SkipDigits(t, e) == t.size();
}

bool CILLexer::IsKConstant(QStringView t)
{
    if (t.size() < 2 || (t[0] != u'K' && t[0] != u'k'))
        return false;
    qsizetype i = (t[1] == u'+' || t[1] == u'-') ? 2 : 1;
    // The first test refuses a sign without digits, such as "K-". The second demands that the
    // digits reach the end, so "K4X0" is not taken for a constant.
    return i < t.size() && SkipDigits(t, i) == t.size();
}

bool CILLexer::IsElementAddress(QStringView t)
{
    const int prefix = ElementPrefix(t, "CDFHMRSTVWXYZ", {"LM", "SM", "SD"});
    if (!prefix || t.size() == prefix)
        return false;
    for (qsizetype i = prefix; i < t.size(); ++i)
        if (!IsDigit(t[i]) && t[i] != u'.')
            return false;
    return true;
}

// Accepts two forms: a bit group, which is K, a count and a bit element, with or without an index;
// and a plain element that must carry an index. "K4X0" passes with numberEnd 4 at the end of the
// text, and "D10Z2" passes with index Z at 3 and indexEnd 5.
bool CILLexer::IsCompositeElementAddress(QStringView t)
{
    qsizetype pos = 0;
    QString element;
    bool bitGroup = false;
    if (!t.isEmpty() && (t[0] == u'K' || t[0] == u'k')) {
        const qsizetype digitsEnd = SkipDigits(t, 1);
        if (digitsEnd == 1)
            return false;
        // The count lies between K and the element, so the prefix is looked for after the digits
        // and in a smaller set than the one for plain elements.
        const int prefix = ElementPrefix(t.mid(digitsEnd), "XYMS", {"LM", "SM"});
        if (!prefix)
            return false;
        element = t.mid(digitsEnd, prefix).toString().toUpper();
        pos = digitsEnd + prefix;
        bitGroup = true;
    } else {
        const int prefix = ElementPrefix(t, "CDFHMRSTVWXYZ", {"LM", "SM"});
        if (!prefix)
            return false;
        element = t.left(prefix).toString().toUpper();
        pos = prefix;
    }
    const qsizetype numberEnd = SkipDigits(t, pos);
    if (numberEnd == pos)
        return false;
    if (numberEnd == t.size())
        return bitGroup;  // a bare element is not composite
    const QChar index = t[numberEnd].toUpper();
    // Z may index any accepted element but Z itself, so "Z0Z1" fails. D may index only X, Y, M, D,
    // R and W. The length test in dAllowed keeps two-letter elements out, so "SM0Z1" passes and
    // "SM0D1" does not.
    const bool zAllowed = element != QLatin1String("Z");
    const bool dAllowed = element.size() == 1 && QStringLiteral("XYMDRW").contains(element);
    if (!((index == u'Z' && zAllowed) || (index == u'D' && dAllowed)))
        return false;
    const qsizetype indexEnd = SkipDigits(t, numberEnd + 1);
    // The index needs at least one digit and nothing may follow it: "D10Z" and "D10Z2A" both fail.
    return indexEnd > numberEnd + 1 && indexEnd == t.size();
}

// The first match wins, so the order of the tests decides ambiguous spellings. A global variable
// spelled like a keyword or an element address is shown as that keyword or element. Without a
// context no name can be confirmed, and call targets and variables turn out as errors.
int CILLexer::ClassifyToken(const QString& token, int kind) const
{
    if (kind == emTokenCallTarget)
        return m_pContext && m_pContext->IsProgramName(token) ? emStyleCallTarget : emStyleError;
    // The text of ASC is judged by length alone, counted in UTF-16 units: eight pass and nine are
    // an error.
    if (kind == emTokenAscText)
        return token.size() <= 8 ? emStyleDecimal : emStyleError;
    if (IsHexLiteral(token))
        return emStyleHex;
    if (IsOctalLiteral(token))
        return emStyleOctal;
    if (IsBinaryLiteral(token))
        return emStyleBinary;
    if (IsDecimalLiteral(token) || IsRealLiteral(token) || IsKConstant(token))
        return emStyleDecimal;
    if (IsKeyword(token))
        return emStyleKeyword;
    if (IsElementAddress(token) || IsCompositeElementAddress(token))
        return emStyleElement;
    if (token.startsWith(u'#'))
        return m_pContext && m_pContext->IsLocalVariable(token.mid(1)) ? emStyleLocal : emStyleError;
    return m_pContext && m_pContext->IsGlobalVariable(token) ? emStyleGlobal : emStyleError;
}

QList<tagStyleRun> CILLexer::StyleLine(QStringView text, int lineState) const
{
    QList<tagStyleRun> runs;
    // Protection is tested before the line state, so even a failed line of a protected program
    // shows as a comment.
    if (m_bProtected) {
        Append(runs, text, emStyleComment);
        return runs;
    }
    if (lineState == emLineFailed) {
        const qsizetype comment = text.indexOf(QLatin1String("//"));
        Append(runs, text.left(comment < 0 ? text.size() : comment), emStyleError);
        if (comment >= 0)
            Append(runs, text.mid(comment), emStyleComment);
        return runs;
    }
    int index = 0, pending = emTokenPlain;
    qsizetype done = 0;
    // The loop relies on tokens that come in text order and do not overlap: done marks the end of
    // the styled part, and the gap up to the next token gets the default style.
    for (const tagILToken& t : g_SplitILLine(text)) {
        Append(runs, text.mid(done, t.start - done), emStyleDefault);
        const QStringView piece = text.mid(t.start, t.length);
        done = t.start + t.length;
        if (t.kind == tagILToken::emComment) {
            Append(runs, piece, emStyleComment);
            // A comment leaves index alone, so it never counts as the mnemonic or an operand.
            continue;
        }
        // The kind of this token by its place: the mnemonic sets what its first operand is.
        int kind = emTokenPlain;
        if (index == 0) {
            if (piece.compare(QLatin1String("CALL"), Qt::CaseInsensitive) == 0
                || piece.compare(QLatin1String("CALLP"), Qt::CaseInsensitive) == 0)
                pending = emTokenCallTarget;
            else if (piece.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0)
                pending = emTokenAscText;
        } else if (index == 1) {
            // Only the first operand takes the pending kind. In "CALL P1 D0" the token P1 is
            // checked as a program name, while D0 is classified by its spelling.
            kind = pending;
            pending = emTokenPlain;
        }
        ++index;
        // A quoted string (CALL "name", ASC "text") is a literal in whatever place it stands.
        Append(runs, piece, t.kind == tagILToken::emString ? emStyleDecimal : ClassifyToken(piece.toString(), kind));
    }
    Append(runs, text.mid(done), emStyleDefault);
    return runs;
}

tagTextLook CILLexer::Look() const
{
    tagTextLook look = BaseLook("ILFontName", g_LoadString(63108), "ILFontSize", 9);
    look.columns = true;
    const QColor back = ColorSetting("clrILBackground", qRgb(255, 255, 255));
    const QColor text = ColorSetting("clrILText", qRgb(0, 0, 0));
    const QColor comment = ColorSetting("clrILComment", qRgb(0, 128, 0));
    const QColor number = ColorSetting("clrILNumber", qRgb(128, 128, 128));
    const QColor element = ColorSetting("clrILElement", qRgb(0, 0, 127));
    const QColor variable = ColorSetting("clrILVariable", qRgb(128, 0, 128));
    const QColor keyword = ColorSetting("clrILKeyword", qRgb(0, 0, 255));
    const QColor error = ColorSetting("clrILError", qRgb(255, 0, 0));
    // The entries stand in the order of the EnumTextStyle values, and the loop below uses the
    // position as the style number. A style added to or moved in the enum needs the same change
    // here. Call targets share the plain text colour.
    const QColor fore[emStyleCount] = {text,    comment, comment,  number,   number, number, number,
                                       element, variable, variable, keyword, error,  text,   variable};
    for (int s = 0; s < emStyleCount; ++s)
        look.styles.append({s, fore[s], back});
    return look;
}

// ---- data block ------------------------------------------------------------------------------

QList<tagStyleRun> CDBLexer::StyleLine(QStringView text, int lineState) const
{
    QList<tagStyleRun> runs;
    // A failed data block line is marked whole, its comment included, unlike a failed instruction
    // line, which keeps the comment style from "//" on.
    if (lineState == emLineFailed) {
        Append(runs, text, emStyleError);
        return runs;
    }
    const qsizetype comment = text.indexOf(QLatin1String("//"));
    Append(runs, text.left(comment < 0 ? text.size() : comment), emStyleDefault);
    if (comment >= 0)
        Append(runs, text.mid(comment), emStyleComment);
    return runs;
}

tagTextLook CDBLexer::Look() const
{
    tagTextLook look = BaseLook("DBFontName", QStringLiteral("MS Sans Serif"), "DBFontSize", 15);
    const QColor back = ColorSetting("clrDBBackground", qRgb(255, 255, 255));
    // Only the three styles that StyleLine gives out are described. The error style has a
    // background of its own; the other two share one.
    look.styles.append({emStyleDefault, ColorSetting("clrDBText", qRgb(0, 0, 0)), back});
    look.styles.append({emStyleComment, ColorSetting("clrDBComment", qRgb(0, 100, 0)), back});
    look.styles.append({emStyleError, ColorSetting("clrDBErrorText", qRgb(255, 255, 255)),
                        ColorSetting("clrDBErrorBack", qRgb(221, 0, 111))});
    return look;
}
