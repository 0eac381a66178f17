/*
 * Splits instruction-list lines into tokens, stores and loads such a program, and swaps operands
 * between addresses and symbols. Tokens are offsets into their line, which lets the swap replace
 * single words and leave blanks, strings and comments as they were. Loading reads the header
 * first, and its protection field decides whether the rest is parsed or kept as raw bytes; a
 * protected program is written back from those bytes and its lines are never rewritten. Matches of
 * a search are passed to the error center's find page.
 */
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/iltokens.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/archive.h"
#include <algorithm>

namespace {
constexpr std::uint32_t kILBodyMagic = 0x31424C49;  // "ILB1"
constexpr std::uint16_t kILBodyVersion = 1;

bool IsILMarker(quint32 marker) { return marker <= 1; }
}  // namespace

// Walks the line once, with start as the offset of the open token or -1 when there is none. With
// the blank as a delimiter, "LD X0 // a" gives words at 0 and 3, each of length 2, and a comment
// at 6 of length 4.
QList<tagILToken> g_SplitILLine(QStringView line)
{
    QList<tagILToken> out;
    int start = -1;
    bool inString = false;
    const int n = int(line.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = line[i];
        // Inside quotes, delimiters and "//" are plain text, and the next quote closes the string;
        // there is no escape.
        if (inString) {
            if (c == u'"') {
                out.append({start, i + 1 - start, tagILToken::emString});
                start = -1;
                inString = false;
            }
            continue;
        }
        if (c == u'"') {
            // A quote that follows a word directly keeps the word's start, so both become one
            // string token.
            if (start < 0)
                start = i;
            inString = true;
            continue;
        }
        if (c == u'/' && i + 1 < n && line[i + 1] == u'/') {
            if (start >= 0)
                out.append({start, i - start, tagILToken::emWord});
            out.append({i, n - i, tagILToken::emComment});
            return out;
        }
        if (g_IsILDelimiter(c)) {
            if (start >= 0)
                out.append({start, i - start, tagILToken::emWord});
            start = -1;
            continue;
        }
        if (start < 0)
            start = i;
    }
    // The last word of a line has no delimiter after it to close it.
    if (start >= 0)
        out.append({start, n - start, tagILToken::emWord});
    return out;
}

CILData::CILData() = default;
CILData::~CILData() = default;

void CILData::Clear()
{
    CTextBaseData::Clear();
    m_lvtList.clear();
    m_nAddressWay = 0;
    m_protectedTail.clear();
}

void CILData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        gorlen::WriteProgramHeader(ar, m_nKind, m_headerTail);
        if (m_bProtected) {
            // The body of a protected program stays as it came; it is not ours to read.
            ar.Write(m_protectedTail.constData(), m_protectedTail.size());
            return;
        }
        // The body is built in its own buffer because its length is written ahead of it. The inner
        // block ends the archive b before that length is taken.
        QByteArray body;
        {
            CArchive b(&body);
            b << std::uint8_t(m_nAddressWay ? 1 : 0) << std::uint32_t(m_lvtList.size());
            b.Write(m_lvtList.constData(), m_lvtList.size());
            WriteTextBody(b);
            // The reader accepts either no steps or exactly one per line, so m_lineSteps must be
            // empty or as long as m_lines.
            b << std::uint32_t(m_lineSteps.size());
            for (qint32 s : m_lineSteps)
                b << std::int32_t(s);
        }
        ar << kILBodyMagic << kILBodyVersion << std::uint32_t(body.size());
        ar.Write(body.constData(), body.size());
        return;
    }
    Clear();
    try {
        std::uint8_t kind;
        QByteArray tail;
        gorlen::ReadProgramHeader(ar, kind, tail);
        m_nKind = kind;
        m_headerTail = tail;
        if (!gorlen::IsPlainProtectionField(tail)) {
            m_bProtected = 1;
            // Everything after the header is kept unparsed, so not even the body's magic number is
            // checked for a protected program.
            m_protectedTail = ar.ReadBytes(ar.BytesLeft());
            return;
        }
        ReadBody(ar);
    } catch (...) {
        // A failed read must not leave a half-filled program: the fields are reset, the header
        // gets kind 0 and a tail of 16 bytes 0xFF, and the caller still receives the exception.
        Clear();
        m_nKind = 0;
        m_headerTail = QByteArray(16, char(0xFF));
        throw;
    }
}

// Reads the fields in the order Serialize writes them. Each count is checked against the bytes
// left before it is used, so a damaged file throws instead of causing a huge allocation.
void CILData::ReadBody(CArchive& ar)
{
    std::uint32_t magic, length;
    std::uint16_t version;
    ar >> magic;
    if (magic != kILBodyMagic)
        throw CArchiveException(CArchiveException::badClass, "not an instruction-list program");
    ar >> version;
    if (version > kILBodyVersion)
        throw CFileException(2, "instruction-list program of a newer version");
    ar >> length;
    if (qint64(length) != ar.BytesLeft())
        throw CArchiveException(CArchiveException::badLength, "program body length does not match the file");
    // An empty body is valid and leaves the values set by Clear.
    if (length == 0)
        return;
    std::uint8_t way;
    std::uint32_t lvtLen;
    ar >> way >> lvtLen;
    if (way > 1 || qint64(lvtLen) > ar.BytesLeft())
        throw CArchiveException(CArchiveException::badLength, "bad program body");
    const QByteArray lvt = ar.ReadBytes(lvtLen);
    ReadTextBody(ar, IsILMarker);
    std::uint32_t steps;
    ar >> steps;
    // Needs m_lines, so the text body has to be read before the steps.
    if (steps != 0 && qint64(steps) != m_lines.size())
        throw CArchiveException(CArchiveException::badLength, "step count does not match the lines");
    // Each step takes 4 bytes: three steps need 12 bytes after the count.
    if (qint64(steps) > ar.BytesLeft() / 4)
        throw CArchiveException(CArchiveException::badLength, "steps beyond the data");
    QList<qint32> stepList;
    stepList.reserve(steps);
    for (std::uint32_t i = 0; i < steps; ++i) {
        std::int32_t s;
        ar >> s;
        stepList.append(s);
    }
    if (ar.BytesLeft() != 0)
        throw CArchiveException(CArchiveException::badLength, "bytes after the program body");
    m_nAddressWay = way;
    m_lvtList = lvt;
    m_lineSteps = stepList;
}

BOOL CILData::SetAddressWay(int way, const std::function<QString(const QString&, int)>& map)
{
    // The way is stored even when nothing is rewritten; FALSE only says that no line changed.
    m_nAddressWay = way ? 1 : 0;
    if (!map || m_bProtected)
        return FALSE;
    BOOL changed = FALSE;
    for (QString& line : m_lines) {
        const QList<tagILToken> tokens = g_SplitILLine(line);
        QString out;
        int from = 0;
        bool first = true;
        for (const tagILToken& t : tokens) {
            if (t.kind != tagILToken::emWord)
                continue;
            if (first) {
                first = false;  // the mnemonic
                continue;
            }
            const QString word = line.mid(t.start, t.length);
            const QString mapped = map(word, m_nAddressWay);
            if (mapped.isEmpty() || mapped == word)
                continue;
            // Copies the untouched stretch since the last replacement, then the new word. With X0
            // mapped to Start, "LD X0 // a" first gives "LD Start" and from becomes 5; the rest, "
            // // a", is added after the loop. The line itself changes only then, because the token
            // offsets refer to the old text.
            out += QStringView(line).mid(from, t.start - from);
            out += mapped;
            from = t.start + t.length;
        }
        if (from == 0)
            continue;
        out += QStringView(line).mid(from);
        line = out;
        changed = TRUE;
    }
    return changed;
}

BOOL CILData::SetAddressWay(int way, const CGVTList* globals, BOOL rewrite)
{
    // An empty map makes the other overload store the way and leave the lines alone.
    if (!rewrite || !globals)
        return SetAddressWay(way, std::function<QString(const QString&, int)>());
    return SetAddressWay(way, [globals](const QString& word, int toSymbol) -> QString {
        if (word.startsWith(u'#'))
            return {};
        // An empty result tells the caller to keep the word, so an operand missing from the table
        // stays as written. Addresses are looked up in upper case, symbols as typed.
        if (toSymbol) {
            const CGVTItem* item = globals->FindByAddress(word.toUpper());
            return item ? item->GetSymbol() : QString();
        }
        const CGVTItem* item = globals->FindBySymbol(word);
        return item && !item->GetAddress().isEmpty() ? item->GetAddress() : QString();
    });
}

void CILData::AddMessageToFindPage(const QString& programPath, int line, const QString& text)
{
    auto* record = new tagErrorMessage;
    record->nPage = emPageFind;
    record->nType = 0;
    record->strFilePath = programPath;
    record->strFile = programPath;
    record->nLocationKind = 3;
    record->nLine = line;
    record->nRow = line;
    // "MAIN.il(12): LD X0": the program's file name, the line counted from 1, the line's text.
    const QString name = programPath.mid(std::max(programPath.lastIndexOf(u'/'), programPath.lastIndexOf(u'\\')) + 1);
    record->strText = QStringLiteral("%1(%2): %3").arg(name).arg(line + 1).arg(text.trimmed());
    // The error center takes ownership of the record, so it must not be used or deleted after this
    // call.
    CErrorCenter::Instance()->AddMessage(record);
}
