#include "extlib/gorlen/csvdatamanager.h"
#include "platform/core/fileio.h"
#include <QFileInfo>
#include <QStringDecoder>

namespace {
// A plain decimal number: a sign, digits with at most one point, an exponent. A spreadsheet
// reads it as the number it is, never as a formula.
bool IsPlainNumber(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    bool digits = false, point = false;
    for (; i < n; ++i) {
        if (s[i].isDigit() && s[i].unicode() < 128)
            digits = true;
        else if (s[i] == u'.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        const qsizetype start = i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128)
            ++i;
        if (i == start)
            return false;
    }
    return i == n;
}

// The cell, apostrophes in front aside, begins as a formula does.
bool NeedsGuard(QStringView cell)
{
    qsizetype i = 0;
    while (i < cell.size() && cell[i] == u'\'')
        ++i;
    if (i >= cell.size())
        return false;
    const QChar c = cell[i];
    if (c != u'=' && c != u'+' && c != u'-' && c != u'@' && c != u'\t' && c != u'\r')
        return false;
    return !IsPlainNumber(cell.mid(i));
}
}  // namespace

QString CCsvDataManager::GuardCell(const QString& cell) { return NeedsGuard(cell) ? u'\'' + cell : cell; }

QString CCsvDataManager::UnguardCell(const QString& cell)
{
    return cell.startsWith(u'\'') && NeedsGuard(QStringView(cell).mid(1)) ? cell.mid(1) : cell;
}

QString CCsvDataManager::GetField(int row, int col) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].value(col);
}

int CCsvDataManager::Fail(EError error, int line)
{
    m_rows.clear();
    m_lines.clear();
    m_error = error;
    m_errorLine = line;
    return 0;
}

int CCsvDataManager::ReadFile(const QString& path)
{
    QByteArray bytes;
    if (!g_ReadWholeFile(path, bytes, nMaxFileBytes)) {
        const QFileInfo info(path);
        return Fail(info.isFile() && info.size() > nMaxFileBytes ? emTooLarge : emUnreadable, 0);
    }
    return ParseText(bytes);
}

int CCsvDataManager::ParseText(const QByteArray& bytes)
{
    m_rows.clear();
    m_lines.clear();
    m_error = emNoError;
    m_errorLine = 0;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = emUtf8Bom;
        // The byte-order mark is gone already: a U+FEFF left at the start is the first field's own.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        text = utf8.decode(QByteArrayView(bytes).sliced(3));
        if (utf8.hasError())
            return Fail(emNotText, 0);
    } else {
        m_encoding = emUtf8;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            // Not UTF-8: a file saved in the Chinese code page. GB 18030 reads every GBK text.
            m_encoding = emGbk;
            QStringDecoder gbk("GB18030", QStringDecoder::Flag::Stateless);
            if (!gbk.isValid())
                return Fail(emNotText, 0);
            text = gbk.decode(bytes);
            if (gbk.hasError() || text.contains(QChar::ReplacementCharacter))
                return Fail(emNotText, 0);
        }
    }
    QStringList row;
    QString field;
    bool quoted = false, fieldStarted = false;
    int line = 1, rowLine = 1, quoteLine = 0;
    // Empty cells cost far more memory than their bytes: a file of line breaks alone would take
    // gigabytes. No table of the suite comes near this count.
    qint64 cells = 0;
    auto endField = [&] {
        row << UnguardCell(field);
        field.clear();
        fieldStarted = false;
        return ++cells <= nMaxCells;
    };
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && s[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
            quoteLine = line;
        } else if (c == u',') {
            if (!endField())
                return Fail(emTooManyCells, line);
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                ++i;
            if (!endField())
                return Fail(emTooManyCells, line);
            const qsizetype width = row.size();
            m_rows.push_back(std::move(row));
            m_lines.push_back(rowLine);
            row = QStringList();
            row.reserve(width);  // the next record is as wide, as a rule
            rowLine = ++line;
        } else {
            // A run of plain characters is taken at once.
            qsizetype j = i + 1;
            while (j < n && s[j] != u',' && s[j] != u'\r' && s[j] != u'\n')
                ++j;
            field.append(s + i, j - i);
            fieldStarted = true;
            i = j - 1;
        }
    }
    if (quoted)
        return Fail(emOpenQuote, quoteLine);  // a quote left open: the file was cut short
    if (fieldStarted || !row.isEmpty()) {
        if (!endField())
            return Fail(emTooManyCells, line);
        m_rows.push_back(row);
        m_lines.push_back(rowLine);
    }
    return 1;
}

QByteArray CCsvDataManager::ToBytes() const
{
    QString out;
    for (const QStringList& row : m_rows) {
        bool first = true;
        for (const QString& cell : row) {
            if (!first)
                out += u',';
            first = false;
            const QString f = GuardCell(cell);
            if (f.contains(u',') || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r')) {
                // Built in one pass: replacing each quote in place moves the rest of the text
                // every time, which takes minutes for a field of many quotes.
                out.reserve(out.size() + f.size() + f.count(u'"') + 2);
                out += u'"';
                for (QChar c : f) {
                    out += c;
                    if (c == u'"')
                        out += u'"';
                }
                out += u'"';
            } else {
                out += f;
            }
        }
        out += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

int CCsvDataManager::WriteFile(const QString& path) const
{
    return g_WriteFileAtomic(path, ToBytes()) ? 1 : 0;
}
