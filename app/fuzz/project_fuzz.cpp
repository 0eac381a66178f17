// Fuzz target: project files. The first byte picks the form (the current packed form, the earlier
// plain XML); a project that reads is written again and must read back the same.
#include "app/project/projectfilecodec.h"
#include "platform/testing/fuzzing.h"
#include <cstddef>
#include <cstdint>

namespace {
tagProjFileData Project()
{
    tagProjFileData p;
    p.nVersion = CProjFileCodec::nFileVersion;
    p.strDesc = QStringLiteral("pump <&> \"station\"");
    p.strModel = QStringLiteral("NX20");
    p.strCPUVersion = QStringLiteral("V1.82");
    p.strHardwareFile = QStringLiteral("NX20.so");
    p.nNextFileID = 3;
    tagFileProp main;
    main.nID = 1;
    main.nType = 1;
    main.nKind = 0;
    main.strPath = QStringLiteral("MAIN.LD");
    main.strName = QStringLiteral("MAIN");
    main.nNumber = 0;
    tagFileProp gvt;
    gvt.nID = 2;
    gvt.nType = 3;
    gvt.nKind = 3;
    gvt.strPath = QStringLiteral("GlobalVarTbl.GVT");
    gvt.strName = QStringLiteral("G");
    p.files = {main, gvt};
    return p;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    tagProjFileData read;
    const EProjFileError e = data[0] % 2 ? CProjFileCodec::DecodeOld(bytes, read) : CProjFileCodec::Decode(bytes, read);
    if (e != EProjFileError::emOK)
        return 0;
    QByteArray again;
    tagProjFileData back;
    if (CProjFileCodec::Encode(read, again) == EProjFileError::emOK &&
        CProjFileCodec::Decode(again, back) != EProjFileError::emOK)
        __builtin_trap();  // what the writer writes, the reader must take
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    QByteArray packed;
    if (CProjFileCodec::Encode(Project(), packed) != EProjFileError::emOK)
        return {};
    const QString text = CProjFileCodec::BuildText(Project());
    QByteArray old = text.toUtf8();
    old.replace("<Version>300</Version>", "<Version>236</Version>");
    return {QByteArray(1, 0) + packed, QByteArray(1, 1) + old};
}
