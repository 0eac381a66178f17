#pragma once
// The exchanges of the GPRS tool with the terminal (Modbus RTU, slave 1, through CModbusGPRS):
// the password check, the terminal read and the transfer of the whole image in 21 packets on a
// worker thread. The worker reports its steps on the thread that owns the transfer object; it is
// joined before another transfer starts and before the object goes, so it never outlives the
// image it reads or fills.
#include "config/gprs/gprsimage.h"

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <thread>

inline constexpr int kGprsSlave = 1;
inline constexpr int kGprsPasswordRegister = 4998;
inline constexpr int kGprsInfoRegister = 5240;
inline constexpr int kGprsPacketCount = 21;

struct tagGprsPacket {
    int start;      // first holding register
    int registers;  // number of registers
    int offset;     // first image byte
};
// The 21 packets of a transfer in their order.
const std::array<tagGprsPacket, kGprsPacketCount>& g_GprsPackets();

struct tagGprsTerminalInfo {
    qint16 hardwareVersion = 0;
    qint16 softwareVersion = 0;
    QString card;  // up to 12 characters
};

// Writes the password (8 bytes, zero-padded) to registers 4998-5001; true when the terminal took it.
bool g_GprsCheckPassword(const QString& port, const QString& password);
// Reads registers 5240-5247: versions and the card number.
bool g_GprsReadTerminal(const QString& port, tagGprsTerminalInfo& info);
// Decodes the 16 bytes of registers 5240-5247.
tagGprsTerminalInfo g_GprsDecodeTerminalInfo(const QByteArray& bytes);

enum class GprsTransferMode { Download = 0, Upload = 1 };

class CGprsTransfer : public QObject {
    Q_OBJECT
public:
    explicit CGprsTransfer(QObject* parent = nullptr);
    ~CGprsTransfer() override;

    // Starts a worker (after joining the previous one). A download sends `image`; an upload
    // fills a fresh zeroed image, which Image() gives once the run succeeded.
    void Start(GprsTransferMode mode, const QString& port, const QByteArray& image = {});
    // The worker stops after the packet it is sending.
    void Cancel() { m_cancel = true; }
    // Waits for the worker to end.
    void Wait();
    bool IsRunning() const { return m_running; }
    bool Succeeded() const { return m_succeeded; }
    QByteArray Image() const { return m_succeeded && !m_running ? m_image : QByteArray(); }
    GprsTransferMode Mode() const { return m_mode; }
    // Which packet failed and how, in words, after a failed run (empty otherwise).
    QString FailureText() const;

signals:
    // step 0 with the step count first, then 1 to 21 after each packet, -1 for a failed packet.
    void Progress(int step, int steps);
    void Finished(bool success);

private:
    class Mailbox;
    void Run();
    void Report(int step, int steps);

    std::unique_ptr<Mailbox> m_mailbox;  // goes after the worker has been joined

    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
    bool m_succeeded = false;
    GprsTransferMode m_mode = GprsTransferMode::Download;
    QString m_port;
    QByteArray m_image;  // the worker's alone while it runs
    std::atomic<int> m_failedPacket{-1};
    std::atomic<int> m_failure{0};
};
