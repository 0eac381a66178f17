// The operating commands of the controller from the main window's menus against nxsim started as
// a process: each command with its questions, its message and the controller's state afterwards,
// as a table; the confirmation code of the destructive operations.
#include "plcfixture.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/plccmds.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace frametest;

namespace {

// Both helpers ask the controller directly, past the menu handlers, so a test compares what a
// command did with the controller's own answer and not with what the frame shows.
struct PlcCommands : PlcFixture {
    static bool Running()
    {
        // The start value makes a query that leaves st alone count as not running. EXPECT_EQ is
        // used because ASSERT_EQ cannot stand in a function that returns a value; a failed query
        // is recorded and the caller still gets its bool.
        EnumGCMState st = emGCMStateStop;
        EXPECT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 1);
        return st == emGCMStateRun;
    }
    static long Single(int code) { return CCommunicater::SingleCommand(code, 0, emExecuteBlock, emCommandLevelNormal); }
};

// Types the code the dialog shows (or the given text) and presses OK once.
CScopedModalRunner::Answer TypeCode(const QString& typed = {})
{
    // The text is captured by value because the lambda runs long after this function has returned.
    // An empty text stands for the code of the dialog itself, read only when the dialog is open,
    // so this helper cannot be used to enter nothing.
    return [typed](QDialog& d) {
        auto* dlg = qobject_cast<CValidateDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->Entry()->setText(typed.isEmpty() ? dlg->Model().Code() : typed);
        dlg->accept();
        // The dialog's own result is handed back instead of a fixed Accepted, so a code it refuses
        // does not count as a confirmation.
        return dlg->result();
    };
}

}  // namespace

TEST_F(PlcCommands, EachCommandAsksItsQuestionsAndLeavesTheControllerInItsState)
{
    // One row holds the starting state, the answers in the order of the questions, and what must
    // be found afterwards: the message ids, the report keys and whether the controller runs. A
    // message that needs no choice appears in prompts without an entry in answers.
    struct Case {
        const char* name;
        UINT id;
        bool startRunning;
        bool switchOff;
        std::vector<int> answers;
        bool typeCode;
        std::vector<UINT> prompts;
        QStringList keys;
        bool running;
    };
    // In "run, switch at OFF" the only answer, IDYES, goes to 62853; 62805 then follows as a plain
    // message, no report line is written and the controller stays stopped. In "clear elements,
    // running" three answers meet three questions, and the two W2001 lines belong to the clearing
    // and to the RUN after it.
    const Case cases[] = {
        {"run", ID_PLC_RUN, false, false, {IDYES}, false, {62853}, {"W2001"}, true},
        {"run declined", ID_PLC_RUN, false, false, {IDNO}, false, {62853}, {}, false},
        {"run, switch at OFF", ID_PLC_RUN, false, true, {IDYES}, false, {62853, 62805}, {}, false},
        {"stop", ID_PLC_STOP, true, false, {IDYES}, false, {62853}, {"W2001"}, false},
        {"stop declined", ID_PLC_STOP, true, false, {IDNO}, false, {62853}, {}, true},
        {"reset", ID_PLC_RESET, false, false, {IDYES}, false, {63036}, {"W2001"}, false},
        {"clear errors", ID_PLC_CLEAR_ERRORS, true, false, {}, false, {}, {"W2001"}, true},
        // Stopped for the command, which cleared the program: the line says the controller is
        // stopped with nothing to run, and no RUN is offered.
        {"clear program, running", ID_PLC_CLEAR_PROGRAM, true, false, {IDOK, IDOK}, true, {62590, 62613},
         {g_FormatString(64970, {g_LoadString(63043)}), "W2001", g_FormatString(65465, {g_LoadString(63043)})}, false},
        // Stopped for clearing the elements, which leaves the program: said when done, and RUN offered.
        {"clear elements, running", ID_PLC_CLEAR_ELEMENTS, true, false, {IDOK, IDOK, IDYES}, true, {62590, 62613, 65464},
         {g_FormatString(64970, {g_LoadString(63042)}), "W2001", g_FormatString(65463, {g_LoadString(63042)}), "W2001"}, true},
        // Every question is asked before the controller stops: not confirmed, it never stopped and
        // nothing is said about a stop.
        {"clear program, running, not confirmed", ID_PLC_CLEAR_PROGRAM, true, false, {IDOK, IDCANCEL}, true,
         {62590, 62613}, {}, true},
        {"clear program, stop declined", ID_PLC_CLEAR_PROGRAM, true, false, {IDCANCEL}, true, {62590}, {}, true},
        {"clear elements, stopped", ID_PLC_CLEAR_ELEMENTS, false, false, {IDOK}, true, {62613}, {"W2001"}, false},
        {"clear data block, not confirmed", ID_PLC_CLEAR_DATA_BLOCK, false, false, {IDCANCEL}, true, {62613}, {}, false},
        {"format, code not typed", ID_PLC_FORMAT, false, false, {IDOK}, false, {62613}, {}, false},
        {"restore defaults", ID_PLC_RESTORE_DEFAULTS, false, false, {IDOK}, true, {62613}, {"W2001"}, false},
    };
    // The rows share one simulator and one frame, so each pass first rebuilds the whole starting
    // state: switch, stop, program, run if wanted, then empty reports and prompts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every pass, not just where a row wants OFF, because the switch position would
        // otherwise carry over from the row before.
        sim.Command(c.switchOff ? "switch off" : "switch on");
        // A program to run (an earlier case may have cleared it).
        ASSERT_EQ(Single(emCmdStop), 1);
        ASSERT_TRUE(g_DownloadTinyProgram());
        if (c.startRunning) {
            ASSERT_EQ(Single(emCmdRun), 1);
        }
        // This has to follow the preparation, so that the keys and ids compared below come from
        // the routed command alone.
        CErrorCenter::Instance()->ClearAllMessage();
        (*prompt)->Clear();
        for (int a : c.answers)
            (*prompt)->Answer(a);
        // The runner lives for one pass, so the typed code of one row cannot serve the next. A row
        // without typeCode gets an empty answer, which is how "format, code not typed" passes its
        // question and still sends nothing.
        CScopedModalRunner runner(c.typeCode ? TypeCode() : CScopedModalRunner::Answer{});
        // The checks follow at once, which relies on Route returning only when the command, with
        // its questions and its exchange with the controller, is finished.
        frame->Router().Route(c.id);
        EXPECT_EQ((*prompt)->Ids(), c.prompts);
        EXPECT_EQ(Keys(), c.keys);
        EXPECT_EQ(Running(), c.running);
    }
}

TEST_F(PlcCommands, ClearingTheProgramReachesTheControllerOnlyWithTheRightCode)
{
    // The controller holds a program: its check answers once one is stored.
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("PLCAPP.UCD"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(64, '\x11'));
    // The file is closed before the download so that its 64 bytes are on disk when Download opens
    // the path.
    f.close();
    ASSERT_EQ(CCommunicater::Download(path, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal), 1);
    // Two things must hold: the call itself succeeded (1), and the controller's answer in wResult
    // is positive. A failed call therefore reads as "not stored".
    auto stored = [] {
        tagProgramCheck check{};
        return CCommunicater::ProgramValidate(&check, emCmdProgramValidate, emExecuteBlock, emCommandLevelNormal) == 1 && check.wResult == 1;
    };
    // Without this check the final EXPECT_FALSE would also hold for a controller that never had a
    // program.
    ASSERT_TRUE(stored());

    // A wrong code is refused in the dialog (62775) and nothing is sent; the right one clears.
    int tries = 0;
    // The lambda works on tries and stored by reference; both are declared before the runner and
    // so outlive it. One call of it plays both attempts, the wrong code and the right one.
    CScopedModalRunner runner([&](QDialog& d) {
        auto* dlg = qobject_cast<CValidateDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        // The extra character in front makes the entry differ from the code whatever digits were
        // generated.
        dlg->Entry()->setText(QStringLiteral("x") + dlg->Model().Code());
        dlg->accept();
        ++tries;
        EXPECT_EQ(dlg->result(), 0) << "the dialog stays open";
        // Asked while the dialog is still open, this shows that the refused code alone did not
        // clear anything.
        EXPECT_TRUE(stored());
        dlg->Entry()->setText(dlg->Model().Code());
        dlg->accept();
        return dlg->result();
    });
    (*prompt)->Answer(IDOK);
    frame->Router().Route(ID_PLC_CLEAR_PROGRAM);
    // One try proves that the confirmation dialog really opened; any other dialog is rejected
    // before the counter moves.
    EXPECT_EQ(tries, 1);
    EXPECT_EQ((*prompt)->Ids(), (std::vector<UINT>{62613, 62775}));
    EXPECT_FALSE(stored());
}

TEST_F(PlcCommands, FormatForgetsTheRememberedPasswordsAndModbusRefusesWhatItCannotDo)
{
    // Both slots start as valid, so finding them invalid below is the work of the format command.
    g_RememberedPassword(emDownloadPassword) = {true, QStringLiteral("abc")};
    g_RememberedPassword(emClockPassword) = {true, QStringLiteral("xyz")};
    {
        CScopedModalRunner runner(TypeCode());
        (*prompt)->Answer(IDOK);
        frame->Router().Route(ID_PLC_FORMAT);
    }
    EXPECT_EQ(Keys(), QStringList{"W2001"});
    EXPECT_FALSE(g_RememberedPassword(emDownloadPassword).valid);
    EXPECT_FALSE(g_RememberedPassword(emClockPassword).valid);

    // With the Modbus protocol and no project open, every destructive operation but clearing the
    // element values is refused before anything is asked or sent.
    static EnumProtocalType modbus = emProtocalModbus, program = emProtocalProgramPort;
    CCommunicater::SetProtocal(&modbus);
    // The single 62864 also proves the order: the refusal comes before the question 62613 that
    // these commands ask under the other protocol.
    for (UINT id : {ID_PLC_FORMAT, ID_PLC_RESTORE_DEFAULTS, ID_PLC_CLEAR_PROGRAM, ID_PLC_CLEAR_DATA_BLOCK}) {
        (*prompt)->Clear();
        frame->Router().Route(id);
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62864}) << id;
    }
    (*prompt)->Clear();
    (*prompt)->Answer(IDCANCEL);
    frame->Router().Route(ID_PLC_CLEAR_ELEMENTS);
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62613});
    // The protocol is set through a static call and not on the fixture's frame, so it is put back
    // for whatever runs next.
    CCommunicater::SetProtocal(&program);
}

TEST_F(PlcCommands, StopInOnlineModificationAsksToLeaveItAndShowsTheState)
{
    ASSERT_TRUE(g_DownloadTinyProgram());
    ASSERT_EQ(Single(emCmdRun), 1);
    // The two modes are set straight on the frame, without going through their own commands; the
    // stop command only has to find them on.
    frame->m_nOnlineModify = 1;
    frame->m_nMonitoring = 1;
    (*prompt)->Answer(IDYES);
    (*prompt)->Answer(IDNO);
    frame->Router().Route(ID_PLC_STOP);
    EXPECT_EQ((*prompt)->Ids(), (std::vector<UINT>{62853, 63035}));
    EXPECT_TRUE(Running()) << "declined: nothing sent";
    EXPECT_EQ(frame->m_nOnlineModify, 1);

    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);
    (*prompt)->Answer(IDYES);
    // The same command with both questions agreed: the controller stops, the frame leaves online
    // modification, and the status pane follows.
    frame->Router().Route(ID_PLC_STOP);
    EXPECT_FALSE(Running());
    EXPECT_EQ(frame->m_nOnlineModify, 0);
    EXPECT_EQ(frame->GetStatusPane(ID_INDICATOR_PLC_STATE)->text(), g_LoadString(62856));
    EXPECT_FALSE(frame->m_bPromptOpen);
}

TEST_F(PlcCommands, ALostLinkIsReportedAndForgettingPasswordsSendsNothing)
{
    sim.Stop();
    const CShortAnswerWait gone;
    (*prompt)->Answer(IDYES);
    frame->Router().Route(ID_PLC_STOP);
    EXPECT_EQ(Keys(), QStringList{"W2004"});
    // Emptied between the two commands so that the second W2004 is known to come from clearing the
    // errors and not from the stop.
    CErrorCenter::Instance()->ClearAllMessage();
    frame->Router().Route(ID_PLC_CLEAR_ERRORS);
    EXPECT_EQ(Keys(), QStringList{"W2004"});

    g_RememberedPassword(emUploadPassword) = {true, QStringLiteral("up")};
    (*prompt)->Clear();
    (*prompt)->Answer(IDNO);
    frame->Router().Route(ID_CLEAR_LOCAL_PASSWORDS);
    EXPECT_TRUE(g_RememberedPassword(emUploadPassword).valid);
    (*prompt)->Answer(IDYES);
    frame->Router().Route(ID_CLEAR_LOCAL_PASSWORDS);
    // The records are not cleared between the two rounds: one question from the No round, then a
    // question and a message from the Yes round, which makes three. ASSERT guards the indexing
    // below.
    ASSERT_EQ((*prompt)->Records().size(), 3u) << "No: nothing more; Yes: cleared and said so";
    EXPECT_EQ((*prompt)->Records()[1].id, 62779u);
    EXPECT_EQ((*prompt)->Records()[2].text, g_DialogText(QStringLiteral("本机记住的PLC密码已清除。")));
    EXPECT_FALSE(g_RememberedPassword(emUploadPassword).valid);
}

TEST(ValidateCode, TheCodeIsTheLastFourDigitsOfTwoJoinedValues)
{
    // The two numbers are joined as decimal text and the last four characters kept: 12 and 345
    // give "12345" and so "2345", 32767 and 0 give "327670" and so "7670". Shorter texts are not
    // padded, as "57" and "00" show.
    EXPECT_EQ(CValidateModel::MakeCode(5, 7), "57");
    EXPECT_EQ(CValidateModel::MakeCode(12, 345), "2345");
    EXPECT_EQ(CValidateModel::MakeCode(32767, 0), "7670");
    EXPECT_EQ(CValidateModel::MakeCode(0, 0), "00");
    CValidateModel a, b;
    a.Generate(1000);
    b.Generate(1000);
    EXPECT_EQ(a.Code(), b.Code()) << "the same second gives the same code";
    // Each value has at least one digit, so two characters is the least; the cut to the last four
    // gives the upper bound.
    EXPECT_GE(a.Code().size(), 2);
    EXPECT_LE(a.Code().size(), 4);
}

namespace {
struct ValidatePicture : FrameFixture, ::testing::WithParamInterface<int> {};
}

// The confirmation code dialog in both languages, written only when QUILLET_SCREENSHOT_DIR names
// a folder.
TEST_P(ValidatePicture, ShowsTheCodeAndTheEntry)
{
    QString why;
    const QString folder = frametest::PictureFolder(GetParam(), why);
    if (folder.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // The language is stored before StartApp and the dialog is built after it, so that the texts
    // come up in the language of the parameter.
    CRegistry::SetDword(CRegistry::SettingsKey(), "Language", DWORD(GetParam()));
    // A fatal failure inside StartApp only leaves StartApp; the macro ends the test here, before
    // the frame is used.
    ASSERT_NO_FATAL_FAILURE(StartApp());
    CValidateDlg dlg(frame);
    dlg.Entry()->setText(dlg.Model().Code().left(2));
    // Only the non-Chinese picture gets a suffix, which keeps the two runs from overwriting each
    // other's file.
    const QString suffix = GetParam() == 2052 ? QString() : QStringLiteral("-en");
    frametest::SavePicture(dlg, folder, QStringLiteral("plc-validate") + suffix + QStringLiteral(".png"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ValidatePicture, ::testing::Values(2052, 1033));
