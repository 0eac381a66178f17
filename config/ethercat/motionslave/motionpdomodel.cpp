// The PDO mapping page's objects, registers and stored groups.
#include "config/ethercat/motionslave/motionpdomodel.h"

#include "platform/core/prompt.h"
#include "platform/core/strings.h"

namespace motion {

namespace {
// Lays the drive's PDO objects out on consecutive D registers, one run per direction, and writes
// the result to the record. The constructor fills the object lists and their register counts from
// the description; Load then adds start registers and flags from the record. Rows draws from
// shownStart, which Renumber moves to the typed start once that fits. OnOK reads both start texts
// itself, so it does not depend on a Renumber before it.
enum : UINT { kMsgPdoRange = 62683, kStrPdoColumns = 63454 };

void AppendPdoObjects(const PdoList& pdos, std::vector<tagPdoObject>& out)
{
    bool any = false;
    for (const tagGroupPDO& p : pdos)
        any = any || p.m_bAssigned;
    for (const tagGroupPDO& p : pdos) {
        // With no PDO assigned, only the first one passes. The test compares addresses, so p has
        // to stay a reference; an empty list never gets here, which keeps front() valid.
        if (any ? !p.m_bAssigned : &p != &pdos.front())
            continue;
        for (const tagStartParam& e : p.m_listEntry)
            if (e.m_wIndex != 0)
                out.push_back({e.m_wIndex, e.m_bySubIndex, e.m_byBitLen, e.m_strName, e.m_strDataType});
    }
}

// Objects of 16, 32 and 8 bits take 1 + 2 + 1 = 4 registers.
int PdoSpanTotal(const std::vector<tagPdoObject>& objects)
{
    int n = 0;
    for (const tagPdoObject& o : objects)
        n += o.Span();
    return n;
}

// Only index, subindex and length go into the group; names and types stay at their defaults. The
// cast to 8 bits matches the mask Span applies to the length.
tagGroupPDO PdoGroupOf(const std::vector<tagPdoObject>& objects)
{
    tagGroupPDO g;
    for (const tagPdoObject& o : objects) {
        tagStartParam e;
        e.m_wIndex = std::uint16_t(o.index);
        e.m_bySubIndex = std::uint8_t(o.subIndex);
        e.m_byBitLen = std::uint8_t(o.bitLen);
        g.m_listEntry.push_back(e);
    }
    return g;
}
}  // namespace

void g_DescriptionPdoObjects(const tagEtherCATCfg* desc, std::vector<tagPdoObject>& receive,
                             std::vector<tagPdoObject>& transmit)
{
    // Cleared before the null check, so that a missing description gives two empty lists and not
    // stale ones.
    receive.clear();
    transmit.clear();
    if (!desc)
        return;
    AppendPdoObjects(desc->m_arrOutputPdo, receive);
    AppendPdoObjects(desc->m_arrInputPdo, transmit);
}

CMotionPdoModel::CMotionPdoModel(const tagEtherCATCfg* desc, IHardwareQueryer* queryer)
    : m_rangeD(g_ElemRange(queryer, QStringLiteral("D")).value_or(tagElemRange{}))
{
    g_DescriptionPdoObjects(desc, m_rx.objects, m_tx.objects);
    m_rx.count = PdoSpanTotal(m_rx.objects);
    m_tx.count = PdoSpanTotal(m_tx.objects);
}

void CMotionPdoModel::Load(const tagMotionSlave& r)
{
    m_rx.shownStart = r.m_wRxPdoStart;
    m_tx.shownStart = r.m_wTxPdoStart;
    m_rx.startText = QString::number(r.m_wRxPdoStart);
    m_tx.startText = QString::number(r.m_wTxPdoStart);
    m_rx.mappable = (r.m_dwAxisFlags & tagMotionSlave::kRxMappable) != 0;
    m_tx.mappable = (r.m_dwAxisFlags & tagMotionSlave::kTxMappable) != 0;
}

QStringList CMotionPdoModel::ColumnTitles()
{
    return g_LoadString(kStrPdoColumns).split(u'|');
}

std::vector<CMotionPdoModel::Row> CMotionPdoModel::Rows(bool transmit) const
{
    const tagDirection& d = Direction(transmit);
    std::vector<Row> rows;
    // From start 100, objects of 16, 32 and 8 bits show D100, D101 and D103.
    int reg = d.shownStart;
    for (const tagPdoObject& o : d.objects) {
        rows.push_back({o.m_strName, o.m_strDataType, QString::number(o.bitLen & 0xFF), QStringLiteral("D%1").arg(reg)});
        reg += o.Span();
    }
    return rows;
}

bool CMotionPdoModel::Renumber(bool transmit)
{
    tagDirection& d = Direction(transmit);
    std::uint64_t start = 0;
    if (!g_ReadUnsigned(d.startText, 0, 65535, start))
        return false;
    // The end is exclusive: with last 7999 and 4 registers, start 7996 is accepted and 7997
    // refused. Widening before the + 1 avoids an int overflow. The lower bound and the overlap are
    // checked in OnOK.
    if (start + std::uint64_t(d.count) > std::uint64_t(std::int64_t(m_rangeD.last) + 1)) {
        AfxMessageBox(kMsgPdoRange, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    d.shownStart = int(start);
    return true;
}

bool CMotionPdoModel::OnOK(tagMotionSlave& copy)
{
    std::uint64_t rs = 0, ts = 0;
    if (!g_ReadUnsigned(m_rx.startText, 0, 65535, rs) || !g_ReadUnsigned(m_tx.startText, 0, 65535, ts))
        return false;
    const std::uint64_t end = std::uint64_t(std::int64_t(m_rangeD.last) + 1);
    // A negative first would turn into a huge unsigned number and refuse valid starts, hence the
    // floor of 0.
    const std::uint64_t first = std::uint64_t(std::max(m_rangeD.first, 0));
    const std::uint64_t rc = std::uint64_t(m_rx.count), tc = std::uint64_t(m_tx.count);
    const bool past = rs + rc > end || ts + tc > end;
    const bool below = (rc > 0 && rs < first) || (tc > 0 && ts < first);
    // Both runs are half-open: 4 registers from 100 and a run from 104 only touch, while one from
    // 103 overlaps. A direction without objects takes no registers and cannot collide.
    const bool overlap = rc > 0 && tc > 0 && rs < ts + tc && ts < rs + rc;
    if (past || below || overlap) {
        AfxMessageBox(kMsgPdoRange, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    copy.m_wRxPdoStart = std::uint16_t(rs);
    copy.m_wTxPdoStart = std::uint16_t(ts);
    // Replaces whatever groups the copy had; a direction without objects still stores one empty
    // group.
    copy.m_arrRxPdo = {PdoGroupOf(m_rx.objects)};
    copy.m_arrTxPdo = {PdoGroupOf(m_tx.objects)};
    copy.m_dwAxisFlags = (copy.m_dwAxisFlags & ~(tagMotionSlave::kRxMappable | tagMotionSlave::kTxMappable)) |
                         (m_rx.mappable ? std::uint32_t(tagMotionSlave::kRxMappable) : 0u) |
                         (m_tx.mappable ? std::uint32_t(tagMotionSlave::kTxMappable) : 0u);
    return true;
}

}  // namespace motion
