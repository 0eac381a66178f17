// The test build's program of a fuzz target: the target's seeds, then a bounded number of their
// mutations, through LLVMFuzzerTestOneInput under the test build's sanitizers. A crash, a leak or
// undefined behaviour ends it with a failure; reaching the end is a pass.
//   <target>_fuzz [inputs [shard shards]]    (default 2000 inputs, one shard)
// With shards, the program runs the mutations whose number leaves `shard` over when divided by
// `shards` (and shard 0 the seeds): the shards together run the inputs of one unsharded run. An
// input after which a child process reported a sanitizer finding is kept beside the reports, as
// input-<sha1> (childsanitizer.h).
#include "platform/core/paths.h"
#include "platform/testing/childsanitizer.h"
#include "platform/testing/fuzzing.h"
#include "platform/testing/sanitizerdefaults.h"
#include "platform/testing/testpaths.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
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
    const int shards = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const int shard = argc > 3 ? std::atoi(argv[2]) : 0;
    if (shard < 0 || shard >= shards) {
        std::fprintf(stderr, "shard %d of %d does not exist\n", shard, shards);
        return 1;
    }
    const std::vector<QByteArray> seeds = g_FuzzSeeds();
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds: the target would test nothing\n");
        return 1;
    }
    const auto run = [](const QByteArray& in) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()));
        if (childsan::TakeNew() > 0) {
            QFile keep(QDir(QString::fromLocal8Bit(childsan::Folder()))
                           .filePath(QStringLiteral("input-") + QString::fromLatin1(QCryptographicHash::hash(in, QCryptographicHash::Sha1).toHex())));
            if (keep.open(QIODevice::WriteOnly))
                keep.write(in);
        }
    };
    if (shard == 0)
        for (const QByteArray& s : seeds)
            run(s);
    // Every shard makes every mutation, so that the inputs do not depend on the number of shards.
    CFuzzMutator mutator(20240611);
    int ran = 0;
    for (int i = 0; i < inputs; ++i) {
        const QByteArray in = mutator.Mutate(seeds[std::size_t(mutator.Pick(int(seeds.size())))]);
        if (i % shards == shard) {
            run(in);
            ++ran;
        }
    }
    std::printf("%zu seeds and %d mutations\n", shard == 0 ? seeds.size() : std::size_t(0), ran);
    return 0;
}
