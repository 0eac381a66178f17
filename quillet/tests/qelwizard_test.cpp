// The temperature-module wizard end to end: started from the Tools menu of the environment on a
// project whose model supports the modules, it works on the environment's link against nxsim
// started as a process with simulated modules in all three communication modes. It adds a
// station, downloads and uploads every station in each mode, monitors while the simulated
// measured values move, stops everything, and leaves no thread of its own behind.
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/resourcecenter.h"
#include "plugins/qel/core/qelcmd.h"
#include "plugins/qel/core/qelfiles.h"
#include "plugins/qel/core/qelstrings.h"
#include "plugins/qel/wizard/curvepage.h"
#include "plugins/qel/wizard/monview.h"
#include "plugins/qel/wizard/varnview.h"
#include "platform/testing/named.h"
#include "quillet/tests/projectfixture.h"
#include "resources/quillet_ids.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QThreadPool>
#include <QTreeWidget>

namespace {

using qel::CVarnConfigData;
using qel::QelMode;

int ProcessThreads()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Threads of this process by name: other threads come and go on their own time (a link closing
// after the previous test), so only a name tells the wizard's worker apart.
int ThreadsNamed(const char* name)
{
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(t + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++n;
    }
    return n;
}

// The station contents every mode downloads: valid on every page, different per channel and
// station so that a word in the wrong place shows. A station configures its own channels only.
void Configure(CVarnConfigData& r)
{
    for (int c = 0; c < r.nType; ++c) {
        r.inputType[c] = 3;
        r.sv[c] = std::int16_t(300 + 10 * c + 100 * r.nStation);
        r.filter[c] = std::int16_t(5 * c);
        r.pBand[c] = std::int16_t(40 + c);
        r.iTime[c] = std::int16_t(200 + c);
        r.alarmSv[0][c] = std::int16_t(900 + c);
        r.stepTemp[1][c] = std::int16_t(250 + c);
        r.stepTime[1][c] = std::int16_t(10 + c);
    }
    r.deadZone = std::int16_t(12 + r.nStation);
}

// What an upload must overwrite: the values of the station's own channels.
void Disturb(CVarnConfigData& r)
{
    for (int c = 0; c < r.nType; ++c) {
        r.sv[c] = 1;
        r.filter[c] = 0;
        r.pBand[c] = 1;
        r.alarmSv[0][c] = 0;
        r.stepTime[1][c] = 0;
    }
}

struct QelWizardAgainstSim : quillettest::SimProjectFixture {
    qel::CVarnView* view = nullptr;
    QList<std::pair<int, QString>> moduleAnswers;  // the "Add module" dialog: type index, station
    QStringList progressTitles;                      // the progress dialogs' group titles
    QelMode nextMode = QelMode::Modbus;            // the communication setup's choice
    QStringList progressFailures;

    void SetUp() override
    {
        language = 1033;
        SimProjectFixture::SetUp();
    }

    void StartSimAndProject()
    {
        const QStringList listening = sim.Start(
            {"--model", "NX46", "--tcp", "127.0.0.1:0", "--qel-modbus", "1:4,2:8", "--quon", "1:4,2:8", "--qel-nn", "1:4,2:8"},
            1);
        ASSERT_FALSE(listening.isEmpty());
        // The environment's own link, as its link settings make it.
        CResourceCenter* store = CResourceCenter::Instance();
        store->SetInt(QStringLiteral("PlcConnMode"), emInterfaceEthernet);
        store->SetInt(QStringLiteral("EPMIP"), 0x0100007F);  // 127.0.0.1
        store->SetInt(QStringLiteral("EPMPORT"), g_ListeningPort(listening.first()));
        frame->ApplyDisplayAndLinkSettings();
        ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX46")));
        frame->SetToolStarter(g_TestBinDir(), {});
    }

    // Every modal window of the wizard: the scenario runs in the wizard's own window.
    int Answer(QDialog& d, const std::function<void()>& scenario)
    {
        const QString name = d.objectName();
        if (name == QLatin1String("CVarnView")) {
            view = static_cast<qel::CVarnView*>(&d);
            scenario();
            d.reject();  // the window's close button
            view = nullptr;
            return int(QDialog::Rejected);
        }
        if (name == QLatin1String("CTipDialog"))
            return int(QDialog::Accepted);
        if (name == QLatin1String("CVARNModuleAdd")) {
            if (moduleAnswers.isEmpty())
                return int(QDialog::Rejected);
            const auto [type, station] = moduleAnswers.takeFirst();
            d.findChild<QComboBox*>(QStringLiteral("moduleType"))->setCurrentIndex(type);
            d.findChild<QComboBox*>(QStringLiteral("station"))->setCurrentText(station);
            d.accept();
            return d.result();
        }
        if (name == QLatin1String("CProgressDlg")) {
            // The transfer runs while the dialog is up; it ends the dialog itself.
            if (const QGroupBox* group = d.findChild<QGroupBox*>())
                progressTitles << group->title().trimmed();
            int result = -1;
            QObject::connect(&d, &QDialog::finished, &d, [&result](int r) { result = r; });
            if (!testutil::WaitFor([&] { return result >= 0; }, 90000)) {
                progressFailures << Model().Status();
                return int(QDialog::Rejected);
            }
            return result;
        }
        if (QLatin1String(d.metaObject()->className()) == QLatin1String("qel::CQelCommCheckDlg")) {
            const QList<QRadioButton*> modes = d.findChildren<QRadioButton*>();
            if (modes.size() != 3)
                return int(QDialog::Rejected);
            modes[int(nextMode)]->click();
            d.accept();
            return d.result();
        }
        ADD_FAILURE() << "unexpected window " << name.toStdString() << " " << d.metaObject()->className();
        return int(QDialog::Rejected);
    }

    qel::CVarnModel& Model() const { return view->Model(); }
    bool Command(UINT id) const
    {
        QAction* a = view->findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
        if (!a || !a->isEnabled())
            return false;
        a->trigger();
        return true;
    }
    // The sheet shows the records as they are now: the stations are chosen in the tree one after
    // the other (a station chosen again reloads its pages).
    void ReloadPages() const
    {
        QTreeWidget* tree = view->Tree();
        QTreeWidgetItem* config = tree->topLevelItem(0);
        for (int i = config->childCount() - 1; i >= 0; --i)
            tree->setCurrentItem(config->child(i));
        tree->setCurrentItem(config->child(0)->child(0));
    }
    QVector<QByteArray> Persistent() const
    {
        QVector<QByteArray> out;
        for (const auto& s : Model().Stations())
            out << s->PersistentBytes();
        return out;
    }
    // The latest monitor sample of a station shows the value at channel (1-8). Every view of
    // the monitored values (the diagram's cells, the curve's newest point) reads these samples,
    // so a check of one of them belongs here too.
    bool ShowsMeasuredValue(int station, int channel, int value) const
    {
        const CVarnConfigData* r = Station(station);
        return r && !r->samples.isEmpty() && r->samples.last().pv[channel - 1] == value;
    }
    const CVarnConfigData* Station(int number) const
    {
        for (const auto& s : Model().Stations())
            if (s->nStation == number)
                return s.get();
        return nullptr;
    }
    bool HoldValue(int station, int channel, int value)
    {
        return sim.CommandAndWait(QStringLiteral("qel pv %1 %2 %3").arg(station).arg(channel).arg(value).toLatin1());
    }

    // Download every station, disturb the records, upload them all and compare.
    void TransferInMode(QelMode mode)
    {
        SCOPED_TRACE(int(mode));
        ASSERT_EQ(Model().Mode(), mode);
        ASSERT_NE(Model().Cmd(), nullptr);
        const QVector<QByteArray> downloaded = Persistent();
        progressTitles.clear();
        ASSERT_TRUE(Command(qel::ID_VARN_DOWNLOAD_ALL));
        // The status names every station the command transferred.
        const auto allStations = [this] {
            QStringList names;
            for (const auto& s : Model().Stations())
                names << qel::g_QelString(57706).arg(s->nStation);
            return names.join(qel::g_QelString(57911));
        };
        EXPECT_EQ(Model().Status(), qel::g_QelString(57909).arg(allStations()));
        {
            const auto lock = Model().Cmd()->LockRecords();
            for (const auto& s : Model().Stations())
                Disturb(*s);
        }
        ASSERT_NE(Persistent(), downloaded);
        ASSERT_TRUE(Command(qel::ID_VARN_UPLOAD_ALL));
        EXPECT_EQ(Model().Status(), qel::g_QelString(57910).arg(allStations()));
        EXPECT_EQ(Persistent(), downloaded);
        EXPECT_TRUE(progressFailures.isEmpty()) << progressFailures.join(u'\n').toStdString();
        // Each progress names the station it transfers.
        QStringList titles;
        for (UINT id : {57783u, 57784u})
            for (const auto& r : Model().Stations())
                titles << qel::g_QelString(id).arg(r->nStation).trimmed();
        EXPECT_EQ(progressTitles, titles);
    }

    // Monitoring follows values held in the simulated modules, then Stop All ends it.
    void MonitorInMode(QelMode mode, int base)
    {
        SCOPED_TRACE(int(mode));
        const bool samplesBefore = !Model().Stations().front()->samples.isEmpty();
        if (Model().FilePath().isEmpty()) {
            (*prompt)->Answer(IDOK);  // 57731: save the stations first
            (*prompt)->AnswerFile(dir.filePath(QStringLiteral("stations.cfgs")));
        } else if (samplesBefore) {
            (*prompt)->Answer(IDNO);  // 57732: the old samples go
        }
        ASSERT_TRUE(Command(qel::ID_VARN_START));
        ASSERT_TRUE(Model().IsMonitoring());
        EXPECT_EQ(Model().Status(), qel::g_QelString(57733));
        for (const int value : {base, base + 37, base - 120}) {
            ASSERT_TRUE(HoldValue(1, 2, value));
            ASSERT_TRUE(HoldValue(2, 7, value + 5));
            EXPECT_TRUE(testutil::WaitFor([&] { return ShowsMeasuredValue(1, 2, value); }, 20000)) << value;
            EXPECT_TRUE(testutil::WaitFor([&] { return ShowsMeasuredValue(2, 7, value + 5); }, 20000)) << value + 5;
        }
        // The current station's pages show the same: the diagram's measured value and the curve
        // up to the newest sample.
        const CVarnConfigData* current = Model().Current();
        ASSERT_NE(current, nullptr);
        const int channel = current->nStation == 1 ? 2 : 7;
        const int shown = current->nStation == 1 ? base - 120 : base - 115;
        view->SelectPage(qel::emPageDiagram);
        EXPECT_TRUE(testutil::WaitFor(
            [&] {
                const QTableWidgetItem* pv = view->ChartPage()->Grid()->item(qel::CMonitorChartModel::emRowPv, channel);
                return pv && pv->text() == QString::number(shown);
            },
            20000));
        view->SelectPage(qel::emPageCurve);
        EXPECT_TRUE(testutil::WaitFor(
            [&] {
                const qel::CCurveModel& curve = view->CurvePage()->Model();
                return curve.Station() == current && curve.SampleCount() == int(current->samples.size()) &&
                       curve.SampleCount() > 0;
            },
            20000));

        const CVarnConfigData* one = Station(1);
        ASSERT_NE(one, nullptr);
        EXPECT_GE(one->samples.size(), 3);
        // A free channel is back with the control (here: at room temperature, 20.0 degrees).
        EXPECT_EQ(one->samples.last().pv[0], 200);

        ASSERT_TRUE(Command(qel::ID_VARN_STOP_ALL));
        EXPECT_FALSE(Model().IsMonitoring());
        for (const auto& s : Model().Stations())
            EXPECT_EQ(s->monitoring, 0);
        ASSERT_TRUE(testutil::WaitFor([&] { return Model().Cmd()->QueueLength() == 0; }, 30000));
        ASSERT_TRUE(sim.CommandAndWait("qel pv 1 2 free") && sim.CommandAndWait("qel pv 2 7 free"));
    }
};

}  // namespace

namespace {
// One mode a case, so the three go side by side: Modbus as the wizard starts, N:N through the
// communication setup, the extension modules through a stations file of their mode.
// The cases are numbered (0 Modbus, 1 N:N, 2 extension modules), so their names carry no spaces.
struct QelWizardInMode : QelWizardAgainstSim, ::testing::WithParamInterface<testutil::Named<QelMode>> {};
}  // namespace

TEST_P(QelWizardInMode, StationsTravelAndMonitoringFollowsTheModules)
{
    const QelMode mode = GetParam().value;
    ASSERT_NO_FATAL_FAILURE(StartSimAndProject());
    // The process as it is before the wizard runs (the link and the environment's own threads,
    // none of Qt's pool).
    QThreadPool::globalInstance()->waitForDone(30000);
    const int threadsBefore = ProcessThreads();

    const auto scenario = [&] {
        EXPECT_EQ(view->windowTitle(), qel::g_QelString(57745));
        EXPECT_EQ(ThreadsNamed(qel::CCmdBase::kWorkerThreadName), 1) << "the command object's worker runs";
        // The wizard starts with station 1 of 4 channels; station 2 has 8.
        moduleAnswers = {{1, QStringLiteral("2")}};
        ASSERT_TRUE(Command(qel::ID_VARN_ADD));
        ASSERT_EQ(Model().Stations().size(), 2u);
        EXPECT_EQ(Model().Stations()[0]->nType, 4);
        EXPECT_EQ(Model().Stations()[1]->nType, 8);
        EXPECT_EQ(Model().Stations()[1]->nStation, 2);
        for (const auto& s : Model().Stations())
            Configure(*s);
        ReloadPages();

        if (mode == QelMode::NN) {
            nextMode = QelMode::NN;
            ASSERT_TRUE(Command(qel::ID_VARN_SETUP));
            EXPECT_EQ(view->windowTitle(), qel::g_QelString(57744));
        } else if (mode == QelMode::Extension) {
            // The extension modules: their mode comes with a stations file of that mode.
            const QString quon = dir.filePath(QStringLiteral("quon.cfgs"));
            {
                QVector<const CVarnConfigData*> records;
                for (const auto& s : Model().Stations())
                    records << s.get();
                QSaveFile f(quon);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(qel::g_WriteStationsFile(QelMode::Extension, records));
                ASSERT_TRUE(f.commit());
            }
            (*prompt)->AnswerFile(quon);
            ASSERT_TRUE(Command(qel::ID_VARN_OPEN));
            EXPECT_EQ(view->windowTitle(), qel::g_QelString(57746));
        }
        ASSERT_NO_FATAL_FAILURE(TransferInMode(mode));
        ASSERT_NO_FATAL_FAILURE(MonitorInMode(mode, mode == QelMode::Modbus ? 456 : mode == QelMode::NN ? 612 : 733));
    };
    CScopedModalRunner runner([&](QDialog& d) { return Answer(d, scenario); });
    ASSERT_TRUE(frame->Router().Route(ID_TOOLS_QEL));
    EXPECT_TRUE(runner.Dialogs().contains(QStringLiteral("qel::CVarnView")));

    // Only the questions the scenario answered were asked.
    for (const CScriptedPrompt::Record& r : (*prompt)->Records())
        EXPECT_TRUE(r.isFile || r.id == 57731 || r.id == 57732) << r.id << " " << r.text.toStdString();
    // The wizard's workers ended with its window. Idle threads of Qt's own pool (image work while
    // painting) would stay for their 30 s of expiry; they are not the wizard's and end here.
    QThreadPool::globalInstance()->waitForDone(30000);
    EXPECT_EQ(ThreadsNamed(qel::CCmdBase::kWorkerThreadName), 0);
    EXPECT_TRUE(testutil::WaitFor([&] { return ProcessThreads() <= threadsBefore; }, 30000))
        << ProcessThreads() << " threads, " << threadsBefore << " before";
}

INSTANTIATE_TEST_SUITE_P(Modes, QelWizardInMode,
                         ::testing::Values(testutil::Named<QelMode>{"Modbus", QelMode::Modbus}, testutil::Named<QelMode>{"NN", QelMode::NN},
                                           testutil::Named<QelMode>{"Extension", QelMode::Extension}));
