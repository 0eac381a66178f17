// What the window says of the controller, taken as the user takes it in the shown main window
// against nxsim as a process: a stop whose answer never came, a RUN the controller does not keep
// or does not take,
// a link changed and a project closed, monitoring while another program reaches the controller,
// the end of a firmware update and of the other commands that stop the controller for the user,
// the modules PLC information lists, and a serial link lost halfway through a download.
#include "mainframe/plcops.h"
#include "config/link/commsettingdlg.h"
#include "config/sysblock/modlistview.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/tavrin/updatefile.h"
#include "mainframe/commreport.h"
#include "mainframe/downloaddlg.h"
#include "mainframe/monitorpanes.h"
#include "mainframe/plcdialogs.h"
#include "mainframe/plcmodels.h"
#include "mainframe/plcupdatedlg.h"
#include "mainframe/progressdlg.h"
#include "mainframe/tests/showndialog.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/qtprompt.h"
#include "quillet/tests/lostlink.h"
#include "quillet/tests/seriallink.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include "sim/tests/nxsimprocess.h"
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace quillettest;

namespace {

struct ControllerState : WindowFixture {
    CScriptedPrompt& P() { return **prompt; }
    QString RunPane() const { return frame->GetStatusPane(ID_INDICATOR_PLC_STATE)->text(); }
    static EnumGCMState PlcState()
    {
        EnumGCMState state = emGCMStateStop;
        EXPECT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);
        return state;
    }
    // A menu command given as the user gives it, every box or dialog it brings up handed to
    // drive, until its task has ended; the texts of the boxes and the class names of the dialogs.
    QStringList Give(UINT command, const std::function<void(QWidget&, int)>& drive = {})
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        return WhileShown(
            [&] {
                EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), command));
                EXPECT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
            },
            drive);
    }
    // Yes clicked in each question.
    static void Yes(QWidget& w, int)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&w))
            if (QAbstractButton* yes = frametest::ButtonByText(*box, g_MessageBoxButtonText(IDYES)))
                QTest::mouseClick(yes, Qt::LeftButton);
    }
    // A project of the model whose main program is these lines, downloaded, the controller put
    // into RUN by the download's question.
    void Downloaded(const char* model, const QStringList& program)
    {
        LinkToSim(model);
        ASSERT_TRUE(NewProjectIn(1, QString::fromLatin1(model)));
        Write(Record(emFileIL, emPOUMain), program);
        ASSERT_TRUE(Download());
    }
    static std::string Said(const QStringList& seen) { return seen.join(QStringLiteral("\n--\n")).toStdString(); }
    static std::string Page() { return frametest::CommPageTexts().join(u'\n').toStdString(); }
};

}  // namespace

// The controller runs; nxsim delays every answer beyond the link's wait. PLC → 停止, Yes: the
// stop times out. The controller did stop, but nothing said so: the status line claims neither
// state and the communication page says why. Once the controller answers again the state poll
// shows it stopped; another program then puts it into RUN, and PLC information, read from the
// menu, brings the status line along.
TEST_F(ControllerState, AStopWithoutAnAnswerLeavesTheStateUnknownUntilTheControllerAnswers)
{
    ASSERT_NO_FATAL_FAILURE(Downloaded("NX40", {"LD SM0", "MOV K7 D1", "END"}));
    ASSERT_EQ(RunPane(), g_RunStateText(1));
    ASSERT_TRUE(sim.CommandAndWait("fault delay 4000"));
    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    QStringList seen;
    {
        const CShortAnswerWait noAnswer;
        seen = Give(ID_PLC_STOP, &Yes);
    }
    EXPECT_EQ(seen, QStringList{g_FormatString(62853, {g_LoadString(63034)})}) << Said(seen);
    EXPECT_EQ(RunPane(), g_LoadString(65461));
    EXPECT_NE(RunPane(), g_RunStateText(1));
    EXPECT_TRUE(frametest::CommPageTexts().contains(g_FormatString(65466, {g_LoadString(63034)}))) << Page();

    ASSERT_TRUE(sim.CommandAndWait("fault clear"));
    EXPECT_TRUE(testutil::WaitFor([&] { return RunPane() == g_RunStateText(0); }, 60000)) << RunPane().toStdString();
    EXPECT_EQ(PlcState(), emGCMStateStop);

    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_TRUE(frametest::RunShownDialog<CGCMInfoDlg>(
        [&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PLC_INFORMATION)); }, [](CGCMInfoDlg&) {}));
    EXPECT_EQ(RunPane(), g_RunStateText(1));
}

// An NX46 program whose pulse output has no envelope to run: the controller takes RUN and stops
// on error 111 in its first scan. The download's RUN and then PLC → 运行 each end with a box and a
// line that name error 111 and its text; the status line says the controller stopped on error,
// never that it runs.
TEST_F(ControllerState, ARunTheControllerDoesNotKeepNamesItsErrorAndTheStatusLineDoesNotSayRunning)
{
    ASSERT_NO_FATAL_FAILURE(Downloaded("NX46", {"LD SM0", "PLS 3000 2 Y0", "END"}));
    // Error 111 as the NX46's description names it.
    const QString refusal = g_FormatString(65462, {g_LoadString(63033), QStringLiteral("111"), QStringLiteral("脉冲输出设置错误")});
    bool told = false;
    for (const auto& r : P().Records())
        told = told || r.text == refusal;
    EXPECT_TRUE(told) << "the download's RUN";
    EXPECT_EQ(RunPane(), g_LoadString(65460));

    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = Give(ID_PLC_RUN, &Yes);
    EXPECT_EQ(seen, (QStringList{g_FormatString(62853, {g_LoadString(63033)}), refusal})) << Said(seen);
    EXPECT_TRUE(frametest::CommPageTexts().contains(refusal)) << Page();
    EXPECT_FALSE(frametest::CommPageTexts().contains(g_FormatCommResult(1, g_LoadString(63033)).text)) << Page();
    EXPECT_EQ(RunPane(), g_LoadString(65460));
    EXPECT_EQ(PlcState(), emGCMStateStop);
}

// A storage card that an NX40 wrote its program to goes into an NX46, which copies the program
// from it. PLC → 运行, Yes: the controller does not run a program compiled for another model. The
// box and the communication page name error 13 and its text; the status line says what the
// controller reports (stopped, as the program never started), never that it runs.
TEST_F(ControllerState, ARunOfAProgramCompiledForAnotherModelNamesError13)
{
    QTemporaryDir files;
    const QString card = files.filePath(QStringLiteral("card.img"));
    LinkToSim("NX40", {QStringLiteral("--card"), card});
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX40")));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K7 D1", "END"});
    ASSERT_TRUE(Download());
    CStorageCardModel toCard;
    toCard.program = true;
    ASSERT_TRUE(toCard.Run(CStorageCardModel::emToCard));
    // The card moves to an NX46 at the same place on the network.
    const QString port = sim.Output().filter(QStringLiteral("listening tcp")).first().section(u':', -1);
    sim.Kill();
    ASSERT_EQ(sim.Start({QStringLiteral("--model"), QStringLiteral("NX46"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:") + port,
                         QStringLiteral("--card"), card},
                        1)
                  .size(),
              1);
    CStorageCardModel fromCard;
    fromCard.program = true;
    ASSERT_TRUE(fromCard.Run(CStorageCardModel::emToPlc)) << fromCard.LastResult();

    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = Give(ID_PLC_RUN, &Yes);
    // Error 13 as the NX46's description names it.
    const QString refusal = g_FormatString(65462, {g_LoadString(63033), QStringLiteral("13"), QStringLiteral("用户程序版本不兼容")});
    EXPECT_EQ(seen, (QStringList{g_FormatString(62853, {g_LoadString(63033)}), refusal})) << Said(seen);
    EXPECT_TRUE(frametest::CommPageTexts().contains(refusal)) << Page();
    // The program never started: the controller reports itself stopped, with the error.
    EXPECT_EQ(RunPane(), g_RunStateText(0));
    EXPECT_EQ(PlcState(), emGCMStateStop);
}

// The status line says the controller runs. The link is changed to another controller that
// nobody has asked yet (PLC → 通讯设置, Ethernet, its port, 确定): the line claims nothing.
// The link back, PLC information read: the line shows the state; 文件 → 关闭工程: nothing again.
TEST_F(ControllerState, TheStatusLineClaimsNothingForALinkNotReadAndWithoutAProject)
{
    ASSERT_NO_FATAL_FAILURE(Downloaded("NX40", {"LD SM0", "MOV K7 D1", "END"}));
    ASSERT_EQ(RunPane(), g_RunStateText(1));
    CNxSimProcess other;
    const QStringList listening = other.Start({"--model", "NX40", "--tcp", "127.0.0.1:0"}, 1);
    ASSERT_EQ(listening.size(), 1);
    const auto typeLink = [](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    };
    const auto linkTo = [&](quint16 port) {
        CScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = static_cast<CCommSettingDlg&>(d);
            dlg.show();
            QTest::mouseClick(dlg.InterfaceButton(1), Qt::LeftButton);
            typeLink(dlg.IPEdit(), QStringLiteral("127.0.0.1"));
            typeLink(dlg.PortBox(), QString::number(port));
            QTest::mouseClick(testutil::ButtonNamed(&dlg, g_DialogText(QStringLiteral("确定"))), Qt::LeftButton);
            return dlg.result();
        });
        EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_LINK_SETTINGS));
        EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CCommSettingDlg")});
    };
    linkTo(g_ListeningPort(listening[0]));
    EXPECT_EQ(CCommunicater::DescribeLink(), QStringLiteral("127.0.0.1:%1").arg(g_ListeningPort(listening[0])));
    EXPECT_EQ(RunPane(), QString());

    linkTo(g_ListeningPort(sim.Output().filter(QStringLiteral("listening tcp")).first()));
    ASSERT_TRUE(frametest::RunShownDialog<CGCMInfoDlg>(
        [&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PLC_INFORMATION)); }, [](CGCMInfoDlg&) {}));
    EXPECT_EQ(RunPane(), g_RunStateText(1));

    P().Clear();
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), 32860));
    ASSERT_FALSE(app->IsProjectOpen());
    EXPECT_EQ(RunPane(), QString());
    EXPECT_EQ(PlcState(), emGCMStateRun);
}

// The window monitors its program (F9). Another program downloads a program of its own to the
// same controller and runs it: on its next state poll the window stops monitoring and says, in a
// box and on the communication page, that the controller no longer holds the program it shows.
TEST_F(ControllerState, MonitoringStopsWhenAnotherProgramIsDownloaded)
{
    ASSERT_NO_FATAL_FAILURE(Downloaded("NX40", {"LD SM0", "MOV K7 D1", "END"}));
    CShownPrompts shown;
    Give(ID_PLC_MONITOR);
    ASSERT_TRUE(frame->IsMonitoring());
    // The window's own poll finds its program there for a while.
    auto* poll = frame->findChild<QTimer*>(QStringLiteral("plcStatePoll"));
    ASSERT_TRUE(poll && poll->isActive());
    int polls = 0;
    QObject::connect(poll, &QTimer::timeout, [&] { ++polls; });
    ASSERT_TRUE(testutil::WaitFor([&] { return polls >= 2; }, 60000));
    ASSERT_TRUE(frame->IsMonitoring());

    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = WhileShown(
        [&] {
            EXPECT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
            EXPECT_TRUE(g_DownloadTinyProgram());
            const long run = CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal);
            EXPECT_TRUE(testutil::WaitFor([&] { return !frame->IsMonitoring(); }, 60000)) << run << "\n"
                                                                                         << sim.Output().join(u'\n').toStdString();
            EXPECT_TRUE(testutil::WaitFor([&] { return !QApplication::activeModalWidget(); }, 60000));
        },
        {});
    EXPECT_FALSE(frame->IsMonitoring());
    EXPECT_EQ(seen, QStringList{g_LoadString(65467)}) << Said(seen);
    EXPECT_TRUE(frametest::CommPageTexts().contains(g_LoadString(65467))) << Page();
}

// The controller runs; Tools → 固件升级: PLC information read, the package chosen, the code
// typed, 升级, the stop confirmed. When the update has ended the status line says the PLC is
// stopped, the communication page says the update finished with the PLC stopped, and RUN is
// offered (No, the default, leaves it stopped).
TEST_F(ControllerState, AFirmwareUpdateThatEndsSaysThePlcIsStoppedAndOffersToRun)
{
    ASSERT_NO_FATAL_FAILURE(Downloaded("NX40", {"LD SM0", "MOV K7 D1", "END"}));
    ASSERT_EQ(RunPane(), g_RunStateText(1));
    QTemporaryDir files;
    const QString package = files.filePath(QStringLiteral("fw300.bin"));
    {
        QByteArray payload(3000, '\x5A');
        payload[0] = char(300 & 0xFF);
        payload[1] = char(300 >> 8);
        QFile f(package);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tavrin::MakeUpdateFile(1, 1, payload));
    }
    P().Clear();
    CErrorCenter::Instance()->ClearAllMessage();
    ASSERT_TRUE(frametest::RunShownDialog<CFirmwareDlg>(
        [&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PLC_FIRMWARE_UPGRADE)); },
        [&](CFirmwareDlg& dlg) {
            dlg.Model().waits = {0, 0, 0, 0, 0, 50};
            ASSERT_TRUE(frametest::ClickButton(dlg, g_DialogText(QStringLiteral("读取PLC信息"))));
            P().AnswerFile(package);
            ASSERT_TRUE(frametest::ClickButton(dlg, QStringLiteral("…")));
            QTest::keyClicks(dlg.CodeEdit(), dlg.Model().Code());
            ASSERT_TRUE(frametest::ClickButton(dlg, g_DialogText(QStringLiteral("升级"))));
            EXPECT_TRUE(testutil::WaitFor([&] { return !dlg.Transferring(); }, 60000));
            EXPECT_EQ(dlg.StatusText(), g_LoadString(63392));
        }));
    const QString upgrade = g_LoadString(63405);
    EXPECT_EQ(P().Ids(), (std::vector<UINT>{62590, 63392, 65464}));
    EXPECT_EQ(RunPane(), g_RunStateText(0));
    EXPECT_TRUE(frametest::CommPageTexts().contains(g_FormatString(65463, {upgrade}))) << Page();
    EXPECT_EQ(PlcState(), emGCMStateStop);
}

// The controller runs; a command stops it for the user (the stop confirmed with 确定) and ends
// without running it again: a firmware update whose transfer fails, one whose package the
// controller does not confirm after the stop, an FPGA download that succeeds, an executable
// package download (which stops without a question) cancelled in its progress window. When it has ended, the status line says the
// PLC is stopped, the communication page says how the command ended, and RUN is offered; No (the
// default) leaves it stopped.
TEST_F(ControllerState, ACommandThatStoppedThePlcSaysWhenItEndsThatThePlcIsStoppedAndOffersToRun)
{
    ASSERT_NO_FATAL_FAILURE(Downloaded("NX40", {"LD SM0", "MOV K7 D1", "END"}));
    QTemporaryDir files;
    const auto update = [&](const char* name, std::uint8_t type) {
        QByteArray payload(20000, '\x5A');
        payload[0] = char(300 & 0xFF);
        payload[1] = char(300 >> 8);
        const QString path = files.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tavrin::MakeUpdateFile(type, 1, payload));
        return path;
    };
    const QString firmware = update("fw300.bin", tavrin::kUpdateFirmware), fpga = update("fpga300.bit", tavrin::kUpdateFPGA);
    const QString package = files.filePath(QStringLiteral("line.cmf"));
    P().AnswerFile(package);
    ASSERT_TRUE(Run(ID_PACKAGE_GENERATE));
    ASSERT_TRUE(QFileInfo::exists(package));

    const QString upgrade = g_LoadString(63405), fpgaDownload = g_DialogText(QStringLiteral("FPGA下载")),
                  download = g_LoadString(62925);
    enum Road { TransferFails, CheckRefused, Done, Cancelled };
    const struct {
        const char* what;
        UINT command;
        Road road;
        QString operation;
        UINT endLine, offer;  // the line on the communication page, the question
    } cases[] = {
        {"firmware update, the transfer fails", ID_PLC_FIRMWARE_UPGRADE, TransferFails, upgrade, 65463, 65464},
        {"firmware update, the package not confirmed", ID_PLC_FIRMWARE_UPGRADE, CheckRefused, upgrade, 64971, 64972},
        {"FPGA download done", 33133, Done, fpgaDownload, 65463, 65464},
        {"package download cancelled", ID_PACKAGE_DOWNLOAD, Cancelled, download, 64971, 64972},
    };
    CShownPrompts shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Give(ID_PLC_RUN, &Yes);
        ASSERT_EQ(PlcState(), emGCMStateRun);
        ASSERT_EQ(RunPane(), g_RunStateText(1));
        CErrorCenter::Instance()->ClearAllMessage();
        const QString offer = g_FormatString(c.offer, {c.operation});
        QString paneAtOffer;
        QStringList linesAtOffer, boxes;
        // The boxes of the command: the stop confirmed, the faults let go where the command
        // has met them, the offer to run read and answered No.
        const auto answer = [&](QWidget& w, int) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            if (!box)
                return;
            boxes << box->text();
            if (box->text() == g_StopQuestionText(c.operation)) {
                if (c.road == CheckRefused) {
                    EXPECT_TRUE(sim.CommandAndWait("fault hold-after 2"));  // the stop and its state read pass
                }
                QTest::mouseClick(frametest::ButtonByText(*box, g_MessageBoxButtonText(IDOK)), Qt::LeftButton);
            } else if (box->text() == offer) {
                paneAtOffer = RunPane();
                linesAtOffer = frametest::CommPageTexts();
                EXPECT_EQ(box->defaultButton(), frametest::ButtonByText(*box, g_MessageBoxButtonText(IDNO)));
                QTest::mouseClick(frametest::ButtonByText(*box, g_MessageBoxButtonText(IDNO)), Qt::LeftButton);
            } else if (c.road != Done) {
                EXPECT_TRUE(sim.CommandAndWait("fault clear"));
                CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
            }
        };
        const auto fill = [](QLineEdit* edit, const QString& text) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        if (c.road == TransferFails) {
            ASSERT_TRUE(sim.CommandAndWait("fault hold-block 2"));
        }
        Give(c.command, [&](QWidget& w, int n) {
            if (auto* dlg = qobject_cast<CUpdateDlgBase*>(&w)) {
                auto* fw = qobject_cast<CFirmwareDlg*>(dlg);
                if (fw) {
                    fw->Model().waits = {0, 0, 0, 0, 0, 50};
                    ASSERT_TRUE(frametest::ClickButton(*fw, g_DialogText(QStringLiteral("读取PLC信息"))));
                } else {
                    static_cast<CFPGADlg*>(dlg)->Model().waits = {0, 0, 0, 0, 0, 50};
                }
                fill(dlg->PathEdit(), fw ? firmware : fpga);
                fill(dlg->CodeEdit(), fw ? fw->Model().Code() : static_cast<CFPGADlg*>(dlg)->Model().Code());
                // The boxes the button brings up, in a look of their own: this one is busy with
                // the dialog.
                WhileShown(
                    [&] {
                        if (c.road != Done)
                            CCommunicater::SetResponseTimeout(kTestSilenceTimeoutMs);
                        EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(fw ? QStringLiteral("升级") : QStringLiteral("下载"))));
                        EXPECT_TRUE(testutil::WaitFor([&] { 
                            QWidget* top = QApplication::activeModalWidget();
                            return !dlg->Transferring() && (!top || !top->inherits("QMessageBox"));
                        }, 120000));
                    },
                    answer);
                CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
                QTest::keyClick(dlg, Qt::Key_Escape);
                return;
            }
            if (qobject_cast<QFileDialog*>(&w)) {
                auto* edit = w.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(edit);
                fill(edit, package);
                if (QCompleter* completer = edit->completer(); completer && completer->popup() && completer->popup()->isVisible())
                    completer->popup()->hide();
                ASSERT_TRUE(sim.CommandAndWait("fault hold-block 0"));
                QTest::keyClick(edit, Qt::Key_Return);
                return;
            }
            if (auto* progress = qobject_cast<CProgressDlg*>(&w)) {
                ASSERT_TRUE(frametest::ClickButton(*progress, g_DialogText(QStringLiteral("取消"))));
                return;
            }
            answer(w, n);
        });
        // The package download stops the controller without a question, as it always has.
        // The stop question names the command it is for.
        EXPECT_EQ(boxes.contains(g_StopQuestionText(c.operation)), c.command != ID_PACKAGE_DOWNLOAD) << Said(boxes);
        EXPECT_EQ(boxes.isEmpty() ? QString() : boxes.last(), offer) << Said(boxes);
        EXPECT_EQ(paneAtOffer, g_RunStateText(0));
        EXPECT_TRUE(linesAtOffer.contains(g_FormatString(64970, {c.operation}))) << linesAtOffer.join(u'\n').toStdString();
        EXPECT_TRUE(linesAtOffer.contains(g_FormatString(c.endLine, {c.operation}))) << linesAtOffer.join(u'\n').toStdString();
        ASSERT_TRUE(sim.CommandAndWait("fault clear"));
        EXPECT_EQ(PlcState(), emGCMStateStop);
        EXPECT_EQ(RunPane(), g_RunStateText(0));
    }
}

// Two expansion modules placed in the module list of an NX40 project and downloaded with it:
// PLC信息 lists both, by name, with their outputs and version.
TEST_F(ControllerState, PlcInformationListsTheDownloadedModules)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K7 D1", "END"});
    auto* list = qobject_cast<CModListDoc*>(app->OpenProjectFile(-1, emFileModList));
    ASSERT_TRUE(list);
    CModListView* view = list->GetModListView();
    ASSERT_TRUE(view && view->Model());
    ASSERT_TRUE(view->InsertModule(QStringLiteral("NX-4AD")));
    ASSERT_TRUE(view->InsertModule(QStringLiteral("NX-4DA")));
    ASSERT_TRUE(list->DoFileSave());
    ASSERT_EQ(app->GetDataManageCenter()->GetSysBlockInfoPtr()->m_specModals.size(), 2u);
    ASSERT_TRUE(Download());

    QStringList rows;
    ASSERT_TRUE(frametest::RunShownDialog<CGCMInfoDlg>(
        [&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PLC_INFORMATION)); },
        [&](CGCMInfoDlg& dlg) {
            QTableWidget* modules = dlg.Modules();
            for (int r = 0; r < modules->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < modules->columnCount(); ++c)
                    cells << (modules->item(r, c) ? modules->item(r, c)->text() : QString());
                rows << cells.join(u'|');
            }
        }));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("0|NX-4AD|0|0|100|"), QStringLiteral("1|NX-4DA|0|4|100|")}))
        << rows.join(u'\n').toStdString();
}

// The link is a serial line (a pty); nxsim goes away halfway through a download. The box that
// reports the failed download names the port and says that the connection to the PLC was lost.
TEST_F(ControllerState, ASerialLinkLostMidDownloadNamesThePortAndTheLostConnection)
{
    const QStringList listening = sim.Start({QStringLiteral("--model"), QStringLiteral("NX40"), QStringLiteral("--pty")}, 1);
    ASSERT_EQ(listening.size(), 1);
    const QString port = listening[0].section(u' ', 2);
    g_UseSerialLink(*frame, port);
    ASSERT_EQ(CCommunicater::DescribeLink().section(u' ', 0, 0), port);
    ASSERT_TRUE(NewProjectIn(1));
    QStringList big;
    for (int i = 0; i < 3000; ++i)
        big << QStringLiteral("LD X%1").arg(i % 8, 0, 8) << QStringLiteral("OUT M%1").arg(i);
    big << "END";
    Write(Record(emFileIL, emPOUMain), big);
    CShownPrompts shown;
    Give(ID_PLC_COMPILE_ALL);
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    QFileInfo ucd(app->GetDataManageCenter()->GetProjectPath() + QStringLiteral("/Release/PLCAPP.UCD"));
    ASSERT_GT(ucd.size(), 8 * 1024);
    ASSERT_TRUE(sim.CommandAndWait("fault hold-block " + QByteArray::number(ucd.size() / 1024 / 2)));

    QString report;
    Give(ID_PLC_DOWNLOAD, [&](QWidget& w, int) {
        if (auto* dl = qobject_cast<CDownLoadDlg*>(&w)) {
            ASSERT_TRUE(frametest::ClickButton(*dl, g_DialogText(QStringLiteral("下载"))));
            return;
        }
        auto* progress = qobject_cast<CProgressDlg*>(&w);
        if (!progress)
            return;
        report = g_KillSimDuringProgress(*progress, sim);
    });
    EXPECT_TRUE(report.contains(g_FormatString(65470, {g_LoadString(62925), port}))) << report.toStdString();
    EXPECT_TRUE(frametest::CommPageTexts().contains(g_FormatString(65470, {g_LoadString(62925), port}))) << Page();
}
