/*
 * Drives CVarnModel through its host callbacks, with no window and a link that answers nothing.
 * The fixture supplies those callbacks: command objects that log what they are asked, a clock set
 * by hand, and dialogs answered by lambdas. A test makes a model, sends it commands, and plays the
 * module's part by calling OnCommandDone and OnCommandFailed itself. The outcome is read from the
 * log, the scripted prompt's message ids, the status line and the station records. The log and the
 * prompt belong to the fixture and not to the model, so tests clear them just before the step they
 * check.
 */
#include "plugins/qel/wizard/varnmodel.h"

#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "plugins/qel/core/qelstrings.h"
#include "varnfakes.h"
#include "platform/testing/testutil.h"
#include "plugins/qel/core/qelfiles.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qel {
namespace {

// The command objects hold references to issued, link and prompts, and the host's callbacks
// capture this fixture, so a model has to die within the test body that made it.
class VarnModelTest : public ::testing::Test {
protected:
    VarnModelTest()
    {
        // Each call copies failingChecks as it stands at that moment. A test that changes the list
        // later has to make the model build a new command object, for instance by switching the
        // mode, before the change counts.
        host.makeCommand = [this](QelMode mode) -> std::unique_ptr<CCmdBase> {
            ++made;
            lastMode = mode;
            return std::make_unique<CRecordingCmd>(link, prompts, issued, failingChecks, 1);
        };
        // Read anew at each call, so a test moves the time by assigning clock, with no waiting.
        host.now = [this] { return clock; };
        // Without a script the dialog counts as cancelled. The counter goes up either way, so a
        // test can prove that no dialog was opened.
        host.runModuleDialog = [this](CModuleAddModel& m) {
            ++dialogs;
            return answerDialog ? answerDialog(m) : false;
        };
        // Stands in for the modal progress dialog. RunFirst does the first work, the module check
        // among it; if that closes the progress, the script is not called, so answerProgress sees
        // just the transfers that really began.
        host.runProgress = [this](CProgressModel& p) {
            ++progressRuns;
            p.RunFirst();
            if (!p.IsOpen())
                return p.Result();  // the check failed: the dialog ended at once
            // Unscripted, a transfer ends as if cancelled: 0, where a finished one gives 1.
            return answerProgress ? answerProgress(p) : 0;
        };
    }
    // May be called several times in one test. The models then share the log, the prompt and the
    // counters, which go on from the earlier model.
    std::unique_ptr<CVarnModel> Make()
    {
        auto m = std::make_unique<CVarnModel>(host);
        m->Start();
        return m;
    }

    CScopedScriptedPrompt prompt;
    CNullLink link;
    CNullPrompts prompts;
    std::vector<Issued> issued;
    QList<int> failingChecks;
    CVarnModel::Host host;
    int made = 0;
    QelMode lastMode = QelMode::NN;
    int dialogs = 0;
    int progressRuns = 0;
    std::function<bool(CModuleAddModel&)> answerDialog;
    std::function<int(CProgressModel&)> answerProgress;
    QDateTime clock{QDate(2026, 3, 2), QTime(8, 0)};
};

// One call of the factory is expected: Start makes the command object for the initial mode once
// and does not replace it.
TEST_F(VarnModelTest, StartsWithOneStationOnModbus)
{
    auto m = Make();
    ASSERT_EQ(m->Stations().size(), 1u);
    EXPECT_EQ(m->Current()->nStation, 1);
    EXPECT_EQ(m->Current()->nType, 4);
    EXPECT_EQ(m->Mode(), QelMode::Modbus);
    EXPECT_EQ(m->CaptionId(), 57745u);
    EXPECT_EQ(made, 1);
}

// The modes take different station numbers: Modbus refuses 0, Extension refuses 8 and 9, and NN
// takes the numbers tried here. A refusal must leave everything as it was, down to the same
// command object.
TEST_F(VarnModelTest, RefusedModeSwitchKeepsModeAndCommandObject)
{
    struct Case {
        QelMode from;
        int station;
        QelMode to;
        UINT refusal;  // 0: the switch happens
    };
    const Case cases[] = {
        {QelMode::Extension, 0, QelMode::Modbus, 57742},
        {QelMode::Modbus, 8, QelMode::Extension, 57741},
        {QelMode::Modbus, 9, QelMode::Extension, 57741},
        {QelMode::Extension, 0, QelMode::NN, 0},
        {QelMode::Modbus, 9, QelMode::NN, 0},
        {QelMode::NN, 7, QelMode::Extension, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.station);
        auto m = Make();
        ASSERT_TRUE(m->SetCommMode(c.from));
        ASSERT_TRUE(m->AddStation(4, c.station));
        // The address is compared for refusals only. After a real switch the factory's lastMode is
        // the evidence, since a new object's address by itself proves nothing about its mode.
        CCmdBase* before = m->Cmd();
        prompt->Clear();
        EXPECT_EQ(m->SetCommMode(c.to), c.refusal == 0);
        if (c.refusal) {
            EXPECT_EQ(prompt->Ids(), std::vector<UINT>{c.refusal});
            EXPECT_EQ(m->Mode(), c.from);
            EXPECT_EQ(m->Cmd(), before);
        } else {
            EXPECT_TRUE(prompt->Ids().empty());
            EXPECT_EQ(m->Mode(), c.to);
            EXPECT_EQ(lastMode, c.to);
        }
    }
}

// The model starts on Modbus, so this order makes each of the three calls a real switch. It also
// ends on Modbus, which the check of the unchanged mode below relies on.
TEST_F(VarnModelTest, ModeGivesStepsAndCaption)
{
    auto m = Make();
    const struct {
        QelMode mode;
        int steps;
        UINT caption;
    } cases[] = {{QelMode::NN, 12, 57744}, {QelMode::Extension, 5, 57746}, {QelMode::Modbus, 5, 57745}};
    for (const auto& c : cases) {
        ASSERT_TRUE(m->SetCommMode(c.mode));
        EXPECT_EQ(m->ProgressSteps(), c.steps);
        EXPECT_EQ(m->CaptionId(), c.caption);
    }
    const int before = made;
    EXPECT_TRUE(m->SetCommMode(QelMode::Modbus));  // the same mode keeps its object
    EXPECT_EQ(made, before);
}

// The arguments are the mode, the station numbers already taken, whether a station is being added,
// its type and its number. The lists depend on the mode: Modbus offers nine stations from 1,
// Extension eight from 0, and NN seven.
TEST_F(VarnModelTest, ModuleDialogListsAndStationCheck)
{
    CModuleAddModel modbus(QelMode::Modbus, {1, 3}, true, 4, 0);
    EXPECT_EQ(modbus.TypeItems(), (QStringList{"Qel04", "Qel08"}));
    EXPECT_EQ(modbus.StationItems().first(), "1");
    EXPECT_EQ(modbus.StationItems().size(), 9);
    CModuleAddModel quon(QelMode::Extension, {}, true, 8, 0);
    EXPECT_EQ(quon.TypeItems(), (QStringList{"4Quon", "8Quon"}));
    EXPECT_EQ(quon.StationItems(), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(CModuleAddModel(QelMode::NN, {}, true, 4, 0).StationItems().size(), 7);

    struct Case {
        bool adding;
        int station;     // the station the dialog opens with (modifying)
        QString chosen;  // the station text on OK
        bool accepted;
    };
    // Stations 1 and 3 are taken. When modifying station 3, "3" is its own number and passes, "1"
    // belongs to another station and is refused, and "5" is free.
    const Case cases[] = {
        {true, 0, "1", false},                          // adding a number that exists: 57709, the dialog stays
        {true, 0, "2", true},   {false, 3, "3", true},  // modifying without a new number does not test the map
        {false, 3, "1", false}, {false, 3, "5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        prompt->Clear();
        // Opened with type 8, the dialog must preselect index 1, the second entry of the type
        // list.
        CModuleAddModel dlg(QelMode::Modbus, {1, 3}, c.adding, 8, c.station);
        EXPECT_EQ(dlg.m_typeIndex, 1);
        EXPECT_EQ(dlg.CaptionId(), c.adding ? 18009u : 57710u);
        dlg.m_stationText = c.chosen;
        EXPECT_EQ(dlg.Accept(), c.accepted);
        EXPECT_EQ(prompt->Ids(), c.accepted ? std::vector<UINT>{} : std::vector<UINT>{57709});
    }
}

// One model goes through the whole sequence, and each step builds on the station the step before
// it left.
TEST_F(VarnModelTest, AddModifyDeleteReset)
{
    auto m = Make();
    // Index 1 is the eight-channel type, so the new station must come out with nType 8 and become
    // the current one.
    answerDialog = [](CModuleAddModel& d) {
        d.m_typeIndex = 1;
        d.m_stationText = "5";
        return d.Accept();
    };
    ASSERT_TRUE(m->Command(ID_VARN_ADD));
    ASSERT_EQ(m->Stations().size(), 2u);
    EXPECT_EQ(m->Current()->nStation, 5);
    EXPECT_EQ(m->Current()->nType, 8);

    // Leaves the type alone: the dialog opens with the station's present type, which is why nType
    // is still 8 after the reset below.
    answerDialog = [](CModuleAddModel& d) {
        d.m_stationText = "6";
        return d.Accept();
    };
    ASSERT_TRUE(m->Command(ID_VARN_MODIFY));
    EXPECT_EQ(m->Current()->nStation, 6);
    EXPECT_EQ(m->Find(5), nullptr);

    // Reset puts a new record in place of the old one, keeping number and type but returning the
    // settings to their defaults. A pointer taken before it must not be followed afterwards; here
    // it is compared and no more.
    m->Current()->sv[0] = 123;
    CVarnConfigData* before = m->Current();
    ASSERT_TRUE(m->Command(ID_VARN_RESET));
    EXPECT_NE(m->Current(), before);
    EXPECT_EQ(m->Current()->nStation, 6);
    EXPECT_EQ(m->Current()->nType, 8);
    EXPECT_EQ(m->Current()->sv[0], 0);

    ASSERT_TRUE(m->Command(ID_VARN_DELETE));
    ASSERT_EQ(m->Stations().size(), 1u);
    EXPECT_EQ(m->Current()->nStation, 1);
    prompt->Clear();
    // The last station cannot be deleted: the command answers with 57724 and the list keeps its
    // one entry.
    EXPECT_FALSE(m->Command(ID_VARN_DELETE));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57724});
    EXPECT_EQ(m->Stations().size(), 1u);
}

// A refused command must have no effect beyond the message 57645: nothing sent, no dialog and no
// progress. The file path is set first so that the start does not stop to ask for one.
TEST_F(VarnModelTest, EveryGuardedCommandIsRefusedWhileMonitoring)
{
    QTemporaryDir dir;
    auto m = Make();
    m->SetFilePath(dir.filePath("QelCfg.cfgs"));
    ASSERT_TRUE(m->Command(ID_VARN_START));
    ASSERT_TRUE(m->IsMonitoring());
    // Would accept anything, so a command that slipped past the guard would show in the dialog
    // count and the station list.
    answerDialog = [](CModuleAddModel&) { return true; };
    for (UINT id : {ID_VARN_OPEN, ID_VARN_ADD, ID_VARN_MODIFY, ID_VARN_DELETE, ID_VARN_DOWNLOAD, ID_VARN_DOWNLOAD_ALL,
                    ID_VARN_UPLOAD, ID_VARN_UPLOAD_ALL, ID_VARN_SAVE_FLASH, ID_VARN_DELETE_SAMPLES}) {
        SCOPED_TRACE(id);
        prompt->Clear();
        issued.clear();
        EXPECT_FALSE(m->Command(id));
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57645});
        EXPECT_TRUE(issued.empty());
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(progressRuns, 0);
    issued.clear();
    EXPECT_FALSE(m->Command(ID_VARN_START));  // already monitoring: nothing happens
    EXPECT_TRUE(issued.empty());
    m->Command(ID_VARN_STOP_ALL);
    EXPECT_FALSE(m->IsMonitoring());
    EXPECT_EQ(m->Status(), g_QelString(57729));
}

// Monitoring needs a file to save into. Either refusal, of the question or of the Save As dialog,
// must leave the model idle with nothing sent; a file name starts it and the file is written at
// once.
TEST_F(VarnModelTest, StartWithoutFileAsksForOne)
{
    struct Case {
        int answer;    // to 57731
        QString file;  // the Save As answer
        bool started;
    };
    QTemporaryDir dir;
    const Case cases[] = {
        {IDCANCEL, {}, false},
        {IDOK, {}, false},  // Save As cancelled
        {IDOK, dir.filePath("a.cfgs"), true},
    };
    for (const Case& c : cases) {
        auto m = Make();
        issued.clear();
        prompt->Clear();
        prompt->Answer(c.answer);
        if (!c.file.isEmpty())
            prompt->AnswerFile(c.file);
        EXPECT_EQ(m->Command(ID_VARN_START), c.started);
        EXPECT_EQ(m->IsMonitoring(), c.started);
        // Just the first prompt is compared, because answering OK leads on to the Save As dialog.
        EXPECT_EQ(prompt->Ids().front(), 57731u);
        EXPECT_EQ(issued.empty(), !c.started);
        if (c.started) {
            EXPECT_EQ(issued, (std::vector<Issued>{{1, emKindMonitor}}));
            EXPECT_TRUE(QFile::exists(c.file));
            EXPECT_EQ(m->FilePath(), c.file);
        }
    }
}

// Yes keeps the earlier sample and starts, No drops it and starts, and Cancel does neither. With
// the file path already set, 57732 is the one question asked.
TEST_F(VarnModelTest, KeepingEarlierSamplesIsAsked)
{
    QTemporaryDir dir;
    struct Case {
        int answer;
        bool started;
        qsizetype samplesLeft;
    };
    for (const Case& c : {Case{IDYES, true, 1}, Case{IDNO, true, 0}, Case{IDCANCEL, false, 1}}) {
        auto m = Make();
        m->SetFilePath(dir.filePath("k.cfgs"));
        m->Current()->samples.push_back(TESTDATA{});
        prompt->Clear();
        prompt->Answer(c.answer);
        EXPECT_EQ(m->Command(ID_VARN_START), c.started);
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57732});
        EXPECT_EQ(m->Current()->samples.size(), c.samplesLeft);
        EXPECT_EQ(m->IsMonitoring(), c.started);
    }
}

// Each completion with code 39 adds a sample, and the model then decides from the time since
// Reference() whether to save. A save moves Reference() to the present clock.
TEST_F(VarnModelTest, AutoSaveAtMinuteThirty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("auto.cfgs");
    auto m = Make();
    m->SetFilePath(path);
    ASSERT_TRUE(m->Command(ID_VARN_START));
    const QDateTime start = clock;
    CVarnConfigData* r = m->Current();
    struct Step {
        qint64 ms;   // since the start of monitoring
        bool saved;  // the file is written by this sample
    };
    // The save at 29:59.5 moves the reference, so 31:00 is just 1:00.5 further on and 60:00 is
    // 30:00.5 further on. The save at 60:00 moves it again, which puts 90:01 at 30:01.
    const Step steps[] = {
        {60'000, false},
        {29 * 60'000 + 59'400, false},  // 29:59.4 rounds to 29:59
        {29 * 60'000 + 59'500, true},   // 29:59.5 rounds to 30:00
        {31 * 60'000, false},           // counted from the save now
        {60 * 60'000, true},            // 30 minutes after the save
        {90 * 60'000 + 1000, true},     // 30:01 after it: minute 30 still
    };
    qsizetype count = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ms);
        // Starting to monitor writes the file, and so may the step before; without the removal an
        // old file would pass for a new save.
        QFile::remove(path);
        clock = start.addMSecs(s.ms);
        m->OnCommandDone(r, 39);
        EXPECT_EQ(r->samples.size(), ++count);
        EXPECT_EQ(QFile::exists(path), s.saved);
        if (s.saved) {
            EXPECT_EQ(m->Reference(), clock);
        }
    }
    // Sample times are in days, so the tolerance of 1e-9 is less than a tenth of a millisecond.
    EXPECT_NEAR(r->samples.first().dTime, g_VarnOleDate(start.addMSecs(60'000)), 1e-9);
    // OLE dates count days from 30 December 1899: 1 January 1900 is day 2, and noon adds a half.
    EXPECT_NEAR(g_VarnOleDate(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5, 1e-9);
}

// Polling is kept going by the completions themselves. The fake command object queues nothing, so
// the model finds the queue empty after each message and has to ask again for the stations still
// monitored.
TEST_F(VarnModelTest, MonitoringPollsAgainAndFailsPerStation)
{
    QTemporaryDir dir;
    auto m = Make();
    ASSERT_TRUE(m->AddStation(4, 2));
    m->SetFilePath(dir.filePath("p.cfgs"));
    ASSERT_TRUE(m->Command(ID_VARN_START));
    EXPECT_EQ(issued, (std::vector<Issued>{{1, emKindMonitor}, {2, emKindMonitor}}));
    issued.clear();
    CVarnConfigData* one = m->Find(1);
    m->OnCommandDone(one, 39);  // the queue is empty: every monitoring station is polled again
    EXPECT_EQ(issued, (std::vector<Issued>{{1, emKindMonitor}, {2, emKindMonitor}}));
    prompt->Clear();
    issued.clear();
    m->OnCommandFailed(one, 1);
    EXPECT_EQ(one->monitoring, 0);
    EXPECT_EQ(m->Status(), g_QelString(57740).arg(1));
    EXPECT_TRUE(prompt->Ids().empty());  // while monitoring only the status line tells
    // The failure may have ended the queue: the station still monitored is polled again.
    EXPECT_EQ(issued, (std::vector<Issued>{{2, emKindMonitor}}));
    issued.clear();
    // Station 1 stays out of the round after its failure, although station 2 goes on.
    m->OnCommandDone(m->Find(2), 39);
    EXPECT_EQ(issued, (std::vector<Issued>{{2, emKindMonitor}}));
    // A message about a record that is gone is dropped.
    CVarnConfigData stranger;
    // The stranger is not among the model's stations. A late message for a deleted station looks
    // the same, so the record must not be touched.
    m->OnCommandDone(&stranger, 39);
    m->OnCommandFailed(&stranger, 0);
    EXPECT_TRUE(stranger.samples.isEmpty());
}

// The step width is 100 divided by the number of steps, rounded down: 12 steps of 8 end at 96%.
// The end therefore comes from the count of steps, not from reaching 100.
TEST_F(VarnModelTest, ProgressSteps)
{
    struct Case {
        int steps;
        QList<int> positions;
    };
    const Case cases[] = {
        {12, {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}},
        {5, {20, 40, 60, 80, 100}},
    };
    for (const Case& c : cases) {
        CProgressModel p;
        // Neither of the two results, so it shows whether onEnd was called at all.
        int ended = -1;
        p.onEnd = [&ended](int r) { ended = r; };
        p.Begin(c.steps, 1, 3);
        EXPECT_EQ(p.Label(), "0%");
        EXPECT_EQ(p.Group(), g_QelString(57783).arg(3));
        for (int i = 0; i < c.steps; ++i) {
            EXPECT_EQ(p.Step(), i == c.steps - 1);
            EXPECT_EQ(p.Position(), c.positions[i]);
        }
        EXPECT_EQ(p.Label(), QStringLiteral("%1%").arg(c.positions.last()));
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(p.IsOpen());
    }
    CProgressModel cancelled;
    int ended = -1;
    cancelled.onEnd = [&ended](int r) { ended = r; };
    cancelled.Begin(5, 2, 1);
    // Closing before the last step reports 0 through onEnd, as a cancel does.
    cancelled.Close();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(cancelled.Result(), 0);
}

// Completions move the progress only when their code belongs to the mode's own set, and the
// transfer succeeds once the steps are complete. In the last case 162 is foreign to Modbus, so
// five completions make four of five steps and the result stays 0.
TEST_F(VarnModelTest, DownloadAdvancesByTheModesCodes)
{
    struct Case {
        QelMode mode;
        QList<int> codes;  // completions the command object posts
        int result;
        UINT status;
    };
    const Case cases[] = {
        {QelMode::NN, {2, 3, 162, 163, 164, 165, 166, 167, 168, 169, 21844, 21845}, 1, 57739},
        {QelMode::NN, {2, 3, 39, 162, 163}, 0, 57738},  // 39 is no step in this mode
        {QelMode::Modbus, {1, 2, 3, 4, 5}, 1, 57739},
        {QelMode::Extension, {33, 34, 35, 36, 37}, 1, 57739},
        {QelMode::Modbus, {1, 162, 2, 3, 4}, 0, 57738},
    };
    for (const Case& c : cases) {
        auto m = Make();
        ASSERT_TRUE(m->SetCommMode(c.mode));
        CVarnConfigData* r = m->Current();
        // Plays the module while the progress is up. If the codes do not complete the steps, the
        // progress is still open and Result() gives 0.
        answerProgress = [&](CProgressModel& p) {
            for (int code : c.codes)
                m->OnCommandDone(r, code);
            return p.Result();
        };
        issued.clear();
        EXPECT_EQ(m->Command(ID_VARN_DOWNLOAD), c.result == 1);
        EXPECT_EQ(issued.front(), (Issued{1, emKindDownload}));
        EXPECT_EQ(m->Status(), g_QelString(c.status).arg(1));
    }
}

// Station 1 is sent, 2 fails its check and is passed over without a message, 3 fails in its
// transfer, and 4 is not reached. A failed check lets the run go on; a failed transfer ends it.
TEST_F(VarnModelTest, DownloadAllSkipsFailedChecksAndStopsAtAFailure)
{
    auto m = Make();
    failingChecks = {2};
    ASSERT_TRUE(m->SetCommMode(QelMode::NN));  // the new command object takes the failing checks
    for (int s : {2, 3, 4})
        ASSERT_TRUE(m->AddStation(4, s));
    CVarnConfigData* failing = m->Find(3);
    answerProgress = [&](CProgressModel& p) {
        // The progress does not hand over the record, so the station is found through the last
        // command logged.
        CVarnConfigData* r = nullptr;
        for (const auto& s : m->Stations())
            if (s->nStation == issued.back().station)
                r = s.get();
        if (r == failing)
            m->OnCommandFailed(r, 0);  // the transfer fails: the dialog closes
        else
            for (int i = 0; i < 12; ++i)
                m->OnCommandDone(r, 162);
        return p.Result();
    };
    issued.clear();
    prompt->Clear();
    EXPECT_FALSE(m->Command(ID_VARN_DOWNLOAD_ALL));
    EXPECT_EQ(issued, (std::vector<Issued>{{1, emKindDownload}, {3, emKindDownload}}));
    // Outside monitoring a failed transfer is told in a box, unlike the failed poll, which shows
    // in the status line alone.
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57740});
    EXPECT_EQ(m->Status(), g_QelString(57738).arg(3));

    issued.clear();
    // A cancel at station 1 must end the whole run, so no command for station 3 or 4 follows.
    answerProgress = [](CProgressModel&) { return 0; };  // cancelled
    EXPECT_FALSE(m->Command(ID_VARN_UPLOAD_ALL));
    EXPECT_EQ(issued, (std::vector<Issued>{{1, emKindUpload}}));
    EXPECT_EQ(m->Status(), g_QelString(57722).arg(1));
}

TEST_F(VarnModelTest, SaveToFlashAndDeleteSamples)
{
    auto m = Make();
    prompt->Clear();
    EXPECT_TRUE(m->Command(ID_VARN_SAVE_FLASH));
    EXPECT_EQ(issued.back(), (Issued{1, emKindSaveFlash}));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57654});
    m->Current()->samples.push_back(TESTDATA{});
    // Deleting samples asks first, and a cancel must leave them in place.
    prompt->Answer(IDCANCEL);
    EXPECT_FALSE(m->Command(ID_VARN_DELETE_SAMPLES));
    EXPECT_EQ(m->Current()->samples.size(), 1);
    prompt->Answer(IDOK);
    EXPECT_TRUE(m->Command(ID_VARN_DELETE_SAMPLES));
    EXPECT_TRUE(m->Current()->samples.isEmpty());
}

// A file carries the mode as well as the stations. Whatever makes a file unusable, the open must
// fail with 57734 and leave the stations already loaded.
TEST_F(VarnModelTest, StationsFileRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("two.cfgs");
    {
        auto m = Make();
        ASSERT_TRUE(m->SetCommMode(QelMode::Extension));
        ASSERT_TRUE(m->AddStation(8, 0));
        m->Find(0)->sv[2] = 345;
        ASSERT_TRUE(m->SaveFile(path));
    }
    // A new model starts on Modbus with one station, so the Extension mode, the second station and
    // its value can have come from the file alone.
    auto m = Make();
    ASSERT_TRUE(m->OpenFile(path));
    EXPECT_EQ(m->Mode(), QelMode::Extension);
    ASSERT_EQ(m->Stations().size(), 2u);
    EXPECT_EQ(m->Find(0)->sv[2], 345);
    EXPECT_EQ(m->Find(0)->nType, 8);
    EXPECT_EQ(m->FilePath(), path);

    QFile bad(dir.filePath("bad.cfgs"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a configuration");
    bad.close();
    prompt->Clear();
    EXPECT_FALSE(m->OpenFile(bad.fileName()));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57734});
    EXPECT_EQ(m->Stations().size(), 2u);

    // A file with the signature that cannot be taken says why, and the stations stay: a count byte
    // of 128 or more (negative as the file's signed byte) or a mode beyond 2.
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray good = saved.readAll();
    saved.close();
    // The offsets count from 0 while the messages count from 1: offset 20 is the 21st byte. The
    // count must be reported as 200, not as the negative number a signed char makes of it.
    const struct {
        int at;
        char value;
        const char* cause;
    } damaged[] = {{20, char(200), "站点数（第21个字节）是200"}, {21, 7, "通讯模式（第22个字节）是7"}};
    for (const auto& d : damaged) {
        // Starts from the good bytes each time, so a file has one damaged byte and the message can
        // name only that cause.
        QByteArray bytes = good;
        bytes[d.at] = d.value;
        QFile f(dir.filePath("damaged.cfgs"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        prompt->Clear();
        EXPECT_FALSE(m->OpenFile(f.fileName()));
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{57734});
        EXPECT_TRUE(prompt->Records()[0].text.contains(QString::fromUtf8(d.cause))) << prompt->Records()[0].text.toStdString();
        EXPECT_EQ(m->Stations().size(), 2u);
    }

    // A file past the cap and a FIFO are refused at once, without reading them.
    QFile huge(dir.filePath("huge.cfgs"));
    // Sets the length to 1 GiB without writing any content.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(1ll << 30));
    huge.close();
    const QString fifo = dir.filePath("x.cfgs");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& hostile : {huge.fileName(), fifo}) {
        prompt->Clear();
        // Opening a FIFO for reading normally blocks until a writer appears, which would hang the
        // program, so the call runs under a helper that watches for such a wait.
        EXPECT_TRUE(testutil::NeverWaitsOnFifo([&] { EXPECT_FALSE(m->OpenFile(hostile)); }, {fifo})) << hostile.toStdString();
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57734});
        EXPECT_EQ(m->Stations().size(), 2u);
        EXPECT_EQ(m->FilePath(), path);
    }
}

// CanClose asks only when there are unsaved settings, and Yes permits closing only if the save
// really happened.
TEST_F(VarnModelTest, ClosingAsksBeforeDroppingUnsavedSettings)
{
    QTemporaryDir dir;
    auto m = Make();
    EXPECT_FALSE(m->IsModified());
    EXPECT_TRUE(m->CanClose());
    EXPECT_TRUE(prompt->Ids().empty()) << "nothing to lose: no question";

    // Written straight into the record, with no call that tells the model, so IsModified has to
    // find the change in the data itself.
    m->Current()->sv[1] = 250;
    EXPECT_TRUE(m->IsModified());
    struct Case {
        int answer;
        const char* file;  // the save dialog's answer for Yes
        bool closes;
        bool saved;
    };
    // The case that saves comes last, because the ones before it need the edit to be still
    // unsaved. No lets the window close yet leaves the model modified; Yes with an empty file name
    // is a cancelled save dialog and keeps it open.
    for (const Case& c : {Case{IDCANCEL, nullptr, false, false}, Case{IDYES, "", false, false},
                          Case{IDNO, nullptr, true, false}, Case{IDYES, "kept.cfgs", true, true}}) {
        prompt->Clear();
        prompt->Answer(c.answer);
        if (c.file)
            prompt->AnswerFile(*c.file ? dir.filePath(QString::fromLatin1(c.file)) : QString());
        EXPECT_EQ(m->CanClose(), c.closes) << c.answer;
        ASSERT_FALSE(prompt->Ids().empty());
        EXPECT_EQ(prompt->Ids().front(), 57902u);
        EXPECT_EQ(m->IsModified(), !c.saved) << c.answer;
    }
    // The save dialog titles itself with the command's plain words, no menu marks or line breaks.
    const QString title = prompt->Records().back().text;
    EXPECT_TRUE(prompt->Records().back().isFile);
    EXPECT_EQ(title, g_PlainMenuText(g_QelString(32771).section(u'\n', 0, 0)));
    EXPECT_FALSE(title.contains(u'\n') || title.contains(u'&') || title.isEmpty()) << title.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("kept.cfgs")));
    prompt->Clear();
    EXPECT_TRUE(m->CanClose());
    EXPECT_TRUE(prompt->Ids().empty());

    // A file opened is what there is to lose; an edit after it is asked about again.
    auto other = Make();
    ASSERT_TRUE(other->OpenFile(dir.filePath("kept.cfgs")));
    EXPECT_FALSE(other->IsModified());
    EXPECT_EQ(other->Current()->sv[1], 250);
    other->Current()->sv[1] = 300;
    prompt->Clear();
    // No file answer is scripted here: the opened file's path is known, so Yes saves there without
    // a dialog.
    prompt->Answer(IDYES);
    EXPECT_TRUE(other->CanClose()) << "saved into the file it came from";
    EXPECT_FALSE(other->IsModified());
}

}  // namespace
}  // namespace qel
