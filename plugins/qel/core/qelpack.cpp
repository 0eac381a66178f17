/*
 * Turns a station record into the register transfers of one command, and stores the words read
 * back into a record. MapModbus and MapParallel list, for each code, the addresses and the fields
 * in word order. Both directions run through the same list: Pack walks a copy of the record to
 * collect transfers and words, Unpack walks the caller's record with a read image. A field added
 * or moved in a case therefore shifts both directions, and the count given to Block must follow.
 * On the extension bus nType decides the layout, so it must not change between Pack and the
 * matching Unpack.
 */
#include "plugins/qel/core/qelpack.h"
#include "plugins/qel/core/qelwordwalk.h"

#include <numeric>

namespace qel {

int QelImage::WordCount() const
{
    // An image without transfers sums to 0, which is what code 23 gives when no valid channel is
    // chosen.
    return std::accumulate(transfers.begin(), transfers.end(), 0, [](int s, const QelTransfer& t) { return s + t.count; });
}

namespace {

// The 19 multi-stage words of one channel (index 0-7).
void StageWords(CWordWalk& w, CVarnConfigData& r, int c)
{
    // Eight temperatures, eight times and three repeat words make 19, so the channels of code 3
    // start at 400, 419, 438 and 457.
    for (auto& step : r.stepTemp)
        w.W(step[c]);
    for (auto& step : r.stepTime)
        w.W(step[c]);
    w.W(r.firstRepeat[c]);
    w.W(r.lastRepeat[c]);
    w.W(r.repeatCount[c]);
}

// Every case names a block before the fields that fill it, and the fields must add up to its
// count. Blocks are written here at their natural length, up to 77 words; the walk is created with
// kMaxBlock, which limits the single transfer. An unknown code makes no transfer.
void MapModbus(int code, CVarnConfigData& r, CWordWalk& w)
{
    const bool read = g_IsReadCode(code);
    switch (code) {
    case 1:
    case 33:
        // Eight channels of six words and two control words make 50, filling 300 to 349. Address
        // 350 holds the tuning bits of code 20, so the next block starts at 351 and a parameter
        // download leaves them alone.
        w.Block(300, 50);
        for (int c = 0; c < 8; ++c) {
            w.W(r.inputType[c]), w.W(r.sv[c]), w.W(r.cycle[c]);
            w.W(r.pBand[c]), w.W(r.iTime[c]), w.W(r.dTime[c]);
        }
        // Written: the low 4 bits; read back whole.
        w.Custom(r.ctrlBits14 & 0xF, [&](std::int16_t v) { r.ctrlBits14 = std::uint16_t(v); });
        w.Custom(r.ctrlBits58 & 0xF, [&](std::int16_t v) { r.ctrlBits58 = std::uint16_t(v); });
        w.Block(351, 40);
        w.Each(r.ctrlMode), w.Each(r.heating), w.Each(r.manualOut), w.Each(r.sensitivity), w.Each(r.tuneDeviation);
        break;
    case 2:
    case 34:
        for (int c = 0; c < 8; ++c) {
            // Channels lie five registers apart but only three are carried (202-204, then
            // 207-209), so each channel needs its own block.
            w.Block(202 + 5 * c, 3);
            w.W(r.filter[c]), w.W(r.d0[c]), w.W(r.d1[c]);
        }
        // The channel bits are only written; a read with code 34 leaves the record's value as it
        // was.
        if (!read) {
            w.Block(242, 1);
            w.W(r.channelBits);
        }
        break;
    case 3:
    case 35:
        w.Block(400, 76);
        for (int c = 0; c < 4; ++c)
            StageWords(w, r, c);
        break;
    case 4:
    case 36:
        w.Block(476, 77);
        for (int c = 4; c < 8; ++c)
            StageWords(w, r, c);
        // The 77th word lands on 476 + 76 = 552, the register that code 21 writes on its own.
        w.W(r.execBits);
        break;
    case 5:
    case 37:
        w.Block(600, 38);
        w.Each(r.alarmMode, 0, 4);
        w.W(r.deadZone), w.W(r.delayTimes);
        for (int c = 0; c < 8; ++c)
            for (auto& a : r.alarmSv)
                w.W(a[c]);
        break;
    case 17: w.Block(200, 1), w.W(r.factoryReset); break;
    case 18: w.Block(700, 1), w.Out(1); break;
    // 348 and 349 are the last two words of the first block of code 1, so the control bits can
    // change without resending the channel parameters.
    case 19: w.Block(348, 2), w.Out(r.wrCtrl14 & 0xF), w.Out(r.wrCtrl58 & 0xF); break;
    case 20: w.Block(350, 1), w.W(r.wrTuneBits); break;
    case 21: w.Block(552, 1), w.W(r.wrExecBits); break;
    case 22:
    case 38: w.Block(201, 1), w.W(r.bfmUnlock); break;
    case 23:
        // Channel index 2 gives 313-317, just past its input type at 312. With pidChannel at -1
        // the image stays empty.
        if (r.pidChannel >= 0 && r.pidChannel < 8) {
            w.Block(301 + 6 * r.pidChannel, 5);
            w.W(r.pidSv), w.W(r.pidCycle), w.W(r.pidPBand), w.W(r.pidITime), w.W(r.pidDTime);
        }
        break;
    case 39:
        w.Block(100, 35);
        for (int c = 0; c < 8; ++c)
            w.W(r.pv[c]), w.W(r.mv[c]), w.W(r.curStep[c]);
        w.Each(r.status, 0, 3);
        // One word per channel: bits 0-3 are the four alarms and bit 5 is self-tuning. The word
        // 0x22 sets alarmState[1][c] and tuneState[c] and clears the other three alarms.
        for (int c = 0; c < 8; ++c)
            w.Custom(0, [&r, c](std::int16_t v) {
                for (int k = 0; k < 4; ++k)
                    r.alarmState[k][c] = (v >> k) & 1;
                r.tuneState[c] = (v >> 5) & 1;
            });
        break;
    case 40:
        // Starts one past the first input type and ends at 350. The Out(0) between channels keeps
        // the following words aligned; after the last channel the control words follow at once, so
        // 8 * 5 + 7 + 3 = 50.
        w.Block(301, 50);
        for (int c = 0; c < 8; ++c) {
            w.W(r.rbSv[c]), w.W(r.rbCycle[c]), w.W(r.rbPBand[c]), w.W(r.rbITime[c]), w.W(r.rbDTime[c]);
            if (c < 7)
                w.Out(0);  // the next channel's input type
        }
        w.W(r.rbCtrl14), w.W(r.rbCtrl58), w.W(r.rbTuneBits);
        w.Block(552, 1), w.W(r.rbExecBits);
        break;
    case 41:
        w.Block(4095, 1);
        w.Custom(0, [&](std::int16_t v) {
            // An identification that matches neither constant leaves reportedType unchanged, so an
            // earlier result stays in place.
            if (std::uint16_t(v) == kQel04Id)
                r.reportedType = 4;
            else if (std::uint16_t(v) == kQel08Id)
                r.reportedType = 8;
        });
        break;
    default: break;
    }
}

// Bit words of the extension bus: one per group of 4 channels.
void BitWords(CWordWalk& w, std::uint16_t& bits, int groups, int firstGroup = 0)
{
    // Group g owns bits 4g to 4g + 3. With bits 0xA5, group 0 sends 5 and group 1 sends 0xA, each
    // spread by g_SpreadBits. Reading replaces only that group's four bits, so the other half
    // survives.
    for (int g = firstGroup; g < firstGroup + groups; ++g)
        w.Custom(g_SpreadBits((bits >> (4 * g)) & 0xF), [&bits, g](std::int16_t v) {
            bits = std::uint16_t((bits & ~(0xFu << (4 * g))) | (g_GatherBits(std::uint16_t(v)) << (4 * g)));
        });
}
template <class T> void BitWordsOf(CWordWalk& w, T& field, int groups)
{
    // Lets signed fields share BitWords, which needs a std::uint16_t reference. The setter must
    // run before BitWords returns, because it writes to this local, which is copied back on the
    // next line.
    std::uint16_t bits = std::uint16_t(field);
    BitWords(w, bits, groups);
    field = static_cast<T>(bits);
}

void MapParallel(int code, CVarnConfigData& r, CWordWalk& w)
{
    const bool read = g_IsReadCode(code);
    const int n = r.nType == 8 ? 8 : 4;
    const int groups = n / 4;
    switch (code) {
    case 1:
    case 33:
        w.Block(600, n), w.Each(r.inputType, 0, n);
        for (int c = 0; c < n; ++c) {
            // Seven consecutive words per channel, 1400-1406 for the first. The cycle comes last
            // here, while the MODBUS map has it right after sv.
            w.Block(1400 + 20 * c, 7);
            w.W(r.sv[c]);
            if (read)
                w.Out(0), w.Out(0);  // the range limits are not read back
            else
                w.W(r.rangeHigh[c]), w.W(r.rangeLow[c]);
            w.W(r.pBand[c]), w.W(r.iTime[c]), w.W(r.dTime[c]), w.W(r.cycle[c]);
        }
        w.Block(1210, groups);
        BitWordsOf(w, r.ctrlBits14, 1);
        // ctrlBits58 keeps its channels in its own low four bits, so it is packed as group 0.
        // execBits holds both halves in one word and needs firstGroup instead.
        if (groups == 2)
            BitWordsOf(w, r.ctrlBits58, 1);
        for (int c = 0; c < n; ++c) {
            w.Block(1220 + 10 * c, 3);
            w.W(r.heating[c]), w.W(r.ctrlMode[c]), w.W(r.sensitivity[c]);
        }
        w.Block(1560, n), w.Each(r.manualOut, 0, n);
        w.Block(1320, n), w.Each(r.tuneDeviation, 0, n);
        break;
    case 2:
    case 34:
        w.Block(700, n), w.Each(r.filter, 0, n);
        for (int c = 0; c < n; ++c) {
            w.Block(900 + 4 * c, 4);
            w.W(r.d0[c]);
            if (read)
                w.Out(0);
            else
                w.W(r.a0[c]);
            w.W(r.d1[c]);
            if (read)
                w.Out(0);
            else
                w.W(r.a1[c]);
        }
        if (!read) {
            w.Block(800, groups);
            BitWords(w, r.channelBits, groups);
        }
        break;
    case 3:
    case 35:
        for (int c = 0; c < 4; ++c)
            w.Block(1710 + 30 * c, 19), StageWords(w, r, c);
        // Group 0 goes to 1700 here and group 1 to 1701 in code 4, so each code replaces just its
        // own half of execBits.
        w.Block(1700, 1), BitWords(w, r.execBits, 1, 0);
        break;
    case 4:
    case 36:
        // A 4-channel module has no second half, so the image stays empty.
        if (n == 8) {
            for (int c = 4; c < 8; ++c)
                w.Block(1710 + 30 * c, 19), StageWords(w, r, c);
            w.Block(1701, 1), BitWords(w, r.execBits, 1, 1);
        }
        break;
    case 5:
    case 37:
        w.Block(2000, 4), w.Each(r.alarmMode, 0, 4);
        w.Block(2010, 2), w.W(r.deadZone), w.W(r.delayTimes);
        for (int c = 0; c < n; ++c) {
            w.Block(2020 + 10 * c, 4);
            for (auto& a : r.alarmSv)
                w.W(a[c]);
        }
        break;
    case 17: w.Block(400, 1), w.W(r.factoryReset); break;
    case 18: w.Block(4002, 1), w.Out(1); break;
    case 19:
        w.Block(1210, groups);
        w.Out(g_SpreadBits(r.wrCtrl14 & 0xF));
        if (groups == 2)
            w.Out(g_SpreadBits(r.wrCtrl58 & 0xF));
        break;
    case 20: w.Block(1300, groups), BitWordsOf(w, r.wrTuneBits, groups); break;
    case 21: w.Block(1700, groups), BitWordsOf(w, r.wrExecBits, groups); break;
    case 22:
    case 38: w.Block(500, 1), w.W(r.bfmUnlock); break;
    case 23:
        if (r.pidChannel >= 0 && r.pidChannel < n) {
            const int c = r.pidChannel;
            w.Block(1400 + 20 * c, 7);
            // The range limits lie between sv and the proportional band, so they are sent along
            // from the record to keep the block in one piece.
            w.W(r.pidSv), w.W(r.rangeHigh[c]), w.W(r.rangeLow[c]);
            w.W(r.pidPBand), w.W(r.pidITime), w.W(r.pidDTime), w.W(r.pidCycle);
        }
        break;
    case 39:
        w.Block(100, n), w.Each(r.pv, 0, n);
        // The output value at 1407 + 20c directly follows the channel's seven parameter words,
        // hence a one-word transfer per channel.
        for (int c = 0; c < n; ++c)
            w.Block(1407 + 20 * c, 1), w.W(r.mv[c]);
        w.Block(300, 2), w.W(r.status[0]), w.W(r.status[1]);
        w.Block(3000, 1), w.W(r.status[2]);
        w.Block(310, n);
        for (int c = 0; c < n; ++c)
            w.Custom(0, [&r, c](std::int16_t v) {
                for (int k = 0; k < 4; ++k)
                    r.alarmState[k][c] = (v >> k) & 1;
                r.tuneState[c] = (v >> 5) & 1;
            });
        break;
    case 40:
        for (int c = 0; c < n; ++c) {
            w.Block(1400 + 20 * c, 7);
            w.W(r.rbSv[c]), w.Out(0), w.Out(0);
            w.W(r.rbPBand[c]), w.W(r.rbITime[c]), w.W(r.rbDTime[c]), w.W(r.rbCycle[c]);
        }
        w.Block(1210, groups);
        BitWordsOf(w, r.rbCtrl14, 1);
        if (groups == 2)
            BitWordsOf(w, r.rbCtrl58, 1);
        w.Block(1300, groups), BitWordsOf(w, r.rbTuneBits, groups);
        w.Block(1700, groups), BitWordsOf(w, r.rbExecBits, groups);
        break;
    case 41:
        w.Block(4095, 1);
        w.Custom(0, [&](std::int16_t v) {
            if (std::uint16_t(v) == kQuon04Id)
                r.reportedType = 4;
            else if (std::uint16_t(v) == kQuon08Id)
                r.reportedType = 8;
        });
        break;
    default: break;
    }
}

}  // namespace

QelImage CPackModbus::Pack(int code, const CVarnConfigData& r)
{
    // The map needs a writable record because it also serves unpacking; the copy keeps the
    // caller's record unchanged.
    CVarnConfigData copy = r;
    CWordWalk w(kMaxBlock);
    MapModbus(code, copy, w);
    QelImage img = w.Take();
    // A read needs only the transfers; the words gathered on the way are the record's current
    // values, not data to send.
    if (g_IsReadCode(code))
        img.words.clear();
    return img;
}

void CPackModbus::Unpack(int code, const QVector<std::int16_t>& image, CVarnConfigData& r)
{
    CWordWalk w(kMaxBlock, image);
    MapModbus(code, r, w);
}

QelImage CPackParallel::Pack(int code, const CVarnConfigData& r)
{
    CVarnConfigData copy = r;
    CWordWalk w(0);
    MapParallel(code, copy, w);
    QelImage img = w.Take();
    if (g_IsReadCode(code))
        img.words.clear();
    return img;
}

void CPackParallel::Unpack(int code, const QVector<std::int16_t>& image, CVarnConfigData& r)
{
    CWordWalk w(0, image);
    MapParallel(code, r, w);
}

}  // namespace qel
