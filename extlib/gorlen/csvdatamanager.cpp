#include "extlib/gorlen/csvdatamanager.h"
#include <QFile>
#include "platform/core/fileio.h"
#include <QStringDecoder>

QString CCsvDataManager::GetField(int row, int col) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].value(col);
}

int CCsvDataManager::ReadFile(const QString& path)
{
    QByteArray bytes;
    if (!g_ReadWholeFile(path, bytes, nMaxFileBytes))
        return 0;
    return ParseText(bytes);
}

int CCsvDataManager::ParseText(const QByteArray& bytes)
{
    m_rows.clear();
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // The byte-order mark is gone already: a U+FEFF left at the start is the first field's own.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8.decode(data);
    if (utf8.hasError())
        return 0;
    QStringList row;
    QString field;
    bool quoted = false, fieldStarted = false;
    // Empty cells cost far more memory than their bytes: a file of line breaks alone would take
    // gigabytes. No table of the suite comes near this count.
    qint64 cells = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            fieldStarted = false;
            if (++cells > nMaxCells)
                break;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            row << field;
            if (++cells > nMaxCells)
                break;
            m_rows.push_back(row);
            row.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted || cells > nMaxCells) {
        m_rows.clear();
        return 0;  // a quote left open (the file was cut short), or more cells than any table holds
    }
    if (fieldStarted || !row.isEmpty()) {
        row << field;
        m_rows.push_back(row);
    }
    return 1;
}

QByteArray CCsvDataManager::ToBytes() const
{
    QString out;
    for (const QStringList& row : m_rows) {
        QStringList cells;
        for (const QString& f : row) {
            if (f.contains(u',') || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r')) {
                // Built in one pass: replacing each quote in place moves the rest of the text
                // every time, which takes minutes for a field of many quotes.
                QString q;
                q.reserve(f.size() + f.count(u'"') + 2);
                q += u'"';
                for (QChar c : f) {
                    q += c;
                    if (c == u'"')
                        q += u'"';
                }
                q += u'"';
                cells << q;
            } else {
                cells << f;
            }
        }
        out += cells.join(u',') + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

int CCsvDataManager::WriteFile(const QString& path) const
{
    return g_WriteFileAtomic(path, ToBytes()) ? 1 : 0;
}
