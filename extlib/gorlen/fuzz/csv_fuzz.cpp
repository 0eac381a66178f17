// Fuzz target: CSV text as the link tables and the cam records import it. What is read is
// written again and must read back as the same rows.
#include "extlib/gorlen/csvdatamanager.h"
#include "platform/testing/fuzzing.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CCsvDataManager csv;
    if (csv.ParseText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))) == 0)
        return 0;  // refused
    CCsvDataManager again;
    if (again.ParseText(csv.ToBytes()) == 0 || again.Rows() != csv.Rows())
        __builtin_trap();
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    return {
        QByteArray("\xEF\xBB\xBFNo.,Station,Address,Length\r\n1,2,D100,10\r\n2,3,\"M0,M1\",2\r\n"),
        QByteArray("angle,position,\"say \"\"hi\"\"\"\n0,0,\"two\nlines\"\n360,1000,\n"),
        QByteArray("\"unterminated,1\n"),
    };
}
