// Program flow, timers and counters in simulated time, run errors, retention, interrupts and
// the simulated hardware.
#include "execfixture.h"
#include <QTemporaryDir>

namespace {
// Runs `scans` scans with the settings applied before each.
void Step(Sim& sim, const QString& set, int scans)
{
    for (int k = 0; k < scans; ++k) {
        // Writing the settings before every scan means each scan starts from the same inputs,
        // whatever the scan before left in those elements. Once a run error has stopped the
        // controller, Scans does nothing, but the settings are still written.
        sim.Set(set);
        sim.Scans(1);
    }
}
}

TEST(ExecFlowTest, JumpsLoopsCallsMasterControlAndSteps)
{
    {
        // With X0 on, the jump skips MOV K1 D0, so D0 keeps its 0, while the code after the label
        // still runs and sets D1.
        Sim sim("LD X0\nCJ K1\nMOV K1 D0\nLBL K1\nLD SM0\nMOV K2 D1\nEND");
        sim.ctl->StartRun();
        Step(sim, "X0=1", 1);
        EXPECT_EQ(sim.Get("D0"), "0");
        EXPECT_EQ(sim.Get("D1"), "2");
    }
    {
        // Both loops finish within one scan: 10 outer passes of 3 inner ones increment D0 30
        // times.
        Sim sim("FOR K10\nFOR K3\nLD SM0\nINC D0\nNEXT\nNEXT\nEND");
        sim.ctl->StartRun();
        sim.Scans(1);
        EXPECT_EQ(sim.Get("D0"), "30");
    }
    {
        // Parameters in, result out, a local word of the frame.
        Sim sim("LD SM0\nCALL \"ADDONE\" D0 D1\nEND\n"
                "PROGRAM SUB 0 ADDONE a:IN:INT b:OUT:INT t:TEMP:INT\nLD SM0\nADD #a K1 #t\nMOV #t #b\nSRET");
        sim.ctl->StartRun();
        // The value is written after StartRun, because going to RUN zeroes what is not retained.
        // The call then computes 41 + 1 in #t and passes it out through #b to D1.
        sim.Set("D0=41");
        sim.Scans(1);
        EXPECT_EQ(sim.Get("D1"), "42");
        EXPECT_EQ(sim.ctl->RunError(), 0);
    }
    {
        Sim sim("LD X0\nMC K0 M100\nLD SM0\nOUT Y0\nTMR T0 K1\nMCR K0\nLD SM0\nOUT Y1\nEND");
        sim.ctl->StartRun();
        // With the MC condition off, the instructions up to MCR K0 act as if their own condition
        // were off, although LD SM0 is true there. Y1 comes after MCR and is on regardless.
        Step(sim, "X0=0", 2);
        EXPECT_EQ(sim.Get("Y0"), "0");
        EXPECT_EQ(sim.Get("M100"), "0");
        EXPECT_EQ(sim.Get("Y1"), "1");
        Step(sim, "X0=1", 1);
        EXPECT_EQ(sim.Get("Y0"), "1");
    }
    {
        // A step moves on; its coil drops in the scan after.
        Sim sim("LD SM2\nSET S0\nSTL S0\nOUT Y0\nLD X0\nSET S1\nSTL S1\nOUT Y1\nRET\nEND");
        sim.ctl->StartRun();
        Step(sim, "X0=0", 2);
        // The values are joined as text: S0 = 1, Y0 = 1, Y1 = 0. After X0 comes on, two scans are
        // needed, one to move to S1 and one for Y0 to drop.
        EXPECT_EQ(sim.Get("S0") + sim.Get("Y0") + sim.Get("Y1"), "110");
        Step(sim, "X0=1", 2);
        EXPECT_EQ(sim.Get("S0") + sim.Get("S1") + sim.Get("Y0") + sim.Get("Y1"), "0101");
    }
}

TEST(ExecFlowTest, RunErrorsStopTheProgramWithTheirCodeAndStep)
{
    // A step of -1 leaves the step unchecked. The watchdog case asks for 30000 x 30000 = 900
    // million passes in one scan. The local variable case has a frame of two words, and a DMOV to
    // #d1 needs words 1 and 2, the second of which lies outside. In the call depth case every
    // subroutine calls the next, so none returns before the limit is met.
    const struct {
        const char* name;
        const char* program;
        int error;
        int step;
    } cases[] = {
        {"division by zero", "LD SM0\nMOV K1 D0\nDIV D0 D1 D2\nEND", 103, 5},
        {"index beyond the range", "LD SM0\nMOV K9000 Z0\nMOV K1 D0Z0\nEND", 107, 5},
        {"loops nested too deep", "FOR K2\nFOR K2\nFOR K2\nFOR K2\nFOR K2\nFOR K2\nNEXT\nNEXT\nNEXT\nNEXT\nNEXT\nNEXT\nEND", 105, 10},
        {"a jump into a loop body", "LD SM0\nCJ K1\nFOR K2\nLBL K1\nNEXT\nEND", 105, 8},
        {"no END", "LD SM0\nOUT Y0", 101, 2},
        {"a local variable beyond its frame", "LD SM0\nCALL \"S0\"\nEND\nPROGRAM SUB 0 S0 words=2\nLD SM0\nDMOV K70000 #d1\nSRET", 102, 2},
        {"watchdog", "FOR K30000\nFOR K30000\nNEXT\nNEXT\nEND", 10, -1},
        {"call depth",
         "LD SM0\nCALL \"S0\"\nEND\nPROGRAM SUB 0 S0\nLD SM0\nCALL \"S1\"\nSRET\nPROGRAM SUB 1 S1\nLD SM0\nCALL \"S2\"\nSRET\n"
         "PROGRAM SUB 2 S2\nLD SM0\nCALL \"S3\"\nSRET\nPROGRAM SUB 3 S3\nLD SM0\nCALL \"S4\"\nSRET\nPROGRAM SUB 4 S4\nLD SM0\n"
         "CALL \"S5\"\nSRET\nPROGRAM SUB 5 S5\nLD SM0\nCALL \"S6\"\nSRET\nPROGRAM SUB 6 S6\nLD SM0\nINC D0\nSRET",
         104, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Code the compiler would refuse to write: the controller meets it in foreign files.
        Sim sim(QString::fromLatin1(c.program), {}, Build::Assembled);
        sim.ctl->StartRun();
        // Three scans are only an upper limit, since Scans stops ticking as soon as the error
        // takes the controller out of RUN.
        sim.Scans(3);
        EXPECT_EQ(sim.ctl->RunError(), c.error);
        if (c.step >= 0) {
            EXPECT_EQ(sim.ctl->RunErrorStep(), c.step);
        }
        EXPECT_FALSE(sim.ctl->IsRunning());
        // The program and a connected tool see the error through elements, so the flag SM12 and
        // the code in SD3 and SD20 must agree with RunError.
        EXPECT_EQ(sim.Get("SM12"), "1");
        EXPECT_EQ(sim.Get("SD3"), QString::number(c.error));
        EXPECT_EQ(sim.Get("SD20"), QString::number(c.error));
    }
}

TEST(ExecFlowTest, TimersCountInSimulatedTime)
{
    // The elapsed time is (scans - 1) x 10 ms. So 100 scans give 990 ms, which is 9 full ticks of
    // 100 ms, and scan 101 gives the tenth. A 1 ms timer advances by 10 a scan, so T246 goes from
    // 20 to 30 and passes its preset of 25 without ever holding it.
    const struct {
        const char* name;
        const char* program;
        int scans;
        const char* expect;
    } cases[] = {
        // Scans of 10 ms; a timer starts counting at its first scan.
        {"100 ms timer, not yet", "LD X0\nTMR T0 K10", 100, "T0=9,T0:BOOL=0"},
        {"100 ms timer", "LD X0\nTMR T0 K10", 101, "T0=10,T0:BOOL=1"},
        {"10 ms timer", "LD X0\nTMR T200 K10", 11, "T200=10,T200:BOOL=1"},
        {"1 ms timer", "LD X0\nTMR T246 K25", 4, "T246=30,T246:BOOL=1"},
        {"preset from a register", "LD X0\nTMR T1 D0", 51, "T1=5,T1:BOOL=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim sim(QString::fromLatin1(c.program) + QStringLiteral("\nEND"));
        sim.ctl->StartRun();
        sim.Set("X0=1,D0=5");
        sim.Scans(c.scans);
        // Each expectation is an element and its value around the equals sign; a name with :BOOL
        // reads the timer's contact instead of its count.
        for (const QString& e : QString::fromLatin1(c.expect).split(QLatin1Char(',')))
            EXPECT_EQ(sim.Get(e.section('=', 0, 0)), e.section('=', 1)) << e.toStdString();
    }
    // Off: a plain timer restarts, a retentive one (T5 in the system block's T range) keeps
    // its value until reset.
    Sim sim("LD X0\nTMR T4 K10\nLD X0\nTMR T5 K10\nLD X1\nRST T5\nEND", {{QStringLiteral("PLCAPP.SSC"), SysBlock({{3, 5, 1}})}});
    sim.ctl->StartRun();
    // 31 scans are 300 ms of counting, so both timers stand at 3 when X0 goes off.
    Step(sim, "X0=1", 31);
    Step(sim, "X0=0", 5);
    EXPECT_EQ(sim.Get("T4"), "0");
    EXPECT_EQ(sim.Get("T5"), "3");
    // The first scan after X0 returns only starts the timing again, so 71 scans add 700 ms: 3 + 7
    // reaches the preset of 10. Without the retained 3 the contact would still be off.
    Step(sim, "X0=1", 71);
    EXPECT_EQ(sim.Get("T5:BOOL"), "1");
    // RST T5 stands after TMR T5 in the program, so within the scan the reset has the last word.
    Step(sim, "X1=1", 1);
    EXPECT_EQ(sim.Get("T5"), "0");
}

TEST(ExecFlowTest, CountersCountEdgesUpAndDownAndSimulatedPulses)
{
    Sim sim("LD X0\nCNT C0 K3\nLD X0\nDCNT C200 K-2\nLD X1\nRST C0\nLD SM0\nHCNT C236 K100\nEND");
    sim.ctl->StartRun();
    // A counter counts rising edges, so each pass needs one scan with X0 on and one with it off.
    // Four passes give four edges: C0 stops at 3, while C200 goes on to 4, past its preset of -2.
    for (int k = 0; k < 4; ++k) {
        Step(sim, "X0=1", 1);
        Step(sim, "X0=0", 1);
    }
    EXPECT_EQ(sim.Get("C0"), "3");  // stops at its preset
    EXPECT_EQ(sim.Get("C0:BOOL"), "1");
    EXPECT_EQ(sim.Get("C200"), "4");
    // Down while SM200 is on.
    sim.Set("SM200=1");
    // Six edges counted downwards take C200 from 4 to -2, which is exactly its preset.
    for (int k = 0; k < 6; ++k) {
        Step(sim, "X0=1,SM200=1", 1);
        Step(sim, "X0=0,SM200=1", 1);
    }
    EXPECT_EQ(sim.Get("C200"), "-2");
    EXPECT_EQ(sim.Get("C200:BOOL"), "1");
    Step(sim, "X1=1", 1);
    EXPECT_EQ(sim.Get("C0"), "0");

    // 1000 pulses a second on X0: 10 per scan once counting.
    Sim hsc("LD SM0\nHCNT C236 K100\nEND");
    hsc.ctl->StartRun();
    // The first scan only starts the counting, so 10 scans give 9 x 10 = 90 pulses and the
    // eleventh reaches the preset of 100.
    Step(hsc, "SD420=1000", 10);
    EXPECT_EQ(hsc.Get("C236"), "90");
    EXPECT_EQ(hsc.Get("C236:BOOL"), "0");
    Step(hsc, "SD420=1000", 1);
    EXPECT_EQ(hsc.Get("C236:BOOL"), "1");
    EXPECT_EQ(hsc.Get("SD400"), "100");
}

// A program changed in RUN takes over the edges and timers of the instructions that stayed as
// they were: the counter does not count its input's edge again, the timer goes on; a changed
// instruction starts afresh.
TEST(ExecFlowTest, AChangeInRunKeepsWhatUnchangedInstructionsHold)
{
    const QString before = QStringLiteral("LD X0\nCNT C0 K5\nLD X0\nTMR T0 K100\nLD X0\nCNT C1 K5\nEND");
    Sim sim(before);
    sim.ctl->StartRun();
    // X0 stays on for all 20 scans, so each counter sees a single edge and the timer has 190 ms,
    // one full tick.
    Step(sim, "X0=1", 20);
    ASSERT_EQ(sim.Get("C0"), "1");
    ASSERT_EQ(sim.Get("T0"), "1");
    QString why;
    // The inserted LD and MOV push every later instruction to a new step, so held state has to be
    // matched by instruction and not by position.
    std::map<QString, QByteArray> files = simcmp::Compile(
        QStringLiteral("LD SM0\nMOV K7 D1\nLD X0\nCNT C0 K5\nLD X0\nTMR T0 K100\nLD X0\nCNT C1 K6\nEND"), "NX40", &why);
    ASSERT_FALSE(files.empty()) << why.toStdString();
    // The files are stored without StopRun, so the next scan already runs the new program. X0 is
    // still on: C0 remembers that and stays at 1, while the changed C1 takes it for a new edge and
    // goes to 2. T0 reaches 390 ms, so 3; a restarted timer would show 1.
    sim.ctl->StoreFiles(files);
    Step(sim, "X0=1", 20);
    EXPECT_EQ(sim.Get("D1"), "7");
    EXPECT_EQ(sim.Get("C0"), "1");
    EXPECT_EQ(sim.Get("C1"), "2") << "its preset changed: a new instruction";
    EXPECT_EQ(sim.Get("T0"), "3");
    EXPECT_EQ(sim.ctl->RunError(), 0);
}

TEST(ExecFlowTest, RetainedRangesSurviveStopRunAndRestartsWithState)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("nx.state"));
    const QString program = QStringLiteral("LD SM0\nMOV K11 D10\nMOV K22 D20\nSET M10\nSET M20\nEND");
    // D10-D14 and M10 retained.
    const std::map<QString, QByteArray> ssc = {{QStringLiteral("PLCAPP.SSC"), SysBlock({{4, 10, 5}, {0, 10, 1}})}};
    {
        Sim sim(program, ssc);
        QString why;
        ASSERT_TRUE(sim.ctl->SetStateFile(state, &why)) << why.toStdString();
        sim.ctl->StartRun();
        sim.Scans(1);
        sim.ctl->StopRun();
        sim.ctl->StartRun();  // what is not retained starts from 0
        // No scan has run since the second StartRun, so the program cannot have written the values
        // again. The text reads D10 = 11, D20 = 0, M10 = 1, M20 = 0.
        EXPECT_EQ(sim.Get("D10") + sim.Get("D20") + sim.Get("M10") + sim.Get("M20"), "11010");
        ASSERT_TRUE(sim.ctl->SaveState());
    }
    Sim again(program, ssc);
    QString why;
    ASSERT_TRUE(again.ctl->SetStateFile(state, &why)) << why.toStdString();
    // These reads come before StartRun, so the values can only have come from the state file.
    EXPECT_EQ(again.Get("D10"), "11");
    EXPECT_EQ(again.Get("M10"), "1");
    again.ctl->StartRun();
    EXPECT_EQ(again.Get("D10") + again.Get("D20") + again.Get("M10") + again.Get("M20"), "11010");
}

TEST(ExecFlowTest, InterruptsRunOnInputEdgesAndTimers)
{
    Sim sim("EI\nEND\nPROGRAM INT 0\nLD SM0\nINC D0\nIRET\nPROGRAM INT 8\nLD SM0\nINC D1\nIRET\nPROGRAM INT 16\nLD SM0\nINC D2\nIRET");
    sim.ctl->StartRun();
    sim.Set("SD60=50");
    // X0 goes 0, 1, 0, 1, one scan each: two rising edges run INT 0 and the one falling edge runs
    // INT 8.
    Step(sim, "X0=0", 1);
    Step(sim, "X0=1", 1);
    Step(sim, "X0=0", 1);
    Step(sim, "X0=1", 1);
    EXPECT_EQ(sim.Get("D0"), "2");
    EXPECT_EQ(sim.Get("D1"), "1");
    // With the four scans above this makes 100 scans, or 1000 ms, in which a period of 50 ms from
    // SD60 fits 20 times.
    Step(sim, "X0=1", 96);
    EXPECT_EQ(sim.Get("D2"), "20");  // every 50 ms in one second

    // The period counts from RUN: with 10 ms scans the first run comes at the fifth scan.
    Sim timed("EI\nEND\nPROGRAM INT 16\nLD SM0\nINC D2\nIRET");
    // Here the period is written before StartRun, unlike above, and has to hold through the change
    // to RUN.
    timed.Set("SD60=50");
    timed.ctl->StartRun();
    timed.Scans(4);
    EXPECT_EQ(timed.Get("D2"), "0");
    timed.Scans(1);
    EXPECT_EQ(timed.Get("D2"), "1");
    timed.Scans(5);
    EXPECT_EQ(timed.Get("D2"), "2");
}

TEST(ExecFlowTest, HardwareInstructionsHaveSimulatedEffects)
{
    // 100 pulses at 1 kHz: busy for 0.1 s, then done with the count and the axis position.
    Sim sim("LD X0\nPLSY K1000 K100 Y0\nLD X1\nDRVI K-50 K1000 Y1 Y5\nLD SM0\nTO H0203 D0 K2\nFROM H0203 D10 K2\n"
            "LD X2\nMODRW K1 K1 K3 D20 K2\nEND");
    sim.ctl->StartRun();
    sim.Set("D0=5,D1=6");
    // Five scans are 50 ms, half of the 100 pulses, so Y0 is still busy. The ten scans that follow
    // are more than enough for the rest.
    Step(sim, "X0=1,X1=1,X2=1", 5);
    EXPECT_EQ(sim.Get("SM310"), "1");
    EXPECT_EQ(sim.Get("SM300"), "0");
    Step(sim, "X0=1,X1=1,X2=1", 10);
    EXPECT_EQ(sim.Get("SM300"), "1");
    EXPECT_EQ(sim.Get("SD440:DINT"), "100");
    // The relative move of -50 leaves the position of Y1 negative and switches its direction
    // output Y5 on. D10 and D11 show that FROM reads back what TO wrote to the same module.
    EXPECT_EQ(sim.Get("SD462:DINT"), "-50");
    EXPECT_EQ(sim.Get("Y5"), "1");
    EXPECT_EQ(sim.Get("D10") + "," + sim.Get("D11"), "5,6");
    EXPECT_EQ(sim.Get("SM321") + sim.Get("SM331") + sim.Get("SD321"), "113");
}

namespace {
// A data block of lines {area (ucode kind), first register, word count}.
QByteArray DataBlock(std::initializer_list<std::array<std::uint32_t, 3>> lines)
{
    CDataBlockImage db;
    db.m_nModel = 80;
    for (const auto& l : lines) {
        tagUDataBlock b;
        b.area = static_cast<std::uint8_t>(l[0]);
        b.first = l[1];
        // Every word is 7 and not 0, so that a block written in spite of being refused would show
        // in the D registers.
        b.words = QVector<std::uint16_t>(static_cast<qsizetype>(l[2]), 7);
        b.realStart = QVector<bool>(static_cast<qsizetype>(l[2]), false);
        b.valueCount = static_cast<std::uint16_t>(l[2]);
        db.m_blocks << b;
    }
    return db.Encode();
}
}  // namespace

TEST(ExecFlowTest, DamagedOrForeignFilesAreRefusedWithARunError)
{
    const QByteArray good = ilasm::Assemble(QStringLiteral("LD X0\nOUT Y0\nEND"), 80);
    // Cases about another file carry good code, so the fault can only come from that file. Two
    // words from 7999 would need D8000, one past the last register. In the overlap case the area 8
    // lines cover 10 to 14 and 14 to 16 and share register 14, with a line of another area between
    // them.
    const struct {
        const char* name;
        std::map<QString, QByteArray> files;
        int fault;
    } cases[] = {
        {"damaged code", {{QStringLiteral("PLCAPP.UCD"), good.left(good.size() - 3)}}, 6},
        {"another model's code", {{QStringLiteral("PLCAPP.UCD"), ilasm::Assemble(QStringLiteral("END"), 50)}}, 13},
        {"damaged system block", {{QStringLiteral("PLCAPP.UCD"), good}, {QStringLiteral("PLCAPP.SSC"), QByteArray("NXSB")}}, 4},
        {"damaged data block", {{QStringLiteral("PLCAPP.UCD"), good}, {QStringLiteral("PLCAPP.DB"), QByteArray(40, 'x')}}, 5},
        {"data block beyond the D registers", {{QStringLiteral("PLCAPP.UCD"), good}, {QStringLiteral("PLCAPP.DB"), DataBlock({{8, 7999, 2}})}}, 5},
        {"data block lines that overlap",
         {{QStringLiteral("PLCAPP.UCD"), good}, {QStringLiteral("PLCAPP.DB"), DataBlock({{8, 10, 5}, {23, 12, 1}, {8, 14, 3}})}}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNxController ctl(*g_FindNxModel(QStringLiteral("NX40")));
        ctl.StoreFiles(c.files);
        EXPECT_FALSE(ctl.HasProgram());
        EXPECT_EQ(ctl.Memory().GetWord(CElemAddr::D, 10), 0);  // nothing of a refused block is written
        EXPECT_EQ(ctl.Memory().GetWord(CElemAddr::SD, 3), 0);  // until the next scan writes it
        // Tick is called directly because the controller never enters RUN here, and the fault code
        // must reach SD3 all the same.
        ctl.Tick();
        EXPECT_EQ(ctl.Memory().GetWord(CElemAddr::SD, 3), c.fault);
    }
}
