#pragma once
// What the Modbus frame reader's fuzz target (sim/fuzz/modbus_fuzz.cpp) and its test share: one
// input run through the reader and the answers, and sound inputs of every function.
//
// An input is bytes as a peer puts them on a serial port of the controller's Modbus slave
// roles. They arrive in bursts (each burst's length and the pause before it come from the
// input) and are cut into frames, and every frame is answered against an element memory, as
// the slave loop and the controller do.
#include "sim/devices/modbus/nxmodbusframe.h"
#include "sim/memory/nxmemory.h"
#include "sim/memory/nxmodel.h"
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Runs one input; returns the frames answered.
inline int g_NxModbusFuzzOne(const std::uint8_t* data, std::size_t size)
{
    static CNxMemory* memory = [] {
        auto* m = new CNxMemory;
        m->Init(*g_FindNxModel(QStringLiteral("NX40")));
        return m;
    }();
    nxmodbus::CRtuReceiver receiver(2000);
    std::int64_t now = 1000000;
    int answered = 0;
    auto answer = [&] {
        nxmodbus::RtuFrame frame;
        while (receiver.Next(now, frame)) {
            const nxmodbus::Bytes out = nxmodbus::Answer(*memory, frame.pdu.data(), frame.pdu.size());
            if (out.size() < 2 || out.size() > std::size_t(nxmodbus::kMaxPdu))
                std::abort();  // every answer fits a frame
            ++answered;
        }
    };
    std::size_t at = 0;
    while (at < size) {
        // A control byte: the burst's length (1-64) and whether a silence comes before it.
        const std::uint8_t control = data[at++];
        const std::size_t burst = std::min<std::size_t>(std::size_t(control & 0x3F) + 1, size - at);
        now += (control & 0x40) ? 5000 : 100;
        receiver.Feed(data + at, burst, now);
        at += burst;
        answer();
    }
    now += 5000;
    answer();
    return answered;
}

// One sound frame of each function, each in one burst: every one is read and answered once.
inline std::vector<nxmodbus::Bytes> g_NxModbusFuzzSeeds()
{
    using nxmodbus::Bytes;
    const std::vector<Bytes> pdus = {
        {1, 0, 0, 0, 16},       {2, 0x10, 0, 0, 8},          {3, 0, 0, 0, 125},
        {4, 0, 0, 0, 1},        {5, 0, 1, 0xFF, 0},          {6, 0x80, 0, 0, 7},
        {15, 0, 0, 0, 9, 2, 0xFF, 1},                        {16, 0, 0, 0, 2, 4, 0, 1, 0, 2},
        {22, 0, 3, 0xFF, 0, 0, 1},                           {23, 0, 0, 0, 2, 0, 4, 0, 1, 2, 0, 9},
        {8, 0, 0, 1, 2},        {43, 0x0E, 1, 0},            {65, 1},
    };
    std::vector<Bytes> seeds;
    for (const Bytes& p : pdus) {
        const Bytes frame = nxmodbus::RtuFrameOf(1, p);
        Bytes seed{std::uint8_t(frame.size() - 1)};  // the whole frame in one burst
        seed.insert(seed.end(), frame.begin(), frame.end());
        seeds.push_back(seed);
    }
    return seeds;
}
