#pragma once
// CSV tables (RFC 4180): fields separated by commas, quoted with double quotes where they hold
// a comma, a quote or a line break, quotes doubled inside. Reading accepts UTF-8 with or without
// a byte-order mark and, for a file that is not UTF-8, GBK (GB 18030), the code page Chinese
// editors and spreadsheets save in; CRLF or LF line ends. Writing gives UTF-8 with a byte-order
// mark and CRLF, as spreadsheet programs expect.
//
// A cell that a spreadsheet would run as a formula (it begins with =, +, -, @, a tab or a
// carriage return and is not a plain number) is written behind an apostrophe, so the
// spreadsheet shows it as text; reading takes the apostrophe off again, so what was written
// reads back exactly.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class CCsvDataManager {
public:
    static constexpr qint64 nMaxFileBytes = 32ll * 1024 * 1024;
    static constexpr qint64 nMaxCells = 1000000;

    // Why the last read failed.
    enum EError { emNoError = 0, emUnreadable, emTooLarge, emNotText, emOpenQuote, emTooManyCells };
    enum EEncoding { emUtf8 = 0, emUtf8Bom, emGbk };

    int ReadFile(const QString& path);
    int ParseText(const QByteArray& bytes);
    int WriteFile(const QString& path) const;
    QByteArray ToBytes() const;

    const QVector<QStringList>& Rows() const { return m_rows; }
    void SetRows(const QVector<QStringList>& rows) { m_rows = rows; m_lines.clear(); }
    void AddRow(const QStringList& row) { m_rows.push_back(row); }
    int GetRowCount() const { return int(m_rows.size()); }
    QString GetField(int row, int col) const;
    void Clear() { m_rows.clear(); m_lines.clear(); }

    // The file's line (from 1) on which a record read begins; a quoted field may run over
    // several lines, so this is not always the record's index + 1.
    int LineOfRow(int row) const { return row >= 0 && row < m_lines.size() ? m_lines[row] : row + 1; }
    EError Error() const { return m_error; }
    // The line the failure lies on (the quote left open, the cell beyond the cap), 0 when none.
    int ErrorLine() const { return m_errorLine; }
    EEncoding Encoding() const { return m_encoding; }

    // The guard against formulas, one cell at a time.
    static QString GuardCell(const QString& cell);
    static QString UnguardCell(const QString& cell);

private:
    int Fail(EError error, int line);
    QVector<QStringList> m_rows;
    QVector<int> m_lines;
    EError m_error = emNoError;
    int m_errorLine = 0;
    EEncoding m_encoding = emUtf8;
};
