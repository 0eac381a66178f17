#include "editors/ld/ldengine.h"
#include "extlib/gorlen/errorcenter.h"
#include "app/mdidocbase.h"
#include "editors/ld/ldcommands.h"
#include "extlib/compiler/compiler.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <set>
#include <vector>

const char* const CLDEditEngine::szClipFormatLD = "LD Clip Format";
const char* const CLDEditEngine::szClipFormatPG = "CF PG_LD";

namespace {
constexpr std::uint32_t kMinCol = CLDData::nMinCol;
constexpr std::uint32_t kMaxCol = CLDData::nMaxCol;
constexpr std::uint32_t kMinRow = CLDData::nMinRow;
// Smallest element record on the clipboard: type and an element body.
constexpr qint64 kMinClipElemBytes = 4 + 4 + 4 + 2 + 4 + 4 + 4 + 2 + 2;
// A clipboard range taller than this is not a ladder selection.
constexpr std::uint32_t kMaxClipRows = 1u << 20;

std::uint32_t RowOf(std::uint32_t key) { return key / CLDElement::m_nMapFactor; }

// The rows of the ladder can move down by count without leaving the grid: beyond its last row
// their cells would take the keys of cells at the top and replace what is there. A ladder read
// from a file may use rows up to the last one.
bool RoomBelow(const CLDData& d, std::uint32_t count)
{
    return std::uint64_t(d.GetMaxElemRow()) + count <= CLDData::nMaxRow;
}

bool IsContact(int t)
{
    return t == CLDElement::emOpenContact || t == CLDElement::emCloseContact || t == CLDElement::emRiseContact
           || t == CLDElement::emFallContact;
}

QString MimeOf(const QString& format)
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(format);
}
}  // namespace

CLDEditEngine::CLDEditEngine()
{
    m_pData = new CLDData;
    m_bOwnsData = true;
}

CLDEditEngine::~CLDEditEngine()
{
    m_undo.Clear();
    if (m_bOwnsData)
        delete m_pData;
}

void CLDEditEngine::SetLDData(CLDData* data, bool owned)
{
    if (m_bOwnsData && m_pData != data)
        delete m_pData;
    m_pData = data;
    m_bOwnsData = owned;
    ResetRowCache();
}

// ---------------------------------------------------------------------------------------------
// Hooks with headless defaults

void CLDEditEngine::SetCursorCell(const tagCoordinate& cell, BOOL)
{
    m_cursor.nCol = std::clamp(cell.nCol, kMinCol, kMaxCol);
    m_cursor.nRow = std::max(cell.nRow, kMinRow);
}

void CLDEditEngine::AdvanceCursor(BOOL nextRow)
{
    tagCoordinate c = GetCursorCell();
    LDElemPtr e = GetElem(c.nRow, c.nCol);
    if (!e)
        return;
    const std::uint32_t last = GetMaxElemRow();
    if (nextRow) {
        SetCursorCell(tagCoordinate(c.nRow + 1, c.nCol));
    } else if (e->IsOutput() && c.nRow != last) {
        SetCursorCell(tagCoordinate(c.nRow + 1, kMinCol));
    } else if (e->EndCol() <= kMaxCol) {
        SetCursorCell(tagCoordinate(c.nRow, e->EndCol()));
    } else if (c.nRow != last) {
        SetCursorCell(tagCoordinate(c.nRow + 1, kMinCol));
    }
}

BOOL CLDEditEngine::GetCheckResultText(const tagCheckResult& result, BOOL bShow, int hostKind, QString* out)
{
    QString shown;
    if (CMDIDocBase::CheckResultText(result, hostKind, GetRecordKind(), GetShowSymbol(), shown,
                                     [this](const QString& key) { return GetErrorMessageText(key); }))
        return TRUE;
    if (out)
        *out = shown;
    if (bShow)
        AfxMessageBox(shown, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

QString CLDEditEngine::GetErrorMessageText(const QString& key) const { return CErrorCenter::GetMessageW(key); }

int CLDEditEngine::AskPasteFailure(const QString& text)
{
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES ? IDYES : IDNO;
}

bool CLDEditEngine::WriteClipboard(const QString& format, const QByteArray& data)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return false;
    auto* mime = new QMimeData;
    mime->setData(MimeOf(format), data);
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

bool CLDEditEngine::ReadClipboard(const QString& format, QByteArray& data, bool& opened)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    opened = app != nullptr;
    if (!app)
        return false;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(MimeOf(format)))
        return false;
    data = mime->data(MimeOf(format));
    return true;
}

void CLDEditEngine::ShowMessage(UINT id, BOOL bShow)
{
    if (bShow)
        AfxMessageBox(id, MB_OK | MB_ICONEXCLAMATION);
}

tagCheckResult CLDEditEngine::HandResult(int type, const QString& text) const
{
    tagCheckResult r;
    r.m_nElemType = std::uint16_t(type);
    r.m_nClass = 3;
    r.m_strInstruction = text;
    return r;
}

BOOL CLDEditEngine::RunGroup(std::unique_ptr<UNDO::MultiCommand> group)
{
    if (!group || group->IsEmpty())
        return FALSE;
    if (!m_undo.Do(group.get()))
        return FALSE;
    group.release();
    UpdateFrameTitle();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Queries

BOOL CLDEditEngine::GetElemByCoor(std::uint32_t row, std::uint32_t col, LDElemPtr& elem) const
{
    return m_pData->GetElemByCoor(row, col, elem);
}

LDElemPtr CLDEditEngine::GetElem(std::uint32_t row, std::uint32_t col) const
{
    LDElemPtr e;
    m_pData->GetElemByCoor(row, col, e);
    return e;
}

void CLDEditEngine::GetNetworkRange(std::uint32_t firstRow, std::uint32_t lastRow, int& firstIndex, int& lastIndex) const
{
    firstIndex = lastIndex = -1;
    const CWordArray* nets = GetNetworks();
    if (!nets)
        return;
    for (int i = 0; i < nets->size(); ++i) {
        if ((*nets)[i] >= firstRow && (*nets)[i] <= lastRow) {
            if (firstIndex < 0)
                firstIndex = i;
            lastIndex = i;
        }
    }
}

BOOL CLDEditEngine::SetLeftMargin(int pixels)
{
    pixels = std::max(pixels, 20);
    if (pixels == m_nLeftMargin)
        return FALSE;
    m_nLeftMargin = pixels;
    CLDElement::m_nLeftMargin = pixels;
    return TRUE;
}

LDElemPtr CLDEditEngine::FindRowLeftElem(std::uint32_t row, std::uint32_t col) const
{
    return m_pData->FindRowLeftElem(tagCoordinate(row, col));
}

LDElemPtr CLDEditEngine::FindNextElemInRow(std::uint32_t row, std::uint32_t col) const
{
    if (col >= kMaxCol)
        return {};
    auto it = m_pData->m_mapElems.lower_bound(CLDElement::MakeKey(row, col + 1));
    if (it == m_pData->m_mapElems.end() || RowOf(it->first) != row)
        return {};
    return it->second;
}

LDElemPtr CLDEditEngine::FindCoveringElem(std::uint32_t row, std::uint32_t col, BOOL bFuncBlocks) const
{
    const std::uint32_t stop = row > kMinRow + 20 ? row - 20 : kMinRow;
    for (std::uint32_t r = row;; --r) {
        LDElemPtr e = FindRowLeftElem(r, col);
        if (e && e->m_nType != CLDElement::emHLine && e->m_nType != CLDElement::emVLine) {
            if (e->IsBlockComment())
                return r == row ? e : LDElemPtr();
            if (bFuncBlocks && e->m_bFuncBlock)
                return e;
            if (e->m_nCol + e->m_nWidth - 1 >= col)
                return row <= e->m_nRow + std::uint32_t(e->m_nHeight) - 1 ? e : LDElemPtr();
            if (e->IsOutput())
                return {};
        }
        if (FindNextElemInRow(r, col))
            return {};
        if (r == stop)
            break;
    }
    return {};
}

LDElemPtr CLDEditEngine::CoveringBlockFromAbove(std::uint32_t row) const
{
    LDElemPtr fb = FindCoveringElem(row, kMaxCol, TRUE);
    if (fb && fb->m_bFuncBlock && fb->m_nRow < row && fb->m_nRow + std::uint32_t(fb->m_nHeight) - 1 >= row)
        return fb;
    return {};
}

bool CLDEditEngine::IsInsideElem(std::uint32_t row, std::uint32_t col) const
{
    LDElemPtr e = FindCoveringElem(row, col, FALSE);
    if (!e) {
        // The rows of a function block below its own row.
        LDElemPtr fb = CoveringBlockFromAbove(row);
        return fb && fb->m_nCol < col && col < fb->EndCol();
    }
    return !e->IsBlockComment() && e->m_nCol < col && col < e->EndCol();
}

bool CLDEditEngine::RowHasElem(std::uint32_t row) const
{
    auto it = m_pData->m_mapElems.lower_bound(CLDElement::MakeKey(row, kMinCol));
    return it != m_pData->m_mapElems.end() && RowOf(it->first) == row;
}

std::uint32_t CLDEditEngine::CountFreeRows(std::uint32_t row, std::uint32_t col, std::uint32_t count) const
{
    std::uint32_t n = 0;
    for (std::uint32_t r = row; r <= GetRowExtent() && n < count; ++r) {
        LDElemPtr e = FindRowLeftElem(r, kMaxCol);
        if (e) {
            const std::uint32_t end = e->m_nType == CLDElement::emVLine ? e->m_nCol : e->EndCol();
            if (end >= col || e->IsOutput())
                break;
        }
        ++n;
    }
    return n;
}

int CLDEditEngine::GetTypeClass(int type)
{
    switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 7: case 9: case 12: case 13: return 0;
    case 10: return 1;
    case 5: case 6: return 2;
    default: return 3;
    }
}

int CLDEditEngine::GetRowHeight(std::uint32_t row) const
{
    LDElemPtr e = GetElem(row, kMinCol);
    if (e && e->IsBlockComment())
        return e->m_nHeight * CLDElement::m_nGridComment;
    return CLDElement::m_nGridHeight;
}

int CLDEditEngine::GetRowTop(std::uint32_t row) const
{
    std::uint32_t r = 0;
    int y = 0;
    if (row >= m_nCacheRow) {
        r = m_nCacheRow;
        y = m_nCacheTop;
    }
    const std::uint32_t last = GetMaxElemRow();
    for (; r < row && r <= last; ++r)
        y += GetRowHeight(r);
    if (r < row)
        y += int(row - r) * CLDElement::m_nGridHeight;
    return y;
}

std::uint32_t CLDEditEngine::RowFromY(int y, int& top) const
{
    std::uint32_t r = 0;
    int t = 0;
    if (y >= m_nCacheTop) {
        r = m_nCacheRow;
        t = m_nCacheTop;
    }
    const std::uint32_t last = GetMaxElemRow();
    while (r <= last) {
        const int h = GetRowHeight(r);
        if (t + h > y) {
            top = t;
            return r;
        }
        t += h;
        ++r;
    }
    const int h = std::max(1, CLDElement::m_nGridHeight);
    const std::uint32_t more = std::uint32_t(std::max(0, y - t) / h);
    top = t + int(more) * h;
    return r + more;
}

// ---------------------------------------------------------------------------------------------
// History

void CLDEditEngine::MarkSaved()
{
    SetDocModified(FALSE);
    m_undo.MarkSavePoint();
}

void CLDEditEngine::InvalidateAll(int resetRows)
{
    for (auto& [key, e] : m_pData->m_mapElems)
        e->m_bRedraw = 1;
    if (resetRows)
        ResetRowCache();
}

void CLDEditEngine::Undo()
{
    m_undo.Undo();
    UpdateFrameTitle();
    InvalidateAll(1);
    OnUndoRedoDone();
}

void CLDEditEngine::Redo()
{
    m_undo.Redo();
    UpdateFrameTitle();
    InvalidateAll(1);
    OnUndoRedoDone();
}

void CLDEditEngine::MarkAllForRecheck()
{
    for (auto& [key, e] : m_pData->m_mapElems)
        e->m_bRecheck = 1;
}

void CLDEditEngine::ClearAllAddrLists()
{
    for (auto& [key, e] : m_pData->m_mapElems)
        e->ClearAddrList();
}

// ---------------------------------------------------------------------------------------------
// Primitives

BOOL CLDEditEngine::AddElem(const LDElemPtr& elem)
{
    if (!elem || elem->m_nType == CLDElement::emVLine)
        return FALSE;
    elem->m_pOwner = m_pData;
    elem->UpdateKey();
    if (HasVLine(elem->m_nRow, elem->m_nCol))
        elem->m_bVLine = 1;
    m_pData->m_mapElems[elem->m_dwKey] = elem;
    if (m_pData->IncreaseMaxElemRow(elem->m_nRow))
        OnRowExtentGrew();
    m_pData->UpdateConns(elem);
    if (elem->m_bVLine)
        m_pData->CombineConns(tagCoordinate(elem->m_nRow, elem->m_nCol));
    return TRUE;
}

BOOL CLDEditEngine::RemoveElemAt(std::uint32_t row, std::uint32_t col)
{
    LDElemPtr e = GetElem(row, col);
    const BOOL removed = m_pData->RemoveElem(tagCoordinate(row, col));
    // A wire leaving the cell downwards is not the element's to take along: it stays as a
    // line of its own (removing it is a command of its own).
    if (removed && e && e->m_bVLine && e->m_nType != CLDElement::emVLine && !e->IsBlockComment()) {
        LDElemPtr v = CLDData::CreateCorrespondElem(CLDElement::emVLine);
        v->m_nRow = row;
        v->m_nCol = col;
        v->m_pOwner = m_pData;
        v->UpdateKey();
        m_pData->m_mapElems[v->m_dwKey] = v;
    }
    return removed;
}

BOOL CLDEditEngine::RemoveThisElem(const LDElemPtr& elem)
{
    LDElemPtr e = GetElem(elem->m_nRow, elem->m_nCol);
    if (e != elem)
        return FALSE;
    return RemoveElemAt(elem->m_nRow, elem->m_nCol);
}

BOOL CLDEditEngine::AddBlockElem(const LDElemPtr& elem)
{
    elem->m_pOwner = m_pData;
    elem->UpdateKey();
    m_pData->m_mapElems[elem->m_dwKey] = elem;
    if (m_pData->IncreaseMaxElemRow(elem->m_nRow))
        OnRowExtentGrew();
    return TRUE;
}

BOOL CLDEditEngine::AddVLine(std::uint32_t row, std::uint32_t col, BOOL bConnect)
{
    LDElemPtr e = GetElem(row, col);
    if (!e) {
        LDElemPtr v = CLDData::CreateCorrespondElem(CLDElement::emVLine);
        v->m_nRow = row;
        v->m_nCol = col;
        v->m_pOwner = m_pData;
        v->UpdateKey();
        m_pData->m_mapElems[v->m_dwKey] = v;
        if (m_pData->IncreaseMaxElemRow(row))
            OnRowExtentGrew();
    } else if (!e->m_bVLine && e->m_nType != CLDElement::emVLine) {
        e->m_bVLine = 1;
        e->m_bRedraw = 1;
    }
    if (bConnect)
        m_pData->CombineConns(tagCoordinate(row, col));
    return TRUE;
}

BOOL CLDEditEngine::RemoveVLine(std::uint32_t row, std::uint32_t col, BOOL bConnect)
{
    if (!HasVLine(row, col))
        return FALSE;
    if (bConnect)
        m_pData->BranchConns(tagCoordinate(row, col));
    LDElemPtr e = GetElem(row, col);
    if (e->m_nType == CLDElement::emVLine) {
        m_pData->m_mapElems.erase(e->m_dwKey);
    } else {
        e->ClearV();
        e->m_bVLine = 0;
    }
    return TRUE;
}

void CLDEditEngine::MoveRowsDown(std::uint32_t row, std::uint32_t count)
{
    if (count == 0)
        return;
    auto& map = m_pData->m_mapElems;
    std::vector<LDElemPtr> elems;
    for (auto it = map.lower_bound(CLDElement::MakeKey(std::max(row, kMinRow), kMinCol)); it != map.end(); ++it)
        elems.push_back(it->second);
    // Row by row from the bottom; the cells below have been vacated before anything lands there.
    std::size_t end = elems.size();
    while (end > 0) {
        std::size_t begin = end;
        const std::uint32_t r = elems[end - 1]->m_nRow;
        while (begin > 0 && elems[begin - 1]->m_nRow == r)
            --begin;
        for (std::size_t i = begin; i < end; ++i) {
            LDElemPtr& e = elems[i];
            const std::uint32_t oldKey = e->m_dwKey;
            e->MoveDown(count);
            m_pData->ChangeElemPlace(oldKey, e->m_dwKey);
            if (e->IsOutput() || e->IsBlockComment())
                break;
        }
        end = begin;
    }
}

void CLDEditEngine::MoveRowsUp(std::uint32_t row, std::uint32_t count)
{
    if (count == 0)
        return;
    auto& map = m_pData->m_mapElems;
    std::vector<LDElemPtr> elems;
    for (auto it = map.lower_bound(CLDElement::MakeKey(row + 1, kMinCol)); it != map.end(); ++it)
        elems.push_back(it->second);
    std::size_t i = 0;
    while (i < elems.size()) {
        const std::uint32_t r = elems[i]->m_nRow;
        bool skip = false;
        for (; i < elems.size() && elems[i]->m_nRow == r; ++i) {
            if (skip)
                continue;
            LDElemPtr& e = elems[i];
            const std::uint32_t oldKey = e->m_dwKey;
            e->MoveUp(count);
            m_pData->ChangeElemPlace(oldKey, e->m_dwKey);
            if (e->IsOutput() || e->IsBlockComment())
                skip = true;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Elements

BOOL CLDEditEngine::CheckPlacement(int type, BOOL bVLine, std::uint32_t row, std::uint32_t col, BOOL bOverwrite, BOOL bShow)
{
    // Nothing may follow an output element.
    for (std::uint32_t j = kMinCol; j < col; ++j) {
        LDElemPtr e = GetElem(row, j);
        if (e && e->IsOutput()) {
            ShowMessage(63091, bShow);
            return FALSE;
        }
        if (bVLine) {
            LDElemPtr d = GetElem(row + 1, j);
            if (d && d->IsOutput()) {
                ShowMessage(63091, bShow);
                return FALSE;
            }
        }
    }
    const bool output = type == CLDElement::emCoil || type == CLDElement::emAppInstruction;
    if (LDElemPtr fb = CoveringBlockFromAbove(row)) {
        if (fb->m_nCol == col) {
            if (type == CLDElement::emVLine)
                return TRUE;
            ShowMessage(63091, bShow);
            return FALSE;
        }
        if (fb->m_nCol > col) {
            if (output) {
                ShowMessage(62212, bShow);
                return FALSE;
            }
        } else {
            ShowMessage(63091, bShow);
            return FALSE;
        }
    }
    if (output) {
        for (std::uint32_t j = col; j <= kMaxCol; ++j) {
            LDElemPtr e = GetElem(row, j);
            bool occupied = e && (j != col || e->m_nType != CLDElement::emVLine);
            if (j != col && row > kMinRow && HasVLine(row - 1, j))
                occupied = true;
            if (occupied && !(bOverwrite && j == col)) {
                ShowMessage(62212, bShow);
                return FALSE;
            }
        }
    }
    return TRUE;
}

void CLDEditEngine::ClearCells(std::uint32_t row, std::uint32_t col, std::uint32_t width, UNDO::MultiCommand* group)
{
    auto lines = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
    auto elems = std::make_unique<CLDElemCommand>(FALSE, this);
    for (std::uint32_t j = col; j < col + width && j <= kMaxCol; ++j) {
        if (HasVLine(row, j))
            lines->AddCell(tagCoordinate(row, j));
        LDElemPtr e = GetElem(row, j);
        if (e && e->m_nType != CLDElement::emVLine)
            elems->AddElem(e);
        if (j != col && row > kMinRow && HasVLine(row - 1, j))
            lines->AddCell(tagCoordinate(row - 1, j));
    }
    if (!lines->IsEmpty())
        group->Add(lines.release());
    if (!elems->IsEmpty())
        group->Add(elems.release());
}

void CLDEditEngine::RemoveLeftCover(std::uint32_t row, std::uint32_t col, UNDO::MultiCommand* group)
{
    LDElemPtr e = FindRowLeftElem(row, col);
    if (e && e->m_nCol < col && e->EndCol() > col) {
        auto cmd = std::make_unique<CLDElemCommand>(FALSE, this);
        cmd->AddElem(e);
        group->Add(cmd.release());
    }
}

BOOL CLDEditEngine::MakeRoomRight(const LDElemPtr& elem, UNDO::MultiCommand* group)
{
    const std::uint32_t r = elem->m_nRow, c = elem->m_nCol, W = elem->m_nWidth;
    std::uint32_t first = kMaxCol + 1;
    for (std::uint32_t j = c; j <= kMaxCol; ++j) {
        if (GetElem(r, j) || (r > kMinRow && HasVLine(r - 1, j))) {
            first = j;
            break;
        }
    }
    if (first > kMaxCol)
        return TRUE;
    std::vector<LDElemPtr> collected;
    std::uint32_t top = r, bottom = r;
    for (std::uint32_t j = first; j <= kMaxCol; ++j) {
        if (j != c) {
            while (top > kMinRow && HasVLine(top - 1, j))
                --top;
            while (HasVLine(bottom, j))
                ++bottom;
        }
        for (std::uint32_t row = top; row <= bottom; ++row)
            if (LDElemPtr e = GetElem(row, j))
                collected.push_back(e);
    }
    for (const LDElemPtr& e : collected) {
        if (e->m_nCol + e->m_nWidth + W - 1 > kMaxCol) {
            ShowMessage(63090);
            return FALSE;
        }
    }
    std::set<CLDElement*> moving;
    for (const LDElemPtr& e : collected)
        moving.insert(e.get());
    LDElemPtr fb = CoveringBlockFromAbove(r);
    if (fb && moving.count(fb.get()))
        fb.reset();
    if (fb)
        moving.insert(fb.get());

    auto move = std::make_unique<CLDMoveCommand>(this, int(W), 0);
    auto bridges = std::make_unique<CLDElemCommand>(TRUE, this);
    auto addBridges = [&](std::uint32_t row, std::uint32_t col) {
        for (std::uint32_t k = 0; k < W && col + k <= kMaxCol; ++k) {
            LDElemPtr h = CLDData::CreateCorrespondElem(CLDElement::emHLine);
            h->m_nRow = row;
            h->m_nCol = col + k;
            h->m_pOwner = m_pData;
            h->UpdateKey();
            bridges->AddElem(h);
        }
    };
    m_pData->ClearAllConnVisitFlag();
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        const LDElemPtr& e = *it;
        if (e->m_nRow == r && e->m_nCol == c) {
            if (HasVLine(r, c)) {
                auto line = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
                line->AddCell(tagCoordinate(r, c));
                group->Add(line.release());
            }
            if (e->m_nType != CLDElement::emVLine)
                move->AddElem(e);
            continue;
        }
        move->AddElem(e);
        std::shared_ptr<CLDConn> node = m_pData->GetConnNode(e->m_nRow, e->m_nCol);
        if (node->m_bVisited)
            continue;
        std::set<std::uint32_t> rows;
        for (auto& w : node->m_lstElems) {
            LDElemPtr a = w.lock();
            if (a && !moving.count(a.get()) && a->m_nType != CLDElement::emVLine)
                rows.insert(a->m_nRow);
        }
        for (std::uint32_t row : rows)
            addBridges(row, e->m_nCol);
        node->m_bVisited = 1;
    }
    if (fb) {
        move->AddElem(fb);
        addBridges(fb->m_nRow, fb->m_nCol);
    }
    if (!move->IsEmpty())
        group->Add(move.release());
    if (!bridges->IsEmpty())
        group->Add(bridges.release());
    return TRUE;
}

BOOL CLDEditEngine::InsertElem(const tagCheckResult& result, BOOL bOverwrite, UNDO::MultiCommand* group, BOOL bNoRedraw,
                               BOOL bSkipChecks)
{
    if (!bSkipChecks && !GetCheckResultText(result, TRUE, m_nHostKind))
        return FALSE;
    const tagCoordinate cur = GetCursorCell();
    const bool hadLine = HasVLine(cur.nRow, cur.nCol);
    LDElemPtr e = CLDData::CreateCorrespondElem(result.m_nElemType);
    if (!e)
        return TRUE;
    e->m_nRow = cur.nRow;
    e->m_nCol = cur.nCol;
    e->m_pOwner = m_pData;
    e->SetCheckResult(result, GetShowSymbol());
    if (e->m_nType == CLDElement::emAppInstruction || e->m_nType == CLDElement::emCompareContact)
        e->m_nWidth = std::uint16_t(std::min<qsizetype>(result.m_lstOperand.size() + 1, 0xFFFF));
    else if (e->IsBlockComment())
        e->m_nWidth = std::uint16_t(kMaxCol + 1);
    else
        e->m_nWidth = 1;
    e->m_bFuncBlock = result.m_bFuncBlock ? 1 : 0;
    e->m_arrFbPins.clear();
    e->m_arrFbPinNames.clear();
    if (e->m_bFuncBlock) {
        e->m_arrFbPins = result.m_arrParamIO;
        e->m_arrFbPinNames = result.m_arrParamName;
        e->UpdateFbSize();
    }
    if (!bSkipChecks
        && !CheckPlacement(e->m_nType, e->m_nType == CLDElement::emVLine, cur.nRow, cur.nCol, bOverwrite, TRUE))
        return FALSE;
    if (cur.nCol + e->m_nWidth - 1 > kMaxCol) {
        ShowMessage(63090);
        return FALSE;
    }
    std::unique_ptr<UNDO::MultiCommand> own;
    UNDO::MultiCommand* grp = group;
    if (!grp) {
        own = std::make_unique<UNDO::MultiCommand>();
        grp = own.get();
    }
    const bool overwriteBranch = bOverwrite || bNoRedraw || bSkipChecks;
    if (overwriteBranch) {
        ClearCells(cur.nRow, cur.nCol, e->m_nWidth, grp);
        RemoveLeftCover(cur.nRow, cur.nCol, grp);
        if (e->m_nWidth > 1) {
            LDElemPtr fb = FindCoveringElem(cur.nRow, cur.nCol + e->m_nWidth - 1, TRUE);
            if (fb && fb->m_bFuncBlock && fb->m_nRow < cur.nRow && fb->m_nRow + std::uint32_t(fb->m_nHeight) - 1 >= cur.nRow) {
                const std::int64_t n = std::int64_t(cur.nCol) + e->m_nWidth - fb->m_nCol;
                if (n > 0) {
                    auto move = std::make_unique<CLDMoveCommand>(this, int(n), 0);
                    move->AddElem(fb);
                    auto lines = std::make_unique<CLDElemCommand>(TRUE, this);
                    for (std::int64_t k = 0; k < n; ++k) {
                        LDElemPtr h = CLDData::CreateCorrespondElem(CLDElement::emHLine);
                        h->m_nRow = fb->m_nRow;
                        h->m_nCol = fb->m_nCol + std::uint32_t(k);
                        h->m_pOwner = m_pData;
                        h->UpdateKey();
                        lines->AddElem(h);
                    }
                    grp->Add(move.release());
                    grp->Add(lines.release());
                }
            }
        }
    } else if (!MakeRoomRight(e, grp)) {
        return FALSE;  // an own group is dropped unexecuted
    }
    if (result.m_strInstruction.trimmed().compare(QLatin1String("TRANS"), Qt::CaseInsensitive) == 0) {
        for (auto& [key, other] : m_pData->m_mapElems) {
            if (other->GetInstructionName().compare(QLatin1String("TRANS"), Qt::CaseInsensitive) != 0)
                continue;
            if (!overwriteBranch || other->m_nRow != cur.nRow || other->m_nCol != cur.nCol) {
                ShowMessage(62756);
                return FALSE;
            }
        }
    }
    e->UpdateKey();
    std::uint32_t pushed = 0;
    if (e->m_bFuncBlock && e->m_nHeight > 1) {
        const std::uint32_t need = std::uint32_t(e->m_nHeight - 1);
        pushed = need - std::min(need, CountFreeRows(cur.nRow + 1, cur.nCol, need));
        if (pushed > 0 && !RoomBelow(*m_pData, pushed))
            return FALSE;  // an own group is dropped unexecuted
    }
    auto add = std::make_unique<CLDElemCommand>(TRUE, this);
    add->AddElem(e);
    grp->Add(add.release());
    if (pushed > 0)
        grp->Add(new CLDLineCommand(this, TRUE, cur.nRow + 1, pushed));
    if (hadLine) {
        auto line = std::make_unique<CLDVLineCommand>(TRUE, this, TRUE);
        line->AddCell(cur);
        grp->Add(line.release());
    }
    if (!bSkipChecks && cur.nRow > kMinRow) {
        // A contact that ORs with the contact above gets the two lines of its parallel branch.
        const QString m = result.m_strInstruction.trimmed().toUpper();
        LDElemPtr above = GetElem(cur.nRow - 1, cur.nCol);
        std::uint32_t span = 0;
        if (m == QLatin1String("OR") || m == QLatin1String("ORI")) {
            if (above && IsContact(above->m_nType))
                span = 1;
        } else if (m == QLatin1String("BOR") || m == QLatin1String("BORI")) {
            if (above && above->m_nType == CLDElement::emCompareContact && above->GetInstructionName().startsWith(QLatin1String("BLD")))
                span = 3;
        } else if (m.contains(QLatin1String("OR")) && e->m_nType == CLDElement::emCompareContact) {
            if (above && above->m_nType == CLDElement::emCompareContact && above->GetInstructionName().startsWith(QLatin1String("LD")))
                span = 3;
        }
        if (span) {
            const tagCheckResult line = HandResult(CLDElement::emVLine);
            SetCursorCell(tagCoordinate(cur.nRow - 1, cur.nCol));
            InsertVLine(line, grp, FALSE);
            if (cur.nCol + span <= kMaxCol) {
                SetCursorCell(tagCoordinate(cur.nRow - 1, cur.nCol + span));
                InsertVLine(line, grp, FALSE);
                const tagCheckResult h = HandResult(CLDElement::emHLine);
                for (std::uint32_t j = cur.nCol + span; j < cur.nCol + e->m_nWidth && j <= kMaxCol; ++j) {
                    SetCursorCell(tagCoordinate(cur.nRow - 1, j));
                    InsertElem(h, FALSE, grp, FALSE, FALSE);
                }
            }
            SetCursorCell(cur);
        }
    }
    if (own)
        RunGroup(std::move(own));
    if (!bNoRedraw) {
        InvalidateView();
        AdvanceCursor(FALSE);
    }
    return TRUE;
}

BOOL CLDEditEngine::InsertVLine(const tagCheckResult&, UNDO::MultiCommand* group, BOOL bNoCheck)
{
    const tagCoordinate cur = GetCursorCell();
    const std::uint32_t r = cur.nRow, c = cur.nCol;
    LDElemPtr here = GetElem(r, c);
    const bool block = here && here->m_bFuncBlock && here->m_nHeight > 1;
    if ((HasVLine(r, c) && !(here && here->m_bFuncBlock)) || c == kMinCol) {
        AdvanceCursor(TRUE);
        return TRUE;
    }
    if (!bNoCheck && IsInsideElem(r + 1, c)) {
        ShowMessage(63089);
        return FALSE;
    }
    if (!CheckPlacement(CLDElement::emVLine, TRUE, r, c, IsOverwriteMode(), TRUE))
        return FALSE;
    std::unique_ptr<UNDO::MultiCommand> own;
    UNDO::MultiCommand* grp = group;
    if (!grp) {
        own = std::make_unique<UNDO::MultiCommand>();
        grp = own.get();
    }
    LDElemPtr below = GetElem(r + 1, kMinCol);
    if (below && below->IsBlockComment()) {
        if (!RoomBelow(*m_pData, 1))
            return FALSE;
        // The line must end in an empty row, not in the comment.
        grp->Add(new CLDLineCommand(this, TRUE, r + 1, 1));
        grp->Execute();
    }
    RemoveLeftCover(r, c, grp);
    RemoveLeftCover(r + 1, c, grp);
    auto line = std::make_unique<CLDVLineCommand>(TRUE, this, TRUE);
    line->AddCell(cur);
    if (block) {
        const std::uint32_t h = std::uint32_t(here->m_nHeight);
        std::uint32_t n = 0;
        for (std::uint32_t i = 1; i < h; ++i) {
            LDElemPtr left = GetElem(r + i, c - 1);
            if (left && left->m_nType != CLDElement::emVLine)
                n = i;
        }
        if (HasVLine(r, c) || n == 0) {
            if (CheckPlacement(CLDElement::emVLine, TRUE, r + h - 1, c, IsOverwriteMode(), FALSE)) {
                LDElemPtr after = GetElem(r + h, kMinCol);
                if (!(after && after->IsBlockComment()))
                    n = h;
            }
            if (n == 0)
                n = h - 1;
        }
        for (std::uint32_t i = 1; i < n; ++i)
            line->AddCell(tagCoordinate(r + i, c));
    }
    grp->Add(line.release());
    if (own) {
        RunGroup(std::move(own));
        if (!bNoCheck) {
            InvalidateView();
            AdvanceCursor(TRUE);
        }
    }
    return TRUE;
}

BOOL CLDEditEngine::DeleteVLineAt(std::uint32_t row, std::uint32_t col)
{
    if (!HasVLine(row, col))
        return FALSE;
    auto group = std::make_unique<UNDO::MultiCommand>();
    auto line = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
    line->AddCell(tagCoordinate(row, col));
    LDElemPtr e = GetElem(row, col);
    if (e && e->m_bFuncBlock && e->m_nHeight > 1)
        for (std::uint32_t r = row + 1; r <= row + std::uint32_t(e->m_nHeight) - 1; ++r)
            line->AddCell(tagCoordinate(r, col));
    group->Add(line.release());
    return RunGroup(std::move(group));
}

BOOL CLDEditEngine::InsertBlockComment(const tagCheckResult& result, UNDO::MultiCommand* group, BOOL bKeepCursor)
{
    const tagCoordinate cur = GetCursorCell();
    LDElemPtr e = CLDData::CreateCorrespondElem(CLDElement::emBlockComment);
    e->m_strText = result.m_strInstruction;
    e->m_nHeight = CLDBlockComm::CountLines(e->m_strText);
    e->m_nRow = cur.nRow;
    e->m_nCol = kMinCol;
    e->m_nWidth = std::uint16_t(kMaxCol + 1);
    e->m_pOwner = m_pData;
    e->UpdateKey();
    std::unique_ptr<UNDO::MultiCommand> own;
    UNDO::MultiCommand* grp = group;
    if (!grp) {
        own = std::make_unique<UNDO::MultiCommand>();
        grp = own.get();
    }
    ClearCells(cur.nRow, kMinCol, kMaxCol + 1, grp);
    RemoveLeftCover(cur.nRow, kMinCol, grp);
    auto add = std::make_unique<CLDBlockCommand>(TRUE, this);
    add->AddElem(e);
    grp->Add(add.release());
    if (own)
        RunGroup(std::move(own));
    if (!bKeepCursor) {
        SetCursorCell(tagCoordinate(cur.nRow, kMinCol));
        AdvanceCursor(FALSE);
        InvalidateView();
    }
    return TRUE;
}

BOOL CLDEditEngine::ModifyElemAtCursor(const tagCheckResult& result)
{
    const bool comment = result.m_nElemType == CLDElement::emBlockComment;
    if (!comment && !GetCheckResultText(result, TRUE, m_nHostKind))
        return FALSE;
    const tagCoordinate cur = GetCursorCell();
    LDElemPtr e = GetElem(cur.nRow, cur.nCol);
    if (!e)
        return TRUE;
    if (!comment)
        return InsertElem(result, IsOverwriteMode(), nullptr, FALSE, TRUE);
    auto group = std::make_unique<UNDO::MultiCommand>();
    group->Add(new CLDModifyCommand(this, e, e->m_strText, result.m_strInstruction, e->m_nHeight,
                                    CLDBlockComm::CountLines(result.m_strInstruction)));
    if (!RunGroup(std::move(group)))
        return FALSE;
    ResetRowCache();
    InvalidateView();
    return TRUE;
}

void CLDEditEngine::InvertElem(std::uint32_t row, std::uint32_t col)
{
    LDElemPtr e = GetElem(row, col);
    if (!e)
        return;
    QString text;
    switch (e->m_nType) {
    case CLDElement::emOpenContact: text = QStringLiteral("LDI ") + e->m_strText; break;
    case CLDElement::emCloseContact: text = QStringLiteral("LD ") + e->m_strText; break;
    case CLDElement::emPulseRise: text = QStringLiteral("ED "); break;
    case CLDElement::emPulseFall: text = QStringLiteral("EU"); break;
    default: return;
    }
    ICompileExecuter* verifier = GetILVerifier();
    if (!verifier)
        return;
    tagCheckResult result;
    if (!verifier->Verify(text, result, 0, 0))
        return;
    SetCursorCell(tagCoordinate(row, col));
    ModifyElemAtCursor(result);
}

BOOL CLDEditEngine::CheckTypeChange(const tagCheckResult& result, int oldType)
{
    const int n = GetTypeClass(result.m_nElemType), o = GetTypeClass(oldType);
    UINT msg = 0;
    if (n == 3)
        msg = 62808;
    else if (o == 3 || o == n)
        msg = 0;
    else if (n == 2 || o == 2)
        msg = 62809;
    else
        msg = 62810;
    if (msg) {
        ShowMessage(msg);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Rows, ranges, layout

BOOL CLDEditEngine::InsertRow(std::uint32_t row)
{
    const std::uint32_t last = GetMaxElemRow();
    if (row > last || !RoomBelow(*m_pData, 1))
        return FALSE;
    BeginWaitCursor();
    auto group = std::make_unique<UNDO::MultiCommand>();
    if (m_pData->IncreaseMaxElemRow(last + 1))
        OnRowExtentGrew();
    group->Add(new CLDLineCommand(this, TRUE, row, 1));
    if (row > kMinRow) {
        auto lines = std::make_unique<CLDVLineCommand>(TRUE, this, FALSE);
        for (std::uint32_t c = kMinCol; c <= kMaxCol; ++c)
            if (HasVLine(row - 1, c))
                lines->AddCell(tagCoordinate(row, c));
        if (!lines->IsEmpty())
            group->Add(lines.release());
    }
    RunGroup(std::move(group));
    EndWaitCursor();
    return TRUE;
}

BOOL CLDEditEngine::DeleteRow(std::uint32_t row)
{
    if (row > GetMaxElemRow())
        return FALSE;
    LDElemPtr fb = CoveringBlockFromAbove(row);
    const std::uint32_t limit = fb ? fb->m_nCol : kMaxCol + 1;
    BeginWaitCursor();
    auto group = std::make_unique<UNDO::MultiCommand>();
    auto hereConnected = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
    auto aboveConnected = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
    auto hereContinued = std::make_unique<CLDVLineCommand>(FALSE, this, FALSE);
    auto elems = std::make_unique<CLDElemCommand>(FALSE, this);
    for (std::uint32_t c = kMinCol; c < limit; ++c) {
        const bool above = row > kMinRow && HasVLine(row - 1, c);
        const bool here = HasVLine(row, c);
        if (!above && here)
            hereConnected->AddCell(tagCoordinate(row, c));
        else if (above && !here)
            aboveConnected->AddCell(tagCoordinate(row - 1, c));
        else if (above && here)
            hereContinued->AddCell(tagCoordinate(row, c));
        LDElemPtr e = GetElem(row, c);
        if (e && e->m_nType != CLDElement::emVLine)
            elems->AddElem(e);
    }
    for (auto* cmd : {&hereConnected, &aboveConnected, &hereContinued})
        if (!(*cmd)->IsEmpty())
            group->Add(cmd->release());
    if (!elems->IsEmpty())
        group->Add(elems.release());
    if (!fb)
        group->Add(new CLDLineCommand(this, FALSE, row, 1));
    RunGroup(std::move(group));
    ResetRowCache();
    EndWaitCursor();
    return TRUE;
}

void CLDEditEngine::DeleteRange(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol, std::uint32_t lastCol,
                                UNDO::MultiCommand* group)
{
    BeginWaitCursor();
    auto lines = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
    auto elems = std::make_unique<CLDElemCommand>(FALSE, this);
    auto blocks = std::make_unique<CLDBlockCommand>(FALSE, this);
    lastCol = std::min(lastCol, kMaxCol);
    auto& map = m_pData->m_mapElems;
    for (std::uint32_t r = firstRow; r <= lastRow; ++r) {
        for (auto it = map.lower_bound(CLDElement::MakeKey(r, firstCol));
             it != map.end() && it->first <= CLDElement::MakeKey(r, lastCol); ++it) {
            const LDElemPtr& e = it->second;
            if ((e->m_nType == CLDElement::emVLine || e->m_bVLine) && r < lastRow)
                lines->AddCell(tagCoordinate(r, e->m_nCol));
            if (e->IsBlockComment())
                blocks->AddElem(e);
            else if (e->m_nType != CLDElement::emVLine)
                elems->AddElem(e);
        }
        if (r == lastRow)
            break;  // also guards the loop at the largest row
    }
    std::unique_ptr<UNDO::MultiCommand> own;
    UNDO::MultiCommand* grp = group;
    if (!grp) {
        own = std::make_unique<UNDO::MultiCommand>();
        grp = own.get();
    }
    if (!lines->IsEmpty())
        grp->Add(lines.release());
    if (!elems->IsEmpty())
        grp->Add(elems.release());
    if (!blocks->IsEmpty())
        grp->Add(blocks.release());
    if (own)
        RunGroup(std::move(own));
    ResetRowCache();
    EndWaitCursor();
}

void CLDEditEngine::OptimizeDisplay(int nColumns)
{
    if (m_pData->IsEmpty())
        return;
    BeginWaitCursor();
    m_pData->Format(nColumns);
    RemoveEmptyRows();
    m_undo.Clear();
    SetDocModified(TRUE);
    UpdateFrameTitle();
    InvalidateAll(1);
    InvalidateView();
    EndWaitCursor();
}

void CLDEditEngine::RemoveEmptyRows()
{
    const std::uint32_t last = GetMaxElemRow();
    std::vector<std::uint32_t> empty;
    bool lastWasComment = false;
    std::uint32_t spanned = 0;  // rows up to here belong to a function block above
    bool inBlock = false;
    auto& map = m_pData->m_mapElems;
    for (std::uint32_t r = kMinRow; r <= last + 1; ++r) {
        bool isEmpty = true;
        for (auto it = map.lower_bound(CLDElement::MakeKey(r, kMinCol)); it != map.end() && RowOf(it->first) == r; ++it) {
            const LDElemPtr& e = it->second;
            if (e->m_nType == CLDElement::emVLine)
                continue;
            isEmpty = false;
            lastWasComment = e->IsBlockComment();
            if (e->m_bFuncBlock && e->m_nHeight > 1) {
                spanned = std::max(spanned, r + std::uint32_t(e->m_nHeight) - 1);
                inBlock = true;
            }
            if (e->IsOutput() || e->IsBlockComment())
                break;
        }
        if (inBlock && r <= spanned)
            isEmpty = false;
        if (!isEmpty)
            continue;
        LDElemPtr next = GetElem(r + 1, kMinCol);
        if (lastWasComment && next && next->IsBlockComment())
            continue;
        empty.push_back(r);
        if (r == 0xFFFFFFFFu)
            break;
    }
    for (auto it = empty.rbegin(); it != empty.rend(); ++it)
        DeleteRow(*it);
}

BOOL CLDEditEngine::FindElem(std::uint32_t startRow, std::uint32_t startCol, tagCoordinate& found, const QString& text,
                             BOOL bForward, BOOL bMatchCase, BOOL bWholeWord)
{
    BeginWaitCursor();
    auto& map = m_pData->m_mapElems;
    const std::uint32_t start = CLDElement::MakeKey(startRow, std::min(startCol, kMaxCol));
    LDElemPtr hit;
    if (bForward) {
        for (auto it = map.lower_bound(start); it != map.end() && !hit; ++it)
            if (!it->second->IsBlockComment() && it->second->DoFind(text, bMatchCase, bWholeWord))
                hit = it->second;
    } else {
        for (auto it = std::make_reverse_iterator(map.upper_bound(start)); it != map.rend() && !hit; ++it)
            if (!it->second->IsBlockComment() && it->second->DoFind(text, bMatchCase, bWholeWord))
                hit = it->second;
    }
    EndWaitCursor();
    if (hit) {
        found = tagCoordinate(hit->m_nRow, hit->m_nCol);
        return TRUE;
    }
    found = bForward ? tagCoordinate(GetRowExtent(), kMaxCol) : tagCoordinate(kMinRow, kMinCol);
    return FALSE;
}

QString CLDEditEngine::ReplaceText(const QString& instruction, const QString& find, const QString& replacement, BOOL bMatchCase,
                                   BOOL bWholeWord)
{
    if (find.isEmpty() || replacement.isEmpty() || instruction.isEmpty() || !instruction.contains(QLatin1Char(' ')))
        return instruction;
    const QString f = bMatchCase ? find : find.toUpper();
    QStringList parts = instruction.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& part : parts) {
        QString cmp = bMatchCase ? part : part.toUpper();
        if (bWholeWord) {
            if (cmp == f)
                part = replacement;
            continue;
        }
        const QString cmpRepl = bMatchCase ? replacement : replacement.toUpper();
        qsizetype pos = 0;
        while ((pos = cmp.indexOf(f, pos)) >= 0) {
            part.replace(pos, f.size(), replacement);
            cmp.replace(pos, f.size(), cmpRepl);
            pos += replacement.size();
        }
    }
    return parts.join(QLatin1Char(' '));
}

int CLDEditEngine::ReplaceInElem(const tagCoordinate& cell, const QString& find, const QString& replacement, BOOL,
                                 BOOL bMatchCase, BOOL bWholeWord, BOOL bReport, UNDO::MultiCommand* group)
{
    LDElemPtr e = GetElem(cell.nRow, cell.nCol);
    if (!e || e->IsBlockComment())
        return 0;
    const QString whole = e->GetWholeInstruction();
    const QString text = ReplaceText(whole, find, replacement, bMatchCase, bWholeWord);
    if (text == whole)
        return 0;
    tagCheckResult result;
    ICompileExecuter* verifier = GetILVerifier();
    if (!verifier || !verifier->Verify(text, result, 0, 0)) {
        if (bReport && !result.m_arrErrCode.isEmpty())
            ReportCheckError(result);
        return 1;
    }
    if (!GetCheckResultText(result, bReport, m_nHostKind))
        return 1;
    const QString newText = e->GetInsByCheckRet(result, GetShowSymbol());
    auto* cmd = new CLDModifyCommand(this, e, e->m_strText, newText, e->m_nHeight, e->m_nHeight);
    if (group) {
        group->Add(cmd);
    } else {
        auto own = std::make_unique<UNDO::MultiCommand>();
        own->Add(cmd);
        RunGroup(std::move(own));
    }
    return 2;
}

int CLDEditEngine::ReplaceAll(const QString& find, const QString& replacement, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord)
{
    BeginWaitCursor();
    auto group = std::make_unique<UNDO::MultiCommand>();
    std::vector<LDElemPtr> elems;
    for (auto& [key, e] : m_pData->m_mapElems)
        if (!e->IsBlockComment())
            elems.push_back(e);
    int count = 0;
    for (const LDElemPtr& e : elems)
        if (ReplaceInElem(tagCoordinate(e->m_nRow, e->m_nCol), find, replacement, bDown, bMatchCase, bWholeWord, FALSE,
                          group.get()) == 2)
            ++count;
    RunGroup(std::move(group));
    EndWaitCursor();
    return count;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

QByteArray CLDEditEngine::BuildClipPayload(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol,
                                           std::uint32_t lastCol) const
{
    lastCol = std::min(lastCol, kMaxCol);
    std::vector<LDElemPtr> elems;
    auto& map = m_pData->m_mapElems;
    for (std::uint32_t r = firstRow; r <= lastRow; ++r) {
        for (auto it = map.lower_bound(CLDElement::MakeKey(r, firstCol));
             it != map.end() && it->first <= CLDElement::MakeKey(r, lastCol); ++it) {
            if (r == lastRow && it->second->m_nType == CLDElement::emVLine)
                continue;
            elems.push_back(it->second);
        }
        if (r == lastRow)
            break;
    }
    if (elems.empty())
        return {};
    QByteArray out;
    out.reserve(4096);
    CArchive ar(&out);
    ar << std::int32_t(firstRow) << std::int32_t(lastRow) << std::int32_t(firstCol) << std::int32_t(lastCol);
    ar.WriteCount(0);
    ar.WriteCount(quint32(elems.size()));
    for (const LDElemPtr& e : elems) {
        ar << std::int32_t(e->m_nType);
        // Lines leaving the last row lead out of the range and are not copied.
        const int flag = e->m_bVLine;
        if (e->m_nRow == lastRow)
            e->m_bVLine = 0;
        e->Serialize(ar);
        e->m_bVLine = flag;
    }
    return out;
}

BOOL CLDEditEngine::CopyToClipboard(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol, std::uint32_t lastCol,
                                    const QString& format)
{
    BeginWaitCursor();
    const QByteArray payload = BuildClipPayload(firstRow, lastRow, firstCol, lastCol);
    EndWaitCursor();
    if (payload.isEmpty())
        return TRUE;
    return WriteClipboard(format, payload) ? TRUE : FALSE;
}

BOOL CLDEditEngine::PasteFromClipboard(std::uint32_t row, std::uint32_t col, const QString& firstFormat, const QString& secondFormat)
{
    QByteArray data;
    bool opened = false;
    if (ReadClipboard(firstFormat, data, opened))
        return PastePayload(row, col, data, true);
    if (!opened) {
        ShowMessage(63093);
        return FALSE;
    }
    if (ReadClipboard(secondFormat, data, opened))
        return PastePayload(row, col, data, false);
    return FALSE;
}

BOOL CLDEditEngine::PastePayload(std::uint32_t R, std::uint32_t C, const QByteArray& payload, bool firstForm)
{
    std::int32_t r1, r2, c1, c2;
    std::vector<LDElemPtr> elems;
    BeginWaitCursor();
    try {
        CArchive ar(payload);
        ar >> r1 >> r2 >> c1 >> c2;
        if (firstForm && r1 == 0xFFFF && r2 == 0xFFFF) {
            EndWaitCursor();
            return FALSE;
        }
        if (!firstForm)
            ar.ReadCount();
        // The range must be a ladder selection: ordered, inside the grid, and small enough to
        // be placed below the target row.
        if (r1 < 0 || r2 < r1 || c1 < 0 || c2 < c1 || std::uint32_t(c2) > kMaxCol || std::uint32_t(r2 - r1) > kMaxClipRows
            || std::uint64_t(R) + std::uint32_t(r2 - r1) > CLDData::nMaxRow)
            throw CArchiveException(CArchiveException::badIndex, "bad clipboard range");
        const quint32 n = ar.ReadCount();
        if (qint64(n) > ar.BytesLeft() / kMinClipElemBytes)
            throw CArchiveException(CArchiveException::badLength, "element count beyond the data");
        elems.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            std::int32_t type;
            ar >> type;
            LDElemPtr e = CLDData::CreateCorrespondElem(type);
            if (!e)
                throw CArchiveException(CArchiveException::badClass, "unknown element type");
            e->Serialize(ar);
            if (e->m_nRow < std::uint32_t(r1) || e->m_nRow > std::uint32_t(r2) || e->m_nCol < std::uint32_t(c1)
                || e->m_nCol > std::uint32_t(c2))
                throw CArchiveException(CArchiveException::badIndex, "element outside the copied range");
            elems.push_back(e);
        }
    } catch (const std::exception&) {
        EndWaitCursor();
        return FALSE;
    }
    EndWaitCursor();
    if (kMaxCol - std::min(C, kMaxCol) < std::uint32_t(c2 - c1) || C > kMaxCol) {
        ShowMessage(62820);
        return FALSE;
    }
    const std::uint32_t d = std::uint32_t(r2 - r1);
    const std::uint32_t pushed = d > 0 ? d - std::min(d, CountFreeRows(R + 1, C, d)) : 0;
    if (pushed > 0 && !RoomBelow(*m_pData, pushed))
        return FALSE;
    BeginWaitCursor();
    auto group = std::make_unique<UNDO::MultiCommand>();
    DeleteRange(R, R, C, C + std::uint32_t(c2 - c1), group.get());
    if (pushed > 0)
        group->Add(new CLDLineCommand(this, TRUE, R + 1, pushed));
    if (!group->IsEmpty())
        group->Execute();
    bool report = true;
    tagCoordinate lastCell(R, C);
    for (const LDElemPtr& e : elems) {
        e->m_nRow = e->m_nRow - std::uint32_t(r1) + R;
        e->m_nCol = e->m_nCol - std::uint32_t(c1) + C;
        e->UpdateKey();
        lastCell = tagCoordinate(e->m_nRow, e->m_nCol);
        SetCursorCell(lastCell);
        if (PasteElem(e, group.get()) || !report)
            continue;
        QString text = g_FormatString(62857, {e->GetWholeInstruction()});
        if (elems.size() == 1) {
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION, 62857);
            continue;
        }
        text += g_LoadString(63094);
        const int answer = AskPasteFailure(text);
        if (answer == IDNO)
            break;
        if (answer == IDYESTOALL)
            report = false;
    }
    EndWaitCursor();
    if (group->IsEmpty())
        return FALSE;
    if (!RunGroup(std::move(group)))
        return FALSE;
    SetCursorCell(lastCell, TRUE);
    return TRUE;
}

BOOL CLDEditEngine::PasteElem(const LDElemPtr& elem, UNDO::MultiCommand* group)
{
    BOOL ok = FALSE;
    switch (elem->m_nType) {
    case CLDElement::emBlockComment:
        ok = InsertBlockComment(HandResult(CLDElement::emBlockComment, elem->m_strText), group, TRUE);
        break;
    case CLDElement::emVLine:
        ok = InsertVLine(HandResult(CLDElement::emVLine), group, TRUE);
        break;
    case CLDElement::emHLine:
    case CLDElement::emInverter:
    case CLDElement::emPulseRise:
    case CLDElement::emPulseFall:
        ok = InsertElem(HandResult(elem->m_nType), IsOverwriteMode(), group, TRUE, FALSE);
        break;
    default: {
        ICompileExecuter* verifier = GetILVerifier();
        tagCheckResult result;
        if (!verifier || !verifier->Verify(elem->GetWholeInstruction(), result, 0, 0))
            return FALSE;
        ok = InsertElem(result, IsOverwriteMode(), group, TRUE, FALSE);
        break;
    }
    }
    if (ok && elem->m_bVLine && elem->m_nType != CLDElement::emVLine)
        InsertVLine(HandResult(CLDElement::emVLine), group, TRUE);
    return ok;
}
