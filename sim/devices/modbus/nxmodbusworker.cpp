#include "sim/devices/modbus/nxmodbusworker.h"
#include "sim/controller/nxcontroller.h"
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

// ---- the thread ---------------------------------------------------------------------------------

CNxModbusWorker::CNxModbusWorker(CNxController& controller, CNxModbus::Counters& stats)
    : m_ctl(controller), m_stats(stats), m_context(std::make_unique<QObject>())
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
}

CNxModbusWorker::~CNxModbusWorker()
{
    Stop();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void CNxModbusWorker::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void CNxModbusWorker::Stop()
{
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 'q';
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    {
        std::lock_guard lock(m_pauseMutex);
        m_pauseCv.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    // A call the thread gave up waiting for must never run: it goes with its context.
    m_context.reset();
}

bool CNxModbusWorker::OnController(const std::function<void(CNxController&)>& fn)
{
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    CNxController* ctl = &m_ctl;
    const std::function<void(CNxController&)>* call = &fn;
    QMetaObject::invokeMethod(
        m_context.get(),
        [done, ctl, call] {
            (*call)(*ctl);
            std::lock_guard lock(done->mutex);
            done->done = true;
            done->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(done->mutex);
    while (!done->done) {
        if (m_stop)
            return false;
        done->cv.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

void CNxModbusWorker::Pause(int ms)
{
    std::unique_lock lock(m_pauseMutex);
    m_pauseCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

namespace {
// The function code and start address of a request (behind the header of its framing).
void RequestTarget(modbus_t* ctx, const std::uint8_t* req, int& function, int& address)
{
    const int at = modbus_get_header_length(ctx);
    function = req[at];
    address = (req[at + 1] << 8) | req[at + 2];
}

// Waits until one of the descriptors can be read or the timeout passed; false on a failure.
bool WaitReadable(const std::vector<int>& fds, fd_set& ready, int timeoutMs)
{
    FD_ZERO(&ready);
    int top = -1;
    for (int fd : fds)
        if (fd >= 0 && fd < FD_SETSIZE) {
            FD_SET(fd, &ready);
            top = std::max(top, fd);
        }
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int n = ::select(top + 1, &ready, nullptr, nullptr, &tv);
    if (n < 0)
        FD_ZERO(&ready);
    return n >= 0 || errno == EINTR;
}
}  // namespace

// ---- Modbus TCP slave ------------------------------------------------------------------------------

CNxModbusTcpSlave::CNxModbusTcpSlave(CNxController& controller, CNxModbus::Counters& stats, int listenFd)
    : CNxModbusWorker(controller, stats), m_listenFd(listenFd)
{}

CNxModbusTcpSlave::~CNxModbusTcpSlave()
{
    Stop();
}

void CNxModbusTcpSlave::Run()
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", 0);
    if (!ctx)
        return;
    std::vector<int> clients;
    std::uint8_t req[MODBUS_TCP_MAX_ADU_LENGTH];
    auto drop = [&](int fd) {
        ::close(fd);
        clients.erase(std::find(clients.begin(), clients.end(), fd));
    };
    while (!Stopping()) {
        std::vector<int> fds = clients;
        fds.push_back(m_listenFd);
        fds.push_back(WakeFd());
        fd_set ready;
        if (!WaitReadable(fds, ready, 500))
            break;
        if (Stopping())
            break;
        if (FD_ISSET(m_listenFd, &ready)) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0 && (int(clients.size()) >= kMaxClients || fd >= FD_SETSIZE)) {
                ::close(fd);
            } else if (fd >= 0) {
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                clients.push_back(fd);
            }
        }
        for (int fd : std::vector<int>(clients)) {
            if (!FD_ISSET(fd, &ready))
                continue;
            modbus_set_socket(ctx, fd);
            const int rc = modbus_receive(ctx, req);
            if (rc <= 0) {
                // The peer went or sent what is not a Modbus TCP frame.
                drop(fd);
                continue;
            }
            int function = 0, address = 0;
            RequestTarget(ctx, req, function, address);
            const bool answered = OnController([&](CNxController& c) {
                modbus_mapping_t map{};
                g_NxModbusMapping(c.Memory(), function, address, map);
                if (modbus_reply(ctx, req, rc, &map) < 0)
                    ::shutdown(fd, SHUT_RDWR);
            });
            if (!answered)
                break;
            ++m_stats.answered;
        }
    }
    for (int fd : clients)
        ::close(fd);
    modbus_free(ctx);
}

// ---- Modbus RTU slave ------------------------------------------------------------------------------

CNxModbusRtuSlave::CNxModbusRtuSlave(CNxController& controller, CNxModbus::Counters& stats, int fd, int station, int baud,
                                     char parity, int stopBits)
    : CNxModbusWorker(controller, stats), m_fd(fd), m_station(station), m_baud(baud), m_parity(parity), m_stopBits(stopBits)
{}

CNxModbusRtuSlave::~CNxModbusRtuSlave()
{
    Stop();
}

void CNxModbusRtuSlave::Run()
{
    // The line is the pseudo-terminal the hub opened: libmodbus frames on it without opening a device.
    modbus_t* ctx = modbus_new_rtu("/dev/null", m_baud, m_parity, 8, m_stopBits);
    if (!ctx)
        return;
    modbus_set_slave(ctx, m_station);
    modbus_set_socket(ctx, m_fd);
    std::uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!Stopping()) {
        fd_set ready;
        if (!WaitReadable({m_fd, WakeFd()}, ready, 500))
            break;
        if (Stopping())
            break;
        if (!FD_ISSET(m_fd, &ready))
            continue;
        const int rc = modbus_receive(ctx, req);
        if (rc < 0 && errno == EIO) {
            Pause(50);  // no peer has the line open
            continue;
        }
        if (rc <= 0)
            continue;  // another station's request, or noise on the line
        int function = 0, address = 0;
        RequestTarget(ctx, req, function, address);
        if (!OnController([&](CNxController& c) {
                modbus_mapping_t map{};
                g_NxModbusMapping(c.Memory(), function, address, map);
                modbus_reply(ctx, req, rc, &map);
            }))
            break;
        ++m_stats.answered;
    }
    modbus_free(ctx);  // the line stays open: it is the hub's
}
