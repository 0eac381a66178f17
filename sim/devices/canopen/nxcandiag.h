#pragma once
// The CANopen master's diagnostic registers, the only CANopen traffic between the programming
// environment and the controller:
//   SD347        bus load in percent
//   SD348-SD352  the latest emergency: node, error code, error register, manufacturer bytes
//                (SD351 bytes 1 and 2, SD352 bytes 3 and 4, low byte first)
//   SD354-SD361  the request block: node, index, (length << 8) + sub-index, data low and high
//                word, two words above them (the sign of a value of up to 4 bytes, the high
//                half of one of 5 to 8 bytes), and the command and status word SD361
//   SD362/SD363  abort code of the latest failed start-up SDO (low, high word)
//   SD365/SD366  its node and the 1-based place of the entry in the slave's list
//
// A request is written parameters first, SD361 last: 256 SDO write, 257 SDO read, 258 NMT
// start, 259 stop, 260 pre-operational, 261 reset node, 262 reset communication. An SDO keeps
// its code in SD361 while it runs (the transfer takes the set delay, at least one scan); it ends
// with 0x0000 (written), 0x0001 (read: the value in SD357-SD360) or 0x8000 + the code's low byte
// with the abort code in SD357/SD358. An NMT command is sent at once and SD361 goes to 0.
#include "extlib/fieldbus/canopencfg.h"
#include "sim/devices/canopen/nxcannode.h"
#include <cstdint>

class CNxCanopen;
class CNxMemory;

class CNxCanDiag {
public:
    static constexpr int kLoad = 347;
    static constexpr int kEmcyNode = 348;
    static constexpr int kEmcyCode = 349;
    static constexpr int kEmcyRegister = 350;
    static constexpr int kEmcyData = 351;  // and 352
    static constexpr int kNode = 354;
    static constexpr int kIndex = 355;
    static constexpr int kLengthSub = 356;
    static constexpr int kData = 357;  // low word, 358 high word
    static constexpr int kSign = 359;  // and 360
    static constexpr int kCommand = 361;
    static constexpr int kConfigAbort = 362;  // low word, 363 high word
    static constexpr int kConfigNode = 365;
    static constexpr int kConfigStep = 366;

    static constexpr std::uint16_t kSdoWrite = 0x0100;
    static constexpr std::uint16_t kSdoRead = 0x0101;
    static constexpr std::uint16_t kNmtFirst = 0x0102;
    static constexpr std::uint16_t kNmtLast = 0x0106;
    static constexpr std::uint16_t kDone = 0x0000;
    static constexpr std::uint16_t kValuePresent = 0x0001;
    static constexpr std::uint16_t kFailed = 0x8000;

    // A new network: no emergency, no request; the load of its synchronous PDOs.
    void Reset(const CanopenData& network);
    // The load the master reports: a percent set by the operator, or (-1) the one of the
    // configured synchronous PDOs while the program runs.
    void SetLoadOverride(int percent) { m_loadOverride = percent; }
    void SetSdoDelayMs(std::uint32_t ms) { m_sdoDelayUs = ms * 1000u; }
    std::uint32_t SdoDelayMs() const { return m_sdoDelayUs / 1000u; }
    // An emergency a node put on the bus; the latest one of any node is shown.
    void Emergency(std::uint8_t node, const NxCanEmergency& e);
    bool RequestPending() const { return m_pending != 0; }

    // Every scan, before the program: the registers written, a new request taken from SD361, a
    // running SDO finished once its time is up.
    void Serve(CNxCanopen& bus, CNxMemory& mem, bool running, std::uint32_t elapsedUs);

private:
    void Take(CNxCanopen& bus, CNxMemory& mem, std::uint16_t command);
    void Finish(CNxCanopen& bus, CNxMemory& mem);

    int m_loadOverride = -1;
    std::uint16_t m_syncLoad = 0;
    std::uint32_t m_sdoDelayUs = 0;
    std::uint8_t m_emcyNode = 0;
    NxCanEmergency m_emcy;
    // The running SDO: its code (0: none), the parameters it was written with, its time so far.
    std::uint16_t m_pending = 0;
    std::uint8_t m_node = 0;
    std::uint16_t m_index = 0;
    std::uint8_t m_sub = 0;
    int m_bytes = 0;
    std::uint64_t m_value = 0;
    std::uint32_t m_waitedUs = 0;
};
