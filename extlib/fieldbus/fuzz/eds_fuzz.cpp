// Fuzz target: bytes as an EDS file, built into a slave with its start-up list, and as
// the stored CANopen part of a system block.
#include "extlib/fieldbus/canopeneds.h"
#include "extlib/fieldbus/canopenoldeds.h"
#include "extlib/fieldbus/canopenoldnet.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/canopentypes.h"
#include "platform/testing/fuzzing.h"
#include "platform/testing/testpaths.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // A value as every data type shows it.
    const QString value = QString::fromUtf8(bytes.left(eds::kMaxLineBytes));
    for (int code = 0; code <= 0x1B; ++code)
        if (canopen::BasicTypeBits(code, value) < 0 || canopen::DefaultValueText(code, value).size() > value.size() + 18)
            __builtin_trap();
    CEdsFile eds;
    if (eds.Parse(bytes) == eds::ok) {
        CanopenData network;
        tagCanSlave slave;
        slave.byNodeId = network.FirstFreeNodeId();
        g_FillSlaveFromEds(slave, eds, network);
        (void)g_UnlistedEdsPdos(eds);
        slave.bCreateAllSdo = TRUE;
        g_BuildStartupSdoList(slave, TRUE, eds);
        g_RefreshSlaveFromEds(slave, eds);
        for (const auto* list : {&slave.listRxPdo, &slave.listTxPdo})
            for (const tagCanPdo& p : *list)
                if (p.byTotalBits > canopen::kMaxPdoBits)
                    __builtin_trap();
        // What was built is stored and read back unchanged.
        network.m_slaves.push_back(slave);
        tagCanopenPart part;
        part.network = network;
        tagCanopenPart back;
        if (!back.Read(part.Write()) || !(back == part))
            __builtin_trap();
    }
    if (eds.Parse(bytes) == eds::ok) {
        // The older configuration's slave: its PDOs stay inside the record's fixed tables.
        tagSLAVEINFO older;
        older.byNodeId = 1;
        canopenold::FillSlaveFromEds(older, eds);
        for (const auto* pdos : {&older.rxPdo, &older.txPdo})
            for (const tagSLAVEPDO& p : *pdos)
                if (p.byObjectCount > canopenold::kMaxObjects || p.TotalBits() > canopenold::kMaxPdoBits)
                    __builtin_trap();
        CCommCanOpen record;
        canopenold::InsertSlave(record, older);
        canopenold::AssignRegisterAddresses(record, false, [](int n) { return n < 8000; });
        canopenold::CheckRegisterAddresses(record);
    }
    tagCanopenPart stored;
    if (stored.Read(bytes) && stored.network.GetDeviceNum() > canopen::kMaxDevices)
        __builtin_trap();
    // A CANopen module's record from the system block's module list: what is read writes back the same.
    CCommCanOpen module;
    if (canopenold::ReadModule(bytes, module)) {
        CCommCanOpen again;
        if (!canopenold::ReadModule(canopenold::WriteModule(module), again) || !(again == module))
            __builtin_trap();
    }
    return 0;
}

// The EDS files the tests read, and a stored CANopen part built from the first of them.
std::vector<QByteArray> g_FuzzSeeds()
{
    std::vector<QByteArray> seeds;
    for (const char* name : {"eds/minimal.eds", "eds/io.eds", "eds/drive.eds", "eds/traits-drive.eds", "eds/traits-io.eds"}) {
        QFile f(g_TestDataPath(QString::fromLatin1(name)));
        if (f.open(QIODevice::ReadOnly))
            seeds.push_back(f.readAll());
    }
    CEdsFile eds;
    if (!seeds.empty() && eds.Parse(seeds.front()) == eds::ok) {
        tagCanopenPart part;
        tagCanSlave slave;
        slave.byNodeId = part.network.FirstFreeNodeId();
        g_FillSlaveFromEds(slave, eds, part.network);
        part.network.m_slaves.push_back(slave);
        seeds.push_back(part.Write());
        tagSLAVEINFO older;
        older.byNodeId = 1;
        canopenold::FillSlaveFromEds(older, eds);
        CCommCanOpen module;
        canopenold::InsertSlave(module, older);
        seeds.push_back(canopenold::WriteModule(module));
    }
    return seeds;
}
