#pragma once
// Copying ladder cells to the clipboard and pasting them into a ladder's edit engine. A paste
// re-verifies every element and places it through the insertion rules; the whole paste is one
// undo step. The clipboard and the question asked on a refused element are virtual, so that
// tests keep the clipboard in memory and answer the question themselves.
#include "platform/core/wintypes.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class CLDEditEngine;
class CLDElement;
namespace UNDO {
class MultiCommand;
}

class CLDClipboard {
public:
    // Answer of AskPasteFailure besides IDYES and IDNO: continue without asking again.
    static constexpr int IDYESTOALL = 100;
    // Clipboard formats of ladder cells.
    static const char* const szClipFormatLD;  // "LD Clip Format" (read only)
    static const char* const szClipFormatPG;  // "CF PG_LD"

    explicit CLDClipboard(CLDEditEngine& engine) : m_engine(engine) {}
    virtual ~CLDClipboard() = default;

    // The payload of a cell range; empty when the range holds nothing to copy.
    QByteArray BuildClipPayload(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol, std::uint32_t lastCol) const;
    BOOL CopyToClipboard(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol, std::uint32_t lastCol,
                         const QString& format = QString::fromLatin1(szClipFormatPG));
    BOOL PasteFromClipboard(std::uint32_t row, std::uint32_t col, const QString& firstFormat = QString::fromLatin1(szClipFormatLD),
                            const QString& secondFormat = QString::fromLatin1(szClipFormatPG));
    // Pastes a payload of the first ("LD Clip Format") or the second form at (row, col).
    BOOL PastePayload(std::uint32_t row, std::uint32_t col, const QByteArray& payload, bool firstForm);
    BOOL PasteElem(const std::shared_ptr<CLDElement>& elem, UNDO::MultiCommand* group);

    // Clipboard access; false when the clipboard cannot be opened.
    virtual bool WriteClipboard(const QString& format, const QByteArray& data);
    virtual bool ReadClipboard(const QString& format, QByteArray& data, bool& opened);
    // Several pasted elements: a refused one asks whether to go on (IDYES, IDNO, IDYESTOALL).
    virtual int AskPasteFailure(const QString& text);

private:
    // Pasting onto the closing rung at row: the copied range's last row, when it is a closing
    // rung of the same instruction, is taken off the elements (and off the range when more
    // rows remain). True when it was.
    bool DropCopiedClosingRung(std::uint32_t row, std::int32_t r1, std::int32_t& r2, std::vector<std::shared_ptr<CLDElement>>& elems) const;
    // A vertical line leads down out of the row.
    bool RowHasLineDown(std::uint32_t row) const;
    // After a paste into rows firstRow..lastRow in which the program did not take every copied
    // element: takes off again what the copy had connected and is unconnected without what was
    // not taken (the wire to a refused output, what a refused contact fed), and the pasted
    // vertical lines left with a loose end. False when nothing pasted remains. dropped gets the
    // instructions of the elements taken off (wires left out).
    bool DropUnconnected(std::uint32_t firstRow, std::uint32_t lastRow, const std::vector<std::shared_ptr<CLDElement>>& pasted,
                         const std::vector<std::shared_ptr<CLDElement>>& notTaken, QStringList& dropped);
    // Something meets the left edge of the cell other than a vertical line.
    bool PointIsMet(std::uint32_t row, std::uint32_t col) const;

    CLDEditEngine& m_engine;
};
