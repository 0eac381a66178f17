/*
 * Reads an EDS into list rows once, in the constructor, and afterwards changes those rows only by
 * folding. Sub-object rows are in m_rows only while their object is open, so a row number holds
 * only until the next toggle. Select copies a row into the public text fields; Mapping and the
 * value check work from these fields and not from the rows, which is why a caller's preset counts
 * as a choice too. The EDS is held by reference and read again at each unfolding, so it has to
 * outlive the model.
 */
#include "config/canopen/slave/canopenobjmodel.h"
#include "config/canopen/canopenids.h"
#include "config/canopen/sheetrules.h"
#include "extlib/fieldbus/canopeneds.h"
#include "extlib/fieldbus/canopentypes.h"
#include "platform/core/strings.h"

#include <algorithm>

namespace {
const QString kObjParameterName = QStringLiteral("ParameterName");
const QString kObjAccessType = QStringLiteral("AccessType");
const QString kObjDataType = QStringLiteral("DataType");
const QString kObjDefaultValue = QStringLiteral("DefaultValue");

}  // namespace

QString CCanopenEdsObjectModel::TypeName(int code)
{
    const canopen::tagBasicType* t = canopen::FindBasicType(code);
    return t ? QString::fromLatin1(t->name) : QString();
}

int CCanopenEdsObjectModel::TypeCode(const QString& name)
{
    const canopen::tagBasicType* t = canopen::FindBasicType(name);
    return t ? t->nCode : 0;
}

CCanopenEdsObjectModel::CCanopenEdsObjectModel(const CEdsFile& eds, bool sdoMode, bool transmit, bool addMode)
    : m_eds(eds), m_bSdoMode(sdoMode), m_bTransmit(transmit), m_bAddMode(addMode)
{
    Fill();
}

QString CCanopenEdsObjectModel::OkText() const
{
    return g_LoadString(m_bAddMode ? kIdsAdd : kIdsModify);
}

bool CCanopenEdsObjectModel::Passes(const QString& section) const
{
    const QString access = m_eds.Text(section, kObjAccessType).trimmed().toUpper();
    if (access.isEmpty())
        return false;
    // A constant is as read-only as "ro": nothing may be written to it, at start-up or by a PDO.
    if (m_bSdoMode)
        return !canopen::IsReadOnlyAccess(access);
    if (m_eds.Int(section, QStringLiteral("PDOMapping")) != 1)
        return false;
    // The direction decides last: RWW is kept out of transmit PDOs, read-only and constant objects
    // out of receive PDOs.
    return m_bTransmit ? access != QLatin1String("RWW") : !canopen::IsReadOnlyAccess(access);
}

CCanopenEdsObjectModel::Row CCanopenEdsObjectModel::ObjectRow(const QString& section, const QString& index, const QString& sub) const
{
    const int type = int(m_eds.Int(section, kObjDataType));
    const QString value = m_eds.Text(section, kObjDefaultValue);
    // The -1 gives the row no fold image, and that is what makes it selectable.
    return {index,       sub, m_eds.Text(section, kObjParameterName), m_eds.Text(section, kObjAccessType).trimmed().toUpper(),
            TypeName(type), canopen::DefaultValueText(type, value), -1, canopen::BasicTypeBits(type, value)};
}

int CCanopenEdsObjectModel::SubCount(std::uint32_t index) const
{
    // The default value of sub-index 0 is taken as the highest sub-index. It is limited while
    // still unsigned, so a huge number in the EDS ends at kMaxSubIndex and does not turn negative
    // in the cast.
    return int(std::min<std::uint32_t>(m_eds.Int(eds::SubSection(index, 0), kObjDefaultValue), eds::kMaxSubIndex));
}

void CCanopenEdsObjectModel::Fill()
{
    std::vector<std::uint32_t> indexes;
    for (const char* list : {"MandatoryObjects", "ManufacturerObjects", "OptionalObjects"}) {
        const QString section = QString::fromLatin1(list);
        const std::uint32_t n = std::min<std::uint32_t>(m_eds.Int(section, QStringLiteral("SupportedObjects")), eds::kMaxListObjects);
        for (std::uint32_t k = 1; k <= n; ++k) {
            const std::uint32_t x = m_eds.Int(section, QString::number(k));
            if (m_bSdoMode && (x == 0x1000 || x == 0x1001 || x == 0x1018))
                continue;
            indexes.push_back(x);
        }
    }
    // AddObjectRows appends, so the indexes of the three lists are sorted together first to give
    // one ascending list.
    std::sort(indexes.begin(), indexes.end());
    for (std::uint32_t x : indexes)
        AddObjectRows(x);
}

void CCanopenEdsObjectModel::AddObjectRows(std::uint32_t index)
{
    const QString section = eds::ObjectSection(index);
    const QString indexText = QString::number(index, 16).toUpper();
    // An object without sub-objects is a single selectable row with sub-index 0. Any other gets a
    // row only if one of its sub-objects from 1 up passes the filter: with sub 1 read-only and sub
    // 2 writable in SDO mode, the loop adds one folded row at i = 2 and stops.
    if (m_eds.Int(section, QStringLiteral("SubNumber")) == 0) {
        if (Passes(section))
            m_rows.push_back(ObjectRow(section, indexText, QStringLiteral("0")));
        return;
    }
    for (int i = 1; i <= SubCount(index); ++i)
        if (Passes(eds::SubSection(index, std::uint32_t(i)))) {
            m_rows.push_back({indexText, QStringLiteral("0"), m_eds.Text(section, kObjParameterName), QStringLiteral("RO"), {}, {}, 0});
            return;
        }
}

void CCanopenEdsObjectModel::ToggleObjectRows(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || !m_rows[size_t(row)].IsObjectRow())
        return;
    Row& r = m_rows[size_t(row)];
    // A copy, because inserting or erasing rows below can leave r dangling.
    const QString indexText = r.strIndex;
    if (r.nImage == 1) {
        r.nImage = 0;
        // The sub-object rows stand directly behind their object row and share its index text; the
        // run ends at another index or at the next object row.
        auto first = m_rows.begin() + row + 1, last = first;
        while (last != m_rows.end() && last->strIndex == indexText && !last->IsObjectRow())
            ++last;
        m_rows.erase(first, last);
        return;
    }
    r.nImage = 1;
    const std::uint32_t index = indexText.toUInt(nullptr, 16);
    // Gathered with the same filter that admitted the object row, then inserted in one go behind
    // it.
    std::vector<Row> subs;
    for (int i = 1; i <= SubCount(index); ++i) {
        const QString section = eds::SubSection(index, std::uint32_t(i));
        if (Passes(section))
            subs.push_back(ObjectRow(section, indexText, QString::number(i, 16).toUpper()));
    }
    m_rows.insert(m_rows.begin() + row + 1, subs.begin(), subs.end());
}

void CCanopenEdsObjectModel::Select(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const Row& r = m_rows[size_t(row)];
    if (r.IsSelectable()) {
        // The fields carry a "0x" that the rows lack. Mapping cuts off two characters unseen, so a
        // caller that presets them has to include the prefix.
        strIndex = QStringLiteral("0x") + r.strIndex;
        strSubIndex = QStringLiteral("0x") + r.strSub;
        strName = r.strName;
        strDataType = r.strType;
        strBitLength = r.nBits ? QString::number(r.nBits) : QString();
        strValue = r.strDefault;
        return;
    }
    // An empty strIndex is what Mapping and the dialog's OK take as nothing chosen.
    strName.clear();
    strIndex.clear();
    strSubIndex.clear();
    strDataType.clear();
    strBitLength.clear();
    strValue.clear();
}

bool CCanopenEdsObjectModel::Click(int row, int column)
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    Select(row);
    if (m_rows[size_t(row)].IsSelectable() || column != colIndex)
        return false;
    ToggleObjectRows(row);
    return true;
}

bool CCanopenEdsObjectModel::DoubleClick(int row, int column)
{
    // Column 0 already folds on a single click, so a double click there must not toggle once more.
    if (row < 0 || row >= int(m_rows.size()) || !m_rows[size_t(row)].IsObjectRow() || column == colIndex)
        return false;
    ToggleObjectRows(row);
    return true;
}

std::optional<tagCanMapping> CCanopenEdsObjectModel::Mapping() const
{
    if (strIndex.isEmpty())
        return std::nullopt;
    tagCanMapping m;
    // "0x6041" loses its prefix and is read as hexadecimal, giving 24641.
    m.wIndex = std::uint16_t(strIndex.mid(2).toUInt(nullptr, 16));
    m.bySubIndex = std::uint8_t(strSubIndex.mid(2).toUInt(nullptr, 16));
    m.strName = strName;
    m.nBitLen = strBitLength.toInt();
    if (const int code = TypeCode(strDataType))
        m.strDataType = QString::number(code, 16).toUpper();
    return m;
}

int CCanopenEdsObjectModel::ValueType() const
{
    if (const int code = TypeCode(strDataType))
        return code;
    // A blank bit length reads as 0 and ends in the default, as does a length such as 64.
    switch (strBitLength.toInt()) {
    case 8: return 5;
    case 16: return 6;
    case 32: return 7;
    default: return 0;
    }
}

canopen::ValueCheck CCanopenEdsObjectModel::ReadValue(canopen::tagTypedValue& out) const
{
    return canopen::ReadTypedValue(ValueType(), strValue, out);
}

QString CCanopenEdsObjectModel::ValueMessage() const
{
    // Only the outcome of the check matters here; the value read is dropped.
    canopen::tagTypedValue v;
    return canopenrules::TypedValueMessage(dlgtext::T("值："), ReadValue(v), ValueType(), strValue);
}
