#pragma once
// The masters of the Modbus roles (sim/devices/modbus/nxmodbus.h): a thread each that sends the
// requests of a link table. A master waits on its descriptors beside a wake-up pipe, so stopping
// it never waits on a slave; whatever touches the controller runs on the controller's thread
// through OnController, between scans.
#include "extlib/gorlen/sysblockinfo.h"
#include "sim/devices/modbus/nxmodbus.h"
#include <QObject>
#include <condition_variable>
#include <mutex>
#include <thread>


class CNxModbusWorker {
public:
    CNxModbusWorker(CNxController& controller, CNxModbus::Counters& stats);
    virtual ~CNxModbusWorker();
    CNxModbusWorker(const CNxModbusWorker&) = delete;
    CNxModbusWorker& operator=(const CNxModbusWorker&) = delete;
    void Start();
    // Ends the thread and waits for it (on the controller's thread). Every derived class calls
    // it in its destructor, before its members go.
    void Stop();
    virtual bool IsMaster() const { return false; }

protected:
    virtual void Run() = 0;
    // Runs fn on the controller's thread and waits until it ran; false when the worker is being
    // stopped (fn then never runs).
    bool OnController(const std::function<void(CNxController&)>& fn);
    bool Stopping() const { return m_stop.load(); }
    // Waits ms milliseconds or until the worker is stopped.
    void Pause(int ms);
    // Waits until fd is ready for events or the deadline (microseconds, g_NxModbusNowUs) passed;
    // false at the deadline, on an error or when the worker is being stopped.
    bool WaitFor(int fd, short events, std::int64_t deadlineUs);

    CNxController& m_ctl;
    CNxModbus::Counters& m_stats;

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<QObject> m_context;  // lives on the controller's thread; its events die with it
    int m_wake[2] = {-1, -1};
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseCv;
};

// How a master reaches its slaves: over TCP (a connection it opens and closes) or a serial
// line it does not own.
struct tagNxModbusLine {
    bool tcp = false;
    std::uint32_t host = 0;  // IPv4, TCP
    int port = 502;
    int fd = -1;               // the serial line
    std::int64_t charUs = 0;   // a character's time on the serial line
    int timeoutMs = 1000;
    int retries = 0;
};

// Sends the requests of a link table while the controller runs: cyclic entries on every pass,
// triggered ones when their M relay is set (the relay is reset once the request is done).
class CNxModbusMaster : public CNxModbusWorker {
public:
    static constexpr int kPassGapMs = 10;      // between two passes through the table
    static constexpr int kReconnectMs = 1000;  // after a line could not be opened or broke
    CNxModbusMaster(CNxController& controller, CNxModbus::Counters& stats, tagNxModbusLine line, const CModLinkArray& table);
    ~CNxModbusMaster() override;
    bool IsMaster() const override { return true; }

protected:
    void Run() override;

private:
    // How one request ended: answered, refused (an exception answer, or a request the
    // controller cannot take: no room for the data, a function it does not send), or with the
    // line failing (no answer in time, a broken connection, a garbled answer).
    enum Outcome { emDone, emRefused, emLineFailed };
    Outcome Transfer(const CMODLINKItem& item);
    // One request and its answer (an exception answer included) in rsp.
    Outcome Exchange(int station, const nxmodbus::Bytes& pdu, nxmodbus::Bytes& rsp);
    bool Connect();
    void Disconnect();
    bool SendAll(const nxmodbus::Bytes& bytes, std::int64_t deadlineUs);

    tagNxModbusLine m_line;
    std::vector<CMODLINKItem> m_items;
    int m_sock = -1;  // TCP
    unsigned m_transaction = 0;
};
