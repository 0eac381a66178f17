#include "app/projecttree/projecttreecfg.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"

// CAN records at the head of the CANopen part: byte 0 the CAN port's protocol, byte 1 its
// configuration flag, byte 2 the CANopen network's protocol, byte 3 its configured flag; the
// slaves follow and are dropped by ClearCanSlaves.
namespace {
constexpr int kCanHead = 4;
int CanProtocolByte(int canOnMain) { return canOnMain == 2 ? 2 : 0; }
int CanFlagByte(int canOnMain) { return canOnMain == 2 ? 3 : 1; }
// Cam records: a count-free list of 16-bit cam types, four fixed records first.
constexpr int kFixedCams = 4;
}  // namespace

namespace {
std::uint8_t* FlagField(tagSysBlockInfo* info, CProjTreeSysBlock::Flag flag)
{
    if (!info)
        return nullptr;
    switch (flag) {
    case CProjTreeSysBlock::nCom1ModbusFlag: return &info->m_nCom1ModbusLink;
    case CProjTreeSysBlock::nCom2ModbusFlag: return &info->m_nCom2ModbusLink;
    case CProjTreeSysBlock::nEthernetCfgFlag: return &info->m_nEthernetCfg;
    }
    return nullptr;
}
}  // namespace

bool CProjTreeSysBlock::GetFlag(Flag flag) const
{
    const std::uint8_t* f = FlagField(m_info, flag);
    return f && *f != 0;
}

void CProjTreeSysBlock::SetFlag(Flag flag, bool on)
{
    if (std::uint8_t* f = FlagField(m_info, flag))
        *f = on ? 1 : 0;
}

void CProjTreeSysBlock::ClearLinkTable(int port)
{
    if (!m_info)
        return;
    const int table = port == 1 ? tagSysBlockInfo::emLinkCom1 : tagSysBlockInfo::emLinkCom2;
    m_info->m_linkTables[size_t(table)].DeleteAll();
    // The byte before the table's address-format flag goes back to 0 with it.
    m_info->SetU8(tagSysBlockInfo::LinkTableOffset(table) + 20, 0);
}

void CProjTreeSysBlock::ResetModbusTcp()
{
    if (m_info)
        sysblockports::ResetTcpSlaves(*m_info);
}

std::uint16_t CProjTreeSysBlock::GetModbusTcpPort(int slave) const
{
    return m_info ? sysblockports::GetTcpSlavePort(*m_info, slave) : 0;
}

int CProjTreeSysBlock::GetCanProtocol(int canOnMain) const
{
    const int at = CanProtocolByte(canOnMain);
    return m_info && m_info->m_canopen.size() > at ? std::uint8_t(m_info->m_canopen[at]) : 0;
}

void CProjTreeSysBlock::SetCanProtocol(int canOnMain, int protocol)
{
    if (!m_info)
        return;
    if (m_info->m_canopen.size() < kCanHead)
        m_info->m_canopen.append(QByteArray(kCanHead - m_info->m_canopen.size(), 0));
    m_info->m_canopen[CanProtocolByte(canOnMain)] = char(protocol);
}

bool CProjTreeSysBlock::GetCanConfigured(int canOnMain) const
{
    const int at = CanFlagByte(canOnMain);
    return m_info && m_info->m_canopen.size() > at && m_info->m_canopen[at] != 0;
}

void CProjTreeSysBlock::SetCanConfigured(int canOnMain, bool on)
{
    if (!m_info)
        return;
    if (m_info->m_canopen.size() < kCanHead)
        m_info->m_canopen.append(QByteArray(kCanHead - m_info->m_canopen.size(), 0));
    m_info->m_canopen[CanFlagByte(canOnMain)] = on ? 1 : 0;
}

void CProjTreeSysBlock::ClearCanSlaves()
{
    if (m_info && m_info->m_canopen.size() > kCanHead)
        m_info->m_canopen.truncate(kCanHead);
}

std::vector<std::uint16_t> CProjTreeSysBlock::CamTypes() const
{
    std::vector<std::uint16_t> types(kFixedCams, 0);
    if (!m_info)
        return types;
    const QByteArray& b = m_info->m_cams;
    for (int i = 0; i + 1 < b.size(); i += 2) {
        const std::uint16_t t = std::uint8_t(b[i]) | (std::uint8_t(b[i + 1]) << 8);
        if (i / 2 < kFixedCams)
            types[size_t(i / 2)] = t;
        else
            types.push_back(t);
    }
    return types;
}

void CProjTreeSysBlock::SetCamTypes(const std::vector<std::uint16_t>& types)
{
    QByteArray b;
    for (std::uint16_t t : types) {
        b.append(char(t & 0xFF));
        b.append(char(t >> 8));
    }
    m_info->m_cams = b;
}

int CProjTreeSysBlock::GetCamType(int index, bool dynamic) const
{
    const auto types = CamTypes();
    const size_t at = size_t(index) + (dynamic ? kFixedCams : 0);
    return index >= 0 && at < types.size() && (dynamic || index < kFixedCams) ? types[at] : 0;
}

void CProjTreeSysBlock::SetCamType(int index, bool dynamic, int type)
{
    auto types = CamTypes();
    const size_t at = size_t(index) + (dynamic ? kFixedCams : 0);
    if (!m_info || index < 0 || at >= types.size() || (!dynamic && index >= kFixedCams))
        return;
    types[at] = std::uint16_t(type);
    SetCamTypes(types);
}

int CProjTreeSysBlock::GetDynamicCamCount() const { return int(CamTypes().size()) - kFixedCams; }

void CProjTreeSysBlock::AddDynamicCam()
{
    if (!m_info)
        return;
    auto types = CamTypes();
    types.push_back(0);   // a new record is a general cam
    SetCamTypes(types);
}

void CProjTreeSysBlock::RemoveDynamicCam(int index)
{
    auto types = CamTypes();
    if (!m_info || index < 0 || size_t(index) + kFixedCams >= types.size())
        return;
    types.erase(types.begin() + kFixedCams + index);
    SetCamTypes(types);
}

bool CProjTreeSysBlock::LoadEtherCAT(tagEtherCATCfg& out) const
{
    return m_info && out.Read(m_info->m_ethercat);
}

void CProjTreeSysBlock::StoreEtherCAT(const tagEtherCATCfg& cfg)
{
    if (m_info)
        m_info->m_ethercat = cfg.Write();
}
