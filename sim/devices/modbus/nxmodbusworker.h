#pragma once
// The threads of the Modbus roles (sim/devices/modbus/nxmodbus.h): a slave that answers requests (over TCP or
// a serial line) and a master that sends the requests of a link table. A worker blocks in
// libmodbus on its own thread; whatever touches the controller runs on the controller's thread
// through OnController, between scans.
#include "extlib/gorlen/sysblockinfo.h"
#include "sim/devices/modbus/nxmodbus.h"
#include <QObject>
#include <condition_variable>
#include <mutex>
#include <thread>

typedef struct _modbus modbus_t;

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
    virtual bool IsTcpSlave() const { return false; }
    virtual bool IsMaster() const { return false; }

protected:
    virtual void Run() = 0;
    // Runs fn on the controller's thread and waits until it ran; false when the worker is being
    // stopped (fn then never runs).
    bool OnController(const std::function<void(CNxController&)>& fn);
    bool Stopping() const { return m_stop.load(); }
    // Waits ms milliseconds or until the worker is stopped.
    void Pause(int ms);
    // Readable once the worker is being stopped (for select()).
    int WakeFd() const { return m_wake[0]; }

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

// Answers Modbus TCP on a listening socket the hub owns; at most kMaxClients at once.
class CNxModbusTcpSlave : public CNxModbusWorker {
public:
    static constexpr int kMaxClients = 16;
    CNxModbusTcpSlave(CNxController& controller, CNxModbus::Counters& stats, int listenFd);
    ~CNxModbusTcpSlave() override;
    bool IsTcpSlave() const override { return true; }

protected:
    void Run() override;

private:
    int m_listenFd;
};

// Answers Modbus RTU on a serial line (the master end of a pseudo-terminal) as one station.
class CNxModbusRtuSlave : public CNxModbusWorker {
public:
    CNxModbusRtuSlave(CNxController& controller, CNxModbus::Counters& stats, int fd, int station, int baud, char parity,
                      int stopBits);
    ~CNxModbusRtuSlave() override;

protected:
    void Run() override;

private:
    int m_fd, m_station, m_baud;
    char m_parity;
    int m_stopBits;
};

// How a master reaches its slaves: over TCP (a connection it opens and closes) or a serial
// line it does not own.
struct tagNxModbusLine {
    std::function<modbus_t*()> open;  // null when the line cannot be opened now
    bool tcp = false;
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
    Outcome Transfer(modbus_t* ctx, const CMODLINKItem& item);

    tagNxModbusLine m_line;
    std::vector<CMODLINKItem> m_items;
};
