#pragma once
// Modbus RTU exchanges with the GPRS data terminal on a PC serial port (docs/protocol.md, "GPRS
// data terminal"). One object per operation: it opens the port on its first packet and closes it
// when it goes. The port is the one the GPRS tool's port dialog stored as "COMMPORTNAME"; the
// line is fixed at 9600 baud, 8 data bits, no parity, 1 stop bit.
#include <atomic>
#include <QString>
#include <cstdint>
#include <vector>

typedef struct _modbus modbus_t;

// One request or answer as the tool fills it. For reads `count` is the number of registers, for
// writes the byte count; `data` holds the bytes written or, in an answer, the registers read
// (two bytes each, high byte first).
struct CMbusFrame {
    std::uint8_t slave = 0;
    std::uint8_t function = 0;
    std::uint16_t start = 0;
    std::uint16_t quantity = 0;
    std::uint8_t count = 0;
    std::vector<std::uint8_t> data;
    std::uint8_t length = 0;
    std::uint16_t crc = 0;
};

enum EnumModbusType { MODBUS_TYPE_TCP = 1, MODBUS_TYPE_GPRS = 2 };
enum EnumNeedReturn { NEED_RETURN_NO = 1, NEED_RETURN_YES = 2 };
enum EnumModbusErr {
    MODBUS_ERR_NONE = 0,
    MODBUS_ERR_PORT = 1,       // the port is not configured or cannot be opened
    MODBUS_ERR_REQUEST = 2,    // the request frame is inconsistent (function, counts, data size, CRC)
    MODBUS_ERR_NO_ANSWER = 3,  // no valid answer in time
    MODBUS_ERR_EXCEPTION = 4,  // the terminal answered with a Modbus exception
};

// The CRC-16 of Modbus RTU over bytes.
std::uint16_t g_ModbusCrc16(const std::uint8_t* bytes, std::size_t size);

class CModbusGPRS {
public:
    // The port stored under "COMMPORTNAME" (HKCU "Software\Morvane\COMMPORT").
    CModbusGPRS();
    explicit CModbusGPRS(const QString& portName);
    ~CModbusGPRS();
    CModbusGPRS(const CModbusGPRS&) = delete;
    CModbusGPRS& operator=(const CModbusGPRS&) = delete;

    static QString CommPortKey();  // Software\Morvane\COMMPORT
    static QString StoredPortName();

    // Fills the CRC of the request's RTU frame (address, function, fields, data).
    void SetCrcForModbusFrame(CMbusFrame* request) const;
    // Sends the request (function 3 or 16 to the answer's slave) and fills the answer; 0 on success.
    EnumModbusErr SendGprsPack(int type, int needReturn, CMbusFrame* request, CMbusFrame* answer);
    // Waiting for an answer, in milliseconds.
    void SetAnswerTimeout(int ms) { m_timeoutMs = ms; }
    // The wait every exchange made from now on starts with (1000 ms); tests of a loaded machine
    // raise it.
    static void SetDefaultAnswerTimeout(int ms) { s_defaultTimeoutMs = ms > 0 ? ms : kDefaultTimeoutMs; }

private:
    static std::vector<std::uint8_t> FrameBytes(const CMbusFrame& f);
    bool Open();

    QString m_port;
    modbus_t* m_ctx = nullptr;
    static constexpr int kDefaultTimeoutMs = 1000;
    static inline std::atomic<int> s_defaultTimeoutMs{kDefaultTimeoutMs};
    int m_timeoutMs = s_defaultTimeoutMs;
};
