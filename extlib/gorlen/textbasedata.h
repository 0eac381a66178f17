#pragma once
// Program texts kept line by line: the instruction-list program (ildata.h) and the data block
// (dbdata.h). The data object holds the text, the line markers the editor stored with it
// (bookmarks, failed checks) and the controller step of each line as the compiler gave it.
// The editors keep the working text in their control and bring the data object up to date when
// the document is saved.
//
// Text body (shared by both file forms, little-endian):
//   u32 text length, the text as UTF-8 (lines separated by LF, no line end after the last line)
//   u32 marker count, count times (u32 line, u32 marker)
// Readers refuse lengths beyond the data, text that is not UTF-8, a marker on a line the text
// does not have and more lines than nMaxLines.
#include "platform/core/wintypes.h"
#include <QList>
#include <QString>
#include <QStringList>

class CArchive;

// Appends count blanks (none for a count below 1).
void g_fAddSpaceChar(QString& text, int count);

class CTextBaseData {
public:
    // Most lines a program text may have (a file claiming more is refused as damaged).
    static constexpr int nMaxLines = 1000000;

    CTextBaseData();
    virtual ~CTextBaseData();
    CTextBaseData(const CTextBaseData&) = default;
    CTextBaseData& operator=(const CTextBaseData&) = default;

    // Whole file. Loading throws CArchiveException for a damaged file and CFileException (cause 2)
    // for one of a newer version; the object is then empty.
    virtual void Serialize(CArchive& ar) = 0;
    // Nonzero on success; a file that cannot be read or is damaged leaves the object empty.
    virtual BOOL OpenFile(const QString& path);
    // Atomic: the old file stays intact when writing fails.
    virtual BOOL SaveFile(const QString& path);
    virtual void Clear();

    // The text; lines are separated by "\n" (a "\r" before it is dropped on the way in).
    QString GetText() const;
    void SetText(const QString& text);
    int GetLineCount() const { return int(m_lines.size()); }
    // FALSE past the last line.
    BOOL GetLineText(int line, QString& text) const;
    const QStringList& GetLines() const { return m_lines; }
    void AddNewLine(const QString& text);

    // Line markers in the order they were added.
    int MarkerCount() const { return int(m_markers.size()); }
    BOOL GetMarker(int index, int& line, int& marker) const;
    void AddMarker(int line, int marker);
    void CleanMarker() { m_markers.clear(); }

    // Controller step of each line (the compiler fills them; empty when unknown or stale).
    void CleanLineStepArr() { m_lineSteps.clear(); }
    void SetLineSteps(const QList<qint32>& steps);
    const QList<qint32>& GetLineSteps() const { return m_lineSteps; }
    // The line at which the step starts: the last line whose step is at most step; -1 when none.
    int GetLineByStep(int step) const;

    // The program password handed over by the reader of a protected file (kept, never shown).
    void SetPassword(const QString& password) { m_strPassword = password; }
    bool HasPassword() const { return !m_strPassword.isEmpty(); }

    // Stored but not unlocked: the body was not read and is written back as it came.
    int m_bProtected = 0;

protected:
    // The text body above; markerOk decides which marker values the form accepts.
    void WriteTextBody(CArchive& ar) const;
    void ReadTextBody(CArchive& ar, bool (*markerOk)(quint32 marker));

    QStringList m_lines;
    struct tagMarker {
        int line;
        int marker;
    };
    QList<tagMarker> m_markers;
    QList<qint32> m_lineSteps;
    QString m_strPassword;
};
