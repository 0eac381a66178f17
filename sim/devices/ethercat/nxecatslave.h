#pragma once
// One simulated EtherCAT slave: its object dictionary, the process images its assigned PDOs lay
// out, and, for a slave whose process data carry the drive profile's controlword and statusword,
// a servo drive behind them. The bus (nxethercat.h) fills the output image from the controller's
// elements, lets the slave take it, and copies the input image the slave gives back into the
// elements. A motion axis bound to a drive reaches the same dictionary through ReadObject and
// WriteObject.
#include "extlib/fieldbus/ethercatcfg.h"
#include <cstdint>
#include <optional>
#include <vector>

// The drive profile's state machine and a position loop that follows its target at once.
class CNxEcatDrive {
public:
    // The device control states, by the statusword they show.
    enum class State { SwitchOnDisabled, ReadyToSwitchOn, SwitchedOn, OperationEnabled, QuickStopActive, Fault };
    static constexpr std::uint16_t kControlWord = 0x6040, kStatusWord = 0x6041, kModes = 0x6060, kModesShown = 0x6061,
                                   kActualPosition = 0x6064, kActualVelocity = 0x606C, kTargetPosition = 0x607A,
                                   kTargetVelocity = 0x60FF;
    // Modes of operation that move the drive: cyclic synchronous position and velocity.
    static constexpr int kModePosition = 8, kModeVelocity = 9;

    // The statusword of a state: bits 0-3 and 5-6 as the profile gives them, bit 4 (voltage
    // enabled) while switched on, bit 9 (remote) always.
    static std::uint16_t StatusWord(State s);
    // One cycle of us microseconds: the controlword's command moves the state; an enabled drive
    // follows its target position (or integrates its target velocity).
    void Cycle(std::uint16_t controlWord, int mode, std::int32_t targetPosition, std::int32_t targetVelocity,
               std::uint32_t us);
    // A fault (the drive lost its master): the next fault reset (bit 7 rising) leaves it.
    void SetFault() { m_state = State::Fault; }
    State GetState() const { return m_state; }
    std::int32_t Position() const;
    std::int32_t Velocity() const { return m_velocity; }

private:
    State m_state = State::SwitchOnDisabled;
    bool m_resetBefore = false;
    double m_position = 0;
    std::int32_t m_velocity = 0;
};

class CNxEcatSlave {
public:
    // The caps of one slave's process data: its image per direction, in bytes, and the bits of
    // one entry that take part in the exchange with its object.
    static constexpr int kMaxImageBytes = 4096;
    static constexpr int kMaxObjectBits = 64;

    // One entry of an image: where it lies and the element it is mapped to (EnumMapElemType).
    struct Entry {
        std::uint16_t index = 0;  // 0: a gap
        std::uint8_t subIndex = 0;
        int bitLen = 0;
        int bitOffset = 0;
        std::uint16_t mapType = emMapNone;
        std::uint16_t mapNo = 0;
        int object = -1;  // where the dictionary keeps the entry's object; -1 for a gap
    };

    // The slave as configured: its images laid out from the assigned PDOs (outputs, then
    // inputs, in list order), its dictionary holding the start-up parameters the master sends
    // (the generated list, then the user's) and every mapped object at 0; a drive when the
    // images carry the controlword and the statusword. False when an image exceeds its cap.
    bool Configure(const tagEtherCATSlave& slave);
    // The bits of all entries of the assigned PDOs of one direction.
    static int ImageBits(const tagEtherCATSlave& slave, bool inputs);

    const std::vector<Entry>& Outputs() const { return m_outputs; }
    const std::vector<Entry>& Inputs() const { return m_inputs; }
    std::vector<std::uint8_t>& OutputImage() { return m_outputImage; }
    const std::vector<std::uint8_t>& OutputImage() const { return m_outputImage; }
    const std::vector<std::uint8_t>& InputImage() const { return m_inputImage; }

    // One bus cycle: the slave takes the output image into its objects, its drive moves, and
    // its objects fill the input image.
    void Cycle(std::uint32_t us);

    // An object of the dictionary (index, sub-index); nullopt for one the slave does not have.
    std::optional<std::uint64_t> ReadObject(std::uint16_t index, std::uint8_t subIndex) const;
    // Sets an object the master sends: into the output image where an entry carries it (so that
    // the next cycle takes it), else straight into the dictionary.
    void SetOutput(std::uint16_t index, std::uint8_t subIndex, std::uint64_t value);
    // Writes an object (the dictionary grows by it); a drive's objects act at the next cycle.
    void WriteObject(std::uint16_t index, std::uint8_t subIndex, std::uint64_t value);
    CNxEcatDrive* Drive() { return m_drive ? &*m_drive : nullptr; }
    const CNxEcatDrive* Drive() const { return m_drive ? &*m_drive : nullptr; }

    // The bits [offset, offset + len) of an image, len at most 64 (0 beyond its end); whole bytes
    // are copied as bytes.
    static std::uint64_t GetBits(const std::vector<std::uint8_t>& image, int offset, int len);
    // Writes the low len bits of value there (up to the image's end).
    static void SetBits(std::vector<std::uint8_t>& image, int offset, int len, std::uint64_t value);

private:
    static std::uint32_t Key(std::uint16_t index, std::uint8_t subIndex) { return (std::uint32_t(index) << 8) | subIndex; }
    // Where the dictionary keeps an object; -1 when it has none. AddObject makes its place.
    int Find(std::uint32_t key) const;
    int AddObject(std::uint32_t key);
    std::int64_t Signed(int object, int bits) const;
    void FindDriveObjects();

    std::vector<Entry> m_outputs, m_inputs;
    std::vector<std::uint8_t> m_outputImage, m_inputImage;
    // The dictionary: the values in places that never move (a cycle reaches an entry's object by
    // its place), and the keys in order with their places.
    std::vector<std::uint64_t> m_values;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_keys;
    std::optional<CNxEcatDrive> m_drive;
    // The drive profile's objects a cycle reads (-1: not in the dictionary) and writes.
    struct DriveObjects {
        int control = -1, mode = -1, target = -1, velocity = -1;
        int status = -1, modeShown = -1, position = -1, actualVelocity = -1;
    } m_driveObjects;
};
