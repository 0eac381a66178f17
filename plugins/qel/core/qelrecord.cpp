/*
 * Sets the defaults of a station record and converts its persistent part to and from the saved
 * bytes. Saving and loading share WalkRecordWords, so a field's place in that walk is its place in
 * the file, and reordering it makes existing records unreadable.
 */
#include "plugins/qel/core/qelrecord.h"

#include <QtEndian>
#include <type_traits>

namespace qel {

namespace {

// Every 16-bit word of the persistent part in record order: the one walk both directions share,
// so that the layout is written down once.
template <class Rec, class F> void WalkRecordWords(Rec& r, F&& f)
{
    // The walk visits 324 words, which is kRecordBytes / 2. A new field here must come with a
    // larger kRecordBytes, since PersistentBytes sizes its buffer by it before writing.
    auto arr = [&](auto& a) {
        for (auto& v : a)
            f(v);
    };
    f(r.nType);
    f(r.nStation);
    arr(r.filter), arr(r.d0), arr(r.d1), arr(r.a0), arr(r.a1);
    f(r.channelBits);
    arr(r.inputType), arr(r.sv), arr(r.cycle), arr(r.pBand), arr(r.iTime), arr(r.dTime);
    f(r.ctrlBits14);
    f(r.ctrlBits58);
    arr(r.ctrlMode), arr(r.heating), arr(r.manualOut), arr(r.sensitivity), arr(r.tuneDeviation);
    for (auto& s : r.stepTemp)
        arr(s);
    for (auto& s : r.stepTime)
        arr(s);
    arr(r.firstRepeat), arr(r.lastRepeat), arr(r.repeatCount);
    f(r.execBits);
    arr(r.alarmMode);
    f(r.deadZone);
    f(r.delayTimes);
    for (auto& s : r.alarmSv)
        arr(s);
}

}  // namespace

CVarnConfigData::CVarnConfigData()
{
    // Only arrays with a default other than zero are filled. The read-back timing values start
    // equal to the edited ones.
    d1.fill(12000);
    a1.fill(12000);
    cycle.fill(30);
    pBand.fill(30);
    iTime.fill(240);
    dTime.fill(60);
    ctrlMode.fill(2);
    heating.fill(1);
    sensitivity.fill(100);
    tuneDeviation.fill(-300);
    firstRepeat.fill(2);
    lastRepeat.fill(2);
    rbCycle.fill(30);
    rbPBand.fill(30);
    rbITime.fill(240);
    rbDTime.fill(60);
    rangeHigh.fill(12000);
}

std::array<std::uint8_t, 8> CVarnConfigData::WordToFlags(std::uint16_t word)
{
    // Remembers the whole word so that FlagsToWord can restore the upper byte.
    bitWord = word;
    std::array<std::uint8_t, 8> flags{};
    for (int i = 0; i < 8; ++i)
        flags[i] = (word >> i) & 1;
    return flags;
}

std::uint16_t CVarnConfigData::FlagsToWord(const std::array<std::uint8_t, 8>& flags)
{
    // After WordToFlags(0x1205), setting flag 1 as well gives 0x1207: the low byte is rebuilt and
    // 0x12 is kept.
    bitWord &= 0xFF00;
    for (int i = 0; i < 8; ++i)
        if (flags[i])
            bitWord |= std::uint16_t(1u << i);
    return bitWord;
}

QByteArray CVarnConfigData::PersistentBytes() const
{
    QByteArray out(kRecordBytes, '\0');
    int pos = 0;
    WalkRecordWords(*this, [&](const auto& v) {
        // The cast keeps the bit pattern of negative values: -300 becomes 0xFED4 and is stored as
        // D4 FE.
        qToLittleEndian<std::uint16_t>(std::uint16_t(v), out.data() + pos);
        pos += 2;
    });
    Q_ASSERT(pos == kRecordBytes);
    return out;
}

void CVarnConfigData::SetPersistentBytes(const char* bytes)
{
    int pos = 0;
    WalkRecordWords(*this, [&](auto& v) {
        // The cast goes to the field's own type, so signed fields get their sign back.
        v = static_cast<std::remove_reference_t<decltype(v)>>(qFromLittleEndian<std::uint16_t>(bytes + pos));
        pos += 2;
    });
}

}  // namespace qel
