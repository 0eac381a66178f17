#pragma once
// Program export and import: subroutines and interrupt routines passed between projects as
// program library files ("<name>.EXP") in the library folder of the setting "DefaultExportPath".
// The models hold the rules over the dialogs' grid; messages go through the prompt service.
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include <QString>
#include <QVector>

class CFlexGridModel;

// The library folder, always ending with "/": the one last chosen; none chosen, the folder the
// user works in (the open project's folder, without a project the home folder), not stored.
QString g_GetExportFolder(const QString& workFolder);
// Stores a chosen folder (a missing "/" is appended) and returns it as stored.
QString g_SetExportFolder(const QString& folder);

class CPrgLibModel {
public:
    enum Column { emColCheck = 0, emColName = 1, emColKind = 2, emColTarget = 3, emColDesc = 4 };
    static constexpr int nMaxName = 20;
    static constexpr int nMaxDesc = 128;

    CPrgLibModel(CFlexGridModel& grid, bool import, CStrovikApp* app);
    virtual ~CPrgLibModel() = default;

    CFlexGridModel& Grid() { return m_grid; }
    // Widths by the grid's client width (twips): column 0 narrow, columns 1 to 3 a fifth each.
    void Layout(int clientWidthTwips);
    // Where the folder chooser starts: the folder without its trailing "/".
    QString BrowseStart() const;
    // The chooser's answer (empty: cancelled). Import lists the folder anew either way.
    virtual void OnBrowse(const QString& chosen);
    // The grid's cursor moved: the cells of the editable columns below the header take editing.
    void OnCellChanged(int row, int col);
    // A double-click opens the current cell's editor where editing is on.
    void OnDoubleClick();
    static QString KindText(int kind);
    // Why a typed export or import name is refused, in words (empty, too long, the characters
    // that break the program-name rule); empty when it is taken.
    static QString NameFault(const QString& name);
    bool IsChecked(int row) const;
    void SetChecked(int row, bool on);
    int RowCount() const;   // rows below the header

    QString m_strFolder;
    QVector<tagFileProp> m_records;   // record of grid row r is m_records[r - 1]
    // The cell that was made current after a failure (the dialog gives the grid the focus).
    int m_nFocusRow = -1;
    int m_nFocusCol = -1;

protected:
    // The open project's folder (empty without one).
    QString WorkFolder() const;
    void SetUpGrid();
    void AddRow(const tagFileProp& record, const QString& name);
    void FocusCell(int row, int col);

    CFlexGridModel& m_grid;
    bool m_bImport;
    CStrovikApp* m_app;
};

class CExportPrgModel : public CPrgLibModel {
public:
    explicit CExportPrgModel(CFlexGridModel& grid, CStrovikApp* app = AfxGetApp());
    // The opening: folder, grid, and one row per subroutine and interrupt routine with a file.
    void Init();
    static bool IsValidExportName(const QString& name);
    BOOL ExportProgram(const tagFileProp& record, const QString& description, const QString& target);
    // "导出程序": every checked row; counts of the last run.
    void OnExport();
    int m_nSucceeded = 0;
    int m_nFailed = 0;
};

class CImportPrgModel : public CPrgLibModel {
public:
    explicit CImportPrgModel(CFlexGridModel& grid, CStrovikApp* app = AfxGetApp());
    void Init();
    // Lists the program library files of the folder; every other "*.EXP" there is named in
    // LeftOut with why it is not listed.
    void FillProgramList();
    struct tagLeftOut {
        QString file;  // the name in the folder
        QString why;
    };
    const QVector<tagLeftOut>& LeftOut() const { return m_leftOut; }
    // The files not listed, one line each, as the dialog shows them (at most maxLines, then how
    // many more); empty when every file is listed.
    QString LeftOutText(int maxLines = 6) const;
    void OnBrowse(const QString& chosen) override;
    static bool IsValidImportName(const QString& name);
    // Checks an edited import name and flags or clears its cell.
    void OnAfterEdit(int row, int col);
    bool IsFlagged(int row) const;
    BOOL ImportProgram(const QString& folder, int row);
    // "导入程序": every checked row, then the project is saved once when any succeeded.
    void OnImport();
    int m_nSucceeded = 0;
    int m_nFailed = 0;

private:
    void SetFlag(int row, bool on);
    QVector<tagLeftOut> m_leftOut;
};
