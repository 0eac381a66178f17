// The executor against docs/instructions.md, with the expected values worked out from what the
// document says: the element memory of each model and index registers at its end, the table
// instructions, the two-axis moves, the clock under simulated time and stepped pulse output.
#include "execfixture.h"
#include "extlib/compiler/cmpmodel.h"
#include "sim/memory/nxmodel.h"

// Named, not anonymous: the test program is built in batches of several sources.
namespace execrules {

// The last element of every area that takes an index register, per model, as
// docs/instructions.md lists the models' element memory.
struct AreaEnd {
    const char* letters;
    int last;  // element number (X and Y: the value of their octal name)
};
struct ModelEnds {
    const char* model;
    std::vector<AreaEnd> areas;
};
const std::vector<AreaEnd> kLarge = {{"X", 0777}, {"Y", 0777}, {"M", 10239}, {"S", 4095}, {"T", 511},
                                     {"C", 255},  {"D", 7999}, {"R", 32767}};
const std::vector<AreaEnd> kSmall = {{"X", 0177}, {"Y", 0177}, {"M", 2047}, {"S", 1023}, {"T", 255}, {"C", 255}, {"D", 7999}};
std::vector<ModelEnds> Models()
{
    std::vector<AreaEnd> nx60 = kLarge;
    nx60.push_back({"W", 32767});
    return {{"NX40", kLarge}, {"NX46", kLarge}, {"NX24", kSmall}, {"NX20", kSmall}, {"NX60", nx60}};
}

QString Elem(const QString& letters, int n)
{
    const bool octal = letters == QLatin1String("X") || letters == QLatin1String("Y");
    return letters + QString::number(n, octal ? 8 : 10);
}

// A controller runs the compiled files once for every set of index registers: RUN (which
// clears what the last run wrote, the system block retaining nothing), the index registers,
// values set, one scan.
struct IndexedRun {
    CNxController& ctl;
    IndexedRun(CNxController& c, const std::array<int, 8>& z, const QString& set) : ctl(c)
    {
        ctl.StopRun();
        EXPECT_EQ(ctl.StartRun(), 1);
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(ctl.SetIndexRegister(true, k, static_cast<std::int16_t>(z[static_cast<std::size_t>(k)])));
        for (const QString& item : set.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            tavrin::WireElem e;
            std::uint32_t raw = 0;
            QString why;
            EXPECT_TRUE(g_NxParseSetting(item, e, raw, &why) && ctl.Memory().Write(e, raw)) << item.toStdString();
        }
        ctl.Tick();
    }
    QString Get(const QString& elem)
    {
        tavrin::WireElem e;
        QString why;
        std::uint32_t raw = 0;
        if (!g_NxParseElement(elem, e, &why) || !ctl.Memory().Read(e, raw))
            return QStringLiteral("?");
        return g_NxFormatValue(e, raw);
    }
    // The value of the bit group of n bits from the element first.
    qint64 Group(const QString& letters, int first, int n)
    {
        qint64 v = 0;
        for (int i = 0; i < n; ++i)
            v |= qint64(Get(Elem(letters, first + i)) == QLatin1String("1")) << i;
        return v;
    }
};

enum class Access { Read, Write };
enum class Shape { Word16, Word32, Bit, Group16, Group32 };

struct Probe {
    Access access;
    Shape shape;
};

// What can be read and written through an index register in an area.
std::vector<Probe> ProbesOf(const QString& letters)
{
    const Access r = Access::Read, w = Access::Write;
    if (letters == QLatin1String("D") || letters == QLatin1String("R") || letters == QLatin1String("W"))
        return {{r, Shape::Word16}, {w, Shape::Word16}, {r, Shape::Word32}, {w, Shape::Word32}};
    if (letters == QLatin1String("T"))
        return {{r, Shape::Word16}, {w, Shape::Word16}};
    if (letters == QLatin1String("C"))  // C200 and above are 32-bit
        return {{r, Shape::Word32}, {w, Shape::Word32}};
    if (letters == QLatin1String("X"))
        return {{r, Shape::Bit}, {r, Shape::Group16}, {r, Shape::Group32}};
    return {{r, Shape::Bit}, {w, Shape::Bit}, {r, Shape::Group16}, {w, Shape::Group16}, {r, Shape::Group32}, {w, Shape::Group32}};
}

// Elements (or words) one access covers: its base stands that far before the last element, so
// that Z = 1 reaches the end exactly and Z = 2 leaves the area by one.
int Span(const QString& letters, Shape s)
{
    switch (s) {
    case Shape::Word32: return letters == QLatin1String("C") ? 1 : 2;
    case Shape::Group16: return 16;
    case Shape::Group32: return 32;
    default: return 1;
    }
}

// The instruction of index register j on the element base.
QString Line(const Probe& p, const QString& base, int j)
{
    const QString z = base + QStringLiteral("Z%1").arg(j);
    switch (p.shape) {
    case Shape::Word16:
        return p.access == Access::Read ? QStringLiteral("MOV %1 D%2").arg(z).arg(100 + j) : QStringLiteral("MOV K%1 %2").arg(j + 1).arg(z);
    case Shape::Word32:
        return p.access == Access::Read ? QStringLiteral("DMOV %1 D%2").arg(z).arg(100 + 2 * j)
                                        : QStringLiteral("DMOV K%1 %2").arg(70001 + j).arg(z);
    case Shape::Bit:
        return p.access == Access::Read ? QStringLiteral("LD %1\nOUT M%2").arg(z).arg(j) : QStringLiteral("LD SM0\nSET %1").arg(z);
    case Shape::Group16:
        return p.access == Access::Read ? QStringLiteral("MOV K4%1 D%2").arg(z).arg(100 + j) : QStringLiteral("MOV K%1 K4%2").arg(j + 1).arg(z);
    case Shape::Group32:
        return p.access == Access::Read ? QStringLiteral("DMOV K8%1 D%2").arg(z).arg(100 + 2 * j)
                                        : QStringLiteral("DMOV K%1 K8%2").arg(j + 1).arg(z);
    }
    return {};
}

// Checks a run in which the accesses of Z0 .. Z(past-1) reached the end and the one of Z<past>
// (past 8: none) went one beyond it.
void Check(IndexedRun& run, const Probe& p, const QString& letters, int last, int past)
{
    const int reached = std::min(past, 8);
    EXPECT_EQ(run.ctl.RunError(), past < 8 ? 107 : 0);
    const QString lastElem = Elem(letters, last);
    if (p.access == Access::Read) {
        // What the preset puts at the end, as each shape reads it.
        const QString want = p.shape == Shape::Word16 ? QStringLiteral("1234")
                             : p.shape == Shape::Word32 ? QStringLiteral("70000")
                             : p.shape == Shape::Bit ? QStringLiteral("1")
                             : p.shape == Shape::Group16 ? QStringLiteral("-32768")
                                                         : QStringLiteral("-2147483648");
        for (int j = 0; j < std::min(past + 1, 8); ++j) {
            const bool wide = p.shape == Shape::Word32 || p.shape == Shape::Group32;
            const QString into = p.shape == Shape::Bit ? QStringLiteral("M%1").arg(j)
                                 : wide ? QStringLiteral("D%1:DINT").arg(100 + 2 * j)
                                        : QStringLiteral("D%1").arg(100 + j);
            EXPECT_EQ(run.Get(into), j < reached ? want : QStringLiteral("0")) << "Z" << j;
        }
        return;
    }
    // Each access writes its own value: the end holds the last one that reached it.
    switch (p.shape) {
    case Shape::Word16: EXPECT_EQ(run.Get(lastElem), QString::number(reached)); break;
    case Shape::Word32: {
        const QString pair = letters == QLatin1String("C") ? lastElem : Elem(letters, last - 1) + QStringLiteral(":DINT");
        EXPECT_EQ(run.Get(pair), QString::number(reached ? 70000 + reached : 0));
        break;
    }
    case Shape::Bit: EXPECT_EQ(run.Get(lastElem), reached ? QStringLiteral("1") : QStringLiteral("0")); break;
    case Shape::Group16: EXPECT_EQ(run.Group(letters, last - 15, 16), reached); break;
    case Shape::Group32: EXPECT_EQ(run.Group(letters, last - 31, 32), reached); break;
    }
}

QString Preset(const Probe& p, const QString& letters, int last)
{
    if (p.access == Access::Write)
        return {};
    switch (p.shape) {
    case Shape::Word16: return Elem(letters, last) + QStringLiteral("=1234");
    case Shape::Word32:
        return letters == QLatin1String("C") ? Elem(letters, last) + QStringLiteral("=70000")
                                             : Elem(letters, last - 1) + QStringLiteral(":DINT=70000");
    default: return Elem(letters, last) + QStringLiteral("=1");
    }
}

// Every area's size is its model's description: no element beyond it exists in the simulator.
TEST(ExecRulesTest, EveryAreaEndsWhereItsModelsDescriptionSays)
{
    const std::pair<const char*, int> areas[] = {{"X", CElemAddr::X}, {"Y", CElemAddr::Y},   {"M", CElemAddr::M},  {"S", CElemAddr::S},
                                                 {"T", CElemAddr::T}, {"T", CElemAddr::TV},  {"C", CElemAddr::C},  {"C", CElemAddr::CV},
                                                 {"SM", CElemAddr::SM}, {"D", CElemAddr::D}, {"SD", CElemAddr::SD}, {"R", CElemAddr::R},
                                                 {"W", CElemAddr::W}};
    for (const ModelEnds& m : Models()) {
        SCOPED_TRACE(m.model);
        const CModelTables& tables = simcmp::ModelOf(QString::fromLatin1(m.model)).tables;
        const NxModel& model = *g_FindNxModel(QString::fromLatin1(m.model));
        for (const auto& [letters, area] : areas) {
            tagElemRange range;
            const int described = tables.Range(QString::fromLatin1(letters), range) ? range.last + 1 : 0;
            EXPECT_EQ(model.size[area], described) << letters;
        }
        for (const AreaEnd& a : m.areas) {
            tagElemRange range;
            ASSERT_TRUE(tables.Range(QString::fromLatin1(a.letters), range));
            EXPECT_EQ(range.last, a.last) << a.letters;
        }
    }
}

// Every model, every area an index register may point into, every index register Z0-Z7: the
// last element (pair, group) is reached with Z = 1, one more is run error 107, on reads and
// writes of 16 and 32 bits.
TEST(ExecRulesTest, IndexRegistersReachTheLastElementOfEveryAreaAndNoFurther)
{
    for (const ModelEnds& m : Models()) {
        for (const AreaEnd& a : m.areas) {
            const QString letters = QString::fromLatin1(a.letters);
            for (const Probe& p : ProbesOf(letters)) {
                const QString base = Elem(letters, a.last - Span(letters, p.shape));
                // Bit probes load their own condition; the others run under SM0.
                QString program = p.shape == Shape::Bit ? QString() : QStringLiteral("LD SM0\n");
                for (int j = 0; j < 8; ++j)
                    program += Line(p, base, j) + u'\n';
                SCOPED_TRACE(QStringLiteral("%1: %2").arg(QString::fromLatin1(m.model), program).toStdString());
                QString why;
                const NxModel& model = *g_FindNxModel(QString::fromLatin1(m.model));
                auto files = simcmp::Compile(program + QStringLiteral("END"), QString::fromLatin1(m.model), &why);
                ASSERT_FALSE(files.empty()) << why.toStdString();
                files[QStringLiteral("PLCAPP.SSC")] = SysBlock({}, model.code);
                CNxController ctl(model);
                ctl.SetSimTime(true);
                ctl.StoreFiles(files);
                ASSERT_TRUE(ctl.HasProgram());
                for (int past = 0; past <= 8; ++past) {
                    std::array<int, 8> z;
                    z.fill(1);
                    if (past < 8)
                        z[static_cast<std::size_t>(past)] = 2;
                    IndexedRun run(ctl, z, Preset(p, letters, a.last));
                    Check(run, p, letters, a.last, past);
                }
            }
        }
    }
}

// A table of n entries takes n + 1 words: the count word, then the entries. The n + 1st push
// finds it full (carry), the n + 1st take finds it empty (zero).
TEST(ExecRulesTest, TablesHoldNEntries)
{
    for (int n : {1, 3, 5}) {
        for (const char* take : {"FIFO", "LIFO"}) {
            SCOPED_TRACE(QStringLiteral("n %1, %2").arg(n).arg(QString::fromLatin1(take)).toStdString());
            QString program = QStringLiteral("LD SM0\n");
            for (int i = 0; i <= n; ++i)
                program += QStringLiteral("PUSH K%1 D10 K%2\n").arg(11 + i).arg(n);
            program += QStringLiteral("LD SM10\nOUT M0\nLD SM0\nMOV D10 D50\n");
            for (int i = 1; i <= n; ++i)
                program += QStringLiteral("MOV D%1 D%2\n").arg(10 + i).arg(50 + i);
            program += QStringLiteral("MOV D%1 D%2\n").arg(11 + n).arg(51 + n);
            for (int i = 0; i <= n; ++i)
                program += QStringLiteral("%1 D10 D%2 K%3\n").arg(QString::fromLatin1(take)).arg(100 + i).arg(n);
            program += QStringLiteral("LD SM8\nOUT M1");
            Sim sim(program + QStringLiteral("\nEND"));
            ASSERT_EQ(sim.ctl->StartRun(), 1);
            sim.Set(QStringLiteral("D%1=-7").arg(11 + n));  // the word after the table
            sim.Scans(1);
            EXPECT_EQ(sim.ctl->RunError(), 0);
            // Full: n entries 11 .. 10+n after the count n; the word after the table untouched.
            EXPECT_EQ(sim.Get(QStringLiteral("D50")), QString::number(n));
            for (int i = 1; i <= n; ++i)
                EXPECT_EQ(sim.Get(QStringLiteral("D%1").arg(50 + i)), QString::number(10 + i));
            EXPECT_EQ(sim.Get(QStringLiteral("D%1").arg(51 + n)), QStringLiteral("-7"));
            EXPECT_EQ(sim.Get(QStringLiteral("M0")), QStringLiteral("1"));
            // Taken in order (FIFO) or backwards (LIFO); the last take finds the table empty.
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(sim.Get(QStringLiteral("D%1").arg(100 + i)), QString::number(std::strcmp(take, "FIFO") == 0 ? 11 + i : 10 + n - i));
            EXPECT_EQ(sim.Get(QStringLiteral("D%1").arg(100 + n)), QStringLiteral("0"));
            EXPECT_EQ(sim.Get(QStringLiteral("D10")), QStringLiteral("0"));
            EXPECT_EQ(sim.Get(QStringLiteral("M1")), QStringLiteral("1"));
        }
    }
    const struct {
        const char* program;
        const char* set;
        int error;
    } broken[] = {
        {"LD SM0\nPUSH K1 D10 K3", "D10=4", 102},   // a count beyond n is no table
        {"LD SM0\nFIFO D10 D0 K3", "D10=-1", 102},
        {"LD SM0\nPUSH K1 D7997 K3", "", 102},      // the count word and 3 entries leave D
        {"LD SM0\nLIFO D7995 D0 K3", "D7995=3,D7998=9", 0},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.program);
        Sim sim(QString::fromLatin1(b.program) + QStringLiteral("\nEND"));
        ASSERT_EQ(sim.ctl->StartRun(), 1);
        sim.Set(QString::fromLatin1(b.set));
        sim.Scans(1);
        EXPECT_EQ(sim.ctl->RunError(), b.error);
    }
}

// LIN, CW, CCW S X-pulse X-direction Y-pulse Y-direction: the longer move at S+4 Hz, the other
// in proportion; each direction output on for a negative move; both positions follow.
TEST(ExecRulesTest, TwoAxisMovesTakeTheirAxesInOperandOrder)
{
    struct Move {
        int x, y;
    };
    for (const char* mnemonic : {"LIN", "CW", "CCW"}) {
        for (const Move& mv : {Move{-100, -50}, Move{100, -50}, Move{-40, 80}, Move{0, -40}}) {
            SCOPED_TRACE(QStringLiteral("%1 to %2, %3").arg(QString::fromLatin1(mnemonic)).arg(mv.x).arg(mv.y).toStdString());
            // X pulses on Y0 (position SD460), X direction Y4; Y pulses on Y1 (SD462), direction Y5.
            Sim sim(QStringLiteral("LD X0\n%1 D0 Y0 Y4 Y1 Y5\nEND").arg(QString::fromLatin1(mnemonic)));
            ASSERT_EQ(sim.ctl->StartRun(), 1);
            sim.Set(QStringLiteral("D0:DINT=%1,D2:DINT=%2,D4:DINT=1000,X0=1").arg(mv.x).arg(mv.y));
            const int longer = std::max(std::abs(mv.x), std::abs(mv.y));
            const int scans = longer / 10;  // 1000 Hz: 10 pulses of the longer move a 10 ms scan
            sim.Scans(scans / 2);
            EXPECT_EQ(sim.Get("SD460:DINT"), QString::number(mv.x / 2));
            EXPECT_EQ(sim.Get("SD462:DINT"), QString::number(mv.y / 2));
            EXPECT_EQ(sim.Get("Y4"), mv.x < 0 ? "1" : "0");
            EXPECT_EQ(sim.Get("Y5"), mv.y < 0 ? "1" : "0");
            EXPECT_EQ(sim.Get("SD496:DINT"), mv.x ? QString::number(1000 * std::abs(mv.x) / longer) : "0");
            EXPECT_EQ(sim.Get("SM311"), "1");
            sim.Scans(scans - scans / 2);
            EXPECT_EQ(sim.Get("SD460:DINT"), QString::number(mv.x));
            EXPECT_EQ(sim.Get("SD462:DINT"), QString::number(mv.y));
            EXPECT_EQ(sim.Get("SM300") + sim.Get("SM301"), "11");
            EXPECT_EQ(sim.Get("SM310") + sim.Get("SM311"), "00");
            // Back to the origin on the next rising edge: the directions are those of the way back.
            sim.Set("X0=0");
            sim.Scans(1);
            sim.Set("D0:DINT=0,D2:DINT=0,X0=1");
            sim.Scans(scans + 1);
            EXPECT_EQ(sim.Get("Y4"), mv.x > 0 ? "1" : "0");
            EXPECT_EQ(sim.Get("Y5"), mv.y > 0 ? "1" : "0");
            EXPECT_EQ(sim.Get("SD460:DINT") + "," + sim.Get("SD462:DINT"), "0,0");
            EXPECT_EQ(sim.ctl->RunError(), 0);
        }
    }
}

// With simulated time every scan is 10 ms of the controller's clock: TRD after TWR reads the
// written time plus 10 ms for every scan since, however long the run took.
TEST(ExecRulesTest, TheClockAdvancesBySimulatedTime)
{
    // 2024-05-31 23:59:58 is a Friday (5); three seconds later it is Saturday 2024-06-01 00:00:01.
    const struct {
        int scans;
        const char* expect;
    } cases[] = {
        {1, "24,5,31,23,59,58,5"},
        {100, "24,5,31,23,59,58,5"},    // 990 ms later
        {101, "24,5,31,23,59,59,5"},    // 1 s
        {301, "24,6,1,0,0,1,6"},        // 3 s
        {6001, "24,6,1,0,0,58,6"},      // 60 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scans);
        Sim sim("LD SM2\nTWR D0\nLD SM0\nTRD D10\nEND");
        ASSERT_EQ(sim.ctl->StartRun(), 1);
        sim.Set("D0=24,D1=5,D2=31,D3=23,D4=59,D5=58,D6=5");
        sim.Scans(c.scans);
        QStringList got;
        for (int k = 0; k < 7; ++k)
            got << sim.Get(QStringLiteral("D%1").arg(10 + k));
        EXPECT_EQ(got.join(u','), QString::fromLatin1(c.expect));
        EXPECT_EQ(sim.ctl->RunError(), 0);
    }
}

// PLS runs its envelope's steps in order, each at its own frequency: 1000 Hz for 50 pulses
// (five 10 ms scans), then 500 Hz for 20 (four scans), then done with 70.
TEST(ExecRulesTest, EnvelopeStepsRunAtTheirOwnFrequencies)
{
    Sim sim("LD X0\nPLS 3000 2 Y0\nEND");
    ASSERT_EQ(sim.ctl->StartRun(), 1);
    sim.Set("D3000:DINT=1000,D3002:DINT=50,D3004:DINT=500,D3006:DINT=20,X0=1");
    const struct {
        int scans;  // in all
        const char* pulses;
        const char* rate;
        const char* busyDone;  // SM310 SM300
        const char* output;    // Y0
    } at[] = {
        {3, "30", "1000", "10", "1"},
        {4, "40", "1000", "10", "1"},
        {6, "55", "500", "10", "1"},
        {8, "65", "500", "10", "1"},
        {9, "70", "0", "01", "0"},
        {12, "70", "0", "01", "0"},
    };
    int done = 0;
    for (const auto& a : at) {
        SCOPED_TRACE(a.scans);
        sim.Scans(a.scans - done);
        done = a.scans;
        EXPECT_EQ(sim.Get("SD440:DINT"), a.pulses);
        EXPECT_EQ(sim.Get("SD460:DINT"), a.pulses);
        EXPECT_EQ(sim.Get("SD496:DINT"), a.rate);
        EXPECT_EQ(sim.Get("SM310") + sim.Get("SM300"), a.busyDone);
        EXPECT_EQ(sim.Get("Y0"), a.output);
    }
    EXPECT_EQ(sim.ctl->RunError(), 0);

    const struct {
        const char* set;
        int error;
    } broken[] = {
        {"D3000:DINT=0,D3002:DINT=50", 111},       // no frequency
        {"D3000:DINT=200001,D3002:DINT=50", 111},  // above the outputs' range
        {"D3000:DINT=1000,D3002:DINT=-1", 111},    // a negative count
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.set);
        Sim bad("LD X0\nPLS 3000 1 Y0\nEND");
        ASSERT_EQ(bad.ctl->StartRun(), 1);
        bad.Set(QString::fromLatin1(b.set) + QStringLiteral(",X0=1"));
        bad.Scans(1);
        EXPECT_EQ(bad.ctl->RunError(), b.error);
    }
    Sim pastD("LD X0\nPLS 7990 3 Y0\nEND");
    ASSERT_EQ(pastD.ctl->StartRun(), 1);
    pastD.Set("X0=1");
    pastD.Scans(1);
    EXPECT_EQ(pastD.ctl->RunError(), 111);
}

}  // namespace execrules
