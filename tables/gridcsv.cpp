// CSV files of the grid tables: where they are written to or read from, the reading of a file
// for an import with its refusals, and the question about what an import would not take as it
// stands.
#include "app/project/fileproblem.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "platform/core/filefolders.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include "tables/gridtable.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <utility>

bool CTableReplaceCommand::Execute()
{
    if (std::exchange(m_bPerformed, false))
        return true;
    m_put(true);
    m_pTable->SetModified();
    return true;
}

bool CTableReplaceCommand::Unexecute()
{
    m_put(false);
    m_pTable->SetModified();
    return true;
}

void CGridTable::PushReplaceCommand(CTableReplaceCommand::PutRows put)
{
    auto* cmd = new CTableReplaceCommand(this, std::move(put));
    if (!m_undo.Do(cmd))
        delete cmd;
    SetModified();
    UpdateDocTitle();
}

QString CGridTable::AskCsvPath(bool save, const QString& fileName)
{
    CFileDialogRequest r;
    r.save = save;
    r.initialPath = fileName;
    r.filter = QStringLiteral("*.csv");
    r.defaultExt = QStringLiteral("csv");
    r.callerConfirmsOverwrite = true;  // the question below names the file
    const QString path = g_PromptFileDialog(r);
    if (save && !path.isEmpty() && QFileInfo::exists(path) && AfxMessageBox(g_FormatString(62199, {path}), MB_YESNO, 62199) != IDYES)
        return {};
    return path;
}

bool CGridTable::ReadCsvForImport(CCsvDataManager& csv, const QString& path, int maxRecords, int headerRows)
{
    QString reason;
    const auto records = [&csv, headerRows] {
        int n = 0;
        for (int i = headerRows; i < csv.GetRowCount(); ++i) {
            const QStringList& rec = csv.Rows().at(i);
            n += rec.size() == 1 && rec.front().isEmpty() ? 0 : 1;
        }
        return n;
    };
    if (!csv.ReadFile(path)) {
        switch (csv.Error()) {
        case CCsvDataManager::emTooLarge:
            reason = g_DialogText(QStringLiteral("文件超过%1 MB")).arg(CCsvDataManager::nMaxFileBytes >> 20);
            break;
        case CCsvDataManager::emNotText: reason = g_DialogText(QStringLiteral("文件既不是UTF-8也不是GBK编码的文本")); break;
        case CCsvDataManager::emOpenQuote:
            reason = g_DialogText(QStringLiteral("第%1行开始的引号没有结束")).arg(csv.ErrorLine());
            break;
        case CCsvDataManager::emTooManyCells:
            reason = g_DialogText(QStringLiteral("第%1行：文件的单元格超过%2个")).arg(csv.ErrorLine()).arg(CCsvDataManager::nMaxCells);
            break;
        default: {
            // What stands at the path, in the words the project open uses (a pipe, a link loop,
            // a folder, no permission…).
            const int error = g_FileReadError(path, CCsvDataManager::nMaxFileBytes);
            reason = error == kFileErrTooLarge
                         ? g_DialogText(QStringLiteral("文件超过%1 MB")).arg(CCsvDataManager::nMaxFileBytes >> 20)
                     : error != 0 ? g_FileErrorText(error, path)
                                  : g_DialogText(QStringLiteral("文件无法读取"));
            break;
        }
        }
    } else if (const int n = csv.GetRowCount() - headerRows > maxRecords ? records() : 0; n > maxRecords) {
        reason = g_DialogText(QStringLiteral("文件有%1条记录，表格最多%2条")).arg(n).arg(maxRecords);
    } else {
        return true;
    }
    AfxMessageBox(g_FormatString(IDS_TABLE_IMPORT_REFUSED, {QDir::toNativeSeparators(path), reason}), MB_OK | MB_ICONEXCLAMATION,
                  IDS_TABLE_IMPORT_REFUSED);
    return false;
}

void CGridTable::NoteDroppedFields(std::vector<tagImportNote>& notes, int line, const QStringList& record, int taken)
{
    if (record.size() <= taken)
        return;
    // Spreadsheets write empty cells to the right of the data (a column once used, a trailing
    // separator): they hold nothing that would be lost.
    const QStringList dropped = record.mid(taken);
    if (std::all_of(dropped.begin(), dropped.end(), [](const QString& f) { return f.trimmed().isEmpty(); }))
        return;
    notes.push_back({line, g_DialogText(QStringLiteral("有%1个字段，只导入前%2个，其余的（%3）没有导入"))
                               .arg(record.size()).arg(taken).arg(QuotedField(dropped.join(u',')))});
}

QString CGridTable::QuotedField(const QString& field)
{
    constexpr int kQuoted = 40;
    return field.size() > kQuoted ? field.left(kQuoted) + QStringLiteral("…") : field;
}

bool CGridTable::NoteLongField(std::vector<tagImportNote>& notes, int line, const QString& what, const QString& field, int maxChars)
{
    if (field.size() <= maxChars)
        return true;
    notes.push_back({line, g_DialogText(QStringLiteral("%1有%2个字符，超过%3个，没有导入")).arg(what).arg(field.size()).arg(maxChars)});
    return false;
}

bool CGridTable::ConfirmImportNotes(const std::vector<tagImportNote>& notes)
{
    if (notes.empty())
        return true;
    // A long list would not fit a message box: the first lines stand for the rest.
    constexpr size_t kShown = 15;
    QStringList lines;
    for (size_t i = 0; i < notes.size() && i < kShown; ++i)
        lines << g_DialogText(QStringLiteral("第%1行：%2")).arg(notes[i].line).arg(notes[i].text);
    if (notes.size() > kShown)
        lines << g_DialogText(QStringLiteral("……另有%1处")).arg(notes.size() - kShown);
    const QString text = g_DialogText(QStringLiteral("文件中以下内容没有按原样导入：\n%1\n仍要导入并替换当前表格吗？")).arg(lines.join(u'\n'));
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION, 64385) == IDYES;
}
