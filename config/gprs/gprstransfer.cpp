/*
 * Runs the Modbus exchanges with the terminal and moves the configuration image packet by packet
 * on a worker thread. One packet table drives both directions, and also turns a failed packet's
 * index into the register range shown to the user. Frames are built by the request helpers and
 * sent through one common function. The worker touches the owner only through messages posted to
 * the mailbox window, whose handler joins the thread before announcing the end. Mode, port and
 * image are plain members, so they are changed only while no worker runs.
 */
#include "config/gprs/gprstransfer.h"

#include "extlib/tavrin/modbusgprs.h"

#include "platform/core/messages.h"
#include "platform/core/strings.h"

const std::array<tagGprsPacket, kGprsPacketCount>& g_GprsPackets()
{
    static const std::array<tagGprsPacket, kGprsPacketCount> packets = [] {
        std::array<tagGprsPacket, kGprsPacketCount> p{};
        int n = 0;
        // Six packets of 20 registers cover 5000-5119, bytes 0-239; k = 5 gives register 5100 at
        // byte 200.
        for (int k = 0; k < 6; ++k)
            p[size_t(n++)] = {5000 + 20 * k, 20, 40 * k};
        p[size_t(n++)] = {6000, 5, 240};
        // Follows the 5 registers at 6000 (bytes 240-249): 13 packets reach register 6264 and byte
        // 769, leaving 4 registers for the last.
        for (int i = 0; i < 13; ++i)
            p[size_t(n++)] = {6005 + 20 * i, 20, 250 + 40 * i};
        p[size_t(n++)] = {6265, 4, 770};
        return p;
    }();
    return packets;
}

namespace {

CMbusFrame GprsReadRequest(int start, int registers)
{
    CMbusFrame f;
    f.slave = kGprsSlave;
    f.function = 3;
    f.start = std::uint16_t(start);
    f.count = std::uint8_t(registers);
    // Slave, function, two bytes of start and two of count; the CRC is not included.
    f.length = 6;
    return f;
}

// Expects an even number of bytes, since quantity counts registers. A full packet of 40 bytes
// gives quantity 20, count 40 and length 47.
CMbusFrame GprsWriteRequest(int start, const QByteArray& bytes)
{
    CMbusFrame f;
    f.slave = kGprsSlave;
    f.function = 16;
    f.start = std::uint16_t(start);
    f.quantity = std::uint16_t(bytes.size() / 2);
    f.count = std::uint8_t(bytes.size());
    f.data.assign(bytes.begin(), bytes.end());
    f.length = std::uint8_t(7 + bytes.size());
    return f;
}

// The library's result: MODBUS_ERR_NONE when the terminal took the request.
int GprsSend(CModbusGPRS& link, CMbusFrame request, CMbusFrame* answer)
{
    CMbusFrame local;
    CMbusFrame& out = answer ? *answer : local;
    out.slave = request.slave;
    out.function = request.function;
    link.SetCrcForModbusFrame(&request);
    return link.SendGprsPack(MODBUS_TYPE_GPRS, NEED_RETURN_YES, &request, &out);
}

bool GprsExchange(CModbusGPRS& link, CMbusFrame request, CMbusFrame* answer)
{
    return GprsSend(link, std::move(request), answer) == MODBUS_ERR_NONE;
}

}  // namespace

bool g_GprsCheckPassword(const QString& port, const QString& password)
{
    CModbusGPRS link(port);
    QByteArray bytes = password.left(8).toLatin1();
    // The cut to 8 characters keeps this padding length from going negative.
    bytes.append(QByteArray(8 - bytes.size(), '\0'));
    return GprsExchange(link, GprsWriteRequest(kGprsPasswordRegister, bytes), nullptr);
}

tagGprsTerminalInfo g_GprsDecodeTerminalInfo(const QByteArray& bytes)
{
    // Exactly 16 bytes from here on, so the fixed indexes below stay in range for short input.
    const QByteArray b = bytes.leftJustified(16, '\0', true);
    // Unsigned, because a plain char of 0x80 or more could sign-extend and overwrite the high byte
    // in the OR.
    const auto u8 = [&b](int i) { return std::uint8_t(b.at(i)); };
    tagGprsTerminalInfo info;
    info.hardwareVersion = qint16(u8(0) << 8 | u8(1));
    info.softwareVersion = qint16(u8(2) << 8 | u8(3));
    const QByteArray card = b.mid(4, 12);
    const qsizetype zero = card.indexOf('\0');
    info.card = QString::fromLatin1(zero < 0 ? card : card.left(zero));
    return info;
}

bool g_GprsReadTerminal(const QString& port, tagGprsTerminalInfo& info)
{
    CModbusGPRS link(port);
    CMbusFrame answer;
    // On failure info keeps its old contents.
    if (!GprsExchange(link, GprsReadRequest(kGprsInfoRegister, 8), &answer) || answer.data.size() != 16)
        return false;
    info = g_GprsDecodeTerminalInfo(QByteArray(reinterpret_cast<const char*>(answer.data.data()), 16));
    return true;
}

// The worker's reports travel as window messages: delivered on the owner's thread in their order,
// dropped once the transfer is gone, and their hand-over is visible to the thread checker.
class CGprsTransfer::Mailbox : public CMsgWnd {
public:
    explicit Mailbox(CGprsTransfer& owner) : m_owner(owner) {}
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_TRANSFER_PROGRESS) {
            emit m_owner.Progress(int(lParam), int(wParam));
        } else if (msg == WM_TRANSFER_FILE_DONE) {
            // The worker posts this message before it clears m_running. Joining first means slots
            // of Finished see IsRunning() false and can fetch Image().
            m_owner.Wait();
            m_owner.m_succeeded = wParam != 0;
            emit m_owner.Finished(wParam != 0);
        }
        return 0;
    }

private:
    CGprsTransfer& m_owner;
};

CGprsTransfer::CGprsTransfer(QObject* parent) : QObject(parent), m_mailbox(std::make_unique<Mailbox>(*this)) {}

CGprsTransfer::~CGprsTransfer()
{
    Cancel();
    Wait();
}

void CGprsTransfer::Wait()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CGprsTransfer::Start(GprsTransferMode mode, const QString& port, const QByteArray& image)
{
    // The old worker must be gone before the members it reads are replaced; m_cancel is cleared
    // only after the join, or that worker could carry on.
    Cancel();
    Wait();
    m_mode = mode;
    m_port = port;
    m_succeeded = false;
    m_image =
        mode == GprsTransferMode::Download ? image.leftJustified(kGprsImageSize, '\0', true) : QByteArray(kGprsImageSize, '\0');
    m_cancel = false;
    // Set before the thread exists, so a quick worker's false is not overwritten.
    m_running = true;
    m_worker = std::thread([this] { Run(); });
}

void CGprsTransfer::Report(int step, int steps)
{
    PostMessage(m_mailbox->GetSafeHwnd(), WM_TRANSFER_PROGRESS, WPARAM(steps), LPARAM(step));
}

void CGprsTransfer::Run()
{
    CModbusGPRS link(m_port);
    const auto& packets = g_GprsPackets();
    Report(0, kGprsPacketCount);
    bool ok = true;
    int sent = 0;
    m_failedPacket = -1;
    for (int n = 0; n < kGprsPacketCount && !m_cancel; ++n) {
        const tagGprsPacket& p = packets[size_t(n)];
        int error = MODBUS_ERR_NONE;
        if (m_mode == GprsTransferMode::Download) {
            error = GprsSend(link, GprsWriteRequest(p.start, m_image.mid(p.offset, 2 * p.registers)), nullptr);
        } else {
            CMbusFrame answer;
            error = GprsSend(link, GprsReadRequest(p.start, p.registers), &answer);
            // A wrong-sized answer is refused before the copy, which would otherwise run past the
            // packet's slice.
            if (error == MODBUS_ERR_NONE && answer.data.size() != size_t(2 * p.registers))
                error = MODBUS_ERR_REQUEST;
            if (error == MODBUS_ERR_NONE)
                std::copy(answer.data.begin(), answer.data.end(), m_image.begin() + p.offset);
        }
        ok = error == MODBUS_ERR_NONE;
        if (!ok) {
            // Read by the owner once the report arrives.
            m_failure = error;
            m_failedPacket = n;
            Report(-1, kGprsPacketCount);
            break;
        }
        sent = n + 1;
        Report(sent, kGprsPacketCount);
    }
    // Cancelling leaves ok true, so the count decides: stopped after 7 of 21 packets is no
    // success.
    const bool success = ok && sent == kGprsPacketCount;
    PostMessage(m_mailbox->GetSafeHwnd(), WM_TRANSFER_FILE_DONE, success ? 1 : 0);
    m_running = false;
}

QString CGprsTransfer::FailureText() const
{
    using dlgtext::T;
    const int n = m_failedPacket;
    if (n < 0 || n >= kGprsPacketCount)
        return {};
    if (m_failure == MODBUS_ERR_PORT)
        return T("串口无法打开。");
    const tagGprsPacket& p = g_GprsPackets()[size_t(n)];
    // Index 7 reads as packet 8 of 21, registers 6005 to 6024.
    const QStringList args{QString::number(n + 1), QString::number(kGprsPacketCount), QString::number(p.start),
                           QString::number(p.start + p.registers - 1)};
    switch (m_failure) {
    case MODBUS_ERR_EXCEPTION: return g_FormatText(T("数据包%s/%s（寄存器%s～%s）被终端拒绝。"), args);
    case MODBUS_ERR_NO_ANSWER: return g_FormatText(T("数据包%s/%s（寄存器%s～%s）没有得到应答。"), args);
    default: return g_FormatText(T("数据包%s/%s（寄存器%s～%s）的应答不完整。"), args);
    }
}
