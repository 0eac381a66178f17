// The Modbus master of a serial port or of one Modbus TCP slave: the requests of a link table,
// with the data coming from or landing in the D or R registers each entry names.
#include "sim/controller/nxcontroller.h"
#include "sim/devices/modbus/nxmodbusworker.h"
#include <algorithm>
#include <cerrno>
#include <modbus/modbus.h>

namespace {
// Where an entry's data lie: R when bit 15 of the buffer field is set, else D.
struct BufferArea {
    int area;
    int first;
};
BufferArea BufferOf(const CMODLINKItem& item)
{
    return {(item.wBuffer & 0x8000) ? int(CElemAddr::R) : int(CElemAddr::D), item.wBuffer & 0x7FFF};
}

bool IsBitFunction(int f)
{
    return f == 1 || f == 2 || f == 5 || f == 15;
}

// Registers an entry occupies: one per register, or sixteen bits (lowest bit first) per register.
int WordsOf(const CMODLINKItem& item)
{
    return IsBitFunction(item.nFunction) ? (item.wLength + 15) / 16 : item.wLength;
}
}  // namespace

CNxModbusMaster::CNxModbusMaster(CNxController& controller, CNxModbus::Counters& stats, tagNxModbusLine line,
                                 const CModLinkArray& table)
    : CNxModbusWorker(controller, stats), m_line(std::move(line))
{
    for (int i = 0; i < table.GetSize(); ++i)
        if (const CMODLINKItem* it = table.GetAt(i))
            m_items.push_back(*it);
}

CNxModbusMaster::~CNxModbusMaster()
{
    Stop();
}

void CNxModbusMaster::Run()
{
    modbus_t* ctx = nullptr;
    auto close = [&] {
        if (!ctx)
            return;
        if (m_line.tcp)
            modbus_close(ctx);
        modbus_free(ctx);
        ctx = nullptr;
    };
    while (!Stopping()) {
        bool running = false;
        if (!OnController([&](CNxController& c) { running = c.IsRunning(); }))
            break;
        if (!running) {
            // A master sends nothing while the controller is stopped.
            close();
            Pause(50);
            continue;
        }
        if (!ctx) {
            ctx = m_line.open ? m_line.open() : nullptr;
            if (!ctx) {
                Pause(kReconnectMs);
                continue;
            }
            modbus_set_response_timeout(ctx, std::uint32_t(m_line.timeoutMs / 1000),
                                        std::uint32_t(m_line.timeoutMs % 1000) * 1000);
        }
        bool broken = false;
        for (const CMODLINKItem& item : m_items) {
            if (Stopping())
                break;
            if (item.nMode) {
                bool set = false;
                if (!OnController([&](CNxController& c) { set = c.Memory().GetBit(CElemAddr::M, item.wTrigger); }))
                    break;
                if (!set)
                    continue;
            }
            Outcome outcome = emLineFailed;
            for (int attempt = 0; attempt <= m_line.retries && outcome == emLineFailed && !Stopping(); ++attempt) {
                modbus_set_slave(ctx, item.nStation);
                outcome = Transfer(ctx, item);
                if (outcome == emLineFailed && !m_line.tcp)
                    modbus_flush(ctx);
            }
            ++(outcome == emDone ? m_stats.exchanged : m_stats.failed);
            if (item.nMode)
                OnController([&](CNxController& c) { c.Memory().SetBit(CElemAddr::M, item.wTrigger, false); });
            if (outcome == emLineFailed && m_line.tcp) {
                // A late answer would be taken for the next one: start on a new connection.
                broken = true;
                break;
            }
        }
        if (broken) {
            close();
            Pause(kReconnectMs);
            continue;
        }
        Pause(kPassGapMs);
    }
    close();
}

CNxModbusMaster::Outcome CNxModbusMaster::Transfer(modbus_t* ctx, const CMODLINKItem& item)
{
    const BufferArea buf = BufferOf(item);
    const int words = WordsOf(item);
    const int n = item.wLength;
    const int f = item.nFunction;
    if (n < 1)
        return emRefused;
    bool inRange = false;
    std::vector<std::uint16_t> data(size_t(std::max(words, 1)), 0);
    const bool writes = f == 5 || f == 6 || f == 8 || f == 15 || f == 16;
    // The registers the request takes from, or the check that its answer has room.
    if (!OnController([&](CNxController& c) {
            inRange = buf.first + words <= c.Memory().Size(buf.area);
            if (inRange && writes)
                for (int i = 0; i < words; ++i)
                    data[size_t(i)] = c.Memory().GetWord(buf.area, buf.first + i);
        }))
        return emLineFailed;
    if (!inRange)
        return emRefused;
    // A failed call: an exception answer refuses the request; anything else is the line's.
    auto failed = [] {
        return errno > MODBUS_ENOBASE && errno <= MODBUS_ENOBASE + MODBUS_EXCEPTION_GATEWAY_TARGET ? emRefused : emLineFailed;
    };
    auto stored = [&](bool ok) { return ok ? emDone : emLineFailed; };
    auto bit = [&](int i) { return (data[size_t(i / 16)] >> (i % 16)) & 1; };
    std::vector<std::uint8_t> bits(size_t(n), 0);
    switch (f) {
    case 1:
    case 2:
        for (int at = 0; at < n; at += MODBUS_MAX_READ_BITS) {
            const int k = std::min(n - at, MODBUS_MAX_READ_BITS);
            const int rc = f == 1 ? modbus_read_bits(ctx, item.wSlaveAddr + at, k, bits.data() + at)
                                  : modbus_read_input_bits(ctx, item.wSlaveAddr + at, k, bits.data() + at);
            if (rc != k)
                return failed();
        }
        return stored(OnController([&](CNxController& c) {
            for (int i = 0; i < n; ++i) {
                const int w = buf.first + i / 16;
                const std::uint16_t mask = std::uint16_t(1u << (i % 16));
                const std::uint16_t now = c.Memory().GetWord(buf.area, w);
                c.Memory().SetWord(buf.area, w, bits[size_t(i)] ? std::uint16_t(now | mask) : std::uint16_t(now & ~mask));
            }
        }));
    case 3:
    case 4:
        for (int at = 0; at < n; at += MODBUS_MAX_READ_REGISTERS) {
            const int k = std::min(n - at, MODBUS_MAX_READ_REGISTERS);
            const int rc = f == 3 ? modbus_read_registers(ctx, item.wSlaveAddr + at, k, data.data() + at)
                                  : modbus_read_input_registers(ctx, item.wSlaveAddr + at, k, data.data() + at);
            if (rc != k)
                return failed();
        }
        return stored(OnController([&](CNxController& c) {
            for (int i = 0; i < n; ++i)
                c.Memory().SetWord(buf.area, buf.first + i, data[size_t(i)]);
        }));
    case 5:
        for (int i = 0; i < n; ++i)
            if (modbus_write_bit(ctx, item.wSlaveAddr + i, bit(i)) != 1)
                return failed();
        return emDone;
    case 6:
        for (int i = 0; i < n; ++i)
            if (modbus_write_register(ctx, item.wSlaveAddr + i, data[size_t(i)]) != 1)
                return failed();
        return emDone;
    case 15:
        for (int i = 0; i < n; ++i)
            bits[size_t(i)] = std::uint8_t(bit(i));
        for (int at = 0; at < n; at += MODBUS_MAX_WRITE_BITS) {
            const int k = std::min(n - at, MODBUS_MAX_WRITE_BITS);
            if (modbus_write_bits(ctx, item.wSlaveAddr + at, k, bits.data() + at) != k)
                return failed();
        }
        return emDone;
    case 16:
        for (int at = 0; at < n; at += MODBUS_MAX_WRITE_REGISTERS) {
            const int k = std::min(n - at, MODBUS_MAX_WRITE_REGISTERS);
            if (modbus_write_registers(ctx, item.wSlaveAddr + at, k, data.data() + at) != k)
                return failed();
        }
        return emDone;
    case 8: {
        // Diagnostics, "return query data": the slave echoes the first buffer register.
        const std::uint8_t raw[6] = {item.nStation, 0x08, 0x00, 0x00, std::uint8_t(data[0] >> 8), std::uint8_t(data[0])};
        std::uint8_t rsp[MODBUS_TCP_MAX_ADU_LENGTH];
        if (modbus_send_raw_request(ctx, raw, 6) < 0)
            return emLineFailed;
        const int rc = modbus_receive_confirmation(ctx, rsp);
        const int at = modbus_get_header_length(ctx);
        if (rc < 0)
            return failed();
        if (rsp[at] != 0x08)
            return emRefused;  // an exception answer
        return rc >= at + 5 && rsp[at + 3] == raw[4] && rsp[at + 4] == raw[5] ? emDone : emLineFailed;
    }
    default: return emRefused;  // function 65 and unknown codes are not sent
    }
}
