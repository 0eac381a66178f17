#include "sim/devices/ethercat/nxecatslave.h"
#include <algorithm>
#include <cmath>

namespace {
// Controlword commands of the drive profile by their masked bits.
bool CwShutdown(std::uint16_t cw) { return (cw & 0x87) == 0x06; }
bool CwSwitchOn(std::uint16_t cw) { return (cw & 0x8F) == 0x07; }
bool CwEnable(std::uint16_t cw) { return (cw & 0x8F) == 0x0F; }
bool CwDisableVoltage(std::uint16_t cw) { return (cw & 0x82) == 0x00; }
bool CwQuickStop(std::uint16_t cw) { return (cw & 0x86) == 0x02; }

// Lays out the entries of the assigned PDOs one after the other; the bits they take.
int EcatLayOut(const PdoList& pdos, std::vector<CNxEcatSlave::Entry>* out)
{
    int offset = 0;
    for (const tagGroupPDO& p : pdos) {
        if (!p.m_bAssigned)
            continue;
        for (const tagStartParam& e : p.m_listEntry) {
            if (out)
                out->push_back({e.m_wIndex, e.m_bySubIndex, e.m_byBitLen, offset, e.m_wMapType, e.m_wMapNo});
            offset += e.m_byBitLen;
        }
    }
    return offset;
}

bool EcatCarries(const std::vector<CNxEcatSlave::Entry>& entries, std::uint16_t index)
{
    return std::any_of(entries.begin(), entries.end(), [index](const auto& e) { return e.index == index && e.subIndex == 0; });
}

std::uint64_t EcatLowBits(std::uint64_t v, int bits) { return bits >= 64 ? v : v & ((std::uint64_t(1) << bits) - 1); }
}  // namespace

std::uint16_t CNxEcatDrive::StatusWord(State s)
{
    constexpr std::uint16_t remote = 0x0200, voltage = 0x0010;
    switch (s) {
    case State::SwitchOnDisabled: return remote | 0x0040;
    case State::ReadyToSwitchOn: return remote | 0x0021;
    case State::SwitchedOn: return remote | voltage | 0x0023;
    case State::OperationEnabled: return remote | voltage | 0x0027;
    case State::QuickStopActive: return remote | voltage | 0x0007;
    case State::Fault: return remote | 0x0008;
    }
    return 0;
}

void CNxEcatDrive::Cycle(std::uint16_t cw, int mode, std::int32_t targetPosition, std::int32_t targetVelocity, std::uint32_t us)
{
    const bool reset = cw & 0x80;
    const bool resetEdge = reset && !m_resetBefore;
    m_resetBefore = reset;
    using enum State;
    if (m_state == Fault) {
        if (resetEdge)
            m_state = SwitchOnDisabled;
    } else if (CwDisableVoltage(cw)) {
        m_state = SwitchOnDisabled;
    } else if (CwQuickStop(cw)) {
        m_state = m_state == OperationEnabled || m_state == QuickStopActive ? QuickStopActive : SwitchOnDisabled;
    } else if (CwShutdown(cw)) {
        if (m_state != QuickStopActive)
            m_state = ReadyToSwitchOn;
    } else if (CwSwitchOn(cw)) {
        if (m_state == ReadyToSwitchOn || m_state == OperationEnabled)
            m_state = SwitchedOn;
    } else if (CwEnable(cw)) {
        // Switch on and enable in one command pass through "switched on" at once.
        if (m_state == ReadyToSwitchOn || m_state == SwitchedOn || m_state == QuickStopActive)
            m_state = OperationEnabled;
    }

    const double before = m_position;
    if (m_state == OperationEnabled) {
        if (mode == kModeVelocity)
            m_position = std::remainder(m_position + double(targetVelocity) * us / 1e6, 4294967296.0);
        else
            m_position = targetPosition;
    }
    m_velocity = us ? std::int32_t(std::clamp(std::round((m_position - before) * 1e6 / us), -2147483648.0, 2147483647.0)) : 0;
}

std::int32_t CNxEcatDrive::Position() const
{
    // Kept within 32 bits, so the conversion wraps as the drive's counter does.
    return std::int32_t(std::uint32_t(std::int64_t(std::round(m_position))));
}

int CNxEcatSlave::ImageBits(const tagEtherCATSlave& slave, bool inputs)
{
    return EcatLayOut(inputs ? slave.m_arrInputPdo : slave.m_arrOutputPdo, nullptr);
}

bool CNxEcatSlave::Configure(const tagEtherCATSlave& slave)
{
    *this = CNxEcatSlave();
    const int outBits = ImageBits(slave, false), inBits = ImageBits(slave, true);
    if (outBits > kMaxImageBytes * 8 || inBits > kMaxImageBytes * 8)
        return false;
    EcatLayOut(slave.m_arrOutputPdo, &m_outputs);
    EcatLayOut(slave.m_arrInputPdo, &m_inputs);
    m_outputImage.assign(std::size_t(outBits + 7) / 8, 0);
    m_inputImage.assign(std::size_t(inBits + 7) / 8, 0);

    // What the master writes when the bus starts, in its order: the later write of an object wins.
    std::vector<tagStartParam> startUp;
    slave.GetSysStartParamList(startUp);
    startUp.insert(startUp.end(), slave.m_listStartParam.begin(), slave.m_listStartParam.end());
    for (const tagStartParam& p : startUp)
        WriteObject(p.m_wIndex, p.m_bySubIndex, p.m_byBitLen ? EcatLowBits(p.m_dwValue, p.m_byBitLen) : p.m_dwValue);
    for (const auto* list : {&m_outputs, &m_inputs})
        for (const Entry& e : *list)
            if (e.index)
                m_objects.emplace(Key(e.index, e.subIndex), 0);
    if (EcatCarries(m_outputs, CNxEcatDrive::kControlWord) && EcatCarries(m_inputs, CNxEcatDrive::kStatusWord)) {
        m_drive.emplace();
        m_objects[Key(CNxEcatDrive::kStatusWord, 0)] = CNxEcatDrive::StatusWord(m_drive->GetState());
    }
    return true;
}

std::int64_t CNxEcatSlave::Signed(std::uint16_t index, int bits) const
{
    const std::uint64_t v = ReadObject(index, 0).value_or(0);
    const std::uint64_t sign = std::uint64_t(1) << (bits - 1);
    const std::uint64_t low = EcatLowBits(v, bits);
    return std::int64_t(low ^ sign) - std::int64_t(sign);
}

void CNxEcatSlave::Cycle(std::uint32_t us)
{
    for (const Entry& e : m_outputs)
        if (e.index)
            m_objects[Key(e.index, e.subIndex)] = GetBits(m_outputImage, e.bitOffset, std::min(e.bitLen, kMaxObjectBits));
    if (m_drive) {
        using D = CNxEcatDrive;
        const int mode = int(Signed(D::kModes, 8));
        m_drive->Cycle(std::uint16_t(ReadObject(D::kControlWord, 0).value_or(0)), mode,
                       std::int32_t(Signed(D::kTargetPosition, 32)), std::int32_t(Signed(D::kTargetVelocity, 32)), us);
        WriteObject(D::kStatusWord, 0, D::StatusWord(m_drive->GetState()));
        WriteObject(D::kModesShown, 0, std::uint8_t(mode));
        WriteObject(D::kActualPosition, 0, std::uint32_t(m_drive->Position()));
        WriteObject(D::kActualVelocity, 0, std::uint32_t(m_drive->Velocity()));
    }
    for (const Entry& e : m_inputs)
        if (e.index)
            SetBits(m_inputImage, e.bitOffset, std::min(e.bitLen, kMaxObjectBits),
                    ReadObject(e.index, e.subIndex).value_or(0));
}

std::optional<std::uint64_t> CNxEcatSlave::ReadObject(std::uint16_t index, std::uint8_t subIndex) const
{
    const auto it = m_objects.find(Key(index, subIndex));
    if (it == m_objects.end())
        return std::nullopt;
    return it->second;
}

void CNxEcatSlave::SetOutput(std::uint16_t index, std::uint8_t subIndex, std::uint64_t value)
{
    bool mapped = false;
    for (const Entry& e : m_outputs)
        if (e.index == index && e.subIndex == subIndex) {
            SetBits(m_outputImage, e.bitOffset, std::min(e.bitLen, kMaxObjectBits), value);
            mapped = true;
        }
    if (!mapped)
        WriteObject(index, subIndex, value);
}

void CNxEcatSlave::WriteObject(std::uint16_t index, std::uint8_t subIndex, std::uint64_t value)
{
    m_objects[Key(index, subIndex)] = value;
}

std::uint64_t CNxEcatSlave::GetBits(const std::vector<std::uint8_t>& image, int offset, int len)
{
    std::uint64_t v = 0;
    for (int k = 0; k < std::min(len, 64); ++k) {
        const std::size_t bit = std::size_t(offset + k);
        if (bit / 8 < image.size() && (image[bit / 8] >> (bit % 8) & 1))
            v |= std::uint64_t(1) << k;
    }
    return v;
}

void CNxEcatSlave::SetBits(std::vector<std::uint8_t>& image, int offset, int len, std::uint64_t value)
{
    for (int k = 0; k < std::min(len, 64); ++k) {
        const std::size_t bit = std::size_t(offset + k);
        if (bit / 8 >= image.size())
            return;
        const auto mask = std::uint8_t(1u << (bit % 8));
        image[bit / 8] = (value >> k & 1) ? std::uint8_t(image[bit / 8] | mask) : std::uint8_t(image[bit / 8] & ~mask);
    }
}
