#pragma once
// Sampling of the simulated controller: up to six channels read at a granted period. Records
// wait for the client's reads; only the newest are kept when it reads too slowly.
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"
#include <QElapsedTimer>
#include <deque>
#include <vector>

class CNxMemory;

// Where sampled axis items come from: the raw word of an item of an axis at an instant of the
// axes' own clock (nanoseconds), 0 for an unknown axis or item.
class INxAxisSource {
public:
    virtual ~INxAxisSource() = default;
    virtual qint64 NowNs() const = 0;
    virtual std::uint32_t Read(int axis, int item, qint64 atNs) const = 0;
};

class CNxSampler {
public:
    // The sampling request: u16 period, u8 n, n channels. Channels must name memory of the
    // model (or an axis item). Stops a running sampling; answers the granted period.
    std::uint16_t Configure(const CNxMemory& mem, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    // u8 run; a run needs channels.
    std::uint16_t Run(const INxAxisSource& axes, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    // Takes the records due and hands out the oldest waiting ones.
    std::uint16_t Read(const CNxMemory& mem, const INxAxisSource& axes, tavrin::PayloadWriter& w);
    // Takes one record per granted period passed since the last call: elements as they are now,
    // axis items as they were at the record's own time.
    void Sample(const CNxMemory& mem, const INxAxisSource& axes);

private:
    std::vector<tavrin::WireElem> m_channels;
    std::uint16_t m_granted = 0;
    bool m_running = false;
    QElapsedTimer m_clock;
    qint64 m_axesStartNs = 0;  // the start of the run on the axes' clock
    std::uint32_t m_count = 0;
    std::deque<tagOscilloVal> m_records;
};
