/*
 * Reads and changes single settings inside a system block that it reaches through a plain pointer.
 * The pointer may be null: reads then give false, 0 or default cams, and writes do nothing. Flags
 * and link tables are changed in place, whereas the cam methods decode all cam records into a
 * local copy, so an edit there takes effect only once StoreCams has encoded the copy back.
 */
#include "app/projecttree/projecttreecfg.h"
#include "extlib/gorlen/camsetting.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"

namespace {
// The result points into the block itself, so writing through it changes the block. It is null for
// a missing block or a value outside the enum, and both callers test for that.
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
    // Any nonzero byte counts as set, although SetFlag writes only 0 or 1.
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
    // Any port other than 1 selects the COM2 table.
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

tagCamSettings CProjTreeSysBlock::Cams() const
{
    tagCamSettings cams;
    // A form that cannot be read shows the default channels; it is written over only when the
    // user changes a channel.
    if (m_info)
        cams.Read(m_info->m_cams);
    return cams;
}

void CProjTreeSysBlock::StoreCams(const tagCamSettings& cams)
{
    if (m_info)
        m_info->m_cams = cams.Write();
}

int CProjTreeSysBlock::GetCamType(int index, bool dynamic) const
{
    const tagCamSettings cams = Cams();
    const CCamSetting* c = cams.Record(dynamic, index);
    // A missing record reads as 0, the same as a record whose type is 0.
    return c ? c->m_nCamType : 0;
}

void CProjTreeSysBlock::SetCamType(int index, bool dynamic, int type)
{
    tagCamSettings cams = Cams();
    CCamSetting* c = cams.Record(dynamic, index);
    if (!m_info || !c)
        return;
    c->m_nCamType = std::int16_t(type);
    StoreCams(cams);
}

int CProjTreeSysBlock::GetDynamicCamCount() const { return int(Cams().m_arrCamSettings.size()); }

void CProjTreeSysBlock::AddDynamicCam()
{
    tagCamSettings cams = Cams();
    // The block is tested separately because Cams gives default records without one.
    if (!m_info || int(cams.m_arrCamSettings.size()) >= tagCamSettings::nMaxDynamic)
        return;
    cams.m_arrCamSettings.emplace_back();   // a new record is a general cam
    StoreCams(cams);
}

// Later records move down by one, so an index above the removed one must be lowered by the caller.
void CProjTreeSysBlock::RemoveDynamicCam(int index)
{
    tagCamSettings cams = Cams();
    if (!m_info || !cams.Record(true, index))
        return;
    cams.m_arrCamSettings.erase(cams.m_arrCamSettings.begin() + index);
    StoreCams(cams);
}
