// Fuzz target: bytes into the workbook readers (.xlsx through the zip reader and
// the XML parts, .xls through the binary reader); the table read must stay within the caps.
#include "extlib/workbook/workbook.h"
#include "platform/testing/fuzzing.h"
#include "platform/testing/testpaths.h"

#include <QFile>
#include <QTemporaryDir>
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

// A workbook the writer makes, the older binary workbook the tests read (its reader runs in a child
// process, so only what comes back through the pipe is checked here), and a damaged one, found by
// this target, on which the system's libfreexl reads below a stack buffer: the child's report is
// named as that known fault at exit (platform/testing/childsanitizer.h), never passed over.
std::vector<QByteArray> g_FuzzSeeds()
{
    std::vector<QByteArray> seeds;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/seed.xlsx");
    const CStringArrayList rows = {{QStringLiteral("No."), QStringLiteral("Name")}, {QStringLiteral("12"), QStringLiteral(" text ")}};
    if (dir.isValid() && g_WriteWorkbook(path, rows) == workbook::ok) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            seeds.push_back(f.readAll());
    }
    for (const char* name : {"table.xls", "overread.xls"}) {
        QFile xls(g_TestDataPath(QString::fromLatin1(name)));
        if (xls.open(QIODevice::ReadOnly))
            seeds.push_back(xls.readAll());
    }
    return seeds;
}
