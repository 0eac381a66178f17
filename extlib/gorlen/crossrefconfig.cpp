#include "extlib/gorlen/crossrefconfig.h"
#include "extlib/fieldbus/canopenold.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/camsetting.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/moduleentry.h"
#include <algorithm>

namespace {
// Modbus TCP slaves: 16 enable words from this offset of the image.
constexpr int kModbusTcpEnable = 574;
constexpr int kModbusTcpSlaves = 16;

void AddModbusPortRefs(const tagSysBlockInfo& info, const CDataManageCenter& center, CCrossRefData& xref)
{
    g_AddModbusLinkRefs(info.m_linkTables[tagSysBlockInfo::emLinkCom1], xref::kFileModbus, QStringLiteral("COM1"), &xref);
    if (center.GetCapability(QStringLiteral("SelfHasCom2")))
        g_AddModbusLinkRefs(info.m_linkTables[tagSysBlockInfo::emLinkCom2], xref::kFileModbus, QStringLiteral("COM2"), &xref);
}

void AddModbusTcpRefs(const tagSysBlockInfo& info, const CDataManageCenter& center, CCrossRefData& xref)
{
    if (!center.GetCapability(QStringLiteral("EthernetSurport")))
        return;
    for (int i = 0; i < kModbusTcpSlaves; ++i)
        if (info.GetU16(kModbusTcpEnable + 2 * i))
            g_AddModbusLinkRefs(info.m_linkTables[size_t(tagSysBlockInfo::emLinkTcp0 + i)], xref::kFileEthernet,
                                QStringLiteral("NodeID:%1").arg(i + 1), &xref);
}

// The registers of every mapped PDO of the CANopen network ("NodeID:%d" of the slave): receive
// PDOs, then transmit PDOs, from the first to the last register. A PDO carries at most 64 bits,
// so a longer range is a damaged record and lists only the registers 64 bits can fill.
void AddCanopenNetworkRefs(const tagCanopenPart& part, CCrossRefData& xref)
{
    const int maxRegisters = canopen::RegisterCount(canopen::kMaxPdoBits);
    for (const tagCanSlave& s : part.network.m_slaves) {
        const QString context = QStringLiteral("NodeID:%1").arg(s.byNodeId);
        for (const auto* list : {&s.listRxPdo, &s.listTxPdo})
            for (const tagCanPdo& p : *list) {
                if (p.arrMapping.empty())
                    continue;
                const int last = std::min<int>(p.wLastReg, p.wFirstReg + maxRegisters - 1);
                for (int reg = p.wFirstReg; reg <= last; ++reg)
                    g_AddConfigRef(QStringLiteral("D%1").arg(reg), xref::kFileCANopen, context, &xref);
            }
    }
}

// The older network's mapped objects ("NodeID:%d" of the slave): receive PDOs, then transmit
// PDOs, each object's D register and, for a 32-bit object, the register after it. An object
// without a register (not yet assigned) names none.
void AddCanopenOlderRefs(const CCommCanOpen& older, CCrossRefData& xref)
{
    for (const tagSLAVEINFO& s : older.slaveList) {
        const QString context = QStringLiteral("NodeID:%1").arg(s.byNodeId);
        for (bool receive : {true, false})
            for (int n = 0; n < std::min(s.PdoCount(receive), canopenold::kPdos); ++n) {
                const tagSLAVEPDO& p = s.Pdo(receive, n);
                for (int j = 0; j < std::min<int>(p.byObjectCount, canopenold::kMaxObjects); ++j) {
                    const std::uint16_t reg = p.wRegister[size_t(j)];
                    if (reg == canopenold::kNoRegister)
                        continue;
                    g_AddConfigRef(QStringLiteral("D%1").arg(reg), xref::kFileCANopen, context, &xref);
                    if (p.bySize[size_t(j)] == 4 && reg + 1 < canopenold::kNoRegister)
                        g_AddConfigRef(QStringLiteral("D%1").arg(reg + 1), xref::kFileCANopen, context, &xref);
                }
            }
    }
}

// The CANopen configuration of the model: the network of the newer controllers (CanOnMain 2) or
// the older one behind the CAN port (CanOnMain 1).
void AddCanopenRefs(const tagSysBlockInfo& info, const CDataManageCenter& center, CCrossRefData& xref)
{
    const int kind = center.GetCapability(QStringLiteral("CanOnMain"));
    if (kind != 1 && kind != 2)
        return;
    tagCanopenPart part;
    if (!part.Read(info.m_canopen))
        return;
    if (kind == 2)
        AddCanopenNetworkRefs(part, xref);
    else
        AddCanopenOlderRefs(part.older, xref);
}

// The elements of a cam-switch table and the D registers its switch points are mirrored into.
void AddCamSwitchRefs(const tagCamSwitchSet& set, bool mirror, const QString& context, CCrossRefData& xref)
{
    for (const tagMandrill& e : set.lstSwitches)
        g_AddConfigRef(e.nElemType == emSwitchElemY ? QStringLiteral("Y%1").arg(e.nElemNo, 0, 8) : QStringLiteral("M%1").arg(e.nElemNo),
                       xref::kFileCam, context, &xref);
    if (mirror && set.nSyncToElem)
        for (int d = 0; d < 6 * int(set.lstSwitches.size()) && set.nSyncStartD + d <= 0xFFFF; ++d)
            g_AddConfigRef(QStringLiteral("D%1").arg(set.nSyncStartD + d), xref::kFileCam, context, &xref);
}

// The cams of the model's records ("Cam%d" of the channel, counted from 1): the dynamic list,
// the four fixed records or the eight older ones, as the model keeps them.
void AddCamRefs(const tagSysBlockInfo& info, const CDataManageCenter& center, CCrossRefData& xref)
{
    const int model = center.GetCapability(QStringLiteral("CamModelSuppert"));
    const int count = center.GetCapability(QStringLiteral("CamNumSupport"));
    const bool dynamic = model == 2;
    if (count <= 0 || (!dynamic && count != tagCamSettings::nFixed && count != tagCamSettings::nOld))
        return;
    tagCamSettings cams;
    if (!cams.Read(info.m_cams))
        return;
    const auto context = [](int ch) { return QStringLiteral("Cam%1").arg(ch + 1); };
    if (!dynamic && count == tagCamSettings::nOld) {
        for (int ch = 0; ch < tagCamSettings::nOld; ++ch)
            AddCamSwitchRefs(cams.m_OldCamSettings[size_t(ch)].m_CamSwitch, true, context(ch), xref);
        return;
    }
    const int channels = dynamic ? int(cams.m_arrCamSettings.size()) : tagCamSettings::nFixed;
    for (int ch = 0; ch < channels; ++ch)
        AddCamSwitchRefs(cams.Record(dynamic, ch)->m_CamSwitch, !dynamic, context(ch), xref);
}

// The EtherCAT slaves' process data, under the slave's name in the project tree ("1 - QB16"): every element
// an entry of an assigned PDO is mapped to, inputs first. A register entry takes as many
// registers as it has started 16 bits, a bit entry one element per bit; entries bound to an axis
// object name no element.
void AddEtherCATRefs(const tagSysBlockInfo& info, const CDataManageCenter& center, CCrossRefData& xref)
{
    if (!center.GetCapability(QStringLiteral("MotionSupport")))
        return;
    const std::vector<tagEtherCATSlave>& slaves = info.m_ethercat.m_arrSlave;
    for (std::size_t n = 0; n < slaves.size(); ++n) {
        const QString context = g_SlaveTitle(int(n), slaves[n]);
        for (const PdoList* pdos : {&slaves[n].m_arrInputPdo, &slaves[n].m_arrOutputPdo})
            for (const tagGroupPDO& p : *pdos) {
                if (!p.m_bAssigned)
                    continue;
                for (const tagStartParam& e : p.m_listEntry) {
                    const int span = e.m_wMapType >= emMapD && e.m_wMapType <= emMapS ? g_MapElemSpan(e.m_wMapType, e.m_byBitLen) : 0;
                    for (int k = 0; k < span && e.m_wMapNo + k <= 0xFFFF; ++k)
                        g_AddConfigRef(g_GetMapElemText(e.m_wMapType, std::uint16_t(e.m_wMapNo + k)), xref::kFileEtherCAT,
                                       context, &xref);
                }
            }
    }
}

// The configurations whose elements the cross reference lists, in the order their entries are
// made.
using ConfigRefFn = void (*)(const tagSysBlockInfo&, const CDataManageCenter&, CCrossRefData&);
struct tagConfigRefSource {
    const QString& file;
    ConfigRefFn add;
};
const tagConfigRefSource kConfigRefSources[] = {
    {xref::kFileModbus, &AddModbusPortRefs}, {xref::kFileCANopen, &AddCanopenRefs}, {xref::kFileEthernet, &AddModbusTcpRefs},
    {xref::kFileEtherCAT, &AddEtherCATRefs}, {xref::kFileCam, &AddCamRefs},
};
}  // namespace

void g_AddConfigRef(const QString& elem, const QString& file, const QString& context, CCrossRefData* pXref)
{
    if (!pXref)
        return;
    CCrossRefInfo e;
    e.SetElemName(elem);
    e.SetFileName(file);
    e.SetConText(context);
    e.m_nRow = nXrefNoPosition;
    pXref->Add(std::move(e));
}

void g_AddModbusLinkRefs(const CModLinkArray& table, const QString& file, const QString& context, CCrossRefData* pXref)
{
    for (int i = 0; i < table.GetSize(); ++i) {
        const CMODLINKItem* row = table.GetAt(i);
        if (!row)
            continue;  // a blank row
        if (row->nMode)
            g_AddConfigRef(QStringLiteral("M%1").arg(row->wTrigger), file, context, pXref);
        int n = row->wLength;
        if (row->nFunction == 1 || row->nFunction == 15)
            n = (n + 15) / 16;
        const bool r = row->wBuffer & 0x8000;
        const int first = row->wBuffer & 0x7FFF;
        for (int k = 0; k < n; ++k)
            g_AddConfigRef((r ? QStringLiteral("R%1") : QStringLiteral("D%1")).arg(first + k), file, context, pXref);
    }
}

void g_AddModuleRegisterRef(const QByteArray& record, int offset, const QString& file, const QString& context,
                            CCrossRefData* pXref)
{
    const std::optional<std::int16_t> value = modentry::ItemValue(record, offset);
    // A negative value names no register.
    if (value && *value >= 0)
        g_AddConfigRef(QStringLiteral("D%1").arg(*value), file, context, pXref);
}

void g_BuildConfigCrossRef(CDataManageCenter* pCenter, CCrossRefData* pXref)
{
    if (!pXref)
        return;
    for (const tagConfigRefSource& s : kConfigRefSources)
        pXref->DelFromCrossRefTbl(s.file);
    const tagSysBlockInfo* info = pCenter ? pCenter->GetSysBlockInfoPtr() : nullptr;
    if (!info)
        return;
    for (const tagConfigRefSource& s : kConfigRefSources)
        if (s.add)
            s.add(*info, *pCenter, *pXref);
}

void g_BuildModuleCrossRef(const CSpecModalsMap* pMap, const QString& file, CCrossRefData* pXref)
{
    if (!pXref)
        return;
    pXref->DelFromCrossRefTbl(file);
    if (!pMap)
        return;
    for (const auto& [slot, module] : *pMap) {
        const int type = module.GetType();
        if (type < 0 || type > 4)
            continue;  // digital modules have no registers
        const QString context = g_GetSpecModalShowName(module.m_strName, 2);
        for (int item : {modentry::nIdentify, modentry::nVersion, modentry::nErrorState})
            g_AddModuleRegisterRef(module.m_entry, item, file, context, pXref);
        const bool temperature = type >= 3;
        if (temperature && modentry::ItemRegister(module.m_entry, modentry::nColdJunction) != modentry::nNoRegister)
            g_AddModuleRegisterRef(module.m_entry, modentry::nColdJunction, file, context, pXref);
        for (const QByteArray& channel : module.m_channels) {
            if (temperature || modentry::IsInputChannel(channel))
                g_AddModuleRegisterRef(channel, modentry::nAverage, file, context, pXref);
            g_AddModuleRegisterRef(channel, modentry::nCurrent, file, context, pXref);
        }
    }
}

QString g_GetSpecModalShowName(const QString& name, int)
{
    return name.trimmed();
}
