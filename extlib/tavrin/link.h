#pragma once
// Byte links to the controller: a TCP connection and a serial line (tty, pty or a USB CDC
// device). Used from the library's worker thread only; every wait is bounded.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

class CLink {
public:
    virtual ~CLink() = default;
    virtual bool Open(int timeoutMs) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Whether the peer has ended the link since it was opened (a controller closes an idle
    // connection): the next request then opens it again instead of failing.
    virtual bool PeerClosed() const { return false; }
    // Writes all bytes; false on error or time-out.
    virtual bool Write(const std::uint8_t* data, std::size_t len, int timeoutMs) = 0;
    // Bytes read (> 0), 0 on time-out, -1 when the link failed or the peer closed it.
    virtual int Read(std::uint8_t* data, std::size_t len, int timeoutMs) = 0;
    // Drops input that is waiting (stale answers after a time-out).
    virtual void FlushInput() {}
    virtual QString Describe() const = 0;
    // Why the last Open failed: the system's error number (EBUSY for a port another program
    // holds), 0 when it did not fail or the cause is not known.
    int OpenError() const { return m_openError; }

protected:
    int m_openError = 0;
};

// A link over a file descriptor (shared by TCP and serial).
class CFdLink : public CLink {
public:
    ~CFdLink() override { CFdLink::Close(); }
    void Close() override;
    bool IsOpen() const override { return m_fd >= 0; }
    bool Write(const std::uint8_t* data, std::size_t len, int timeoutMs) override;
    int Read(std::uint8_t* data, std::size_t len, int timeoutMs) override;
    void FlushInput() override;

protected:
    int m_fd = -1;
};

class CTcpLink : public CFdLink {
public:
    // ip in network byte order (first octet in the lowest byte).
    CTcpLink(std::uint32_t ip, int port) : m_ip(ip), m_port(port) {}
    bool Open(int timeoutMs) override;
    bool PeerClosed() const override;
    QString Describe() const override;

private:
    std::uint32_t m_ip;
    int m_port;
};

// A serial port is held by one link at a time, in this program or another: Open takes an
// exclusive lock on the device (released when the link closes or the program ends) and keeps
// other openers out of the terminal while the link holds it; a port held elsewhere is refused
// with EBUSY.
class CSerialLink : public CFdLink {
public:
    CSerialLink(const QString& device, int baud, int dataBits, int stopBits, int parity)
        : m_device(device), m_baud(baud), m_dataBits(dataBits), m_stopBits(stopBits), m_parity(parity) {}
    ~CSerialLink() override { CSerialLink::Close(); }
    bool Open(int timeoutMs) override;
    void Close() override;
    void FlushInput() override;
    QString Describe() const override { return m_device; }

private:
    QString m_device;
    int m_baud, m_dataBits, m_stopBits, m_parity;
};

// Applies raw mode and the framing to a terminal; false when the terminal refuses it.
bool g_SetTerminalFraming(int fd, int baud, int dataBits, int stopBits, int parity);
// Opens a pseudo-terminal pair for a simulated serial line: the far end (the path a peer opens)
// is held open in raw mode with 8N1 at baud, which keeps the line up between peers. False (both
// descriptors closed) on failure.
bool g_OpenPtyLine(int baud, int& master, int& slave, QString& path);
