// Pulse outputs count whole pulses: a stepped output (the envelope table of PLS) gives exactly
// the pulses of its steps whatever the scans last, both on scans of odd lengths and in nxsim
// running on the real clock.
#include "cmpfixture.h"
#include "platform/testing/testutil.h"
#include "sim/exec/nxexec.h"
#include "sim/memory/nxmemory.h"
#include "sim/memory/nxmodel.h"
#include "sim/tests/linkvalues.h"
#include "sim/tests/nxsimprocess.h"
#include "simfixture.h"
#include <QTemporaryDir>
#include <cmath>
#include <vector>

// Named, not anonymous: the test program is built in batches of several sources.
namespace pulseoutput {

// The envelope of the dosing pump: 2000, 10000 and 5100 pulses, each step at its own frequency,
// written by the program's first scan at D100 (frequency and count, 32 bits each, per step);
// X0 starts the table on Y2.
struct Step {
    std::int32_t hz;
    std::int32_t pulses;
};
const std::vector<Step> kPumpEnvelope = {{7000, 2000}, {23000, 10000}, {11000, 5100}};

QString EnvelopeProgram(const std::vector<Step>& steps)
{
    QString p = QStringLiteral("LD SM2\n");
    for (std::size_t k = 0; k < steps.size(); ++k)
        p += QStringLiteral("DMOV K%1 D%2\nDMOV K%3 D%4\n")
                 .arg(steps[k].hz)
                 .arg(100 + 4 * k)
                 .arg(steps[k].pulses)
                 .arg(102 + 4 * k);
    return p + QStringLiteral("LD X0\nPLS 100 %1 Y2\nLD X0\nOUT M0\nEND").arg(steps.size());
}

// The executor of a compiled program on its own, so that every scan lasts what the test says.
struct TimedExec {
    const NxModel& model = *g_FindNxModel(QStringLiteral("NX46"));
    CNxMemory memory;
    std::unique_ptr<CNxExec> exec;
    NxScanInput in;
    explicit TimedExec(const QString& il)
    {
        QString why;
        const auto files = simcmp::Compile(il, QStringLiteral("NX46"), &why);
        EXPECT_FALSE(files.empty()) << why.toStdString();
        exec = std::make_unique<CNxExec>(model.code, &simcmp::ModelOf(QStringLiteral("NX46")).tables);
        EXPECT_TRUE(exec->Load(files, &why)) << why.toStdString();
        memory.Init(model);
        in.simTime = true;
        in.firstScan = true;
        exec->Start(memory, in);
    }
    // One scan of us microseconds; true when it ended with the run error expected (none by default).
    bool Scan(std::uint32_t us, int error = 0)
    {
        in.elapsedUs = us;
        in.runUs += us;
        // The status relays the controller keeps: SM0 on in RUN, SM2 in the first scan.
        memory.SetBit(CElemAddr::SM, nxspecial::kSmRunOn, true);
        memory.SetBit(CElemAddr::SM, nxspecial::kSmFirstOn, in.firstScan);
        NxScanResult out;
        exec->Scan(memory, in, out);
        in.firstScan = false;
        EXPECT_EQ(out.error, error) << "at step " << out.step;
        return out.error == error;
    }
    std::int64_t Sd32(int n) const
    {
        return std::int32_t(memory.GetWord(CElemAddr::SD, n) | std::uint32_t(memory.GetWord(CElemAddr::SD, n + 1)) << 16);
    }
};

// The pulses an ideal output of the steps has given after t seconds.
double IdealPulses(const std::vector<Step>& steps, double t)
{
    double out = 0;
    for (const Step& s : steps) {
        const double d = double(s.pulses) / s.hz;
        if (t < d)
            return out + t * s.hz;
        out += s.pulses;
        t -= d;
    }
    return out;
}

// Scans of odd and changing lengths (microseconds, repeated in turn), against envelopes whose
// step lengths are no whole number of scans: every scan the count is the whole pulses the time
// gave (within one), and the table ends with exactly its pulses, the done relay on and the
// output off.
TEST(PulseOutput, AnEnvelopeGivesExactlyItsPulsesOnScansOfAnyLength)
{
    const std::vector<std::vector<std::uint32_t>> scanTimes = {
        {10000}, {9999}, {10001, 9973}, {3333}, {7, 19999, 12345}, {1234, 17, 8765, 10007, 999},
    };
    const std::vector<std::vector<Step>> envelopes = {
        kPumpEnvelope,
        {{20000, 2000}, {50000, 10000}, {30000, 5100}},
        {{333, 100}, {7, 3}, {199999, 77777}, {1, 1}},
        {{1000, 0}, {3, 2}, {12345, 0}, {9999, 9999}},
    };
    for (const auto& envelope : envelopes) {
        std::int64_t total = 0;
        for (const Step& s : envelope)
            total += s.pulses;
        for (const auto& times : scanTimes) {
            SCOPED_TRACE(::testing::Message() << "table of " << total << " pulses, first scan " << times[0] << " us");
            TimedExec x(EnvelopeProgram(envelope));
            ASSERT_TRUE(x.Scan(times[0]));
            x.memory.SetBit(CElemAddr::X, 0, true);
            double t = 0;
            for (std::size_t k = 0; k < 1000000 && !x.memory.GetBit(CElemAddr::SM, 302); ++k) {
                const std::uint32_t us = times[k % times.size()];
                ASSERT_TRUE(x.Scan(us));
                // The table starts in the scan that sees X0 and runs for that scan's time.
                t += us / 1e6;
                const std::int64_t count = x.Sd32(444);
                const double ideal = IdealPulses(envelope, t);
                ASSERT_LE(double(count), ideal + 1e-6) << "after " << t << " s";
                ASSERT_GE(double(count), ideal - 1 - 1e-6) << "after " << t << " s";
            }
            EXPECT_TRUE(x.memory.GetBit(CElemAddr::SM, 302));
            EXPECT_EQ(x.Sd32(444), total);
            EXPECT_EQ(x.Sd32(464), total) << "the channel's position";
            EXPECT_FALSE(x.memory.GetBit(CElemAddr::SM, 312)) << "busy";
            EXPECT_FALSE(x.memory.GetBit(CElemAddr::Y, 2));
            EXPECT_EQ(x.Sd32(500), 0) << "the output frequency once done";
        }
    }
}

// The envelope is read when its rung comes on: while the rung is off its table may be empty or
// anything (a program fills it later); filled by then, it runs to its done relay; a table that
// is wrong when the rung comes on is run error 111.
TEST(PulseOutput, TheEnvelopeIsReadWhenItsRungComesOn)
{
    const QString fill = QStringLiteral("LD X1\nDMOV K1000 D100\nDMOV K50 D102\nDMOV K500 D104\nDMOV K20 D106\n");
    TimedExec x(fill + QStringLiteral("LD X0\nPLS 100 2 Y2\nLD X3\nPLS 200 0 Y3\nEND"));
    for (int k = 0; k < 5; ++k)
        ASSERT_TRUE(x.Scan(10000)) << "scan " << k << " with the rung off and the table empty";
    x.memory.SetBit(CElemAddr::X, 1, true);
    ASSERT_TRUE(x.Scan(10000));
    x.memory.SetBit(CElemAddr::X, 0, true);
    for (int k = 0; k < 100 && !x.memory.GetBit(CElemAddr::SM, 302); ++k)
        ASSERT_TRUE(x.Scan(10000));
    EXPECT_TRUE(x.memory.GetBit(CElemAddr::SM, 302));
    EXPECT_EQ(x.Sd32(444), 70);
    // Off again, the table emptied: no fault until the rung comes on with it.
    x.memory.SetBit(CElemAddr::X, 0, false);
    x.memory.SetBit(CElemAddr::X, 1, false);
    ASSERT_TRUE(x.Scan(10000));
    for (int w = 100; w < 108; ++w)
        x.memory.SetWord(CElemAddr::D, w, 0);
    ASSERT_TRUE(x.Scan(10000));
    x.memory.SetBit(CElemAddr::X, 3, true);
    EXPECT_TRUE(x.Scan(10000, 111)) << "a step count of 0 at the rising edge";
}

// The pump's envelope downloaded into nxsim on the real clock (no simulated time) and started
// three times over the link: each run ends with the done relay on and exactly the table's 17100
// pulses more in SD444.
TEST(PulseOutput, TheEnvelopeCountsExactlyOnTheRealClock)
{
    CNxSimProcess sim;
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX46"));
    QString why;
    const auto files = simcmp::Compile(EnvelopeProgram(kPumpEnvelope), QStringLiteral("NX46"), &why);
    ASSERT_FALSE(files.empty()) << why.toStdString();
    QTemporaryDir dir;
    const QString ucd = WriteFile(dir, QStringLiteral("PLCAPP.UCD"), files.at(QStringLiteral("PLCAPP.UCD")));
    ASSERT_EQ(CCommunicater::Download(ucd, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(simlink::WriteBit("X0", true));
        // This run has begun (the count grew, and the done relay went off in that scan) and ended.
        ASSERT_TRUE(testutil::WaitFor([run] {
            return simlink::WatchValue("SD444", emGCMDataDInt).toInt() > 17100 * (run - 1) &&
                   simlink::WatchValue("SM302", emGCMDataBool) == QLatin1String("ON");
        }));
        EXPECT_EQ(simlink::WatchValue("SD444", emGCMDataDInt), QString::number(17100 * run));
        EXPECT_EQ(simlink::WatchValue("Y2", emGCMDataBool), QStringLiteral("OFF"));
        // X0 off, seen by the program, before the next start.
        ASSERT_TRUE(simlink::WriteBit("X0", false));
        ASSERT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("M0", emGCMDataBool) == QLatin1String("OFF"); }));
    }
    CCommunicater::Destroy();
}

}  // namespace pulseoutput
