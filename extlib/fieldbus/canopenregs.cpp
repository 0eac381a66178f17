/*
 * Translates the mapped bits of PDOs into D register ranges and labels, and hands those ranges
 * out. Places of single entries are not stored: they are worked out from wFirstReg and the mapping
 * order on each call. The assigning functions write wFirstReg and wLastReg and move a 16-bit
 * counter on. InsertMapping changes only the list and byTotalBits, so ResizeAddedPdo has to follow
 * it, while RemoveMapping adjusts the range itself.
 */
#include "extlib/fieldbus/canopenregs.h"

#include <algorithm>

std::vector<canopen::tagRegPlace> canopen::PlaceMappings(const tagCanPdo& pdo)
{
    std::vector<tagRegPlace> out;
    out.reserve(pdo.arrMapping.size());
    int d = pdo.wFirstReg;
    // True while register d has its low byte taken and its high byte free. From D100, entries of
    // 8, 8, 16, 8 and 32 bits give D100_L, D100_H, D101, D102_L and D103,D104; the high byte of
    // D102 stays unused.
    bool lowOpen = false;
    for (const tagCanMapping& m : pdo.arrMapping) {
        switch (m.nBitLen) {
        case 8:
            out.push_back({d, lowOpen ? tagRegPlace::high : tagRegPlace::low});
            if (lowOpen)
                ++d;
            lowOpen = !lowOpen;
            break;
        case 16:
        case 32:
            if (lowOpen)
                ++d;
            lowOpen = false;
            out.push_back({d, m.nBitLen == 16 ? tagRegPlace::word : tagRegPlace::dword});
            d += m.nBitLen / 16;
            break;
        default:
            out.push_back({d, tagRegPlace::none});
            break;
        }
    }
    return out;
}

QString canopen::RegisterLabel(const tagRegPlace& place)
{
    const QString d = QStringLiteral("D%1").arg(place.nRegister);
    switch (place.part) {
    case tagRegPlace::word: return d;
    case tagRegPlace::dword: return d + QStringLiteral(",D%1").arg(place.nRegister + 1);
    case tagRegPlace::low: return d + QStringLiteral("_L");
    case tagRegPlace::high: return d + QStringLiteral("_H");
    case tagRegPlace::none: break;
    }
    return {};
}

QStringList canopen::MappingLabels(const tagCanPdo& pdo)
{
    QStringList out;
    for (const tagRegPlace& p : PlaceMappings(pdo))
        out << RegisterLabel(p);
    return out;
}

void canopen::InsertMapping(tagCanPdo& pdo, const tagCanMapping& entry)
{
    auto at = pdo.arrMapping.end();
    if (entry.nBitLen != 8)
        at = std::find_if(pdo.arrMapping.begin(), pdo.arrMapping.end(), [](const tagCanMapping& e) { return e.nBitLen == 8; });
    pdo.arrMapping.insert(at, entry);
    pdo.byTotalBits = std::uint8_t(pdo.byTotalBits + entry.nBitLen);
}

std::uint16_t canopen::NextFreeRegister(const CanopenData& data, bool receive, std::uint16_t start)
{
    // The highest end counts and gaps are not refilled: from start 100, ranges 100-103 and 110-111
    // give 112.
    std::uint16_t r = start;
    for (const tagCanSlave& s : data.m_slaves) {
        if (!s.bConfigured)
            continue;
        for (const tagCanPdo& p : receive ? s.listRxPdo : s.listTxPdo) {
            // A PDO without bits was given first F and last F - 1: it takes no register, and one at
            // register 0 (last 65535) must not wrap the counter round.
            if (std::uint16_t(p.wLastReg + 1) == p.wFirstReg)
                continue;
            if (p.wLastReg >= r)
                r = std::uint16_t(p.wLastReg + 1);
        }
    }
    return r;
}

void canopen::AssignPdoRegisters(std::vector<tagCanPdo>& pdos, std::uint16_t& counter, const CRegisterSet& others)
{
    for (tagCanPdo& p : pdos) {
        const int n = p.RegisterCount();
        counter = std::uint16_t(others.FirstFree(counter, n));
        p.wFirstReg = counter;
        // With n = 0 the last register becomes first - 1, the form NextFreeRegister recognises as
        // empty.
        p.wLastReg = std::uint16_t(counter + n - 1);
        counter = std::uint16_t(counter + n);
    }
}

void canopen::ConfigureSlave(tagCanSlave& slave, std::uint16_t rx, std::uint16_t tx, const CRegisterSet& others)
{
    slave.bConfigured = TRUE;
    // rx and tx are copies, so the caller's values do not move on; ReassignRegisters instead
    // carries one pair of counters through all configured slaves.
    AssignPdoRegisters(slave.listRxPdo, rx, others);
    AssignPdoRegisters(slave.listTxPdo, tx, others);
}

void canopen::UnconfigureSlave(tagCanSlave& slave)
{
    // The flag matters as much as the zeros: first 0 and last 0 is not the empty form
    // NextFreeRegister skips, but reads as one register.
    slave.bConfigured = FALSE;
    for (auto* list : {&slave.listRxPdo, &slave.listTxPdo})
        for (tagCanPdo& p : *list)
            p.wFirstReg = p.wLastReg = 0;
}

void canopen::ReassignRegisters(CanopenData& data, std::uint16_t rx, std::uint16_t tx, const CRegisterSet& others)
{
    for (tagCanSlave& s : data.m_slaves)
        if (s.bConfigured) {
            AssignPdoRegisters(s.listRxPdo, rx, others);
            AssignPdoRegisters(s.listTxPdo, tx, others);
        }
}

int canopen::ManualRegisterCount(const tagCanSlave& slave, bool receive)
{
    int n = 0;
    for (const tagCanPdo& p : receive ? slave.listRxPdo : slave.listTxPdo)
        n += p.RegisterCount();
    return std::max(n, 1);
}

void canopen::ResizeAddedPdo(tagCanPdo& pdo, std::uint16_t* counter, const CRegisterSet& others)
{
    // Expects the mapping already changed while wLastReg still ends the old range. With nothing
    // held by others, a PDO at 100-101 growing to 3 registers becomes 100-102 when counter is 102,
    // but moves to 110-112 when counter is 110.
    const int n = pdo.RegisterCount();
    if (!counter) {
        pdo.wLastReg = std::uint16_t(pdo.wFirstReg + n - 1);
        return;
    }
    // The block handed out last grows where it stands; any other moves behind everything.
    if (*counter == std::uint16_t(pdo.wLastReg + 1) && pdo.wFirstReg != 0)
        *counter = pdo.wFirstReg;
    *counter = std::uint16_t(others.FirstFree(*counter, n));
    pdo.wFirstReg = *counter;
    pdo.wLastReg = std::uint16_t(*counter + n - 1);
    *counter = std::uint16_t(*counter + n);
}

void canopen::RemoveMapping(tagCanPdo& pdo, int i, std::uint16_t* counter)
{
    if (i < 0 || i >= int(pdo.arrMapping.size()))
        return;
    pdo.byTotalBits = std::uint8_t(pdo.byTotalBits - pdo.arrMapping[size_t(i)].nBitLen);
    pdo.arrMapping.erase(pdo.arrMapping.begin() + i);
    const std::uint16_t oldLast = pdo.wLastReg;
    pdo.wLastReg = std::uint16_t(pdo.wFirstReg + pdo.RegisterCount() - 1);
    // Must run before the reset to 0 below: emptying a PDO at 100-101 with counter 102 makes the
    // last register 99 and hands the counter back as 100.
    if (counter && *counter == std::uint16_t(oldLast + 1))
        *counter = std::uint16_t(pdo.wLastReg + 1);
    if (pdo.arrMapping.empty()) {
        pdo.wFirstReg = pdo.wLastReg = 0;
        pdo.SetEnabled(false);
    }
}
