#pragma once
// The electronic cams of the downloaded system block: a running CAM instruction follows its
// channel's master (a high-speed counter or the position of an output's axis) through the cam
// table, drives the channel's pulse output position along it and sets the switch elements at
// their master positions.
#include "extlib/gorlen/camsetting.h"
#include <QByteArray>
#include <array>
#include <cstdint>

class CNxExec;

class CNxCams {
public:
    static constexpr int nChannels = 16;

    // The cam part of the system block; false when it cannot be read (every channel then faults).
    bool Load(const QByteArray& stored);
    // One scan of a running channel: false when the channel has no valid table (fault 114).
    bool Step(CNxExec& x, int channel);
    // The channel's instruction is off: the next start begins a new pass.
    void Stop(int channel);

private:
    tagCamSettings m_cams;
    bool m_readable = true;
    std::array<bool, nChannels> m_running{};
    std::array<double, nChannels> m_lastPos{};
    std::array<std::int64_t, nChannels> m_lastMaster{};
};
