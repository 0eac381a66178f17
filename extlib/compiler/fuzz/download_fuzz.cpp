// Fuzz target: the download files as they come back from a controller, a storage card or a
// release folder. The first byte picks the file kind, the rest is its body, wrapped in an intact
// container so that the reader's checks behind the container are reached; a decoded file is
// written again and must read back. The last kind takes the bytes as an encrypted file.
#include "extlib/compiler/tests/tinyprogram.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "platform/testing/fuzzing.h"
#include <cstddef>
#include <cstdint>

namespace {
constexpr std::uint32_t kModel = 80;

template <class Image>
void RoundTrip(const QByteArray& file)
{
    Image image;
    if (!image.Decode(file))
        return;
    Image again;
    if (!again.Decode(image.Encode()))
        __builtin_trap();  // what the writer writes, the reader must take
}

void DecodeAny(const QByteArray& file)
{
    switch (ucode::KindOf(file)) {
    case ucode::emUCD: RoundTrip<CUCodeImage>(file); break;
    case ucode::emPOU: RoundTrip<CPouImage>(file); break;
    case ucode::emGVT: RoundTrip<CGvtImage>(file); break;
    case ucode::emDB: RoundTrip<CDataBlockImage>(file); break;
    case ucode::emMap: RoundTrip<CSourceMapImage>(file); break;
    default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    constexpr ucode::EnumFile kinds[] = {ucode::emUCD, ucode::emPOU, ucode::emGVT, ucode::emDB, ucode::emMap};
    const int pick = data[0] % 6;
    if (pick < 5) {
        DecodeAny(ucode::Wrap(kinds[pick], kModel, body));
        return 0;
    }
    QByteArray plain;
    if (CUCodeCrypt::Decrypt(body, plain))
        DecodeAny(plain);
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    CPouImage pou;
    pou.m_nModel = kModel;
    tagUPouProgram p;
    p.name = QStringLiteral("MAIN");
    p.steps = 3;
    p.source = 1;
    p.locals = {tagULocal{QStringLiteral("a"), 0, ucode::emVarInt, 0, QStringLiteral("in")}};
    p.labels = {tagULabel{1, 2}};
    pou.m_programs = {p};

    CGvtImage gvt;
    gvt.m_nModel = kModel;
    gvt.m_items = {tagUGlobal{QStringLiteral("Pump"), QStringLiteral("Y0"), 1, QStringLiteral("the pump")}};

    CSourceMapImage map;
    map.m_nModel = kModel;
    map.m_programs = {tagUSourceMap{QStringLiteral("MAIN"), 1, {tagUSourcePlace{0, 1, 2}, tagUSourcePlace{2, 3, 0}}}};

    const QByteArray ucd = g_TinyProgram(kModel);
    return {
        QByteArray(1, 0) + g_FileBody(ucode::emUCD, ucd),
        QByteArray(1, 1) + g_FileBody(ucode::emPOU, pou.Encode()),
        QByteArray(1, 2) + g_FileBody(ucode::emGVT, gvt.Encode()),
        QByteArray(1, 3) + g_FileBody(ucode::emDB, g_SmallDataBlock(kModel)),
        QByteArray(1, 4) + g_FileBody(ucode::emMap, map.Encode()),
        QByteArray(1, 5) + CUCodeCrypt::Encrypt(ucd),
    };
}
