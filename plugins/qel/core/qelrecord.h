#pragma once
// One temperature-controller station: the parameters the wizard edits and downloads (the
// persistent part, saved as a 648-byte little-endian record) and the run-time values that
// monitoring and the command objects fill in (never saved).
#include <QByteArray>
#include <QVector>
#include <array>
#include <cstdint>

namespace qel {

using Ch8 = std::array<std::int16_t, 8>;  // index 0 = channel 1

// One monitor sample: 44 bytes in a file.
struct TESTDATA {
    double dTime = 0;           // OLE date: days since 30 December 1899, local time
    std::int32_t nInvalid = 0;  // 0 when the time is valid
    Ch8 pv{};
    Ch8 mv{};
    bool operator==(const TESTDATA&) const = default;
};

inline constexpr int kRecordBytes = 648;
inline constexpr int kSampleBytes = 44;

class CVarnConfigData {
public:
    CVarnConfigData();

    // Persistent part, in the order of the record.
    std::int16_t nType = 4;  // channels: 4 or 8
    std::int16_t nStation = 1;
    // channel block (offset 4, 82 bytes)
    Ch8 filter{}, d0{}, d1{}, a0{}, a1{};
    std::uint16_t channelBits = 255;
    // control block (offset 86, 180 bytes)
    Ch8 inputType{}, sv{}, cycle{}, pBand{}, iTime{}, dTime{};
    std::uint16_t ctrlBits14 = 0, ctrlBits58 = 0;
    Ch8 ctrlMode{}, heating{}, manualOut{}, sensitivity{}, tuneDeviation{};
    // multi-stage block (offset 266, 306 bytes): [step][channel]
    std::array<Ch8, 8> stepTemp{}, stepTime{};
    Ch8 firstRepeat{}, lastRepeat{}, repeatCount{};
    std::uint16_t execBits = 0;
    // alarm block (offset 572, 76 bytes)
    std::array<std::int16_t, 4> alarmMode{};
    std::int16_t deadZone = 10;
    std::int16_t delayTimes = 0;
    std::array<Ch8, 4> alarmSv{};

    // Run-time part.
    std::int16_t factoryReset = 0;
    std::int16_t bfmUnlock = 1;
    std::int16_t flashSave = 1;
    std::uint8_t monitoring = 0;
    // Monitoring of the station ended because its module stopped answering (or refused a
    // request); the run-time values are the last ones read until it answers again.
    std::uint8_t lost = 0;
    std::int16_t lostException = 0;  // the module's exception code, 0 when it did not answer
    qint64 lostAtMs = 0;             // since when, in milliseconds since 1970 (UTC); 0 after an answer
    QVector<TESTDATA> samples;
    std::int16_t reportedType = 0;
    Ch8 pv{}, mv{}, curStep{};
    std::array<std::int16_t, 3> status{};
    Ch8 rbInputType{}, rbSv{}, rbCycle{}, rbPBand{}, rbITime{}, rbDTime{};
    std::array<std::int16_t, 15> kept{};
    std::int16_t rbCtrl14 = 0, rbCtrl58 = 0, rbTuneBits = 0, rbExecBits = 0;
    std::array<std::array<std::uint8_t, 8>, 4> alarmState{};
    std::array<std::uint8_t, 8> tuneState{};
    std::int32_t pidChannel = -1;
    std::int16_t pidSv = 0, pidCycle = 0, pidPBand = 0, pidITime = 0, pidDTime = 0;
    std::int16_t wrCtrl14 = 0, wrCtrl58 = 0, wrTuneBits = 0, wrExecBits = 0;
    std::array<std::int32_t, 8> rangeLow{}, rangeHigh{};
    std::uint16_t bitWord = 0;

    // The 8 flags of a word (flag n = bit n) and back into the low byte; both keep the word.
    std::array<std::uint8_t, 8> WordToFlags(std::uint16_t word);
    std::uint16_t FlagsToWord(const std::array<std::uint8_t, 8>& flags);

    // The 648-byte record of the persistent part.
    QByteArray PersistentBytes() const;
    // Reads a record from exactly kRecordBytes bytes; the run-time part is left alone.
    void SetPersistentBytes(const char* bytes);

    bool SamePersistent(const CVarnConfigData& o) const { return PersistentBytes() == o.PersistentBytes(); }
};

}  // namespace qel
