// libFuzzer target: arbitrary bytes into the workbook readers (.xlsx through the zip reader and
// the XML parts, .xls through the binary reader); the table read must stay within the caps.
#include "extlib/workbook/workbook.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CStringArrayList rows;
    const int e = g_ReadWorkbookBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), rows, 1, -1, true);
    if (e != workbook::ok && !rows.empty())
        __builtin_trap();
    qint64 cells = 0;
    for (const QStringList& r : rows)
        cells += r.size();
    if (cells > workbook::kMaxCells)
        __builtin_trap();
    return 0;
}
