// The test build's program of a fuzz target: the target's seeds, then a bounded number of their
// mutations, through LLVMFuzzerTestOneInput under the test build's sanitizers. A crash, a leak or
// undefined behaviour ends it with a failure; reaching the end is a pass.
//   <target>_fuzz [inputs]    (default 2000)
#include "platform/core/paths.h"
#include "platform/testing/fuzzing.h"
#include "platform/testing/testpaths.h"
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    // The test programs lie beside the built programs' folder, not in it.
    g_SetProgramFolder(g_TestBinDir());
    const int inputs = argc > 1 ? std::atoi(argv[1]) : 2000;
    const std::vector<QByteArray> seeds = g_FuzzSeeds();
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds: the target would test nothing\n");
        return 1;
    }
    const auto run = [](const QByteArray& in) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()));
    };
    for (const QByteArray& s : seeds)
        run(s);
    CFuzzMutator mutator(20240611);
    for (int i = 0; i < inputs; ++i)
        run(mutator.Mutate(seeds[std::size_t(mutator.Pick(int(seeds.size())))]));
    std::printf("%zu seeds and %d mutations\n", seeds.size(), inputs);
    return 0;
}
