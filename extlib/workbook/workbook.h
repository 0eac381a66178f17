#pragma once
// Tables of texts to and from spreadsheet workbooks. Export writes an Office Open XML workbook
// (.xlsx) with every cell stored as text; import reads .xlsx and the older binary workbooks
// (.xls). The codec has no windows: bytes and files in, rows or an error out. The three entry
// points at the end add the file dialogs and the messages.
#include <QString>
#include <QStringList>
#include <vector>

// A table: rows in order, each an array of cell texts.
using CStringArrayList = std::vector<QStringList>;

namespace workbook {
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxPartBytes = 64 * 1024 * 1024;   // one uncompressed part of a .xlsx
constexpr int kMaxParts = 4096;
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr qint64 kMaxCells = 4 * 1024 * 1024;
constexpr int kMaxCellChars = 32767;

enum Error {
    ok = 0,
    missing,        // no such file
    unreadable,     // cannot be opened (rights, in use, not a regular file)
    notWorkbook,    // neither form, or damaged
    noSheet,        // the workbook has no sheet of that number
    tooLarge,       // over a cap
    writeFailed,
};
}  // namespace workbook

// Writes the rows into sheet 1 of a new workbook at path: every cell a text cell, the columns as
// wide as their longest text and centred. The old file is replaced only when the new one is
// complete.
int g_WriteWorkbook(const QString& path, const CStringArrayList& rows);

// Reads the used range of sheet sheetNumber (1-based) of a workbook: each cell's text (a number
// in its shortest form, 12 as "12"), trimmed on both sides; columnCount cuts every row (-1 all);
// a row whose first cell is empty is appended only when keepEmptyFirst is set.
int g_ReadWorkbook(const QString& path, CStringArrayList& rows, int sheetNumber = 1, int columnCount = -1,
                   bool keepEmptyFirst = false);
int g_ReadWorkbookBytes(const QByteArray& bytes, CStringArrayList& rows, int sheetNumber = 1, int columnCount = -1,
                        bool keepEmptyFirst = false);

// Asks for a file name (default name given) and exports the table there, asking before an
// existing file is replaced; reports the outcome. False when cancelled or failed.
bool g_ExportRowsToExcel(const CStringArrayList& rows, const QString& defaultName);
// Appends the rows of a workbook to the table; with reportErrors a failure is shown.
bool g_ImportRowsFromExcel(const QString& path, CStringArrayList& rows, int sheetNumber, bool reportErrors,
                           int columnCount, bool keepEmptyFirst);
// Asks for a workbook and imports it (errors reported); false when cancelled.
bool g_ChooseAndImportExcel(CStringArrayList& rows, int sheetNumber, int columnCount, bool keepEmptyFirst);
