#pragma once
// The electronic cams of the downloaded system block: a running CAM instruction follows its
// channel's master (a high-speed counter or the position of an output's axis) through the cam
// table, drives the channel's pulse output position along it and sets the switch elements at
// their master positions. A motion axis coupled by MC_CamIn follows its master axis through a
// record of the dynamic list the same way. The program's instructions reach the cams through
// the controller's devices (sim/exec/nxexecdevice.cpp).
#include "extlib/gorlen/camsetting.h"
#include "sim/devices/nxdevice.h"
#include <QByteArray>
#include <array>
#include <map>

class CNxExec;

class CNxCams : public INxDevice {
public:
    static constexpr int nChannels = 16;
    static constexpr int nAxes = 16;

    // The cam part of the system block; false when it cannot be read (every channel then faults).
    bool Load(const QByteArray& stored);
    // The device: the cam part of every stored system block (none without one); what ran
    // before starts afresh.
    void Configure(const NxDownload& download) override;
    // One scan of a channel whose instruction is on: false when the channel has no valid table
    // (fault 114). The channel waits for its start trigger, runs from the master position where
    // it started (after the start delay), and ends on its stop trigger or after its cycle count.
    bool Step(CNxExec& x, int channel);
    // Whether the channel is running (delaying its start or following its master).
    bool Running(int channel) const;
    // The channel's instruction is off: the channel stops, and the next scan with the instruction
    // on arms it again.
    void Stop(int channel);

    // Whether record `table` of the dynamic list exists and keeps the rules (else fault 114).
    bool CanCouple(int table) const;
    // Slave axis `axis` coupled by record `table` at master position `master`: the slave's
    // position, with the switch actions the master passed since the last call applied; false
    // (slave unchanged) when the record cannot couple.
    bool Follow(CNxExec& x, int table, int axis, double master, double& slave);
    // The axis is no longer coupled: a new coupling begins a new pass.
    void Uncouple(int axis);
    // A cut instruction's cycle takes the place of record `table`'s table (its switch table
    // stays); false for a table number outside the dynamic list.
    bool SetCutProfile(int table, const CamLines& points, double masterLength);

private:
    // Where a channel or coupling was at its last scan.
    struct Pass {
        bool running = false;
        double lastPos = 0;
        double lastMaster = 0;
    };
    // A channel under its CAM instruction.
    struct ChannelRun {
        enum State { emIdle, emWaiting, emDelaying, emRunning, emDone } state = emIdle;
        bool startInput = false;  // the trigger inputs at the last scan, for their edges
        bool stopInput = false;
        double origin = 0;   // master position where the cam's travel begins
        double stopAt = -1;  // travel at which a stop at the end of the cycle ends the run
    };
    const CCamSetting* Valid(const CCamSetting* rec) const;
    // Record `table` of the dynamic list, or the cut cycle that replaced its table.
    const CCamSetting* Table(int table) const;
    // The table's slave position (times the slave scale) at master; switch actions on the way.
    // `end`: the run ends here, so a whole number of cycles is the table's end, not its start.
    static double Advance(CNxExec& x, const CCamSetting& rec, Pass& pass, double master, bool end = false);
    // Moves the channel's run by its triggers; true when the cam follows the master this scan,
    // with the travel since the run's origin and whether the run ends here.
    bool Trigger(const CNxExec& x, const CCamSetting& rec, int channel, double master, double& travel, bool& end);

    tagCamSettings m_cams;
    bool m_readable = true;
    std::array<Pass, nChannels> m_channels{};
    std::array<ChannelRun, nChannels> m_runs{};
    std::array<Pass, nAxes> m_axes{};
    std::map<int, CCamSetting> m_cutProfiles;
};
