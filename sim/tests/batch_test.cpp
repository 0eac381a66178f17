// Programs run by nxsim's batch mode with simulated time: loops inside and across calls, jumps
// out of loops, index registers, scans that never end, and programs the controller refuses.
#include "cmpfixture.h"
#include "ilasm.h"
#include "simfixture.h"
#include <QTemporaryDir>
#include "platform/testing/testpaths.h"

namespace {
struct Batch {
    int exit = -1;
    QStringList lines;
};

// Writes the files into a folder and runs nxsim --load on it.
Batch RunFolder(const std::map<QString, QByteArray>& files, const QStringList& args, const QString& model = QStringLiteral("NX40"))
{
    QTemporaryDir dir;
    for (const auto& [name, bytes] : files)
        WriteFile(dir, name, bytes);
    QProcess p;
    p.start(g_TestBinDir() + QStringLiteral("/nxsim"), QStringList{"--model", model, "--load", dir.path(), "--sim-time"} + args);
    Batch b;
    // A ceiling for a hung run, not a measure: thirty thousand scans under a sanitizer on a busy
    // machine take well over a minute.
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return b;
    }
    b.exit = p.exitCode();
    b.lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return b;
}

std::map<QString, QByteArray> Compiled(const char* source, const QString& model = QStringLiteral("NX40"))
{
    QString why;
    auto files = simcmp::Compile(QString::fromLatin1(source), model, &why);
    EXPECT_FALSE(files.empty()) << why.toStdString();
    return files;
}

struct BatchCase {
    const char* name;
    const char* program;
    const char* scans;
    const char* print;
    QStringList expect;  // the printed lines; a run error adds its own line
    int exit;
};

const BatchCase kBatchCases[] = {
    {"a loop in a subroutine called from a loop: both loops run, the program goes on",
     "FOR K3\nLD SM0\nCALL SUB1\nLD SM0\nINC D0\nNEXT\nLD SM0\nMOV K7 D2\nEND\n"
     "PROGRAM SUB 0 SUB1\nFOR K4\nLD SM0\nINC D1\nNEXT\nSRET",
     "1", "D0,D1,D2", {"D0=3", "D1=12", "D2=7"}, 0},
    {"five loop levels over a call", "FOR K2\nFOR K2\nFOR K2\nLD SM0\nCALL \"SUB1\"\nNEXT\nNEXT\nNEXT\nEND\n"
     "PROGRAM SUB 0 SUB1\nFOR K2\nFOR K2\nLD SM0\nINC D0\nNEXT\nNEXT\nSRET",
     "1", "D0", {"D0=32"}, 0},
    {"six loop levels over a call", "FOR K2\nFOR K2\nFOR K2\nLD SM0\nCALL SUB1\nNEXT\nNEXT\nNEXT\nEND\n"
     "PROGRAM SUB 0 SUB1\nFOR K2\nFOR K2\nFOR K2\nLD SM0\nINC D0\nNEXT\nNEXT\nNEXT\nSRET",
     "1", "D0", {"D0=0", "run error 105 at step 4"}, 3},
    {"a return from inside a loop ends the callee's loop only",
     "FOR K3\nLD SM0\nCALL SUB1\nNEXT\nLD SM0\nMOV K1 D2\nEND\n"
     "PROGRAM SUB 0 SUB1\nFOR K5\nLD SM0\nINC D1\nSRET\nNEXT\nSRET",
     "2", "D1,D2", {"D1=6", "D2=1"}, 0},
    {"a jump out of a loop, ten times a scan", "LD SM0\nMOV K0 D0\nLBL K1\nFOR K5\nLD SM0\nINC D1\nLD SM0\nCJ K2\nNEXT\n"
     "LBL K2\nLD SM0\nINC D0\nLD< D0 K10\nCJ K1\nEND",
     "3", "D0,D1", {"D0=10", "D1=30"}, 0},
    {"a jump back inside the loop body keeps the loop", "FOR K3\nLBL K1\nLD SM0\nINC D0\nLD< D0 K2\nCJ K1\nNEXT\nEND",
     "1", "D0", {"D0=4"}, 0},
    {"index registers", "LD SM0\nMOV K5 Z0\nMOV K-3 V1\nMOV K9 D0Z0\nEND", "1", "Z0,V1,D5", {"Z0=5", "V1=-3", "D5=9"}, 0},
    {"counter presets at the limit", "LD X0\nCNT C0 K32767\nLD X0\nTMR T0 K0\nEND", "2", "C0,T0:BOOL", {"C0=0", "T0:BOOL=0"}, 0},
};

class NxSimBatchCase : public ::testing::TestWithParam<int> {};
}  // namespace

// Each program is a run of its own, so the runs go side by side.
TEST_P(NxSimBatchCase, LoopsCallsAndJumpsGiveTheirValues)
{
    const BatchCase& c = kBatchCases[GetParam()];
    SCOPED_TRACE(c.name);
    const Batch b = RunFolder(Compiled(c.program), {"--run", "--scans", c.scans, "--print", c.print});
    EXPECT_EQ(b.exit, c.exit);
    EXPECT_EQ(b.lines, c.expect);
}

INSTANTIATE_TEST_SUITE_P(NxSimBatch, NxSimBatchCase, ::testing::Range(0, int(std::size(kBatchCases))));

TEST(NxSimBatch, AScanThatNeverEndsStopsAtTheMaximumScanTime)
{
    const auto files = Compiled("LD SM0\nINC D0\nLBL K1\nLD SM0\nWDT\nCJ K1\nEND");
    const Batch b = RunFolder(files, {"--run", "--scans", "5", "--max-scan", "50", "--print", "D0"});
    EXPECT_EQ(b.exit, 3);
    EXPECT_EQ(b.lines, (QStringList{"D0=1", "run error 109 at step 9"}));
    EXPECT_EQ(RunFolder(files, {"--run", "--max-scan", "0"}).exit, 2);
}

// Programs that pass their checksum but that no controller may run: refused before anything of
// them runs, with the run error and the step of the first instruction at fault.
TEST(NxSimBatch, HostileProgramsAreRefusedWithTheirRunErrorAndStep)
{
    const struct {
        const char* name;
        const char* program;
        const char* line;
    } cases[] = {
        {"text read as a value", "LD SM0\nMOV \"A\" D0\nEND", "run error 101 at step 2"},
        {"counter instruction on a register", "LD SM0\nCNT D5000 K100\nEND", "run error 101 at step 2"},
        {"index register beyond Z7", "LD SM0\nMOV K1 D0Z8\nEND", "run error 107 at step 2"},
        {"16-bit counter on a 32-bit one", "LD SM0\nMOV K1 D0\nCNT C200 K2\nEND", "run error 102 at step 5"},
        {"operands missing", "LD SM0\nMOV K1\nEND", "run error 101 at step 2"},
        {"subroutine return in the main program", "LD SM0\nOUT Y0\nSRET\nEND", "run error 101 at step 4"},
        {"no instruction of the model", "LD SM0\nFROB D0\nEND", "run error 101 at step 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Batch b = RunFolder({{QStringLiteral("PLCAPP.UCD"), ilasm::Assemble(QString::fromLatin1(c.program), 80)}},
                                  {"--run", "--print", "D0"});
        EXPECT_EQ(b.exit, 2);
        ASSERT_EQ(b.lines.size(), 2) << b.lines.join('\n').toStdString();
        EXPECT_TRUE(b.lines[0].startsWith(QLatin1String("the program cannot run: "))) << b.lines[0].toStdString();
        EXPECT_EQ(b.lines[1], QString::fromLatin1(c.line));
    }
}

// Index registers start where --set puts them; an operand they take past the end of its area
// (the model's description: D0-D7999, W0-W32767 on NX60) stops the program with run error 107.
TEST(NxSimBatch, SetIndexRegistersAndOperandsTheyTakeOutOfTheirArea)
{
    const struct {
        const char* model;
        const char* program;
        const char* set;
        QStringList expect;
        int exit;
    } cases[] = {
        {"NX40", "LD SM0\nMOV D0Z1 D1\nEND", "Z1=5,D5=42,V3=-2", {"Z1=5", "V3=-2", "D1=42"}, 0},
        {"NX60", "LD SM0\nMOV W32767Z1 D0\nEND", "Z1=1", {"Z1=1", "V3=0", "D1=0", "run error 107 at step 2"}, 3},
        {"NX60", "LD SM0\nMOV W32766Z1 D1\nEND", "Z1=1,W32767=9", {"Z1=1", "V3=0", "D1=9"}, 0},
        {"NX60", "LD SM0\nMOV K5 D7999Z3\nEND", "Z3=1", {"Z1=0", "V3=0", "D1=0", "run error 107 at step 2"}, 3},
        {"NX60", "LD SM0\nDMOV K5 D7997Z3\nEND", "Z3=2", {"Z1=0", "V3=0", "D1=0", "run error 107 at step 2"}, 3},
        {"NX40", "LD SM0\nMOV K5 R32767Z2\nEND", "Z2=1", {"Z1=0", "V3=0", "D1=0", "run error 107 at step 2"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const Batch b = RunFolder(Compiled(c.program, QString::fromLatin1(c.model)), {"--run", "--scans", "1", "--set", c.set, "--print", "Z1,V3,D1"},
                                  QString::fromLatin1(c.model));
        EXPECT_EQ(b.exit, c.exit);
        EXPECT_EQ(b.lines, c.expect);
    }
    // An index register beyond Z7 or a value beyond 16 bits is refused.
    const auto files = Compiled("LD SM0\nOUT Y0\nEND");
    EXPECT_EQ(RunFolder(files, {"--run", "--set", "Z8=1"}).exit, 2);
    EXPECT_EQ(RunFolder(files, {"--run", "--set", "Z1=40000"}).exit, 2);
}

// With simulated time the clock runs on the scans: TRD after TWR reads the written time plus
// 10 ms a scan, the same on every run (30001 scans: 300 s).
TEST(NxSimBatch, TheClockFollowsSimulatedTime)
{
    const auto files = Compiled("LD SM2\nTWR D0\nLD SM0\nTRD D10\nEND");
    const QStringList args{"--run", "--scans", "30001", "--set", "D0=24,D1=5,D2=31,D3=23,D4=59,D5=58,D6=5", "--print", "D10,D11,D12,D13,D14,D15,D16"};
    const QStringList want{"D10=24", "D11=6", "D12=1", "D13=0", "D14=4", "D15=58", "D16=6"};
    EXPECT_EQ(RunFolder(files, args).lines, want);
    EXPECT_EQ(RunFolder(files, args).lines, want);
}
