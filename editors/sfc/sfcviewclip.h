#pragma once
// The chart's clipboard form ("CF PG_SFC"): the selected elements with their cells as they stood
// in the chart. Data from other processes is read all or nothing: a short, damaged or oversized
// block gives no elements at all, never a part of them.
#include "editors/sfc/sfcviewmodel.h"
#include "platform/core/wintypes.h"
#include <QByteArray>

class CSFCDoc;

namespace sfcclip {

inline constexpr const char* szClipFormat = "CF PG_SFC";
// The largest block a paste reads.
inline constexpr qsizetype nMaxClipBytes = 64 * 1024 * 1024;

QByteArray Build(const CSFCElemList& list);
// True with every element of the block; false (out empty) for anything else.
bool Read(const QByteArray& data, CSFCElemList& out);

// The clipboard itself (the toolkit's).
bool WriteClipboard(const QByteArray& data);
bool ClipboardHasChart();
QByteArray ReadClipboard();

// Places the elements so that the first of them (in row-major order) lands on the cursor, the
// others keeping their distance to it, as one undo step; the selection becomes the pasted
// elements. 0 when pasted, -1 when there was nothing to paste, else the id of the message:
// 62819 (rows) or 62820 (columns, also when a part of the block would fall left of the grid).
int Paste(CSFCDoc& doc, CSFCViewModel& model, CSFCElemList list);

}  // namespace sfcclip
