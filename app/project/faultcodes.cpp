/*
 * Reads the fault-code table and the system element lists through the CSV reader and keeps the
 * columns of one language. Load fills two lists, which the lookups then search in file order. The
 * first row of each file is a header and is never stored.
 */
#include "app/project/faultcodes.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "platform/core/paths.h"

bool CFaultCodeTable::Load(const QString& path, bool chinese)
{
    Clear();
    // The name column follows from the width: 4 - 3 = 1 for Chinese, 7 - 3 = 4 otherwise.
    const int width = chinese ? 4 : 7;
    const int name = width - 3;
    CCsvDataManager csv;
    if (!csv.ReadFile(path))
        return false;
    const QVector<QStringList>& rows = csv.Rows();
    if (rows.isEmpty() || rows.first().size() < width)
        return false;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        if (row.size() < width || row[0].isEmpty())
            continue;
        // Type rows keep their range in columns 2 and 3 in both layouts; only the name column
        // moves with the language. Other rows are fault codes.
        if (row[0] == QLatin1String("TYPE")) {
            m_types.push_back({row[name], g_FaultCodeNumber(row[2]), g_FaultCodeNumber(row[3])});
        } else {
            m_codes.push_back({row[0], row[name], row[name + 1], row[name + 2]});
        }
    }
    return !m_types.isEmpty() || !m_codes.isEmpty();
}

void CFaultCodeTable::Clear()
{
    m_types.clear();
    m_codes.clear();
}

QString CFaultCodeTable::GetFaultTypeName(WORD code) const
{
    // Both ends of the range belong to it. Where ranges overlap, the earlier row wins.
    for (const tagFaultType& t : m_types)
        if (t.wFirst <= code && code <= t.wLast)
            return t.strName;
    return {};
}

void CFaultCodeTable::LookupFaultCode(QString& code, QString& stepPrefix, QString& description, QString& detail) const
{
    if (code.isEmpty())
        return;
    for (const tagFaultCode& c : m_codes) {
        if (c.strCode == code) {
            code = c.strCode;
            stepPrefix = c.strStepPrefix;
            description = c.strDescription;
            detail = c.strDetail;
            return;
        }
    }
}

WORD g_FaultCodeNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate modulo 2^32 like the C conversion would wrap; only the low 16 bits are kept.
    quint32 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10u + quint32(text[i].unicode() - u'0');
    // Negation wraps as well: "-1" becomes 0xFFFFFFFF and is returned as 65535, while "70000" is
    // returned as 4464.
    if (negative)
        value = 0u - value;
    return WORD(value & 0xFFFFu);
}

QString g_SysElemListPath(const QString& configFolder, const QString& tableName)
{
    if (!g_IsBareName(tableName))
        return {};
    return g_ResolveInside(g_JoinPath(configFolder, QStringLiteral("gvt")), tableName + QStringLiteral(".gvt"));
}

QVector<tagSysElem> g_LoadSysElemList(const QString& path, bool chinese)
{
    QVector<tagSysElem> out;
    if (path.isEmpty())
        return out;
    CCsvDataManager csv;
    if (!csv.ReadFile(path))
        return out;
    const int c = chinese ? 1 : 2;
    const QVector<QStringList>& rows = csv.Rows();
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        // The size test comes first because row[c] must exist before it is read.
        if (row.size() > c && !row[0].isEmpty() && !row[c].isEmpty())
            out.push_back({row[0], row[c]});
    }
    return out;
}
