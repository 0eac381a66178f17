#pragma once
// The simulator's --state file: what a controller keeps across a restart. A QDataStream image
// with a magic, a version and the model's name, followed (since version 3) by the SHA-256 of
// all that comes before it; written atomically, read and checked completely before anything of
// it is used. Since version 4 each device keeps a part of its own (its bytes under its name).
#include "extlib/tavrin/communicater.h"
#include "sim/state/nxfilestore.h"
#include "sim/devices/inverter/nxinverter.h"
#include "sim/controller/nxpasswords.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

class CNxMemory;

struct NxStoredState {
    CNxFileStore::Slots memory, card;
    // Verifiers; records of versions 1 and 2 (salted passwords) are turned into verifiers on
    // reading. Since version 3 the wrong answers that count towards a lockout.
    std::map<int, NxPasswordKey> passwords;
    std::map<int, NxPasswordFailures> passwordFailures;
    bool uploadAllowed = true;
    qint64 clockOffsetMs = 0;
    std::vector<std::uint16_t> d, r;  // retained registers
    std::vector<tagErrorInfo> history;
    // Since version 2: the inverter and the versions of the last firmware and FPGA received.
    bool inverterAttached = true;
    tagMDIInfo inverter = CNxInverter().Info();
    std::uint16_t firmwareVersion = 0, fpgaVersion = 0;
    // Relays, steps, timers and counters (the retention ranges decide at RUN what stays).
    std::vector<std::uint8_t> m, s, t, c;
    std::vector<std::uint16_t> tv, cv;
    std::vector<std::uint32_t> cv32;
    // Since version 4: the devices' own parts, by the device's command prefix.
    std::map<QString, QByteArray> devices;
};

constexpr std::size_t kNxMaxHistory = 100;
constexpr std::size_t kNxMaxDeviceParts = 32;
constexpr qsizetype kNxMaxDeviceName = 32;
// Two copies of every file slot (memory and card) at its largest, and the rest.
inline qint64 g_NxMaxStateFileSize() { return 2 * CNxFileStore::MaxAllSlotsBytes() + (1 << 20); }

// The element areas a state file keeps, from and back into the controller's memory.
void g_NxCopyAreas(const CNxMemory& memory, NxStoredState& st);
void g_NxRestoreAreas(NxStoredState& st, CNxMemory& memory);

QByteArray g_EncodeNxState(const QString& model, const NxStoredState& state);
// Fails with a reason for a file of another model or a damaged one. Every area must have the
// size of the one in `sizes` (a state of the model's memory); files of the first version carry
// D and R only.
bool g_DecodeNxState(const QByteArray& bytes, const QString& model, const NxStoredState& sizes, NxStoredState& out,
                     QString* error);
