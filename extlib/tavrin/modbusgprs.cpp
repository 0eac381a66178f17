/*
 * Sends Modbus read (function 3) and write (function 16) requests over a serial port through
 * libmodbus. SendGprsPack checks the caller's frame against its CRC and limits, opens the port on
 * first use and fills the answer frame from the result. The context in m_ctx then stays open for
 * later requests until the object is destroyed. The frame's CRC, which SetCrcForModbusFrame must
 * have set after the last change to the fields, only guards the request; libmodbus builds the
 * bytes on the wire with its own.
 */
#include "extlib/tavrin/modbusgprs.h"

#include "platform/core/registry.h"

#include <modbus.h>

std::uint16_t g_ModbusCrc16(const std::uint8_t* bytes, std::size_t size)
{
    // Starts from all ones, so no bytes give 0xFFFF, and the single byte 0x00 gives 0x40BF.
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

CModbusGPRS::CModbusGPRS() : m_port(StoredPortName()) {}

CModbusGPRS::CModbusGPRS(const QString& portName) : m_port(portName) {}

CModbusGPRS::~CModbusGPRS()
{
    if (m_ctx) {
        // modbus_free does not close the port, so it is closed first.
        modbus_close(m_ctx);
        modbus_free(m_ctx);
    }
}

QString CModbusGPRS::CommPortKey()
{
    return QStringLiteral("Software\\Morvane\\COMMPORT");
}

QString CModbusGPRS::StoredPortName()
{
    const auto value = CRegistry::Query(CommPortKey(), QStringLiteral("COMMPORTNAME"));
    // A missing value or one that is not a string gives an empty name, which Open refuses; the
    // request then ends in MODBUS_ERR_PORT.
    return value && value->type == RegType::String ? value->text : QString();
}

std::vector<std::uint8_t> CModbusGPRS::FrameBytes(const CMbusFrame& f)
{
    // Numbers go high byte first. A read of 2 registers at 0x0010 from slave 1 gives 01 03 00 10
    // 00 02.
    std::vector<std::uint8_t> out{f.slave, f.function, std::uint8_t(f.start >> 8), std::uint8_t(f.start)};
    if (f.function == 16) {
        out.insert(out.end(), {std::uint8_t(f.quantity >> 8), std::uint8_t(f.quantity), f.count});
        out.insert(out.end(), f.data.begin(), f.data.end());
    } else {
        // For a read, count is the number of registers and fits one byte, so the high byte is 0.
        // For a write, count is the number of data bytes and quantity the number of registers.
        out.insert(out.end(), {0, f.count});
    }
    return out;
}

void CModbusGPRS::SetCrcForModbusFrame(CMbusFrame* request) const
{
    if (!request)
        return;
    const auto bytes = FrameBytes(*request);
    request->crc = g_ModbusCrc16(bytes.data(), bytes.size());
}

bool CModbusGPRS::Open()
{
    // An open port is reused, so a new port or time-out would not reach an existing context.
    if (m_ctx)
        return true;
    if (m_port.isEmpty())
        return false;
    const QByteArray device = m_port.toLocal8Bit();
    m_ctx = modbus_new_rtu(device.constData(), 9600, 'N', 8, 1);
    if (!m_ctx)
        return false;
    // Split into seconds and microseconds: 1500 ms become 1 and 500000.
    modbus_set_response_timeout(m_ctx, std::uint32_t(m_timeoutMs / 1000), std::uint32_t(m_timeoutMs % 1000) * 1000);
    if (modbus_connect(m_ctx) != 0) {
        modbus_free(m_ctx);
        // Back to null so that the next request tries to open the port again.
        m_ctx = nullptr;
        return false;
    }
    // Whatever an earlier exchange left on the line would be taken for the answer.
    modbus_flush(m_ctx);
    return true;
}

EnumModbusErr CModbusGPRS::SendGprsPack(int type, int needReturn, CMbusFrame* request, CMbusFrame* answer)
{
    if (type != MODBUS_TYPE_GPRS || needReturn != NEED_RETURN_YES || !request || !answer)
        return MODBUS_ERR_REQUEST;
    const CMbusFrame& rq = *request;
    // A request is sent only as its fields describe it: a wrong CRC means the caller's frame is
    // not the one it meant to send.
    const auto bytes = FrameBytes(rq);
    if (rq.crc != g_ModbusCrc16(bytes.data(), bytes.size()))
        return MODBUS_ERR_REQUEST;
    if (rq.function == 3) {
        if (rq.count == 0 || rq.count > MODBUS_MAX_READ_REGISTERS)
            return MODBUS_ERR_REQUEST;
    } else if (rq.function == 16) {
        // The three sizes must agree: 3 registers need a count of 6 and 6 data bytes. The loop
        // that builds the registers below relies on it.
        if (rq.quantity == 0 || rq.quantity > MODBUS_MAX_WRITE_REGISTERS || rq.count != 2 * rq.quantity ||
            rq.data.size() != rq.count)
            return MODBUS_ERR_REQUEST;
    } else {
        return MODBUS_ERR_REQUEST;
    }
    if (!Open())
        return MODBUS_ERR_PORT;
    modbus_set_slave(m_ctx, rq.slave);
    // The answer is cleared before the request's data is used, so the two must be different
    // frames. After a failure it holds only slave and function, with start and quantity as they
    // were.
    answer->slave = rq.slave;
    answer->function = rq.function;
    answer->data.clear();
    answer->count = 0;
    answer->crc = 0;
    int rc;
    if (rq.function == 3) {
        std::vector<std::uint16_t> regs(rq.count);
        rc = modbus_read_registers(m_ctx, rq.start, rq.count, regs.data());
        if (rc == rq.count) {
            answer->start = rq.start;
            answer->count = rq.count;
            for (std::uint16_t r : regs) {
                // Each register gives two bytes, high byte first, so data is twice as long as
                // count.
                answer->data.push_back(std::uint8_t(r >> 8));
                answer->data.push_back(std::uint8_t(r));
            }
        }
    } else {
        std::vector<std::uint16_t> regs(rq.quantity);
        for (std::size_t i = 0; i < regs.size(); ++i)
            regs[i] = std::uint16_t(rq.data[2 * i] << 8 | rq.data[2 * i + 1]);
        rc = modbus_write_registers(m_ctx, rq.start, rq.quantity, regs.data());
        if (rc == rq.quantity) {
            answer->start = rq.start;
            answer->quantity = rq.quantity;
        }
    }
    if (rc >= 0)
        return rc == (rq.function == 3 ? rq.count : rq.quantity) ? MODBUS_ERR_NONE : MODBUS_ERR_NO_ANSWER;
    // Saved at once, because the flush below may change errno.
    const int err = errno;
    // Anything the failed exchange left behind must not answer the next request.
    modbus_flush(m_ctx);
    // libmodbus numbers the device's exceptions and some errors of its own above MODBUS_ENOBASE.
    // The four named here mean a damaged or unfitting answer and count as none, as do system
    // errors such as a time-out.
    return err > MODBUS_ENOBASE && err < MODBUS_ENOBASE + 64 && err != EMBBADCRC && err != EMBBADDATA && err != EMBBADSLAVE &&
                   err != EMBMDATA
               ? MODBUS_ERR_EXCEPTION
               : MODBUS_ERR_NO_ANSWER;
}
