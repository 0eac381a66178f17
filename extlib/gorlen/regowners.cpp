/*
 * Collects the runs of D registers that the configurations of the system block occupy and finds
 * the registers two owners share. g_DRegisterSpans calls one collector per configuration, as far
 * as the scope allows, and these append to one vector through Add, which keeps every run inside
 * the register range. Two functions work on that vector alone: g_RegistersBeside makes a set of it
 * without one source, and g_FindRegisterClashes compares its runs in pairs. Its order counts,
 * because owners are ranked by where they first appear in it.
 */
#include "extlib/gorlen/regowners.h"
#include "extlib/fieldbus/canopenold.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "platform/core/strings.h"

#include <algorithm>
#include <map>

using dlgtext::T;

namespace {
constexpr int kLastRegister = 0xFFFF;

// Both ends are inclusive, and a run that starts in range but ends past it is cut: first 65530
// with count 10 is stored as 65530 to 65535. A count of zero or less, or a start out of range,
// adds nothing, so the collectors need not check.
void Add(std::vector<tagRegSpan>& out, tagRegSpan::Source source, const QString& owner, int first, int count)
{
    if (count <= 0 || first < 0 || first > kLastRegister)
        return;
    out.push_back({source, owner, first, std::min(first + count - 1, kLastRegister)});
}

// The buffers of one link table: a row of a bit function fills whole 16-bit registers.
void AddModbusTable(std::vector<tagRegSpan>& out, const CModLinkArray& table, const QString& owner)
{
    for (int i = 0; i < table.GetSize(); ++i) {
        const CMODLINKItem* row = table.GetAt(i);
        if (!row || (row->wBuffer & 0x8000))
            continue;   // a blank row, or an R buffer
        // Functions 1 and 15 give wLength in bits, rounded up to registers: 16 bits take 1, 17
        // bits take (17 + 15) / 16 = 2. For the rest wLength is the register count itself.
        const int n = row->nFunction == 1 || row->nFunction == 15 ? (row->wLength + 15) / 16 : row->wLength;
        Add(out, tagRegSpan::emModbus, owner, row->wBuffer & 0x7FFF, n);
    }
}

void AddModbus(std::vector<tagRegSpan>& out, const tagSysBlockInfo& info, const tagRegOwnerScope& scope)
{
    AddModbusTable(out, info.m_linkTables[tagSysBlockInfo::emLinkCom1], QStringLiteral("Modbus COM1"));
    if (scope.bCom2)
        AddModbusTable(out, info.m_linkTables[tagSysBlockInfo::emLinkCom2], QStringLiteral("Modbus COM2"));
    // The slaves' tables lie in a row from emLinkTcp0, so slave k is found by adding k, while its
    // shown number starts at 1. A disabled slave claims nothing even when its table has rows.
    if (scope.bModbusTcp)
        for (int k = 0; k < sysblockports::nTcpSlaveCount; ++k)
            if (sysblockports::IsTcpSlaveEnabled(info, k))
                AddModbusTable(out, info.m_linkTables[size_t(tagSysBlockInfo::emLinkTcp0 + k)],
                               g_FormatText(T("Modbus TCP 从站 %d"), {QString::number(k + 1)}));
}

// The newer network: every PDO that maps something (at most the registers 64 bits fill), and the
// node states the controller writes from the monitoring start.
void AddCanopenNetwork(std::vector<tagRegSpan>& out, const CanopenData& network)
{
    const int maxRegisters = canopen::RegisterCount(canopen::kMaxPdoBits);
    for (const tagCanSlave& s : network.m_slaves) {
        // The name goes in last so that a %1 inside it is not taken for a placeholder; trimmed()
        // drops the space left over when the name is empty.
        const QString owner = QStringLiteral("CANopen (%1) %2").arg(s.byNodeId).arg(s.strDeviceName).trimmed();
        for (const auto* list : {&s.listRxPdo, &s.listTxPdo})
            for (const tagCanPdo& p : *list)
                if (!p.arrMapping.empty())
                    Add(out, tagRegSpan::emCanopen, owner, p.wFirstReg, std::min(p.wLastReg - p.wFirstReg + 1, maxRegisters));
    }
    // The start register itself is claimed, and for each configured slave the one at start plus
    // node id: with start 300, node 5 has D305. The states have an owner of their own, so a state
    // lying on a slave's PDO data is a clash although both are CANopen.
    if (network.m_bNodeMonitoring) {
        const QString owner = T("CANopen 节点状态");
        Add(out, tagRegSpan::emCanopen, owner, network.m_wMonitorStart, 1);
        for (const tagCanSlave& s : network.m_slaves)
            if (s.bConfigured)
                Add(out, tagRegSpan::emCanopen, owner, network.m_wMonitorStart + s.byNodeId, 1);
    }
}

// The older network: each mapped object's register, and the next one of a 4-byte object.
void AddCanopenOlder(std::vector<tagRegSpan>& out, const CCommCanOpen& older)
{
    for (const tagSLAVEINFO& s : older.slaveList) {
        const QString owner = QStringLiteral("CANopen (%1)").arg(s.byNodeId);
        for (bool receive : {true, false})
            for (int n = 0; n < std::min(s.PdoCount(receive), canopenold::kPdos); ++n) {
                const tagSLAVEPDO& p = s.Pdo(receive, n);
                // Objects need not lie in a row, so each makes its own span: a 4-byte object at
                // D100 takes D100 and D101. The object count comes from the data and is capped to
                // keep j in bounds.
                for (int j = 0; j < std::min<int>(p.byObjectCount, canopenold::kMaxObjects); ++j)
                    if (p.wRegister[size_t(j)] != canopenold::kNoRegister)
                        Add(out, tagRegSpan::emCanopen, owner, p.wRegister[size_t(j)], p.bySize[size_t(j)] == 4 ? 2 : 1);
            }
    }
}

void AddCanopen(std::vector<tagRegSpan>& out, const tagSysBlockInfo& info, const tagRegOwnerScope& scope)
{
    if (scope.nCanopen != 1 && scope.nCanopen != 2)
        return;
    tagCanopenPart part;
    if (!part.Read(info.m_canopen))
        return;
    if (scope.nCanopen == 2)
        AddCanopenNetwork(out, part.network);
    else
        AddCanopenOlder(out, part.older);
}

// The slaves' entries mapped to D registers, under the slave's name in the project tree.
void AddEtherCAT(std::vector<tagRegSpan>& out, const tagSysBlockInfo& info)
{
    const std::vector<tagEtherCATSlave>& slaves = info.m_ethercat.m_arrSlave;
    for (std::size_t n = 0; n < slaves.size(); ++n) {
        const QString owner = QStringLiteral("EtherCAT ") + g_SlaveTitle(int(n), slaves[n]);
        for (const PdoList* pdos : {&slaves[n].m_arrInputPdo, &slaves[n].m_arrOutputPdo})
            for (const tagGroupPDO& p : *pdos) {
                if (!p.m_bAssigned)
                    continue;
                for (const tagStartParam& e : p.m_listEntry)
                    if (e.m_wMapType == emMapD)
                        Add(out, tagRegSpan::emEtherCAT, owner, e.m_wMapNo, g_MapElemSpan(emMapD, e.m_byBitLen));
            }
    }
}

// A servo axis whose PDOs are mapped: its objects in a row from the side's start register, two
// registers for an object above 16 bits.
void AddAxes(std::vector<tagRegSpan>& out, const tagSysBlockInfo& info)
{
    for (const tagMotionSlave& m : info.m_motionSlaves) {
        if (m.Kind() != tagMotionSlave::emServo)
            continue;
        const QString owner = g_FormatText(T("运动轴 %d"), {QString::number(m.AxisNumber())});
        const auto side = [&](const PdoList& pdos, std::uint16_t start, std::uint32_t flag) {
            if (!(m.m_dwAxisFlags & flag))
                return;
            // Objects are not packed: lengths of 8, 16 and 32 bits take 1 + 1 + 2 = 4 registers,
            // so a start at D400 claims D400 to D403.
            int n = 0;
            for (const tagGroupPDO& p : pdos)
                for (const tagStartParam& e : p.m_listEntry)
                    n += e.m_byBitLen > 16 ? 2 : 1;
            Add(out, tagRegSpan::emAxis, owner, start, n);
        };
        side(m.m_arrRxPdo, m.m_wRxPdoStart, tagMotionSlave::kRxMappable);
        side(m.m_arrTxPdo, m.m_wTxPdoStart, tagMotionSlave::kTxMappable);
    }
}
}  // namespace

tagRegOwnerScope tagRegOwnerScope::Of(const CDataManageCenter& center)
{
    tagRegOwnerScope s;
    s.bCom2 = center.GetCapability(QStringLiteral("SelfHasCom2")) != 0;
    s.bModbusTcp = center.GetCapability(QStringLiteral("EthernetSurport")) != 0;
    s.bEtherCAT = center.GetCapability(QStringLiteral("MotionSupport")) != 0;
    s.nCanopen = center.GetCapability(QStringLiteral("CanOnMain"));
    return s;
}

std::vector<tagRegSpan> g_DRegisterSpans(const tagSysBlockInfo& info, const tagRegOwnerScope& scope)
{
    std::vector<tagRegSpan> out;
    AddModbus(out, info, scope);
    AddCanopen(out, info, scope);
    // One capability covers the slaves and the axes: without it neither claims registers, even if
    // the block still holds their data.
    if (scope.bEtherCAT) {
        AddEtherCAT(out, info);
        AddAxes(out, info);
    }
    return out;
}

canopen::CRegisterSet g_RegistersBeside(const std::vector<tagRegSpan>& spans, tagRegSpan::Source source)
{
    canopen::CRegisterSet out;
    // A whole source is left out, not a single owner: for emCanopen the PDO data and the node
    // states both drop out, so their registers count as free for a new layout.
    for (const tagRegSpan& s : spans)
        if (s.source != source)
            out.Add(s.nFirst, s.nLast);
    return out;
}

std::vector<tagRegClash> g_FindRegisterClashes(const std::vector<tagRegSpan>& spans)
{
    // Owners by their first appearance; a pair of owners keeps the order of that appearance.
    std::vector<std::pair<int, QString>> owners;
    // An owner's index is its rank of first appearance. Source and name together identify it, so
    // equal names from two sources stay two owners.
    const auto ownerOf = [&](const tagRegSpan& s) {
        const auto it = std::find(owners.begin(), owners.end(), std::pair<int, QString>(s.source, s.strOwner));
        if (it != owners.end())
            return int(it - owners.begin());
        owners.emplace_back(s.source, s.strOwner);
        return int(owners.size()) - 1;
    };
    std::vector<std::pair<int, const tagRegSpan*>> sorted;
    // Ranks are given before the sort, so they follow the order of the spans and not the register
    // numbers.
    for (const tagRegSpan& s : spans)
        sorted.emplace_back(ownerOf(s), &s);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second->nFirst < b.second->nFirst; });
    // The shared registers of every pair of owners, merged into runs.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> runs;
    // The list is sorted by first register, so the inner loop can stop at the first run that
    // starts past the end of run i: the later ones start no earlier.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = i + 1; j < sorted.size() && sorted[j].second->nFirst <= sorted[i].second->nLast; ++j) {
            const int a = sorted[i].first, b = sorted[j].first;
            if (a == b)
                continue;
            // Run j starts no earlier than run i, so the shared part starts with j and ends at the
            // nearer end: 100-110 and 105-120 share 105-110.
            const int first = sorted[j].second->nFirst, last = std::min(sorted[i].second->nLast, sorted[j].second->nLast);
            runs[{std::min(a, b), std::max(a, b)}].emplace_back(first, last);
        }
    std::vector<tagRegClash> out;
    for (auto& [pair, list] : runs) {
        std::sort(list.begin(), list.end());
        std::pair<int, int> run = list.front();
        const auto flush = [&] { out.push_back({run.first, run.second, owners[size_t(pair.first)].second, owners[size_t(pair.second)].second}); };
        for (const auto& r : list) {
            // Adding 1 joins runs that merely touch: 200-203 and 204-205 become 200-205, while
            // 200-203 and 205-206 stay two.
            if (r.first <= run.second + 1) {
                run.second = std::max(run.second, r.second);
                continue;
            }
            flush();
            run = r;
        }
        flush();
    }
    std::stable_sort(out.begin(), out.end(), [](const tagRegClash& a, const tagRegClash& b) { return a.nFirst < b.nFirst; });
    return out;
}

QString g_RegisterRunText(int first, int last)
{
    return first == last ? QStringLiteral("D%1").arg(first) : QStringLiteral("D%1-D%2").arg(first).arg(last);
}
