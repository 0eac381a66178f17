#pragma once
// A Modbus device for the tests, made with libmodbus: a server over TCP on loopback (any free
// port) or over a serial line (a pseudo-terminal's path) that answers from its own registers and
// coils on a thread of its own, and the system block file that sets up the controller's ports.
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include <QString>
#include <atomic>
#include <modbus/modbus.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class CModbusTestServer {
public:
    CModbusTestServer() : m_map(modbus_mapping_new(2000, 2000, 2000, 2000)) {}
    ~CModbusTestServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_ctx) {
            if (m_listen >= 0)
                ::close(m_listen);
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
        modbus_mapping_free(m_map);
    }
    // Serves Modbus TCP on 127.0.0.1 at the port (0: a free one); false while it is taken.
    bool StartTcp(quint16 port = 0)
    {
        if (!m_ctx)
            m_ctx = modbus_new_tcp("127.0.0.1", port);
        m_listen = m_ctx ? modbus_tcp_listen(m_ctx, 4) : -1;
        if (m_listen < 0)
            return false;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { ServeTcp(); });
        return true;
    }
    // Serves Modbus RTU as one station on a serial device.
    bool StartRtu(const QString& device, int station, int baud = 19200, char parity = 'E')
    {
        m_ctx = modbus_new_rtu(device.toLocal8Bit().constData(), baud, parity, 8, 1);
        if (!m_ctx || modbus_set_slave(m_ctx, station) != 0 || modbus_connect(m_ctx) != 0)
            return false;
        m_thread = std::thread([this] { ServeRtu(); });
        return true;
    }
    quint16 Port() const { return m_port; }
    int Requests() const { return m_requests.load(); }
    // A TCP client is connected.
    bool Connected() const { return m_connected.load(); }

    std::uint16_t Register(int i)
    {
        std::lock_guard lock(m_mutex);
        return m_map->tab_registers[i];
    }
    void SetRegister(int i, std::uint16_t v)
    {
        std::lock_guard lock(m_mutex);
        m_map->tab_registers[i] = v;
    }
    void SetInputRegister(int i, std::uint16_t v)
    {
        std::lock_guard lock(m_mutex);
        m_map->tab_input_registers[i] = v;
    }
    bool Coil(int i)
    {
        std::lock_guard lock(m_mutex);
        return m_map->tab_bits[i] != 0;
    }
    void SetCoil(int i, bool on)
    {
        std::lock_guard lock(m_mutex);
        m_map->tab_bits[i] = on ? 1 : 0;
    }

private:
    bool Readable(int fd)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 50000};
        return ::select(fd + 1, &set, nullptr, nullptr, &tv) > 0;
    }
    void Answer()
    {
        std::uint8_t req[MODBUS_TCP_MAX_ADU_LENGTH];
        if (m_client >= 0 && ::recv(m_client, req, 12, MSG_PEEK | MSG_DONTWAIT) == 12 && req[7] == 8) {
            // Diagnostics, return query data, which libmodbus leaves to its caller: the echo.
            if (::recv(m_client, req, 12, 0) == 12 && ::send(m_client, req, 12, MSG_NOSIGNAL) == 12)
                ++m_requests;
            return;
        }
        const int rc = modbus_receive(m_ctx, req);
        if (rc > 0) {
            std::lock_guard lock(m_mutex);
            modbus_reply(m_ctx, req, rc, m_map);
            ++m_requests;
        } else if (rc < 0 && m_client >= 0) {
            ::close(m_client);  // the client went: wait for the next
            m_client = -1;
            m_connected = false;
        }
    }
    void ServeTcp()
    {
        while (!m_stop) {
            if (m_client < 0) {
                if (Readable(m_listen))
                    m_client = modbus_tcp_accept(m_ctx, &m_listen);
                m_connected = m_client >= 0;
                continue;
            }
            if (Readable(m_client)) {
                modbus_set_socket(m_ctx, m_client);
                Answer();
            }
        }
        if (m_client >= 0)
            ::close(m_client);
        modbus_set_socket(m_ctx, -1);
    }
    void ServeRtu()
    {
        while (!m_stop)
            if (Readable(modbus_get_socket(m_ctx)))
                Answer();
    }

    modbus_t* m_ctx = nullptr;
    modbus_mapping_t* m_map;
    int m_listen = -1;
    int m_client = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_connected{false};
    std::mutex m_mutex;
};

// A libmodbus context closed and freed with its scope.
struct ModbusCtx {
    modbus_t* ctx;
    ~ModbusCtx()
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
};

// The "PLCAPP.SSC" file of a system block, as a download stores it.
inline QByteArray g_SysBlockFile(const tagSysBlockInfo& info, std::uint32_t model = 80)
{
    CRawImage raw(ucode::emSSC);
    raw.m_nModel = model;
    raw.m_body = info.GetDownloadImage();
    return raw.Encode();
}
