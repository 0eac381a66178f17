/*
 * Checks how a station record is turned into 16-bit words for the three connections, and how
 * answers are stored back. Pack takes a code and a record; CPackModbus and CPackParallel return an
 * image with a list of address and count pairs plus the words in the same order, while CPack
 * returns one flat packet. Unpack takes the answer of a read code and changes just the fields that
 * code covers. Most read tests feed the words of a write code to its matching read code, so an
 * error in the order of the words shows up as a wrong field.
 */
#include "plugins/qel/core/qelpack.h"

#include <gtest/gtest.h>

using namespace qel;

namespace {

QVector<QelTransfer> T(std::initializer_list<std::pair<int, int>> l)
{
    QVector<QelTransfer> v;
    for (auto [a, n] : l)
        v.push_back({a, n});
    return v;
}

// A record whose every persistent word differs from the others, so that a misplaced word shows.
CVarnConfigData Distinct(int type = 8)
{
    CVarnConfigData r;
    const QByteArray bytes = r.PersistentBytes();
    QByteArray b(bytes.size(), '\0');
    // Word i becomes 0x1000 + i, low byte first: word 5 is 0x1005 and word 300 is 0x112C. A field
    // stored one place off therefore never matches by chance.
    for (int i = 0; i < b.size() / 2; ++i) {
        b[2 * i] = char(i & 0xFF);
        b[2 * i + 1] = char(0x10 + (i >> 8));
    }
    r.SetPersistentBytes(b.constData());
    // The pattern would leave 0x1000 in the type word, which is no channel count, so type and
    // station get usable values afterwards.
    r.nType = std::int16_t(type);
    r.nStation = 3;
    // In these masks the lowest bit is the first channel of its group: 0x5 is channels 1 and 3,
    // 0xA in the upper group is channels 6 and 8, and 0x3C is channels 3 to 6.
    r.ctrlBits14 = 0x5, r.ctrlBits58 = 0xA, r.channelBits = 0xA5, r.execBits = 0x3C;
    for (int c = 0; c < 8; ++c)
        r.rangeLow[c] = -100 - c, r.rangeHigh[c] = 1000 + c;
    return r;
}

}  // namespace

TEST(QelPackModbus, TransfersOfEveryCode)
{
    CVarnConfigData r = Distinct();
    // Code 23 depends on this channel: its five words begin at 301 + 6 * 2 = 313.
    r.pidChannel = 2;
    // No transfer here is longer than 25 words, so longer blocks are cut up. Code 1 also splits
    // around register 350: the second piece ends at 349 and the third begins at 351.
    const struct {
        int code;
        QVector<QelTransfer> transfers;
    } cases[] = {
        {1, T({{300, 25}, {325, 25}, {351, 25}, {376, 15}})},
        {2, T({{202, 3}, {207, 3}, {212, 3}, {217, 3}, {222, 3}, {227, 3}, {232, 3}, {237, 3}, {242, 1}})},
        {3, T({{400, 25}, {425, 25}, {450, 25}, {475, 1}})},
        {4, T({{476, 25}, {501, 25}, {526, 25}, {551, 2}})},
        {5, T({{600, 25}, {625, 13}})},
        {17, T({{200, 1}})},
        {18, T({{700, 1}})},
        {19, T({{348, 2}})},
        {20, T({{350, 1}})},
        {21, T({{552, 1}})},
        {22, T({{201, 1}})},
        {23, T({{313, 5}})},
        {33, T({{300, 25}, {325, 25}, {351, 25}, {376, 15}})},
        {34, T({{202, 3}, {207, 3}, {212, 3}, {217, 3}, {222, 3}, {227, 3}, {232, 3}, {237, 3}})},
        {37, T({{600, 25}, {625, 13}})},
        {38, T({{201, 1}})},
        {39, T({{100, 25}, {125, 10}})},
        {40, T({{301, 25}, {326, 25}, {552, 1}})},
        {41, T({{4095, 1}})},
        {162, {}},
    };
    for (const auto& c : cases) {
        const QelImage img = CPackModbus::Pack(c.code, r);
        EXPECT_EQ(img.transfers, c.transfers) << c.code;
        // A read code has transfers but no words, since the values come with the answer. A write
        // code must supply exactly as many words as its transfers add up to.
        EXPECT_EQ(img.words.size(), g_IsReadCode(c.code) ? 0 : img.WordCount()) << c.code;
    }
    r.pidChannel = -1;
    // With no PID channel chosen there is no address to write to, so the image is empty rather
    // than aimed below register 301.
    EXPECT_TRUE(CPackModbus::Pack(23, r).transfers.isEmpty());
}

TEST(QelPackModbus, WordsLandOnTheirRegisters)
{
    CVarnConfigData r = Distinct();
    // Bits above the low four are set on purpose, to show that they are masked off before they are
    // sent.
    r.ctrlBits14 = 0xF5, r.ctrlBits58 = 0x1A;
    const QelImage one = CPackModbus::Pack(1, r);
    // 25 + 25 + 25 + 15 words. The transfers share one continuous array, so the missing register
    // 350 leaves no hole in it.
    ASSERT_EQ(one.words.size(), 90);
    auto reg = [&](int address) {  // register -> image word of code 1 (350 is not written)
        return one.words[address < 350 ? address - 300 : address - 301];
    };
    // Each channel has six registers from 300 on, with the set value second and dTime last.
    // Channel index 2 has its set value at 313, and channel index 7 ends at 347, just before the
    // two control words.
    EXPECT_EQ(reg(300 + 6 * 2 + 1), r.sv[2]);
    EXPECT_EQ(reg(305 + 6 * 7), r.dTime[7]);
    EXPECT_EQ(reg(348), 0x5);  // low 4 bits only
    EXPECT_EQ(reg(349), 0xA);
    EXPECT_EQ(reg(351), r.ctrlMode[0]);
    EXPECT_EQ(reg(366), r.heating[7]);
    EXPECT_EQ(reg(375), r.sensitivity[0]);
    EXPECT_EQ(reg(390), r.tuneDeviation[7]);

    // Code 4 carries channel indexes 4 to 7 with 19 words each: eight temperatures, eight times,
    // two more words and the repeat count at 18. The execution bits follow once, so the image has
    // 4 * 19 + 1 = 77 words.
    const QelImage stages = CPackModbus::Pack(4, r);
    EXPECT_EQ(stages.words[0], r.stepTemp[0][4]);
    EXPECT_EQ(stages.words[8], r.stepTime[0][4]);
    EXPECT_EQ(stages.words[18], r.repeatCount[4]);
    EXPECT_EQ(stages.words[19 * 3 + 18], r.repeatCount[7]);
    EXPECT_EQ(stages.words.last(), std::int16_t(r.execBits));

    const QelImage alarms = CPackModbus::Pack(5, r);
    EXPECT_EQ(alarms.words[4], r.deadZone);
    // Alarm values start at register 606 with four per channel, so the fourth alarm of channel
    // index 1 is word 6 + 4 + 3 = 13, register 613.
    EXPECT_EQ(alarms.words[606 - 600 + 4 * 1 + 3], r.alarmSv[3][1]);
    EXPECT_EQ(CPackModbus::Pack(18, r).words, QVector<std::int16_t>{1});
}

TEST(QelPackModbus, ReadsStoreIntoTheRecord)
{
    const CVarnConfigData src = Distinct();
    // Each write code is paired with the read code of the same block. The write image is unpacked
    // into a default record and packed again, which must give the same words.
    for (auto [w, rd] : {std::pair{1, 33}, {2, 34}, {3, 35}, {4, 36}, {5, 37}, {22, 38}}) {
        const QelImage img = CPackModbus::Pack(w, src);
        CVarnConfigData back;
        QVector<std::int16_t> words = img.words;
        if (w == 2)
            words.removeLast();  // 242 is not read back
        CPackModbus::Unpack(rd, words, back);
        // Only the fields of the code's block changed.
        const QelImage again = CPackModbus::Pack(w, back);
        // The comparison stops at the length that was read, because for code 2 the last word still
        // holds the default.
        EXPECT_EQ(again.words.mid(0, words.size()), words) << w;
    }
    // Code 33 takes 348 and 349 whole; code 41 the identification.
    CVarnConfigData r;
    QVector<std::int16_t> img(90, 0);
    img[48] = 0x7F, img[49] = 0x13;
    CPackModbus::Unpack(33, img, r);
    EXPECT_EQ(r.ctrlBits14, 0x7F);
    EXPECT_EQ(r.ctrlBits58, 0x13);
    // The channel count is derived from the identification in a way that belongs to this packer:
    // 0x9442 gives 8 here but 4 in CPackParallel.
    for (auto [id, type] : {std::pair{0xB442, 4}, {0xB882, 8}, {0x9442, 8}}) {
        CPackModbus::Unpack(41, {std::int16_t(id)}, r);
        EXPECT_EQ(r.reportedType, type) << id;
    }
    // Monitor values and state bits.
    QVector<std::int16_t> mon(35, 0);
    // The answer holds three words per channel, three status words from 24 and one bit word per
    // channel from 27. In 0b100101 bits 0 and 2 are the first and third alarm, and bit 5 is
    // self-tuning.
    mon[3 * 7] = 555, mon[3 * 7 + 1] = 66, mon[3 * 7 + 2] = 4, mon[26] = 9, mon[27 + 2] = 0b100101;
    CPackModbus::Unpack(39, mon, r);
    EXPECT_EQ(r.pv[7], 555);
    EXPECT_EQ(r.mv[7], 66);
    EXPECT_EQ(r.curStep[7], 4);
    EXPECT_EQ(r.status[2], 9);
    EXPECT_EQ(r.alarmState[0][2], 1);
    EXPECT_EQ(r.alarmState[2][2], 1);
    EXPECT_EQ(r.alarmState[1][2], 0);
    EXPECT_EQ(r.tuneState[2], 1);
    // Diagram values skip the input types.
    QVector<std::int16_t> dia(51, 0);
    // Word k of this answer is register 301 + k up to 350. Index 5 is therefore the input type at
    // 306, which must be dropped, and index 6 the set value at 307. The last word comes from 552.
    dia[6] = 700, dia[5] = -1, dia[47] = 3, dia[49] = 0x55, dia[50] = 0x0F;
    CPackModbus::Unpack(40, dia, r);
    EXPECT_EQ(r.rbSv[1], 700);
    EXPECT_EQ(r.rbCtrl14, 3);
    EXPECT_EQ(r.rbTuneBits, 0x55);
    EXPECT_EQ(r.rbExecBits, 0x0F);
    EXPECT_EQ(r.rbInputType[1], 0);
    // A short image leaves the rest alone.
    CVarnConfigData s;
    // One word covers just the first input type. Unpack must stop there instead of reading past
    // the end, and the cycle keeps its default of 30.
    CPackModbus::Unpack(33, {5}, s);
    EXPECT_EQ(s.inputType[0], 5);
    EXPECT_EQ(s.cycle[0], 30);
}

TEST(QelPackParallel, TransfersAndBitWords)
{
    CVarnConfigData r4 = Distinct(4), r8 = Distinct(8);
    r4.ctrlBits14 = 0b0101;
    const QelImage one4 = CPackParallel::Pack(1, r4);
    // A 4-channel station sends four input types, then seven words per channel at addresses 20
    // apart, then the shared blocks. The first channel's words thus start at index 4 and the
    // control word is at 4 + 28.
    EXPECT_EQ(one4.transfers, T({{600, 4},
                                 {1400, 7},
                                 {1420, 7},
                                 {1440, 7},
                                 {1460, 7},
                                 {1210, 1},
                                 {1220, 3},
                                 {1230, 3},
                                 {1240, 3},
                                 {1250, 3},
                                 {1560, 4},
                                 {1320, 4}}));
    // Here each channel owns one hex digit of the word, lowest first, so the packed bits 0b0101
    // spread out to 0x0101.
    EXPECT_EQ(one4.words[4 + 28], 0x0101);  // start-of-control bits of channels 1 and 3
    EXPECT_EQ(one4.words[4 + 1], std::int16_t(r4.rangeHigh[0]));
    EXPECT_EQ(one4.words[4 + 2], std::int16_t(r4.rangeLow[0]));
    EXPECT_EQ(one4.words[4 + 6], r4.cycle[0]);
    EXPECT_EQ(one4.words[4 + 28 + 1], r4.heating[0]);

    EXPECT_TRUE(CPackParallel::Pack(4, r4).transfers.isEmpty());  // nothing for channels 5-8
    EXPECT_TRUE(CPackParallel::Pack(36, r4).transfers.isEmpty());
    const QelImage four8 = CPackParallel::Pack(4, r8);
    EXPECT_EQ(four8.transfers, T({{1830, 19}, {1860, 19}, {1890, 19}, {1920, 19}, {1701, 1}}));
    // Of 0x3C, bits 4 and 5 belong to this image. They are the first two channels of the upper
    // group and take the two lowest hex digits, which gives 0x0011.
    EXPECT_EQ(four8.words.last(), 0x0011);                       // execution bits 0x3C: channels 7 and 8 -> 0x0011
    EXPECT_EQ(CPackParallel::Pack(3, r8).words.last(), 0x1100);  // channels 3 and 4

    r8.channelBits = 0xA5;
    const QelImage two8 = CPackParallel::Pack(2, r8);
    EXPECT_EQ(two8.transfers.last(), (QelTransfer{800, 2}));
    // 0xA5 is split into its two halves and each is spread to one digit per channel: 0x5 becomes
    // 0x0101 and 0xA becomes 0x1010.
    EXPECT_EQ(two8.words[two8.words.size() - 2], 0x0101);
    EXPECT_EQ(two8.words.last(), 0x1010);
    EXPECT_EQ(two8.words[8 + 1], r8.a0[0]);

    // The type matters for the shared bit words: code 19 writes one word for four channels and two
    // for eight. Code 23 takes its block from the PID channel, 1400 + 20 * 5 = 1500.
    const struct {
        int code;
        int type;
        QVector<QelTransfer> transfers;
    } cases[] = {
        {19, 4, T({{1210, 1}})},
        {19, 8, T({{1210, 2}})},
        {20, 4, T({{1300, 1}})},
        {21, 8, T({{1700, 2}})},
        {17, 4, T({{400, 1}})},
        {18, 4, T({{4002, 1}})},
        {22, 8, T({{500, 1}})},
        {38, 4, T({{500, 1}})},
        {23, 8, T({{1500, 7}})},
        {41, 4, T({{4095, 1}})},
        {5, 4, T({{2000, 4}, {2010, 2}, {2020, 4}, {2030, 4}, {2040, 4}, {2050, 4}})},
        {39, 4, T({{100, 4}, {1407, 1}, {1427, 1}, {1447, 1}, {1467, 1}, {300, 2}, {3000, 1}, {310, 4}})},
        {40, 8,
         T({{1400, 7},
            {1420, 7},
            {1440, 7},
            {1460, 7},
            {1480, 7},
            {1500, 7},
            {1520, 7},
            {1540, 7},
            {1210, 2},
            {1300, 2},
            {1700, 2}})},
        {34, 4, T({{700, 4}, {900, 4}, {904, 4}, {908, 4}, {912, 4}})},
    };
    for (const auto& c : cases) {
        CVarnConfigData r = Distinct(c.type);
        r.pidChannel = 5;
        EXPECT_EQ(CPackParallel::Pack(c.code, r).transfers, c.transfers) << c.code << "/" << c.type;
    }
    CVarnConfigData w = Distinct(8);
    w.wrTuneBits = 0x81;
    // Bits 0 and 7 are the first and the last channel, so they land in the lowest digit of the
    // first word and the highest digit of the second.
    EXPECT_EQ(CPackParallel::Pack(20, w).words, (QVector<std::int16_t>{0x0001, 0x1000}));
}

TEST(QelPackParallel, ReadsGatherBitsAndSkipLimits)
{
    const CVarnConfigData src = Distinct(8);
    CVarnConfigData back;
    back.nType = 8;
    // The write image includes the range limits, so Unpack has to step over them to find the
    // fields behind. A wrong skip would already spoil the cycle of the first channel.
    CPackParallel::Unpack(33, CPackParallel::Pack(1, src).words, back);
    EXPECT_EQ(back.sv, src.sv);
    EXPECT_EQ(back.cycle, src.cycle);
    EXPECT_EQ(back.ctrlBits14, src.ctrlBits14 & 0xF);
    EXPECT_EQ(back.ctrlBits58, src.ctrlBits58 & 0xF);
    EXPECT_EQ(back.tuneDeviation, src.tuneDeviation);
    EXPECT_EQ(back.rangeLow[0], 0);  // limits are not read back
    CPackParallel::Unpack(34, CPackParallel::Pack(2, src).words, back);
    EXPECT_EQ(back.d1, src.d1);
    // A0 and the channel bits are in the write image but are not taken from a read, so the record
    // keeps its defaults of 0 and 255.
    EXPECT_EQ(back.a0[0], 0);
    EXPECT_EQ(back.channelBits, 255);
    CPackParallel::Unpack(35, CPackParallel::Pack(3, src).words, back);
    CPackParallel::Unpack(36, CPackParallel::Pack(4, src).words, back);
    EXPECT_EQ(back.stepTemp, src.stepTemp);
    EXPECT_EQ(back.execBits, src.execBits);
    for (auto [id, type] : {std::pair{0x9442, 4}, {0x9882, 8}, {0xB442, 8}}) {
        CPackParallel::Unpack(41, {std::int16_t(id)}, back);
        EXPECT_EQ(back.reportedType, type) << id;
    }
}

TEST(QelPackNN, DownloadImages)
{
    const CVarnConfigData r = Distinct(8);
    // Lengths include the two leading words, station and code. The last seven packets therefore
    // hold 6 * 29 + 17 = 191 values.
    const QVector<int> lengths{27, 27, 27, 26, 18, 31, 31, 31, 31, 31, 31, 19};
    ASSERT_EQ(CPack::DownloadCodes().size(), 12);
    QVector<std::int16_t> multi;
    for (int i = 0; i < 12; ++i) {
        const int code = CPack::DownloadCodes()[i];
        const auto img = CPack::Pack(code, r);
        EXPECT_EQ(img.size(), lengths[i]) << code;
        EXPECT_EQ(img[0], 3);
        EXPECT_EQ(img[1], std::int16_t(code));
        // From this code on the packets form one continuous list, cut wherever a packet is full.
        // Joining them without their headers lets the positions below ignore the cuts.
        if (code >= 21847)
            multi += img.mid(2);
    }
    // The multi-stage and alarm values of all channels, channel by channel.
    ASSERT_EQ(multi.size(), 191);
    // The joined list holds eight temperatures per channel, then eight times per channel from 64.
    // Repeat counts start at 144, the execution bits are at 152 and the alarm values run from 159
    // to the end, four per channel.
    EXPECT_EQ(multi[0], r.stepTemp[0][0]);
    EXPECT_EQ(multi[8 * 3 + 4], r.stepTemp[4][3]);
    EXPECT_EQ(multi[64 + 8 * 7 + 7], r.stepTime[7][7]);
    EXPECT_EQ(multi[128 + 16], r.repeatCount[0]);
    EXPECT_EQ(multi[152], std::int16_t(r.execBits));
    EXPECT_EQ(multi[159], r.alarmSv[0][0]);
    EXPECT_EQ(multi[190], r.alarmSv[3][7]);
    const auto two = CPack::Pack(2, r);
    // After the two header words come six words per channel, so the second channel's set value is
    // at 9 and the control bits follow at 2 + 4 * 6 = 26.
    EXPECT_EQ(two[2 + 6 + 1], r.sv[1]);
    EXPECT_EQ(two[26], std::int16_t(r.ctrlBits14));
    EXPECT_EQ(CPack::Pack(21844, r)[2 + 8 + 2 * 7 + 1], r.d1[7]);
}

TEST(QelPackNN, UploadsStoreWhatTheDownloadCarried)
{
    const CVarnConfigData src = Distinct(8);
    CVarnConfigData back;
    for (int i = 0; i < 12; ++i) {
        // An answer always has 32 words here: values from index 1 and the upload code in the last.
        // A download's values start at index 2, hence the shift by one; the longest packet ends at
        // index 30 and so stays clear of the code.
        QVector<std::int16_t> answer(32, 0);
        const auto img = CPack::Pack(CPack::DownloadCodes()[i], src);
        for (int k = 2; k < img.size(); ++k)
            answer[k - 1] = img[k];
        answer[31] = std::int16_t(CPack::UploadCodes()[i]);
        CPack::Unpack(CPack::UploadCodes()[i], answer, back);
    }
    CVarnConfigData expect = src;
    // Station and type are not part of the uploaded values, so the expectation takes over what the
    // receiving record already had.
    expect.nStation = back.nStation;
    expect.nType = back.nType;
    expect.channelBits = back.channelBits;  // not uploaded
    expect.a0 = back.a0;                    // A0 and A1 never travel on the N:N network
    expect.a1 = back.a1;
    EXPECT_EQ(back.PersistentBytes(), expect.PersistentBytes());
    EXPECT_EQ(back.channelBits, 255);

    // A monitored station stores codes 162/163 into the read-back fields and keeps code 172.
    CVarnConfigData mon;
    // This flag redirects the answers: the set values being edited stay untouched, and the live
    // values go to the rb fields used for later commands.
    mon.monitoring = 1;
    QVector<std::int16_t> answer(32, 0);
    for (int k = 1; k < 32; ++k)
        answer[k] = std::int16_t(100 + k);
    CPack::Unpack(163, answer, mon);
    // Code 163 covers channel indexes 4 to 7 with six words each, so the first set value is at
    // index 2 and the control bits are at 1 + 24 = 25.
    EXPECT_EQ(mon.rbSv[4], 102);
    EXPECT_EQ(mon.rbCtrl58, 125);
    EXPECT_EQ(mon.sv[4], 0);
    CPack::Unpack(172, answer, mon);
    // All fifteen words are kept because code 21 later sends the whole block back with one of them
    // changed. The execution bits are the eighth, at index 8.
    EXPECT_EQ(mon.kept[0], 101);
    EXPECT_EQ(mon.kept[14], 115);
    EXPECT_EQ(mon.rbExecBits, 108);
    EXPECT_EQ(mon.repeatCount[1], 0);
}

TEST(QelPackNN, OtherCodes)
{
    CVarnConfigData r;
    r.nStation = 2;
    r.factoryReset = 1, r.bfmUnlock = 0;
    EXPECT_EQ(CPack::Pack(21854, r), (QVector<std::int16_t>{2, 21854, 1}));
    EXPECT_EQ(CPack::Pack(21855, r), (QVector<std::int16_t>{2, 21855, 1}));
    EXPECT_EQ(CPack::Pack(21856, r), (QVector<std::int16_t>{2, 21856, 0}));
    EXPECT_EQ(CPack::Pack(1, r), (QVector<std::int16_t>{2, 1}));
    EXPECT_EQ(CPack::Pack(176, r), (QVector<std::int16_t>{2, 176}));
    EXPECT_EQ(CPack::Pack(19, r), (QVector<std::int16_t>{2, 19}));  // not monitoring
    EXPECT_EQ(CPack::ExpectedAck(19, r), 2);
    r.wrTuneBits = 0b10000101;
    // This code has no station and code in front. It is one word per channel, lowest bit first, so
    // 0b10000101 sets the first, third and eighth word.
    EXPECT_EQ(CPack::Pack(178, r), (QVector<std::int16_t>{1, 0, 1, 0, 0, 0, 0, 1}));

    r.monitoring = 1;
    r.pidChannel = 5;
    r.pidSv = 777;
    r.rbInputType[5] = 12;
    r.rbCtrl58 = 9, r.wrCtrl58 = 6;
    // Channel index 5 is in the upper group, so the packet goes out under code 3 and the channel's
    // words start at 2 + 6. Its set value comes from pidSv and the rest from what was read back,
    // so the neighbouring channels are not disturbed.
    const auto pid = CPack::Pack(23, r);
    ASSERT_EQ(pid.size(), 27);
    EXPECT_EQ(pid[1], 3);
    EXPECT_EQ(pid[2 + 6], 12);
    EXPECT_EQ(pid[2 + 6 + 1], 777);
    EXPECT_EQ(pid[26], 9);
    EXPECT_EQ(CPack::Pack(19, r)[26], 6);
    // The acknowledgement to wait for is the code inside the packet, not the command's own: 3 for
    // command 23 and 21852 for command 21.
    EXPECT_EQ(CPack::ExpectedAck(23, r), 3);

    for (int i = 0; i < 15; ++i)
        r.kept[i] = std::int16_t(i + 1);
    r.wrExecBits = 0x42;
    const auto multi = CPack::Pack(21, r);
    ASSERT_EQ(multi.size(), 17);
    EXPECT_EQ(multi[1], 21852);
    EXPECT_EQ(multi[2], 1);
    // The eighth kept word was 8 and is replaced by the new execution bits. The other fourteen go
    // back exactly as they were read.
    EXPECT_EQ(multi[9], 0x42);
    EXPECT_EQ(multi[16], 15);
    EXPECT_EQ(CPack::ExpectedAck(21, r), 21852);

    QVector<std::int16_t> answer(32, 0);
    answer[1] = 0;
    CPack::Unpack(176, answer, r);
    EXPECT_EQ(r.bfmUnlock, 0);
    // Each channel takes three words from index 1: measured value, output and step. Channel index
    // 7 thus uses 22 to 24, and the three status words follow at 25 to 27.
    for (int c = 0; c < 8; ++c)
        answer[1 + 3 * c] = std::int16_t(10 * c), answer[2 + 3 * c] = std::int16_t(c), answer[3 + 3 * c] = 1;
    answer[27] = 77;
    CPack::Unpack(1, answer, r);
    EXPECT_EQ(r.pv[7], 70);
    EXPECT_EQ(r.mv[3], 3);
    EXPECT_EQ(r.status[2], 77);

    // The first eight bits are the self-tuning flags of the channels. Then come eight bits per
    // channel, of which the first four are alarms and the sixth is the tuning state.
    QVector<std::int16_t> bits(72, 0);
    bits[1] = 1;              // M(1392+8s+1)
    bits[8 + 8 * 2 + 3] = 1;  // channel 3 alarm 4
    bits[8 + 8 * 2 + 5] = 1;  // channel 3 self-tuning
    bits[8 + 8 * 2 + 4] = 1;  // carries nothing
    CPack::Unpack(177, bits, r);
    EXPECT_EQ(r.rbTuneBits, 2);
    EXPECT_EQ(r.alarmState[3][2], 1);
    EXPECT_EQ(r.tuneState[2], 1);
    EXPECT_EQ(r.alarmState[0][2], 0);
}
