#pragma once
// The controller's Modbus slave roles off its thread: one loop of non-blocking descriptors
// serves the Modbus TCP clients and the serial ports set to Modbus slave. Requests that pass
// the checks of their own are answered on the loop's thread when Local can (reads from a copy
// of the memory), or else handed to the controller (Submit), which answers them between scans
// (Deliver); every other request is answered at once with its exception. Each client has
// one request with the controller at a time, a cap on answers it has not read, a time-out for
// a request it leaves half sent and an idle time-out; a client that breaks them is dropped and
// named. Stopping never waits on a peer.
#include "sim/devices/modbus/nxmodbusframe.h"
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct NxModbusServerLimits {
    int maxClients = 16;
    int idleMs = 60000;                   // a TCP client that sends nothing so long is closed
    int partialMs = 3000;                 // a request left half sent so long drops its client
    std::size_t tcpOutputCap = 64 * 1024;  // answers a TCP client has not read
    std::size_t rtuOutputCap = 4 * 1024;   // answers nobody reads from a serial port
    int serveBudget = 8;                  // requests of one client taken in one turn of the loop
    int idleGraceMs = 2000;               // a client silent so long gives its place to a newcomer
};

class CNxModbusServer {
public:
    // A request for the controller: the client it came from and its PDU.
    using Submit = std::function<void(std::uint64_t client, nxmodbus::Bytes pdu)>;
    // The answer to a request without the controller, on the loop's thread; false when only
    // the controller can give it.
    using Local = std::function<bool(const nxmodbus::Bytes& pdu, nxmodbus::Bytes& answer)>;
    using Say = std::function<void(const QString&)>;
    CNxModbusServer(NxModbusServerLimits limits, Submit submit, Local local, Say say);
    ~CNxModbusServer();
    CNxModbusServer(const CNxModbusServer&) = delete;
    CNxModbusServer& operator=(const CNxModbusServer&) = delete;

    // Before Start: a listening socket (not owned), a serial port (its line end, not owned, and
    // the far end the server flushes when nobody reads it).
    void AddTcp(int listenFd);
    void AddRtu(int port, int fd, int farFd, int station, int baud, char parity, int stopBits);
    void Start();
    // Ends the loop (it never blocks, so this returns at once); the clients are closed.
    void Stop();
    // The controller's answer to a submitted request (any thread).
    void Deliver(std::uint64_t client, nxmodbus::Bytes pdu);

    int Clients() const { return m_clientCount.load(); }
    std::uint64_t Answered() const { return m_answered.load(); }

private:
    struct Conn;
    void Run();
    void Wake();
    bool Accept();
    // At the cap of clients: the client whose place a newcomer takes (the oldest that breaks the
    // rules, else the oldest not yet served, else the one silent longest past the grace), with
    // why; null when every client follows the rules.
    Conn* PlaceForNewcomer(std::int64_t now, QString& why);
    void ReadTcp(Conn& c, std::int64_t now);
    void ReadRtu(Conn& c, std::int64_t now);
    void Serve(Conn& c, std::int64_t now);
    void Queue(Conn& c, const nxmodbus::Bytes& pdu, std::int64_t now);
    void Flush(Conn& c, std::int64_t now);
    void Drop(Conn& c, const QString& why);
    void TakeAnswers(std::int64_t now);

    NxModbusServerLimits m_limits;
    Submit m_submit;
    Local m_local;
    Say m_say;
    int m_listenFd = -1;
    std::vector<std::unique_ptr<Conn>> m_conns;
    std::uint64_t m_nextId = 1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_clientCount{0};
    std::atomic<std::uint64_t> m_answered{0};
    std::mutex m_mutex;  // the answers below
    std::vector<std::pair<std::uint64_t, nxmodbus::Bytes>> m_answers;
};

// Microseconds of a monotonic clock.
std::int64_t g_NxModbusNowUs();
