// The monitoring sheet's rules without windows: status texts, the cells, the start/stop requests
// with the bits they write, the PID dialog's bounds and download, and the channel menu.
#include "plugins/qel/wizard/monpages.h"

#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "plugins/qel/core/qelcmd.h"
#include <gtest/gtest.h>

namespace qel {
namespace {

// The English texts for the lifetime of the object.
struct EnglishTexts {
    // The default initializer of m_applied runs before this body, so it reads the language still
    // in force before the switch to 1033. Setting m_applied inside the body after the switch would
    // make the destructor restore English.
    EnglishTexts() { g_SetStringTables(CStringTable(), CStringTable(), 1033); }
    ~EnglishTexts() { g_SetStringTables(CStringTable(), CStringTable(), m_applied); }
    int m_applied = g_GetStringLanguage();
};

TEST(MonitorTexts, StatusWords)
{
    EnglishTexts english;
    // Each set bit adds its text on a line of its own, lowest bit first: 6 is bits 1 and 2, so two
    // lines. "None" belongs to the zero word alone; a word with only bit 0 gives an empty string.
    // In 0x0081 bit 0 adds neither text nor a blank line, so just bit 7's text is left.
    const struct {
        std::uint16_t word;
        const char* text;
    } faults[] = {
        {0, "None"},
        {1, ""},  // bit 0 has no text
        {6, "Power fault\nHardware fault"},
        {0x0081, "Reserved"},
        {0x8100, "Rupture of thermalcouple of 1st channel\nRupture of thermalcouple of 8th channel"},
        {0x0040, "Set value restoration error"},
    };
    for (const auto& f : faults)
        EXPECT_EQ(g_MonitorErrorInfo(f.word), QString::fromUtf8(f.text)) << f.word;
    // 0xFFFE sets bits 1 to 15, and fifteen texts are joined by 14 line breaks.
    EXPECT_EQ(g_MonitorErrorInfo(0xFFFE).count(QLatin1Char('\n')), 14);

    EXPECT_EQ(g_MonitorRangeErrorAddress(0), "None");
    EXPECT_EQ(g_MonitorRangeErrorAddress(23), "#23");
    // The value counts tenths but is printed with two decimals, so 253 becomes 25.30. With -7 the
    // whole part is zero and the minus sign must still appear.
    EXPECT_EQ(g_MonitorColdEnd(253), "25.30");
    EXPECT_EQ(g_MonitorColdEnd(-7), "-0.70");
    EXPECT_EQ(g_MonitorColdEnd(0), "0.00");
}

// Runs the chart model without a window: the host callbacks only record what the model asks for,
// and the scripted prompt answers its message boxes. Members are destroyed in reverse order, so
// the chart goes before the record it points to, and the English texts stay in force until the
// last.
class MonitorChartTest : public ::testing::Test {
protected:
    MonitorChartTest()
    {
        r.nType = 8;
        r.monitoring = 1;
        CMonitorChartModel::Host host;
        host.status = [this](UINT id) { statuses.push_back(id); };
        host.post = [this](CVarnConfigData* station, int kind) {
            EXPECT_EQ(station, &r);
            posted.push_back(kind);
        };
        host.send = [this](CVarnConfigData*, int kind) {
            sent.push_back(kind);
            return 1;
        };
        // A test that sets no answerPid behaves as if the PID dialog had been cancelled.
        host.runPid = [this](CMonitorPidModel& pid) { return answerPid ? answerPid(pid) : false; };
        chart = std::make_unique<CMonitorChartModel>(host);
        // The model keeps this pointer and StartStop writes its bits through it, so r must outlive
        // the chart.
        chart->SetStation(&r);
    }

    EnglishTexts english;
    CScopedScriptedPrompt prompt;
    CVarnConfigData r;
    std::unique_ptr<CMonitorChartModel> chart;
    std::vector<UINT> statuses;
    std::vector<int> posted;
    std::vector<int> sent;
    std::function<bool(CMonitorPidModel&)> answerPid;
};

TEST_F(MonitorChartTest, CellsFollowTheRecord)
{
    r.pv[0] = 253;
    r.mv[7] = 40;
    r.rbPBand[2] = 30;
    // The control bits are split over two words of four channels each: bit 1 of the first is CH2,
    // bit 2 of the second is CH5 + 2 = CH7. The tuning and execution bits use one word for all
    // eight, so bit 7 there is CH8.
    r.rbCtrl14 = 0b0010;  // CH2
    r.rbCtrl58 = 0b0100;  // CH7
    r.rbTuneBits = 0b1000'0000;
    r.tuneState[3] = 1;
    // The first index is the alarm and the second the channel, both from zero: this is alarm 4 of
    // CH2.
    r.alarmState[3][1] = 1;
    r.rbExecBits = 0b1;
    chart->SetStation(&r);
    EXPECT_EQ(chart->Headers(), QStringList({" ", "CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"}));
    EXPECT_EQ(chart->CellText(CMonitorChartModel::emRowPv, 0), "253");
    EXPECT_EQ(chart->CellText(CMonitorChartModel::emRowMv, 7), "40");
    EXPECT_EQ(chart->CellText(CMonitorChartModel::emRowPBand, 2), "30");
    const struct {
        int row, ch;
        const char* text;
    } lists[] = {
        {CMonitorChartModel::emRowControl, 0, "0. Stop"},
        {CMonitorChartModel::emRowControl, 1, "1. Start"},
        {CMonitorChartModel::emRowControl, 5, "0. Stop"},
        {CMonitorChartModel::emRowControl, 6, "1. Start"},
        {CMonitorChartModel::emRowTuning, 7, "1. Start"},
        {CMonitorChartModel::emRowTuning, 0, "0. Stop"},
        {CMonitorChartModel::emRowTuneState, 3, "1. Self-Tuned"},
        {CMonitorChartModel::emRowTuneState, 2, "0. Untuned"},
        {CMonitorChartModel::emRowAlarm4, 1, "1"},
        {CMonitorChartModel::emRowMultiStage, 0, "1: Executing"},
        {CMonitorChartModel::emRowMultiStage, 1, "0: Not executing"},
    };
    for (const auto& l : lists)
        EXPECT_EQ(chart->CellText(l.row, l.ch), QString::fromUtf8(l.text)) << l.row << " CH" << l.ch + 1;
    EXPECT_EQ(chart->EntryIndex(CMonitorChartModel::emRowControl, 6), 1);
    EXPECT_TRUE(CMonitorChartModel::Entries(CMonitorChartModel::emRowPv).isEmpty());
    // The tuning state is displayed as a numbered text like the control rows, but it offers no
    // entries to choose from because it is only read.
    EXPECT_TRUE(CMonitorChartModel::Entries(CMonitorChartModel::emRowTuneState).isEmpty());

    r.nType = 4;
    chart->SetStation(&r);
    // Four channel columns plus the blank one above the row titles. Channel index 4 is now beyond
    // the module and must give an empty text, although the record still has room for it.
    EXPECT_EQ(chart->Headers().size(), 5);
    EXPECT_EQ(chart->CellText(CMonitorChartModel::emRowPv, 4), "");
}

TEST_F(MonitorChartTest, HeaderHighlightFollowsMonitoringUnlessBitZero)
{
    // SetStation returns true after each change of the highlight below and false when called again
    // with nothing changed. Bit 0 of the first status word turns the highlight off even while
    // monitoring is on.
    EXPECT_TRUE(chart->Highlight());
    r.status[0] = 1;
    EXPECT_TRUE(chart->SetStation(&r));
    EXPECT_FALSE(chart->Highlight());
    r.status[0] = 0;
    EXPECT_TRUE(chart->SetStation(&r));
    EXPECT_TRUE(chart->Highlight());
    r.monitoring = 0;
    EXPECT_TRUE(chart->SetStation(&r));
    EXPECT_FALSE(chart->Highlight());
    EXPECT_FALSE(chart->SetStation(&r));
}

TEST_F(MonitorChartTest, StartStopWritesTheReadBackBitsWithTheChannelsOwn)
{
    // A request writes a whole word, so the other channels' bits must be carried over from the
    // read-back or they would be switched too. Stopping CH1 turns 0b0101 into 0b0100 and still
    // sends the second word as read, 0b1001. Starting the tuning of CH3 turns 0b0010'0001 into
    // 0b0010'0101.
    const struct {
        int row, ch, v;
        UINT question;
        int kind;
        std::int16_t wr14, wr58, wrTune, wrExec;
    } cases[] = {
        // CH6 "1. Start": bit 1 of the second word, the others as read back.
        {CMonitorChartModel::emRowControl, 5, 1, 57773, emKindStartControl, 0b0101, 0b1011, 0, 0},
        {CMonitorChartModel::emRowControl, 0, 0, 57774, emKindStartControl, 0b0100, 0b1001, 0, 0},
        {CMonitorChartModel::emRowTuning, 2, 1, 57775, emKindSelfTuning, 0, 0, 0b0010'0101, 0},
        {CMonitorChartModel::emRowTuning, 0, 0, 57776, emKindSelfTuning, 0, 0, 0b0010'0000, 0},
        {CMonitorChartModel::emRowMultiStage, 7, 1, 57777, emKindMultiStage, 0, 0, 0, std::int16_t(0b1000'0011)},
        {CMonitorChartModel::emRowMultiStage, 1, 0, 57778, emKindMultiStage, 0, 0, 0, 0b0000'0001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        r.rbCtrl14 = 0b0101;
        r.rbCtrl58 = 0b1001;
        r.rbTuneBits = 0b0010'0001;
        r.rbExecBits = 0b0000'0011;
        // Cleared for each case, so the expected bits can come only from the read-back words and
        // not from the case before.
        r.wrCtrl14 = r.wrCtrl58 = r.wrTuneBits = r.wrExecBits = 0;
        prompt->Clear();
        posted.clear();
        statuses.clear();
        prompt->Answer(IDOK);
        EXPECT_TRUE(chart->StartStop(c.row, c.ch, c.v));
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_EQ(prompt->Records()[0].id, c.question);
        EXPECT_TRUE(prompt->Records()[0].text.contains(QStringLiteral("CH%1").arg(c.ch + 1)));
        EXPECT_EQ(prompt->Records()[0].flags, UINT(MB_OKCANCEL | MB_ICONQUESTION));
        EXPECT_EQ(posted, std::vector<int>{c.kind});
        EXPECT_EQ(statuses, std::vector<UINT>{57650});
        if (c.kind == emKindStartControl) {
            EXPECT_EQ(r.wrCtrl14, c.wr14);
            EXPECT_EQ(r.wrCtrl58, c.wr58);
        } else if (c.kind == emKindSelfTuning) {
            EXPECT_EQ(r.wrTuneBits, c.wrTune);
        } else {
            EXPECT_EQ(r.wrExecBits, c.wrExec);
        }
    }
}

TEST_F(MonitorChartTest, StartStopRefusedOrCancelledWritesNothing)
{
    // The list entry's leading number is the value: "1. Start" on CH6, cancelled.
    prompt->Answer(IDCANCEL);
    EXPECT_FALSE(chart->ChooseEntry(CMonitorChartModel::emRowControl, 5, 1));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57773});
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(r.wrCtrl58, 0);

    prompt->Clear();
    // Without monitoring both requests stop at the same message, 57772, before any question or
    // dialog, so no answer is scripted here.
    r.monitoring = 0;
    EXPECT_FALSE(chart->ChooseEntry(CMonitorChartModel::emRowControl, 5, 1));
    EXPECT_FALSE(chart->DownloadPid());
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{57772, 57772}));
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(statuses.empty());
}

TEST_F(MonitorChartTest, PidDialogBoundsAndDownload)
{
    r.inputType[1] = 3;  // -1000 ... 12000
    // CH1 and CH2 get different set values so that the dialog's change of channel shows in its
    // fields.
    r.rbSv = {100, 1500, 0, 0, 0, 0, 0, 0};
    r.rbCycle[1] = 30;
    r.rbPBand[1] = 30;
    r.rbITime[1] = 240;
    r.rbDTime[1] = 60;
    chart->SetStation(&r);
    // Stands in for the user at the dialog. It opens on the first channel, and SelectChannel loads
    // the read-back values and the bounds of the newly chosen one.
    answerPid = [this](CMonitorPidModel& pid) {
        EXPECT_EQ(pid.ChannelItems().size(), 8);
        EXPECT_EQ(pid.Channel(), 0);
        EXPECT_EQ(pid.Value(CMonitorPidModel::emFieldSv), 100);
        pid.SelectChannel(1);
        EXPECT_EQ(pid.Bounds(CMonitorPidModel::emFieldSv), std::make_pair(-1000, 12000));
        EXPECT_EQ(pid.Value(CMonitorPidModel::emFieldSv), 1500);
        EXPECT_EQ(pid.Value(CMonitorPidModel::emFieldITime), 240);
        // The texts are in field order: set value, cycle, band, integral time, derivative time.
        // The number is the index of the field that is refused, either out of range or, like "x",
        // not a number. The accepted row comes last because its values are the ones checked in the
        // record after the download; its -1000, 1000, 3600 and 0 show that the limits themselves
        // are allowed.
        const struct {
            std::array<QString, 5> texts;
            int failed;  // -1: accepted
        } tries[] = {
            {{"1500", "30", "1001", "240", "60"}, 2},  // the band stops at 1000 here
            {{"12001", "30", "30", "240", "60"}, 0},  {{"1500", "0", "30", "240", "60"}, 1},
            {{"1500", "30", "30", "0", "60"}, 3},     {{"1500", "30", "30", "240", "3601"}, 4},
            {{"1500", "30", "30", "240", "x"}, 4},    {{"-1000", "100", "1000", "3600", "0"}, -1},
        };
        for (const auto& t : tries) {
            int failed = -1;
            prompt->Clear();
            EXPECT_EQ(pid.Accept(t.texts, &failed), t.failed < 0) << t.texts[0].toStdString();
            EXPECT_EQ(failed, t.failed);
            EXPECT_EQ(prompt->Ids(), t.failed < 0 ? std::vector<UINT>{} : std::vector<UINT>{57798});
        }
        return true;
    };
    EXPECT_TRUE(chart->DownloadPid());
    EXPECT_EQ(sent, std::vector<int>{emKindPid});
    // The channel is stored counted from zero, so 1 is CH2.
    EXPECT_EQ(r.pidChannel, 1);
    EXPECT_EQ(r.pidSv, -1000);
    EXPECT_EQ(r.pidCycle, 100);
    EXPECT_EQ(r.pidPBand, 1000);
    EXPECT_EQ(r.pidITime, 3600);
    EXPECT_EQ(r.pidDTime, 0);

    // Cancelled: nothing is sent and the record keeps its download values.
    sent.clear();
    // Picks another channel before cancelling: pidChannel staying at 1 below shows that a
    // selection alone does not reach the record.
    answerPid = [](CMonitorPidModel& pid) {
        pid.SelectChannel(3);
        return false;
    };
    EXPECT_FALSE(chart->DownloadPid());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(r.pidChannel, 1);
}

TEST(MonitorChannelMenu, ChannelsChecksAndToggles)
{
    EnglishTexts english;
    // The first eight flags are the temperatures of CH1 to CH8, the last eight their duty ratios.
    std::array<bool, 16> flags{};
    for (int ch = 0; ch < 8; ++ch)
        flags[std::size_t(ch)] = true;  // temperatures shown, duty ratios hidden
    const auto four = CMonitorChannelMenu::Build(4, flags);
    ASSERT_EQ(four.size(), 4);
    EXPECT_EQ(four[3].text, "Channel 4");
    EXPECT_EQ(four[0].entries[0].text, "&Temperature");
    EXPECT_EQ(four[0].entries[1].text, "&Duty Ratio");
    // Command ids run on by channel from 32804 for temperatures and 32772 for duty ratios, so CH3
    // has 32806 and 32774.
    EXPECT_EQ(four[2].entries[0].id, 32806u);
    EXPECT_EQ(four[2].entries[1].id, 32774u);
    EXPECT_TRUE(four[2].entries[0].checked);
    EXPECT_FALSE(four[2].entries[1].checked);
    EXPECT_EQ(CMonitorChannelMenu::Build(8, flags).size(), 8);

    EXPECT_TRUE(CMonitorChannelMenu::Toggle(32811, flags));  // CH8 temperature
    EXPECT_TRUE(CMonitorChannelMenu::Toggle(32772, flags));  // CH1 duty ratio
    EXPECT_FALSE(flags[7]);
    EXPECT_TRUE(flags[8]);
    // 32780 and 32812 are one past the last duty ratio and temperature ids; Toggle reports such
    // ids as not its own by returning false.
    EXPECT_FALSE(CMonitorChannelMenu::Toggle(32780, flags));
    EXPECT_FALSE(CMonitorChannelMenu::Toggle(32812, flags));
    // The check marks are taken from the flags when the menu is built, so a toggle shows in the
    // next menu built.
    EXPECT_TRUE(CMonitorChannelMenu::Build(8, flags)[0].entries[1].checked);
}

}  // namespace
}  // namespace qel
