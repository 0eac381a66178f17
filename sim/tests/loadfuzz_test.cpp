// The loader's fuzz target (sim/fuzz/load_fuzz.cpp) over a fixed series of mutations of sound
// files: nothing that comes from outside may crash, hang or read out of bounds (the sanitizers
// of the test build watch every input). The same inputs on every machine, so a failure repeats;
// the libFuzzer build of the target (nxsim_load_fuzz) searches further.
#include "cmpfixture.h"
#include "execfixture.h"
#include "extlib/compiler/tests/tinyprogram.h"
#include "platform/testing/fuzzing.h"
#include "sim/state/nxstatefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
constexpr int kInputs = 800;

// A body of the seed file, behind the target's selector byte.
QByteArray Seed(std::uint8_t selector, ucode::EnumFile kind, const QByteArray& file)
{
    std::uint32_t model = 0;
    QByteArray body;
    EXPECT_TRUE(ucode::Unwrap(kind, file, model, body, nullptr));
    return QByteArray(1, static_cast<char>(selector)) + body;
}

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
        Seed(1, ucode::emDB, g_SmallDataBlock(80)),
        Seed(2, ucode::emSSC, SysBlock({{4, 10, 5}, {3, 5, 1}})),
        Seed(3, ucode::emPOU, program.at(QStringLiteral("PLCAPP.POU"))),
        QByteArray(1, 4) + stateFile.left(stateFile.size() - 32),
    };
    // The seeds themselves go through first: the target reaches the scans.
    for (const QByteArray& s : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.constData()), std::size_t(s.size()));

    CFuzzMutator mutator(20240611, 1);  // the selector byte stays
    int inputs = 0, decodable = 0;
    for (; inputs < kInputs; ++inputs) {
        const QByteArray in = mutator.Mutate(seeds[std::size_t(mutator.Pick(int(seeds.size())))]);
        if (in[0] == 0 && CUCodeImage().Decode(ucode::Wrap(ucode::emUCD, 80, in.mid(1))))
            ++decodable;
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()));
    }
    // Enough mutated programs got past the reader to exercise the checks behind it.
    EXPECT_GT(decodable * 80, inputs) << decodable << " of " << inputs << " inputs";
}
