/*
 * Simulates one EtherCAT slave in memory, with an optional drive. Configure lays the assigned PDO
 * entries out as bit fields of an output and an input image and fills the object dictionary, a
 * sorted key table pointing to places in a value array. Each Cycle then carries values from output
 * image to objects, steps the drive's state machine and motion, and carries objects to the input
 * image. Entries and the drive keep places in the value array, which stay good because values are
 * only appended between two calls of Configure.
 */
#include "sim/devices/ethercat/nxecatslave.h"
#include <algorithm>
#include <cmath>

namespace {
// Controlword commands of the drive profile by their masked bits.
bool CwShutdown(std::uint16_t cw) { return (cw & 0x87) == 0x06; }
// Bit 3 is in this mask to tell 0x07 from 0x0F; shutdown ignores it. Bit 7 is in all five masks,
// so no command matches while the reset bit is held.
bool CwSwitchOn(std::uint16_t cw) { return (cw & 0x8F) == 0x07; }
bool CwEnable(std::uint16_t cw) { return (cw & 0x8F) == 0x0F; }
bool CwDisableVoltage(std::uint16_t cw) { return (cw & 0x82) == 0x00; }
bool CwQuickStop(std::uint16_t cw) { return (cw & 0x86) == 0x02; }

// Lays out the entries of the assigned PDOs one after the other; the bits they take.
int EcatLayOut(const PdoList& pdos, std::vector<CNxEcatSlave::Entry>* out)
{
    // Counts bits, not bytes. With a null list the same walk only measures, so image size and
    // entry offsets cannot disagree.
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

// Shifting a 64-bit value by 64 is undefined, hence the separate case. For 4 bits the mask is (1
// << 4) - 1 = 0xF.
std::uint64_t EcatLowBits(std::uint64_t v, int bits) { return bits >= 64 ? v : v & ((std::uint64_t(1) << bits) - 1); }
}  // namespace

std::uint16_t CNxEcatDrive::StatusWord(State s)
{
    // Voltage is reported only from "switched on" upwards and in quick stop: operation enabled
    // gives 0x0200 | 0x0010 | 0x0027 = 0x0237.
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

// Takes at most one transition a call, then moves the axis in the new state. From "switch on
// disabled" only shutdown leads on, so 0x0F has no effect there; 0x06 followed by 0x0F enables in
// two calls.
void CNxEcatDrive::Cycle(std::uint16_t cw, int mode, std::int32_t targetPosition, std::int32_t targetVelocity, std::uint32_t us)
{
    const bool reset = cw & 0x80;
    // The previous level is kept in every state, so a reset bit already high when the fault came
    // does not clear it; it has to drop and rise again.
    const bool resetEdge = reset && !m_resetBefore;
    m_resetBefore = reset;
    using enum State;
    if (m_state == Fault) {
        if (resetEdge)
            m_state = SwitchOnDisabled;
    } else if (CwDisableVoltage(cw)) {
        m_state = SwitchOnDisabled;
    } else if (CwQuickStop(cw)) {
        // Quick stop holds only a drive that was enabled; from any other state it drops to "switch
        // on disabled".
        m_state = m_state == OperationEnabled || m_state == QuickStopActive ? QuickStopActive : SwitchOnDisabled;
    } else if (CwShutdown(cw)) {
        // Shutdown does not leave an active quick stop; disabling the voltage or enabling again
        // does.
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
    // In velocity mode the fraction is kept between calls: 1500 units/s over 1000 us adds 1.5. Any
    // other mode jumps to the target at once. Unless enabled, the position stands still.
    if (m_state == OperationEnabled) {
        if (mode == kModeVelocity)
            m_position = std::remainder(m_position + double(targetVelocity) * us / 1e6, 4294967296.0);
        else
            m_position = targetPosition;
    }
    // A zero time would divide by zero, so it gives 0. The clamp comes before the conversion
    // because a double outside the 32-bit range has no defined result: a jump of 3,000,000 in 1000
    // us would be 3e9.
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
    // The slave was emptied first, so a refused record leaves no earlier configuration behind.
    const int outBits = ImageBits(slave, false), inBits = ImageBits(slave, true);
    if (outBits > kMaxImageBytes * 8 || inBits > kMaxImageBytes * 8)
        return false;
    EcatLayOut(slave.m_arrOutputPdo, &m_outputs);
    EcatLayOut(slave.m_arrInputPdo, &m_inputs);
    // Rounded up to whole bytes: 12 bits take 2.
    m_outputImage.assign(std::size_t(outBits + 7) / 8, 0);
    m_inputImage.assign(std::size_t(inBits + 7) / 8, 0);

    // What the master writes when the bus starts, in its order: the later write of an object wins.
    std::vector<tagStartParam> startUp;
    slave.GetSysStartParamList(startUp);
    // The slave's own list goes after the system parameters and so overrides them. A parameter
    // with bit length 0 keeps its whole value.
    startUp.insert(startUp.end(), slave.m_listStartParam.begin(), slave.m_listStartParam.end());
    for (const tagStartParam& p : startUp)
        WriteObject(p.m_wIndex, p.m_bySubIndex, p.m_byBitLen ? EcatLowBits(p.m_dwValue, p.m_byBitLen) : p.m_dwValue);
    // Every mapped object is in the dictionary (at 0 unless a start-up parameter set it).
    for (auto* list : {&m_outputs, &m_inputs})
        for (Entry& e : *list)
            if (e.index) {
                // Entries with index 0 get no object, though their bits still count in the
                // offsets.
                const std::uint32_t key = Key(e.index, e.subIndex);
                e.object = Find(key);
                if (e.object < 0)
                    e.object = AddObject(key);
            }
    if (EcatCarries(m_outputs, CNxEcatDrive::kControlWord) && EcatCarries(m_inputs, CNxEcatDrive::kStatusWord)) {
        m_drive.emplace();
        // Needed here because AddObject refreshes these places only once a drive exists. The
        // status word is mapped at this point, so its place is valid for the write below.
        FindDriveObjects();
        m_values[std::size_t(m_driveObjects.status)] = CNxEcatDrive::StatusWord(m_drive->GetState());
    }
    return true;
}

int CNxEcatSlave::Find(std::uint32_t key) const
{
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key, [](const auto& k, std::uint32_t v) { return k.first < v; });
    return it != m_keys.end() && it->first == key ? int(it->second) : -1;
}

// The key must be absent, since nothing here checks for a duplicate. The key goes in at its sorted
// place, as Find's binary search requires.
int CNxEcatSlave::AddObject(std::uint32_t key)
{
    const auto place = std::uint32_t(m_values.size());
    m_values.push_back(0);
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key, [](const auto& k, std::uint32_t v) { return k.first < v; });
    m_keys.insert(it, {key, place});
    // The new object may be one the drive uses.
    if (m_drive)
        FindDriveObjects();
    return int(place);
}

void CNxEcatSlave::FindDriveObjects()
{
    using D = CNxEcatDrive;
    // Filled by position, so the order must match the members of DriveObjects; a missing object is
    // -1.
    m_driveObjects = {Find(Key(D::kControlWord, 0)),    Find(Key(D::kModes, 0)),       Find(Key(D::kTargetPosition, 0)),
                      Find(Key(D::kTargetVelocity, 0)), Find(Key(D::kStatusWord, 0)),  Find(Key(D::kModesShown, 0)),
                      Find(Key(D::kActualPosition, 0)), Find(Key(D::kActualVelocity, 0))};
}

std::int64_t CNxEcatSlave::Signed(int object, int bits) const
{
    const std::uint64_t v = object >= 0 ? m_values[std::size_t(object)] : 0;
    // Sign extension by flipping the sign bit and subtracting it: 0xFF in 8 bits becomes 0x7F -
    // 0x80 = -1. A missing object counts as 0; bits must be at least 1.
    const std::uint64_t sign = std::uint64_t(1) << (bits - 1);
    const std::uint64_t low = EcatLowBits(v, bits);
    return std::int64_t(low ^ sign) - std::int64_t(sign);
}

void CNxEcatSlave::Cycle(std::uint32_t us)
{
    // The image overwrites mapped objects on every call, and the drive runs before the inputs are
    // copied, so its answer shows in the same cycle.
    for (const Entry& e : m_outputs)
        if (e.object >= 0)
            m_values[std::size_t(e.object)] = GetBits(m_outputImage, e.bitOffset, std::min(e.bitLen, kMaxObjectBits));
    if (m_drive) {
        using D = CNxEcatDrive;
        const DriveObjects& o = m_driveObjects;
        const int mode = int(Signed(o.mode, 8));
        const std::uint64_t control = o.control >= 0 ? m_values[std::size_t(o.control)] : 0;
        m_drive->Cycle(std::uint16_t(control), mode, std::int32_t(Signed(o.target, 32)), std::int32_t(Signed(o.velocity, 32)), us);
        // The first cycle adds to the dictionary what it lacks of these.
        const auto put = [this](const int& object, std::uint16_t index, std::uint64_t value) {
            // The reference points into m_driveObjects, which AddObject refreshes, so the object
            // is found directly from the next cycle on.
            if (object >= 0)
                m_values[std::size_t(object)] = value;
            else
                WriteObject(index, 0, value);
        };
        put(o.status, D::kStatusWord, D::StatusWord(m_drive->GetState()));
        put(o.modeShown, D::kModesShown, std::uint8_t(mode));
        // Going through 32 unsigned bits stores -1 as 0xFFFFFFFF, without sign bits in the upper
        // half.
        put(o.position, D::kActualPosition, std::uint32_t(m_drive->Position()));
        put(o.actualVelocity, D::kActualVelocity, std::uint32_t(m_drive->Velocity()));
    }
    for (const Entry& e : m_inputs)
        if (e.object >= 0)
            SetBits(m_inputImage, e.bitOffset, std::min(e.bitLen, kMaxObjectBits), m_values[std::size_t(e.object)]);
}

std::optional<std::uint64_t> CNxEcatSlave::ReadObject(std::uint16_t index, std::uint8_t subIndex) const
{
    const int at = Find(Key(index, subIndex));
    if (at < 0)
        return std::nullopt;
    return m_values[std::size_t(at)];
}

void CNxEcatSlave::SetOutput(std::uint16_t index, std::uint8_t subIndex, std::uint64_t value)
{
    // A mapped value must go into the image, or the next Cycle would overwrite it; ReadObject
    // shows it only after that Cycle.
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
    const std::uint32_t key = Key(index, subIndex);
    int at = Find(key);
    if (at < 0)
        at = AddObject(key);
    m_values[std::size_t(at)] = value;
}

std::uint64_t CNxEcatSlave::GetBits(const std::vector<std::uint8_t>& image, int offset, int len)
{
    len = std::min(len, 64);
    if (len <= 0 || offset < 0)
        return 0;
    const std::size_t first = std::size_t(offset) / 8;
    const int shift = offset % 8;
    // Counts the bytes touched: shift 7 with 64 bits gives 78 / 8 = 9, which is why the general
    // path needs 128 bits.
    const std::size_t bytes = std::size_t(shift + len + 7) / 8;
    if (first >= image.size())
        return 0;
    const std::size_t have = std::min(bytes, image.size() - first);
    if (shift == 0 && len % 8 == 0 && have == bytes) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v |= std::uint64_t(image[first + i]) << (8 * i);
        return v;
    }
    // Up to nine bytes hold the bits; what lies beyond the image reads as 0.
    unsigned __int128 bits = 0;
    for (std::size_t i = 0; i < have; ++i)
        bits |= static_cast<unsigned __int128>(image[first + i]) << (8 * i);
    // Lowest bit first: bytes 0x34, 0x12 read at offset 4 for 12 bits give 0x1234 >> 4 = 0x123.
    return EcatLowBits(std::uint64_t(bits >> shift), len);
}

void CNxEcatSlave::SetBits(std::vector<std::uint8_t>& image, int offset, int len, std::uint64_t value)
{
    len = std::min(len, 64);
    if (len <= 0 || offset < 0)
        return;
    const std::size_t first = std::size_t(offset) / 8;
    const int shift = offset % 8;
    const std::size_t bytes = std::size_t(shift + len + 7) / 8;
    if (first >= image.size())
        return;
    const std::size_t have = std::min(bytes, image.size() - first);
    // Needs no check for a cut-off field, unlike GetBits: the loop simply drops the bytes beyond
    // the image.
    if (shift == 0 && len % 8 == 0) {
        for (std::size_t i = 0; i < have; ++i)
            image[first + i] = std::uint8_t(value >> (8 * i));
        return;
    }
    // The mask keeps neighbouring fields in shared bytes: writing 0xA to 4 bits at offset 4 turns
    // 0x05 into 0xA5.
    const unsigned __int128 mask = static_cast<unsigned __int128>(EcatLowBits(~std::uint64_t(0), len)) << shift;
    const unsigned __int128 bits = static_cast<unsigned __int128>(EcatLowBits(value, len)) << shift;
    for (std::size_t i = 0; i < have; ++i) {
        const auto m = std::uint8_t(mask >> (8 * i));
        image[first + i] = std::uint8_t((image[first + i] & ~m) | (std::uint8_t(bits >> (8 * i)) & m));
    }
}
