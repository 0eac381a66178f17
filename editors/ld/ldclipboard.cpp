#include "editors/ld/ldclipboard.h"
#include "app/panes/smallcontrols.h"
#include "editors/ld/ldcommands.h"
#include "editors/ld/ldengine.h"
#include "editors/ld/ldpowerflow.h"
#include "extlib/compiler/compiler.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include "platform/core/countstring.h"
#include "platform/core/strings.h"
#include "platform/widgets/busyprogress.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <set>
#include <vector>

const char* const CLDClipboard::szClipFormatLD = "LD Clip Format";
const char* const CLDClipboard::szClipFormatPG = "CF PG_LD";

namespace {
using ldbounds::kMaxCol;
// Smallest element record on the clipboard: type and an element body.
constexpr qint64 kMinClipElemBytes = 4 + 4 + 4 + 2 + 4 + 4 + 4 + 2 + 2;
// A clipboard range taller than this is not a ladder selection.
constexpr std::uint32_t kMaxClipRows = 1u << 20;

QString MimeOf(const QString& format)
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(format);
}
}  // namespace

int CLDClipboard::AskPasteFailure(const QString& text)
{
    CQueryDlg ask(g_LoadString(63095), text, QApplication::activeWindow());
    g_RunModal(ask);
    switch (ask.GetAnswer()) {
    case CQueryDlg::emYes: return IDYES;
    case CQueryDlg::emYesToAll: return IDYESTOALL;
    default: return IDNO;
    }
}

bool CLDClipboard::WriteClipboard(const QString& format, const QByteArray& data)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return false;
    auto* mime = new QMimeData;
    mime->setData(MimeOf(format), data);
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

bool CLDClipboard::ReadClipboard(const QString& format, QByteArray& data, bool& opened)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    opened = app != nullptr;
    if (!app)
        return false;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    // Another program may offer the format under its own name rather than wrapped as Qt does.
    for (const QString& name : {MimeOf(format), format})
        if (mime->hasFormat(name)) {
            data = mime->data(name);
            return true;
        }
    return false;
}

QByteArray CLDClipboard::BuildClipPayload(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol,
                                           std::uint32_t lastCol) const
{
    lastCol = std::min(lastCol, kMaxCol);
    std::vector<LDElemPtr> elems;
    auto& map = m_engine.GetLDData()->m_mapElems;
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

BOOL CLDClipboard::CopyToClipboard(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol, std::uint32_t lastCol,
                                    const QString& format)
{
    m_engine.BeginWaitCursor();
    const QByteArray payload = BuildClipPayload(firstRow, lastRow, firstCol, lastCol);
    m_engine.EndWaitCursor();
    if (payload.isEmpty())
        return TRUE;
    return WriteClipboard(format, payload) ? TRUE : FALSE;
}

BOOL CLDClipboard::PasteFromClipboard(std::uint32_t row, std::uint32_t col, const QString& firstFormat, const QString& secondFormat)
{
    QByteArray data;
    bool opened = false;
    if (ReadClipboard(firstFormat, data, opened))
        return PastePayload(row, col, data, true);
    if (!opened) {
        m_engine.ShowMessage(63093);
        return FALSE;
    }
    if (ReadClipboard(secondFormat, data, opened))
        return PastePayload(row, col, data, false);
    return FALSE;
}

BOOL CLDClipboard::PastePayload(std::uint32_t R, std::uint32_t C, const QByteArray& payload, bool firstForm)
{
    std::int32_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    std::vector<LDElemPtr> elems;
    // Why the clipboard's data is no ladder this program can paste (a string of the table).
    UINT cause = 0;
    // A paste of many elements keeps the window answering, and can be cancelled until its
    // elements go into the ladder.
    CBusyProgress busy(g_LoadString(63692));
    m_engine.BeginWaitCursor();
    try {
        if (payload.isEmpty()) {
            cause = 63682;
            throw CArchiveException(CArchiveException::endOfFile, "empty");
        }
        CArchive ar(payload);
        ar >> r1 >> r2 >> c1 >> c2;
        if (firstForm && r1 == 0xFFFF && r2 == 0xFFFF) {
            m_engine.EndWaitCursor();
            return FALSE;
        }
        if (!firstForm)
            ar.ReadCount();
        // The range must be a ladder selection: ordered, inside the grid, and small enough to
        // be placed below the target row.
        if (r1 < 0 || r2 < r1 || c1 < 0 || c2 < c1 || std::uint32_t(c2) > kMaxCol || std::uint32_t(r2 - r1) > kMaxClipRows) {
            cause = 63684;
            throw CArchiveException(CArchiveException::badIndex, "bad clipboard range");
        }
        if (std::uint64_t(R) + std::uint32_t(r2 - r1) > CLDData::nMaxRow) {
            cause = 63688;
            throw CArchiveException(CArchiveException::badIndex, "range beyond the last row");
        }
        const quint32 n = ar.ReadCount();
        if (qint64(n) > ar.BytesLeft() / kMinClipElemBytes) {
            cause = 63685;
            throw CArchiveException(CArchiveException::badLength, "element count beyond the data");
        }
        elems.reserve(n);
        busy.Phase(g_FormatCount(63690, n), 2 * qint64(n), true);
        for (quint32 i = 0; i < n; ++i) {
            if (!busy.Step()) {
                m_engine.EndWaitCursor();
                return FALSE;
            }
            std::int32_t type;
            ar >> type;
            LDElemPtr e = CLDData::CreateCorrespondElem(type);
            if (!e) {
                cause = 63686;
                throw CArchiveException(CArchiveException::badClass, "unknown element type");
            }
            e->Serialize(ar);
            if (e->m_nRow < std::uint32_t(r1) || e->m_nRow > std::uint32_t(r2) || e->m_nCol < std::uint32_t(c1)
                || e->m_nCol > std::uint32_t(c2)) {
                cause = 63687;
                throw CArchiveException(CArchiveException::badIndex, "element outside the copied range");
            }
            elems.push_back(e);
        }
    } catch (const std::exception& error) {
        m_engine.EndWaitCursor();
        if (!cause) {
            const auto* archive = dynamic_cast<const CArchiveException*>(&error);
            cause = archive && archive->m_cause == CArchiveException::endOfFile ? 63683 : 63685;
        }
        // One box naming the clipboard's format and what is wrong with its data.
        const QString format = QString::fromLatin1(firstForm ? szClipFormatLD : szClipFormatPG);
        const QString reason = cause == 63688 ? g_FormatString(cause, {QString::number(std::int64_t(r2) - r1 + 1)}) : g_LoadString(cause);
        AfxMessageBox(g_FormatString(63681, {format, reason}), MB_OK | MB_ICONEXCLAMATION, 63681);
        return FALSE;
    }
    m_engine.EndWaitCursor();
    if (kMaxCol - std::min(C, kMaxCol) < std::uint32_t(c2 - c1) || C > kMaxCol) {
        m_engine.ShowMessage(62820);
        return FALSE;
    }
    // Rungs pasted onto the rung that ends the program go in above it, as typed ones do, and the
    // program still ends there; a copied closing rung of the same kind is not taken twice.
    const bool aboveClosing = m_engine.IsClosingRung(R);
    if (aboveClosing && DropCopiedClosingRung(R, r1, r2, elems) && elems.empty())
        return FALSE;
    // The rows the copy occupies: a function block copied by its first row takes its own rows
    // below it as well, wherever the selection ended.
    std::uint32_t d = std::uint32_t(r2 - r1);
    for (const LDElemPtr& e : elems)
        if (e->m_bFuncBlock && e->m_nHeight > 1)
            d = std::max(d, e->m_nRow - std::uint32_t(r1) + std::uint32_t(e->m_nHeight) - 1);
    const std::uint32_t pushed = aboveClosing ? d + 1 : d > 0 ? d - std::min(d, m_engine.CountFreeRows(R + 1, C, d)) : 0;
    if (pushed > 0 && !m_engine.HasRoomBelow(pushed))
        return FALSE;
    m_engine.BeginWaitCursor();
    const std::uint32_t lastTargetCol = C + std::uint32_t(c2 - c1);
    std::vector<LDElemPtr> cleared;
    auto prepare = std::make_unique<UNDO::MultiCommand>();
    if (aboveClosing) {
        prepare->Add(new CLDLineCommand(&m_engine, TRUE, R, pushed));
    } else {
        // What the first target row holds is cleared for the first copied row; whatever no
        // pasted element takes the place of comes back, so that a refused element destroys
        // nothing.
        auto& map = m_engine.GetLDData()->m_mapElems;
        for (auto it = map.lower_bound(CLDElement::MakeKey(R, C)); it != map.end() && it->first <= CLDElement::MakeKey(R, lastTargetCol); ++it)
            if (it->second->m_nType != CLDElement::emVLine)
                cleared.push_back(it->second);
        m_engine.DeleteRange(R, R, C, lastTargetCol, prepare.get());
        if (pushed > 0)
            prepare->Add(new CLDLineCommand(&m_engine, TRUE, R + 1, pushed));
    }
    // Executed at once, so that the cleared cells and the new rows exist before the elements are
    // checked; the history records the whole paste as carried out.
    auto group = std::make_unique<UNDO::MultiCommand>();
    UNDO::MultiCommand* prepared = nullptr;
    if (!prepare->IsEmpty()) {
        prepare->Execute();
        prepared = prepare.get();
        group->Add(prepare.release());
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> taken;  // first and last column taken in row R
    int entered = 0;
    bool report = true, stopped = false;
    tagCoordinate lastCell(R, C);
    QStringList held;
    for (const LDElemPtr& e : elems) {
        e->m_nRow = e->m_nRow - std::uint32_t(r1) + R;
        e->m_nCol = e->m_nCol - std::uint32_t(c1) + C;
    }
    // What the program took, by the element's place in the copy; the rest was refused or left
    // when the user stopped the paste.
    std::vector<char> took(elems.size(), 0);
    std::vector<LDElemPtr> pasted;
    pasted.reserve(elems.size());
    // The changes of the elements taken, in order: they go into the ladder once every element
    // has been checked against the ladder as it stood.
    std::vector<std::unique_ptr<UNDO::Command>> changes;
    m_engine.m_pHeldMessages = &held;
    for (std::size_t k = 0; k < elems.size(); ++k) {
        if (!busy.Step())
            break;
        const LDElemPtr& e = elems[k];
        m_engine.SetCursorCell(tagCoordinate(e->m_nRow, e->m_nCol));
        held.clear();
        // Each element's changes join the paste only when it is entered: a refused one leaves
        // nothing half done behind.
        auto one = std::make_unique<UNDO::MultiCommand>();
        if (PasteElem(e, one.get())) {
            lastCell = tagCoordinate(e->m_nRow, e->m_nCol);
            ++entered;
            pasted.push_back(e);
            took[k] = 1;
            if (e->m_nRow == R)
                taken.emplace_back(e->m_nCol, e->m_nCol + std::max<std::uint32_t>(e->m_nWidth, 1) - 1);
            if (!one->IsEmpty())
                changes.push_back(std::move(one));
            continue;
        }
        if (e->m_bVLine && e->m_nType != CLDElement::emVLine) {
            // The wire leaving a refused element downwards is no part of it: it may join a
            // branch the program took (one that leads nowhere goes with the unconnected rest).
            auto line = std::make_unique<UNDO::MultiCommand>();
            if (m_engine.InsertVLine(m_engine.HandResult(CLDElement::emVLine), line.get(), TRUE) && !line->IsEmpty())
                changes.push_back(std::move(line));
        }
        if (!report)
            continue;
        QString text = g_FormatString(62857, {e->GetWholeInstruction()});
        if (!held.isEmpty())
            text += QLatin1Char('\n') + held.join(QLatin1Char('\n'));
        m_engine.m_pHeldMessages = nullptr;
        if (elems.size() == 1) {
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION, 62857);
            m_engine.m_pHeldMessages = &held;
            continue;
        }
        text += g_LoadString(63094);
        const int answer = AskPasteFailure(text);
        m_engine.m_pHeldMessages = &held;
        if (answer == IDNO) {
            stopped = true;
            break;
        }
        if (answer == IDYESTOALL)
            report = false;
    }
    m_engine.m_pHeldMessages = nullptr;
    m_engine.EndWaitCursor();
    std::vector<LDElemPtr> notTaken;
    for (std::size_t k = 0; k < elems.size(); ++k)
        if (!took[k])
            notTaken.push_back(elems[k]);
    if (entered == 0 || busy.Cancelled()) {
        // Nothing pasted: the ladder stays as it was, the cursor where the paste was asked.
        if (prepared)
            prepared->Unexecute();
        m_engine.CountRowChange();
        if (busy.Cancelled())
            m_engine.SetCursorCell(tagCoordinate(R, C), TRUE);
        m_engine.InvalidateView();
        // The user chose to go on past the refusals and gets nothing: said, not left to guess.
        if (!busy.Cancelled() && !stopped && elems.size() > 1)
            AfxMessageBox(65031, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    auto restore = std::make_unique<CLDElemCommand>(TRUE, &m_engine);
    for (const LDElemPtr& e : cleared) {
        const std::uint32_t first = e->m_nCol, last = e->m_nCol + std::max<std::uint32_t>(e->m_nWidth, 1) - 1;
        const bool replaced = std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return t.first <= last && first <= t.second; });
        if (!replaced)
            restore->AddElem(e);
    }
    if (!restore->IsEmpty())
        changes.push_back(std::move(restore));
    const int before = m_engine.GetUndoManager().UndoCount();
    busy.Phase(g_FormatCount(63691, entered), qint64(changes.size()), false);
    m_engine.BeginWaitCursor();
    for (std::unique_ptr<UNDO::Command>& change : changes) {
        const bool done = change->Execute();
        group->Add(change.release());
        if (!done) {
            group->Unexecute();
            m_engine.EndWaitCursor();
            m_engine.CountRowChange();
            m_engine.InvalidateView();
            return FALSE;
        }
        busy.Step();
    }
    m_engine.EndWaitCursor();
    m_engine.RecordGroup(std::move(group));
    busy.Yield();
    // What goes with the refused elements is named once the paste stands: the user who answered
    // Yes to go on sees no element of the copy vanish without a word.
    QStringList wentAlong;
    if (!notTaken.empty() && !DropUnconnected(R, R + d, pasted, notTaken, wentAlong)) {
        // Nothing the program took stays connected without what it refused: no paste.
        const int steps = m_engine.GetUndoManager().UndoCount() - before;
        m_engine.GetUndoManager().JoinLast(steps);
        m_engine.GetUndoManager().Undo();
        m_engine.GetUndoManager().DiscardRedo();
        m_engine.CountRowChange();
        m_engine.UpdateFrameTitle();
        m_engine.InvalidateView();
        // Said when the user chose to go on past the refusals; one who stopped the paste knows.
        if (!stopped)
            AfxMessageBox(65030, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    std::uint32_t blockEnd = R + d;  // the last row of the pasted rows
    if (aboveClosing) {
        // A copied row of which the program took nothing leaves no empty row between the rungs.
        std::vector<char> copiedRows(std::size_t(d) + 1, 0);
        for (const LDElemPtr& e : elems)
            copiedRows[e->m_nRow - R] = 1;
        auto gaps = std::make_unique<UNDO::MultiCommand>();
        for (std::uint32_t row = R + d + 1; row-- > R;)
            if (copiedRows[row - R] && !m_engine.RowHasElem(row) && !(row > CLDData::nMinRow && RowHasLineDown(row - 1))) {
                gaps->Add(new CLDLineCommand(&m_engine, FALSE, row, 1));
                if (lastCell.nRow > row)
                    --lastCell.nRow;
                if (blockEnd > R)
                    --blockEnd;
            }
        if (!gaps->IsEmpty())
            m_engine.RunGroup(std::move(gaps));
    }
    // The copy's hold on the elements ends (for a large paste, a moment) before the window
    // answers again.
    std::vector<LDElemPtr>().swap(elems);
    std::vector<LDElemPtr>().swap(pasted);
    busy.Yield();
    if (const int steps = m_engine.GetUndoManager().UndoCount() - before; steps > 1)
        m_engine.GetUndoManager().JoinLast(steps);
    // The cursor goes where the next paste goes on: below the pasted rows when a paste there
    // writes over nothing (a free row, or the rung that ends the program, above which it goes);
    // otherwise on the last pasted element.
    if (const std::uint32_t below = blockEnd + 1;
        below <= m_engine.GetRowExtent() && (m_engine.IsClosingRung(below) || !m_engine.RowHasElem(below)))
        lastCell = tagCoordinate(below, C);
    m_engine.SetCursorCell(lastCell, TRUE);
    if (!wentAlong.isEmpty())
        AfxMessageBox(dlgtext::T("以下元件只与未能粘贴的元件相连，也没有粘贴：\n%1").arg(wentAlong.join(QLatin1Char('\n'))),
                      MB_OK | MB_ICONINFORMATION);
    return TRUE;
}

bool CLDClipboard::DropUnconnected(std::uint32_t firstRow, std::uint32_t lastRow, const std::vector<LDElemPtr>& pasted,
                                   const std::vector<LDElemPtr>& notTaken, QStringList& dropped)
{
    // The rows of the networks the paste wrote into, with the function blocks reaching them.
    const std::uint32_t look = CLDEditEngine::kBlockLookBack;
    std::uint32_t lo = firstRow > look ? firstRow - look : CLDData::nMinRow, hi = std::min(lastRow + look, CLDData::nMaxRow);
    while (lo > CLDData::nMinRow && RowHasLineDown(lo - 1))
        --lo;
    while (hi < CLDData::nMaxRow && RowHasLineDown(hi))
        ++hi;
    const CLDData& data = *m_engine.GetLDData();
    const CLDPowerFlow asCopied(data, lo, hi, notTaken), asTaken(data, lo, hi);
    // What the copy had connected and the program's refusals left unconnected goes.
    auto drop = std::make_unique<CLDElemCommand>(FALSE, &m_engine);
    std::set<std::pair<std::uint32_t, std::uint32_t>> lines;
    int kept = 0;
    for (const LDElemPtr& c : pasted) {
        if (c->m_bVLine || c->m_nType == CLDElement::emVLine)
            lines.emplace(c->m_nRow, c->m_nCol);
        if (c->m_nType == CLDElement::emVLine)
            continue;
        const LDElemPtr e = m_engine.GetElem(c->m_nRow, c->m_nCol);
        if (e && e->m_nType == c->m_nType && asCopied.Carries(*e) && !asTaken.Carries(*e)) {
            drop->AddElem(e);
            if (e->m_nType != CLDElement::emHLine)
                dropped << e->GetWholeInstruction();
        } else
            ++kept;
    }
    for (const LDElemPtr& c : notTaken)
        if (c->m_bVLine || c->m_nType == CLDElement::emVLine)
            lines.emplace(c->m_nRow, c->m_nCol);
    if (!drop->IsEmpty()) {
        auto group = std::make_unique<UNDO::MultiCommand>();
        group->Add(drop.release());
        m_engine.RunGroup(std::move(group));
    }
    // A pasted vertical line with an end that nothing meets any more goes as well, from the loose
    // end on.
    std::set<std::pair<std::uint32_t, std::uint32_t>> gone;
    auto line = [&](std::uint32_t r, std::uint32_t c) { return m_engine.HasVLine(r, c) && !gone.count({r, c}); };
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [r, c] : lines) {
            if (c == CLDData::nMinCol || !line(r, c))
                continue;
            const bool upper = PointIsMet(r, c) || (r > CLDData::nMinRow && line(r - 1, c));
            const bool lower = PointIsMet(r + 1, c) || line(r + 1, c);
            if (!upper || !lower) {
                gone.emplace(r, c);
                changed = true;
            }
        }
    }
    kept += int(lines.size()) - int(gone.size());
    if (!gone.empty()) {
        auto cut = std::make_unique<CLDVLineCommand>(FALSE, &m_engine, TRUE);
        for (const auto& [r, c] : gone)
            cut->AddCell(tagCoordinate(r, c));
        auto group = std::make_unique<UNDO::MultiCommand>();
        group->Add(cut.release());
        m_engine.RunGroup(std::move(group));
    }
    return kept > 0;
}

bool CLDClipboard::PointIsMet(std::uint32_t row, std::uint32_t col) const
{
    // An element starting or ending at the left edge of the cell, or a function block's input there.
    if (const LDElemPtr e = m_engine.GetElem(row, col); e && e->m_nType != CLDElement::emVLine && !e->IsBlockComment())
        return true;
    const auto& map = m_engine.GetLDData()->m_mapElems;
    for (auto it = map.lower_bound(CLDElement::MakeKey(row, CLDData::nMinCol)); it != map.end() && it->first < CLDElement::MakeKey(row, col); ++it)
        if (it->second->m_nType != CLDElement::emVLine && !it->second->IsBlockComment() && it->second->EndCol() == col)
            return true;
    const LDElemPtr fb = m_engine.FindCoveringElem(row, col, TRUE);
    return fb && fb->m_bFuncBlock && fb->m_nCol == col;
}

bool CLDClipboard::RowHasLineDown(std::uint32_t row) const
{
    for (std::uint32_t c = CLDData::nMinCol; c <= kMaxCol; ++c)
        if (m_engine.HasVLine(row, c))
            return true;
    return false;
}

bool CLDClipboard::DropCopiedClosingRung(std::uint32_t R, std::int32_t r1, std::int32_t& r2, std::vector<LDElemPtr>& elems) const
{
    QString closing;
    const auto& map = m_engine.GetLDData()->m_mapElems;
    for (auto it = map.lower_bound(CLDElement::MakeKey(R, CLDData::nMinCol)); it != map.end() && it->first <= CLDElement::MakeKey(R, kMaxCol); ++it)
        if (it->second->m_nType == CLDElement::emAppInstruction)
            closing = it->second->GetInstructionName().trimmed().toUpper();
    int found = 0;
    for (const LDElemPtr& e : elems) {
        if (e->m_nRow != std::uint32_t(r2))
            continue;
        if (e->m_bVLine || e->m_nType == CLDElement::emVLine)
            return false;
        if (e->m_nType == CLDElement::emHLine)
            continue;
        if (e->m_nType != CLDElement::emAppInstruction || e->GetInstructionName().trimmed().toUpper() != closing)
            return false;
        ++found;
    }
    if (found != 1)
        return false;
    std::erase_if(elems, [&](const LDElemPtr& e) { return e->m_nRow == std::uint32_t(r2); });
    if (r2 > r1)
        --r2;
    return true;
}

BOOL CLDClipboard::PasteElem(const std::shared_ptr<CLDElement>& elem, UNDO::MultiCommand* group)
{
    BOOL ok = FALSE;
    switch (elem->m_nType) {
    case CLDElement::emBlockComment:
        ok = m_engine.InsertBlockComment(m_engine.HandResult(CLDElement::emBlockComment, elem->m_strText), group, TRUE);
        break;
    case CLDElement::emVLine:
        ok = m_engine.InsertVLine(m_engine.HandResult(CLDElement::emVLine), group, TRUE);
        break;
    case CLDElement::emHLine:
    case CLDElement::emInverter:
    case CLDElement::emPulseRise:
    case CLDElement::emPulseFall:
        ok = m_engine.InsertElem(m_engine.HandResult(elem->m_nType), m_engine.IsOverwriteMode(), group, TRUE, FALSE);
        break;
    default: {
        ICompileExecuter* verifier = m_engine.GetILVerifier();
        tagCheckResult result;
        // A call copied before its subroutine's parameters changed order keeps its values with
        // the parameters its box showed them at.
        if (!verifier || !verifier->Verify(m_engine.CallTextAsBound(*elem), result, 0, 0))
            return FALSE;
        ok = m_engine.InsertElem(result, m_engine.IsOverwriteMode(), group, TRUE, FALSE);
        break;
    }
    }
    if (ok && elem->m_bVLine && elem->m_nType != CLDElement::emVLine)
        m_engine.InsertVLine(m_engine.HandResult(CLDElement::emVLine), group, TRUE);
    return ok;
}

