// The diagram monitoring page against nxsim as a process: monitored values arrive, a PID
// download gives a channel its set value, "1. Start" starts its control and the measured value
// follows on the page.
#include "platform/core/prompt.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include "plugins/qel/core/qelstrings.h"
#include "plugins/qel/core/qeltavrinlink.h"
#include "plugins/qel/wizard/cfgsheet.h"
#include "plugins/qel/wizard/monview.h"
#include "plugins/qel/wizard/varnview.h"
#include "sim/tests/nxsimprocess.h"
#include "qelinput.h"
#include <QPushButton>
#include <QTreeWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QDateTime>
#include <QToolBar>
#include <QtEndian>
#include <gtest/gtest.h>

namespace qel {
namespace {

class CUnlockingPrompts final : public IQelCmdPrompts {
public:
    void TypeMismatch(unsigned, int, int) override { ++mismatches; }
    bool ConfirmUnlock() override { return true; }
    void Status(unsigned) override {}
    int mismatches = 0;
};

const QelTimings kQuick{std::chrono::milliseconds(5),  std::chrono::milliseconds(20),  std::chrono::milliseconds(20),
                        std::chrono::milliseconds(200), 30, std::chrono::milliseconds(30000)};

// nxsim as a process with QEL stations on its Modbus ("1:4": station 1 with four channels), and
// the wizard's link to it; its commands run with the quick timings.
struct QelStationsOnSim : ::testing::Test {
    CNxSimProcess sim;
    CScopedScriptedPrompt prompt;
    CTavrinQelLink link;
    CUnlockingPrompts prompts;
    CVarnModel::Host host;

    bool Start(const char* stations)
    {
        host.makeCommand = [this](QelMode) -> std::unique_ptr<CCmdBase> { return std::make_unique<CCmdModBus>(link, prompts, kQuick); };
        return g_StartSimOnTcp(sim, "NX46", {"--qel-modbus", stations});
    }
};
using ConfigurationAgainstSim = QelStationsOnSim;
using MonitorAgainstSim = QelStationsOnSim;

// "Reset BFM" on the save page: the module takes its factory settings back, the wizard uploads
// them, they pass the wizard's own checks and the window closes.
TEST_F(ConfigurationAgainstSim, ResetBfmUploadsFactorySettingsThatPassTheChecks)
{
    ASSERT_TRUE(Start("1:4"));
    CVarnView view(link, nullptr, host);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CVarnConfigData* r = view.Model().Current();
    r->cycle[0] = 55;
    r->inputType[1] = 3;
    r->d1[1] = 12100;
    ASSERT_TRUE(view.Model().Command(ID_VARN_DOWNLOAD));

    qelinput::ClickItem(view.Tree(), qelinput::Item(view.Tree(), {g_QelString(57711), g_QelString(57706).arg(1), g_QelString(57718)}));
    ASSERT_EQ(view.Sheet()->currentIndex(), 4);
    prompt->Answer(IDOK);  // restore the default values
    qelinput::Click(view.Sheet()->findChild<QPushButton*>("button57829"));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57646});
    EXPECT_EQ(r, view.Model().Current());
    EXPECT_EQ(r->cycle[0], 30);
    EXPECT_EQ(r->inputType[1], 0);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(r->d1[c], 12000) << c;
    EXPECT_EQ(r->firstRepeat[0], 2);
    EXPECT_EQ(r->deadZone, 10);

    // The uploaded settings pass every page (and are the ones the window started with): it closes.
    view.close();
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57646});
}

// A module locked with "Lock BFM" and then downloaded to: the wizard's own question whether to
// unlock it offers OK and Cancel; Cancel leaves it locked and sends nothing, OK unlocks it and
// the download goes through.
TEST_F(ConfigurationAgainstSim, TheUnlockQuestionOffersOkAndCancel)
{
    ASSERT_TRUE(Start("1:4"));
    host.makeCommand = nullptr;  // the window's own command objects and questions
    CVarnView view(link, nullptr, host);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    qelinput::ClickItem(view.Tree(), qelinput::Item(view.Tree(), {g_QelString(57711), g_QelString(57706).arg(1), g_QelString(57718)}));
    qelinput::Click(view.Sheet()->findChild<QPushButton*>("button57831"));  // Lock BFM
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{57649});
    ASSERT_EQ(view.Model().Current()->bfmUnlock, 0);
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        prompt->Clear();
        prompt->Answer(answer);
        view.Action(ID_VARN_DOWNLOAD)->trigger();
        ASSERT_FALSE(prompt->Records().empty());
        EXPECT_EQ(prompt->Records().front().id, 57668u);
        EXPECT_EQ(prompt->Records().front().flags & 0xF, UINT(MB_OKCANCEL));
        const QString status = view.findChild<QLabel*>(QStringLiteral("status"))->text();
        EXPECT_EQ(status, answer == IDOK ? g_QelString(57739).arg(1) : g_QelString(57669));
        EXPECT_EQ(view.Model().Current()->bfmUnlock, answer == IDOK ? 1 : 0);
    }
}

// A 4-channel station monitored from the toolbar and saved: its samples in the .cfgs hold the
// module's values in channels 1-4 and nothing in channels 5-8.
TEST_F(MonitorAgainstSim, SavedSamplesOfAFourChannelStationHoldNothingBeyondItsChannels)
{
    ASSERT_TRUE(Start("1:4"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("monitor.cfgs"));
    CVarnView view(link, nullptr, host);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CVarnConfigData* r = view.Model().Current();
    ASSERT_EQ(r->nType, 4);
    auto click = [&view](UINT id) {
        auto* bar = view.findChild<QToolBar*>();
        QWidget* button = bar ? bar->widgetForAction(view.Action(id)) : nullptr;
        ASSERT_TRUE(button) << id;
        qelinput::Click(button);
    };
    // Start: the wizard asks to save first (OK) and where.
    prompt->Answer(IDOK);
    prompt->AnswerFile(path);
    click(ID_VARN_START);
    ASSERT_TRUE(view.Model().IsMonitoring());
    ASSERT_TRUE(testutil::WaitFor([&] { return r->samples.size() >= 2; }, 30000));
    click(ID_VARN_STOP_ALL);
    EXPECT_FALSE(view.Model().IsMonitoring());
    prompt->AnswerFile(path);
    click(ID_VARN_SAVE_AS);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    constexpr int kSamples = 22 + kRecordBytes;
    ASSERT_GT(bytes.size(), kSamples + 2);
    const int count = qFromLittleEndian<quint16>(bytes.constData() + kSamples);
    ASSERT_GE(count, 2);
    ASSERT_EQ(bytes.size(), kSamples + 2 + 44 * count);
    for (int k = 0; k < count; ++k) {
        const char* sample = bytes.constData() + kSamples + 2 + 44 * k;
        for (int c = 0; c < 8; ++c) {
            const qint16 pv = qFromLittleEndian<qint16>(sample + 12 + 2 * c);
            const qint16 mv = qFromLittleEndian<qint16>(sample + 28 + 2 * c);
            if (c < 4) {
                EXPECT_NE(pv, 0) << "sample " << k << " CH" << c + 1 << ": the module's measured value";
            } else {
                EXPECT_EQ(pv, 0) << "sample " << k << " CH" << c + 1;
                EXPECT_EQ(mv, 0) << "sample " << k << " CH" << c + 1;
            }
        }
    }
}

// Station 1 monitored from the toolbar, CH1's set value typed into the PID dialog and
// downloaded: the module takes it, and the control page of the station shows it afterwards.
TEST_F(MonitorAgainstSim, ControlPageShowsTheSetValueOfAPidDownload)
{
    ASSERT_TRUE(Start("1:4"));
    QTemporaryDir dir;
    CVarnView view(link, nullptr, host);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CVarnConfigData* r = view.Model().Current();
    QTableWidget* control = view.Sheet()->GridPage(emPageControl)->Grid();
    constexpr int kSvRow = 1;
    const QString before = control->item(kSvRow, 1)->text();
    ASSERT_NE(before, "2000");

    const QString station = g_QelString(57706).arg(1);
    qelinput::ClickItem(view.Tree(), qelinput::Item(view.Tree(), {g_QelString(57712), station, g_QelString(57719)}));
    ASSERT_EQ(view.ShownPage(), emPageDiagram);
    prompt->Answer(IDOK);
    prompt->AnswerFile(dir.filePath(QStringLiteral("pid.cfgs")));
    qelinput::Click(view.findChild<QToolBar*>()->widgetForAction(view.Action(ID_VARN_START)));
    ASSERT_TRUE(testutil::WaitFor([&] { return r->samples.size() >= 1; }, 30000));

    // The dialog as the user fills it: the set value field selected and typed over, "Download".
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto& pid = static_cast<CMonitorPidDlg&>(d);
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            QLineEdit* sv = pid.Field(CMonitorPidModel::emFieldSv);
            QTest::mouseClick(sv, Qt::LeftButton);
            QTest::keyClick(sv, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(sv, QStringLiteral("2000"));
            QPushButton* download = testutil::ButtonNamed(&d, g_QelString(57896));
            EXPECT_TRUE(download);
            if (download)
                QTest::mouseClick(download, Qt::LeftButton);
            return d.result();
        });
        qelinput::Click(view.ChartPage()->findChild<QPushButton*>(QStringLiteral("downloadPid")));
    }
    auto* status = view.findChild<QLabel*>(QStringLiteral("status"));
    ASSERT_TRUE(testutil::WaitFor([&] { return status->text() == g_QelString(57725); }, 30000)) << status->text().toStdString();

    qelinput::ClickItem(view.Tree(), qelinput::Item(view.Tree(), {g_QelString(57711), station, g_QelString(57714)}));
    ASSERT_EQ(view.ShownPage(), emPageControl);
    EXPECT_EQ(control->item(kSvRow, 1)->text(), "2000");
    EXPECT_EQ(r->sv[0], 2000);
    qelinput::Click(view.findChild<QToolBar*>()->widgetForAction(view.Action(ID_VARN_STOP_ALL)));
}

// A monitored station whose module stops answering, or answers every request with an exception:
// the status line names the cause, the diagram greys its last values and says since when there
// is no answer; once the module answers again, monitoring goes on by itself and the diagram
// shows what the module holds now.
TEST_F(MonitorAgainstSim, AStationThatStopsAnsweringIsShownNotLiveAndMonitoredAgainWhenItAnswers)
{
    const struct {
        const char* fault;
        UINT infoText;
        QString status;
    } cases[] = {
        {"silent", 57906, g_QelString(57740).arg(1)},
        {"exception 2", 57907, g_QelString(57904).arg(1).arg(2)},
    };
    ASSERT_TRUE(Start("1:4"));
    QTemporaryDir dir;
    CVarnView view(link, nullptr, host);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CVarnConfigData* r = view.Model().Current();
    const QString station = g_QelString(57706).arg(1);
    qelinput::ClickItem(view.Tree(), qelinput::Item(view.Tree(), {g_QelString(57712), station, g_QelString(57719)}));
    prompt->Answer(IDOK);
    prompt->AnswerFile(dir.filePath(QStringLiteral("silent.cfgs")));
    qelinput::Click(view.findChild<QToolBar*>()->widgetForAction(view.Action(ID_VARN_START)));
    QTableWidget* grid = view.ChartPage()->Grid();
    auto* info = view.ChartPage()->findChild<QPlainTextEdit*>(QStringLiteral("errorInfo"));
    auto* status = view.findChild<QLabel*>(QStringLiteral("status"));
    const auto pv = [&] { return grid->item(CMonitorChartModel::emRowPv, 1) ? grid->item(CMonitorChartModel::emRowPv, 1)->text() : QString(); };
    const auto greyed = [&] {
        return grid->item(CMonitorChartModel::emRowPv, 1)->foreground().color() == grid->palette().color(QPalette::Disabled, QPalette::Text);
    };
    int value = 1855;
    ASSERT_TRUE(sim.CommandAndWait("qel pv 1 1 1855"));
    ASSERT_TRUE(testutil::WaitFor([&] { return pv() == "1855"; }, 30000)) << pv().toStdString();
    EXPECT_FALSE(greyed());
    EXPECT_EQ(info->toPlainText(), g_QelString(57694));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(sim.CommandAndWait(QByteArray("qel fault 1 ") + c.fault));
        value -= 100;
        ASSERT_TRUE(sim.CommandAndWait("qel pv 1 1 " + QByteArray::number(value)));
        // The Part's message and the end of monitoring; the values are shown as the last read.
        ASSERT_TRUE(testutil::WaitFor([&] { return !view.Model().IsMonitoring(); }, 30000));
        EXPECT_EQ(status->text(), c.status);
        EXPECT_TRUE(greyed());
        EXPECT_NE(pv(), QString::number(value));
        const QString since = QDateTime::fromMSecsSinceEpoch(r->lostAtMs).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        EXPECT_EQ(info->toPlainText(),
                  c.infoText == 57906 ? g_QelString(57906).arg(since) : g_QelString(57907).arg(2).arg(since));
        QTreeWidgetItem* item = qelinput::Item(view.Tree(), {g_QelString(57712), station});
        ASSERT_TRUE(item);
        EXPECT_EQ(item->toolTip(0), g_QelString(57908).arg(1));
        EXPECT_EQ(view.ShownPage(), emPageDiagram);
        if (c.infoText == 57906) {
            // A new start while the module is still silent: the status line starts afresh, and
            // the time since when there is no answer stays the first missed answer's.
            const qint64 first = r->lostAtMs;
            prompt->Answer(IDYES);  // keep the samples
            qelinput::Click(view.findChild<QToolBar*>()->widgetForAction(view.Action(ID_VARN_START)));
            EXPECT_EQ(status->text(), g_QelString(57733));
            ASSERT_TRUE(testutil::WaitFor([&] { return !view.Model().IsMonitoring(); }, 30000));
            EXPECT_EQ(status->text(), c.status);
            EXPECT_EQ(r->lostAtMs, first);
            EXPECT_EQ(info->toPlainText(), g_QelString(57906).arg(since));
        }

        // It answers again: monitored again without a click, the diagram live with its value.
        ASSERT_TRUE(sim.CommandAndWait("qel fault 1 clear"));
        ASSERT_TRUE(testutil::WaitFor([&] { return pv() == QString::number(value); }, 30000)) << pv().toStdString();
        EXPECT_TRUE(view.Model().IsMonitoring());
        EXPECT_FALSE(greyed());
        EXPECT_EQ(info->toPlainText(), g_QelString(57694));
        EXPECT_EQ(status->text(), g_QelString(57905).arg(1));
    }
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{57731, 57732})) << "no box while monitoring";
    qelinput::Click(view.findChild<QToolBar*>()->widgetForAction(view.Action(ID_VARN_STOP_ALL)));
}

TEST_F(MonitorAgainstSim, DiagramFollowsTheModuleAndStartsItsControl)
{
    ASSERT_TRUE(Start("1:4,2:8"));
    QTemporaryDir dir;
    {
        CVarnView view(link, nullptr, host);
        ASSERT_TRUE(view.Model().AddStation(8, 2));
        CVarnConfigData* r = view.Model().Current();
        view.SelectPage(emPageDiagram);
        CMonitorChartPage* page = view.ChartPage();
        QTableWidget* grid = page->Grid();
        view.Model().SetFilePath(dir.filePath(QStringLiteral("monitor.cfgs")));
        ASSERT_TRUE(view.Model().Command(ID_VARN_START));
        ASSERT_TRUE(testutil::WaitFor([&] { return r->samples.size() >= 2; }, 30000));
        EXPECT_EQ(grid->item(CMonitorChartModel::emRowControl, 6)->text(), g_QelString(57885));

        // CH6 gets the set value 1500 through the PID dialog.
        {
            CScopedModalRunner runner([](QDialog& d) {
                auto& pid = static_cast<CMonitorPidDlg&>(d);
                pid.Channel()->setCurrentIndex(5);
                emit pid.Channel()->activated(5);
                const char* values[] = {"1500", "30", "30", "240", "60"};
                for (int f = 0; f < CMonitorPidModel::emFields; ++f)
                    pid.Field(f)->setText(QString::fromLatin1(values[f]));
                pid.accept();
                return pid.result();
            });
            EXPECT_TRUE(page->Model().DownloadPid());
        }
        EXPECT_EQ(r->pidChannel, 5);
        EXPECT_EQ(prompts.mismatches, 0);

        // "1. Start" in row 8 of CH6: the module's control runs and its measured value rises.
        page->OpenCell(CMonitorChartModel::emRowControl, 6);
        prompt->Answer(IDOK);
        emit page->List()->activated(1);
        ASSERT_TRUE(testutil::WaitFor(
            [&] { return grid->item(CMonitorChartModel::emRowControl, 6)->text() == g_QelString(57886); }, 30000));
        ASSERT_TRUE(testutil::WaitFor([&] { return grid->item(CMonitorChartModel::emRowPv, 6)->text().toInt() > 100; }, 30000));
        EXPECT_EQ(grid->item(CMonitorChartModel::emRowSv, 6)->text(), "1500");
        EXPECT_EQ(grid->item(CMonitorChartModel::emRowControl, 5)->text(), g_QelString(57885));

        view.Model().Command(ID_VARN_STOP_ALL);
        EXPECT_FALSE(view.Model().IsMonitoring());
    }
}

}  // namespace
}  // namespace qel
