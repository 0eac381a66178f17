/*
 * Puts the controller's element memory behind Modbus RTU and TCP, both as a slave that peers query
 * and as a master that polls them. A slave request reaches the server's loop, which first tries
 * AnswerFromCopy and otherwise passes the request to Submit; Drain then answers the batch on the
 * controller's thread and hands the answers back to the server. The job list and the published
 * memory copy are what the two threads share, each under its own mutex, with the memory epoch
 * deciding whether the copy may still be used. Each Apply begins with StopAll, then rebuilds the
 * server and the masters from the system block and starts them last. The option functions at the
 * end open the descriptors beforehand, and these outlive the roles that use them.
 */
#include "sim/devices/modbus/nxmodbus.h"
#include "extlib/gorlen/sysblockports.h"
#include "extlib/tavrin/link.h"
#include "sim/controller/nxcontroller.h"
#include "sim/exec/nxdescription.h"
#include "sim/devices/modbus/nxmodbusworker.h"
#include <QCommandLineParser>
#include <QMetaObject>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <span>
#include <sys/socket.h>
#include <unistd.h>

namespace sp = sysblockports;

// ---- the address map ----------------------------------------------------------------------------

namespace {
// One run of Modbus addresses: element 0 of the area answers at `base`. Within a table the bases
// must rise, because Find takes the next entry's base as the end of the current one.
struct MapArea {
    int area;
    int base;
};
// Coils (functions 1, 5, 15), discrete inputs (2), holding registers (3, 6, 16, 22, 23) and
// input registers (4); docs/modbus.md lists them.
constexpr MapArea kCoils[] = {{CElemAddr::M, 0x0000}, {CElemAddr::S, 0x4000}, {CElemAddr::Y, 0x5000}};
constexpr MapArea kInputs[] = {{CElemAddr::X, 0x0000}, {CElemAddr::SM, 0x1000}};
constexpr MapArea kHolding[] = {{CElemAddr::D, 0x0000}, {CElemAddr::R, 0x8000}};
constexpr MapArea kInputRegs[] = {{CElemAddr::SD, 0x0000}};

// The reads answered from the copy of the memory, each with the areas its function reaches.
struct CopiedRead {
    // The position of an entry in kCopiedReads is also its bit number in m_copyWanted and
    // MemoryCopy::reads, so function 3, at index 2, is bit 4.
    int function;
    std::span<const MapArea> areas;
};
constexpr CopiedRead kCopiedReads[] = {{1, kCoils}, {2, kInputs}, {3, kHolding}, {4, kInputRegs}};

// Gives the index into kCopiedReads, or -1 for an empty request, a write or an unlisted function,
// which then has to go through the queue.
int CopiedReadOf(const nxmodbus::Bytes& pdu)
{
    for (std::size_t i = 0; i < std::size(kCopiedReads); ++i)
        if (!pdu.empty() && pdu[0] == kCopiedReads[i].function)
            return int(i);
    return -1;
}

// Function 23 reads as well as writes, and 22 changes a register through masks; both count as
// writes because they can change the memory and so make the copy out of date.
bool IsWriteFunction(const nxmodbus::Bytes& pdu)
{
    return !pdu.empty() && (pdu[0] == 5 || pdu[0] == 6 || pdu[0] == 15 || pdu[0] == 16 || pdu[0] == 22 || pdu[0] == 23);
}

// The area whose addresses hold `address`; its element count is cut where the next area or
// the address space begins.
template <size_t N> const MapArea* Find(const MapArea (&areas)[N], const CNxMemory& mem, int address, int& count)
{
    for (size_t i = 0; i < N; ++i) {
        // For the coils this ends M at 0x4000, S at 0x5000 and Y at 0x10000. An M area larger than
        // 0x4000 elements is therefore reachable only up to element 0x3FFF, and address 0x4005 is
        // element 5 of S.
        const int end = i + 1 < N ? areas[i + 1].base : 0x10000;
        count = std::min(mem.Size(areas[i].area), end - areas[i].base);
        if (address >= areas[i].base && address < areas[i].base + count)
            return &areas[i];
    }
    // Reached for an address in the gap behind a short area: if S had 1024 elements, 0x4400 to
    // 0x4FFF would match nothing. `count` then holds a leftover value, so callers use it only with
    // a non-null result.
    return nullptr;
}
}  // namespace

void g_NxModbusMapping(CNxMemory& mem, int function, int address, modbus_mapping_t& map)
{
    // Clearing everything first leaves every table with a count of zero, which is what an unknown
    // function or an unmapped address ends up with.
    map = modbus_mapping_t{};
    int count = 0;
    switch (function) {
    case 1:
    case 5:
    case 15:
        if (const MapArea* a = Find(kCoils, mem, address, count)) {
            // libmodbus subtracts the start from the requested address, so with base 0x4000 a
            // request for 0x4005 lands at index 5 of the table. The table is the live memory
            // itself and not a copy: a write through the map changes the element at once, and the
            // map must not be kept past a resize of the area.
            map.start_bits = a->base;
            map.nb_bits = count;
            map.tab_bits = mem.bits[a->area].data();
        }
        break;
    case 2:
        if (const MapArea* a = Find(kInputs, mem, address, count)) {
            map.start_input_bits = a->base;
            map.nb_input_bits = count;
            map.tab_input_bits = mem.bits[a->area].data();
        }
        break;
    case 3:
    case 6:
    case 16:
    case 22:
    case 23:
        if (const MapArea* a = Find(kHolding, mem, address, count)) {
            map.start_registers = a->base;
            map.nb_registers = count;
            map.tab_registers = mem.words[a->area].data();
        }
        break;
    case 4:
        if (const MapArea* a = Find(kInputRegs, mem, address, count)) {
            map.start_input_registers = a->base;
            map.nb_input_registers = count;
            map.tab_input_registers = mem.words[a->area].data();
        }
        break;
    default: break;
    }
}

// ---- the hub ----------------------------------------------------------------------------------

// The areas of the copied reads as they were when the controller's thread took them, and the
// memory epoch they belong to.
struct CNxModbus::MemoryCopy {
    // These fields are filled only while nobody else holds the copy. Once it is published in
    // m_copy they are read without a lock, so they must not be changed until the copy has come
    // back as the sole reference.
    std::uint64_t epoch = 0;
    unsigned reads = 0;  // bits of kCopiedReads
    CNxMemory memory;    // the areas of those reads; the others are empty
};

CNxModbus::CNxModbus(CNxController* controller, QObject* parent) : QObject(parent), m_ctl(controller) {}

CNxModbus::~CNxModbus()
{
    // Has to come before the descriptors are closed, since the server and the masters work on
    // them. With a fixed address it may also leave a newly bound socket in m_listenFd, which the
    // next lines close.
    StopAll();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    for (const Pty& p : m_ptys)
        for (int fd : {p.master, p.slaveKeep})
            if (fd >= 0)
                ::close(fd);
}

void CNxModbus::Say(const QString& line) const
{
    if (m_say)
        m_say(line);
}

// Replaces m_listenFd with a new socket on m_tcpAddress and m_tcpPort. On failure the descriptor
// is -1 and `error`, if given, holds the system's reason.
bool CNxModbus::BindTcp(bool listen, QString* error)
{
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listening = false;
    m_listenFd =
        ::socket(m_tcpAddress.protocol() == QAbstractSocket::IPv6Protocol ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // StopAll and Apply bind the same port again and again; without this option, connections of
    // the previous listener that are still winding down could make the bind fail.
    const int one = 1;
    bool ok = m_listenFd >= 0 && ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (ok && m_tcpAddress.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(m_tcpPort);
        const Q_IPV6ADDR ip = m_tcpAddress.toIPv6Address();
        // Qt gives the IPv6 address as 16 bytes already in network order, so they are copied as
        // they are. The IPv4 address below comes as a number in host order and needs htonl.
        std::memcpy(&a6->sin6_addr, &ip, sizeof ip);
        len = sizeof *a6;
    } else if (ok) {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(m_tcpPort);
        a4->sin_addr.s_addr = htonl(m_tcpAddress.toIPv4Address());
        len = sizeof *a4;
    }
    ok = ok && ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && (!listen || ::listen(m_listenFd, 16) == 0);
    if (ok) {
        // Reads back the port really bound. After a request for port 0 this stores the port the
        // system picked, so a later rebind keeps the number already told to the operator.
        socklen_t got = sizeof addr;
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &got);
        m_tcpPort = ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                                     : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
        m_listening = listen;
        return true;
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    // Closed only after the message was built, because close may itself change errno.
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    return false;
}

bool CNxModbus::SetTcpAddress(const QHostAddress& address, quint16 port, QString* error)
{
    // From here on Apply ignores the port of the system block, and StopAll goes back to a bound
    // socket that does not listen instead of giving the port up.
    m_fixedTcp = true;
    m_tcpAddress = address;
    m_tcpPort = port;
    // Bound but not listening: connections are refused until the controller is a slave.
    return BindTcp(false, error);
}

bool CNxModbus::OpenPortPty(int port, QString* path, QString* error)
{
    if (port != 1 && port != 2)
        return false;
    int master = -1, slave = -1;
    if (!g_OpenPtyLine(19200, master, slave, *path)) {
        if (error)
            *error = QStringLiteral("cannot open a pseudo-terminal for COM%1").arg(port);
        return false;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // Indexed by the port number itself, so entry 0 stays unused with both ends at -1.
    m_ptys[size_t(port)] = {master, slave};
    return true;
}

void CNxModbus::StopAll()
{
    // Neither the loop nor a master waits on a peer: both end at once.
    for (auto& w : m_workers)
        w->Stop();
    // The workers are destroyed only after all of them were told to stop. They go before the rest
    // because they use the counters and the serial descriptors of this object.
    m_workers.clear();
    if (m_server)
        m_server->Stop();
    m_server.reset();
    m_serverTcp = false;
    {
        // The server is gone by now, so no new request can slip in behind the clearing.
        // m_drainPosted is left alone: a drain already posted still arrives, finds no work and
        // resets it.
        std::lock_guard lock(m_jobMutex);
        m_jobs.clear();
    }
    // Forgets which functions peers read, so the next set of roles copies only what its own peers
    // ask for.
    m_copyWanted = 0;
    {
        std::lock_guard lock(m_copyMutex);
        m_copy.reset();
    }
    m_spareCopy.reset();
    if (m_listening) {
        if (m_fixedTcp) {
            BindTcp(false, nullptr);  // back to refusing connections
        } else {
            ::close(m_listenFd);
            m_listenFd = -1;
            m_listening = false;
        }
    }
}

bool CNxModbus::IsTcpSlaveRunning() const
{
    return m_server && m_serverTcp;
}

void CNxModbus::Submit(std::uint64_t client, nxmodbus::Bytes pdu)
{
    // Runs on the server's loop. The flag makes one posted drain serve a whole batch: if three
    // requests arrive before the controller's thread gets to them, only the first posts. The post
    // itself is made outside the lock.
    bool post = false;
    {
        std::lock_guard lock(m_jobMutex);
        m_jobs.emplace_back(client, std::move(pdu));
        post = !m_drainPosted;
        m_drainPosted = true;
    }
    // Answered as soon as the controller is between two scans (and at the latest before the
    // next scan).
    if (post)
        QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
}

// Runs both from the posted call and from BeforeScan, whichever comes first; the later one usually
// finds an empty list and returns.
void CNxModbus::Drain()
{
    std::vector<std::pair<std::uint64_t, nxmodbus::Bytes>> jobs;
    {
        // Swapping the list out keeps the lock short, so the loop can queue further requests while
        // these are answered. Clearing the flag under the same lock means that a request added
        // afterwards posts a new drain.
        std::lock_guard lock(m_jobMutex);
        jobs.swap(m_jobs);
        m_drainPosted = false;
    }
    // At most one request a client, so the batch is as small as the number of clients.
    if (!m_server || jobs.empty())
        return;
    bool wrote = false;
    for (auto& [client, pdu] : jobs) {
        ++m_stats.answered;
        // Must be looked at before the next line, which overwrites the request with its answer. A
        // write that is refused counts too; that merely moves the epoch without need.
        wrote = wrote || IsWriteFunction(pdu);
        pdu = nxmodbus::Answer(m_ctl->Memory(), pdu.data(), pdu.size());
    }
    if (wrote)
        m_ctl->TouchMemory();
    // Renewed before the answers leave, so that a client's read after its own write (or after
    // a read that found the copy out of date) finds the copy as new as the memory.
    RenewCopy();
    for (auto& [client, answer] : jobs)
        m_server->Deliver(client, std::move(answer));
}

// Runs on the server's loop and never waits for the controller's thread to finish a turn. A false
// result sends the request to the queue.
bool CNxModbus::AnswerFromCopy(const nxmodbus::Bytes& pdu, nxmodbus::Bytes& answer)
{
    const int read = CopiedReadOf(pdu);
    if (read < 0)
        return false;
    const unsigned bit = 1u << read;
    // Noted even if this read cannot be served yet: the queued request makes Drain call RenewCopy,
    // which then includes these areas for the reads that follow. Testing before setting spares an
    // atomic write on each repeated read.
    if (!(m_copyWanted.load() & bit))
        m_copyWanted.fetch_or(bit);
    if (!m_copyRead.load(std::memory_order_relaxed))
        m_copyRead = true;
    // Holding a reference of its own lets this thread read the copy after the lock is released,
    // even if the controller's thread publishes a newer one meanwhile.
    std::shared_ptr<MemoryCopy> copy;
    {
        std::lock_guard lock(m_copyMutex);
        copy = m_copy;
    }
    // The epoch is read after the copy was taken: a turn that changed the memory since the copy
    // was made has moved it on already.
    if (!copy || !(copy->reads & bit) || copy->epoch != m_ctl->MemoryEpoch())
        return false;
    answer = nxmodbus::Answer(copy->memory, pdu.data(), pdu.size());
    ++m_stats.answered;
    ++m_stats.fromCopy;
    return true;
}

void CNxModbus::TurnEnded()
{
    // While peers read, every turn ends with a new copy, so that they never wait for the
    // controller's thread; once they stop, the copy goes (the next read renews it).
    if (m_copyRead.exchange(false)) {
        RenewCopy();
        return;
    }
    // The pointer is moved out under the lock, but a copy that is not kept as the spare is freed
    // after it, so the loop does not wait for the release of a large block.
    std::shared_ptr<MemoryCopy> gone;
    {
        std::lock_guard lock(m_copyMutex);
        gone.swap(m_copy);
    }
    if (gone && !m_spareCopy)
        m_spareCopy = std::move(gone);
}

void CNxModbus::RenewCopy()
{
    // The wanted set only grows until StopAll, so a reused copy has each of its earlier areas
    // overwritten here and holds no stale one.
    const unsigned wanted = m_copyWanted.load();
    if (!wanted)
        return;
    // The copy before the last one is reused once the loop holds it no more; nothing can take it
    // again after it was swapped out, so a count of one stays one.
    std::shared_ptr<MemoryCopy> next = std::move(m_spareCopy);
    if (next && next.use_count() == 1)
        std::atomic_thread_fence(std::memory_order_acquire);  // the loop's last reads of it are done
    else
        next = std::make_shared<MemoryCopy>();
    const CNxMemory& mem = m_ctl->Memory();
    for (std::size_t i = 0; i < std::size(kCopiedReads); ++i) {
        if (!(wanted & (1u << i)))
            continue;
        for (const MapArea& a : kCopiedReads[i].areas) {
            if (mem.IsBitArea(a.area))
                next->memory.bits[a.area] = mem.bits[a.area];
            else
                next->memory.words[a.area] = mem.words[a.area];
        }
    }
    // Uses the set read at the start, not the current one: a function asked for since then has not
    // been copied and must not be marked as present.
    next->reads = wanted;
    next->epoch = m_ctl->MemoryEpoch();
    {
        std::lock_guard lock(m_copyMutex);
        // After the swap `next` is the previous copy. It becomes the spare even if the loop still
        // reads it; the use count at the next renewal decides whether it can be written again.
        m_copy.swap(next);
    }
    m_spareCopy = std::move(next);
}

int CNxModbus::MasterCount() const
{
    return int(std::count_if(m_workers.begin(), m_workers.end(), [](const auto& w) { return w->IsMaster(); }));
}

void CNxModbus::Apply()
{
    tagSysBlockInfo info;
    if (!CNxController::ReadSysBlock(m_ctl->StoredFile(CNxController::kSlotSysBlock), info)) {
        StopAll();
        return;
    }
    Apply(info);
}

void CNxModbus::Apply(const tagSysBlockInfo& info)
{
    // The old roles must be gone first, because the new ones take over the same pseudo-terminals
    // and the same listening port.
    StopAll();
    // Serial ports.
    for (int port = 1; port <= 2; ++port) {
        const Pty& pty = m_ptys[size_t(port)];
        // A port without a pseudo-terminal is passed over in silence, even if the system block
        // gives it a Modbus role.
        if (pty.master < 0 || sp::GetProtocol(info, port) != emPortModbus)
            continue;
        tagPortParam block = sp::GetBlock(info, port, emPortModbus);
        if (!block.IsModbusValid()) {
            // Never configured: the Modbus dialog's defaults (slave 1, 19200 baud, even parity).
            block.SetFormat(0x21);
            block.SetFlags(tagPortParam::nModbusMark);
            block.SetWord(tagPortParam::nStation, 1);
        }
        if (block.IsModbusAscii()) {
            Say(QStringLiteral("COM%1: Modbus ASCII is not simulated").arg(port));
            continue;
        }
        const tagSerialFormat fmt = tagSerialFormat::FromByte(block.Format());
        const char parity = fmt.parity == tagSerialFormat::emParityOdd    ? 'O'
                            : fmt.parity == tagSerialFormat::emParityEven ? 'E'
                                                                          : 'N';
        const int stop = fmt.twoStopBits ? 2 : 1;
        if (!block.IsModbusMaster()) {
            Server().AddRtu(port, pty.master, pty.slaveKeep, block.GetWord(tagPortParam::nStation), fmt.BaudRate(), parity, stop);
            continue;
        }
        tagNxModbusLine line;
        line.fd = pty.master;
        line.charUs = nxmodbus::CharUs(fmt.BaudRate(), nxmodbus::CharBits(parity, stop));
        const int timeout = block.GetWord(tagPortParam::nMasterTimeout);
        // A time-out below 50 ms, including an unset 0, becomes one second: 49 gives 1000, while
        // 50 is kept.
        line.timeoutMs = timeout >= 50 ? timeout : 1000;
        line.retries = std::min<int>(block.GetWord(tagPortParam::nRetries), 100);
        const int table = port == 1 ? tagSysBlockInfo::emLinkCom1 : tagSysBlockInfo::emLinkCom2;
        m_workers.push_back(
            std::make_unique<CNxModbusMaster>(*m_ctl, m_stats, std::move(line), info.m_linkTables[size_t(table)]));
    }
    // Ethernet, on a model that has the port.
    if (!HasEthernet()) {
        // No Ethernet port: no Modbus TCP role, whatever the block holds.
    } else if (sp::GetModbusTcpRole(info) == sp::emTcpSlave) {
        QString error;
        if (!m_fixedTcp) {
            m_tcpAddress = QHostAddress::LocalHost;
            const std::uint16_t port = sp::GetModbusTcpPort(info);
            m_tcpPort = port ? port : sp::nDefaultModbusTcpPort;
        }
        // A fixed address is bound already and only has to start listening. Otherwise, or if an
        // earlier return to the bound state failed, the socket is made anew.
        const bool ready = m_fixedTcp && m_listenFd >= 0 ? ::listen(m_listenFd, 16) == 0 : BindTcp(true, &error);
        if (ready) {
            m_listening = true;
            if (!m_fixedTcp)
                Say(QStringLiteral("listening modbus-tcp %1:%2").arg(m_tcpAddress.toString()).arg(m_tcpPort));
            Server().AddTcp(m_listenFd);
            m_serverTcp = true;
        } else {
            Say(QStringLiteral("cannot serve Modbus TCP on %1:%2: %3").arg(m_tcpAddress.toString()).arg(m_tcpPort).arg(error));
        }
    } else {
        // Reached for any role other than slave, so each entry decides for itself: it must be
        // enabled and have at least one link. Entry k uses the link table at emLinkTcp0 + k.
        for (int k = 0; k < sp::nTcpSlaveCount; ++k) {
            const CModLinkArray& table = info.m_linkTables[size_t(tagSysBlockInfo::emLinkTcp0 + k)];
            if (!sp::IsTcpSlaveEnabled(info, k) || table.GetSize() == 0)
                continue;
            const auto a = sp::GetTcpSlaveAddress(info, k);
            const QHostAddress host(QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]));
            // Without this test a downloaded project could make the simulator send requests to
            // real devices on the network.
            if (!host.isLoopback() && !m_allowRemote) {
                Say(QStringLiteral("Modbus TCP slave %1 at %2 is not on this machine: not polled (--allow-remote polls it)")
                        .arg(k + 1)
                        .arg(sp::AddressText(a)));
                continue;
            }
            tagNxModbusLine line;
            line.tcp = true;
            line.host = host.toIPv4Address();
            line.port = sp::GetTcpSlavePort(info, k);
            m_workers.push_back(std::make_unique<CNxModbusMaster>(*m_ctl, m_stats, std::move(line), table));
        }
    }
    // Started after all ports were added. The server exists only if one of the branches above
    // called Server(), so without a slave role no loop runs.
    if (m_server)
        m_server->Start();
    for (auto& w : m_workers)
        w->Start();
}

// Makes the server on first use. It receives m_limits at that moment, so changed limits take
// effect with the next Apply, after StopAll has dropped the old server. The callbacks capture this
// object, which is why the server has to be stopped before the object goes.
CNxModbusServer& CNxModbus::Server()
{
    if (!m_server)
        m_server = std::make_unique<CNxModbusServer>(
            m_limits, [this](std::uint64_t client, nxmodbus::Bytes pdu) { Submit(client, std::move(pdu)); },
            [this](const nxmodbus::Bytes& pdu, nxmodbus::Bytes& answer) { return AnswerFromCopy(pdu, answer); },
            [this](const QString& line) {
                // Said on the controller's thread, like every other line.
                QMetaObject::invokeMethod(this, [this, line] { Say(line); }, Qt::QueuedConnection);
            });
    return *m_server;
}

// ---- options ----------------------------------------------------------------------------------

void g_NxAddModbusOptions(QCommandLineParser& p)
{
    p.addOption(
        {QStringLiteral("modbus-tcp"),
         QStringLiteral("Serve Modbus TCP (when the system block makes the controller a Modbus TCP slave) on address:port "
                        "instead of the configured port (port 0: any free port)."),
         QStringLiteral("address:port")});
    p.addOption({QStringLiteral("com1-pty"), QStringLiteral("Open a pseudo-terminal as serial port COM1 (Modbus, free port).")});
    p.addOption({QStringLiteral("com2-pty"), QStringLiteral("Open a pseudo-terminal as serial port COM2.")});
    // The default given here shows in the help but is not applied: without the option
    // g_NxSetUpModbus keeps the value NxModbusServerLimits starts with. The two have to be changed
    // together, and the same goes for the partial time-out.
    p.addOption({QStringLiteral("modbus-idle-timeout"),
                 QStringLiteral("Close a Modbus TCP client that sends nothing for this many seconds (default 60)."),
                 QStringLiteral("seconds"), QStringLiteral("60")});
    p.addOption({QStringLiteral("modbus-partial-timeout"),
                 QStringLiteral("Close a Modbus TCP client that leaves a request half sent for this many seconds (default 3)."),
                 QStringLiteral("seconds"), QStringLiteral("3")});
}

// Works through the options in order and stops at the first bad one. Whatever was opened before
// that stays open until the hub is destroyed.
bool g_NxSetUpModbus(CNxModbus& modbus, const QCommandLineParser& p, const std::function<void(const QString&)>& say, bool ethernet)
{
    const bool remote = p.isSet(QStringLiteral("allow-remote"));
    modbus.SetAllowRemote(remote);
    NxModbusServerLimits limits;
    // Seconds of an option into ms, or false (said) for a value out of 0.1 s .. a day.
    const auto seconds = [&](const QString& option, int& ms) {
        if (!p.isSet(option))
            return true;
        bool ok = false;
        const double value = p.value(option).toDouble(&ok);
        if (!ok || !(value >= 0.1 && value <= 86400)) {
            say(QStringLiteral("bad --%1 value %2 (0.1 to 86400 s)").arg(option, p.value(option)));
            return false;
        }
        ms = int(value * 1000);
        return true;
    };
    if (!seconds(QStringLiteral("modbus-idle-timeout"), limits.idleMs) ||
        !seconds(QStringLiteral("modbus-partial-timeout"), limits.partialMs))
        return false;
    modbus.SetLimits(limits);
    if (ethernet && p.isSet(QStringLiteral("modbus-tcp"))) {
        const QString value = p.value(QStringLiteral("modbus-tcp"));
        // The last colon splits the value, so an IPv6 address keeps its own: "::1:502" gives "::1"
        // and 502. A value without a colon, or with nothing before it, is refused below.
        const int colon = value.lastIndexOf(u':');
        bool portOk = false;
        const QHostAddress addr(colon > 0 ? value.left(colon) : QString());
        const uint port = value.mid(colon + 1).toUInt(&portOk);
        if (colon <= 0 || addr.isNull() || !portOk || port > 65535) {
            say(QStringLiteral("bad --modbus-tcp value %1").arg(value));
            return false;
        }
        // Checked before the socket is made, so that no port is opened to the network unless
        // --allow-remote was given.
        if (!addr.isLoopback() && !remote) {
            say(QStringLiteral("refusing to serve Modbus TCP on %1 without --allow-remote").arg(addr.toString()));
            return false;
        }
        QString error;
        if (!modbus.SetTcpAddress(addr, quint16(port), &error)) {
            say(QStringLiteral("cannot serve Modbus TCP on %1: %2").arg(value, error));
            return false;
        }
        // Names the port from TcpPort() and not the one typed, since port 0 has been replaced by a
        // real one by now.
        say(QStringLiteral("listening modbus-tcp %1:%2").arg(addr.toString()).arg(modbus.TcpPort()));
    }
    for (int port = 1; port <= 2; ++port) {
        if (!p.isSet(QStringLiteral("com%1-pty").arg(port)))
            continue;
        QString path, error;
        if (!modbus.OpenPortPty(port, &path, &error)) {
            say(error);
            return false;
        }
        say(QStringLiteral("listening com%1 %2").arg(port).arg(path));
    }
    // Installed last; until here the messages go straight to `say`.
    modbus.SetReporter(say);
    return true;
}

void CNxModbus::AddOptions(QCommandLineParser& p)
{
    g_NxAddModbusOptions(p);
}

bool CNxModbus::HasEthernet() const
{
    // A hub without a controller counts as having the port. So a false result implies that m_ctl
    // is set, which Start relies on when it names the model.
    return !m_ctl || g_NxModelHasEthernet(m_ctl->Model());
}

int CNxModbus::Start(NxDeviceSetUp& setUp)
{
    // A model without an Ethernet port serves no Modbus TCP: no port is offered for it.
    if (!HasEthernet() && setUp.options.isSet(QStringLiteral("modbus-tcp")))
        setUp.say(QStringLiteral("modbus-tcp none: %1 has no Ethernet port").arg(QString::fromLatin1(m_ctl->Model().name)));
    // 0 when all options could be followed, 2 when one was refused, with the reason already said.
    return g_NxSetUpModbus(*this, setUp.options, setUp.say, HasEthernet()) ? 0 : 2;
}

void CNxModbus::Configure(const NxDownload& download)
{
    // A download without a system block ends the roles instead of leaving those of the previous
    // one running.
    if (download.sysBlock)
        Apply(*download.sysBlock);
    else
        StopAll();
}
