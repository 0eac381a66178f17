/*
 * Holds the data behind two system block pages: interrupt priorities and inverter links. Each
 * model loads rows from the record, lets the page edit them, and writes them back in Store, so the
 * record does not change before that. Priorities are stored by interrupt number, with one byte
 * each. Inverters are stored as one list with a count per port, so a row's port is worked out from
 * its position on loading and turned back into position on storing. Store itself does not validate
 * the inverter rows; Check does that.
 */
#include "config/sysblock/intmdimodels.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <algorithm>

// ---- interrupt priorities -------------------------------------------------------------------

QString CIntPriorityModel::Titles()
{
    return g_LoadString(62997);
}

QString CIntPriorityModel::PriorityText(bool high)
{
    return g_LoadString(high ? 62995 : 62996);
}

void CIntPriorityModel::SetHigh(int row, bool high)
{
    if (row >= 0 && row < int(m_rows.size()))
        m_rows[size_t(row)].high = high;
}

// The position in the bytes is the interrupt number, and numbers the model does not name get no
// row. With names for 0 and 3 only, rows 0 and 1 carry numbers 0 and 3, so a row index must not be
// used as a number.
void CIntPriorityModel::Fill(const QByteArray& priorities)
{
    m_rows.clear();
    for (int i = 0; i < priorities.size(); ++i) {
        const auto it = m_caps.interrupts.find(i);
        if (it != m_caps.interrupts.end())
            m_rows.push_back({i, it->second, priorities[i] != 0});
    }
}

QByteArray CIntPriorityModel::WithModelLength(const std::vector<std::uint8_t>& stored) const
{
    // A record that never held the model's table (a new project) is short of it: the
    // interrupts it lacks take the model's defaults, the stored ones keep their values.
    QByteArray all(reinterpret_cast<const char*>(stored.data()), qsizetype(stored.size()));
    // With 3 stored bytes and 8 defaults, defaults 3 to 7 are appended. A record longer than the
    // defaults keeps its whole length.
    if (all.size() < m_caps.intDefaults.size())
        all += m_caps.intDefaults.mid(all.size());
    return all;
}

void CIntPriorityModel::Load(const tagSysBlockInfo& record)
{
    Fill(WithModelLength(record.m_intPriority));
}

void CIntPriorityModel::Defaults()
{
    Fill(m_caps.intDefaults);
}

// A short record is lengthened first, so that the numbers covered by the defaults have a byte to
// write to. Bytes without a row keep their stored or default value.
void CIntPriorityModel::Store(tagSysBlockInfo& record) const
{
    if (record.m_intPriority.size() < size_t(m_caps.intDefaults.size())) {
        const QByteArray all = WithModelLength(record.m_intPriority);
        record.m_intPriority.assign(all.begin(), all.end());
    }
    for (const Row& r : m_rows)
        if (r.number >= 0 && size_t(r.number) < record.m_intPriority.size())
            record.m_intPriority[size_t(r.number)] = r.high ? 1 : 0;
}

// ---- inverters --------------------------------------------------------------------------------

namespace {
struct tagInverterModel {
    int code;
    const char* text;
};
constexpr tagInverterModel kInverterModels[] = {
    {1, "RV1000"}, {2, "RV2000"}, {3, "SK"},      {17, "QE100"}, {18, "QV190"},
    {19, "QD300"}, {20, "QV180"}, {21, "QF100A"}, {32, "QP200"},
};
// Indexed by manufacturer, in the same order as the entries of Manufacturers().
constexpr UINT kManufacturerModels[2] = {63375, 63247};
}  // namespace

QString CInverterModel::Titles()
{
    return g_LoadString(63246);
}

QString CInverterModel::PortList()
{
    return g_LoadString(63260);
}

QStringList CInverterModel::Manufacturers()
{
    return {g_DialogText(QStringLiteral("Q系列变频器")), g_DialogText(QStringLiteral("RV系列变频器"))};
}

QString CInverterModel::ModelText(int code)
{
    for (const tagInverterModel& m : kInverterModels)
        if (m.code == code)
            return QString::fromLatin1(m.text);
    return {};
}

int CInverterModel::ModelCode(const QString& text)
{
    for (const tagInverterModel& m : kInverterModels)
        if (text == QLatin1String(m.text))
            return m.code;
    return 0;
}

QString CInverterModel::ModelList(int manufacturer)
{
    return manufacturer == 0 || manufacturer == 1 ? g_LoadString(kManufacturerModels[manufacturer]) : QString();
}

void CInverterModel::SetText(int row, int col, const QString& text)
{
    if (row >= 0 && row < RowCount() && col >= 0 && col < colCount)
        m_rows[size_t(row)][size_t(col)] = text;
}

// Returns true when the table is full, after telling the user, so callers must stop on true.
bool CInverterModel::RefuseFull() const
{
    if (RowCount() < nMaxRows)
        return false;
    AfxMessageBox(g_LoadString(63251), MB_OK | MB_ICONEXCLAMATION, 63251);
    return true;
}

bool CInverterModel::AddRow()
{
    if (RefuseFull())
        return false;
    m_rows.emplace_back();
    return true;
}

bool CInverterModel::InsertRow(int at)
{
    if (RefuseFull())
        return false;
    // Clamping lets an index past the end append instead of forming an invalid iterator.
    m_rows.insert(m_rows.begin() + std::clamp(at, 0, RowCount()), Row{});
    return true;
}

// Both ends are inclusive and cut to the existing rows: with 10 rows, 8 to 12 deletes rows 8 and
// 9. A range that ends up reversed deletes nothing.
void CInverterModel::DeleteRows(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, RowCount() - 1);
    if (first <= last)
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
}

void CInverterModel::Load(const tagSysBlockInfo& record)
{
    m_rows.clear();
    // The items carry no port of their own: the first com1 of them belong to COM1 and the rest to
    // COM2. With a count of 2 and three items, the third is on COM2.
    const int com1 = record.GetMDICount(1);
    for (size_t i = 0; i < record.m_mdiConfig.size(); ++i) {
        const tagMDIConfigItem& item = record.m_mdiConfig[i];
        m_rows.push_back(
            {QString::number(item.nStation), ModelText(item.nType), QStringLiteral("COM%1").arg(int(i) < com1 ? 1 : 2)});
    }
    // An empty record shows five blank rows to type into. Check and Store skip them if they stay
    // blank.
    if (m_rows.empty())
        m_rows.resize(5);
    // The record is not asked for a manufacturer, so it is inferred from the first row's model. A
    // choice already made is kept, and an unknown first model leaves it at -1.
    if (m_manufacturer < 0 && !m_rows.empty()) {
        const QString first = m_rows[0][colModel];
        for (int m = 0; m < 2 && !first.isEmpty(); ++m)
            if (ModelList(m).split(u'|').contains(first)) {
                m_manufacturer = m;
                break;
            }
    }
}

bool CInverterModel::IsEmptyRow(const Row& r) const
{
    return r[colStation].trimmed().isEmpty() && r[colModel].isEmpty() && r[colPort].isEmpty();
}

// Stops at the first fault: each row's own fields first, then duplicates, then the totals per
// port. The refusal pointer may be null when only the result matters.
bool CInverterModel::Check(tagPageRefusal* refusal) const
{
    const auto refuse = [refusal](int row, int col, UINT id, const QStringList& args) {
        // Row -1 marks a fault of the whole page, which has no cell to go to.
        if (refusal)
            *refusal = {id, g_FormatString(id, args), row < 0 ? -1 : row * colCount + col};
        return false;
    };
    for (int i = 0; i < RowCount(); ++i) {
        const Row& r = m_rows[size_t(i)];
        if (IsEmptyRow(r))
            continue;
        const QString n = QString::number(i + 1);
        const QString station = r[colStation].trimmed();
        if (station.isEmpty())
            return refuse(i, colStation, 63248, {n});
        bool ok = false;
        const int s = station.toInt(&ok);
        if (!ok || s < nStationLo || s > nStationHi)
            return refuse(i, colStation, 63250, {n, QString::number(nStationLo), QString::number(nStationHi)});
        if (r[colModel].isEmpty())
            return refuse(i, colModel, 63249, {n});
        // Without a chosen manufacturer the model is only required to be filled in.
        if (m_manufacturer >= 0 && !ModelList(m_manufacturer).split(u'|').contains(r[colModel]))
            return refuse(i, colModel, 63377, {n});
        if (r[colPort].isEmpty())
            return refuse(i, colPort, 63261, {n});
    }
    // A station may repeat on the other port but not on the same one. The later row is reported:
    // if the second and fourth rows clash, the field is 3 * 3 + 0 = 9.
    for (int t = 0; t < RowCount(); ++t) {
        const Row& a = m_rows[size_t(t)];
        for (int c = t + 1; c < RowCount(); ++c) {
            const Row& b = m_rows[size_t(c)];
            if (!b[colStation].trimmed().isEmpty() && a[colStation].trimmed() == b[colStation].trimmed() &&
                a[colPort] == b[colPort])
                return refuse(c, colStation, 63262, {QString::number(t + 1), QString::number(c + 1)});
        }
    }
    // Anything other than COM1 counts as COM2, the same split that Store uses.
    int counts[2] = {0, 0};
    for (const Row& r : m_rows)
        if (!IsEmptyRow(r))
            ++counts[r[colPort] == QLatin1String("COM1") ? 0 : 1];
    if (counts[0] > nMaxPerPort || counts[1] > nMaxPerPort)
        return refuse(-1, 0, 62806, {QString::number(nMaxPerPort)});
    return true;
}

// Groups the rows by port and keeps their order within each port; blank rows are dropped. Rows on
// COM2, COM1, COM2 are stored as the COM1 row followed by the two COM2 rows, so they come back in
// that order on the next Load.
void CInverterModel::Store(tagSysBlockInfo& record) const
{
    std::vector<tagMDIConfigItem> ports[2];
    for (const Row& r : m_rows) {
        if (IsEmptyRow(r))
            continue;
        tagMDIConfigItem item;
        item.nStation = std::int16_t(r[colStation].trimmed().toInt());
        item.nType = std::int16_t(ModelCode(r[colModel]));
        ports[r[colPort] == QLatin1String("COM1") ? 0 : 1].push_back(item);
    }
    record.m_mdiConfig = ports[0];
    record.m_mdiConfig.insert(record.m_mdiConfig.end(), ports[1].begin(), ports[1].end());
    // These counts must match the list just written, since Load finds the border between the ports
    // from the COM1 count.
    record.SetMDICount(1, int(ports[0].size()));
    record.SetMDICount(2, int(ports[1].size()));
}
