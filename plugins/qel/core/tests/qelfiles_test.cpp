/*
 * Pins down the bytes of the stations file, the single-station file and the tip flag. Records are
 * written, checked against offsets counted by hand, read back and compared, so a writer and reader
 * that share the same mistake still fail against the fixed layout. Refused input is then checked
 * for its exact error, and randomly edited files show that whatever a reader accepts is written
 * back unchanged. The helpers build whole files from a few numbers, and the tests damage those
 * bytes in place.
 */
#include "plugins/qel/core/qelfiles.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <random>

using namespace qel;

namespace {

// The default record written from the table of offsets, independently of the record's walk.
QByteArray DefaultRecordFixture()
{
    // Starts from all zeros, so the puts below list just the fields whose default is not zero.
    // Offsets count bytes and put8 fills eight consecutive 16-bit words: put8(36, 12000) covers
    // bytes 36 to 51.
    QByteArray b(kRecordBytes, '\0');
    auto put = [&](int off, int v) { qToLittleEndian<qint16>(qint16(v), b.data() + off); };
    auto put8 = [&](int off, int v) {
        for (int i = 0; i < 8; ++i)
            put(off + 2 * i, v);
    };
    put(0, 4), put(2, 1);
    put8(36, 12000), put8(68, 12000), put(84, 255);
    put8(118, 30), put8(134, 30), put8(150, 240), put8(166, 60);
    put8(186, 2), put8(202, 1), put8(234, 100), put8(250, -300);
    put8(522, 2), put8(538, 2);
    put(580, 10);
    return b;
}

QByteArray StationsFile(int mode, const QVector<int>& stations, int type = 4)
{
    // The records get their final size before any address is taken. Growing the vector inside the
    // loop could move them and leave dangling pointers in ptrs.
    QVector<CVarnConfigData> recs(stations.size());
    QVector<const CVarnConfigData*> ptrs;
    for (int i = 0; i < stations.size(); ++i) {
        recs[i].nStation = std::int16_t(stations[i]);
        recs[i].nType = std::int16_t(type);
        ptrs.push_back(&recs[i]);
    }
    return g_WriteStationsFile(QelMode(mode), ptrs);
}

}  // namespace

TEST(QelFiles, DefaultRecordIsTheTable)
{
    const CVarnConfigData r;
    EXPECT_EQ(r.PersistentBytes(), DefaultRecordFixture());
    EXPECT_EQ(g_WriteStationFile(r), DefaultRecordFixture());
}

TEST(QelFiles, StationsFileLayoutAndRoundTrip)
{
    const QByteArray two = StationsFile(0, {1, 2});
    // The header takes 22 bytes: the 20-byte signature, the station count and the mode. Each
    // station then adds its 648-byte record and a 2-byte sample count, so two stations without
    // samples give 1322 bytes.
    EXPECT_EQ(two.size(), 22 + 2 * (648 + 2));
    EXPECT_EQ(two[20], 2);
    EXPECT_EQ(two[21], 0);
    EXPECT_EQ(two.left(20), g_StationsFileSignature());
    EXPECT_EQ(g_StationsFileSignature().size(), 20);

    CVarnConfigData a, b;
    a.nStation = 3, a.nType = 8;
    a.sv[7] = -55, a.stepTime[7][6] = 900, a.alarmSv[3][7] = 123, a.execBits = 0x81, a.deadZone = 999;
    for (int i = 0; i < 3; ++i) {
        TESTDATA s;
        s.dTime = 46000.25 + i;
        s.nInvalid = i & 1;
        s.pv[0] = std::int16_t(100 + i), s.mv[7] = std::int16_t(-i);
        a.samples.push_back(s);
    }
    b.nStation = 5;
    b.pv[0] = 77;  // run-time: never saved
    const QByteArray file = g_WriteStationsFile(QelMode::Extension, {&a, &b});
    // The three samples of a add 44 bytes each; b has none and adds just its zero count.
    EXPECT_EQ(file.size(), 22 + 2 * (648 + 2) + 3 * 44);
    QelFileError err;
    const auto read = g_ReadStationsFile(file, &err);
    ASSERT_TRUE(read) << int(err);
    EXPECT_EQ(read->mode, QelMode::Extension);
    ASSERT_EQ(read->stations.size(), 2);
    EXPECT_TRUE(read->stations[0].SamePersistent(a));
    EXPECT_EQ(read->stations[0].samples, a.samples);
    EXPECT_TRUE(read->stations[1].SamePersistent(b));
    EXPECT_EQ(read->stations[1].pv[0], 0);

    // Count 0: the file keeps the current stations and only gives the mode.
    const auto none = g_ReadStationsFile(StationsFile(1, {}));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->mode, QelMode::NN);
    EXPECT_TRUE(none->stations.isEmpty());
}

TEST(QelFiles, LargeSampleCountsUseTheLongForm)
{
    CVarnConfigData a;
    a.samples.resize(70000);
    a.samples[69999].pv[3] = 42;
    const QByteArray file = g_WriteStationsFile(QelMode::Modbus, {&a});
    // 70000 does not fit in the 2-byte count, whose largest value is 65535. Both bytes are
    // therefore 0xFF, which marks the long form instead of giving a number.
    EXPECT_EQ(quint8(file[22 + 648]), 0xFF);
    EXPECT_EQ(quint8(file[22 + 649]), 0xFF);
    const auto read = g_ReadStationsFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stations[0].samples.size(), 70000);
    // A value in the very last sample shows that the reader went through the whole long list and
    // not just the first 65535 entries.
    EXPECT_EQ(read->stations[0].samples[69999].pv[3], 42);
}

TEST(QelFiles, StationFileKeepsTheStationsOwnNumber)
{
    CVarnConfigData from;
    from.nStation = 3;
    from.sv[0] = 250;
    from.nType = 8;
    CVarnConfigData into;
    into.nStation = 5;
    EXPECT_EQ(g_ReadStationFile(g_WriteStationFile(from), into), QelFileError::None);
    EXPECT_EQ(into.nStation, 5);
    EXPECT_EQ(into.sv[0], 250);
    EXPECT_EQ(into.nType, 8);

    CVarnConfigData untouched;
    const QByteArray before = untouched.PersistentBytes();
    QByteArray bad = g_WriteStationFile(from);
    // The first word of a record is its type, so this overwrites the 8 with a number that is
    // refused.
    qToLittleEndian<qint16>(9, bad.data());
    EXPECT_EQ(g_ReadStationFile(bad, untouched), QelFileError::BadType);
    // These 647 bytes still carry the bad type, yet the answer is Truncated: the length is judged
    // before the content.
    EXPECT_EQ(g_ReadStationFile(bad.left(647), untouched), QelFileError::Truncated);
    EXPECT_EQ(g_ReadStationFile(g_WriteStationFile(from) + "x", untouched), QelFileError::TrailingBytes);
    // After three refusals the record is byte for byte what it was, so a reader must check
    // everything before it stores anything.
    EXPECT_EQ(untouched.PersistentBytes(), before);
}

TEST(QelFiles, RefusedStationsFiles)
{
    auto withByte = [](QByteArray b, int at, int v) {
        b[at] = char(v);
        return b;
    };
    auto withType = [](QByteArray b, int station, int type) {
        // A step of 650 bytes, 648 of record and 2 of count, finds the right station only as long
        // as the stations carry no samples.
        qToLittleEndian<qint16>(qint16(type), b.data() + 22 + station * 650);
        return b;
    };
    QByteArray sampled = StationsFile(0, {1});
    sampled[22 + 648] = 2;  // two samples announced, none there
    QByteArray wrongSig = StationsFile(0, {1});
    wrongSig[3] = 'X';
    // Each case damages one thing, so the expected error is unambiguous. The count byte works both
    // ways: 2 over one record runs out of bytes, while 1 over two records leaves bytes behind.
    const struct {
        const char* name;
        QByteArray bytes;
        QelFileError error;
    } cases[] = {
        {"signature", wrongSig, QelFileError::NotStationsFile},
        {"empty", QByteArray(), QelFileError::NotStationsFile},
        {"count 128", withByte(StationsFile(0, {1}), 20, 128), QelFileError::BadCount},
        {"count 255", withByte(StationsFile(0, {1}), 20, 255), QelFileError::BadCount},
        {"count above the records", withByte(StationsFile(0, {1}), 20, 2), QelFileError::Truncated},
        {"count below the records", withByte(StationsFile(0, {1, 2}), 20, 1), QelFileError::TrailingBytes},
        {"mode 3", withByte(StationsFile(0, {1}), 21, 3), QelFileError::BadMode},
        {"type 0", withType(StationsFile(0, {1}), 0, 0), QelFileError::BadType},
        {"type 9", withType(StationsFile(0, {1}), 0, 9), QelFileError::BadType},
        {"duplicate", StationsFile(0, {2, 2}), QelFileError::DuplicateStation},
        {"MODBUS station 0", StationsFile(0, {0}), QelFileError::BadStation},
        {"MODBUS station 10", StationsFile(0, {10}), QelFileError::BadStation},
        {"N:N station 8", StationsFile(1, {8}), QelFileError::BadStation},
        {"extension station 8", StationsFile(2, {8}), QelFileError::BadStation},
        {"truncated record", StationsFile(0, {1}).left(400), QelFileError::Truncated},
        {"truncated header", StationsFile(0, {1}).left(21), QelFileError::Truncated},
        {"samples past the end", sampled, QelFileError::BadSampleCount},
    };
    for (const auto& c : cases) {
        // Reset for each case, so a reader that refuses a file without setting the error is
        // noticed.
        QelFileError err = QelFileError::None;
        EXPECT_FALSE(g_ReadStationsFile(c.bytes, &err)) << c.name;
        EXPECT_EQ(err, c.error) << c.name;
    }
    EXPECT_TRUE(g_ReadStationsFile(StationsFile(2, {0, 7})));  // extension stations count from 0
}

// Mutated files never crash a reader, and whatever is accepted writes back to the same bytes.
TEST(QelFiles, ReadersSurviveMutatedFiles)
{
    CVarnConfigData a, b;
    // A new record is station 1, so b needs another number or the starting file would itself be
    // refused as a duplicate.
    b.nStation = 2;
    a.samples.resize(2);
    const QByteArray good = g_WriteStationsFile(QelMode::Modbus, {&a, &b});
    // The fixed seed repeats the same edits on each run, so a failing round can be reproduced.
    std::mt19937 rng(1234);
    for (int round = 0; round < 4000; ++round) {
        QByteArray m = good;
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
            case 0: m[int(rng() % m.size())] = char(rng()); break;
            case 1: m.truncate(int(rng() % (m.size() + 1))); break;
            case 2: m.insert(int(rng() % (m.size() + 1)), QByteArray(int(rng() % 50), char(rng()))); break;
            default:
                // Both header bytes, 20 and 21, must exist before one of them is overwritten.
                if (m.size() > 21)
                    m[20 + int(rng() % 2)] = char(rng());  // the count and mode bytes
                break;
            }
            // An edit can cut the file down to nothing, and the next one might then take a
            // remainder by a size of zero.
            if (m.isEmpty())
                break;
        }
        if (const auto f = g_ReadStationsFile(m)) {
            QVector<const CVarnConfigData*> ptrs;
            for (const auto& s : f->stations)
                ptrs.push_back(&s);
            EXPECT_EQ(g_WriteStationsFile(f->mode, ptrs), m);
        }
        CVarnConfigData one;
        // Lengths from 0 to 699 fall on both sides of the 648-byte record. The result is ignored
        // because surviving the call is what counts.
        g_ReadStationFile(m.left(int(rng() % 700)), one);
    }
}

TEST(QelFiles, TipFlag)
{
    EXPECT_EQ(g_WriteTipFlag(true), QByteArray("\x01\0\0\0", 4));
    EXPECT_EQ(g_ReadTipFlag(g_WriteTipFlag(false)), false);
    // The flag is set although its first byte is zero, so all four bytes have to be looked at.
    EXPECT_EQ(g_ReadTipFlag(QByteArray("\0\0\x01\0", 4)), true);
    EXPECT_FALSE(g_ReadTipFlag("ab"));
    EXPECT_TRUE(g_TipFlagPath().endsWith("/QelDll.ini"));
}
