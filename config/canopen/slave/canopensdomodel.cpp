/*
 * Splits a slave's start-up list into three vectors by kind and presents them as one numbered
 * list: generated rows, then user rows, then rows from the EDS. Edits change the vectors and set a
 * mark; Commit joins them back into the slave in that order when the mark is set. Row numbers and
 * the focus count through the joined order, so the methods that turn a row into an entry subtract
 * the sizes of the groups before it. Dialog input passes Refusal and then FromDialog before it
 * reaches a vector.
 */
#include "config/canopen/slave/canopensdomodel.h"
#include "config/canopen/slave/canopenobjmodel.h"
#include "platform/core/strings.h"

// The slave is held by reference and written by Commit, so it has to outlive this model.
CCanopenSdoPageModel::CCanopenSdoPageModel(tagCanSlave& slave) : m_slave(slave)
{
    Fill();
}

QString CCanopenSdoPageModel::ValueText(const tagCanSdo& e, int nodeId)
{
    return canopen::TypedValueText(e.wDataType, e.wSize, e.ValueAt(nodeId));
}

// Discards uncommitted edits and the focus; whoever wants the edits kept calls Commit first. A
// kind that is neither generated nor EDS lands among the user entries.
void CCanopenSdoPageModel::Fill()
{
    m_bModified = false;
    m_nFocus = -1;
    m_generated.clear();
    m_user.clear();
    m_created.clear();
    for (const tagCanSdo& e : m_slave.arrSdo) {
        if (e.byKind == tagCanSdo::emGenerated)
            m_generated.push_back(e);
        else if (e.byKind == tagCanSdo::emEdsObject)
            m_created.push_back(e);
        else
            m_user.push_back(e);
    }
}

void CCanopenSdoPageModel::Commit()
{
    if (!m_bModified)
        return;
    m_bModified = false;
    m_slave.arrSdo = m_generated;
    m_slave.arrSdo.insert(m_slave.arrSdo.end(), m_user.begin(), m_user.end());
    m_slave.arrSdo.insert(m_slave.arrSdo.end(), m_created.begin(), m_created.end());
}

// The row is not checked: it must lie in 0 .. RowCount() - 1. With 5 generated and 2 user entries,
// row 6 is m_user[1] and row 7 is m_created[0].
const tagCanSdo& CCanopenSdoPageModel::Entry(int row) const
{
    const int g = int(m_generated.size()), u = int(m_user.size());
    if (row < g)
        return m_generated[size_t(row)];
    if (row < g + u)
        return m_user[size_t(row - g)];
    return m_created[size_t(row - g - u)];
}

QStringList CCanopenSdoPageModel::RowTexts(int row) const
{
    QStringList t(columnCount);
    if (row < 0 || row >= RowCount())
        return t;
    const tagCanSdo& e = Entry(row);
    t[colNumber] = QString::number(row + 1);
    t[colIndex] = QString::number(e.wIndex, 16).toUpper();
    t[colSub] = QStringLiteral("%1").arg(e.bySubIndex, 2, 16, QLatin1Char('0')).toUpper();
    t[colName] = e.strName;
    t[colValue] = ValueText(e, m_slave.byNodeId);
    t[colBits] = QString::number(e.wSize);
    t[colDownload] = e.bEnable ? QStringLiteral("*") : QString();
    return t;
}

// Null for a generated row and for a row out of range; a focus of -1 falls under the first test,
// since g is at least 0.
tagCanSdo* CCanopenSdoPageModel::Editable(int row)
{
    const int g = int(m_generated.size()), u = int(m_user.size());
    if (row < g || row >= RowCount())
        return nullptr;
    return row < g + u ? &m_user[size_t(row - g)] : &m_created[size_t(row - g - u)];
}

// The value is read first, so a refused one leaves the entry untouched. Kind and download flag are
// left to the caller, and the size follows from the data type, not from the dialog's bit length
// text.
bool CCanopenSdoPageModel::FromDialog(tagCanSdo& e, const CCanopenEdsObjectModel& d)
{
    canopen::tagTypedValue v;
    if (d.ReadValue(v) != canopen::valueOk)
        return false;
    // mid(2) cuts the "0x" that PresetModify puts in front: "0x1A00" becomes 1A00 hexadecimal.
    e.wIndex = std::uint16_t(d.strIndex.mid(2).toUInt(nullptr, 16));
    e.bySubIndex = std::uint8_t(d.strSubIndex.mid(2).toUInt(nullptr, 16));
    e.strName = d.strName;
    e.wDataType = std::uint16_t(d.ValueType());
    e.wSize = std::uint16_t(canopen::ValueBits(e.wDataType));
    e.qwValue = v.value;
    e.bNodeId = v.bNodeId;
    return true;
}

// An empty text also comes back when no object is chosen, so Add and Modify test the index
// separately. A second user entry for the same object is not refused.
QString CCanopenSdoPageModel::Refusal(const CCanopenEdsObjectModel& d) const
{
    if (d.strIndex.isEmpty())
        return {};
    const std::uint16_t index = std::uint16_t(d.strIndex.mid(2).toUInt(nullptr, 16));
    const std::uint8_t sub = std::uint8_t(d.strSubIndex.mid(2).toUInt(nullptr, 16));
    for (size_t row = 0; row < m_generated.size(); ++row) {
        const tagCanSdo& g = m_generated[row];
        if (g.wIndex == index && g.bySubIndex == sub)
            return g_FormatText(dlgtext::T("对象 %s 由从站的设置写入（启动列表第 %s 行“%s”）：请在从站的设置中改它，不要再加一条。"),
                                {QString::number(index, 16).toUpper() + QStringLiteral("h:") + QStringLiteral("%1").arg(sub, 2, 16, QLatin1Char('0')).toUpper(),
                                 QString::number(row + 1), g.strName});
    }
    return {};
}

bool CCanopenSdoPageModel::Add(const CCanopenEdsObjectModel& dialog)
{
    if (dialog.strIndex.isEmpty() || !Refusal(dialog).isEmpty())
        return false;
    tagCanSdo e;
    if (!FromDialog(e, dialog))
        return false;
    e.bEnable = TRUE;
    e.byKind = tagCanSdo::emUser;
    m_user.push_back(e);
    // The last user row, not the last row of the list: with 5 generated and now 3 user entries it
    // is row 7, ahead of the EDS rows.
    m_nFocus = int(m_generated.size() + m_user.size()) - 1;
    m_bModified = true;
    return true;
}

void CCanopenSdoPageModel::PresetModify(CCanopenEdsObjectModel& d) const
{
    if (!ModifyEnabled())
        return;
    const tagCanSdo& e = Entry(m_nFocus);
    d.strIndex = QStringLiteral("0x") + QString::number(e.wIndex, 16).toUpper();
    d.strSubIndex = QStringLiteral("0x") + QStringLiteral("%1").arg(e.bySubIndex, 2, 16, QLatin1Char('0')).toUpper();
    d.strName = e.strName;
    d.strDataType = CCanopenEdsObjectModel::TypeName(e.wDataType);
    d.strBitLength = QString::number(e.wSize);
    // Passes the stored value with its node id flag, not the value resolved for the node id that
    // the list shows, so the flag survives a modification.
    d.strValue = canopen::TypedValueInput(e.wDataType, {e.qwValue, e.bNodeId});
}

bool CCanopenSdoPageModel::Modify(const CCanopenEdsObjectModel& dialog)
{
    tagCanSdo* e = Editable(m_nFocus);
    if (!e || dialog.strIndex.isEmpty() || !Refusal(dialog).isEmpty())
        return false;
    // The copy carries kind and download flag over, so a modified EDS entry stays in its group.
    tagCanSdo changed = *e;
    if (!FromDialog(changed, dialog))
        return false;
    *e = changed;
    m_bModified = true;
    return true;
}

bool CCanopenSdoPageModel::Delete()
{
    const int g = int(m_generated.size()), u = int(m_user.size());
    if (!Editable(m_nFocus))
        return false;
    if (m_nFocus < g + u)
        m_user.erase(m_user.begin() + (m_nFocus - g));
    else
        m_created.erase(m_created.begin() + (m_nFocus - g - u));
    // The same row number would now mean the following entry, so a repeated Delete does nothing
    // until a row is chosen again.
    m_nFocus = -1;
    m_bModified = true;
    return true;
}
