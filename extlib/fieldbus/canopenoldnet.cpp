/*
 * Edits one CCommCanOpen record in place: its slave list and the two register tables derived from
 * the slaves' PDO slots. The list must stay in ascending node order with one slave per id, which
 * inserting, moving and removing all build on. After slaves or mappings change,
 * AssignRegisterAddresses has to lay the tables out again, because CheckRegisterAddresses reads
 * the tables alone and not the slots.
 */
#include "extlib/fieldbus/canopenoldnet.h"
#include "extlib/fieldbus/canopenoldeds.h"

#include <algorithm>
#include <set>

namespace {
// Moves the slave at position from to node id nodeId, keeping the list in node order.
int MoveSlaveTo(CCommCanOpen& record, std::size_t from, int nodeId)
{
    // The copy is taken before the erase destroys the element, and the insert position is searched
    // only afterwards, since the erase invalidates iterators.
    tagSLAVEINFO s = record.slaveList[from];
    record.slaveList.erase(record.slaveList.begin() + std::ptrdiff_t(from));
    canopenold::ChangeNodeId(s, std::uint8_t(nodeId));
    const auto at = std::find_if(record.slaveList.begin(), record.slaveList.end(),
                                 [&](const tagSLAVEINFO& o) { return o.byNodeId > nodeId; });
    record.slaveList.insert(at, s);
    return nodeId;
}

int MoveToFree(CCommCanOpen& record, int nodeId, int step)
{
    const auto it = std::find_if(record.slaveList.begin(), record.slaveList.end(),
                                 [&](const tagSLAVEINFO& s) { return s.byNodeId == nodeId; });
    if (it == record.slaveList.end())
        return 0;
    int id = nodeId + step;
    // Occupied ids are stepped over, not swapped: with slaves 1, 2, 3 and 5, moving 2 down passes
    // 3 and makes it slave 4; moving 1 up reaches 0 and fails.
    while (id >= 1 && id <= canopenold::kMaxNodeId && record.FindSlave(unsigned(id)))
        id += step;
    if (id < 1 || id > canopenold::kMaxNodeId)
        return 0;
    return MoveSlaveTo(record, std::size_t(it - record.slaveList.begin()), id);
}
}  // namespace

int canopenold::MappedObjectCount(const CCommCanOpen& record, bool receive)
{
    int n = 0;
    for (const tagSLAVEINFO& s : record.slaveList)
        for (int e = 0; e < s.PdoCount(receive); ++e) {
            const tagSLAVEPDO& p = s.Pdo(receive, e);
            for (int j = 0; j < p.byObjectCount; ++j)
                n += IsMappableBits(ObjectBits(p.dwObject[j])) ? 1 : 0;
        }
    return n;
}

canopenold::tagAssignResult canopenold::AssignRegisterAddresses(CCommCanOpen& record, bool keep, const DExists& dExists)
{
    tagAssignResult result;
    // Both sides are counted before the first write; the limit also keeps k below from running
    // past the kTableSize rows.
    if (MappedObjectCount(record, false) > kTableSize || MappedObjectCount(record, true) > kTableSize) {
        result.bTableFull = true;
        return result;
    }
    for (bool receive : {false, true}) {
        tagCanOldTable& table = record.Table(receive);
        // With start register 100, objects of 16, 32 and 8 bits get 100, 101 (with 102) and 103,
        // and next ends at 104.
        int next = table.wStartRegister;
        int k = 0;
        for (tagSLAVEINFO& s : record.slaveList)
            for (int e = 0; e < s.PdoCount(receive); ++e) {
                tagSLAVEPDO& p = s.Pdo(receive, e);
                for (int j = 0; j < p.byObjectCount; ++j) {
                    const int bits = ObjectBits(p.dwObject[j]);
                    if (!IsMappableBits(bits))
                        continue;
                    const int size = bits / 8;
                    const int regs = size == 4 ? 2 : 1;
                    p.bySize[j] = std::uint8_t(size);
                    table.bySize[k] = std::uint8_t(size);
                    // A 32-bit object needs its second register inside the range as well.
                    if (!result.bOutOfRange && !(dExists(next) && (regs == 1 || dExists(next + 1))))
                        result.bOutOfRange = true;
                    // bOutOfRange is not reset between the sides, so once the send side runs out,
                    // the receive objects keep their registers too.
                    if (!keep && !result.bOutOfRange)
                        p.wRegister[j] = std::uint16_t(next);
                    table.wRegister[k] = p.wRegister[j];
                    next = (next + regs) & 0xFFFF;
                    ++k;
                }
            }
        // Clears the rows a longer earlier layout may have left behind.
        for (int i = k; i < kTableSize; ++i) {
            table.bySize[i] = 0;
            table.wRegister[i] = kNoRegister;
        }
        table.wObjectCount = std::uint16_t(k);
    }
    return result;
}

int canopenold::CheckRegisterAddresses(const CCommCanOpen& record)
{
    const int sendRows = record.tx.wObjectCount;
    const auto row = [&](bool receive, int i) { return receive ? sendRows + i + 1 : i + 1; };
    // This pass runs first, so a missing register is reported ahead of any duplicate, and
    // kNoRegister cannot get into the set below.
    for (bool receive : {false, true}) {
        const tagCanOldTable& t = record.Table(receive);
        for (int i = 0; i < t.wObjectCount; ++i)
            if (t.wRegister[i] == kNoRegister)
                return row(receive, i);
    }
    // One set serves both sides. A 32-bit send object at 100 claims 100 and 101, so a first
    // receive object at 101 is a clash; with 3 send rows it is reported as row 4.
    std::set<std::uint16_t> used;
    for (bool receive : {false, true}) {
        const tagCanOldTable& t = record.Table(receive);
        for (int i = 0; i < t.wObjectCount; ++i) {
            const std::uint16_t reg = t.wRegister[i];
            if (!used.insert(reg).second)
                return row(receive, i);
            if (t.bySize[i] == 4 && !used.insert(std::uint16_t(reg + 1)).second)
                return row(receive, i);
        }
    }
    return 0;
}

int canopenold::InsertSlave(CCommCanOpen& record, tagSLAVEINFO slave)
{
    if (int(record.slaveList.size()) >= kMaxSlaves)
        return 0;
    int id = 1;
    auto at = record.slaveList.begin();
    // The walk ends at the first gap, which relies on the ascending order: ids 1, 2, 4 give 3,
    // inserted in front of 4.
    while (at != record.slaveList.end() && at->byNodeId == id) {
        ++at;
        ++id;
    }
    slave.byNodeId = std::uint8_t(id);
    slave.byNodeIdCopy = std::uint8_t(id);
    record.slaveList.insert(at, slave);
    return id;
}

int canopenold::RemoveSlave(CCommCanOpen& record, int nodeId)
{
    auto& list = record.slaveList;
    const auto it = std::find_if(list.begin(), list.end(), [&](const tagSLAVEINFO& s) { return s.byNodeId == nodeId; });
    if (it == list.end())
        return list.empty() ? 1 : list.back().byNodeId;
    // Worked out before the erase, which invalidates it.
    const int select = it == list.begin() ? 1 : std::prev(it)->byNodeId;
    list.erase(it);
    return select;
}

int canopenold::MoveSlaveUp(CCommCanOpen& record, int nodeId)
{
    return MoveToFree(record, nodeId, -1);
}

int canopenold::MoveSlaveDown(CCommCanOpen& record, int nodeId)
{
    return MoveToFree(record, nodeId, +1);
}

void canopenold::NumberHeartbeatSlaves(CCommCanOpen& record)
{
    int index = 0;
    for (tagSLAVEINFO& s : record.slaveList) {
        s.byNodeIdCopy = s.byNodeId;
        // A slave in another mode uses up no number and keeps the index it had.
        if (s.ErrorControlMode() == 1)
            s.byHeartbeatIndex = std::uint8_t(++index);
    }
}
