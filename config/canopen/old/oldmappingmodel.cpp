#include "config/canopen/old/oldmappingmodel.h"
#include "extlib/fieldbus/canopenoldnet.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

namespace {
constexpr UINT kMapIdsReadOnly = 63449;   // "只读PDO无法添加或删除映射"

// Bits of an EDS data type code: 1, 2, 5 8 bits; 3, 6 16 bits; 4, 7 32 bits; others none.
int OldTypeBits(std::uint32_t type)
{
    switch (type) {
    case 1: case 2: case 5: return 8;
    case 3: case 6: return 16;
    case 4: case 7: return 32;
    default: return 0;
    }
}
}  // namespace

COldMappingModel::COldMappingModel(COldCanOpenSheetModel& sheet) : m_sheet(sheet) {}

void COldMappingModel::OnSetActive()
{
    m_bReceive = true;
    ShowSlave(1);
}

void COldMappingModel::ShowSlave(int nodeId)
{
    m_nNode = nodeId;
}

void COldMappingModel::SetReceive(bool receive)
{
    m_bReceive = receive;
}

tagSLAVEINFO* COldMappingModel::MutableSlave()
{
    tagSLAVEINFO* s = m_sheet.Data().FindSlave(unsigned(m_nNode));
    return s && m_sheet.SlaveEds(*s) ? s : nullptr;
}

const tagSLAVEINFO* COldMappingModel::Slave() const
{
    return const_cast<COldMappingModel*>(this)->MutableSlave();
}

std::vector<COldMappingModel::Available> COldMappingModel::AvailableObjects() const
{
    std::vector<Available> out;
    const tagSLAVEINFO* s = Slave();
    if (!s)
        return out;
    const CEdsFile& eds = *m_sheet.SlaveEds(*s);
    // The objects of the manufacturer and device profile areas with their sub-entries.
    for (std::uint32_t index = 0x2000; index <= 0x9FFF; ++index) {
        const QString object = eds::ObjectSection(index);
        const bool hasObject = eds.HasSection(object);
        for (std::uint32_t sub = 0; sub <= (hasObject ? std::uint32_t(eds::kMaxSubIndex) : 0u); ++sub) {
            const QString section = sub ? eds::SubSection(index, sub) : object;
            if (!eds.HasSection(section) || eds.Text(section, u"PDOMapping") != QLatin1String("1"))
                continue;
            const QString access = eds.Text(section, u"AccessType").toLower();
            if (access.contains(m_bReceive ? u'w' : u'r'))
                out.push_back({section, eds.Text(section, u"ParameterName")});
        }
    }
    return out;
}

bool COldMappingModel::MappingWritable(int pdo) const
{
    const tagSLAVEINFO* s = Slave();
    return s && (s->byMappingRw >> (pdo + (m_bReceive ? 0 : 4)) & 1);
}

void COldMappingModel::FollowUp()
{
    m_sheet.AfterPdoChange(*MutableSlave());
}

tagSLAVEINFO* COldMappingModel::WritableSlave(int pdo)
{
    tagSLAVEINFO* s = MutableSlave();
    if (!s || pdo < 0 || pdo >= s->PdoCount(m_bReceive))
        return nullptr;
    if (!MappingWritable(pdo)) {
        AfxMessageBox(kMapIdsReadOnly, MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    return s;
}

bool COldMappingModel::AddObject(int pdo, const QString& section)
{
    tagSLAVEINFO* s = WritableSlave(pdo);
    if (!s)
        return false;
    const CEdsFile& eds = *m_sheet.SlaveEds(*s);
    const int subPos = section.indexOf(QLatin1String("sub"), 0, Qt::CaseInsensitive);
    bool ok = false;
    const std::uint32_t index = section.left(subPos < 0 ? section.size() : subPos).toUInt(&ok, 16);
    const std::uint32_t sub = subPos < 0 ? 0 : section.mid(subPos + 3).toUInt(nullptr, 16);
    const int bits = OldTypeBits(eds.Int(section, u"DataType"));
    tagSLAVEPDO& p = s->Pdo(m_bReceive, pdo);
    if (p.byObjectCount >= canopenold::kMaxObjects || p.TotalBits() + bits > canopenold::kMaxPdoBits) {
        AfxMessageBox(UINT(canopenold::kErrPdoFull), MB_OK | MB_ICONWARNING);
        return false;
    }
    // An object the record cannot size is refused instead of being shown unmapped.
    if (!ok || !bits) {
        AfxMessageBox(g_FormatText(QStringLiteral("%s%s%x"), {section, g_LoadString(canopenold::kErrUnsupported),
                                                               QString::number(eds.Int(section, u"DataType"), 16)}),
                      MB_OK, UINT(canopenold::kErrUnsupported));
        return false;
    }
    p.dwObject[p.byObjectCount++] = index << 16 | sub << 8 | std::uint32_t(bits);
    FollowUp();
    return true;
}

bool COldMappingModel::RemoveObject(int pdo, int j)
{
    tagSLAVEINFO* s = WritableSlave(pdo);
    if (!s)
        return false;
    tagSLAVEPDO& p = s->Pdo(m_bReceive, pdo);
    if (j < 0 || j >= p.byObjectCount)
        return false;
    for (int k = j; k + 1 < p.byObjectCount; ++k)
        p.dwObject[k] = p.dwObject[k + 1];
    p.dwObject[--p.byObjectCount] = 0;
    FollowUp();
    return true;
}

bool COldMappingModel::RestoreDefault(int pdo)
{
    tagSLAVEINFO* s = MutableSlave();
    if (!s || pdo < 0 || pdo >= s->PdoCount(m_bReceive))
        return false;
    tagSLAVEPDO& p = s->Pdo(m_bReceive, pdo);
    p.byObjectCount = 0;
    p.dwObject.fill(0);
    for (const auto& [sub, v] : canopenold::DefaultMapping(*m_sheet.SlaveEds(*s), p.MapIndex()))
        if (canopenold::IsMappableBits(canopenold::ObjectBits(v)) && p.byObjectCount < canopenold::kMaxObjects)
            p.dwObject[p.byObjectCount++] = v;
    FollowUp();
    return true;
}

bool COldMappingModel::SetParameters(int pdo, int transType, int inhibitTime, int eventTimer)
{
    tagSLAVEINFO* s = MutableSlave();
    if (!s || pdo < 0 || pdo >= s->PdoCount(m_bReceive))
        return false;
    tagSLAVEPDO& p = s->Pdo(m_bReceive, pdo);
    p.byTransType = std::uint8_t(transType);
    p.wInhibitTime = std::uint16_t(inhibitTime);
    p.wEventTimer = std::uint16_t(eventTimer);
    canopenold::UpdateChangeFlags(*s, *m_sheet.SlaveEds(*s));
    return true;
}
