/*
 * Holds the rules behind the step field and the text dialog, with no widgets of its own. Init
 * works out the proposed text and the spin range, SetEntered takes what was typed, OnOK decides
 * through TextChanged and Validate, and GetStepText and GetComment give the result. Init has to
 * run first, because the field text and the spin range come from it. Texts pass between address
 * and symbol form through the document environment. Init and Validate return 0 for success and
 * otherwise the id of a message.
 */
#include "editors/sfc/sfcdlgmodel.h"
#include "editors/sfc/sfcdoc.h"
#include "extlib/compiler/sfcstringhelper.h"
#include "extlib/gorlen/sfcdata.h"
#include "platform/core/strings.h"
#include <algorithm>

namespace {

bool IsStepTextType(int type)
{
    return type == CSFCElemBase::emInitialStep || type == CSFCElemBase::emStep || type == CSFCElemBase::emJump ||
           type == CSFCElemBase::emReset;
}

// Takes plain 0 to 9; digits of other scripts do not count, and an empty text is no number.
bool AllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

}  // namespace

// ---- The step field ----

bool CSFCStepTextRules::AcceptsChar(int elemType, bool showSymbol, char16_t code)
{
    // Characters that cannot stand in a symbol or a block name.
    static constexpr char16_t excluded[] = u"~`!@#$%^&*()+={}[]|\\:;\"'<>,?/";
    // Ladder block names follow the symbol rule in both views, step texts only while symbols are
    // shown. So the letter a is refused in a step field showing addresses and taken in one showing
    // symbols, while # is refused in both.
    const bool symbolRule = elemType == CSFCElemBase::emLadderBlock || (IsStepTextType(elemType) && showSymbol);
    if (code == 0)
        return true;
    if (symbolRule) {
        for (char16_t c : std::u16string_view(excluded))
            if (c == code)
                return false;
        return true;
    }
    // 8 is the backspace character, which arrives as key text and must get through for the key to
    // work.
    if (IsStepTextType(elemType))
        return (code >= u'0' && code <= u'9') || code == 8;
    return true;
}

bool CSFCStepTextRules::AcceptsText(int elemType, bool showSymbol, QStringView text)
{
    // ApplyStepLetter puts the letter into the field, so a leading S of either case has to pass
    // the digit rule: S12 passes, 12S and SS1 do not.
    const bool letterFirst = IsStepTextType(elemType) && !showSymbol && !text.isEmpty() && text.front().toUpper() == u'S';
    for (qsizetype i = letterFirst ? 1 : 0; i < text.size(); ++i)
        if (!AcceptsChar(elemType, showSymbol, text.at(i).unicode()))
            return false;
    return true;
}

bool CSFCStepTextRules::ApplyStepLetter(int elemType, QString& text, int& selStart, int& selEnd)
{
    if (elemType == CSFCElemBase::emLadderBlock)
        return false;
    if (text.isEmpty()) {
        text = QStringLiteral("S");
        selStart = selEnd = 1;
        return true;
    }
    // Only a number as a whole: what else is typed is left as it is.
    if (!AllDigits(text))
        return false;
    // Positions behind the start move with the digits: 12 with the caret at 2 becomes S12 with the
    // caret at 3. A caret at 0 stays in front of the letter.
    text.prepend(u'S');
    if (selStart > 0)
        ++selStart;
    if (selEnd > 0)
        ++selEnd;
    return true;
}

QString CSFCStepTextRules::ReadEnteredText(int elemType, const QString& text)
{
    if (!IsStepTextType(elemType) || !CSFCElemBase::IsStepString(text))
        return text;
    // The decimal value of the digits: leading zeros go; a number too long for any S range is
    // kept as typed (it is refused as an address later).
    QStringView digits = QStringView(text).mid(1);
    // The last digit is kept, so S000 gives S0 and S007 gives S7. The length is measured after the
    // zeros are gone.
    while (digits.size() > 1 && digits[0] == u'0')
        digits = digits.mid(1);
    return digits.size() > 9 ? text : QStringLiteral("S") + digits.toString();
}

// ---- The text and comment dialog ----

CSFCInputModel::CSFCInputModel(const CSFCData& chart, ISFCDocEnv& env, int elemType, int mode, const QString& text,
                               const QString& comment)
    : m_chart(chart), m_env(env), m_nType(elemType), m_nMode(mode), m_bShowSymbol(env.ShowSymbol()), m_strInitText(text),
      m_strInitComment(comment)
{
    m_strEntered = text;
    m_strEnteredComment = comment;
}

QString CSFCInputModel::AddressForm(const QString& text) const
{
    const QString other = m_env.OtherForm(text, false);
    return other.isEmpty() ? text : other;
}

QString CSFCInputModel::SymbolForm(const QString& text) const
{
    const QString other = m_env.OtherForm(text, true);
    return other.isEmpty() ? text : other;
}

UINT CSFCInputModel::Init()
{
    long first = 65535, last = 65535;
    const bool range = CSFCStringHelper::GetSFCRange(first, last, m_env.Hardware());
    m_bSpin = false;
    // A ladder block has a name and no number, so it gets no spin; nor does any type when the
    // hardware gives no range.
    if (m_nType != CSFCElemBase::emLadderBlock && range) {
        switch (m_nType) {
        // Initial steps count up to 19, ordinary steps begin at 20, and a jump or reset may name
        // either kind.
        case CSFCElemBase::emInitialStep:
            m_lSpinMin = first;
            m_lSpinMax = std::min(19L, last);
            break;
        case CSFCElemBase::emStep:
            m_lSpinMin = 20;
            m_lSpinMax = last;
            break;
        default:
            m_lSpinMin = first;
            m_lSpinMax = last;
            break;
        }
        // The spin counts in 16 bits.
        m_lSpinMin = qBound(0L, m_lSpinMin, 32767L);
        m_lSpinMax = qBound(0L, m_lSpinMax, 32767L);
        m_bSpin = m_lSpinMin <= m_lSpinMax;
        // A symbol is turned into its address first to find its number. A text without a number
        // starts the spin at its minimum.
        const long number = CSFCStringHelper::GetSFCStepNumber(AddressForm(m_strInitText));
        m_lSpinPos = qBound(m_lSpinMin, number < 0 ? m_lSpinMin : number, m_lSpinMax);
    }

    m_strField = m_strInitText;
    if (m_strInitText.isEmpty()) {
        if (m_nType == CSFCElemBase::emInitialStep || m_nType == CSFCElemBase::emStep) {
            // A new step is offered the first free number. Without a range or a free number Init
            // fails and the dialog stays closed.
            const long id = range ? m_chart.GetFirstUnuseID(m_nType, first, last) : -1;
            if (id < 0)
                return 62690;
            m_strField = QStringLiteral("S%1").arg(id);
            if (m_bSpin)
                m_lSpinPos = qBound(m_lSpinMin, id, m_lSpinMax);
        } else if (m_nType == CSFCElemBase::emJump) {
            m_strField = QStringLiteral("S0");
        }
    }
    m_strField.truncate(nMaxTextLength);
    m_strEntered = CSFCStepTextRules::ReadEnteredText(m_nType, m_strField);
    m_strEnteredComment = m_strInitComment;
    return 0;
}

QString CSFCInputModel::Caption() const
{
    switch (m_nMode) {
    case emAdd: return g_LoadString(62692);
    case emModify: return g_LoadString(62691);
    default: return {};
    }
}

void CSFCInputModel::SetEntered(const QString& text, const QString& comment)
{
    m_strEntered = CSFCStepTextRules::ReadEnteredText(m_nType, text);
    m_strEnteredComment = comment;
}

bool CSFCInputModel::TextChanged() const
{
    if (!IsStepTextType(m_nType))
        return m_strEntered.compare(m_strInitText, Qt::CaseInsensitive) != 0;
    // Both texts are brought to one form, so replacing S20 by the symbol that stands for it is no
    // change.
    const QString a = m_bShowSymbol ? AddressForm(m_strEntered) : SymbolForm(m_strEntered);
    const QString b = m_bShowSymbol ? AddressForm(m_strInitText) : SymbolForm(m_strInitText);
    return a.compare(b, Qt::CaseInsensitive) != 0;
}

UINT CSFCInputModel::Validate()
{
    const ISymbolSource* globals = m_env.Symbols();
    QString address;
    switch (m_nType) {
    case CSFCElemBase::emInitialStep:
    case CSFCElemBase::emStep: {
        if (!CSFCStringHelper::Get_S_String(address, m_strEntered, globals))
            return 62785;
        if (m_bShowSymbol) {
            // m_strEntered itself is rewritten to the symbol, so the checks below, RefusalText and
            // GetStepText work with that name.
            const QString name = m_env.OtherForm(address, true);
            if (!name.isEmpty())
                m_strEntered = name;
        }
        // The step's address and its symbol are one step: neither may stand in the chart yet.
        if (m_chart.GetFirstBlockbyName(m_strEntered) || m_chart.GetFirstBlockbyName(address) ||
            m_chart.GetFirstBlockbyName(SymbolForm(address)))
            return 62268;
        if (!CSFCStringHelper::CheckIDInRange(CSFCStringHelper::GetSFCStepNumber(address), m_nType, m_env.Hardware()))
            return 62353;
        return 0;
    }
    case CSFCElemBase::emLadderBlock:
        if (const UINT id = CSFCStringHelper::IsLADString(m_strEntered, globals))
            return id;
        return m_chart.GetFirstBlockbyName(m_strEntered) ? 62268 : 0;
    // A target only has to read as an S address; whether the chart holds that step is not checked
    // here.
    case CSFCElemBase::emJump:
    case CSFCElemBase::emReset: return CSFCStringHelper::Get_S_String(address, m_strEntered, globals) ? 0 : 62785;
    default: return 0;
    }
}

CSFCInputModel::Result CSFCInputModel::OnOK(UINT& message)
{
    message = 0;
    // An unchanged text skips Validate, because the element being edited is itself in the chart
    // and would be reported as its own duplicate. A change to the comment alone is therefore
    // accepted without a check.
    if (m_nMode == emAdd || TextChanged()) {
        message = Validate();
        return message ? emStay : emAccept;
    }
    return m_strEnteredComment != m_strInitComment ? emAccept : emUnchanged;
}

QString CSFCInputModel::StepRange() const
{
    long first = 0, last = -1;
    if (!CSFCStringHelper::GetSFCRange(first, last, m_env.Hardware()))
        return {};
    // An initial step takes the first numbers, a step the rest; a jump or a reset names any step.
    if (m_nType == CSFCElemBase::emInitialStep)
        last = std::min(last, first + CSFCStringHelper::nInitialSteps - 1);
    else if (m_nType == CSFCElemBase::emStep)
        first = std::min(last, first + CSFCStringHelper::nInitialSteps);
    return QStringLiteral("S%1~S%2").arg(first).arg(last);
}

QString CSFCInputModel::RefusalText(UINT message) const
{
    if ((message == 62353 || message == 62785) && IsStepTextType(m_nType)) {
        // The user is told which numbers the field takes, not only that this one is not one of them.
        const QString range = StepRange();
        if (!range.isEmpty())
            return g_LoadString(message) + u'\n' + g_DialogText(QStringLiteral("地址范围：%1")).arg(range);
    }
    if (message != 62268 || m_strEntered.trimmed().isEmpty())
        return g_LoadString(message);
    // The step the user typed, by the form it was typed in and the address it stands for.
    QString what = m_strEntered.trimmed();
    if (IsStepTextType(m_nType)) {
        // The address is added in brackets only when it differs, as in Start (S20) for a symbol
        // Start at S20.
        const QString address = AddressForm(what);
        if (!address.isEmpty() && address.compare(what, Qt::CaseInsensitive) != 0)
            what += QStringLiteral(" (%1)").arg(address);
    }
    return g_DialogText(QStringLiteral("%1 已在图中使用，请使用其它地址或名称。")).arg(what);
}

void CSFCInputModel::GetStepText(QString& out) const
{
    // An empty entry leaves out as the caller set it, which is how g_AskSFCJumpTarget keeps its
    // S0.
    if (m_strEntered.isEmpty())
        return;
    if (!IsStepTextType(m_nType)) {
        out = m_strEntered;
        return;
    }
    // The chart keeps the form it shows: addresses, or symbols where the address has one.
    out = m_bShowSymbol ? SymbolForm(m_strEntered) : AddressForm(m_strEntered);
}

void CSFCInputModel::GetComment(QString& out) const
{
    // An empty comment is not written to out, so a caller that wants to see it cleared has to pass
    // in an empty string.
    if (!m_strEnteredComment.isEmpty())
        out = m_strEnteredComment;
}
