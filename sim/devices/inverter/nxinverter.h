#pragma once
// The frequency inverter behind the simulated controller: its information record (ten words,
// docs/protocol.md "Inverter") and the last three faults it had. Set from the --inverter option
// or the state file, changed by faults raised on standard input and by the controller's
// "clear inverter errors" command.
#include "extlib/tavrin/communicater.h"
#include <QString>
#include <cstdint>

class CNxInverter {
public:
    // Run-state bits of field 7 that the simulator itself changes.
    static constexpr std::uint16_t kRunning = 0x8000;
    static constexpr std::uint16_t kFault = 0x0008;

    CNxInverter();

    bool Attached() const { return m_attached; }
    void SetAttached(bool on) { m_attached = on; }
    const tagMDIInfo& Info() const { return m_info; }
    void SetInfo(const tagMDIInfo& info) { m_info = info; }

    // "none" detaches the inverter; otherwise one to ten comma-separated numbers (decimal, or
    // hexadecimal after "0x") replace fields 1, 2, ... of the record. False with a reason for
    // anything else; the inverter is then left as it was.
    bool Configure(const QString& spec, QString* error);
    // A fault: it becomes the newest of the three kept (field 8; the older ones move to 9 and
    // 10), the fault bit is set and a running inverter stops.
    void RaiseFault(std::uint16_t code);
    // "Clear inverter errors": the fault bit goes; the fault types stay as the inverter's history.
    void ClearFaults();
    void SetRunState(std::uint16_t bits) { m_info.wField[6] = bits; }

private:
    bool m_attached = true;
    tagMDIInfo m_info;
};
