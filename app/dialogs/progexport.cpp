/*
 * Copies programs between the open project and library files in one folder, with a grid as the
 * working list. Setup fills the grid and m_records side by side, the user ticks rows and edits
 * names, and a run then takes each ticked row with its record at row - 1. Export reads the
 * project's file and saves it in library form. Import checks name, type and target, reads the
 * library file, saves it among the project's files and only then adds or updates the project's
 * record. A row that succeeds loses its tick, so a second run takes up just the ones that failed.
 */
#include "app/dialogs/progexport.h"
#include "app/project/fileproblem.h"
#include "app/project/naming.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/docview.h"
#include "platform/widgets/flexgridmodel.h"
#include "resources/quillet_ids.h"
#include <algorithm>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {
// Both dialogs read and write the folder under this one key, so a folder chosen for export is also
// where import looks.
const QString kExportKey = QStringLiteral("DefaultExportPath");

// An empty string would turn into "/", the root; g_GetExportFolder and OnBrowse rule that out
// before they get here.
QString WithSlash(const QString& f) { return f.endsWith(u'/') ? f : f + u'/'; }

// Local time as text; an import puts the same value into both time fields of the record.
QString Now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The program file's extension in the project (the one the project's own records use).
QString ProgramExt(int type)
{
    // A type not listed gives an empty extension, which ImportProgram takes as its sign to refuse
    // the program before any file is written.
    switch (type) {
    case emFileIL: return QStringLiteral(".IL");
    case emFileLD: return QStringLiteral(".LD");
    case emFileSFC: return QStringLiteral(".SFC");
    default: return {};
    }
}
}

QString g_GetExportFolder(const QString& workFolder)
{
    // The program's own folder is no place for the user's files (often not even writable): until
    // a folder is chosen, the libraries go beside the project, and nothing is stored for it.
    QString folder = CResourceCenter::Instance()->GetString(kExportKey);
    if (folder.isEmpty())
        folder = workFolder.isEmpty() ? QDir::homePath() : workFolder;
    return WithSlash(folder);
}

QString g_SetExportFolder(const QString& folder)
{
    const QString f = WithSlash(folder);
    CResourceCenter::Instance()->SetString(kExportKey, f);
    return f;
}

CPrgLibModel::CPrgLibModel(CFlexGridModel& grid, bool import, CStrovikApp* app)
    : m_grid(grid), m_bImport(import), m_app(app)
{
}

QString CPrgLibModel::KindText(int kind) { return g_LoadString(kind == emPOUInterrupt ? IDS_KIND_INTERRUPT : IDS_KIND_SUBROUTINE); }

void CPrgLibModel::SetUpGrid()
{
    m_grid.SetColumnTitles(g_LoadString(m_bImport ? IDS_IMPORT_COLUMNS : IDS_EXPORT_COLUMNS));
    m_grid.SetRows(1);
    m_grid.SetFixedRows(1);
    m_grid.SetFixedCols(0);
    m_grid.SetFontName(g_LoadString(IDS_DEFAULT_FONT));
    // The grid starts read-only. OnCellChanged then switches editing cell by cell as the cursor
    // moves, and OnDoubleClick relies on the state it left.
    m_grid.SetEditable(CFlexGridModel::EditNone);
    // The handlers keep this model's address, so the model must live for as long as the grid can
    // raise these events.
    m_grid.Events.AfterRowColChange = [this](int, int, int row, int col) { OnCellChanged(row, col); };
    m_grid.Events.DblClick = [this] { OnDoubleClick(); };
    // Emptied together with the rows, so that the first AddRow pairs grid row 1 with m_records[0].
    m_records.clear();
}

void CPrgLibModel::Layout(int clientWidthTwips)
{
    // With 9000 twips the import list gives 500 to the ticks and 1800 each to name, kind and
    // target. That leaves 3100 for the description, whose width is not set here.
    m_grid.SetColWidth(emColCheck, m_bImport ? 500 : 550);
    for (int c = emColName; c <= emColTarget; ++c)
        m_grid.SetColWidth(c, clientWidthTwips / 5);
}

QString CPrgLibModel::BrowseStart() const
{
    // The size test keeps a bare "/" whole; chopped, it would be an empty string and no longer the
    // root.
    return m_strFolder.size() > 1 && m_strFolder.endsWith(u'/') ? m_strFolder.chopped(1) : m_strFolder;
}

void CPrgLibModel::OnBrowse(const QString& chosen)
{
    // Takes the folder as stored, ending in "/", because file names are appended to m_strFolder
    // without a separator.
    if (!chosen.isEmpty())
        m_strFolder = g_SetExportFolder(chosen);
}

void CPrgLibModel::OnCellChanged(int row, int col)
{
    // The import list shows the description but does not let it be changed. The name column is
    // read-only in both lists: ImportProgram rebuilds the library file's name from it, and the
    // export names the program by it in messages.
    const bool editable = row >= 1 && (col == emColCheck || col == emColTarget || (!m_bImport && col == emColDesc));
    m_grid.SetEditable(editable ? CFlexGridModel::EditKbdMouse : CFlexGridModel::EditNone);
    // The editor takes a pasted name or description whole (it would cut it where a character
    // the user sees takes two places); what is too long is refused when it is checked.
    m_grid.SetEditMaxLength(0);
}

QString CPrgLibModel::NameFault(const QString& name)
{
    // The tests run on the trimmed text, so blanks around a name do not count towards the limit. A
    // caller that goes on to use the name has to trim it again. The first fault found is the one
    // told.
    const QString n = name.trimmed();
    if (n.isEmpty())
        return g_DialogText(QStringLiteral("名称为空。"));
    if (const int length = g_UserLength(n); length > nMaxName)
        return g_DialogText(QStringLiteral("名称有%1个字符，最多%2个。")).arg(length).arg(nMaxName);
    return g_ProgramNameFault(n);
}

void CPrgLibModel::OnDoubleClick()
{
    // The tick column is editable too, but it holds a tick and no text, so no editor is opened
    // there.
    if (m_grid.Editable() != CFlexGridModel::EditNone && m_grid.Col() != emColCheck)
        m_grid.EditCell();
}

bool CPrgLibModel::IsChecked(int row) const { return m_grid.CellChecked(row, emColCheck) == CFlexGridModel::Checked; }

void CPrgLibModel::SetChecked(int row, bool on)
{
    m_grid.SetCellChecked(row, emColCheck, on ? CFlexGridModel::Checked : CFlexGridModel::Unchecked);
}

int CPrgLibModel::RowCount() const { return m_grid.Rows() - 1; }

void CPrgLibModel::AddRow(const tagFileProp& record, const QString& name)
{
    // The old row count is the new row's index: with the header alone Rows() is 1, so the first
    // program lands in row 1. The target name starts as a copy of the program's name.
    const int row = m_grid.Rows();
    m_grid.SetRows(row + 1);
    SetChecked(row, false);
    m_grid.SetTextMatrix(row, emColName, name);
    m_grid.SetTextMatrix(row, emColKind, KindText(record.nKind));
    m_grid.SetTextMatrix(row, emColTarget, name);
    m_grid.SetTextMatrix(row, emColDesc, record.strDesc);
    m_records.push_back(record);
}

void CPrgLibModel::FocusCell(int row, int col)
{
    // The cell is remembered as well as made current, because the dialog looks at m_nFocusRow
    // after the run. When several rows fail, the last one wins.
    m_grid.SetRowCol(row, col);
    m_nFocusRow = row;
    m_nFocusCol = col;
}

// ---- Export ------------------------------------------------------------------------------------

CExportPrgModel::CExportPrgModel(CFlexGridModel& grid, CStrovikApp* app) : CPrgLibModel(grid, false, app) {}

QString CPrgLibModel::WorkFolder() const
{
    // Without an application or a project the result is empty, and g_GetExportFolder then falls
    // back to the stored or the home folder.
    const CProjCenter* pc = m_app ? m_app->GetProjCenter() : nullptr;
    return pc ? pc->GetProjectFolder() : QString();
}

void CExportPrgModel::Init()
{
    m_strFolder = g_GetExportFolder(WorkFolder());
    SetUpGrid();
    CProjCenter* pc = m_app ? m_app->GetProjCenter() : nullptr;
    // Without a project the folder is still set and the grid has its header, so the dialog opens
    // with an empty list.
    if (!pc)
        return;
    for (const tagFileProp& f : pc->GetFileList())
        if (!f.strPath.isEmpty() && (f.nKind == emPOUSubroutine || f.nKind == emPOUInterrupt))
            AddRow(f, f.strName);
}

bool CExportPrgModel::IsValidExportName(const QString& name)
{
    return CPrgLibModel::NameFault(name).isEmpty();
}

BOOL CExportPrgModel::ExportProgram(const tagFileProp& record, const QString& description, const QString& target)
{
    // Answering No returns FALSE just as a failed save does, so OnExport counts the row as failed
    // and it keeps its tick.
    if (g_fFileExists(target) &&
        AfxMessageBox(g_FormatString(IDS_EXPORT_OVERWRITE, {target}), MB_YESNO | MB_ICONQUESTION, IDS_EXPORT_OVERWRITE) != IDYES)
        return FALSE;
    // The test needs the program types to be numbered in one run from IL to SFC; a type added
    // outside that run would be refused here.
    if (record.nType < emFileIL || record.nType > emFileSFC)
        return FALSE;
    CBaseData program;
    if (!program.OpenFile(record.strPath))
        return FALSE;
    // The project's file was opened in ordinary mode; library mode goes on only now, for the save.
    // Import does the reverse: on for opening, off for saving. The kind, type and description set
    // next are what FillProgramList reads back to list the file.
    program.SetLibOprMod(TRUE);
    program.SetLibPrgProp(quint16(record.nKind), quint16(record.nType), description);
    // The folder may have been removed since it was chosen, so it is made again before the save.
    QDir().mkpath(QFileInfo(target).absolutePath());
    return program.SaveFile(target);
}

void CExportPrgModel::OnExport()
{
    m_nSucceeded = m_nFailed = 0;
    // -1 stands for no failed cell in this run; without the reset, a failure of the previous run
    // would still draw the focus.
    m_nFocusRow = m_nFocusCol = -1;
    bool any = false;
    for (int row = 1; row < m_grid.Rows(); ++row) {
        if (!IsChecked(row))
            continue;
        any = true;
        const QString program = m_grid.TextMatrix(row, emColName);
        const QString name = m_grid.TextMatrix(row, emColTarget);
        // A refused row gets its own message and counts as failed, and the loop goes on with the
        // other rows.
        if (const QString fault = NameFault(name); !fault.isEmpty()) {
            AfxMessageBox(g_FormatString(IDS_EXPORT_NAME_INVALID, {program}) + QStringLiteral("\n\n") + fault,
                          MB_OK | MB_ICONEXCLAMATION, IDS_EXPORT_NAME_INVALID);
            FocusCell(row, emColTarget);
            ++m_nFailed;
            continue;
        }
        const QString desc = m_grid.TextMatrix(row, emColDesc);
        if (const int length = g_UserLength(desc); length > nMaxDesc) {
            // Row 0 holds the column titles, so the message names the column in the words the user
            // sees above the list.
            AfxMessageBox(g_FormatString(IDS_NAME_TOO_LONG,
                                         {m_grid.TextMatrix(0, emColDesc), QString::number(nMaxDesc), QString::number(length)}),
                          MB_OK | MB_ICONEXCLAMATION, IDS_NAME_TOO_LONG);
            FocusCell(row, emColDesc);
            ++m_nFailed;
            continue;
        }
        // The file takes the name without the blanks around it.
        const QString target = m_strFolder + name.trimmed() + QStringLiteral(".EXP");
        // value() gives a default record when the index is out of range, where operator[] would
        // not be allowed.
        if (ExportProgram(m_records.value(row - 1), desc, target)) {
            ++m_nSucceeded;
            SetChecked(row, false);
        } else {
            AfxMessageBox(g_FormatString(IDS_EXPORT_FAILED, {program}), MB_OK | MB_ICONEXCLAMATION, IDS_EXPORT_FAILED);
            // A failed file operation belongs to no single column, so the cursor keeps its column;
            // when there is none yet (below 0), column 0 is taken.
            FocusCell(row, m_grid.Col() < 0 ? 0 : m_grid.Col());
            ++m_nFailed;
        }
    }
    // Refused rows count as a run too: three ticked rows that all fail give a summary of 0 and 3,
    // not the notice that nothing was selected.
    if (any)
        AfxMessageBox(g_FormatString(IDS_EXPORT_DONE, {QString::number(m_nSucceeded), QString::number(m_nFailed)}),
                      MB_OK | MB_ICONINFORMATION, IDS_EXPORT_DONE);
    else
        AfxMessageBox(IDS_EXPORT_NOTHING_SELECTED, MB_OK | MB_ICONEXCLAMATION);
}

// ---- Import ------------------------------------------------------------------------------------

CImportPrgModel::CImportPrgModel(CFlexGridModel& grid, CStrovikApp* app) : CPrgLibModel(grid, true, app)
{
    m_grid.Events.AfterEdit = [this](int row, int col) { OnAfterEdit(row, col); };
}

void CImportPrgModel::Init()
{
    SetUpGrid();
    m_grid.Events.AfterEdit = [this](int row, int col) { OnAfterEdit(row, col); };
    m_strFolder = g_GetExportFolder(WorkFolder());
    // The listing reads m_strFolder and adds rows below the header, so the grid and the folder
    // must both be set before it.
    FillProgramList();
}

bool CImportPrgModel::IsValidImportName(const QString& name)
{
    return CPrgLibModel::NameFault(name).isEmpty();
}

void CImportPrgModel::SetFlag(int row, bool on)
{
    // The flag lives in the cell itself: IsFlagged reads the underline back, the colour is for the
    // eye. It does not block an import, as ImportProgram checks the name anew.
    m_grid.SetCellForeColor(row, emColTarget, CFlexGridModel::ColorFromRgb(on ? 125 : 0));
    m_grid.SetCell(CFlexGridModel::PropFontUnderline, row, emColTarget, row, emColTarget, on);
}

bool CImportPrgModel::IsFlagged(int row) const { return m_grid.CellFontUnderline(row, emColTarget); }

namespace {
// Why a library file that opened, or did not, is no program the import takes.
QString LibFaultText(int fault)
{
    switch (fault) {
    case CBaseData::emLibNotLibrary: return g_DialogText(QStringLiteral("不是本系统的程序库文件"));
    case CBaseData::emLibNewer: return g_FileErrorText(kFileErrNewer);
    default: return g_DialogText(QStringLiteral("程序库文件已损坏或不完整"));
    }
}
}  // namespace

void CImportPrgModel::FillProgramList()
{
    // The three lists are emptied together, since the same dialog lists again after each use of
    // the folder chooser.
    m_grid.SetRows(1);
    m_records.clear();
    m_leftOut.clear();
    // Everything named "*.EXP" is looked at, whatever stands there: what is not listed is named
    // with why, so that a folder of damaged files is not shown as an empty one.
    const QFileInfoList files =
        QDir(m_strFolder)
            .entryInfoList({QStringLiteral("*.EXP")}, QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name | QDir::IgnoreCase);
    // The checks build on each other: readable at all, opens as a library, carries the marker,
    // holds a kind that can be imported. The kind is judged after the marker because in a foreign
    // file the number would mean nothing.
    for (const QFileInfo& fi : files) {
        const QString path = fi.absoluteFilePath();
        // What is no file to read (a folder, a pipe, no permission) is told as the file
        // dialogs tell it, and a pipe is never opened.
        if (const int error = g_FileReadError(path, gorlen::nMaxDataFileBytes)) {
            m_leftOut.push_back({fi.fileName(), g_FileErrorText(error, path)});
            continue;
        }
        CBaseData lib;
        lib.SetLibOprMod(TRUE);
        if (!lib.OpenFile(path)) {
            m_leftOut.push_back({fi.fileName(), LibFaultText(lib.GetLibFault())});
            continue;
        }
        QString marker, desc;
        unsigned short kind = 0, type = 0;
        lib.GetLibPrgInfo(marker, desc, kind, type);
        if (marker != QLatin1String("PGPROJ")) {
            m_leftOut.push_back({fi.fileName(), LibFaultText(CBaseData::emLibNotLibrary)});
            continue;
        }
        if (kind != emPOUSubroutine && kind != emPOUInterrupt) {
            m_leftOut.push_back({fi.fileName(), kind == emPOUMain
                                                    ? g_DialogText(QStringLiteral("其中是主程序：只导入子程序和中断子程序"))
                                                    : g_DialogText(QStringLiteral("其中的程序种类（%1）未知")).arg(kind)});
            continue;
        }
        tagFileProp rec;
        // Only the last suffix is dropped: "Pump.v2.EXP" gives "Pump.v2", and ImportProgram gets
        // the file's name back by adding ".EXP".
        rec.strName = fi.completeBaseName();
        rec.nKind = kind;
        rec.nType = type;
        rec.strDesc = desc;
        AddRow(rec, rec.strName);
        // A file whose name breaks the rules, say one longer than nMaxName, is still listed,
        // because the user can type another target name. The row just added is Rows() - 1.
        if (!IsValidImportName(rec.strName))
            SetFlag(m_grid.Rows() - 1, true);
    }
}

QString CImportPrgModel::LeftOutText(int maxLines) const
{
    if (m_leftOut.isEmpty())
        return {};
    QStringList lines{g_DialogText(QStringLiteral("以下文件没有列出："))};
    // The two-argument arg() fills both places in one pass, so a "%2" inside a file name is left
    // as it is.
    for (const tagLeftOut& l : m_leftOut.mid(0, maxLines))
        lines << g_DialogText(QStringLiteral("%1：%2")).arg(l.file, l.why);
    // With 9 files left out and maxLines 6, the text is the heading, six files and a last line for
    // the other 3.
    if (m_leftOut.size() > maxLines)
        lines << g_DialogText(QStringLiteral("另有%1个文件没有列出")).arg(m_leftOut.size() - maxLines);
    return lines.join(u'\n');
}

void CImportPrgModel::OnBrowse(const QString& chosen)
{
    CPrgLibModel::OnBrowse(chosen);
    // Ticks and typed names are lost here, as the rows are built again.
    FillProgramList();
}

void CImportPrgModel::OnAfterEdit(int row, int col)
{
    // The grid reports edits of other columns as well; only the target cells hold a name to check.
    if (col != emColTarget || row < 1)
        return;
    const QString name = m_grid.TextMatrix(row, col).trimmed();
    const QString fault = NameFault(name);
    if (fault.isEmpty()) {
        SetFlag(row, false);
        return;
    }
    // The refused name stays in the cell, flagged, so the user can correct it instead of typing it
    // again.
    AfxMessageBox(g_FormatString(IDS_IMPORT_NAME_RULES, {name}) + QStringLiteral("\n\n") + fault, MB_OK | MB_ICONEXCLAMATION,
                  IDS_IMPORT_NAME_RULES);
    SetFlag(row, true);
}

// The order leaves the project as it was until the library file has proved readable: name, type,
// overwrite question, owner of the target file, reading, saving, and the project's record last.
// Messages are shown here; OnImport just counts the result.
BOOL CImportPrgModel::ImportProgram(const QString& folder, int row)
{
    CProjCenter* pc = m_app ? m_app->GetProjCenter() : nullptr;
    // Row 1 is m_records[0], so the last valid row equals the record count: with 3 records, rows 1
    // to 3.
    if (!pc || row < 1 || row > m_records.size())
        return FALSE;
    // Works on a copy; the listed record stays as read from the folder, so a failed row can be
    // tried again.
    tagFileProp rec = m_records[row - 1];
    const QString entered = m_grid.TextMatrix(row, emColTarget);
    if (const QString fault = NameFault(entered); !fault.isEmpty()) {
        AfxMessageBox(g_FormatString(IDS_IMPORT_NAME_INVALID, {m_grid.TextMatrix(row, emColName)}) + QStringLiteral("\n\n") +
                          fault,
                      MB_OK | MB_ICONEXCLAMATION, IDS_IMPORT_NAME_INVALID);
        return FALSE;
    }
    const QString name = entered.trimmed();
    const QString ext = ProgramExt(rec.nType);
    if (ext.isEmpty()) {
        AfxMessageBox(g_FormatString(IDS_IMPORT_UNKNOWN_PROGRAM, {name}), MB_OK | MB_ICONEXCLAMATION, IDS_IMPORT_UNKNOWN_PROGRAM);
        return FALSE;
    }
    // A program of the project with this name, ignoring letter case.
    const tagFileProp* existing = nullptr;
    // Entering "pump" finds the project's "Pump"; if the user agrees, a ladder program is then
    // written to "Pump.LD".
    for (const tagFileProp& f : pc->GetFileList())
        if (f.nKind != emPOUNone && f.strName.compare(name, Qt::CaseInsensitive) == 0) {
            existing = &f;
            break;
        }
    if (existing &&
        AfxMessageBox(g_FormatString(IDS_IMPORT_OVERWRITE, {name}), MB_YESNO | MB_ICONQUESTION, IDS_IMPORT_OVERWRITE) != IDYES)
        return FALSE;
    // From here on the pointer serves as a mere yes or no. The old values come from this copy,
    // which holds even when the project's list changes.
    const tagFileProp old = existing ? *existing : tagFileProp();
    // An overwritten program keeps its name, so its file keeps the name the project gives it.
    const QString target = folder + u'/' + (existing ? old.strName : name) + ext;
    // A file there that no record of the project names is someone else's (put there by hand,
    // left by another project): never written over, nor deleted when the program finds no room.
    const QFileInfo onDisk(target);
    // exists() follows a link, so it is false for a link whose target is gone; isSymLink() catches
    // that case.
    if ((onDisk.exists() || onDisk.isSymLink()) &&
        std::none_of(pc->GetFileList().begin(), pc->GetFileList().end(), [&](const tagFileProp& f) { return QFileInfo(f.strPath) == onDisk; })) {
        AfxMessageBox(g_FormatString(IDS_IMPORT_TARGET_NOT_OURS, {name, QDir::toNativeSeparators(target)}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_IMPORT_TARGET_NOT_OURS);
        return FALSE;
    }

    CBaseData program;
    program.SetLibOprMod(TRUE);
    // A program that cannot be read as its type would replace a project's program with one that
    // cannot be opened.
    // The list shows library files whatever the case of their extension; open the one listed.
    const QString listed = m_grid.TextMatrix(row, emColName) + QStringLiteral(".EXP");
    // When the search finds nothing, for instance because the file was removed after listing, the
    // plain path is tried; its failed open leads to the message below.
    const QString found = g_FindFileNoCase(m_strFolder, listed);
    if (!program.OpenFile(found.isEmpty() ? m_strFolder + listed : found)
        || !program.IsReadableAsLibType()) {
        AfxMessageBox(g_FormatString(IDS_IMPORT_DAMAGED, {name}), MB_OK | MB_ICONEXCLAMATION, IDS_IMPORT_DAMAGED);
        return FALSE;
    }
    // Off again, so that the save writes the project's ordinary form and not a library file.
    program.SetLibOprMod(FALSE);
    // The save replaces the file atomically: an old program stays intact when writing fails.
    if (!program.SaveFile(target)) {
        AfxMessageBox(g_FormatString(IDS_IMPORT_WRITE_FAILED, {name}), MB_OK | MB_ICONEXCLAMATION, IDS_IMPORT_WRITE_FAILED);
        return FALSE;
    }
    rec.strName = name;
    rec.strPath = target;
    rec.strTime1 = rec.strTime2 = Now();
    rec.bProtected = program.IsProtected();
    rec.strDesc = m_grid.TextMatrix(row, emColDesc);

    if (existing) {
        // Starting from the old record keeps its ID, name and kind; the ID is what an open
        // document is found by below.
        tagFileProp upd = old;
        upd.strTime1 = rec.strTime1;
        upd.strTime2 = rec.strTime2;
        upd.strDesc = rec.strDesc;
        upd.bProtected = rec.bProtected;
        // If "Pump" was an IL program and the import is LD, the new file is Pump.LD and the old
        // Pump.IL would be left over. It is deleted only now, after the new file has been saved.
        if (upd.nType != rec.nType) {
            if (upd.strPath != target)
                g_fSafeDelFile(upd.strPath);
            upd.strPath = target;
            upd.nType = rec.nType;
        }
        pc->UpdateFile(&upd, TRUE);
        // An open document still shows the old program, so it is closed and opened again under the
        // same ID.
        if (m_app->FindDocumentById(upd.nID)) {
            m_app->CloseProjectDocument(upd.nID);
            m_app->OpenProjectFile(upd.nID, 0xFFFF);
        }
        return TRUE;
    }
    rec.nID = 0;
    if (rec.nKind == emPOUInterrupt) {
        rec.nNumber = -1;
        pc->AddFile(rec, TRUE);
        return TRUE;
    }
    if (!pc->AddFile(rec, FALSE)) {
        // The program has no place in the project: its file goes again.
        g_fSafeDelFile(target);
        AfxMessageBox(g_FormatString(IDS_IMPORT_TOO_MANY, {name}), MB_OK | MB_ICONEXCLAMATION, IDS_IMPORT_TOO_MANY);
        return FALSE;
    }
    return TRUE;
}

void CImportPrgModel::OnImport()
{
    m_nSucceeded = m_nFailed = 0;
    CDataManageCenter* dc = m_app ? m_app->GetDataManageCenter() : nullptr;
    const QString folder = (dc ? dc->GetProjectPath() : QString()) + QStringLiteral("/POUS");
    bool any = false;
    for (int row = 1; row < m_grid.Rows(); ++row) {
        if (!IsChecked(row))
            continue;
        any = true;
        if (ImportProgram(folder, row)) {
            ++m_nSucceeded;
            SetChecked(row, false);
        } else {
            ++m_nFailed;
        }
    }
    if (!any) {
        AfxMessageBox(IDS_IMPORT_NOTHING_SELECTED, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Saving and the signal wait until the loop is over, so ten imported programs cost one save.
    // When no row succeeded there is no new record to save, and the summary alone is shown.
    if (m_nSucceeded > 0 && m_app) {
        m_app->SaveCurrentProject();
        emit m_app->projectPaneReset();
    }
    AfxMessageBox(g_FormatString(IDS_IMPORT_DONE, {QString::number(m_nSucceeded), QString::number(m_nFailed)}),
                  MB_OK | MB_ICONINFORMATION, IDS_IMPORT_DONE);
}
