/*
 * Keeps a working copy of one CANopen network and edits it for two pages. Typed values wait as
 * text or plain settings until a page is left or OK is pressed; then they are range-checked and
 * written into the copy. Adding, removing, reassigning or hand-placing registers changes the copy
 * at once. The caller's record is written in one place, at the end of a successful OnOK, so every
 * refusal before that leaves it untouched. A refusal also records which field should take the
 * focus.
 */
#include "config/canopen/master/canopenmastermodel.h"
#include "config/canopen/canopenids.h"
#include "config/canopen/sheetrules.h"
#include "extlib/fieldbus/canopenregs.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <algorithm>

using canopenrules::TypedNumber;
using canopenrules::Within;

// Takes the wide type so that an overlong number reaches the check before it is narrowed. A
// refused start leaves the old one in place, so Start() and End() stay a matching pair: with a
// count of 4, an accepted start of 10 ends at 13.
bool CCanopenRangeModel::SetStart(long long start)
{
    if (!canopen::ManualRangeFits(start, m_nCount))
        return false;
    m_nStart = int(start);
    return true;
}

CCanopenMasterModel::CCanopenMasterModel(const CanopenData& record, ICanopenMasterHost& host) : m_data(record), m_host(host)
{
    Setting& s = m_setting;
    s.nNodeId = m_data.m_byNodeId;
    // The list has no entry for index 1, so positions and stored indexes differ by one after the
    // first: index 3 shows at position 2, and StoreSetting turns position 2 back into 3.
    s.nBaudPos = BaudPosOfIndex(m_data.m_byBaud);
    s.bHeartbeatProducer = m_data.m_bHeartbeatProducer;
    s.bNodeMonitoring = m_data.m_bNodeMonitoring;
    s.bContinueOnSdoError = m_data.m_bContinueOnSdoError;
    s.bNoAccessWhileRunning = m_data.m_bNoAccessWhileRunning;
    s.bSyncProducer = m_data.m_bSyncProducer;
    // This is the one number shown in hexadecimal. StoreSetting does not write it back, so the
    // record keeps its COB-ID whatever this text holds.
    s.strSyncCobId = QString::number(m_data.m_dwSyncCobId, 16);
    s.strSyncPeriod = QString::number(m_data.m_dwSyncPeriod);
    s.strHeartbeatTime = QString::number(m_data.m_wHeartbeatTime);
    s.strSdoTimeout = QString::number(m_data.m_wSdoTimeout);
    s.strMonitorStart = QString::number(m_data.m_wMonitorStart);

    m_bAutoAssign = m_data.m_bAutoAssign;
    m_strRpdoStart = QString::number(m_data.m_wRpdoStart);
    m_strTpdoStart = QString::number(m_data.m_wTpdoStart);
    // The first configured slave gets the focus so that the register lists have something to show;
    // with none, both focus positions stay -1.
    const std::vector<int> configured = Configured();
    if (!configured.empty())
        FocusConfigured(configured.front());
}

// The order is tied to BaudPosOfIndex and BaudIndexOfPos: position 0 is index 0, position 1 is
// index 2, and so on. Reordering the texts would change which rate is stored.
QStringList CCanopenMasterModel::BaudTexts()
{
    return {QStringLiteral("1Mbps"),   QStringLiteral("500Kbps"), QStringLiteral("250Kbps"), QStringLiteral("125Kbps"),
            QStringLiteral("100Kbps"), QStringLiteral("50Kbps"),  QStringLiteral("20Kbps"),  QStringLiteral("10Kbps")};
}

QString CCanopenMasterModel::FieldLabel(Field field)
{
    using dlgtext::T;
    switch (field) {
    case nodeId: return T("节点ID：");
    case heartbeatTime: return T("心跳生产时间(ms)：");
    case syncPeriod: return T("同步周期(ms)：");
    case sdoTimeout: return T("SDO超时时间(ms)：");
    case monitorStart: return T("站点监控起始地址(D)：");
    case rpdoStart: return T("从站接收映射寄存器起始地址(D)");
    case tpdoStart: return T("从站发送映射寄存器起始地址(D)");
    case noField: break;
    }
    return {};
}

// The result is false in every case, so a check can warn, record the field and leave its caller in
// a single return statement.
bool CCanopenMasterModel::Refuse(Field field, UINT id, const QStringList& args)
{
    m_focus = field;
    canopenrules::Warn(id, args, FieldLabel(field));
    return false;
}

bool CCanopenMasterModel::SetSyncProducer(bool on)
{
    m_setting.bSyncProducer = on;
    if (!on)
        return false;
    // Only the first slave that produces SYNC is asked about. Its own flag is not cleared here but
    // in OnOK, so unticking the box again before OK leaves the slave as it was.
    for (const tagCanSlave& s : m_data.m_slaves) {
        if (!s.bSyncProducer)
            continue;
        if (s.byNodeId != 0 && !canopenrules::TakeOverSync(s.byNodeId))
            m_setting.bSyncProducer = false;
        break;
    }
    return m_setting.bSyncProducer;
}

// Looks at configured and unconfigured slaves alike, so the master cannot take the ID of a slave
// that has not been added yet.
bool CCanopenMasterModel::SlaveNodeIdUsed(int id) const
{
    return std::any_of(m_data.m_slaves.begin(), m_data.m_slaves.end(), [id](const tagCanSlave& s) { return s.byNodeId == id; });
}

// All checks come before the first write to m_data, so a refused page never leaves the copy half
// updated.
bool CCanopenMasterModel::StoreSetting()
{
    m_focus = noField;
    const Setting& s = m_setting;
    if (!Within(s.nNodeId, 1, canopen::kMaxNodeId))
        return Refuse(nodeId, kIdsRange, {QStringLiteral("1"), QStringLiteral("63")});
    if (SlaveNodeIdUsed(s.nNodeId))
        return Refuse(nodeId, kIdsNodeExists, {QString::number(s.nNodeId)});
    // The text is parsed in any case but only judged while the heartbeat is produced; a leftover
    // text behind a cleared box must not block the page.
    const long long heartbeat = TypedNumber(s.strHeartbeatTime);
    if (s.bHeartbeatProducer && !Within(heartbeat, 10, 65535))
        return Refuse(heartbeatTime, kIdsRange, {QStringLiteral("10"), QStringLiteral("65535")});
    // The longest period whose microseconds fit in 32 bits.
    const long long period = TypedNumber(s.strSyncPeriod);
    // The upper limit in figures: 4294967 ms is 4294967000 µs, just below 2^32 = 4294967296, while
    // 4294968 ms would exceed it.
    if (s.bSyncProducer && !Within(period, 2, 4294967))
        return Refuse(syncPeriod, kIdsRange, {QStringLiteral("2"), QStringLiteral("4294967")});
    const long long timeout = TypedNumber(s.strSdoTimeout);
    if (!Within(timeout, 0, 30000))
        return Refuse(sdoTimeout, kIdsRange, {QStringLiteral("0"), QStringLiteral("30000")});
    const long long monitor = TypedNumber(s.strMonitorStart);
    if (!Within(monitor, 0, 7800))
        return Refuse(monitorStart, kIdsRange, {QStringLiteral("0"), QStringLiteral("7800")});

    m_data.m_byNodeId = std::uint8_t(s.nNodeId);
    m_data.m_byBaud = std::uint8_t(BaudIndexOfPos(s.nBaudPos));
    m_data.m_bHeartbeatProducer = s.bHeartbeatProducer;
    m_data.m_bNodeMonitoring = s.bNodeMonitoring;
    m_data.m_bContinueOnSdoError = s.bContinueOnSdoError;
    m_data.m_bNoAccessWhileRunning = s.bNoAccessWhileRunning;
    m_data.m_bSyncProducer = s.bSyncProducer;
    // The period and the heartbeat time are stored only under the flag they were checked under, so
    // the narrowing casts see values in range. With the flag off, the record keeps its earlier
    // number.
    if (s.bSyncProducer)
        m_data.m_dwSyncPeriod = std::uint32_t(period);
    if (s.bHeartbeatProducer)
        m_data.m_wHeartbeatTime = std::uint16_t(heartbeat);
    m_data.m_wSdoTimeout = std::uint16_t(timeout);
    m_data.m_wMonitorStart = std::uint16_t(monitor);
    return true;
}

// The results are positions in m_slaves, not node IDs, and can be passed straight to
// FocusUnconfigured.
std::vector<int> CCanopenMasterModel::Unconfigured() const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_data.m_slaves.size(); ++i)
        if (!m_data.m_slaves[i].bConfigured)
            out.push_back(int(i));
    return out;
}

std::vector<int> CCanopenMasterModel::Configured() const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_data.m_slaves.size(); ++i)
        if (m_data.m_slaves[i].bConfigured)
            out.push_back(int(i));
    return out;
}

// Accepts a position only if that slave is in the configured list, otherwise sets -1. The other
// list loses its focus either way, so AddEnabled and RemoveEnabled are never both true.
void CCanopenMasterModel::FocusConfigured(int slave)
{
    const bool valid = slave >= 0 && slave < int(m_data.m_slaves.size()) && m_data.m_slaves[size_t(slave)].bConfigured;
    m_nConfigured = valid ? slave : -1;
    m_nUnconfigured = -1;
}

void CCanopenMasterModel::FocusUnconfigured(int slave)
{
    const bool valid = slave >= 0 && slave < int(m_data.m_slaves.size()) && !m_data.m_slaves[size_t(slave)].bConfigured;
    m_nUnconfigured = valid ? slave : -1;
    m_nConfigured = -1;
}

std::vector<CCanopenMasterModel::RegisterRow> CCanopenMasterModel::RegisterRows(bool receive) const
{
    std::vector<RegisterRow> out;
    if (m_nConfigured < 0)
        return out;
    const tagCanSlave& s = m_data.m_slaves[size_t(m_nConfigured)];
    // Gives one row per mapped object, PDO after PDO. EditPdoRange finds its PDO by counting
    // mappings in this same order, so the two loops have to change together.
    for (const tagCanPdo& p : receive ? s.listRxPdo : s.listTxPdo) {
        const QStringList labels = canopen::MappingLabels(p);
        for (size_t i = 0; i < p.arrMapping.size(); ++i) {
            const tagCanMapping& m = p.arrMapping[i];
            // Index and subindex are both hexadecimal: index 0x6040 with subindex 10 reads
            // "6040:A".
            out.push_back({labels[qsizetype(i)], QString::number(p.wCommIndex, 16).toUpper(),
                           QString::number(m.wIndex, 16).toUpper() + QLatin1Char(':') + QString::number(m.bySubIndex, 16).toUpper(),
                           QString::number(m.nBitLen)});
        }
    }
    return out;
}

bool CCanopenMasterModel::CheckStartRegisters()
{
    m_focus = noField;
    if (!m_bAutoAssign)
        return true;
    const QStringList range{QStringLiteral("0"), QString::number(canopen::kMaxStartRegister)};
    if (!canopen::StartRegisterFits(TypedNumber(m_strRpdoStart)))
        return Refuse(rpdoStart, kIdsRange, range);
    if (!canopen::StartRegisterFits(TypedNumber(m_strTpdoStart)))
        return Refuse(tpdoStart, kIdsRange, range);
    return true;
}

std::uint16_t CCanopenMasterModel::NextFreeRegister(bool receive) const
{
    const long long start = TypedNumber(receive ? m_strRpdoStart : m_strTpdoStart);
    // A negative number from TypedNumber counts as 0; cast directly, -1 would become register
    // 65535.
    return canopen::NextFreeRegister(m_data, receive, std::uint16_t(std::max(start, 0LL)));
}

bool CCanopenMasterModel::AddNode()
{
    if (m_nUnconfigured < 0)
        return false;
    const int index = m_nUnconfigured;
    tagCanSlave& s = m_data.m_slaves[size_t(index)];
    std::uint16_t rx = 0, tx = 0;
    if (m_bAutoAssign) {
        if (!CheckStartRegisters())
            return false;
        // Both starts are worked out before ConfigureSlave changes the slave, so they describe the
        // network without it.
        rx = NextFreeRegister(true);
        tx = NextFreeRegister(false);
    } else {
        // Each range carries the slave's register count for its side and starts at 0. The dialog
        // edits this local request, so Cancel leaves the slave unconfigured and unchanged.
        tagCanopenAssignRequest r{QString::number(s.byNodeId), s.strDeviceName,
                                  CCanopenRangeModel(canopen::ManualRegisterCount(s, true)),
                                  CCanopenRangeModel(canopen::ManualRegisterCount(s, false))};
        if (!m_host.RunAssign(r))
            return false;
        rx = std::uint16_t(r.rx.Start());
        tx = std::uint16_t(r.tx.Start());
    }
    // Registers placed by hand stay where the user put them.
    canopen::ConfigureSlave(s, rx, tx, m_bAutoAssign ? m_others : canopen::CRegisterSet());
    // Must follow ConfigureSlave: FocusConfigured turns down a slave whose bConfigured is not set.
    FocusConfigured(index);
    return true;
}

void CCanopenMasterModel::RemoveNode()
{
    if (m_nConfigured < 0)
        return;
    // The slave stays in m_slaves and merely changes lists, so the positions of the others remain
    // valid.
    canopen::UnconfigureSlave(m_data.m_slaves[size_t(m_nConfigured)]);
    m_nConfigured = -1;
}

bool CCanopenMasterModel::Reassign()
{
    if (AfxMessageBox(g_LoadString(kIdsReassign), MB_OKCANCEL | MB_ICONQUESTION, kIdsReassign) != IDOK)
        return false;
    if (!CheckStartRegisters())
        return false;
    canopen::ReassignRegisters(m_data, std::uint16_t(TypedNumber(m_strRpdoStart)), std::uint16_t(TypedNumber(m_strTpdoStart)), m_others);
    const std::vector<int> configured = Configured();
    FocusConfigured(configured.empty() ? -1 : configured.front());
    return true;
}

bool CCanopenMasterModel::EditPdoRange(bool receive, int row)
{
    if (m_bAutoAssign || row < 0 || m_nConfigured < 0)
        return false;
    tagCanSlave& s = m_data.m_slaves[size_t(m_nConfigured)];
    int total = 0;
    // Adds up mappings until the total passes the row. With PDOs of 2 and 3 mappings, row 3 skips
    // the first (total 2) and stops at the second (total 5). A PDO without mappings is never
    // chosen.
    for (tagCanPdo& p : receive ? s.listRxPdo : s.listTxPdo) {
        total += int(p.arrMapping.size());
        if (total <= row)
            continue;
        tagCanopenPdoRangeRequest r;
        r.strMapIndex = QString::number(p.wMapIndex, 16).toUpper();
        r.nBits = p.byTotalBits;
        r.range = CCanopenRangeModel(p.RegisterCount(), p.wFirstReg);
        if (!m_host.RunPdoRange(r))
            return false;
        // First and last register are set together from the same range, which keeps them in step
        // with the PDO's register count.
        p.wFirstReg = std::uint16_t(r.range.Start());
        p.wLastReg = std::uint16_t(r.range.End());
        return true;
    }
    return false;
}

bool CCanopenMasterModel::StoreNodes()
{
    if (!CheckStartRegisters())
        return false;
    if (m_bAutoAssign) {
        const long long rx = TypedNumber(m_strRpdoStart), tx = TypedNumber(m_strTpdoStart);
        // Raising a start does not move registers already assigned, so a PDO left below it refuses
        // the page: with a start of 200, a PDO at D150 is reported. PDOs without mappings are
        // passed over, and nothing is stored until all slaves have been checked.
        for (const tagCanSlave& s : m_data.m_slaves) {
            if (!s.bConfigured)
                continue;
            for (bool receive : {true, false})
                for (const tagCanPdo& p : receive ? s.listRxPdo : s.listTxPdo) {
                    const long long start = receive ? rx : tx;
                    if (!p.arrMapping.empty() && p.wFirstReg < start)
                        return Refuse(noField, kIdsBelowStart,
                                      {QString::number(s.byNodeId), QString::number(p.wFirstReg), QString::number(start)});
                }
        }
        m_data.m_wRpdoStart = std::uint16_t(rx);
        m_data.m_wTpdoStart = std::uint16_t(tx);
    }
    m_data.m_bAutoAssign = m_bAutoAssign;
    return true;
}

bool CCanopenMasterModel::LeavePage(Page page)
{
    if (!(page == settingPage ? StoreSetting() : StoreNodes()))
        return false;
    // The page is stored now, so OnOK need not check it again unless ActivatePage marks it as
    // shown once more.
    m_activated[page] = false;
    return true;
}

// The setting page is checked first, so its message comes first when both pages hold bad values.
// If the node page then refuses, the settings are already in the working copy but not in target.
bool CCanopenMasterModel::OnOK(CanopenData& target)
{
    if (m_activated[settingPage] && !StoreSetting())
        return false;
    if (m_activated[nodesPage] && !StoreNodes())
        return false;
    // One SYNC producer per network.
    if (m_data.m_bSyncProducer)
        for (tagCanSlave& s : m_data.m_slaves)
            s.bSyncProducer = FALSE;
    target = m_data;
    return true;
}
