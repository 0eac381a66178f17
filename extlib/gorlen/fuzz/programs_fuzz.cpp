// Fuzz target: the program files of a project and its cross-reference file. The first byte picks
// the reader (ladder, SFC chart, IL, data block, cross reference); a file that reads is written
// again and must read back.
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/sfcdata.h"
#include "platform/core/archive.h"
#include "platform/testing/fuzzing.h"
#include <cstddef>
#include <cstdint>
#include <exception>

namespace {
template <class Data>
QByteArray Store(Data& data)
{
    QByteArray bytes;
    CArchive ar(&bytes);
    data.Serialize(ar);
    ar.Flush();
    return bytes;
}

template <class Data>
void RoundTrip(const QByteArray& bytes)
{
    Data data;
    try {
        CArchive ar(bytes);
        data.Serialize(ar);
    } catch (const std::exception&) {
        return;  // refused
    }
    const QByteArray again = Store(data);
    Data back;
    try {
        CArchive ar(again);
        back.Serialize(ar);
    } catch (const std::exception&) {
        __builtin_trap();  // what the writer writes, the reader must take
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 5) {
    case 0: RoundTrip<CLDData>(bytes); break;
    case 1: RoundTrip<CSFCData>(bytes); break;
    case 2: RoundTrip<CILData>(bytes); break;
    case 3: RoundTrip<CDBData>(bytes); break;
    default: {
        CCrossRefData xref;
        if (xref.SetPayload(bytes) && !CCrossRefData().SetPayload(xref.Payload()))
            __builtin_trap();
        break;
    }
    }
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    CLDData ld;
    CSFCData sfc;
    CILData il;
    il.SetText(QStringLiteral("LD X0\nOUT Y0 ; the pump\nEND\n"));
    CDBData db;
    db.SetText(QStringLiteral("D100\t5\t-1\nR0\t1.5\n"));
    CCrossRefData xref;
    tagXrefEntry e;
    e.nElem = xref.Intern(u"X0");
    e.nFile = xref.Intern(u"MAIN");
    e.nCount = 2;
    e.nRow = 3;
    xref.AddEntry(e);
    return {
        QByteArray(1, 0) + Store(ld),
        QByteArray(1, 1) + Store(sfc),
        QByteArray(1, 2) + Store(il),
        QByteArray(1, 3) + Store(db),
        QByteArray(1, 4) + xref.Payload(),
    };
}
