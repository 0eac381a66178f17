/*
 * Turns a group of chart elements into a byte block and back, carries that block over the system
 * clipboard and places the elements at the cursor. Build writes a 32-bit count followed by the
 * elements, and Read accepts only a block of exactly that form. The clipboard functions pass the
 * bytes on under one shared format name without looking into them. Paste checks that the whole
 * group fits before it changes the document, then grows the grid and selects what it placed.
 */
#include "editors/sfc/sfcviewclip.h"
#include "editors/sfc/sfcdoc.h"
#include "platform/core/archive.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

namespace {
QString ClipMime()
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(sfcclip::szClipFormat));
}

// The smallest stored element: type, cell, two empty texts, flags, ladder length.
constexpr qint64 kMinElemBytes = 1 + 4 + 4 + 4 + 4 + 1 + 4;
}  // namespace

namespace sfcclip {

QByteArray Build(const CSFCElemList& list)
{
    QByteArray out;
    out.reserve(4096);
    CArchive ar(&out);
    ar << std::uint32_t(list.size());
    for (const SFCElemPtr& e : list)
        e->Write(ar);
    return out;
}

bool Read(const QByteArray& data, CSFCElemList& out)
{
    out.clear();
    if (data.isEmpty() || data.size() > nMaxClipBytes)
        return false;
    CSFCElemList read;
    try {
        CArchive ar(data);
        std::uint32_t count = 0;
        ar >> count;
        // The count is checked before memory is reserved for it. An element takes at least 22
        // bytes, so 220 bytes left allow 10 elements and a count of 11 is refused.
        if (count == 0 || qint64(count) > ar.BytesLeft() / kMinElemBytes ||
            count > CSFCElemBase::GetMaxRows() * CSFCElemBase::GetMaxCols())
            return false;
        read.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            read.push_back(CSFCElemBase::Read(ar));
        // Bytes left over mean the block is not what Build wrote.
        if (ar.BytesLeft() != 0)
            return false;
    } catch (...) {
        return false;
    }
    out.swap(read);
    return true;
}

bool WriteClipboard(const QByteArray& data)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    auto* mime = new QMimeData;
    mime->setData(ClipMime(), data);
    // The clipboard takes ownership of the MIME object.
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

bool ClipboardHasChart()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(ClipMime());
}

QByteArray ReadClipboard()
{
    if (!ClipboardHasChart())
        return {};
    return QGuiApplication::clipboard()->mimeData()->data(ClipMime());
}

int Paste(CSFCDoc& doc, CSFCViewModel& model, CSFCElemList list)
{
    if (list.empty())
        return -1;
    // The smallest key is the topmost row and, within it, the leftmost column. Other elements may
    // therefore lie further left: with the start in column 3 and another element in column 1, the
    // cursor must be in column 2 or beyond.
    const auto start = std::min_element(
        list.begin(), list.end(), [](const SFCElemPtr& a, const SFCElemPtr& b) { return a->GetItemKey() < b->GetItemKey(); });
    const std::uint32_t r0 = (*start)->GetRow(), c0 = (*start)->GetCol();
    std::uint32_t minRow = r0, maxRow = r0, minCol = c0, maxCol = c0;
    for (const SFCElemPtr& e : list) {
        minRow = std::min(minRow, e->GetRow());
        maxRow = std::max(maxRow, e->GetRow());
        minCol = std::min(minCol, e->GetCol());
        maxCol = std::max(maxCol, e->GetCol());
    }
    const tagCoordinate cur = model.GetCursor();
    const std::uint64_t height = maxRow - minRow + 1, width = maxCol - minCol + 1;
    if (CSFCElemBase::GetMaxRows() < cur.nRow + height)
        return 62819;
    // The start item lands on the cursor: elements left of it must still find a column.
    if (CSFCElemBase::GetMaxCols() < cur.nCol + width || cur.nCol < c0 - minCol)
        return 62820;
    // The offsets are old place minus new: from row 5 to a cursor in row 2 gives 3, which moves
    // the group up.
    list.MoveAllElements(long(r0) - long(cur.nRow), long(c0) - long(cur.nCol));
    doc.PlaceElements(&list);
    model.GrowToChart(doc.GetLastRow(), doc.GetLastCol());
    // The pasted block is selected.
    tagSFCRect bound;
    for (const SFCElemPtr& e : list) {
        const tagSFCRect r = model.CellRect(e->GetCoordinate());
        bound = bound.IsNull() ? r
                               : tagSFCRect{std::min(bound.left, r.left), std::min(bound.top, r.top),
                                            std::max(bound.right, r.right), std::max(bound.bottom, r.bottom)};
    }
    model.SetSelectionRect(bound);
    return 0;
}

}  // namespace sfcclip
