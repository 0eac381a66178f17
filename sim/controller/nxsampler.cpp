/*
 * Builds timed sample records without a timer: they are made up at the moment a client asks for
 * them. Configure fixes the channels and the period, Run starts the clocks, and Read first lets
 * Sample fill in the records for the periods that have passed, then sends a batch from the front
 * of the queue. Channels have to be configured before a run, which is refused without them.
 */
#include "sim/controller/nxsampler.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/tavrin/wirehelpers.h"
#include "sim/memory/nxmemory.h"

using namespace tavrin;

namespace {
constexpr std::size_t kMaxRecords = 20000;
constexpr std::size_t kMaxPerAnswer = 2000;
static_assert(3 + kMaxPerAnswer * 4 * (1 + kMaxOscilloChannels) <= kMaxPayload, "one answer of samples fits a frame");
}

std::uint16_t CNxSampler::Configure(const CNxMemory& mem, PayloadReader& rd, PayloadWriter& w)
{
    const std::uint16_t period = rd.U16();
    const std::uint8_t n = rd.U8();
    if (!rd.Ok() || n == 0 || n > kMaxOscilloChannels || !rd.CanRead(n, kWireElemSize))
        return kResBadRequest;
    std::vector<WireElem> ch(n);
    for (auto& e : ch)
        e = ReadElem(rd);
    if (!rd.Ok() || !rd.AtEnd())
        return kResBadRequest;
    for (const WireElem& e : ch)
        if (e.area != kAreaAxis && !mem.IsValid(e))
            return kResError;
    // The sampling clock ticks every 0.5 ms; one millisecond is the shortest period.
    const std::uint16_t granted = static_cast<std::uint16_t>(std::max<int>(8, period - period % 4));
    // Nothing changes until all checks have passed, so a refused request leaves the former
    // sampling as it was. Periods count units of 125 us: a request for 13 is granted 12, which is
    // 1.5 ms.
    m_channels = std::move(ch);
    m_granted = granted;
    m_running = false;
    // Waiting records hold one value per old channel and would not match the channel count that
    // Read sends.
    m_records.clear();
    w.U16(granted);
    return kResOk;
}

std::uint16_t CNxSampler::Run(const INxAxisSource& axes, PayloadReader& rd, PayloadWriter& w)
{
    const std::uint8_t run = rd.U8();
    if (!rd.Ok())
        return kResBadRequest;
    if (run && m_channels.empty())
        return kResError;
    m_running = run != 0;
    if (m_running) {
        m_records.clear();
        m_count = 0;
        m_clock.start();
        m_axesStartNs = axes.NowNs();
    }
    w.U16(m_granted);
    return kResOk;
}

std::uint16_t CNxSampler::Read(const CNxMemory& mem, const INxAxisSource& axes, PayloadWriter& w)
{
    Sample(mem, axes);
    const std::size_t n = std::min(m_records.size(), kMaxPerAnswer);
    w.U8(static_cast<std::uint8_t>(m_channels.size())).U16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const tagOscilloVal& v = m_records.front();
        w.U32(v.nCount);
        for (std::uint32_t x : v.arrValue)
            w.U32(x);
        m_records.pop_front();
    }
    return kResOk;
}

void CNxSampler::Sample(const CNxMemory& mem, const INxAxisSource& axes)
{
    if (!m_running || m_granted == 0)
        return;
    // With 8 granted a period lasts 1,000,000 ns, so 3.5 ms into a run 3 records are due, numbered
    // 0 to 2 and timed at 0, 1 and 2 ms.
    const qint64 due = m_clock.nsecsElapsed() / (static_cast<qint64>(m_granted) * 125000);
    while (static_cast<qint64>(m_count) < due) {
        tagOscilloVal v;
        v.nCount = m_count++;
        const qint64 at = m_axesStartNs + static_cast<qint64>(v.nCount) * m_granted * 125000;
        for (const WireElem& ch : m_channels) {
            std::uint32_t raw = 0;
            // The high half of the index is the axis and the low half the item: 0x00030011 is item
            // 17 of axis 3.
            if (ch.area == kAreaAxis)
                raw = axes.Read(static_cast<int>(ch.index >> 16), static_cast<int>(ch.index & 0xFFFF), at);
            else if (mem.Read(ch, raw) && ch.dataType == emGCMDataInt && ch.bit == 0xFF)
                raw = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(raw)));
            // A signed 16-bit channel travels sign-extended: samples are 32-bit values.
            v.arrValue.push_back(raw);
        }
        m_records.push_back(std::move(v));
        if (m_records.size() > kMaxRecords)
            m_records.pop_front();
    }
}
