/*
 * Turns the operand-kind masks of the instruction description into lists of names, and a chosen
 * kind with its numbers into operand text. The element selection model loads the kinds of one
 * operand, resets its fields when another kind is selected, and builds the text from the fields
 * the dialog has stored back. The simple entry model does the same for a single operand, then has
 * the whole line verified and passes the verifier's result to the engine. Both share the global
 * name table, whose language-dependent entries must be loaded before names are compared. Entry
 * limits here only guide the typing; an operand that can be built may still be refused by the
 * verifier.
 */
#include "editors/ld/ldoperandkinds.h"
#include "editors/ld/ldengine.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/convertstring.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/msgcatalogue.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <algorithm>
#include <map>

// The position is the bit number of the mask, so the order must not change: bit 7 is "D" and bit
// 13 is "X". The spelling matters as well, since the models test for the "Kn" prefix and for
// "Dx.y" and put the letters into the operand text.
QString g_OperandKindNames[nOperandKindCount] = {
    QString(), QStringLiteral("KnX"), QStringLiteral("KnY"), QStringLiteral("KnM"), QStringLiteral("KnS"),
    QStringLiteral("KnLM"), QStringLiteral("KnSM"), QStringLiteral("D"), QStringLiteral("SD"), QStringLiteral("C"),
    QStringLiteral("T"), QStringLiteral("V"), QStringLiteral("Z"), QStringLiteral("X"), QStringLiteral("Y"),
    QStringLiteral("M"), QStringLiteral("S"), QStringLiteral("LM"), QStringLiteral("SM"), QStringLiteral("F"),
    QStringLiteral("H"), QStringLiteral("Dx.y"), QStringLiteral("R"), QString(), QStringLiteral("W"),
};

namespace {
constexpr int kBitConstant = 0;
constexpr int kBitString = 23;
const QString kDxy = QStringLiteral("Dx.y");
const QString kInstructionPath = QStringLiteral("//INSTRUCTION_DESC/INSTRUCTION/");
// The constant bases in their order: decimal, binary, octal, hexadecimal.
constexpr UINT kBaseIds[] = {63012, 63010, 63011, 63013};
// The Modbus functions of MODRW's third operand and their codes.
constexpr UINT kModbusIds[] = {63366, 63367, 63368, 63369, 63370, 63371, 63372, 63373};
// Runs parallel to kModbusIds. The code is not simply the index plus one: index 5 gives "6", but
// index 6 gives "15".
const char* const kModbusCodes[] = {"1", "2", "3", "4", "5", "6", "15", "16"};

bool Is(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
}  // namespace

void g_LoadOperandKindNames()
{
    // The two worded kinds follow the language in use: a program that changed its language since
    // they were first read must not go on naming them in the old one.
    static int loadedIn = -1;
    const int language = g_GetStringLanguage();
    // The test for empty names makes a later call try again if a load returned nothing, even when
    // the language is the same.
    if (language != loadedIn || g_OperandKindNames[kBitConstant].isEmpty() || g_OperandKindNames[kBitString].isEmpty()) {
        g_OperandKindNames[kBitConstant] = g_LoadString(63084);
        g_OperandKindNames[kBitString] = g_LoadString(63014);
        loadedIn = language;
    }
}

// A mask of 0x2080 has bits 7 and 13 set and gives "D", "X".
QStringList g_OperandKindList(DWORD mask)
{
    g_LoadOperandKindNames();
    QStringList out;
    for (int bit = 0; bit < nOperandKindCount; ++bit)
        if (mask & (DWORD(1) << bit))
            out << g_OperandKindNames[bit];
    return out;
}

// Bits 0x06 alone give 1 to 4 digits, bits 0x38 alone 5 to 8, and both or neither 1 to 8. The
// model's limits can only narrow that: with 0x02 a maxKn of 3 gives 1 to 3, while a maxKn of 8
// leaves 1 to 4.
void g_KnDigitRange(DWORD dataTypes, int maxKn, int minKn, int& lo, int& hi)
{
    lo = 1;
    hi = 8;
    const bool word = dataTypes & 0x06, wide = dataTypes & 0x38;
    if (word)
        hi = wide ? 8 : 4;
    else if (wide)
        lo = 5;
    if (maxKn != 0 && maxKn < hi)
        hi = maxKn;
    if (minKn != 0 && minKn > lo)
        lo = minKn;
}

namespace {
// An argument of -1 stands for none, so the message then gets only its text.
QStringList CheckFailureArgs(const tagCheckResult& result)
{
    QStringList args;
    if (!result.m_arrErrArg.isEmpty() && result.m_arrErrArg[0] != -1)
        args << QString::number(result.m_arrErrArg[0]);
    return args;
}
}  // namespace

// value(0) yields a default instead of failing when the verifier left a list empty, so a refusal
// without details can still be reported.
void g_ReportCheckFailure(const tagCheckResult& result)
{
    auto* record = new tagErrorMessage;
    record->strCode = result.m_arrErrCode.value(0);
    record->nType = 2;
    CErrorCenter::Instance()->AddMessage(record, result.m_arrErrText.value(0), CheckFailureArgs(result));
}

// The verifier's text is the first format argument and the number, if there is one, the second.
QString g_CheckFailureText(const tagCheckResult& result)
{
    return CMsgCatalogue::Instance().Format(result.m_arrErrCode.value(0), 0,
                                            QStringList{result.m_arrErrText.value(0)} + CheckFailureArgs(result));
}

// ---- Element selection

CLDElemSelectModel::CLDElemSelectModel(IInstructionQueryer* queryer, IHardwareQueryer* hardware, const QString& instruction,
                                       int operandIndex)
    : m_pQueryer(queryer), m_pHardware(hardware), m_strInstruction(instruction), m_nOperand(operandIndex)
{
    g_LoadOperandKindNames();
}

void CLDElemSelectModel::LoadKinds()
{
    m_kinds.clear();
    // Clearing the current kind matters: SelectKind returns early for an unchanged kind and would
    // otherwise leave the fresh fields unfilled after a second load.
    m_strKind.clear();
    m_fields = Fields();
    QList<DWORD> kinds, indexes;
    if (m_pQueryer)
        m_pQueryer->GetOperandTypes(kInstructionPath + g_fConvertString(m_strInstruction, 0) + QStringLiteral("/operand"), kinds, indexes);
    int at = m_nOperand;
    // For ASC the first operand uses the first described entry and any other operand the last.
    // With three entries operand 1 reads entry 2; with none the index becomes -1, which the range
    // check below catches.
    if (Is(m_strInstruction, "ASC"))
        at = m_nOperand == 0 ? 0 : int(kinds.size()) - 1;
    if (at < 0 || at >= kinds.size())
        return;
    // value(at) gives 0 when the index list is shorter than the kind list, so no kind is then
    // indexable.
    const DWORD kind = kinds[at], index = indexes.value(at);
    if (Is(m_strInstruction, "ASC") && m_nOperand == 0) {
        m_kinds << Kind{g_OperandKindNames[kBitString], 0};
    } else if (Is(m_strInstruction, "MODRW") && m_nOperand == 2) {
        for (UINT id : kModbusIds)
            m_kinds << Kind{g_LoadString(id), 0};
    } else {
        for (int bit = 0; bit < nOperandKindCount; ++bit) {
            if (!(kind & (DWORD(1) << bit)))
                continue;
            // The single constant bit becomes four entries, one for each base, so a mask of 0x81
            // lists five kinds: the four bases and "D".
            if (bit == kBitConstant) {
                for (UINT id : kBaseIds)
                    m_kinds << Kind{g_LoadString(id), 0};
            } else {
                m_kinds << Kind{g_OperandKindNames[bit], (index & (DWORD(1) << bit)) ? 1 : 0};
            }
        }
    }
    if (!m_kinds.isEmpty())
        SelectKind(m_kinds[0].text);
}

// Prepares the fields for a kind: what is shown, the first texts and the limits. BuildOperand
// relies on the letters kept here, so it must follow the selection of the same kind.
void CLDElemSelectModel::SelectKind(const QString& comboText)
{
    QString text = comboText;
    // Anything from an opening parenthesis on is dropped before comparing, unless the text begins
    // with it.
    const int paren = int(text.indexOf(QLatin1Char('(')));
    if (paren > 0)
        text = text.left(paren);
    // Selecting the current kind again keeps what was already entered.
    if (text == m_strKind)
        return;
    m_strKind = text;
    m_fields = Fields();
    m_fields.nText = QStringLiteral("1");
    m_fields.valueText = QStringLiteral("0");
    m_strLetters.clear();
    // The function list is the whole choice here: no field is shown, and BuildOperand takes the
    // code from the chosen entry.
    if (Is(m_strInstruction, "MODRW") && m_nOperand == 2)
        return;
    const bool isBase = std::any_of(std::begin(kBaseIds), std::end(kBaseIds), [&](UINT id) { return g_LoadString(id) == text; });
    if (isBase) {
        // Decimal and hexadecimal accept any character, which lets a minus sign or the letters A
        // to F be typed. Binary and octal are held to digits.
        const bool anyChar = text == g_LoadString(63012) || text == g_LoadString(63013);
        m_fields.digitsOnly = !anyChar;
        m_fields.valueLabel = g_LoadString(63087);
        m_fields.value = true;
        return;
    }
    if (text == g_OperandKindNames[kBitString]) {
        m_fields.digitsOnly = false;
        m_fields.valueLabel = g_LoadString(63014);
        m_fields.value = true;
        // ASC takes bare text of up to 8 characters and starts empty. Other instructions start
        // with a pair of quotes and the caret between them; the limit of 34 leaves 32 characters
        // inside.
        if (Is(m_strInstruction, "ASC")) {
            m_fields.maxLength = 8;
            m_fields.valueText.clear();
        } else {
            m_fields.maxLength = 34;
            m_fields.valueText = QStringLiteral("\"\"");
            m_fields.caret = 1;
        }
        return;
    }
    // An element kind: letters and number, perhaps a digit count and an index register.
    const bool isKn = text.startsWith(QLatin1String("Kn"));
    // "KnX" leaves "X", which serves both for the range query and as the letters in the operand.
    m_strLetters = isKn ? text.mid(2) : text;
    if (isKn) {
        int maxKn = 0, minKn = 0;
        DWORD types = 0;
        // Without a queryer the zero limits and types make g_KnDigitRange return its full range of
        // 1 to 8.
        if (m_pQueryer)
            m_pQueryer->GetOperandKnLimits(g_fConvertString(m_strInstruction, 0), m_nOperand, maxKn, minKn, types);
        g_KnDigitRange(types, maxKn, minKn, m_fields.nMin, m_fields.nMax);
        m_fields.n = true;
        // The digit count starts at the greatest one allowed.
        m_fields.nText = QString::number(m_fields.nMax);
    }
    int low = 0, high = 0, base = 10;
    // If no range is found, low and high both stay 0, which the dialog takes as no limit.
    if (m_pHardware && m_pHardware->GetElemRange(m_strLetters, 8, low, high, base)) {
        m_fields.low = low;
        m_fields.high = high;
        m_fields.base = base;
    }
    // These three are typed in the line edit, as their values may need more than digits; the other
    // element kinds use the spin.
    const bool freeText = m_strLetters == QLatin1String("F") || m_strLetters == QLatin1String("H") || m_strLetters == kDxy;
    m_fields.digitsOnly = !freeText;
    m_fields.valueLabel = m_strLetters + g_LoadString(63088);
    m_fields.value = true;
    m_fields.valueSpin = !freeText;
    // Looked up by the full list text, not the shortened one, because that is how the entry was
    // stored.
    const auto it = std::find_if(m_kinds.begin(), m_kinds.end(), [&](const Kind& k) { return k.text == comboText; });
    if (it != m_kinds.end() && it->indexable) {
        if (m_pHardware && m_pHardware->GetElemRange(QStringLiteral("Z"), 8, low, high, base)) {
            m_fields.indexLow = low;
            m_fields.indexHigh = high;
            m_fields.indexBase = base;
        }
        m_fields.index = true;
    }
}

// Joins the parts in a fixed order: digit count, letters, value, index register. "KnX" with count
// 4, value 10 and index 2 gives "K4X10Z2"; hexadecimal with "FF" gives "16#FF". An empty return
// means that something is missing, and focus then names the field.
QString CLDElemSelectModel::BuildOperand(const QString& comboText, EnumField* focus) const
{
    auto fail = [focus](EnumField f) {
        if (focus)
            *focus = f;
        return QString();
    };
    if (focus)
        *focus = emFieldNone;
    // Takes the first entry that begins with the text, so "S" may find "SD" if that is listed
    // earlier. This settles only whether the kind is known and which base or function it is; the
    // letters come from m_strLetters.
    const auto it = std::find_if(m_kinds.begin(), m_kinds.end(),
                                 [&](const Kind& k) { return !comboText.isEmpty() && k.text.startsWith(comboText, Qt::CaseInsensitive); });
    if (it == m_kinds.end())
        return fail(emFieldKind);
    if (Is(m_strInstruction, "MODRW") && m_nOperand == 2) {
        for (int i = 0; i < 8; ++i)
            if (g_LoadString(kModbusIds[i]) == it->text)
                return QString::fromLatin1(kModbusCodes[i]);
        return fail(emFieldKind);
    }
    QString r;
    if (m_fields.n) {
        if (m_fields.nText.isEmpty())
            return fail(emFieldN);
        r = QLatin1Char('K') + m_fields.nText;
    }
    if (m_fields.value) {
        if (m_fields.valueText.isEmpty())
            return fail(emFieldValue);
        // The kind's name is a pattern, so only its "D" goes into the operand: "10.3" gives
        // "D10.3".
        if (m_strLetters == kDxy) {
            r = QLatin1Char('D') + m_fields.valueText;
        } else {
            // For constants and strings the letters are empty and the value stands alone. Decimal
            // gets no prefix.
            r += m_strLetters + m_fields.valueText;
            if (it->text == g_LoadString(63010))
                r = QStringLiteral("2#") + r;
            else if (it->text == g_LoadString(63011))
                r = QStringLiteral("8#") + r;
            else if (it->text == g_LoadString(63013))
                r = QStringLiteral("16#") + r;
        }
    }
    if (m_fields.index && !m_fields.indexText.isEmpty())
        r += QLatin1Char('Z') + m_fields.indexText;
    return r;
}

// result is left untouched when the operand is incomplete.
bool CLDElemSelectModel::OnOK(const QString& comboText, QString& result, EnumField* focus) const
{
    const QString r = BuildOperand(comboText, focus);
    if (r.isEmpty()) {
        AfxMessageBox(62207, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    result = r;
    return true;
}

// ---- Simple element entry

CLDSimpleWizardModel::CLDSimpleWizardModel(const QString& word, int elemKind, IInstructionQueryer* queryer, IHardwareQueryer* hardware)
    : m_strWord(word), m_nElemKind(elemKind), m_pQueryer(queryer), m_pHardware(hardware)
{
    g_LoadOperandKindNames();
}

// Lists the kinds of the first described operand only. Without a queryer or a description the list
// stays empty.
void CLDSimpleWizardModel::FillKinds()
{
    m_kinds.clear();
    QList<DWORD> kinds, indexes;
    if (m_pQueryer)
        m_pQueryer->GetOperandTypes(kInstructionPath + m_strWord + QStringLiteral("/operand"), kinds, indexes);
    if (kinds.isEmpty())
        return;
    static const std::map<QString, int> contactKeys{{"X", 0}, {"M", 1}, {"SM", 2}, {"C", 3}, {"T", 4},
                                                    {"Y", 5}, {"LM", 6}, {"S", 7}, {"Dx.y", 8}};
    static const std::map<QString, int> coilKeys{{"Y", 0}, {"M", 1}, {"S", 2}, {"LM", 3}, {"SM", 4}, {"Dx.y", 5}};
    const std::map<QString, int>* keys = nullptr;
    // These element kinds get a display order of their own; any other keeps the bit order of the
    // mask.
    if (m_nElemKind == 0 || m_nElemKind == 1 || m_nElemKind == 12 || m_nElemKind == 13)
        keys = &contactKeys;
    else if (m_nElemKind == 6)
        keys = &coilKeys;
    QList<int> order;  // the key of each entry; a kind without a key sorts first
    for (const QString& name : g_OperandKindList(kinds[0])) {
        if (!keys) {
            m_kinds << name;
            continue;
        }
        const auto k = keys->find(name);
        const int key = k == keys->end() ? -1 : k->second;
        // Inserting at the same place in both lists keeps them parallel. For a contact, C, T, X
        // and M arrive in bit order with keys 3, 4, 0 and 1 and end up as X, M, C, T.
        int at = 0;
        while (at < order.size() && order[at] < key)
            ++at;
        m_kinds.insert(at, name);
        order.insert(at, key);
    }
}

// When no range is found the limits stay 0 and 0, which the dialog opens to the widest range.
CLDSimpleWizardModel::Number CLDSimpleWizardModel::SelectKind(const QString& kind) const
{
    Number n;
    if (kind == kDxy) {
        n.text = QStringLiteral("0.0");
        n.spin = false;
        n.digitsOnly = false;
        return n;
    }
    int low = 0, high = 0, base = 10;
    if (m_pHardware && m_pHardware->GetElemRange(kind, 8, low, high, base)) {
        n.low = low;
        n.high = high;
        n.base = base;
    }
    return n;
}

QString CLDSimpleWizardModel::BuildOperand(const QString& kind, const QString& number)
{
    return (kind == kDxy ? QStringLiteral("D") : kind) + number;
}

// The word "LD", kind "X" and number "17" are verified as "LD X17". The engine inserts the checked
// result rather than the text, so a refused line never reaches the ladder.
bool CLDSimpleWizardModel::OnOK(CLDEditEngine& engine, ICompileExecuter* verifier, BOOL overwrite, const QString& kind,
                                const QString& number)
{
    const QString text = m_strWord + QLatin1Char(' ') + BuildOperand(kind, number);
    if (!verifier) {
        AfxMessageBox(62207, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    tagCheckResult result;
    if (!verifier->Verify(text, result, 0, 0)) {
        g_ReportCheckFailure(result);
        return false;
    }
    return engine.InsertElem(result, overwrite, nullptr, FALSE, FALSE) != FALSE;
}
