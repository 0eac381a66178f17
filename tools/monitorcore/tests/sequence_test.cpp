// The sampling monitor's model with a scripted controller: time stamps, trigger, a rerun that
// continues the time line, the cache limit, the write through the worker and a failed read.
#include "monitortest.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartcursor.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/samplingaxes.h"
#include "platform/core/prompt.h"
#include "platform/testing/testutil.h"
#include "tools/monitorcore/sequencemodel.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct SequenceFixture : ::testing::Test {
    QTemporaryDir dir;
    CScriptedLink link;
    chart::CChart chart;
    std::unique_ptr<CSequenceModel> model;
    CScopedScriptedPrompt prompt;
    void SetUp() override
    {
        chart.SetClientSize(QSize(800, 400));
        model = std::make_unique<CSequenceModel>(link, chart, dir.path() + "/");
    }
    void Add(const char* name, int type) { model->AddChannel(tagOscilloElem{QString::fromLatin1(name), 0, type, 0}); }
    // Hands records to the model as one block of the run.
    void Feed(const QVector<tagOscilloVal>& records)
    {
        tagOscilloData block;
        for (const auto& ch : model->m_channels)
            block.arrType.push_back(ch.nDataType);
        block.arrVal = records;
        model->ConsumeBlock(block);
    }
    std::vector<double> Times(int channel) const
    {
        std::vector<double> t;
        for (const auto& p : model->Serie(channel)->GetPoints())
            t.push_back(p.x);
        return t;
    }
};
}

TEST_F(SequenceFixture, RecordsAreTimedByTheGrantedPeriodAndTheTriggerGatesThem)
{
    Add("D0", emGCMDataInt);
    Add("M1", emGCMDataBool);
    link.grant = 20;  // asked 3 ms = 24 eighths, granted 2.5 ms
    model->m_period = 3;
    model->OnRun();
    ASSERT_TRUE(model->IsRunning());
    EXPECT_EQ(link.periods.front(), 24);
    EXPECT_EQ(model->m_period, 2u);  // the granted period, shown in whole milliseconds
    model->OnRun();
    EXPECT_EQ(link.calls, (std::vector<int>{146, 148, -148}));

    Feed(g_Records(0, {{1, 0}, {2, 1}, {3, 0}}));
    EXPECT_EQ(Times(0), (std::vector<double>{0, 2.5, 5}));

    // A trigger "D0 = 7": the records before it are never shown, the later ones all are.
    model->ClearTracks();
    model->SetTrigger(1, 0, 1, "7");
    model->OnRun();
    model->OnRun();
    Feed(g_Records(10, {{5, 0}, {6, 0}}));
    EXPECT_EQ(model->Serie(0)->GetPointsCount(), 0u);
    Feed(g_Records(12, {{7, 1}, {1, 0}}));
    EXPECT_EQ(Times(0), (std::vector<double>{30, 32.5}));
    // The time axis followed to the block's last record.
    EXPECT_GE(model->TimeAxis()->GetMax(), 32.5);
}

// A trigger value typed with a fraction on an integer channel shows as typed when the trigger
// dialog opens again, so that its OK stores it again rather than the whole number an integer's
// format shows; whole values show in the channel's format.
TEST_F(SequenceFixture, ATriggerValueIsShownAgainAsTyped)
{
    Add("D0", emGCMDataInt);
    for (const auto& [typed, shown] : {std::pair{"100.5", "100.5"}, {"100", "100"}, {"-7.25", "-7.25"}}) {
        model->SetTrigger(1, 0, 0, QString::fromLatin1(typed));
        EXPECT_EQ(model->TriggerValueText(), QString::fromLatin1(shown)) << typed;
        model->SetTrigger(1, 0, 0, model->TriggerValueText());
        EXPECT_EQ(model->m_trigger.value, QString::fromLatin1(typed).toDouble()) << typed;
    }
}

TEST_F(SequenceFixture, ARerunContinuesASecondLaterAsASeparatePieceOfTheCurve)
{
    Add("D0", emGCMDataInt);
    Add("D1", emGCMDataInt);
    link.grant = 80;  // 10 ms
    model->OnRun();
    model->OnRun();
    Feed(g_Records(0, {{1, 5}, {1, 5}}));  // last point at 10 ms
    model->OnRun();
    model->OnRun();
    EXPECT_DOUBLE_EQ(model->TimeOffset(), 1010);
    Feed(g_Records(0, {{9, 5}}));
    // D0 changed during the pause: no point is made up for it, the curve has a gap at the new
    // start instead, whether the value changed or not.
    EXPECT_EQ(Times(0), (std::vector<double>{0, 10, 1010}));
    EXPECT_EQ(model->Serie(0)->GetY(2), 9);
    EXPECT_EQ(Times(1), (std::vector<double>{0, 10, 1010}));
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(model->Serie(c)->GetGaps(), std::vector<double>{1010}) << c;
    // After "Clear Tracks" a run starts again at 0, in one piece.
    model->ClearTracks();
    model->OnRun();
    model->OnRun();
    EXPECT_DOUBLE_EQ(model->TimeOffset(), 0);
    EXPECT_TRUE(model->Serie(0)->GetGaps().empty());
}

// The runs a file brings back stay apart: a data file has its gaps where a step of a second or
// more lies between two points (no run has such a step), a CSV export writes each gap as its
// time with an empty value; an older CSV without them reads as it did, in one piece.
TEST_F(SequenceFixture, StoredRunsKeepTheirGaps)
{
    Add("D0", emGCMDataInt);
    Add("D1", emGCMDataInt);
    link.grant = 80;  // 10 ms
    for (int run = 0; run < 3; ++run) {
        model->OnRun();
        model->OnRun();
        Feed(g_Records(0, {{1, 2}, {3, 4}}));  // 0 and 10 ms after the run's start
    }
    const std::vector<double> times{0, 10, 1010, 1020, 2020, 2030}, gaps{1010, 2020};
    ASSERT_EQ(Times(0), times);
    ASSERT_EQ(model->Serie(0)->GetGaps(), gaps);
    ASSERT_TRUE(model->SaveSettings(dir.filePath("runs.data")));
    ASSERT_TRUE(model->ExportCsv(dir.filePath("runs.csv")));
    QFile csv(dir.filePath("runs.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[3].trimmed(), "1010,,1010,");  // the gap of each channel
    EXPECT_EQ(lines[4].trimmed(), "1010,1,1010,2");
    // The same rows without the gap rows: a CSV of an earlier version.
    QList<QByteArray> older = lines;
    older.removeAt(6);
    older.removeAt(3);
    QFile old(dir.filePath("older.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(older.join('\n'));
    old.close();

    const struct {
        const char* file;
        std::vector<double> gaps;
    } cases[] = {{"runs.data", gaps}, {"runs.csv", gaps}, {"older.csv", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        chart::CChart otherChart;
        otherChart.SetClientSize(QSize(800, 400));
        CScriptedLink otherLink;
        CSequenceModel back(otherLink, otherChart, dir.path() + "/");
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(path.endsWith("data") ? back.LoadSettings(path) : back.ImportCsv(path));
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(back.Serie(ch)->GetPointsCount(), times.size()) << ch;
            EXPECT_EQ(back.Serie(ch)->GetGaps(), c.gaps) << ch;
        }
    }
}

TEST_F(SequenceFixture, TheTimeOfLongRunsDoesNotWrap)
{
    Add("D0", emGCMDataInt);
    link.grant = 8;
    model->OnRun();
    model->OnRun();
    // 2^32 / 8 periods of 1 ms are about six days; a 32-bit product would wrap there.
    Feed(g_Records(0x20000000, {{1}}));
    EXPECT_DOUBLE_EQ(Times(0).front(), double(0x20000000) * 8 * 0.125);
}

TEST_F(SequenceFixture, StartFailuresAndAFailedReadKeepTheData)
{
    model->OnRun();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{153});
    Add("D0", emGCMDataInt);
    link.setupResult = 3;
    model->OnRun();
    link.setupResult = 1;
    link.runResult = 3;
    model->OnRun();
    EXPECT_FALSE(model->IsRunning());
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{153, 154, 155}));
    link.runResult = 1;
    link.Queue(g_Records(0, {{4}, {5}}));
    model->OnRun();
    ASSERT_TRUE(testutil::WaitFor([&] { return model->Serie(0)->GetPointsCount() == 2; }));
    link.readResult = 4;
    ASSERT_TRUE(testutil::WaitFor([&] { return !model->IsRunning(); }));
    EXPECT_EQ(prompt->Ids().back(), 157u);
    EXPECT_EQ(model->Serie(0)->GetPointsCount(), 2u);
    EXPECT_EQ(link.calls.back(), -148);
}

TEST_F(SequenceFixture, AWriteWhileSamplingGoesThroughTheWorker)
{
    Add("D0", emGCMDataInt);
    model->m_writeAddress = "d10";
    model->m_writeValue = "5";
    model->m_writeTypeIndex = 0;
    model->OnWrite();  // not sampling: at once
    EXPECT_EQ(link.writes, std::vector<QString>{"D10=5:4"});
    model->OnRun();
    model->m_writeAddress = "X17";
    model->m_writeValue = "1";
    link.writeResult = 0;
    model->OnWrite();
    ASSERT_TRUE(testutil::WaitFor([&] { return link.writes.size() == 2 && !prompt->Ids().empty(); }));
    EXPECT_EQ(link.writes[1], "X15=ON:1");  // decimal X on the link
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{158});
    EXPECT_TRUE(model->IsRunning());
    model->OnRun();
}

TEST_F(SequenceFixture, AWriteLeftWaitingAtStopIsSentThenAndNeverAtTheNextRun)
{
    Add("D0", emGCMDataInt);
    link.Hold();
    model->OnRun();
    ASSERT_TRUE(testutil::WaitFor([&] { return link.waiting.load(); }));
    // Asked for while the worker waits for an answer; then the read fails and sampling stops.
    model->m_writeAddress = "D10";
    model->m_writeValue = "5";
    model->OnWrite();
    link.readResult = 4;
    link.Release();
    ASSERT_TRUE(testutil::WaitFor([&] { return !model->IsRunning(); }));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{157});
    EXPECT_EQ(link.writes, std::vector<QString>{"D10=5:4"});
    // Stopped: a new write goes at once.
    model->m_writeValue = "6";
    model->OnWrite();
    EXPECT_EQ(link.writes, (std::vector<QString>{"D10=5:4", "D10=6:4"}));
    // The next run sends nothing of the old ones.
    link.readResult = 1;
    const int before = link.reads;
    model->OnRun();
    ASSERT_TRUE(testutil::WaitFor([&] { return link.reads > before + 2; }));
    model->OnRun();
    EXPECT_EQ(link.writeCount, 2);
}

TEST_F(SequenceFixture, WritesAskedForWhileOneWaitsAreAllSentInOrder)
{
    Add("D0", emGCMDataInt);
    link.Hold();
    model->OnRun();
    ASSERT_TRUE(testutil::WaitFor([&] { return link.waiting.load(); }));
    for (const char* value : {"1", "2", "3"}) {
        model->m_writeAddress = "D10";
        model->m_writeValue = value;
        model->OnWrite();
    }
    link.Release();
    ASSERT_TRUE(testutil::WaitFor([&] { return link.writeCount == 3; }));
    model->OnRun();
    EXPECT_EQ(link.writes, (std::vector<QString>{"D10=1:4", "D10=2:4", "D10=3:4"}));
    EXPECT_TRUE(prompt->Ids().empty());
}

TEST_F(SequenceFixture, TheCacheIsHalvedAndTheOlderHalfSaved)
{
    Add("D0", emGCMDataInt);
    Add("D1", emGCMDataInt);
    model->m_maxCache = 12000;
    model->m_autoSave = 1;
    link.grant = 8;
    model->OnRun();
    model->OnRun();
    // Synthetic blocks of 1000 records up to the limit.
    const int block = 1000;
    for (int b = 0; b < 12; ++b) {
        QVector<tagOscilloVal> recs(block);
        for (int i = 0; i < block; ++i)
            recs[i] = tagOscilloVal{std::uint32_t(b * block + i), {std::uint32_t(i), std::uint32_t(b)}};
        Feed(recs);
    }
    // The point with index 5999 (time 5999 ms) and all before it are gone.
    EXPECT_EQ(model->Serie(0)->GetPointsCount(), 6000u);
    EXPECT_EQ(model->Serie(1)->GetPointsCount(), 6000u);
    EXPECT_DOUBLE_EQ(model->Serie(0)->GetX(0), 6000);
    // The older half is written on another thread.
    model->FinishAutoSaves();
    const QStringList saved = QDir(model->AutoSaveFolder()).entryList({"*.data"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(prompt->Ids().empty());
    // The saved file loads with the older half.
    chart::CChart other;
    CScriptedLink otherLink;
    CSequenceModel loaded(otherLink, other, dir.path() + "/");
    ASSERT_TRUE(loaded.LoadSettings(model->AutoSaveFolder() + saved.front()));
    EXPECT_EQ(loaded.m_channels.size(), 2);
    EXPECT_EQ(loaded.Serie(0)->GetPointsCount(), 6000u);
    EXPECT_DOUBLE_EQ(loaded.Serie(0)->GetX(5999), 5999);
    EXPECT_DOUBLE_EQ(loaded.Serie(1)->GetY(5999), 5);
}

TEST_F(SequenceFixture, AnAutomaticSaveThatFailsIsToldOnTheWindowsThread)
{
    Add("D0", emGCMDataInt);
    model->m_maxCache = 12000;
    model->m_autoSave = 1;
    link.grant = 8;
    model->OnRun();
    model->OnRun();
    // A file where the folder of the automatic saves should be.
    QFile blocker(model->AutoSaveFolder().chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVector<tagOscilloVal> recs(12000);
    for (int i = 0; i < recs.size(); ++i)
        recs[i] = tagOscilloVal{std::uint32_t(i), {std::uint32_t(i)}};
    Feed(recs);
    EXPECT_EQ(model->Serie(0)->GetPointsCount(), 6000u);  // dropped whether or not it was saved
    model->FinishAutoSaves();
    ASSERT_TRUE(testutil::WaitFor([&] { return !prompt->Ids().empty(); }));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{168});
}

TEST_F(SequenceFixture, DeletingChannelsMovesTheTriggerAndTheSeries)
{
    Add("D0", emGCMDataInt);
    Add("D1", emGCMDataInt);
    Add("D2", emGCMDataInt);
    chart::CChartLineSerie* second = model->Serie(1);
    model->SetTrigger(1, 2, 0, "1");
    model->DeleteChannel(0);
    EXPECT_EQ(model->m_trigger.channel, 1);  // the same element on its new row
    EXPECT_EQ(model->Serie(0), second);
    model->DeleteChannel(1);
    EXPECT_EQ(model->m_trigger.enabled, 0);
    EXPECT_EQ(model->m_channels.size(), 1);
    // Colour black is kept apart from "no colour"; a scale below 1e-6 is refused, the scale kept.
    model->SetChannelColour(0, 0);
    EXPECT_EQ(model->m_channels[0].nColor, 0x010101);
    prompt->Clear();
    EXPECT_EQ(model->SetChannelScale(0, "0"), "1.000000");
    EXPECT_EQ(model->SetChannelScale(0, "-3"), "1.000000");
    EXPECT_EQ(model->SetChannelScale(0, "0.000001"), "0.000001");
    EXPECT_EQ(prompt->Records().size(), 2u);
}

TEST_F(SequenceFixture, GridReadoutsAndAdaptiveScale)
{
    Add("D0", emGCMDataInt);
    Add("M0", emGCMDataBool);
    link.grant = 80;
    model->OnRun();
    model->OnRun();
    Feed(g_Records(0, {{std::uint32_t(-300), 0}, {100, 1}, {250, 1}}));
    EXPECT_EQ(model->ValueTexts(0), (QStringList{"250", "-300", "250"}));
    EXPECT_EQ(model->ValueTexts(1), (QStringList{"ON", "OFF", "ON"}));
    EXPECT_DOUBLE_EQ(model->Serie(0)->GetScale(), 30.0);  // 9000 / 300
    model->Cursor(0)->SetPositionValue(0);
    model->Cursor(1)->SetPositionValue(20);
    EXPECT_EQ(model->CursorTexts(0), (QStringList{"0", "10", "10", "400"}));
    model->SetMeasurement(false);
    EXPECT_EQ(model->CursorTexts(0), (QStringList{"", "", "", ""}));
    EXPECT_EQ(model->ChannelTexts(1).mid(0, 2), (QStringList{"M0", "BOOL"}));
    model->SetDivision(0);
    EXPECT_EQ(model->m_division, 1000u);
    EXPECT_EQ(CSequenceModel::ClampPeriod(0), 1u);
    EXPECT_EQ(CSequenceModel::ClampPeriod(250), 200u);
}
