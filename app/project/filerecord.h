#pragma once
// The record of one file of a project (program, table, configuration) as the project file
// stores it, the codes of its type and program kind, and the records as documents ask for them.
#include "platform/core/wintypes.h"
#include <QString>
#include <QVector>

enum EnumFileType : int {
    emFileIL = 0,
    emFileLD = 1,
    emFileSFC = 2,
    emFileGVT = 3,
    emFileDB = 4,
    emFileSysBlock = 5,
    emFileElemMon = 6,
    emFileCrossRef = 7,
    emFileLinked = 8,
    emFileNone = 9,
    emFileElemUsage = 10,
    emFileTrajectory = 11,
    emFileModList = 12,
    emFileEtherCAT = 13,
    emFileCANopen = 14,
};
// Documents the project tree opens that stand for no file record, each under an id of its own
// (opening looks an open document up by its id), beyond the ids of the records.
enum : int { kTrajectoryDocId = 21200, kModListDocId = 21201 };
enum EnumPOUKind : int { emPOUMain = 0, emPOUSubroutine = 1, emPOUInterrupt = 2, emPOUNone = 3 };

struct tagFileNote {
    int nRow = 0;
    QString strText;
    bool operator==(const tagFileNote&) const = default;
};

struct tagFileProp {
    int nID = 0;
    int nType = emFileNone;
    int nKind = emPOUNone;
    QString strPath;
    QString strName;
    QString strAuthor;
    QString strTime1;
    QString strTime2;
    QString strDesc;
    int nNumber = -1;
    BOOL bProtected = FALSE;
    QVector<tagFileNote> arrNotes1;
    QVector<tagFileNote> arrNotes2;
    bool operator==(const tagFileProp&) const = default;
};
// Lists of tens of thousands of records grow by moving their bytes.
Q_DECLARE_TYPEINFO(tagFileNote, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tagFileProp, Q_RELOCATABLE_TYPE);

// Project-file records as the documents and templates need them; the project centre provides
// them while a project is open.
class IProjectRecords {
public:
    virtual ~IProjectRecords() = default;
    virtual bool HasFile(int fileId) const = 0;
    virtual QString GetFileTitle(int fileId) const = 0;   // display name or fixed title by type
    virtual int GetFileKind(int fileId) const = 0;        // EnumPOUKind, 3 when unknown
    virtual int GetFileNumber(int fileId) const = 0;
    virtual void SetFileNumber(int fileId, int number) = 0;  // marks the project modified
    virtual int FindFreeSubroutineNumber() const = 0;
    virtual bool SaveProjectFile() = 0;
};
