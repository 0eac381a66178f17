#pragma once
// The largest fieldbus configurations a project holds, generated: the worst case the cap of a
// system-block part is sized from (extlib/fieldbus/partcap.h), and smaller ones of the same kind.
//
// EtherCAT: modular couplers, each keeping the description of every module type its device
// description offers (so that slots can be filled without the file), as a large coupler's
// description does: 150 module types, each with an input and an output PDO of 8 entries and a
// dictionary of 6 objects of 16 sub-items, with the names such descriptions carry.
// CANopen: slaves with long start-up lists (2 500 SDOs each, named as an EDS names its objects).
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include <algorithm>

namespace largeconfig {
constexpr int kModuleTypes = 150;

inline tagStartParam Entry(std::uint16_t index, std::uint8_t sub, const QString& name)
{
    tagStartParam p;
    p.m_wIndex = index;
    p.m_bySubIndex = sub;
    p.m_byBitLen = 16;
    p.m_strName = name;
    p.m_strDataType = QStringLiteral("INT");
    return p;
}

inline tagEtherCATModule ModuleType(int n)
{
    tagEtherCATModule m;
    m.m_dwIdent = 0x10000u + std::uint32_t(n);
    m.m_strName = QStringLiteral("IO-%1 8-channel analogue module").arg(n, 4, 10, QLatin1Char('0'));
    m.m_strDesc = QStringLiteral("8 analogue channels, -10..+10 V / 0..20 mA, 16 bit, diagnostics per channel (%1)").arg(n);
    m.m_dwPdoIncrement = 1;
    for (int dir = 0; dir < 2; ++dir) {
        tagGroupPDO pdo;
        pdo.m_wIndex = std::uint16_t((dir ? 0x1600 : 0x1A00) + n % 256);
        pdo.m_wSm = std::uint16_t(dir ? 2 : 3);
        pdo.m_strName = QStringLiteral("%1 channels %2").arg(dir ? QStringLiteral("Output") : QStringLiteral("Input")).arg(n);
        for (int e = 0; e < 8; ++e)
            pdo.m_listEntry.push_back(Entry(std::uint16_t((dir ? 0x7000 : 0x6000) + 0x10 * e), 0x11,
                                            QStringLiteral("Channel %1 %2").arg(e + 1).arg(dir ? QStringLiteral("output") : QStringLiteral("value"))));
        (dir ? m.m_arrOutputPdo : m.m_arrInputPdo).push_back(std::move(pdo));
    }
    for (int o = 0; o < 6; ++o) {
        tagEtherCATObject obj;
        obj.m_item.m_nIndex = std::uint32_t(0x8000 + 0x10 * o);
        obj.m_item.m_strName = QStringLiteral("Settings channel %1").arg(o + 1);
        obj.m_item.m_strDataType = QStringLiteral("DT8000");
        obj.m_item.m_nObjectCode = 9;
        for (int s = 1; s <= 16; ++s) {
            tagEtherCATItem it;
            it.m_nIndex = obj.m_item.m_nIndex;
            it.m_nSubIndex = std::uint32_t(s);
            it.m_nBitLen = 16;
            it.m_strName = QStringLiteral("Setting %1 of channel %2").arg(s).arg(o + 1);
            it.m_strDataType = QStringLiteral("UINT");
            it.m_strAccess = QStringLiteral("rw");
            it.m_strPdoMapping = QStringLiteral("T");
            obj.m_listSub.push_back(std::move(it));
        }
        m.m_mapObject[obj.m_item.m_nIndex] = std::move(obj);
    }
    return m;
}

// A master of `slaves` modular couplers, each keeping `types` module types and with one module in
// each of its first slots.
inline tagEtherCATMaster EtherCAT(int slaves, int types = kModuleTypes)
{
    tagEtherCATModules catalogue;
    catalogue.m_wSlotIndexIncrement = 0x10;
    catalogue.m_wSlotPdoIncrement = 1;
    for (int n = 0; n < types; ++n)
        catalogue.m_arrModule.push_back(ModuleType(n));
    tagEtherCATMaster master;
    master.m_bEnable = 1;
    for (int i = 0; i < slaves; ++i) {
        tagEtherCATSlave s;
        s.m_dwVendorId = 0xAB1;
        s.m_dwProductCode = 0x3000u + std::uint32_t(i);
        s.m_strName = s.m_strNodeName = QStringLiteral("QC-%1 Modular Coupler").arg(i);
        s.m_strEsiFile = QStringLiteral("coupler.xml");
        s.m_bModular = 1;
        s.m_modules = catalogue;
        for (int slot = 0; slot < std::min(8, types); ++slot)
            s.m_arrSlotIdent.push_back(catalogue.m_arrModule[std::size_t(slot)].m_dwIdent);
        master.m_arrSlave.push_back(std::move(s));
    }
    return master;
}

// A CANopen part with `slaves` slaves (node ids 1, 2, ...), each with `sdos` start-up SDOs.
inline tagCanopenPart Canopen(int slaves, int sdos)
{
    tagCanopenPart part;
    part.network.m_byProtocol = 2;
    part.network.m_byConfigured = 1;
    for (int i = 0; i < slaves; ++i) {
        tagCanSlave s;
        s.byNodeId = std::uint8_t(i + 1);
        s.strEdsFile = QStringLiteral("drive.eds");
        s.strDeviceName = QStringLiteral("QD-%1 CANopen drive").arg(i);
        for (int k = 0; k < sdos; ++k) {
            tagCanSdo sdo;
            sdo.wIndex = std::uint16_t(0x2000 + k / 16);
            sdo.bySubIndex = std::uint8_t(k % 16 + 1);
            sdo.strName = QStringLiteral("Manufacturer parameter %1 sub %2").arg(0x2000 + k / 16, 4, 16).arg(k % 16 + 1);
            sdo.wDataType = 7;
            sdo.qwValue = std::uint32_t(k);
            sdo.wSize = 32;
            sdo.bEnable = TRUE;
            sdo.byKind = tagCanSdo::emUser;
            s.arrSdo.push_back(std::move(sdo));
        }
        part.network.m_slaves.push_back(std::move(s));
    }
    return part;
}
}  // namespace largeconfig
