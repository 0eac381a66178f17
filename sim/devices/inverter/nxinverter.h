#pragma once
// The frequency inverter behind the simulated controller: its information record (ten words,
// docs/protocol.md "Inverter") and the last three faults it had. Set from the --inverter option
// or the state file, changed by faults raised on standard input ("inverter fault <code>",
// "inverter state <bits>", "inverter on|off") and by the controller's "clear inverter errors"
// command.
#include "extlib/tavrin/communicater.h"
#include "sim/devices/nxdevice.h"
#include <QString>
#include <cstdint>

class CNxController;

class CNxInverter : public INxDevice {
public:
    // Run-state bits of field 7 that the simulator itself changes.
    static constexpr std::uint16_t kRunning = 0x8000;
    static constexpr std::uint16_t kFault = 0x0008;

    CNxInverter();
    // Behind a controller, whose state file keeps it.
    explicit CNxInverter(CNxController& controller);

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

    // The device: --inverter, its standard-input commands, the record and "clear inverter
    // errors" for the link, its fields of the state file.
    static void AddOptions(QCommandLineParser& parser);
    QString CommandPrefix() const override { return QStringLiteral("inverter"); }
    bool HandleCommand(const QStringList& words, const NxSay& say) override;
    int Prepare(NxDeviceSetUp& setUp) override;
    std::optional<std::uint16_t> Answer(NxSession& session, std::uint16_t cmd, tavrin::PayloadReader rd,
                                        tavrin::PayloadWriter& w) override;
    void SaveState(NxStoredState& state) const override;
    void RestoreState(const NxStoredState& state) override;

private:
    CNxController* m_ctl = nullptr;
    bool m_attached = true;
    tagMDIInfo m_info;
};
