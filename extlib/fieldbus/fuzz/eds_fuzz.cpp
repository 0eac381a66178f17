// libFuzzer target: arbitrary bytes as an EDS file, built into a slave with its start-up list, and as
// the stored CANopen part of a system block.
#include "extlib/fieldbus/canopeneds.h"
#include "extlib/fieldbus/canopenstore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    CEdsFile eds;
    if (eds.Parse(bytes) == eds::ok) {
        CanopenData network;
        tagCanSlave slave;
        slave.byNodeId = network.FirstFreeNodeId();
        g_FillSlaveFromEds(slave, eds, network);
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
    tagCanopenPart stored;
    if (stored.Read(bytes) && stored.network.GetDeviceNum() > canopen::kMaxDevices)
        __builtin_trap();
    return 0;
}
