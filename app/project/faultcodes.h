#pragma once
// The fault-code table of the configuration folder ("FaultCode.cfg") and the system element
// lists ("gvt/<table name>.gvt"): comma-separated tables with their texts in several languages
// side by side; the language applied at start-up picks the columns.
#include "platform/core/wintypes.h"

#include <QString>
#include <QVector>

struct tagFaultType {
    QString strName;
    WORD wFirst = 0;
    WORD wLast = 0;
};

struct tagFaultCode {
    QString strCode;
    QString strStepPrefix;
    QString strDescription;
    QString strDetail;
};

class CFaultCodeTable {
public:
    // Reads the table (Chinese: row width 4, texts in columns 1-3; other languages: row width 7,
    // texts in columns 4-6). An unreadable file, an empty one or a header row shorter than the
    // row width leaves both lists empty. Returns whether anything was read.
    bool Load(const QString& path, bool chinese);
    void Clear();

    // The name of the first type, in file order, whose range holds the code; empty when none.
    QString GetFaultTypeName(WORD code) const;
    // When code is not empty and equals (case-sensitive) the code of a record, all four texts
    // become that record's texts; otherwise they stay as they were.
    void LookupFaultCode(QString& code, QString& stepPrefix, QString& description, QString& detail) const;

    const QVector<tagFaultType>& GetTypes() const { return m_types; }
    const QVector<tagFaultCode>& GetCodes() const { return m_codes; }

private:
    QVector<tagFaultType> m_types;
    QVector<tagFaultCode> m_codes;
};

// A decimal number as the table writes it: leading blanks and a sign allowed, conversion stops
// at the first non-digit, no digits give 0; kept in 16 bits.
WORD g_FaultCodeNumber(const QString& text);

struct tagSysElem {
    QString strAddress;
    QString strComment;
};

// Path of the system element list named by the hardware queryer: <config>/gvt/<name>.gvt. Empty
// when the name is not a bare file name.
QString g_SysElemListPath(const QString& configFolder, const QString& tableName);
// The rows of a system element list after its header: address in column 0, comment in column 1
// (Chinese) or 2 (other languages); rows without address or comment are skipped.
QVector<tagSysElem> g_LoadSysElemList(const QString& path, bool chinese);
