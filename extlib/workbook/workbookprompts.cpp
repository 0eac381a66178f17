// The workbook commands with their dialogs and messages (through the prompt service).
#include "extlib/workbook/workbook.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char* const kFilter = "Excel (*.xlsx *.xls)";
// "无法导入文件 %s：%s" and its causes.
constexpr UINT kImportFailed = 65000, kCauseUnreadable = 65001, kCauseNotWorkbook = 65002, kCauseNoSheet = 65003,
               kCauseTooLarge = 65004;

}  // namespace

bool g_ExportRowsToExcel(const CStringArrayList& rows, const QString& defaultName)
{
    const QString path = g_PromptSaveFile(QString(), QStringLiteral("Excel (*.xlsx)"), QStringLiteral("xlsx"),
                                          defaultName.left(500));
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path)) {
        // Opened without truncating: a file that cannot be written is named before anything is
        // asked or replaced.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
            AfxMessageBox(62914, MB_OK | MB_ICONWARNING);
            return false;
        }
        probe.close();
        if (AfxMessageBox(g_FormatString(62199, {path}), MB_YESNO | MB_ICONQUESTION, 62199) != IDYES)
            return false;
    }
    // The old file stays until the new one is complete.
    if (g_WriteWorkbook(path, rows) != workbook::ok) {
        AfxMessageBox(62914, MB_OK | MB_ICONWARNING);
        return false;
    }
    AfxMessageBox(64256, MB_OK | MB_ICONINFORMATION);
    return true;
}

bool g_ImportRowsFromExcel(const QString& path, CStringArrayList& rows, int sheetNumber, bool reportErrors,
                           int columnCount, bool keepEmptyFirst)
{
    const int e = g_ReadWorkbook(path, rows, sheetNumber, columnCount, keepEmptyFirst);
    if (e == workbook::ok)
        return true;
    if (reportErrors) {
        if (e == workbook::missing) {
            AfxMessageBox(g_FormatString(62800, {path}), MB_OK | MB_ICONWARNING, 62800);
        } else {
            // One box that names the file and what is wrong with it.
            QString cause;
            switch (e) {
            case workbook::unreadable: cause = g_LoadString(kCauseUnreadable); break;
            case workbook::noSheet: cause = g_FormatString(kCauseNoSheet, {QString::number(sheetNumber)}); break;
            case workbook::tooLarge: cause = g_LoadString(kCauseTooLarge); break;
            default: cause = g_LoadString(kCauseNotWorkbook); break;
            }
            AfxMessageBox(g_FormatString(kImportFailed, {QDir::toNativeSeparators(path), cause}), MB_OK | MB_ICONWARNING, kImportFailed);
        }
    }
    return false;
}

bool g_ChooseAndImportExcel(CStringArrayList& rows, int sheetNumber, int columnCount, bool keepEmptyFirst)
{
    const QString path = g_PromptOpenFile(QString(), QString::fromLatin1(kFilter));
    if (path.isEmpty())
        return false;
    return g_ImportRowsFromExcel(path, rows, sheetNumber, true, columnCount, keepEmptyFirst);
}
