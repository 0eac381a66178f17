#pragma once
// The words for a file that could not be written or read: the cause as the user reads it, and
// the one message of a failed save (which file, why, and that the files on the disk stayed).
#include "platform/core/fileio.h"
#include "platform/core/wintypes.h"
#include <QString>

// Causes a program file's content gives (beside the system's error numbers and fileio's own).
enum : int {
    kFileErrEmpty = -100,         // zero bytes where a program has at least its header
    kFileErrNotProgram = -101,    // the bytes are not a program of this kind
    kFileErrNewer = -102,         // written by a later version
    kFileErrTooLarge = -103,      // beyond what a file of its kind may hold
    kFileErrProtectedBad = -104,  // a protected program whose stored form is damaged
};

// A project file refused (file, cause) in one box, and the causes its content gives.
enum : UINT {
    IDS_PROJECT_FILE_REFUSED = 64900,
    IDS_PROJ_ERR_CUT_SHORT = 64901,
    IDS_PROJ_ERR_XML_AT_LINE = 64902,
    IDS_PROJ_ERR_OTHER_XML = 64903,
    IDS_PROJ_ERR_PLAIN_XML = 64904,
    IDS_PROJ_ERR_NO_VERSION = 64905,
    IDS_PROJ_ERR_PASSWORD = 64906,
    IDS_PROJ_ERR_HEADER = 64907,
    IDS_PROJ_ERR_LIBRARY_NAME = 64908,
    IDS_PROJ_ERR_RECORD = 64909,
    IDS_PROJ_ERR_NO_ROOM = 64910,
    IDS_PROJ_ERR_RECORD_NAME = 64911,
    IDS_PROJ_ERR_NO_ELEMENT = 64912,
    IDS_FILE_ERR_NAME_TOO_LONG = 64913,
    IDS_CREATE_PROJECT_FOLDER_FAILED = 64914,
    // What is wrong with the XML of a project file, after IDS_PROJ_ERR_XML_AT_LINE's line.
    IDS_PROJ_XML_TAG = 64941,
    IDS_PROJ_XML_MISMATCH = 64942,
    IDS_PROJ_XML_ATTRIBUTE = 64943,
    IDS_PROJ_XML_TEXT = 64944,
    IDS_PROJ_XML_COMMENT = 64945,
    IDS_PROJ_XML_DECLARATION = 64946,
    IDS_PROJ_XML_OTHER = 64947,
};

// The cause in words.
QString g_FileErrorText(int error);
// The cause of path in words: what is not a regular file is named as the file dialogs name it
// (a pipe, a device, a socket).
QString g_FileErrorText(int error, const QString& path);
// Why path cannot be read as a file of at most cap bytes (an error number or kFileErr…); 0 when
// nothing is wrong with it as a file.
int g_FileReadError(const QString& path, qint64 cap);

// The box after a table's export to path: done, or failed naming the file and why (the last
// failed write of path on this thread, when there is one).
void g_TellExportResult(bool written, const QString& path);

// Ends a save that wrote through batch: commits it when ok (the outermost one puts the files in
// place), and tells the user of a failure once, from the outermost batch: the file saved
// (fallback; the one that failed when none is given), and why, naming a file written with it
// that failed. project: the save was the whole project's. Returns whether everything was
// written.
bool g_FinishSave(CFileBatch& batch, bool ok, const QString& fallback, bool project = false);
