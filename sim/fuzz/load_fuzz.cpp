// Fuzz target: bytes into what the simulated controller takes from outside, the way a
// download, a storage card or a --state file brings them. The first byte picks the file, the
// rest is its body; the body is wrapped in an intact container (or state file checksum) so that
// the checks after the CRC are reached. A program that loads runs a few scans.
#include "extlib/compiler/tests/tinyprogram.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/archive.h"
#include "platform/testing/fuzzing.h"
#include "sim/exec/nxdescription.h"
#include "sim/exec/nxexec.h"
#include "sim/memory/nxmemory.h"
#include "sim/state/nxstatefile.h"
#include <QCryptographicHash>
#include <cstddef>
#include <cstdint>

namespace {
constexpr std::uint32_t kModel = 80;  // NX40

const NxModel& Model()
{
    return *g_FindNxModel(QStringLiteral("NX40"));
}

// A program that loads, for the files that come beside the code.
QByteArray SmallProgram() { return g_TinyProgram(kModel); }

void RunProgram(const std::map<QString, QByteArray>& files)
{
    static const CModelTables* tables = g_NxModelTables(Model());
    if (!tables)
        __builtin_trap();  // no descriptions: the target would test nothing
    CNxExec exec(kModel, tables);
    QString why;
    if (!exec.Load(files, &why))
        return;
    CNxMemory memory;
    memory.Init(Model());
    exec.ApplyDataBlock(memory);
    NxScanInput in;
    in.simTime = true;
    in.elapsedUs = 10000;
    in.maxScanMs = 2;  // loops end soon: the target is about loading, not long programs
    exec.Start(memory, in);
    NxScanResult out;
    for (int scan = 0; scan < 3 && !out.error; ++scan) {
        in.runUs += in.elapsedUs;
        exec.Scan(memory, in, out);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    std::map<QString, QByteArray> files;
    switch (data[0] % 5) {
    case 0: files[QStringLiteral("PLCAPP.UCD")] = ucode::Wrap(ucode::emUCD, kModel, body); break;
    case 1:
        files[QStringLiteral("PLCAPP.UCD")] = SmallProgram();
        files[QStringLiteral("PLCAPP.DB")] = ucode::Wrap(ucode::emDB, kModel, body);
        break;
    case 2:
        files[QStringLiteral("PLCAPP.UCD")] = SmallProgram();
        files[QStringLiteral("PLCAPP.SSC")] = ucode::Wrap(ucode::emSSC, kModel, body);
        break;
    case 3:
        files[QStringLiteral("PLCAPP.UCD")] = SmallProgram();
        files[QStringLiteral("PLCAPP.POU")] = ucode::Wrap(ucode::emPOU, kModel, body);
        break;
    default: {
        // A state file, its checksum made to fit.
        NxStoredState sizes, out;
        CNxMemory memory;
        memory.Init(Model());
        g_NxCopyAreas(memory, sizes);
        QString why;
        (void)g_DecodeNxState(body + QCryptographicHash::hash(body, QCryptographicHash::Sha256), QStringLiteral("NX40"), sizes,
                              out, &why);
        return 0;
    }
    }
    RunProgram(files);
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    // Behind the selector byte, the body of each file kind as the compiler and the environment
    // write it, and a state file without its checksum.
    const auto seed = [](char selector, ucode::EnumFile kind, const QByteArray& file) {
        std::uint32_t model = 0;
        QByteArray body;
        return ucode::Unwrap(kind, file, model, body, nullptr) ? QByteArray(1, selector) + body : QByteArray(1, selector);
    };
    tagSysBlockInfo info;
    info.SetU16(38, 10);  // D10-D14 kept
    info.SetU16(40, 5);
    QByteArray sysblock;
    CArchive ar(&sysblock);
    info.Serialize(ar);
    ar.Flush();
    CNxMemory memory;
    memory.Init(Model());
    NxStoredState state;
    g_NxCopyAreas(memory, state);
    state.memory.has[0] = true;
    state.memory.data[0] = SmallProgram();
    const QByteArray stateFile = g_EncodeNxState(QStringLiteral("NX40"), state);
    return {
        seed(0, ucode::emUCD, SmallProgram()),
        seed(1, ucode::emDB, g_SmallDataBlock(kModel)),
        QByteArray(1, 2) + sysblock,
        QByteArray(1, 4) + stateFile.left(stateFile.size() - 32),
    };
}
