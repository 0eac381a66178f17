// Fuzz target: the compile's record in a project's "Release" folder; a record that reads is
// written again and must read back the same.
#include "mainframe/compilerecord.h"
#include "platform/testing/fuzzing.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tagCompileRecord read;
    if (!compilerecord::Decode(bytes, read))
        return 0;
    tagCompileRecord back;
    if (!compilerecord::Decode(compilerecord::Encode(read), back) || !(back == read))
        __builtin_trap();  // what the writer writes, the reader must take
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    tagCompileRecord r;
    r.model = QStringLiteral("NX40");
    r.code = 80;
    r.project = QStringLiteral("Line.tprj\n2024-05-01 08:00:00");
    r.inputs.insert(QStringLiteral("POUS/MAIN.LD"), QByteArray(32, '\x11'));
    r.inputs.insert(QStringLiteral("POUS/名 %\t.IL"), QByteArray(32, '\x22'));
    r.outputs.insert(QStringLiteral("PLCAPP.UCD"), QByteArray(32, '\x33'));
    tagCompileRecord empty;
    return {compilerecord::Encode(r), compilerecord::Encode(empty)};
}
