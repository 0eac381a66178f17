/*
 * Simulates the CANopen master and its bus around the program scan. Configure builds a node for
 * each slave of the network, together with lists that tie mapped objects to D registers. Before
 * brings the managed nodes up phase by phase, copies what the nodes transmit into the registers
 * and serves the state and diagnostic registers; After copies registers into the objects the nodes
 * receive. The links point into m_network, so the two are cleared and rebuilt together. The set of
 * offline nodes is kept apart and outlives a new configuration.
 */
#include "sim/devices/canopen/nxcanopen.h"
#include "extlib/fieldbus/canopeneds.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "sim/controller/nxcontroller.h"
#include "sim/memory/nxmemory.h"
#include "sim/state/nxstatefile.h"
#include <QCommandLineParser>
#include <algorithm>

namespace {
constexpr std::uint8_t kMasterProtocol = 2;
// Stored in the first two bytes of the saved part; RestoreState ignores a part with another
// number.
constexpr std::uint16_t kCanStateVersion = 1;

// Text that is neither read-only nor "wo", an empty one included, gives read and write access.
CNxCanNode::Access AccessOf(const QString& access)
{
    if (canopen::IsReadOnlyAccess(access))
        return CNxCanNode::emReadOnly;
    return access.trimmed().compare(QLatin1String("wo"), Qt::CaseInsensitive) == 0 ? CNxCanNode::emWriteOnly
                                                                                   : CNxCanNode::emReadWrite;
}

// BuildNode and BuildExchange must agree on this test: an exchange looks up the position of an
// object that BuildNode added, and its parts cover just a byte, a word or a double word.
bool IsMappable(int bits)
{
    return bits == 8 || bits == 16 || bits == 32;
}

// The bits a start-up entry writes: whole bytes up to 64; 0 for one that writes nothing.
int StartupBits(const tagCanSdo& d)
{
    // An explicit size wins over the data type. A size of 12 gives 0, and the entry is then
    // skipped both when the node is built and when it is configured.
    const int bits = d.wSize ? d.wSize : canopen::DataTypeBits(d.wDataType);
    return bits >= 8 && bits <= 64 && bits % 8 == 0 ? bits : 0;
}

// The entries of the start-up list that check the node's identity instead of writing it.
bool IsIdentityEntry(const tagCanSdo& d)
{
    return (d.wIndex == 0x1000 && d.bySubIndex == 0) || (d.wIndex == 0x1018 && d.bySubIndex >= 1 && d.bySubIndex <= 3);
}

// "6041:00", "6041" (sub-index 0); hexadecimal.
bool ParseObject(const QString& text, std::uint16_t& index, std::uint8_t& sub)
{
    const QStringList parts = text.split(u':');
    bool iOk = false, sOk = true;
    const uint i = parts.value(0).toUInt(&iOk, 16);
    const uint s = parts.size() > 1 ? parts[1].toUInt(&sOk, 16) : 0;
    if (parts.size() > 2 || !iOk || !sOk || i > 0xFFFF || s > 0xFF)
        return false;
    index = std::uint16_t(i);
    sub = std::uint8_t(s);
    return true;
}

// A value in decimal (negative ones as two's complement) or 0x hexadecimal, of 32 bits.
bool ParseValue(const QString& text, std::uint32_t& value)
{
    bool ok = false;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const qulonglong v = text.mid(2).toULongLong(&ok, 16);
        value = std::uint32_t(v);
        return ok && v <= 0xFFFFFFFFull;
    }
    const qlonglong v = text.toLongLong(&ok);
    value = std::uint32_t(v);
    return ok && v >= -0x80000000ll && v <= 0xFFFFFFFFll;
}

// The same of 64 bits, for an object's value.
bool ParseValue64(const QString& text, std::uint64_t& value)
{
    bool ok = false;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        value = text.mid(2).toULongLong(&ok, 16);
        return ok;
    }
    // Only negative text goes through the signed conversion; the unsigned one is needed for values
    // from 2^63 upwards.
    if (text.startsWith(u'-')) {
        value = std::uint64_t(text.toLongLong(&ok));
        return ok;
    }
    value = text.toULongLong(&ok);
    return ok;
}
}  // namespace

// The setting is read once here and later decides which kind of network a download may configure.
CNxCanopen::CNxCanopen(const CNxController& controller) : m_canOnMain(controller.Model().canOnMain) {}

CNxCanopen::~CNxCanopen() = default;

// The links go first, since they hold pointers to the slaves in m_network. The offline set, the
// load override and the SDO delay are kept.
void CNxCanopen::Clear()
{
    m_links.clear();
    m_network = CanopenData();
    m_active = m_started = m_wasRunning = m_older = false;
    m_masterState = nxcan::kInitialising;
    m_configError = {};
    m_diag.Reset(m_network);
}

// The old bus is gone even when the new network is refused, so a refusal leaves the master
// inactive.
void CNxCanopen::Configure(const CanopenData& network)
{
    Clear();
    if (m_canOnMain != kMasterPort || network.m_byProtocol != kMasterProtocol || !network.m_byConfigured)
        return;
    // The links must point to the slaves of this copy, not to those of the argument, so the copy
    // is made before the loop.
    m_network = network;
    m_active = true;
    m_diag.Reset(m_network);
    m_links.reserve(m_network.m_slaves.size());
    for (const tagCanSlave& s : m_network.m_slaves) {
        Link link;
        link.slave = &s;
        link.managed = s.bConfigured;
        link.node = std::make_unique<CNxCanNode>(s.byNodeId);
        BuildNode(link);
        // A new node is online with a boot-up message waiting. Switching it off here drops that
        // message, while setting an online node online changes nothing.
        link.node->SetOnline(!m_offline.count(s.byNodeId));
        // Heartbeat takes precedence over node guarding. A guard time of 100 ms with a life time
        // factor of 3 lets the node be silent for 300000 us; without either, its loss is not
        // noticed.
        if (s.bHeartbeatProducer && s.wHeartbeatTime > 0)
            link.monitorUs = std::uint32_t(s.wHeartbeatTime) * 1000u;
        else if (s.bNodeGuarding && s.wGuardTime > 0 && s.byLifeTimeFactor > 0)
            link.monitorUs = std::uint32_t(s.wGuardTime) * s.byLifeTimeFactor * 1000u;
        // The exchanges look up object positions, so the dictionary must be complete by now.
        BuildExchange(link, true);
        BuildExchange(link, false);
        m_links.push_back(std::move(link));
    }
}

// The order of the steps sets priorities: AddObject keeps an object that is already there, so the
// standard objects win over mapped ones, and mapped ones over those of the start-up list.
void CNxCanopen::BuildNode(Link& link)
{
    CNxCanNode& n = *link.node;
    const tagCanSlave& s = *link.slave;
    using A = CNxCanNode::Access;
    // What every node has: identity, error register, error control, SYNC, emergency, store and
    // restore.
    n.AddObject(0x1000, 0, 32, A::emReadOnly, eds::ParseInt(s.strDeviceType, s.byNodeId));
    n.AddObject(0x1001, 0, 8, A::emReadOnly);
    n.AddObject(0x1018, 0, 8, A::emReadOnly, 4);
    n.AddObject(0x1018, 1, 32, A::emReadOnly, s.dwVendorId);
    n.AddObject(0x1018, 2, 32, A::emReadOnly, s.dwProductCode);
    n.AddObject(0x1018, 3, 32, A::emReadOnly, s.dwRevision);
    n.AddObject(0x1018, 4, 32, A::emReadOnly);
    n.AddObject(0x1005, 0, 32, A::emReadWrite, 0x80);
    n.AddObject(0x1006, 0, 32, A::emReadWrite);
    n.AddObject(0x100C, 0, 16, A::emReadWrite);
    n.AddObject(0x100D, 0, 8, A::emReadWrite);
    // Node 5 gets 0x85.
    n.AddObject(0x1014, 0, 32, A::emReadWrite, 0x80u + s.byNodeId);
    n.AddObject(0x1017, 0, 16, A::emReadWrite);
    // At least one restore sub-index exists, even when the slave lists no options.
    const int restoreSubs = std::max(1, int(s.arrRestoreOptions.size()));
    n.AddObject(0x1010, 0, 8, A::emReadOnly, 1);
    n.AddObject(0x1010, 1, 32, A::emReadWrite, 1);
    n.AddObject(0x1011, 0, 8, A::emReadOnly, std::uint32_t(restoreSubs));
    for (int sub = 1; sub <= restoreSubs; ++sub)
        n.AddObject(0x1011, std::uint8_t(sub), 32, A::emReadWrite, 1);
    // The PDOs' communication and mapping objects, and the mapped objects themselves.
    for (const auto* list : {&s.listRxPdo, &s.listTxPdo})
        for (const tagCanPdo& p : *list) {
            n.AddObject(p.wCommIndex, 1, 32, A::emReadWrite, p.dwCobId);
            n.AddObject(p.wCommIndex, 2, 8, A::emReadWrite, p.byTransType);
            n.AddObject(p.wCommIndex, 3, 16, A::emReadWrite, p.wInhibitTime);
            n.AddObject(p.wCommIndex, 5, 16, A::emReadWrite, p.wEventTimer);
            // Sub-index 0 holds the number of mapped entries; the loop below adds at most eight of
            // them.
            n.AddObject(p.wMapIndex, 0, 8, A::emReadWrite, std::uint32_t(p.arrMapping.size()));
            for (size_t k = 0; k < p.arrMapping.size() && k < 8; ++k) {
                const tagCanMapping& m = p.arrMapping[k];
                // Index, sub-index and length are packed into one value: 6040h:00 with 16 bits
                // gives 0x60400010.
                n.AddObject(p.wMapIndex, std::uint8_t(k + 1), 32, A::emReadWrite,
                            std::uint32_t(m.wIndex) << 16 | std::uint32_t(m.bySubIndex) << 8 | std::uint8_t(m.nBitLen));
            }
            // An object mapped by several PDOs, or in both directions, is one object with one
            // value; the first mapping sets its size and access.
            for (const tagCanMapping& m : p.arrMapping)
                if (IsMappable(m.nBitLen))
                    n.AddObject(m.wIndex, m.bySubIndex, m.nBitLen, AccessOf(m.strAccessType), std::uint32_t(m.nDefault));
        }
    // What the start-up list writes.
    for (const tagCanSdo& d : s.arrSdo) {
        const int bits = StartupBits(d);
        // Identity entries are left out because they are compared and not written; the other
        // objects start at 0 until the list is sent.
        if (bits && !IsIdentityEntry(d))
            n.AddObject(d.wIndex, d.bySubIndex, bits, A::emReadWrite);
    }
    // Comes last, since it links only objects that exist by now.
    n.FollowDriveObjects();
}

// Turns each enabled PDO into a flat list of object, register and part, so that the scan needs no
// look at the mapping again. Order matters: the register of an entry depends on the entries before
// it.
void CNxCanopen::BuildExchange(Link& link, bool receive)
{
    std::vector<Exchange>& out = receive ? link.receive : link.transmit;
    for (const tagCanPdo& p : receive ? link.slave->listRxPdo : link.slave->listTxPdo) {
        // Whether a PDO switched on is valid is the node's to say, after the start-up list.
        if (!p.bEnable || p.arrMapping.empty())
            continue;
        const int cobId = link.node->Find(p.wCommIndex, 1);
        int bits = 0;
        // Entries of other sizes count neither here nor in the register layout.
        for (const tagCanMapping& m : p.arrMapping)
            bits += IsMappable(m.nBitLen) ? m.nBitLen : 0;
        // A PDO longer than a CAN frame is not sent at all.
        if (bits > canopen::kMaxPdoBits)
            continue;
        // The registers as the configuration labels them: 8-bit objects pair up low byte first,
        // a 16- or 32-bit object after an open low byte starts on the next register.
        int d = p.wFirstReg;
        bool lowOpen = false;
        for (const tagCanMapping& m : p.arrMapping) {
            if (!IsMappable(m.nBitLen))
                continue;
            Exchange e;
            e.object = link.node->Find(m.wIndex, m.bySubIndex);
            e.cobId = cobId;
            int at = d;
            if (m.nBitLen == 8) {
                // An open low byte is completed in the same register, and only then does d move
                // on.
                e.part = lowOpen ? Exchange::emHigh : Exchange::emLow;
                d += lowOpen ? 1 : 0;
                lowOpen = !lowOpen;
            } else {
                // The position is taken after the step over a half-filled register, not before it.
                at = d += lowOpen ? 1 : 0;
                lowOpen = false;
                e.part = m.nBitLen == 16 ? Exchange::emWord : Exchange::emDouble;
                d += m.nBitLen / 16;
            }
            // Nothing beyond the PDO's own registers.
            if (at + (e.part == Exchange::emDouble ? 1 : 0) > p.wLastReg)
                break;
            e.reg = std::uint16_t(at);
            out.push_back(e);
        }
    }
}

CNxCanopen::Link* CNxCanopen::Find(int nodeId)
{
    for (Link& l : m_links)
        if (l.node->Id() == nodeId)
            return &l;
    return nullptr;
}

const CNxCanopen::Link* CNxCanopen::Find(int nodeId) const
{
    // The search itself changes nothing, and the result is const again for the caller.
    return const_cast<CNxCanopen*>(this)->Find(nodeId);
}

CNxCanNode* CNxCanopen::Node(int nodeId)
{
    Link* l = Find(nodeId);
    return l ? l->node.get() : nullptr;
}

const CNxCanNode* CNxCanopen::Node(int nodeId) const
{
    const Link* l = Find(nodeId);
    return l ? l->node.get() : nullptr;
}

// Node 0 stands for the master. A node that is unknown or not managed reads as offline, whatever
// its own state is.
std::uint8_t CNxCanopen::ReportedState(int nodeId) const
{
    if (nodeId == 0)
        return m_active ? m_masterState : std::uint8_t(nxcan::kOffline);
    const Link* l = Find(nodeId);
    return l && l->managed ? l->reported : std::uint8_t(nxcan::kOffline);
}

// Node 0 reaches the managed nodes only, while a single number also reaches a node that is not
// managed. A reset sent this way leaves a boot-up message, on which StepNmt configures the node
// again.
void CNxCanopen::SendNmt(int nodeId, nxcan::NmtCommand command)
{
    for (Link& l : m_links)
        if (nodeId == 0 ? l.managed : l.node->Id() == nodeId)
            l.node->Nmt(command);
}

std::uint32_t CNxCanopen::SdoRead(int nodeId, std::uint16_t index, std::uint8_t sub, std::uint64_t& value) const
{
    const CNxCanNode* n = Node(nodeId);
    // A node that does not exist answers like one that is off the bus.
    return n ? n->SdoRead(index, sub, value) : nxcan::kAbortTimeout;
}

std::uint32_t CNxCanopen::SdoWrite(int nodeId, std::uint16_t index, std::uint8_t sub, std::uint64_t value, int bytes)
{
    CNxCanNode* n = Node(nodeId);
    return n ? n->SdoWrite(index, sub, value, bytes) : nxcan::kAbortTimeout;
}

// The choice is noted in m_offline as well as in the node, so that it holds after the next
// configuration and gets into the saved state.
bool CNxCanopen::SetNodeOnline(int nodeId, bool online)
{
    CNxCanNode* n = Node(nodeId);
    if (!n)
        return false;
    if (online)
        m_offline.erase(nodeId);
    else
        m_offline.insert(nodeId);
    n->SetOnline(online);
    return true;
}

// The emergency goes both into the node's own list and to the diagnostic registers; an unknown or
// offline node sends none.
bool CNxCanopen::SendEmergency(int nodeId, const NxCanEmergency& e)
{
    CNxCanNode* n = Node(nodeId);
    if (!n || !n->Online())
        return false;
    n->SendEmergency(e);
    m_diag.Emergency(n->Id(), e);
    return true;
}

// Works through the whole start-up list in one call and sets the next phase: emStartNode, or
// emFailed when an abort ends the list.
void CNxCanopen::Configure(Link& link)
{
    // The older network's slaves have no start-up list.
    if (!link.slave) {
        link.phase = emStartNode;
        return;
    }
    const tagCanSlave& s = *link.slave;
    bool failed = false;
    // A slave marked for no initialisation goes straight to its start, without the identity check.
    if (!s.bNoInit) {
        int step = 0;
        for (const tagCanSdo& d : s.arrSdo) {
            // Counted before entries are skipped, so the reported place is the one in the full
            // list: with the second entry disabled, an abort in the third still reports 3.
            ++step;
            const int bits = StartupBits(d);
            if (!d.bEnable || !bits)
                continue;
            std::uint32_t abort = 0;
            const std::uint64_t value = d.ValueAt(s.byNodeId);
            if (IsIdentityEntry(d)) {
                // The identity is the node's own: it is read and compared, never written.
                std::uint64_t actual = 0;
                // An expected value of 0 accepts any identity and reads nothing.
                abort = value == 0 ? 0 : link.node->SdoRead(d.wIndex, d.bySubIndex, actual);
                if (abort == 0 && value != 0 && actual != value)
                    abort = nxcan::kAbortIdentity;
            } else {
                abort = link.node->SdoWrite(d.wIndex, d.bySubIndex, value, bits / 8);
            }
            if (abort == 0)
                continue;
            // A later abort replaces an earlier one, so with errors tolerated the last one stays
            // visible.
            m_configError = {s.byNodeId, step, abort};
            // Either flag, the slave's or the network's, is enough to go on after an abort.
            if (!s.bContinueOnSdoError && !m_network.m_bContinueOnSdoError) {
                failed = true;
                break;
            }
        }
    }
    link.phase = failed ? emFailed : emStartNode;
}

// Moves a node on by at most one phase per call. After the reset at RUN, one scan takes the
// boot-up message, the next sends the start-up list and a third starts the node.
void CNxCanopen::StepNmt(Link& link, std::uint32_t elapsedUs)
{
    CNxCanNode& n = *link.node;
    // A boot-up message from a node the master had brought up (or given up) brings it up again.
    if (link.phase != emWaitBootUp && link.phase != emIdle && n.TakeBootUp()) {
        link.phase = emConfigure;
        link.silentUs = 0;
        link.reported = nxcan::kPreOperational;
        return;
    }
    switch (link.phase) {
    case emIdle: break;
    case emWaitBootUp:
        if (n.TakeBootUp()) {
            link.phase = emConfigure;
            link.silentUs = 0;
            link.reported = nxcan::kPreOperational;
        } else {
            link.silentUs += elapsedUs;
            // Only the report changes here. The phase stays emWaitBootUp, so a node that boots
            // late is still brought up.
            if (link.silentUs >= std::uint32_t(m_network.m_wSdoTimeout) * 1000u)
                link.reported = nxcan::kOffline;
        }
        break;
    case emConfigure: Configure(link); break;
    case emStartNode:
        n.Nmt(nxcan::kNmtStart);
        link.phase = emRunning;
        link.reported = n.State();
        break;
    case emRunning:
    case emFailed:
        if (n.Online()) {
            link.silentUs = 0;
            link.reported = n.State();
        } else if (link.monitorUs != 0 && (link.silentUs += elapsedUs) >= link.monitorUs) {
            link.reported = nxcan::kOffline;
            // Back to waiting, so that the node's next boot-up message starts a full
            // configuration.
            link.phase = emWaitBootUp;
        }
        break;
    }
}

// Bit 31 of a PDO's COB-ID marks it as not valid. The object is read at each exchange, so an SDO
// write to it switches the PDO on or off at once. A PDO without that object counts as valid.
bool CNxCanopen::PdoValid(const CNxCanNode& node, const Exchange& e)
{
    return e.cobId < 0 || !(node.Value(e.cobId) & 0x80000000u);
}

// Runs ahead of the program: first the master's phases, then inputs from the nodes into D, then
// the state and diagnostic registers. The change between RUN and STOP is found by comparison with
// m_wasRunning.
void CNxCanopen::Before(CNxMemory& mem, bool running, std::uint32_t elapsedUs)
{
    if (!m_active)
        return;
    if (running && !m_wasRunning) {
        // RUN: every node of the list is reset and brought up again.
        m_started = true;
        m_masterState = nxcan::kInitialising;
        for (Link& l : m_links)
            if (l.managed) {
                // Discards an older message, so that only the one caused by this reset counts. A
                // node off the bus ignores the reset and stays silent.
                l.node->TakeBootUp();
                l.node->Nmt(nxcan::kNmtResetCommunication);
                l.phase = emWaitBootUp;
                l.silentUs = 0;
                l.reported = nxcan::kInitialising;
            }
    } else if (!running && m_wasRunning) {
        // On the change to STOP the running nodes go to pre-operational but keep their phase, so
        // their monitoring goes on.
        m_masterState = nxcan::kPreOperational;
        for (Link& l : m_links)
            if (l.managed && l.phase == emRunning) {
                l.node->Nmt(nxcan::kNmtEnterPreOperational);
                if (l.node->Online())
                    l.reported = l.node->State();
            }
    } else if (m_started) {
        // The master counts as bringing up while a managed node is still on its way. Failed nodes
        // and those reported offline do not hold it back from operational.
        bool bringingUp = false;
        for (Link& l : m_links) {
            if (!l.managed)
                continue;
            // In STOP the master only watches the nodes it brought up.
            if (running || l.phase == emRunning || l.phase == emFailed)
                StepNmt(l, elapsedUs);
            bringingUp = bringingUp || l.phase == emConfigure || l.phase == emStartNode ||
                         (l.phase == emWaitBootUp && l.reported != nxcan::kOffline);
        }
        if (running)
            m_masterState = bringingUp ? nxcan::kPreOperational : nxcan::kOperational;
    }
    // Updated only after the comparisons above, which need the value of the previous scan.
    m_wasRunning = running;
    if (running) {
        const int size = mem.Size(CElemAddr::D);
        for (const Link& l : m_links) {
            // Process data flows only once the master has started the node and while the node
            // itself is operational; otherwise the registers keep their last values.
            if (l.phase != emRunning || !l.node->Online() || l.node->State() != nxcan::kOperational)
                continue;
            for (const Exchange& e : l.transmit) {
                // A double word needs its second register inside the area too.
                if (e.reg + (e.part == Exchange::emDouble ? 1 : 0) >= size || !PdoValid(*l.node, e))
                    continue;
                const std::uint32_t v = std::uint32_t(l.node->Value(e.object));
                // Read anew for each entry, because two 8-bit objects can share a register and the
                // second must keep the first one's byte. With 0x1234 there, a low byte 0xAB gives
                // 0x12AB and a high byte 0xAB gives 0xAB34.
                const std::uint16_t w = mem.GetWord(CElemAddr::D, e.reg);
                switch (e.part) {
                case Exchange::emLow: mem.SetWord(CElemAddr::D, e.reg, std::uint16_t((w & 0xFF00) | (v & 0xFF))); break;
                case Exchange::emHigh: mem.SetWord(CElemAddr::D, e.reg, std::uint16_t((w & 0x00FF) | (v & 0xFF) << 8)); break;
                case Exchange::emWord: mem.SetWord(CElemAddr::D, e.reg, std::uint16_t(v)); break;
                case Exchange::emDouble:
                    // The low word goes into the lower register.
                    mem.SetWord(CElemAddr::D, e.reg, std::uint16_t(v));
                    mem.SetWord(CElemAddr::D, e.reg + 1, std::uint16_t(v >> 16));
                    break;
                }
            }
        }
    }
    // The older network has neither state registers nor diagnostic registers.
    if (m_older)
        return;
    // Before the first RUN the state registers are left alone.
    if (m_started && m_network.m_bNodeMonitoring)
        WriteStates(mem);
    // Served in STOP as well, so SDO requests and NMT commands work without a running program.
    m_diag.Serve(*this, mem, running, elapsedUs);
}

// Runs after the program, so the nodes get the values it has just computed. The conditions mirror
// those in Before.
void CNxCanopen::After(CNxMemory& mem, bool running)
{
    if (!m_active || !running)
        return;
    const int size = mem.Size(CElemAddr::D);
    for (Link& l : m_links) {
        if (l.phase != emRunning || !l.node->Online() || l.node->State() != nxcan::kOperational)
            continue;
        for (const Exchange& e : l.receive) {
            if (e.reg + (e.part == Exchange::emDouble ? 1 : 0) >= size || !PdoValid(*l.node, e))
                continue;
            const std::uint16_t w = mem.GetWord(CElemAddr::D, e.reg);
            switch (e.part) {
            // Put spreads a value to followers only when it changes, so writing the same register
            // every scan does not overwrite what was set on a follower.
            case Exchange::emLow: l.node->Put(e.object, w & 0xFF); break;
            case Exchange::emHigh: l.node->Put(e.object, w >> 8); break;
            case Exchange::emWord: l.node->Put(e.object, w); break;
            case Exchange::emDouble:
                // D100 = 0x5678 and D101 = 0x1234 give 0x12345678.
                l.node->Put(e.object, std::uint32_t(mem.GetWord(CElemAddr::D, e.reg + 1)) << 16 | w);
                break;
            }
        }
    }
}

// The master's state goes into the first register and node n's into the n-th after it: with a
// start of D400, node 5 is in D405. Registers of numbers without a managed node are not written.
void CNxCanopen::WriteStates(CNxMemory& mem) const
{
    const int start = m_network.m_wMonitorStart;
    const int size = mem.Size(CElemAddr::D);
    if (start < size)
        mem.SetWord(CElemAddr::D, start, m_masterState);
    for (const Link& l : m_links)
        if (l.managed && start + l.node->Id() < size)
            mem.SetWord(CElemAddr::D, start + l.node->Id(), l.reported);
}

void CNxCanopen::AddOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("canopen-offline"), QStringLiteral("CANopen nodes off the bus at start (node ids, 1,2,...)."),
                 QStringLiteral("nodes")});
}

// Returns 0 to go on and 2 after a bad value. The numbers only enter the set here; Configure
// applies them when it builds the nodes.
int CNxCanopen::Start(NxDeviceSetUp& setUp)
{
    const QString name = QStringLiteral("canopen-offline");
    if (!setUp.options.isSet(name))
        return 0;
    for (const QString& item : setUp.options.value(name).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = item.trimmed().toInt(&ok);
        if (!ok || id < 1 || id > canopen::kMaxNodeId) {
            setUp.say(QStringLiteral("bad --canopen-offline value: %1").arg(item));
            return 2;
        }
        m_offline.insert(id);
    }
    return 0;
}

void CNxCanopen::Configure(const NxDownload& download)
{
    // A part that does not read configures no bus, whichever generation it is for.
    tagCanopenPart part;
    const bool ours = m_canOnMain == kMasterPort || m_canOnMain == kOlderPort;
    // The order of the tests matters: the part is read only when there is a system block and the
    // port is one of the two kinds, and what was read is used only if reading succeeded.
    if (!download.sysBlock || !ours || !part.Read(download.sysBlock->m_canopen))
        Clear();
    else if (m_canOnMain == kMasterPort)
        Configure(part.network);
    else
        ConfigureOlder(part);
}

// False means the words are not a command of this device. A recognised command that fails still
// returns true, after a message.
bool CNxCanopen::HandleCommand(const QStringList& w, const NxSay& say)
{
    if (w.value(0) != QLatin1String("canopen") || w.size() < 2)
        return false;
    const QString& what = w[1];
    bool idOk = false;
    const int id = w.value(2).toInt(&idOk);
    bool done = false;
    if (what == QLatin1String("state") && w.size() == 2) {
        say(QStringLiteral("canopen master %1").arg(int(ReportedState(0))));
        for (const Link& l : m_links)
            say(QStringLiteral("canopen node %1 %2 %3")
                    .arg(int(l.node->Id()))
                    .arg(l.managed ? QString::number(l.reported) : QStringLiteral("-"))
                    .arg(l.node->Online() ? QString::number(int(l.node->State())) : QStringLiteral("offline")));
        return true;
    }
    if ((what == QLatin1String("offline") || what == QLatin1String("online")) && w.size() == 3) {
        if (!idOk)
            return false;
        done = SetNodeOnline(id, what == QLatin1String("online"));
    } else if (what == QLatin1String("set") && w.size() == 5 && idOk) {
        std::uint16_t index = 0;
        std::uint8_t sub = 0;
        std::uint64_t value = 0;
        CNxCanNode* n = Node(id);
        // Each step needs the one before it, so an unknown node or unreadable text ends as -1,
        // like a missing object.
        const int pos = n && ParseObject(w[3], index, sub) && ParseValue64(w[4], value) ? n->Find(index, sub) : -1;
        // Put makes no access check, so read-only objects can be set too, as the node itself would
        // change them.
        if (pos >= 0)
            n->Put(pos, value);
        done = pos >= 0;
    } else if (what == QLatin1String("get") && w.size() == 4 && idOk) {
        std::uint16_t index = 0;
        std::uint8_t sub = 0;
        const CNxCanNode* n = Node(id);
        const int pos = n && ParseObject(w[3], index, sub) ? n->Find(index, sub) : -1;
        // The index and sub-index are printed in hexadecimal, the value in decimal.
        if (pos >= 0)
            say(QStringLiteral("canopen %1 %2:%3 %4")
                    .arg(id)
                    .arg(index, 4, 16, QLatin1Char('0'))
                    .arg(int(sub), 2, 16, QLatin1Char('0'))
                    .arg(n->Value(pos)));
        done = pos >= 0;
    } else if (what == QLatin1String("emcy") || what == QLatin1String("load") || what == QLatin1String("sdo-delay")) {
        done = HandleDiagCommand(w);
    } else {
        return false;
    }
    if (!done)
        say(QStringLiteral("bad canopen command: %1").arg(w.join(u' ')));
    return true;
}

bool CNxCanopen::HandleDiagCommand(const QStringList& w)
{
    const QString& what = w[1];
    std::uint32_t v = 0;
    if (what == QLatin1String("load") && w.size() == 3) {
        if (w[2] == QLatin1String("auto")) {
            // A negative override hands the register back to the computed load.
            m_diag.SetLoadOverride(-1);
            return true;
        }
        // "-1" is read as 0xFFFFFFFF and therefore fails the upper limit; only "auto" removes the
        // override.
        if (!ParseValue(w[2], v) || v > 100)
            return false;
        m_diag.SetLoadOverride(int(v));
        return true;
    }
    if (what == QLatin1String("sdo-delay") && w.size() == 3) {
        // An hour at most: a transfer longer than that is no test of anything.
        if (!ParseValue(w[2], v) || v > 3600u * 1000u)
            return false;
        m_diag.SetSdoDelayMs(v);
        return true;
    }
    // emcy <node> <code> <error register> [bytes...]
    if (w.size() < 5 || w.size() > 10)
        return false;
    bool idOk = false;
    const int id = w[2].toInt(&idOk);
    NxCanEmergency e;
    if (!idOk || !ParseValue(w[3], v) || v > 0xFFFF)
        return false;
    e.code = std::uint16_t(v);
    if (!ParseValue(w[4], v) || v > 0xFF)
        return false;
    e.reg = std::uint8_t(v);
    for (int k = 5; k < w.size(); ++k) {
        if (!ParseValue(w[k], v) || v > 0xFF)
            return false;
        e.data[size_t(k - 5)] = std::uint8_t(v);
    }
    return SendEmergency(id, e);
}

// Writes the version, low byte first, then the number of offline nodes and one byte for each.
// Nodes 2 and 5 give the bytes 1, 0, 2, 2, 5.
void CNxCanopen::SaveState(NxStoredState& state) const
{
    QByteArray part;
    part.append(char(kCanStateVersion & 0xFF)).append(char(kCanStateVersion >> 8)).append(char(m_offline.size()));
    for (int id : m_offline)
        part.append(char(id));
    state.devices[CommandPrefix()] = part;
}

// Replaces only the offline set. Nodes already built are not switched here; the set counts when
// Configure builds them.
void CNxCanopen::RestoreState(const NxStoredState& state)
{
    const auto it = state.devices.find(CommandPrefix());
    if (it == state.devices.end())
        return;
    const QByteArray& part = it->second;
    // A part of another version or a damaged one leaves every node on the bus.
    if (part.size() < 3 || (std::uint8_t(part[0]) | std::uint8_t(part[1]) << 8) != kCanStateVersion ||
        part.size() != 3 + std::uint8_t(part[2]))
        return;
    // Collected apart and moved over at the end, so that one number out of range leaves m_offline
    // as it was.
    std::set<int> offline;
    for (int k = 3; k < part.size(); ++k) {
        const int id = std::uint8_t(part[k]);
        if (id < 1 || id > canopen::kMaxNodeId)
            return;
        offline.insert(id);
    }
    m_offline = std::move(offline);
}
