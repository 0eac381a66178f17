#pragma once
// A GPRS data terminal on a pseudo-terminal, for the environment's GPRS configuration tool:
// Modbus RTU slave 1 with the holding registers 4998-6268. A write of four registers at 4998 is
// the configuration password: the right one unlocks the configuration registers (5000-5119,
// 6000-6268) for writing, a wrong one is refused and stored nowhere. Every write function (6,
// 16, 22, 23) is refused while locked (exception 4) and outside the configuration registers
// (exception 2); registers 5240-5247 hold the versions and the card number and are read-only.
// The line is served without blocking: answers a peer leaves unread for a second are thrown
// away, so a stuck peer never holds the terminal or nxsim's end. Operators' commands (standard input, "gprs ..."): see
// HandleCommand.
#include "sim/devices/modbus/nxmodbusframe.h"
#include "sim/devices/nxdevice.h"
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QCommandLineParser;

class CNxGprsTerminal : public INxDevice {
public:
    CNxGprsTerminal();
    ~CNxGprsTerminal();
    CNxGprsTerminal(const CNxGprsTerminal&) = delete;
    CNxGprsTerminal& operator=(const CNxGprsTerminal&) = delete;

    void SetPassword(const QString& password) { m_password = password.left(8).toLatin1(); }
    void SetCard(const QString& card);
    // Opens the pseudo-terminal and starts answering; its path is what the tool opens.
    bool Open(QString* path, QString* error);
    void Close() override;

    // "gprs fail-packet N" (0: none), "gprs delay MS" (before each answer), "gprs hold-packet N"
    // (the answer to packet N waits for "gprs release"; 0: none), "gprs image",
    // "gprs requests", "gprs lock"; false for a
    // line that is not a terminal command. Answers go to say.
    bool HandleCommand(const QStringList& words, const NxSay& say) override;

    // The configuration image as the registers hold it (778 bytes).
    QByteArray Image() const;
    bool Unlocked() const { return m_unlocked; }

    // The device: --gprs-terminal (the terminal instead of the controller's default link) and
    // --gprs-password.
    static void AddOptions(QCommandLineParser& parser);
    QString CommandPrefix() const override { return QStringLiteral("gprs"); }
    int Prepare(NxDeviceSetUp& setUp) override;
    int Start(NxDeviceSetUp& setUp) override;
    bool ServesPeers() const override { return true; }

private:
    void Run();
    // The exception a request earns (0: none), then the answer to one that earns none.
    int Judge(const nxmodbus::Bytes& pdu);
    nxmodbus::Bytes Reply(const nxmodbus::Bytes& pdu);
    static constexpr int kRequestLog = 1000;  // "gprs requests" keeps the latest
    static constexpr int kStuckMs = 1000;

    int m_master = -1;
    int m_slave = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_unlocked{false};
    std::atomic<int> m_failPacket{0};
    std::atomic<int> m_delayMs{0};
    std::atomic<int> m_holdPacket{0};
    std::atomic<bool> m_holding{false};  // an answer waits for "gprs release"
    QByteArray m_password = "59306142";
    mutable std::mutex m_mutex;              // the registers and the request log
    std::vector<std::uint16_t> m_registers;  // 4998 onward
    std::deque<QString> m_requests;
};

// Sets up the terminal from the command line (--gprs-terminal, --gprs-password); prints its
// path as "listening gprs <path>". False when it cannot start.
bool g_NxSetUpGprsTerminal(CNxGprsTerminal& terminal, const QCommandLineParser& p,
                           const std::function<void(const QString&)>& say);
void g_NxAddGprsTerminalOptions(QCommandLineParser& p);
