/*
 * Holds a program text as lines, together with markers and controller steps that refer to those
 * lines by index. OpenFile and SaveFile go through the derived class's Serialize, for which
 * ReadTextBody and WriteTextBody handle the shared body. SetText replaces the lines alone, so
 * markers and steps stay until they are cleaned or set anew.
 */
#include "extlib/gorlen/textbasedata.h"
#include "extlib/gorlen/datafile.h"
#include "platform/core/archive.h"
#include <QStringDecoder>
#include <algorithm>

void g_fAddSpaceChar(QString& text, int count)
{
    if (count > 0)
        text += QString(count, QLatin1Char(' '));
}

CTextBaseData::CTextBaseData() = default;
CTextBaseData::~CTextBaseData() = default;

void CTextBaseData::Clear()
{
    m_lines.clear();
    m_markers.clear();
    m_lineSteps.clear();
    m_bProtected = 0;
}

QString CTextBaseData::GetText() const { return m_lines.join(QLatin1Char('\n')); }

void CTextBaseData::SetText(const QString& text)
{
    m_lines.clear();
    // Splitting an empty text would give one empty line; here it gives none.
    if (text.isEmpty())
        return;
    m_lines = text.split(QLatin1Char('\n'));
    for (QString& line : m_lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
}

BOOL CTextBaseData::GetLineText(int line, QString& text) const
{
    if (line < 0 || line >= m_lines.size())
        return FALSE;
    text = m_lines.at(line);
    return TRUE;
}

void CTextBaseData::AddNewLine(const QString& text)
{
    // A line holds no line end of its own.
    QString t = text;
    // The CR goes first, so a CR LF pair becomes one blank, not two.
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_lines.append(t);
}

BOOL CTextBaseData::GetMarker(int index, int& line, int& marker) const
{
    if (index < 0 || index >= m_markers.size())
        return FALSE;
    line = m_markers.at(index).line;
    marker = m_markers.at(index).marker;
    return TRUE;
}

void CTextBaseData::AddMarker(int line, int marker)
{
    if (line >= 0)
        m_markers.append({line, marker});
}

void CTextBaseData::SetLineSteps(const QList<qint32>& steps) { m_lineSteps = steps; }

int CTextBaseData::GetLineByStep(int step) const
{
    int found = -1;
    for (int i = 0; i < m_lineSteps.size() && i < m_lines.size(); ++i)
        if (m_lineSteps.at(i) >= 0 && m_lineSteps.at(i) <= step)
            found = i;
    return found;
}

BOOL CTextBaseData::OpenFile(const QString& path)
{
    if (gorlen::LoadArchived(path, [this](CArchive& ar) { Serialize(ar); }))
        return TRUE;
    // Serialize may have filled part of the object before it failed.
    Clear();
    return FALSE;
}

BOOL CTextBaseData::SaveFile(const QString& path)
{
    return gorlen::SaveArchived(path, [this](CArchive& ar) { Serialize(ar); }) ? TRUE : FALSE;
}

void CTextBaseData::WriteTextBody(CArchive& ar) const
{
    // The length field counts UTF-8 bytes, not characters, so the text is encoded first.
    const QByteArray text = GetText().toUtf8();
    ar << quint32(text.size());
    ar.Write(text.constData(), text.size());
    ar << quint32(m_markers.size());
    for (const tagMarker& m : m_markers)
        ar << quint32(m.line) << quint32(m.marker);
}

void CTextBaseData::ReadTextBody(CArchive& ar, bool (*markerOk)(quint32 marker))
{
    quint32 textLen = 0;
    ar >> textLen;
    if (qint64(textLen) > ar.BytesLeft())
        throw CArchiveException(CArchiveException::badLength, "text beyond the data");
    const QByteArray utf8 = ar.ReadBytes(textLen);
    // Line feeds are one fewer than lines: 999999 of them still make an allowed 1000000 lines.
    if (utf8.count('\n') >= nMaxLines)
        throw CArchiveException(CArchiveException::badLength, "too many lines");
    // Stateless makes a character cut off at the end an error instead of input awaiting more
    // bytes.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(utf8);
    if (decode.hasError() || text.contains(QChar(0)))
        throw CArchiveException(CArchiveException::badSchema, "text is not UTF-8");
    QStringList lines;
    if (!text.isEmpty())
        lines = text.split(QLatin1Char('\n'));

    quint32 count = 0;
    ar >> count;
    // A marker takes 8 bytes, so 20 bytes left allow two. Checking before reserve keeps a damaged
    // count from claiming memory.
    if (qint64(count) > ar.BytesLeft() / 8)
        throw CArchiveException(CArchiveException::badLength, "marker count beyond the data");
    QList<tagMarker> markers;
    markers.reserve(count);
    const qint64 lastLine = std::max<qint64>(1, lines.size()) - 1;
    for (quint32 i = 0; i < count; ++i) {
        quint32 line = 0, marker = 0;
        ar >> line >> marker;
        if (qint64(line) > lastLine || !markerOk(marker))
            throw CArchiveException(CArchiveException::badSchema, "bad line marker");
        markers.append({int(line), int(marker)});
    }
    // Members change only after every check has passed, so a throw above leaves them as they were.
    m_lines = lines;
    m_markers = markers;
}
