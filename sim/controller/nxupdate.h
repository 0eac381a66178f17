#pragma once
// The simulated controller's firmware and FPGA receivers. They check an update file the way
// the environment does (extlib/tavrin/updatefile.h): first its header, then the whole file
// after the transfer. A good file is acknowledged and the version it announces is recorded
// (the information record reports it); the simulator's own program and memory are not touched.
#include <QByteArray>
#include <cstdint>

class CNxUpdates {
public:
    enum Kind { kFirmware, kFPGA, kKindCount };

    // The header check of request 12 (144 firmware, 145 FPGA): eight bytes of the kind's type
    // with a length that fits a transfer. The header is remembered for the file that follows.
    std::uint16_t CheckHeader(int checkCode, const QByteArray& header);
    // A whole file of transfer 157 (firmware) or 153 (FPGA): its header must be the one checked
    // last, its length field the file's and its CRC the payload's (else 6).
    std::uint16_t Receive(int transferCode, const QByteArray& file);

    // Versions received (x 100); 0 while none was.
    std::uint16_t Version(Kind k) const { return m_version[k]; }
    void SetVersion(Kind k, std::uint16_t v) { m_version[k] = v; }
    int ReceivedCount(Kind k) const { return m_received[k]; }

private:
    QByteArray m_checked[kKindCount];
    std::uint16_t m_version[kKindCount] = {};
    int m_received[kKindCount] = {};
};
