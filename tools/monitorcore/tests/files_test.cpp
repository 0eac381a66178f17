// The settings and data files of both monitors: the binary layouts field by field, round trips,
// the CSV forms and their header rules, and readers that refuse damaged files without harm.
#include "extlib/gorlen/csvdatamanager.h"
#include "monitortest.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/filefolders.h"
#include "platform/core/strings.h"
#include "tools/monitorcore/monitorkit.h"
#include "tools/monitorcore/monitorlang.h"
#include "tools/monitorcore/sequencemodel.h"
#include "tools/monitorcore/trackmodel.h"
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include "platform/testing/testutil.h"
#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Members are destroyed in reverse order, so the model goes before the chart and the link it
// refers to, and the folder it writes into goes last. The prompt takes the place of the dialogs: a
// test queues its answers with Answer and AnswerFile and afterwards reads which messages were
// shown, by id and text.
struct FilesFixture : ::testing::Test {
    // Runs once for all tests of the fixture. The texts have to be loaded before the tests that
    // compare messages word for word, such as the reasons of refused imports.
    static void SetUpTestSuite()
    {
        g_InitMonitorResources();
        g_SetStringLanguage(QStringList{"corvel", "monitor"}, 1033);
    }
    QTemporaryDir dir;
    CScriptedLink link;
    chart::CChart chart;
    CSequenceModel model{link, chart, dir.path() + "/"};
    CScopedScriptedPrompt prompt;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QByteArray Read(const QString& path) const
    {
        QByteArray b;
        EXPECT_TRUE(g_ReadWholeFile(path, b, 1 << 30));
        return b;
    }
};

// The golden layout of a sequence file, written field by field from the table.
QByteArray GoldenSequence()
{
    // The tests below count on these sizes: 8 bytes for fields 1-2, 36 for the link, 8 for period
    // and division, 4 for the channel count, 22 and 24 for the two channels, then the curve count
    // at byte 102, six curves of 25 bytes, 20 bytes of trigger and the first point count at byte
    // 276. A changed field here moves the offsets used there.
    QByteArray b;
    CArchive ar(&b);
    ar << std::int32_t(0) << std::int32_t(1);                                    // 1 reserved, 2 Ethernet
    ar << std::int32_t(1) << std::int32_t(19200) << std::int32_t(8) << std::int32_t(1) << std::int32_t(0)
       << std::int32_t(0x0A01A8C0) << std::int32_t(9016) << std::int32_t(0) << std::int32_t(0);  // 3-11
    ar << std::int32_t(10) << std::int32_t(500) << std::int32_t(2);              // 12-14
    // 15: "D100" as FF FE FF, length, UTF-16LE; then code, colour, type.
    ar.Write("\xFF\xFE\xFF\x04" "D\0" "1\0" "0\0" "0\0", 12);
    // The literal above is split on purpose of the escapes: a hex escape takes every hex digit
    // that follows, so \x04 would swallow the D, and \0 would take the 1 after it as an octal
    // digit. Its 12 bytes are 3 of mark, 1 of length and 8 of text; with the 10 bytes here the
    // channel has 22.
    ar << std::int16_t(0) << std::int32_t(0x0000FF) << std::int32_t(4);
    ar << QStringLiteral("AXIS3") << std::int16_t(17) << std::int32_t(0x00FF00) << std::int32_t(16);
    ar << std::int32_t(6);                                                         // 16
    // Each curve takes 4 + 8 + 8 + 4 + 1 = 25 bytes: offset, scale, colour and visible flag follow
    // the first number. Only series 0 has an offset, and series 2 to 5 are hidden with colour 0.
    for (int i = 0; i < 6; ++i)                                                    // 17
        ar << std::int32_t(0) << double(i == 0 ? 2.5 : 0) << double(1.0) << std::int32_t(i < 2 ? (i ? 0x00FF00 : 0x0000FF) : 0)
           << std::uint8_t(i < 2 ? 1 : 0);
    ar << std::int32_t(1) << std::int32_t(1) << std::int32_t(3) << double(100);   // 18-21
    ar << std::int32_t(2) << 0.0 << 1.0 << 10.0 << 2.0;                            // 22: series 0
    ar << std::int32_t(1) << 0.0 << 500.0;                                         //     series 1
    for (int i = 2; i < 6; ++i)
        ar << std::int32_t(0);
    ar << std::int32_t(1) << std::int32_t(1) << std::int32_t(2400000);            // 23-25
    ar.Flush();
    return b;
}
}

TEST_F(FilesFixture, SequenceFileFollowsTheFieldTableAndRoundTrips)
{
    model.m_interface = emInterfaceEthernet;
    model.m_period = 10;
    model.m_division = 500;
    model.AddChannel(tagOscilloElem{"D100", 0, emGCMDataInt, 0x0000FF});
    model.AddChannel(tagOscilloElem{"AXIS3", 17, emGCMDataDInt, 0x00FF00});
    // The golden file has colour 0 for the unused series, while the constructor gave them the
    // default channel colours.
    for (int i = 2; i < 6; ++i)
        model.Serie(i)->SetColour(Qt::black);
    // Has to follow AddChannel, because ApplyCurveLook sets the offset to 0.
    model.Serie(0)->SetOffset(2.5);
    model.Serie(0)->AddPoint(0, 1);
    model.Serie(0)->AddPoint(10, 2);
    model.Serie(1)->AddPoint(0, 500);
    model.SetTrigger(1, 1, 3, "100");
    model.m_maximized = true;
    model.m_autoSave = 1;
    model.m_maxCache = 2400000;
    ASSERT_TRUE(model.SaveSettings(Path("a/b/Sequence.data")));  // folders made as needed
    EXPECT_EQ(Read(Path("a/b/Sequence.data")).toHex(), GoldenSequence().toHex());

    // A limited save keeps the points up to the one found for the limit.
    ASSERT_TRUE(model.SaveSettings(Path("limited.data"), 5.0));
    chart::CChart other;
    CScriptedLink otherLink;
    CSequenceModel back(otherLink, other, dir.path() + "/");
    ASSERT_TRUE(back.LoadSettings(Path("limited.data")));
    // The limit 5 lies between the points at 0 and 10 of series 0, so the point at 0 is found and
    // kept alone.
    EXPECT_EQ(back.Serie(0)->GetPointsCount(), 1u);
    EXPECT_EQ(back.Serie(1)->GetPointsCount(), 0u);  // its one point lies before the limit's range
    ASSERT_TRUE(back.LoadSettings(Path("a/b/Sequence.data")));
    EXPECT_EQ(back.m_channels.size(), 2);
    EXPECT_EQ(back.m_channels[1].strName, "AXIS3");
    EXPECT_EQ(back.m_channels[1].nAxisItem, 17);
    EXPECT_EQ(back.m_trigger.condition, 3);
    EXPECT_EQ(back.m_trigger.value, 100);
    EXPECT_EQ(back.m_interface, emInterfaceEthernet);
    EXPECT_EQ(otherLink.iface, emInterfaceEthernet);  // the loaded link goes to the library
    EXPECT_EQ(back.m_maxCache, 2400000);
    EXPECT_EQ(back.Serie(0)->GetOffset(), 2.5);
    EXPECT_TRUE(back.Serie(1)->IsVisible());
    EXPECT_FALSE(back.Serie(2)->IsVisible());
    // Writing what was read gives the same bytes, which also covers the fields not compared one by
    // one above.
    ASSERT_TRUE(back.SaveSettings(Path("again.data")));
    EXPECT_EQ(Read(Path("again.data")), GoldenSequence());
    // A missing file changes nothing and sends no link settings.
    const int configs = otherLink.configs;
    EXPECT_FALSE(back.LoadSettings(Path("none.data")));
    EXPECT_EQ(otherLink.configs, configs);
    EXPECT_EQ(back.m_channels.size(), 2);
}

TEST_F(FilesFixture, MoreThanSixCurvesLoadSixAndIgnoreTheRest)
{
    QByteArray b = GoldenSequence();
    // Curve count 7 and one more curve record; what follows is never read.
    const int curveCountAt = 4 + 4 + 36 + 8 + 4 + 22 + 24;
    b[curveCountAt] = 7;
    // Six records of 25 bytes follow the count, so the seventh goes in at 102 + 4 + 150 = 256.
    b.insert(curveCountAt + 4 + 6 * 25, QByteArray(25, '\0'));
    // Only 3 bytes remain after the seventh record, less than one field. A reader that went on to
    // the trigger would fail, so the successful load shows that it stopped after the curves.
    b.truncate(curveCountAt + 4 + 7 * 25 + 3);
    QFile f(Path("seven.data"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
    f.close();
    ASSERT_TRUE(model.LoadSettings(Path("seven.data")));
    EXPECT_EQ(model.m_channels.size(), 2);
    EXPECT_EQ(model.Serie(0)->GetOffset(), 2.5);
    // Trigger and points stay at their defaults although the golden file holds both, as those
    // parts come after the curves.
    EXPECT_EQ(model.m_trigger.enabled, 0);
    EXPECT_EQ(model.Serie(0)->GetPointsCount(), 0u);
}

TEST_F(FilesFixture, DamagedSequenceFilesAreRefusedWithoutHarm)
{
    const QByteArray good = GoldenSequence();
    auto tryLoad = [&](const QByteArray& bytes) {
        QFile f(Path("bad.data"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return model.LoadSettings(Path("bad.data"));
    };
    // The cuts fall in different places: 0 is an empty file, 3 lies in the first number, 40 in the
    // link, 60 and 90 at the channel names, 330 in the point of series 1, and 359 leaves out only
    // the last byte.
    for (qsizetype cut : {qsizetype(0), qsizetype(3), qsizetype(40), qsizetype(60), qsizetype(90), good.size() - 30, good.size() - 1})
        EXPECT_FALSE(tryLoad(good.left(cut))) << cut;
    QByteArray huge = good;
    // Byte 52 is the channel count. Seven channels are refused, unlike seven curves, of which the
    // first six are taken.
    huge[4 + 4 + 36 + 8] = 7;  // seven channels
    EXPECT_FALSE(tryLoad(huge));
    QByteArray points = good;
    // 102 + 4 for the curve count + 150 for six curves + 20 for the trigger gives 276; the
    // assertion confirms it, as series 0 has 2 points.
    const int pointCountAt = 4 + 4 + 36 + 8 + 4 + 22 + 24 + 4 + 6 * 25 + 20;
    ASSERT_EQ(points[pointCountAt], 2);
    // The highest byte turns the count into 0x7F000002, or 2130706434 points, far more than a file
    // of 360 bytes can hold.
    points[pointCountAt + 3] = 0x7F;  // two billion points
    EXPECT_FALSE(tryLoad(points));
    QByteArray name = good;
    name[4 + 4 + 36 + 8 + 4 + 4] = 'Q';  // "Q100" is no element
    EXPECT_FALSE(tryLoad(name));
    EXPECT_TRUE(model.m_channels.isEmpty());
    // Random damage never crashes a reader.
    QRandomGenerator rng(7);
    // The seed is fixed, so a failing round comes back in the next run.
    for (int round = 0; round < 300; ++round) {
        QByteArray b = good;
        // The limit is drawn anew on each pass: the first pass runs whatever is drawn and a
        // seventh cannot, so a round writes one to six bytes.
        for (int k = 0; k < 1 + int(rng.bounded(6)); ++k)
            b[int(rng.bounded(b.size()))] = char(rng.bounded(256));
        if (rng.bounded(3) == 0)
            b.truncate(int(rng.bounded(b.size())));
        // The result is not checked, since some damage, such as another colour, still gives a file
        // that loads. What counts is that every channel left in the model is a valid one.
        tryLoad(b);
        for (int i = 0; i < model.m_channels.size(); ++i)
            EXPECT_TRUE(g_IsValidChannel(model.m_channels[i], g_CorvelElemKinds()));
    }
}

TEST_F(FilesFixture, CsvExportPairsPointsByPositionAndImportChecksTheHeader)
{
    model.AddChannel(tagOscilloElem{"D0", 0, emGCMDataInt, 0});
    model.AddChannel(tagOscilloElem{"M1", 0, emGCMDataBool, 0});
    model.AddChannel(tagOscilloElem{"AXIS0", 17, emGCMDataDInt, 0});
    for (int i = 0; i < 10; ++i)
        model.Serie(0)->AddPoint(i * 10, i - 3);
    // Half a millisecond off the times of series 0, so a pairing by equal times would put no two
    // points in one row.
    for (int i = 0; i < 4; ++i)
        model.Serie(1)->AddPoint(i * 10 + 0.5, i % 2);
    ASSERT_TRUE(model.ExportCsv(Path("out.csv")));
    CCsvDataManager csv;
    ASSERT_TRUE(csv.ReadFile(Path("out.csv")));
    ASSERT_EQ(csv.GetRowCount(), 11);
    EXPECT_EQ(csv.Rows()[0], (QStringList{"Time(ms)", "D0:INT", "Time(ms)", "M1:BOOL", "Time(ms)", "AXIS0(Input1-ActPosition):DINT"}));
    // Row 2 holds point 1 of every series: D0 at 10 with 1 - 3 = -2, and M1 at 10.5, written as
    // 10, with 1 as ON. AXIS0 has no points and leaves its cells empty.
    EXPECT_EQ(csv.Rows()[2], (QStringList{"10", "-2", "10", "ON", "", ""}));
    // Point 4 exists only in series 0, as M1 ends with point 3.
    EXPECT_EQ(csv.Rows()[5], (QStringList{"40", "1", "", "", "", ""}));

    ASSERT_TRUE(model.ImportCsv(Path("out.csv")));
    EXPECT_EQ(model.m_channels.size(), 3);
    EXPECT_EQ(model.m_channels[2].nAxisItem, 17);
    EXPECT_EQ(model.Serie(0)->GetPointsCount(), 10u);
    EXPECT_EQ(model.Serie(1)->GetPointsCount(), 4u);
    EXPECT_EQ(model.Serie(1)->GetY(1), 1);

    // Writes a header and at most one row to a file and imports it into the same model, so a
    // successful import replaces the channels of the one before.
    auto importHeader = [&](const QStringList& header, const QStringList& row = {}) {
        CCsvDataManager c;
        c.AddRow(header);
        if (!row.isEmpty())
            c.AddRow(row);
        EXPECT_TRUE(c.WriteFile(Path("in.csv")));
        return model.ImportCsv(Path("in.csv"));
    };
    // The third column is a time without a value column and is ignored: one channel comes out.
    ASSERT_TRUE(importHeader({"Time(ms)", "D0:INT", "Time(ms)"}));
    EXPECT_EQ(model.m_channels.size(), 1);
    ASSERT_TRUE(importHeader({"Time(ms)", "M0:BOOL"}, {"5", "on"}));
    EXPECT_EQ(model.Serie(0)->GetY(0), 0);  // only "ON" reads as on
    // Thirteen columns are one more than six pairs of time and value need.
    QStringList thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen << (i % 2 ? "D0:INT" : "Time(ms)");
    // The other headers fail for one thing each: a wrong time title, an axis without its item, an
    // element number that is not taken, an empty name, a time column with no channel, and no cells
    // at all.
    for (const QStringList& bad : {thirteen, QStringList{"Time", "D0:INT"}, QStringList{"Time(ms)", "AXIS1:DINT"},
                                   QStringList{"Time(ms)", "D9000:INT"}, QStringList{"Time(ms)", ""}, QStringList{"Time(ms)"}, QStringList{}})
        EXPECT_FALSE(importHeader(bad)) << bad.join(',').toStdString();
    EXPECT_EQ(model.m_channels.size(), 1);  // refusals leave the channels as they were
}

TEST_F(FilesFixture, UpperCaseDataIsCsvAndAnImportedPeerNeedsConsent)
{
    model.AddChannel(tagOscilloElem{"D0", 0, emGCMDataInt, 0});
    model.Serie(0)->AddPoint(0, 1);
    g_RememberFileFolder(dir.path());  // where the environment's project lies
    QTemporaryDir elsewhere;
    prompt->AnswerFile(elsewhere.filePath("x.DATA"));
    model.OnExport();
    CCsvDataManager csv;
    ASSERT_TRUE(csv.ReadFile(elsewhere.filePath("x.DATA")));  // written as CSV
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{145});
    // The first dialog opens where the user's work is, the next where the last went.
    ASSERT_TRUE(prompt->Records().front().isFile);
    EXPECT_EQ(QFileInfo(prompt->Records().front().initialPath).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    prompt->Clear();
    model.OnExport();
    ASSERT_FALSE(prompt->Records().empty());
    EXPECT_EQ(QFileInfo(prompt->Records().front().initialPath).absolutePath(), QFileInfo(elsewhere.path()).absoluteFilePath());
    prompt->Clear();

    // A file of another link: the link is shown and taken only on Yes.
    model.m_interface = emInterfaceEthernet;
    ASSERT_TRUE(model.SaveSettings(Path("peer.data")));
    // The file now carries the Ethernet link and the model the serial one; without this difference
    // there would be no other link to ask about.
    model.m_interface = emInterfaceSerial;
    prompt->Clear();
    prompt->AnswerFile(Path("peer.data"));
    prompt->Answer(IDNO);
    model.OnImport();
    // 169 is the question and 147 the report of a finished import: No refuses only the link, the
    // rest of the file is taken.
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{169, 147}));
    const auto asked = std::find_if(prompt->Records().begin(), prompt->Records().end(), [](const auto& r) { return r.id == 169; });
    ASSERT_NE(asked, prompt->Records().end());
    EXPECT_TRUE(asked->text.contains("192.168.1.10:9016")) << asked->text.toStdString();
    EXPECT_EQ(model.m_interface, emInterfaceSerial);
    prompt->Clear();
    prompt->AnswerFile(Path("peer.data"));
    prompt->Answer(IDYES);
    model.OnImport();
    EXPECT_EQ(model.m_interface, emInterfaceEthernet);
}

// A file Import Data cannot take is refused in one box that names it and the cause, in both
// programs: the file as a file before anything of it is read (a FIFO is never opened), then what
// it holds. A failed Export Data names the file and why it could not be written.
TEST_F(FilesFixture, RefusedImportsAndExportsNameTheFileAndTheCause)
{
    chart::CChart pathChart;
    CTrackModel track(link, pathChart, dir.path() + "/");
    // Opening a FIFO for reading waits for a writer, and none comes here, so an import that opened
    // it would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.csv")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.data")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("loop2.csv", QFile::encodeName(Path("loop1.csv")).constData()), 0);
    ASSERT_EQ(::symlink("loop1.csv", QFile::encodeName(Path("loop2.csv")).constData()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.csv"));
    const auto write = [&](const char* name, const QByteArray& bytes, qint64 size = -1) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        if (size > 0) {
            ASSERT_TRUE(f.resize(size));  // sparse: nothing of it is on the disk
        }
    };
    // 3 x 2^30 is 3221225472 and 40 x 2^20 is 41943040, the byte counts the reasons below name.
    write("huge.data", {}, 3ll << 30);
    write("big.csv", {}, 40ll << 20);
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    write("binary.csv", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\x80\xfe", 20));
    write("damaged.data", "not the fields of a data file");
    QByteArray rows = "Time(ms),D0:INT\r\n", trackRows = "Index,D0:INT,D1:INT,D2:INT\r\n";
    // 600000 rows of 2 cells make 1200000, above the limit of 1000000 cells, while the file has
    // only about 3 MB and so gets past the size check. The 300000 rows of 4 cells for the track
    // file give the same count.
    for (int i = 0; i < 600000; ++i)
        rows += "1,2\r\n";
    for (int i = 0; i < 300000; ++i)
        trackRows += "1,2,3,4\r\n";
    write("rows.csv", rows);
    write("trackrows.csv", trackRows);
    write("header.csv", "Time,D0:INT\r\n1,2\r\n");
    write("element.csv", "Index,D0:INT,X9:INT,D2:INT\r\n");

    const struct {
        CMonitorModelBase* program;
        UINT id;
        const char* file;
        const char* cause;
    } imports[] = {
        {&model, 148, "fifo.csv", "the path is not a regular file (it is a pipe, a device or a socket)"},
        {&model, 148, "fifo.data", "the path is not a regular file (it is a pipe, a device or a socket)"},
        {&model, 148, "loop1.csv", "the path is a symbolic link that loops"},
        {&model, 148, "folder.csv", "the path is a folder, not a file"},
        {&model, 148, "missing.csv", "the file does not exist"},
        {&model, 148, "huge.data", "the file is too large: 3221225472 bytes"},
        {&model, 148, "big.csv", "the file is too large: 41943040 bytes"},
        {&model, 148, "binary.csv", "the file is not text"},
        {&model, 148, "rows.csv", "too many rows: more than 1000000 cells"},
        {&model, 148, "header.csv", "the first row is not a header this program exports"},
        {&model, 148, "damaged.data", "the content is not a data file of this program"},
        {&track, 166, "fifo.csv", "the path is not a regular file"},
        {&track, 166, "loop1.csv", "the path is a symbolic link that loops"},
        {&track, 166, "huge.data", "the file is too large"},
        {&track, 166, "trackrows.csv", "too many rows"},
        {&track, 166, "element.csv", "\"X9:INT\" in the first row is no element this program samples"},
        {&track, 166, "damaged.data", "the content is not a data file of this program"},
    };
    for (const auto& c : imports) {
        SCOPED_TRACE(c.file);
        prompt->Clear();
        prompt->AnswerFile(Path(c.file));
        ASSERT_TRUE(testutil::NeverWaitsOnFifo([&] { c.program->OnImport(); }, {Path("fifo.csv"), Path("fifo.data")}));
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{c.id});
        const QString text = prompt->Records().back().text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(Path(c.file)))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Reason: ") + QString::fromUtf8(c.cause))) << text.toStdString();
    }

    model.AddChannel(tagOscilloElem{"D0", 0, emGCMDataInt, 0});
    model.Serie(0)->AddPoint(0, 1);
    // damaged.data was written above as a plain file, so it cannot serve as a folder. The two
    // reasons differ by the ending: saving a .data file makes missing folders first and already
    // fails there.
    const struct {
        const char* file;
        const char* cause;
    } exports[] = {
        {"fifo.csv", "the path is not a regular file"},
        {"folder.csv", "the path is a folder, not a file"},
        {"damaged.data/inside.csv", "a part of the path is not a folder"},
        {"damaged.data/inside.data", "the folder of the file cannot be made"},
    };
    for (const auto& c : exports) {
        SCOPED_TRACE(c.file);
        prompt->Clear();
        prompt->AnswerFile(Path(c.file));
        prompt->Answer(IDYES);  // replace what is there
        ASSERT_TRUE(testutil::NeverWaitsOnFifo([&] { model.OnExport(); }, {Path("fifo.csv")}));
        ASSERT_FALSE(prompt->Ids().empty());
        // Only the last box counts, as a question about replacing what is there may come before
        // it.
        EXPECT_EQ(prompt->Ids().back(), 146u);
        const QString text = prompt->Records().back().text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(Path(c.file)))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Reason: ") + QString::fromUtf8(c.cause))) << text.toStdString();
    }
}

// ---- the path monitor's files ------------------------------------------------------------------

TEST_F(FilesFixture, TrackFileRoundTripsAndCsvNeedsFourCells)
{
    chart::CChart pathChart;
    CTrackModel track(link, pathChart, dir.path() + "/");
    track.m_channels[0] = tagOscilloElem{"AXIS0", 17, emGCMDataDInt, 0};
    track.m_plane = 2;
    track.m_trackColour = 0x123456;
    // Item i gets x = i, y = -i and z = i / 2, so coordinates that change places show up in the
    // checks below.
    for (std::uint32_t i = 0; i < 5; ++i)
        track.AddTrackItem({i, double(i), -double(i), 0.5 * i});
    ASSERT_TRUE(track.SaveSettings(Path("Track.data")));
    const QByteArray bytes = Read(Path("Track.data"));
    // Fields 1-13, three channels, six doubles, five int32, the count and 28-byte items.
    const int channelBytes = (4 + 10 + 2 + 8) + 2 * (4 + 4 + 2 + 8);
    // AXIS0 takes 24 bytes and each of the two-character names 18, together 60, which makes 324
    // for the whole file.
    ASSERT_EQ(bytes.size(), 4 + 40 + 4 + 4 + channelBytes + 48 + 20 + 4 + 5 * 28);
    EXPECT_EQ(bytes.mid(bytes.size() - 28, 4), QByteArray("\x04\0\0\0", 4));

    chart::CChart otherChart;
    CScriptedLink otherLink;
    CTrackModel back(otherLink, otherChart, dir.path() + "/");
    ASSERT_TRUE(back.LoadSettings(Path("Track.data")));
    ASSERT_EQ(back.Track().size(), 5u);
    EXPECT_EQ(back.Track()[3].y, -3);
    EXPECT_EQ(back.m_plane, 2);
    EXPECT_EQ(back.m_trackColour, 0x123456);
    EXPECT_EQ(back.m_channels[0].nAxisItem, 17);
    EXPECT_EQ(back.Serie(2)->GetPointsCount(), 5u);  // YZ: (y, z)
    EXPECT_EQ(back.Serie(2)->GetX(4), -4);
    EXPECT_TRUE(back.Serie(2)->IsVisible());
    // 10 cuts the fields in front of the channels, 60 the name of the first channel, and the last
    // cut takes one byte from the last item.
    for (qsizetype cut : {qsizetype(10), qsizetype(60), bytes.size() - 1}) {
        QFile f(Path("cut.data"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.left(cut));
        f.close();
        EXPECT_FALSE(back.LoadSettings(Path("cut.data"))) << cut;
    }

    ASSERT_TRUE(track.ExportCsv(Path("t.csv")));
    CCsvDataManager csv;
    ASSERT_TRUE(csv.ReadFile(Path("t.csv")));
    EXPECT_EQ(csv.Rows()[0], (QStringList{"Index", "AXIS0(Input1-ActPosition):DINT", "D1:INT", "D2:INT"}));
    // Row 3 is item 2: x is 2, y is -2 and z is 0.5 x 2 = 1.
    EXPECT_EQ(csv.Rows()[3], (QStringList{"2", "2", "-2", "1"}));
    ASSERT_TRUE(back.ImportCsv(Path("t.csv")));
    EXPECT_EQ(back.Track().size(), 5u);
    EXPECT_EQ(back.m_channels[0].nColor, back.m_trackColour);
    // One channel too few, one too many, and a wrong first title: a track needs exactly three
    // channels behind "Index".
    for (const QStringList& header : {QStringList{"Index", "D0:INT", "D1:INT"}, QStringList{"Index", "D0:INT", "D1:INT", "D2:INT", "D3:INT"},
                                      QStringList{"Count", "D0:INT", "D1:INT", "D2:INT"}}) {
        CCsvDataManager c;
        c.AddRow(header);
        ASSERT_TRUE(c.WriteFile(Path("bad.csv")));
        prompt->Clear();
        prompt->AnswerFile(Path("bad.csv"));
        back.OnImport();
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{166});
    }
    // These points come from the import of t.csv; the refused files have not touched them.
    EXPECT_EQ(back.Track().size(), 5u);
}
