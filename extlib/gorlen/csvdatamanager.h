#pragma once
// CSV tables (RFC 4180): fields separated by commas, quoted with double quotes where they hold
// a comma, a quote or a line break, quotes doubled inside. Reading accepts UTF-8 with or without
// a byte-order mark and CRLF or LF line ends; writing gives UTF-8 with a byte-order mark and
// CRLF, as spreadsheet programs expect.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class CCsvDataManager {
public:
    static constexpr qint64 nMaxFileBytes = 32ll * 1024 * 1024;
    static constexpr qint64 nMaxCells = 1000000;

    int ReadFile(const QString& path);
    int ParseText(const QByteArray& bytes);
    int WriteFile(const QString& path) const;
    QByteArray ToBytes() const;

    const QVector<QStringList>& Rows() const { return m_rows; }
    void SetRows(const QVector<QStringList>& rows) { m_rows = rows; }
    void AddRow(const QStringList& row) { m_rows.push_back(row); }
    int GetRowCount() const { return int(m_rows.size()); }
    QString GetField(int row, int col) const;
    void Clear() { m_rows.clear(); }

private:
    QVector<QStringList> m_rows;
};
