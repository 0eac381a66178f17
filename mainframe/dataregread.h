#pragma once
// Reading D registers from the controller's RAM into the project's data block: the range checks,
// the read, the five number forms of the grid and the generated data-block text, written as a
// whole block (overwrite) or appended to what the data block holds (merge).
#include "platform/core/wintypes.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class CMDIDocBase;

class CReadDataRegModel {
public:
    static constexpr int kMaxRegisters = 500;
    enum Focus { emFocusNone, emFocusFirst, emFocusLast };
    // The number forms, in the order of the list 62731.
    enum Form { emSigned, emUnsigned, emBinary, emOctal, emHex, emFormCount };

    // The D range of the open project's model (0..-1 without a project).
    void InitFromProject();
    void SetRange(int low, int high) { m_low = low, m_high = high; }

    // "从RAM读取": parses both numbers (a text that is no integer shows the framework's message),
    // checks the range, reads and reports. On failure the values are empty.
    bool Read(const QString& first, const QString& last, Focus& focus);
    int First() const { return m_first; }
    const QVector<WORD>& Values() const { return m_values; }
    bool CanWrite() const { return !m_values.isEmpty(); }

    static QStringList FormNames();
    static QString FormatValue(WORD value, int form);

    // The block for the data block: the heading (63128 overwrite, 63125 merge), the time, one
    // line per register and the closing line.
    QString BuildText(bool overwrite, const QDateTime& now) const;
    // The data block's text with the registers first..first+count-1 taken out of it, so that a
    // block merged after it sets each of them once: a line that sets one of them becomes a
    // comment, followed by lines that keep the values it sets outside the range. taken: the
    // registers found, in order. Lines that are no D line of the model's range stay as they are.
    QString TakeOutRange(const QString& text, int first, int count, QList<int>& taken) const;
    // The text an open data block would save now, unsaved edits included.
    static QString DocumentText(CMDIDocBase* doc);
    // "D0~D9, D20" for registers in order.
    static QString RangeText(const QList<int>& registers);
    // Writes into the project's first data-block record; shows 63127 without one and 63126 when
    // written. The project is marked modified. A merge over registers the data block already
    // sets asks first; they then take the values read.
    bool WriteDataBlock(bool overwrite);
    bool Written() const { return m_written; }
    // The last block went into the open document (one undo step), not into the file.
    bool WrittenToDocument() const { return m_inDocument; }
    int WrittenFileId() const { return m_fileId; }

private:
    int m_low = 0, m_high = -1;
    int m_first = 0;
    QVector<WORD> m_values;
    bool m_written = false;
    bool m_inDocument = false;
    int m_fileId = -1;
};
