/*
 * Keeps a chart of steps, transitions, jumps and lines as elements filed by grid cell, and reads,
 * writes and searches it. Serialize handles a program file: after the header it either carries a
 * protected body through as raw bytes or goes to WriteBody and ReadBody, which run over the
 * elements' Write and Read. An element may own an inner ladder, stored as a block with its length
 * in front. Lookups and neighbour queries go by the map's key, so an element whose cell changes
 * must be refiled with PutRightKey.
 */
#include "extlib/gorlen/sfcdata.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/programsearch.h"
#include "extlib/gorlen/errorcenter.h"
#include "platform/core/archive.h"
#include "platform/core/strings.h"
#include <algorithm>

namespace {
constexpr std::uint32_t kSfcBodyMagic = 0x31424653;  // "SFB1"
constexpr std::uint16_t kSfcBodyVersion = 1;
constexpr int kMaxSfcComment = 4096;
// type, row, column, two empty strings, line flags, ladder length
constexpr qint64 kMinSfcElemBytes = 1 + 4 + 4 + 1 + 1 + 1 + 4;

[[noreturn]] void SfcDamaged(const char* what)
{
    throw CArchiveException(CArchiveException::badSchema, what);
}
}  // namespace

bool CSFCElemBase::DoFind(const QString& text, bool matchCase, bool wholeWord) const
{
    if (m_nType == emLine || m_nType == emOther || text.isEmpty())
        return false;
    int start = 0, end = 0;
    const QByteArray utf8 = m_strText.toUtf8();
    return gorlen::FindTextMatch(utf8, text, 0, int(utf8.size()), true, matchCase, wholeWord, start, end);
}

bool CSFCElemBase::DoFindWithLadder(const QString& text, bool matchCase, bool wholeWord) const
{
    if (DoFind(text, matchCase, wholeWord))
        return true;
    // The text is tested again because DoFind also answers false for an empty one.
    return m_pLadder && !text.isEmpty() && m_pLadder->FindInProg(QString(), text, matchCase, wholeWord, this, false) > 0;
}

QString CSFCElemBase::InnerLadderTitle() const
{
    if (m_nType == emTransition)
        return g_LoadString(62595);
    if (IsStep() || m_nType == emLadderBlock)
        return g_FormatText(g_LoadString(62594), {m_strText});
    return {};
}

SFCElemPtr CSFCElemBase::CreateElem(int type, const tagCoordinate* cell, const QString* text)
{
    // Type 7 lies inside the range but is refused like a type outside it. Read relies on the null
    // to reject an unknown type byte.
    if (type < emInitialStep || type > emOther || type == 7)
        return nullptr;
    SFCElemPtr e(new CSFCElemBase(type));
    if (cell)
        e->m_cell = *cell;
    if (text)
        e->m_strText = *text;
    if (e->HasInnerLAD()) {
        e->m_pLadder = std::make_unique<CLDData>();
        e->m_pLadder->m_nKind = 0;
    }
    return e;
}

SFCElemPtr CSFCElemBase::CreateLine(const tagCoordinate& cell, int up, int down, int left, int right, int parallel)
{
    SFCElemPtr e = CreateElem(emLine, &cell);
    e->m_nLineFlags = std::uint8_t((up ? emUp : 0) | (down ? emDown : 0) | (left ? emLeft : 0) | (right ? emRight : 0) |
                                   (parallel ? emParallel : 0));
    return e;
}

SFCElemPtr CSFCElemBase::CloneElem(const SFCElemPtr& elem)
{
    if (!elem)
        return nullptr;
    SFCElemPtr e(new CSFCElemBase(elem->m_nType));
    e->m_cell = elem->m_cell;
    e->m_strText = elem->m_strText;
    e->m_strComment = elem->m_strComment;
    e->m_nLineFlags = elem->m_nLineFlags;
    if (elem->m_pLadder) {
        // The ladder is copied by storing it to memory and loading it into a new CLDData, so the
        // clone and the original can be edited apart. The inner block closes the archive before
        // body is read back.
        QByteArray body;
        {
            CArchive out(&body);
            // Storing reads the ladder only.
            const_cast<CLDData&>(*elem->m_pLadder).SerializeBody(out);
        }
        e->m_pLadder = std::make_unique<CLDData>();
        e->m_pLadder->m_nKind = elem->m_pLadder->m_nKind;
        CArchive in(body);
        e->m_pLadder->SerializeBody(in);
    }
    return e;
}

bool CSFCElemBase::IsStepString(const QString& text)
{
    if (text.size() < 2 || (text[0] != u'S' && text[0] != u's'))
        return false;
    for (int i = 1; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

long CSFCElemBase::StepNumber(const QString& text)
{
    if (!IsStepString(text))
        return -1;
    // More digits than any S range has: no step number.
    QStringView digits = QStringView(text).mid(1);
    // Leading zeros are dropped before the digits are counted, so S0000000020 is still 20; one
    // digit stays, so S000 is 0. Nine digits, at most 999999999, fit a 32-bit long.
    while (digits.size() > 1 && digits[0] == u'0')
        digits = digits.mid(1);
    if (digits.size() > 9)
        return -1;
    return digits.toLong();
}

QString CSFCElemBase::CanonicalStepString(const QString& text)
{
    const long n = StepNumber(text);
    return n < 0 ? text : QStringLiteral("S%1").arg(n);
}

void CSFCElemBase::Write(CArchive& ar) const
{
    // Read takes the fields in this same order; a new field needs its place there and its share in
    // kMinSfcElemBytes.
    ar << std::uint8_t(m_nType) << m_cell.nRow << m_cell.nCol << m_strText << m_strComment << m_nLineFlags;
    if (!m_pLadder) {
        // Length zero stands for no ladder data; Read then leaves what CreateElem made, an empty
        // ladder for an element that has one.
        ar << std::uint32_t(0);
        return;
    }
    QByteArray body;
    {
        CArchive out(&body);
        const_cast<CLDData&>(*m_pLadder).SerializeBody(out);
    }
    ar << std::uint32_t(body.size());
    ar.Write(body.constData(), body.size());
}

SFCElemPtr CSFCElemBase::Read(CArchive& ar)
{
    std::uint8_t type, flags;
    tagCoordinate cell;
    ar >> type >> cell.nRow >> cell.nCol;
    SFCElemPtr e = CreateElem(type, &cell);
    if (!e)
        SfcDamaged("unknown chart element");
    if (!CSFCElemMap::CanBeUsed(cell))
        SfcDamaged("chart element outside the grid");
    e->m_strText = ar.ReadString();
    e->m_strComment = ar.ReadString();
    if (e->m_strText.size() > nMaxTextLength || e->m_strComment.size() > kMaxSfcComment)
        SfcDamaged("chart element text too long");
    ar >> flags;
    // The five flag bits are valid on a line alone; on other elements the byte must be 0.
    if (flags > 0x1F || (flags && type != emLine))
        SfcDamaged("bad line flags");
    e->m_nLineFlags = flags;
    std::uint32_t ladderLength;
    ar >> ladderLength;
    if (qint64(ladderLength) > ar.BytesLeft())
        SfcDamaged("inner ladder beyond the data");
    if (ladderLength == 0)
        return e;
    if (!e->m_pLadder)
        SfcDamaged("inner ladder on an element without one");
    // An archive of its own keeps the ladder from reading into the next element, and any bytes it
    // leaves unread show that the length is wrong.
    CArchive in(ar.ReadBytes(ladderLength));
    e->m_pLadder->SerializeBody(in);
    if (in.BytesLeft() != 0)
        SfcDamaged("inner ladder longer than its data");
    return e;
}

bool CSFCElemMap::Lookup(std::uint32_t key, SFCElemPtr& elem) const
{
    const auto it = m_map.find(key);
    if (it == m_map.end())
        return false;
    elem = it->second;
    return true;
}

SFCElemPtr CSFCElemMap::At(std::uint32_t key) const
{
    const auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second;
}

long CSFCElemMap::GetLastRow() const
{
    // Takes the element with the highest key, which has the last row only while keys sort by row
    // first and match the cells. Columns follow no such order, so GetLastCol looks at every
    // element. An empty map gives -1.
    return m_map.empty() ? -1 : long(m_map.rbegin()->second->GetRow());
}

long CSFCElemMap::GetLastCol() const
{
    long col = -1;
    for (const auto& [key, e] : m_map)
        col = std::max(col, long(e->GetCol()));
    return col;
}

void CSFCElemMap::PutRightKey()
{
    // A map's keys cannot be changed in place, so the elements are filed anew by their present
    // cells. Of two elements on one cell only the later one would stay, so the cells must differ
    // before this call.
    Map refiled;
    for (auto& [key, e] : m_map)
        refiled[e->GetItemKey()] = e;
    m_map.swap(refiled);
}

void CSFCElemList::MoveAllElements(long rows, long columns)
{
    // The offsets are subtracted: with rows 2, row 5 becomes row 3, and a negative value moves
    // down or right. The caller must keep the results at 0 or above, as a negative one wraps to a
    // huge unsigned number.
    for (const SFCElemPtr& e : *this)
        e->SetCoordinate(tagCoordinate(std::uint32_t(long(e->GetRow()) - rows), std::uint32_t(long(e->GetCol()) - columns)));
}

void CSFCData::Clear()
{
    m_map.RemoveAll();
    m_lvtList.clear();
    m_bShowSymbol = false;
    m_bProtected = false;
    m_protectedTail.clear();
}

void CSFCData::WriteBody(CArchive& ar) const
{
    QByteArray body;
    {
        CArchive b(&body);
        b << std::uint8_t(m_bShowSymbol ? 1 : 0) << std::uint32_t(m_lvtList.size());
        b.Write(m_lvtList.constData(), m_lvtList.size());
        b << std::uint32_t(m_map.GetCount());
        for (const auto& [key, e] : m_map)
            e->Write(b);
    }
    ar << kSfcBodyMagic << kSfcBodyVersion << std::uint32_t(body.size());
    ar.Write(body.constData(), body.size());
}

void CSFCData::ReadBody(CArchive& ar)
{
    std::uint32_t magic, length;
    std::uint16_t version;
    ar >> magic;
    if (magic != kSfcBodyMagic)
        throw CArchiveException(CArchiveException::badClass, "not a chart");
    ar >> version;
    if (version > kSfcBodyVersion)
        throw CFileException(2, "chart of a newer version");
    ar >> length;
    // The chart must fill the rest of the archive exactly, which makes BytesLeft the limit for the
    // checks below.
    if (qint64(length) != ar.BytesLeft())
        SfcDamaged("chart length does not match the file");
    if (length == 0)
        return;
    std::uint8_t showSymbol;
    std::uint32_t lvtLength, count;
    ar >> showSymbol >> lvtLength;
    if (showSymbol > 1 || qint64(lvtLength) > ar.BytesLeft())
        SfcDamaged("bad chart body");
    QByteArray lvt = ar.ReadBytes(lvtLength);
    ar >> count;
    // An element takes at least 1 + 4 + 4 + 1 + 1 + 1 + 4 = 16 bytes, so 160 bytes left allow a
    // count of 10 at most. This stops a damaged count before the loop.
    if (qint64(count) > ar.BytesLeft() / kMinSfcElemBytes)
        SfcDamaged("element count beyond the data");
    // Filled aside and moved in at the end, so a throw midway leaves the members as they were.
    CSFCElemMap map;
    for (std::uint32_t i = 0; i < count; ++i) {
        SFCElemPtr e = CSFCElemBase::Read(ar);
        SFCElemPtr there;
        if (map.Lookup(e->GetItemKey(), there))
            SfcDamaged("two chart elements in one cell");
        map.SetAt(e->GetItemKey(), e);
    }
    if (ar.BytesLeft() != 0)
        SfcDamaged("bytes after the chart");
    m_map = std::move(map);
    m_lvtList = lvt;
    m_bShowSymbol = showSymbol != 0;
}

void CSFCData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        gorlen::WriteProgramHeader(ar, m_nKind, m_headerTail);
        if (m_bProtected) {
            // The body of a protected program stays as it came; it is not ours to read.
            ar.Write(m_protectedTail.constData(), m_protectedTail.size());
            return;
        }
        WriteBody(ar);
        return;
    }
    Clear();
    try {
        std::uint8_t kind;
        QByteArray tail;
        gorlen::ReadProgramHeader(ar, kind, tail);
        m_nKind = kind;
        m_headerTail = tail;
        // A header tail that is not of the plain form marks a protected program: the rest is kept
        // as bytes for saving, and the chart itself stays empty.
        if (!gorlen::IsPlainProtectionField(tail)) {
            m_bProtected = true;
            m_protectedTail = ar.ReadBytes(ar.BytesLeft());
            return;
        }
        ReadBody(ar);
    } catch (...) {
        // A failed load ends in an empty, unprotected chart of kind 0, never a half-read one; the
        // exception goes on to the caller.
        Clear();
        m_nKind = 0;
        m_headerTail = QByteArray(16, char(0xFF));
        throw;
    }
}

QByteArray CSFCData::Snapshot() const
{
    QByteArray out;
    CArchive ar(&out);
    WriteBody(ar);
    return out;
}

BOOL CSFCData::OpenFile(const QString& path)
{
    return gorlen::LoadArchived(path, [this](CArchive& ar) { Serialize(ar); });
}

BOOL CSFCData::SaveFile(const QString& path)
{
    return gorlen::SaveArchived(path, [this](CArchive& ar) { Serialize(ar); });
}

bool CSFCData::SetAddressingWay(int showSymbol, const std::function<QString(const QString&, bool)>& map)
{
    const bool toSymbol = showSymbol != 0;
    bool changed = false;
    for (const auto& [key, e] : m_map) {
        if (!e->IsStep() && e->GetType() != CSFCElemBase::emJump && e->GetType() != CSFCElemBase::emReset)
            continue;
        // Without a map, or when it answers with nothing or the same text, the address stays. The
        // flag below is set even so; the result tells only whether an address changed.
        const QString other = map ? map(e->GetSoftAddr(), toSymbol) : QString();
        if (!other.isEmpty() && other != e->GetSoftAddr()) {
            e->SetSoftAddr(other);
            changed = true;
        }
    }
    m_bShowSymbol = toSymbol;
    return changed;
}

SFCElemPtr CSFCData::GetUpElem(const SFCElemPtr& elem) const
{
    // Rows are unsigned, so row 0 minus 1 would wrap to a huge row number.
    if (!elem || elem->GetRow() == 0)
        return nullptr;
    return m_map.At(tagCoordinate(elem->GetRow() - 1, elem->GetCol()));
}

SFCElemPtr CSFCData::GetDownElem(const SFCElemPtr& elem) const
{
    if (!elem)
        return nullptr;
    return m_map.At(tagCoordinate(elem->GetRow() + 1, elem->GetCol()));
}

SFCElemPtr CSFCData::GetFirstBlockbyName(const QString& text) const
{
    if (text.isEmpty())
        return nullptr;
    for (const auto& [key, e] : m_map) {
        // Jumps and resets name a step; they do not use its name.
        if ((e->IsStep() || e->GetType() == CSFCElemBase::emLadderBlock) &&
            e->GetSoftAddr().compare(text, Qt::CaseInsensitive) == 0)
            return e;
    }
    return nullptr;
}

long CSFCData::GetFirstUnuseID(int kind, long first, long last) const
{
    // Initial steps get numbers up to 19, the others from 20 on: with 0 to 999 given and S20 and
    // S21 in use, a plain step gets 22. A full or empty range gives -1.
    const long from = kind == CSFCElemBase::emInitialStep ? first : std::max(first, 20L);
    const long to = kind == CSFCElemBase::emInitialStep ? std::min(last, 19L) : last;
    std::set<long> used;
    for (const auto& [key, e] : m_map)
        if (e->IsStep())
            used.insert(CSFCElemBase::StepNumber(e->GetSoftAddr()));
    for (long n = from; n <= to; ++n)
        if (!used.count(n))
            return n;
    return -1;
}

int CSFCData::FindInProg(const QString& programPath, const QString& text, bool matchCase, bool wholeWord, bool list) const
{
    if (text.isEmpty())
        return 0;
    const QString name = programPath.mid(std::max(programPath.lastIndexOf(u'/'), programPath.lastIndexOf(u'\\')) + 1);
    int count = 0;
    for (const auto& [key, e] : m_map) {
        // An element counts once however often its own text matches; matches in its ladder are
        // added below.
        if (e->DoFind(text, matchCase, wholeWord)) {
            ++count;
            if (list) {
                // The record is handed to CErrorCenter and not freed here. Its row and column
                // start at 0, those in the text at 1: cell (0,2) shows as (1,3).
                auto* record = new tagErrorMessage;
                record->nPage = emPageFind;
                record->strFilePath = programPath;
                record->strFile = programPath;
                record->nLocationKind = 0;
                record->nRow = int(e->GetRow());
                record->nCol = int(e->GetCol());
                const QString shown = e->GetType() == CSFCElemBase::emTransition ? e->GetComment() : e->GetSoftAddr();
                record->strText =
                    QStringLiteral("%1(%2,%3): %4").arg(name).arg(qint64(e->GetRow()) + 1).arg(qint64(e->GetCol()) + 1).arg(shown);
                CErrorCenter::Instance()->AddMessage(record);
            }
        }
        if (const CLDData* ladder = e->GetLDData())
            count += ladder->FindInProg(programPath, text, matchCase, wholeWord, e.get(), list);
    }
    return count;
}
