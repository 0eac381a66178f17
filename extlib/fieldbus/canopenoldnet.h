#pragma once
// The operations of the older CANopen configuration on its record: the register tables (assignment
// and check), adding, removing and moving slaves, and the numbering of the heartbeat slaves.
#include "extlib/fieldbus/canopenold.h"

#include <functional>

namespace canopenold {
constexpr int kErrRegisterRange = 63341;   // a register beyond the model's D range

// Whether the model has register D n.
using DExists = std::function<bool(int n)>;

struct tagAssignResult {
    bool bOutOfRange = false;   // from the first register beyond the D range on, objects kept theirs
    bool bTableFull = false;    // more than 512 objects on a side: nothing was changed
};
// Lays the mapped objects of every slave out behind the start registers, send side first: each
// object's size, and (unless keep) a new register for it; 8- and 16-bit objects take one register,
// 32-bit objects two. With keep the tables take the registers the slots hold.
tagAssignResult AssignRegisterAddresses(CCommCanOpen& record, bool keep, const DExists& dExists);
// How many objects a side maps over all slaves.
int MappedObjectCount(const CCommCanOpen& record, bool receive);
// 0 when every object has a register of its own; else the row (send rows 1..S, then the receive rows
// S+1..) of the first object without a register or with one another object already holds.
int CheckRegisterAddresses(const CCommCanOpen& record);

// Inserts a new slave under the smallest free node id and returns it; 0 with 31 slaves.
int InsertSlave(CCommCanOpen& record, tagSLAVEINFO slave);
// Removes the slave of that node id; returns the row to select: the node id of the slave before it
// (1 when none), or the last slave's node id when there is no such slave.
int RemoveSlave(CCommCanOpen& record, int nodeId);
// Moves the slave to the first free node id below (up) or above (down) it; its new node id, or 0
// when it cannot move.
int MoveSlaveUp(CCommCanOpen& record, int nodeId);
int MoveSlaveDown(CCommCanOpen& record, int nodeId);
// Numbers the heartbeat slaves 1, 2, ... in list order and copies every node id.
void NumberHeartbeatSlaves(CCommCanOpen& record);
}  // namespace canopenold
