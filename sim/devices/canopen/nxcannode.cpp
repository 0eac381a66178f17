/*
 * Holds one node's objects in a vector, with a map from index and sub-index to the position in it.
 * Objects are only ever appended, so a position once handed out stays valid for followers and
 * process data. SDO requests check presence, access and length before they reach a value, while
 * Put writes by position without these checks. Boot sets the state and the boot-up flag that the
 * master later takes as the node's message.
 */
#include "sim/devices/canopen/nxcannode.h"

namespace {
std::uint64_t CanMask(int bits)
{
    // A shift by the full 64 bits is undefined in C++, so that width is handled apart.
    return bits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1u;
}

int ObjectBits(int bits)
{
    return bits >= 8 && bits <= 64 && bits % 8 == 0 ? bits : 32;
}
}  // namespace

int CNxCanNode::AddObject(std::uint16_t index, std::uint8_t sub, int bits, Access access, std::uint64_t initial)
{
    // 6040h sub-index 0 gives the key 0x604000.
    const std::uint32_t key = nxcan::Key(index, sub);
    if (const auto it = m_byKey.find(key); it != m_byKey.end())
        return it->second;
    Object o;
    o.index = index;
    o.sub = sub;
    o.bits = std::uint8_t(ObjectBits(bits));
    o.access = access;
    o.value = o.initial = initial & CanMask(o.bits);
    m_objects.push_back(std::move(o));
    const int pos = int(m_objects.size()) - 1;
    m_byKey.emplace(key, pos);
    return pos;
}

int CNxCanNode::Find(std::uint16_t index, std::uint8_t sub) const
{
    const auto it = m_byKey.find(nxcan::Key(index, sub));
    return it == m_byKey.end() ? -1 : it->second;
}

// Both positions must exist; an object following itself is ignored.
void CNxCanNode::AddFollower(int from, int to)
{
    if (from != to)
        m_objects[size_t(from)].followers.push_back(to);
}

// Call it after the objects are added: a pair with a missing object is skipped.
void CNxCanNode::FollowDriveObjects()
{
    for (auto [from, to] : {std::pair<std::uint16_t, std::uint16_t>{0x6040, 0x6041}, {0x607A, 0x6064}}) {
        const int a = Find(from, 0), b = Find(to, 0);
        if (a >= 0 && b >= 0)
            AddFollower(a, b);
    }
}

void CNxCanNode::Put(int pos, std::uint64_t value)
{
    Object& o = m_objects[size_t(pos)];
    // Masked before the comparison, so that bits beyond the object's size do not count as a
    // change.
    value &= CanMask(o.bits);
    if (o.value == value)
        return;
    o.value = value;
    // A follower takes only a change, so that a value set on it stays until its source moves.
    for (int f : o.followers)
        m_objects[size_t(f)].value = value & CanMask(m_objects[size_t(f)].bits);
}

std::uint32_t CNxCanNode::SdoRead(std::uint16_t index, std::uint8_t sub, std::uint64_t& value) const
{
    if (!m_online)
        return nxcan::kAbortTimeout;
    const int pos = Find(index, sub);
    // Sub-index 0 decides between the two codes: with 1018h:00 present, a read of 1018h:09 gets
    // kAbortNoSubIndex.
    if (pos < 0)
        return Find(index, 0) >= 0 ? nxcan::kAbortNoSubIndex : nxcan::kAbortNoObject;
    const Object& o = m_objects[size_t(pos)];
    if (o.access == emWriteOnly)
        return nxcan::kAbortWriteOnly;
    value = o.value;
    return 0;
}

std::uint32_t CNxCanNode::SdoWrite(std::uint16_t index, std::uint8_t sub, std::uint64_t value, int bytes)
{
    if (!m_online)
        return nxcan::kAbortTimeout;
    const int pos = Find(index, sub);
    if (pos < 0)
        return Find(index, 0) >= 0 ? nxcan::kAbortNoSubIndex : nxcan::kAbortNoObject;
    Object& o = m_objects[size_t(pos)];
    if (o.access == emReadOnly)
        return nxcan::kAbortReadOnly;
    // Two bytes for a 32-bit object are refused, not widened.
    if (bytes != 0 && bytes * 8 != o.bits)
        return nxcan::kAbortLength;
    // An expedited transfer carries only the bytes it names.
    value &= CanMask(bytes != 0 ? bytes * 8 : o.bits);
    // Store and restore act only on their signatures; reading them tells what they support.
    if (index == 0x1010 && sub != 0) {
        // Nothing is stored, so a later read still gives the object's earlier value.
        if (value != nxcan::kSaveSignature)
            return nxcan::kAbortNotStored;
        return 0;
    }
    if (index == 0x1011 && sub != 0) {
        if (value != nxcan::kRestoreSignature)
            return nxcan::kAbortNotStored;
        // Defaults come back with the next reset; until then the objects keep their values.
        return 0;
    }
    Put(pos, value);
    return 0;
}

// Values go back directly, without moving followers, which have power-on values of their own.
void CNxCanNode::Boot(bool resetValues)
{
    if (resetValues)
        for (Object& o : m_objects)
            o.value = o.initial;
    m_state = nxcan::kPreOperational;
    m_bootedUp = true;
}

void CNxCanNode::Nmt(nxcan::NmtCommand command)
{
    if (!m_online)
        return;
    switch (command) {
    case nxcan::kNmtStart: m_state = nxcan::kOperational; break;
    case nxcan::kNmtStop: m_state = nxcan::kStopped; break;
    case nxcan::kNmtEnterPreOperational: m_state = nxcan::kPreOperational; break;
    case nxcan::kNmtResetNode: Boot(true); break;
    case nxcan::kNmtResetCommunication: Boot(false); break;
    }
}

void CNxCanNode::SetOnline(bool online)
{
    // Repeating the present state must not boot the node again and lose its values.
    if (online == m_online)
        return;
    m_online = online;
    // A message not yet taken is lost when the node leaves the bus.
    m_bootedUp = false;
    if (online)
        Boot(true);
}

void CNxCanNode::SendEmergency(const NxCanEmergency& e)
{
    if (!m_online)
        return;
    m_emergencies.push_back(e);
    while (int(m_emergencies.size()) > nxcan::kMaxEmergencies)
        m_emergencies.pop_front();
}
