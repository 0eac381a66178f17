/*
 * Drives the configuration page models without a window and checks what they write into the
 * station record. The models work on one shared record, so a value chosen through the control page
 * shows up in the channel page's cells and bounds. Messages go to a scripted prompt, whose ids and
 * texts are compared with the string table. Later tests run the joined check made before a
 * download and then station files, where a refused file must leave the loaded record as it was.
 */
#include "plugins/qel/wizard/cfgpages.h"

#include "platform/core/prompt.h"
#include "plugins/qel/core/qelfiles.h"
#include "plugins/qel/core/qelstrings.h"
#include "platform/testing/testutil.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qel {
namespace {

using Bounds = std::pair<int, int>;

// A station as the sheet gets it: the control page first (it fills the ranges), then the others.
struct Sheet {
    explicit Sheet(int channels = 8)
    {
        // Module type and input types must be in the record before the control page takes it,
        // because SetStation derives the ranges from them.
        r.nType = std::int16_t(channels);
        r.inputType.fill(3);
        control.SetStation(&r);
        channel.SetStation(&r);
        alarms.SetStation(&r);
        stages.SetStation(&r);
    }
    // Declared ahead of the models that work on its address, so it is destroyed after them. Tests
    // may write to it directly, and the models see the change.
    CVarnConfigData r;
    CCfgControlModel control;
    CCfgChannelModel channel;
    CCfgAlarmModel alarms;
    CCfgMultiStageModel stages;
};

TEST(CfgPages, InputTypeChangeSetsRangeAndBounds)
{
    CScopedScriptedPrompt prompt;
    Sheet s;
    s.r.inputType[1] = 1;
    // A type written straight into the record does not refresh the ranges; taking the station
    // again does.
    s.control.SetStation(&s.r);
    // Open counts columns with the row captions as 0, so column 2 is CH2. CellText, Bounds and
    // Note count channels from 0, so the same channel is 1 there.
    ASSERT_TRUE(s.control.Open(0, 2));
    ASSERT_TRUE(s.control.ListOpen());
    s.control.ChooseEntry(3);  // type 3 on CH2
    EXPECT_EQ(s.r.inputType[1], 3);
    EXPECT_EQ(s.r.rangeLow[1], -1000);
    EXPECT_EQ(s.r.rangeHigh[1], 12000);
    EXPECT_EQ(s.r.d1[1], 12000);
    EXPECT_EQ(s.r.a1[1], 12000);
    EXPECT_EQ(s.channel.CellText(2, 1), "12000");
    EXPECT_EQ(s.channel.CellText(4, 1), "12000");
    EXPECT_EQ(s.control.Bounds(1, 1), (Bounds{-1000, 12000}));
    // This row may hold a difference in either direction: the range -1000 to 12000 spans 13000,
    // which gives -13000 to 13000.
    EXPECT_EQ(s.control.Bounds(11, 1), (Bounds{-13000, 13000}));
    // The bounds lie 1000 either side of the upper range end: 12000 - 1000 and 12000 + 1000.
    EXPECT_EQ(s.channel.Bounds(2, 1), (Bounds{11000, 13000}));
    EXPECT_EQ(s.control.CellText(0, 1), g_InputTypeCell(3));
    EXPECT_TRUE(prompt->Ids().empty());

    // The settled ranges of types 23 and 25 are their entries' ranges.
    for (int t : {23, 25}) {
        int low = 0, high = 0;
        ASSERT_TRUE(g_InputTypeRange(t, low, high));
        EXPECT_EQ(low, 320);
        EXPECT_EQ(high, 29120);
    }
    // Both start at 1, so reading 0 and 12000 back proves that the call wrote them.
    int low = 1, high = 1;
    ASSERT_TRUE(g_InputTypeRange(0, low, high));
    EXPECT_EQ((Bounds{low, high}), (Bounds{0, 12000}));
    // The 40 entries are types 0 to 39, so 40 is the first number without a range.
    EXPECT_FALSE(g_InputTypeRange(40, low, high));
    EXPECT_EQ(g_InputTypeEntries().size(), 40);
    EXPECT_TRUE(g_InputTypeCell(0).isEmpty());  // "0. None" has no comma
}

TEST(CfgPages, ChannelWithoutInputTypeNotesThatFirst)
{
    Sheet s;
    s.r.inputType[1] = 0;
    s.control.SetStation(&s.r);
    EXPECT_EQ(s.r.rangeLow[1], 0);
    EXPECT_EQ(s.r.rangeHigh[1], 12000);
    // The message names the channel counted from 1, so index 1 appears as 2.
    const QString wanted = g_QelString(57606) + g_QelString(57605).arg(2);
    CCfgGridModel* pages[] = {&s.channel, &s.control, &s.alarms, &s.stages};
    for (CCfgGridModel* page : pages)
        for (int row = 0; row < page->Rows(); ++row) {
            EXPECT_EQ(page->Note(row, 1), wanted) << page->CaptionId() << " row " << row;
            // The neighbouring channel still has type 3 and must not get the hint.
            EXPECT_NE(page->Note(row, 0), wanted);
        }
}

TEST(CfgPages, OutOfRangeValueKeepsTheEditorAndBlocksArrows)
{
    CScopedScriptedPrompt prompt;
    Sheet s;
    ASSERT_TRUE(s.channel.Open(0, 1));
    EXPECT_EQ(s.channel.EditorBounds(), (Bounds{0, 100}));
    s.channel.SetEditorText("101");
    EXPECT_FALSE(s.channel.CloseEditor());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57798});
    // The range text with 0 and 100 is built first and then placed inside the outer message, after
    // the row caption and channel number.
    EXPECT_EQ(prompt->Records()[0].text, g_QelString(57921).arg(g_QelString(57613)).arg(1).arg(g_QelString(57798).arg(0).arg(100)))
        << "named with its row and channel; a filter time is no temperature";
    EXPECT_TRUE(s.channel.EditorOpen());
    EXPECT_TRUE(s.channel.Failed());
    // An arrow has to close the open editor first, so the rejected 101 holds the selection in
    // place. KillActive is refused for the same reason.
    for (auto key : {CCfgGridModel::Arrow::Down, CCfgGridModel::Arrow::Right, CCfgGridModel::Arrow::Up})
        EXPECT_FALSE(s.channel.Move(key));
    EXPECT_EQ(s.channel.Row(), 0);
    EXPECT_EQ(s.channel.Column(), 1);
    EXPECT_FALSE(s.channel.KillActive());
    EXPECT_EQ(s.r.filter[0], 0);
    s.channel.SetEditorText("100");
    EXPECT_TRUE(s.channel.CloseEditor());
    EXPECT_EQ(s.r.filter[0], 100);
    EXPECT_FALSE(s.channel.Failed());
    // With no editor open, the bounds fall back to the full 16-bit range.
    EXPECT_EQ(s.channel.EditorBounds(), (Bounds{-32768, 32767}));
}

TEST(CfgPages, ArrowsStopAtTheLastEditableRowAndChannel)
{
    struct Case {
        CCfgGridModel* page;
        int lastRow;
    };
    Sheet s(4);
    // The channel page has rows below 2, but Down stops there. From row 0, as many moves as the
    // last row's number means that no row is skipped.
    for (const Case& c : {Case{&s.channel, 2}, Case{&s.control, 11}}) {
        ASSERT_TRUE(c.page->Open(0, 1));
        int moves = 0;
        while (c.page->Move(CCfgGridModel::Arrow::Down))
            ++moves;
        EXPECT_EQ(c.page->Row(), c.lastRow);
        EXPECT_EQ(moves, c.lastRow);
        // The body is empty because Move does the work; the loop ends when Move returns false at
        // CH4.
        while (c.page->Move(CCfgGridModel::Arrow::Right)) {
        }
        EXPECT_EQ(c.page->Column(), 4);
        EXPECT_FALSE(c.page->Move(CCfgGridModel::Arrow::Right));
        while (c.page->Move(CCfgGridModel::Arrow::Up)) {
        }
        EXPECT_EQ(c.page->Row(), 0);
    }
    EXPECT_EQ(s.channel.Headers(), (QStringList{g_QelString(57612), "CH1", "CH2", "CH3", "CH4"}));
    EXPECT_FALSE(s.channel.Open(0, 5));
}

TEST(CfgPages, UnknownInputTypeIsToldWhenTheSheetIsFilled)
{
    CScopedScriptedPrompt prompt;
    CVarnConfigData r;
    r.inputType.fill(3);
    r.inputType[2] = 40;
    CCfgControlModel control;
    control.SetStation(&r);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57634});
    // Index 2 is told as channel 3, and one message is expected although the whole sheet is
    // filled.
    EXPECT_EQ(prompt->Records()[0].text, g_QelString(57634).arg(3));
    EXPECT_TRUE(control.CellText(0, 2).isEmpty());
}

TEST(CfgPages, AlarmBoundsFollowTheMode)
{
    CScopedScriptedPrompt prompt;
    Sheet s;
    // Mode 3 takes a deviation, bounded by the range's span of 13000 both ways; mode 1 takes a
    // temperature within the range itself.
    s.alarms.SetMode(0, 3);
    EXPECT_EQ(s.alarms.Bounds(0, 0), (Bounds{-13000, 13000}));
    s.alarms.SetMode(0, 1);
    EXPECT_EQ(s.alarms.Bounds(0, 0), (Bounds{-1000, 12000}));
    s.r.alarmSv[0][0] = 12001;
    EXPECT_EQ(s.alarms.Check(), QStringList{g_QelString(57609).arg(1).arg(1)});
    // Alarm 2 in mode 0: its values are not tested and its notes ask for a mode.
    s.r.alarmSv[0][0] = 0;
    s.alarms.SetMode(1, 0);
    // 30000 lies outside the bounds of both modes tried above, so an empty result shows that mode
    // 0 skips the test.
    s.r.alarmSv[1].fill(30000);
    EXPECT_TRUE(s.alarms.Check().isEmpty());
    EXPECT_EQ(s.alarms.Note(1, 3), g_QelString(57606) + g_QelString(57607).arg(2));
    EXPECT_TRUE(s.alarms.SetDeadZoneAndDelay(999, 255));
    EXPECT_FALSE(s.alarms.SetDeadZoneAndDelay(1000, 0));
    // The refused call with 1000 left the earlier 999 in place.
    EXPECT_EQ(s.r.deadZone, 999);
}

TEST(CfgPages, ChecksJoinTheirLinesBeforeADownload)
{
    CScopedScriptedPrompt prompt;
    Sheet s(4);
    EXPECT_TRUE(g_CheckPages(s.r));
    EXPECT_TRUE(prompt->Ids().empty());
    // Four faults on different pages: repeat steps in reverse order, a set value one above 12000,
    // D1 one below 11000, and a step temperature one below -1000. The step index comes first, so
    // [4][3] is step 5 of channel 4.
    s.r.firstRepeat[0] = 5;
    s.r.lastRepeat[0] = 3;
    s.r.sv[1] = 12001;
    s.r.d1[2] = 10999;
    s.r.stepTemp[4][3] = -1001;
    EXPECT_FALSE(g_CheckPages(s.r));
    ASSERT_EQ(prompt->Records().size(), 1u);
    // One message carries the lines in page order, not in the order the faults were set: channel,
    // control, then stages with the repeat line last.
    EXPECT_EQ(prompt->Records()[0].text, g_QelString(57621).arg("D1").arg(3) + g_QelString(57621).arg(g_QelString(57623)).arg(2) +
                                             g_QelString(57665).arg(4).arg(5) + g_QelString(57666).arg(1));
    EXPECT_EQ(s.stages.Check().last(), g_QelString(57666).arg(1));
}

TEST(CfgPages, ACheckNeitherRebuildsTheRangesNorTellsOfUnknownTypes)
{
    CScopedScriptedPrompt prompt;
    Sheet s(4);
    s.r.inputType[2] = 40;  // no range of its own: the stored one stays
    const CVarnConfigData before = s.r;
    prompt->Clear();
    EXPECT_TRUE(g_CheckPages(s.r));
    // Filling a control page with type 40 raises a message, as an earlier test shows, so silence
    // here means the check did not refill the sheet.
    EXPECT_TRUE(prompt->Ids().empty());
    // Comparing the written station files covers the stored fields at once.
    EXPECT_EQ(g_WriteStationFile(s.r), g_WriteStationFile(before));
}

TEST(CfgPages, ListRowsWriteBitsAndSteps)
{
    Sheet s(8);
    ASSERT_TRUE(s.control.Open(6, 6));
    s.control.ChooseEntry(1);
    // CH6 is the second channel of the upper group, so its bit is 1 << 1 = 2, and the word for
    // channels 1 to 4 stays 0.
    EXPECT_EQ(s.r.ctrlBits58, 2);
    EXPECT_EQ(s.r.ctrlBits14, 0);
    ASSERT_TRUE(s.stages.Open(17, 1));
    s.stages.ChooseEntry(7);
    // Entries count from 0 and steps from 1, so entry 7 stores step 8.
    EXPECT_EQ(s.r.lastRepeat[0], 8);
    EXPECT_EQ(s.stages.CellText(17, 0), "8");
    ASSERT_TRUE(s.stages.Open(19, 3));
    s.stages.ChooseEntry(1);
    // CH3 has bit 2, and 1 << 2 = 4.
    EXPECT_EQ(s.r.execBits, 4);
    EXPECT_EQ(s.stages.CellText(19, 2), g_QelString(57826));
}

TEST(CfgPages, StationFileLoadIsCheckedAndKeepsTheNumber)
{
    CScopedScriptedPrompt prompt;
    QTemporaryDir dir;
    CVarnConfigData other;
    other.nStation = 9;
    other.nType = 8;
    other.sv[5] = 777;
    ASSERT_TRUE(g_SaveStationFile(dir.filePath("CfgData.cfg"), other));
    CVarnConfigData r;
    r.nStation = 3;
    ASSERT_TRUE(g_LoadStationFile(dir.filePath("CfgData.cfg"), r));
    EXPECT_EQ(r.nStation, 3);
    EXPECT_EQ(r.nType, 8);
    EXPECT_EQ(r.sv[5], 777);

    // A record whose module type would divide by zero or overrun the channels is refused whole.
    for (std::int16_t type : {0, 9}) {
        CVarnConfigData bad;
        bad.nType = type;
        QFile f(dir.filePath("bad.cfg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(g_WriteStationFile(bad));
        f.close();
        prompt->Clear();
        EXPECT_FALSE(g_LoadStationFile(f.fileName(), r));
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57734});
        // The 8 comes from the good load above; a refused file must not replace it.
        EXPECT_EQ(r.nType, 8);
    }
    EXPECT_FALSE(g_LoadStationFile(dir.filePath("missing.cfg"), r));

    // A huge file and a FIFO named like a station file are refused at once, without reading them.
    QFile huge(dir.filePath("huge.cfg"));
    // Resizing gives the file its 1 GiB length without the test writing that much data.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(1ll << 30));
    huge.close();
    const QString fifo = dir.filePath("x.cfg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {huge.fileName(), fifo}) {
        prompt->Clear();
        // Opening a FIFO for reading normally blocks until a writer appears, so the load runs
        // under a helper that detects waiting.
        EXPECT_TRUE(testutil::NeverWaitsOnFifo([&] { EXPECT_FALSE(g_LoadStationFile(path, r)); }, {fifo})) << path.toStdString();
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57734});
        EXPECT_EQ(r.nType, 8);
    }
}

}  // namespace
}  // namespace qel
