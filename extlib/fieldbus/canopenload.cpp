/*
 * Estimates bus load by adding up the bits the slaves' PDOs need in one SYNC period and dividing
 * them by the bits the bus can carry in that time.
 */
#include "extlib/fieldbus/canopenload.h"
#include <iterator>

namespace canopen {
int BitRateKbit(int baudIndex)
{
    constexpr int kRates[] = {1000, 800, 500, 250, 125, 100, 50, 20, 10};
    return baudIndex >= 0 && baudIndex < int(std::size(kRates)) ? kRates[baudIndex] : 1000;
}

int SyncPdoBits(const CanopenData& network)
{
    constexpr int kFrameBits = 59;
    constexpr int kLastSyncType = 240;
    int bits = 0;
    for (const tagCanSlave& s : network.m_slaves)
        for (const auto* list : {&s.listRxPdo, &s.listTxPdo})
            for (const tagCanPdo& p : *list)
                if (p.bEnable && !p.arrMapping.empty() && p.byTransType <= kLastSyncType)
                    bits += p.byTotalBits + kFrameBits;
    return bits;
}

std::optional<float> SyncLoadPercent(const CanopenData& network)
{
    if (!network.m_bSyncProducer)
        return 0.0f;
    const int pdoBits = SyncPdoBits(network);
    const int frameBits = pdoBits > 0 ? pdoBits + 49 : 54;
    // Kbit/s times milliseconds gives bits: 500 kbit/s over 10 ms is 5000. One PDO of 64 mapped
    // bits needs 64 + 59 + 49 = 172, a load of 3.44 percent.
    const std::uint32_t periodBits = network.m_dwSyncPeriod * std::uint32_t(BitRateKbit(network.m_byBaud));
    if (periodBits == 0)
        return std::nullopt;
    return float(double(frameBits) * 100.0 / double(periodBits));
}
}  // namespace canopen
