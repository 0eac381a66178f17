// What a ladder element watches while the controller is monitored: its operands as element
// records, their values and force states after each read, and whether it passes power on.
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/gorlen/ldelement.h"
#include <cmath>
#include <optional>

namespace {

// A constant operand's number ("K10", "H1F", "F1.5", "-3"); nothing for anything else.
std::optional<double> ConstantValue(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const QChar lead = t[0].toUpper();
    // A hex constant is read as a whole number, so "H1F" gives 31; digits that do not parse give
    // nothing.
    if (lead == u'H') {
        const qlonglong v = t.mid(1).toLongLong(&ok, 16);
        return ok ? std::optional<double>(double(v)) : std::nullopt;
    }
    // Just one leading letter is dropped: "K10" is read as 10 and "F1.5" as 1.5, while "-3" is
    // read as it stands.
    if (lead == u'K' || lead == u'F' || lead == u'E')
        t = t.mid(1);
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// A constant has its number in the address text and GetFromBuffer skips it, so it is handled
// before the test for a read value. A bit counts as 1 or 0, which lets it stand in a comparison.
std::optional<double> OperandValue(const tagSoftAddr& e)
{
    if (e.bConstant)
        return ConstantValue(e.strAddr);
    if (!e.bValueRead || e.strValue.isEmpty())
        return std::nullopt;
    if (e.strValue == u"ON")
        return 1.0;
    if (e.strValue == u"OFF")
        return 0.0;
    bool ok = false;
    const double v = e.strValue.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// "ON" of a bit entry that has been read; nothing while unknown.
std::optional<bool> BitValue(const tagSoftAddr& e)
{
    if (!e.bValueRead || e.bConstant)
        return std::nullopt;
    if (e.strValue == u"ON")
        return true;
    if (e.strValue == u"OFF")
        return false;
    // Unknown is kept apart from false so that PassesPower can choose the fallback for each kind
    // of contact.
    return std::nullopt;
}

// Values compare exactly, with no tolerance. A sign not listed here gives false, so the contact
// blocks.
bool Compare(const QString& sign, double a, double b)
{
    if (sign == u"=")
        return a == b;
    if (sign == u"<>")
        return a != b;
    if (sign == u">")
        return a > b;
    if (sign == u"<")
        return a < b;
    if (sign == u">=")
        return a >= b;
    if (sign == u"<=")
        return a <= b;
    return false;
}

}  // namespace

void CLDElement::ClearAddrList() { m_lstAddr.clear(); }

// Entry i stands for operand i, and excluded operands keep their place, because PassesPower picks
// its operands by position. Where the class list is shorter than the operand list, the missing
// class counts as 0 and the operand as no constant.
void CLDElement::RecreateAddrList(const tagCheckResult& result, const CGVTList*)
{
    m_lstAddr.clear();
    m_lstAddr.reserve(std::size_t(result.m_lstOperand.size()));
    for (int i = 0; i < result.m_lstOperand.size(); ++i) {
        tagSoftAddr e;
        e.strAddr = result.m_lstOperand[i];
        e.bConstant = result.m_arrOperandClass.value(i, 0) == 1 ? 1 : 0;
        e.nDataType = g_OperandDataType(e.strAddr, result.m_lstDataType.value(i, 0));
        if (!e.bConstant) {
            // Labels, subroutine names, texts and indexed operands are no element to read.
            CElemAddr parsed;
            e.bExclude = CElemAddr::Parse(g_ConvertXYAddrBase(e.strAddr, 8, 10), e.nDataType, parsed) ? 0 : 1;
        }
        m_lstAddr.push_back(std::move(e));
    }
    if (IsCallIns() && !m_lstAddr.empty())
        m_lstAddr.front().bExclude = 1;  // the subroutine's name
}

// The record is built afresh from address and type, so a value from an earlier read does not
// travel into the map.
void CLDElement::PutIntoBuffer(CSoftAddrMap* map) const
{
    if (!map)
        return;
    for (const tagSoftAddr& e : m_lstAddr) {
        if (e.bConstant || e.bExclude)
            continue;
        tagSoftAddr rec;
        rec.strAddr = e.strAddr;
        rec.nDataType = e.nDataType;
        map->AddElem(rec);
    }
}

// An operand that the map lacks or has not read loses its old value and becomes unread, which
// PassesPower treats as unknown. Without a force table the force state is 0.
bool CLDElement::GetFromBuffer(const CSoftAddrMap* map, const CForceTable* forces)
{
    bool changed = false;
    for (tagSoftAddr& e : m_lstAddr) {
        if (e.bConstant || e.bExclude)
            continue;
        const QString dec = g_ConvertXYAddrBase(e.strAddr, 8, 10);
        const tagSoftAddr* read = map ? map->Find(CSoftAddrMap::MakeKey(e.nDataType, dec)) : nullptr;
        const int valueRead = read && read->bValueRead ? 1 : 0;
        const QString value = valueRead ? read->strValue : QString();
        QString forcedValue;
        const int force = forces ? forces->GetForcedResult(dec, e.nDataType, forcedValue) : 0;
        if (e.bValueRead != valueRead || e.strValue != value || e.nForceState != force) {
            e.bValueRead = valueRead;
            e.strValue = value;
            e.nForceState = force;
            changed = true;
        }
    }
    if (changed)
        m_bRedraw = 1;
    return changed;
}

void CLDElement::AppendToMap(CSoftAddrMap* map) const
{
    if (!map)
        return;
    // Every operand keeps its place (the next free number as key) so that a clicked operand's
    // index names its entry; constants go along excluded, the dialogs never offer them.
    int key = map->GetCount();
    for (const tagSoftAddr& e : m_lstAddr) {
        tagSoftAddr rec = e;
        rec.bExclude = e.bExclude || e.bConstant ? 1 : 0;
        // The count may already be in use as a key: with a single entry under "1" the search
        // starts at 1 and settles on 2.
        while (map->Find(QString::number(key)))
            ++key;
        map->SetAt(QString::number(key++), rec);
    }
}

bool CLDElement::IsCallIns() const
{
    if (m_nType != emAppInstruction)
        return false;
    const QString name = GetInstructionName().toUpper();
    return name == QLatin1String("CALL") || name == QLatin1String("CALLP");
}

// The inverter comes before the power test since it passes power just when none arrives. The other
// kinds need incoming power, and an unread operand blocks open and closed contacts alike.
bool CLDElement::PassesPower(bool powerIn) const
{
    if (m_nType == emInverter)
        return !powerIn;
    if (!powerIn)
        return false;
    const tagSoftAddr* first = m_lstAddr.empty() ? nullptr : &m_lstAddr.front();
    switch (m_nType) {
    case emOpenContact:
    case emStepPoint:
        return first && BitValue(*first).value_or(false);
    case emCloseContact:
        return first && !BitValue(*first).value_or(true);
    case emRiseContact:
    case emFallContact:
    case emPulseRise:
    case emPulseFall:
        // An edge lasts one scan: a read almost never meets it.
        return false;
    case emCompareContact: {
        const QString word = GetInstructionName().toUpper();
        if (m_lstAddr.size() < 2)
            return false;
        const std::optional<double> a = OperandValue(m_lstAddr[0]), b = OperandValue(m_lstAddr[1]);
        if (!a || !b)
            return false;
        if (word == QLatin1String("BLD") || word == QLatin1String("BLDI")) {
            // The mask keeps the shift within 0 to 31. With value 10 and bit number 3, 10 >> 3 is
            // 1, so BLD passes and BLDI blocks.
            const bool bit = ((qint64(*a) >> (qint64(*b) & 31)) & 1) != 0;
            return word == QLatin1String("BLD") ? bit : !bit;
        }
        // LD=, LDD<>, LDR>= …: the sign follows the prefix.
        int at = 2;
        // "LD>=" has its sign from index 2, while "LDD<>" has a D there and its sign starts at 3.
        if (word.size() > 2 && (word[2] == u'D' || word[2] == u'R'))
            at = 3;
        return Compare(word.mid(at), *a, *b);
    }
    case emCoil:
    case emAppInstruction:
    case emHLine:
        return true;
    default:
        return false;
    }
}
