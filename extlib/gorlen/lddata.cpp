#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/sfcdata.h"
#include "platform/core/archive.h"
#include "platform/core/strings.h"
#include <algorithm>
#include <set>

namespace {
constexpr std::uint32_t kBodyMagic = 0x3147444C;  // "LDG1"
constexpr std::uint16_t kBodyVersion = 1;
// Smallest element record: type, row, col, width, height, flags, empty string, two counts.
constexpr qint64 kMinElemBytes = 4 + 4 + 4 + 2 + 4 + 4 + 4 + 2 + 2;
constexpr qint64 kMaxFileBytes = 512ll * 1024 * 1024;

std::uint32_t RowOfKey(std::uint32_t key) { return key / CLDElement::m_nMapFactor; }
}  // namespace

CLDData::CLDData() = default;
CLDData::~CLDData() = default;

void CLDData::Clear()
{
    m_mapElems.clear();
    m_connCache.clear();
    m_arrNetworks.clear();
    m_lvtList.clear();
    m_nRowExtent = 0;
    m_bProtected = 0;
    m_protectedTail.clear();
}

LDElemPtr CLDData::CreateCorrespondElem(int type)
{
    switch (type) {
    case CLDElement::emOpenContact:
    case CLDElement::emCloseContact:
    case CLDElement::emRiseContact:
    case CLDElement::emFallContact:
        return std::make_shared<CLDContact>(type);
    case CLDElement::emPulseRise:
    case CLDElement::emPulseFall:
        return std::make_shared<CLDPulse>(type);
    case CLDElement::emStepPoint: return std::make_shared<CLDStepPoint>();
    case CLDElement::emAppInstruction: return std::make_shared<CLDAppIns>();
    case CLDElement::emCoil: return std::make_shared<CLDCoil>();
    case CLDElement::emHLine: return std::make_shared<CLDHLine>();
    case CLDElement::emVLine: return std::make_shared<CLDVLine>();
    case CLDElement::emInverter: return std::make_shared<CLDInverter>();
    case CLDElement::emCompareContact: return std::make_shared<CLDCompare>();
    case CLDElement::emBlockComment: return std::make_shared<CLDBlockComm>();
    default: return {};
    }
}

BOOL CLDData::GetElemByCoor(std::uint32_t row, std::uint32_t col, LDElemPtr& elem) const
{
    if (col > nMaxCol) {
        elem.reset();
        return FALSE;
    }
    auto it = m_mapElems.find(CLDElement::MakeKey(row, col));
    if (it == m_mapElems.end() || !it->second) {
        elem.reset();
        return FALSE;
    }
    elem = it->second;
    return TRUE;
}

BOOL CLDData::GetUpElem(const tagCoordinate& cell, LDElemPtr& elem) const
{
    if (cell.nRow == 0) {
        elem.reset();
        return FALSE;
    }
    return GetElemByCoor(cell.nRow - 1, cell.nCol, elem);
}

BOOL CLDData::GetDownElem(const tagCoordinate& cell, LDElemPtr& elem) const
{
    return GetElemByCoor(cell.nRow + 1, cell.nCol, elem);
}

LDElemPtr CLDData::FindRowLeftElem(const tagCoordinate& cell) const
{
    const std::uint32_t col = std::min(cell.nCol, nMaxCol);
    auto it = m_mapElems.upper_bound(CLDElement::MakeKey(cell.nRow, col));
    if (it == m_mapElems.begin())
        return {};
    --it;
    if (RowOfKey(it->first) != cell.nRow)
        return {};
    return it->second;
}

BOOL CLDData::RemoveElem(const tagCoordinate& cell)
{
    if (!m_mapElems.erase(CLDElement::MakeKey(cell.nRow, cell.nCol)))
        return FALSE;
    m_connCache.clear();
    return TRUE;
}

std::uint32_t CLDData::GetMaxElemRow() const
{
    return RowOfKey(m_mapElems.LastKey());
}

BOOL CLDData::IncreaseMaxElemRow(std::uint32_t row)
{
    if (row <= m_nRowExtent)
        return FALSE;
    m_nRowExtent = row;
    return TRUE;
}

BOOL CLDData::ChangeElemPlace(std::uint32_t oldKey, std::uint32_t newKey)
{
    auto it = m_mapElems.find(oldKey);
    if (it == m_mapElems.end())
        return FALSE;
    LDElemPtr e = it->second;
    m_mapElems.erase(oldKey);
    e->m_nRow = RowOfKey(newKey);
    e->m_nCol = newKey % CLDElement::m_nMapFactor;
    m_mapElems.Put(e);
    m_connCache.clear();
    return TRUE;
}

bool CLDData::HasVLine(std::uint32_t row, std::uint32_t col) const
{
    LDElemPtr e;
    if (!GetElemByCoor(row, col, e))
        return false;
    return e->m_nType == CLDElement::emVLine || e->m_bVLine;
}

std::shared_ptr<CLDConn> CLDData::GetConnNode(std::uint32_t row, std::uint32_t col)
{
    std::uint32_t top = row;
    if (col > nMinCol)
        while (top > nMinRow && HasVLine(top - 1, col))
            --top;
    const std::uint32_t key = CLDElement::MakeKey(top, col);
    auto cached = m_connCache.find(key);
    if (cached != m_connCache.end())
        return cached->second;
    auto node = std::make_shared<CLDConn>();
    std::uint32_t r = top;
    for (;;) {
        LDElemPtr e;
        if (GetElemByCoor(r, col, e) && e->m_nType != CLDElement::emVLine && !e->IsBlockComment()) {
            node->m_lstElems.push_back(e);
            e->m_pConn = node;
        }
        if (col > nMinCol) {
            LDElemPtr left = FindRowLeftElem(tagCoordinate(r, col - 1));
            if (left && left->EndCol() == col && left->m_nType != CLDElement::emVLine && !left->IsBlockComment())
                node->m_lstElems.push_back(left);
        }
        if (col == nMinCol || !HasVLine(r, col))
            break;
        ++r;
    }
    m_connCache.emplace(key, node);
    return node;
}

void CLDData::UpdateConns(const LDElemPtr& elem)
{
    m_connCache.clear();
    if (elem && elem->m_nType != CLDElement::emVLine)
        GetConnNode(elem->m_nRow, elem->m_nCol);
}

void CLDData::CombineConns(const tagCoordinate& cell)
{
    m_connCache.clear();
    GetConnNode(cell.nRow, cell.nCol);
}

void CLDData::BranchConns(const tagCoordinate& cell)
{
    // The junction splits once the line is gone; nodes are rebuilt on their next use.
    m_connCache.clear();
}

void CLDData::ClearAllConnVisitFlag()
{
    m_connCache.clear();
}

const CDWordArray& CLDData::GetNetworks()
{
    m_arrNetworks.clear();
    for (const auto& [key, e] : m_mapElems)
        e->m_nNetwork = -1;
    for (const auto& [row, number] : m_mapElems.NetworksBetween(nMinRow, nMaxRow)) {
        m_arrNetworks << row;
        LDElemPtr first;
        if (GetElemByCoor(row, nMinCol, first))
            first->m_nNetwork = std::int32_t(number);
    }
    return m_arrNetworks;
}

void CLDData::Format(int nColumns, std::vector<tagLDOutputMove>* plan)
{
    const std::uint32_t cols = std::uint32_t(std::clamp<int>(nColumns, 2, int(nMaxCol) + 1));
    std::set<std::uint32_t> rows;
    for (auto& [key, e] : m_mapElems)
        rows.insert(e->m_nRow);
    std::int64_t fbLastRow = -1;
    for (std::uint32_t row : rows) {
        LDElemPtr last = FindRowLeftElem(tagCoordinate(row, nMaxCol));
        const bool insideFb = std::int64_t(row) <= fbLastRow;
        int blocks = 0;
        for (auto it = m_mapElems.lower_bound(CLDElement::MakeKey(row, 0));
             it != m_mapElems.end() && RowOfKey(it->first) == row; ++it)
            if (it->second->m_bFuncBlock) {
                ++blocks;
                fbLastRow = std::max<std::int64_t>(fbLastRow, std::int64_t(row) + it->second->m_nHeight - 1);
            }
        // A block (a call's box) stands where it was put, unless it reaches beyond the width (as
        // a converted program's blocks stand at the grid's edge): then it comes back as any
        // output does. A row with another block, or one a block above reaches into, stays.
        const bool movableBlock = blocks == 1 && last && last->m_bFuncBlock && last->m_nCol + last->m_nWidth > cols;
        if (!last || !last->IsOutput() || (blocks > 0 && !movableBlock) || insideFb)
            continue;
        // An output wider than the width (a call's box in a narrow window) has no place inside
        // it: it comes as far left as the wire in front of it reaches.
        const std::uint32_t from = last->m_nCol;
        std::uint32_t to = last->m_nWidth >= cols ? 0 : cols - last->m_nWidth;
        if (from > to) {
            // An output beyond the width comes back over the plain wire in front of it, as far
            // as the wire reaches.
            std::uint32_t c = from;
            while (c > to) {
                const LDElemPtr left = FindRowLeftElem(tagCoordinate(row, c - 1));
                const bool wire = left && left->m_nCol == c - 1 && left->m_nType == CLDElement::emHLine && !left->m_bVLine;
                if (!wire || HasVLine(row, c) || (row > nMinRow && HasVLine(row - 1, c)))
                    break;
                --c;
            }
            to = c;
        }
        if (from == to)
            continue;
        // A wire at the output's cell or entering the gap from above ties the output to other
        // rows: leave such a row as it is.
        bool wired = false;
        for (std::uint32_t c = std::min(from, to); from < to && c <= to + last->m_nWidth - 1 && !wired; ++c)
            wired = HasVLine(row, c) || (row > nMinRow && HasVLine(row - 1, c));
        if (wired || (movableBlock && !BlockLaneFree(*last, std::min(from, to), std::max(from, to) + last->m_nWidth - 1)))
            continue;
        if (plan) {
            // A row's move depends on that row alone: the plan is what the moves one after the
            // other would do.
            tagLDOutputMove move{last, from, to, {}};
            for (std::uint32_t c = to; c < from; ++c)
                if (LDElemPtr wire; GetElemByCoor(row, c, wire))
                    move.wires.push_back(wire);
            plan->push_back(std::move(move));
            continue;
        }
        m_mapElems.erase(last->GetKey());
        for (std::uint32_t c = to; c < from; ++c)
            m_mapElems.erase(CLDElement::MakeKey(row, c));
        last->m_nCol = to;
        last->m_bRedraw = 1;
        m_mapElems.Put(last);
        for (std::uint32_t c = from; c < to; ++c) {
            LDElemPtr h = CreateCorrespondElem(CLDElement::emHLine);
            h->m_nRow = row;
            h->m_nCol = c;
            h->m_pOwner = this;
            m_mapElems.Put(h);
        }
    }
    if (plan)
        return;
    m_connCache.clear();
    m_arrNetworks.clear();
}

bool CLDData::BlockLaneFree(const CLDElement& block, std::uint32_t first, std::uint32_t last) const
{
    for (std::uint32_t r = block.m_nRow + 1; r < block.m_nRow + std::max<std::uint32_t>(1, block.m_nHeight) && r <= nMaxRow; ++r)
        for (std::uint32_t c = first; c <= last && c <= nMaxCol; ++c) {
            LDElemPtr e;
            if (HasVLine(r, c) || GetElemByCoor(r, c, e))
                return false;
        }
    return true;
}

BOOL CLDData::SetAddressingWay(int bSymbol, const std::function<QString(const QString&, int)>& map)
{
    if (!map)
        return FALSE;
    BOOL changed = FALSE;
    for (auto& [key, e] : m_mapElems) {
        if (e->IsBlockComment() || e->m_strText.isEmpty())
            continue;
        QStringList words = e->m_strText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int first = (e->m_nType == CLDElement::emAppInstruction || e->m_nType == CLDElement::emCompareContact) ? 1 : 0;
        bool any = false;
        for (int i = first; i < words.size(); ++i) {
            const QString mapped = map(words[i], bSymbol);
            if (!mapped.isEmpty() && mapped != words[i]) {
                words[i] = mapped;
                any = true;
            }
        }
        if (any) {
            e->m_strText = words.join(QLatin1Char(' '));
            e->m_bRedraw = 1;
            changed = TRUE;
        }
    }
    return changed;
}

void CLDData::ReadElements(CArchive& ar)
{
    const quint32 n = ar.ReadCount();
    if (qint64(n) > ar.BytesLeft() / kMinElemBytes)
        throw CArchiveException(CArchiveException::badLength, "element count beyond the data");
    CLDElemMap elems;
    for (quint32 i = 0; i < n; ++i) {
        std::int32_t type;
        ar >> type;
        LDElemPtr e = CreateCorrespondElem(type);
        if (!e)
            throw CArchiveException(CArchiveException::badClass, "unknown element type");
        e->Serialize(ar);
        e->m_pOwner = this;
        if (elems.count(e->GetKey()))
            throw CArchiveException(CArchiveException::badSchema, "two elements in one cell");
        elems.Put(e);
    }
    m_mapElems.swap(elems);
    m_connCache.clear();
    m_arrNetworks.clear();
}

void CLDData::SerializeBody(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kBodyMagic << kBodyVersion << std::max(m_nRowExtent, GetMaxElemRow());
        ar << std::uint32_t(m_lvtList.size());
        ar.Write(m_lvtList.constData(), m_lvtList.size());
        ar.WriteCount(quint32(m_mapElems.size()));
        for (auto& [key, e] : m_mapElems) {
            ar << std::int32_t(e->m_nType);
            e->Serialize(ar);
        }
        return;
    }
    std::uint32_t magic, extent, lvtLen;
    std::uint16_t version;
    ar >> magic;
    if (magic != kBodyMagic)
        throw CArchiveException(CArchiveException::badClass, "not a ladder program");
    ar >> version;
    if (version > kBodyVersion)
        throw CFileException(2, "ladder program of a newer version");
    ar >> extent >> lvtLen;
    if (extent > nMaxRow || qint64(lvtLen) > ar.BytesLeft())
        throw CArchiveException(CArchiveException::badLength, "bad ladder body");
    QByteArray lvt = ar.ReadBytes(lvtLen);
    ReadElements(ar);
    m_lvtList = lvt;
    m_nRowExtent = std::max(extent, GetMaxElemRow());
}

void CLDData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        gorlen::WriteProgramHeader(ar, m_nKind, m_headerTail);
        if (m_bProtected) {
            // The body of a protected program stays as it came; it is not ours to read.
            ar.Write(m_protectedTail.constData(), m_protectedTail.size());
            return;
        }
        SerializeBody(ar);
        m_bModified = 0;
        return;
    }
    std::uint8_t kind;
    QByteArray tail;
    gorlen::ReadProgramHeader(ar, kind, tail);
    const bool protectedFile = !gorlen::IsPlainProtectionField(tail);
    Clear();
    m_nKind = kind;
    m_headerTail = tail;
    if (protectedFile) {
        m_bProtected = 1;
        m_protectedTail = ar.ReadBytes(ar.BytesLeft());
        return;
    }
    SerializeBody(ar);
}

QByteArray CLDData::Snapshot() const
{
    QByteArray out;
    CArchive ar(&out);
    ar << std::uint32_t(m_lvtList.size());
    ar.Write(m_lvtList.constData(), m_lvtList.size());
    ar.WriteCount(quint32(m_mapElems.size()));
    for (auto& [key, e] : m_mapElems) {
        ar << key << std::int32_t(e->m_nType);
        e->Serialize(ar);
    }
    return out;
}

BOOL CLDData::OpenFile(const QString& path)
{
    if (gorlen::LoadArchived(path, [this](CArchive& ar) { Serialize(ar); }, kMaxFileBytes))
        return TRUE;
    Clear();
    return FALSE;
}

BOOL CLDData::SaveFile(const QString& path)
{
    return gorlen::SaveArchived(path, [this](CArchive& ar) { Serialize(ar); }) ? TRUE : FALSE;
}

QString CLDData::FoundElementText(const CLDElement& elem)
{
    // A contact is named by its kind and what is written on it: the instruction of its load
    // form (LD Y0) would misname a contact in series (AND Y0) or in parallel (OR Y0).
    UINT kind = 0;
    switch (elem.m_nType) {
    case CLDElement::emOpenContact: kind = 63099; break;
    case CLDElement::emCloseContact: kind = 63100; break;
    case CLDElement::emRiseContact: kind = 64227; break;
    case CLDElement::emFallContact: kind = 64228; break;
    case CLDElement::emCompareContact: {
        // The comparison sign as drawn in the contact, then its operands.
        QStringList words = elem.m_strText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            words[0] = words[0].mid(words[0].startsWith(QLatin1String("BLD"), Qt::CaseInsensitive) ? 3 : 2);
        return g_LoadString(63103) + QLatin1Char(' ') + words.join(QLatin1Char(' '));
    }
    default: return elem.GetWholeInstruction();
    }
    return elem.m_strText.isEmpty() ? g_LoadString(kind) : g_LoadString(kind) + QLatin1Char(' ') + elem.m_strText;
}

void CLDData::AddMessageToFindPage(const QString& programPath, const CLDElement& elem, const CSFCElemBase* owner)
{
    auto* record = new tagErrorMessage;
    record->nPage = emPageFind;
    record->strFilePath = programPath;
    record->strFile = programPath;
    record->nLocationKind = owner ? 1 : 0;
    record->nRow = int(elem.m_nRow);
    record->nCol = int(elem.m_nCol);
    const QString name = programPath.mid(std::max(programPath.lastIndexOf(u'/'), programPath.lastIndexOf(u'\\')) + 1);
    const QString cell = QStringLiteral("(%1,%2)").arg(qint64(elem.m_nRow) + 1).arg(elem.m_nCol + 1);
    if (owner) {
        record->nSfcRow = int(owner->GetRow());
        record->nSfcCol = int(owner->GetCol());
        record->strText = QStringLiteral("%1(%2,%3) %4%5: %6")
                              .arg(name)
                              .arg(qint64(owner->GetRow()) + 1)
                              .arg(qint64(owner->GetCol()) + 1)
                              .arg(owner->InnerLadderTitle(), cell, FoundElementText(elem));
    } else {
        record->strText = QStringLiteral("%1%2: %3").arg(name, cell, FoundElementText(elem));
    }
    CErrorCenter::Instance()->AddMessage(record);
}

int CLDData::FindInProg(const QString& programPath, const QString& text, BOOL bMatchCase, BOOL bWholeWord,
                        const CSFCElemBase* owner, BOOL bList) const
{
    int count = 0;
    for (const auto& [key, e] : m_mapElems) {
        if (e->IsBlockComment() || !e->DoFind(text, bMatchCase, bWholeWord))
            continue;
        ++count;
        if (bList)
            AddMessageToFindPage(programPath, *e, owner);
    }
    return count;
}
