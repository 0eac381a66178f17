/*
 * Carries data between device descriptions and configured slaves. g_RefreshSlaveAtLoad and
 * g_LoadSlaveDescription go through g_CheckSlaveEsiFile, which falls back on g_FindSlaveEsiFile
 * when the slave names no usable file; the device found is then copied into the slave or into a
 * description record. Identity moves as one piece by assigning the tagEtherCATSlaveInfo base,
 * which also overwrites the file and node names, so the order of those assignments matters.
 * g_MergeSlavePdos takes its PDOs from a description record, such as g_FillDescription builds. An
 * entry of 0 in m_arrSlotIdent means an empty slot.
 */
#include "extlib/fieldbus/esilookup.h"

#include <algorithm>

namespace {

// The slave's clock mode of an operation mode: 2 for a sync-manager mode, 1 for distributed
// clocks with AssignActivate 0x0300, 0 otherwise (as the clock page reads the mode texts).
std::int16_t ModeOf(const tagEsiDcMode& m)
{
    const QString text = m.Text();
    if (text.startsWith(QLatin1String("SM")))
        return 2;
    // Text() ends in AssignActivate as four hex digits, so a DC mode with 0x0300 matches while one
    // with 0x0700 falls through to 0.
    if (text.startsWith(QLatin1String("DC")) && text.endsWith(QLatin1String("0300")))
        return 1;
    return 0;
}

}  // namespace

// The identity must be in the slave beforehand, because default modules are looked up in
// slave.m_modules and not in the device.
void g_FillNewSlave(tagEtherCATSlave& slave, const tagEsiDevice& device)
{
    slave.m_arrInputPdo = device.arrInputPdo;
    slave.m_arrOutputPdo = device.arrOutputPdo;
    slave.m_listInitCmd = device.initCmds;
    slave.m_bModular = device.bModular ? 1 : 0;
    // A slot stays at 0 when its default module is not found, which keeps position i in this list
    // equal to the slot number.
    slave.m_arrSlotIdent.assign(device.arrDefaultSlotIdent.size(), 0);
    if (device.bModular)
        for (size_t i = 0; i < device.arrDefaultSlotIdent.size(); ++i) {
            tagEtherCATModule module;
            if (device.arrDefaultSlotIdent[i] &&
                slave.m_modules.GetModuleData(device.arrDefaultSlotIdent[i], int(i), module)) {
                slave.m_arrSlotIdent[i] = device.arrDefaultSlotIdent[i];
                slave.AddModuleData(module);
            }
        }
    // Switched off first, so a device without operation modes ends with its clock off; the cycle
    // selections and shifts are then left as they were.
    slave.m_wDcMode = 0;
    slave.m_wDcEventEnable = slave.m_wSync0Enable = slave.m_wSync1Enable = 0;
    if (!device.dcModes.empty()) {
        const tagEsiDcMode& first = device.dcModes.front();
        slave.m_wDcMode = ModeOf(first);
        if (slave.m_wDcMode == 1) {
            slave.m_wDcEventEnable = 1;
            slave.m_wSync0Enable = first.nSync0Factor != 0 ? 1 : 0;
            slave.m_wSync1Enable = first.nSync1Factor != 0 ? 1 : 0;
        }
        // A factor of 2 selects 2 and every other factor, 0 included, selects 1; only the enable
        // flags above tell a factor of 0 from 1.
        slave.m_bySync0CycleSel = first.nSync0Factor == 2 ? 2 : 1;
        slave.m_bySync1CycleSel = first.nSync1Factor == 2 ? 2 : 1;
        slave.m_dwSync0Shift = first.dwSync0Shift;
        slave.m_dwSync1Shift = first.dwSync1Shift;
    }
}

void g_RefreshSlaveFromDevice(tagEtherCATSlave& slave, const tagEsiDevice& device)
{
    // The base assignment below overwrites both names, so they are put aside and restored after
    // it.
    const QString file = slave.m_strEsiFile, node = slave.m_strNodeName;
    static_cast<tagEtherCATSlaveInfo&>(slave) = device.info;
    slave.m_strEsiFile = file;
    slave.m_strNodeName = node;
    slave.m_listInitCmd = device.initCmds;
}

void g_FillDescription(tagEtherCATCfg& desc, const tagEsiDevice& device, const tagEtherCATSlave* slave)
{
    desc.m_arrDcOpMode.clear();
    for (const auto& m : device.dcModes)
        desc.m_arrDcOpMode << m.Text();
    desc.m_arrInputPdo = device.arrInputPdo;
    desc.m_arrOutputPdo = device.arrOutputPdo;
    desc.m_mapObject = device.mapObject;
    if (slave && slave->m_bModular)
        for (size_t i = 0; i < slave->m_arrSlotIdent.size(); ++i) {
            tagEtherCATModule module;
            // emplace leaves an existing key alone, so where two modules share an index the one in
            // the lower slot wins.
            if (slave->m_arrSlotIdent[i] && slave->m_modules.GetModuleData(slave->m_arrSlotIdent[i], int(i), module))
                for (auto& [index, obj] : module.m_mapObject)
                    desc.m_mapObject.emplace(index, obj);   // the description's own object wins
        }
}

bool g_FindSlaveEsiFile(tagEtherCATSlave& slave, const CEsiLibrary& library)
{
    QString file;
    const tagEsiDevice* device = library.FindDevice(slave.m_dwVendorId, slave.m_dwProductCode, &file, slave.m_dwRevisionNo);
    // A file of another revision describes another device: the slave keeps its own identity and
    // PDOs rather than be changed unasked (a slave stored without a revision takes the file's).
    if (!device || (slave.m_dwRevisionNo && device->info.m_dwRevisionNo != slave.m_dwRevisionNo))
        return false;
    static_cast<tagEtherCATSlaveInfo&>(slave) = device->info;
    // Must follow the base assignment, which has just replaced the file name with the one in the
    // device's record.
    slave.m_strEsiFile = file;
    return true;
}

bool g_CheckSlaveEsiFile(tagEtherCATSlave& slave, bool reload, const CEsiLibrary& library)
{
    // A stored name that is not a plain file name of the folders counts as missing: the slave is
    // found again by its identity instead of opening whatever path a project names.
    if (!slave.m_strEsiFile.isEmpty() && !library.HasFile(slave.m_strEsiFile))
        slave.m_strEsiFile.clear();
    // On failure a name cleared above stays cleared, so a caller that has to keep it must pass a
    // copy.
    if (slave.m_strEsiFile.isEmpty() && !g_FindSlaveEsiFile(slave, library))
        return false;
    if (reload)
        if (const tagEsiDevice* device =
                library.DeviceInFile(slave.m_strEsiFile, slave.m_dwVendorId, slave.m_dwProductCode, slave.m_dwRevisionNo))
            g_RefreshSlaveFromDevice(slave, *device);
    return true;
}

bool g_RefreshSlaveAtLoad(tagEtherCATSlave& slave, const CEsiLibrary& library)
{
    if (!slave.m_strEsiFile.isEmpty() && library.HasFile(slave.m_strEsiFile))
        return g_CheckSlaveEsiFile(slave, true, library);
    // The emptied name forces a search by identity. The copy replaces the slave only once that
    // succeeds, so a failed search leaves the saved data whole.
    tagEtherCATSlave relinked = slave;
    relinked.m_strEsiFile.clear();
    if (!g_CheckSlaveEsiFile(relinked, true, library))
        return false;
    slave = std::move(relinked);
    return true;
}

bool g_LoadSlaveDescription(tagEtherCATCfg& desc, tagEtherCATSlave& slave, const CEsiLibrary& library)
{
    if (!g_CheckSlaveEsiFile(slave, false, library) || slave.m_strEsiFile.isEmpty())
        return false;
    // Copied after the check, which may have relinked the slave. A false return below leaves desc
    // with this identity but its former PDOs and objects.
    static_cast<tagEtherCATSlaveInfo&>(desc) = slave;
    const tagEsiDevice* device = library.DeviceInFile(slave.m_strEsiFile, slave.m_dwVendorId, slave.m_dwProductCode, slave.m_dwRevisionNo);
    if (!device)
        return false;
    g_FillDescription(desc, *device, &slave);
    return true;
}

// With 0x1A00 and 0x1A01 described and 0x1A01 and 0x1A02 in the old list, the result is the
// described 0x1A00 followed by the user's 0x1A01.
void g_MergeSlavePdos(const tagEtherCATCfg& desc, tagEtherCATSlave& slave)
{
    auto merge = [&](const PdoList& fromDesc, PdoList& list, bool input) {
        PdoList fresh = fromDesc;
        if (slave.m_bModular)
            for (size_t i = 0; i < slave.m_arrSlotIdent.size(); ++i) {
                tagEtherCATModule module;
                if (slave.m_arrSlotIdent[i] && slave.m_modules.GetModuleData(slave.m_arrSlotIdent[i], int(i), module)) {
                    const PdoList& brought = input ? module.m_arrInputPdo : module.m_arrOutputPdo;
                    fresh.insert(fresh.end(), brought.begin(), brought.end());
                }
            }
        PdoList old = std::move(list);
        // A moved-from list has no guaranteed content, so it is emptied before being refilled.
        list.clear();
        for (const tagGroupPDO& g : fresh) {
            const auto it = std::find_if(old.begin(), old.end(), [&](const tagGroupPDO& p) { return p.m_wIndex == g.m_wIndex; });
            if (it == old.end()) {
                list.push_back(g);
                continue;
            }
            tagGroupPDO kept = std::move(*it);
            // Each old PDO is used up once: a second described PDO of the same index takes the
            // next old match, or else the described one.
            old.erase(it);
            kept.m_strModuleName = g.m_strModuleName;
            list.push_back(std::move(kept));
        }
    };
    merge(desc.m_arrOutputPdo, slave.m_arrOutputPdo, false);
    merge(desc.m_arrInputPdo, slave.m_arrInputPdo, true);
}
