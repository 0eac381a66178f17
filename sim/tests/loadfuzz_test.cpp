// The loader's fuzz target (sim/fuzz/load_fuzz.cpp) over mutations of sound files, for a
// bounded number of inputs and time: nothing that comes from outside may crash, hang or read
// out of bounds (the sanitizers of the test build watch every input).
#include "cmpfixture.h"
#include "execfixture.h"
#include "sim/state/nxstatefile.h"
#include <QElapsedTimer>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
constexpr int kInputs = 3000;
constexpr qint64 kBudgetMs = 40000;

// A body of the seed file, behind the target's selector byte.
QByteArray Seed(std::uint8_t selector, ucode::EnumFile kind, const QByteArray& file)
{
    std::uint32_t model = 0;
    QByteArray body;
    EXPECT_TRUE(ucode::Unwrap(kind, file, model, body, nullptr));
    return QByteArray(1, static_cast<char>(selector)) + body;
}

class CMutator {
public:
    explicit CMutator(std::uint32_t seed) : m_rng(seed) {}
    QByteArray Mutate(QByteArray b)
    {
        // Mostly edits in place, which keep the sections' lengths and so reach the checks
        // behind the reader; now and then a cut or an insertion.
        const int edits = 1 + Pick(3);
        for (int e = 0; e < edits && b.size() > 1; ++e) {
            const qsizetype at = 1 + Pick(int(b.size() - 1));  // the selector byte stays
            switch (const int how = Pick(20); how < 6 ? 0 : how < 9 ? 1 : how < 17 ? 2 : how - 14) {
            case 0: b[at] = static_cast<char>(b[at] ^ (1 << Pick(8))); break;
            case 1: b[at] = static_cast<char>(kBytes[Pick(int(std::size(kBytes)))]); break;
            case 2: {  // an aligned word: counts, offsets, links, operand values
                const qsizetype w = 1 + ((at - 1) & ~qsizetype(3));  // aligned in the body
                const std::uint32_t v = kWords[Pick(int(std::size(kWords)))];
                for (int k = 0; k < 4 && w + k < b.size(); ++k)
                    b[w + k] = static_cast<char>(v >> (8 * k));
                break;
            }
            case 3: b.remove(at, 1 + Pick(8)); break;
            case 4: b.insert(at, b.mid(1 + Pick(int(b.size() - 1)), 1 + Pick(16))); break;
            default: b.truncate(at); break;
            }
        }
        return b;
    }
    int Pick(int n) { return n <= 0 ? 0 : int(m_rng() % std::uint32_t(n)); }

private:
    static constexpr std::uint8_t kBytes[] = {0, 1, 2, 8, 9, 15, 16, 24, 25, 26, 27, 0x7F, 0x80, 0xFE, 0xFF};
    static constexpr std::uint32_t kWords[] = {0,          1,          2,          3,          7,          8,
                                               64,         65,         200,        1023,       1024,       0x7FFF,
                                               0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFE,
                                               0xFFFFFFFF, 0x00190001, 0x00000118, 0x00010008};
    std::mt19937 m_rng;
};
}  // namespace

TEST(NxLoaderFuzz, MutatedFilesNeverCrashTheLoaderOrTheScans)
{
    QString why;
    const auto program = simcmp::Compile(
        QStringLiteral("LD X0\nOR Y0\nANI X1\nOUT Y0\nLD SM0\nMOV K5 Z0\nMOV D0Z0 D10\nFOR K3\nLD SM0\nCALL SUB1 D0 D1\nNEXT\n"
                       "LD X2\nCJ K1\nDMOV K70000 D20\nLBL K1\nLD X3\nASC \"AB\" D30\nLD SM0\nTMR T0 K10\nCNT C0 K5\nDCNT C200 K-2\n"
                       "BMOV D0 D100 K4\nEND\n"
                       "PROGRAM SUB 0 SUB1 a:IN:INT b:OUT:INT t:TEMP:INT\nLD SM0\nADD #a K1 #t\nMOV #t #b\nSRET\n"
                       "PROGRAM INT 16\nLD SM0\nINC D40\nIRET"),
        QStringLiteral("NX40"), &why);
    ASSERT_FALSE(program.empty()) << why.toStdString();
    CDataBlockImage db;
    db.m_nModel = 80;
    tagUDataBlock line;
    line.first = 100;
    line.words = {1, 2, 3};
    line.realStart = {false, false, false};
    line.valueCount = 3;
    db.m_blocks << line;
    CNxMemory memory;
    memory.Init(*g_FindNxModel(QStringLiteral("NX40")));
    NxStoredState state;
    g_NxCopyAreas(memory, state);
    state.passwords[90] = NxPasswordKey{QByteArray(16, 's'), QByteArray(32, 'k'), 20000};
    state.memory.has[0] = true;
    state.memory.data[0] = program.at(QStringLiteral("PLCAPP.UCD"));
    state.devices[QStringLiteral("probe")] = QByteArray("part");
    const QByteArray stateFile = g_EncodeNxState(QStringLiteral("NX40"), state);
    const std::vector<QByteArray> seeds = {
        Seed(0, ucode::emUCD, program.at(QStringLiteral("PLCAPP.UCD"))),
        Seed(1, ucode::emDB, db.Encode()),
        Seed(2, ucode::emSSC, SysBlock({{4, 10, 5}, {3, 5, 1}})),
        Seed(3, ucode::emPOU, program.at(QStringLiteral("PLCAPP.POU"))),
        QByteArray(1, 4) + stateFile.left(stateFile.size() - 32),
    };
    // The seeds themselves go through first: the target reaches the scans.
    for (const QByteArray& s : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.constData()), std::size_t(s.size()));

    CMutator mutator(20240611);
    QElapsedTimer t;
    t.start();
    int inputs = 0, decodable = 0;
    for (; inputs < kInputs && t.elapsed() < kBudgetMs; ++inputs) {
        const QByteArray in = mutator.Mutate(seeds[std::size_t(mutator.Pick(int(seeds.size())))]);
        if (in[0] == 0 && CUCodeImage().Decode(ucode::Wrap(ucode::emUCD, 80, in.mid(1))))
            ++decodable;
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()));
    }
    // Enough mutated programs got past the reader to exercise the checks behind it.
    EXPECT_GT(decodable * 80, inputs) << decodable << " of " << inputs << " inputs";
}
