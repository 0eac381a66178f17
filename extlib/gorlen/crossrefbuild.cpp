/*
 * Turns ladder, chart and instruction-list programs into cross-reference entries. A builder drops
 * the program's old entries, splits an instruction into words, types them by the instruction
 * description and reads symbols as addresses where the program shows symbols. The list is then
 * offered to the block rules, and only if they decline is it classified operand by operand. The
 * chart builder sends inner ladders through the ladder builder, which must then remove nothing.
 * Operand types, symbol addresses and operand parses are cached in the environment's mutable maps,
 * so one environment must not be kept across changes to its variable table or descriptions.
 */
#include "extlib/gorlen/crossrefbuild.h"
#include "extlib/gorlen/convertstring.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/sfcdata.h"
#include "extlib/queryer/queryer.h"
#include <algorithm>

namespace {
// Largest element number an operand can name (nine digits).
constexpr qint64 kXrefMaxElemNumber = 999999999;

bool IsXrefWordSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u',';
}

// The words of an operand text as the compiler reads them: separated by runs of blanks, tabs
// and commas, a quoted text kept whole.
QList<QStringView> SplitXrefWords(QStringView text)
{
    // The words are views into the caller's text, which must outlive them.
    QList<QStringView> words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // Skipping the whole run first means leading, doubled or trailing separators give no empty
        // words.
        while (i < n && IsXrefWordSeparator(text[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        // A quote counts only at the start of a word. Separators inside it do not split, so D0,
        // "my sub" K1 gives three words. Without a closing quote the word runs to the end of the
        // text.
        if (text[i] == u'"') {
            ++i;
            while (i < n && text[i] != u'"')
                ++i;
            if (i < n)
                ++i;
        }
        // Also takes in whatever follows a closing quote directly, so "a b"c stays one word.
        while (i < n && !IsXrefWordSeparator(text[i]))
            ++i;
        words.append(text.mid(start, i - start));
    }
    return words;
}

// The mnemonic (the first word) and the operand text after it; false for a text without words.
bool SplitXrefInstruction(QStringView text, QStringView& mnemonic, QStringView& operands)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    qsizetype end = i;
    // Only blanks and tabs end the mnemonic; a comma, which separates operands, would stay part of
    // it.
    while (end < text.size() && text[end] != u' ' && text[end] != u'\t')
        ++end;
    if (end == i)
        return false;
    mnemonic = text.mid(i, end - i);
    // Empty when the instruction has no operands; the call still succeeds.
    operands = text.mid(end).trimmed();
    return true;
}

const tagXrefEnv::tagTypes* XrefTypesOf(const tagXrefEnv& env, const QString& mnemonic)
{
    if (const tagXrefEnv::tagTypes* known = env.typeCache.Find(mnemonic))
        return known;
    // Unknown mnemonics are cached too, with an empty type list, so the description query is not
    // repeated for them.
    tagXrefEnv::tagTypes t;
    t.strMnemonic = mnemonic;
    // The descriptions are keyed by upper-case names with digits for signs, so LD>= is looked up
    // as LD20. The mnemonic as written is kept apart, because the entries show it as their
    // context.
    const QString desc = g_fConvertString(mnemonic.toUpper(), emConvToDesc);
    t.bCall = desc == u"CALL" || desc == u"CALLP";
    if (!t.bCall && env.pInstructions) {
        QList<DWORD> io;
        env.pInstructions->GetOperandTypesEx(
            QStringLiteral("//INSTRUCTION_DESC/INSTRUCTION/") + desc + QStringLiteral("/operand"), t.types, io, nullptr);
        // ASC keeps just its first and last described operand, so a three-operand description
        // types two words and a two-word line is accepted by g_SplitOperands.
        if (mnemonic.compare(u"ASC", Qt::CaseInsensitive) == 0 && t.types.size() > 2)
            t.types = {t.types.first(), t.types.last()};
    }
    // Callers hold this pointer while looking up further operands, so the map must keep its
    // entries in place.
    return env.typeCache.TryEmplace(mnemonic, std::move(t)).first;
}

// The address of a symbol of the global variable table; empty when the table does not have it.
QString XrefSymbolAddress(const tagXrefEnv& env, const QString& symbol)
{
    if (!env.pGVT || symbol.isEmpty())
        return {};
    // The table is read once per environment, and the flag is set even if it had no symbols. Later
    // changes to the table are not seen through the same environment.
    if (!env.bSymbolsRead) {
        // Names compare without case; the first variable of a name counts.
        for (int i = 0; i < env.pGVT->GetCount(); ++i) {
            const CGVTItem& v = env.pGVT->GetAt(i);
            if (!v.GetSymbol().isEmpty())
                env.symbolAddresses.TryEmplace(v.GetSymbol().toUpper(), v.GetAddress());
        }
        env.bSymbolsRead = true;
    }
    // The key must be upper-cased exactly as when the map was filled.
    const QString* address = env.symbolAddresses.Find(symbol.toUpper());
    return address ? *address : QString();
}

// The operand as its entries name it: with symbols a global variable is read as its address.
QString ReadXrefOperand(const tagXrefEnv& env, const QString& written, bool symbols)
{
    // The address test comes first, so a text that is already an element is never looked up as a
    // symbol. A name the table lacks stays as written.
    if (!symbols || g_IsElemAddress(written))
        return written;
    const QString address = XrefSymbolAddress(env, written);
    return address.isEmpty() ? written : address;
}

// Where the entries of one use go: the data and what its entries share (the numbers of the
// file, context and SFC texts, the place); the element and count are set per entry.
struct tagXrefPlace {
    CCrossRefData* pXref;
    tagXrefEntry entry;
};

tagXrefPlace MakeXrefPlace(CCrossRefData* xref, quint32 file, const QString& context, const tagXrefSFCElem* sfc, int row, int col)
{
    tagXrefPlace p{xref, {}};
    p.entry.nFile = file;
    // Texts are stored as numbers given by Intern, so the entries of one use share them instead of
    // holding copies.
    p.entry.nContext = xref->Intern(context);
    p.entry.nRow = row;
    p.entry.nCol = col;
    if (sfc) {
        p.entry.nSFCRow = sfc->nRow;
        p.entry.nSFCCol = sfc->nCol;
        p.entry.nSFCName = xref->Intern(sfc->strAddr);
    }
    return p;
}

tagXrefPlace MakeXrefPlace(CCrossRefData* xref, const QString& file, const QString& context, const tagXrefSFCElem* sfc, int row,
                           int col)
{
    return MakeXrefPlace(xref, xref->Intern(file), context, sfc, row, col);
}

void AddXrefName(const tagXrefPlace& place, QStringView elem, int count = 0)
{
    // Works on a copy, so one place can serve many entries without the name or count of one
    // leaking into the next.
    tagXrefEntry e = place.entry;
    e.nElem = place.pXref->Intern(elem);
    e.nCount = count;
    place.pXref->AddEntry(e);
}

// Consecutive elements from the first one, named in the kind's numbering (octal for X and Y).
// The names are formatted in place: only a name the data has not seen yet becomes a string.
void AddXrefElemRun(const QString& reg, qint64 first, int count, const tagXrefPlace& place)
{
    // Numbers run on in plain binary and only their spelling differs: two elements from X7 are X7
    // and X10, two from D7 are D7 and D8.
    const int base = reg == u"X" || reg == u"Y" ? 8 : 10;
    char16_t name[64];
    // At most 32 letters plus the ten octal digits of the largest number fit the 64 characters of
    // the buffer.
    const qsizetype letters = std::min<qsizetype>(reg.size(), 32);
    std::copy_n(reinterpret_cast<const char16_t*>(reg.constData()), letters, name);
    // A count of 0 records nothing, and a run stops early at the largest number an operand can
    // name.
    for (qint64 n = first; n < first + count && n <= kXrefMaxElemNumber; ++n) {
        char16_t digits[24];
        int k = 0;
        qint64 v = n;
        do {
            // Digits come out lowest first and are copied back reversed. The do loop runs at least
            // once, so number 0 still gives the digit 0.
            digits[k++] = char16_t(u'0' + v % base);
            v /= base;
        } while (v);
        for (int i = 0; i < k; ++i)
            name[letters + i] = digits[k - 1 - i];
        AddXrefName(place, QStringView(name, letters + k));
    }
}

// An element's letters and number (read in its kind's base); false for no element.
bool XrefElemParts(const QString& elem, QString& reg, qint64& number, QString* kn = nullptr)
{
    const CSymbolNameParser p(elem);
    reg = p.GetRegName();
    // The letters may already be set when this returns false, so callers must go by the result or
    // the number and not by the letters.
    if (reg.isEmpty() || p.GetNumber().isEmpty())
        return false;
    number = g_ParseElemNumber(reg, p.GetNumber());
    if (kn)
        *kn = p.GetKn();
    return number >= 0;
}

// The operand's parse, made once per environment (a project names the same elements again
// and again).
const tagXrefEnv::tagOperand& XrefOperandOf(const tagXrefEnv& env, const QString& text)
{
    if (const tagXrefEnv::tagOperand* known = env.operands.Find(text))
        return *known;
    tagXrefEnv::tagOperand o;
    o.bElem = g_IsElemAddress(text);
    // A failed parse can leave a partial result behind; -1 is the one mark AddXrefOperandRef
    // checks for a missing number.
    if (!XrefElemParts(text, o.strReg, o.nNumber, &o.strKn))
        o.nNumber = -1;
    return *env.operands.TryEmplace(text, std::move(o)).first;
}
}  // namespace

bool g_IsElemAddress(const QString& text)
{
    switch (CSymbolNameParser(text).GetSymType()) {
    case emSymElem:
    case emSymKGroup:
    case emSymElemIndexed:
    case emSymKGroupIndexed:
    case emSymElemSuffix: return true;
    default: return false;
    }
}

QString g_ConvertToDEC(const QString& text)
{
    const CSymbolNameParser p(text);
    unsigned type = 0;
    QString reg, number, kn, index, constant;
    p.GetResult(type, reg, number, kn, index, constant);
    // The constant is printed afresh, so leading zeros vanish: decimal digits 010 become 10, and
    // hexadecimal digits 1F become 31.
    if (type == emSymConstDec)
        return QString::number(constant.toLongLong());
    if (type == emSymConstHex)
        return QString::number(constant.toULongLong(nullptr, 16));
    return text;
}

int g_GetCountOperand(const QString& text)
{
    const QString dec = g_ConvertToDEC(text);
    // The text does not tell what count an element holds, so it is taken as 1.
    if (g_IsElemAddress(dec))
        return 1;
    qint64 value = 0;
    for (QChar c : dec) {
        if (!c.isDigit())
            break;
        // Capping at every digit keeps the product within 64 bits however long the text is:
        // 9999999999 ends as 2147483647. A text that starts with no digit gives 0.
        value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), 0x7FFFFFFF);
    }
    return int(value);
}

int g_SplitOperands(const tagXrefEnv& env, const QString&, const QString& strMnemonic, const QString& strOperands,
                    CElemTypeList& list)
{
    const tagXrefEnv::tagTypes* t = XrefTypesOf(env, strMnemonic);
    list.clear();
    if (t->bCall) {
        const QList<QStringView> words = SplitXrefWords(strOperands);
        // The subroutine name gets type 0 and passed values type 1, so each value is later
        // recorded as a single bit operand. A call without words fails.
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QString w = words[i].toString();
            list.append({w, w, i == 0 ? 0 : 1});
        }
        return words.isEmpty() ? 0 : 1;
    }
    // Without described operands there is nothing to type, so the caller skips the instruction.
    if (t->types.isEmpty())
        return 0;
    const QList<QStringView> words = SplitXrefWords(strOperands);
    for (qsizetype i = 0; i < words.size() && i < t->types.size(); ++i) {
        const QString w = words[i].toString();
        list.append({w, w, int(t->types[i])});
    }
    // With too few words the list still holds those that were found; callers must check the result
    // before using it.
    return words.size() >= t->types.size() ? 1 : 0;
}

namespace {
// The subroutine of a call by its name, quotes taken off.
void AddXrefCallee(const tagElemType& op, const tagXrefPlace& place)
{
    QStringView name = op.strWritten;
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    if (!name.isEmpty())
        AddXrefName(place, name);
}

void AddXrefElemRef(const tagXrefEnv& env, const QString& elem, const tagXrefPlace& place)
{
    // Constants and plain names fail this test and leave no entry.
    if (XrefOperandOf(env, elem).bElem)
        AddXrefName(place, elem);
}

void AddXrefOperandRef(const tagXrefEnv& env, const QString& strOperand, int nType, const tagXrefPlace& place, int nCount)
{
    // A count of 0 or less becomes 1, and one above the limit becomes 65536.
    const int count = std::clamp(nCount, 1, nMaxXrefRange);
    // Compared unsigned, a negative type counts as a double word and not as a small type.
    const unsigned type = unsigned(nType);
    // Entries of the map stay where they are: the references below outlive later look-ups.
    const tagXrefEnv::tagOperand* parts = &XrefOperandOf(env, strOperand);
    if (!parts->bElem) {
        if (XrefSymbolAddress(env, strOperand).isEmpty())
            return;
        // The name cannot be expanded into elements, so the entry carries the length instead: a
        // double word with count 3 is stored with 6. Names the variable table lacks, constants
        // among them, were dropped just above.
        AddXrefName(place, strOperand, type < 8 ? count : 2 * count);
        return;
    }
    // An index register: the indexed operand and the register have entries of their own.
    QString elem = strOperand;
    // D100Z2 gives an entry for D100Z2 and one for Z2, then goes on as D100. For a bare Z2 the
    // part before the Z is empty, so only the register's entry is made and the function returns
    // below.
    if (const qsizetype z = strOperand.indexOf(u'Z', 0, Qt::CaseInsensitive); z >= 0) {
        elem = strOperand.left(z);
        if (!elem.isEmpty())
            AddXrefElemRef(env, strOperand, place);
        AddXrefElemRef(env, strOperand.mid(z), place);
        parts = &XrefOperandOf(env, elem);
        if (!parts->bElem)
            return;
    }
    if (parts->nNumber < 0)
        return;
    const qint64 first = parts->nNumber;
    // A bit group records itself and then the bits it covers, four per group digit, whatever the
    // operand type. K4X0 with count 1 covers 16 bits, X0 to X17 in octal; K4M0 with count 2 covers
    // M0 to M31.
    if (elem.startsWith(u'K', Qt::CaseInsensitive)) {
        AddXrefName(place, elem);
        const int bits = int(std::min<qint64>(qint64(parts->strKn.toInt()) * count * 4, nMaxXrefRange));
        AddXrefElemRun(parts->strReg, first, bits, place);
        return;
    }
    // Type 0 leaves the run empty, so a plain element of that type gets no entry here.
    int n = 0;
    if (type == 1 || (type >= 2 && type < 8))
        n = count;
    else if (type >= 8)
        n = parts->strReg == u"C" && first > 199 ? count : std::min(2 * count, nMaxXrefRange);
    AddXrefElemRun(parts->strReg, first, n, place);
}
}  // namespace

void g_AddElemRef(const QString& strElem, const QString& strFile, const QString& strContext, const tagXrefSFCElem* pSFCElem,
                  int nRow, int nCol, CCrossRefData* pXref)
{
    // A null table is ignored, and the element is recorded once, without being expanded into a
    // range.
    if (pXref && g_IsElemAddress(strElem))
        AddXrefName(MakeXrefPlace(pXref, strFile, strContext, pSFCElem, nRow, nCol), strElem);
}

void g_AddOperandRef(const tagXrefEnv& env, const QString& strOperand, int nType, const QString& strFile,
                     const QString& strContext, const tagXrefSFCElem* pSFCElem, int nRow, int nCol, CCrossRefData* pXref,
                     int nCount)
{
    if (pXref)
        AddXrefOperandRef(env, strOperand, nType, MakeXrefPlace(pXref, strFile, strContext, pSFCElem, nRow, nCol), nCount);
}

void g_BuildLDCrossRef(const tagXrefEnv& env, const CLDData* pData, const QString& strFile, CCrossRefData* pXref,
                       const tagXrefSFCElem* pSFCElem)
{
    if (!pXref)
        return;
    // For an inner ladder the chart builder has already removed the old entries. Removing here as
    // well would lose those of the chart elements handled before.
    if (!pSFCElem)
        pXref->DelFromCrossRefTbl(strFile);
    // Text numbers stay valid from here on: nothing below removes entries.
    const quint32 file = pXref->Intern(strFile);
    // Comes before the test for ladder data, so a step with no ladder is still recorded.
    if (pSFCElem && pSFCElem->bStep)
        AddXrefName(MakeXrefPlace(pXref, file, QString(), pSFCElem, -1, -1), pSFCElem->strAddr);
    if (!pData)
        return;
    static const QString contexts[] = {QStringLiteral("-| |-"),       QStringLiteral("-|/|-"), QStringLiteral(u"-|\u2191|-"),
                                       QStringLiteral(u"-|\u2193|-"), QStringLiteral("-( )-"), QStringLiteral("<STL>")};
    for (auto it = pData->m_mapElems.begin(); it != pData->m_mapElems.end(); ++it) {
        const CLDElement* e = it->second.get();
        const int row = int(std::uint32_t(e->m_nRow));
        const int col = int(e->m_nCol);
        const QString* context = nullptr;
        switch (e->m_nType) {
        case CLDElement::emOpenContact: context = &contexts[0]; break;
        case CLDElement::emCloseContact: context = &contexts[1]; break;
        case CLDElement::emRiseContact: context = &contexts[2]; break;
        case CLDElement::emFallContact: context = &contexts[3]; break;
        case CLDElement::emCoil: context = &contexts[4]; break;
        case CLDElement::emStepPoint: context = &contexts[5]; break;
        case CLDElement::emAppInstruction:
        case CLDElement::emCompareContact: break;
        // Moves on to the next ladder element; kinds not listed above name no operands to record.
        default: continue;
        }
        // Contacts, coils and step points hold bare operands. Application instructions and
        // comparison contacts leave the context null and are split as full instructions below.
        if (context) {
            // The operand as written, without an element test; a coil's further operand (the
            // preset of a timer or counter) is recorded when it is an element.
            const tagXrefPlace place = MakeXrefPlace(pXref, file, *context, pSFCElem, row, col);
            const QList<QStringView> words = SplitXrefWords(e->m_strText);
            for (qsizetype i = 0; i < words.size(); ++i) {
                // Without symbols the word is recorded straight from the view, with no string made
                // for it.
                if (i == 0 && !env.bLDSymbols) {
                    AddXrefName(place, words[i]);
                    continue;
                }
                const QString word = ReadXrefOperand(env, words[i].toString(), env.bLDSymbols);
                if (i == 0)
                    AddXrefName(place, word);
                else
                    AddXrefElemRef(env, word, place);
            }
            continue;
        }
        // The mnemonic and operands are views into this string, so it has to live to the end of
        // the pass.
        const QString whole = e->GetWholeInstruction();
        QStringView mnemonic, operands;
        if (!SplitXrefInstruction(whole, mnemonic, operands))
            continue;
        const tagXrefEnv::tagTypes* t = XrefTypesOf(env, mnemonic.toString());
        CElemTypeList list;
        if (!g_SplitOperands(env, whole, t->strMnemonic, operands.toString(), list))
            continue;
        // Only the operand text changes; the written text stays, since positions are searched by
        // it.
        for (tagElemType& op : list)
            op.strOperand = ReadXrefOperand(env, op.strWritten, env.bLDSymbols);
        // Calls skip the block rules. A mnemonic with a rule is recorded completely there, so
        // going on would enter its operands twice.
        if (!t->bCall && g_AddInstructionRefs(env, list, whole, t->strMnemonic, strFile, pSFCElem, row, col, pXref, 0))
            continue;
        const tagXrefPlace place = MakeXrefPlace(pXref, file, t->strMnemonic, pSFCElem, row, col);
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (t->bCall && i == 0)
                AddXrefCallee(list[i], place);
            else
                AddXrefOperandRef(env, list[i].strOperand, list[i].nType, place, 1);
        }
    }
}

void g_BuildSFCCrossRef(const tagXrefEnv& env, const CSFCData* pData, const QString& strFile, CCrossRefData* pXref)
{
    if (!pXref)
        return;
    pXref->DelFromCrossRefTbl(strFile);
    if (!pData)
        return;
    // Taken after the removal and valid for the whole loop, because the ladder builder removes
    // nothing when it is given a chart element.
    const quint32 file = pXref->Intern(strFile);
    const bool symbols = pData->IsShowSymbol();
    for (const auto& [key, elem] : pData->GetSFCMap()) {
        const int type = elem->GetType();
        const bool jumpOrReset = type == CSFCElemBase::emJump || type == CSFCElemBase::emReset;
        // Elements with neither an inner ladder nor a jump or reset target have nothing to record.
        if (!elem->HasInnerLAD() && !jumpOrReset)
            continue;
        tagXrefSFCElem place;
        // The address is translated here because the ladder builder records a step's address text
        // just as it gets it.
        place.strAddr = symbols ? ReadXrefOperand(env, elem->GetSoftAddr(), true) : elem->GetSoftAddr();
        place.nRow = int(elem->GetRow());
        place.nCol = int(elem->GetCol());
        place.bStep = elem->IsStep();
        // The inner ladder is tested first, so an element that has one is handled through it
        // whatever its type.
        if (elem->HasInnerLAD())
            g_BuildLDCrossRef(env, elem->GetLDData(), strFile, pXref, &place);
        else
            AddXrefName(MakeXrefPlace(pXref, file, QString(), &place, -1, -1), place.strAddr);
    }
}

std::vector<int> g_XrefOperandColumns(const QString& line, const CElemTypeList& list)
{
    // One column per operand in list order, so callers can index both alike.
    std::vector<int> columns;
    columns.reserve(size_t(list.size()));
    QStringView mnemonic, operands;
    // Past the mnemonic, so "OUT T0" does not find its T inside "OUT".
    qsizetype from = SplitXrefInstruction(line, mnemonic, operands) ? mnemonic.data() - line.constData() + mnemonic.size() : 0;
    for (const tagElemType& op : list) {
        qsizetype at = line.indexOf(op.strWritten, from);
        // In ADD D100 K2 D100 the search starts at 3 and finds 4, 9 and 12, since each hit moves
        // the start past itself. An operand not found further on is searched from the start of the
        // line, and gives -1 if it is nowhere.
        if (at >= 0)
            from = at + op.strWritten.size();
        else
            at = line.indexOf(op.strWritten);
        columns.push_back(int(at));
    }
    return columns;
}

void g_BuildILCrossRef(const tagXrefEnv& env, const CILData* pData, const QString& strFile, CCrossRefData* pXref)
{
    if (!pXref)
        return;
    pXref->DelFromCrossRefTbl(strFile);
    if (!pData)
        return;
    const quint32 file = pXref->Intern(strFile);
    // The list states its own operand form, so the environment's ladder setting is not consulted.
    const bool symbols = pData->GetAddressWay() == 1;
    const QStringList& lines = pData->GetLines();
    // Blank and comment lines are skipped but still counted, so the recorded row is the index into
    // the program's lines.
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        // Works on a copy and cuts only the tail, so columns found in the shortened line also hold
        // for the original.
        if (const qsizetype c = line.indexOf(QLatin1String("//")); c >= 0)
            line.truncate(c);
        QStringView mnemonic, operands;
        if (!SplitXrefInstruction(line, mnemonic, operands))
            continue;
        const tagXrefEnv::tagTypes* t = XrefTypesOf(env, mnemonic.toString());
        CElemTypeList list;
        if (!g_SplitOperands(env, line, t->strMnemonic, operands.toString(), list))
            continue;
        for (tagElemType& op : list)
            op.strOperand = ReadXrefOperand(env, op.strWritten, symbols);
        // The last argument asks for columns searched in the line; the ladder builder passes 0 and
        // uses the element's own column.
        if (!t->bCall && g_AddInstructionRefs(env, list, line, t->strMnemonic, strFile, nullptr, n, 0, pXref, 1))
            continue;
        const std::vector<int> columns = g_XrefOperandColumns(line, list);
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Built per operand, unlike in the ladder, because each operand has a column of its
            // own.
            const tagXrefPlace place = MakeXrefPlace(pXref, file, t->strMnemonic, nullptr, n, columns[size_t(i)]);
            if (t->bCall && i == 0)
                AddXrefCallee(list[i], place);
            else
                AddXrefOperandRef(env, list[i].strOperand, list[i].nType, place, 1);
        }
    }
}
