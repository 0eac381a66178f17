#pragma once
// A scripted controller with temperature modules behind it, for the command objects' tests:
// MODBUS and extension-bus frames against a register memory per station, N:N requests
// answered in the station's area, and faults per station.
#include "plugins/qel/core/qellink.h"
#include "plugins/qel/core/qelpack.h"
#include <QByteArray>
#include <QMap>
#include <atomic>
#include <mutex>

struct FakeStationFaults {
    bool silent = false;
    int failSends = 0;     // the next n sends fail
    int failReceives = 0;  // the next n receives find nothing
    bool wrongFunction = false;
    int extraWords = 0;  // a read answer claims this many more words than asked
};

class FakeQelLink : public qel::IQelLink {
public:
    QMap<int, QMap<int, std::int16_t>> regs;  // station -> address -> word
    QMap<int, FakeStationFaults> faults;
    QList<QByteArray> frames;                              // every frame sent, as sent
    QMap<int, std::int16_t> d;                             // N:N: the controller's D registers
    QMap<int, bool> m;                                     // and M relays
    QMap<int, QMap<int, QVector<std::int16_t>>> nnImages;  // station -> download code -> image
    QList<QVector<std::int16_t>> requests;                 // N:N request images
    std::atomic<bool> block{false};                        // every call waits while set
    int nnLateChecks = 0;                                  // N:N: answers appear after this many reads

    long ExtendSend(std::uint8_t* frame, int length, int capacity) override;
    long ExtendReceive(std::uint8_t* buffer, int capacity) override;
    bool WriteWords(int firstD, const QVector<std::int16_t>& values) override;
    bool WriteBits(int firstM, const QVector<bool>& values) override;
    bool ReadWords(int firstD, int count, QVector<std::int16_t>& values) override;
    bool ReadBits(int firstM, int count, QVector<bool>& values) override;

    QList<QByteArray> Frames()
    {
        std::lock_guard l(mutex);
        return frames;
    }
    int RequestCount()
    {
        std::lock_guard l(mutex);
        return int(requests.size());
    }
    std::mutex mutex;  // a standard one, which ThreadSanitizer sees through

private:
    void Wait();
    QByteArray m_pending;
    int m_readsUntilAnswer = 0;
};
