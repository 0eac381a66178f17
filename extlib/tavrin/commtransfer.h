#pragma once
// File transfers of the library (downloads to and uploads from the controller), run on its
// worker in blocks, with urgent calls served between the blocks.
#include "extlib/tavrin/communicater.h"
#include "platform/core/fileio.h"

namespace tavrin {
// Runs a download (upload false) or an upload of the file at path with transfer code cmd. A
// code of the wrong direction fails at once; WM_TRANSFER_FILE_DONE tells the window the end. A
// download inSet sends a file of a download set (docs/protocol.md).
long RunTransfer(bool upload, const QString& path, int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level,
                 bool inSet = false);
// The file and cause of the last upload that ended kResLocalWrite: this computer's disk, not
// the controller, failed it.
tagFileFailure LastUploadWriteFailure();
// Applies (or, apply false, drops) the download set whose files have these codes.
long FinishDownloadSet(const QVector<int>& codes, bool apply, EnumExecuteMode mode, EnumCommandLevel level);
}  // namespace tavrin
