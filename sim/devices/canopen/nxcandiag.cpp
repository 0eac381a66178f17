/*
 * Serves the master's diagnostic registers once per scan. Serve publishes the load, the latest
 * emergency and the latest start-up error, then either ages the running SDO or looks at the
 * command register for a new request. Take copies an SDO's parameters into members, and Finish
 * carries it out on the bus once the delay is over and writes the result back. A non-zero
 * m_pending marks the one SDO in progress and keeps further requests waiting.
 */
#include "sim/devices/canopen/nxcandiag.h"
#include "extlib/fieldbus/canopenload.h"
#include "sim/devices/canopen/nxcanopen.h"
#include "sim/memory/nxmemory.h"
#include <cmath>

namespace {
void PutSd(CNxMemory& mem, int n, std::uint32_t v)
{
    if (n < mem.Size(CElemAddr::SD))
        mem.SetWord(CElemAddr::SD, n, std::uint16_t(v));
}

// A register past the end of the area reads 0, which is no request code.
std::uint16_t GetSd(const CNxMemory& mem, int n)
{
    return n < mem.Size(CElemAddr::SD) ? mem.GetWord(CElemAddr::SD, n) : 0;
}

// Request codes 258..262 in the order of their NMT commands.
constexpr nxcan::NmtCommand kNmtOfCode[] = {nxcan::kNmtStart, nxcan::kNmtStop, nxcan::kNmtEnterPreOperational,
                                            nxcan::kNmtResetNode, nxcan::kNmtResetCommunication};
}  // namespace

// Drops a running SDO without touching its registers; the load override and the SDO delay stay as
// set.
void CNxCanDiag::Reset(const CanopenData& network)
{
    m_emcyNode = 0;
    m_emcy = {};
    m_pending = 0;
    const std::optional<float> load = canopen::SyncLoadPercent(network);
    m_syncLoad = std::uint16_t(load ? std::lround(std::min(*load, 65535.0f)) : 0);
}

void CNxCanDiag::Emergency(std::uint8_t node, const NxCanEmergency& e)
{
    m_emcyNode = node;
    m_emcy = e;
}

void CNxCanDiag::Serve(CNxCanopen& bus, CNxMemory& mem, bool running, std::uint32_t elapsedUs)
{
    // An override of 0 counts as set, and an override shows in STOP too.
    PutSd(mem, kLoad, m_loadOverride >= 0 ? std::uint32_t(m_loadOverride) : running ? m_syncLoad : 0u);
    PutSd(mem, kEmcyNode, m_emcyNode);
    PutSd(mem, kEmcyCode, m_emcy.code);
    PutSd(mem, kEmcyRegister, m_emcy.reg);
    PutSd(mem, kEmcyData, m_emcy.data[0] | m_emcy.data[1] << 8);
    PutSd(mem, kEmcyData + 1, m_emcy.data[2] | m_emcy.data[3] << 8);
    const CNxCanopen::ConfigError& error = bus.LastConfigError();
    PutSd(mem, kConfigAbort, error.abort & 0xFFFF);
    PutSd(mem, kConfigAbort + 1, error.abort >> 16);
    PutSd(mem, kConfigNode, error.node);
    PutSd(mem, kConfigStep, std::uint32_t(error.step));

    if (m_pending) {
        // The time is added before the test, so a delay of 5000 us with scans of 2000 us ends in
        // the third call after the request was taken.
        m_waitedUs += elapsedUs;
        if (m_waitedUs >= m_sdoDelayUs)
            Finish(bus, mem);
        return;
    }
    const std::uint16_t command = GetSd(mem, kCommand);
    if (command >= kSdoWrite && command <= kNmtLast)
        Take(bus, mem, command);
}

void CNxCanDiag::Take(CNxCanopen& bus, CNxMemory& mem, std::uint16_t command)
{
    const std::uint16_t node = GetSd(mem, kNode);
    // Serve's upper bound keeps the table index within 0 to 4; code 260 gives 2, pre-operational.
    if (command >= kNmtFirst) {
        // Node 0 addresses every node of the master's list.
        if (node <= canopen::kMaxNodeId)
            bus.SendNmt(node, kNmtOfCode[command - kNmtFirst]);
        PutSd(mem, kCommand, kDone);
        return;
    }
    const std::uint16_t lengthSub = GetSd(mem, kLengthSub);
    m_pending = command;
    // A node number out of range becomes 0, which Finish answers with a time-out.
    m_node = std::uint8_t(node <= canopen::kMaxNodeId ? node : 0);
    m_index = GetSd(mem, kIndex);
    m_sub = std::uint8_t(lengthSub & 0xFF);
    // 0x0201 means 2 bytes at sub-index 1.
    m_bytes = lengthSub >> 8;
    m_value = GetSd(mem, kData) | std::uint64_t(GetSd(mem, kData + 1)) << 16;
    // Above 4 bytes the two further words are the value's high half, not its sign.
    if (m_bytes > 4)
        m_value |= std::uint64_t(GetSd(mem, kSign)) << 32 | std::uint64_t(GetSd(mem, kSign + 1)) << 48;
    m_waitedUs = 0;
}

void CNxCanDiag::Finish(CNxCanopen& bus, CNxMemory& mem)
{
    std::uint64_t value = 0;
    // Node 0 is the master itself, which answers no SDO of its own here.
    const std::uint32_t abort = m_node == 0 ? nxcan::kAbortTimeout
                                : m_pending == kSdoRead ? bus.SdoRead(m_node, m_index, m_sub, value)
                                                        : bus.SdoWrite(m_node, m_index, m_sub, m_value, m_bytes);
    // The abort code takes the value's place, so its two words land in kData and the two words
    // above become 0.
    if (abort != 0)
        value = abort;
    if (abort != 0 || m_pending == kSdoRead) {
        PutSd(mem, kData, std::uint32_t(value & 0xFFFF));
        PutSd(mem, kData + 1, std::uint32_t(value >> 16 & 0xFFFF));
        PutSd(mem, kSign, std::uint32_t(value >> 32 & 0xFFFF));
        PutSd(mem, kSign + 1, std::uint32_t(value >> 48));
    }
    // A failed read (0x0101) ends as 0x8001, a failed write (0x0100) as 0x8000.
    PutSd(mem, kCommand, abort != 0 ? std::uint16_t(kFailed | (m_pending & 0xFF)) : m_pending == kSdoRead ? kValuePresent : kDone);
    m_pending = 0;
}
