// An SFC chart compiled into its step-ladder form and run by nxsim: the active steps follow the
// chart as its inputs say.
#include "cmpfixture.h"
#include "extlib/compiler/sfcconvert.h"
#include "extlib/compiler/tests/sfctestutil.h"
#include "platform/testing/testpaths.h"
#include "sim/tests/linkvalues.h"
#include "sim/tests/nxsimprocess.h"
#include "simfixture.h"
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The download files of the sample chart.
std::map<QString, QByteArray> SampleChartFiles()
{
    cmptest::Model& m = simcmp::ModelOf(QStringLiteral("NX40"));
    CSFCData chart;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The caller
    // therefore checks the returned map for being empty before it goes on.
    EXPECT_TRUE(sfctest::BuildSampleChart(m.tables, chart));
    tagCmpProgram p;
    p.name = QStringLiteral("MAIN");
    p.source = 2;
    QVector<tagCmpMessage> messages;
    // The converter writes the step-ladder instructions into p.lines, and p then enters the
    // project as its only program.
    EXPECT_TRUE(CSFCConverter(m.tables).ToIL(chart, p, p.lines, messages));
    tagCmpInput in;
    in.model = m.code;
    in.modelName = m.name;
    in.programs << p;
    tagCmpOutput out;
    CProjectCompiler(m.tables).CompileProject(in, out);
    std::map<QString, QByteArray> files;
    for (auto it = out.files.cbegin(); it != out.files.cend(); ++it)
        files[it.key()] = it.value();
    // The first compiler message explains an empty result; value(0) gives an empty message when
    // there is none, where an index would be out of range.
    EXPECT_FALSE(files.empty()) << out.messages.value(0).code.toStdString() << " " << out.messages.value(0).text.toStdString();
    return files;
}

QStringList RunChartBatch(const std::map<QString, QByteArray>& files, const QString& inputs, int scans)
{
    // Each run has its own directory and its own process, so no steps or inputs carry over from
    // one case to the next.
    QTemporaryDir dir;
    for (const auto& [name, bytes] : files)
        WriteFile(dir, name, bytes);
    QStringList args{"--model",    "NX40",
                     "--load",     dir.path(),
                     "--sim-time", "--run",
                     "--scans",    QString::number(scans),
                     "--print",    "S0,S20,S21,S22,S23,S24,Y1"};
    if (!inputs.isEmpty())
        args << "--set" << inputs;
    QProcess p;
    p.start(g_TestBinDir() + QStringLiteral("/nxsim"), args);
    // A run that does not finish gives an empty list. It cannot pass for a result, since each
    // expected list names at least one step.
    if (!p.waitForFinished(60000))
        return {};
    QStringList on;
    // Keeps the names of what is on: "S20=1" becomes "S20", and "S21=0" is dropped. The order is
    // that of the output, so the expected lists have to follow it.
    for (const QString& l : QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        if (l.endsWith(QLatin1String("=1")))
            on << l.chopped(2);
    return on;
}

}  // namespace

TEST(NxSimChart, StepsFollowTheChartInBatchMode)
{
    const auto files = SampleChartFiles();
    ASSERT_FALSE(files.empty());
    // The inputs hold for the whole run. The step timer of S21 is 1 s: 50 scans end while it still
    // runs, with Y1 on, and 150 scans get past it to S22 and S23, where Y1 is off again.
    const struct {
        const char* what;
        const char* inputs;
        int scans;
        QStringList active;
    } cases[] = {
        {"the initial step waits", "", 5, {"S0"}},
        {"X0 moves on to S20", "X0=1", 5, {"S20"}},
        {"X1 chooses the left branch; its timer runs", "X0=1,X1=1", 50, {"S21", "Y1"}},
        {"the timer starts both parallel steps", "X0=1,X1=1", 150, {"S22", "S23"}},
        {"X2 chooses the right branch", "X0=1,X2=1", 5, {"S24"}},
        {"X4 jumps back to S20", "X0=1,X2=1,X4=1", 5, {"S20"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunChartBatch(files, QString::fromLatin1(c.inputs), c.scans), c.active) << c.what;
}

namespace {
QStringList ActiveSteps()
{
    QStringList on;
    // Each step is asked for in a call of its own, so a list read during a step change may mix two
    // moments; callers repeat it in WaitFor until it matches. Y1 is not asked for, so S21 stands
    // alone here where the batch run also gives Y1.
    for (const char* s : {"S0", "S20", "S21", "S22", "S23", "S24"})
        if (simlink::WatchValue(s, emGCMDataBool) == QLatin1String("ON"))
            on << QString::fromLatin1(s);
    return on;
}
}  // namespace

// Downloaded over the link and RUN: inputs written over the link move the active steps as the
// chart says, and the batch mode gives the same steps for the same inputs.
TEST(NxSimChart, InputsWrittenOverTheLinkMoveTheActiveStep)
{
    const auto files = SampleChartFiles();
    ASSERT_FALSE(files.empty());
    CNxSimProcess sim;
    const QStringList lines = sim.Start({"--model", "NX40", "--tcp", "127.0.0.1:0"}, 1);
    ASSERT_EQ(lines.size(), 1);
    // The address starts at the third word of the line, and the port is what follows its last
    // colon.
    UseTcp(static_cast<quint16>(lines[0].section(u' ', 2).section(u':', -1).toUInt()));
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("PLCAPP.UCD"), files.at(QStringLiteral("PLCAPP.UCD")));
    ASSERT_EQ(CCommunicater::Download(path, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);

    // The moves build on each other, as a written input keeps its value: X0 stays on from the
    // second move to the end of the table. The first move writes an input that leaves the chart in
    // S0 and so checks the starting point.
    const struct {
        const char* input;
        bool on;
        QStringList active;
    } moves[] = {
        {"X9", false, {"S0"}}, {"X0", true, {"S20"}},  {"X2", true, {"S24"}},
        {"X4", true, {"S20"}}, {"X2", false, {"S20"}}, {"X1", true, {"S21"}},
    };
    for (const auto& m : moves) {
        ASSERT_TRUE(simlink::WriteBit(m.input, m.on));
        // The simulator scans on its own clock, so the effect of a write is waited for and not
        // expected at once.
        EXPECT_TRUE(testutil::WaitFor([&] { return ActiveSteps() == m.active; }))
            << m.input << " " << ActiveSteps().join(u' ').toStdString();
    }
    // The step's timer (1 s) starts both parallel steps.
    EXPECT_TRUE(testutil::WaitFor([] { return ActiveSteps() == QStringList{"S22", "S23"}; }, 30000));
    // X0 goes off before X3 ends the parallel steps. Left on, it would move the chart from S0
    // straight on to S20, and S0 would not stay the active step.
    ASSERT_TRUE(simlink::WriteBit("X0", false));
    ASSERT_TRUE(simlink::WriteBit("X3", true));
    EXPECT_TRUE(testutil::WaitFor([] { return ActiveSteps() == QStringList{"S0"}; })) << ActiveSteps().join(u' ').toStdString();
    // The link is closed first, while the simulator at its other end still runs.
    CCommunicater::Destroy();
    sim.Kill();

    // The same inputs in batch mode end in the same steps.
    EXPECT_EQ(RunChartBatch(files, QStringLiteral("X0=1,X2=1,X4=1"), 5), QStringList{"S20"});
    EXPECT_EQ(RunChartBatch(files, QStringLiteral("X0=1,X1=1"), 150), (QStringList{"S22", "S23"}));
}
